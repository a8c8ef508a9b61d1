// The media window over a local folder tree made at test time, in a window
// loaded from its skin file by the window manager, with the program's own
// wiring of the view states, the sources' directory and the playlist player.
#include "windows/GUIMediaWindow.h"
#include "application/lib/MessengerServices.h"
#include "commands/Builtins.h"
#include "core/FrameClock.h"
#include "core/LocalizedStringServices.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/GUIDialogBusy.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/GuiWiring.h"
#include "gui/SkinIncludes.h"
#include "gui/controls/GUIBaseContainer.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/GuiControlsWiring.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/engine/GuiEngineWiring.h"
#include "gui/engine/IWindowManagerCallback.h"
#include "gui/info/GUIInfoWindowServices.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "paths/URL.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistPlayerServices.h"
#include "rendering/gui/FontManagerServices.h"
#include "testsupport/BareWindow.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedBuiltins.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/StalledServer.h"
#include "windows/GUIViewState.h"
#include "windows/MediaWindowServices.h"
#include "windows/ViewState.h"
#include "windows/WindowsWiring.h"
#include "windows/test/WindowSkinServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

// SetUp writes the skin under this name and the window's constructor asks for it, so both must use
// the same constant.
constexpr const char* SkinFile = "MediaTest.xml";

// Returns the plain and the focused item layout, equal but for the tag. The height is pasted in as
// text, once for the layout and once for its label: Layout("40") gives rows of 400 by 40 that show
// the item's label.
std::string Layout(const char* height)
{
  std::string xml;
  for (const char* layout : {"itemlayout", "focusedlayout"})
    xml += std::string("<") + layout + " width=\"400\" height=\"" + height +
           "\"><control type=\"label\"><width>400</width><height>" + height +
           "</height><label>$INFO[ListItem.Label]</label></control></" + layout + ">";
  return xml;
}

// The ids are what the tests address: 50 and 51 are the two views they switch between, 3 and 12
// the controls whose texts CTestMediaWindow records, and 2 a place to put the focus outside the
// views. At the same height of 400, the list has room for ten rows of 40 and the panel for five of
// 80.
std::string SkinBody()
{
  return "<window><defaultcontrol>50</defaultcontrol><controls>"
         "<control type=\"button\" id=\"2\"><width>100</width><height>40</height></control>"
         "<control type=\"button\" id=\"3\"><width>100</width><height>40</height></control>"
         "<control type=\"togglebutton\" id=\"4\"><width>100</width><height>40</height>"
         "</control>"
         "<control type=\"label\" id=\"12\"><width>100</width><height>40</height></control>"
         "<control type=\"edit\" id=\"19\"><width>100</width><height>40</height></control>"
         "<control type=\"list\" id=\"50\"><top>100</top><width>400</width><height>400</height>"
         "<viewtype label=\"535\">list</viewtype>" +
         Layout("40") +
         "</control>"
         "<control type=\"panel\" id=\"51\"><top>100</top><width>400</width><height>400</height>"
         "<viewtype label=\"536\">icon</viewtype>" +
         Layout("80") + "</control></controls></window>";
}

// Plays into the video playlist; auto-play as the test sets it. Its view and
// sort are kept for the next state, as the view database keeps them.
class CQueueViewState : public CGUIViewState
{
public:
  explicit CQueueViewState(const CFileItemList& items) : CGUIViewState(items)
  {
    // 551 and 553 are the string ids that SetUp's table answers with "Name" and "Size"; the sort
    // label the tests read is built from them.
    AddSortMethod(SortByLabel, 551, CItemLabelMasks("%L", "%I", "%L", ""));
    AddSortMethod(SortBySize, 553, CItemLabelMasks("%L", "%I", "%L", ""));
    // A new state starts from what the last SaveViewState kept, not from constants, so a view or
    // sort chosen in one folder is still there when the window makes a state for the next.
    SetSortMethod(stored.m_sortDescription.sortBy, stored.m_sortDescription.sortOrder);
    SetViewAsControl(stored.m_viewMode);
    m_playlist = PLAYLIST::PlaylistVideo;
  }
  bool AutoPlayNextItem() override { return autoPlay; }
  std::string GetSourceType() override { return sourceType; }

  // These are static because the window gets its states from the registered creator, so a test has
  // no object to configure beforehand. They outlive a test: SetUp resets autoPlay, sourceType and
  // stored, but not saves, which is therefore compared by difference.
  static inline bool autoPlay = false;
  static inline std::string sourceType;
  static inline int saves = 0;
  static inline CViewState stored;

protected:
  void SaveViewState() override
  {
    // Counts each call, even when the values are the same as before, so a test can tell how many
    // changes asked to be saved.
    ++saves;
    stored = CViewState(GetViewAsControl(), GetSortMethod().sortBy, GetSortOrder());
  }
};

// The base class with its protected operations in reach; its sources are the
// test's, as a derived window's view state would give them.
class CTestMediaWindow : public CGUIMediaWindow
{
public:
  // The window's id is the one under which SetUp registers the CQueueViewState creator and to
  // which Open and Send address themselves.
  CTestMediaWindow() : CGUIMediaWindow(WindowMusicPlaylist, SkinFile) {}

  using CGUIMediaWindow::GetContextButtons;
  using CGUIMediaWindow::GetHistoryKey;
  using CGUIMediaWindow::GoParentFolder;
  using CGUIMediaWindow::OnClick;
  using CGUIMediaWindow::OnContextButton;
  using CGUIMediaWindow::OnDeleteItem;
  using CGUIMediaWindow::Refresh;
  using CGUIMediaWindow::Update;

  // Gives the live list, not a copy: ClickOrder adds its links here and OnClick finds them by
  // index.
  CFileItemList& Listing() { return *m_vecItems; }
  CGUIViewControl& View() { return m_viewControl; }
  const std::string& StartDirectory() const { return m_startDirectory; }

  bool OnMessage(CGUIMessage& message) override
  {
    // The base handles the message first and its answer is returned unchanged, so recording the
    // labels has no effect on the window.
    const bool handled = CGUIMediaWindow::OnMessage(message);
    if (message.GetMessage() == GuiMsgLabelSet && message.GetControlId() == 3)
      sortLabel = message.GetLabel();
    if (message.GetMessage() == GuiMsgLabelSet && message.GetControlId() == 12)
      countLabel = message.GetLabel();
    return handled;
  }

