#pragma once

#include "core/ServiceStore.h"

#include <string>

// What info labels ask of the add-on system. Called on the GUI thread under
// the GUI lock, while a label is parsed.
struct InfoLabelServices
{
  // Waits for: the add-on strings.
  // String `number` of the add-on's own strings; "" when the add-on or the
  // string is not found. Empty: "".
  CServiceSlot<std::string(const std::string& addonId, int number)> getAddonString;
};
