#pragma once

#include "core/ServiceStore.h"

#include <string>

// What scraper add-ons ask of the libraries that store which path uses
// which scraper. Any thread, no lock held.
struct ScrapersServices
{
  // Waits for: the music database (scraper settings per path).
  // Whether a path of the music library names the scraper. Empty: false,
  // as no music path stores a scraper yet.
  CServiceSlot<bool(const std::string& addonId)> isMusicScraperInUse;
};
