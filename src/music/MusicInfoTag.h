#pragma once

#include "core/CopiedBlock.h"
#include "core/DateTime.h"
#include "core/IArchivable.h"
#include "core/ISerializable.h"
#include "core/ISortable.h"
#include "music/EmbeddedArt.h"
#include "music/ReplayGain.h"
#include "music/TagNames.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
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
  int GetTrackNumber() const { return static_cast<int>(static_cast<uint16_t>(m_iTrack & 0xffff)); }
  int GetDiscNumber() const { return static_cast<int>(static_cast<uint32_t>(m_iTrack) >> 16); }
  int GetTrackAndDiscNumber() const { return m_iTrack; }
  int GetDuration() const { return m_iDuration; }
  int GetYear() const { return m_dwReleaseDate.wYear; }
  int GetDatabaseId() const { return m_iDbId; }
  const std::string& GetType() const { return m_type; }
  void GetReleaseDate(SystemTime& date) const { date = m_dwReleaseDate; }
  std::string GetYearString() const;
  const std::string& GetMusicBrainzTrackID() const { return m_strMusicBrainzTrackID; }
  const std::vector<std::string>& GetMusicBrainzArtistID() const
  {
    return Rare().musicBrainzArtistID;
  }
  const std::vector<std::string>& GetMusicBrainzArtistHints() const
  {
    return Rare().musicBrainzArtistHints;
  }
  const std::string& GetMusicBrainzAlbumID() const { return Rare().musicBrainzAlbumID; }
  const std::vector<std::string>& GetMusicBrainzAlbumArtistID() const
  {
    return Rare().musicBrainzAlbumArtistID;
  }
  const std::vector<std::string>& GetMusicBrainzAlbumArtistHints() const
  {
    return Rare().musicBrainzAlbumArtistHints;
  }
  const std::string& GetMusicBrainzTRMID() const { return Rare().musicBrainzTRMID; }
  const std::string& GetComment() const { return Rare().comment; }
  const std::string& GetMood() const { return Rare().mood; }
  const std::string& GetLyrics() const { return Rare().lyrics; }
  const std::string& GetCueSheet() const { return Rare().cuesheet; }
  const CDateTime& GetLastPlayed() const { return m_lastPlayed; }
  const CDateTime& GetDateAdded() const { return m_dateAdded; }
  bool GetCompilation() const { return m_bCompilation; }
  char GetRating() const { return m_rating; }
  int GetListeners() const { return m_listeners; }
  int GetPlayCount() const { return m_iTimesPlayed; }
  const EmbeddedArtInfo& GetCoverArtInfo() const { return Rare().coverArt; }
  const ReplayGain& GetReplayGain() const { return Rare().replayGain; }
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
  void SetComment(const std::string& comment) { SetRareText(&CRare::comment, comment); }
  void SetComment(std::string&& comment) { SetRareText(&CRare::comment, std::move(comment)); }
  void SetMood(const std::string& mood) { SetRareText(&CRare::mood, mood); }
  void SetMood(std::string&& mood) { SetRareText(&CRare::mood, std::move(mood)); }
  void SetLyrics(const std::string& lyrics) { SetRareText(&CRare::lyrics, lyrics); }
  void SetCueSheet(const std::string& cueSheet) { SetRareText(&CRare::cuesheet, cueSheet); }
  void SetMusicBrainzTrackID(const std::string& id) { m_strMusicBrainzTrackID = id; }
  void SetMusicBrainzTrackID(std::string&& id) { m_strMusicBrainzTrackID = std::move(id); }
  void SetMusicBrainzArtistID(const std::vector<std::string>& ids)
  {
    SetRareText(&CRare::musicBrainzArtistID, ids);
  }
  void SetMusicBrainzArtistHints(const std::vector<std::string>& hints)
  {
    SetRareText(&CRare::musicBrainzArtistHints, hints);
  }
  void SetMusicBrainzAlbumID(const std::string& id) { SetRareText(&CRare::musicBrainzAlbumID, id); }
  void SetMusicBrainzAlbumArtistID(const std::vector<std::string>& ids)
  {
    SetRareText(&CRare::musicBrainzAlbumArtistID, ids);
  }
  void SetMusicBrainzAlbumArtistHints(const std::vector<std::string>& hints)
  {
    SetRareText(&CRare::musicBrainzAlbumArtistHints, hints);
  }
  void SetMusicBrainzTRMID(const std::string& id) { SetRareText(&CRare::musicBrainzTRMID, id); }
  void SetCoverArtInfo(size_t size, const std::string& mime);
  void SetCompilation(bool compilation) { m_bCompilation = compilation; }
  void SetRating(char rating) { m_rating = rating; }
  void SetListeners(int listeners) { m_listeners = listeners; }
  void SetPlayCount(int count) { m_iTimesPlayed = count; }
  void SetLastPlayed(const CDateTime& when) { m_lastPlayed = when; }
  void SetDateAdded(const CDateTime& when) { m_dateAdded = when; }
  void SetLoaded(bool loaded = true) { m_bLoaded = loaded; }
  void SetAlbumReleaseType(int type) { m_albumReleaseType = type; }
  void SetReplayGain(const ReplayGain& gain) { EditRare().replayGain = gain; }

  // From the library's song record; marks the tag loaded.
  void SetSong(const CSong& song);

  // The setters above for a text read in place (a library row's field):
  // the same values, copied once into the tag.
  void SetTitleText(std::string_view title);
  void SetAlbumText(std::string_view album);
  void SetGenreText(std::string_view genre);
  void SetAlbumArtistText(std::string_view albumArtist);
  void SetArtistDescText(std::string_view desc) { m_strArtistDesc.assign(desc); }
  void SetMusicBrainzTrackIDText(std::string_view id) { m_strMusicBrainzTrackID.assign(id); }
  void SetCommentText(std::string_view comment) { SetRareText(&CRare::comment, comment); }
  void SetMoodText(std::string_view mood) { SetRareText(&CRare::mood, mood); }

  // No leading blanks, no trailing blanks, line feeds or carriage returns;
  // tabs stay.
  static std::string Trim(const std::string& value);
  // The same trim done in the text itself, for texts handed over.
  static std::string Trim(std::string&& value);
  // The part of the text Trim keeps.
  static std::string_view TrimmedView(std::string_view value);

