#pragma once

#include "settings/lib/SettingConditions.h"

#include <cstddef>
#include <map>
#include <set>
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

// What the named conditions ask of the running application. Each group is
// answered by the subsystem named beside it; the application installs one
// object before the settings are initialised. Called on any thread that
// evaluates a condition; the master-lock and parental-PIN checks may show a
// dialog.
class IApplicationSettingConditionsHost
{
public:
  virtual ~IApplicationSettingConditionsHost() = default;

  // Application.
  virtual bool IsStandalone() const = 0;

  // Audio engine. Without an engine every answer is false.
  virtual bool HasAudioEngine() const = 0;
  virtual bool AudioEngineSupportsQualityLevel(int level) const = 0;
  virtual bool AudioEngineIsSettingVisible(const std::string& settingId) const = 0;

  // Password manager.
  virtual bool IsMasterLockUnlocked(bool prompt) const = 0;
  virtual bool IsMasterUser() const = 0;

  // PVR manager: the parental PIN check with a dialog heading.
  virtual bool CheckParentalPIN(const std::string& heading) const = 0;
  // Localized strings.
  virtual std::string Localize(int stringId) const = 0;

  // Peripherals manager: peripherals over all buses.
  virtual std::size_t GetNumberOfPeripherals() const = 0;

  // Window system.
  virtual bool IsFullScreen() const = 0;

  // Profiles manager.
  virtual CSettingConditionsProfile GetCurrentProfile() const = 0;

  // Add-on manager: an enabled add-on of that id and type; hasSettings tells
  // whether it has settings of its own.
  virtual bool GetEnabledAddon(const std::string& addonId, int addonType,
                               bool& hasSettings) const = 0;
  // The skin add-on of that id has the file.
  virtual bool SkinHasFile(const std::string& skinId, const std::string& fileName) const = 0;

  // Video decoding: the option of that setting is usable on this adapter.
  virtual bool IsCodecOptionAllowed(const std::string& settingId) const = 0;
};

// The names the settings definitions may use for facts about the running
// application: plain defines and named checks.
class CApplicationSettingConditions
{
public:
  CApplicationSettingConditions() = delete;

  // Fills both collections once; later calls change nothing.
  static void Initialize();

  static const std::set<std::string>& GetSimpleConditions();
  static const std::map<std::string, ConditionCheckFunction>& GetComplexConditions();

  // Process-wide, not owned; null (the default) answers every check false.
  // Install before Initialize: "isstandalone" and "has_ae_quality_levels"
  // are decided there.
  static void SetHost(IApplicationSettingConditionsHost* host);
  static IApplicationSettingConditionsHost* GetHost();

private:
  static std::set<std::string> m_simpleConditions;
  static std::map<std::string, ConditionCheckFunction> m_complexConditions;
};
