#pragma once

#include "core/DateTime.h"
#include "core/IArchivable.h"
#include "core/ISerializable.h"
#include "core/ISortable.h"
#include "music/EmbeddedArt.h"
#include "music/ReplayGain.h"
#include "music/TagNames.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CSong;

namespace MUSIC_INFO
{

// The metadata of one song, album or artist: filled by the tag readers and
// the library, carried by file items, stored in item-list cache files. All
// text is UTF-8; lists split and join at the music item separator of the
// advanced settings, read at each call.
class CMusicInfoTag : public IArchivable, public ISerializable, public ISortable
{
public:
  CMusicInfoTag();
  CMusicInfoTag(const CMusicInfoTag& tag) = default;
  CMusicInfoTag& operator=(const CMusicInfoTag& tag);
  ~CMusicInfoTag() override = default;

  bool operator!=(const CMusicInfoTag& tag) const;

  // A load that fails (a short or crafted file) leaves the tag cleared.
  void Archive(CArchive& ar) override;
  void Serialize(CVariant& value) const override;
  // Only the named members of the object Serialize writes: a caller that
  // wants a few of them builds no others.
  void SerializeFields(const std::set<std::string>& fields, CVariant& value) const override;
  void ToSortable(SortItem& sortable, Field field) const override;

  void Clear();

  bool Loaded() const { return m_bLoaded; }
  const std::string& GetTitle() const { return m_strTitle; }
  const std::string& GetURL() const { return m_strURL; }
  const std::vector<std::string>& GetArtist() const { return m_artist; }
  std::string GetArtistString() const;
  const std::string& GetArtistDesc() const { return m_strArtistDesc; }
  const std::string& GetAlbum() const { return m_strAlbum; }
  int GetAlbumId() const { return m_iAlbumId; }
  const CTagNames& GetAlbumArtist() const { return m_albumArtist; }
  std::string GetAlbumArtistString() const;
  const std::string& GetAlbumArtistDesc() const { return m_strAlbumArtistDesc; }
  const CTagNames& GetGenre() const { return m_genre; }
  int GetTrackNumber() const;
  int GetDiscNumber() const;
  int GetTrackAndDiscNumber() const { return m_iTrack; }
  int GetDuration() const { return m_iDuration; }
  int GetYear() const { return m_dwReleaseDate.wYear; }
  int GetDatabaseId() const { return m_iDbId; }
  const std::string& GetType() const { return m_type; }
  void GetReleaseDate(SystemTime& date) const { date = m_dwReleaseDate; }
  std::string GetYearString() const;
  const std::string& GetMusicBrainzTrackID() const { return m_strMusicBrainzTrackID; }
  const std::vector<std::string>& GetMusicBrainzArtistID() const { return m_musicBrainzArtistID; }
  const std::vector<std::string>& GetMusicBrainzArtistHints() const
  {
    return m_musicBrainzArtistHints;
  }
  const std::string& GetMusicBrainzAlbumID() const { return m_strMusicBrainzAlbumID; }
  const std::vector<std::string>& GetMusicBrainzAlbumArtistID() const
  {
    return m_musicBrainzAlbumArtistID;
  }
  const std::vector<std::string>& GetMusicBrainzAlbumArtistHints() const
  {
    return m_musicBrainzAlbumArtistHints;
  }
  const std::string& GetMusicBrainzTRMID() const { return m_strMusicBrainzTRMID; }
  const std::string& GetComment() const { return m_strComment; }
  const std::string& GetMood() const { return m_strMood; }
  const std::string& GetLyrics() const { return m_strLyrics; }
  const std::string& GetCueSheet() const { return m_cuesheet; }
  const CDateTime& GetLastPlayed() const { return m_lastPlayed; }
  const CDateTime& GetDateAdded() const { return m_dateAdded; }
  bool GetCompilation() const { return m_bCompilation; }
  char GetRating() const { return m_rating; }
  int GetListeners() const { return m_listeners; }
  int GetPlayCount() const { return m_iTimesPlayed; }
  const EmbeddedArtInfo& GetCoverArtInfo() const { return m_coverArt; }
  const ReplayGain& GetReplayGain() const { return m_replayGain; }
  int GetAlbumReleaseType() const { return m_albumReleaseType; }

