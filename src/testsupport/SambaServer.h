#pragma once

// A private Samba server for tests: smbd in the foreground on 127.0.0.1 and
// a free port, with its configuration, state, locks and password database
// in a folder of its own. It serves a guest share and a share for one user,
// whose password database entry the helper makes (and whose Unix account it
// adds when missing, which needs root: without root there is no server).
// One server per test process (Shared), gone with the object. Given a
// SambaHost it is instead a server of a Windows network: nmbd beside smbd,
// at the standard ports, in a network namespace of its own.

#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport
{

// Where a server of a Windows network runs, and what it is there.
struct SambaHost
{
  // The network namespace (as nsenter --net= takes it) and the address of
  // the server's one link in it, besides loopback.
  std::string netns;
  std::string address;
  std::string workgroup;
  std::string name;
  // Wins the workgroup's browse election at once.
  bool master = false;
  // Lists its shares only to a user who logs in.
  bool loginForShares = false;
};

class CSambaServer
{
public:
  CSambaServer() : m_folder("pemtar-samba") { Prepare(); }
  explicit CSambaServer(SambaHost host) : m_folder("pemtar-samba"), m_host(std::move(host))
  {
    Prepare();
  }

  ~CSambaServer()
  {
    m_process.Stop();
    m_nmbd.Stop();
    StopHelpers();
  }

  CSambaServer(const CSambaServer&) = delete;
  CSambaServer& operator=(const CSambaServer&) = delete;

  static CSambaServer& Shared()
  {
    static CSambaServer server;
    return server;
  }

  bool Running() const { return m_ready; }
  std::string Host() const { return InNetwork() ? m_host.address : "127.0.0.1"; }
  int Port() const { return m_port; }
  std::string User() const { return "pemtar-smb"; }
  std::string Password() const { return "share-secret-1"; }
  std::string GuestShare() const { return "guest"; }
  std::string UserShare() const { return "private"; }
  // Where the shares keep their files.
  std::filesystem::path GuestFolder() const { return m_folder / "guest"; }
  std::filesystem::path UserFolder() const { return m_folder / "user"; }
  // "smb://127.0.0.1:PORT/" followed by path; in a network "smb://NAME/".
  std::string Url(const std::string& path = "") const
  {
    if (InNetwork())
      return "smb://" + m_host.name + "/" + path;
    return "smb://" + Host() + ":" + std::to_string(m_port) + "/" + path;
  }
  std::string ErrorLog() const
  {
    return ReadFile(m_folder / "smbd.out") + ReadFile(m_folder / "nmbd.out");
  }

  // Stops the server; Start brings it back on the same port.
  void Stop()
  {
    m_process.Stop();
    m_nmbd.Stop();
    StopHelpers();
    m_ready = false;
  }
  // Stops it answering with its connections left open (SIGSTOP), as a NAS
  // that hangs or a link that drops every packet leaves them; Thaw lets it
  // answer again.
  void Freeze() { m_process.Freeze(); }
  void Thaw() { m_process.Thaw(); }
  // Kills it and its workers at once, as a crash would.
  void Kill()
  {
    m_process.Kill();
    m_nmbd.Kill();
    StopHelpers();
    m_ready = false;
  }
  bool Start()
  {
    if (!Spawn(m_process, Smbd(), "smbd.out") ||
        (InNetwork() && !Spawn(m_nmbd, "/usr/sbin/nmbd", "nmbd.out")))
      return false;
    m_ready = m_process.WaitForPort(m_port, std::chrono::seconds(30), Host()) &&
              (!InNetwork() || WaitForName());
    if (!m_ready)
      Stop();
    return m_ready;
  }

  // The smbclient tool against this server, anonymous unless credentials
  // ("user%password") are given: its exit code, with what it printed.
  int Client(const std::vector<std::string>& arguments, std::string& output,
             const std::string& credentials = "") const
  {
    std::vector<std::string> args = {"smbclient", "--port=" + std::to_string(m_port)};
    if (credentials.empty())
      args.push_back("--no-pass");
    else
      args.push_back("--user=" + credentials);
    for (const std::string& argument : arguments)
      args.push_back(argument);
    return RunToolForOutput(args, output, true);
  }

private:
  bool InNetwork() const { return !m_host.netns.empty(); }

  void Prepare()
  {
    if (!m_folder.IsValid() || geteuid() != 0 || !EnsureUnixUser(User()))
      return;
    for (const char* sub :
         {"guest", "user", "private", "state", "lock", "pid", "cache", "ncalrpc", "nmbd", "log"})
      std::filesystem::create_directories(m_folder / sub);
    if (!AddUser())
      return;
    if (InNetwork())
    {
      // smbd reads the browse list as the guest who asks for it.
      std::filesystem::permissions(m_folder.Root(), std::filesystem::perms::owner_all |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::group_exec |
                                                        std::filesystem::perms::others_read |
                                                        std::filesystem::perms::others_exec);
    }
    // The browse lists and name look-ups know no port but the standard one.
    for (int attempt = 0; attempt < (InNetwork() ? 1 : 3) && !m_ready; ++attempt)
    {
      m_port = InNetwork() ? 445 : FreeLoopbackPort();
      WriteConfig();
      m_ready = Start();
    }
  }

  // nmbd answers for the server's name once it registered it on its link.
  bool WaitForName() const
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline)
    {
      if (RunTool({"/usr/bin/nsenter", "--net=" + m_host.netns, "nmblookup",
                   "--configfile=" + Config(), "-U", m_host.address, m_host.name}) == 0)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  bool Spawn(CServerProcess& process, const std::string& daemon, const std::string& log) const
  {
    std::vector<std::string> args = {
        daemon,           "--foreground",   "--no-process-group",
        "--debug-stdout", "--debuglevel=1", "--configfile=" + Config()};
    if (InNetwork())
      args.insert(args.begin(), {"/usr/bin/nsenter", "--net=" + m_host.netns});
    return process.Spawn(args, m_folder.Path(log));
  }

  // smbd starts its RPC helpers on demand, and they make sessions of their
  // own: they would outlive the server. They are known by its configuration.
  void StopHelpers() const
  {
    const std::string mark = "--configfile=" + Config();
    for (const pid_t pid : ProcessIds())
    {
      std::string line = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
      for (char& c : line)
        c = c == '\0' ? ' ' : c;
      if (line.find(mark + " ") != std::string::npos)
        kill(pid, SIGKILL);
    }
  }

  static std::string Smbd()
  {
    return access("/usr/sbin/smbd", X_OK) == 0 ? "/usr/sbin/smbd" : "smbd";
  }

  std::string Config() const { return m_folder.Path("smb.conf"); }

  void WriteConfig() const
  {
    const std::string root = m_folder.Folder();
    const std::string owner = CurrentUserName();
    WriteFile(Config(), "[global]\n" + NetworkConfig() +
                            "  server role = standalone server\n"
                            "  map to guest = Bad User\n"
                            "  passdb backend = tdbsam:" +
                            root + "private/passdb.tdb\n  private dir = " + root +
                            "private\n  state directory = " + root + "state\n  lock directory = " +
                            root + "lock\n  pid directory = " + root +
                            "pid\n  cache directory = " + root + "cache\n  ncalrpc dir = " + root +
                            // nmbd's packet socket, else one path for every server.
                            "ncalrpc\n  nmbd:socket dir = " + root + "nmbd\n  log file = " + root +
                            "log/log.%m\n"
                            "  load printers = no\n"
                            "  printing = bsd\n"
                            "  printcap name = /dev/null\n"
                            "  disable spoolss = yes\n"
                            "[" +
                            GuestShare() + "]\n  path = " + root +
                            "guest\n"
                            "  guest ok = yes\n"
                            "  read only = no\n"
                            "  force user = " +
                            owner +
                            "\n"
                            // An administrative share, as servers keep them.
                            "[backup$]\n  path = " +
                            root +
                            "guest\n"
                            "  guest ok = yes\n"
                            "  read only = yes\n"
                            "[" +
                            UserShare() + "]\n  path = " + root +
                            "user\n"
                            "  valid users = " +
                            User() +
                            "\n"
                            "  read only = no\n"
                            "  force user = " +
                            owner + "\n");
  }

  std::string NetworkConfig() const
  {
    if (!InNetwork())
      return "  interfaces = lo\n  bind interfaces only = yes\n  smb ports = " +
             std::to_string(m_port) + "\n  disable netbios = yes\n";
    std::string config = "  interfaces = " + m_host.address +
                         "/24\n  bind interfaces only = yes\n  workgroup = " + m_host.workgroup +
                         "\n  netbios name = " + m_host.name +
                         "\n"
                         // The browse lists travel over SMB1 only.
                         "  server min protocol = NT1\n";
    config += m_host.master ? "  local master = yes\n  preferred master = yes\n  os level = 65\n"
                            : "  local master = no\n";
    if (m_host.loginForShares)
      config += "  restrict anonymous = 2\n";
    return config;
  }

  bool AddUser() const
  {
    WriteConfigStub();
    const std::string input = m_folder.Path("password.txt");
    WriteFile(input, Password() + "\n" + Password() + "\n");
    return RunTool({"smbpasswd", "-c", Config(), "-a", "-s", User()}, input, "", true) == 0;
  }

  // smbpasswd reads the password database's place from the configuration.
  void WriteConfigStub() const
  {
    const std::string root = m_folder.Folder();
    WriteFile(Config(), "[global]\n  passdb backend = tdbsam:" + root +
                            "private/passdb.tdb\n  private dir = " + root +
                            "private\n  state directory = " + root + "state\n  lock directory = " +
                            root + "lock\n  pid directory = " + root +
                            "pid\n  cache directory = " + root + "cache\n");
  }

  CTempFolder m_folder;
  SambaHost m_host;
  CServerProcess m_process;
  CServerProcess m_nmbd;
  int m_port = 0;
  bool m_ready = false;
};

} // namespace testsupport
