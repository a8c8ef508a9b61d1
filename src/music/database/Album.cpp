#include "music/database/Album.h"

#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "settings/AdvancedSettings.h"

namespace
{

struct ReleaseTypeName
{
  CAlbum::ReleaseType type;
  const char* name;
};

const ReleaseTypeName ReleaseTypeNames[] = {
    {CAlbum::Album, "album"},
    {CAlbum::Single, "single"},
};

const std::string& Separator()
{
  return CAdvancedSettings::GetInstance().musicItemSeparator;
}

// The name of the album artist with MusicBrainz id ids[i], from what the tag
// gives beside the ids, then from the song artists of the same id, then from
// the plain album-artist names.
std::string CreditName(const MUSIC_INFO::CMusicInfoTag& tag, size_t i)
{
  const std::vector<std::string>& ids = tag.GetMusicBrainzAlbumArtistID();
  const std::vector<std::string>& hints = tag.GetMusicBrainzAlbumArtistHints();
  if (i < hints.size())
    return hints[i];

  std::string name;
  const std::vector<std::string>& songIds = tag.GetMusicBrainzArtistID();
  const std::vector<std::string>& songArtists = tag.GetArtist();
  const std::vector<std::string>& songHints = tag.GetMusicBrainzArtistHints();
  if (!songIds.empty() && !songArtists.empty())
  {
    for (size_t j = 0; j < songIds.size(); ++j)
    {
      if (songIds[j] != ids[i])
        continue;
      if (j < songHints.size())
        name = songHints[j];
      else if (j < songArtists.size())
        name = songArtists[j];
      else
        name = songArtists[0];
    }
  }
  if (!name.empty())
    return name;

  const std::vector<std::string>& artists = tag.GetAlbumArtist();
  if (artists.size() == ids.size())
    return artists[i].empty() ? ids[i] : artists[i];
  return ids[i];
}

} // namespace

CAlbum::CAlbum(const CFileItem& item)
{
  Reset();
  const MUSIC_INFO::CMusicInfoTag* tag = item.GetMusicInfoTag();
  if (tag == nullptr)
    return;

  strAlbum = tag->GetAlbum();
  strMusicBrainzAlbumID = tag->GetMusicBrainzAlbumID();
  genre = tag->GetGenre();
  strArtistDesc = tag->GetAlbumArtistString();

  const std::vector<std::string>& ids = tag->GetMusicBrainzAlbumArtistID();
  if (ids.empty())
  {
    const std::vector<std::string>& artists = tag->GetAlbumArtist();
    for (size_t i = 0; i < artists.size(); ++i)
      artistCredits.emplace_back(artists[i], "", i + 1 < artists.size() ? Separator() : "");
  }
  else
  {
    for (size_t i = 0; i < ids.size(); ++i)
      artistCredits.emplace_back(CreditName(*tag, i), ids[i],
                                 i + 1 < ids.size() ? Separator() : "");
  }

  iYear = tag->GetYear();
  bCompilation = tag->GetCompilation();
  iTimesPlayed = 0;
  dateAdded.Reset();
  lastPlayed.Reset();
  releaseType = tag->GetAlbumReleaseType() == Single ? Single : Album;
}

void CAlbum::Reset()
{
  idAlbum = -1;
  strAlbum.clear();
  strMusicBrainzAlbumID.clear();
  strArtistDesc.clear();
  artistCredits.clear();
  genre.clear();
  thumbURL.Clear();
  moods.clear();
  styles.clear();
  themes.clear();
  art.clear();
  strReview.clear();
  strLabel.clear();
  strType.clear();
  strPath.clear();
  strDateOfRelease.clear();
  iRating = -1;
  iYear = -1;
  bCompilation = false;
  iTimesPlayed = 0;
  dateAdded.Reset();
  lastPlayed.Reset();
  songs.clear();
  infoSongs.clear();
  releaseType = Album;
}

void CAlbum::MergeScrapedAlbum(const CAlbum& source, bool override)
{
  if ((override && !source.genre.empty()) || genre.empty())
    genre = source.genre;
  if ((override && !source.strAlbum.empty()) || strAlbum.empty())
    strAlbum = source.strAlbum;
  if ((override && source.iYear > 0) || iYear == 0)
    iYear = source.iYear;
  if (override)
    bCompilation = source.bCompilation;
  for (const auto& [type, url] : source.art)
  {
    if (override)
      art[type] = url;
    else
      art.emplace(type, url);
  }
  strLabel = source.strLabel;
  thumbURL = source.thumbURL;
  moods = source.moods;
  styles = source.styles;
  themes = source.themes;
  strReview = source.strReview;
  strType = source.strType;
  strDateOfRelease = source.strDateOfRelease;
  iRating = source.iRating;
  if (override)
    artistCredits = source.artistCredits;
  else if (source.artistCredits.size() > artistCredits.size())
    artistCredits.insert(artistCredits.end(),
                         source.artistCredits.begin() +
                             static_cast<std::ptrdiff_t>(artistCredits.size()),
                         source.artistCredits.end());
  if (!strMusicBrainzAlbumID.empty())
  {
    for (CSong& song : songs)
    {
      if (song.strMusicBrainzTrackID.empty())
        continue;
      for (const CSong& info : source.infoSongs)
      {
        if (info.strMusicBrainzTrackID == song.strMusicBrainzTrackID)
          song.MergeScrapedSong(info, override);
      }
    }
  }
  infoSongs = source.infoSongs;
}

std::vector<std::string> CAlbum::GetAlbumArtist() const
{
  std::vector<std::string> names;
  for (const CArtistCredit& credit : artistCredits)
    names.push_back(credit.GetArtist());
  return names;
}

std::vector<std::string> CAlbum::GetMusicBrainzAlbumArtistID() const
{
  std::vector<std::string> ids;
  for (const CArtistCredit& credit : artistCredits)
    ids.push_back(credit.GetMusicBrainzArtistID());
  return ids;
}

std::vector<int> CAlbum::GetArtistIDArray() const
{
  std::vector<int> ids;
  for (const CArtistCredit& credit : artistCredits)
    ids.push_back(credit.GetArtistId());
  return ids;
}

std::string CAlbum::GetAlbumArtistString() const
{
  if (!strArtistDesc.empty())
    return strArtistDesc;
  std::string text;
  for (const CArtistCredit& credit : artistCredits)
    text += credit.GetArtist() + credit.GetJoinPhrase();
  return text;
}

std::string CAlbum::GetGenreString() const
{
  return TextUtils::Join(genre, Separator());
}

std::string CAlbum::ReleaseTypeToString(ReleaseType type)
{
  for (const ReleaseTypeName& row : ReleaseTypeNames)
  {
    if (row.type == type)
      return row.name;
  }
  return "album";
}

CAlbum::ReleaseType CAlbum::ReleaseTypeFromString(std::string_view text)
{
  for (const ReleaseTypeName& row : ReleaseTypeNames)
  {
    if (text == row.name)
      return row.type;
  }
  return Album;
}
