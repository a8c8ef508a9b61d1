#pragma once

// Every program a test starts listens for JSON-RPC over TCP, and tests run
// side by side: a second program on the default port would fail to bind and
// log an ERROR. Unless the test chose a port itself, the program's
// advancedsettings.xml lets it take any free one.

#include "testsupport/AdvancedSettingsFile.h"
#include "testsupport/LoopbackListener.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport
{

inline void LetJsonRpcTakeAnyPort(const std::filesystem::path& userdata)
{
  AddToAdvancedSettings(userdata, "<jsonrpc>", "<jsonrpc><tcpport>0</tcpport></jsonrpc>");
}

// A free loopback port written as the program's JSON-RPC port, for a test
// that talks to it; the user data folder is made when missing.
inline int GiveJsonRpcAFreePort(const std::filesystem::path& userdata)
{
  const int port = FreeLoopbackPort();
  std::filesystem::create_directories(userdata);
  std::ofstream(userdata / "advancedsettings.xml", std::ios::binary | std::ios::trunc)
      << "<advancedsettings><jsonrpc><tcpport>" << port
      << "</tcpport></jsonrpc></advancedsettings>";
  return port;
}

} // namespace testsupport
