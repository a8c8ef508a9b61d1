#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <string>

namespace ADDON
{
class CScraper;
}

// What the scraper parser asks of the scraper add-on whose function it runs.
// Called on the thread that runs CScraperParser::Parse (the add-on scraper's),
// no lock held. Empty: a scraper without settings and without strings.
struct ScraperParserServices
{
  // Filled by: addons/scrapers (WireScrapers).
  // Whether the add-on has settings at all. Empty: false.
  CServiceSlot<bool(const ADDON::CScraper& scraper)> hasSettings;
  // Filled by: addons/scrapers (WireScrapers).
  // The add-on's setting of that id as text; "" when it has none. Empty: "".
  CServiceSlot<std::string(const ADDON::CScraper& scraper, const std::string& id)> getSetting;
  // Filled by: addons/scrapers (WireScrapers).
  // The add-on's localized string of that number; "" when it has none.
  // Empty: "".
  CServiceSlot<std::string(const ADDON::CScraper& scraper, uint32_t number)> getString;
};
