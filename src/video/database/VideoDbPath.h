#pragma once

#include <string>

struct VideoDbPathInfo;

// Reads a videodb:// path segment by segment into the chain of node types
// the library tree gives it: the type of its last node, of that node's
// children and the ids the chain names. False for a path that yields no
// node (another protocol, too many segments).
bool ParseVideoDbPath(const std::string& path, VideoDbPathInfo& info);
