/*
 * Translates old numbered database paths by looking for the first table row whose old prefix
 * starts the path and swapping in the new prefix. The URL overloads turn their argument into text
 * and call the string overloads, which pick the video or music table and hand it to TranslatePath.
 * The tables are constant and no state is kept between calls, but the order of their rows decides
 * the result.
 */
#include "paths/LegacyPathTranslation.h"

#include "core/TextUtils.h"
#include "paths/URL.h"

#include <iterator>

namespace
{
// A longer prefix stands before every shorter one it begins with, so the first match is the
// most specific.
const CLegacyPathTranslation::Mapping kVideoDbMap[] = {
    {"videodb://1/1", "videodb://movies/genres"},
    {"videodb://1/2", "videodb://movies/titles"},
    {"videodb://1/3", "videodb://movies/years"},
    {"videodb://1/4", "videodb://movies/actors"},
    {"videodb://1/5", "videodb://movies/directors"},
    {"videodb://1/6", "videodb://movies/studios"},
    {"videodb://1/7", "videodb://movies/sets"},
    {"videodb://1/8", "videodb://movies/countries"},
    {"videodb://1/9", "videodb://movies/tags"},
    {"videodb://1", "videodb://movies"},
    {"videodb://2/1", "videodb://tvshows/genres"},
    {"videodb://2/2", "videodb://tvshows/titles"},
    {"videodb://2/3", "videodb://tvshows/years"},
    {"videodb://2/4", "videodb://tvshows/actors"},
    {"videodb://2/5", "videodb://tvshows/studios"},
    {"videodb://2/9", "videodb://tvshows/tags"},
    {"videodb://2", "videodb://tvshows"},
    {"videodb://3/1", "videodb://musicvideos/genres"},
    {"videodb://3/2", "videodb://musicvideos/titles"},
    {"videodb://3/3", "videodb://musicvideos/years"},
    {"videodb://3/4", "videodb://musicvideos/artists"},
    {"videodb://3/5", "videodb://musicvideos/albums"},
    {"videodb://3/9", "videodb://musicvideos/tags"},
    {"videodb://3", "videodb://musicvideos"},
    {"videodb://4", "videodb://recentlyaddedmovies"},
    {"videodb://5", "videodb://recentlyaddedepisodes"},
    {"videodb://6", "videodb://recentlyaddedmusicvideos"},
};

const CLegacyPathTranslation::Mapping kMusicDbMap[] = {
    {"musicdb://10", "musicdb://singles"},
    {"musicdb://1", "musicdb://genres"},
    {"musicdb://2", "musicdb://artists"},
    {"musicdb://3", "musicdb://albums"},
    {"musicdb://4", "musicdb://songs"},
    {"musicdb://5/1", "musicdb://top100/albums"},
    {"musicdb://5/2", "musicdb://top100/songs"},
    {"musicdb://5", "musicdb://top100"},
    {"musicdb://6", "musicdb://recentlyaddedalbums"},
    {"musicdb://7", "musicdb://recentlyplayedalbums"},
    {"musicdb://8", "musicdb://compilations"},
    {"musicdb://9", "musicdb://years"},
};
} // namespace

std::string CLegacyPathTranslation::TranslateVideoDbPath(const CURL& url)
{
  return TranslateVideoDbPath(url.Get());
}

std::string CLegacyPathTranslation::TranslateVideoDbPath(const std::string& path)
{
  return TranslatePath(path, kVideoDbMap, std::size(kVideoDbMap));
}

std::string CLegacyPathTranslation::TranslateMusicDbPath(const CURL& url)
{
  return TranslateMusicDbPath(url.Get());
}

std::string CLegacyPathTranslation::TranslateMusicDbPath(const std::string& path)
{
  return TranslatePath(path, kMusicDbMap, std::size(kMusicDbMap));
}

std::string CLegacyPathTranslation::TranslatePath(const std::string& path, const Mapping* table,
                                                  size_t rows)
{
  // The match is tested on the untouched path while the replacement works on this copy, which is
  // also the answer when there is no table or no match.
  std::string result = path;
  if (table == nullptr)
    return result;

  for (size_t i = 0; i < rows; ++i)
  {
    if (!TextUtils::StartsWithNoCase(path, table[i].oldPrefix))
      continue;
    TextUtils::Replace(result, table[i].oldPrefix, table[i].newPrefix);
    // At most one row is applied, so the shorter prefixes further down are not tried after a
    // specific one has matched.
    break;
  }
  return result;
}
