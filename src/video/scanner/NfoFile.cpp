/*
 * Keeps a scraper, a URL and a details element together; Create first drops earlier state through
 * Close, and GetDetails returns false while the element is null.
 */
#include "video/scanner/NfoFile.h"

#include "video/VideoInfoTag.h"

NfoResult CNfoFile::Create(const std::string& /*path*/, const ADDON::ScraperPtr& scraper,
                           int /*episode*/)
{
  Close();
  m_scraper = scraper;
  return NfoNone;
}

bool CNfoFile::GetDetails(CVideoInfoTag& details, bool prioritise) const
{
  return m_details != nullptr && details.Load(m_details, true, prioritise);
}

void CNfoFile::Close()
{
  m_doc.Clear();
  m_details = nullptr;
  m_url.Clear();
  m_scraper.reset();
}
