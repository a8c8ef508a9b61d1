#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the feed manager asks of the add-on system and the built-in commands,
// both built above the jobs, for the settings button that opens the feed
// editor. Called on the thread that runs the setting's action (the GUI
// thread), no lock of the manager held.
struct RssManagerServices
{
  // Nobody yet (the add-on manager will): whether the add-on of that id is
  // installed and enabled, whatever its type. Empty: false.
  CServiceSlot<bool(const std::string& addonId)> isAddonEnabled;
  // Nobody yet (the add-on installer will): asks the user whether to install
  // the add-on and, only when the user agrees, installs it through the
  // installer's checked path (a repository it trusts, the package's hash
  // verified, its dependencies resolved). Never installs without that
  // confirmation. True when the add-on is installed and enabled afterwards.
  // Empty: false, nothing is installed.
  CServiceSlot<bool(const std::string& addonId)> installAddonWithPrompt;
  // Nobody yet (the built-in commands will): runs a built-in command such as
  // "RunScript(script.rss.editor)". Empty: nothing runs.
  CServiceSlot<void(const std::string& command)> executeBuiltin;
};
