/*
 * Turns the movies of a list that belong to a movie set into one folder item per set. Group
 * collects the movies by set id in a first pass and builds the folders in a second, so a folder's
 * counts and dates cover its whole set. GroupMoviesIntoSets runs Group on a list of its own and
 * then adds the items that are in no set. Items are passed on as shared pointers, so a movie kept
 * in the result is the same object as in the source list.
 */
#include "video/GroupUtils.h"

#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "video/VideoInfoTag.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace
{

// A set id of 0 or below means no set; a video tag that was never filled holds -1.
bool InASet(const CFileItem& item)
{
  return item.HasVideoInfoTag() && item.GetVideoInfoTag()->m_iSetId > 0;
}

// The folder of one set: its name, id and the aggregate of its movies.
std::shared_ptr<CFileItem> SetItem(int id, const std::vector<std::shared_ptr<CFileItem>>& movies,
                                   const std::string& options)
{
  // Needs at least one movie. Group ensures it: an id enters its order only together with a first
  // member. That movie also gives the set its name and overview.
  const CVideoInfoTag& first = *movies.front()->GetVideoInfoTag();
  auto item = std::make_shared<CFileItem>(first.m_strSet);
  item->SetPath("videodb://movies/sets/" + std::to_string(id) + "/" + options);
  item->m_bIsFolder = true;
  CVideoInfoTag* tag = item->GetVideoInfoTag();
  tag->m_type = "set";
  tag->m_iDbId = id;
  tag->m_iSetId = id;
  tag->m_strTitle = first.m_strSet;
  tag->m_strSet = first.m_strSet;
  tag->m_strPlot = first.m_strSetOverview;
  tag->m_strSetOverview = first.m_strSetOverview;
  int watched = 0;
  for (const auto& movie : movies)
  {
    const CVideoInfoTag& m = *movie->GetVideoInfoTag();
    if (m.m_playCount > 0)
      ++watched;
    // The earliest known year wins, and years of 0 are passed over: 0, 2003 and 1999 give 1999.
    if (m.m_iYear > 0 && (tag->m_iYear <= 0 || m.m_iYear < tag->m_iYear))
      tag->m_iYear = m.m_iYear;
    if (m.m_dateAdded.IsValid() &&
        (!tag->m_dateAdded.IsValid() || tag->m_dateAdded < m.m_dateAdded))
      tag->m_dateAdded = m.m_dateAdded;
    if (m.m_lastPlayed.IsValid() &&
        (!tag->m_lastPlayed.IsValid() || tag->m_lastPlayed < m.m_lastPlayed))
      tag->m_lastPlayed = m.m_lastPlayed;
    for (const std::string& genre : m.m_genre)
      if (std::find(tag->m_genre.begin(), tag->m_genre.end(), genre) == tag->m_genre.end())
        tag->m_genre.push_back(genre);
  }
  const int total = static_cast<int>(movies.size());
  // A set counts as played only when each of its movies was: 2 watched of 3 leave 0 here and an
  // "unwatched" of 1.
  tag->m_playCount = watched == total ? 1 : 0;
  item->SetProperty("total", total);
  item->SetProperty("watched", watched);
  item->SetProperty("unwatched", total - watched);
  item->SetOverlayImage(watched == total ? CGUIListItem::ICON_OVERLAY_WATCHED
                                         : CGUIListItem::ICON_OVERLAY_UNWATCHED);
  return item;
}

} // namespace

bool GroupUtils::Group(GroupBy group, const std::string& baseDir, const CFileItemList& items,
                       CFileItemList& grouped, GroupAttribute attributes)
{
  if (group != GroupBy::MovieSet)
    return false;
  // In the order the sets' first movies come.
  std::vector<int> order;
  std::map<int, std::vector<std::shared_ptr<CFileItem>>> sets;
  for (int i = 0; i < items.Size(); ++i)
  {
    const std::shared_ptr<CFileItem> item = items.Get(i);
    if (!InASet(*item))
      continue;
    // The lookup makes an empty vector for a new id, so emptiness marks the first movie of a set
    // and puts each id into the order once.
    auto& members = sets[item->GetVideoInfoTag()->m_iSetId];
    if (members.empty())
      order.push_back(item->GetVideoInfoTag()->m_iSetId);
    members.push_back(item);
  }
  const std::string options = CURL(baseDir).GetOptions();
  for (const int id : order)
  {
    const auto& members = sets[id];
    if (members.size() == 1 && (attributes & GroupAttributeIgnoreSingleItems) != 0)
      grouped.Add(members.front());
    else
      grouped.Add(SetItem(id, members, options));
  }
  return true;
}

bool GroupUtils::GroupMoviesIntoSets(const std::string& baseDir, const CFileItemList& items,
                                     CFileItemList& grouped, bool ignoreSingleItemSets)
{
  // A separate list, so its size tells whether a movie was in a set, and grouped stays untouched
  // when the answer is false. A single movie kept as itself counts too.
  CFileItemList sets;
  if (!Group(GroupBy::MovieSet, baseDir, items, sets,
             ignoreSingleItemSets ? GroupAttributeIgnoreSingleItems : GroupAttributeNone) ||
      sets.Size() == 0)
    return false;
  grouped.Append(sets);
  // Without this pass the items in no set would be lost, since Group skips them. They follow the
  // sets in their old order.
  for (int i = 0; i < items.Size(); ++i)
    if (!InASet(*items.Get(i)))
      grouped.Add(items.Get(i));
  return true;
}
