#pragma once

#include "application/LangInfo.h"
#include "core/ServiceStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the language information asks of the subsystems above it. Called on
// the main thread while a language loads or the settings windows fill their
// lists, with no lock held. Nobody fills them yet: each slot names the
// subsystem that will. Empty: no add-on is found, and there is nothing to
// load or notify.
//
// The current language add-on belongs to the table it came from: once
// another table is installed, the language information forgets it.
struct LangInfoServices
{
  // Filled by: application (WireApplication).
  // Add-on manager: an enabled language add-on by its id; null when none.
  CServiceSlot<std::shared_ptr<const CLangInfo::LanguageAddon>(const std::string& addonId)>
      findLanguageAddon;
  // Filled by: application (WireApplication).
  // Add-on manager: the enabled installed language add-ons.
  CServiceSlot<std::vector<std::shared_ptr<const CLangInfo::LanguageAddon>>()>
      installedLanguageAddons;
  // Localized strings: loads the interface strings of a language from
  // "resource://"; false when they cannot be loaded. Empty: nothing to load,
  // which succeeds.
  // Filled by: application (WireApplication).
  CServiceSlot<bool(const std::string& language)> loadLanguageStrings{
      [](const std::string&) { return true; }};
  // Waits for: the weather.
  // Weather, the GUI and the skin: told of the new language.
  CServiceSlot<void()> refreshWeather;
  // Waits for: the GUI's language-change handler.
  CServiceSlot<void()> languageChanged;
  // Filled by: application (WireApplication).
  CServiceSlot<void()> reloadSkin;
};
