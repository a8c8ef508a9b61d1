#pragma once

// A private PulseAudio server (tools/pulse-server) with one float 48 kHz
// stereo null sink, "pemtar_null", reached through PULSE_SERVER for the
// life of the object; its monitor records what the sink plays.

#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace testsupport
{

class CPulseServer
{
public:
  CPulseServer()
  {
    if (!HaveTool("pulseaudio"))
      return;
    const char* previous = std::getenv("PULSE_SERVER");
    m_hadServer = previous != nullptr;
    if (m_hadServer)
      m_previous = previous;
    const std::string state = m_folder.Path("state");
    if (!m_process.Spawn({std::string(PEMTAR_SOURCE_DIR) + "/tools/pulse-server", state},
                         m_folder.Path("pulse.log")))
      return;
    m_socket = state + "/native";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && !Accepts())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_running = Accepts();
    if (m_running)
      setenv("PULSE_SERVER", ("unix:" + m_socket).c_str(), 1);
  }
  ~CPulseServer()
  {
    m_process.Stop();
    if (m_hadServer)
      setenv("PULSE_SERVER", m_previous.c_str(), 1);
    else
      unsetenv("PULSE_SERVER");
  }
  CPulseServer(const CPulseServer&) = delete;
  CPulseServer& operator=(const CPulseServer&) = delete;

  bool IsRunning() const { return m_running; }
  pid_t Pid() const { return m_process.Pid(); }
  std::string Log() const { return ReadFile(m_folder / "pulse.log"); }
  std::string Path(const std::string& name) const { return m_folder.Path(name); }

private:
  bool Accepts() const
  {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
      return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    m_socket.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const bool ok = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(s);
    return ok;
  }

  CTempFolder m_folder{"pemtar-pulse"};
  CServerProcess m_process;
  std::string m_socket;
  bool m_running = false;
  bool m_hadServer = false;
  std::string m_previous;
};

} // namespace testsupport
