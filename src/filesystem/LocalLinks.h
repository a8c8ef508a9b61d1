#pragma once

#include <string>

// A link is a way out of a folder: whatever clears a folder or writes into
// one never goes through a link. Any thread.
namespace XFILE
{

// The kernel's path of a local path: after path substitution and special
// path translation, a path without protocol or a "file://" URL of this
// machine. "" for anything else.
std::string LocalPath(const std::string& path);

// Whether the path is a local symbolic link (its last part, a final
// separator ignored), whatever it points to.
bool IsLocalLink(const std::string& path);

// Removes a folder and everything in it. A local tree is taken apart with
// the kernel's calls relative to each open folder: a link is removed as a
// link, never followed, even one that replaces a folder meanwhile; the
// folder itself being a link, only the link goes. Another protocol's folder
// goes through its listings. False when anything stayed.
bool RemoveTree(const std::string& folder);

} // namespace XFILE
