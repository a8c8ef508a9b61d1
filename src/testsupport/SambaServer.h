#pragma once

// A private Samba server for tests: smbd in the foreground on 127.0.0.1 and
// a free port, with its configuration, state, locks and password database
// in a folder of its own. It serves a guest share and a share for one user,
// whose password database entry the helper makes (and whose Unix account it
// adds when missing, which needs root: without root there is no server).
// One server per test process (Shared), gone with the object.

#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testsupport
{

class CSambaServer
{
public:
  CSambaServer() : m_folder("pemtar-samba")
  {
    if (!m_folder.IsValid() || geteuid() != 0 || !EnsureUnixUser(User()))
      return;
    for (const char* sub :
         {"guest", "user", "private", "state", "lock", "pid", "cache", "ncalrpc", "log"})
      std::filesystem::create_directories(m_folder / sub);
    if (!AddUser())
      return;
    for (int attempt = 0; attempt < 3 && !m_ready; ++attempt)
    {
      m_port = FreeLoopbackPort();
      WriteConfig();
      m_ready = Start();
    }
  }

  ~CSambaServer()
  {
    m_process.Stop();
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
  std::string Host() const { return "127.0.0.1"; }
  int Port() const { return m_port; }
  std::string User() const { return "pemtar-smb"; }
  std::string Password() const { return "share-secret-1"; }
  std::string GuestShare() const { return "guest"; }
  std::string UserShare() const { return "private"; }
  // Where the shares keep their files.
  std::filesystem::path GuestFolder() const { return m_folder / "guest"; }
  std::filesystem::path UserFolder() const { return m_folder / "user"; }
  // "smb://127.0.0.1:PORT/" followed by path.
  std::string Url(const std::string& path = "") const
  {
    return "smb://" + Host() + ":" + std::to_string(m_port) + "/" + path;
  }
  std::string ErrorLog() const { return ReadFile(m_folder / "smbd.out"); }

  // Stops the server; Start brings it back on the same port.
  void Stop()
  {
    m_process.Stop();
    StopHelpers();
    m_ready = false;
  }
  // Kills it and its workers at once, as a crash would.
  void Kill()
  {
    m_process.Kill();
    StopHelpers();
    m_ready = false;
  }
  bool Start()
  {
    if (!m_process.Spawn({Smbd(), "--foreground", "--no-process-group", "--debug-stdout",
                          "--debuglevel=1", "--configfile=" + Config()},
                         m_folder.Path("smbd.out")))
      return false;
    m_ready = m_process.WaitForPort(m_port);
    if (!m_ready)
      m_process.Stop();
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
    WriteFile(Config(), "[global]\n"
                        "  interfaces = lo\n"
                        "  bind interfaces only = yes\n"
                        "  smb ports = " +
                            std::to_string(m_port) +
                            "\n"
                            "  disable netbios = yes\n"
                            "  server role = standalone server\n"
                            "  map to guest = Bad User\n"
                            "  passdb backend = tdbsam:" +
                            root + "private/passdb.tdb\n  private dir = " + root +
                            "private\n  state directory = " + root +
                            "state\n  lock directory = " + root +
                            "lock\n  pid directory = " + root + "pid\n  cache directory = " + root +
                            "cache\n  ncalrpc dir = " + root + "ncalrpc\n  log file = " + root +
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
  CServerProcess m_process;
  int m_port = 0;
  bool m_ready = false;
};

} // namespace testsupport
