#pragma once

// Every program a test starts listens for JSON-RPC over TCP, and tests run
// side by side: a second program on the default port would fail to bind and
// log an ERROR. Unless the test chose a port itself, the program's
// advancedsettings.xml lets it take any free one.

#include "testsupport/LoopbackListener.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace testsupport
{

inline void LetJsonRpcTakeAnyPort(const std::filesystem::path& userdata)
{
  const std::filesystem::path file = userdata / "advancedsettings.xml";
  std::string text;
  if (std::ifstream in{file}; in)
  {
    std::ostringstream read;
    read << in.rdbuf();
    text = read.str();
  }
  if (text.find("<jsonrpc>") != std::string::npos)
    return;
  const std::string element = "<jsonrpc><tcpport>0</tcpport></jsonrpc>";
  if (text.empty())
  {
    text = "<advancedsettings>" + element + "</advancedsettings>\n";
  }
  else
  {
    // A file the test broke on purpose stays as it is.
    const size_t end = text.rfind("</advancedsettings>");
    if (end == std::string::npos)
      return;
    text.insert(end, element);
  }
  std::error_code error;
  std::filesystem::create_directories(userdata, error);
  if (error)
    return;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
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
