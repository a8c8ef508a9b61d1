#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the player core asks of the application built above it. Any thread
// that orders streams, no lock held.
struct PlayerCoreServices
{
  // Filled by: application (WireApplication).
  // Language information, once it exists: the audio language code the user
  // prefers, else the interface language's three-letter code. Empty: "", no
  // preference (only streams without a language match it).
  CServiceSlot<std::string()> preferredAudioLanguage;
};
