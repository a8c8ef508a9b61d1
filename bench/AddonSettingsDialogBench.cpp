// An add-on's settings dialog building a category of 200 settings (every
// control kind, 50 with an info-manager "visible" condition, 20 of those also
// with an "enable" term on a neighbour) through BuildControls and its
// ApplyConditions, headless GLES at 1920x1080; against copying the same six
// templates 200 times into the same group list and evaluating the same
// info-manager expressions with CGUIInfoManager::EvaluateBool, in the same
// run (goal: at most 1.5 times the copies). The difference is reading the
// definition, the labels and values put on the copies, and the terms.

#include "addons/Addon.h"
#include "addons/windows/GUIDialogAddonSettings.h"
#include "bench/ListScrollFrames.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIControlGroupList.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/GUISettingsSliderControl.h"
#include "gui/controls/GUISpinControlEx.h"
#include "gui/info/GUIInfoManager.h"

#include "BenchMain.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace listbench;

constexpr int Settings = 200;
constexpr int Builds = 20;
// Id of the group list that both BuildControls and CopyTemplates fill, which is why
// VisibleSettings can count either one's result.
constexpr int SettingsArea = 2;
// The copies get ids 200 to 399, clear of the templates (3 to 8) and of the dialog's other
// controls.
constexpr int FirstSetting = 200;

// The kinds of the definition, cycled, and the template each is copied from.
struct Kind
{
  // Pasted as it stands into a setting element by Definition, so it must be well-formed attribute
  // text.
  const char* attributes;
  // Used as an index into the nine-slot table of CopyTemplates, so it must stay between 3 and 8.
  int templateId;
};
// Setting s takes row s % 10, so 200 settings use each row 20 times. The order matters: conditions
// fall on settings 3, 7, 11, 15, 19 and so on, which reach just the odd rows (bool, labelenum,
// number, sep, rangeofnum).
const Kind Kinds[] = {
    {"type=\"text\" default=\"some text\"", 3},
    {"type=\"bool\" default=\"true\"", 4},
    {"type=\"enum\" values=\"First|Second|Third|Fourth\" default=\"1\"", 5},
    {"type=\"labelenum\" values=\"Zulu|Alpha|Mike|Echo\" sort=\"yes\" default=\"Mike\"", 5},
    {"type=\"slider\" range=\"0,5,60\" option=\"int\" default=\"30\"", 8},
    {"type=\"number\" default=\"42\"", 3},
    {"type=\"select\" values=\"One|Two|Three\" default=\"Two\"", 3},
    {"type=\"sep\"", 6},
    {"type=\"lsep\"", 7},
    {"type=\"rangeofnum\" rangestart=\"0\" rangeend=\"10\" elements=\"11\" default=\"3\"", 5},
};
constexpr int KindCount = static_cast<int>(std::size(Kinds));

// Info-manager expressions as add-ons write them, without the comma that
// would make one read as a term.
const char* const Expressions[] = {
    "System.Platform.Linux",
    "!Player.HasMedia",
    "System.HasAddon(plugin.video.bench)",
    "Skin.HasSetting(bench.advanced) | System.Platform.Linux",
    "!Player.HasMedia + System.Platform.Linux",
};
constexpr int ExpressionCount = static_cast<int>(std::size(Expressions));

// Settings 3, 7, ... 199. Definition and CopyTemplates both ask here, so the dialog and the copies
// put conditions on the same settings.
bool HasCondition(int setting)
{
  return setting % 4 == 3;
}

// Dividing by 4 numbers the conditioned settings consecutively: 3 gives expression 0, 7 gives 1,
// 19 gives 4, and 23 gives 5 % 5 = 0 again. Each expression is therefore used ten times.
std::string Expression(int setting)
{
  return Expressions[(setting / 4) % ExpressionCount];
}

std::string Definition()
{
  std::string xml = "<settings>\n  <category label=\"General\">\n";
  int conditioned = 0;
  for (int s = 0; s < Settings; ++s)
  {
    xml += "    <setting id=\"setting" + std::to_string(s) + "\" label=\"Setting number " +
           std::to_string(s) + "\" " + Kinds[s % KindCount].attributes;
    if (HasCondition(s))
    {
      xml += " visible=\"" + Expression(s) + "\"";
      // The first two of each five conditioned settings get the term: 3 and 7, then 23 and 27, up
      // to 20 in all. The count runs in step with Expression, so these are the settings with the
      // first two expressions.
      if (conditioned++ % 5 < 2)
        xml += " enable=\"eq(-1,true)|gt(-2,3)\"";
    }
    xml += "/>\n";
  }
  return xml + "  </category>\n</settings>\n";
}

} // namespace

