#pragma once

// Every program a test starts listens for remotes on UDP, and tests run side
// by side: more programs than the port range holds would fail to bind and
// log an ERROR each second. Unless the settings file names a port already,
// the program's settings give it one that was free a moment ago.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace testsupport
{

inline int FreeLoopbackUdpPort()
{
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0)
    return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

inline void LetEventServerTakeAFreePort(const std::filesystem::path& userdata)
{
  const std::filesystem::path file = userdata / "guisettings.xml";
  std::string text;
  if (std::ifstream in{file}; in)
  {
    std::ostringstream read;
    read << in.rdbuf();
    text = read.str();
  }
  if (text.find("<esport") != std::string::npos)
    return;
  const int port = FreeLoopbackUdpPort();
  if (port == 0)
    return;
  const std::string element = "<esport>" + std::to_string(port) + "</esport>";
  if (text.empty())
    // The sections every reader of the file looks for, empty.
    text = "<settings><resolutions/><viewstates/><services>" + element +
           "</services></settings>\n";
  else if (const size_t services = text.find("</services>"); services != std::string::npos)
    text.insert(services, element);
  else if (const size_t end = text.rfind("</settings>"); end != std::string::npos)
    text.insert(end, "<services>" + element + "</services>");
  else
    return; // a file the test broke on purpose stays as it is
  std::error_code error;
  std::filesystem::create_directories(userdata, error);
  if (error)
    return;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

} // namespace testsupport
