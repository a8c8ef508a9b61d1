// The guide grid of a skin window drawn on a headless GL screen: the four
// areas, cells as wide as their broadcasts and the marker at now, measured on
// the read-back frame.
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/controls/test/HeadlessScreen.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRGUIServices.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/windows/GUIEPGGridContainer.h"
#include "pvr/windows/PVRWindowsWiring.h"
#include "pvr/windows/test/GuideGridTime.h"
#include "testsupport/TextureTestFiles.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using namespace rendertest;

constexpr uint32_t Yellow = 0xFFFFFF00;
constexpr int GridId = 50;
// 24 blocks of 40 pixels right of a 200-pixel channel column; rows of 50
// below a 40-pixel ruler.
constexpr float BlockWidth = 40.0f;
// The skin's 1280 x 720 drawn on the 1920 x 1080 screen.
constexpr float S = 1.5f;

// Turns skin coordinates into screen pixels, so the tests can quote the numbers in GridWindow:
// Box(0, 41, 200, 139) is 0, 61.5 to 300, 208.5 on the screen. Areas therefore grow by S * S,
// which the pixel counts below multiply in.
CRect Box(float x1, float y1, float x2, float y2)
{
  return CRect(x1 * S, y1 * S, x2 * S, y2 * S);
}

using pvrwindowstest::At;

// Each item's image sits one pixel inside its cell, so neighbours stay apart.
constexpr const char* GridWindow = R"(<controls>
<control type="epggrid" id="50">
  <left>0</left><top>0</top><width>1160</width><height>290</height>
  <timeblocks>24</timeblocks><rulerunit>6</rulerunit>
  <progresstexture>blue.png</progresstexture>
  <channellayout width="200" height="50">
    <control type="image"><left>0</left><top>1</top><width>200</width><height>48</height><texture>green.png</texture></control>
  </channellayout>
  <focusedchannellayout width="200" height="50">
    <control type="image"><left>0</left><top>1</top><width>200</width><height>48</height><texture>green.png</texture></control>
  </focusedchannellayout>
  <itemlayout width="40" height="50">
    <control type="image" id="2"><left>1</left><top>1</top><width>38</width><height>48</height><texture>red.png</texture></control>
  </itemlayout>
  <focusedlayout width="40" height="50">
    <control type="image" id="2"><left>1</left><top>1</top><width>38</width><height>48</height><texture>red.png</texture></control>
  </focusedlayout>
  <rulerlayout width="40" height="40">
    <control type="image" id="2"><left>0</left><top>0</top><width>40</width><height>20</height><texture>yellow.png</texture></control>
  </rulerlayout>
</control>
</controls>)";

// SetUp loads GridWindow as the home window and stops the grid's clock at 20:20. A test then calls
// Bind to hand the grid its broadcasts, Frame to draw and read back the screen, and Count or Runs
// to measure colours in the pixels. Each area has its own colour, so a colour tells which part of
// the grid drew a pixel.
class EPGGridRenderTest : public windowtest::WindowTest, protected CHeadlessScreen
{
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    RegisterGUIControls();
    m_listItems.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    WirePVRWindows();
    ASSERT_NO_FATAL_FAILURE(OpenScreen(m_folder, m_log));
    // The first element spells out std::pair because the loop's element type is deduced from it;
    // the bare braces after it merely convert to that type.
    for (const auto& [name, colour] : {std::pair{"red.png", kRed},
                                       {"blue.png", kBlue},
                                       {"green.png", kGreen},
                                       {"yellow.png", Yellow}})
      ASSERT_TRUE(texturetest::WritePng(m_folder.Folder() + "media/" + name, 4, 4,
                                        std::vector<uint32_t>(16, colour)));
    WriteWindow("Home.xml", GridWindow);
    m_window = OpenHome();
    ASSERT_NE(nullptr, m_window) << m_log.Text();
    m_grid = dynamic_cast<EPG::CGUIEPGGridContainer*>(m_window->GetControl(GridId));
    ASSERT_NE(nullptr, m_grid) << m_log.Text();
    // A fixed time inside the two hours that Bind shows keeps the marker's place independent of
    // when the test runs.
    m_grid->SetClock([] { return At(20); });
  }

  void TearDown() override
  {
    WindowTest::TearDown();
    // Creators are dropped through a static call and not by a member's destructor, so these two
    // would outlast the fixture if left registered.
    for (int type : {GuiContainerEpgGrid, GuiControlListGroup})
      CGUIControlFactory::UnregisterCreator(type);
    CloseScreen();
  }

  // Each inner vector is one channel's row, its pairs being start and end in minutes after 20:00.
  // A row without pairs adds no item, so its channel never reaches the list. Items are appended to
  // m_list without clearing it, so a second call in the same test would bind the earlier rows
  // again as well.
  void Bind(const std::vector<std::vector<std::pair<int, int>>>& rows)
  {
    for (size_t row = 0; row < rows.size(); ++row)
    {
      auto channel = std::make_shared<PVR::CPVRChannel>(false);
      channel->SetChannelID(static_cast<int>(row) + 1);
      for (const auto& [start, end] : rows[row])
      {
        PVR_BROADCAST_INFO record{};
        record.startTime = static_cast<int32_t>(At(start));
        record.endTime = static_cast<int32_t>(At(end));
        record.strTitle = "Show";
        auto tag = std::make_shared<EPG::CEpgInfoTag>(record);
        tag->SetChannel(channel);
        auto item = std::make_shared<CFileItem>(std::string("Show"));
        item->SetEPGInfoTag(tag);
        m_list.Add(item);
      }
    }
    // These 120 minutes fill the 24 blocks at five minutes each, so a half hour is 6 blocks and
    // the whole range fits the grid's width.
    m_grid->SetStartEnd(CDateTime(static_cast<time_t>(At(0))),
                        CDateTime(static_cast<time_t>(At(120))));
    CGUIMessage bind(GuiMsgLabelBind, m_window->GetID(), GridId, 0, 0, &m_list);
    m_window->OnMessage(bind);
  }

  std::vector<uint32_t> Frame()
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    CScopedLock lock(CGraphicContext::GetInstance());
    // Time advances by a fixed step instead of being read from a clock, so each run draws its
    // frames at the same times.
    m_time += 16;
    manager.Process(m_time);
    manager.FrameMove();
    // A fatal ASSERT can't be used here, as it needs a function returning void.
    EXPECT_TRUE(m_rs.BeginRender());
    // Without clearing, pixels left from an earlier frame could be counted as drawn by this one.
    m_rs.ClearBuffers(kBlack);
    manager.Render();
    manager.AfterRender();
    return m_rs.ReadBackBuffer(0, 0, kWidth, kHeight);
  }

  // The runs of the colour along one pixel row, as "start+length".
  static std::vector<std::pair<int, int>> Runs(const std::vector<uint32_t>& pixels, int y,
                                               uint32_t colour, float fromX, float toX)
  {
    std::vector<std::pair<int, int>> runs;
    for (int x = static_cast<int>(fromX); x < static_cast<int>(toX); ++x)
    {
      if (Count(pixels, CRect(x, y, x + 1, y + 1), colour) == 0)
        continue;
      // A pixel directly after the last run lengthens it: with {661, 3} stored, x = 664 makes
      // {661, 4}. One pixel of another colour in between starts a new run.
      if (!runs.empty() && runs.back().first + runs.back().second == x)
        ++runs.back().second;
      else
        runs.emplace_back(x, 1);
    }
    return runs;
  }

  testsupport::CScopedServices<GUIListItemServices> m_listItems;
  testsupport::CScopedServices<PVRGUIServices> m_pvrGui;
  CGUIWindow* m_window = nullptr;
  EPG::CGUIEPGGridContainer* m_grid = nullptr;
  // A member, because the bind message carries its address and the frames are drawn after Bind has
  // returned.
  CFileItemList m_list;
  unsigned int m_time = 0;
};

} // namespace