// The dialog as the skin file makes it, with an add-on given and its
// categories made as opening makes them.
class CAddonSettingsDialogInspector
{
public:
  // Must run before Build. It fills in the state that opening the dialog would leave, and selects
  // section 0 because the definition has a single category.
  static void Prepare(CGUIDialogAddonSettings& dialog, const ADDON::AddonPtr& addon)
  {
    dialog.m_addon = addon;
    dialog.m_heading = "Settings - " + addon->Name();
    dialog.m_currentSection = 0;
    dialog.CreateSections();
  }
  static void Build(CGUIDialogAddonSettings& dialog) { dialog.BuildControls(); }
};

namespace
{

// Ids 3 to 8 must match the templateId values in Kinds, and CopyTemplates looks the same ids up
// again. The texture is row.png throughout, the one image the screen is opened with.
void AddTemplates(CGUIDialogAddonSettings& dialog, CGUIFont* font)
{
  const int window = dialog.GetID();
  CTextStyle text;
  text.font = font;
  text.textColor = CInfoColor(0xFFFFFFFF);
  CTextureInfo row;
  row.filename = "row.png";
  const float width = 1072;
  const float height = 64;
  dialog.AddControl(new CGUILabelControl(window, 20, 208, 114, 1504, 64, text, false, false));
  dialog.AddControl(new CGUIControlGroupList(window, 9, 208, 200, 400, 640, 8, 0, 1, false, 0,
                                             CSmoothScroller(0, nullptr)));
  dialog.AddControl(new CGUIControlGroupList(window, SettingsArea, 640, 200, width, 672, 4, 0, 1,
                                             false, 0, CSmoothScroller(0, nullptr)));
  dialog.AddControl(new CGUIButtonControl(window, 3, 0, 0, width, height, row, row, text));
  dialog.AddControl(new CGUIRadioButtonControl(window, 4, 0, 0, width, height, row, row, text, row,
                                               row, row, row, row, row));
  dialog.AddControl(new CGUISpinControlEx(window, 5, 0, 0, width, height, 24, 24, text, row, row,
                                          row, row, row, row, row, row, text, 3));
  dialog.AddControl(new CGUIImage(window, 6, 0, 0, width, 4, row));
  dialog.AddControl(new CGUILabelControl(window, 7, 0, 0, width, 56, text, false, false));
  dialog.AddControl(new CGUISettingsSliderControl(window, 8, 0, 0, width, height, 320, 16, row, row,
                                                  row, row, row, text, 1));
  dialog.AddControl(new CGUIButtonControl(window, 13, 0, 0, 400, height, row, row, text));
}

// The copies the dialog cannot avoid: the setting's template into the list,
// then the same expressions evaluated on the copies.
void CopyTemplates(CGUIDialogAddonSettings& dialog)
{
  auto* group = static_cast<CGUIControlGroupList*>(dialog.GetControl(SettingsArea));
  // The list still holds the previous fill, from the dialog or from an earlier call. Freeing and
  // clearing it first keeps the count at 200, and makes that clean-up part of the measured copy
  // time.
  group->FreeResources();
  group->ClearAll();
  // Indexed by control id. Slots 0 to 2 stay null and are not read, since the ids in Kinds start
  // at 3.
  CGUIControl* templates[9] = {};
  for (int id = 3; id <= 8; ++id)
    templates[id] = dialog.GetControl(id);
  std::vector<CGUIControl*> copies;
  copies.reserve(Settings);
  for (int s = 0; s < Settings; ++s)
  {
    // Setting 4, for example, is the slider row and clones template 8; setting 14 does the same.
    CGUIControl* copy = templates[Kinds[s % KindCount].templateId]->Clone();
    copy->SetWidth(group->GetWidth());
    // Shown whatever state the template is in; the second pass may hide it again.
    copy->SetVisible(true);
    copy->SetID(FirstSetting + s);
    copy->AllocResources();
    group->AddControl(copy);
    copies.push_back(copy);
  }
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  // A separate pass, so every copy is in the list before the first expression is evaluated. The
  // 150 settings without a condition stay visible.
  for (int s = 0; s < Settings; ++s)
  {
    if (HasCondition(s))
      copies[s]->SetVisible(info.EvaluateBool(Expression(s)));
  }
}

int VisibleSettings(CGUIDialogAddonSettings& dialog)
{
  const auto* group = static_cast<CGUIControlGroupList*>(dialog.GetControl(SettingsArea));
  int visible = 0;
  for (const CGUIControl* child : group->GetChildren())
    visible += child->IsVisible() ? 1 : 0;
  return visible;
}

// Written at the end of the benchmark and read by the summary in main. It stays 0 if the benchmark
// is skipped with an error.
double g_ratio = 0;

void BM_BuildControlsVersusCopies(benchmark::State& state)
{
  // Keeps log output out of the timings.
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CWindowScreen screen("pemtar-addonsettingsbench");
  screen.Wire();
  if (!screen.Open("row.png", Checker(kTextureSize)) ||
      !screen.LoadFont(new CGUIFontTTFDX("bench")))
  {
    state.SkipWithError("the screen could not be set up");
    return;
  }
  const testsupport::CTempFolder folder("pemtar-addonsettingsbench-addon");
  CSpecialPaths::SetProfilePath(folder.Path("profile") + "/");
  ADDON::AddonProps props("plugin.video.bench", ADDON::ADDON_PLUGIN, "1.0.0", "");
  props.name = "Bench";
  props.path = folder.Path("plugin.video.bench") + "/";
  std::filesystem::create_directories(props.path + "resources");
  // The folder and the definition have to be on disk before HasSettings is asked below.
  testsupport::WriteFile(props.path + "resources/settings.xml", Definition());
  const ADDON::AddonPtr addon = std::make_shared<ADDON::CAddon>(props);
  if (!addon->HasSettings())
  {
    state.SkipWithError("the definition did not load");
    return;
  }

  {
    // Declared before the dialog, so the lock is held through the timed loop and released after
    // the dialog is destroyed. The block ends both before the screen closes.
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIDialogAddonSettings dialog;
    AddTemplates(dialog, screen.Font());
    CAddonSettingsDialogInspector::Prepare(dialog, addon);
    CAddonSettingsDialogInspector::Build(dialog);
    // Both counts are taken before CopyTemplates replaces the dialog's controls in the shared
    // list.
    const int built = static_cast<int>(
        static_cast<CGUIControlGroupList*>(dialog.GetControl(SettingsArea))->GetChildren().size());
    const int shown = VisibleSettings(dialog);
    CopyTemplates(dialog);
    // The ratio means something only if both sides make the same result: 200 controls from the
    // dialog, and as many visible as among the copies.
    if (built != Settings || shown != VisibleSettings(dialog))
    {
      state.SkipWithError("the dialog and the copies differ");
      return;
    }
    state.counters["visible"] = shown;

    using Clock = std::chrono::steady_clock;
    Clock::duration dialogTime{};
    Clock::duration copyTime{};
    for (auto _ : state)
    {
      // Alternated, so that both see the same machine load.
      for (int i = 0; i < Builds; ++i)
      {
        // Three time stamps bound two spans, with middle ending the copies and starting the dialog
        // build.
        const auto start = Clock::now();
        CopyTemplates(dialog);
        const auto middle = Clock::now();
        CAddonSettingsDialogInspector::Build(dialog);
        const auto end = Clock::now();
        copyTime += middle - start;
        dialogTime += end - middle;
      }
    }
    // Both sums are in the same clock's ticks, so they divide without conversion.
    g_ratio = double(dialogTime.count()) / double(copyTime.count());
    state.counters["ratio"] = g_ratio;
    // With 25 iterations of 20 builds, the times below are means over 500 builds of each kind.
    const double builds = double(state.iterations()) * Builds;
    state.counters["dialog_ms"] = std::chrono::duration<double, std::milli>(dialogTime).count() /
                                  builds;
    state.counters["copies_ms"] = std::chrono::duration<double, std::milli>(copyTime).count() /
                                  builds;
    // Releases the last build's resources while the dialog and the screen still exist.
    static_cast<CGUIControlGroupList*>(dialog.GetControl(SettingsArea))->FreeResources();
  }
  screen.Close();
}
BENCHMARK(BM_BuildControlsVersusCopies)->Iterations(25)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("BuildControls of %d settings: %.2f x copying the templates (goal <= 1.5)\n",
                Settings, g_ratio);
  });
}
