// Start-up cost: from starting the process to its first presented frame, the
// media center against a bare SDL2 + GLES program that opens a window and
// presents one frame. Both run as fresh processes on one private X server in
// the same run; the counters give both times and their ratio.
//
// The bare program is this binary itself, started again with
// PEMTAR_BENCH_BARE_FRAME=1: it presents its frame before the benchmark
// library's main runs, prints "presented" and ends. PEMTAR_BINARY names the
// program when it is not ../pemtar beside this binary's folder, and
// PEMTAR_SOURCE_DIR the source tree whose data/ it is given.

#include <benchmark/benchmark.h>

// Built for real once the target links SDL2 and GLESv2.
#if __has_include(<SDL.h>) && __has_include(<GLES3/gl3.h>)

#include "testsupport/TempFolder.h"
#include "testsupport/Xvfb.h"

#include <GLES3/gl3.h>
#include <SDL.h>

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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{

constexpr const char* BareFlag = "PEMTAR_BENCH_BARE_FRAME";

int PresentOneFrame()
{
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return 1;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (window == nullptr)
    return 1;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr)
    return 1;
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
  glFinish();
  std::printf("presented\n");
  std::fflush(stdout);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

// Runs before the benchmark library's main when this binary plays the bare program.
const bool g_bareProgram = [] {
  const char* flag = std::getenv(BareFlag);
  if (flag != nullptr && std::string(flag) == "1")
    std::_Exit(PresentOneFrame());
  return false;
}();

std::string SelfPath()
{
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

fs::path SourceRoot()
{
  if (const char* root = std::getenv("PEMTAR_SOURCE_DIR"))
    return root;
#ifdef PEMTAR_SOURCE_DIR
  return PEMTAR_SOURCE_DIR;
#else
  // The compiler may name this file relative to the build folder, the parent
  // of the folder this binary is in.
  const fs::path file = __FILE__;
  const fs::path build = fs::path(SelfPath()).parent_path().parent_path();
  return (file.is_absolute() ? file : build / file).lexically_normal().parent_path().parent_path();
#endif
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

// Seconds until `file` holds `text`; negative on time-out.
double WaitForText(const fs::path& file, const std::string& text, Clock::time_point start)
{
  while (Clock::now() - start < std::chrono::seconds(60))
  {
    if (testsupport::ReadFile(file).find(text) != std::string::npos)
      return std::chrono::duration<double>(Clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1.0;
}

void End(pid_t pid, int signal)
{
  if (pid <= 0)
    return;
  kill(pid, signal);
  waitpid(pid, nullptr, 0);
}

void BM_StartToFirstFrame(benchmark::State& state)
{
  testsupport::CXvfb xvfb("1280x720x24");
  testsupport::CTempFolder root("pemtar-startup-bench");
  if (!xvfb.Running() || !root.IsValid())
  {
    state.SkipWithError("no X server or temporary folder");
    return;
  }
  const fs::path install = root / "install";
  fs::create_directories(install / "system");
  fs::create_directory_symlink(SourceRoot() / "data/settings", install / "system/settings");

  double bareTotal = 0.0;
  double programTotal = 0.0;
  for (auto _ : state)
  {
    const fs::path bareOut = root / "bare.out";
    const auto bareStart = Clock::now();
    const pid_t bare = Spawn(
        SelfPath(),
        {"DISPLAY=" + xvfb.Display(), std::string(BareFlag) + "=1", "PATH=/usr/bin:/bin"}, bareOut);
    const double bareSeconds = WaitForText(bareOut, "presented", bareStart);
    End(bare, SIGKILL);

    // A fresh user each time: the first start of a new user is the common slow path.
    const fs::path home = root / ("home" + std::to_string(state.iterations()));
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path log = home / ".local/share/Mivo/pemtar.log";
    const auto programStart = Clock::now();
    const pid_t program = Spawn(
        ProgramPath(),
        {"DISPLAY=" + xvfb.Display(), "PATH=/usr/bin:/bin", "HOME=" + home.string(),
         "XDG_RUNTIME_DIR=" + (root / "run").string(), "MIVO_HOME=" + install.string()},
        root / "program.out");
    // The splash frame is presented before the main loop starts.
    const double programSeconds = WaitForText(log, "Running the application...", programStart);
    End(program, SIGTERM);

    if (bareSeconds < 0 || programSeconds < 0)
    {
      state.SkipWithError(bareSeconds < 0 ? "the bare program did not present its frame"
                                          : "pemtar did not reach its main loop");
      return;
    }
    bareTotal += bareSeconds;
    programTotal += programSeconds;
    state.SetIterationTime(programSeconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = 1000.0 * bareTotal / n;
  state.counters["pemtar_ms"] = 1000.0 * programTotal / n;
  state.counters["ratio"] = bareTotal > 0 ? programTotal / bareTotal : 0.0;
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

#else

namespace
{

void BM_StartToFirstFrame(benchmark::State& state)
{
  for (auto _ : state)
  {}
  state.SkipWithError("build this benchmark with SDL2 and GLESv2 linked");
}
BENCHMARK(BM_StartToFirstFrame)->Iterations(1);

} // namespace

#endif
