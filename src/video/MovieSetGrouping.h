#pragma once

#include <string>

class CFileItemList;

namespace MovieSetGrouping
{

enum Attribute
{
  AttributeNone = 0,
  // A set with one movie in the list stays that movie.
  AttributeIgnoreSingleItems = 1,
};

// One folder item per movie set of items ("videodb://movies/sets/<id>/" with
// the options of baseDir), in ascending set id, appended to grouped; the
// items in no set (and single movies kept as they are) go to ungrouped. A
// set's tag sums up its movies: mean rating, greatest year, latest dates,
// play state, and a multipath:// base path of their folders. False, with
// nothing grouped, when a movie has a set but baseDir is no video library
// URL.
bool Group(const std::string& baseDir, const CFileItemList& items, CFileItemList& grouped,
           CFileItemList& ungrouped, int attributes = AttributeNone);
// The same, the ungrouped items dropped.
bool Group(const std::string& baseDir, const CFileItemList& items, CFileItemList& grouped,
           int attributes = AttributeNone);
// The set folders followed by the ungrouped items, into result.
bool GroupWithUngrouped(const std::string& baseDir, const CFileItemList& items,
                        CFileItemList& result, int attributes = AttributeNone);

} // namespace MovieSetGrouping
