#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the caller rule asks of the sources, the add-ons and the master lock,
// which are built above it. Any thread, no lock held. Empty, their owners
// are not there: a client reads nothing, scans and writes nowhere, runs
// no add-on and finds nothing in the libraries, and no setting is under the
// master lock.
struct CallerRuleServices
{
  // Filled by: jobs/services (WireJobServices).
  // Whether the path lies where a client may read: inside a shared media
  // source that is not locked, as written and where its links lead, or one
  // of the libraries' own paths. Empty: false.
  CServiceSlot<bool(const std::string& path)> isClientReadable;
  // Filled by: jobs/services (WireJobServices).
  // Whether the folder lies inside a shared media source that is not
  // locked, as written and where its links lead (a library path is no
  // folder). Empty: false.
  CServiceSlot<bool(const std::string& folder)> isInSharedSource;
  // Filled by: jobs/services (WireJobServices).
  // Whether the path (a file or folder, a stack, an archive's member) lies
  // in a locked media source, as written and where its links lead. Empty:
  // true, so a client plays nothing.
  CServiceSlot<bool(const std::string& path)> isInLockedSource{
      [](const std::string&) { return true; }};
  // Filled by: gui/windows/lib (WireWindowsLib).
  // Whether anything of the libraries is locked now: a media source is, or
  // the master lock holds (a master code set, the master user not logged
  // in). Empty: true.
  CServiceSlot<bool()> isLibraryLocked{[] { return true; }};
  // Filled by: gui/windows/lib (WireWindowsLib).
  // Whether the master lock holds and the folder lies in no open media
  // source of the kind ("video", "music"), which the library's locked mode
  // leaves out. Empty: true.
  CServiceSlot<bool(const std::string& kind, const std::string& folder)> isHiddenByMasterLock{
      [](const std::string&, const std::string&) { return true; }};
  // Filled by: scripting (WireScripting).
  // Whether the text is the id of an installed, enabled add-on with a main
  // file to run (RunScript's and RunAddon's). Empty: false.
  CServiceSlot<bool(const std::string& id)> isEnabledAddon;
  // Filled by: gui/windows/lib (WireWindowsLib).
  // Whether the master lock guards the setting now: the current profile
  // locks the settings of its level. Empty: false.
  CServiceSlot<bool(const std::string& settingId)> isUnderMasterLock;
};