  std::vector<CMediaSource> sources;
  // When set, GetDirectory fails without asking the base, which makes even the root fail.
  bool failListing = false;
  // Paths that begin with this text may carry a filter; empty means that none may.
  std::string filterRoot;
  std::string sortLabel;
  std::string countLabel;

protected:
  void SetupShares() override
  {
    CGUIMediaWindow::SetupShares();
    // Set after the base has run, so the test's sources are the ones that remain.
    m_rootDir.SetSources(sources);
  }
  bool GetDirectory(const std::string& path, CFileItemList& items) override
  {
    // Counted before the outcome is known, so failed attempts count too; the limit on retries at a
    // failing root is checked with this number.
    ++listings;
    return !failListing && CGUIMediaWindow::GetDirectory(path, items);
  }
  bool CanContainFilter(const std::string& path) const override
  {
    // rfind with position 0 tests for a prefix. An empty prefix would match every path, hence the
    // check before it.
    return !filterRoot.empty() && path.rfind(filterRoot, 0) == 0;
  }
  bool CheckFilterAdvanced(CFileItemList& items) override
  {
    // Answers from the path alone and leaves the items as they are, so a filtered listing stays
    // complete and the tests can look at the paths.
    return CanContainFilter(items.GetPath());
  }

public:
  // Tests set this to 0 just before a step and read it just after, to see whether the step listed
  // a folder again.
  int listings = 0;
};

// Gives each test a folder tree, a skin file and a window of its own. The wiring is done once for
// the suite, while the creator, the queue and the view state's statics are process-wide, so SetUp
// and TearDown bring them back to a known state around each test.
class GUIMediaWindowTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    LoadedSettingsTest::SetUpTestSuite();
    WireGui();
    WireGuiControls();
    WireWindows();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A failed ASSERT in the base's SetUp returns from that function only, so the failure has to
    // be asked for here before going on.
    if (HasFatalFailure())
      return;
    m_windowSkin.Install([this](const std::string& file) { return Path("skin/") + file; });
    m_strings.Update([](LocalizedStringServices& strings) {
      // Ids without a case give an empty string, as the view type labels 535 and 536 do. "Sort:
      // %s" with 551 put in becomes "Sort: Name".
      strings.getLocalizedString = [](uint32_t id) -> std::string {
        switch (id)
        {
          case 550:
            return "Sort: %s";
          case 551:
            return "Name";
          case 553:
            return "Size";
          case 127:
            return "items";
          default:
            return std::string();
        }
      };
    });
    m_playback.Update([this](PlaylistPlayerServices& table) {
      // Records the path instead of playing, so tests can check what would have played and in
      // which order.
      table.playFile = [this](const CFileItem& item, bool) {
        played.push_back(item.GetPath());
        return 1;
      };
    });
    CGUIViewState::RegisterCreator(ViewStateClass::WindowMusicPlaylist,
                                   [](int, const CFileItemList& items) -> CGUIViewState* {
                                     return new CQueueViewState(items);
                                   });
    CQueueViewState::autoPlay = false;
    CQueueViewState::sourceType.clear();
    // The tests read the control id from the low 16 bits. Here those are 0, so each test begins
    // with a state that names no view control, sorted by label upwards.
    CQueueViewState::stored = CViewState(0x10000, SortByLabel, SortOrderAscending);

    // The skin file and the tree are written before the window is added, so they are there
    // whenever it loads or lists.
    Write("skin/" + std::string(SkinFile), SkinBody());
    MakeTree();

    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Initialize();
    // The fixture keeps a plain pointer to use and does not delete it; the window is handed to the
    // manager, and TearDown has the manager destroy its windows.
    m_window = new CTestMediaWindow();
    CMediaSource source;
    source.name = "Media";
    // Media("") keeps the slash at the end, the form in which the tests expect this folder's path
    // in the listing.
    source.path = Media("");
    m_window->sources.push_back(source);
    manager.Add(m_window);
    // Gives Open a window to come from and the tests a window to leave to.
    manager.Add(new testsupport::CBareWindow(WindowHome, ""));
  }

  void TearDown() override
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    // The windows go first, while the creator and the services they may still ask are in place;
    // the process-wide leftovers are cleared after them and the base comes last.
    manager.DeInitialize();
    manager.DestroyWindows();
    manager.ClearWindowHistory();
    CGUIViewState::RegisterCreator(ViewStateClass::WindowMusicPlaylist, nullptr);
    PLAYLIST::CPlayListPlayer::GetInstance().Clear();
    // The queue test turns shuffle on, and the player outlives the fixture, so it is turned off
    // here for the tests that follow.
    PLAYLIST::CPlayListPlayer::GetInstance().SetShuffle(PLAYLIST::PlaylistVideo, false);
    LoadedSettingsTest::TearDown();
  }

  std::string Media(const std::string& relative) const { return Path("media/") + relative; }

  // Creates the missing parent folders and writes the file anew with size bytes, none by default.
  // Touch("Films/Bravo.mkv", 30) makes Films if needed and a file of 30 bytes.
  void Touch(const std::string& relative, int size = 0)
  {
    std::filesystem::create_directories(std::filesystem::path(Media(relative)).parent_path());
    std::ofstream(Media(relative)) << std::string(size, 'x');
  }

  void MakeTree()
  {
    Touch("Films/Deep/Deeper/clip.mkv");
    // The sizes are out of step with the names, so that the sort in use can be told from the
    // order: by name Alpha, Bravo, Charlie; by size, largest first, Bravo (30), Charlie (20),
    // Alpha (10).
    Touch("Films/Alpha.mkv", 10);
    Touch("Films/Bravo.mkv", 30);
    Touch("Films/Charlie.mkv", 20);
    // Names for the text filter: "Bee" and "Adventure" start with keypad digits 2 and 3, "Abe"
    // with 2, 2 and 3, and "Other" holds "the" inside a word only.
    Touch("Labels/Bee Eagle.mkv");
    Touch("Labels/Abe.mkv");
    Touch("Labels/The Adventure.mkv");
    Touch("Labels/Other.mkv");
    // The files of a DVD next to an ordinary film, for the test of what gets queued.
    Touch("Disc/VIDEO_TS.IFO");
    Touch("Disc/VTS_01_0.IFO");
    Touch("Disc/film.mkv");
    for (int i = 1; i <= 5; ++i)
      Touch("Five/" + std::to_string(i) + ".mkv");
    ASSERT_EQ(0, std::system(("truncate -s 2048 '" + Media("Disc/VTS_01_1.VOB") + "'").c_str()));
    // Changing into Films/Deep first makes the archive hold the relative path Deeper/clip.mkv, and
    // "../" puts it in Films. It needs the clip made above and the zip program; the quotes keep a
    // path with blanks in one piece.
    ASSERT_EQ(
        0, std::system(
               ("cd '" + Media("Films/Deep") + "' && zip -q ../pack.zip Deeper/clip.mkv").c_str()));
  }

  // Enters the window from the home window unless it is active already. A second Open while it is
  // active therefore reaches it with new parameters but without leaving it first.
  void Open(const std::vector<std::string>& params)
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    if (manager.GetActiveWindow() != WindowMusicPlaylist)
      manager.ActivateWindow(WindowHome);
    manager.ActivateWindow(WindowMusicPlaylist, params);
  }

  // Keeps the listing's own order and includes the parent item, which shows as "..".
  std::vector<std::string> Labels() const
  {
    std::vector<std::string> labels;
    for (int i = 0; i < m_window->Listing().Size(); ++i)
      labels.push_back(m_window->Listing().Get(i)->GetLabel());
    return labels;
  }

  // Gives the first match, or -1. OnClick takes -1 as handled and does nothing, so a test that
  // clicks an unchecked index notices a missing item only by what it checks next.
  int IndexOf(const std::string& label) const
  {
    for (int i = 0; i < m_window->Listing().Size(); ++i)
      if (m_window->Listing().Get(i)->GetLabel() == label)
        return i;
    return -1;
  }

  bool Action(int id) { return m_window->OnAction(CAction(id)); }

  // Selects the item in the view, as the user does, and clicks it.
  void Click(const std::string& label)
  {
    const int index = IndexOf(label);
    ASSERT_GE(index, 0) << label;
    // OnClick gets the index as an argument and the view keeps its own selection, so both are set
    // to the same item.
    m_window->View().SetSelectedItem(index);
    EXPECT_TRUE(m_window->OnClick(index));
  }

  // Calls the window directly, so the message has been handled when this returns. For a
  // GuiMsgNotifyAll, param1 is the notification and param2 its own argument. Empty text is left
  // unset.
  bool Send(int message, int param1 = 0, int param2 = 0, const std::string& text = "")
  {
    CGUIMessage msg(message, WindowMusicPlaylist, 0, param1, param2);
    if (!text.empty())
      msg.SetStringParam(text);
    return m_window->OnMessage(msg);
  }

  testsupport::CScopedServices<LocalizedStringServices> m_strings;
  testsupport::CScopedServices<PlaylistPlayerServices> m_playback;
  CWindowSkinServices m_windowSkin;
  CTestMediaWindow* m_window = nullptr;
  // Paths given to playFile, in order. It starts empty, as the test framework builds a new fixture
  // object for each test.
  std::vector<std::string> played;
};

