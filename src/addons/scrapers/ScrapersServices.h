#pragma once

#include "core/ServiceStore.h"

#include <string>

// What scraper add-ons ask of the libraries that store which path uses
// which scraper. Any thread, no lock held.
struct ScrapersServices
{
  // Filled by: music/scanner (WireMusicScanner).
  // Whether a path of the music library names the scraper. Empty: false,
  // as no music path stores a scraper.
  CServiceSlot<bool(const std::string& addonId)> isMusicScraperInUse;
};
