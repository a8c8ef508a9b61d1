// The NFO and scraper vocabulary of the video info tag.

#include "core/Log.h"
#include "core/PercentEncoding.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "settings/AdvancedSettings.h"
#include "video/VideoInfoTag.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace
{

// Stored texts (thumbs, fanart, the episode guide) came from outside
// documents; no copy of one is parsed past this size.
constexpr size_t MaxStoredXmlSize = 16 * 1024 * 1024;

// The children the reader knows, each found once in one pass over the
// record's element: a lookup by name per field would walk all of them again.
enum class Child
{
  // The constants double as indexes into CChildIndex::m_first. A new field needs a constant here,
  // its element name in the lookup table and a reading step in ParseNative.
  Title,
  OriginalTitle,
  ShowTitle,
  SortTitle,
  Rating,
  UserRating,
  EpBookmark,
  Year,
  Top250,
  Season,
  Episode,
  Track,
  UniqueId,
  DisplaySeason,
  DisplayEpisode,
  DisplayAfterSeason,
  Votes,
  Outline,
  Plot,
  Tagline,
  Runtime,
  Mpaa,
  PlayCount,
  LastPlayed,
  File,
  Path,
  Id,
  FileNameAndPath,
  Premiered,
  Status,
  Code,
  Aired,
  Album,
  Trailer,
  BasePath,
  Genre,
  Country,
  Credits,
  Director,
  ShowLink,
  Tag,
  Studio,
  Artist,
  Actor,
  Thumb,
  Set,
  NamedSeason,
  FileInfo,
  EpisodeGuide,
  Fanart,
  DateAdded,
  Resume,
  // Has to stay last: its value is the number of constants before it, which sizes m_first.
  Count
};

// Holds plain pointers into the document, so an index is good only while the document lives and
// its elements stay put. ParseNative builds one on the stack for each call.
class CChildIndex
{
public:
  explicit CChildIndex(const TiXmlElement* record)
  {
    // Built on first use and shared by later records. The keys are views of string literals, which
    // last as long as the program. The match is exact, so an element named Title is not found
    // under "title".
    static const std::unordered_map<std::string_view, Child> names = {
        {"title", Child::Title},
        {"originaltitle", Child::OriginalTitle},
        {"showtitle", Child::ShowTitle},
        {"sorttitle", Child::SortTitle},
        {"rating", Child::Rating},
        {"userrating", Child::UserRating},
        {"epbookmark", Child::EpBookmark},
        {"year", Child::Year},
        {"top250", Child::Top250},
        {"season", Child::Season},
        {"episode", Child::Episode},
        {"track", Child::Track},
        {"uniqueid", Child::UniqueId},
        {"displayseason", Child::DisplaySeason},
        {"displayepisode", Child::DisplayEpisode},
        {"displayafterseason", Child::DisplayAfterSeason},
        {"votes", Child::Votes},
        {"outline", Child::Outline},
        {"plot", Child::Plot},
        {"tagline", Child::Tagline},
        {"runtime", Child::Runtime},
        {"mpaa", Child::Mpaa},
        {"playcount", Child::PlayCount},
        {"lastplayed", Child::LastPlayed},
        {"file", Child::File},
        {"path", Child::Path},
        {"id", Child::Id},
        {"filenameandpath", Child::FileNameAndPath},
        {"premiered", Child::Premiered},
        {"status", Child::Status},
        {"code", Child::Code},
        {"aired", Child::Aired},
        {"album", Child::Album},
        {"trailer", Child::Trailer},
        {"basepath", Child::BasePath},
        {"genre", Child::Genre},
        {"country", Child::Country},
        {"credits", Child::Credits},
        {"director", Child::Director},
        {"showlink", Child::ShowLink},
        {"tag", Child::Tag},
        {"studio", Child::Studio},
        {"artist", Child::Artist},
        {"actor", Child::Actor},
        {"thumb", Child::Thumb},
        {"set", Child::Set},
        {"namedseason", Child::NamedSeason},
        {"fileinfo", Child::FileInfo},
        {"episodeguide", Child::EpisodeGuide},
        {"fanart", Child::Fanart},
        {"dateadded", Child::DateAdded},
        {"resume", Child::Resume}};
    for (const TiXmlElement* child = record->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
      const auto found = names.find(child->ValueStr());
      if (found == names.end())
        continue;
      // Counted ahead of the first-one test below, because each actor needs room: three actor
      // elements give one slot in m_first but an m_actors of 3.
      if (found->second == Child::Actor)
        ++m_actors;
      // A reference, so the assignment fills the array slot itself. Later elements of the same
      // name do not replace the first; fields that may repeat are read by walking on from it with
      // NextSiblingElement.
      const TiXmlElement*& first = m_first[static_cast<size_t>(found->second)];
      if (first == nullptr)
        first = child;
    }
  }
  // Null when the record lacks the element. The Read functions and ScaleOf accept null, so
  // ParseNative can hand them the result unchecked.
  const TiXmlElement* First(Child child) const { return m_first[static_cast<size_t>(child)]; }
  // The room the cast needs; the document's own count, not a number it states.
  size_t Actors() const { return m_actors; }

private:
  size_t m_actors = 0;
  std::array<const TiXmlElement*, static_cast<size_t>(Child::Count)> m_first{};
};

// As the configuration readers read text: present gives its first child's
// value (or ""), urlencoded="yes" decodes it.
bool ReadText(const TiXmlElement* element, std::string& value)
{
  // On false, value keeps its old content, so a caller that reuses one string has to test the
  // result first.
  if (element == nullptr)
    return false;
  const TiXmlNode* child = element->FirstChild();
  if (child == nullptr)
  {
    // Present but empty counts as read: an empty plot element clears the plot, while a missing one
    // keeps it.
    value.clear();
    return true;
  }
  // The first child need not be text. For an element child this is that element's name, which
  // matters for the set element in ParseNative.
  value = child->ValueStr();
  const char* encoded = element->Attribute("urlencoded");
  if (encoded != nullptr && TextUtils::EqualsNoCase(encoded, "yes"))
    value = PercentEncoding::Decode(value);
  return true;
}

// The number readers skip childless elements, so that an empty element
// leaves the field alone.
const char* NumberText(const TiXmlElement* element)
{
  if (element == nullptr || element->FirstChild() == nullptr)
    return nullptr;
  // Points into the node's own string, so it lasts no longer than the node.
  return element->FirstChild()->Value();
}

// True means that text was there, not that it was a number: atoi turns "abc" into 0 and "7/10"
// into 7. Without text, value keeps what the caller put in, which serves as the default.
bool ReadInt(const TiXmlElement* element, int& value)
{
  const char* text = NumberText(element);
  if (text != nullptr)
    value = std::atoi(text);
  return text != nullptr;
}

bool ReadFloat(const TiXmlElement* element, float& value)
{
  const char* text = NumberText(element);
  if (text != nullptr)
    value = static_cast<float>(std::atof(text));
  return text != nullptr;
}

void ReadDouble(const TiXmlElement* element, double& value)
{
  if (const char* text = NumberText(element); text != nullptr)
    value = std::atof(text);
}

// An absent or empty element leaves the date alone. withTime has to match how Save writes the
// field: dateadded carries a time, while lastplayed, premiered and aired are dates.
void ReadDate(const TiXmlElement* element, CDateTime& date, bool withTime)
{
  std::string text;
  if (!ReadText(element, text) || text.empty())
    return;
  if (withTime)
    date.SetFromDBDateTime(text);
  else
    date.SetFromDBDate(text);
}

// Declared ahead because ReadList uses it before its definition.
bool IsTrue(const TiXmlElement* element, const char* attribute);

// Every element of first's name that has a child adds its text, split at
// the separator; clear="true" empties what was gathered. Artists may give
// their text in a "name" child. True when any element had a child.
bool ReadList(const TiXmlElement* first, std::vector<std::string>& list, bool prioritise,
              const std::string& separator, bool nameChild)
{
  if (first == nullptr)
    return false;
  // With prioritise the new entries replace the gathered ones, but not when the first element is
  // empty.
  if (prioritise && first->FirstChild() != nullptr)
    list.clear();
  bool found = false;
  for (const TiXmlElement* element = first; element != nullptr;
       element = element->NextSiblingElement(first->Value()))
  {
    // Passed over before the clear attribute is looked at, so a childless element with
    // clear="true" empties nothing.
    if (element->FirstChild() == nullptr)
      continue;
    found = true;
    // Clearing comes before this element's own text is added. Drama followed by Comedy with
    // clear="true" leaves Comedy.
    if (IsTrue(element, "clear"))
      list.clear();
    // Null when the first child is not text, for example an element. Such an element still counts
    // as found but adds nothing, unless the "name" child below supplies the text.
    const TiXmlNode* text = element->FirstChild()->ToText();
    if (nameChild)
    {
      const TiXmlElement* name = element->FirstChildElement("name");
      if (name != nullptr && name->FirstChild() != nullptr)
        text = name->FirstChild();
    }
    if (text == nullptr || text->ValueStr().empty())
      continue;
    // Without a separator the whole text is one entry. With " / " as separator, "Drama / Comedy"
    // becomes two.
    if (separator.empty())
    {
      list.push_back(text->ValueStr());
      continue;
    }
    for (std::string& piece : TextUtils::Split(text->ValueStr(), separator))
      list.push_back(std::move(piece));
  }
  return found;
}

// A scale attribute: a decimal integer of at least 1, else 0 (unscaled).
int ScaleOf(const TiXmlElement* element)
{
  // A max of "5" gives 5; "5.0", "ten", "0" or no attribute gives 0. The callers scale only above
  // 0, so they never divide by zero.
  const char* max = element != nullptr ? element->Attribute("max") : nullptr;
  if (max == nullptr || *max == '\0')
    return 0;
  char* end = nullptr;
  // strtol sets errno on overflow but does not reset it on success, so a leftover error would
  // reject a good number.
  errno = 0;
  const long value = std::strtol(max, &end, 10);
  if (errno != 0 || *end != '\0' || value < 1 || value > INT_MAX)
    return 0;
  return static_cast<int>(value);
}

bool IsTrue(const TiXmlElement* element, const char* attribute)
{
  const char* value = element->Attribute(attribute);
  return value != nullptr && TextUtils::EqualsNoCase(value, "true");
}

// Stream printing leaves out indentation and line breaks. ParseNative calls WithinDepth before it
// prints, as Accept recurses through the children.
std::string Printed(const TiXmlNode& node)
{
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  node.Accept(&printer);
  return printer.Str();
}

// Printing and copying are recursive; an element handed in from a document
// that was not read through the depth-bounded reader is checked first.
bool WithinDepth(const TiXmlNode* root)
{
  // Follows child, sibling and parent links in a loop, so the check itself needs no recursion. The
  // root is at depth 0, its children at depth 1.
  const TiXmlNode* node = root;
  int depth = 0;
  while (node != nullptr)
  {
    if (node->FirstChild() != nullptr)
    {
      node = node->FirstChild();
      if (++depth > CVRINTinyXML::MaxDepth)
        return false;
      continue;
    }
    // Climbs to the nearest ancestor that has a next sibling. The test against root comes first
    // because root's own siblings lie outside the subtree and must not be walked.
    while (node != root && node->NextSibling() == nullptr)
    {
      node = node->Parent();
      --depth;
    }
    if (node == root)
      break;
    node = node->NextSibling();
  }
  return true;
}

bool ParseStored(CVRINTinyXML& document, const std::string& text)
{
  // Empty text is refused here, so Save can pass a stored text without testing it first.
  if (text.empty() || text.size() > MaxStoredXmlSize)
    return false;
  document.Parse(text, TIXML_ENCODING_UTF8);
  return !document.Error();
}

// Six decimals: 7.5 becomes "7.500000", which atof reads back.
std::string FloatText(double value)
{
  return TextUtils::Format("%f", value);
}

std::string LowerTrimmed(std::string value)
{
  TextUtils::Trim(value);
  TextUtils::ToLower(value);
  return value;
}

} // namespace

