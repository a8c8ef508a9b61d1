#pragma once

#include "filesystem/IDirectory.h"

#include <string>
#include <vector>

namespace XFILE
{

// A movie split over several files, as one path: "stack://", the first
// member as its folder followed by its file name, then " , " and each further
// member whole. Inside the file name of the first member and inside every
// further member each ',' is doubled, so that " , " only ever separates.
// Lists a stack path as its member files; the static operations build stack
// paths, take them apart and derive the title path the library stores the
// whole stack under, by the expressions of StackDirectoryServices. Safe on
// every thread.
class CStackDirectory : public IDirectory
{
public:
  CStackDirectory() = default;
  ~CStackDirectory() override;

  // One file item per member, in order, labelled with its path.
  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  // Every member is listed, whatever the mask.
  bool AllowAll() const override { return true; }

  // The folder of the first two members followed by their common title (for
  // "Film cd1.avi" and "Film cd2.avi", "Film.avi"); empty when no expression
  // recognises the stack.
  static std::string GetStackedTitlePath(const std::string& strPath);
  static std::string GetFirstStackedFile(const std::string& strPath);
  // False when the path holds no member.
  static bool GetPaths(const std::string& strPath, std::vector<std::string>& vecPaths);
  // From the items at the given indexes, in that order; empty when an index
  // is out of range or none is given.
  static std::string ConstructStackPath(const CFileItemList& items, const std::vector<int>& stack);
  // False, with stackedPath untouched, for fewer than two paths.
  static bool ConstructStackPath(const std::vector<std::string>& paths, std::string& stackedPath);
  // Joins the files of one folder that an expression recognises as parts of
  // one title ("Film cd1.avi", "Film cd2.avi") into the first part's item,
  // in volume order: its path the stack path, its label the title
  // ("Film.avi"), its size their sum. Folders and stacks stay as they are,
  // and so do parts whose volumes repeat.
  static void StackFiles(CFileItemList& items);
};

} // namespace XFILE
