/*
 * Turns XML or plain text into address entries and picks picture addresses out of them. XML
 * elements, whatever call they come from, go through ParseElement, which grows the entry list and
 * the stored XML text together, so that a later Parse can rebuild the entries from that text. A
 * plain address fills both without it. The thumb getters only read the entries.
 */
#include "items/ScraperUrl.h"

#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "paths/URL.h"

#include <cstdlib>

namespace
{

std::string AttributeText(const TiXmlElement* element, const char* name)
{
  const char* value = element->Attribute(name);
  return value != nullptr ? value : "";
}

bool AttributeIsYes(const TiXmlElement* element, const char* name)
{
  const char* value = element->Attribute(name);
  return value != nullptr && TextUtils::EqualsNoCase(value, "yes");
}

bool AspectMatches(const CScraperUrl::UrlEntry& entry, const std::string& type)
{
  // An empty type or "thumb" takes an entry of whatever aspect; another type must match exactly,
  // so "poster" skips an entry whose aspect is empty.
  return type.empty() || type == "thumb" || entry.m_aspect == type;
}

} // namespace

void CScraperUrl::Clear()
{
  m_url.clear();
  m_xml.clear();
  m_spoof.clear();
  m_relevance = 0.0;
}

bool CScraperUrl::ParseElement(const TiXmlElement* element)
{
  // An element without a child has no address; it leaves the entries and the stored text as they
  // were.
  if (element == nullptr || element->FirstChild() == nullptr)
    return false;

  // Stream printing leaves out indentation and line breaks, so the elements join into one compact
  // text.
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  element->Accept(&printer);
  m_xml += printer.Str();

  UrlEntry entry;
  entry.m_url = element->FirstChild()->ValueStr();
  entry.m_spoof = AttributeText(element, "spoof");
  entry.m_post = AttributeIsYes(element, "post");
  entry.m_isgz = AttributeIsYes(element, "gzip");
  entry.m_cache = AttributeText(element, "cache");
  const char* type = element->Attribute("type");
  if (type != nullptr && TextUtils::EqualsNoCase(type, "season"))
  {
    entry.m_type = UrlEntry::UrlType::Season;
    const char* season = element->Attribute("season");
    // Without the attribute the season stays -1; text that does not start with a number gives 0.
    if (season != nullptr)
      entry.m_season = static_cast<int>(std::strtol(season, nullptr, 10));
  }
  entry.m_aspect = AttributeText(element, "aspect");

  m_url.push_back(std::move(entry));
  return true;
}

bool CScraperUrl::ParseString(const std::string& text)
{
  if (text.empty())
    return false;

  CVRINTinyXML document;
  document.Parse(text, TIXML_ENCODING_UTF8);
  const TiXmlElement* element = document.RootElement();
  if (element == nullptr)
  {
    UrlEntry entry;
    entry.m_url = text;
    m_url.push_back(std::move(entry));
    m_xml = text;
    return true;
  }
  // Only siblings with the first element's name are taken, and the result is true even when
  // ParseElement turns some of them down.
  const std::string name = element->ValueStr();
  for (; element != nullptr; element = element->NextSiblingElement(name))
    ParseElement(element);
  return true;
}

bool CScraperUrl::Parse()
{
  // Copied and cleared first, because ParseElement appends each element to the stored text; left
  // in place, the text would double with each call.
  const std::string text = m_xml;
  m_xml.clear();
  return ParseString(text);
}

bool CScraperUrl::ParseEpisodeGuide(const std::string& text)
{
  if (text.empty())
    return false;

  CVRINTinyXML document;
  document.Parse(text, TIXML_ENCODING_UTF8);
  if (document.RootElement() == nullptr)
    return false;

  // A text without the element adds nothing and says so.
  const TiXmlElement* guide = document.FirstChildElement("episodeguide");
  if (guide == nullptr)
    return false;
  if (const TiXmlElement* url = guide->FirstChildElement("url"))
  {
    for (; url != nullptr; url = url->NextSiblingElement("url"))
      ParseElement(url);
  }
  else if (guide->FirstChild() != nullptr)
  {
    ParseElement(guide);
  }
  return true;
}

CScraperUrl::UrlEntry CScraperUrl::GetFirstThumb(const std::string& type) const
{
  for (const UrlEntry& entry : m_url)
  {
    if (entry.m_type == UrlEntry::UrlType::General && AspectMatches(entry, type))
      return entry;
  }
  return {};
}

CScraperUrl::UrlEntry CScraperUrl::GetSeasonThumb(int season, const std::string& type) const
{
  for (const UrlEntry& entry : m_url)
  {
    if (entry.m_type == UrlEntry::UrlType::Season && entry.m_season == season &&
        AspectMatches(entry, type))
      return entry;
  }
  return {};
}

void CScraperUrl::GetThumbURLs(std::vector<std::string>& thumbs, const std::string& type,
                               int season) const
{
  for (const UrlEntry& entry : m_url)
  {
    // Unlike in the single getters, an entry without an aspect fits whatever type is asked for.
    const bool aspect = entry.m_aspect.empty() || AspectMatches(entry, type);
    const bool kind = (entry.m_type == UrlEntry::UrlType::General && season == -1) ||
                      (entry.m_type == UrlEntry::UrlType::Season && entry.m_season == season);
    if (aspect && kind)
      thumbs.push_back(GetThumbURL(entry));
  }
}

std::string CScraperUrl::GetThumbURL(const UrlEntry& entry)
{
  if (entry.m_spoof.empty())
    return entry.m_url;
  // Address a.jpg with referrer b becomes a.jpg|Referer=b.
  return entry.m_url + "|Referer=" + CURL::Encode(entry.m_spoof);
}
