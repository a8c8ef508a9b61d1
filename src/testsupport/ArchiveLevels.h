#pragma once

// Archive member paths folded into folder levels, as a listing tool shows
// them: each folder a member lies in appears once in its parent, whether
// the archive records it or not. Keys and folder entries end in '/'; ""
// is the archive's root.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testsupport
{

inline std::map<std::string, std::set<std::string>>
FoldArchivePaths(const std::vector<std::string>& paths)
{
  std::map<std::string, std::set<std::string>> levels;
  levels[""];
  for (std::string name : paths)
  {
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string folder;
    size_t start = 0;
    while (start < name.size())
    {
      const size_t slash = name.find('/', start);
      if (slash == std::string::npos)
      {
        levels[folder].insert(name);
        break;
      }
      const std::string sub = name.substr(0, slash + 1);
      levels[folder].insert(sub);
      levels[sub];
      folder = sub;
      start = slash + 1;
    }
  }
  return levels;
}

} // namespace testsupport
