#pragma once

// The built program as the benchmarks start it: PEMTAR_BINARY names it
// unless the environment's PEMTAR_BINARY names another.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench
{

#ifdef PEMTAR_BINARY
inline std::string ProgramPath()
{
  if (const char* path = std::getenv("PEMTAR_BINARY"))
    return path;
  return PEMTAR_BINARY;
}
#endif

// Starts args[0] with exactly that environment, its standard input empty,
// its output to `out` and its errors dropped; the pid, or -1.
inline pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env,
                   const std::filesystem::path& out)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : env)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

} // namespace bench
