// Scraper results as a scraper add-on returns them: the texts of a run,
// separated by 0x1e, read as movie hits, an episode guide and album and
// artist hits. Nothing may crash, hang or read outside its buffers; a
// result may only raise the scraper's own error.

#include "addons/scrapers/Scraper.h"
#include "music/database/MusicAlbumInfo.h"
#include "music/database/MusicArtistInfo.h"
#include "settings/AdvancedSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool ready = (CAdvancedSettings::GetInstance().musicItemSeparator = " / ", true);
  (void)ready;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts;
  size_t start = 0;
  for (size_t end = input.find('\x1e'); end != std::string::npos; end = input.find('\x1e', start))
  {
    texts.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  texts.push_back(input.substr(start));

  CScraperUrl search;
  search.ParseString("<url>http://127.0.0.1/search?q=x</url>");
  try
  {
    ADDON::CScraper::ReadMovieHits(texts, "amber harbour", "2001");
  }
  catch (const ADDON::CScraperError&)
  {}
  ADDON::CScraper::ReadEpisodeGuide(texts);
  ADDON::CScraper::ReadAlbumHits(texts, search);
  ADDON::CScraper::ReadArtistHits(texts, search);
  return 0;
}
