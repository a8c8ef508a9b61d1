#pragma once

#include "core/ServiceStore.h"

#include <string>

namespace JSONRPC
{
class ITransportLayer;
class IClient;
} // namespace JSONRPC

// The regional settings as scripts read them.
struct ScriptRegionInfo
{
  // The interface language's English name ("English").
  std::string languageName;
  std::string regionName;
  // The region's locale text ("en_US"), from which its code is made.
  std::string regionLocale;
  std::string dateLong;
  std::string dateShort;
  std::string time;
  bool use24HourClock = false;
  std::string temperatureUnit;
  std::string speedUnit;
};

// What the scripts' module functions ask of the subsystems above them.
// Called on a script's thread; the JSON-RPC entry with the interpreter lock
// released, the others with it held and no lock of the program's.
struct ScriptApiServices
{
  // The reply text of one JSON-RPC request made through the transport and
  // client given. Empty: the reply text of a failed call, never "".
  // Waits for: the JSON-RPC server.
  CServiceSlot<std::string(const std::string& request, JSONRPC::ITransportLayer* transport,
                           JSONRPC::IClient* client)>
      handleJsonRpc{[](const std::string&, JSONRPC::ITransportLayer*, JSONRPC::IClient*) {
        return std::string(R"({"error":{"code":-32100,"message":"Failed to execute method."},)"
                           R"("id":null,"jsonrpc":"2.0"})");
      }};
  // The current language and region. Empty: every text empty.
  // Filled by: application (WireApplication).
  CServiceSlot<ScriptRegionInfo()> currentRegion;
  // Seconds since the last user input. Empty: 0.
  // Filled by: application (WireApplication).
  CServiceSlot<int()> globalIdleTime;
};
