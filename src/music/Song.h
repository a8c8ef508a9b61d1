/*
 * Declares a copyable value that holds the data of one song, mostly in public fields that callers
 * set directly. Artists live in artistCredits and are read through getters that build new lists,
 * while album artists sit behind an accessor pair. The defaults below and Clear() must agree on
 * what unset looks like.
 */
#pragma once

#include "core/DateTime.h"
#include "core/ISerializable.h"
#include "music/ArtistCredit.h"
#include "music/EmbeddedArt.h"
#include "music/ReplayGain.h"

#include <string>
#include <vector>

class CFileItem;

// The music library's record of one song.
class CSong : public ISerializable
{
public:
  CSong();
  // What the scanner builds from a scanned item and its music tag.
  explicit CSong(CFileItem& item);
  ~CSong() override = default;
  // Songs are grouped into albums by moving them.
  CSong(const CSong&) = default;
  // The declared destructor suppresses the implicit moves, so they are spelled out; otherwise
  // moving a song would copy its strings and lists.
  CSong(CSong&&) = default;
  CSong& operator=(const CSong&) = default;
  CSong& operator=(CSong&&) = default;

  void Clear();
  void MergeScrapedSong(const CSong& source, bool override);
  void Serialize(CVariant& value) const override;

  std::vector<std::string> GetArtist() const;
  std::vector<std::string> GetMusicBrainzArtistID() const;
  std::vector<int> GetArtistIDArray() const;
  std::string GetArtistString() const;
  const std::vector<std::string>& GetAlbumArtist() const { return m_albumArtist; }
  void SetAlbumArtist(const std::vector<std::string>& albumArtists)
  {
    m_albumArtist = albumArtists;
  }
  bool ArtMatches(const CSong& right) const;

  int idSong = -1;
  int idAlbum = -1;
  std::string strFileName;
  std::string strTitle;
  // When filled, GetArtistString() returns this instead of joining the credits.
  std::string strArtistDesc;
  VECARTISTCREDITS artistCredits;
  std::string strAlbum;
  std::vector<std::string> genre;
  std::string strThumb;
  MUSIC_INFO::EmbeddedArtInfo embeddedArt;
  std::string strMusicBrainzTrackID;
  std::string strComment;
  std::string strMood;
  std::string strCueSheet;
  char rating = '0';
  // Disc 2, track 5 is 2 * 65536 + 5 = 131077.
  int iTrack = 0; // disc in the high 16 bits
  int iDuration = 0;
  int iYear = 0;
  int iTimesPlayed = 0;
  CDateTime lastPlayed;
  CDateTime dateAdded;
  int iStartOffset = 0;
  int iEndOffset = 0;
  bool bCompilation = false;
  ReplayGain replayGain;

private:
  std::vector<std::string> m_albumArtist;
};
