#pragma once

#include "core/VRINTinyXML.h"
#include "items/ScraperUrl.h"

#include <memory>
#include <string>

class CVideoInfoTag;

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

// Reads one NFO file: its details element and the scraper URL the text
// names. Not shared between threads.
class CNfoFile
{
public:
  // episode: for a file holding several episodes, the details element of
  // that episode number; -1 takes the first.
  NfoResult Create(const std::string& path, const ADDON::ScraperPtr& scraper, int episode = -1);
  // Loads the details element into the tag; false without one.
  bool GetDetails(CVideoInfoTag& details, bool prioritise = false) const;
  const ADDON::ScraperPtr& GetScraperInfo() const { return m_scraper; }
  const CScraperUrl& ScraperUrl() const { return m_url; }
  void Close();

private:
  CVRINTinyXML m_doc;
  const TiXmlElement* m_details = nullptr;
  CScraperUrl m_url;
  ADDON::ScraperPtr m_scraper;
};