private:
  // What few songs carry, kept out of line: a listing holds a tag for
  // each of thousands of songs. No block reads as one of empty values.
  struct CRare
  {
    std::vector<std::string> musicBrainzArtistID;
    std::vector<std::string> musicBrainzArtistHints;
    std::string musicBrainzAlbumID;
    std::vector<std::string> musicBrainzAlbumArtistID;
    std::vector<std::string> musicBrainzAlbumArtistHints;
    std::string musicBrainzTRMID;
    std::string comment;
    std::string mood;
    std::string lyrics;
    std::string cuesheet;
    EmbeddedArtInfo coverArt;
    ReplayGain replayGain;
  };

  static const CRare& NoRare();
  const CRare& Rare() const { return m_rare.Get() != nullptr ? *m_rare.Get() : NoRare(); }
  CRare& EditRare() { return m_rare.Make(); }
  // An empty value needs no block when there is none.
  template<class Member, class Value>
  void SetRareText(Member CRare::*member, Value&& value)
  {
    if (m_rare.Get() == nullptr && value.empty())
      return;
    if constexpr (std::is_same_v<std::decay_t<Value>, std::string_view>)
      (EditRare().*member).assign(value);
    else
      EditRare().*member = std::forward<Value>(value);
  }

  // Serialize's members by name, each written by its own function.
  using MemberWriter = void (*)(const CMusicInfoTag& tag, CVariant& value);
  static const std::map<std::string, MemberWriter>& SerializedMembers();

  // What labels read first, side by side: a listing labels thousands of
  // tags in one pass, each read from memory anew.
  int m_iTrack = 0; // disc in the high 16 bits
  int m_iDuration = 0;
  std::string m_strTitle;
  std::string m_strArtistDesc;
  std::string m_strAlbum;
  std::string m_strURL;
  std::vector<std::string> m_artist;
  CTagNames m_albumArtist;
  std::string m_strAlbumArtistDesc;
  CTagNames m_genre;
  std::string m_strMusicBrainzTrackID;
  CDateTime m_lastPlayed;
  CDateTime m_dateAdded;
  std::string m_type;
  bool m_bCompilation = false;
  bool m_bLoaded = false;
  char m_rating = '0';
  int m_iDbId = -1;
  int m_listeners = 0;
  int m_iTimesPlayed = 0;
  int m_iAlbumId = -1;
  SystemTime m_dwReleaseDate;
  int m_albumReleaseType = 0;
  // Copied with the tag.
  CCopiedBlock<CRare> m_rare;
};

} // namespace MUSIC_INFO
