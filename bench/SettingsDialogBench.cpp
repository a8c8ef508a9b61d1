// A settings dialog of 5 categories of 200 settings each (every row kind)
// at 1920x1080: opened with its first category built and drawn, then a
// category switch a frame, each rebuilding the 200 rows; against the bare
// program drawing the same frames' rectangles and glyphs from a plain
// vector in the same run (goal: at most 1.5 times the bare frame).

#include "bench/ListScrollFrames.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIControlGroupList.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/GUISettingsSliderControl.h"
#include "gui/controls/GUISpinControlEx.h"
#include "gui/lib/GUIMessage.h"
#include "settings/lib/SettingSection.h"
#include "settings/windows/GUIDialogSettingsManualBase.h"

#include <string>

namespace
{

using namespace listbench;

constexpr int BenchWindow = 13950;
constexpr int Categories = 5;
// With five categories this makes 1,000 settings, but a category's rows are only built when it is
// shown, so each switch costs 200 rows.
constexpr int SettingsPerCategory = 200;
constexpr int Switches = 100;

// Replaces whatever the list held and leaves the current value untouched, so the caller's
// selection (2 in InitializeSettings) matches the second entry.
void Filler(const CSetting*, IntegerSettingOptions& list, int&, void*)
{
  list = {{"First choice", 1}, {"Second choice", 2}, {"Third choice", 3}};
}

// The dialog with its models built here rather than read from a window
// file, so that both paths draw the same font.
class CBenchSettingsDialog : public CGUIDialogSettingsManualBase
{
public:
  CBenchSettingsDialog(CGUIFont* font) : CGUIDialogSettingsManualBase(BenchWindow, "")
  {
    CTextStyle text;
    text.font = font;
    text.textColor = CInfoColor(0xFFFFFFFF);
    CTextureInfo row;
    row.filename = "row.png";
    const float width = 700;
    const float height = 32;
    // Controls 3 and 5 are the two lists that Record looks up by id, so the numbers must stay in
    // step. Both are 640 high; 200 rows of 32 need at least 6,400, so most rows lie outside the
    // visible area.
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
    // The window has no file to load, so the loaded flag is set by hand, after every control has
    // been added and before OnWindowLoaded runs.
    m_isLoaded = true;
    OnWindowLoaded();
  }

  // Category buttons are addressed as -100 + index, so indices 0 to 4 become -100 to -96. Focus is
  // moved first, then the dialog is told about it directly with the same id; the context lock is
  // held across both messages.
  void ShowCategory(int index)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    SendMessage(GuiMsgSetfocus, -100 + index);
    CGUIMessage focused(GuiMsgFocused, GetID(), -100 + index);
    OnMessage(focused);
  }

protected:
  // Nothing is persisted, so runs leave no settings behind.
  void Save() override {}

  void InitializeSettings() override
  {
    CGUIDialogSettingsManualBase::InitializeSettings();
    for (int c = 0; c < Categories; ++c)
    {
      CSettingCategory* category = AddCategory("category" + std::to_string(c));
      CSettingGroup* group = nullptr;
      for (int s = 0; s < SettingsPerCategory; ++s)
      {
        // Setting 0 satisfies this test, so group is set before its first use in every category.
        // 200 settings give 10 groups of 20.
        if (s % 20 == 0)
          group = AddGroup(category, 10046);
        // The category number keeps ids distinct between categories: category 2, setting 17 is
        // "bench.2.17".
        const std::string id = "bench." + std::to_string(c) + "." + std::to_string(s);
        // Eight kinds over 200 settings give 25 rows of each per category. Toggles fall on
        // multiples of 8, and the s % 16 test alternates them: true for 0, false for 8, true for
        // 16.
        switch (s % 8)
        {
          case 0:
            AddToggle(group, id, 10047, s % 16 == 0);
            break;
          case 1:
            AddEntrySpinner(group, id, 10047, 1, {{10046, 1}, {10047, 2}});
            break;
          case 2:
            AddFillerList(group, id, 10047, 2, &Filler);
            break;
          case 3:
            AddActionButton(group, id, 10047);
            break;
          case 4:
            AddPercentageSlider(group, id, 10047, s % 100);
            break;
          case 5:
            AddIntegerRange(group, id, 10047, 10, 20, 0, 1, 100);
            break;
          case 6:
            AddStringEdit(group, id, 10047, "text " + std::to_string(s));
            break;
          default:
            AddInfoLabelButton(group, id, 10047, "info " + std::to_string(s));
            break;
        }
      }
    }
  }
};

