// Full-screen music of the default skin at 1920 x 1080 on headless EGL: the
// visualisation window drawing 200 frames of the test visualisation library
// with the song's information over it, each frame after the same engine
// block of 512 floats reached the add-on; against the same library driven
// by a bare GLES loop on the same device (the block through the same
// 256-point analyser into the library's audio entry, its render entry, the
// swap), in the same run. Goal: at most 1.3 times per frame.
// Two more bare rows tell the picture's own cost from the window's: the
// loop with the overlay panel's one blended quad, and with every draw of
// the overlay as recorded from a window frame, replayed in its order.

#include "addons/AddonProps.h"
#include "addons/binary/kinds/Visualisation.h"
#include "bench/SkinFrames.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/controls/PlaybackControlsServices.h"
#include "gui/info/GUIInfoPlayerServices.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "jobs/services/FrequencyAnalyzer.h"
#include "music/MusicInfoTag.h"
#include "testsupport/TempFolder.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "BenchMain.h"

namespace
{

constexpr int Frames = 200;
constexpr int BlockFloats = 512;
double ratio = 0.0;
// Milliseconds a frame, one value a round: the bare add-on; it with the
// panel's quad; it with the overlay's draws replayed; the window.
std::array<std::vector<double>, 4> rows;

double Median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::uint64_t Hash(const std::vector<std::uint32_t>& pixels)
{
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint32_t pixel : pixels)
    hash = (hash ^ pixel) * 1099511628211ull;
  return hash;
}

struct Difference
{
  std::size_t pixels = 0;
  int channel = 0;
};

Difference Compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
  Difference difference;
  if (a.size() != b.size())
    return {std::max(a.size(), b.size()), 255};
  for (std::size_t i = 0; i < a.size(); ++i)
  {
    if (a[i] == b[i])
      continue;
    ++difference.pixels;
    for (int shift = 0; shift < 32; shift += 8)
      difference.channel = std::max(difference.channel,
                                    std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                             static_cast<int>((b[i] >> shift) & 0xFF)));
  }
  return difference;
}

void PrintRows()
{
  const char* names[] = {"(a) bare add-on", "(b) (a) + the panel's quad",
                         "(c) (a) + the overlay's draws", "(d) the window"};
  std::printf("VisualisationFrame: ms a frame, min / median / max of %zu rounds of %d frames; "
              "ratio to (a) in the same round\n",
              rows[0].size(), Frames);
  for (std::size_t row = 0; row < rows.size() && !rows[0].empty(); ++row)
  {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < rows[row].size(); ++round)
      ratios.push_back(rows[row][round] / rows[0][round]);
    const auto [least, most] = std::minmax_element(rows[row].begin(), rows[row].end());
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("  %-30s %6.2f %6.2f %6.2f   x %.2f %.2f %.2f\n", names[row], *least,
                Median(rows[row]), *most, *lowest, Median(ratios), *highest);
  }
}

