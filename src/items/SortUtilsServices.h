#pragma once

#include "core/ServiceStore.h"

#include <set>
#include <string>

// What sorting asks of the language settings. Any thread, no lock held.
struct SortUtilsServices
{
  // Filled by: application (WireApplication).
  // Language information, once it exists: the current language's sort
  // tokens (an article and one separator each). Empty: none.
  CServiceSlot<std::set<std::string>()> getSortTokens;
};
