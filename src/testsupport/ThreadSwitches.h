#pragma once

// How often this process's threads of one name went to sleep: each wait
// that blocks is one voluntary switch, so a thread that sleeps until
// something happens keeps its count while nothing does.

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport
{

// The voluntary switches of the threads of that name, summed; -1 without
// one. asleep, when given, tells whether each of them is in a wait now.
inline long ThreadSwitches(const std::string& name, bool* asleep = nullptr)
{
  long total = -1;
  if (asleep != nullptr)
    *asleep = true;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec))
  {
    std::ifstream comm(task.path() / "comm");
    std::string taskName;
    if (!std::getline(comm, taskName) || taskName != name)
      continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
    {
      if (line.rfind("State:", 0) == 0 && asleep != nullptr)
      {
        const size_t state = line.find_first_not_of(" \t", 6);
        if (state == std::string::npos || line[state] != 'S')
          *asleep = false;
      }
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        total = (total < 0 ? 0 : total) + std::stol(line.substr(24));
    }
  }
  return total;
}

} // namespace testsupport
