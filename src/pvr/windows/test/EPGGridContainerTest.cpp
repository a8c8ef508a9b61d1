// The guide grid as the skin makes it after the program's wiring: its rows,
// cells and ruler from a broadcast list, the time window, the queries, the
// cursor keys and actions, the mouse, and what one frame processes.
#include "core/DateTime.h"
#include "core/DateTimeServices.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRGUIServices.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/windows/GUIEPGGridContainer.h"
#include "pvr/windows/PVRWindowsWiring.h"
#include "pvr/windows/test/GuideGridTime.h"
#include "testsupport/ScopedServices.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using EPG::CGUIEPGGridContainer;

namespace
{

constexpr int WindowId = 13999;
constexpr int GridId = 50;

using pvrwindowstest::At;

// Takes minutes after 20:00, negative for earlier, like the times in Show.
CDateTime Utc(int minutes)
{
  return CDateTime(static_cast<time_t>(At(minutes)));
}

// One broadcast of channel row `channel`, in minutes after 20:00.
struct Show
{
  int channel;
  int start;
  int end;
  const char* title;
};

// Takes the grid's clicks and the moves out of it.
class CParentWindow : public CGUIWindow
{
public:
  CParentWindow() : CGUIWindow(WindowId, "") {}
  // Answers true to each message and passes none to the base class, so the window only records.
  // For both kinds the first parameter is the action that caused the message.
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() == GuiMsgMove)
      moves.push_back(message.GetParam1());
    if (message.GetMessage() == GuiMsgClicked)
      clicks.push_back(message.GetParam1());
    return true;
  }
  std::vector<int> moves;
  std::vector<int> clicks;
};