// Appends one element named tag and fills it from the record. ParseNative reads this form back, so
// the child names have to agree with the table in CChildIndex. False means that node was null or
// the insert failed; stored thumbs or fanart that do not parse are left out without failing the
// call.
bool CVideoInfoTag::Save(TiXmlNode* node, const std::string& tag, bool savePathInfo,
                         const TiXmlElement* additionalNode)
{
  if (node == nullptr)
    return false;
  TiXmlElement element(tag);
  // InsertEndChild stores a copy and returns it, so the fields go into the returned node; filling
  // the local element from here on would not reach the document. For the same reason the set,
  // actor and resume elements below are filled before they are inserted.
  TiXmlNode* added = node->InsertEndChild(element);
  if (added == nullptr)
    return false;
  TiXmlNode* movie = added;

  XmlHelpers::SetString(movie, "title", m_strTitle);
  if (!m_strOriginalTitle.empty())
    XmlHelpers::SetString(movie, "originaltitle", m_strOriginalTitle);
  if (!GetShowTitle().empty())
    XmlHelpers::SetString(movie, "showtitle", GetShowTitle());
  if (!m_strSortTitle.empty())
    XmlHelpers::SetString(movie, "sorttitle", m_strSortTitle);
  // No max attribute is needed: ParseNative has already brought a scaled rating to the scale of
  // ten, and a rating without one is read as it stands.
  XmlHelpers::SetString(movie, "rating", FloatText(m_fRating));
  XmlHelpers::SetInt(movie, "userrating", m_iUserRating);
  XmlHelpers::SetString(movie, "epbookmark", FloatText(GetEpisodeBookmark()));
  XmlHelpers::SetInt(movie, "year", m_iYear);
  XmlHelpers::SetInt(movie, "top250", m_iTop250);
  // Written for these two tags alone, though ParseNative reads the fields from any record that has
  // them. The same goes for track and album below.
  if (tag == "episodedetails" || tag == "tvshow")
  {
    XmlHelpers::SetInt(movie, "season", GetSeason());
    XmlHelpers::SetInt(movie, "episode", GetEpisode());
    XmlHelpers::SetString(movie, "uniqueid", GetUniqueId());
    XmlHelpers::SetInt(movie, "displayseason", GetSpecialSortSeason());
    XmlHelpers::SetInt(movie, "displayepisode", GetSpecialSortEpisode());
  }
  if (tag == "musicvideo")
  {
    XmlHelpers::SetInt(movie, "track", GetTrack());
    XmlHelpers::SetString(movie, "album", GetAlbum());
  }
  XmlHelpers::SetString(movie, "votes", m_strVotes);
  XmlHelpers::SetString(movie, "outline", m_strPlotOutline);
  XmlHelpers::SetString(movie, "plot", m_strPlot);
  XmlHelpers::SetString(movie, "tagline", m_strTagLine);
  // Whole minutes, rounded down: 5430 seconds are written as 90 and read back as 5400. Exact
  // seconds are written per video stream, as durationinseconds.
  XmlHelpers::SetInt(movie, "runtime", GetDuration() / 60);

  // The stored text can hold several thumb elements side by side without a common root, so the
  // loop starts at the document itself.
  if (CVRINTinyXML thumbs; ParseStored(thumbs, GetPictureURL().m_xml))
  {
    for (const TiXmlElement* thumb = thumbs.FirstChildElement("thumb"); thumb != nullptr;
         thumb = thumb->NextSiblingElement("thumb"))
      movie->InsertEndChild(*thumb);
  }
  if (CVRINTinyXML fanart; ParseStored(fanart, m_fanart.m_xml) && fanart.RootElement() != nullptr)
    movie->InsertEndChild(*fanart.RootElement());

  XmlHelpers::SetString(movie, "mpaa", m_strMPAARating);
  XmlHelpers::SetInt(movie, "playcount", m_playCount);
  // A date here and a date in ParseNative, so the time of day is not carried over; dateadded below
  // keeps its time.
  XmlHelpers::SetDate(movie, "lastplayed", m_lastPlayed);
  if (savePathInfo)
  {
    XmlHelpers::SetString(movie, "file", GetFile());
    XmlHelpers::SetString(movie, "path", m_strPath);
    XmlHelpers::SetString(movie, "filenameandpath", m_strFileNameAndPath);
    XmlHelpers::SetString(movie, "basepath", m_basePath);
  }
  if (!GetEpisodeGuide().empty())
  {
    CVRINTinyXML guide;
    // A guide that parses goes back as an element. Any other text is written as the content of an
    // episodeguide element, so it is not dropped.
    if (ParseStored(guide, GetEpisodeGuide()) && guide.RootElement() != nullptr)
      movie->InsertEndChild(*guide.RootElement());
    else
      XmlHelpers::SetString(movie, "episodeguide", GetEpisodeGuide());
  }

  XmlHelpers::SetString(movie, "id", m_strIMDBNumber);
  XmlHelpers::SetStringArray(movie, "genre", m_genre);
  XmlHelpers::SetStringArray(movie, "country", m_country);
  if (!m_strSet.empty())
  {
    TiXmlElement set("set");
    XmlHelpers::SetString(&set, "name", m_strSet);
    if (!GetSetOverview().empty())
      XmlHelpers::SetString(&set, "overview", GetSetOverview());
    movie->InsertEndChild(set);
  }
  XmlHelpers::SetStringArray(movie, "tag", GetTags());
  XmlHelpers::SetStringArray(movie, "credits", m_writingCredits);
  XmlHelpers::SetStringArray(movie, "director", m_director);
  XmlHelpers::SetDate(movie, "premiered", GetPremiered());
  XmlHelpers::SetString(movie, "status", GetStatus());
  XmlHelpers::SetString(movie, "code", GetProductionCode());
  XmlHelpers::SetDate(movie, "aired", GetFirstAired());
  XmlHelpers::SetStringArray(movie, "studio", m_studio);
  XmlHelpers::SetString(movie, "trailer", m_strTrailer);

  if (HasStreamDetails())
    SaveStreamDetails(movie);

  for (const CastEntry& member : GetCastEntries())
  {
    TiXmlElement cast("actor");
    XmlHelpers::SetString(&cast, "name", member.name);
    XmlHelpers::SetString(&cast, "role", member.role);
    XmlHelpers::SetInt(&cast, "order", member.order);
    // Only the first thumb's address is written; further ones in thumbUrl have no place in this
    // form.
    XmlHelpers::SetString(&cast, "thumb", member.thumbUrl.GetFirstThumb().m_url);
    movie->InsertEndChild(cast);
  }
  XmlHelpers::SetStringArray(movie, "artist", GetArtist());
  XmlHelpers::SetStringArray(movie, "showlink", GetShowLink());
  for (const auto& [number, name] : GetNamedSeasons())
  {
    TiXmlElement season("namedseason");
    season.SetAttribute("number", number);
    season.InsertEndChild(TiXmlText(name));
    movie->InsertEndChild(season);
  }

  // Without a resume block the getter reads a fresh value, so saving writes zeros and makes no
  // block.
  TiXmlElement resume("resume");
  XmlHelpers::SetString(&resume, "position", FloatText(GetResumePoint().timeInSeconds));
  XmlHelpers::SetString(&resume, "total", FloatText(GetResumePoint().totalTimeInSeconds));
  movie->InsertEndChild(resume);
  XmlHelpers::SetDateTime(movie, "dateadded", m_dateAdded);

  // Inserted as a copy, so the caller keeps its own node.
  if (additionalNode != nullptr)
    movie->InsertEndChild(*additionalNode);
  return true;
}