void BM_FramesVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  WireOnce();
  testsupport::CTempFolder folder{"pemtar-bench-visframe"};
  CSpecialPaths::SetProfilePath(std::string(folder.Folder()) + "/");
  const std::filesystem::path user = std::filesystem::path(folder.Folder()) /
                                     "addon_data/vis.bench";
  std::filesystem::create_directories(user);
  std::ofstream(user / "switch") << "freq\nquiet\n";

  const std::filesystem::path library(PEMTAR_TEST_VISUALISATION);
  std::shared_ptr<ADDON::CVisualisation> vis;
  testsupport::CScopedServices<PlaybackControlsServices> playback(
      *CServiceStore<PlaybackControlsServices>::Get());
  playback.Update([&](PlaybackControlsServices& table) {
    table.isPlayingAudioOnly = [] { return true; };
    table.getDefaultVisualisation = [&]() -> std::shared_ptr<IVisualisation> {
      ADDON::AddonProps props("vis.bench", ADDON::ADDON_VISUALIZATION, "1.0.0", "1.0.0");
      props.name = "bench";
      props.path = library.parent_path().string();
      props.libname = library.filename().string();
      vis = std::make_shared<ADDON::CVisualisation>(props);
      return vis;
    };
  });

  // The song plays on, so its title, artist and time show as users see
  // them (the time's text changes once a second).
  std::int64_t playedMs = 83000;
  testsupport::CScopedServices<GUIInfoPlayerServices> player(
      *CServiceStore<GUIInfoPlayerServices>::Get());
  player.Update([&](GUIInfoPlayerServices& table) {
    table.playerState = [&](PlayerInfoState& state) {
      state.hasAudio = true;
      state.timeMs = playedMs;
      state.durationMs = 225000;
      state.path = "/music/tide.mp3";
      return true;
    };
  });

  CHomeFrames home;
  if (!home.Ok())
  {
    state.SkipWithError("Home of the default skin did not open");
    return;
  }
  CFileItem song("/music/tide.mp3", false);
  song.GetMusicInfoTag()->SetTitle("High Water");
  song.GetMusicInfoTag()->SetArtist(std::string("Harbour"));
  song.GetMusicInfoTag()->SetLoaded(true);
  CGUIInfoManager::GetInstance().SetCurrentItem(song);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().ActivateWindow(WindowVisualisation);
  }
  // The control starts the add-on in its first frames; textures load.
  for (int i = 0; i < 20; ++i, playedMs += 40)
    home.Frame(true);
  void* handle = dlopen(PEMTAR_TEST_VISUALISATION, RTLD_NOW | RTLD_LOCAL);
  const auto getAddon = handle ? reinterpret_cast<ADDON_GetAddonFn>(dlsym(handle, "get_addon"))
                               : nullptr;
  if (vis == nullptr || getAddon == nullptr ||
      CGUIWindowManager::GetInstance().GetActiveWindow() != WindowVisualisation)
  {
    state.SkipWithError("the visualisation did not start in its window");
    return;
  }
  // The same image the window's add-on runs in.
  Visualisation table{};
  getAddon(&table);

  std::vector<float> block(BlockFloats);
  for (int i = 0; i < BlockFloats; ++i)
    block[static_cast<size_t>(i)] = static_cast<float>(std::sin(0.05 * i));
  CFrequencyAnalyzer analyzer(256, false);
  float freq[512] = {};
  CRenderSystemDX& rs = home.RenderSystem();

  // One frame of the window recorded: the add-on only clears, so its draws
  // are the overlay's.
  g_hook.shader = rs.GetGUIShader();
  g_hook.recorded.clear();
  g_hook.unreadable = 0;
  g_hook.recording = true;
  std::vector<std::uint32_t> windowPixels;
  vis->OnAudioData(block.data(), BlockFloats);
  home.Frame(true, &windowPixels);
  playedMs += 40;
  g_hook.recording = false;
  std::vector<RecordedDraw> draws = std::move(g_hook.recorded);
  g_hook.recorded.clear();
  // The panel: the widest draw, the song information's backdrop.
  const RecordedDraw* panel = nullptr;
  float panelArea = 0.0f;
  for (const RecordedDraw& draw : draws)
  {
    float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
    for (const GuiVertex& v : draw.vertices)
    {
      x1 = std::min(x1, v.x), y1 = std::min(y1, v.y);
      x2 = std::max(x2, v.x), y2 = std::max(y2, v.y);
    }
    if ((x2 - x1) * (y2 - y1) > panelArea)
    {
      panelArea = (x2 - x1) * (y2 - y1);
      panel = &draw;
    }
  }
  if (g_hook.unreadable != 0 || panel == nullptr || panelArea != 1920.0f * 260.0f)
  {
    state.SkipWithError("the overlay's draws could not be recorded");
    return;
  }
  CBareHome panelOnly(rs, {*panel}, true);
  CBareHome overlay(rs, draws, true);
  if (!panelOnly.Ok() || !overlay.Ok())
  {
    state.SkipWithError("the overlay's draws could not be replayed");
    return;
  }

  // The bare program's frame up to its end: the add-on, then what is over it.
  auto drawBare = [&](CBareHome* over) {
    analyzer.Calculate(block.data(), freq);
    table.AudioData(block.data(), BlockFloats, freq, 256);
    rs.BeginRender();
    glViewport(0, 0, 1920, 1080);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    table.Render();
    if (over != nullptr)
      over->Draw();
  };
  auto bareFrame = [&](CBareHome* over) {
    drawBare(over);
    rs.EndRender();
    rs.PresentRender({});
    rs.GetD3DDevice()->Finish();
  };
  // The replay must draw the window's picture.
  {
    drawBare(&overlay);
    const std::vector<std::uint32_t> replayPixels = rs.ReadBackBuffer(0, 0, 1920, 1080);
    overlay.Restore();
    rs.EndRender();
    const Difference difference = Compare(windowPixels, replayPixels);
    std::printf("VisualisationFrame: %zu draws; window frame %016llx; replay differs in %zu "
                "pixels, at most %d in a channel\n",
                draws.size(), static_cast<unsigned long long>(Hash(windowPixels)),
                difference.pixels, difference.channel);
  }

  using Clock = std::chrono::steady_clock;
  auto msPerFrame = [](Clock::duration time) {
    return std::chrono::duration<double, std::milli>(time).count() / Frames;
  };
  for (auto& row : rows)
    row.clear();
  for (auto _ : state)
  {
    Clock::time_point start = Clock::now();
    for (int frame = 0; frame < Frames; ++frame)
      bareFrame(nullptr);
    rows[0].push_back(msPerFrame(Clock::now() - start));

    start = Clock::now();
    for (int frame = 0; frame < Frames; ++frame)
      bareFrame(&panelOnly);
    rows[1].push_back(msPerFrame(Clock::now() - start));
    panelOnly.Restore();

    start = Clock::now();
    for (int frame = 0; frame < Frames; ++frame)
      bareFrame(&overlay);
    rows[2].push_back(msPerFrame(Clock::now() - start));
    overlay.Restore();

    start = Clock::now();
    for (int frame = 0; frame < Frames; ++frame)
    {
      vis->OnAudioData(block.data(), BlockFloats);
      home.Frame(true);
      playedMs += 40;
    }
    rows[3].push_back(msPerFrame(Clock::now() - start));
  }
  std::vector<double> ratios;
  for (std::size_t round = 0; round < rows[0].size(); ++round)
    ratios.push_back(rows[3][round] / rows[0][round]);
  ratio = Median(ratios);
  state.counters["window/bare"] = ratio;
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().ActivateWindow(WindowHome);
  }
  home.Frame(true);
  CGUIInfoManager::GetInstance().ResetCurrentItem();
  dlclose(handle);
}
BENCHMARK(BM_FramesVersusBare)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    PrintRows();
    std::printf("VisualisationFrame: window/bare %.2f per frame (goal <= 1.3)\n", ratio);
  });
}