TEST_F(GUIMediaWindowTest, OpensAFolderAndWalksBackToTheRoot)
{
  // With "return" the opened folder also becomes the start directory, checked below.
  Open({Media("Films/Deep/Deeper/"), "return"});
  ASSERT_TRUE(m_window->IsActive());
  EXPECT_EQ(Media("Films/Deep/Deeper/"), m_window->Listing().GetPath());
  EXPECT_EQ((std::vector<std::string>{"..", "clip.mkv"}), Labels());
  EXPECT_EQ(Media("Films/Deep/Deeper/"), m_window->StartDirectory());

  // Each step up lands on the folder above, then the source, then the root.
  for (const std::string& expected :
       {Media("Films/Deep/"), Media("Films/"), Media(""), std::string()})
  {
    // Four steps from Films/Deep/Deeper/: Deep/, Films/, the source's folder, then the empty path
    // of the root. This action climbs past the start directory, where ActionNavBack would leave
    // the window instead.
    EXPECT_TRUE(Action(ActionParentDir));
    EXPECT_EQ(expected, m_window->Listing().GetPath());
  }
  EXPECT_EQ((std::vector<std::string>{"Media"}), Labels()) << "no parent item at the root";

  // The folder left is selected again when it comes back.
  Click("Media");
  EXPECT_EQ(Media(""), m_window->Listing().GetPath());
  Click("Films");
  EXPECT_TRUE(Action(ActionParentDir));
  EXPECT_EQ("Films", m_window->Listing().Get(m_window->View().GetSelectedItem())->GetLabel());
}

TEST_F(GUIMediaWindowTest, TheSelectedFileIsSelectedAgainOnARefresh)
{
  Open({Media("Films/")});
  const int index = IndexOf("Charlie.mkv");
  // Greater than 0, because item 0 is the parent item: a selection that fell back to the top must
  // not look like success.
  ASSERT_GT(index, 0);
  m_window->View().SetSelectedItem(index);
  ASSERT_TRUE(m_window->Refresh(false));
  EXPECT_EQ("Charlie.mkv", m_window->Listing().Get(m_window->View().GetSelectedItem())->GetLabel());
}

TEST_F(GUIMediaWindowTest, WindowInitParameters)
{
  struct Case
  {
    std::vector<std::string> params;
    std::string path;
  };
  // The root is named with or without the dollar sign and in either case; a path that is not a
  // keyword is opened as it stands.
  const Case cases[] = {
      {{"$root"}, ""},
      {{"ROOT"}, ""},
      {{Media("Films/")}, Media("Films/")},
  };
  for (const Case& c : cases)
  {
    Open(c.params);
    EXPECT_EQ(c.path, m_window->Listing().GetPath()) << c.params[0];
    // Leaves the window, so that the next case enters it afresh.
    CGUIWindowManager::GetInstance().PreviousWindow();
  }

  // "return" on a folder already on the path stack keeps the current one;
  // without it the path is replaced.
  Open({Media("Films/Deep/"), "return"});
  // The window is left first, so the next Open enters it again. Films/ lies on the path to
  // Films/Deep/, which is why "return" keeps the deeper folder.
  CGUIWindowManager::GetInstance().ActivateWindow(WindowHome);
  Open({Media("Films/"), "return"});
  EXPECT_EQ(Media("Films/Deep/"), m_window->Listing().GetPath());
  Open({Media("Films/")});
  EXPECT_EQ(Media("Films/"), m_window->Listing().GetPath());
}

