// Start-up cost: from starting the process to its first presented frame, to
// Home ready (its first frame) and to Home fully drawn, the media center
// against a bare program that opens the same full-screen window, compiles
// one shader and presents one textured quad (bench/BareFullScreen.cpp). Both
// run as fresh processes on one private X server of the program's usual size
// in the same run, and both are seen by the same present probe
// (bench/PresentProbe.cpp), which notes every swap. PEMTAR_BINARY names the
// program when it is not the one this build made.

#include <benchmark/benchmark.h>

// Built for real where the build has the probe and the bare program.
#if defined(PEMTAR_PRESENT_PROBE) && defined(PEMTAR_BARE_PROGRAM) && defined(PEMTAR_BINARY)

#include "ProgramSpawn.h"
#include "application/test/HeadlessBrowser.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/Xvfb.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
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

// The size both sides open their full-screen window at.
constexpr const char* kScreen = "1920x1080x24";

void End(pid_t pid, int signal)
{
  if (pid <= 0)
    return;
  kill(pid, signal);
  waitpid(pid, nullptr, 0);
}

// Home counts as fully drawn at the first presented frame of the picture
// that then stays on screen: the opening fade and late textures are part of
// it. The probe sees each frame (bench/PresentProbe.cpp).
constexpr int kReadMs = 15000;
constexpr auto kQuiet = std::chrono::milliseconds(1500);

std::int64_t MonotonicNs()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Present
{
  double seconds = 0.0; // after the program was started
  std::uint64_t hash = 0; // 0: not read back
};

std::vector<Present> ReadPresents(const fs::path& file, std::int64_t startNs)
{
  std::vector<Present> presents;
  std::istringstream lines(testsupport::ReadFile(file));
  long long ns = 0;
  std::string hash;
  while (lines >> ns >> hash)
    presents.push_back({(ns - startNs) / 1.0e9, std::stoull(hash, nullptr, 16)});
  return presents;
}

