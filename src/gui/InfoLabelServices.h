#pragma once

#include "core/ServiceStore.h"

#include <string>

// What info labels ask of the add-on system. Called on the GUI thread under
// the GUI lock, while a label is parsed.
struct InfoLabelServices
{
  // Filled by: gui (WireGui).
  // String `number` of the enabled add-on's own strings (its language
  // folders, in the interface language); "" when the add-on or the string is
  // not found. Empty: "".
  CServiceSlot<std::string(const std::string& addonId, int number)> getAddonString;
};