TEST_F(GUIMediaWindowTest, UpdateFallsBackAndEndsAtAFailingRoot)
{
  Open({Media("Films/")});
  // "?" is the path a reset window carries, not a folder: the update is refused and the listing
  // stays.
  EXPECT_FALSE(m_window->Update("?"));
  EXPECT_EQ(Media("Films/"), m_window->Listing().GetPath());

  // A folder that fails leaves for the previous one, then the root.
  EXPECT_FALSE(m_window->Update(Media("Missing/")));
  EXPECT_EQ(Media("Films/"), m_window->Listing().GetPath());
  std::filesystem::remove_all(Media("Films"));
  // The result tells whether the asked folder was opened, so it is false even though the window
  // ends up showing the root.
  EXPECT_FALSE(m_window->Refresh(false)) << "the current folder failing goes to the root";
  EXPECT_EQ("", m_window->Listing().GetPath());

  // The root failing as well ends with an empty listing, not another try.
  m_window->failListing = true;
  m_window->listings = 0;
  EXPECT_FALSE(m_window->Update(Media("Films/")));
  // Three attempts are enough for the folder asked for, the previous one and the root. Since
  // failures are counted, a window that kept trying would go over this.
  EXPECT_LE(m_window->listings, 3);
  EXPECT_EQ("", m_window->Listing().GetPath());
  EXPECT_EQ(0, m_window->Listing().Size());

  // A reset window does not refresh.
  m_window->failListing = false;
  // Listing works again by now, so the refusal to refresh below comes from the reset and not from
  // a failing folder.
  EXPECT_TRUE(Send(GuiMsgNotifyAll, GuiMsgResetFolders));
  EXPECT_EQ("?", m_window->Listing().GetPath());
  m_window->listings = 0;
  EXPECT_FALSE(m_window->Refresh(false));
  EXPECT_EQ(0, m_window->listings);
}

TEST_F(GUIMediaWindowTest, AnEmptiedFolderIsSkippedGoingUp)
{
  Touch("Gone/Inner/x.mkv");
  Open({Media("Gone/Inner/"), "return"});
  ASSERT_EQ(Media("Gone/Inner/"), m_window->Listing().GetPath());
  // Only Inner is removed. Gone still exists but is empty now, and going up passes over it to the
  // source's folder.
  std::filesystem::remove_all(Media("Gone/Inner"));
  m_window->GoParentFolder();
  EXPECT_EQ(Media(""), m_window->Listing().GetPath());
}

TEST_F(GUIMediaWindowTest, Notifications)
{
  Open({Media("Films/")});
  ASSERT_EQ(Media("Films/"), m_window->Listing().GetPath());

  // A new file shows after a path update for this folder or a refresh
  // request, not after an update of another path.
  struct Case
  {
    int notification;
    int param2;
    std::string text;
    bool relisted;
  };
  // The text of a path update is compared with the open folder, Films/: the same path lists it
  // again, another does not. An update without text refreshes whatever is open.
  const Case cases[] = {
      {GuiMsgUpdatePath, 0, Media("Labels/"), false},
      {GuiMsgUpdatePath, 0, Media("Films/"), true},
      {GuiMsgUpdate, 0, "", true},
      {GuiMsgUpdateSources, 0, "", false}, // not at the root
      {GuiMsgRefreshThumbs, 0, "", false},
  };
  for (const Case& c : cases)
  {
    m_window->listings = 0;
    Send(GuiMsgNotifyAll, c.notification, c.param2, c.text);
    EXPECT_EQ(c.relisted, m_window->listings > 0) << c.notification << " " << c.text;
  }

  // An update naming a folder opens it, with its history rebuilt on request.
  EXPECT_TRUE(Send(GuiMsgNotifyAll, GuiMsgUpdate, 1, Media("Labels/")));
  EXPECT_EQ(Media("Labels/"), m_window->Listing().GetPath());
  EXPECT_TRUE(Action(ActionParentDir));
  // The step up from Labels/ leads to its own parent and not to Films/, which was open before: the
  // 1 sent with the update had the history rebuilt.
  EXPECT_EQ(Media(""), m_window->Listing().GetPath());

  // A changed item replaces its listed copy.
  Open({Media("Films/")});
  // A separate object with the same path and another label; the path is what ties it to the listed
  // item.
  auto changed = std::make_shared<CFileItem>(Media("Films/Alpha.mkv"), false);
  changed->SetLabel("Alpha (changed)");
  CGUIMessage update(GuiMsgNotifyAll, WindowMusicPlaylist, 0, GuiMsgUpdateItem, 1, changed);
  EXPECT_TRUE(m_window->OnMessage(update));
  EXPECT_GE(IndexOf("Alpha (changed)"), 0);

  // Sources changed at the root list the root again; a reset window opens
  // at the root the next time.
  ASSERT_TRUE(m_window->Update(""));
  // The Update just before has listed the root itself, so the count starts over here.
  m_window->listings = 0;
  EXPECT_TRUE(Send(GuiMsgNotifyAll, GuiMsgUpdateSources));
  EXPECT_GT(m_window->listings, 0);
  // Moves away from the root before the reset, so that finding the root at the end is the work of
  // the reset.
  ASSERT_TRUE(m_window->Update(Media("Films/")));
  EXPECT_TRUE(Send(GuiMsgNotifyAll, GuiMsgResetFolders));
  CGUIWindowManager::GetInstance().ActivateWindow(WindowHome);
  Open({});
  EXPECT_EQ("", m_window->Listing().GetPath());
}

// Loaders post a changed item from their own threads, as thumbnail and
// detail extraction do; the item the view shows is the one that changes,
// whether or not the sender asks for a new sort.
TEST_F(GUIMediaWindowTest, AChangedItemShowsInTheView)
{
  for (const int resort : {0, 1})
  {
    Open({Media("Films/")});
    const int index = IndexOf("Charlie.mkv");
    ASSERT_GE(index, 0);
    // A copy, so that the listed item cannot show the new art until the message has been handled.
    auto changed = std::make_shared<CFileItem>(*m_window->Listing().Get(index));
    changed->SetArt("thumb", "image://video@charlie/");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    // Takes the route of the loaders: the message is queued and reaches the window when the
    // manager dispatches it, here by the next call.
    manager.SendThreadMessage(
        CGUIMessage(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateItem, resort, changed));
    manager.DispatchThreadMessages();

    // GetListItem(0) below means the item at offset 0 from the selection, not the first row, so
    // Charlie.mkv has to be selected first.
    m_window->View().SetSelectedItem(index);
    // The item is read from the view's own container and not from the listing, since the two could
    // hold different objects for the same file.
    const auto* view = dynamic_cast<const CGUIBaseContainer*>(m_window->GetControl(50));
    ASSERT_NE(nullptr, view);
    const auto shown = std::static_pointer_cast<CFileItem>(view->GetListItem(0));
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(Media("Films/Charlie.mkv"), shown->GetPath()) << resort;
    EXPECT_EQ("image://video@charlie/", shown->GetArt("thumb")) << resort;
  }
}

