#pragma once

#include "core/VRINTinyXML.h"
#include "items/ScraperUrl.h"

#include <memory>
#include <string>

namespace ADDON
{
class CScraper;
using ScraperPtr = std::shared_ptr<CScraper>;
} // namespace ADDON

// What an NFO file beside the media holds.
enum NfoResult : int
{
  NfoNone = 0,
  // Details, no URL.
  NfoFull = 1,
  // A URL for the scraper, no details.
  NfoUrl = 2,
  // A URL plus details that win over the scraped ones.
  NfoCombined = 3,
  NfoError = 4,
};

// Which details element an NFO file is read for.
enum class NfoKind
{
  // A movie, show, episode or music video.
  Video,
  Album,
  Artist,
};

// Reads one NFO file: its details element and the scraper URL the text
// names. The video and the music scanners each keep their own; not shared
// between threads.
class CNfoFile
{
public:
  // NFO files are small; a larger one is no NFO file.
  static constexpr size_t MaxSize = 1024 * 1024;

  CNfoFile() = default;
  ~CNfoFile() { Close(); }
  CNfoFile(const CNfoFile&) = delete;
  CNfoFile& operator=(const CNfoFile&) = delete;

  // episode: for a file holding several episodes, the details element of
  // that episode number; -1 takes the first.
  NfoResult Create(const std::string& path, const ADDON::ScraperPtr& scraper, int episode = -1,
                   NfoKind kind = NfoKind::Video);
  // Loads the details element into the record (a video tag, an album or
  // an artist); false without one.
  template<class Record>
  bool GetDetails(Record& details, bool prioritise = false) const
  {
    return m_details != nullptr && details.Load(m_details, true, prioritise);
  }
  const ADDON::ScraperPtr& GetScraperInfo() const { return m_scraper; }
  const CScraperUrl& ScraperUrl() const { return m_url; }
  void Close();

private:
  CVRINTinyXML m_doc;
  const TiXmlElement* m_details = nullptr;
  CScraperUrl m_url;
  ADDON::ScraperPtr m_scraper;
};
