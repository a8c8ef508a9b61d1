#pragma once

// Small helpers shared by the information dialog's operation files.

#include "core/LocalizedStringServices.h"
#include "core/ServiceStore.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaTypes.h"
#include "items/SortUtils.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"

#include <cstdint>
#include <string>

namespace videoinfo
{

// The library's content kinds.
inline constexpr int ContentMovies = 1;
inline constexpr int ContentTvShows = 2;
inline constexpr int ContentMusicVideos = 3;
inline constexpr int ContentEpisodes = 4;
inline constexpr int ContentMovieSets = 5;

inline std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// The content kind of an item by its tag's media type; a season is its
// show's, anything unknown a movie.
inline int ContentKind(const CFileItem& item)
{
  const CVideoInfoTag* tag = item.GetVideoInfoTag();
  const std::string type = tag != nullptr ? tag->m_type : std::string();
  if (type == MediaTypeTvShow || type == MediaTypeSeason)
    return ContentTvShows;
  if (type == MediaTypeEpisode)
    return ContentEpisodes;
  if (type == MediaTypeMusicVideo)
    return ContentMusicVideos;
  if (type == MediaTypeVideoCollection)
    return ContentMovieSets;
  return ContentMovies;
}

// By label, leading articles ignored when the user sorts that way.
inline void SortByLabelAscending(CFileItemList& items)
{
  const bool ignoreArticles = CSettings::Get().GetBool(
      CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING);
  items.Sort(SortByLabel, SortOrderAscending,
             ignoreArticles ? SortAttributeIgnoreArticle : SortAttributeNone);
}

// Refreshes every window's images, synchronously.
void RefreshThumbsEverywhere();

} // namespace videoinfo
