#pragma once

// A Windows network for tests of NetBIOS browsing: a bridge in the test's
// own network namespace (10.77.0.1/24), and each server (CSambaServer, nmbd
// beside smbd) on a host of its own, a network namespace linked to the
// bridge by a veth pair. The browse broadcasts reach the servers and the
// test's namespace and nothing else; the program started by the test is a
// client on the bridge. Needs root; gone with the object.

#include "testsupport/SambaServer.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{

class CSambaNetwork
{
public:
  static constexpr const char* Bridge = "smbbr0";

  CSambaNetwork() : m_folder("pemtar-sambanet") {}
  CSambaNetwork(const CSambaNetwork&) = delete;
  CSambaNetwork& operator=(const CSambaNetwork&) = delete;
  ~CSambaNetwork()
  {
    m_servers.clear();
    for (const std::unique_ptr<CServerProcess>& host : m_hosts)
      host->Kill();
    if (m_bridged)
      RunTool({"ip", "link", "del", Bridge});
  }

  // Puts a server on a host of its own: empty once it runs, else the step
  // that failed. host's namespace and address are filled here.
  std::string AddServer(SambaHost host)
  {
    if (geteuid() != 0)
      return NeedsRoot;
    if (!m_folder.IsValid())
      return "no folder";
    if (!m_bridged)
    {
      for (const std::vector<std::string>& command :
           {std::vector<std::string>{"ip", "link", "add", Bridge, "type", "bridge"},
            {"ip", "addr", "add", "10.77.0.1/24", "dev", Bridge},
            {"ip", "link", "set", Bridge, "up"}})
      {
        if (RunTool(command) != 0)
          return "failed: " + Joined(command);
      }
      m_bridged = true;
    }
    const size_t index = m_hosts.size();
    auto process = std::make_unique<CServerProcess>();
    if (!process->Spawn({"/usr/bin/unshare", "--net", "/usr/bin/sleep", "infinity"},
                        m_folder.Path("host" + std::to_string(index) + ".out")))
      return "no host";
    CServerProcess& hostProcess = *process;
    m_hosts.push_back(std::move(process));
    host.netns = "/proc/" + std::to_string(hostProcess.Pid()) + "/ns/net";
    if (!WaitForOwnNamespace(host.netns))
      return "no network namespace for " + host.name;
    host.address = "10.77.0." + std::to_string(index + 2);
    const std::string link = "smbv" + std::to_string(index);
    const std::vector<std::string> inHost = {"nsenter", "--net=" + host.netns};
    for (std::vector<std::string> command :
         {std::vector<std::string>{"ip", "link", "add", link, "type", "veth", "peer", "name",
                                   "eth0", "netns", std::to_string(hostProcess.Pid())},
          {"ip", "link", "set", link, "master", Bridge, "up"},
          {"@", "ip", "link", "set", "lo", "up"},
          {"@", "ip", "addr", "add", host.address + "/24", "dev", "eth0"},
          {"@", "ip", "link", "set", "eth0", "up"}})
    {
      if (command[0] == "@")
      {
        command.erase(command.begin());
        command.insert(command.begin(), inHost.begin(), inHost.end());
      }
      if (RunTool(command) != 0)
        return "failed: " + Joined(command);
    }
    auto server = std::make_unique<CSambaServer>(host);
    if (!server->Running())
      return "no server " + host.name + ": " + server->ErrorLog();
    m_servers.push_back(std::move(server));
    return "";
  }

  static constexpr const char* NeedsRoot = "needs root, for network namespaces";

  CSambaServer& Server(size_t index) { return *m_servers.at(index); }

  // A client's smb.conf that keeps its state in the test's folder and caches
  // no name: a name looked up before its server had it would otherwise stay
  // unknown for minutes. libsmbclient reads it from $HOME/.smb/smb.conf.
  std::string ClientConfig(const std::string& workgroup) const
  {
    const std::string state = m_folder.Path("client");
    std::filesystem::create_directories(state);
    return "[global]\n  workgroup = " + workgroup + "\n  name cache timeout = 0\n" +
           "  cache directory = " + state + "\n  lock directory = " + state +
           "\n  state directory = " + state + "\n  private dir = " + state + "\n";
  }

  // smbclient as a client of the network with that configuration, anonymous:
  // its exit code, with what it printed.
  int Client(const std::string& workgroup, const std::vector<std::string>& arguments,
             std::string& output) const
  {
    const std::string config = m_folder.Path("client.conf");
    WriteFile(config, ClientConfig(workgroup));
    std::vector<std::string> args = {"smbclient", "--no-pass", "--configfile=" + config};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return RunToolForOutput(args, output, true);
  }

  std::string Logs() const
  {
    std::string logs;
    for (const std::unique_ptr<CSambaServer>& server : m_servers)
      logs += server->ErrorLog();
    return logs;
  }

private:
  static std::string Joined(const std::vector<std::string>& words)
  {
    std::string text;
    for (const std::string& word : words)
      text += (text.empty() ? "" : " ") + word;
    return text;
  }

  // unshare has made the namespace once its link differs from ours.
  static bool WaitForOwnNamespace(const std::string& netns)
  {
    const std::string own = std::filesystem::read_symlink("/proc/thread-self/ns/net").string();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
      std::error_code error;
      const std::string theirs = std::filesystem::read_symlink(netns, error).string();
      if (!error && !theirs.empty() && theirs != own)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  CTempFolder m_folder;
  bool m_bridged = false;
  std::vector<std::unique_ptr<CServerProcess>> m_hosts;
  std::vector<std::unique_ptr<CSambaServer>> m_servers;
};

} // namespace testsupport