// MakeGrid, List and Bind run in this order: the factory builds the grid, the list is made from
// shows, and binding fills the rows. Calling MakeGrid again replaces the grid, but the channels
// stay, so rows of different cases share channel objects.
class EPGGridContainerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
    RegisterGUIControls();
    m_items.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    // Registers the grid's creator, without which the factory could not make the "epggrid" element
    // in MakeGrid.
    WirePVRWindows();
    m_parent = new CParentWindow;
    CGUIWindowManager::GetInstance().Add(m_parent);
  }
  void TearDown() override
  {
    // The grid goes first, while its parent window is still registered.
    m_grid.reset();
    CGUIWindowManager::GetInstance().Delete(WindowId);
    CGUIControlFactory::UnregisterCreator(GuiContainerEpgGrid);
  }

  // A grid of 12 blocks of 30 pixels and 5 rows of 50 below a 40-pixel
  // ruler, made by the factory from a skin element.
  CGUIEPGGridContainer& MakeGrid(int timeBlocks = 12, int preload = 0)
  {
    // The width is the 200 pixels of the channel column plus 30 per block, 560 for 12 blocks; the
    // height of 290 is the ruler's 40 plus 5 rows of 50. The pixel positions in the tests rest on
    // these sizes.
    const std::string xml =
        "<control type=\"epggrid\" id=\"" + std::to_string(GridId) +
        "\"><left>0</left><top>0</top><width>" + std::to_string(200 + timeBlocks * 30) +
        "</width><height>290</height><timeblocks>" + std::to_string(timeBlocks) +
        "</timeblocks><rulerunit>12</rulerunit><preloaditems>" + std::to_string(preload) +
        "</preloaditems>"
        "<channellayout width=\"200\" height=\"50\"/>"
        "<focusedchannellayout width=\"200\" height=\"50\"/>"
        "<itemlayout width=\"30\" height=\"50\"/><focusedlayout width=\"30\" height=\"50\"/>"
        "<rulerlayout width=\"30\" height=\"40\"/></control>";
    CVRINTinyXML document;
    document.Parse(xml);
    CGUIControlFactory factory;
    CGUIControl* control = factory.Create(WindowId, CRect(0, 0, 1280, 720), document.RootElement());
    m_grid.reset(dynamic_cast<CGUIEPGGridContainer*>(control));
    EXPECT_NE(nullptr, m_grid);
    if (m_grid == nullptr)
    {
      // The control is of another type or null. The test has already failed, and a grid built by
      // hand with the default sizes keeps the code after it from using a null pointer.
      delete control;
      m_grid = std::make_unique<CGUIEPGGridContainer>(WindowId, GridId, 0, 0, 560, 290, 200, 0, 12,
                                                      12, CTextureInfo());
    }
    // The clock reads m_now at each call, so a test moves time by assigning it, also after the
    // grid is made.
    m_grid->SetClock([this] { return m_now; });
    return *m_grid;
  }

  // Creates the channels up to the row on first use, with the row plus one as id: asking for row 2
  // first makes ids 1, 2 and 3. Later calls return the same object, which lets tests compare
  // pointers.
  std::shared_ptr<PVR::CPVRChannel> Channel(int row)
  {
    while (static_cast<int>(m_channels.size()) <= row)
    {
      auto channel = std::make_shared<PVR::CPVRChannel>(false);
      channel->SetChannelID(static_cast<int>(m_channels.size()) + 1);
      m_channels.push_back(channel);
    }
    return m_channels[row];
  }

  std::unique_ptr<CFileItemList> List(const std::vector<Show>& shows)
  {
    auto list = std::make_unique<CFileItemList>();
    for (const Show& show : shows)
    {
      PVR_BROADCAST_INFO record{};
      record.startTime = static_cast<int32_t>(At(show.start));
      record.endTime = static_cast<int32_t>(At(show.end));
      record.strTitle = show.title;
      auto tag = std::make_shared<EPG::CEpgInfoTag>(record);
      tag->SetChannel(Channel(show.channel));
      tag->SetGenre(3, 0, nullptr);
      // The label repeats the title, as Cells prints its first letter.
      auto item = std::make_shared<CFileItem>(std::string(show.title));
      item->SetEPGInfoTag(tag);
      list->Add(item);
    }
    return list;
  }

  void Bind(const CFileItemList& list, int startMinutes, int endMinutes)
  {
    // The range comes before the bind, so that the rows are filled for it.
    m_grid->SetStartEnd(Utc(startMinutes), Utc(endMinutes));
    CGUIMessage bind(GuiMsgLabelBind, WindowId, GridId, 0, 0, const_cast<CFileItemList*>(&list));
    EXPECT_TRUE(m_grid->OnMessage(bind));
  }

  // Each cell as the first letter of its item's label, "." for a gap.
  std::string Cells(int row) const
  {
    std::string text;
    for (int block = 0; block < m_grid->Blocks(); ++block)
    {
      const auto* cell = m_grid->Cell(row, block);
      // A question mark stands for a missing cell or item, which no expected text contains, so it
      // cannot pass for the dot of a gap.
      const std::string label = cell != nullptr && cell->item != nullptr ? cell->item->GetLabel()
                                                                         : std::string("?");
      text += label.empty() ? '.' : label[0];
    }
    return text;
  }

  // "first+span" of every cell that carries a run's size.
  std::string Runs(int row) const
  {
    std::string text;
    for (int block = 0; block < m_grid->Blocks(); ++block)
    {
      const auto* cell = m_grid->Cell(row, block);
      // Only the first cell of a run carries its width, and the others are skipped. A run of 180
      // pixels from block 1 reads "1+6" with blocks of 30.
      if (cell->width <= 0.0f)
        continue;
      text += (text.empty() ? "" : " ") + std::to_string(block) + "+" +
              std::to_string(static_cast<int>(cell->width / m_grid->BlockSize()));
      EXPECT_EQ(50.0f, cell->height);
    }
    return text;
  }

  void Process(unsigned int time)
  {
    CDirtyRegionList dirty;
    m_grid->Process(time, dirty);
  }

  testsupport::CScopedServices<GUIListItemServices> m_items;
  testsupport::CScopedServices<PVRGUIServices> m_pvrGui;
  CParentWindow* m_parent = nullptr;
  std::unique_ptr<CGUIEPGGridContainer> m_grid;
  std::vector<std::shared_ptr<PVR::CPVRChannel>> m_channels;
  // In seconds, as the progress box test adds single ones.
  int64_t m_now = At(0);
};

} // namespace

