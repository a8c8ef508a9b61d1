#pragma once

#include "core/ServiceStore.h"
#include "filesystem/protocols/AddonServices.h"

#include <string>
#include <vector>

// What the plug-in and add-on folders ask of the script invocation manager.
// Called on the thread that lists or resolves (the GUI thread or a background
// listing job) with no lock held; the manager guards its scripts with its own lock.
// Empty, no script can be started and none runs.
struct ScriptInvocationServices
{
  // Filled by: scripting (WireScripting).
  // Starts the script on its own invoker thread with the arguments as its
  // argument vector; the new script's id (0 or more), or -1 when the path
  // names no existing file or no invoker could be started. Empty: -1.
  CServiceSlot<int(const std::string& scriptPath, const AddonRecordPtr& addon,
                   const std::vector<std::string>& arguments)>
      executeAsync{[](const std::string&, const AddonRecordPtr&, const std::vector<std::string>&) {
        return -1;
      }};
  // Filled by: scripting (WireScripting).
  // True while the script's invoker exists and has not finished. Empty:
  // false.
  CServiceSlot<bool(int scriptId)> isRunning;
  // Filled by: scripting (WireScripting).
  // Asks the script's invoker to stop, waiting for it only when asked;
  // false for a negative or unknown id. Empty: false.
  CServiceSlot<bool(int scriptId, bool wait)> stop;
  // Filled by: scripting (WireScripting).
  // Asks the invoker that runs the script at that path to stop, waiting for
  // it only when asked; false when none runs it. Empty: false.
  CServiceSlot<bool(const std::string& scriptPath, bool wait)> stopScript;
  // Filled by: scripting (WireScripting).
  // Whether a running invoker runs the script at that path. Empty: false.
  CServiceSlot<bool(const std::string& scriptPath)> isScriptRunning;
};