void CVideoInfoTag::SaveStreamDetails(TiXmlNode* node) const
{
  TiXmlElement details("streamdetails");
  // Streams are numbered from 1, so the loops run up to and including the count.
  for (int i = 1; i <= GetStreamDetails().GetVideoStreamCount(); ++i)
  {
    TiXmlElement stream("video");
    XmlHelpers::SetString(&stream, "codec", GetStreamDetails().GetVideoCodec(i));
    XmlHelpers::SetString(&stream, "aspect", FloatText(GetStreamDetails().GetVideoAspect(i)));
    XmlHelpers::SetInt(&stream, "width", GetStreamDetails().GetVideoWidth(i));
    XmlHelpers::SetInt(&stream, "height", GetStreamDetails().GetVideoHeight(i));
    XmlHelpers::SetInt(&stream, "durationinseconds", GetStreamDetails().GetVideoDuration(i));
    XmlHelpers::SetString(&stream, "stereomode", GetStreamDetails().GetStereoMode(i));
    details.InsertEndChild(stream);
  }
  for (int i = 1; i <= GetStreamDetails().GetAudioStreamCount(); ++i)
  {
    TiXmlElement stream("audio");
    XmlHelpers::SetString(&stream, "codec", GetStreamDetails().GetAudioCodec(i));
    XmlHelpers::SetString(&stream, "language", GetStreamDetails().GetAudioLanguage(i));
    XmlHelpers::SetInt(&stream, "channels", GetStreamDetails().GetAudioChannels(i));
    details.InsertEndChild(stream);
  }
  for (int i = 1; i <= GetStreamDetails().GetSubtitleStreamCount(); ++i)
  {
    TiXmlElement stream("subtitle");
    XmlHelpers::SetString(&stream, "language", GetStreamDetails().GetSubtitleLanguage(i));
    details.InsertEndChild(stream);
  }
  // Built from the inside out: each insert copies its argument as it is at that moment, so the
  // streams must be in details before details goes into fileInfo.
  TiXmlElement fileInfo("fileinfo");
  fileInfo.InsertEndChild(details);
  node->InsertEndChild(fileInfo);
}

