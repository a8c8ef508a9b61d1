#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the add-on system asks of the application. Any thread, no lock held.
struct AddonsServices
{
  // Filled by: application (WireApplication).
  // The locale of the interface language ("de_DE"), which picks the
  // translated texts of descriptors. Empty: "", so the English texts.
  CServiceSlot<std::string()> getCurrentLocale;
};