TEST_F(GUIMediaWindowTest, GoingBackToTheWindowKeepsItsStart)
{
  Open({Media("Films/"), "return"});
  ASSERT_EQ(Media("Films/"), m_window->StartDirectory());
  Click("Deep");
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Add(new testsupport::CBareWindow(WindowWeather, ""));
  manager.ActivateWindow(WindowWeather);
  // Coming back this way passes no path. The listing is still Films/Deep/, and the start directory
  // must stay Films/ and not turn into the folder last shown.
  manager.PreviousWindow();
  ASSERT_EQ(WindowMusicPlaylist, manager.GetActiveWindow());
  EXPECT_EQ(Media("Films/Deep/"), m_window->Listing().GetPath());
  EXPECT_EQ(Media("Films/"), m_window->StartDirectory());

  // Back climbs to the start folder, then leaves the window.
  EXPECT_TRUE(Action(ActionNavBack));
  // The first Back goes from Deep/ to Films/. That is the start directory, so the second one
  // leaves the window, although Films/ has a parent.
  EXPECT_EQ(Media("Films/"), m_window->Listing().GetPath());
  EXPECT_TRUE(Action(ActionNavBack));
  EXPECT_NE(WindowMusicPlaylist, manager.GetActiveWindow());
}

TEST_F(GUIMediaWindowTest, AListingInTheDiscCacheIsTakenFromThere)
{
  CFileItemList cached(Media("Films/"));
  cached.Add(std::make_shared<CFileItem>(Media("Films/Cached.mkv"), false));
  cached.Get(0)->SetLabel("Cached.mkv");
  // The saved listing names one file that is not on the disk and none of those that are, so the
  // labels tell where a listing came from. The window's id is part of how it is saved.
  ASSERT_TRUE(cached.Save(WindowMusicPlaylist));
  Open({Media("Films/")});
  EXPECT_GE(IndexOf("Cached.mkv"), 0);
  EXPECT_LT(IndexOf("Alpha.mkv"), 0);

  // Entering the folder by a click lists it afresh.
  ASSERT_TRUE(m_window->Update(Media("")));
  Click("Films");
  EXPECT_LT(IndexOf("Cached.mkv"), 0);
  EXPECT_GE(IndexOf("Alpha.mkv"), 0);
}

TEST_F(GUIMediaWindowTest, HistoryKeys)
{
  struct Case
  {
    const char* label;
    const char* path;
    bool share;
    int driveType;
    int start;
    int end;
    const char* key;
  };
  // Tracks of a cue sheet share one path, so the offsets go in front: 750 and 1500 give "7501500".
  // A negative start leaves them out. For drive type 2 the text in the brackets is dropped, so
  // both discs give "disc ()". Another share puts its label before its path, and the keys are in
  // lower case without a slash at the end.
  const Case cases[] = {
      {"Track 1", "/music/album.cue", false, 0, 0, 750, "0750/music/album.cue"},
      {"Track 2", "/music/album.cue", false, 0, 750, 1500, "7501500/music/album.cue"},
      {"Resumed", "/music/album.cue", false, 0, -1, 750, "/music/album.cue"},
      {"Disc (VOLUME_A)", "/dev/sr0/", true, 2, 0, 0, "disc ()"},
      {"Disc (OTHER)", "/dev/sr0/", true, 2, 0, 0, "disc ()"},
      {"Films", "/Media/Films/", true, 1, 0, 0, "films/media/films"},
      {"Clip", "/Media/Clip.MKV", false, 0, 0, 0, "/media/clip.mkv"},
      // URLs: the filter option dropped where the window keeps one, the
      // slash at the end of the file name dropped even before options.
      {"Folder", "smb://Host/Films/", false, 0, 0, 0, "smb://host/films"},
      {"Filtered", "videodb://movies/titles/?filter=x", false, 0, 0, 0, "videodb://movies/titles"},
      {"Genre", "videodb://movies/titles/?genreid=2", false, 0, 0, 0,
       "videodb://movies/titles?genreid=2"},
      {"Movie", "videodb://movies/titles/12", false, 0, 0, 0, "videodb://movies/titles/12"},
  };
  // Makes the videodb paths ones that can contain a filter. Their "filter" option is left out of
  // the key while "genreid" stays, so a folder has the same key filtered or not.
  m_window->filterRoot = "videodb://";
  for (const Case& c : cases)
  {
    CFileItem item(c.path, false);
    item.SetLabel(c.label);
    item.m_bIsShareOrDrive = c.share;
    item.m_iDriveType = c.driveType;
    item.m_startOffset = c.start;
    item.m_endOffset = c.end;
    std::string key;
    m_window->GetHistoryKey(item, key);
    EXPECT_EQ(c.key, key) << c.label;
  }
}

TEST_F(GUIMediaWindowTest, SortAndViewMessages)
{
  Open({Media("Films/")});
  // The archive stands with the folders, before the files; by name alone it would come last.
  ASSERT_EQ(
      (std::vector<std::string>{"..", "Deep", "pack.zip", "Alpha.mkv", "Bravo.mkv", "Charlie.mkv"}),
      Labels());
  EXPECT_EQ("Sort: Name", m_window->sortLabel);
  // Six rows but five items: the parent item is not counted.
  EXPECT_EQ("5 items", m_window->countLabel);

  struct Case
  {
    int message;
    int param1;
    int param2;
    std::vector<std::string> files;
  };
  // Each case goes on from the sort the one before it left. The toggle turns 30, 20, 10 into 10,
  // 20, 30, and the two values out of range keep that order. The last case asks for the next
  // method instead of naming one, and from size that wraps round to name.
  const Case cases[] = {
      // Size sorts largest first by default.
      {GuiMsgChangeSortMethod, SortBySize, 0, {"Bravo.mkv", "Charlie.mkv", "Alpha.mkv"}},
      {GuiMsgToggleSortOrder, 0, 0, {"Alpha.mkv", "Charlie.mkv", "Bravo.mkv"}},
      // Out of the range of sort methods: nothing changes, but it re-sorts.
      {GuiMsgChangeSortMethod, 46, 0, {"Alpha.mkv", "Charlie.mkv", "Bravo.mkv"}},
      {GuiMsgChangeSortMethod, 48, 0, {"Alpha.mkv", "Charlie.mkv", "Bravo.mkv"}},
      {GuiMsgChangeSortMethod, 0, 1, {"Alpha.mkv", "Bravo.mkv", "Charlie.mkv"}},
  };
  for (const Case& c : cases)
  {
    EXPECT_TRUE(Send(c.message, c.param1, c.param2));
    // Compares the films alone; the parent item, Deep and the archive stay ahead of them and are
    // not what the sort is checked on.
    std::vector<std::string> files;
    for (const std::string& label : Labels())
      if (label.find(".mkv") != std::string::npos)
        files.push_back(label);
    files.resize(c.files.size());
    EXPECT_EQ(c.files, files) << c.message << " " << c.param1 << " " << c.param2;
  }

  // View-mode changes: by id, the next one, and 0 and 0 stores view mode 0.
  const int saves = CQueueViewState::saves;
  EXPECT_TRUE(Send(GuiMsgChangeViewMode, 51));
  EXPECT_EQ(51, m_window->GetViewContainerID());
  // The control id is in the low 16 bits of the stored view, so the rest is masked off.
  EXPECT_EQ(51, m_window->GetViewState()->GetViewAsControl() & 0xffff);
  EXPECT_TRUE(Send(GuiMsgChangeViewMode, 0, 1));
  // The next view after 51 wraps round to 50, as the skin has two.
  EXPECT_EQ(50, m_window->GetViewContainerID());
  EXPECT_TRUE(Send(GuiMsgChangeViewMode, 0, 0));
  EXPECT_EQ(0, m_window->GetViewState()->GetViewAsControl());
  // One save for each of the three messages, the one that stores 0 included. The counter runs on
  // between tests, hence the difference.
  EXPECT_EQ(saves + 3, CQueueViewState::saves);
}

