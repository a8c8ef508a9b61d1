#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the stream details ask of the regional settings, which build above
// the item model. Any thread, no lock held.
struct StreamDetailsServices
{
  // Filled by: application (WireApplication).
  // Language information, once it exists: the subtitle language code the
  // user prefers (or the interface language's). Empty: "", no preference.
  CServiceSlot<std::string()> getSubtitleLanguage;
};