// Null is refused before Reset, so a failed call leaves the record as it was. With append, fields
// that the element lacks keep their values. True says that there was an element to read, not that
// any known child was found in it.
bool CVideoInfoTag::Load(const TiXmlElement* element, bool append, bool prioritise)
{
  if (element == nullptr)
    return false;
  if (!append)
    Reset();
  ParseNative(element, prioritise);
  return true;
}

// Works like Load with append set, but reports nothing: no field is reset first, and null is
// ignored.
void CVideoInfoTag::ParseDetails(const TiXmlElement* element, bool prioritise)
{
  if (element != nullptr)
    ParseNative(element, prioritise);
}

// The element must not be null, as CChildIndex uses it at once; both callers check. Single values
// are overwritten whether or not prioritise is set. It decides whether lists and cast are replaced
// or extended, and whether new thumbs and fanart go in front.
void CVideoInfoTag::ParseNative(const TiXmlElement* movie, bool prioritise)
{
  const CChildIndex children(movie);
  const auto at = [&children](Child child) { return children.First(child); };

  // One buffer serves the text reads. After a failed read it still holds an earlier field's text,
  // so each use stays behind its test.
  std::string value;
  if (ReadText(at(Child::Title), value))
    SetTitle(value);
  if (ReadText(at(Child::OriginalTitle), value))
    SetOriginalTitle(value);
  if (ReadText(at(Child::ShowTitle), value))
    SetShowTitle(value);
  if (ReadText(at(Child::SortTitle), value))
    SetSortTitle(value);

  if (ReadFloat(at(Child::Rating), m_fRating))
  {
    // Nested so that scaling touches only a rating just read; otherwise an old one would be scaled
    // again. A 4 with max="5" becomes 4 / 5 * 10 = 8.
    if (const int max = ScaleOf(at(Child::Rating)); max > 0)
      m_fRating = m_fRating / static_cast<float>(max) * 10.0f;
  }
  if (ReadInt(at(Child::UserRating), m_iUserRating))
  {
    // Multiplying first keeps the integer division useful: 7 of 20 gives 70 / 20 = 3, where 7 / 20
    // would give 0. The 64-bit product cannot overflow.
    if (const int max = ScaleOf(at(Child::UserRating)); max > 0)
      m_iUserRating = static_cast<int>(static_cast<long long>(m_iUserRating) * 10 / max);
  }
  // Reads into a local that starts at the current value, then goes through the setter, which makes
  // no block for a default. The Edit accessors would make a series block even for a film. The
  // numbers below follow the same pattern.
  if (float bookmark = GetEpisodeBookmark(); ReadFloat(at(Child::EpBookmark), bookmark))
    SetEpisodeBookmark(bookmark);
  ReadInt(at(Child::Year), m_iYear);
  ReadInt(at(Child::Top250), m_iTop250);
  if (int number = GetSeason(); ReadInt(at(Child::Season), number))
    SetSeason(number);
  if (int number = GetEpisode(); ReadInt(at(Child::Episode), number))
    SetEpisode(number);
  if (int number = GetTrack(); ReadInt(at(Child::Track), number))
    SetTrack(number);
  if (ReadText(at(Child::UniqueId), value))
    SetUniqueId(value);
  if (int number = GetSpecialSortSeason(); ReadInt(at(Child::DisplaySeason), number))
    SetSpecialSortSeason(number);
  if (int number = GetSpecialSortEpisode(); ReadInt(at(Child::DisplayEpisode), number))
    SetSpecialSortEpisode(number);
  // Read after displayseason and displayepisode because it overrides both: a value of 2 gives sort
  // season 2 and sort episode 4096. Missing, zero or negative leaves the two as they are.
  int after = 0;
  ReadInt(at(Child::DisplayAfterSeason), after);
  if (after > 0)
  {
    SetSpecialSortSeason(after);
    SetSpecialSortEpisode(0x1000);
  }

  if (ReadText(at(Child::Votes), value))
    SetVotes(value);
  if (ReadText(at(Child::Outline), value))
    SetPlotOutline(value);
  if (ReadText(at(Child::Plot), value))
    SetPlot(value);
  if (ReadText(at(Child::Tagline), value))
    SetTagLine(value);
  // An empty element keeps the known duration, unlike the other texts, where empty clears the
  // field.
  if (ReadText(at(Child::Runtime), value) && !value.empty())
    m_duration = GetDurationFromMinuteString(TextUtils::Trim(value));
  if (ReadText(at(Child::Mpaa), value))
    SetMPAARating(value);
  ReadInt(at(Child::PlayCount), m_playCount);
  ReadDate(at(Child::LastPlayed), m_lastPlayed, false);
  if (ReadText(at(Child::File), value))
    SetFile(value);
  if (ReadText(at(Child::Path), value))
    SetPath(value);
  if (ReadText(at(Child::Id), value))
    SetIMDBNumber(value);
  if (ReadText(at(Child::FileNameAndPath), value))
    SetFileNameAndPath(value);
  {
    // Through a copy: a record without the date makes no block.
    CDateTime premiered = GetPremiered();
    ReadDate(at(Child::Premiered), premiered, false);
    SetPremiered(premiered);
  }
  if (ReadText(at(Child::Status), value))
    SetStatus(value);
  if (ReadText(at(Child::Code), value))
    SetProductionCode(value);
  {
    CDateTime aired = GetFirstAired();
    ReadDate(at(Child::Aired), aired, false);
    SetFirstAired(aired);
  }
  if (ReadText(at(Child::Album), value))
    SetAlbum(value);
  if (ReadText(at(Child::Trailer), value))
    SetTrailer(value);
  if (ReadText(at(Child::BasePath), value))
    SetBasePath(value);

  const std::string& separator = CAdvancedSettings::GetInstance().videoItemSeparator;
  // Starts from a copy of the current list and calls the setter only when an element had content.
  // With Drama stored and Comedy read the result is Drama, Comedy, or Comedy alone under
  // prioritise. Duplicates are not removed, so merging the same record twice repeats its entries.
  const auto readList = [&](Child child, const std::vector<std::string>& current,
                            void (CVideoInfoTag::*setter)(std::vector<std::string>)) {
    if (at(child) == nullptr)
      return;
    std::vector<std::string> list = current;
    if (ReadList(at(child), list, prioritise, separator, false))
      (this->*setter)(std::move(list));
  };
  readList(Child::Genre, m_genre, &CVideoInfoTag::SetGenre);
  readList(Child::Country, m_country, &CVideoInfoTag::SetCountry);
  readList(Child::Credits, m_writingCredits, &CVideoInfoTag::SetWritingCredits);
  readList(Child::Director, m_director, &CVideoInfoTag::SetDirector);
  readList(Child::ShowLink, GetShowLink(), &CVideoInfoTag::SetShowLink);
  readList(Child::Tag, GetTags(), &CVideoInfoTag::SetTags);
  readList(Child::Studio, m_studio, &CVideoInfoTag::SetStudio);

  // A scraper gives artists as plain text or as a "name" child; the list
  // always goes to the setter.
  std::vector<std::string> artists = GetArtist();
  ReadList(at(Child::Artist), artists, prioritise, separator, true);
  SetArtist(std::move(artists));

  if (const TiXmlElement* actor = at(Child::Actor); actor != nullptr)
  {
    std::vector<CastEntry>& cast = EditCastEntries();
    // An empty first actor element does not clear the cast, matching the rule in ReadList.
    if (actor->FirstChild() != nullptr && prioritise)
      cast.clear();
    // An upper bound, as actors without a name are skipped; it spares the vector from growing step
    // by step.
    cast.reserve(cast.size() + children.Actors());
    for (; actor != nullptr; actor = actor->NextSiblingElement("actor"))
    {
      const TiXmlElement* name = actor->FirstChildElement("name");
      // Skipped before clear is looked at, so a nameless actor cannot empty the cast.
      if (name == nullptr || name->FirstChild() == nullptr)
        continue;
      CastEntry member;
      member.name = name->FirstChild()->ValueStr();
      if (ReadText(actor->FirstChildElement("role"), value))
        member.role = TextUtils::Trim(value);
      ReadInt(actor->FirstChildElement("order"), member.order);
      for (const TiXmlElement* thumb = actor->FirstChildElement("thumb"); thumb != nullptr;
           thumb = thumb->NextSiblingElement("thumb"))
        member.thumbUrl.ParseElement(thumb);
      // Clears ahead of the push, so this member stays and those before it go.
      if (IsTrue(actor, "clear"))
        cast.clear();
      cast.push_back(std::move(member));
    }
  }

  // Thumbs of an NFO the user wrote go ahead of the scraped ones.
  if (const TiXmlElement* first = at(Child::Thumb); first != nullptr)
  {
    CScraperUrl& pictures = EditPictureURL();
    // ParseElement adds at the end of both m_url and m_xml, so the old sizes mark where the new
    // part begins.
    const size_t thumbsBefore = pictures.m_url.size();
    const size_t xmlBefore = pictures.m_xml.size();
    for (const TiXmlElement* thumb = first; thumb != nullptr;
         thumb = thumb->NextSiblingElement("thumb"))
      pictures.ParseElement(thumb);
    // Reordering needs both old and new thumbs. With a and b stored and c read, the rotation gives
    // c, a, b.
    if (prioritise && thumbsBefore > 0 && pictures.m_url.size() > thumbsBefore)
    {
      std::rotate(pictures.m_url.begin(), pictures.m_url.begin() + thumbsBefore,
                  pictures.m_url.end());
      std::string& xml = pictures.m_xml;
      // The text gets the same exchange as the list, because Save writes thumbs from m_xml;
      // otherwise the old order would return after saving and loading.
      xml = xml.substr(xmlBefore) + xml.substr(0, xmlBefore);
    }
  }

  if (const TiXmlElement* set = at(Child::Set); set != nullptr)
  {
    // Handles the plain form, where the set's name is the element's text. In the nested form the
    // first child is the name element, so this read yields the word "name", and the read below
    // must follow to replace it with the real one.
    if (ReadText(set, value))
      SetSet(value);
    if (ReadText(set->FirstChildElement("name"), value))
    {
      SetSet(value);
      if (ReadText(set->FirstChildElement("overview"), value))
        SetSetOverview(value);
    }
  }

  for (const TiXmlElement* season = at(Child::NamedSeason); season != nullptr;
       season = season->NextSiblingElement("namedseason"))
  {
    const TiXmlNode* text = season->FirstChild();
    const char* numberText = season->Attribute("number");
    int number = 0;
    // A number that does not read is no season at all.
    if (text == nullptr || text->ValueStr().empty() || numberText == nullptr ||
        std::sscanf(numberText, "%d", &number) != 1)
      continue;
    // emplace does not overwrite, so the first name for a number wins, including one already in
    // the record. The block is made only once a usable season turns up.
    EditNamedSeasons().emplace(number, text->ValueStr());
  }

  if (const TiXmlElement* fileInfo = at(Child::FileInfo); fileInfo != nullptr)
    ParseStreamDetails(fileInfo->FirstChildElement("streamdetails"));

  if (const TiXmlElement* guide = at(Child::EpisodeGuide); guide != nullptr && WithinDepth(guide))
  {
    const TiXmlNode* first = guide->FirstChild();
    // The guide may be stored as escaped text that is itself an episodeguide element; that text is
    // taken as it is. Otherwise the whole element is printed, outer tag included.
    if (first != nullptr && TextUtils::StartsWithNoCase(first->ValueStr(), "<episodeguide"))
      SetEpisodeGuide(first->ValueStr());
    else
      SetEpisodeGuide(Printed(*guide));
  }

  if (const TiXmlElement* fanart = at(Child::Fanart); fanart != nullptr && WithinDepth(fanart))
  {
    const std::string printed = Printed(*fanart);
    // Joined as text, with the new part in front under prioritise, before Unpack is called on the
    // result.
    m_fanart.m_xml = prioritise ? printed + m_fanart.m_xml : m_fanart.m_xml + printed;
    m_fanart.Unpack();
  }

  ReadDate(at(Child::DateAdded), m_dateAdded, true);

  if (const TiXmlElement* resume = at(Child::Resume); resume != nullptr)
  {
    // Every saved record has the element; zeros make no block.
    double position = GetResumePoint().timeInSeconds;
    double total = GetResumePoint().totalTimeInSeconds;
    // A missing child leaves its local at the stored value, so a resume element with just a
    // position keeps the total.
    ReadDouble(resume->FirstChildElement("position"), position);
    ReadDouble(resume->FirstChildElement("total"), total);
    // Zeros are still written when a block exists, so that a record can reset an earlier position.
    if (HasResumePointBlock() || position != 0.0 || total != 0.0)
    {
      CBookmark& point = EditResumePoint();
      point.timeInSeconds = position;
      point.totalTimeInSeconds = total;
    }
  }
}

