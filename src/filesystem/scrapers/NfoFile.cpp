/*
 * Reads an NFO file whole, cuts the details element out of the text, parses just that slice and
 * asks the scraper service for a URL in the full text; the result code says which of the two
 * turned up. Each Create first drops what the last one left. The chosen element is a pointer into
 * the parsed document, so it dies with the next Create or Close.
 */
#include "filesystem/scrapers/NfoFile.h"

#include "core/AutoBuffer.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/scrapers/NfoServices.h"
#include "paths/URL.h"

#include <cstdlib>
#include <vector>

namespace
{

// An artist's discography holds album elements, so each kind looks only
// for its own.
const std::vector<const char*>& DetailsNames(NfoKind kind)
{
  static const std::vector<const char*> video{"movie", "tvshow", "episodedetails", "musicvideo"};
  static const std::vector<const char*> album{"album"};
  static const std::vector<const char*> artist{"artist"};
  switch (kind)
  {
    case NfoKind::Album:
      return album;
    case NfoKind::Artist:
      return artist;
    case NfoKind::Video:
      break;
  }
  return video;
}

// Gives -1 for a missing or empty number, and 0 for text that does not start with a number, since
// atoi reports no error.
int EpisodeOf(const TiXmlElement& details)
{
  const TiXmlElement* episode = details.FirstChildElement("episode");
  return episode != nullptr && episode->GetText() != nullptr ? std::atoi(episode->GetText()) : -1;
}

} // namespace

NfoResult CNfoFile::Create(const std::string& path, const ADDON::ScraperPtr& scraper, int episode,
                           NfoKind kind)
{
  Close();
  m_scraper = scraper;

  XFILE::CFile file;
  CAutoBuffer buffer;
  const ssize_t read = file.LoadFile(CURL(path), buffer, MaxSize);
  if (read < 0)
    return NfoError;
  const std::string text(buffer.get() != nullptr ? buffer.get() : "", static_cast<size_t>(read));

  // The details element, which may be followed (or preceded) by a URL.
  bool parsed = false;
  for (const char* name : DetailsNames(kind))
  {
    const std::string open = std::string("<") + name;
    const std::string close = std::string("</") + name + ">";
    const size_t start = text.find(open);
    if (start == std::string::npos)
      continue;
    // The last closing tag, so that several elements side by side all fall into the slice; an
    // unclosed element moves on to the next name.
    size_t end = text.rfind(close);
    if (end == std::string::npos || end < start)
      continue;
    end += close.size();
    m_doc.Clear();
    // Several episodes of one file lie side by side: give them one root.
    if (!m_doc.Parse("<nfo>" + text.substr(start, end - start) + "</nfo>", TIXML_ENCODING_UTF8))
      return NfoError;
    parsed = true;
    // With episode 2 and elements numbered 1 and 2, the second is taken. Without a match the
    // pointer stays null while parsed is true, which ends in NfoNone unless a URL is found.
    for (const TiXmlElement* element = m_doc.RootElement()->FirstChildElement(name);
         element != nullptr; element = element->NextSiblingElement(name))
    {
      if (episode < 0 || EpisodeOf(*element) == episode)
      {
        m_details = element;
        break;
      }
    }
    break;
  }

  NfoUrlMatch match = GetServices<NfoServices>()->nfoUrl(scraper, text);
  const bool hasUrl = !match.url.m_url.empty();
  if (hasUrl)
  {
    m_url = std::move(match.url);
    if (match.scraper != nullptr)
      m_scraper = std::move(match.scraper);
  }
  if (m_details != nullptr)
    return hasUrl ? NfoCombined : NfoFull;
  if (hasUrl)
    return NfoUrl;
  // An element that was no details element of the wanted episode.
  return parsed ? NfoNone : (text.find('<') != std::string::npos ? NfoError : NfoNone);
}

void CNfoFile::Close()
{
  m_doc.Clear();
  m_details = nullptr;
  m_url.Clear();
  m_scraper.reset();
}
