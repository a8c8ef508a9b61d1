#pragma once

// What the private test servers share: a free loopback port, a child in a
// process group of its own (so that it and its workers stop together, and a
// crashed test leaves none behind), waiting for a port to accept, and the
// Unix accounts that tests log in with.

#include "testsupport/LoopbackListener.h"

#include "testsupport/ToolRunner.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport
{

// The ids of the processes running now.
inline std::vector<pid_t> ProcessIds()
{
  std::vector<pid_t> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc"))
  {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
      ids.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return ids;
}

inline bool PortAccepts(const std::string& host, int port)
{
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
    return false;
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0)
    return false;
  const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) ==
                         0;
  close(s);
  return connected;
}

inline bool LoopbackPortAccepts(int port)
{
  return PortAccepts("127.0.0.1", port);
}

inline std::string CurrentUserName()
{
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr ? entry->pw_name : "";
}

// A local account without a login shell, made when missing; only root can.
// Test processes run in parallel and may race to make it: whoever wins,
// the account is there afterwards.
inline bool EnsureUnixUser(const std::string& name)
{
  for (int attempt = 0; attempt < 20; ++attempt)
  {
    if (getpwnam(name.c_str()) != nullptr)
      return true;
    if (geteuid() != 0)
      return false;
    RunTool({"useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", name}, "", "", true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return getpwnam(name.c_str()) != nullptr;
}

// A started server process: its own process group, killed with the test.
class CServerProcess
{
public:
  CServerProcess() = default;
  ~CServerProcess() { Stop(); }
  CServerProcess(const CServerProcess&) = delete;
  CServerProcess& operator=(const CServerProcess&) = delete;

  // Output goes to logPath; environment entries ("NAME=value") are added.
  bool Spawn(const std::vector<std::string>& args, const std::string& logPath,
             const std::vector<std::string>& environment = {})
  {
    Stop();
    std::vector<char*> argv;
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** entry = environ; *entry != nullptr; ++entry)
      envText.emplace_back(*entry);
    for (const std::string& entry : environment)
      envText.push_back(entry);
    std::vector<char*> envp;
    for (std::string& entry : envText)
      envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
      return false;
    if (pid == 0)
    {
      // Only async-signal-safe calls until exec.
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent)
        _exit(127);
      const int null = open("/dev/null", O_RDONLY);
      const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (null >= 0)
        dup2(null, STDIN_FILENO);
      if (log >= 0)
      {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    setpgid(pid, pid);
    m_pid = pid;
    return true;
  }

  bool Running() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }

  // True once the port accepts, false when the process ended first or the
  // time ran out.
  bool WaitForPort(int port, std::chrono::seconds limit = std::chrono::seconds(30),
                   const std::string& host = "127.0.0.1")
  {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
      int status = 0;
      if (m_pid <= 0 || waitpid(m_pid, &status, WNOHANG) == m_pid)
      {
        m_pid = -1;
        return false;
      }
      if (PortAccepts(host, port))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // SIGKILL to the server and every process it started (also those that
  // left its group, as sshd's connections do): it dies mid-sentence.
  void Kill()
  {
    SignalTree(SIGKILL);
    Signal(SIGKILL);
  }

  void Stop() { Signal(SIGTERM); }

  // SIGSTOP to the server and every process it started: it keeps its
  // connections (and takes new ones into its backlog) and answers nothing,
  // as a machine that hangs. Thaw lets it go on.
  void Freeze() { SignalTree(SIGSTOP); }
  void Thaw() { SignalTree(SIGCONT); }

  // The signal to root (above 0) and every process it started, of
  // whatever group.
  static void SignalTreeOf(pid_t root, int signal)
  {
    if (root <= 0)
      return;
    const std::vector<pid_t> descendants = DescendantsOf(root);
    kill(root, signal);
    for (const pid_t pid : descendants)
      kill(pid, signal);
  }

private:
  static pid_t ParentOf(pid_t pid)
  {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
      return -1;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
  }

  static std::vector<pid_t> DescendantsOf(pid_t root)
  {
    std::vector<pid_t> found = {root};
    std::vector<std::pair<pid_t, pid_t>> all;
    for (const pid_t pid : ProcessIds())
      all.emplace_back(pid, ParentOf(pid));
    for (size_t i = 0; i < found.size(); ++i)
    {
      for (const auto& [pid, parent] : all)
      {
        if (parent == found[i])
          found.push_back(pid);
      }
    }
    found.erase(found.begin());
    return found;
  }

  void SignalTree(int signal)
  {
    if (m_pid <= 0)
      return;
    SignalTreeOf(m_pid, signal);
    kill(-m_pid, signal);
  }

  void Signal(int signal)
  {
    if (m_pid <= 0)
      return;
    kill(-m_pid, signal);
    // A frozen server takes the signal only once it runs again.
    SignalTree(SIGCONT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0)
    {
      if (std::chrono::steady_clock::now() > deadline)
      {
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Workers of the group may outlive their parent for a moment.
    kill(-m_pid, SIGKILL);
    m_pid = -1;
  }

  pid_t m_pid = -1;
};

} // namespace testsupport
