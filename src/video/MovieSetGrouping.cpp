/*
 * Splits a list into movie set folders and the items left over. The main Group sorts the items
 * into a map by set id, then makes a folder of each set with SetItem, which sums up the movies'
 * tags in one pass. The other two entry points call it and either drop the leftovers or append
 * them behind the folders. The base URL is parsed only once a set has been found, so a list
 * without sets succeeds with any baseDir.
 */
#include "video/MovieSetGrouping.h"

#include "core/TextUtils.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/VideoDbUrl.h"
#include "paths/PathUtils.h"
#include "video/VideoInfoTag.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{

using Movies = std::vector<std::shared_ptr<CFileItem>>;

// Expects a movie list that is not empty: the first movie names the set, and the play count is
// divided by the list's size.
std::shared_ptr<CFileItem> SetItem(int id, const Movies& movies, const CVideoDbUrl& base)
{
  const CVideoInfoTag& named = *movies.front()->GetVideoInfoTag();
  auto item = std::make_shared<CFileItem>(named.m_strSet);
  CVideoInfoTag* set = item->GetVideoInfoTag();
  set->m_iDbId = id;
  set->m_type = "set";

  const std::string path = TextUtils::Format("videodb://movies/sets/%i/", id);
  CVideoDbUrl url;
  if (url.FromString(path))
  {
    // Through the option set, so a base option stays an option. The path
    // names the set: a base's "setid" may not name another, and the
    // path's own copy of it is left out.
    url.AddOptions(base.GetOptionsString());
    url.RemoveOption("setid");
    item->SetPath(url.ToString());
  }
  else
  {
    item->SetPath(path);
  }
  item->m_bIsFolder = true;
  set->m_strPath = item->GetPath();
  set->m_strTitle = item->GetLabel();
  set->m_strPlot = named.GetSetOverview();

  // 64-bit sums, divided once: large sets must not overflow.
  double ratings = 0.0;
  int64_t rated = 0;
  int64_t playCounts = 0;
  int64_t watched = 0;
  std::set<std::string> folders;
  for (const auto& movie : movies)
  {
    const CVideoInfoTag& tag = *movie->GetVideoInfoTag();
    // Unrated movies stay out of the mean instead of pulling it down: 8, 0 and 6 give 7.
    if (tag.m_fRating > 0.0f)
    {
      ratings += tag.m_fRating;
      ++rated;
    }
    // The latest year wins, so movies of 1999 and 2003 make a set of 2003.
    if (tag.m_iYear > set->m_iYear)
      set->m_iYear = tag.m_iYear;
    if (tag.m_lastPlayed.IsValid() &&
        (!set->m_lastPlayed.IsValid() || set->m_lastPlayed < tag.m_lastPlayed))
      set->m_lastPlayed = tag.m_lastPlayed;
    if (tag.m_dateAdded.IsValid() &&
        (!set->m_dateAdded.IsValid() || set->m_dateAdded < tag.m_dateAdded))
      set->m_dateAdded = tag.m_dateAdded;
    playCounts += tag.m_playCount;
    if (tag.m_playCount > 0)
      ++watched;
    if (!tag.m_basePath.empty())
    {
      // A base path that names a video file counts as its parent folder. The std::set then keeps a
      // folder shared by several movies once.
      const CFileItem base(tag.m_basePath, false);
      folders.insert(base.IsVideo() ? PathUtils::GetParentPath(tag.m_basePath) : tag.m_basePath);
    }
  }
  set->m_basePath = XFILE::CMultiPathDirectory::BuildUrl(folders);
  if (rated > 0)
    set->m_fRating = static_cast<float>(ratings / static_cast<double>(rated));
  const int64_t total = static_cast<int64_t>(movies.size());
  // One unwatched movie makes the count 0. Otherwise it is the mean, rounded down: 1, 2 and 4
  // plays give 7 / 3 = 2. With each movie played at least once the mean is 1 or more, so the
  // overlay below can rely on it.
  set->m_playCount = watched == total ? static_cast<int>(playCounts / total) : 0;

  item->SetProperty("total", total);
  item->SetProperty("watched", watched);
  item->SetProperty("unwatched", total - watched);
  item->SetOverlayImage(set->m_playCount > 0 ? CGUIListItem::ICON_OVERLAY_WATCHED
                                             : CGUIListItem::ICON_OVERLAY_UNWATCHED);
  return item;
}

} // namespace

bool MovieSetGrouping::Group(const std::string& baseDir, const CFileItemList& items,
                             CFileItemList& grouped, CFileItemList& ungrouped, int attributes)
{
  // Success, although baseDir has not been looked at.
  if (items.Size() == 0)
    return true;
  std::map<int, Movies> sets;
  for (int i = 0; i < items.Size(); ++i)
  {
    const std::shared_ptr<CFileItem> item = items.Get(i);
    if (!item->HasVideoInfoTag() || item->GetVideoInfoTag()->m_iSetId <= 0)
    {
      ungrouped.Add(item);
      continue;
    }
    Movies& movies = sets[item->GetVideoInfoTag()->m_iSetId];
    // The same item object may be in the list twice. It counts once, or the totals and the single
    // movie test would be wrong.
    bool listed = false;
    for (const auto& movie : movies)
      listed = listed || movie == item;
    if (!listed)
      movies.push_back(item);
  }
  if (sets.empty())
    return true;

  // On failure here ungrouped already holds the items without a set, while grouped has not been
  // touched.
  CVideoDbUrl base;
  if (!base.FromString(baseDir))
    return false;
  for (const auto& [id, movies] : sets)
  {
    // These movies come after the items without a set, because this loop runs when the list has
    // been gone through.
    if (movies.size() == 1 && (attributes & AttributeIgnoreSingleItems) != 0)
      ungrouped.Add(movies.front());
    else
      grouped.Add(SetItem(id, movies, base));
  }
  return true;
}

bool MovieSetGrouping::Group(const std::string& baseDir, const CFileItemList& items,
                             CFileItemList& grouped, int attributes)
{
  CFileItemList ungrouped;
  return Group(baseDir, items, grouped, ungrouped, attributes);
}

bool MovieSetGrouping::GroupWithUngrouped(const std::string& baseDir, const CFileItemList& items,
                                          CFileItemList& result, int attributes)
{
  // Kept apart until the folders are in result, so the folders come first; on failure result stays
  // as it was.
  CFileItemList ungrouped;
  if (!Group(baseDir, items, result, ungrouped, attributes))
    return false;
  result.Append(ungrouped);
  return true;
}
