#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CURL;
class CFileItemList;

namespace XFILE
{

// One stored member of an archive as its listing sees it.
struct ArchiveEntry
{
  // As stored; '\' counts as '/'.
  std::string path;
  int64_t size = 0;
  // Kept in a file item's depth field; negative: none.
  int method = -1;
};

// Lists the folder level url names (its file name; "" the root) of an
// archive whose members are entries: every member right below it as a file,
// every folder holding members once, recorded or only implied by a deeper
// member. Item paths are url's base joined with the member path, followed by
// url's options.
void ListArchiveLevel(const std::vector<ArchiveEntry>& entries, const CURL& url,
                      CFileItemList& items);

} // namespace XFILE
