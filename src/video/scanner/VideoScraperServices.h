#pragma once

#include "core/ServiceStore.h"
#include "items/ScraperUrl.h"
#include "video/scanner/EpisodeRecord.h"

#include <memory>
#include <string>
#include <vector>

class CVideoInfoTag;
struct PathScraper;

namespace ADDON
{
class CScraper;
}

namespace XFILE
{
class CCurlFile;
}

// What a scraper reports when a request fails: the add-on's error, carried
// as a value so that the requests can be slots.
struct ScraperError
{
  // The user (or a stop request) cancelled the transfer.
  bool aborted = false;
  // Shown as the heading of the error box; "" shows nothing.
  std::string title;
  std::string message;
};

struct ScraperSearchResult
{
  bool failed = false;
  ScraperError error;
  std::vector<CScraperUrl> matches;
};

// The scraper add-on's requests, as the video library makes them. Called on
// the thread of the request (the caller's or the downloader's), no lock
// held; every transfer goes through the given HTTP client, whose Cancel
// from another thread ends it.
struct VideoScraperServices
{
  // Filled by: addons/scrapers (WireScrapers).
  // The titles matching a title, with its punctuation cleaned first when
  // asked; a failure carries the scraper's error. Empty: a failure without
  // a message, as no scraper can answer.
  CServiceSlot<ScraperSearchResult(ADDON::CScraper& scraper, XFILE::CCurlFile& http,
                                   const std::string& title, bool cleanChars)>
      findMovie{[](ADDON::CScraper&, XFILE::CCurlFile&, const std::string&, bool) {
        ScraperSearchResult result;
        result.failed = true;
        return result;
      }};
  // Filled by: addons/scrapers (WireScrapers).
  // Fills details from the URL of a movie, show or music video (movie
  // flag on) or of an episode. Empty: false.
  CServiceSlot<bool(ADDON::CScraper& scraper, XFILE::CCurlFile& http, const CScraperUrl& url,
                    bool movie, CVideoInfoTag& details)>
      getVideoDetails;
  // Filled by: addons/scrapers (WireScrapers).
  // The episodes of a show's guide URL. Empty: none, as for a failure.
  CServiceSlot<EpisodeList(ADDON::CScraper& scraper, XFILE::CCurlFile& http,
                           const CScraperUrl& url)>
      getEpisodeList;
  // Filled by: addons/scrapers (WireScrapers).
  // The installed scraper a folder's assignment names, set up with the
  // folder's settings. Empty: none, so the folder has no scraper.
  CServiceSlot<std::shared_ptr<ADDON::CScraper>(const PathScraper& assignment)> scraperFor;
  // Filled by: addons/scrapers (WireScrapers).
  // The content a scraper fills, as ScraperContent numbers it. Empty: 5
  // (none).
  CServiceSlot<int(const ADDON::CScraper& scraper)> scraperContent{
      [](const ADDON::CScraper&) { return 5; }};
  // Filled by: addons/scrapers (WireScrapers).
  // Whether the scraper has no search of its own and so only reads what
  // lies beside the media (NFO files, names, pictures). Empty: false.
  CServiceSlot<bool(ADDON::CScraper& scraper)> readsOnlyLocal;
  // Filled by: addons/scrapers (WireScrapers).
  // The scraper's display name. Empty: "".
  CServiceSlot<std::string(const ADDON::CScraper& scraper)> scraperName;
  // Filled by: addons/scrapers (WireScrapers).
  // Forgets the pages the scraper cached for the last item. Empty: nothing.
  CServiceSlot<void(ADDON::CScraper& scraper)> clearCache;
  // Filled by: addons/scrapers (WireScrapers).
  // Fills the show's picture URLs with the artwork the scraper knows.
  // Empty: nothing.
  CServiceSlot<void(ADDON::CScraper& scraper, XFILE::CCurlFile& http, CVideoInfoTag& show)>
      getArtwork;
};
