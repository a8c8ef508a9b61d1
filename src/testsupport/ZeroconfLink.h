#pragma once

// A private DNS-SD link for tests: tools/zeroconf-env (a network namespace
// with the links pt0 and pt1, a private system bus and an avahi-daemon on
// it). The test process stays where it is and reaches the daemon over the
// bus, as the program does: DBUS_SYSTEM_BUS_ADDRESS points at it from the
// constructor on. avahi-publish and avahi-browse talk to the same daemon.
// Needs root; without it there is no link.

#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{

class CZeroconfLink
{
public:
  // withDaemon false: the bus alone, nobody owns the Avahi name on it.
  explicit CZeroconfLink(bool withDaemon = true) : m_folder("pemtar-zeroconf")
  {
    if (geteuid() != 0)
    {
      m_error = "needs root, for a private network namespace";
      return;
    }
    if (!m_folder.IsValid() || !BusFolder().IsValid())
      return;
    std::error_code ignored;
    std::filesystem::remove_all(State(), ignored);
    std::filesystem::create_directories(State());
    std::vector<std::string> args = {std::string(PEMTAR_SOURCE_DIR) + "/tools/zeroconf-env",
                                     State().string()};
    if (!withDaemon)
      args.push_back("--no-avahi");
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (State() / "bus").string()).c_str(), 1);
    if (!m_process.Spawn(args, m_folder.Path("link.log")))
      return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline)
    {
      if (std::filesystem::exists(State() / "ready"))
      {
        m_ready = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_error = "the link did not come up";
    m_process.Stop();
  }

  ~CZeroconfLink()
  {
    m_publishers.clear();
    m_process.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(State(), ignored);
  }

  CZeroconfLink(const CZeroconfLink&) = delete;
  CZeroconfLink& operator=(const CZeroconfLink&) = delete;

  bool Running() const { return m_ready; }
  const std::string& Error() const { return m_error; }
  // The address of pt0, where the daemon announces this host.
  static std::string Address() { return "192.0.2.10"; }

  // avahi-publish -s with the arguments, running until Withdraw or the end;
  // its number for Withdraw.
  size_t Publish(const std::vector<std::string>& args)
  {
    auto process = std::make_unique<CServerProcess>();
    std::vector<std::string> command = {"/usr/bin/avahi-publish", "-s"};
    command.insert(command.end(), args.begin(), args.end());
    process->Spawn(command,
                   m_folder.Path("publish" + std::to_string(m_publishers.size()) + ".log"));
    m_publishers.push_back(std::move(process));
    return m_publishers.size() - 1;
  }

  // avahi-publish -a: an address record of a host name, no reverse entry.
  size_t PublishAddress(const std::string& host, const std::string& address)
  {
    return Spawn({"/usr/bin/avahi-publish", "-a", "-R", host, address});
  }

  std::string PublisherLog(size_t index) const
  {
    return ReadFile(m_folder / ("publish" + std::to_string(index) + ".log"));
  }

  void Withdraw(size_t index) { m_publishers.at(index)->Stop(); }

  // avahi-browse -rpt of the type: one line per report, resolved ones "=".
  std::string Browse(const std::string& type) const
  {
    std::string output;
    RunToolForOutput({"avahi-browse", "-rpt", type}, output, true);
    return output;
  }

  // A command run inside the link's network namespace.
  int RunInLink(std::vector<std::string> args) const
  {
    args.insert(args.begin(),
                {"nsenter", "--net=/proc/" + std::to_string(m_process.Pid()) + "/ns/net"});
    return RunTool(args, "", "", true);
  }

  std::string Path(const std::string& relative) const { return m_folder.Path(relative); }
  // For nsenter --net=: a process started there sees the link's addresses.
  std::string NetNamespace() const
  {
    return "/proc/" + std::to_string(m_process.Pid()) + "/ns/net";
  }

private:
  // libdbus reads the system bus address once in a process and keeps it, so
  // every link of the process puts its bus at the same place: this folder's
  // "state", emptied for each link. One link at a time.
  static const CTempFolder& BusFolder()
  {
    static const CTempFolder folder("pemtar-zeroconf-bus");
    return folder;
  }
  static std::filesystem::path State() { return BusFolder() / "state"; }

  size_t Spawn(const std::vector<std::string>& command)
  {
    auto process = std::make_unique<CServerProcess>();
    process->Spawn(command,
                   m_folder.Path("publish" + std::to_string(m_publishers.size()) + ".log"));
    m_publishers.push_back(std::move(process));
    return m_publishers.size() - 1;
  }

  CTempFolder m_folder;
  CServerProcess m_process;
  std::vector<std::unique_ptr<CServerProcess>> m_publishers;
  bool m_ready = false;
  std::string m_error;
};

} // namespace testsupport
