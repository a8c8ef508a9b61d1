// Arbitrary bytes as the url text of a scraper result or NFO file, as an
// episode guide, and as the stored text parsed again.

#include "items/ScraperUrl.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string input(reinterpret_cast<const char*>(data), size);

  CScraperUrl url;
  url.ParseString(input);
  url.ParseEpisodeGuide(input);
  std::vector<std::string> thumbs;
  url.GetThumbURLs(thumbs, "poster", -1);
  url.GetThumbURLs(thumbs, "", 1);
  url.GetFirstThumb("thumb");
  url.GetSeasonThumb(1);
  url.Parse();
  return 0;
}
