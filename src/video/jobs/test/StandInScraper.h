#pragma once

// The scraper add-on's stand-in for the jobs' tests: the add-on system is not
// there, so the tests answer the scraper requests themselves. One definition
// for the whole test binary.

#include "video/database/VideoDatabase.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ADDON
{
class CScraper
{
public:
  ScraperContent content = ScraperContentMovies;
  // The titles a search answers, in order.
  std::vector<std::string> matches;
  bool fails = false;
  // Searches may come from a job worker; read them once it has ended.
  std::mutex lock;
  std::vector<std::string> searches;
  std::function<void()> onSearch;
};
} // namespace ADDON
