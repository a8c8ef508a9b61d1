/*
 * Reads music tags with TagLib and maps each tag format onto one CMusicInfoTag. Load picks a
 * TagLib file class by extension, collects the tag objects that file offers and runs one reader
 * for each; the order of the readers decides which value stays when a file has several tags. The
 * readers share a ReadState with the target tag, the optional picture and a warning flag, and they
 * pass text through Utf8 and the small value helpers. TagLib's 8-bit string handlers are installed
 * before the file is parsed.
 */
#include "music/tags/TagLoaderTagLib.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "music/MusicInfoTag.h"
#include "music/tags/MusicInfoTagLoaderFFmpeg.h"
#include "music/tags/TagLibVFSStream.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/itfile.h>
#include <taglib/modfile.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/s3mfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>
#include <taglib/uniquefileidentifierframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>
#include <taglib/xmfile.h>

using namespace TagLib;

namespace MUSIC_INFO
{

namespace
{

constexpr const char* MusicBrainzUfidOwner = "http://musicbrainz.org";
constexpr const char* OwnRatingOwner = "ratings@pemtar.org";
// These names only keep the log quiet: a rating from an owner outside the list is converted in the
// same way.
const char* const OtherRatingOwners[] = {"Windows Media Player 9 Series", "Banshee", "no@email",
                                         "rating@winamp.com", "quodlibet@lists.sacredchao.net"};

// 8-bit tag text: kept when it is UTF-8 (or ASCII), else taken in the
// user's character set; whatever remains invalid is read as Latin-1, so a
// tag only ever holds UTF-8.
String DecodeEightBit(const ByteVector& data, bool cutAtNul)
{
  std::string bytes(data.data(), data.size());
  // Used for the fixed-width ID3v1 fields, where bytes after the first NUL are padding or
  // leftovers. Without a NUL find gives npos and the minimum keeps the full size.
  if (cutAtNul)
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
  while (!bytes.empty() && bytes.back() == '\0')
    bytes.pop_back();
  // Most tag text is plain ASCII, which reads alike in every one of them.
  bool ascii = true;
  // A NUL left inside the text counts as not ASCII, so such text goes through the checks below.
  for (const char c : bytes)
    ascii = ascii && c != '\0' && static_cast<unsigned char>(c) < 0x80;
  if (ascii)
    return String(bytes, String::Latin1);
  if (CUtf8Utils::CheckUtf8(bytes) != 0)
    return String(bytes, String::UTF8);
  std::string utf8;
  // The converted text is checked again, since a conversion that reports success is not taken as
  // proof of valid UTF-8.
  if (CCharsetConverter::UnknownToUtf8(bytes, utf8) && CUtf8Utils::CheckUtf8(utf8) != 0)
    return String(utf8, String::UTF8);
  return String(bytes, String::Latin1);
}

// Gets the raw bytes of the ID3v1 text fields while TagLib parses them. Blanks are stripped too,
// because some writers pad with spaces instead of NULs.
class CId3v1StringHandler : public ID3v1::StringHandler
{
public:
  String parse(const ByteVector& data) const override
  {
    return DecodeEightBit(data, true).stripWhiteSpace();
  }
  ByteVector render(const String& s) const override { return s.data(String::Latin1); }
};

class CId3v2Latin1Handler : public ID3v2::Latin1StringHandler
{
public:
  // Unlike ID3v1, the text is not cut at an inner NUL; only trailing ones are dropped.
  String parse(const ByteVector& data) const override { return DecodeEightBit(data, false); }
};

// TagLib keeps the plain pointers that Load hands to it, so both handlers have to live as long as
// files may be parsed.
const CId3v1StringHandler id3v1Handler;
const CId3v2Latin1Handler id3v2Handler;

// As text.to8Bit(true), which converts through a zeroed buffer of four
// bytes a unit: a tag's texts are read into UTF-8 by the dozen per file.
// Surrogates, paired or not, are left to TagLib.
std::string Utf8(const String& text)
{
  std::string utf8;
  utf8.reserve(text.size());
  for (const wchar_t unit : text)
  {
    // A unit in the surrogate range, or one of 0x10000 and above, throws away what was built so
    // far and converts the whole text with TagLib.
    const auto code = static_cast<uint32_t>(unit);
    if (code < 0x80)
      utf8 += static_cast<char>(code);
    else if (code < 0x800)
    {
      // Two bytes, five bits and then six: U+00E9 becomes C3 A9.
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0xD800 || (code >= 0xE000 && code < 0x10000))
    {
      // Three bytes, four bits and then twice six: U+20AC becomes E2 82 AC.
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
      return text.to8Bit(true);
  }
  return utf8;
}

std::vector<std::string> Values(const StringList& list)
{
  std::vector<std::string> values;
  for (const String& entry : list)
    values.push_back(Utf8(entry));
  return values;
}

// Stops at the first character that is no digit, which suits "3/12" (3) and "2004-05-01" (2004).
// Empty or non-numeric text gives 0.
int LeadingInt(const std::string& text)
{
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

const std::string& Separator()
{
  return CAdvancedSettings::GetInstance().musicItemSeparator;
}

// A lone value takes the string overload; several values, or none, take the list overload.
void SetArtistValues(CMusicInfoTag& tag, const std::vector<std::string>& values)
{
  if (values.size() == 1)
    tag.SetArtist(values[0]);
  else
    tag.SetArtist(values, true);
}

void SetAlbumArtistValues(CMusicInfoTag& tag, const std::vector<std::string>& values)
{
  if (values.size() == 1)
    tag.SetAlbumArtist(values[0]);
  else
    tag.SetAlbumArtist(values, true);
}

// A lone value may hold several names joined by the separator from the settings: with " / " as
// separator, "A / B" gives two hints. Where the file already stores a list, its entries are left
// whole.
std::vector<std::string> Hints(const std::vector<std::string>& values)
{
  if (values.size() == 1)
    return TextUtils::Split(values[0], Separator());
  return values;
}

// Looks for 32 hex digits in groups of 8, 4, 4, 4 and 12 with a hyphen between them, 36 characters
// in all. The size is tested before each character, so any start position may be passed.
bool IsUuidAt(const std::string& text, size_t at)
{
  static const int groups[] = {8, 4, 4, 4, 12};
  size_t pos = at;
  for (size_t g = 0; g < 5; ++g)
  {
    for (int i = 0; i < groups[g]; ++i, ++pos)
    {
      if (pos >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[pos])))
        return false;
    }
    // The last group has no hyphen after it.
    if (g < 4)
    {
      if (pos >= text.size() || text[pos] != '-')
        return false;
      ++pos;
    }
  }
  return true;
}

// Finds every id in a lone value whatever stands between them, so "id1/id2" and "id1; id2" both
// give two, in lower case. A lone value without an id gives an empty list. Several values are
// returned as they are, without a check.
std::vector<std::string> MusicBrainzIds(const std::vector<std::string>& values)
{
  if (values.size() != 1)
    return values;
  std::string text = values[0];
  TextUtils::ToLower(text);
  std::vector<std::string> ids;
  // Adding to the position instead of subtracting from the size keeps the unsigned arithmetic from
  // wrapping when the text is shorter than an id.
  for (size_t at = 0; at + 36 <= text.size(); ++at)
  {
    if (IsUuidAt(text, at))
      ids.push_back(text.substr(at, 36));
  }
  return ids;
}

// Accepts digits with blanks around them: " 17 " passes, while "", "1 7" and "17a" do not.
bool IsNaturalNumber(const std::string& text)
{
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  const size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    ++i;
  if (i == digits)
    return false;
  while (i < text.size() && text[i] == ' ')
    ++i;
  return i == text.size();
}

void SetGenreValues(CMusicInfoTag& tag, const std::vector<std::string>& values)
{
  std::vector<std::string> genres;
  for (const std::string& value : values)
  {
    // Some tags store the genre as an ID3v1 number: "17" becomes "Rock". The length limit keeps
    // atoi within the range of int, and a number above 255, such as "300", stays as text.
    if (IsNaturalNumber(value) && value.size() < 8)
    {
      const int number = std::atoi(value.c_str());
      if (number >= 0 && number <= 255)
      {
        genres.push_back(Utf8(ID3v1::genre(number)));
        continue;
      }
    }
    genres.push_back(value);
  }
  if (genres.size() == 1)
    tag.SetGenre(genres[0]);
  else
    tag.SetGenre(genres);
}

// Replay gain keys in any letter case; false for other keys.
bool ParseReplayGain(ReplayGain& gain, std::string key, const std::string& value)
{
  // True means that the key is one of the four, whatever the value holds, so callers treat it as
  // handled. The key is passed by value because it is changed here.
  TextUtils::ToUpper(key);
  if (key == "REPLAYGAIN_TRACK_GAIN")
    gain.ParseGain(ReplayGain::Track, value);
  else if (key == "REPLAYGAIN_ALBUM_GAIN")
    gain.ParseGain(ReplayGain::Album, value);
  else if (key == "REPLAYGAIN_TRACK_PEAK")
    gain.ParsePeak(ReplayGain::Track, value);
  else if (key == "REPLAYGAIN_ALBUM_PEAK")
    gain.ParsePeak(ReplayGain::Album, value);
  else
    return false;
  return true;
}

void SetComment(CMusicInfoTag& tag, const String& comment)
{
  // An empty comment leaves the one a reader has already found in place.
  if (!comment.isEmpty())
    tag.SetComment(Utf8(comment));
}

bool ExtraDebug()
{
  return CLog::GetLogLevel() >= LOG_LEVEL_DEBUG_FREEMEM;
}

// Sets the cover-art info and, when asked for, the picture; a picture above
// the bound is left out, and so is its info.
void SetArt(CMusicInfoTag& tag, EmbeddedArt* art, const ByteVector& data, const String& mime,
            bool& warned)
{
  // The flag comes from the ReadState, so a file with several such pictures is logged once.
  if (data.size() > CTagLoaderTagLib::MaxEmbeddedArtBytes)
  {
    if (!warned)
      CLog::Log(LOGWARNING, "TagLib: embedded picture of %u bytes in %s not copied", data.size(),
                CURL::GetRedacted(tag.GetURL()).c_str());
    warned = true;
    return;
  }
  const std::string type = Utf8(mime);
  // Size and type are recorded even when the caller did not ask for the picture itself.
  tag.SetCoverArtInfo(data.size(), type);
  if (art != nullptr)
    art->Set(reinterpret_cast<const uint8_t*>(data.data()), data.size(), type);
}

// Lives for one Load call and is handed to each reader in turn. It owns nothing: tag and art
// belong to the caller, and art may be null.
struct ReadState
{
  CMusicInfoTag& tag;
  EmbeddedArt* art;
  bool warned = false;
};

// Sets every field without a test, so a missing one arrives as an empty string or 0. That is why
// Load runs this reader before the ID3v2 and APE ones, which then replace what they know better.
void ReadId3v1(ReadState& state, const ID3v1::Tag& id3v1)
{
  CMusicInfoTag& tag = state.tag;
  tag.SetTitle(Utf8(id3v1.title()));
  tag.SetArtist(Utf8(id3v1.artist()));
  tag.SetAlbum(Utf8(id3v1.album()));
  tag.SetComment(Utf8(id3v1.comment()));
  tag.SetGenre(Utf8(id3v1.genre()));
  tag.SetYear(static_cast<int>(id3v1.year()));
  tag.SetTrackNumber(static_cast<int>(id3v1.track()));
}

// Maps the 0 to 255 scale of other programs to 0 to 5 stars: 1 gives 1, 128 gives 3, 196 gives 4,
// and only 255 gives 5. 0 means no rating.
int PopularimeterRating(int value)
{
  if (value == 0)
    return 0;
  if (value < 64)
    return 1;
  if (value < 128)
    return 2;
  if (value < 192)
    return 3;
  if (value < 255)
    return 4;
  return 5;
}

// Walks the frames grouped by id. Plain text frames use the first frame of their group, while the
// ids that may repeat with different content loop over the whole group. Replay gain is gathered
// along the way, as its values come in separate TXXX frames, and is set once at the end.
void ReadId3v2(ReadState& state, const ID3v2::Tag& id3v2)
{
  CMusicInfoTag& tag = state.tag;
  ReplayGain gain;
  const ID3v2::FrameListMap& frames = id3v2.frameListMap();
  for (auto it = frames.begin(); it != frames.end(); ++it)
  {
    if (it->second.isEmpty())
      continue;
    const std::string id(it->first.data(), it->first.size());
    const ID3v2::Frame* firstFrame = it->second.front();
    // Frames that hold no plain text fail the cast and leave the values empty; their branches
    // below cast again to their own type.
    const auto* text = dynamic_cast<const ID3v2::TextIdentificationFrame*>(firstFrame);
    const std::vector<std::string> values = text != nullptr ? Values(text->fieldList())
                                                            : std::vector<std::string>();
    const std::string first = values.empty() ? std::string() : values[0];
    // TagLib's map is sorted by id, so where several frames set one field the later id wins: TYER
    // over TDRL over TDRC for the year, and an album artist in TXXX over TPE2.
    if (id == "TPE1")
      SetArtistValues(tag, values);
    else if (id == "TALB")
      tag.SetAlbum(first);
    else if (id == "TPE2")
      SetAlbumArtistValues(tag, values);
    else if (id == "TIT2")
      tag.SetTitle(first);
    else if (id == "TCON")
      SetGenreValues(tag, values);
    else if (id == "TRCK")
      tag.SetTrackNumber(LeadingInt(first));
    else if (id == "TPOS")
      tag.SetDiscNumber(LeadingInt(first));
    else if (id == "TYER" || id == "TDRC" || id == "TDRL")
      tag.SetYear(LeadingInt(first));
    else if (id == "TCMP")
      tag.SetCompilation(LeadingInt(first) != 0);
    else if (id == "TENC" || id == "TCOP" || id == "TDTG" || id == "TLAN")
      continue;
    else if (id == "TMOO")
      tag.SetMood(first);
    else if (id == "USLT")
    {
      // With several lyrics frames, for instance one for each language, the last one stays.
      for (const ID3v2::Frame* frame : it->second)
        if (const auto* lyrics = dynamic_cast<const ID3v2::UnsynchronizedLyricsFrame*>(frame))
          tag.SetLyrics(Utf8(lyrics->text()));
    }
    else if (id == "COMM")
    {
      for (const ID3v2::Frame* frame : it->second)
      {
        const auto* comment = dynamic_cast<const ID3v2::CommentsFrame*>(frame);
        // A description marks a comment with a special purpose, so only those without one are
        // taken here.
        if (comment != nullptr && comment->description().isEmpty())
          tag.SetComment(Utf8(comment->text()));
      }
    }
    else if (id == "TXXX")
    {
      for (const ID3v2::Frame* frame : it->second)
      {
        const auto* user = dynamic_cast<const ID3v2::UserTextIdentificationFrame*>(frame);
        if (user == nullptr)
          continue;
        // TagLib puts the description in front of the values of a TXXX frame. A list of one entry
        // therefore has no value, and after the erase below userValues[0] exists.
        const StringList fields = user->fieldList();
        if (fields.size() <= 1)
          continue;
        std::vector<std::string> userValues = Values(fields);
        userValues.erase(userValues.begin());
        std::string description = Utf8(user->description());
        // Programs write these descriptions in different letter case, so all of them are compared
        // in upper case.
        TextUtils::ToUpper(description);
        if (description == "MUSICBRAINZ ARTIST ID")
          tag.SetMusicBrainzArtistID(MusicBrainzIds(userValues));
        else if (description == "MUSICBRAINZ ALBUM ID")
          tag.SetMusicBrainzAlbumID(userValues[0]);
        else if (description == "MUSICBRAINZ ALBUM ARTIST ID")
          tag.SetMusicBrainzAlbumArtistID(MusicBrainzIds(userValues));
        else if (description == "MUSICBRAINZ ALBUM ARTIST" || description == "ALBUMARTIST" ||
                 description == "ALBUM ARTIST")
          SetAlbumArtistValues(tag, userValues);
        else if (ParseReplayGain(gain, description, userValues[0]))
          continue;
        else if (description == "ARTISTS")
          tag.SetMusicBrainzArtistHints(Hints(userValues));
        else if (description == "ALBUMARTISTS" || description == "ALBUM ARTISTS")
          tag.SetMusicBrainzAlbumArtistHints(Hints(userValues));
        else if (description == "MOOD")
          tag.SetMood(userValues[0]);
        else if (ExtraDebug())
          CLog::Log(LOGDEBUG, "unrecognized user text tag detected: TXXX:%s", description.c_str());
      }
    }
    else if (id == "UFID")
    {
      for (const ID3v2::Frame* frame : it->second)
      {
        const auto* ufid = dynamic_cast<const ID3v2::UniqueFileIdentifierFrame*>(frame);
        // A file may carry ids from several services; only the one under the MusicBrainz owner is
        // a track id.
        if (ufid == nullptr || Utf8(ufid->owner()) != MusicBrainzUfidOwner)
          continue;
        const ByteVector identifier = ufid->identifier();
        // The identifier is binary data: at most 63 bytes are taken and cut at the first NUL. An
        // id of 36 characters fits whole.
        std::string value(identifier.data(), std::min<size_t>(identifier.size(), 63));
        value = value.substr(0, value.find('\0'));
        tag.SetMusicBrainzTrackID(value);
      }
    }
    else if (id == "APIC")
    {
      // Ranked by preference: a front cover, then a picture of type Other, then the first frame of
      // the group if it has some other type.
      const ID3v2::AttachedPictureFrame* candidates[3] = {};
      for (const ID3v2::Frame* frame : it->second)
      {
        const auto* picture = dynamic_cast<const ID3v2::AttachedPictureFrame*>(frame);
        if (picture == nullptr)
          continue;
        if (picture->type() == ID3v2::AttachedPictureFrame::FrontCover)
          candidates[0] = picture;
        else if (picture->type() == ID3v2::AttachedPictureFrame::Other)
          candidates[1] = picture;
        else if (frame == firstFrame)
          candidates[2] = picture;
      }
      for (const ID3v2::AttachedPictureFrame* picture : candidates)
      {
        if (picture == nullptr)
          continue;
        // Only the best candidate is tried. If SetArt leaves it out for its size, the next one
        // does not take its place.
        SetArt(tag, state.art, picture->picture(), picture->mimeType(), state.warned);
        break;
      }
    }
    else if (id == "POPM")
    {
      for (const ID3v2::Frame* frame : it->second)
      {
        const auto* popm = dynamic_cast<const ID3v2::PopularimeterFrame*>(frame);
        if (popm == nullptr)
          continue;
        const std::string owner = Utf8(popm->email());
        // The clamp keeps the digit computed from it within '0' to '5'.
        const int rating = std::clamp(popm->rating(), 0, 255);
        if (owner == OwnRatingOwner)
        {
          // 51 is a fifth of 255, so 255 gives '5', 102 gives '2' and 254 gives '4'. This owner's
          // rating replaces one taken from another owner, whichever frame comes first.
          tag.SetRating(static_cast<char>('0' + rating / 51));
          continue;
        }
        // Ratings of other owners count only while none is set, so the first one above zero stays.
        if (tag.GetRating() != '0')
          continue;
        bool known = false;
        for (const char* other : OtherRatingOwners)
          known = known || owner == other;
        if (!known)
          CLog::Log(LOGDEBUG, "unrecognized ratings schema detected: %s", owner.c_str());
        tag.SetRating(static_cast<char>('0' + PopularimeterRating(rating)));
      }
    }
    else if (ExtraDebug())
      CLog::Log(LOGDEBUG, "unrecognized ID3 frame detected: %c%c%c%c", id.size() > 0 ? id[0] : ' ',
                id.size() > 1 ? id[1] : ' ', id.size() > 2 ? id[2] : ' ',
                id.size() > 3 ? id[3] : ' ');
  }
  // Runs after the frames, so the comment TagLib itself picks replaces the one from the loop
  // unless it is empty.
  SetComment(tag, id3v2.comment());
  tag.SetReplayGain(gain);
}

// The text fields that APE items and Xiph comments name alike; false when the
// key is none of them.
bool ReadCommonField(CMusicInfoTag& tag, ReplayGain& gain, const std::string& key,
                     const std::vector<std::string>& values)
{
  // Keys are compared in upper case, the form in which TagLib's APE and Xiph maps hold them. A
  // field without values reads as an empty string, so its number becomes 0.
  const std::string first = values.empty() ? std::string() : values[0];
  // ENCODEDBY stores nothing but still counts as known, which keeps the callers from logging it as
  // unrecognized.
  if (key == "ARTIST")
    SetArtistValues(tag, values);
  else if (key == "ARTISTS")
    tag.SetMusicBrainzArtistHints(Hints(values));
  else if (key == "ALBUMARTIST" || key == "ALBUM ARTIST" || key == "MUSICBRAINZ_ALBUMARTIST")
    SetAlbumArtistValues(tag, values);
  else if (key == "ALBUMARTISTS" || key == "ALBUM ARTISTS")
    tag.SetMusicBrainzAlbumArtistHints(Hints(values));
  else if (key == "ALBUM")
    tag.SetAlbum(first);
  else if (key == "TITLE")
    tag.SetTitle(first);
  else if (key == "TRACKNUMBER")
    tag.SetTrackNumber(LeadingInt(first));
  else if (key == "DISCNUMBER")
    tag.SetDiscNumber(LeadingInt(first));
  else if (key == "YEAR")
    tag.SetYear(LeadingInt(first));
  else if (key == "GENRE")
    SetGenreValues(tag, values);
  else if (key == "MOOD")
    tag.SetMood(first);
  else if (key == "COMMENT")
    tag.SetComment(first);
  else if (key == "CUESHEET")
    tag.SetCueSheet(first);
  else if (key == "ENCODEDBY")
    return true;
  else if (key == "COMPILATION")
    tag.SetCompilation(LeadingInt(first) == 1);
  else if (key == "LYRICS")
    tag.SetLyrics(first);
  else if (ParseReplayGain(gain, key, first))
    return true;
  else if (key == "MUSICBRAINZ_ARTISTID")
    tag.SetMusicBrainzArtistID(MusicBrainzIds(values));
  else if (key == "MUSICBRAINZ_ALBUMARTISTID")
    tag.SetMusicBrainzAlbumArtistID(MusicBrainzIds(values));
  else if (key == "MUSICBRAINZ_ALBUMID")
    tag.SetMusicBrainzAlbumID(first);
  else if (key == "MUSICBRAINZ_TRACKID")
    tag.SetMusicBrainzTrackID(first);
  else
    return false;
  return true;
}

// Handles the two names that only APE uses, then leaves the rest to ReadCommonField. In a file
// that also has an ID3v1 or ID3v2 tag this reader runs later, so the fields it finds replace
// theirs.
void ReadApe(ReadState& state, const APE::Tag& ape)
{
  CMusicInfoTag& tag = state.tag;
  ReplayGain gain;
  const APE::ItemListMap& items = ape.itemListMap();
  for (auto it = items.begin(); it != items.end(); ++it)
  {
    const std::string key = Utf8(it->first);
    const std::vector<std::string> values = Values(it->second.values());
    const std::string first = values.empty() ? std::string() : values[0];
    if (key == "TRACK")
      tag.SetTrackNumber(LeadingInt(first));
    else if (key == "DISC")
      tag.SetDiscNumber(LeadingInt(first));
    else if (ReadCommonField(tag, gain, key, values))
      continue;
    else if (ExtraDebug())
      CLog::Log(LOGDEBUG, "unrecognized APE tag: %s", key.c_str());
  }
  tag.SetReplayGain(gain);
}

// A possible cover. Data and type are filled separately, since for an old COVERART field they come
// from two different fields; either may stay empty.
struct Candidate
{
  ByteVector data;
  String mime;
};

// Works in two passes: the text fields first, then the pictures. The order matters because the
// type from COVERARTMIME has to be known before the picture it belongs to is judged.
void ReadXiph(ReadState& state, Ogg::XiphComment& xiph)
{
  CMusicInfoTag& tag = state.tag;
  ReplayGain gain;
  // Ranked by preference: front cover, other picture with a type of its own, old COVERART field.
  Candidate candidates[3];
  const Ogg::FieldListMap& fields = xiph.fieldListMap();
  for (auto it = fields.begin(); it != fields.end(); ++it)
  {
    const std::string key = Utf8(it->first);
    const std::vector<std::string> values = Values(it->second);
    const std::string first = values.empty() ? std::string() : values[0];
    // DATE sorts before YEAR, so a file with both ends up with the value of YEAR.
    if (key == "DATE")
      tag.SetYear(LeadingInt(first));
    else if (key == "ENSEMBLE")
      continue;
    else if (ReadCommonField(tag, gain, key, values))
      continue;
    else if (key == "RATING")
    {
      const int rating = LeadingInt(first);
      // The scale of 1 to 100 becomes 0 to 5 stars: 80 gives '4', 100 gives '5' and 19 gives '0'.
      // Text such as "80%" and numbers outside the range are ignored.
      if (IsNaturalNumber(first) && rating >= 1 && rating <= 100)
        tag.SetRating(static_cast<char>('0' + rating / 20));
    }
    else if (key == "COVERARTMIME")
      candidates[2].mime = String(first, String::UTF8);
    else if (ExtraDebug())
      CLog::Log(LOGDEBUG, "unrecognized XipComment name: %s", key.c_str());
  }
  // TagLib decodes the picture fields (METADATA_BLOCK_PICTURE, and the older
  // COVERART) into its picture list as it parses the comment.
  for (const FLAC::Picture* picture : xiph.pictureList())
  {
    if (picture->type() == FLAC::Picture::FrontCover)
      candidates[0] = {picture->data(), picture->mimeType()};
    else if (picture->type() != FLAC::Picture::Other)
      continue;
    else if (picture->mimeType().isEmpty() || picture->mimeType() == "image/")
    {
      // An old COVERART field: its type comes from COVERARTMIME.
      candidates[2].data = picture->data();
      // Filled only when no COVERARTMIME was found, as a candidate without an image type is passed
      // over below.
      if (candidates[2].mime.isEmpty())
        candidates[2].mime = "image/jpeg";
    }
    else
      candidates[1] = {picture->data(), picture->mimeType()};
  }
  for (const Candidate& candidate : candidates)
  {
    // The type test also drops pictures that are only links, which carry "-->" as their type.
    // Unlike the ID3v2 reader, this loop then goes on to the next candidate.
    if (candidate.data.isEmpty() || !Utf8(candidate.mime).starts_with("image/"))
      continue;
    SetArt(tag, state.art, candidate.data, candidate.mime, state.warned);
    break;
  }
  SetComment(tag, xiph.comment());
  tag.SetReplayGain(gain);
}

// Title, artist and comment also exist as fixed fields outside the attribute list. The title is
// read from there at once, the artist only if the attributes gave none, and the comment at the
// end.
void ReadAsf(ReadState& state, ASF::Tag& asf)
{
  CMusicInfoTag& tag = state.tag;
  ReplayGain gain;
  tag.SetTitle(Utf8(asf.title()));
  const ASF::AttributeListMap& attributes = asf.attributeListMap();
  for (auto it = attributes.begin(); it != attributes.end(); ++it)
  {
    if (it->second.isEmpty())
      continue;
    const std::string name = Utf8(it->first);
    const ASF::Attribute& attribute = it->second.front();
    std::vector<std::string> values;
    for (const ASF::Attribute& value : it->second)
      values.push_back(Utf8(value.toString()));
    // Exists because attributes with an empty list were skipped above.
    const std::string first = values[0];
    if (name == "Author")
      SetArtistValues(tag, values);
    else if (name == "WM/AlbumArtist" || name == "MusicBrainz/Album Artist")
      SetAlbumArtistValues(tag, values);
    else if (name == "WM/AlbumTitle")
      tag.SetAlbum(first);
    else if (name == "WM/TrackNumber" || name == "WM/Track")
    {
      // The track number may be stored as a number or as text; each form needs its own way of
      // reading.
      if (attribute.type() == ASF::Attribute::DWordType)
        tag.SetTrackNumber(static_cast<int>(attribute.toUInt()));
      else
        tag.SetTrackNumber(LeadingInt(first));
    }
    else if (name == "WM/PartOfSet")
      tag.SetDiscNumber(LeadingInt(first));
    else if (name == "WM/Genre")
      SetGenreValues(tag, values);
    else if (name == "WM/Mood")
      tag.SetMood(first);
    else if (name == "WM/AlbumArtistSortOrder" || name == "WM/ArtistSortOrder" ||
             name == "WM/Script" || name == "MusicBrainz/Album Status" ||
             name == "MusicBrainz/Album Type" || name == "MusicIP/PUID")
      continue;
    else if (name == "WM/Year")
      tag.SetYear(LeadingInt(first));
    else if (name == "MusicBrainz/Artist Id")
      tag.SetMusicBrainzArtistID(MusicBrainzIds(values));
    else if (name == "MusicBrainz/Album Id")
      tag.SetMusicBrainzAlbumID(first);
    else if (name == "MusicBrainz/Album Artist Id")
      tag.SetMusicBrainzAlbumArtistID(MusicBrainzIds(values));
    else if (name == "MusicBrainz/Track Id")
      tag.SetMusicBrainzTrackID(first);
    else if (ParseReplayGain(gain, name, first))
      continue;
    else if (name == "WM/Picture")
    {
      // The attribute holds a packed picture block; one that cannot be unpacked is not valid and
      // is skipped.
      const ASF::Picture picture = attribute.toPicture();
      if (picture.isValid())
        SetArt(tag, state.art, picture.picture(), picture.mimeType(), state.warned);
    }
    else if (ExtraDebug())
      CLog::Log(LOGDEBUG, "unrecognized ASF tag name: %s", name.c_str());
  }
  if (tag.GetArtist().empty())
    tag.SetArtist(Utf8(asf.artist()));
  SetComment(tag, asf.comment());
  tag.SetReplayGain(gain);
  // An ASF tag counts as loaded even when title, artist and album are all empty, while for the
  // other formats Load decides by those three.
  tag.SetLoaded(true);
}

// Items are known either by a four-character name or by a free-form name behind the iTunes prefix.
// Numbers, flags and covers are read through the typed accessors of the item, the rest from its
// string list.
void ReadMp4(ReadState& state, const MP4::Tag& mp4)
{
  CMusicInfoTag& tag = state.tag;
  ReplayGain gain;
  const std::string itunes = "----:com.apple.iTunes:";
  const MP4::ItemMap& items = mp4.itemMap();
  for (auto it = items.begin(); it != items.end(); ++it)
  {
    // Item names are Latin-1: "\xA9nam" and the like.
    const std::string name = it->first.to8Bit(false);
    const MP4::Item& item = it->second;
    const std::vector<std::string> values = Values(item.toStringList());
    const std::string first = values.empty() ? std::string() : values[0];
    // "----:com.apple.iTunes:MOOD" gives "MOOD". For any other item this is empty and matches none
    // of the free-form names below.
    const std::string freeForm = name.starts_with(itunes) ? name.substr(itunes.size()) : "";
    // Some of these literals are split after \xA9 because a following letter from a to f would be
    // read as part of the hex escape; "nam" and "gen" start with letters that cannot be.
    if (name == "\xA9nam")
      tag.SetTitle(first);
    else if (name == "\xA9"
                     "ART")
      SetArtistValues(tag, values);
    else if (freeForm == "ARTISTS")
      tag.SetMusicBrainzArtistHints(Hints(values));
    else if (name == "\xA9"
                     "alb")
      tag.SetAlbum(first);
    else if (name == "aART" || freeForm == "MusicBrainz Album Artist")
      SetAlbumArtistValues(tag, values);
    else if (freeForm == "ALBUMARTISTS")
      tag.SetMusicBrainzAlbumArtistHints(Hints(values));
    else if (name == "\xA9gen")
      SetGenreValues(tag, values);
    else if (freeForm == "MOOD")
      tag.SetMood(first);
    else if (name == "\xA9"
                     "cmt")
      tag.SetComment(first);
    else if (name == "cpil")
      tag.SetCompilation(item.toBool());
    else if (name == "trkn")
      tag.SetTrackNumber(item.toIntPair().first);
    else if (name == "disk")
      tag.SetDiscNumber(item.toIntPair().first);
    else if (name == "\xA9"
                     "day")
      tag.SetYear(LeadingInt(first));
    else if (!freeForm.empty() && freeForm.starts_with("replaygain_") &&
             ParseReplayGain(gain, freeForm, first))
      continue;
    else if (freeForm == "MusicBrainz Artist Id")
      tag.SetMusicBrainzArtistID(MusicBrainzIds(values));
    else if (freeForm == "MusicBrainz Album Artist Id")
      tag.SetMusicBrainzAlbumArtistID(MusicBrainzIds(values));
    else if (freeForm == "MusicBrainz Album Id")
      tag.SetMusicBrainzAlbumID(first);
    else if (freeForm == "MusicBrainz Track Id")
      tag.SetMusicBrainzTrackID(first);
    else if (name == "covr")
    {
      for (const MP4::CoverArt& cover : item.toCoverArtList())
      {
        // Only JPEG and PNG covers have a type to report here. Covers in other formats are passed
        // over, and the first one that fits is used.
        const char* mime = cover.format() == MP4::CoverArt::JPEG  ? "image/jpeg"
                           : cover.format() == MP4::CoverArt::PNG ? "image/png"
                                                                  : nullptr;
        if (mime == nullptr)
          continue;
        SetArt(tag, state.art, cover.data(), mime, state.warned);
        break;
      }
    }
  }
  SetComment(tag, mp4.comment());
  tag.SetReplayGain(gain);
}

// Serves the files for which Load finds no tag class of its own, the tracker modules (it, mod,
// s3m, xm). It uses the property map that TagLib offers for every tag.
void ReadGeneric(ReadState& state, const TagLib::Tag& generic)
{
  CMusicInfoTag& tag = state.tag;
  const PropertyMap properties = generic.properties();
  for (auto it = properties.begin(); it != properties.end(); ++it)
  {
    const std::string key = Utf8(it->first);
    const std::vector<std::string> values = Values(it->second);
    const std::string first = values.empty() ? std::string() : values[0];
    if (key == "ARTIST")
      SetArtistValues(tag, values);
    else if (key == "ALBUM")
      tag.SetAlbum(first);
    else if (key == "TITLE")
      tag.SetTitle(first);
    else if (key == "TRACKNUMBER")
      tag.SetTrackNumber(LeadingInt(first));
    else if (key == "YEAR")
      tag.SetYear(LeadingInt(first));
    else if (key == "GENRE")
      SetGenreValues(tag, values);
    else if (key == "COMMENT")
      tag.SetComment(first);
  }
}

// FLAC keeps pictures in blocks of their own beside the Xiph comment. Load calls this last, so a
// picture found here replaces one from the comment.
void ReadFlacPictures(ReadState& state, FLAC::File& flac)
{
  const FLAC::Picture* cover = nullptr;
  const FLAC::Picture* other = nullptr;
  for (const FLAC::Picture* picture : flac.pictureList())
  {
    // The last picture of each kind is kept; one of another type is used only when there is no
    // front cover.
    if (picture->type() == FLAC::Picture::FrontCover)
      cover = picture;
    else
      other = picture;
  }
  const FLAC::Picture* chosen = cover != nullptr ? cover : other;
  if (chosen != nullptr)
    SetArt(state.tag, state.art, chosen->data(), chosen->mimeType(), state.warned);
}

// Gives null for an extension outside the list, which Load treats like a file that cannot be read.
// The file object only borrows the stream, so the stream has to outlive it.
std::unique_ptr<TagLib::File> CreateFile(const std::string& extension, TagLibVFSStream& stream)
{
  ID3v2::FrameFactory* frames = ID3v2::FrameFactory::instance();
  constexpr auto accuracy = AudioProperties::Average;
  if (extension == "ape")
    return std::make_unique<APE::File>(&stream, true, accuracy);
  if (extension == "asf" || extension == "wmv" || extension == "wma")
    return std::make_unique<ASF::File>(&stream, true, accuracy);
  if (extension == "flac")
    return std::make_unique<FLAC::File>(&stream, frames, true, accuracy);
  if (extension == "it")
    return std::make_unique<IT::File>(&stream, true, accuracy);
  if (extension == "mod" || extension == "module" || extension == "nst" || extension == "wow")
    return std::make_unique<Mod::File>(&stream, true, accuracy);
  if (extension == "mp4" || extension == "m4a" || extension == "m4r" || extension == "m4b" ||
      extension == "m4p" || extension == "3g2")
    return std::make_unique<MP4::File>(&stream, true, accuracy);
  if (extension == "mpc")
    return std::make_unique<MPC::File>(&stream, true, accuracy);
  if (extension == "mp3" || extension == "aac")
    return std::make_unique<MPEG::File>(&stream, frames, true, accuracy);
  if (extension == "s3m")
    return std::make_unique<S3M::File>(&stream, true, accuracy);
  if (extension == "tta")
    return std::make_unique<TrueAudio::File>(&stream, frames, true, accuracy);
  if (extension == "wv")
    return std::make_unique<WavPack::File>(&stream, true, accuracy);
  if (extension == "aif" || extension == "aiff")
    return std::make_unique<RIFF::AIFF::File>(&stream, true, accuracy);
  if (extension == "wav")
    return std::make_unique<RIFF::WAV::File>(&stream, true, accuracy);
  if (extension == "xm")
    return std::make_unique<XM::File>(&stream, true, accuracy);
  if (extension == "ogg")
    return std::make_unique<Ogg::Vorbis::File>(&stream, true, accuracy);
  if (extension == "oga")
  {
    // An .oga file may hold FLAC or Vorbis, and only parsing tells which, so FLAC is tried first.
    auto flac = std::make_unique<Ogg::FLAC::File>(&stream, true, accuracy);
    if (flac->isValid())
      return flac;
    flac.reset();
    // The failed attempt has moved the stream, so the second parser gets it back at the start.
    stream.seek(0);
    return std::make_unique<Ogg::Vorbis::File>(&stream, true, accuracy);
  }
  return nullptr;
}

} // namespace

bool CTagLoaderTagLib::Load(const std::string& fileName, CMusicInfoTag& tag, EmbeddedArt* art)
{
  // With an empty fallback, a path without an extension is refused.
  return Load(fileName, tag, "", art);
}

bool CTagLoaderTagLib::Load(const std::string& fileName, CMusicInfoTag& tag,
                            const std::string& fallbackFileExtension, EmbeddedArt* art)
{
  std::string extension = PathUtils::GetExtension(CURL(fileName));
  if (!extension.empty() && extension[0] == '.')
    extension.erase(0, 1);
  if (extension.empty())
    extension = fallbackFileExtension;
  if (extension.empty())
    return false;
  // Done after the fallback is chosen, so a hint such as "MP3" matches as well.
  TextUtils::ToLower(extension);

  // Declared before the file object and therefore destroyed after it; the TagLib file uses the
  // stream until its own end.
  auto stream = std::make_unique<TagLibVFSStream>(fileName, true);
  if (!stream->isOpen())
  {
    CLog::Log(LOGERROR, "could not create TagLib VFS stream for: %s",
              CURL::GetRedacted(fileName).c_str());
    return false;
  }

  // TagLib holds these handlers for the whole process. They must be set before CreateFile, whose
  // constructors already parse the tags; repeated calls set the same two objects.
  ID3v1::Tag::setStringHandler(&id3v1Handler);
  ID3v2::Tag::setLatin1StringHandler(&id3v2Handler);

  std::unique_ptr<TagLib::File> file;
  // An exception during parsing is handled like an invalid file, so one damaged file does not stop
  // the caller.
  try
  {
    file = CreateFile(extension, *stream);
  }
  catch (const std::exception& ex)
  {
    CLog::Log(LOGERROR, "Taglib exception: %s", ex.what());
    file.reset();
  }
  if (file == nullptr || !file->isValid())
  {
    CLog::Log(LOGDEBUG, "file %s could not be opened for tag reading",
              CURL::GetRedacted(fileName).c_str());
    return false;
  }

  // These tags belong to the file object and are valid only while it lives. A null pointer means
  // that the format has no such tag, and its reader is skipped.
  ASF::Tag* asf = nullptr;
  ID3v1::Tag* id3v1 = nullptr;
  ID3v2::Tag* id3v2 = nullptr;
  TagLib::Tag* generic = nullptr;
  MP4::Tag* mp4 = nullptr;
  Ogg::XiphComment* xiph = nullptr;
  APE::Tag* ape = nullptr;
  FLAC::File* flacFile = nullptr;
  // Passing false to the tag getters keeps TagLib from creating an empty tag where the file has
  // none, so the null tests below stay meaningful.
  if (auto* f = dynamic_cast<APE::File*>(file.get()))
    ape = f->APETag(false);
  else if (auto* f = dynamic_cast<ASF::File*>(file.get()))
    asf = f->tag();
  else if (auto* f = dynamic_cast<FLAC::File*>(file.get()))
  {
    flacFile = f;
    xiph = f->xiphComment(false);
    id3v2 = f->ID3v2Tag(false);
  }
  else if (auto* f = dynamic_cast<MP4::File*>(file.get()))
    mp4 = f->tag();
  else if (auto* f = dynamic_cast<MPEG::File*>(file.get()))
  {
    id3v1 = f->ID3v1Tag(false);
    id3v2 = f->ID3v2Tag(false);
    ape = f->APETag(false);
  }
  else if (auto* f = dynamic_cast<Ogg::FLAC::File*>(file.get()))
    xiph = f->tag();
  else if (auto* f = dynamic_cast<Ogg::Vorbis::File*>(file.get()))
    xiph = f->tag();
  else if (auto* f = dynamic_cast<TrueAudio::File*>(file.get()))
    id3v2 = f->ID3v2Tag(false);
  else if (auto* f = dynamic_cast<RIFF::AIFF::File*>(file.get()))
    id3v2 = f->hasID3v2Tag() ? f->tag() : nullptr;
  else if (auto* f = dynamic_cast<RIFF::WAV::File*>(file.get()))
    id3v2 = f->hasID3v2Tag() ? f->ID3v2Tag() : nullptr;
  else if (auto* f = dynamic_cast<WavPack::File*>(file.get()))
    ape = f->APETag(false);
  else if (auto* f = dynamic_cast<MPC::File*>(file.get()))
    ape = f->APETag(false);
  else
    generic = file->tag();

  // Set before the fallback below, which opens the file a second time through FFmpeg and so runs
  // only when TagLib gave no length.
  if (const AudioProperties* properties = file->audioProperties())
    tag.SetDuration(properties->lengthInSeconds());
  // TagLib gives FLAC in Ogg (and some others) no length: the container has
  // one.
  if (tag.GetDuration() <= 0)
    tag.SetDuration(CMusicInfoTagLoaderFFmpeg::ReadDuration(fileName));

  ReadState state{tag, art};
  // The readers need the path already: SetArt names the file by it in its warning.
  tag.SetURL(fileName);
  // Later readers overwrite earlier ones, so this order is the order of precedence: in an MP3 file
  // ID3v2 wins over ID3v1.
  if (asf != nullptr)
    ReadAsf(state, *asf);
  if (id3v1 != nullptr)
    ReadId3v1(state, *id3v1);
  if (id3v2 != nullptr)
    ReadId3v2(state, *id3v2);
  if (generic != nullptr)
    ReadGeneric(state, *generic);
  if (mp4 != nullptr)
    ReadMp4(state, *mp4);
  if (xiph != nullptr)
    ReadXiph(state, *xiph);
  // Beside an ID3v2 tag the APE tag is read only if the settings prefer it, and then it wins
  // because it comes later. Without ID3v2 it is always read.
  if (ape != nullptr && (id3v2 == nullptr || CAdvancedSettings::GetInstance().prioritiseAPEv2tags))
    ReadApe(state, *ape);
  if (flacFile != nullptr)
    ReadFlacPictures(state, *flacFile);

  // One of the three is enough to count as loaded. The function returns true either way, since the
  // file itself was readable; callers check Loaded() to learn whether it had a tag.
  if (!tag.GetTitle().empty() || !tag.GetArtist().empty() || !tag.GetAlbum().empty())
    tag.SetLoaded();
  tag.SetURL(fileName);
  return true;
}

} // namespace MUSIC_INFO
