// Home of the default skin (<build>/addons/skin.pemtar) at 1920 x 1080 on
// headless EGL: a whole frame drawn through the window manager, against a
// bare GLES program drawing the very same quads and glyphs on the same
// device in the same run (goal: at most 1.2 times the bare frame); and an
// idle Home frame, which should draw nothing.
//
// The bare side's draws are those of a real Home frame: this binary
// defines glDrawArrays and glDrawElements itself, so every draw of the
// render code passes through it; during one recorded frame each draw's
// method, textures, scissor, blend state and vertices (read back from the
// bound buffers) are kept. The bare frame uploads them in one buffer and
// makes one draw per change of state, as a plain GLES program would.

#include "bench/SkinFrames.h"

#include <benchmark/benchmark.h>

namespace
{

double ThreadCpuMs()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1.0e6;
}

// Pixels whose colour differs by more than a rounding step in any channel.
std::size_t DifferingPixels(const std::vector<std::uint32_t>& a,
                            const std::vector<std::uint32_t>& b)
{
  if (a.size() != b.size())
    return std::max(a.size(), b.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
    {
      const int x = static_cast<int>((a[i] >> shift) & 0xFF);
      const int y = static_cast<int>((b[i] >> shift) & 0xFF);
      if (std::abs(x - y) > 2)
      {
        ++differing;
        break;
      }
    }
  return differing;
}

// Both paths alternately, so that both see the same machine load.
void BM_HomeFrameVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  WireOnce();
  CHomeFrames home;
  if (!home.Ok())
  {
    state.SkipWithError("Home of the default skin could not be opened");
    return;
  }
  // Textures load and the opening animations end first.
  for (int frame = 0; frame < 50; ++frame)
    home.Frame(true);
  g_hook.shader = home.RenderSystem().GetGUIShader();
  g_hook.recorded.clear();
  g_hook.unreadable = 0;
  g_hook.recording = true;
  std::vector<std::uint32_t> homePixels;
  home.Frame(true, &homePixels);
  g_hook.recording = false;
  const int unreadable = g_hook.unreadable;
  std::size_t quads = 0;
  std::size_t glyphs = 0;
  for (const RecordedDraw& draw : g_hook.recorded)
    (draw.indexed ? glyphs : quads) += draw.indexed ? draw.vertices.size() / 6 : 1;
  const std::size_t draws = g_hook.recorded.size();
  CBareHome bare(home.RenderSystem(), std::move(g_hook.recorded));
  if (!bare.Ok() || unreadable != 0)
  {
    state.SkipWithError("the frame's draws could not be recorded");
    return;
  }
  std::vector<std::uint32_t> barePixels;
  bare.Frame(&barePixels);

  using Clock = std::chrono::steady_clock;
  Clock::duration homeTime{};
  Clock::duration bareTime{};
  // Each side draws a run of frames before the other takes over: alternating
  // every frame moved about a third of a Home frame's time into the bare
  // frame after it (Home 3.1 ms alternated against 4.5 ms in a run, bare
  // 5.3 against 3.9), as a real program never alternates with another.
  constexpr int kRun = 10;
  for (auto _ : state)
  {
    const auto start = Clock::now();
    for (int frame = 0; frame < kRun; ++frame)
      home.Frame(true);
    const auto middle = Clock::now();
    for (int frame = 0; frame < kRun; ++frame)
      bare.Frame();
    const auto end = Clock::now();
    homeTime += (middle - start) / kRun;
    bareTime += (end - middle) / kRun;
  }
  state.counters["ratio"] = bareTime.count() ? double(homeTime.count()) / double(bareTime.count())
                                             : 0.0;
  state.counters["home_ms"] = std::chrono::duration<double, std::milli>(homeTime).count() /
                              double(state.iterations());
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() /
                              double(state.iterations());
  state.counters["draws"] = static_cast<double>(draws);
  state.counters["bare_draws"] = static_cast<double>(bare.Batches());
  state.counters["quads"] = static_cast<double>(quads);
  state.counters["glyphs"] = static_cast<double>(glyphs);
  // How far the bare frame's picture is from Home's.
  state.counters["pixels_differing"] = static_cast<double>(DifferingPixels(homePixels, barePixels));
}
BENCHMARK(BM_HomeFrameVersusBare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Nothing changes: the frame's passes and, if all is well, no draw call.
void BM_HomeIdleFrame(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  WireOnce();
  CHomeFrames home;
  if (!home.Ok())
  {
    state.SkipWithError("Home of the default skin could not be opened");
    return;
  }
  // Loading, the opening animations and what they marked age out first.
  for (int frame = 0; frame < 75; ++frame)
    home.Frame(false);
  double cpu = 0.0;
  int drawn = 0;
  const std::uint64_t draws = g_hook.draws;
  for (auto _ : state)
  {
    const double start = ThreadCpuMs();
    drawn += home.Frame(false) ? 1 : 0;
    cpu += ThreadCpuMs() - start;
  }
  state.counters["cpu_ms"] = cpu / double(state.iterations());
  state.counters["frames_drawn"] = drawn;
  state.counters["draw_calls"] = static_cast<double>(g_hook.draws - draws);
}
BENCHMARK(BM_HomeIdleFrame)->Unit(benchmark::kMicrosecond);

} // namespace
