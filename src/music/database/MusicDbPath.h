#pragma once

#include <string>

struct MusicDbPathInfo;

// Reads a musicdb:// path into the node types of its last node and of that
// node's children and the ids the chain names. False for a path that yields
// no node.
bool ParseMusicDbPath(const std::string& path, MusicDbPathInfo& info);
