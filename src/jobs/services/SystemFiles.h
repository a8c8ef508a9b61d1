#pragma once

// Readers of the small text files under /proc, /sys and /etc. Private to the
// jobs subsystem.

#include <optional>
#include <string>
#include <vector>

namespace JOBS
{
// The whole file; nothing when it cannot be read.
std::optional<std::string> ReadSystemFile(const std::string& path);
// The first line without its line end; nothing when unreadable.
std::optional<std::string> ReadSystemLine(const std::string& path);
// Counts the CPUs of a kernel CPU list such as "0-3,8,10-11"; 0 when malformed.
int CountCpuList(const std::string& list);
// The value of KEY=value in an os-release file, with shell quoting removed.
std::string OsReleaseValue(const std::string& content, const std::string& key);
} // namespace JOBS

struct SystemRoots;

namespace JOBS
{
// The charge in percent of the first battery under power_supply; 0 when the
// machine has none or it tells no level, as the power layer reports it.
int ReadBatteryLevel(const SystemRoots& roots);
} // namespace JOBS
