// Full-screen music of the default skin at 1920 x 1080 on headless EGL: the
// visualisation window drawing 200 frames of the test visualisation library
// with the song's information over it, each frame after the same engine
// block of 512 floats reached the add-on; against the same library driven
// by a bare GLES loop on the same device (the block through the same
// 256-point analyser into the library's audio entry, its render entry, the
// swap), in the same run. Goal: at most 1.3 times per frame.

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

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "BenchMain.h"
#include "SideBySide.h"

namespace
{

constexpr int Frames = 200;
constexpr int BlockFloats = 512;
double ratio = 0.0;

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

  ratio = bench::TimeSideBySide(
      state,
      [&] {
        for (int frame = 0; frame < Frames; ++frame)
        {
          analyzer.Calculate(block.data(), freq);
          table.AudioData(block.data(), BlockFloats, freq, 256);
          rs.BeginRender();
          glViewport(0, 0, 1920, 1080);
          glClearColor(0, 0, 0, 1);
          glClear(GL_COLOR_BUFFER_BIT);
          table.Render();
          rs.EndRender();
          rs.PresentRender({});
          rs.GetD3DDevice()->Finish();
        }
        return static_cast<long>(Frames);
      },
      [&] {
        for (int frame = 0; frame < Frames; ++frame)
        {
          vis->OnAudioData(block.data(), BlockFloats);
          home.Frame(true);
          playedMs += 40;
        }
        return static_cast<long>(Frames);
      },
      "window/bare");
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
    std::printf("VisualisationFrame: window/bare %.2f per frame (goal <= 1.3)\n", ratio);
  });
}
