/*
 * Builds, merges and exports the record of one song. The constructor that takes an item copies the
 * fields of its tag and pairs artist names with MusicBrainz ids as credits. The getters later turn
 * those credits back into flat lists or one display string. MergeScrapedSong lets a second record
 * fill gaps or take precedence, and Serialize writes the result into a keyed variant.
 */
#include "music/Song.h"

#include "core/Variant.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "settings/AdvancedSettings.h"

namespace
{

CVariant ListValue(const std::vector<std::string>& list)
{
  CVariant value(CVariant::VariantTypeArray);
  for (const std::string& entry : list)
    value.push_back(entry);
  return value;
}

// An invalid date, such as that of a song without a recorded play, becomes an empty string.
std::string DateText(const CDateTime& when)
{
  return when.IsValid() ? when.GetAsDBDateTime() : std::string();
}

} // namespace

CSong::CSong()
{
  Clear();
}

CSong::CSong(CFileItem& item)
{
  // An item without a tag is read through this empty one, so the copying below needs no null
  // checks.
  static const MUSIC_INFO::CMusicInfoTag none;
  const MUSIC_INFO::CMusicInfoTag* found = item.GetMusicInfoTag();
  const MUSIC_INFO::CMusicInfoTag& tag = found != nullptr ? *found : none;
  const std::string& separator = CAdvancedSettings::GetInstance().musicItemSeparator;
  strTitle = tag.GetTitle();
  genre = tag.GetGenre();
  strArtistDesc = tag.GetArtistString();
  const std::vector<std::string>& artists = tag.GetArtist();
  const std::vector<std::string>& ids = tag.GetMusicBrainzArtistID();
  if (ids.empty())
  {
    // Without ids, each artist becomes a credit by name alone. The last one gets an empty join
    // phrase, so the credits can be strung together without a trailing separator.
    for (size_t i = 0; i < artists.size(); ++i)
      artistCredits.emplace_back(artists[i], i + 1 < artists.size() ? separator : std::string());
  }
  else
  {
    const std::vector<std::string>& hints = tag.GetMusicBrainzArtistHints();
    for (size_t i = 0; i < ids.size(); ++i)
    {
      // The ids decide how many credits there are. The name is the hint at the same index, else
      // the artist there, else the first artist. With three ids, one hint and two artists, the
      // names are hints[0], artists[1] and artists[0]. An empty hint skips the artists and falls
      // through to the id itself.
      std::string name;
      if (i < hints.size())
        name = hints[i];
      else if (!artists.empty())
        name = i < artists.size() ? artists[i] : artists[0];
      if (name.empty())
        name = ids[i];
      artistCredits.emplace_back(name, ids[i], i + 1 < ids.size() ? separator : std::string());
    }
  }
  strAlbum = tag.GetAlbum();
  m_albumArtist = tag.GetAlbumArtist();
  strMusicBrainzTrackID = tag.GetMusicBrainzTrackID();
  strComment = tag.GetComment();
  strCueSheet = tag.GetCueSheet();
  strMood = tag.GetMood();
  rating = tag.GetRating();
  iYear = tag.GetYear();
  iTrack = tag.GetTrackAndDiscNumber();
  iDuration = tag.GetDuration();
  bCompilation = tag.GetCompilation();
  embeddedArt = tag.GetCoverArtInfo();
  // The item's path is used only when the tag names no file.
  strFileName = !tag.GetURL().empty() ? tag.GetURL() : item.GetPath();
  dateAdded = tag.GetDateAdded();
  iStartOffset = item.m_startOffset;
  iEndOffset = item.m_endOffset;
  idSong = -1;
  idAlbum = -1;
  iTimesPlayed = 0;
}

void CSong::Clear()
{
  strFileName.clear();
  strTitle.clear();
  strArtistDesc.clear();
  artistCredits.clear();
  strAlbum.clear();
  m_albumArtist.clear();
  genre.clear();
  strThumb.clear();
  strMusicBrainzTrackID.clear();
  strComment.clear();
  strMood.clear();
  strCueSheet.clear();
  // The rating is a character, so its unset value is '0' and not the number zero.
  rating = '0';
  iTrack = 0;
  iDuration = 0;
  iYear = 0;
  iStartOffset = 0;
  iEndOffset = 0;
  idSong = -1;
  iTimesPlayed = 0;
  lastPlayed.Reset();
  dateAdded.Reset();
  idAlbum = -1;
  bCompilation = false;
  embeddedArt.Clear();
  // A fresh object brings back the -1000 and -1 markers that Valid() tests for.
  replayGain = ReplayGain();
}

void CSong::MergeScrapedSong(const CSong& source, bool override)
{
  // An empty title or a track number of 0 in the source never replaces a filled one, not even with
  // `override`.
  if ((override && !source.strTitle.empty()) || strTitle.empty())
    strTitle = source.strTitle;
  if ((override && source.iTrack != 0) || iTrack == 0)
    iTrack = source.iTrack;
  // With `override` the credits are replaced as a whole, even by an empty list. Otherwise the
  // existing ones stay and only the surplus is appended: with one credit here and three in the
  // source, its second and third are added.
  if (override)
    artistCredits = source.artistCredits;
  else if (source.artistCredits.size() > artistCredits.size())
    artistCredits.insert(artistCredits.end(),
                         source.artistCredits.begin() +
                             static_cast<ptrdiff_t>(artistCredits.size()),
                         source.artistCredits.end());
}

// This and the two id getters return one entry per credit in the same order, so an index means the
// same artist in each list.
std::vector<std::string> CSong::GetArtist() const
{
  std::vector<std::string> names;
  for (const CArtistCredit& credit : artistCredits)
    names.push_back(credit.GetArtist());
  return names;
}

std::vector<std::string> CSong::GetMusicBrainzArtistID() const
{
  std::vector<std::string> ids;
  for (const CArtistCredit& credit : artistCredits)
    ids.push_back(credit.GetMusicBrainzArtistID());
  return ids;
}

std::vector<int> CSong::GetArtistIDArray() const
{
  std::vector<int> ids;
  for (const CArtistCredit& credit : artistCredits)
    ids.push_back(credit.GetArtistId());
  return ids;
}

std::string CSong::GetArtistString() const
{
  // The ready-made description wins; the credits are joined only when it is empty.
  if (!strArtistDesc.empty())
    return strArtistDesc;
  std::string text;
  for (const CArtistCredit& credit : artistCredits)
    text += credit.GetArtist() + credit.GetJoinPhrase();
  return text;
}

bool CSong::ArtMatches(const CSong& right) const
{
  return right.strThumb == strThumb && embeddedArt.Matches(right.embeddedArt);
}

void CSong::Serialize(CVariant& value) const
{
  value["filename"] = strFileName;
  value["title"] = strTitle;
  value["artist"] = ListValue(GetArtist());
  value["album"] = strAlbum;
  value["albumartist"] = ListValue(m_albumArtist);
  value["genre"] = ListValue(genre);
  value["duration"] = iDuration;
  value["track"] = iTrack;
  value["year"] = iYear;
  value["musicbrainztrackid"] = strMusicBrainzTrackID;
  value["comment"] = strComment;
  value["mood"] = strMood;
  value["rating"] = static_cast<int>(rating);
  value["timesplayed"] = iTimesPlayed;
  value["lastplayed"] = DateText(lastPlayed);
  value["dateadded"] = DateText(dateAdded);
  value["albumid"] = idAlbum;
}
