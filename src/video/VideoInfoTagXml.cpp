// The NFO and scraper vocabulary of the video info tag.

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "settings/AdvancedSettings.h"
#include "video/VideoInfoTag.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace
{

// Stored texts (thumbs, fanart, the episode guide) came from outside
// documents; no copy of one is parsed past this size.
constexpr size_t MaxStoredXmlSize = 16 * 1024 * 1024;

// The number element's text when it has a child; the number readers skip
// childless elements so that an empty element leaves the field alone.
bool NumberText(const TiXmlNode* node, const char* tag, std::string& text)
{
  const TiXmlElement* element = node->FirstChildElement(tag);
  if (element == nullptr || element->FirstChild() == nullptr)
    return false;
  text = element->FirstChild()->ValueStr();
  return true;
}

void ReadInt(const TiXmlNode* node, const char* tag, int& value)
{
  std::string text;
  if (NumberText(node, tag, text))
    value = std::atoi(text.c_str());
}

void ReadFloat(const TiXmlNode* node, const char* tag, float& value)
{
  std::string text;
  if (NumberText(node, tag, text))
    value = static_cast<float>(std::atof(text.c_str()));
}

void ReadDouble(const TiXmlNode* node, const char* tag, double& value)
{
  std::string text;
  if (NumberText(node, tag, text))
    value = std::atof(text.c_str());
}

// A scale attribute: a decimal integer of at least 1, else 0 (unscaled).
int ScaleOf(const TiXmlElement* element)
{
  const char* max = element != nullptr ? element->Attribute("max") : nullptr;
  if (max == nullptr || *max == '\0')
    return 0;
  char* end = nullptr;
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
  if (text.empty() || text.size() > MaxStoredXmlSize)
    return false;
  document.Parse(text, TIXML_ENCODING_UTF8);
  return !document.Error();
}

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

bool CVideoInfoTag::Save(TiXmlNode* node, const std::string& tag, bool savePathInfo,
                         const TiXmlElement* additionalNode)
{
  if (node == nullptr)
    return false;
  TiXmlElement element(tag);
  TiXmlNode* added = node->InsertEndChild(element);
  if (added == nullptr)
    return false;
  TiXmlNode* movie = added;

  XmlHelpers::SetString(movie, "title", m_strTitle);
  if (!m_strOriginalTitle.empty())
    XmlHelpers::SetString(movie, "originaltitle", m_strOriginalTitle);
  if (!m_strShowTitle.empty())
    XmlHelpers::SetString(movie, "showtitle", m_strShowTitle);
  if (!m_strSortTitle.empty())
    XmlHelpers::SetString(movie, "sorttitle", m_strSortTitle);
  XmlHelpers::SetString(movie, "rating", FloatText(m_fRating));
  XmlHelpers::SetInt(movie, "userrating", m_iUserRating);
  XmlHelpers::SetString(movie, "epbookmark", FloatText(m_fEpBookmark));
  XmlHelpers::SetInt(movie, "year", m_iYear);
  XmlHelpers::SetInt(movie, "top250", m_iTop250);
  if (tag == "episodedetails" || tag == "tvshow")
  {
    XmlHelpers::SetInt(movie, "season", m_iSeason);
    XmlHelpers::SetInt(movie, "episode", m_iEpisode);
    XmlHelpers::SetString(movie, "uniqueid", m_strUniqueId);
    XmlHelpers::SetInt(movie, "displayseason", m_iSpecialSortSeason);
    XmlHelpers::SetInt(movie, "displayepisode", m_iSpecialSortEpisode);
  }
  if (tag == "musicvideo")
  {
    XmlHelpers::SetInt(movie, "track", m_iTrack);
    XmlHelpers::SetString(movie, "album", m_strAlbum);
  }
  XmlHelpers::SetString(movie, "votes", m_strVotes);
  XmlHelpers::SetString(movie, "outline", m_strPlotOutline);
  XmlHelpers::SetString(movie, "plot", m_strPlot);
  XmlHelpers::SetString(movie, "tagline", m_strTagLine);
  XmlHelpers::SetInt(movie, "runtime", GetDuration() / 60);

  if (CVRINTinyXML thumbs; ParseStored(thumbs, m_strPictureURL.m_xml))
  {
    for (const TiXmlElement* thumb = thumbs.FirstChildElement("thumb"); thumb != nullptr;
         thumb = thumb->NextSiblingElement("thumb"))
      movie->InsertEndChild(*thumb);
  }
  if (CVRINTinyXML fanart; ParseStored(fanart, m_fanart.m_xml) && fanart.RootElement() != nullptr)
    movie->InsertEndChild(*fanart.RootElement());

  XmlHelpers::SetString(movie, "mpaa", m_strMPAARating);
  XmlHelpers::SetInt(movie, "playcount", m_playCount);
  XmlHelpers::SetDate(movie, "lastplayed", m_lastPlayed);
  if (savePathInfo)
  {
    XmlHelpers::SetString(movie, "file", m_strFile);
    XmlHelpers::SetString(movie, "path", m_strPath);
    XmlHelpers::SetString(movie, "filenameandpath", m_strFileNameAndPath);
    XmlHelpers::SetString(movie, "basepath", m_basePath);
  }
  if (!m_strEpisodeGuide.empty())
  {
    CVRINTinyXML guide;
    if (ParseStored(guide, m_strEpisodeGuide) && guide.RootElement() != nullptr)
      movie->InsertEndChild(*guide.RootElement());
    else
      XmlHelpers::SetString(movie, "episodeguide", m_strEpisodeGuide);
  }

  XmlHelpers::SetString(movie, "id", m_strIMDBNumber);
  XmlHelpers::SetStringArray(movie, "genre", m_genre);
  XmlHelpers::SetStringArray(movie, "country", m_country);
  if (!m_strSet.empty())
  {
    TiXmlElement set("set");
    XmlHelpers::SetString(&set, "name", m_strSet);
    if (!m_strSetOverview.empty())
      XmlHelpers::SetString(&set, "overview", m_strSetOverview);
    movie->InsertEndChild(set);
  }
  XmlHelpers::SetStringArray(movie, "tag", m_tags);
  XmlHelpers::SetStringArray(movie, "credits", m_writingCredits);
  XmlHelpers::SetStringArray(movie, "director", m_director);
  XmlHelpers::SetDate(movie, "premiered", m_premiered);
  XmlHelpers::SetString(movie, "status", m_strStatus);
  XmlHelpers::SetString(movie, "code", m_strProductionCode);
  XmlHelpers::SetDate(movie, "aired", m_firstAired);
  XmlHelpers::SetStringArray(movie, "studio", m_studio);
  XmlHelpers::SetString(movie, "trailer", m_strTrailer);

  if (HasStreamDetails())
    SaveStreamDetails(movie);

  for (const CastEntry& member : m_cast)
  {
    TiXmlElement cast("actor");
    XmlHelpers::SetString(&cast, "name", member.name);
    XmlHelpers::SetString(&cast, "role", member.role);
    XmlHelpers::SetInt(&cast, "order", member.order);
    XmlHelpers::SetString(&cast, "thumb", member.thumbUrl.GetFirstThumb().m_url);
    movie->InsertEndChild(cast);
  }
  XmlHelpers::SetStringArray(movie, "artist", m_artist);
  XmlHelpers::SetStringArray(movie, "showlink", m_showLink);
  for (const auto& [number, name] : m_namedSeasons)
  {
    TiXmlElement season("namedseason");
    season.SetAttribute("number", number);
    season.InsertEndChild(TiXmlText(name));
    movie->InsertEndChild(season);
  }

  TiXmlElement resume("resume");
  XmlHelpers::SetString(&resume, "position", FloatText(m_resumePoint.timeInSeconds));
  XmlHelpers::SetString(&resume, "total", FloatText(m_resumePoint.totalTimeInSeconds));
  movie->InsertEndChild(resume);
  XmlHelpers::SetDateTime(movie, "dateadded", m_dateAdded);

  if (additionalNode != nullptr)
    movie->InsertEndChild(*additionalNode);
  return true;
}

void CVideoInfoTag::SaveStreamDetails(TiXmlNode* node) const
{
  TiXmlElement details("streamdetails");
  for (int i = 1; i <= m_streamDetails.GetVideoStreamCount(); ++i)
  {
    TiXmlElement stream("video");
    XmlHelpers::SetString(&stream, "codec", m_streamDetails.GetVideoCodec(i));
    XmlHelpers::SetString(&stream, "aspect", FloatText(m_streamDetails.GetVideoAspect(i)));
    XmlHelpers::SetInt(&stream, "width", m_streamDetails.GetVideoWidth(i));
    XmlHelpers::SetInt(&stream, "height", m_streamDetails.GetVideoHeight(i));
    XmlHelpers::SetInt(&stream, "durationinseconds", m_streamDetails.GetVideoDuration(i));
    XmlHelpers::SetString(&stream, "stereomode", m_streamDetails.GetStereoMode(i));
    details.InsertEndChild(stream);
  }
  for (int i = 1; i <= m_streamDetails.GetAudioStreamCount(); ++i)
  {
    TiXmlElement stream("audio");
    XmlHelpers::SetString(&stream, "codec", m_streamDetails.GetAudioCodec(i));
    XmlHelpers::SetString(&stream, "language", m_streamDetails.GetAudioLanguage(i));
    XmlHelpers::SetInt(&stream, "channels", m_streamDetails.GetAudioChannels(i));
    details.InsertEndChild(stream);
  }
  for (int i = 1; i <= m_streamDetails.GetSubtitleStreamCount(); ++i)
  {
    TiXmlElement stream("subtitle");
    XmlHelpers::SetString(&stream, "language", m_streamDetails.GetSubtitleLanguage(i));
    details.InsertEndChild(stream);
  }
  TiXmlElement fileInfo("fileinfo");
  fileInfo.InsertEndChild(details);
  node->InsertEndChild(fileInfo);
}

bool CVideoInfoTag::Load(const TiXmlElement* element, bool append, bool prioritise)
{
  if (element == nullptr)
    return false;
  if (!append)
    Reset();
  ParseNative(element, prioritise);
  return true;
}

void CVideoInfoTag::ParseDetails(const TiXmlElement* element, bool prioritise)
{
  if (element != nullptr)
    ParseNative(element, prioritise);
}

void CVideoInfoTag::ParseNative(const TiXmlElement* movie, bool prioritise)
{
  std::string value;
  if (XmlHelpers::GetString(movie, "title", value))
    SetTitle(value);
  if (XmlHelpers::GetString(movie, "originaltitle", value))
    SetOriginalTitle(value);
  if (XmlHelpers::GetString(movie, "showtitle", value))
    SetShowTitle(value);
  if (XmlHelpers::GetString(movie, "sorttitle", value))
    SetSortTitle(value);

  ReadFloat(movie, "rating", m_fRating);
  if (const int max = ScaleOf(movie->FirstChildElement("rating")); max > 0)
  {
    std::string text;
    if (NumberText(movie, "rating", text))
      m_fRating = m_fRating / static_cast<float>(max) * 10.0f;
  }
  ReadInt(movie, "userrating", m_iUserRating);
  if (const int max = ScaleOf(movie->FirstChildElement("userrating")); max > 0)
  {
    std::string text;
    if (NumberText(movie, "userrating", text))
      m_iUserRating = static_cast<int>(static_cast<long long>(m_iUserRating) * 10 / max);
  }
  ReadFloat(movie, "epbookmark", m_fEpBookmark);
  ReadInt(movie, "year", m_iYear);
  ReadInt(movie, "top250", m_iTop250);
  ReadInt(movie, "season", m_iSeason);
  ReadInt(movie, "episode", m_iEpisode);
  ReadInt(movie, "track", m_iTrack);
  if (XmlHelpers::GetString(movie, "uniqueid", value))
    SetUniqueId(value);
  ReadInt(movie, "displayseason", m_iSpecialSortSeason);
  ReadInt(movie, "displayepisode", m_iSpecialSortEpisode);
  int after = 0;
  ReadInt(movie, "displayafterseason", after);
  if (after > 0)
  {
    m_iSpecialSortSeason = after;
    m_iSpecialSortEpisode = 0x1000;
  }

  if (XmlHelpers::GetString(movie, "votes", value))
    SetVotes(value);
  if (XmlHelpers::GetString(movie, "outline", value))
    SetPlotOutline(value);
  if (XmlHelpers::GetString(movie, "plot", value))
    SetPlot(value);
  if (XmlHelpers::GetString(movie, "tagline", value))
    SetTagLine(value);
  if (XmlHelpers::GetString(movie, "runtime", value) && !value.empty())
    m_duration = GetDurationFromMinuteString(TextUtils::Trim(value));
  if (XmlHelpers::GetString(movie, "mpaa", value))
    SetMPAARating(value);
  ReadInt(movie, "playcount", m_playCount);
  XmlHelpers::GetDate(movie, "lastplayed", m_lastPlayed);
  if (XmlHelpers::GetString(movie, "file", value))
    SetFile(value);
  if (XmlHelpers::GetString(movie, "path", value))
    SetPath(value);
  if (XmlHelpers::GetString(movie, "id", value))
    SetIMDBNumber(value);
  if (XmlHelpers::GetString(movie, "filenameandpath", value))
    SetFileNameAndPath(value);
  XmlHelpers::GetDate(movie, "premiered", m_premiered);
  if (XmlHelpers::GetString(movie, "status", value))
    SetStatus(value);
  if (XmlHelpers::GetString(movie, "code", value))
    SetProductionCode(value);
  XmlHelpers::GetDate(movie, "aired", m_firstAired);
  if (XmlHelpers::GetString(movie, "album", value))
    SetAlbum(value);
  if (XmlHelpers::GetString(movie, "trailer", value))
    SetTrailer(value);
  if (XmlHelpers::GetString(movie, "basepath", value))
    SetBasePath(value);

  const std::string& separator = CAdvancedSettings::GetInstance().videoItemSeparator;
  const auto readList = [&](const char* tag, const std::vector<std::string>& current,
                            void (CVideoInfoTag::*setter)(std::vector<std::string>)) {
    std::vector<std::string> list = current;
    if (XmlHelpers::GetStringArray(movie, tag, list, prioritise, separator))
      (this->*setter)(std::move(list));
  };
  readList("genre", m_genre, &CVideoInfoTag::SetGenre);
  readList("country", m_country, &CVideoInfoTag::SetCountry);
  readList("credits", m_writingCredits, &CVideoInfoTag::SetWritingCredits);
  readList("director", m_director, &CVideoInfoTag::SetDirector);
  readList("showlink", m_showLink, &CVideoInfoTag::SetShowLink);
  readList("tag", m_tags, &CVideoInfoTag::SetTags);
  readList("studio", m_studio, &CVideoInfoTag::SetStudio);

  // A scraper gives artists as plain text or as a "name" child.
  std::vector<std::string> artists = m_artist;
  const TiXmlElement* artist = movie->FirstChildElement("artist");
  if (artist != nullptr && artist->FirstChild() != nullptr && prioritise)
    artists.clear();
  for (; artist != nullptr; artist = artist->NextSiblingElement("artist"))
  {
    if (artist->FirstChild() == nullptr)
      continue;
    if (IsTrue(artist, "clear"))
      artists.clear();
    const TiXmlElement* name = artist->FirstChildElement("name");
    const TiXmlNode* text = name != nullptr && name->FirstChild() != nullptr
                                ? name->FirstChild()
                                : artist->FirstChild()->ToText();
    if (text == nullptr)
      continue;
    std::string piece = text->ValueStr();
    if (piece.empty())
      continue;
    if (separator.empty())
      artists.push_back(std::move(piece));
    else
      for (std::string& part : TextUtils::Split(piece, separator))
        artists.push_back(std::move(part));
  }
  SetArtist(std::move(artists));

  const TiXmlElement* actor = movie->FirstChildElement("actor");
  if (actor != nullptr && actor->FirstChild() != nullptr && prioritise)
    m_cast.clear();
  for (; actor != nullptr; actor = actor->NextSiblingElement("actor"))
  {
    const TiXmlElement* name = actor->FirstChildElement("name");
    if (name == nullptr || name->FirstChild() == nullptr)
      continue;
    CastEntry member;
    member.name = name->FirstChild()->ValueStr();
    std::string role;
    if (XmlHelpers::GetString(actor, "role", role))
      member.role = TextUtils::Trim(role);
    ReadInt(actor, "order", member.order);
    for (const TiXmlElement* thumb = actor->FirstChildElement("thumb"); thumb != nullptr;
         thumb = thumb->NextSiblingElement("thumb"))
      member.thumbUrl.ParseElement(thumb);
    if (IsTrue(actor, "clear"))
      m_cast.clear();
    m_cast.push_back(std::move(member));
  }

  // Thumbs of an NFO the user wrote go ahead of the scraped ones.
  const size_t thumbsBefore = m_strPictureURL.m_url.size();
  const size_t xmlBefore = m_strPictureURL.m_xml.size();
  for (const TiXmlElement* thumb = movie->FirstChildElement("thumb"); thumb != nullptr;
       thumb = thumb->NextSiblingElement("thumb"))
    m_strPictureURL.ParseElement(thumb);
  if (prioritise && thumbsBefore > 0 && m_strPictureURL.m_url.size() > thumbsBefore)
  {
    std::rotate(m_strPictureURL.m_url.begin(), m_strPictureURL.m_url.begin() + thumbsBefore,
                m_strPictureURL.m_url.end());
    std::string& xml = m_strPictureURL.m_xml;
    xml = xml.substr(xmlBefore) + xml.substr(0, xmlBefore);
  }

  if (XmlHelpers::GetString(movie, "set", value))
    SetSet(value);
  if (const TiXmlElement* set = movie->FirstChildElement("set"); set != nullptr)
  {
    if (XmlHelpers::GetString(set, "name", value))
    {
      SetSet(value);
      if (XmlHelpers::GetString(set, "overview", value))
        SetSetOverview(value);
    }
  }

  for (const TiXmlElement* season = movie->FirstChildElement("namedseason"); season != nullptr;
       season = season->NextSiblingElement("namedseason"))
  {
    const TiXmlNode* text = season->FirstChild();
    const char* numberText = season->Attribute("number");
    int number = 0;
    // A number that does not read is no season at all.
    if (text == nullptr || text->ValueStr().empty() || numberText == nullptr ||
        std::sscanf(numberText, "%d", &number) != 1)
      continue;
    m_namedSeasons.emplace(number, text->ValueStr());
  }

  if (const TiXmlElement* fileInfo = movie->FirstChildElement("fileinfo"); fileInfo != nullptr)
    ParseStreamDetails(fileInfo->FirstChildElement("streamdetails"));

  if (const TiXmlElement* guide = movie->FirstChildElement("episodeguide");
      guide != nullptr && WithinDepth(guide))
  {
    const TiXmlNode* first = guide->FirstChild();
    if (first != nullptr && TextUtils::StartsWithNoCase(first->ValueStr(), "<episodeguide"))
      SetEpisodeGuide(first->ValueStr());
    else
      SetEpisodeGuide(Printed(*guide));
  }

  if (const TiXmlElement* fanart = movie->FirstChildElement("fanart");
      fanart != nullptr && WithinDepth(fanart))
  {
    const std::string printed = Printed(*fanart);
    m_fanart.m_xml = prioritise ? printed + m_fanart.m_xml : m_fanart.m_xml + printed;
    m_fanart.Unpack();
  }

  XmlHelpers::GetDateTime(movie, "dateadded", m_dateAdded);

  if (const TiXmlElement* resume = movie->FirstChildElement("resume"); resume != nullptr)
  {
    ReadDouble(resume, "position", m_resumePoint.timeInSeconds);
    ReadDouble(resume, "total", m_resumePoint.totalTimeInSeconds);
  }
}

void CVideoInfoTag::ParseStreamDetails(const TiXmlElement* details)
{
  if (details == nullptr)
    return;
  std::string value;
  for (const TiXmlElement* node = details->FirstChildElement("audio"); node != nullptr;
       node = node->NextSiblingElement("audio"))
  {
    auto* stream = static_cast<CStreamDetailAudio*>(
        m_streamDetails.NewStream(CStreamDetail::AUDIO));
    if (XmlHelpers::GetString(node, "codec", value))
      stream->m_strCodec = LowerTrimmed(value);
    if (XmlHelpers::GetString(node, "language", value))
      stream->m_strLanguage = LowerTrimmed(value);
    ReadInt(node, "channels", stream->m_iChannels);
  }
  for (const TiXmlElement* node = details->FirstChildElement("video"); node != nullptr;
       node = node->NextSiblingElement("video"))
  {
    auto* stream = static_cast<CStreamDetailVideo*>(
        m_streamDetails.NewStream(CStreamDetail::VIDEO));
    if (XmlHelpers::GetString(node, "codec", value))
      stream->m_strCodec = LowerTrimmed(value);
    ReadFloat(node, "aspect", stream->m_fAspect);
    ReadInt(node, "width", stream->m_iWidth);
    ReadInt(node, "height", stream->m_iHeight);
    ReadInt(node, "durationinseconds", stream->m_iDuration);
    if (XmlHelpers::GetString(node, "stereomode", value))
      stream->m_strStereoMode = LowerTrimmed(value);
  }
  for (const TiXmlElement* node = details->FirstChildElement("subtitle"); node != nullptr;
       node = node->NextSiblingElement("subtitle"))
  {
    auto* stream = static_cast<CStreamDetailSubtitle*>(
        m_streamDetails.NewStream(CStreamDetail::SUBTITLE));
    if (XmlHelpers::GetString(node, "language", value))
      stream->m_strLanguage = LowerTrimmed(value);
  }
  m_streamDetails.DetermineBest();
}

int CVideoInfoTag::GetDurationFromMinuteString(const std::string& runtime)
{
  std::string text = runtime;
  TextUtils::TrimRight(text, " \t\r\n");
  unsigned long long minutes = 0;
  if (!text.empty())
  {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (*end == '\0')
      minutes = errno == ERANGE ? ULLONG_MAX : value;
  }
  if (minutes == 0)
  {
    minutes = std::strtoul(runtime.c_str(), nullptr, 10);
    CLog::Log(LOGWARNING, "%s <runtime> should be in minutes. Interpreting '%s' as %u minutes",
              "CVideoInfoTag::GetDurationFromMinuteString", runtime.c_str(),
              static_cast<unsigned int>(minutes));
  }
  // A 32-bit product would wrap for absurd values of an outside file.
  if (minutes > static_cast<unsigned long long>(INT_MAX) / 60)
    return INT_MAX;
  return static_cast<int>(minutes * 60);
}
