#pragma once

// Runs Debian command-line tools from tests: an argument vector, no shell,
// files for the standard streams and a hard time limit.

#include "testsupport/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{

inline bool HaveTool(const std::string& name)
{
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size())
  {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) /
                                            name;
    if (access(candidate.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

namespace detail
{
inline int RunTool(const std::vector<std::string>& args, const std::string& stdinPath,
                   const std::string& stdoutPath, bool discardErrors,
                   std::chrono::milliseconds timeLimit, bool stacksOnTimeout);
} // namespace detail

// Every thread's stack of the running process pid, as gdb prints them; empty
// without gdb or when it cannot attach.
inline std::string ThreadStacks(pid_t pid)
{
  if (pid <= 0 || !HaveTool("gdb"))
    return "";
  const CTempFolder scratch("pemtar-stacks");
  if (!scratch.IsValid())
    return "";
  const std::string out = scratch.Path("stacks");
  detail::RunTool({"gdb", "-p", std::to_string(pid), "-batch", "-nx", "-ex", "thread apply all bt"},
                  "", out, true, std::chrono::seconds(120), false);
  return ReadFile(out);
}

// The tool's exit code; -1 when it could not start, was killed or ran out of
// time. An empty stdinPath reads /dev/null and an empty stdoutPath writes
// there; the tool's errors go to the test's own unless discarded. A tool
// killed for its time prints its threads' stacks into the test's errors
// first: what it hung on.
inline int RunTool(const std::vector<std::string>& args, const std::string& stdinPath = "",
                   const std::string& stdoutPath = "", bool discardErrors = false,
                   std::chrono::milliseconds timeLimit = std::chrono::seconds(20))
{
  return detail::RunTool(args, stdinPath, stdoutPath, discardErrors, timeLimit, true);
}

inline int detail::RunTool(const std::vector<std::string>& args, const std::string& stdinPath,
                           const std::string& stdoutPath, bool discardErrors,
                           std::chrono::milliseconds timeLimit, bool stacksOnTimeout)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, STDIN_FILENO, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                   stdoutPath.empty() ? "/dev/null" : stdoutPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (discardErrors)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return -1;

  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  int status = 0;
  while (true)
  {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid)
      break;
    if (done < 0)
      return -1;
    if (std::chrono::steady_clock::now() > deadline)
    {
      if (stacksOnTimeout)
      {
        std::string command;
        for (const std::string& arg : args)
          command += (command.empty() ? "" : " ") + arg;
        const std::string stacks = ThreadStacks(pid);
        std::fprintf(stderr, "--- ran out of its %lld ms: %s\n--- its threads ---\n%s\n",
                     static_cast<long long>(timeLimit.count()), command.c_str(),
                     stacks.empty() ? "(none: gdb is missing, could not attach or ran out of time)"
                                    : stacks.c_str());
        std::fflush(stderr);
      }
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// As RunTool, with what the tool printed in output.
inline int RunToolForOutput(const std::vector<std::string>& args, std::string& output,
                            bool discardErrors = false)
{
  output.clear();
  const CTempFolder scratch("pemtar-tool");
  if (!scratch.IsValid())
    return -1;
  const std::string outputPath = scratch.Path("stdout");
  const int exitCode = RunTool(args, "", outputPath, discardErrors);
  output = ReadFile(outputPath);
  return exitCode;
}

// What the sqlite3 tool prints for the statement on the database file
// (fields split by "|", no last newline); it waits for the program's locks.
inline std::string SqliteOutput(const std::string& database, const std::string& statement)
{
  std::string out;
  RunToolForOutput({"sqlite3", "-cmd", ".timeout 5000", database, statement}, out, true);
  while (!out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

} // namespace testsupport
