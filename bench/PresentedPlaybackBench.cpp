// Presented playback in real time: one 1080p H.264 film with sound (60 s,
// 25 fps, made by ffmpeg) played full screen on one private X server
// (llvmpipe) by the media center (its test mode plays a file and ends),
// by mpv (--vo=gpu --gpu-sw --hwdec=no --ao=null --fs) and by ffplay, one
// after another. Each process's CPU for the whole film (user and system,
// from its own accounting) and the pictures each dropped by its own counts:
// the media center's INFO line at the end of playback, mpv's frame-drop-count
// and decoder-frame-drop-count properties, ffplay's "fd=" status figure.
// Goal: the media center's CPU at most mpv's, with no more drops.
// PEMTAR_BINARY names the program when it is not the one this build made.

#include <benchmark/benchmark.h>

#if defined(PEMTAR_BINARY)

#include "ProgramSpawn.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/Xvfb.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{

struct SRun
{
  double cpuSeconds = -1.0;
  double wallSeconds = 0.0;
};

// Runs a player to its end (at most four minutes), its output in `out`.
SRun RunPlayer(std::vector<std::string> args, const std::vector<std::string>& env,
               const fs::path& out)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> copy = env;
  std::vector<char*> envp;
  for (std::string& entry : copy)
    envp.push_back(entry.data());
  envp.push_back(nullptr);

  SRun run;
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return run;
  const auto limit = start + std::chrono::minutes(4);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) == 0)
  {
    if (Clock::now() > limit)
    {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return run;
}

// The number after the last `key` in the text; -1 when there is none.
long LastNumberAfter(const std::string& text, const std::string& key)
{
  const size_t at = text.rfind(key);
  return at == std::string::npos ? -1 : std::atol(text.c_str() + at + key.size());
}

bool MakeFilm(const std::string& path)
{
  return testsupport::RunTool({"ffmpeg",
                               "-nostdin",
                               "-v",
                               "error",
                               "-y",
                               "-f",
                               "lavfi",
                               "-i",
                               "testsrc2=size=1920x1080:rate=25",
                               "-f",
                               "lavfi",
                               "-i",
                               "sine=frequency=440:sample_rate=48000",
                               "-t",
                               "60",
                               "-c:v",
                               "libx264",
                               "-preset",
                               "veryfast",
                               "-pix_fmt",
                               "yuv420p",
                               "-c:a",
                               "aac",
                               path},
                              "", "", false, std::chrono::minutes(10)) == 0;
}

void BM_PresentedPlaybackAgainstMpvAndFFplay(benchmark::State& state)
{
  testsupport::CXvfb xvfb("1920x1080x24");
  testsupport::CTempFolder root("pemtar-presented-bench");
  const fs::path folder = root.Root();
  const std::string film = (folder / "film.mkv").string();
  if (!xvfb.Running() || !root.IsValid() || !MakeFilm(film))
  {
    state.SkipWithError("no X server, temporary folder or film");
    return;
  }
  if (!testsupport::HaveTool("mpv") || !testsupport::HaveTool("ffplay"))
  {
    state.SkipWithError("mpv or ffplay is missing (tools/install-deps --test)");
    return;
  }
  // mpv's counts, written as the film unloads.
  const fs::path drops = folder / "mpv.drops";
  testsupport::WriteFile(folder / "drops.lua",
                         "mp.add_hook('on_unload', 50, function()\n"
                         "  local f = io.open('" +
                             drops.string() +
                             "', 'w')\n"
                             "  f:write('frames ', mp.get_property_number('frame-drop-count', -1),"
                             " ' decoder ', mp.get_property_number('decoder-frame-drop-count', "
                             "-1), '\\n')\n"
                             "  f:close()\n"
                             "end)\n");

  for (auto _ : state)
  {
    const fs::path home = folder / "home";
    fs::remove_all(home);
    fs::create_directories(home);
    fs::create_directories(folder / "run");
    fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
    const std::vector<std::string> env = {"DISPLAY=" + xvfb.Display(), "PATH=/usr/bin:/bin",
                                          "HOME=" + home.string(),
                                          "XDG_RUNTIME_DIR=" + (folder / "run").string()};

    // The drop counts are logged at INFO, which the debug log holds; its
    // writing is counted in the program's CPU.
    const SRun ours = RunPlayer({bench::ProgramPath(), "--debug", "--test", film}, env,
                                folder / "pemtar.out");
    std::string log;
    for (const auto& entry : fs::recursive_directory_iterator(home))
      if (entry.path().filename() == "pemtar.log")
        log = testsupport::ReadFile(entry.path());
    const std::string line = "pictures dropped: ";
    const long decoderDrops = LastNumberAfter(log, line);
    const size_t at = log.rfind(line);
    const long rendererDrops = at == std::string::npos
                                   ? -1
                                   : LastNumberAfter(log.substr(at), "by the decoder, ");

    const SRun mpv = RunPlayer({"/usr/bin/mpv", "--no-config", "--vo=gpu", "--gpu-sw", "--hwdec=no",
                                "--ao=null", "--fs", "--no-terminal",
                                "--script=" + (folder / "drops.lua").string(), film},
                               env, folder / "mpv.out");
    const std::string mpvDrops = testsupport::ReadFile(drops);

    std::vector<std::string> ffplayEnv = env;
    ffplayEnv.push_back("SDL_AUDIODRIVER=dummy");
    const SRun ffplay = RunPlayer(
        {"/usr/bin/ffplay", "-fs", "-autoexit", "-stats", "-loglevel", "info", film}, ffplayEnv,
        folder / "ffplay.out");
    const std::string ffplayOut = testsupport::ReadFile(folder / "ffplay.out");

    if (ours.cpuSeconds < 0 || mpv.cpuSeconds < 0 || ffplay.cpuSeconds < 0 || decoderDrops < 0)
    {
      state.SkipWithError("a player did not play the film to its end");
      return;
    }
    state.SetIterationTime(ours.wallSeconds);
    state.counters["pemtar_cpu_s"] = ours.cpuSeconds;
    state.counters["mpv_cpu_s"] = mpv.cpuSeconds;
    state.counters["ffplay_cpu_s"] = ffplay.cpuSeconds;
    state.counters["ratio_to_mpv"] = ours.cpuSeconds / mpv.cpuSeconds;
    state.counters["ratio_to_ffplay"] = ours.cpuSeconds / ffplay.cpuSeconds;
    state.counters["pemtar_decoder_drops"] = static_cast<double>(decoderDrops);
    state.counters["pemtar_renderer_drops"] = static_cast<double>(rendererDrops);
    state.counters["mpv_frame_drops"] = static_cast<double>(LastNumberAfter(mpvDrops, "frames "));
    state.counters["mpv_decoder_drops"] = static_cast<double>(
        LastNumberAfter(mpvDrops, "decoder "));
    state.counters["ffplay_drops"] = static_cast<double>(LastNumberAfter(ffplayOut, "fd="));
    std::printf("wall s: pemtar %.1f, mpv %.1f, ffplay %.1f\n", ours.wallSeconds, mpv.wallSeconds,
                ffplay.wallSeconds);
  }
}
BENCHMARK(BM_PresentedPlaybackAgainstMpvAndFFplay)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

#else

namespace
{

void BM_PresentedPlaybackAgainstMpvAndFFplay(benchmark::State& state)
{
  for (auto _ : state)
  {}
  state.SkipWithError("build this benchmark with the program");
}
BENCHMARK(BM_PresentedPlaybackAgainstMpvAndFFplay)->Iterations(1);

} // namespace

#endif
