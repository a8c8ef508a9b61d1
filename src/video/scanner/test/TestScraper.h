#pragma once

// The add-on scraper's stand-in, shared by the tests of this folder: the
// parser of one scraper document, the address of the server whose pages it
// reads, and what the scanner asks of an add-on.

#include "items/ScraperParser.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace ADDON
{
class CScraper
{
public:
  CScraperParser parser;
  std::string base;
  std::mutex lock;
  std::vector<std::string> searches;
  std::atomic<int> transfers{0};
  // ScraperContent numbering.
  int content = 0;
  std::string name = "Test scraper";
};
} // namespace ADDON