// The window manager's path: the dialog opened over a window.
class CDialogFrames
{
public:
  // Each early return leaves m_ok false, and the benchmark then skips without touching m_dialog,
  // which is still null.
  CDialogFrames() : m_screen("pemtar-settingsbench")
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
    // The plain window is made active before the dialog exists, so the dialog has something to
    // open over.
    manager.ActivateWindow(10000);
    m_dialog = new CBenchSettingsDialog(m_screen.Font());
    manager.Add(m_dialog);
    m_ok = true;
  }

  ~CDialogFrames() { m_screen.Close(); }

  bool Ok() const { return m_ok; }

  // Opening builds every setting and the first category's rows.
  void Open()
  {
    {
      // The inner scope releases this lock before the frame is drawn.
      CScopedLock lock(CGraphicContext::GetInstance());
      m_dialog->Open_Internal(false, "");
    }
    // Matches the category shown on opening, so the first Step moves to category 1.
    m_category = 0;
    Frame();
  }

  void Close()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_dialog->Close(true);
  }

  // The next category, then the frame.
  void Step()
  {
    // Wraps from 4 back to 0, so every step really changes category and rebuilds rows.
    m_category = (m_category + 1) % Categories;
    m_dialog->ShowCategory(m_category);
    Frame();
  }

  // The next step's quads: the rows and buttons drawn, and the glyphs.
  FrameQuads Record()
  {
    // Text already in the font caches could be drawn without passing through the capturing file
    // again, so both caches are emptied before the step. Capturing is on only for that step, and
    // the earlier capture is cleared first.
    m_file->GetRelativeCache().Flush();
    m_file->GetAbsoluteCache().Flush();
    m_file->captured.clear();
    m_file->capturing = true;
    Step();
    m_file->capturing = false;
    FrameQuads quads;
    for (int list : {3, 5})
    {
      auto* group = dynamic_cast<CGUIControlGroupList*>(m_dialog->GetControl(list));
      const CRect area = group->GetRenderRegion();
      for (const CGUIControl* child : group->GetChildren())
      {
        const CRect drawn = child->GetRenderRegion();
        // Keeps rows that overlap the list vertically, edges excluded. For a list from 40 to 680,
        // a row at 676 to 708 counts, while one at 680 to 712 or 8 to 40 does not. The whole
        // rectangle is stored, not the clipped part.
        if (child->IsVisible() && drawn.y1 < area.y2 && drawn.y2 > area.y1)
          quads.rows.push_back(drawn);
      }
    }
    quads.glyphs = m_file->captured;
    return quads;
  }

private:
  void Frame() { m_screen.Frame(); }

  CWindowScreen m_screen;
  CCapturingFontFile* m_file = nullptr; // owned through the font's reference
  CBenchSettingsDialog* m_dialog = nullptr; // owned by the window manager
  int m_category = 0;
  bool m_ok = false;
};

// Records one frame per category untimed, closes the dialog, then times dialog and bare drawing in
// turn within each iteration, so both sides run under similar conditions.
void BM_SettingsDialogVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CDialogFrames dialog;
  if (!dialog.Ok())
  {
    state.SkipWithError("the dialog could not be set up");
    return;
  }
  dialog.Open();
  std::vector<FrameQuads> frames;
  double rows = 0;
  double glyphs = 0;
  // Opening shows category 0 and Record steps first, so the frames are stored in the order 1, 2,
  // 3, 4, 0.
  for (int frame = 0; frame < Categories; ++frame)
  {
    frames.push_back(dialog.Record());
    rows += static_cast<double>(frames.back().rows.size());
    // A glyph is a quad of four captured vertices.
    glyphs += static_cast<double>(frames.back().glyphs.size() / 4);
  }
  dialog.Close();
  state.counters["rows_per_frame"] = rows / Categories;
  state.counters["glyphs_per_frame"] = glyphs / Categories;
  // The recorded frames are moved away here, so the row and glyph totals have to be gathered
  // before this.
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
    // One opening and its switches, then as many bare frames.
    const auto start = Clock::now();
    // The dialog was closed beforehand, so the timed part includes building all settings anew, and
    // its closing too.
    dialog.Open();
    for (int i = 0; i < Switches; ++i)
      dialog.Step();
    dialog.Close();
    const auto middle = Clock::now();
    // The inclusive bound gives 101 frames: one for the opening and 100 for the switches.
    for (int i = 0; i <= Switches; ++i)
      bare.Frame(static_cast<std::size_t>(i));
    const auto end = Clock::now();
    dialogTime += middle - start;
    bareTime += end - middle;
  }
  state.counters["ratio"] = bareTime.count() ? double(dialogTime.count()) / double(bareTime.count())
                                             : 0.0;
  // Three iterations of 101 frames make 303, so dialog_ms spreads the cost of opening and closing
  // over the switches instead of showing it separately.
  const double frameCount = double(state.iterations()) * (Switches + 1);
  state.counters["dialog_ms"] = std::chrono::duration<double, std::milli>(dialogTime).count() /
                                frameCount;
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() /
                              frameCount;
}
BENCHMARK(BM_SettingsDialogVersusBare)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
