#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the control factory asks of the skin. Called on the GUI thread under
// the GUI lock, while a window's controls are read.
struct GUIControlFactoryServices
{
  // Filled by: addons/kinds (WireAddonKinds).
  // Whether the skin declares a GUI API version below the given one
  // ("5.1.0"), whose older image rules then apply. Empty: false, the skin
  // counts as current.
  CServiceSlot<bool(const std::string& version)> isSkinGuiApiBelow;
};