// The index of the first frame of the picture that stayed for kQuiet, or -1.
int WaitForSettledPicture(const fs::path& file, std::int64_t startNs, std::vector<Present>& out)
{
  const auto limit = Clock::now() + std::chrono::milliseconds(kReadMs);
  std::uint64_t seen = 0;
  auto changed = Clock::now();
  while (Clock::now() < limit)
  {
    out = ReadPresents(file, startNs);
    std::uint64_t last = 0;
    for (const Present& present : out)
      last = present.hash != 0 ? present.hash : last;
    if (last != seen)
    {
      seen = last;
      changed = Clock::now();
    }
    if (seen != 0 && Clock::now() - changed >= kQuiet)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (seen == 0 || Clock::now() >= limit)
    return -1;
  int first = -1;
  for (int i = static_cast<int>(out.size()) - 1; i >= 0; --i)
  {
    if (out[i].hash == 0)
      continue;
    if (out[i].hash != seen)
      break;
    first = i;
  }
  // The splash comes first; a program that shows only one picture never reached Home.
  return first > 0 ? first : -1;
}

struct CProbedProgram
{
  pid_t pid = -1;
  std::int64_t startNs = 0;
  fs::path presents;
};

// A process with the probe preloaded, its presents noted in root/<name>.presents.
CProbedProgram StartProbedProcess(const std::string& binary, const std::string& argument,
                                  const std::vector<std::string>& env, const fs::path& root,
                                  const std::string& name)
{
  CProbedProgram program;
  program.presents = root / (name + ".presents");
  // A name used again must not show the last run's frames.
  std::error_code ec;
  fs::remove(program.presents, ec);
  std::vector<std::string> all = env;
  all.push_back(std::string("LD_PRELOAD=") + PEMTAR_PRESENT_PROBE);
  all.push_back("PEMTAR_PRESENT_LOG=" + program.presents.string());
  all.push_back("PEMTAR_PRESENT_READ_MS=" + std::to_string(kReadMs));
  // The probe is loaded before a sanitized program's runtime.
  all.push_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
  program.startNs = MonotonicNs();
  std::vector<std::string> args = {binary};
  if (!argument.empty())
    args.push_back(argument);
  program.pid = bench::Spawn(args, all, root / (name + ".out"));
  return program;
}

// The program for a fresh user, found from its build tree, the probe preloaded.
CProbedProgram StartProbed(const testsupport::CXvfb& xvfb, const fs::path& root,
                           const std::string& name)
{
  const fs::path home = root / ("home-" + name);
  fs::create_directories(root / "run");
  fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
  return StartProbedProcess(bench::ProgramPath(), {},
                            {"DISPLAY=" + xvfb.Display(), "PATH=/usr/bin:/bin",
                             "HOME=" + home.string(), "XDG_RUNTIME_DIR=" + (root / "run").string()},
                            root, name);
}

// The bare program, probed the same way.
CProbedProgram StartBare(const testsupport::CXvfb& xvfb, const fs::path& root,
                         const std::string& name, const std::string& mode)
{
  // A fresh home as the program gets: no shader cache of an earlier run.
  const fs::path home = root / ("home-" + name);
  fs::remove_all(home);
  fs::create_directories(home);
  return StartProbedProcess(
      PEMTAR_BARE_PROGRAM, mode,
      {"DISPLAY=" + xvfb.Display(), "PATH=/usr/bin:/bin", "HOME=" + home.string()}, root, name);
}

// The fastest start of each side over the iterations: on a shared machine the
// means carry the other loads' bursts, the fastest runs much less so.
class CFastest
{
public:
  void Add(double bareSeconds, double programSeconds)
  {
    m_bare = std::min(m_bare, bareSeconds);
    m_program = std::min(m_program, programSeconds);
  }
  void Report(benchmark::State& state, const std::string& name) const
  {
    if (m_bare > 1e8)
      return;
    state.counters["bare_fastest_ms"] = 1000.0 * m_bare;
    state.counters[name + "_fastest_ms"] = 1000.0 * m_program;
    state.counters["ratio_of_fastest"] = m_bare > 0 ? m_program / m_bare : 0.0;
  }

private:
  double m_bare = 1e9;
  double m_program = 1e9;
};

// Seconds from the start to the first presented frame; negative on time-out.
double FirstPresent(const CProbedProgram& program)
{
  const auto limit = Clock::now() + std::chrono::seconds(60);
  while (program.pid > 0 && Clock::now() < limit)
  {
    const std::vector<Present> presents = ReadPresents(program.presents, program.startNs);
    if (!presents.empty())
      return presents.front().seconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1.0;
}

// Seconds from starting the bare program to its one presented frame.
double TimeBareProgram(const testsupport::CXvfb& xvfb, const fs::path& root)
{
  const CProbedProgram bare = StartBare(xvfb, root, "bare", "once");
  const double seconds = FirstPresent(bare);
  End(bare.pid, SIGKILL);
  return seconds;
}

void BM_StartToFirstFrame(benchmark::State& state)
{
  testsupport::CXvfb xvfb(kScreen);
  testsupport::CTempFolder root("pemtar-startup-bench");
  if (!xvfb.Running() || !root.IsValid())
  {
    state.SkipWithError("no X server or temporary folder");
    return;
  }
  double bareTotal = 0.0;
  double programTotal = 0.0;
  CFastest fastest;
  // The benchmark library counts iterations only once the loop is over.
  int run = 0;
  for (auto _ : state)
  {
    const double bareSeconds = TimeBareProgram(xvfb, root.Root());
    // A fresh user each time: the first start of a new user is the common slow path.
    const CProbedProgram program = StartProbed(xvfb, root.Root(), "first" + std::to_string(++run));
    const double programSeconds = FirstPresent(program);
    End(program.pid, SIGTERM);
    if (bareSeconds < 0 || programSeconds < 0)
    {
      state.SkipWithError(bareSeconds < 0 ? "the bare program did not present its frame"
                                          : "pemtar presented no frame");
      return;
    }
    bareTotal += bareSeconds;
    programTotal += programSeconds;
    fastest.Add(bareSeconds, programSeconds);
    state.SetIterationTime(programSeconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = 1000.0 * bareTotal / n;
  state.counters["pemtar_ms"] = 1000.0 * programTotal / n;
  state.counters["ratio"] = bareTotal > 0 ? programTotal / bareTotal : 0.0;
  fastest.Report(state, "pemtar");
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The first frame after the splash that shows something else: Home's
// first, drawn once its window is active.
int HomeReady(const std::vector<Present>& presents, int drawn)
{
  for (int i = 1; i < drawn; ++i)
    if (presents[i].hash != 0 && presents[i].hash != presents.front().hash)
      return i;
  return drawn;
}

void BM_StartToHomeDrawn(benchmark::State& state)
{
  testsupport::CXvfb xvfb(kScreen);
  testsupport::CTempFolder root("pemtar-home-bench");
  if (!xvfb.Running() || !root.IsValid())
  {
    state.SkipWithError("no X server or temporary folder");
    return;
  }
  double bareTotal = 0.0;
  double homeTotal = 0.0;
  double readyTotal = 0.0;
  double framesTotal = 0.0;
  double splashTotal = 0.0;
  std::vector<double> readyRatios;
  CFastest fastest;
  int run = 0;
  for (auto _ : state)
  {
    const double bareSeconds = TimeBareProgram(xvfb, root.Root());

    const CProbedProgram program = StartProbed(xvfb, root.Root(), "start" + std::to_string(++run));
    std::vector<Present> presents;
    const int drawn = program.pid > 0
                          ? WaitForSettledPicture(program.presents, program.startNs, presents)
                          : -1;
    End(program.pid, SIGTERM);
    if (bareSeconds < 0 || drawn < 0)
    {
      state.SkipWithError(bareSeconds < 0 ? "the bare program did not present its frame"
                                          : "pemtar did not settle on a picture after its splash");
      return;
    }
    readyRatios.push_back(presents[HomeReady(presents, drawn)].seconds / bareSeconds);
    double load = 0.0;
    getloadavg(&load, 1);
    // Each run on its own line: a mean of loaded runs hides their spread.
    std::fprintf(stderr,
                 "  run %d: bare %.1f ms, splash %.1f ms, Home ready %.1f ms (%.2fx), "
                 "fully drawn %.1f ms, load %.1f\n",
                 run, 1000.0 * bareSeconds, 1000.0 * presents.front().seconds,
                 1000.0 * presents[HomeReady(presents, drawn)].seconds, readyRatios.back(),
                 1000.0 * presents[drawn].seconds, load);
    bareTotal += bareSeconds;
    readyTotal += presents[HomeReady(presents, drawn)].seconds;
    homeTotal += presents[drawn].seconds;
    framesTotal += drawn + 1;
    splashTotal += presents.front().seconds;
    fastest.Add(bareSeconds, presents[drawn].seconds);
    state.SetIterationTime(presents[drawn].seconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = 1000.0 * bareTotal / n;
  state.counters["home_ms"] = 1000.0 * homeTotal / n;
  state.counters["frames_to_home"] = framesTotal / n;
  // The first presented frame, the splash: what comes before the skin loads.
  state.counters["splash_ms"] = 1000.0 * splashTotal / n;
  state.counters["ratio"] = bareTotal > 0 ? homeTotal / bareTotal : 0.0;
  // Home ready: its first frame, the window active and taking keys, its
  // opening fade still to come (goal: at most 1.2 times the bare program
  // on a quiet machine, 1.5 on a busy one).
  state.counters["home_ready_ms"] = 1000.0 * readyTotal / n;
  state.counters["ready_ratio"] = bareTotal > 0 ? readyTotal / bareTotal : 0.0;
  // The goals hold for every run, not for their mean.
  std::sort(readyRatios.begin(), readyRatios.end());
  state.counters["ready_ratio_min"] = readyRatios.front();
  state.counters["ready_ratio_median"] = readyRatios[readyRatios.size() / 2];
  state.counters["ready_ratio_max"] = readyRatios.back();
  fastest.Report(state, "home");
}
BENCHMARK(BM_StartToHomeDrawn)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// User and system CPU of the whole process, or of one of its threads, in
// seconds.
double ProcessCpuSeconds(pid_t pid, pid_t thread = 0)
{
  const std::string stat = testsupport::ReadFile(
      "/proc/" + std::to_string(pid) +
      (thread > 0 ? "/task/" + std::to_string(thread) + "/stat" : std::string("/stat")));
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

// The value of a "Name:" line of /proc/<pid>/status (the main thread's
// for the per-thread counts); -1 when missing.
double StatusValue(pid_t pid, const std::string& name)
{
  std::istringstream status(testsupport::ReadFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(name + ":", 0) == 0)
      return std::stod(line.substr(name.size() + 1));
  return -1.0;
}

double ResidentMegabytes(pid_t pid)
{
  const double kilobytes = StatusValue(pid, "VmRSS");
  return kilobytes < 0 ? -1.0 : kilobytes / 1024.0;
}

// What a process costs while it waits: over a span, its processor use, the
// wake-ups of its main thread and of all its threads together (voluntary
// and involuntary context switches: a thread that runs at all is counted)
// and, at the end, its resident memory.
struct Idle
{
  double cpuPercent = -1.0;
  double wakeupsPerSecond = -1.0;
  double allWakeupsPerSecond = -1.0;
  double allVoluntaryPerSecond = -1.0;
  double rssMegabytes = -1.0;
  double seconds = 0.0;
};

// Context switches of each thread, by thread id, with its name.
struct ThreadSwitches
{
  std::string name;
  double switches = 0.0;
  // Those where the thread went to sleep itself: on a loaded machine the
  // others are mostly other processes taking its core.
  double voluntary = 0.0;
};

std::map<std::string, ThreadSwitches> ThreadSwitchCounts(pid_t pid)
{
  std::map<std::string, ThreadSwitches> threads;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
  {
    std::istringstream status(testsupport::ReadFile(task.path() / "status"));
    ThreadSwitches thread;
    bool counted = false;
    for (std::string line; std::getline(status, line);)
    {
      if (line.rfind("Name:", 0) == 0)
        thread.name = line.substr(line.find_first_not_of(" \t", 5));
      else if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
      {
        thread.voluntary = std::stod(line.substr(24));
        thread.switches += thread.voluntary;
        counted = true;
      }
      else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        thread.switches += std::stod(line.substr(27));
    }
    if (counted)
      threads[task.path().filename().string()] = thread;
  }
  return threads;
}

// What wakes the threads that wake at Home: the main one, and others by
// their names.
const char* WhatWakes(bool main, const std::string& thread)
{
  if (main)
    return " [the main loop: the next timer due, the clock's minute turn]";
  if (thread == "RemoteControl")
    return " [the remote-control client asking for its receiver service, once a minute for the "
           "first five minutes]";
  if (thread.rfind("llvmpipe-", 0) == 0)
    return " [Mesa's rasteriser: a frame drawn]";
  return "";
}

// When each thread woke during a span: the moments its switch count rose,
// as the samples taken every kSampleMs saw them, and by how much.
constexpr int kSampleMs = 50;

struct Wakes
{
  std::string name;
  std::vector<std::pair<double, double>> at; // seconds into the span, switches
};

// Samples the threads' counts until the span is over.
std::map<std::string, Wakes> SampleWakes(pid_t pid, std::map<std::string, ThreadSwitches> last,
                                         Clock::time_point start, std::chrono::seconds span)
{
  std::map<std::string, Wakes> wakes;
  const auto end = start + span;
  for (auto next = start;;)
  {
    next += std::chrono::milliseconds(kSampleMs);
    std::this_thread::sleep_until(std::min(next, end));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto& [tid, thread] : ThreadSwitchCounts(pid))
    {
      const auto earlier = last.find(tid);
      const double woke = thread.switches -
                          (earlier != last.end() ? earlier->second.switches : 0.0);
      if (woke > 0)
      {
        Wakes& entry = wakes[tid];
        entry.name = thread.name;
        entry.at.emplace_back(seconds, woke);
      }
      last[tid] = thread;
    }
    if (Clock::now() >= end)
      return wakes;
  }
}

// The sum over every thread alive at the end, and that of the voluntary
// switches; each thread that woke is printed with how its wake-ups came
// (the median time between them, the period of a periodic one, and the
// switches each took), so that a goal missed names its threads.
double AllWakeupsPerSecond(const std::map<std::string, ThreadSwitches>& before, pid_t pid,
                           double seconds, const std::map<std::string, Wakes>& wakes,
                           double& voluntaryPerSecond)
{
  double total = 0.0;
  double voluntary = 0.0;
  for (const auto& [tid, thread] : ThreadSwitchCounts(pid))
  {
    const auto earlier = before.find(tid);
    const bool old = earlier != before.end();
    const double woke = thread.switches - (old ? earlier->second.switches : 0.0);
    const double slept = thread.voluntary - (old ? earlier->second.voluntary : 0.0);
    total += woke;
    voluntary += slept;
    if (woke <= 0)
      continue;
    std::string pattern;
    const auto seen = wakes.find(tid);
    if (seen != wakes.end() && !seen->second.at.empty())
    {
      // Samples less than a second apart are one wake-up's parts.
      std::vector<double> starts;
      double last = -10.0;
      for (const auto& [second, switches] : seen->second.at)
      {
        if (second - last >= 1.0)
          starts.push_back(second);
        last = second;
      }
      std::vector<double> gaps;
      for (size_t i = 1; i < starts.size(); ++i)
        gaps.push_back(starts[i] - starts[i - 1]);
      char text[160];
      if (gaps.empty())
        std::snprintf(text, sizeof(text), ": once, %.0f switches at %.1f s", woke, starts[0]);
      else
      {
        std::sort(gaps.begin(), gaps.end());
        std::snprintf(text, sizeof(text),
                      ": every %.1f s, %zu times, %.1f switches each (gaps %.1f-%.1f s)",
                      gaps[gaps.size() / 2], starts.size(),
                      woke / static_cast<double>(starts.size()), gaps.front(), gaps.back());
      }
      pattern = text;
    }
    std::fprintf(stderr, "  idle wake-ups/s %-16s %6.3f (%.3f voluntary)%s%s\n",
                 thread.name.c_str(), woke / seconds, slept / seconds, pattern.c_str(),
                 WhatWakes(tid == std::to_string(pid), thread.name));
  }
  voluntaryPerSecond = voluntary / seconds;
  return total / seconds;
}

Idle MeasureIdle(pid_t pid, std::chrono::seconds span)
{
  Idle idle;
  const double cpu = ProcessCpuSeconds(pid);
  const auto mainSwitches = [pid] {
    return StatusValue(pid, "voluntary_ctxt_switches") +
           StatusValue(pid, "nonvoluntary_ctxt_switches");
  };
  const double switches = mainSwitches();
  const auto threads = ThreadSwitchCounts(pid);
  const auto start = Clock::now();
  const std::map<std::string, Wakes> wakes = SampleWakes(pid, threads, start, span);
  idle.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (cpu < 0 || switches < 0)
    return idle;
  idle.cpuPercent = 100.0 * (ProcessCpuSeconds(pid) - cpu) / idle.seconds;
  idle.wakeupsPerSecond = (mainSwitches() - switches) / idle.seconds;
  idle.allWakeupsPerSecond = AllWakeupsPerSecond(threads, pid, idle.seconds, wakes,
                                                 idle.allVoluntaryPerSecond);
  idle.rssMegabytes = ResidentMegabytes(pid);
  return idle;
}

// CPU of a process over `span`, as a share of one core, and the wall time.
double CpuPercentOver(pid_t pid, std::chrono::seconds span, double& wall)
{
  const double before = ProcessCpuSeconds(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(span);
  const double cpu = ProcessCpuSeconds(pid) - before;
  wall = std::chrono::duration<double>(Clock::now() - start).count();
  return before < 0 ? -1.0 : 100.0 * cpu / wall;
}

// The bare program waiting for events, over the same span.
double BareIdleCpuPercent(const testsupport::CXvfb& xvfb, const fs::path& root,
                          std::chrono::seconds span)
{
  const CProbedProgram bare = StartBare(xvfb, root, "bare-wait", "wait");
  double wall = 0.0;
  const double percent = FirstPresent(bare) < 0 ? -1.0 : CpuPercentOver(bare.pid, span, wall);
  End(bare.pid, SIGKILL);
  return percent;
}

// Whether the process has a socket listening on the port (TCP) or bound to
// it (UDP), from its network namespace's tables.
bool HasSocketOn(pid_t pid, const char* table, int port)
{
  std::istringstream lines(testsupport::ReadFile("/proc/" + std::to_string(pid) + "/net/" + table));
  char wanted[8];
  std::snprintf(wanted, sizeof(wanted), ":%04X", port);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line))
  {
    std::istringstream fields(line);
    std::string slot;
    std::string local;
    fields >> slot >> local;
    if (local.size() >= 5 && local.compare(local.size() - 5, 5, wanted) == 0)
      return true;
  }
  return false;
}

// The user settings of a fresh home for the doors: the web server on
// (the event server is on by default), each on its default port.
constexpr int kWebPort = 8080;
constexpr int kEventPort = 9777;

// Home settled, nothing animating, against the bare program waiting for
// events after its frame, each process over the same span (goals: at most
// 0.2 % of a core, no main-thread wake-up but the next timer due, at most
// 0.2 wake-ups a second over all threads, at most 50 MB resident above the
// bare program), and the frames Home presented then. Two minutes, wherever
// they start, hold two turns of the clock's minute and every poller that
// runs once a minute.

void MeasureHomeIdle(benchmark::State& state, std::chrono::seconds span, bool doors = false)
{
  testsupport::CXvfb xvfb(kScreen);
  testsupport::CTempFolder root("pemtar-idle-bench");
  if (!xvfb.Running() || !root.IsValid())
  {
    state.SkipWithError("no X server or temporary folder");
    return;
  }
  for (auto _ : state)
  {
    const CProbedProgram bareProgram = StartBare(xvfb, root.Root(), "bare-idle", "wait");
    Idle bare;
    if (FirstPresent(bareProgram) >= 0)
    {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      bare = MeasureIdle(bareProgram.pid, span);
    }
    End(bareProgram.pid, SIGKILL);

    const std::string name = doors ? "idle-doors" : "idle";
    if (doors)
    {
      const fs::path userdata = root.Root() / ("home-" + name) / ".local/share/Mivo/userdata";
      fs::create_directories(userdata);
      testsupport::WriteFile(userdata / "guisettings.xml",
                             "<settings><resolutions/><services><webserver>true</webserver>"
                             "<esenabled>true</esenabled></services></settings>");
    }
    const CProbedProgram program = StartProbed(xvfb, root.Root(), name);
    std::vector<Present> presents;
    if (program.pid <= 0 || WaitForSettledPicture(program.presents, program.startNs, presents) < 0)
    {
      End(program.pid, SIGTERM);
      state.SkipWithError("pemtar did not settle on a picture after its splash");
      return;
    }
    if (doors && (!HasSocketOn(program.pid, "tcp", kWebPort) ||
                  !HasSocketOn(program.pid, "udp", kEventPort)))
    {
      End(program.pid, SIGTERM);
      state.SkipWithError("the web server or the event server did not start");
      return;
    }
    // The probe stops reading frames back before the measured span.
    const std::int64_t readEndNs = ReadPresents(program.presents, 0).front().seconds * 1e9 +
                                   kReadMs * 1000000LL;
    while (MonotonicNs() < readEndNs + 500000000LL)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::size_t framesBefore = ReadPresents(program.presents, 0).size();
    const Idle home = MeasureIdle(program.pid, span);
    const std::size_t frames = ReadPresents(program.presents, 0).size() - framesBefore;
    End(program.pid, SIGTERM);
    if (home.rssMegabytes < 0 || bare.rssMegabytes < 0)
    {
      state.SkipWithError("the bare program or pemtar could not be measured");
      return;
    }
    state.SetIterationTime(home.seconds);
    state.counters["cpu_percent_of_core"] = home.cpuPercent;
    state.counters["wakeups_per_s"] = home.wakeupsPerSecond;
    state.counters["all_threads_wakeups_per_s"] = home.allWakeupsPerSecond;
    state.counters["all_threads_voluntary_per_s"] = home.allVoluntaryPerSecond;
    state.counters["rss_mb"] = home.rssMegabytes;
    state.counters["frames_presented"] = static_cast<double>(frames);
    state.counters["bare_cpu_percent"] = bare.cpuPercent;
    state.counters["bare_wakeups_per_s"] = bare.wakeupsPerSecond;
    state.counters["bare_all_threads_wakeups_per_s"] = bare.allWakeupsPerSecond;
    state.counters["bare_rss_mb"] = bare.rssMegabytes;
    state.counters["rss_over_bare_mb"] = home.rssMegabytes - bare.rssMegabytes;
  }
}

void BM_HomeIdle(benchmark::State& state)
{
  MeasureHomeIdle(state, std::chrono::seconds(120));
}
BENCHMARK(BM_HomeIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The same with the doors a phone or a remote uses open.
void BM_HomeIdleWithDoors(benchmark::State& state)
{
  MeasureHomeIdle(state, std::chrono::seconds(120), true);
}
BENCHMARK(BM_HomeIdleWithDoors)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Switches of the threads whose names start with the prefix, as sampled:
// a connection's thread that ended within the span counts too.
double SwitchesOf(const std::map<std::string, Wakes>& wakes, const std::string& prefix)
{
  double sum = 0.0;
  for (const auto& [tid, thread] : wakes)
    if (thread.name.rfind(prefix, 0) == 0)
      for (const auto& [second, switches] : thread.at)
        sum += switches;
  return sum;
}

// The doors open at Home, nothing playing, first without a page and then
// with the shipped phone page open in headless chromium at a phone's size,
// the same program over the same span (goal: the web server's threads at
// most 0.2 wake-ups a second with the page open; the door's shown beside).
void BM_PhonePageIdle(benchmark::State& state)
{
  testsupport::CXvfb xvfb(kScreen);
  testsupport::CTempFolder root("pemtar-phone-bench");
  if (!xvfb.Running() || !root.IsValid() || !testsupport::HaveTool("chromium"))
  {
    state.SkipWithError("no X server, temporary folder or chromium");
    return;
  }
  const std::chrono::seconds span(120);
  const fs::path userdata = root.Root() / "home-phone/.local/share/Mivo/userdata";
  fs::create_directories(userdata);
  // No screensaver: it would draw while the page is measured.
  testsupport::WriteFile(userdata / "guisettings.xml",
                         "<settings><resolutions/><services><webserver>true</webserver>"
                         "<esenabled>true</esenabled></services><screensaver><mode></mode>"
                         "</screensaver></settings>");
  for (auto _ : state)
  {
    const CProbedProgram program = StartProbed(xvfb, root.Root(), "phone");
    std::vector<Present> presents;
    if (program.pid <= 0 ||
        WaitForSettledPicture(program.presents, program.startNs, presents) < 0 ||
        !HasSocketOn(program.pid, "tcp", kWebPort) || !HasSocketOn(program.pid, "tcp", 9090))
    {
      End(program.pid, SIGTERM);
      state.SkipWithError("pemtar did not settle at Home with its doors open");
      return;
    }
    // All threads' wake-ups per second, and those of the web server's and
    // the JSON-RPC door's threads.
    const auto measure = [&](double& all, double& web, double& door) {
      const auto threads = ThreadSwitchCounts(program.pid);
      const auto start = Clock::now();
      const auto wakes = SampleWakes(program.pid, threads, start, span);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      double voluntary = 0.0;
      all = AllWakeupsPerSecond(threads, program.pid, seconds, wakes, voluntary);
      web = SwitchesOf(wakes, "MHD") / seconds;
      door = SwitchesOf(wakes, "TCP") / seconds;
      return seconds;
    };
    double home = 0.0;
    double homeWeb = 0.0;
    double homeDoor = 0.0;
    measure(home, homeWeb, homeDoor);

    apptest::CHeadlessBrowser browser;
    if (!browser.Start(root.Root() / "browser", 390, 844, true).empty() ||
        !browser.Open("http://127.0.0.1:" + std::to_string(kWebPort) + "/") ||
        !browser.WaitFor("document.querySelector('#t-volume-value')?.textContent === '100' && "
                         "document.querySelector('#np-title').textContent === "
                         "'Nothing is playing'"))
    {
      End(program.pid, SIGTERM);
      state.SkipWithError("the phone page did not show what the program answers");
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    double page = 0.0;
    double pageWeb = 0.0;
    double pageDoor = 0.0;
    std::fprintf(stderr, "with the page open:\n");
    const double seconds = measure(page, pageWeb, pageDoor);
    const bool unchanged = browser.WaitFor("document.querySelector('#np-title').textContent === "
                                           "'Nothing is playing'");
    browser.Stop();
    End(program.pid, SIGTERM);
    state.SetIterationTime(seconds);
    state.counters["page_web_server_wakeups_per_s"] = pageWeb;
    state.counters["page_door_wakeups_per_s"] = pageDoor;
    state.counters["page_all_threads_wakeups_per_s"] = page;
    state.counters["home_web_server_wakeups_per_s"] = homeWeb;
    state.counters["home_door_wakeups_per_s"] = homeDoor;
    state.counters["home_all_threads_wakeups_per_s"] = home;
    state.counters["page_still_shows_nothing_playing"] = unchanged ? 1 : 0;
  }
}
BENCHMARK(BM_PhonePageIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Home with the screensaver due after a minute: 10 s of Home before it is
// due, then 120 s once the dim has faded in, each against the bare program
// waiting for events (goals: Home at most 0.5% of a core; under the dim no
// frame while nothing changes and at most 0.2 wake-ups a second over all
// threads, as at Home).
void BM_ScreensaverIdle(benchmark::State& state)
{
  testsupport::CXvfb xvfb(kScreen);
  testsupport::CTempFolder root("pemtar-screensaver-bench");
  if (!xvfb.Running() || !root.IsValid())
  {
    state.SkipWithError("no X server or temporary folder");
    return;
  }
  const fs::path userdata = root.Root() / "home-saver/.local/share/Mivo/userdata";
  fs::create_directories(userdata);
  testsupport::WriteFile(userdata / "guisettings.xml",
                         "<settings><resolutions/><screensaver><time>1</time></screensaver>"
                         "</settings>");
  for (auto _ : state)
  {
    const double bare = BareIdleCpuPercent(xvfb, root.Root(), std::chrono::seconds(10));
    const CProbedProgram program = StartProbed(xvfb, root.Root(), "saver");
    std::vector<Present> presents;
    if (bare < 0 || program.pid <= 0 ||
        WaitForSettledPicture(program.presents, program.startNs, presents) < 0)
    {
      End(program.pid, SIGTERM);
      state.SkipWithError("the bare program or pemtar did not settle on a picture");
      return;
    }
    double wall = 0.0;
    const std::size_t homeFramesBefore = ReadPresents(program.presents, 0).size();
    const double home = CpuPercentOver(program.pid, std::chrono::seconds(10), wall);
    const std::size_t homeFrames = ReadPresents(program.presents, 0).size() - homeFramesBefore;
    // Due 60 s after the last input; the fade-in takes a second.
    const auto dimmed = std::chrono::nanoseconds(program.startNs + 63000000000LL - MonotonicNs());
    if (dimmed.count() > 0)
      std::this_thread::sleep_for(dimmed);
    const std::size_t dimFramesBefore = ReadPresents(program.presents, 0).size();
    const Idle dim = MeasureIdle(program.pid, std::chrono::seconds(120));
    const std::size_t dimFrames = ReadPresents(program.presents, 0).size() - dimFramesBefore;
    End(program.pid, SIGTERM);
    state.SetIterationTime(dim.seconds);
    state.counters["bare_cpu_percent"] = bare;
    state.counters["home_cpu_percent"] = home;
    state.counters["home_frames"] = static_cast<double>(homeFrames);
    state.counters["dim_cpu_percent"] = dim.cpuPercent;
    state.counters["dim_frames"] = static_cast<double>(dimFrames);
    state.counters["dim_wakeups_per_s"] = dim.wakeupsPerSecond;
    state.counters["dim_all_threads_wakeups_per_s"] = dim.allWakeupsPerSecond;
    state.counters["dim_all_threads_voluntary_per_s"] = dim.allVoluntaryPerSecond;
  }
}
BENCHMARK(BM_ScreensaverIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Whether the program's JSON-RPC door on TCP answered the request, asked
// again until the door is open or the limit passed.
bool AskJsonRpc(const std::string& request, std::chrono::seconds limit)
{
  const auto end = Clock::now() + limit;
  while (Clock::now() < end)
  {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(9090);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size()))
    {
      char reply[4096];
      const ssize_t got = recv(fd, reply, sizeof(reply), 0);
      close(fd);
      return got > 0 &&
             std::string(reply, static_cast<std::size_t>(got)).find("\"OK\"") != std::string::npos;
    }
    if (fd >= 0)
      close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

// A folder of 500 films without art in the files view, one Down from the
// ".." row, then the main thread's CPU over the next 20 s while the folder's
// thumbnail jobs run and after, against the bare program waiting for events
// (goal: at most 2 % of a core: nothing on screen changes).
void BM_FolderDownIdle(benchmark::State& state)
{
  testsupport::CXvfb xvfb(kScreen);
  testsupport::CTempFolder root("pemtar-folder-bench");
  if (!xvfb.Running() || !root.IsValid())
  {
    state.SkipWithError("no X server or temporary folder");
    return;
  }
  const fs::path films = root.Root() / "films";
  fs::create_directories(films);
  const fs::path clip = root.Root() / "clip.mkv";
  if (testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=640x360:rate=25", "-t", "20", "-c:v", "libx264",
                            "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip.string()},
                           "", "", true, std::chrono::seconds(120)) != 0)
  {
    state.SkipWithError("ffmpeg could not make the film");
    return;
  }
  for (int i = 1; i <= 500; ++i)
  {
    char name[32];
    std::snprintf(name, sizeof(name), "Film%03d.mkv", i);
    fs::create_hard_link(clip, films / name);
  }
  for (auto _ : state)
  {
    const double bare = BareIdleCpuPercent(xvfb, root.Root(), std::chrono::seconds(20));
    const std::string name = "folder";
    const fs::path userdata = root.Root() / ("home-" + name) / ".local/share/Mivo/userdata";
    fs::create_directories(userdata);
    testsupport::WriteFile(userdata / "sources.xml",
                           "<sources><video><source><name>Films</name><path pathversion=\"1\">" +
                               films.string() + "/</path></source></video></sources>");
    const CProbedProgram program = StartProbed(xvfb, root.Root(), name);
    std::vector<Present> presents;
    const std::string open =
        R"({"jsonrpc":"2.0","id":1,"method":"GUI.ActivateWindow","params":{"window":"videos",)"
        R"("parameters":[")" +
        films.string() + R"(/"]}})";
    if (bare < 0 || program.pid <= 0 ||
        WaitForSettledPicture(program.presents, program.startNs, presents) < 0 ||
        !AskJsonRpc(open, std::chrono::seconds(30)))
    {
      End(program.pid, SIGTERM);
      state.SkipWithError("pemtar did not settle on Home or open the folder");
      return;
    }
    // The listing settles, then Down moves off "..".
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const std::string display = "DISPLAY=" + xvfb.Display();
    testsupport::RunTool({"env", display, "xdotool", "search", "--onlyvisible", "--name", ".",
                          "windowfocus", "--sync", "key", "Down"},
                         "", "", true);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::size_t framesBefore = ReadPresents(program.presents, 0).size();
    const double before = ProcessCpuSeconds(program.pid, program.pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(20));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double mainCpu = ProcessCpuSeconds(program.pid, program.pid) - before;
    const std::size_t frames = ReadPresents(program.presents, 0).size() - framesBefore;
    End(program.pid, SIGTERM);
    state.SetIterationTime(wall);
    state.counters["bare_cpu_percent"] = bare;
    state.counters["main_thread_cpu_percent"] = before < 0 ? -1.0 : 100.0 * mainCpu / wall;
    state.counters["frames_presented"] = static_cast<double>(frames);
  }
}
BENCHMARK(BM_FolderDownIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

#else

namespace
{

void BM_StartToFirstFrame(benchmark::State& state)
{
  for (auto _ : state)
  {}
  state.SkipWithError("build this benchmark with the program, the probe and the bare program");
}
BENCHMARK(BM_StartToFirstFrame)->Iterations(1);

} // namespace

#endif
