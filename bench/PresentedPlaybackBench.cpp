// Presented playback in real time: one 1080p H.264 film with sound (60 s,
// 25 fps, made by ffmpeg) played full screen on one private X server
// (llvmpipe) by the media center (its test mode plays a file and ends),
// by mpv (--vo=gpu --gpu-sw --hwdec=no --ao=null --fs) and by ffplay, one
// after another. Each process's CPU for the whole film (user and system,
// from its own accounting) and the pictures each dropped by its own counts:
// the media center's INFO line at the end of playback, mpv's frame-drop-count
// and decoder-frame-drop-count properties, ffplay's "fd=" status figure.
// Goal: the media center's CPU at most mpv's, with no more drops, in every
// round (--benchmark_repetitions=N for N rounds; the media center plays
// first in odd rounds, mpv in even ones, ffplay last). Each round prints its
// drops, CPU ratio and load; the end prints them over all rounds.
// PEMTAR_BINARY names the program when it is not the one this build made.

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#if defined(PEMTAR_BINARY)

#include "ProgramSpawn.h"
#include "Rounds.h"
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

// What the rounds so far showed, for the summary.
struct SRounds
{
  int count = 0;
  int oursDroppedMore = 0;
  double load[2] = {-1, -1};
  bench::CRoundRatios cpuRatio;
  bench::CRoundRatios oursDrops;
  bench::CRoundRatios mpvDrops;
} g_rounds;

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

    const double loadBefore = bench::LoadAverage();
    // The drop counts are logged at INFO, which the debug log holds; its
    // writing is counted in the program's CPU.
    const auto playOurs = [&] {
      return RunPlayer({bench::ProgramPath(), "--debug", "--test", film}, env,
                       folder / "pemtar.out");
    };
    const auto playMpv = [&] {
      return RunPlayer({"/usr/bin/mpv", "--no-config", "--vo=gpu", "--gpu-sw", "--hwdec=no",
                        "--ao=null", "--fs", "--no-terminal",
                        "--script=" + (folder / "drops.lua").string(), film},
                       env, folder / "mpv.out");
    };
    const bool oursFirst = g_rounds.count % 2 == 0;
    SRun ours, mpv;
    if (oursFirst)
    {
      ours = playOurs();
      mpv = playMpv();
    }
    else
    {
      mpv = playMpv();
      ours = playOurs();
    }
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
    const double loadAfter = bench::LoadAverage();
    state.counters["load"] = loadAfter;

    const long oursDropped = decoderDrops + std::max(0L, rendererDrops);
    const long mpvDropped = std::max(0L, LastNumberAfter(mpvDrops, "frames ")) +
                            std::max(0L, LastNumberAfter(mpvDrops, "decoder "));
    const double ratio = ours.cpuSeconds / mpv.cpuSeconds;
    if (g_rounds.count == 0)
      g_rounds.load[0] = loadBefore;
    g_rounds.load[1] = loadAfter;
    ++g_rounds.count;
    g_rounds.oursDroppedMore += oursDropped > mpvDropped ? 1 : 0;
    g_rounds.cpuRatio.Add(ratio, false);
    g_rounds.oursDrops.Add(static_cast<double>(oursDropped), false);
    g_rounds.mpvDrops.Add(static_cast<double>(mpvDropped), false);
    std::printf("round %d (%s first, load %.1f to %.1f): dropped pemtar %ld, mpv %ld%s; CPU "
                "pemtar %.1f s, mpv %.1f s, ratio %.2f; wall s: pemtar %.1f, mpv %.1f, ffplay "
                "%.1f\n",
                g_rounds.count, oursFirst ? "pemtar" : "mpv", loadBefore, loadAfter, oursDropped,
                mpvDropped, oursDropped > mpvDropped ? " (MORE)" : "", ours.cpuSeconds,
                mpv.cpuSeconds, ratio, ours.wallSeconds, mpv.wallSeconds, ffplay.wallSeconds);
  }
}
BENCHMARK(BM_PresentedPlaybackAgainstMpvAndFFplay)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    if (g_rounds.count == 0)
      return;
    std::printf("presented playback over %d rounds (load %.1f to %.1f), goal: pemtar's drops <= "
                "mpv's in every round, CPU ratio <= 1:\n"
                "  rounds where pemtar dropped more: %d\n"
                "  dropped pemtar %s\n  dropped mpv %s\n  CPU ratio %s\n",
                g_rounds.count, g_rounds.load[0], g_rounds.load[1], g_rounds.oursDroppedMore,
                g_rounds.oursDrops.Text().c_str(), g_rounds.mpvDrops.Text().c_str(),
                g_rounds.cpuRatio.Text().c_str());
  });
}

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
