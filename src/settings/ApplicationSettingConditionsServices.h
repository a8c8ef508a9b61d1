#pragma once

#include "core/ServiceStore.h"

#include <cstddef>
#include <optional>
#include <string>

// The current profile's flags, as the profile file has them.
struct CSettingConditionsProfile
{
  bool hasDatabases = false;
  bool canWriteDatabases = false;
  bool hasSources = false;
  bool canWriteSources = false;
  // Set on every new profile; the profile file does not store it.
  bool hasAddons = true;
  bool lockAddonManager = false;
  bool lockFiles = false;
  bool lockMusic = false;
  bool lockPictures = false;
  bool lockPrograms = false;
  bool lockVideo = false;
  int settingsLockLevel = 0; // "locksettings"
  int lockMode = 0; // "lockmode"
};

// What the named setting conditions ask of the running application. Called on
// any thread that evaluates a condition, with no lock of the conditions held;
// the master-lock and parental-PIN checks may show a dialog. Empty, every check
// answers false. "isstandalone" and "has_ae_quality_levels" are decided once,
// when the conditions are initialised.
struct ApplicationSettingConditionsServices
{
  // Filled by: application (WireApplication).
  // Application: it runs as the system's only interface.
  CServiceSlot<bool()> isStandalone;

  // Filled by: audio/engine (WireAudioEngine).
  // Audio engine: whether one exists, a quality level it supports, and
  // whether one of its settings shows.
  CServiceSlot<bool()> hasAudioEngine;
  // Filled by: audio/engine (WireAudioEngine).
  CServiceSlot<bool(int level)> audioEngineSupportsQualityLevel;
  // Filled by: audio/engine (WireAudioEngine).
  CServiceSlot<bool(const std::string& settingId)> audioEngineIsSettingVisible;

  // Filled by: gui/windows/lib (WireWindowsLib).
  // Password manager: the master lock is open (asking for it when prompt is
  // set).
  CServiceSlot<bool(bool prompt)> isMasterLockUnlocked;
  // Filled by: gui/windows/lib (WireWindowsLib).
  // Password manager: the master user is logged in.
  CServiceSlot<bool()> isMasterUser;

  // Filled by: pvr (WirePVR).
  // PVR manager: the parental PIN check with a dialog heading.
  CServiceSlot<bool(const std::string& heading)> checkParentalPIN;

  // Filled by: peripherals (WirePeripherals).
  // Peripherals manager: the peripherals over all buses.
  CServiceSlot<std::size_t()> getNumberOfPeripherals;

  // Filled by: platform/win32 (WirePlatform).
  // Window system: the interface shows full screen; false before one
  // registered.
  CServiceSlot<bool()> isFullScreen;

  // Filled by: profiles (WireProfiles).
  // Profiles manager: the current profile. Empty: none, so no profile
  // check holds.
  CServiceSlot<std::optional<CSettingConditionsProfile>()> getCurrentProfile;

  // Filled by: addons (WireAddons).
  // Add-on manager: an enabled add-on of that id and type; hasSettings
  // tells whether it has settings of its own. Empty: false.
  CServiceSlot<bool(const std::string& addonId, int addonType, bool& hasSettings)> getEnabledAddon;
  // Filled by: addons/kinds (WireAddonKinds).
  // The skin add-on of that id has the file.
  CServiceSlot<bool(const std::string& skinId, const std::string& fileName)> skinHasFile;

  // Filled by: player/streams/codecs (WireCodecs).
  // Video decoding: the option of that setting is usable on this adapter.
  CServiceSlot<bool(const std::string& settingId)> isCodecOptionAllowed;
};
