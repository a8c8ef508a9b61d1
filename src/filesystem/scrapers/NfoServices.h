#pragma once

#include "core/ServiceStore.h"
#include "items/ScraperUrl.h"

#include <memory>
#include <string>

namespace ADDON
{
class CScraper;
}

// The scraper URL an NFO text names, and the scraper that claims it.
struct NfoUrlMatch
{
  CScraperUrl url;
  std::shared_ptr<ADDON::CScraper> scraper;
};

// What the NFO reader asks of the scraper add-ons. Called on the reader's
// thread, no lock held.
struct NfoServices
{
  // Filled by: addons/scrapers (WireScrapers).
  // The URL the scraper's URL test finds in an NFO text, with the scraper
  // to use it with (the given one, or another that claims the text).
  // Empty: no URL.
  CServiceSlot<NfoUrlMatch(const std::shared_ptr<ADDON::CScraper>& scraper,
                           const std::string& text)>
      nfoUrl;
};
