/*
 * Lets a script fill and read one CFileItem, mostly through text values. The plain constructor
 * allocates the item apart from the entry, while Make puts both in one block, and the class's own
 * operator delete tells the two cases apart. setInfo and addStreamInfo turn dictionaries into tag
 * fields, with the number helpers below bounding what they read, and setProperty diverts a few
 * names to fields of the item or its video tag. The setters take the GUI lock, where there is a
 * graphic context, before they write to the shared item.
 */
#include "scripting/lib/ListItem.h"

#include "core/CriticalSection.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/GraphicContext.h"
#include "items/FileItem.h"
#include "items/MediaTypes.h"
#include "items/SortUtils.h"
#include "items/StreamDetails.h"
#include "music/MusicInfoTag.h"
#include "pictures/PictureInfoTag.h"
#include "scripting/lib/InfoTagMusic.h"
#include "scripting/lib/InfoTagVideo.h"
#include "settings/AdvancedSettings.h"
#include "video/VideoInfoTag.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

// Views: a key is told apart by its length before any byte is compared.
using namespace std::string_view_literals;

namespace VRINAddon::vringui
{

ListItemException::ListItemException(const char* format, ...)
    : VrinCommons::Exception("ListItemException")
{
  // The list must be closed with va_end before the constructor returns, so the message is
  // formatted here and no argument is kept for later.
  va_list args;
  va_start(args, format);
  SetMessage(format, args);
  va_end(args);
}

namespace
{
// The GUI thread renders the items a script fills; without a graphic
// context (a test, a script before the window) there is nothing to hold.
class CGuiLock
{
public:
  // The context is looked up once, at construction. A context created later in the same scope is
  // therefore not locked by this object.
  CGuiLock()
  {
    if (CGraphicContext* context = CGraphicContext::Created())
      m_lock.emplace(*context);
  }

private:
  // Empty when there was no context. Otherwise it releases the lock at the end of the scope, which
  // for a getter is after the returned string has been built.
  std::optional<CScopedLock> m_lock;
};

std::string Lowered(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

// Gives the text of a value, or an empty one when the script passed a list. The empty string is
// static because the result is a reference that has to outlive this call.
const std::string& TextOf(const InfoLabelValue& value)
{
  static const std::string empty;
  return value.Which() == InfoLabelValue::Kind::First ? const_cast<InfoLabelValue&>(value).Former()
                                                      : empty;
}

std::vector<std::string> SplitList(const std::string& text, const std::string& separator)
{
  // Without this an empty text would depend on what Split makes of it; a script that passes ""
  // clears the list.
  if (text.empty())
    return {};
  // There is nothing to split at, so the whole text becomes the single entry.
  if (separator.empty())
    return {text};
  return TextUtils::Split(text, separator);
}

// Day, month and year at the fixed positions of "DD.MM.YYYY".
bool SetItemDate(CFileItem& item, const std::string& text)
{
  // The length is the only thing that makes this return false. It also keeps each substr below
  // within the text, as substr throws when it starts past the end.
  if (text.size() != 10)
    return false;
  // The month piece is four characters long, but number reading stops at the dot. "24.12.2023"
  // gives "2023", "12.2" and "24", which are read as 2023, 12 and 24.
  item.m_dateTime.SetDate(TextToInt(text.substr(6)), TextToInt(text.substr(3, 4)),
                          TextToInt(text.substr(0, 2)));
  return true;
}

void SetDateText(CDateTime& date, const std::string& text)
{
  // An empty text leaves the date as it is instead of resetting it.
  if (text.empty())
    return;
  // The database form is tried first, and the looser reading is used only when that one fails.
  if (!date.SetFromDBDate(text))
    date.SetFromDateString(text);
}

// An entry of a list is either a plain text or a tuple; for a tuple the name is its first member.
// This lets "cast" mix names with name and role pairs, and lets "artist" accept both too.
const std::string& NameOf(const InfoLabelStringOrTuple& entry)
{
  return entry.Which() == InfoLabelStringOrTuple::Kind::Second
             ? entry.Later().first
             : const_cast<InfoLabelStringOrTuple&>(entry).Former();
}

// Writes one pair of the dictionary, whose key has to be in lower case already. Most keys go to
// the video tag, but "count", "size", "overlay" and "date" go to the item itself. A key that
// matches no branch is ignored without a log line.
void SetVideoInfo(CFileItem& item, const std::string& key, const InfoLabelValue& value)
{
  const std::string& v = TextOf(value);
  CVideoInfoTag* videoTag = item.GetVideoInfoTag();
  if (!videoTag)
    return;
  CVideoInfoTag& tag = *videoTag;
  const std::string& separator = CAdvancedSettings::GetInstance().videoItemSeparator;
  if (key == "year"sv)
    tag.m_iYear = TextToInt(v);
  else if (key == "episode"sv)
    tag.SetEpisode(TextToInt(v));
  else if (key == "season"sv)
    tag.SetSeason(TextToInt(v));
  else if (key == "top250"sv)
    tag.m_iTop250 = TextToInt(v);
  else if (key == "tracknumber"sv)
    tag.SetTrack(TextToInt(v));
  else if (key == "count"sv)
    item.m_iprogramCount = TextToInt(v);
  else if (key == "rating"sv)
    tag.m_fRating = static_cast<float>(TextToDouble(v));
  else if (key == "userrating"sv)
    tag.m_iUserRating = TextToInt(v);
  else if (key == "size"sv)
    item.m_dwSize = TextToInt64(v);
  else if (key == "watched"sv || key == "playcount"sv)
    tag.m_playCount = TextToInt(v);
  else if (key == "overlay"sv)
  {
    const int overlay = TextToInt(v);
    // The number is cast to an enum, so it has to lie within 0 to 8 first; "9" or "-1" leaves the
    // overlay alone. Text without a number reads as 0 and does set an overlay.
    if (overlay >= 0 && overlay <= 8)
      item.SetOverlayImage(static_cast<CGUIListItem::GUIIconOverlay>(overlay));
  }
  else if (key == "cast"sv || key == "castandrole"sv)
  {
    // The kind is checked before the old cast is cleared, so a wrong type throws with the earlier
    // entries still in place.
    if (value.Which() != InfoLabelValue::Kind::Second)
      throw WrongTypeException("When using \"cast\" or \"castandrole\" you need to supply a list "
                               "of tuples for the value in the dictionary");
    // The new list replaces the old one rather than adding to it. When a dictionary holds both
    // "cast" and "castandrole", the latter comes later in the map's order and its entries remain.
    tag.EditCastEntries().clear();
    for (const auto& entry : value.Later())
    {
      CastEntry member;
      member.name = NameOf(entry);
      // A plain text has no role, so the member keeps its default one.
      if (entry.Which() == InfoLabelStringOrTuple::Kind::Second)
        member.role = entry.Later().second;
      tag.EditCastEntries().push_back(member);
    }
  }
  else if (key == "artist"sv)
  {
    // As with the cast, the check comes before the clearing, so a plain text throws and leaves the
    // artists untouched.
    if (value.Which() != InfoLabelValue::Kind::Second)
      throw WrongTypeException("When using \"artist\" you need to supply a list of strings for "
                               "the value in the dictionary");
    tag.EditArtist().clear();
    for (const auto& entry : value.Later())
      tag.EditArtist().push_back(NameOf(entry));
  }
  else if (key == "genre"sv)
    tag.SetGenre(SplitList(v, separator));
  else if (key == "director"sv)
    tag.SetDirector(SplitList(v, separator));
  else if (key == "mpaa"sv)
    tag.SetMPAARating(v);
  else if (key == "plot"sv)
    tag.SetPlot(v);
  else if (key == "plotoutline"sv)
    tag.SetPlotOutline(v);
  else if (key == "title"sv)
    tag.SetTitle(v);
  else if (key == "originaltitle"sv)
    tag.SetOriginalTitle(v);
  else if (key == "sorttitle"sv)
    tag.SetSortTitle(v);
  else if (key == "duration"sv)
    tag.m_duration = TextToInt(v);
  else if (key == "studio"sv)
    tag.SetStudio(SplitList(v, separator));
  else if (key == "tagline"sv)
    tag.SetTagLine(v);
  else if (key == "writer"sv || key == "credits"sv)
    tag.SetWritingCredits(SplitList(v, separator));
  else if (key == "tvshowtitle"sv)
    tag.SetShowTitle(v);
  else if (key == "premiered"sv)
    SetDateText(tag.EditPremiered(), v);
  else if (key == "status"sv)
    tag.SetStatus(v);
  else if (key == "code"sv)
    tag.SetProductionCode(v);
  else if (key == "aired"sv)
    SetDateText(tag.EditFirstAired(), v);
  else if (key == "lastplayed"sv)
    tag.m_lastPlayed.SetFromDBDateTime(v);
  else if (key == "album"sv)
    tag.SetAlbum(v);
  else if (key == "votes"sv)
    tag.SetVotes(v);
  else if (key == "trailer"sv)
    tag.SetTrailer(v);
  else if (key == "date"sv)
  {
    // A text of the wrong length leaves the item's date unchanged, and the log line is the only
    // sign of it.
    if (!SetItemDate(item, v))
      CLog::Log(LOGERROR, "NEWADDON Invalid Date Format \"%s\"", v.c_str());
  }
  else if (key == "dateadded"sv)
    tag.m_dateAdded.SetFromDBDateTime(v);
  else if (key == "mediatype"sv)
  {
    // The type is stored only when the lookup finds it; otherwise the tag keeps the type it had.
    if (MediaTypes::FindMediaType(v) != MediaTypes::End())
      tag.m_type = v;
    else
      CLog::Log(LOGWARNING, "Invalid media type \"%s\"", v.c_str());
  }
}

// Takes the text of one pair, with the key already in lower case. A list given as the value
// arrives here as an empty text, because setInfo passes it through TextOf.
void SetMusicInfo(CFileItem& item, const std::string& key, const std::string& v)
{
  MUSIC_INFO::CMusicInfoTag* musicTag = item.GetMusicInfoTag();
  if (!musicTag)
    return;
  MUSIC_INFO::CMusicInfoTag& tag = *musicTag;
  // Track and disc share one number, the track in the low 16 bits and the disc above them, and
  // each key keeps the other's half. Disc 2 and track 5 give 2 * 65536 + 5 = 131077 in either
  // order. The disc is shifted as unsigned, so that a large value does not overflow a signed
  // shift.
  if (key == "tracknumber"sv)
    tag.SetTrackAndDiscNumber((tag.GetTrackAndDiscNumber() & ~0xFFFF) | (TextToInt(v) & 0xFFFF));
  else if (key == "discnumber"sv)
    tag.SetTrackAndDiscNumber(static_cast<int>(static_cast<unsigned>(TextToInt(v)) << 16) |
                              (tag.GetTrackAndDiscNumber() & 0xFFFF));
  else if (key == "count"sv)
    item.m_iprogramCount = TextToInt(v);
  else if (key == "size"sv)
    item.m_dwSize = TextToInt64(v);
  else if (key == "duration"sv)
    tag.SetDuration(TextToInt(v));
  else if (key == "year"sv)
    tag.SetYear(TextToInt(v));
  else if (key == "listeners"sv)
    tag.SetListeners(std::max(0, TextToInt(v)));
  else if (key == "playcount"sv)
    tag.SetPlayCount(TextToInt(v));
  else if (key == "genre"sv)
    tag.SetGenre(v);
  else if (key == "album"sv)
    tag.SetAlbum(v);
  else if (key == "artist"sv)
    tag.SetArtist(v);
  else if (key == "title"sv)
    tag.SetTitle(v);
  else if (key == "rating"sv)
    tag.SetRating(v.empty() ? '\0' : v[0]);
  else if (key == "lyrics"sv)
    tag.SetLyrics(v);
  else if (key == "lastplayed"sv)
  {
    CDateTime when;
    when.SetFromDBDateTime(v);
    tag.SetLastPlayed(when);
  }
  else if (key == "musicbrainztrackid"sv)
    tag.SetMusicBrainzTrackID(v);
  else if (key == "musicbrainzartistid"sv)
    tag.SetMusicBrainzArtistID(SplitList(v, CAdvancedSettings::GetInstance().musicItemSeparator));
  else if (key == "musicbrainzalbumid"sv)
    tag.SetMusicBrainzAlbumID(v);
  else if (key == "musicbrainzalbumartistid"sv)
    tag.SetMusicBrainzAlbumArtistID(
        SplitList(v, CAdvancedSettings::GetInstance().musicItemSeparator));
  else if (key == "musicbrainztrmid"sv)
    tag.SetMusicBrainzTRMID(v);
  else if (key == "comment"sv)
    tag.SetComment(v);
  else if (key == "date"sv)
    SetItemDate(item, v);
  else
    CLog::Log(LOGERROR, "NEWADDON Unknown Music Info Key \"%s\"", key.c_str());
  // Reached after each key, an unknown one included, so a single pair is enough to mark the tag as
  // loaded.
  tag.SetLoaded(true);
}

void SetPictureInfo(CFileItem& item, const std::string& key, const std::string& v)
{
  // Unlike for video and music, the plain keys go straight to the item; only keys that start with
  // "exif:" need the picture tag. At least six characters are asked for, so that a name is left
  // after the five of the prefix. A bare "exif:" is ignored.
  if (key == "count"sv)
    item.m_iprogramCount = TextToInt(v);
  else if (key == "size"sv)
    item.m_dwSize = TextToInt64(v);
  else if (key == "title"sv)
    item.SetTitle(v);
  else if (key == "picturepath"sv)
    item.SetPath(v);
  else if (key == "date"sv)
    SetItemDate(item, v);
  else if (key.size() >= 6 && key.compare(0, 5, "exif:") == 0)
  {
    // The tag sets only the fields a listing can carry (resolution, date).
    if (CPictureInfoTag* tag = item.GetPictureInfoTag())
      tag->SetInfo(CPictureInfoTag::TranslateString(key.substr(5)), v);
  }
}

// Reads the leading number of a text: "12abc" gives 12 and "abc" gives 0. strtoll already stops at
// the ends of long long, and the two comparisons narrow that to T. For a 32-bit int, "3000000000"
// becomes 2147483647 instead of wrapping to a negative number.
template<class T>
T SaturatedInteger(const std::string& text)
{
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > std::numeric_limits<T>::max())
    return std::numeric_limits<T>::max();
  if (value < std::numeric_limits<T>::min())
    return std::numeric_limits<T>::min();
  return static_cast<T>(value);
}
} // namespace

int TextToInt(const std::string& text)
{
  return SaturatedInteger<int>(text);
}

int64_t TextToInt64(const std::string& text)
{
  return SaturatedInteger<int64_t>(text);
}

// Text without a number gives 0. strtod also accepts "nan" and "inf", which is why a result meant
// for an int has to go through ClampToInt.
double TextToDouble(const std::string& text)
{
  return std::strtod(text.c_str(), nullptr);
}

int ClampToInt(double value)
{
  // NaN has to be caught first, because it compares false with both limits and would reach the
  // cast, where the result is undefined.
  if (std::isnan(value))
    return 0;
  // Converting a double outside the range of int is undefined too, so both ends are returned
  // before the cast. What remains is cut towards zero: 787.5 gives 787.
  if (value >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

namespace
{
// One allocation for both, and the entry's item where its block starts.
struct JoinedEntry
{
  CFileItem file;
  // Raw bytes, aligned so that a ListItem can be built in them. Destroying the block does not run
  // the entry's destructor; operator delete has to do that first.
  alignas(ListItem) unsigned char entry[sizeof(ListItem)];
};
} // namespace

ListItem::ListItem(const std::string& label, const std::string& label2,
                   const std::string& iconImage, const std::string& thumbnailImage,
                   const std::string& path)
    : item(std::make_shared<CFileItem>())
{
  Fill(label, label2, iconImage, thumbnailImage, path);
}

// Used by Make alone. The flag set here is what tells operator delete that the entry's memory
// belongs to the block and must not be freed by itself.
ListItem::ListItem(std::shared_ptr<CFileItem> block, Joined)
    : item(std::move(block)), m_joined(true)
{}

ListItem* ListItem::Make(const std::string& label, const std::string& label2,
                         const std::string& iconImage, const std::string& thumbnailImage,
                         const std::string& path)
{
  auto block = std::make_shared<JoinedEntry>();
  CFileItem* file = &block->file;
  void* storage = block->entry;
  // The pointer handed over refers to the item but owns the whole block. The entry so holds a
  // reference to the memory it lives in, and the block cannot go before the entry is deleted. A
  // list that still shares the item afterwards keeps the entire block allocated, the entry's bytes
  // included.
  auto* made = new (storage) ListItem(std::shared_ptr<CFileItem>(std::move(block), file), Joined{});
  try
  {
    made->Fill(label, label2, iconImage, thumbnailImage, path);
  }
  catch (...)
  {
    // This runs the class's own operator delete, which destroys the entry and drops its hold on
    // the block. Without it the block would keep itself alive.
    delete made;
    throw;
  }
  return made;
}

// As a destroying delete it is called while the entry is still intact, so it can read m_joined and
// the item. In return it has to run the destructor itself on both paths.
void ListItem::operator delete(ListItem* entry, std::destroying_delete_t)
{
  if (!entry->m_joined)
  {
    entry->~ListItem();
    ::operator delete(entry);
    return;
  }
  // The block holding the entry must outlast its destructor.
  const std::shared_ptr<CFileItem> block = entry->item;
  // This drops the entry's own reference. The local one goes at the end of the function and frees
  // the block, unless someone else still shares the item.
  entry->~ListItem();
}

// Shared by the first constructor and Make, which call it before anyone else can have the item, so
// it takes no lock. An empty argument leaves the new item's own default in place.
void ListItem::Fill(const std::string& label, const std::string& label2,
                    const std::string& iconImage, const std::string& thumbnailImage,
                    const std::string& path)
{
  if (!label.empty())
    item->SetLabel(label);
  if (!label2.empty())
    item->SetLabel2(label2);
  if (!iconImage.empty())
    item->SetIconImage(iconImage);
  if (!thumbnailImage.empty())
    item->SetArt("thumb", thumbnailImage);
  if (!path.empty())
    item->SetPath(path);
}

// The pointer may be null. The label, image, art, selection and tag methods check for that and
// then do nothing or give an empty result.
ListItem::ListItem(std::shared_ptr<CFileItem> fileItem) : item(std::move(fileItem)) {}

vrin::InfoTagVideo* ListItem::getVideoInfoTag()
{
  if (!item)
    return new vrin::InfoTagVideo();
  CGuiLock lock;
  // The const reference selects the const lookup, which leaves an item without a video tag as it
  // is instead of giving it one.
  const CFileItem& shown = *item;
  if (const CVideoInfoTag* tag = shown.GetVideoInfoTag())
    return new vrin::InfoTagVideo(*tag);
  return new vrin::InfoTagVideo();
}

vrin::InfoTagMusic* ListItem::getMusicInfoTag()
{
  if (!item)
    return new vrin::InfoTagMusic();
  CGuiLock lock;
  const CFileItem& shown = *item;
  if (const MUSIC_INFO::CMusicInfoTag* tag = shown.GetMusicInfoTag())
    return new vrin::InfoTagMusic(*tag);
  return new vrin::InfoTagMusic();
}

std::string ListItem::getLabel()
{
  if (!item)
    return "";
  CGuiLock lock;
  return item->GetLabel();
}

std::string ListItem::getLabel2()
{
  if (!item)
    return "";
  CGuiLock lock;
  return item->GetLabel2();
}

void ListItem::setLabel(const std::string& label)
{
  if (!item)
    return;
  CGuiLock lock;
  item->SetLabel(label);
}

void ListItem::setLabel2(const std::string& label)
{
  if (!item)
    return;
  CGuiLock lock;
  item->SetLabel2(label);
}

void ListItem::setIconImage(const std::string& iconImage)
{
  if (!item)
    return;
  CGuiLock lock;
  item->SetIconImage(iconImage);
}

void ListItem::setThumbnailImage(const std::string& thumbFilename)
{
  if (!item)
    return;
  CGuiLock lock;
  // The thumbnail is kept as the art named "thumb", so setArt with that key writes to the same
  // place.
  item->SetArt("thumb", thumbFilename);
}

void ListItem::setArt(const TextMap& dictionary)
{
  if (!item)
    return;
  CGuiLock lock;
  for (const auto& [key, value] : dictionary)
  {
    // Names are matched in lower case, and "icon" is not stored as art but goes where setIconImage
    // puts it.
    const std::string art = Lowered(key);
    if (art == "icon")
      item->SetIconImage(value);
    else
      item->SetArt(art, value);
  }
}

void ListItem::select(bool selected)
{
  if (!item)
    return;
  CGuiLock lock;
  item->Select(selected);
}

bool ListItem::isSelected()
{
  if (!item)
    return false;
  CGuiLock lock;
  return item->IsSelected();
}

// Applies the pairs one by one under a single lock, so the GUI thread cannot render the item
// between two of them. When a value of the wrong kind throws, the pairs before it stay applied.
void ListItem::setInfo(const std::string& type, const InfoLabelDict& infoLabels)
{
  CGuiLock lock;
  const std::string kind = Lowered(type);
  if (kind != "video" && kind != "music" && kind != "pictures")
    return;
  // The map yields its keys in sorted order, not in the script's. Of two keys that differ only in
  // case, such as "Title" and "title", the lower-case one comes later and is applied last.
  for (const auto& [name, value] : infoLabels)
  {
    const std::string key = Lowered(name);
    if (kind == "video"sv)
      SetVideoInfo(*item, key, value);
    else if (kind == "music"sv)
      SetMusicInfo(*item, key, TextOf(value));
    else
      SetPictureInfo(*item, key, TextOf(value));
  }
}

void ListItem::addStreamInfo(const std::string& cType, const TextMap& dictionary)
{
  CGuiLock lock;
  const std::string kind = Lowered(cType);
  // Gives null for an absent key, so the detail keeps its default for that field. The type is
  // lowered above, but these keys are looked up exactly as the script wrote them.
  auto field = [&dictionary](const char* key) -> const std::string* {
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
  };
  std::unique_ptr<CStreamDetail> detail;
  if (kind == "video"sv)
  {
    auto video = std::make_unique<CStreamDetailVideo>();
    if (const auto* v = field("codec"))
      video->m_strCodec = *v;
    if (const auto* v = field("aspect"))
      video->m_fAspect = static_cast<float>(TextToDouble(*v));
    if (const auto* v = field("width"))
      video->m_iWidth = TextToInt(*v);
    if (const auto* v = field("height"))
      video->m_iHeight = TextToInt(*v);
    if (const auto* v = field("duration"))
      video->m_iDuration = TextToInt(*v);
    if (const auto* v = field("stereomode"))
      video->m_strStereoMode = *v;
    detail = std::move(video);
  }
  else if (kind == "audio"sv)
  {
    auto audio = std::make_unique<CStreamDetailAudio>();
    if (const auto* v = field("codec"))
      audio->m_strCodec = *v;
    if (const auto* v = field("language"))
      audio->m_strLanguage = *v;
    if (const auto* v = field("channels"))
      audio->m_iChannels = TextToInt(*v);
    detail = std::move(audio);
  }
  else if (kind == "subtitle"sv)
  {
    auto subtitle = std::make_unique<CStreamDetailSubtitle>();
    if (const auto* v = field("language"))
      subtitle->m_strLanguage = *v;
    detail = std::move(subtitle);
  }
  // The detail is still null for a type other than the three above, and then nothing is added.
  // Each call adds one more stream.
  if (detail && item->GetVideoInfoTag())
    item->GetVideoInfoTag()->EditStreamDetails().AddStream(std::move(detail));
}

void ListItem::addContextMenuItems(const std::vector<Tuple>& items, bool replaceItems)
{
  // Numbering starts at 0 in each call, so a second call writes to the same property names again.
  int index = 0;
  for (const Tuple& entry : items)
  {
    // Entries are checked as they are reached. With a bad third entry, the first two are already
    // on the item when this throws.
    if (entry.count != 2)
      throw ListItemException("Must pass in a list of tuples of pairs of strings. One entry in "
                              "the list only has %d elements.",
                              entry.count);
    CGuiLock lock;
    item->SetProperty(TextUtils::Format("contextmenulabel(%i)", index), entry.first);
    item->SetProperty(TextUtils::Format("contextmenuaction(%i)", index), entry.second);
    ++index;
  }
  if (replaceItems)
  {
    CGuiLock lock;
    item->SetProperty("pluginreplacecontextitems", true);
  }
}

void ListItem::setProperty(const std::string& name, const std::string& value)
{
  CGuiLock lock;
  const std::string key = Lowered(name);
  // The offset is stored as a whole number of 1/75 steps. "10.5" gives 787.5, which is cut to 787.
  if (key == "startoffset"sv)
    item->m_startOffset = ClampToInt(TextToDouble(value) * 75.0);
  else if (key == "mimetype"sv)
    item->SetMimeType(value);
  else if (key == "totaltime"sv || key == "resumetime"sv)
  {
    // The conditional yields the field itself, not its value, so the assignment writes to the one
    // the key names.
    if (CVideoInfoTag* tag = item->GetVideoInfoTag())
      (key == "totaltime"sv
           ? tag->EditResumePoint().totalTimeInSeconds
           : tag->EditResumePoint().timeInSeconds) = static_cast<float>(TextToDouble(value));
  }
  else if (key == "specialsort"sv)
  {
    // Any other value leaves the special sort as it was.
    if (value == "bottom")
      item->m_specialSort = SortSpecialOnBottom;
    else if (value == "top")
      item->m_specialSort = SortSpecialOnTop;
  }
  else if (key == "fanart_image"sv)
    item->SetArt("fanart", value);
  else
    item->SetProperty(key, value);
}

std::string ListItem::getProperty(const std::string& name)
{
  CGuiLock lock;
  const std::string key = Lowered(name);
  // Divides by the factor setProperty multiplied with. A stored 787 comes back as "10.493333", so
  // a value may differ slightly from the one set.
  if (key == "startoffset"sv)
    return TextUtils::Format("%f", item->m_startOffset / 75.0);
  if (key == "totaltime"sv || key == "resumetime"sv)
  {
    const CVideoInfoTag* tag = item->GetVideoInfoTag();
    // An item without a video tag answers "0.000000", so the script gets a number in either case.
    if (!tag)
      return TextUtils::Format("%f", 0.0);
    return TextUtils::Format("%f", key == "totaltime"sv ? tag->GetResumePoint().totalTimeInSeconds
                                                        : tag->GetResumePoint().timeInSeconds);
  }
  if (key == "fanart_image"sv)
    return item->GetArt("fanart");
  return item->GetProperty(key).asString();
}

void ListItem::setPath(const std::string& path)
{
  CGuiLock lock;
  item->SetPath(path);
}

void ListItem::setMimeType(const std::string& mimetype)
{
  CGuiLock lock;
  item->SetMimeType(mimetype);
}

void ListItem::setContentLookup(bool enable)
{
  CGuiLock lock;
  item->SetContentLookup(enable);
}

void ListItem::setSubtitles(const std::vector<std::string>& subtitleFiles)
{
  CGuiLock lock;
  // The numbers start at 1 here: two files become "subtitle:1" and "subtitle:2".
  unsigned n = 1;
  for (const std::string& path : subtitleFiles)
    item->SetProperty(TextUtils::Format("subtitle:%u", n++), path);
}

std::string ListItem::getdescription()
{
  return item->GetLabel();
}

std::string ListItem::getduration()
{
  // A music tag decides first, then a video tag; an item with neither gives "0".
  if (item->LoadMusicTag())
    return std::to_string(item->GetMusicInfoTag()->GetDuration());
  if (item->HasVideoInfoTag())
  {
    const CVideoInfoTag& tag = *static_cast<const CFileItem&>(*item).GetVideoInfoTag();
    // The best stream is chosen once the streams are in; addStreamInfo
    // leaves that to the reader.
    CStreamDetails streams = tag.GetStreamDetails();
    // Done on a local copy, as the tag is const here.
    streams.DetermineBest();
    const int streamDuration = streams.GetVideoDuration();
    const int tagDuration = tag.m_duration;
    // The stream's length wins only when it exceeds 60% of the tag's. For a tag of 100, a stream
    // of 70 gives "70", while one of 50 gives "100". A tag duration of 0 yields to any stream
    // length above 0.
    const unsigned result = static_cast<double>(streamDuration) > tagDuration * 0.6
                                ? static_cast<unsigned>(streamDuration)
                                : static_cast<unsigned>(tagDuration);
    return std::to_string(result);
  }
  return "0";
}

std::string ListItem::getfilename()
{
  return item->GetPath();
}

} // namespace VRINAddon::vringui