TEST_F(EPGGridRenderTest, CellsAreAsWideAsTheirBroadcastsAndTheMarkerSitsAtNow)
{
  // An hour and half an hour, both from 20:30; gaps around them.
  Bind({{{30, 90}}, {{30, 60}}});
  ASSERT_EQ(2, m_grid->Rows());
  std::vector<uint32_t> pixels;
  for (int i = 0; i < 3; ++i)
    pixels = Frame();

  // The channel column, the date and ruler steps, the marker: each area.
  EXPECT_GT(Count(pixels, Box(0, 41, 200, 139), kGreen), S * S * 190 * 90);
  // Two channels end at 40 + 2 * 50 = 140, so green below that would be a third row.
  EXPECT_EQ(0, Count(pixels, Box(0, 141, 200, 290), kGreen));
  EXPECT_GT(Count(pixels, Box(0, 0, 200, 20), Yellow), S * S * 190 * 18);
  // Starts at 400 to stay clear of the blue marker, which ends at 360.
  EXPECT_GT(Count(pixels, Box(400, 0, 1160, 20), Yellow), S * S * 700 * 18);

  // Row 0: the hour, then the gap after it; row 1: the half hour.
  const float gridX = 200.0f * S;
  const float block = BlockWidth * S;
  // 65 is the middle of row 0, which spans 40 to 90. Scanning from block 6 leaves out the gap cell
  // before 20:30.
  const auto hour = Runs(pixels, static_cast<int>(65 * S), kRed, gridX + 6 * block, 1160 * S);
  ASSERT_EQ(2u, hour.size());
  EXPECT_NEAR(gridX + 6 * block + S, hour[0].first, 1.0);
  // 12 blocks of 60 screen pixels are 720, less the image's inset of 1.5 on both sides: 717.
  EXPECT_NEAR(12 * block - 2 * S, hour[0].second, 1.0);
  const auto half = Runs(pixels, static_cast<int>(115 * S), kRed, gridX + 6 * block, 1160 * S);
  ASSERT_EQ(2u, half.size());
  EXPECT_NEAR(6 * block - 2 * S, half[0].second, 1.0);
  // Adding the insets back compares whole cells: 2 * (357 + 3) = 717 + 3. The tolerance is doubled
  // along with the half hour's rounding.
  EXPECT_NEAR(2.0 * (half[0].second + 2 * S), hour[0].second + 2 * S, 2.0);

  // The marker runs from the grid's start to 20:20, over ruler and rows.
  const auto marker = Runs(pixels, static_cast<int>(30 * S), kBlue, 0, kWidth);
  // Height 30 lies between the yellow ruler images, which end at 20, and the rows, which start at
  // 40. The scan covers the full screen width, so blue over the channel column would show too.
  ASSERT_EQ(1u, marker.size());
  EXPECT_NEAR(gridX, marker[0].first, 1.0);
  EXPECT_NEAR(4 * block, marker[0].second, 1.0);
  // The gap cells before 20:30 have red images here as well, so this count is reached only if the
  // marker is drawn over them.
  EXPECT_GT(Count(pixels, Box(201, 41, 359, 139), kBlue), S * S * 150 * 90);
  EXPECT_EQ(0, Count(pixels, Box(362, 0, 1160, 290), kBlue));
}
