#pragma once

#include "core/ServiceStore.h"

#include <string>

// A profile's lock record, as the lock checks read it.
struct ProfileLocks
{
  int lockMode = 0; // LockMode
  std::string lockCode;
  bool addonManager = false;
  // 0 none, 1 all settings, L >= 2 the settings of level L - 1 and above.
  int settingsLevel = 0;
  bool music = false;
  bool video = false;
  bool files = false;
  bool pictures = false;
  bool programs = false;
};

// What the lock checks ask of the profiles, the settings views and the
// dialogs, none of which is built yet. Called on the thread that checks a
// lock (the GUI thread, or one that may block on a modal dialog), with no
// lock held. Empty: there is one profile, the master profile, without a lock;
// every prompt is cancelled; no message is shown.
struct GUIPasswordServices
{
  // Filled by: profiles (WireProfiles).
  // The lock record and the date of the last log-in ("" for a profile never
  // used) of the profile at index (0 the master profile); false when there
  // is none. Empty: profile 0 only, unlocked, logged in.
  CServiceSlot<bool(int index, ProfileLocks& locks, std::string& lastLogin)> getProfile{
      [](int index, ProfileLocks& locks, std::string& lastLogin) {
        locks = ProfileLocks();
        lastLogin = "-";
        return index == 0;
      }};
  // Filled by: profiles (WireProfiles).
  // The index of the current profile.
  CServiceSlot<int()> getCurrentProfileIndex;
  // Filled by: profiles (WireProfiles).
  // Stores the profile's lock record (its code is in CPasswordHash's form)
  // and saves the profiles; false when there is no such profile.
  CServiceSlot<bool(int index, const ProfileLocks& locks)> setProfileLocks;

  // Filled by: dialogs (WireDialogs).
  // Asks for a code and checks it against stored (CPasswordHash's form); on
  // a correct code against an older form, stored becomes the current one. 0
  // correct, 1 wrong, -1 cancelled. Empty: -1.
  CServiceSlot<int(std::string& stored, const std::string& heading)> verifyNumericPassword{
      [](std::string&, const std::string&) { return -1; }};
  // Filled by: dialogs (WireDialogs).
  // The same with the gamepad's buttons.
  CServiceSlot<int(std::string& stored, const std::string& heading)> verifyGamepadPassword{
      [](std::string&, const std::string&) { return -1; }};
  // Filled by: dialogs (WireDialogs).
  // Heading and lines are localized string ids or texts; waits for the user.
  CServiceSlot<void(const std::string& heading, const std::string& line1, const std::string& line2)>
      showOK;
  // Filled by: settings/windows (WireSettingsWindows).
  // A profile's first log-in.
  CServiceSlot<void(int index)> showProfileSettings;
  // Filled by: settings/windows (WireSettingsWindows).
  // Edits locks under label; true when confirmed.
  CServiceSlot<bool(ProfileLocks& locks, const std::string& label, bool conditional, bool details)>
      showLockSettings;

  // Filled by: windows (WireWindows).
  // The settings level they show (0 basic to 3 expert), as the view-state
  // settings keep it; 0 before those exist.
  CServiceSlot<int()> getSettingLevel;
  // Filled by: windows (WireWindows).
  // Sets the level they show (clamped to 0..3); nothing before the
  // view-state settings exist.
  CServiceSlot<void(int level)> setSettingLevel;
};
