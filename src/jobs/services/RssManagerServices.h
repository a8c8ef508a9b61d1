#pragma once

#include "core/ServiceStore.h"
#include "filesystem/protocols/AddonServices.h"

#include <string>

// What the feed manager asks of the add-on installer, built above the jobs,
// for the settings button that opens the feed editor (whether the editor is
// installed comes from AddonServices; the editor runs as a built-in command).
// Called on the thread that runs the setting's action (the GUI thread), no
// lock of the manager held.
struct RssManagerServices
{
  // Filled by: addons/repository (WireAddonRepository).
  // Installs the add-on with that id from a repository and waits; the add-on
  // once it is installed and enabled, else null. With prompt it first asks the
  // user and never installs without the user's yes; the package goes through
  // the installer's checks (a repository it trusts, the package's hash, the
  // dependencies). The manager always asks with prompt. Empty: null, nothing is
  // installed.
  CServiceSlot<AddonRecordPtr(const std::string& addonId, bool prompt)> installModal;
};
