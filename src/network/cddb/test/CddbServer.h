#pragma once

// The python3 CDDB server of test/data on 127.0.0.1:8880, in a network
// namespace of the calling thread's own (so the fixed port is free, and
// parallel tests do not meet). The client under test and libcddb2 both run
// on that thread. Needs root.

#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace cddbtest
{

class CThreadNetwork
{
public:
  CThreadNetwork()
  {
    if (geteuid() != 0)
    {
      m_error = "needs root, for a private network namespace";
      return;
    }
    m_saved = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_saved < 0 || unshare(CLONE_NEWNET) != 0)
    {
      m_error = "no private network namespace";
      return;
    }
    m_ready = testsupport::RunTool({"ip", "link", "set", "lo", "up"}) == 0;
    if (!m_ready)
      m_error = "loopback did not come up";
  }
  ~CThreadNetwork()
  {
    if (m_saved >= 0)
    {
      setns(m_saved, CLONE_NEWNET);
      close(m_saved);
    }
  }
  CThreadNetwork(const CThreadNetwork&) = delete;
  CThreadNetwork& operator=(const CThreadNetwork&) = delete;

  bool Ready() const { return m_ready; }
  const std::string& Error() const { return m_error; }

private:
  int m_saved = -1;
  bool m_ready = false;
  std::string m_error;
};

class CCddbServer
{
public:
  explicit CCddbServer(const std::string& configJson) : m_folder("pemtar-cddb")
  {
    m_folder.Write("config.json", configJson);
    const std::string ready = m_folder.Path("ready");
    if (!m_process.Spawn(
            {"/usr/bin/python3",
             std::string(PEMTAR_SOURCE_DIR) + "/src/network/cddb/test/data/cddb-server.py",
             m_folder.Path("config.json"), m_folder.Path("commands.log"), ready},
            m_folder.Path("server.log")))
      return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline)
    {
      if (std::filesystem::exists(ready))
      {
        m_running = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  bool Running() const { return m_running; }
  void Stop()
  {
    m_process.Kill();
    m_running = false;
  }
  // One line a connection ("connect") and one a command, in order.
  std::string Commands() const { return testsupport::ReadFile(m_folder / "commands.log"); }
  std::string ServerLog() const { return testsupport::ReadFile(m_folder / "server.log"); }

private:
  testsupport::CTempFolder m_folder;
  testsupport::CServerProcess m_process;
  bool m_running = false;
};

} // namespace cddbtest
