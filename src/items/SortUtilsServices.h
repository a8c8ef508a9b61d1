#pragma once

#include "core/ServiceStore.h"

#include <set>
#include <string>

// What sorting asks of the language settings. Any thread, no lock held.
struct SortUtilsServices
{
  // Language information, once it exists: the sort tokens of the current
  // language (each an article and one separator). Empty: none, so labels
  // keep their articles.
  CServiceSlot<std::set<std::string>()> getSortTokens;
};
