#pragma once

#include "core/ServiceStore.h"

#include <optional>
#include <string>
#include <vector>

struct CCaller;

// What the built-in command registry asks of the subsystems above it; called
// on the thread that runs the command.
struct BuiltinsServices
{
  // Filled by: application (WireApplication).
  // Runs a command that must run on the GUI thread there, when the caller is
  // another thread: through the application's messenger, waiting with the
  // GUI lock released, for the same caller; the command's result. nullopt
  // on the GUI thread (and empty): the caller runs it itself.
  CServiceSlot<std::optional<int>(const std::string& command, const CCaller& caller)>
      runOnGuiThread;
  // Filled by: input/manager (WireInputManager).
  // The input manager's remote-command hook for a name no module registered
  // (lower-cased) and its parameters; true when it took the command. Empty:
  // false.
  CServiceSlot<bool(const std::string& name, const std::vector<std::string>& parameters)>
      executeRemoteCommand;
  // Filled by: settings (WireSettings).
  // "powermanagement.shutdownstate"; empty: 0 (quit).
  CServiceSlot<int()> getShutdownState;
};
