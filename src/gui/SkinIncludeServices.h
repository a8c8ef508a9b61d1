#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the skin includes and the animations ask of the loaded skin record,
// built above the GUI engine (their conditions go to the info manager through
// GUIInfoManagerServices). Called on the GUI thread, under the GUI lock,
// while a skin or a window loads and while animations are processed.
struct SkinIncludeServices
{
  // Filled by: application (WireApplication).
  // Skin record: the path of a file of the skin in the resolution folder that
  // suits the current resolution. Empty: the file in the skin folder (the
  // graphic context's media folder).
  CServiceSlot<std::string(const std::string& file)> getSkinPath{&PathInSkinFolder};
  // Filled by: application (WireApplication).
  // Skin record: the factor the skin stretches animation times and delays by.
  // Empty: 1.0.
  CServiceSlot<float()> getEffectSlowdown{[] { return 1.0f; }};

  static std::string PathInSkinFolder(const std::string& file);
};
