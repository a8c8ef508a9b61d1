#pragma once

// A private OpenSSH server for tests: sshd in the foreground on 127.0.0.1
// and a free port with a configuration, a host key and an authorised user
// key generated in a folder of its own. SFTP sessions start in Home(). The
// user key is offered through an ssh-agent of the helper's own, exported as
// SSH_AUTH_SOCK, so that no key of the account running the tests is used.
// Run as root, it also makes an account that logs in with a password. One
// server per test process (Shared), gone with the object.

#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testsupport
{

class CSshServer
{
public:
  CSshServer() : m_folder("pemtar-sshd")
  {
    if (!m_folder.IsValid() || !HaveTool("ssh-keygen"))
      return;
    // The password account must reach the served files.
    chmod(m_folder.Root().c_str(), 0755);
    std::filesystem::create_directories(m_folder / "home");
    chmod((m_folder / "home").c_str(), 0755);
    if (!MakeKey("host_key") || !MakeKey("user_key"))
      return;
    // Only the key account takes the key; the password account needs its password.
    const std::string authorized = "authorized_keys_" + KeyUser();
    std::filesystem::copy_file(m_folder / "user_key.pub", m_folder / authorized);
    chmod(m_folder.Path(authorized).c_str(), 0644);
    if (!StartAgent())
      return;
    if (geteuid() == 0)
    {
      // sshd insists on its privilege-separation folder.
      std::filesystem::create_directories("/run/sshd");
      m_passwordUser = EnsureUnixUser(PasswordUser()) && SetPassword();
    }
    for (int attempt = 0; attempt < 3 && !m_ready; ++attempt)
    {
      m_port = FreeLoopbackPort();
      WriteConfig();
      m_ready = Start();
    }
  }

  ~CSshServer()
  {
    m_server.Stop();
    m_agent.Stop();
    if (m_exported)
      unsetenv("SSH_AUTH_SOCK");
  }

  CSshServer(const CSshServer&) = delete;
  CSshServer& operator=(const CSshServer&) = delete;

  static CSshServer& Shared()
  {
    static CSshServer server;
    return server;
  }

  bool Running() const { return m_ready; }
  std::string Host() const { return "127.0.0.1"; }
  int Port() const { return m_port; }
  // The account whose key the server accepts: the one running the tests.
  std::string KeyUser() const { return CurrentUserName(); }
  // The password account; only when HasPasswordUser.
  bool HasPasswordUser() const { return m_passwordUser; }
  std::string PasswordUser() const { return "pemtar-sftp"; }
  std::string Password() const { return "sftp-secret-1"; }
  // The start folder of every session ("~").
  std::filesystem::path Home() const { return m_folder / "home"; }
  std::filesystem::path Folder() const { return m_folder.Root(); }
  std::string ErrorLog() const { return ReadFile(m_folder / "sshd.log"); }

  // "SHA256:..." of the host key.
  std::string HostKeyFingerprint() const
  {
    std::string output;
    if (RunToolForOutput({"ssh-keygen", "-l", "-E", "sha256", "-f", m_folder.Path("host_key.pub")},
                         output, true) != 0)
      return "";
    const size_t start = output.find("SHA256:");
    if (start == std::string::npos)
      return "";
    return output.substr(start, output.find(' ', start) - start);
  }

  // A new host key, served from the next start on.
  bool ReplaceHostKey()
  {
    std::filesystem::remove(m_folder / "host_key");
    std::filesystem::remove(m_folder / "host_key.pub");
    return MakeKey("host_key");
  }

  void Stop()
  {
    m_server.Stop();
    m_ready = false;
  }
  void Kill()
  {
    m_server.Kill();
    m_ready = false;
  }
  bool Start()
  {
    if (!m_server.Spawn({Sshd(), "-D", "-e", "-f", m_folder.Path("sshd_config")},
                        m_folder.Path("sshd.log")))
      return false;
    m_ready = m_server.WaitForPort(m_port);
    if (!m_ready)
      m_server.Stop();
    return m_ready;
  }

  // OpenSSH's sftp in batch mode with the user key, as KeyUser: its exit
  // code, with what it printed.
  int Sftp(const std::string& commands, std::string& output) const
  {
    const std::string batch = m_folder.Path("batch");
    WriteFile(batch, commands);
    return RunToolForOutput({"sftp", "-b", batch, "-P", std::to_string(m_port), "-i",
                             m_folder.Path("user_key"), "-o", "IdentitiesOnly=yes", "-o",
                             "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o",
                             "UserKnownHostsFile=/dev/null", KeyUser() + "@" + Host()},
                            output, true);
  }

private:
  static std::string Sshd()
  {
    return access("/usr/sbin/sshd", X_OK) == 0 ? "/usr/sbin/sshd" : "sshd";
  }

  bool MakeKey(const std::string& name) const
  {
    return RunTool({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "pemtar-test", "-f",
                    m_folder.Path(name)},
                   "", "", true) == 0;
  }

  bool StartAgent()
  {
    const std::string socket = m_folder.Path("agent.sock");
    if (!m_agent.Spawn({AgentBinary(), "-D", "-a", socket}, m_folder.Path("agent.log")))
      return false;
    for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setenv("SSH_AUTH_SOCK", socket.c_str(), 1);
    m_exported = true;
    return RunTool({"ssh-add", "-q", m_folder.Path("user_key")}, "", "", true) == 0;
  }

  static std::string AgentBinary()
  {
    return access("/usr/bin/ssh-agent", X_OK) == 0 ? "/usr/bin/ssh-agent" : "ssh-agent";
  }

  bool SetPassword() const
  {
    const std::string input = m_folder.Path("chpasswd.txt");
    WriteFile(input, PasswordUser() + ":" + Password() + "\n");
    return RunTool({"chpasswd"}, input, "", true) == 0;
  }

  void WriteConfig() const
  {
    const std::string root = m_folder.Folder();
    WriteFile(m_folder / "sshd_config", "ListenAddress 127.0.0.1\n"
                                        "Port " +
                                            std::to_string(m_port) + "\nHostKey " + root +
                                            "host_key\nPidFile " + root +
                                            "sshd.pid\nAuthorizedKeysFile " + root +
                                            "authorized_keys_%u\n"
                                            "StrictModes no\n"
                                            "UsePAM no\n"
                                            "PasswordAuthentication yes\n"
                                            "KbdInteractiveAuthentication no\n"
                                            "PermitRootLogin yes\n"
                                            "Subsystem sftp internal-sftp -d " +
                                            root + "home\n");
  }

  CTempFolder m_folder;
  CServerProcess m_agent;
  CServerProcess m_server;
  int m_port = 0;
  bool m_ready = false;
  bool m_passwordUser = false;
  bool m_exported = false;
};

} // namespace testsupport
