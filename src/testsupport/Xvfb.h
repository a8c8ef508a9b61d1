/*
 * Starts the server as a child process, learns its display number through a pipe, and then tries
 * its socket until a connection succeeds. The display text is set only after that, so Running()
 * stays false through every failed start. Export() lends the display to this process's
 * environment, and Stop() puts the old value back before it ends the child. The process id marks
 * whether there is a child to stop, which lets Stop() serve the destructor, a failed start and
 * repeated calls alike.
 */
#pragma once

// A private X server for tests: Xvfb on a display number it picks itself,
// ready for connections once the constructor returns, gone after the
// destructor. Tools started by the test find it through Display().

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{

class CXvfb
{
public:
  // Does not report failure itself: ask Running() afterwards. The limit covers both the wait for
  // the number and the connection attempts.
  explicit CXvfb(const std::string& screen = "1920x1080x24",
                 std::chrono::milliseconds startLimit = std::chrono::seconds(30))
  {
    Start(screen, startLimit);
  }

  ~CXvfb() { Stop(); }

  // A copy would hold the same process id, and both destructors would stop the one server.
  CXvfb(const CXvfb&) = delete;
  CXvfb& operator=(const CXvfb&) = delete;

  bool Running() const { return m_pid > 0 && !m_display.empty(); }

  // ":N", empty when the server did not start.
  const std::string& Display() const { return m_display; }
  int Number() const { return m_number; }

  // Points DISPLAY of this process at the server (for libraries that read
  // it) until the server stops; then the previous value is back.
  void Export()
  {
    if (!Running())
      return;
    // Saved on the first call only; a second one would otherwise record the server's own display
    // as the previous value.
    if (!m_exported)
    {
      const char* previous = std::getenv("DISPLAY");
      m_hadDisplay = previous != nullptr;
      // Copied into a string, since the setenv below may invalidate the pointer from getenv.
      m_previousDisplay = previous != nullptr ? previous : "";
      m_exported = true;
    }
    setenv("DISPLAY", m_display.c_str(), 1);
  }

  void Stop()
  {
    if (m_exported)
    {
      if (m_hadDisplay)
        setenv("DISPLAY", m_previousDisplay.c_str(), 1);
      else
        unsetenv("DISPLAY");
      m_exported = false;
    }
    if (m_pid <= 0)
      return;
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // Zero means the child is still running. Waiting for it also reaps it, so no zombie stays
    // behind; after ten seconds it is killed outright.
    while (waitpid(m_pid, &status, WNOHANG) == 0)
    {
      if (std::chrono::steady_clock::now() > deadline)
      {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = -1;
    m_display.clear();
    m_number = -1;
  }

private:
  void Start(const std::string& screen, std::chrono::milliseconds startLimit)
  {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      return;
    // The server writes its display number to this descriptor once it accepts
    // connections, so no free number has to be guessed.
    const int childFd = fds[1] == 9 ? 8 : 9;
    const std::string childFdText = std::to_string(childFd);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipe ends are close-on-exec, but the duplicate is not, so it alone reaches the server.
    // The target number always differs from fds[1], 8 being taken when the pipe already got 9, so
    // a real duplicate is made.
    posix_spawn_file_actions_adddup2(&actions, fds[1], childFd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> args = {"Xvfb",      "-displayfd", childFdText,  "-screen",
                                     "0",         screen,       "+extension", "RANDR",
                                     "-nolisten", "tcp",        "-noreset"};
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With our write end closed, a server that exits early ends the read below with 0 instead of
    // leaving it to wait out the limit.
    close(fds[1]);
    if (spawned != 0)
    {
      close(fds[0]);
      return;
    }
    // Set before the wait, so that Stop() can end the child if the start fails from here on.
    m_pid = pid;

    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    // The number may arrive in pieces; the newline tells that it is whole.
    while (text.find('\n') == std::string::npos)
    {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        break;
      pollfd p{fds[0], POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      // A signal only interrupts the wait; the next round works out the time left anew.
      if (ready < 0 && errno == EINTR)
        continue;
      if (ready <= 0)
        break;
      char buffer[32];
      const ssize_t got = read(fds[0], buffer, sizeof(buffer));
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0)
        break;
      text.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);

    int number = -1;
    try
    {
      // Throws on empty text, as after a timeout or an early exit; "12\n" gives 12, as parsing
      // ends at the newline.
      number = std::stoi(text);
    }
    catch (...)
    {
      number = -1;
    }
    if (number < 0 || !AcceptsConnections(number, deadline))
    {
      Stop();
      return;
    }
    m_number = number;
    m_display = ":" + std::to_string(number);
  }

  // Tries at least once, even when the deadline has already passed, then every 10 ms.
  static bool AcceptsConnections(int number, std::chrono::steady_clock::time_point deadline)
  {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    do
    {
      const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (s < 0)
        return false;
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // The address was zeroed, so leaving out the last byte keeps the path terminated.
      path.copy(address.sun_path, sizeof(address.sun_path) - 1);
      const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&address),
                                     sizeof(address)) == 0;
      close(s);
      if (connected)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  pid_t m_pid = -1;
  int m_number = -1;
  std::string m_display;
  bool m_exported = false;
  // Tells a DISPLAY that was unset from one that was set but empty.
  bool m_hadDisplay = false;
  std::string m_previousDisplay;
};

} // namespace testsupport