  void SetURL(const std::string& url) { m_strURL = url; }
  void SetURL(std::string&& url) { m_strURL = std::move(url); }
  void SetTitle(const std::string& title);
  void SetTitle(std::string&& title);
  void SetArtist(const std::string& artist);
  void SetArtist(const std::vector<std::string>& artists, bool force = false);
  void SetArtistDesc(const std::string& desc) { m_strArtistDesc = desc; }
  void SetArtistDesc(std::string&& desc) { m_strArtistDesc = std::move(desc); }
  void SetAlbum(const std::string& album);
  void SetAlbum(std::string&& album);
  void SetAlbumId(int id) { m_iAlbumId = id; }
  void SetAlbumArtist(const std::string& albumArtist);
  void SetAlbumArtist(std::string&& albumArtist);
  void SetAlbumArtist(const std::vector<std::string>& albumArtists, bool force = false);
  void SetAlbumArtistDesc(const std::string& desc) { m_strAlbumArtistDesc = desc; }
  void SetGenre(const std::string& genre);
  void SetGenre(std::string&& genre);
  void SetGenre(const std::vector<std::string>& genres) { m_genre = genres; }
  void SetGenre(std::vector<std::string>&& genres) { m_genre = std::move(genres); }
  void SetYear(int year);
  void SetReleaseDate(const SystemTime& date) { m_dwReleaseDate = date; }
  void SetDatabaseId(int id, const std::string& type);
  void SetTrackNumber(int track);
  void SetDiscNumber(int disc);
  void SetTrackAndDiscNumber(int value) { m_iTrack = value; }
  void SetDuration(int seconds) { m_iDuration = seconds; }
  void SetComment(const std::string& comment) { m_strComment = comment; }
  void SetComment(std::string&& comment) { m_strComment = std::move(comment); }
  void SetMood(const std::string& mood) { m_strMood = mood; }
  void SetMood(std::string&& mood) { m_strMood = std::move(mood); }
  void SetLyrics(const std::string& lyrics) { m_strLyrics = lyrics; }
  void SetCueSheet(const std::string& cueSheet) { m_cuesheet = cueSheet; }
  void SetMusicBrainzTrackID(const std::string& id) { m_strMusicBrainzTrackID = id; }
  void SetMusicBrainzTrackID(std::string&& id) { m_strMusicBrainzTrackID = std::move(id); }
  void SetMusicBrainzArtistID(const std::vector<std::string>& ids) { m_musicBrainzArtistID = ids; }
  void SetMusicBrainzArtistHints(const std::vector<std::string>& hints)
  {
    m_musicBrainzArtistHints = hints;
  }
  void SetMusicBrainzAlbumID(const std::string& id) { m_strMusicBrainzAlbumID = id; }
  void SetMusicBrainzAlbumArtistID(const std::vector<std::string>& ids)
  {
    m_musicBrainzAlbumArtistID = ids;
  }
  void SetMusicBrainzAlbumArtistHints(const std::vector<std::string>& hints)
  {
    m_musicBrainzAlbumArtistHints = hints;
  }
  void SetMusicBrainzTRMID(const std::string& id) { m_strMusicBrainzTRMID = id; }
  void SetCoverArtInfo(size_t size, const std::string& mime) { m_coverArt.Set(size, mime); }
  void SetCompilation(bool compilation) { m_bCompilation = compilation; }
  void SetRating(char rating) { m_rating = rating; }
  void SetListeners(int listeners) { m_listeners = listeners; }
  void SetPlayCount(int count) { m_iTimesPlayed = count; }
  void SetLastPlayed(const CDateTime& when) { m_lastPlayed = when; }
  void SetDateAdded(const CDateTime& when) { m_dateAdded = when; }
  void SetLoaded(bool loaded = true) { m_bLoaded = loaded; }
  void SetAlbumReleaseType(int type) { m_albumReleaseType = type; }
  void SetReplayGain(const ReplayGain& gain) { m_replayGain = gain; }

  // From the library's song record; marks the tag loaded.
  void SetSong(const CSong& song);

  // No leading blanks, no trailing blanks, line feeds or carriage returns;
  // tabs stay.
  static std::string Trim(const std::string& value);
  // The same trim done in the text itself, for texts handed over.
  static std::string Trim(std::string&& value);

private:
  // Serialize's members by name, each written by its own function.
  using MemberWriter = void (*)(const CMusicInfoTag& tag, CVariant& value);
  static const std::map<std::string, MemberWriter>& SerializedMembers();

  std::string m_strURL;
  std::string m_strTitle;
  std::vector<std::string> m_artist;
  std::string m_strArtistDesc;
  std::string m_strAlbum;
  CTagNames m_albumArtist;
  std::string m_strAlbumArtistDesc;
  CTagNames m_genre;
  std::string m_strMusicBrainzTrackID;
  std::vector<std::string> m_musicBrainzArtistID;
  std::vector<std::string> m_musicBrainzArtistHints;
  std::string m_strMusicBrainzAlbumID;
  std::vector<std::string> m_musicBrainzAlbumArtistID;
  std::vector<std::string> m_musicBrainzAlbumArtistHints;
  std::string m_strMusicBrainzTRMID;
  std::string m_strComment;
  std::string m_strMood;
  std::string m_strLyrics;
  std::string m_cuesheet;
  CDateTime m_lastPlayed;
  CDateTime m_dateAdded;
  bool m_bCompilation = false;
  int m_iDuration = 0;
  int m_iTrack = 0; // disc in the high 16 bits
  int m_iDbId = -1;
  std::string m_type;
  bool m_bLoaded = false;
  char m_rating = '0';
  int m_listeners = 0;
  int m_iTimesPlayed = 0;
  int m_iAlbumId = -1;
  SystemTime m_dwReleaseDate;
  int m_albumReleaseType = 0;
  EmbeddedArtInfo m_coverArt;
  ReplayGain m_replayGain;
};

} // namespace MUSIC_INFO
