#pragma once

#include "core/ServiceStore.h"
#include "filesystem/protocols/AddonServices.h"

#include <memory>
#include <string>

struct CHTTPScriptRequest;

// One run of a web interface add-on's WSGI application.
struct WsgiRun
{
  // The add-on's library file, its WSGI script.
  std::string scriptPath;
  AddonRecordPtr addon;
  // The callable the script names ("@entry" of its descriptor).
  std::string entryPoint;
  // "/addons/<id>": SCRIPT_NAME of the environment.
  std::string baseLocation;
  unsigned timeoutMs = 30000;
};

// What the web server's Python handler reaches in the scripting runtime,
// which is built above it.
struct WebScriptServices
{
  // Run results.
  static constexpr int RunNotStarted = -1;
  static constexpr int RunEnded = 0;
  static constexpr int RunTimedOut = 138;

  // Runs the application on a script thread of its own and waits for it at
  // most the run's time-out; a run over it is asked to stop and left to the
  // invocation manager. The record is shared with the run, which writes the
  // answer into it. A connection thread, no lock held. Answers RunEnded
  // (the record holds the answer), RunTimedOut or RunNotStarted. Empty:
  // RunNotStarted.
  // Filled by: scripting/bindings (WireBindings).
  CServiceSlot<int(const WsgiRun& run, const std::shared_ptr<CHTTPScriptRequest>& request)>
      runWsgiApplication{
          [](const WsgiRun&, const std::shared_ptr<CHTTPScriptRequest>&) { return RunNotStarted; }};
};
