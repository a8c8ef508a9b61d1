// Idle at Home: the media center settled on Home against a bare SDL2 + GLES
// program that shows one full-screen picture and waits for events, both on
// one private 1920x1080 X server in the same run. For each over the same
// span: processor use of the whole process, wake-ups of its main thread
// (voluntary context switches) and resident memory.
//
// The bare program is bench_idle_bare beside this binary, linked to SDL2
// and GLES only, so that its resident memory holds no library the media
// center loads besides those. PEMTAR_BINARY names the program when it is
// not ../pemtar beside this binary's folder.

#include <benchmark/benchmark.h>

#if __has_include(<SDL.h>) && __has_include(<GLES3/gl3.h>)

#include "testsupport/TempFolder.h"
#include "testsupport/Xvfb.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
constexpr auto Span = std::chrono::seconds(10);
// Home's opening fades, late textures and start-up jobs are over by then.
constexpr auto Settle = std::chrono::seconds(12);

std::string SelfPath()
{
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

std::string BarePath()
{
  return (fs::path(SelfPath()).parent_path() / "bench_idle_bare").string();
}

std::string ProgramPath()
{
  if (const char* path = std::getenv("PEMTAR_BINARY"))
    return path;
#ifdef PEMTAR_BINARY
  return PEMTAR_BINARY;
#else
  return (fs::path(SelfPath()).parent_path() / "../pemtar").lexically_normal().string();
#endif
}

pid_t Spawn(const std::string& program, const std::vector<std::string>& env, const fs::path& out)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  std::vector<std::string> copy = env;
  std::vector<char*> envp;
  for (std::string& entry : copy)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool WaitForText(const fs::path& file, const std::string& text)
{
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(60))
  {
    if (testsupport::ReadFile(file).find(text) != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void End(pid_t pid, int signal)
{
  if (pid <= 0)
    return;
  kill(pid, signal);
  waitpid(pid, nullptr, 0);
}

// The value of a "Name:" line of /proc/<pid>/status; -1 when missing.
double StatusValue(pid_t pid, const std::string& name)
{
  std::istringstream status(testsupport::ReadFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(name + ":", 0) == 0)
      return std::stod(line.substr(name.size() + 1));
  return -1.0;
}

// User and system CPU of the whole process, in seconds.
double ProcessCpuSeconds(pid_t pid)
{
  const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');
  if (name == std::string::npos)
    return -1.0;
  std::istringstream fields(stat.substr(name + 2));
  std::string field;
  unsigned long long ticks = 0;
  // From the state (field 3) on: utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14)
      ticks += std::stoull(field);
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Idle
{
  double cpuPercent = -1.0;
  double wakeupsPerSecond = -1.0;
  double rssMegabytes = -1.0;
};

// The process over Span, once it has settled.
Idle Measure(pid_t pid)
{
  std::this_thread::sleep_for(Settle);
  Idle idle;
  const double cpu = ProcessCpuSeconds(pid);
  // The main thread's own line: the task the process is named by.
  const double switches = StatusValue(pid, "voluntary_ctxt_switches");
  const auto start = Clock::now();
  std::this_thread::sleep_for(Span);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  if (cpu < 0 || switches < 0)
    return idle;
  idle.cpuPercent = 100.0 * (ProcessCpuSeconds(pid) - cpu) / wall;
  idle.wakeupsPerSecond = (StatusValue(pid, "voluntary_ctxt_switches") - switches) / wall;
  idle.rssMegabytes = StatusValue(pid, "VmRSS") / 1024.0;
  return idle;
}

void BM_IdleAtHome(benchmark::State& state)
{
  testsupport::CXvfb xvfb("1920x1080x24");
  testsupport::CTempFolder root("pemtar-idle-home-bench");
  if (!xvfb.Running() || !root.IsValid())
  {
    state.SkipWithError("no X server or temporary folder");
    return;
  }
  for (auto _ : state)
  {
    const pid_t bare = Spawn(BarePath(), {"DISPLAY=" + xvfb.Display(), "PATH=/usr/bin:/bin"},
                             root / "bare.out");
    const Idle bareIdle = WaitForText(root / "bare.out", "presented") ? Measure(bare) : Idle{};
    End(bare, SIGKILL);

    const fs::path home = root / "home";
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    const pid_t program = Spawn(ProgramPath(),
                                {"DISPLAY=" + xvfb.Display(), "PATH=/usr/bin:/bin",
                                 "HOME=" + home.string(),
                                 "XDG_RUNTIME_DIR=" + (root / "run").string()},
                                root / "program.out");
    const Idle programIdle = WaitForText(home / ".local/share/Mivo/pemtar.log",
                                         "Running the application...")
                                 ? Measure(program)
                                 : Idle{};
    End(program, SIGTERM);
    if (bareIdle.rssMegabytes < 0 || programIdle.rssMegabytes < 0)
    {
      state.SkipWithError("the bare program or pemtar did not start");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Span).count());
    state.counters["bare_cpu_percent"] = bareIdle.cpuPercent;
    state.counters["bare_wakeups_per_s"] = bareIdle.wakeupsPerSecond;
    state.counters["bare_rss_mb"] = bareIdle.rssMegabytes;
    state.counters["cpu_percent"] = programIdle.cpuPercent;
    state.counters["wakeups_per_s"] = programIdle.wakeupsPerSecond;
    state.counters["rss_mb"] = programIdle.rssMegabytes;
    state.counters["rss_over_bare_mb"] = programIdle.rssMegabytes - bareIdle.rssMegabytes;
  }
}
BENCHMARK(BM_IdleAtHome)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

#endif