TEST_F(EPGGridContainerTest, CellsAndRunsFollowTheBroadcastsInTheWindow)
{
  struct Case
  {
    const char* name;
    std::vector<Show> shows;
    int end;
    std::string cells;
    std::string runs;
  };
  // A cell stands for 5 minutes and belongs to the broadcast that runs at its start. With A from
  // 20:02 to 20:31, block 0 at 20:00 is still a gap, blocks 1 to 6 are A, and block 7 at 20:35 is
  // a gap again. In the last case B begins inside A and gets only blocks 12 to 17, from 21:00 to
  // 21:30.
  const Case cases[] = {
      {"a broadcast from 20:02 to 20:31 covers the cells of 20:05 to 20:30",
       {{0, 2, 31, "A"}},
       60,
       ".AAAAAA.....",
       "0+1 1+6 7+5"},
      {"the 20:00 cell belongs to what still runs then",
       {{0, -30, 1, "E"}, {0, 2, 31, "A"}},
       60,
       "EAAAAAA.....",
       "0+1 1+6 7+5"},
      {"nothing in the window is one gap", {{0, 120, 150, "L"}}, 60, "............", "0+12"},
      {"adjacent cells of one broadcast are one run",
       {{0, 0, 30, "A"}, {0, 30, 60, "B"}},
       60,
       "AAAAAABBBBBB",
       "0+6 6+6"},
      {"an overlapping broadcast only gets the cells after the first one",
       {{0, 0, 60, "A"}, {0, 30, 90, "B"}},
       120,
       "AAAAAAAAAAAABBBBBB......",
       "0+12 12+6 18+6"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    MakeGrid();
    const auto list = List(c.shows);
    Bind(*list, 0, c.end);
    ASSERT_EQ(1, m_grid->Rows());
    EXPECT_EQ(c.cells, Cells(0));
    EXPECT_EQ(c.runs, Runs(0));
    // Every block of a run holds the same item; a gap is a broadcast of
    // the row's channel without times.
    const auto* first = m_grid->Cell(0, 0);
    ASSERT_NE(nullptr, first->item);
    ASSERT_TRUE(first->item->HasEPGInfoTag());
    EXPECT_EQ(m_channels[0], first->item->GetEPGInfoTag()->ChannelTag());
  }
}

TEST_F(EPGGridContainerTest, BroadcastsGiveOneRowPerChannelRunAndTheirGenre)
{
  MakeGrid();
  // Channel 1 comes back after channel 2: a row of its own.
  const auto list = List({{0, 0, 30, "A"}, {1, 0, 60, "B"}, {0, 30, 60, "C"}});
  // An item without a broadcast adds neither a row nor a programme item: four items are bound and
  // three are counted.
  list->Add(std::make_shared<CFileItem>(std::string("no broadcast")));
  Bind(*list, 0, 60);
  ASSERT_EQ(3, m_grid->Rows());
  EXPECT_EQ(3u, m_grid->ProgrammeItems().size());
  EXPECT_EQ("AAAAAA......", Cells(0));
  EXPECT_EQ("BBBBBBBBBBBB", Cells(1));
  EXPECT_EQ("......CCCCCC", Cells(2));
  // The third row leads back to the first channel, the same object and not a copy.
  EXPECT_EQ(m_channels[0], m_grid->ChannelAt(2));
  EXPECT_EQ(nullptr, m_grid->ChannelAt(3));
  EXPECT_EQ(3, m_grid->ProgrammeItems()[0]->GetProperty("GenreType").asInteger());
  EXPECT_EQ("1", m_grid->ChannelItems()[0]->GetProperty("channelid").asString());
}

TEST_F(EPGGridContainerTest, TheTimeWindowIsCutToTheHalfHourAndDefaultsToNow)
{
  MakeGrid();
  m_grid->SetStartEnd(Utc(14), Utc(227));
  // Both ends are rounded down to the half hour: minute 14 becomes 0 and minute 227 becomes 210.
  EXPECT_EQ(At(0), m_grid->GridStart());
  EXPECT_EQ(At(210), m_grid->GridEnd());

  m_now = At(47);
  const auto list = List({{0, 0, 60, "A"}});
  // An empty range asks for the default: half an hour before now, 47 - 30 = 17, and one page of 12
  // blocks of 5 minutes from there. This start is not cut to the half hour.
  Bind(*list, 90, 90);
  EXPECT_EQ(At(17), m_grid->GridStart());
  EXPECT_EQ(At(17 + 12 * 5), m_grid->GridEnd());
  EXPECT_EQ(12, m_grid->Blocks());
}

TEST_F(EPGGridContainerTest, TheRulerHasTheDateThenOneItemPerStep)
{
  // Fixed formats, so that the label lengths checked below do not depend on the region settings.
  testsupport::CScopedServices<DateTimeServices> formats;
  formats.Update([](DateTimeServices& table) {
    table.getDateFormat = [](bool) { return std::string("DD/MM/YYYY"); };
    table.getTimeFormat = [] { return std::string("HH:mm:ss"); };
  });
  MakeGrid();
  const auto list = List({{0, 0, 180, "A"}});
  Bind(*list, 0, 180);
  const auto& ruler = m_grid->RulerItems();
  // 180 minutes are 36 blocks, and a ruler unit of 12 blocks gives 3 steps; the date item in front
  // makes 4.
  ASSERT_EQ(4u, ruler.size());
  EXPECT_TRUE(ruler[0]->GetProperty("DateLabel").asBoolean());
  EXPECT_FALSE(ruler[0]->GetLabel().empty());
  for (size_t i = 1; i < ruler.size(); ++i)
  {
    EXPECT_FALSE(ruler[i]->GetLabel().empty());
    EXPECT_NE(ruler[i - 1]->GetLabel(), ruler[i]->GetLabel());
    // Five characters are hours and minutes, so the seconds of the format are left out; the second
    // label is the ten characters of the date.
    EXPECT_EQ(5u, ruler[i]->GetLabel().size()) << ruler[i]->GetLabel();
    EXPECT_EQ(10u, ruler[i]->GetLabel2().size());
  }
}

TEST_F(EPGGridContainerTest, AWindowBeyondTheRowsRoomIsCut)
{
  MakeGrid();
  // 40 days; the broadcasts past day 33 have no cell to go to.
  const int days = 40 * 24 * 60;
  const auto list = List({{0, 0, 60, "A"}, {0, days - 60, days, "Z"}, {1, days - 30, days, "Y"}});
  Bind(*list, 0, days);
  // 40 days would take 11520 blocks of 5 minutes, but the grid stops at 9504, which is 33 days.
  EXPECT_EQ(CGUIEPGGridContainer::MaxBlocks, m_grid->Blocks());
  // Cell answers null just past the last block, past the last row and for a negative row.
  EXPECT_EQ(nullptr, m_grid->Cell(0, CGUIEPGGridContainer::MaxBlocks));
  EXPECT_EQ(nullptr, m_grid->Cell(2, 0));
  EXPECT_EQ(nullptr, m_grid->Cell(-1, 0));
  const auto* last = m_grid->Cell(1, CGUIEPGGridContainer::MaxBlocks - 1);
  ASSERT_NE(nullptr, last);
  // The only broadcast of this row starts after the cut, so the row exists but holds nothing
  // except a gap.
  EXPECT_EQ("", last->item->GetLabel());
  // Takes what follows the first run. A fills 12 blocks, and a single gap covers the other 9492,
  // as Z lies beyond the cut.
  EXPECT_EQ("12+9492", Runs(0).substr(Runs(0).find(' ') + 1));
}

TEST_F(EPGGridContainerTest, QueriesAnswerForTheSelectedRow)
{
  MakeGrid();
  const auto list = List({{0, 0, 60, "A"}, {1, 0, 60, "B"}, {2, 0, 60, "C"}});
  Bind(*list, 0, 60);
  EXPECT_EQ("3", m_grid->GetLabel(359));
  EXPECT_EQ("1", m_grid->GetLabel(369));
  EXPECT_EQ("1", m_grid->GetLabel(374));
  EXPECT_EQ("", m_grid->GetLabel(1));
  constexpr unsigned int Wrap = 0x2000000;
  // The offset counts from the selected row 0: one back gives the last of the three channels with
  // the flag and null without it.
  EXPECT_EQ(m_grid->ChannelItems()[2], m_grid->GetListItem(-1, Wrap));
  EXPECT_EQ(nullptr, m_grid->GetListItem(-1));
  EXPECT_EQ(m_grid->ChannelItems()[1], m_grid->GetListItem(1));
  EXPECT_EQ(0, m_grid->SelectedItemIndex());
  EXPECT_EQ("A", m_grid->GetDescription());
  CGUIMessage selected(GuiMsgItemSelected, WindowId, GridId);
  EXPECT_TRUE(m_grid->OnMessage(selected));
  // The grid answers by writing the selected index into the message it was sent.
  EXPECT_EQ(0, selected.GetParam1());

  m_grid->SelectChannel(m_channels[2]);
  EXPECT_EQ(2, m_grid->RowCursor());
  EXPECT_EQ("C", m_grid->GetDescription());
  m_grid->GoToRow(1);
  EXPECT_EQ(1, m_grid->RowCursor());

  // A new list keeps the broadcast selected before.
  const auto again = List({{1, 0, 60, "B"}, {2, 0, 60, "C"}});
  // The tag selected in row 1 is put on the new list's item, so the grid can recognise it by
  // identity. Channel B is now the first row, and the cursor must follow from 1 to 0.
  const auto keep = m_grid->SelectedTag();
  for (int i = 0; i < again->Size(); ++i)
    if (again->Get(i)->GetLabel() == "B")
      again->Get(i)->SetEPGInfoTag(keep);
  Bind(*again, 0, 60);
  EXPECT_EQ(keep, m_grid->SelectedTag());
  EXPECT_EQ(0, m_grid->RowCursor());
}

TEST_F(EPGGridContainerTest, KeysMoveTheSelectionBetweenRowsAndBroadcasts)
{
  using Setup = std::function<void(CGUIEPGGridContainer&)>;
  // The expected cursors count from the first visible row and block, so the selected row is
  // firstRow + rowCursor. The moves are what the parent window received because the grid could not
  // use the key.
  struct Case
  {
    const char* name;
    // Replace the hourly broadcasts of row 1.
    std::vector<Show> row1;
    int64_t now;
    Setup setup;
    std::vector<CAction> keys;
    int rowCursor;
    int firstRow;
    int blockCursor;
    int firstBlock;
    std::vector<int> moves;
  };
  const Setup none = [](CGUIEPGGridContainer&) {};
  // The analog action carries an amount of 0.5, so it takes two of them to make a step.
  const CAction up(ActionMoveUp), down(ActionMoveDown), left(ActionMoveLeft),
      right(ActionMoveRight), skip(ActionNextItem), half(ActionScrollDown, 0.5f),
      zero(ActionNumber0);
  // A page is 12 blocks, one hour, so each hourly broadcast fills it and a right key scrolls by
  // 12: three keys reach 36, the last page of 48 blocks, and a fourth leaves the grid. Likewise 8
  // rows with 5 per page put the last page at row 3, where cursor 4 is row 7.
  const Case cases[] = {
      {"up on the first row wraps to the last page", {}, At(0), none, {up}, 4, 3, 0, 0, {}},
      {"down on the last row wraps to the top",
       {},
       At(0),
       [](CGUIEPGGridContainer& g) { g.GoToRow(7); },
       {down},
       0,
       0,
       0,
       0,
       {}},
      {"right on the page's last broadcast scrolls by an hour",
       {},
       At(0),
       none,
       {right, right, right},
       0,
       0,
       0,
       36,
       {}},
      {"right on the last page leaves the grid",
       {},
       At(0),
       none,
       {right, right, right, right},
       0,
       0,
       0,
       36,
       {ActionMoveRight}},
      {"left with first block 7 cannot scroll an hour and leaves",
       {},
       At(0),
       [](CGUIEPGGridContainer& g) {
         // Seven blocks are fewer than the 12 of an hour, so the left key has no full step to
         // take.
         g.ScrollToBlock(7);
         g.SelectBlock(0);
       },
       {left},
       0,
       0,
       0,
       7,
       {ActionMoveLeft}},
      {"left inside the page goes to the previous broadcast",
       {{1, -60, 35, "P"}, {1, 35, 240, "Q"}},
       At(0),
       [](CGUIEPGGridContainer& g) {
         g.SelectRow(1);
         // Block 9 lies in Q, which starts at 20:35 in block 7; the broadcast before it reaches
         // back past the window, so its cells start at block 0.
         g.SelectBlock(9);
       },
       {left},
       1,
       0,
       0,
       0,
       {}},
      {"a broadcast 3 blocks right of the cursor wins the row change",
       {{1, -60, 35, "P"}, {1, 35, 240, "Q"}},
       At(0),
       [](CGUIEPGGridContainer& g) { g.SelectBlock(4); },
       {down},
       1,
       0,
       7,
       0,
       {}},
      {"one 6 blocks right loses to the covering broadcast",
       {{1, -60, 50, "P"}, {1, 50, 240, "Q"}},
       At(0),
       [](CGUIEPGGridContainer& g) { g.SelectBlock(4); },
       {down},
       1,
       0,
       0,
       0,
       {}},
      {"skip next stops at the last page", {}, At(0), none, {skip, skip}, 0, 0, 0, 36, {}},
      {"one analog half step moves nothing", {}, At(0), none, {half}, 0, 0, 0, 0, {}},
      {"two analog half steps move a quarter page", {}, At(0), none, {half, half}, 0, 0, 3, 0, {}},
      {"zero jumps to half an hour before now",
       {},
       At(95),
       [](CGUIEPGGridContainer& g) {
         // Starts from block 0, so that the result comes from the key alone: 30 minutes before
         // minute 95 is minute 65, which is block 13.
         g.ScrollToBlock(0);
         g.SelectBlock(0);
       },
       {zero},
       0,
       0,
       0,
       13,
       {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    m_parent->moves.clear();
    // The clock is set before the grid is made and bound, so its first position already depends on
    // the time of the case.
    m_now = c.now;
    MakeGrid();
    m_grid->SetFocus(true);
    // Eight channels of hourly broadcasts from 20:00 to midnight.
    std::vector<Show> shows;
    const char* titles[] = {"A", "B", "C", "D"};
    for (int row = 0; row < 8; ++row)
    {
      if (row == 1 && !c.row1.empty())
      {
        shows.insert(shows.end(), c.row1.begin(), c.row1.end());
        continue;
      }
      if (row == 0 && !c.row1.empty())
      {
        // With a special row 1, row 0 holds two broadcasts of two hours. L covers the whole first
        // page, so any block the setup selects there lies in the same broadcast.
        shows.push_back({0, 0, 120, "L"});
        shows.push_back({0, 120, 240, "M"});
        continue;
      }
      for (int hour = 0; hour < 4; ++hour)
        shows.push_back({row, hour * 60, hour * 60 + 60, titles[hour]});
    }
    const auto list = List(shows);
    Bind(*list, 0, 240);
    // The expected positions hold only for these sizes: 240 minutes are 48 blocks. A change of the
    // layout stops the test here.
    ASSERT_EQ(8, m_grid->Rows());
    ASSERT_EQ(5, m_grid->RowsPerPage());
    ASSERT_EQ(48, m_grid->Blocks());
    c.setup(*m_grid);
    for (const CAction& key : c.keys)
      m_grid->OnAction(key);
    EXPECT_EQ(c.rowCursor, m_grid->RowCursor());
    EXPECT_EQ(c.firstRow, m_grid->FirstRow());
    EXPECT_EQ(c.blockCursor, m_grid->BlockCursor());
    EXPECT_EQ(c.firstBlock, m_grid->FirstBlock());
    EXPECT_EQ(c.moves, m_parent->moves);
    // The selection is always the cell under the cursors.
    EXPECT_EQ(m_grid->Cell(c.firstRow + c.rowCursor, c.firstBlock + c.blockCursor),
              m_grid->SelectedCell());
  }
}

TEST_F(EPGGridContainerTest, AClickOnAnEmptyCellIsNoClick)
{
  MakeGrid();
  m_grid->SetFocus(true);
  const auto list = List({{0, 0, 30, "A"}, {1, 0, 10, "B"}, {1, 10, 30, "C"}});
  Bind(*list, 0, 30);
  // The half hour fills only 6 of the page's 12 blocks, which leaves room for a click where no
  // cell is.
  ASSERT_EQ(6, m_grid->Blocks());
  // Grid-relative: right of the six blocks there are no cells.
  EXPECT_FALSE(m_grid->OnMouseClick(0, CPoint(8 * 30 + 15, 25)));
  EXPECT_TRUE(m_parent->clicks.empty());
  // The point is in block 3 of row 1, at 20:15, where C has run since 20:10. The click selects it
  // before the window hears of it.
  EXPECT_TRUE(m_grid->OnMouseClick(0, CPoint(3 * 30 + 15, 50 + 25)));
  EXPECT_EQ(1, m_grid->RowCursor());
  EXPECT_EQ("C", m_grid->GetDescription());
  // Exactly one entry, so the click beside the cells sent nothing.
  EXPECT_EQ(std::vector<int>{ActionMouseLeftClick}, m_parent->clicks);
  // Any other action is a click for the window.
  EXPECT_FALSE(m_grid->OnAction(CAction(0)));
  m_grid->OnAction(CAction(ActionSelectItem));
  EXPECT_EQ(ActionSelectItem, m_parent->clicks.back());
}

TEST_F(EPGGridContainerTest, AStillGridKeepsLayoutsOfOneRowAroundThePage)
{
  MakeGrid(12, 2);
  std::vector<Show> shows;
  for (int row = 0; row < 10; ++row)
    shows.push_back({row, 0, 60, "A"});
  const auto list = List(shows);
  Bind(*list, 0, 60);
  // One character per channel row: x when its item holds a layout of either kind, a dash when it
  // has none.
  const auto held = [this] {
    std::string rows;
    for (const auto& item : m_grid->ChannelItems())
      rows += item->GetLayout() != nullptr || item->GetFocusedLayout() != nullptr ? 'x' : '-';
    return rows;
  };
  Process(0);
  // Five visible rows and one below. No row lies above the first, and the preload of 2 does not
  // count while the grid stands still.
  EXPECT_EQ("xxxxxx----", held());
  // Moving down keeps two rows below; once still, one on each side.
  m_grid->ScrollToRow(3);
  Process(0);
  Process(1000);
  // Three rows of 50 pixels: the scroll has ended, which the next check depends on. The page is
  // then rows 3 to 7, and one more on each side gives 2 to 8.
  ASSERT_EQ(150.0f, m_grid->ScrollPositionY());
  EXPECT_EQ("--xxxxxxx-", held());
}

TEST_F(EPGGridContainerTest, AFrameProcessesOnlyWhatIsInView)
{
  int counts[2] = {};
  const int channels[2] = {12, 60};
  for (int i = 0; i < 2; ++i)
  {
    MakeGrid();
    // The channels start again from id 1 for the second round.
    m_channels.clear();
    std::vector<Show> shows;
    for (int row = 0; row < channels[i]; ++row)
      for (int start = 0; start < 3 * 24 * 60; start += 30)
        shows.push_back({row, start, start + 30, "S"});
    const auto list = List(shows);
    Bind(*list, 0, 3 * 24 * 60);
    Process(0);
    // The channel count grows fivefold and each row has 144 broadcasts, so a count that depended
    // on the list would differ between the rounds.
    counts[i] = m_grid->ProcessedItemCount();
  }
  // 6 channel rows, the date and 2 ruler steps, 5 rows of 2 or 3 cells.
  EXPECT_EQ(counts[0], counts[1]);
  // The sum is between 19 and 24, and the loose limits allow for small changes in how the edges
  // are counted.
  EXPECT_GT(counts[0], 10);
  EXPECT_LT(counts[0], 30);
}

// The box that marks the time up to now redraws the grid when it moves by
// a pixel, grows, or goes, so none of its old box stays on the screen; a
// still box or a clock that moves it by less asks for no drawing.
TEST_F(EPGGridContainerTest, TheProgressBoxRedrawsWhereItWasOnlyWhenItChanges)
{
  MakeGrid();
  const auto list = List({{0, 0, 120, "A"}});
  Bind(*list, 0, 120);
  unsigned int frame = 0;
  // Runs one frame, 20 further in time, and tells whether it asked for any drawing.
  const auto drawn = [&] {
    CDirtyRegionList dirty;
    m_grid->DoProcess(frame += 20, dirty);
    return !dirty.empty();
  };
  m_now = At(30);
  EXPECT_TRUE(drawn()) << "the first frame";
  EXPECT_FALSE(drawn()) << "nothing changed";
  // One second: a block of 30 pixels stands for 300 seconds, so the box grows by 0.1 pixel.
  m_now = At(30) + 1;
  EXPECT_FALSE(drawn()) << "a tenth of a pixel";
  m_now = At(40);
  EXPECT_TRUE(drawn()) << "two blocks more";
  EXPECT_FALSE(drawn());
  // Ten minutes before the window's start there is no box. The first frame still has to redraw
  // where it was, and the next one has nothing left to do.
  m_now = At(-10);
  EXPECT_TRUE(drawn()) << "gone before the start";
  EXPECT_FALSE(drawn());
}

TEST_F(EPGGridContainerTest, ANewListWhileScrollingLeavesNoLayoutOnTheOldItems)
{
  MakeGrid(12, 2);
  auto first = List({{0, 0, 60, "A"}, {0, 60, 120, "B"}, {1, 0, 120, "C"}});
  Bind(*first, 0, 120);
  Process(0);
  m_grid->ScrollToBlock(12);
  // One frame early in the scroll, so that the new list arrives while the grid is still moving.
  Process(50);
  // Holds the old items beyond their list, so their layouts can be checked after it is gone.
  std::vector<std::shared_ptr<CFileItem>> old;
  for (int i = 0; i < first->Size(); ++i)
    old.push_back(first->Get(i));
  // Without a layout on an old item at this point, the checks after the second bind would prove
  // nothing.
  ASSERT_TRUE(old[0]->GetLayout() != nullptr || old[0]->GetFocusedLayout() != nullptr);

  auto second = List({{0, 0, 120, "D"}, {1, 0, 60, "E"}});
  Bind(*second, 0, 120);
  first.reset();
  for (const auto& item : old)
  {
    EXPECT_EQ(nullptr, item->GetLayout());
    EXPECT_EQ(nullptr, item->GetFocusedLayout());
  }
  // Further frames run the grid on after the old list is destroyed, and must work with the new
  // items alone.
  for (unsigned int t = 100; t <= 400; t += 50)
    Process(t);
  EXPECT_EQ("DDDDDDDDDDDDDDDDDDDDDDDD", Cells(0));
}

TEST_F(EPGGridContainerTest, TimeBlocksOfZeroOrLessFallBackToTheDefault)
{
  for (int blocks : {0, -3})
  {
    SCOPED_TRACE(blocks);
    // The skin element is only 200 pixels wide for 0 blocks and 110 for -3, so the channel column
    // leaves nothing for the cells.
    MakeGrid(blocks);
    EXPECT_EQ(CGUIEPGGridContainer::DefaultTimeBlocks, m_grid->BlocksPerPage());
    const auto list = List({{0, 0, 60, "A"}});
    Bind(*list, 0, 60);
    // No room is left for the grid at this width: nothing is divided by it.
    EXPECT_EQ(0.0f, m_grid->BlockSize());
    // A frame with blocks of zero width must still run and leave the row in place.
    Process(0);
    EXPECT_EQ(1, m_grid->Rows());
  }
}
