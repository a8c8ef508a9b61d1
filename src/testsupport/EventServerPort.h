#pragma once

// Every program a test starts listens for remotes on UDP, and tests run side
// by side: more programs than the port range holds would fail to bind and
// log an ERROR each second. A test's installation gets the shipped setting
// definitions with the event port's default moved to a port that was free a
// moment ago, and zeroconf off; the profile's own settings file is left as
// the test made it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// The folder of setting definitions at target: links to the shipped files,
// but a copy of settings.xml whose event port default is a free port and
// whose zeroconf default is off (a test machine runs no Avahi daemon, and the
// failed start's toast and ERROR would cover what the tests look at). Falls
// back to one link to the shipped folder when a definition is not found.
inline void InstallTestSettingDefinitions(const std::filesystem::path& shipped,
                                          const std::filesystem::path& target)
{
  std::ostringstream read;
  read << std::ifstream(shipped / "settings.xml").rdbuf();
  std::string definitions = read.str();
  const size_t setting = definitions.find("<setting id=\"services.esport\"");
  const size_t from = definitions.find("<default>", setting);
  const size_t to = definitions.find("</default>", from);
  const int port = FreeLoopbackUdpPort();
  if (setting == std::string::npos || to == std::string::npos || port == 0)
  {
    std::filesystem::create_directory_symlink(shipped, target);
    return;
  }
  definitions.replace(from, to - from, "<default>" + std::to_string(port));
  const size_t zeroconf = definitions.find("<setting id=\"services.zeroconf\"");
  const size_t on = definitions.find("<default>true</default>", zeroconf);
  if (zeroconf == std::string::npos || on == std::string::npos ||
      on > definitions.find("</setting>", zeroconf))
  {
    std::filesystem::create_directory_symlink(shipped, target);
    return;
  }
  definitions.replace(on, std::string("<default>true</default>").size(),
                      "<default>false</default>");
  std::filesystem::create_directories(target);
  for (const auto& entry : std::filesystem::directory_iterator(shipped))
  {
    if (entry.path().filename() != "settings.xml")
      std::filesystem::create_symlink(entry.path(), target / entry.path().filename());
  }
  std::ofstream(target / "settings.xml", std::ios::binary) << definitions;
}

} // namespace testsupport
