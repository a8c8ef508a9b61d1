#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the GUI message asks of the GUI engine above it. Any thread that
// builds a message, no lock held.
struct GUIMessageServices
{
  // Filled by: gui (WireGui).
  // Localized strings (the application's table): the text of a string id,
  // "" when the table has none. Empty: "", as for an id without a text.
  CServiceSlot<std::string(int id)> getLocalizedString;
};