void CVideoInfoTag::ParseStreamDetails(const TiXmlElement* details)
{
  // Null when fileinfo has no streamdetails child; returning here also avoids making the block.
  if (details == nullptr)
    return;
  CStreamDetails& streams = EditStreamDetails();
  std::string value;
  for (const TiXmlElement* node = details->FirstChildElement("audio"); node != nullptr;
       node = node->NextSiblingElement("audio"))
  {
    // The cast holds only because the constant passed to NewStream names the matching class;
    // change the two together. Absent children leave the new stream's defaults.
    auto* stream = static_cast<CStreamDetailAudio*>(streams.NewStream(CStreamDetail::AUDIO));
    if (ReadText(node->FirstChildElement("codec"), value))
      stream->m_strCodec = LowerTrimmed(value);
    if (ReadText(node->FirstChildElement("language"), value))
      stream->m_strLanguage = LowerTrimmed(value);
    ReadInt(node->FirstChildElement("channels"), stream->m_iChannels);
  }
  for (const TiXmlElement* node = details->FirstChildElement("video"); node != nullptr;
       node = node->NextSiblingElement("video"))
  {
    auto* stream = static_cast<CStreamDetailVideo*>(streams.NewStream(CStreamDetail::VIDEO));
    if (ReadText(node->FirstChildElement("codec"), value))
      stream->m_strCodec = LowerTrimmed(value);
    ReadFloat(node->FirstChildElement("aspect"), stream->m_fAspect);
    ReadInt(node->FirstChildElement("width"), stream->m_iWidth);
    ReadInt(node->FirstChildElement("height"), stream->m_iHeight);
    ReadInt(node->FirstChildElement("durationinseconds"), stream->m_iDuration);
    if (ReadText(node->FirstChildElement("stereomode"), value))
      stream->m_strStereoMode = LowerTrimmed(value);
  }
  for (const TiXmlElement* node = details->FirstChildElement("subtitle"); node != nullptr;
       node = node->NextSiblingElement("subtitle"))
  {
    auto* stream = static_cast<CStreamDetailSubtitle*>(streams.NewStream(CStreamDetail::SUBTITLE));
    if (ReadText(node->FirstChildElement("language"), value))
      stream->m_strLanguage = LowerTrimmed(value);
  }
  // Called last, once the streams of all three kinds have their fields. GetDuration relies on the
  // best video stream.
  streams.DetermineBest();
}