TEST_F(GUIMediaWindowTest, TextFilter)
{
  Open({Media("Labels/")});
  // Sorted by plain character order, so the cases do not depend on how the view sorts "The
  // Adventure". The parent item comes first, since a dot is lower than a letter.
  const auto filtered = [this] {
    std::vector<std::string> labels = Labels();
    std::sort(labels.begin(), labels.end());
    return labels;
  };
  struct Case
  {
    std::string text;
    std::vector<std::string> labels;
  };
  // Blanks in front and letter case do not matter, and the parent item stays even when nothing
  // matches. Each text is applied to the whole folder and not to the last result: after "adv" has
  // left one film, blanks alone bring back all four.
  const Case cases[] = {
      // Keypad digits at a word start: b-e and a(dventure)-d, not a-b-e.
      {"23", {"..", "Bee Eagle.mkv", "The Adventure.mkv"}},
      {"the", {"..", "The Adventure.mkv"}},
      {"  THE", {"..", "The Adventure.mkv"}},
      {"adv", {"..", "The Adventure.mkv"}},
      {"   ", {"..", "Abe.mkv", "Bee Eagle.mkv", "Other.mkv", "The Adventure.mkv"}},
      {"zzz", {".."}},
  };
  for (const Case& c : cases)
  {
    EXPECT_TRUE(Send(GuiMsgNotifyAll, GuiMsgFilterItems, 0, c.text));
    EXPECT_EQ(c.labels, filtered()) << "'" << c.text << "'";
    // The property keeps the text as sent, blanks and capitals included, although the match
    // ignores them.
    EXPECT_EQ(c.text, m_window->GetProperty("filter").asString());
  }

  // The keypad and editing actions build the text through the same message.
  struct Step
  {
    int action;
    std::string text;
  };
  // Each step builds on the one before: a digit is added at the end, backspace takes one off, and
  // backspace on an empty text leaves it empty. The first clear removes the "zzz" of the last case
  // above.
  const Step steps[] = {
      {ActionFilterClear, ""},   {ActionBackspace, ""},     {ActionFilterSms2, "2"},
      {ActionFilterSms3, "23"},  {ActionFilterSms5, "235"}, {ActionBackspace, "23"},
      {ActionFilterSms9, "239"}, {ActionFilterClear, ""},
  };
  for (const Step& step : steps)
  {
    EXPECT_TRUE(Action(step.action));
    EXPECT_EQ(step.text, m_window->GetProperty("filter").asString()) << step.action;
  }

  // Any load drops the text filter.
  EXPECT_TRUE(Send(GuiMsgNotifyAll, GuiMsgFilterItems, 0, "the"));
  EXPECT_TRUE(m_window->Refresh(false));
  EXPECT_EQ("", m_window->GetProperty("filter").asString());
  // The four films and the parent item.
  EXPECT_EQ(5u, Labels().size());
}

TEST_F(GUIMediaWindowTest, AdvancedFilterTravelsWithThePath)
{
  testsupport::CLogCapture log;
  // Written with its scheme, because the prefix test in CanContainFilter needs the paths and
  // filterRoot in the same form.
  const std::string films = "file://" + Media("Films/");
  m_window->filterRoot = films;
  const std::string rules =
      R"({"type":"movies","rules":{"and":[{"field":"title","operator":"contains","value":["a"]}]}})";
  CURL url(films);
  url.SetOption("filter", rules);
  Open({url.Get()});
  EXPECT_EQ(films, m_window->Listing().GetPath());
  // The rules are kept beside the listing: GetPath gives the bare folder, as checked above, and
  // GetFilterPath the folder with its filter option.
  EXPECT_EQ(rules, CURL(m_window->GetFilterPath()).GetOption("filter"));
  const int deep = IndexOf("Deep");
  ASSERT_GE(deep, 0);
  EXPECT_EQ(rules, CURL(m_window->Listing().Get(deep)->GetPath()).GetOption("filter"))
      << "folders carry the filter";

  // Into the folder and back: the filtered path comes back from the history.
  Click("Deep");
  EXPECT_EQ(films + "Deep/", m_window->Listing().GetPath());
  EXPECT_EQ(rules, CURL(m_window->GetFilterPath()).GetOption("filter"));
  // The step up has just the folder's name to go by, so finding the rules again shows that the
  // history kept the path with its option.
  m_window->GoParentFolder();
  EXPECT_EQ(films, m_window->Listing().GetPath());
  EXPECT_EQ(rules, CURL(m_window->GetFilterPath()).GetOption("filter"));

  // Rules that do not parse are dropped with the warning; the listing stays whole.
  CURL broken(films);
  // The brackets are not closed, so the text cannot be parsed.
  broken.SetOption("filter", "{\"rules\":[[[[");
  EXPECT_TRUE(m_window->Update(broken.Get()));
  EXPECT_TRUE(log.Has("CGUIMediaWindow::UpdateFilterPath(): unable to load existing filter"));
  EXPECT_EQ(films, m_window->GetFilterPath());
  // The parent item, Deep, the archive and the three films.
  EXPECT_EQ(6u, Labels().size());
}

