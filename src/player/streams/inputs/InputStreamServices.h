#pragma once

#include "core/ServiceStore.h"

#include <string>

// Two-letter codes, or empty.
struct DvdLanguages
{
  std::string menu;
  std::string audio;
  std::string subtitle;
};

// What the input streams reach above them or not built yet. Called on the
// player thread, no lock held.
struct InputStreamServices
{
  // Filled by: platform/win32 (WirePlatform).
  // The root path of the default optical drive; empty: "" (no drive).
  CServiceSlot<std::string()> getOpticalDriveRoot;
  // Filled by: application (WireApplication).
  // The language information's DVD menu, audio and subtitle languages (the
  // region locale's, the audio and the subtitle language). Empty: all empty,
  // which the navigator plays as "en".
  CServiceSlot<DvdLanguages()> getDvdLanguages;
};
