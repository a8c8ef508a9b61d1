#pragma once

#include <string>
#include <utility>
#include <vector>

// The file and folder operations scripts call through the "vrinvfs" module,
// on any path the virtual file system reads. Failures are results (false,
// empty lists), never exceptions. Each lets the script's other threads run
// while it waits on the file system.
namespace VRINAddon::vrinvfs
{

bool copy(const std::string& strSource, const std::string& strDestnation);
bool deleteFile(const std::string& file);
bool rename(const std::string& file, const std::string& newFile);
// A path ending in a slash (for a URL, its file part) is tested as a folder,
// any other as a file; neither asks the directory cache.
bool exists(const std::string& path);
bool mkdir(const std::string& path);
bool mkdirs(const std::string& path);
// With force the folder goes with everything in it; a symbolic link inside
// is removed as a link, never followed out of the tree.
bool rmdir(const std::string& path, bool force = false);
// (folders, files): names only, in listing order.
std::pair<std::vector<std::string>, std::vector<std::string>> listdir(const std::string& path);

} // namespace VRINAddon::vrinvfs