TEST_F(GUIMediaWindowTest, ClickOrder)
{
  std::vector<std::string> commands;
  // Takes the place of the real command and notes its second parameter when there is one. For an
  // activated window that is the path to open, which the cases below compare.
  testsupport::CScopedBuiltins builtins(
      {{"activatewindow", {1, [&commands](const std::vector<std::string>& p) {
                             commands.push_back(p.size() > 1 ? p[1] : p[0]);
                             return 0;
                           }}}});
  // Written before Open, so that the listing has it.
  Touch("Films/image.iso");
  Open({Media("Films/")});

  // Out of range: handled, nothing happens.
  for (int index : {-1, m_window->Listing().Size()})
  {
    EXPECT_TRUE(m_window->OnClick(index));
    EXPECT_EQ(Media("Films/"), m_window->Listing().GetPath());
  }

  // An archive opens as a folder.
  EXPECT_TRUE(m_window->OnClick(IndexOf("pack.zip")));
  // Compares the scheme alone, as the rest of the address holds the archive's path in encoded
  // form.
  EXPECT_TRUE(m_window->Listing().GetPath().rfind("zip://", 0) == 0)
      << m_window->Listing().GetPath();
  EXPECT_TRUE(played.empty());
  EXPECT_TRUE(m_window->OnClick(0)) << "the parent item goes up";
  EXPECT_EQ(Media("Films/"), m_window->Listing().GetPath());

  // A playable file goes to the application.
  EXPECT_TRUE(m_window->OnClick(IndexOf("Bravo.mkv")));
  EXPECT_EQ((std::vector<std::string>{Media("Films/Bravo.mkv")}), played);

  // A disc image plays as a disc; only its context entry browses into it.
  played.clear();
  EXPECT_TRUE(m_window->OnClick(IndexOf("image.iso")));
  EXPECT_EQ(Media("Films/"), m_window->Listing().GetPath());
  // The image is handed to the player and the listing stays on Films/, unlike the archive above,
  // which was opened and not played.
  EXPECT_EQ((std::vector<std::string>{Media("Films/image.iso")}), played);
  played.clear();

  // Links with a meaning of their own.
  struct Case
  {
    std::string path;
    bool folder;
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {"addons://more/video", false, {"addons://all/vrin.addon.video"}},
      {"ADDONS://more/audio.lyrics", false, {"addons://all/vrin.addon.audio.lyrics"}},
      // Nothing but a kind word reaches the command.
      {"addons://more/video,return)\nShutdown(", false, {}},
      {"addons://more/a b", false, {}},
      {"newsmartplaylist://music", false, {}},
      {"add", true, {}},
  };
  for (const Case& c : cases)
  {
    commands.clear();
    played.clear();
    auto link = std::make_shared<CFileItem>(c.path, c.folder);
    // Set again after construction, so that the item carries exactly the path of the case whatever
    // the constructor makes of a folder's path.
    link->SetPath(c.path);
    link->SetLabel("link");
    // Put at the end, where its index is the size less one, and removed after the click so that
    // the next case finds the same listing.
    m_window->Listing().Add(link);
    EXPECT_TRUE(m_window->OnClick(m_window->Listing().Size() - 1)) << c.path;
    EXPECT_EQ(c.commands, commands) << c.path;
    EXPECT_TRUE(played.empty()) << c.path;
    m_window->Listing().Remove(m_window->Listing().Size() - 1);
  }

  // A locked source whose code is not given, and a missing disc, stay put.
  testsupport::CScopedServices<GUIPasswordServices> password;
  // Describes one locked profile, index 0; the false for other indexes ends the list there.
  password.Update([](GUIPasswordServices& table) {
    table.getProfile = [](int index, ProfileLocks& locks, std::string& lastLogin) {
      locks = ProfileLocks();
      locks.lockMode = 1;
      locks.lockCode = "1234";
      lastLogin = "-";
      return index == 0;
    };
  });
  CQueueViewState::sourceType = "video";
  ASSERT_TRUE(m_window->Update(""));
  // The lock is put on the listed item after the root has been listed, since listing again would
  // build the item anew.
  m_window->Listing().Get(0)->SetLockState(CMediaSource::LockStateLocked);
  m_window->Listing().Get(0)->SetLockMode(1);
  m_window->Listing().Get(0)->SetLockCode("1234");
  EXPECT_TRUE(m_window->OnClick(0));
  EXPECT_EQ("", m_window->Listing().GetPath());

  // The folder is there on the disk, so staying at the root comes from the item being a drive of
  // type 2 with no disc in it, not from a listing that fails.
  auto disc = std::make_shared<CFileItem>(Media("Disc/"), true);
  disc->m_bIsShareOrDrive = true;
  disc->m_iDriveType = 2;
  m_window->Listing().Add(disc);
  EXPECT_TRUE(m_window->OnClick(m_window->Listing().Size() - 1));
  EXPECT_EQ("", m_window->Listing().GetPath());
}

TEST_F(GUIMediaWindowTest, QueuesAFolderAndPlaysTheClickedItem)
{
  CQueueViewState::autoPlay = true;
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();

  // Of a DVD folder only its index file is queued, beside the film.
  Open({Media("Disc/")});
  // With auto-play on, a click queues the playable files of the folder and starts the clicked one.
  EXPECT_TRUE(m_window->OnClick(IndexOf("film.mkv")));
  const PLAYLIST::CPlayList& queue = player.GetPlaylist(PLAYLIST::PlaylistVideo);
  std::vector<std::string> queued;
  for (int i = 0; i < queue.size(); ++i)
    queued.push_back(queue[i]->GetPath());
  // The order in the queue is not the point here, so it is sorted; capitals come before small
  // letters, which puts the index file first.
  std::sort(queued.begin(), queued.end());
  EXPECT_EQ((std::vector<std::string>{Media("Disc/VIDEO_TS.IFO"), Media("Disc/film.mkv")}), queued);
  EXPECT_EQ((std::vector<std::string>{Media("Disc/film.mkv")}), played);

  // Shuffled: all five queued, the clicked third plays first.
  played.clear();
  // Has to be on before the click, as the click fills the queue.
  player.SetShuffle(PLAYLIST::PlaylistVideo, true);
  ASSERT_TRUE(m_window->Update(Media("Five/")));
  EXPECT_TRUE(m_window->OnClick(IndexOf("3.mkv")));
  EXPECT_EQ(5, player.GetPlaylist(PLAYLIST::PlaylistVideo).size());
  // Position 0 holds the clicked file. Shuffling alone would put it there in one of five cases on
  // average, so it must have been moved to the front.
  EXPECT_EQ(Media("Five/3.mkv"), player.GetPlaylist(PLAYLIST::PlaylistVideo)[0]->GetPath());
  EXPECT_EQ((std::vector<std::string>{Media("Five/3.mkv")}), played);
}

