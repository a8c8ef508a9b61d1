#pragma once

#include <string>

class CFileItemList;

enum class GroupBy
{
  MovieSet,
};

enum GroupAttribute
{
  GroupAttributeNone = 0,
  // A set of one movie is shown as that movie.
  GroupAttributeIgnoreSingleItems = 1,
};

namespace GroupUtils
{

// The movies of items grouped by their set into one folder item per set
// ("videodb://movies/sets/<id>/" with the options of baseDir), appended to
// grouped; movies without a set take no part. False for an unknown kind.
bool Group(GroupBy group, const std::string& baseDir, const CFileItemList& items,
           CFileItemList& grouped, GroupAttribute attributes = GroupAttributeNone);

// The items with the movies of each set replaced by the set's folder and
// every other item kept; false when no movie belonged to a set.
bool GroupMoviesIntoSets(const std::string& baseDir, const CFileItemList& items,
                         CFileItemList& grouped, bool ignoreSingleItemSets);

} // namespace GroupUtils
