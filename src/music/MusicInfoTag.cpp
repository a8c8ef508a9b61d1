/*
 * Fills, clears, compares, archives and exports the metadata of a music item. Setters keep two
 * views of artists and album artists, a list of names and a display text, and the getters for
 * display prefer the text. Values that few songs have sit in a separate block, made on the first
 * non-empty value and read through a shared empty one until then. Track and disc share one
 * integer, which the track and disc setters change half by half. Archive writes and reads the
 * fields by position, while Serialize and SerializeFields draw on one table of named writers.
 */
#include "music/MusicInfoTag.h"

#include "core/Archive.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "items/Field.h"
#include "music/Song.h"
#include "settings/AdvancedSettings.h"

namespace MUSIC_INFO
{

namespace
{

const std::string& Separator()
{
  return CAdvancedSettings::GetInstance().musicItemSeparator;
}

const char* ReleaseTypeText(int type)
{
  // Any value but 1 reads as "album", the initial 0 included.
  return type == 1 ? "single" : "album";
}

// An unset date becomes an empty text, so the date formatter sees valid dates alone.
std::string DateText(const CDateTime& when)
{
  return when.IsValid() ? when.GetAsDBDateTime() : std::string();
}

template<class List>
CVariant ListValue(const List& list)
{
  // Made as an array up front, so an empty list comes out as an empty array and not as a null
  // value.
  CVariant value(CVariant::VariantTypeArray);
  for (const std::string& entry : list)
    value.push_back(entry);
  return value;
}

void StoreNames(CArchive& ar, const CTagNames& names)
{
  // Goes out as a plain vector of strings, the form LoadNames reads back; the two have to change
  // together.
  ar << names.ToVector();
}

void LoadNames(CArchive& ar, CTagNames& names)
{
  std::vector<std::string> list;
  ar >> list;
  names = std::move(list);
}

} // namespace

// The members' initial values are what Clear gives: a listing makes a tag
// for each of thousands of songs.
CMusicInfoTag::CMusicInfoTag() = default;

const CMusicInfoTag::CRare& CMusicInfoTag::NoRare()
{
  // One constant block serves every tag that has none, which lets the getters return references
  // without allocating. It lives until the program ends, so those references don't dangle.
  static const CRare none;
  return none;
}

void CMusicInfoTag::SetCoverArtInfo(size_t size, const std::string& mime)
{
  // Tests the size as EmbeddedArtInfo will store it, in 32 bits. Once a block exists, empty values
  // have to be written too, or the old picture's data would stay.
  if (m_rare.Get() == nullptr && static_cast<uint32_t>(size) == 0 && mime.empty())
    return;
  EditRare().coverArt.Set(size, mime);
}

// Copies member by member, unlike the defaulted copy constructor: a new member has to be added
// here as well, or assignment would leave the old value in place.
CMusicInfoTag& CMusicInfoTag::operator=(const CMusicInfoTag& tag)
{
  if (this == &tag)
    return *this;
  m_strURL = tag.m_strURL;
  m_strTitle = tag.m_strTitle;
  m_artist = tag.m_artist;
  m_strArtistDesc = tag.m_strArtistDesc;
  m_strAlbum = tag.m_strAlbum;
  m_albumArtist = tag.m_albumArtist;
  m_strAlbumArtistDesc = tag.m_strAlbumArtistDesc;
  m_genre = tag.m_genre;
  m_strMusicBrainzTrackID = tag.m_strMusicBrainzTrackID;
  m_lastPlayed = tag.m_lastPlayed;
  m_dateAdded = tag.m_dateAdded;
  m_bCompilation = tag.m_bCompilation;
  m_iDuration = tag.m_iDuration;
  m_iTrack = tag.m_iTrack;
  m_iDbId = tag.m_iDbId;
  m_type = tag.m_type;
  m_bLoaded = tag.m_bLoaded;
  m_rating = tag.m_rating;
  m_listeners = tag.m_listeners;
  m_iTimesPlayed = tag.m_iTimesPlayed;
  m_iAlbumId = tag.m_iAlbumId;
  m_dwReleaseDate = tag.m_dwReleaseDate;
  m_albumReleaseType = tag.m_albumReleaseType;
  m_rare = tag.m_rare;
  return *this;
}

bool CMusicInfoTag::operator!=(const CMusicInfoTag& tag) const
{
  if (this == &tag)
    return false;
  // Compares a chosen set of members. Tags that differ just in genre, year, rating, play count or
  // comment count as equal.
  return m_strURL != tag.m_strURL || m_strTitle != tag.m_strTitle ||
         m_bCompilation != tag.m_bCompilation || m_artist != tag.m_artist ||
         m_albumArtist != tag.m_albumArtist || m_strAlbum != tag.m_strAlbum ||
         m_iDuration != tag.m_iDuration || m_iTrack != tag.m_iTrack ||
         m_albumReleaseType != tag.m_albumReleaseType;
}

std::string CMusicInfoTag::GetArtistString() const
{
  // The display text wins over the list, since it may join the names in a way the separator can't
  // reproduce.
  if (!m_strArtistDesc.empty())
    return m_strArtistDesc;
  if (m_artist.empty())
    return std::string();
  return TextUtils::Join(m_artist, Separator());
}

std::string CMusicInfoTag::GetAlbumArtistString() const
{
  if (!m_strAlbumArtistDesc.empty())
    return m_strAlbumArtistDesc;
  if (m_albumArtist.empty())
    return std::string();
  return TextUtils::Join(m_albumArtist.ToVector(), Separator());
}

std::string CMusicInfoTag::GetYearString() const
{
  const int year = GetYear();
  return year != 0 ? std::to_string(year) : std::string();
}

namespace
{
// The span Trim keeps: leading blanks, trailing blanks and line ends go.
bool TrimSpan(const std::string& value, size_t& first, size_t& last)
{
  // Only blanks are skipped at the front, while line ends go at the back too: " \tA \r\n" keeps
  // "\tA".
  first = value.find_first_not_of(' ');
  if (first == std::string::npos)
    return false;
  last = value.find_last_not_of(" \n\r");
  // Both searches have to succeed: "  \n" has a first position, 2, but no last one, and trims to
  // nothing.
  return last != std::string::npos && last >= first;
}
} // namespace

std::string CMusicInfoTag::Trim(const std::string& value)
{
  size_t first = 0;
  size_t last = 0;
  return TrimSpan(value, first, last) ? value.substr(first, last - first + 1) : std::string();
}

std::string CMusicInfoTag::Trim(std::string&& value)
{
  size_t first = 0;
  size_t last = 0;
  if (!TrimSpan(value, first, last))
    return std::string();
  // The tail goes first, because erasing the front would shift the position in last. For " ab "
  // first is 1 and last is 2: erase(3) leaves " ab", then erase(0, 1) leaves "ab".
  value.erase(last + 1);
  value.erase(0, first);
  return std::move(value);
}

std::string_view CMusicInfoTag::TrimmedView(std::string_view value)
{
  const size_t first = value.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  const size_t last = value.find_last_not_of(" \n\r");
  if (last == std::string_view::npos || last < first)
    return {};
  return value.substr(first, last - first + 1);
}

void CMusicInfoTag::SetTitleText(std::string_view title)
{
  m_strTitle.assign(TrimmedView(title));
}

void CMusicInfoTag::SetAlbumText(std::string_view album)
{
  m_strAlbum.assign(TrimmedView(album));
}

void CMusicInfoTag::SetGenreText(std::string_view genre)
{
  // A text without the separator is one name and goes in whole, with no split. Otherwise SetGenre
  // does the splitting.
  if (genre.empty())
    m_genre.clear();
  else if (genre.find(Separator()) != std::string_view::npos)
    SetGenre(std::string(genre));
  else
    m_genre.AssignOne(std::string(genre));
}

void CMusicInfoTag::SetAlbumArtistText(std::string_view albumArtist)
{
  // Empty and multi-name texts take the general setter, which clears or splits. A single name is
  // both the whole list and the display text.
  if (albumArtist.empty() || albumArtist.find(Separator()) != std::string_view::npos)
  {
    SetAlbumArtist(std::string(albumArtist));
    return;
  }
  m_albumArtist.AssignOne(std::string(albumArtist));
  m_strAlbumArtistDesc.assign(albumArtist);
}

void CMusicInfoTag::SetTitle(const std::string& title)
{
  m_strTitle = Trim(title);
}

void CMusicInfoTag::SetTitle(std::string&& title)
{
  m_strTitle = Trim(std::move(title));
}

void CMusicInfoTag::SetArtist(const std::string& artist)
{
  if (artist.empty())
  {
    m_strArtistDesc.clear();
    m_artist.clear();
    return;
  }
  m_strArtistDesc = artist;
  // The display text is already set, so passing false keeps it exactly as given. With " / " as
  // separator, "A / B" stays the text and the list becomes A and B.
  SetArtist(TextUtils::Split(artist, Separator()), false);
}

void CMusicInfoTag::SetArtist(const std::vector<std::string>& artists, bool force)
{
  m_artist = artists;
  // An existing display text survives a new list unless force is set. A caller reusing a tag for
  // other artists has to pass true or set the text itself.
  if (m_strArtistDesc.empty() || force)
    m_strArtistDesc = TextUtils::Join(m_artist, Separator());
}

void CMusicInfoTag::SetAlbum(const std::string& album)
{
  m_strAlbum = Trim(album);
}

void CMusicInfoTag::SetAlbum(std::string&& album)
{
  m_strAlbum = Trim(std::move(album));
}

void CMusicInfoTag::SetAlbumArtist(const std::string& albumArtist)
{
  if (albumArtist.empty())
  {
    m_strAlbumArtistDesc.clear();
    m_albumArtist.clear();
    return;
  }
  // The text given stays the description; the split names move in.
  m_strAlbumArtistDesc = albumArtist;
  m_albumArtist = TextUtils::Split(albumArtist, Separator());
}

void CMusicInfoTag::SetAlbumArtist(std::string&& albumArtist)
{
  // Most texts name one artist: the split is the text itself.
  if (albumArtist.empty() || albumArtist.find(Separator()) != std::string::npos)
  {
    // The cast picks the copying overload, which handles the empty text and the split.
    SetAlbumArtist(static_cast<const std::string&>(albumArtist));
    return;
  }
  // The list takes its copy before the next line moves the text away; the other way round it would
  // store a moved-from string.
  m_albumArtist.AssignOne(albumArtist);
  m_strAlbumArtistDesc = std::move(albumArtist);
}

void CMusicInfoTag::SetAlbumArtist(const std::vector<std::string>& albumArtists, bool force)
{
  m_albumArtist = albumArtists;
  if (m_strAlbumArtistDesc.empty() || force)
    m_strAlbumArtistDesc = TextUtils::Join(albumArtists, Separator());
}

void CMusicInfoTag::SetGenre(const std::string& genre)
{
  if (genre.empty())
    m_genre.clear();
  else
    m_genre = TextUtils::Split(genre, Separator());
}

void CMusicInfoTag::SetGenre(std::string&& genre)
{
  if (genre.empty() || genre.find(Separator()) != std::string::npos)
  {
    SetGenre(static_cast<const std::string&>(genre));
    return;
  }
  m_genre.AssignOne(std::move(genre));
}

void CMusicInfoTag::SetYear(int year)
{
  // Starts from a blank date, so a month and day set earlier through SetReleaseDate are dropped.
  m_dwReleaseDate = SystemTime();
  m_dwReleaseDate.wYear = static_cast<uint16_t>(year);
}

void CMusicInfoTag::SetDatabaseId(int id, const std::string& type)
{
  m_iDbId = id;
  m_type = type;
}

void CMusicInfoTag::SetTrackNumber(int track)
{
  // Replaces the low 16 bits and keeps the disc: 0x00020003 with track 7 becomes 0x00020007. The
  // mask stops a larger track number from spilling into the disc half.
  m_iTrack = static_cast<int>((static_cast<uint32_t>(m_iTrack) & 0xffff0000u) |
                              (static_cast<uint32_t>(track) & 0xffffu));
}

void CMusicInfoTag::SetDiscNumber(int disc)
{
  // Keeps the low 16 bits, the track: disc 2 on track 7 gives 2 * 65536 + 7 = 131079. The shift is
  // done unsigned, so a high disc number doesn't overflow a signed int.
  m_iTrack = static_cast<int>((static_cast<uint32_t>(m_iTrack) & 0xffffu) |
                              (static_cast<uint32_t>(disc) << 16));
}

void CMusicInfoTag::SetSong(const CSong& song)
{
  SetTitle(song.strTitle);
  SetGenre(song.genre);
  if (song.artistCredits.empty())
    SetArtist(song.GetArtistString());
  else
  {
    // Set before the list, so that SetArtist with force off keeps the song's own wording and
    // doesn't rejoin the names.
    m_strArtistDesc = song.GetArtistString();
    SetArtist(song.GetArtist(), false);
    SetMusicBrainzArtistID(song.GetMusicBrainzArtistID());
  }
  SetAlbum(song.strAlbum);
  SetAlbumArtist(song.GetAlbumArtist(), false);
  SetMusicBrainzTrackID(song.strMusicBrainzTrackID);
  SetComment(song.strComment);
  SetCueSheet(song.strCueSheet);
  SetPlayCount(song.iTimesPlayed);
  SetLastPlayed(song.lastPlayed);
  SetDateAdded(song.dateAdded);
  SetCoverArtInfo(song.embeddedArt.size, song.embeddedArt.mime);
  SetRating(song.rating);
  SetURL(song.strFileName);
  SetYear(song.iYear);
  // Track and disc are packed alike in the song and the tag, so the value is copied whole.
  m_iTrack = song.iTrack;
  m_iDuration = song.iDuration;
  SetMood(song.strMood);
  SetCompilation(song.bCompilation);
  SetAlbumId(song.idAlbum);
  SetDatabaseId(song.idSong, "song");
  // Only valid gains are copied, so a song without any doesn't make the tag allocate its block. A
  // gain the tag already had stays when the song brings none.
  for (int type : {ReplayGain::Track, ReplayGain::Album})
  {
    if (song.replayGain.Get(type).Valid())
      EditRare().replayGain.Set(type, song.replayGain.Get(type));
  }
  SetLoaded();
}

// Resets a tag for reuse, but leaves the artist and album artist display texts alone; Archive
// empties those itself after a failed load.
void CMusicInfoTag::Clear()
{
  m_strURL.clear();
  m_artist.clear();
  m_strAlbum.clear();
  m_albumArtist.clear();
  m_genre.clear();
  m_strTitle.clear();
  m_strMusicBrainzTrackID.clear();
  m_iDuration = 0;
  m_iTrack = 0;
  m_bLoaded = false;
  m_lastPlayed.Reset();
  m_dateAdded.Reset();
  m_bCompilation = false;
  // The rating is a character digit, not a number: '0' means none, and the exports subtract '0'
  // from it.
  m_rating = '0';
  m_iDbId = -1;
  m_type.clear();
  m_iTimesPlayed = 0;
  m_dwReleaseDate = SystemTime();
  m_iAlbumId = -1;
  m_albumReleaseType = 0;
  m_listeners = 0;
  // The lyrics and the artist hints are kept, as they always were.
  if (m_rare.Get() != nullptr)
  {
    // Reached only when the block exists, so clearing a plain tag allocates nothing.
    CRare& rare = EditRare();
    rare.musicBrainzArtistID.clear();
    rare.musicBrainzAlbumID.clear();
    rare.musicBrainzAlbumArtistID.clear();
    rare.musicBrainzTRMID.clear();
    rare.comment.clear();
    rare.mood.clear();
    rare.cuesheet.clear();
    rare.coverArt.Clear();
    rare.replayGain = ReplayGain();
  }
}

// The fields carry no names, so their order and types are the format: the storing and the loading
// half have to list the same fields in the same order, and a change to one makes earlier data
// unreadable unless it is told apart elsewhere. Replay gain and the artist hints aren't part of
// the record.
void CMusicInfoTag::Archive(CArchive& ar)
{
  if (ar.IsStoring())
  {
    // Storing reads through Rare, so a tag without the block writes empty values and stays without
    // it.
    const CRare& rare = Rare();
    ar << m_strURL;
    ar << m_strTitle;
    ar << m_artist;
    ar << m_strArtistDesc;
    ar << m_strAlbum;
    StoreNames(ar, m_albumArtist);
    ar << m_strAlbumArtistDesc;
    StoreNames(ar, m_genre);
    ar << m_iDuration;
    ar << m_iTrack;
    ar << m_bLoaded;
    ar << m_dwReleaseDate;
    ar << m_strMusicBrainzTrackID;
    ar << rare.musicBrainzArtistID;
    ar << rare.musicBrainzAlbumID;
    ar << rare.musicBrainzAlbumArtistID;
    ar << rare.musicBrainzTRMID;
    ar << m_lastPlayed;
    ar << m_dateAdded;
    ar << rare.comment;
    ar << rare.mood;
    ar << m_rating;
    ar << m_iTimesPlayed;
    ar << m_iAlbumId;
    ar << m_iDbId;
    ar << m_type;
    ar << rare.lyrics;
    ar << m_bCompilation;
    ar << m_listeners;
    ar << rare.coverArt;
    ar << rare.cuesheet;
    ar << m_albumReleaseType;
    return;
  }
  // Loading needs somewhere to put these values, so the block is made even when they all turn out
  // empty.
  CRare& rare = EditRare();
  ar >> m_strURL;
  ar >> m_strTitle;
  ar >> m_artist;
  ar >> m_strArtistDesc;
  ar >> m_strAlbum;
  LoadNames(ar, m_albumArtist);
  ar >> m_strAlbumArtistDesc;
  LoadNames(ar, m_genre);
  ar >> m_iDuration;
  ar >> m_iTrack;
  ar >> m_bLoaded;
  ar >> m_dwReleaseDate;
  ar >> m_strMusicBrainzTrackID;
  ar >> rare.musicBrainzArtistID;
  ar >> rare.musicBrainzAlbumID;
  ar >> rare.musicBrainzAlbumArtistID;
  ar >> rare.musicBrainzTRMID;
  ar >> m_lastPlayed;
  ar >> m_dateAdded;
  ar >> rare.comment;
  ar >> rare.mood;
  ar >> m_rating;
  ar >> m_iTimesPlayed;
  ar >> m_iAlbumId;
  ar >> m_iDbId;
  ar >> m_type;
  ar >> rare.lyrics;
  ar >> m_bCompilation;
  ar >> m_listeners;
  ar >> rare.coverArt;
  ar >> rare.cuesheet;
  ar >> m_albumReleaseType;
  if (ar.HasFailed())
  {
    // Half a record from a damaged cache file is worse than none.
    Clear();
    // Clear keeps these texts and the lyrics, so they are emptied here; otherwise pieces of the
    // failed record would remain.
    m_strArtistDesc.clear();
    m_strAlbumArtistDesc.clear();
    rare.lyrics.clear();
  }
}

const std::map<std::string, CMusicInfoTag::MemberWriter>& CMusicInfoTag::SerializedMembers()
{
  using T = CMusicInfoTag;
  // Built once, at the first call, and shared by both serializers. The lambdas capture nothing,
  // which is what lets them convert to plain function pointers. A key has to equal the name its
  // writer sets, or SerializeFields would answer a request with a differently named member.
  static const std::map<std::string, MemberWriter> members = {
      {"url", [](const T& t, CVariant& v) { v["url"] = t.m_strURL; }},
      {"title", [](const T& t, CVariant& v) { v["title"] = t.m_strTitle; }},
      {"artist",
       [](const T& t, CVariant& v) {
         // Without a list the display text is split instead. A tag of type "artist" with one name
         // gives a plain string; the other cases give an array, even for a single name.
         if (t.m_artist.empty())
           v["artist"] = ListValue(TextUtils::Split(t.GetArtistString(), Separator()));
         else if (t.m_type == "artist" && t.m_artist.size() == 1)
           v["artist"] = t.m_artist[0];
         else
           v["artist"] = ListValue(t.m_artist);
       }},
      {"displayartist", [](const T& t, CVariant& v) { v["displayartist"] = t.GetArtistString(); }},
      {"displayalbumartist",
       [](const T& t, CVariant& v) { v["displayalbumartist"] = t.GetAlbumArtistString(); }},
      {"album", [](const T& t, CVariant& v) { v["album"] = t.m_strAlbum; }},
      {"albumartist",
       [](const T& t, CVariant& v) { v["albumartist"] = ListValue(t.m_albumArtist); }},
      {"genre", [](const T& t, CVariant& v) { v["genre"] = ListValue(t.m_genre); }},
      {"duration", [](const T& t, CVariant& v) { v["duration"] = t.m_iDuration; }},
      {"track", [](const T& t, CVariant& v) { v["track"] = t.GetTrackNumber(); }},
      {"disc",
       [](const T& t, CVariant& v) {
         // The high half is read as a signed 16-bit number, so 0xffff comes out as -1, where
         // GetDiscNumber gives 65535.
         v["disc"] = static_cast<int>(
             static_cast<int16_t>(static_cast<uint32_t>(t.m_iTrack) >> 16));
       }},
      {"loaded", [](const T& t, CVariant& v) { v["loaded"] = t.m_bLoaded; }},
      {"year",
       [](const T& t, CVariant& v) { v["year"] = static_cast<int>(t.m_dwReleaseDate.wYear); }},
      {"musicbrainztrackid",
       [](const T& t, CVariant& v) { v["musicbrainztrackid"] = t.m_strMusicBrainzTrackID; }},
      {"musicbrainzartistid",
       [](const T& t, CVariant& v) {
         v["musicbrainzartistid"] = ListValue(t.GetMusicBrainzArtistID());
       }},
      {"musicbrainzalbumid",
       [](const T& t, CVariant& v) { v["musicbrainzalbumid"] = t.GetMusicBrainzAlbumID(); }},
      {"musicbrainzalbumartistid",
       [](const T& t, CVariant& v) {
         v["musicbrainzalbumartistid"] = ListValue(t.GetMusicBrainzAlbumArtistID());
       }},
      {"musicbrainztrmid",
       [](const T& t, CVariant& v) { v["musicbrainztrmid"] = t.GetMusicBrainzTRMID(); }},
      {"comment", [](const T& t, CVariant& v) { v["comment"] = t.GetComment(); }},
      {"mood",
       [](const T& t, CVariant& v) {
         // Mood is stored as one text and split only here, so the output follows the separator in
         // force at the time of the call.
         v["mood"] = ListValue(TextUtils::Split(t.GetMood(), Separator()));
       }},
      {"rating", [](const T& t, CVariant& v) { v["rating"] = static_cast<int>(t.m_rating - '0'); }},
      {"playcount", [](const T& t, CVariant& v) { v["playcount"] = t.m_iTimesPlayed; }},
      {"lastplayed", [](const T& t, CVariant& v) { v["lastplayed"] = DateText(t.m_lastPlayed); }},
      {"dateadded", [](const T& t, CVariant& v) { v["dateadded"] = DateText(t.m_dateAdded); }},
      {"lyrics", [](const T& t, CVariant& v) { v["lyrics"] = t.GetLyrics(); }},
      {"albumid", [](const T& t, CVariant& v) { v["albumid"] = t.m_iAlbumId; }},
      {"compilationartist",
       [](const T& t, CVariant& v) { v["compilationartist"] = t.m_bCompilation; }},
      {"compilation", [](const T& t, CVariant& v) { v["compilation"] = t.m_bCompilation; }},
      {"releasetype",
       [](const T& t, CVariant& v) {
         // Written for albums alone, as the next entry is for songs. For other types the member is
         // left out, not set to an empty value.
         if (t.m_type == "album")
           v["releasetype"] = ReleaseTypeText(t.m_albumReleaseType);
       }},
      {"albumreleasetype",
       [](const T& t, CVariant& v) {
         if (t.m_type == "song")
           v["albumreleasetype"] = ReleaseTypeText(t.m_albumReleaseType);
       }},
  };
  return members;
}

// Adds its members to the value given and doesn't clear what is there already.
void CMusicInfoTag::Serialize(CVariant& value) const
{
  for (const auto& [name, write] : SerializedMembers())
    write(*this, value);
}

void CMusicInfoTag::SerializeFields(const std::set<std::string>& fields, CVariant& value) const
{
  const auto& members = SerializedMembers();
  for (const std::string& field : fields)
  {
    // Unknown names are skipped without an error: asking for "title" and "foo" writes the title
    // alone.
    const auto member = members.find(field);
    if (member != members.end())
      member->second(*this, value);
  }
}

// Fills in the one field asked for; a field with no case here leaves the sort item unchanged.
void CMusicInfoTag::ToSortable(SortItem& sortable, Field field) const
{
  switch (field)
  {
    case FieldListeners:
      sortable[FieldListeners] = m_listeners;
      break;
    case FieldId:
      sortable[FieldId] = m_iDbId;
      break;
    case FieldGenre:
      sortable[FieldGenre] = ListValue(m_genre);
      break;
    case FieldAlbum:
      sortable[FieldAlbum] = m_strAlbum;
      break;
    case FieldArtist:
      // Takes the display text as stored: unlike GetArtistString, it doesn't fall back to joining
      // the list.
      sortable[FieldArtist] = m_strArtistDesc;
      break;
    case FieldAlbumArtist:
      sortable[FieldAlbumArtist] = m_strAlbumArtistDesc;
      break;
    case FieldTitle:
      // An empty title doesn't replace one the sort item already has, but is stored when there is
      // none, so the key exists either way.
      if (m_strTitle.empty() && sortable.find(FieldTitle) != sortable.end())
        break;
      sortable[FieldTitle] = m_strTitle;
      break;
    case FieldYear:
      sortable[FieldYear] = static_cast<int>(m_dwReleaseDate.wYear);
      break;
    case FieldTime:
      sortable[FieldTime] = m_iDuration;
      break;
    case FieldTrackNumber:
      // Uses the packed value so that discs sort before tracks: disc 1, track 12 is 65548 and
      // comes ahead of disc 2, track 3, which is 131075.
      sortable[FieldTrackNumber] = m_iTrack;
      break;
    case FieldPlaycount:
      sortable[FieldPlaycount] = m_iTimesPlayed;
      break;
    case FieldLastPlayed:
      sortable[FieldLastPlayed] = DateText(m_lastPlayed);
      break;
    case FieldRating:
      // Turns the digit into a number: '4' gives 4.0.
      sortable[FieldRating] = static_cast<double>(m_rating - '0');
      break;
    case FieldComment:
      sortable[FieldComment] = GetComment();
      break;
    case FieldDateAdded:
      sortable[FieldDateAdded] = DateText(m_dateAdded);
      break;
    case FieldMoods:
      sortable[FieldMoods] = GetMood();
      break;
    default:
      break;
  }
}

} // namespace MUSIC_INFO
