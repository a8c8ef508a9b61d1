// One frame of the guide grid (12 rows and 36 blocks in view over 200
// channels and 3 days of half-hour broadcasts), processed and rendered at
// 1920x1080, against the panel container drawing as many items with the
// same image layouts in the same run (goal: at most 1.5 times the panel's
// frame). Both move one step a frame so that each frame lays items out anew;
// the difference is the grid's cell walk and runs.

#include "bench/ListScrollFrames.h"
#include "core/VRINTinyXML.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIPanelContainer.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItemList.h"
#include "pvr/PVRGUIServices.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/windows/GUIEPGGridContainer.h"
#include "pvr/windows/PVRWindowsWiring.h"

#include <ctime>

namespace
{

using namespace listbench;

constexpr int kChannels = 200;
constexpr int kDays = 3;
constexpr int kWindowId = 10000;

// Image layouts: a cell texture that grows with the broadcast.
std::string Layout(const char* name, int width, int height)
{
  // The image is inset by one unit on each side: a layout of 30 x 50 holds an image of 28 x 48 at
  // 1,1.
  return std::string("<") + name + " width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\"><control type=\"image\" id=\"2\"><left>1</left><top>1</top>" +
         "<width>" + std::to_string(width - 2) + "</width><height>" + std::to_string(height - 2) +
         "</height><texture>row.png</texture></control></" + name + ">";
}

// Builds one control from its XML the way a window would, with a 1280 x 720 parent area. The
// caller owns the result and casts it to the type it expects.
CGUIControl* Make(const std::string& xml)
{
  CVRINTinyXML document;
  document.Parse(xml);
  CGUIControlFactory factory;
  return factory.Create(kWindowId, CRect(0, 0, 1280, 720), document.RootElement());
}

void BM_EpgGridVersusPanel(benchmark::State& state)
{
  // Keeps log output out of the frame times.
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CWindowScreen screen("pemtar-epggridbench");
  screen.Wire();
  // These service tables have to be in place before the controls are created and must outlive
  // them, hence locals of this function.
  testsupport::CScopedServices<GUIListItemServices> items;
  items.Update([](GUIListItemServices& table) { CGUIListItemLayout::WireListItemServices(table); });
  testsupport::CScopedServices<PVRGUIServices> pvrGui;
  testsupport::CScriptedInfoManager info;
  if (!screen.Open("row.png", Checker(kTextureSize)))
  {
    state.SkipWithError("no screen");
    return;
  }
  // Control types are registered before the first Make, since the factory can only build types it
  // knows.
  RegisterGUIControls();
  WirePVRWindows();

  // 36 blocks of 30 units right of a 200-unit channel column; 12 rows of 50.
  const std::string gridXml = "<control type=\"epggrid\" id=\"50\"><left>0</left><top>0</top>"
                              "<width>1280</width><height>640</height><timeblocks>36</timeblocks>"
                              "<rulerunit>6</rulerunit>" +
                              Layout("channellayout", 200, 50) +
                              Layout("focusedchannellayout", 200, 50) +
                              Layout("itemlayout", 30, 50) + Layout("focusedlayout", 30, 50) +
                              Layout("rulerlayout", 180, 40) + "</control>";
  std::unique_ptr<EPG::CGUIEPGGridContainer> grid(
      dynamic_cast<EPG::CGUIEPGGridContainer*>(Make(gridXml)));
  if (grid == nullptr)
  {
    state.SkipWithError("no grid");
    return;
  }
  // Rounds down to the half hour and goes back one more hour: at 10:47 UTC this gives 10:30 and
  // then 09:30.
  const time_t start = std::time(nullptr) / 1800 * 1800 - 3600;
  CFileItemList broadcasts;
  std::vector<std::shared_ptr<PVR::CPVRChannel>> channels;
  for (int c = 0; c < kChannels; ++c)
  {
    auto channel = std::make_shared<PVR::CPVRChannel>(false);
    channel->SetChannelID(c + 1);
    channels.push_back(channel);
    // 48 half hours a day over 3 days give 144 broadcasts a channel, or 28,800 items for all 200
    // channels.
    for (int slot = 0; slot < kDays * 48; ++slot)
    {
      PVR_BROADCAST_INFO record{};
      record.startTime = static_cast<int32_t>(start + slot * 1800);
      record.endTime = static_cast<int32_t>(start + slot * 1800 + 1800);
      record.strTitle = "Show";
      auto tag = std::make_shared<EPG::CEpgInfoTag>(record);
      tag->SetChannel(channel);
      auto item = std::make_shared<CFileItem>(std::string("Show"));
      item->SetEPGInfoTag(tag);
      broadcasts.Add(item);
    }
  }
  // The range matches the slots exactly: 144 * 1800 seconds are 3 * 86400 seconds.
  grid->SetStartEnd(CDateTime(start), CDateTime(start + kDays * 86400));
  // The message carries the address of broadcasts, not a copy. The same list is bound to the panel
  // further down.
  CGUIMessage bind(GuiMsgLabelBind, kWindowId, 50, 0, 0, &broadcasts);
  grid->OnMessage(bind);
  grid->SetFocus(true);

  CDirtyRegionList dirty;
  unsigned int time = 0;
  // Draws one complete frame of a single control. Grid and panel both go through it, so clearing,
  // locking and finishing cost them the same.
  const auto frame = [&](CGUIControl& control) {
    CScopedLock lock(CGraphicContext::GetInstance());
    // A made-up clock, shared by both controls, that moves 20 ms a frame however long the drawing
    // really takes.
    time += 20;
    // Without this an unchanged control could skip its processing.
    control.SetInvalid();
    control.DoProcess(time, dirty);
    screen.RenderSystem().BeginRender();
    screen.RenderSystem().ClearBuffers(0xFF000000);
    control.DoRender();
    screen.RenderSystem().EndRender();
    // Waits until the drawing is done, so that its cost falls to this control and not to the one
    // timed next.
    screen.RenderSystem().GetD3DDevice()->Finish();
  };
  // Warm-up frames. They also have to come before the item count is read, as that count comes from
  // processing.
  for (int i = 0; i < 5; ++i)
    frame(*grid);
  const int visible = grid->ProcessedItemCount();

  // The panel shows as many cells of the grid's item layout, 12 rows high.
  const int columns = (visible + 11) / 12;
  // The column count is rounded up to full rows: 100 visible cells give 111 / 12 = 9 columns, each
  // 1280 / 9 = 142 units wide. At least one visible cell is needed for the division.
  const int cellWidth = 1280 / columns;
  // The height of 600 is 12 rows of 50. The width is a whole multiple of the cell width, 1278 in
  // the example, so the last column fits exactly.
  const std::string panelXml = "<control type=\"panel\" id=\"51\"><left>0</left><top>0</top>"
                               "<width>" +
                               std::to_string(cellWidth * columns) +
                               "</width><height>600</height>" +
                               Layout("itemlayout", cellWidth, 50) +
                               Layout("focusedlayout", cellWidth, 50) + "</control>";
  std::unique_ptr<CGUIPanelContainer> panel(dynamic_cast<CGUIPanelContainer*>(Make(panelXml)));
  if (panel == nullptr)
  {
    state.SkipWithError("no panel");
    return;
  }
  CGUIMessage bindPanel(GuiMsgLabelBind, kWindowId, 51, 0, 0, &broadcasts);
  panel->OnMessage(bindPanel);
  panel->SetFocus(true);
  // The same warm-up as for the grid, so neither control starts the timed loop cold.
  for (int i = 0; i < 5; ++i)
    frame(*panel);

  using Clock = std::chrono::steady_clock;
  Clock::duration gridTime{};
  Clock::duration panelTime{};
  // Flipped before its first use, so the first step goes back and the second forward.
  bool forward = true;
  for (auto _ : state)
  {
    // A block a frame for the grid, a row for the panel; both turn back.
    forward = !forward;
    const auto begin = Clock::now();
    // The scroll is timed along with the frame, because it is what makes new items come into view.
    grid->ScrollToBlock(grid->FirstBlock() + (forward ? 1 : -1));
    frame(*grid);
    const auto middle = Clock::now();
    panel->Scroll(forward ? 1 : -1);
    frame(*panel);
    const auto end = Clock::now();
    gridTime += middle - begin;
    panelTime += end - middle;
  }
  state.counters["items_per_frame"] = visible;
  // Both durations use the same clock unit, so the raw counts can be divided: 3 ms for the grid
  // and 2 ms for the panel give 1.5, the limit of the goal.
  state.counters["ratio"] = panelTime.count() ? double(gridTime.count()) / double(panelTime.count())
                                              : 0.0;
  state.counters["grid_ms"] = std::chrono::duration<double, std::milli>(gridTime).count() /
                              static_cast<double>(state.iterations());
  state.counters["panel_ms"] = std::chrono::duration<double, std::milli>(panelTime).count() /
                               static_cast<double>(state.iterations());
  // Both controls are destroyed while the screen they draw on is still open; only then is the
  // screen closed.
  grid.reset();
  panel.reset();
  CGUIControlFactory::UnregisterCreator(GuiContainerEpgGrid);
  screen.Close();
}
// An even number of iterations, so there are as many steps forward as back.
BENCHMARK(BM_EpgGridVersusPanel)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace
