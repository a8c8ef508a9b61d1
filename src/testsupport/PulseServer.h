/*
 * Starts a sound server in a temporary folder, polls its Unix socket until a connection succeeds,
 * and only then points PULSE_SERVER at it. The variable belongs to the whole process, and the
 * recorder hands its environment on to parec. A recorder therefore has to be created while a
 * running server object exists.
 */
#pragma once

// A private PulseAudio server (tools/pulse-server) with one float 48 kHz
// stereo null sink, "pemtar_null", reached through PULSE_SERVER for the
// life of the object; its monitor records what the sink plays (parec).

#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
    // Copied, because the later setenv may invalidate the pointer from getenv.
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
    // Asked once more, since the loop also ends at the deadline: a socket that came up during the
    // last sleep still counts.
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
    // One byte less than the array is copied, so the zeroed address keeps its terminator; a longer
    // path is cut and does not connect.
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

// parec on the null sink's monitor, raw float to a file, until stopped.
class CPulseRecorder
{
public:
  explicit CPulseRecorder(const std::string& path)
  {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {
        "parec",        "-d",           "pemtar_null.monitor", "--format=float32le",
        "--rate=48000", "--channels=2", "--latency-msec=20"};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // null pointer ends the list.
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    // posix_spawnp returns an error number and may leave the pid undefined on failure, so it is
    // set back to -1.
    if (posix_spawnp(&m_pid, "parec", &actions, nullptr, argv.data(), environ) != 0)
      m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~CPulseRecorder() { Stop(); }
  void Stop()
  {
    // Makes a second Stop harmless, such as the destructor's after an explicit one, and keeps -1
    // away from kill, where it would mean every process that may be signalled.
    if (m_pid <= 0)
      return;
    kill(m_pid, SIGTERM);
    int status = 0;
    // Waiting reaps the child, and parec has finished writing once Stop returns.
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }
  bool Running() const { return m_pid > 0; }

private:
  pid_t m_pid = -1;
};

} // namespace testsupport