// Returns seconds. "90" gives 5400, and "120 min" gives 7200 through the fallback below.
int CVideoInfoTag::GetDurationFromMinuteString(const std::string& runtime)
{
  std::string text = runtime;
  TextUtils::TrimRight(text, " \t\r\n");
  unsigned long long minutes = 0;
  if (!text.empty())
  {
    char* end = nullptr;
    errno = 0;
    // Base 0 also accepts a 0x prefix and leading-zero octal, so "0x5A" is 90 and "010" is 8.
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    // Accepted only when the whole text was a number; "120 min" stops at the space and leaves
    // minutes at 0. A value out of range becomes the maximum and is clamped below.
    if (*end == '\0')
      minutes = errno == ERANGE ? ULLONG_MAX : value;
  }
  if (minutes == 0)
  {
    // Takes the leading decimal digits and ignores the rest; text without any gives 0.
    minutes = std::strtoul(runtime.c_str(), nullptr, 10);
    CLog::Log(LOGWARNING, "%s <runtime> should be in minutes. Interpreting '%s' as %u minutes",
              "CVideoInfoTag::GetDurationFromMinuteString", runtime.c_str(),
              static_cast<unsigned int>(minutes));
  }
  // A 32-bit product would wrap for absurd values of an outside file.
  if (minutes > static_cast<unsigned long long>(INT_MAX) / 60)
    return INT_MAX;
  // The largest value to get here is 35791394, and times 60 that is 2147483640, just within
  // INT_MAX.
  return static_cast<int>(minutes * 60);
}