TEST_F(GUIMediaWindowTest, ContextButtons)
{
  Touch("Films/image.iso");
  Open({Media("Films/")});
  // Shares the item with the listing, so the properties set here are the ones GetContextButtons
  // reads.
  const CFileItemPtr item = m_window->Listing().Get(IndexOf("Alpha.mkv"));
  item->SetProperty("contextmenulabel(0)", "First");
  item->SetProperty("contextmenuaction(0)", "Notification(a,b)");
  // The empty label ends the add-on's entries, so "Third" is not offered although it is complete.
  item->SetProperty("contextmenulabel(1)", "");
  item->SetProperty("contextmenuaction(1)", "Notification(c,d)");
  item->SetProperty("contextmenulabel(2)", "Third");
  item->SetProperty("contextmenuaction(2)", "Notification(e,f)");

  const auto ids = [this](int index) {
    CContextMenuButtons buttons;
    // Stands for a button a derived window added before calling the base. It stays in front for
    // ordinary items, while for the parent item or an index out of range the list comes back
    // without it.
    buttons.Add(99, "from a derived window");
    m_window->GetContextButtons(index, buttons);
    std::vector<unsigned int> result;
    for (const auto& [id, label] : buttons)
      result.push_back(id);
    return result;
  };
  EXPECT_EQ((std::vector<unsigned int>{99, 110, 6}), ids(IndexOf("Alpha.mkv")))
      << "add-on entries stop at the first gap";
  EXPECT_EQ((std::vector<unsigned int>{99, 6, 103}), ids(IndexOf("image.iso")))
      << "a file that opens as a folder";
  EXPECT_TRUE(ids(0).empty()) << "the parent item has none";
  EXPECT_TRUE(ids(-1).empty());
  EXPECT_TRUE(ids(m_window->Listing().Size()).empty());

  // With this property the base leaves out its own 6 and 103. The add-on's entry 110 and the
  // derived window's 99 stay, so the image is left with 99 alone.
  item->SetProperty("pluginreplacecontextitems", true);
  m_window->Listing().Get(IndexOf("image.iso"))->SetProperty("pluginreplacecontextitems", true);
  EXPECT_EQ((std::vector<unsigned int>{99, 110}), ids(IndexOf("Alpha.mkv")));
  EXPECT_EQ((std::vector<unsigned int>{99}), ids(IndexOf("image.iso")));

  // 103 opens the archive; ids the base does not know are not handled.
  EXPECT_TRUE(m_window->OnContextButton(IndexOf("pack.zip"), 103));
  EXPECT_TRUE(m_window->Listing().GetPath().rfind("zip://", 0) == 0);
  EXPECT_FALSE(m_window->OnContextButton(0, 16));
  EXPECT_FALSE(m_window->OnContextButton(0, 77));

  // The context menu off the views asks for no item; the menu is empty.
  CGUIMessage focus(GuiMsgSetfocus, WindowMusicPlaylist, 2);
  m_window->OnMessage(focus);
  // Fatal when it fails, since the checks that follow mean nothing with the focus still on a view.
  ASSERT_EQ(2, m_window->GetFocusedControlID());
  EXPECT_TRUE(Action(ActionContextMenu));

  // With the focus off the views the skin's info labels still read the
  // window's current view and item.
  const auto info = GetServices<GUIInfoWindowServices>();
  EXPECT_EQ(50, info->focusedContainer(WindowMusicPlaylist));
  EXPECT_NE(nullptr, info->containerListItem(WindowMusicPlaylist, 0, 0, 0));
}

TEST_F(GUIMediaWindowTest, DeleteWaitsForTheMasterCodeWhenFilesAreLocked)
{
  testsupport::CScopedServices<GUIPasswordServices> password;
  password.Update([](GUIPasswordServices& table) {
    table.getProfile = [](int index, ProfileLocks& locks, std::string& lastLogin) {
      locks = ProfileLocks();
      locks.lockMode = 1;
      locks.lockCode = "1234";
      // Locks file operations in particular, so the deletion has to ask for a code that nobody
      // enters here.
      locks.files = true;
      lastLogin = "-";
      return index == 0;
    };
  });
  Open({Media("Films/")});
  m_window->OnDeleteItem(IndexOf("Alpha.mkv"));
  // OnDeleteItem's result is not looked at, so the disk is asked whether the file is still there.
  EXPECT_TRUE(std::filesystem::exists(Media("Films/Alpha.mkv")));
}

// With the busy dialog and the frames of the running program.
class GUIMediaWindowBusyTest : public GUIMediaWindowTest
{
protected:
  static void SetUpTestSuite()
  {
    // This function hides the base's, and the test framework calls just this one, so the base's
    // wiring is called by hand.
    GUIMediaWindowTest::SetUpTestSuite();
    WireGuiEngine();
    WireDialogs();
  }

  void SetUp() override
  {
    GUIMediaWindowTest::SetUp();
    if (HasFatalFailure())
      return;
    // The dialog needs a skin file to load but no controls to run.
    Write("skin/DialogBusy.xml", "<window><controls/></window>");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIDialogBusy());
    manager.SetCallback(&m_frames);
  }

  void TearDown() override
  {
    // The function holds a reference to a local of the test body, which is gone by now, and
    // closing the windows could still draw a frame.
    m_frames.onFrame = nullptr;
    // The manager outlives the fixture and holds a pointer to its member m_frames, so it has to
    // let go before the fixture ends.
    CGUIWindowManager::GetInstance().SetCallback(nullptr);
    GUIMediaWindowTest::TearDown();
  }

  dialogtest::CFrames m_frames;
};

TEST_F(GUIMediaWindowBusyTest, AStalledServerCanBeCancelled)
{
  using namespace std::chrono_literals;
  // Twice the 4 seconds allowed below, so an update that waited for the server could not pass as a
  // cancelled one.
  testsupport::CStalledServer server(8s);
  Open({Media("Films/")});
  ASSERT_EQ(Media("Films/"), m_window->Listing().GetPath());

  // The user gives up as soon as the busy dialog shows.
  int busyFrames = 0;
  // Update does not return while it waits, so the cancel has to come from a frame drawn in the
  // meantime. The dialog's state is asked in each frame, because it is not open from the start.
  m_frames.onFrame = [&busyFrames](int) {
    CGUIWindow* busy = CGUIWindowManager::GetInstance().GetWindow(WindowDialogBusy);
    if (busy != nullptr && busy->IsDialogRunning())
    {
      ++busyFrames;
      busy->OnAction(CAction(ActionNavBack));
    }
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(m_window->Update(server.Url()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "cancelled, not waited out";
  EXPECT_GT(busyFrames, 0) << "the GUI kept drawing behind the busy dialog";
  // A cancelled update falls back like a failed one, to the folder shown before.
  EXPECT_EQ(Media("Films/"), m_window->Listing().GetPath());
}

} // namespace
