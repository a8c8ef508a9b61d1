#pragma once

// A private NFSv3 server for tests: tools/nfs-server (rpcbind and
// nfs-ganesha) serving a folder and a folder inside it as two nested
// exports. rpcbind listens on every address, so the server, and the
// calling thread that talks to it, move into a network namespace of their
// own with nothing but loopback; the destructor stops the server and puts
// the thread back. Needs root; without it there is no server.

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

namespace testsupport
{

class CNfsServer
{
public:
  explicit CNfsServer(const std::string& sourceDir) : m_folder("pemtar-nfs")
  {
    if (geteuid() != 0)
    {
      m_error = "needs root, for a private network namespace";
      return;
    }
    if (!m_folder.IsValid())
      return;
    std::filesystem::create_directories(SubExportFolder());
    std::filesystem::create_directories(m_folder / "state");
    m_savedNamespace = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_savedNamespace < 0 || unshare(CLONE_NEWNET) != 0)
    {
      m_error = "no private network namespace";
      return;
    }
    const std::string state = m_folder.Path("state");
    if (!m_process.Spawn(
            {sourceDir + "/tools/nfs-server", state, ExportFolder(), SubExportFolder()},
            m_folder.Path("server.log")))
      return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
      if (std::filesystem::exists(m_folder / "state" / "ready"))
      {
        m_ready = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_error = "the server did not come up";
    m_process.Stop();
  }

  ~CNfsServer()
  {
    m_process.Stop();
    if (m_savedNamespace >= 0)
    {
      setns(m_savedNamespace, CLONE_NEWNET);
      close(m_savedNamespace);
    }
  }

  CNfsServer(const CNfsServer&) = delete;
  CNfsServer& operator=(const CNfsServer&) = delete;

  bool Running() const { return m_ready; }
  // Stops rpcbind and ganesha where they are (connections open, nothing
  // answered), as a server that hangs; Thaw lets them go on.
  void Freeze() { m_process.Freeze(); }
  void Thaw() { m_process.Thaw(); }
  // Kills both at once, as a crash would: the server is gone.
  void Kill() { m_process.Kill(); }
  std::string Host() const { return "127.0.0.1"; }
  // The outer export, and the inner one inside it.
  std::string ExportFolder() const { return m_folder.Path("export"); }
  std::string SubExportFolder() const { return m_folder.Path("export/sub"); }
  // "nfs://127.0.0.1" followed by the absolute folder path.
  std::string Url(const std::string& path) const { return "nfs://" + Host() + path; }
  std::string ErrorLog() const
  {
    return m_error + "\n" + ReadFile(m_folder / "server.log") + "\n" +
           ReadFile(m_folder / "state" / "ganesha.log");
  }

private:
  CTempFolder m_folder;
  CServerProcess m_process;
  int m_savedNamespace = -1;
  bool m_ready = false;
  std::string m_error;
};

} // namespace testsupport
