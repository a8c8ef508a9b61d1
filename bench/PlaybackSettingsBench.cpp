// The audio and subtitle settings over a file with 32 audio and 32 subtitle
// streams at 1920x1080: each opening builds the settings, fills both stream
// lists, makes the rows and draws the first frame; against the bare program
// drawing the same frame's rectangles and glyphs from a plain vector in the
// same run (goal: at most 1.3 times the bare frame).

#include "bench/ListScrollFrames.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIControlGroupList.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/GUISettingsSliderControl.h"
#include "gui/controls/GUISpinControlEx.h"
#include "gui/lib/GUIMessage.h"
#include "testsupport/NumberedStrings.h"
#include "video/windows/GUIDialogAudioSubtitleSettings.h"
#include "video/windows/PlaybackSettingsServices.h"

#include <string>

namespace
{

using namespace listbench;

constexpr int BenchWindow = 10124;
constexpr int Streams = 32;
constexpr int Openings = 20;

// The dialog with its models built here rather than read from a window
// file, so that both paths draw the same font.
class CBenchAudioDialog : public CGUIDialogAudioSubtitleSettings
{
public:
  CBenchAudioDialog(CGUIFont* font)
  {
    CTextStyle text;
    text.font = font;
    text.textColor = CInfoColor(0xFFFFFFFF);
    CTextureInfo row;
    row.filename = "row.png";
    const float width = 700;
    const float height = 32;
    AddControl(new CGUIControlGroupList(BenchWindow, 3, 40, 40, 300, 640, 4, 0, 1, false, 0,
                                        CSmoothScroller(0, nullptr)));
    AddControl(new CGUIControlGroupList(BenchWindow, 5, 380, 40, width, 640, 4, 0, 1, false, 0,
                                        CSmoothScroller(0, nullptr)));
    AddControl(new CGUIButtonControl(BenchWindow, 7, 0, 0, width, height, row, row, text));
    AddControl(new CGUIRadioButtonControl(BenchWindow, 8, 0, 0, width, height, row, row, text, row,
                                          row, row, row, row, row));
    AddControl(new CGUISpinControlEx(BenchWindow, 9, 0, 0, width, height, 16, 16, text, row, row,
                                     row, row, row, row, row, row, text, 3));
    AddControl(new CGUIButtonControl(BenchWindow, 10, 0, 0, 300, height, row, row, text));
    AddControl(new CGUIImage(BenchWindow, 11, 0, 0, width, 2, row));
    AddControl(new CGUISettingsSliderControl(BenchWindow, 13, 0, 0, width, height, 200, 12, row,
                                             row, row, row, row, text, 1));
    AddControl(new CGUILabelControl(BenchWindow, 14, 0, 0, width, height, text, false, false));
    m_isLoaded = true;
    OnWindowLoaded();
  }
};

// A player with that many streams of each kind, every capability.
PlaybackSettingsServices Player()
{
  PlaybackSettingsServices player;
  player.hasPlayer = [] { return true; };
  player.getAudioCapabilities = [] { return std::vector<int>{0}; };
  player.getSubtitleCapabilities = [] { return std::vector<int>{0}; };
  player.getAudioStreamCount = [] { return Streams; };
  player.getSubtitleCount = [] { return Streams; };
  player.getAudioStream = [] { return 3; };
  player.getSubtitle = [] { return 5; };
  player.getAudioStreamInfo = [](int i) {
    AudioStreamInfo info;
    info.language = i % 2 ? "eng" : "deu";
    info.name = "Track " + std::to_string(i);
    return info;
  };
  player.getSubtitleStreamInfo = [](int i) {
    SubtitleStreamInfo info;
    info.language = i % 2 ? "fra" : "spa";
    info.name = "Subtitle " + std::to_string(i);
    return info;
  };
  return player;
}

// The window manager's path: the dialog opened over a window.
class CDialogFrames
{
public:
  CDialogFrames() : m_screen("pemtar-playbacksettingsbench")
  {
    m_screen.Wire();
    if (!m_screen.Open("row.png", Checker(kTextureSize)))
      return;
    m_file = new CCapturingFontFile("bench");
    if (!m_screen.LoadFont(m_file))
    {
      m_file = nullptr;
      return;
    }

    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Initialize();
    auto* window = new CGUIWindow(10000, "");
    window->SetLoadType(CGUIWindow::KEEP_IN_MEMORY);
    manager.Add(window);
    manager.ActivateWindow(10000);
    m_dialog = new CBenchAudioDialog(m_screen.Font());
    manager.Add(m_dialog);
    m_ok = true;
  }

  ~CDialogFrames() { m_screen.Close(); }

  bool Ok() const { return m_ok; }

  // Opening builds the settings, the stream lists and the rows.
  void Open()
  {
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      m_dialog->Open_Internal(false, "");
    }
    Frame();
  }

  void Close()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_dialog->Close(true);
  }

  // The first frame's quads: the rows drawn, and the glyphs.
  FrameQuads Record()
  {
    m_file->GetRelativeCache().Flush();
    m_file->GetAbsoluteCache().Flush();
    m_file->captured.clear();
    m_file->capturing = true;
    Open();
    m_file->capturing = false;
    FrameQuads quads;
    auto* group = dynamic_cast<CGUIControlGroupList*>(m_dialog->GetControl(5));
    const CRect area = group->GetRenderRegion();
    for (const CGUIControl* child : group->GetChildren())
    {
      const CRect drawn = child->GetRenderRegion();
      if (child->IsVisible() && drawn.y1 < area.y2 && drawn.y2 > area.y1)
        quads.rows.push_back(drawn);
    }
    quads.glyphs = m_file->captured;
    Close();
    return quads;
  }

private:
  void Frame() { m_screen.Frame(); }

  CWindowScreen m_screen;
  testsupport::CScopedServices<PlaybackSettingsServices> m_player{Player()};
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("String ")};
  CCapturingFontFile* m_file = nullptr; // owned through the font's reference
  CBenchAudioDialog* m_dialog = nullptr; // owned by the window manager
  bool m_ok = false;
};

void BM_PlaybackSettingsVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CDialogFrames dialog;
  if (!dialog.Ok())
  {
    state.SkipWithError("the dialog could not be set up");
    return;
  }
  std::vector<FrameQuads> frames{dialog.Record()};
  state.counters["rows_per_frame"] = static_cast<double>(frames.back().rows.size());
  state.counters["glyphs_per_frame"] = static_cast<double>(frames.back().glyphs.size() / 4);
  CBareFrames bare(std::move(frames));
  if (!bare.Ok())
  {
    state.SkipWithError("the bare program could not be set up");
    return;
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration dialogTime{};
  Clock::duration bareTime{};
  for (auto _ : state)
  {
    // Openings, each with its first frame, then as many bare frames.
    const auto start = Clock::now();
    for (int i = 0; i < Openings; ++i)
    {
      dialog.Open();
      dialog.Close();
    }
    const auto middle = Clock::now();
    for (int i = 0; i < Openings; ++i)
      bare.Frame(0);
    const auto end = Clock::now();
    dialogTime += middle - start;
    bareTime += end - middle;
  }
  state.counters["ratio"] = bareTime.count() ? double(dialogTime.count()) / double(bareTime.count())
                                             : 0.0;
  const double frameCount = double(state.iterations()) * Openings;
  state.counters["dialog_ms"] = std::chrono::duration<double, std::milli>(dialogTime).count() /
                                frameCount;
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() /
                              frameCount;
}
BENCHMARK(BM_PlaybackSettingsVersusBare)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
