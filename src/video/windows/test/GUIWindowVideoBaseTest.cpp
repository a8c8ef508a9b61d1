// The video window base over folders made at test time and a library
// written by the video library's own writers, read back with sqlite3.
#include "video/windows/GUIWindowVideoBase.h"

#include "dialogs/DialogsServices.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIKeyboard.h"
#include "gui/engine/GUIWindowManager.h"
#include "input/lib/Action.h"
#include "paths/PathUtils.h"
#include "playlists/smart/SmartPlaylistsWiring.h"
#include "settings/MediaSettings.h"
#include "testsupport/ShippedStrings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/windows/VideoInfoWiring.h"
#include "video/windows/test/VideoWindowTestFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using videowindowstest::CTypingKeyboard;
using videowindowstest::Rows;
using videowindowstest::VideoWindowTest;

// Opens the video window base to the tests. The using declarations republish its members, Collect
// forwards to CollectQueueItems, and two overrides record what the base asks for. DoSearch keeps
// the text and looks nothing up, while OnPopupMenu counts the call and then runs the base's own
// menu, so that code still executes.
class CVideoBaseAccess : public CGUIWindowVideoBase
{
public:
  // The id decides which window the base takes itself for. Tests that use the default get the
  // library window; the queueing test passes WindowVideoPlaylist to get one that ignores queueing.
  explicit CVideoBaseAccess(int id = WindowVideoLibrary) : CGUIWindowVideoBase(id, "MyVideoNav.xml")
  {}
  using CGUIWindowVideoBase::ChooseStackPart;
  void Collect(const std::shared_ptr<CFileItem>& item, CFileItemList& queued)
  {
    CollectQueueItems(item, queued);
  }
  using CGUIWindowVideoBase::GetContextButtons;
  using CGUIWindowVideoBase::GetDirectory;
  using CGUIWindowVideoBase::GetStartFolder;
  using CGUIWindowVideoBase::OnContextButton;
  using CGUIWindowVideoBase::OnItemInfo;
  using CGUIWindowVideoBase::OnPlayMedia;
  using CGUIWindowVideoBase::OnSelect;
  using CGUIWindowVideoBase::QueueItem;
  using CGUIWindowVideoBase::RunSelectAction;
  using CGUIWindowVideoBase::ShowIMDB;
  using CGUIWindowVideoBase::ShowItemInfo;
  using CGUIWindowVideoBase::Update;

  // A reference to the window's own list, not a copy. An item added through it can be used by
  // index at once, and a start offset the window writes into an item can be read back here.
  CFileItemList& Listing() { return *m_vecItems; }
  CGUIViewControl& View() { return m_viewControl; }
  int popups = 0;
  std::vector<std::string> searches;

protected:
  void DoSearch(const std::string& text, CFileItemList&) override { searches.push_back(text); }

  bool OnPopupMenu(int item) override
  {
    ++popups;
    return CGUIWindowVideoBase::OnPopupMenu(item);
  }
};

// Holds one library window beside a plain home window. A test either makes its files first and
// then calls Open, so that the folder listing has them, or opens a folder and appends its own item
// with AddItem. Results are read from the recorded plays and menus, the video playlist and the
// database.
class GUIWindowVideoBaseTest : public VideoWindowTest
{
protected:
  void SetUp() override
  {
    VideoWindowTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure has to be
    // looked up here before the window manager is used.
    if (HasFatalFailure())
      return;
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_window = new CVideoBaseAccess());
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
    // Starting on the home window makes Open a real change of window, with the folder passed as
    // its parameter.
    manager.ActivateWindow(WindowHome);
  }

  // The folder is read on activation, so files a test wants to find with IndexOf must exist before
  // this call.
  void Open(const std::string& folder)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().ActivateWindow(WindowVideoLibrary,
                                                    std::vector<std::string>{folder});
    ASSERT_TRUE(m_window->IsActive());
  }

  // The comparison is exact, so a folder is found only with its trailing slash. A missing path
  // gives -1, which callers rule out with ASSERT_GE before they use the index.
  int IndexOf(const std::string& path) const
  {
    for (int i = 0; i < m_window->Listing().Size(); ++i)
      if (m_window->Listing().Get(i)->GetPath() == path)
        return i;
    return -1;
  }

  // A listing of one item the test builds, in the open window.
  int AddItem(const std::shared_ptr<CFileItem>& item)
  {
    // The item goes last, so its index is the new size less one, whatever the opened folder
    // already listed.
    m_window->Listing().Add(item);
    return m_window->Listing().Size() - 1;
  }

  // The item's own path is a library address, while the tag names the file that plays. The default
  // total of 0 matters: with it the tag's resume point does not count and a bookmark stored for
  // the file is used instead.
  static std::shared_ptr<CFileItem> LibraryMovie(const std::string& file, double resume = 0,
                                                 double total = 0, int part = 0)
  {
    auto item = std::make_shared<CFileItem>("videodb://movies/titles/7", false);
    CVideoInfoTag* tag = item->GetVideoInfoTag();
    tag->m_strFileNameAndPath = file;
    tag->m_iDbId = 7;
    tag->m_type = "movie";
    tag->EditResumePoint().timeInSeconds = resume;
    tag->EditResumePoint().totalTimeInSeconds = total;
    tag->EditResumePoint().part = part;
    return item;
  }

  // The total is fixed at 7200 seconds, so a stored point counts as set. The database is closed
  // again before the window code opens it for itself.
  void StoreResume(const std::string& file, double seconds, int part = 0)
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    CBookmark mark;
    mark.timeInSeconds = seconds;
    mark.totalTimeInSeconds = 7200;
    mark.part = part;
    db.AddBookMarkToFile(file, mark, CBookmark::RESUME);
    db.Close();
  }

  CVideoBaseAccess* m_window = nullptr;
};

TEST_F(GUIWindowVideoBaseTest, ResumePointsAndTheirText)
{
  const std::string file = MakeFile("films/long.mkv");
  // The tag's point wins while its total time is set; with a total of 0 the
  // stored bookmark is used.
  StoreResume(file, 42);
  // The first four values go into the tag and the call; offset, partNumber and text are what must
  // come out. An empty text means that the label is not checked for that case.
  struct Case
  {
    const char* name;
    double resume;
    double total;
    int part;
    int offset;
    int partNumber;
    std::string text;
  };
  // Offsets count 75 units to a second: 3725.4 s gives 279405 and 90 s gives 6750. The third case
  // has a total of 0, so the stored 42 s is used, giving 3150, and the tag's part 2 is dropped
  // with the rest of its point. In the last, 1e12 s times 75 does not fit an int, so the result
  // stops at INT_MAX.
  const Case cases[] = {
      {"tag, part 2", 3725.4, 7200, 2, 279405, 2, "Resume from 01:02:05 (Part 2)"},
      {"tag, single file", 90, 7200, 0, 6750, 0, "Resume from 01:30"},
      {"tag without total: stored", 3725.4, 0, 2, 3150, 0, "Resume from 00:42"},
      {"beyond int: clamped", 1e12, 7200, 0, INT_MAX, 0, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto item = LibraryMovie(file, c.resume, c.total, c.part);
    // Neither -5 is an expected result, so an output that the call leaves unwritten fails the
    // comparison.
    int offset = -5;
    int part = -5;
    CGUIWindowVideoBase::GetResumeItemOffset(*item, offset, part);
    EXPECT_EQ(c.offset, offset);
    EXPECT_EQ(c.partNumber, part);
    if (!c.text.empty())
    {
      EXPECT_EQ(c.text, CGUIWindowVideoBase::GetResumeText(*item));
    }
  }

  // Nothing stored, no tag: no resume entry; live TV is left untouched.
  CFileItem plain(MakeFile("films/fresh.mkv"), false);
  EXPECT_EQ("", CGUIWindowVideoBase::GetResumeText(plain));
  CFileItem live("sap://stream", false);
  // With 9 in both outputs beforehand, the checks below can tell "left alone" from "set to 0".
  int offset = 9;
  int part = 9;
  CGUIWindowVideoBase::GetResumeItemOffset(live, offset, part);
  EXPECT_EQ(9, offset);
  EXPECT_EQ(9, part);
  // One row, still 42 seconds: working out offsets and texts for all the items above has written
  // nothing to the bookmarks.
  EXPECT_EQ(Sql("SELECT timeInSeconds, type FROM bookmark"), (Rows{{"42.0", "1"}}));
}

TEST_F(GUIWindowVideoBaseTest, AskResume)
{
  CFileItem item(MakeFile("films/asked.mkv"), false);
  EXPECT_TRUE(CGUIWindowVideoBase::AskResume(item)) << "nothing to resume: no question";
  EXPECT_TRUE(menus.empty());
  StoreResume(item.GetPath(), 600);

  struct Case
  {
    int choice;
    bool result;
    int offset;
  };
  // Choice 1 resumes and leaves the start offset at -1, the mark for starting at the resume point.
  // Choice 2 starts from the beginning with 0. A cancelled menu, -1, returns false, which tells
  // the caller not to play.
  for (const Case& c : {Case{1, true, -1}, Case{2, true, 0}, Case{-1, false, 0}})
  {
    // The same item serves each case, so the -1 left by the resume choice has to be cleared or the
    // later cases would start from it.
    item.m_startOffset = 0;
    menus.clear();
    choices = {c.choice};
    EXPECT_EQ(c.result, CGUIWindowVideoBase::AskResume(item)) << c.choice;
    EXPECT_EQ(c.offset, item.m_startOffset) << c.choice;
    ASSERT_EQ(1u, menus.size());
    EXPECT_EQ((std::vector<unsigned int>{1, 2}), Ids(menus[0]));
    EXPECT_EQ("Resume from 10:00", menus[0][0].second);
    EXPECT_EQ("#12021", menus[0][1].second);
  }
}

TEST_F(GUIWindowVideoBaseTest, SelectActionsAsATable)
{
  const std::string file = MakeFile("films/select.mkv");
  Open(Path("films"));
  const int index = IndexOf(file);
  ASSERT_GE(index, 0);

  // Each play is a path with its start offset: 0 from the beginning, -1 at the resume point. An
  // empty list means that nothing may play.
  struct Case
  {
    int action;
    bool result;
    std::vector<std::pair<std::string, int>> plays;
    int popups;
  };
  const Case cases[] = {
      {CGUIWindowVideoBase::SelectActionPlayOrResume, true, {{file, 0}}, 0},
      {CGUIWindowVideoBase::SelectActionResume, true, {{file, -1}}, 0},
      // No scraper and nothing in the library: no information, so it plays.
      {CGUIWindowVideoBase::SelectActionInfo, true, {{file, 0}}, 0},
      {CGUIWindowVideoBase::SelectActionMore, true, {}, 1},
      {CGUIWindowVideoBase::SelectActionPlay, true, {{file, 0}}, 0},
      // Not a stack: no part to choose, nothing plays.
      {CGUIWindowVideoBase::SelectActionPlayPart, false, {}, 0},
      {99, true, {{file, 0}}, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.action);
    // Both records are emptied for each case, since they would otherwise still hold the plays and
    // popups of the cases before it.
    played.clear();
    m_window->popups = 0;
    EXPECT_EQ(c.result, m_window->RunSelectAction(index, c.action));
    ASSERT_EQ(c.plays.size(), played.size());
    for (size_t i = 0; i < played.size(); ++i)
    {
      EXPECT_EQ(c.plays[i].first, played[i].path);
      EXPECT_EQ(c.plays[i].second, played[i].startOffset);
    }
    EXPECT_EQ(c.popups, m_window->popups);
  }

  // The choose menu: without a resume point 5 reads "play" (208).
  menus.clear();
  played.clear();
  // No choice is queued here, so the menu is shown and cancelled. The call still returns true,
  // because the action was handled even though nothing played.
  EXPECT_TRUE(m_window->RunSelectAction(index, CGUIWindowVideoBase::SelectActionChoose));
  ASSERT_EQ(1u, menus.size());
  EXPECT_EQ((std::vector<unsigned int>{5, 3, 4}), Ids(menus[0]));
  EXPECT_EQ("#208", menus[0][0].second);
  EXPECT_TRUE(played.empty()) << "cancelled";

  // The setting drives a click on a file; folders are opened instead.
  CSettings::Get().SetInt("zevozora.selectaction", CGUIWindowVideoBase::SelectActionPlay);
  played.clear();
  EXPECT_TRUE(m_window->OnSelect(index));
  ASSERT_EQ(1u, played.size());
  // The size of the listing is the first index past its end; the window must refuse it instead of
  // reading an item there.
  EXPECT_FALSE(m_window->OnSelect(m_window->Listing().Size()));
}

TEST_F(GUIWindowVideoBaseTest, ChooseMenuOfAStackOfDiscImagesWithAResumePoint)
{
  Open(Path(""));
  const std::string stack = "stack://" + MakeFile("discs/a.iso") + " , " + MakeFile("discs/b.iso");
  // The point is in the tag, with a total set, so nothing needs storing: 1800 seconds reads as
  // 30:00, and part 2 is added to the text.
  const int index = AddItem(LibraryMovie(stack, 1800, 3600, 2));
  menus.clear();
  choices = {CGUIWindowVideoBase::SelectActionResume};
  played.clear();
  EXPECT_TRUE(m_window->RunSelectAction(index, CGUIWindowVideoBase::SelectActionChoose));
  ASSERT_EQ(1u, menus.size());
  // Being a stack puts the part entry, 6, first. The resume point adds entry 2 and changes the
  // label of entry 5, which the menu without a resume point shows as "#208".
  EXPECT_EQ((std::vector<unsigned int>{6, 2, 5, 3, 4}), Ids(menus[0]));
  EXPECT_EQ("#20324", menus[0][0].second);
  EXPECT_EQ("Resume from 30:00 (Part 2)", menus[0][1].second);
  EXPECT_EQ("#12021", menus[0][2].second);
}

TEST_F(GUIWindowVideoBaseTest, PlayActionWaitsWhileAVideoIsPausedOrFast)
{
  const std::string file = MakeFile("films/click.mkv");
  Open(Path("films"));
  // The click message below names the view, not an item, so the item it plays is the one selected
  // here.
  m_window->View().SetSelectedItem(IndexOf(file));
  struct Case
  {
    const char* name;
    bool playing;
    bool paused;
    float speed;
    bool handled;
  };
  // The last case is both paused and at double speed, yet it is handled: those two values count
  // only while a video is playing. An unhandled message leaves the action to others, and nothing
  // is started from the list.
  const Case cases[] = {
      {"paused", true, true, 1.0f, false},
      {"double speed", true, false, 2.0f, false},
      {"normal speed", true, false, 1.0f, true},
      {"nothing plays", false, true, 2.0f, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    playingVideo = c.playing;
    paused = c.paused;
    speed = c.speed;
    played.clear();
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage play(GuiMsgClicked, m_window->GetViewContainerID(), WindowVideoLibrary, ActionPlay);
    EXPECT_EQ(c.handled, m_window->OnMessage(play));
    EXPECT_EQ(c.handled ? 1u : 0u, played.size());
  }
}

TEST_F(GUIWindowVideoBaseTest, PlayingALibraryItemPlaysItsFileAloneInTheVideoPlaylist)
{
  Open(Path(""));
  const std::string file = MakeFile("films/lib.mkv");
  // An entry already in the video playlist shows that playing replaces the list's contents and
  // does not append to them.
  PLAYLIST::CPlayListPlayer::GetInstance().Add(
      PLAYLIST::PlaylistVideo, std::make_shared<CFileItem>(MakeFile("films/old.mkv"), false));
  const int index = AddItem(LibraryMovie(file));
  EXPECT_TRUE(m_window->OnPlayMedia(index));
  EXPECT_EQ(std::vector<std::string>{file}, VideoPlaylist());
  EXPECT_EQ(PLAYLIST::PlaylistVideo, PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentPlaylist());
  ASSERT_EQ(1u, played.size());
  EXPECT_EQ(file, played[0].path);
  // The played item carries the file as its path and keeps the library address as its original, so
  // it can still be traced back to its library entry.
  EXPECT_EQ("videodb://movies/titles/7", played[0].original);
  EXPECT_EQ("videodb://movies/titles/7", m_window->Listing().Get(index)->GetPath())
      << "the listing keeps its own item";
  EXPECT_FALSE(m_window->OnPlayMedia(m_window->Listing().Size()));

  // A PVR recording while the PVR manager is not there.
  played.clear();
  // The services keep their defaults here, with no PVR started, so the play must be refused before
  // anything reaches the player.
  const int recording = AddItem(
      std::make_shared<CFileItem>("pvr://recordings/active/Default/show.pvr", false));
  EXPECT_FALSE(m_window->OnPlayMedia(recording));
  EXPECT_TRUE(played.empty());
}

TEST_F(GUIWindowVideoBaseTest, ARecordingNamedWithAWildcardPlaysAsAStack)
{
  Open(Path(""));
  // Part 2 is made before part 1, and a text file lies beside them. The expected stack is in name
  // order and leaves out what does not match "*.ts".
  const std::string b = MakeFile("rec/part2.ts");
  const std::string a = MakeFile("rec/part1.ts");
  MakeFile("rec/info.txt");
  m_video.Update([this](VideoWindowsServices& s) {
    s.isPvrStarted = [] { return true; };
    s.getRecordingStreamFile = [this](const std::string&) { return Path("rec") + "/*.ts"; };
  });
  const int index = AddItem(
      std::make_shared<CFileItem>("pvr://recordings/active/Default/split.pvr", false));
  EXPECT_TRUE(m_window->OnPlayMedia(index));
  ASSERT_EQ(1u, VideoPlaylist().size());
  EXPECT_EQ("stack://" + a + " , " + b, VideoPlaylist()[0]);
}

TEST_F(GUIWindowVideoBaseTest, InformationWithoutAScraper)
{
  Open(Path(""));
  // A season shows its show; without a scraper the IMDb number gets "xx"
  // and a refresh asked for is refused.
  auto season = std::make_shared<CFileItem>("videodb://tvshows/titles/3/1/", true);
  // The season has its own id, 31, and its show has id 3. The checks below depend on the two being
  // different.
  CVideoInfoTag* tag = season->GetVideoInfoTag();
  tag->m_type = "season";
  tag->m_iDbId = 31;
  tag->SetShowId(3);
  tag->m_strPath = Path("tv/show") + "/";
  tag->m_strIMDBNumber = "tt0001";
  season->SetArt("thumb", "season.jpg");
  std::vector<CFileItem> shown;
  m_video.Update([&shown](VideoWindowsServices& s) {
    s.showVideoInfo = [&shown](const std::shared_ptr<CFileItem>& item) {
      shown.push_back(*item);
      // The dialog's answer asks for a refresh each time it is shown, so code that obeyed it
      // without a scraper would show the dialog again, and the count of shown items would rise.
      VideoInfoResult result;
      result.wantsRefresh = true;
      return result;
    };
  });
  // The dialogs the look-up needs.
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  // Plain windows are enough: the look-up needs to find something under these ids, and the
  // showVideoInfo set above gives the answer.
  for (int id : {WindowDialogProgress, WindowDialogSelect, WindowDialogVideoInfo})
    manager.Add(new CGUIWindow(id, "Home.xml"));

  m_window->OnItemInfo(*season, nullptr);
  ASSERT_EQ(1u, shown.size());
  // The item shown is the show's, not the season's: id 3 instead of 31, the show's folder as its
  // path, and no season thumb.
  EXPECT_EQ(3, shown[0].GetVideoInfoTag()->m_iDbId);
  EXPECT_EQ("xxtt0001", shown[0].GetVideoInfoTag()->m_strIMDBNumber);
  EXPECT_EQ(Path("tv/show") + "/", shown[0].GetPath());
  EXPECT_FALSE(shown[0].HasArt("thumb"));

  // The refresh asked for needs a scraper: refused, the dialog shown once.
  EXPECT_FALSE(m_window->ShowIMDB(nullptr, std::make_shared<CFileItem>(shown[0])));
  EXPECT_EQ(2u, shown.size());
}

TEST_F(GUIWindowVideoBaseTest, QueueingCollectsWhatPlays)
{
  MakeFile("queue/Show/e1.mkv");
  MakeFile("queue/Show/e2.mkv");
  MakeFile("queue/Show/notes.txt");
  // Sample folders are left out whatever their case and depth: SAMPLE directly in the show, and
  // sample inside Extras. Neither s.mkv nor t.mkv is in the expected list.
  MakeFile("queue/Show/SAMPLE/s.mkv");
  MakeFile("queue/Show/Extras/sample/t.mkv");
  MakeFile("queue/Show/Extras/x.mkv");
  const std::string ifo = MakeFile("queue/Disc/VIDEO_TS/VIDEO_TS.IFO");
  MakeFile("queue/Disc/VIDEO_TS/VTS_01_1.VOB");
  // A playlist naming itself, and a folder linking back to its parent.
  {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // playlist before anything reads it.
    std::ofstream(Path("queue/Show/loop.m3u")) << "#EXTM3U\n"
                                               << Path("queue/Show/loop.m3u") << "\n"
                                               << Path("queue/Show/e1.mkv") << "\n";
  }
  // Following this link would lead from Extras back into Show and round again without end, so
  // collecting must notice a folder it is already inside.
  std::filesystem::create_directory_symlink(Path("queue/Show"), Path("queue/Show/Extras/back"));

  Open(Path("queue"));
  struct Case
  {
    std::string folder;
    std::vector<std::string> queued;
  };
  // A disc folder gives its IFO alone, not the VOB beside it. In the show, the Extras folder comes
  // first, then e1 and e2, then the entries of loop.m3u. That playlist's line for itself is
  // skipped, but its e1 is queued a second time: guarding against loops does not remove
  // duplicates.
  const Case cases[] = {
      {Path("queue/Disc") + "/", {ifo}},
      {Path("queue/Show") + "/",
       {Path("queue/Show/Extras/x.mkv"), Path("queue/Show/e1.mkv"), Path("queue/Show/e2.mkv"),
        Path("queue/Show/e1.mkv")}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.folder);
    auto folder = std::make_shared<CFileItem>(c.folder, true);
    CFileItemList queued;
    m_window->Collect(folder, queued);

    std::vector<std::string> paths;
    for (int i = 0; i < queued.Size(); ++i)
      paths.push_back(queued.Get(i)->GetPath());
    EXPECT_EQ(c.queued, paths);
  }

  // The "queue" action appends to the video playlist and moves the
  // selection on; the video playlist window ignores it.
  const int disc = IndexOf(Path("queue/Disc") + "/");
  ASSERT_GE(disc, 0);
  m_window->View().SetSelectedItem(disc);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage queue(GuiMsgClicked, m_window->GetViewContainerID(), WindowVideoLibrary,
                      ActionQueueItem);
    EXPECT_TRUE(m_window->OnMessage(queue));
  }
  EXPECT_EQ(std::vector<std::string>{ifo}, VideoPlaylist());
  // The selection moves on to the next row, so repeating the action queues the following item.
  EXPECT_EQ(disc + 1, m_window->View().GetSelectedItem());

  // This window is never added to the manager; QueueItem is called on it directly. The playlist
  // still holds just the disc, so nothing was appended.
  CVideoBaseAccess playlistWindow(WindowVideoPlaylist);
  playlistWindow.Listing().Add(std::make_shared<CFileItem>(Path("queue/Show/e1.mkv"), false));
  playlistWindow.QueueItem(0);
  EXPECT_EQ(std::vector<std::string>{ifo}, VideoPlaylist());
}

TEST_F(GUIWindowVideoBaseTest, StackPartsStartAtTheirStoredTimes)
{
  Open(Path(""));
  const std::string stack = "stack://" + MakeFile("parts/m-cd1.avi") + " , " +
                            MakeFile("parts/m-cd2.avi") + " , " + MakeFile("parts/m-cd3.avi");
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    // The times are where the parts end, counted from the start of the whole stack: part 1 at 600
    // s, part 2 at 1200 s. Three parts need two values, because no part starts at the end of the
    // last.
    db.SetStackTimes(stack, {600, 1200});
    db.Close();
  }
  const int index = AddItem(std::make_shared<CFileItem>(stack, false));
  CContextMenuButtons buttons;
  m_window->GetContextButtons(index, buttons);
  ASSERT_FALSE(buttons.empty());
  EXPECT_EQ(43u, buttons[0].first) << "stored part times offer the part entry";
}

TEST_F(GUIWindowVideoBaseTest, ListingsAndStartFolders)
{
  struct Case
  {
    std::string name;
    std::string start;
  };
  const Case cases[] = {
      {"Playlists", "special://videoplaylists/"},
      {"$PLAYLISTS", "special://videoplaylists/"},
      {"Addons", "addons://sources/video/"},
      {"plugins", "addons://sources/video/"},
      {"/elsewhere/", "/elsewhere/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.start, m_window->GetStartFolder(c.name)) << c.name;

  // The playlists folder gets party mode and the new smart playlist once.
  std::filesystem::create_directories(Path("profile/playlists/video"));
  // The scope starts from a copy of the services in force, so the replaced playlist location is
  // the one entry that differs and other special paths still resolve.
  testsupport::CScopedServices<SpecialPathServices> specials{
      SpecialPathServices(*CServiceStore<SpecialPathServices>::Get())};
  specials.Update([this](SpecialPathServices& s) {
    s.getVideoPlaylistsLocation = [this] {
      return std::optional<std::string>(Path("profile/playlists/video") + "/");
    };
  });
  CFileItemList items;
  ASSERT_TRUE(m_window->GetDirectory("special://videoplaylists/", items));
  std::vector<std::string> labels;
  // The entry for the parent folder is not part of what is tested, so it is left out of the
  // labels.
  for (int i = 0; i < items.Size(); ++i)
    if (!items.Get(i)->IsParentFolder())
      labels.push_back(items.Get(i)->GetLabel());
  EXPECT_EQ((std::vector<std::string>{"#16035", "#21437"}), labels);
  // Counting from the end finds the two added entries whether or not a parent entry comes first.
  const int last = items.Size() - 1;
  EXPECT_EQ("newsmartplaylist://video", items.Get(last)->GetPath());
  EXPECT_TRUE(items.Get(last - 1)->m_bIsFolder);
  EXPECT_EQ("PartyMode-Video.xsp", PathUtils::GetFileName(items.Get(last - 1)->GetPath()));

  struct Stacking
  {
    std::string path;
    bool allowed;
  };
  for (const Stacking& s :
       {Stacking{"/films/", true}, Stacking{"videodb://movies/titles/", false},
        Stacking{"plugin://plugin.video.x/", false}, Stacking{"addons://sources/video/", false},
        Stacking{"playlistvideo://", false}, Stacking{"http://host/stream/", false}})
  {
    CFileItemList listing;
    listing.SetPath(s.path);
    EXPECT_EQ(s.allowed, CGUIWindowVideoBase::StackingAllowedFor(listing)) << s.path;
  }
}

TEST_F(GUIWindowVideoBaseTest, SearchResultsArePrefixedAndSorted)
{
  CFileItemList found;
  for (const char* label : {"The Zebra", "Alpha", "Mid"})
  {
    auto item = std::make_shared<CFileItem>(label);
    found.Add(item);
  }
  CFileItemList results;
  // An item that is there beforehand shows that the found items are sorted among themselves and
  // then appended: "kept" stays first.
  results.Add(std::make_shared<CFileItem>("kept"));
  CSettings::Get().SetBool("filelists.ignorethewhensorting", true);
  CGUIWindowVideoBase::AppendAndClearSearchItems(found, "[Movie] ", results);
  std::vector<std::string> labels;
  for (int i = 0; i < results.Size(); ++i)
    labels.push_back(results.Get(i)->GetLabel());
  EXPECT_EQ((std::vector<std::string>{"kept", "[Movie] Alpha", "[Movie] Mid", "[Movie] The Zebra"}),
            labels);
  EXPECT_EQ(0, found.Size());
}

TEST_F(GUIWindowVideoBaseTest, ScansAndContentNeedTheirOwners)
{
  const std::string folder = MakeFile("src/m.mkv");
  Open(Path("src"));
  // Despite its name, the variable holds the path of the file, so this index is that of m.mkv.
  const int index = IndexOf(folder);
  ASSERT_GE(index, 0);
  // No scraper for the folder: the scan entry cannot run.
  EXPECT_FALSE(m_window->OnContextButton(index, 51));
  EXPECT_FALSE(m_window->OnContextButton(m_window->Listing().Size(), 51));

  // Without the content dialog nothing is assigned.
  CGUIWindowVideoBase::OnAssignContent(Path("src") + "/");
  // No path row may have received any content, which shows that the call ended without a change to
  // the database.
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM path WHERE strContent <> ''"), (Rows{{"0"}}));
}

} // namespace

namespace
{

// Adds the yes/no dialog and a content dialog that answers with the chosen scraper. Scans are
// recorded instead of run, so a test can tell whether one was asked for and for which folder.
class GUIWindowVideoBaseContentTest : public GUIWindowVideoBaseTest
{
protected:
  void SetUp() override
  {
    GUIWindowVideoBaseTest::SetUp();
    if (HasFatalFailure())
      return;
    WriteWindow("DialogYesNo.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="textbox" id="9"><width>400</width><height>200</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
        <control type="button" id="11"><width>200</width><height>40</height></control>
      </controls>)");
    CGUIWindowManager::GetInstance().Add(m_yesNo = new CGUIDialogYesNo());
    // Stands in for the add-on system, not built yet, which knows the scraper.
    m_addons.Update([](VideoDatabaseServices& s) {
      s.isScraperEnabled = [](const std::string& id) { return id == "metadata.films"; };
    });
    m_video.Update([this](VideoWindowsServices& s) {
      // The scraper is handed back through the reference, and true means that the dialog was
      // confirmed. It is read from the member on each call, so a test sets chosen before each
      // Assign; nullptr removes the folder's content.
      s.showContentSettings = [this](std::shared_ptr<PathScraper>& scraper, ScanSettings&) {
        scraper = chosen;
        return true;
      };
      s.startVideoScan = [this](const std::string& path, bool all) {
        scans.push_back(path + (all ? " all" : ""));
      };
    });
  }

  // Runs the assignment from the GUI thread, answering its question.
  void Assign(
      const std::string& folder, int button,
      const std::function<void(const std::string&)>& assign = &CGUIWindowVideoBase::OnAssignContent)
  {
    // Only the questions are cleared here. The scans add up over several calls, so a test clears
    // them itself where it expects none or a fresh list.
    questions.clear();
    // The question is modal and holds up assign until it is answered, so the answer has to come
    // from a frame that runs meanwhile. HasProcessed waits until the dialog has been through a
    // frame before its text is read. Button 10 is "no" and 11 is "yes"; if no question opens, the
    // button is not used.
    m_frames.onFrame = [this, button](int) {
      if (m_yesNo->IsDialogRunning() && m_yesNo->HasProcessed())
      {
        questions.push_back(Text(*m_yesNo, 9));
        Click(m_yesNo->GetID(), button);
      }
    };
    assign(folder);
    // The hook would otherwise stay installed and answer later dialogs with this call's button.
    m_frames.onFrame = nullptr;
  }

  static std::shared_ptr<PathScraper> Films()
  {
    auto scraper = std::make_shared<PathScraper>();
    scraper->addonId = "metadata.films";
    scraper->content = ScraperContentMovies;
    return scraper;
  }

  testsupport::CScopedServices<VideoDatabaseServices> m_addons{
      VideoDatabaseServices(*CServiceStore<VideoDatabaseServices>::Get())};
  CGUIDialogYesNo* m_yesNo = nullptr;
  std::shared_ptr<PathScraper> chosen;
  std::vector<std::string> scans;
  std::vector<std::string> questions;
};

// The questions stand as "#id"; the shipped language file must give each a
// text, or the dialog opens with an empty body.
void ExpectEnglishTexts(const std::vector<std::string>& asked)
{
  for (const std::string& question : asked)
  {
    // A failed ASSERT ends this helper but not the calling test. It also keeps text that is not an
    // id away from stoul, which throws on anything that does not begin with a number: "#20443" is
    // looked up as 20443.
    ASSERT_EQ('#', question.at(0)) << question;
    EXPECT_NE("", testsupport::ShippedEnglish(std::stoul(question.substr(1)))) << question;
  }
}

TEST_F(GUIWindowVideoBaseContentTest, AssigningContentAsksAndRescans)
{
  const std::string folder = Path("films") + "/";
  const std::string file = MakeFile("films/kept.mkv");
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    // A movie stored beforehand makes the count in the movie table show when an assignment clears
    // library content and when it leaves it alone.
    CVideoInfoTag tag;
    tag.m_strTitle = "Kept";
    db.SetDetailsForMovie(file, tag, {});
    db.Close();
  }
  const std::string content = "SELECT strContent, strScraper, exclude FROM path WHERE strPath = '" +
                              folder + "'";

  // A first scraper: the folder had no content to clear, so it is scanned
  // at once, without a question; the library keeps what it had.
  chosen = Films();
  Assign(folder, 10);
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ((std::vector<std::string>{folder + " all"}), scans);
  EXPECT_EQ(Sql(content), (Rows{{"movies", "metadata.films", "0"}}));
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM movie"), (Rows{{"1"}}));

  // Other content on a folder that had some: "no" keeps the library and
  // the new scraper, no scan.
  scans.clear();
  chosen = Films();
  chosen->content = ScraperContentMusicVideos;
  Assign(folder, 10);
  EXPECT_EQ((std::vector<std::string>{"#20443"}), questions);
  ExpectEnglishTexts(questions);
  EXPECT_TRUE(scans.empty());
  // Answering "no" refuses the clearing and the scan, not the assignment: the new content type is
  // stored while the old movie stays.
  EXPECT_EQ(Sql(content), (Rows{{"musicvideos", "metadata.films", "0"}}));
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM movie"), (Rows{{"1"}}));

  // Back to movies: "yes" clears the old content and scans everything.
  chosen = Films();
  Assign(folder, 11);
  EXPECT_EQ((std::vector<std::string>{"#20443"}), questions);
  EXPECT_EQ((std::vector<std::string>{folder + " all"}), scans);
  EXPECT_EQ(Sql(content), (Rows{{"movies", "metadata.films", "0"}}));
  // The "yes" has removed the movie. The recorded scan does not add it again, so the count stays
  // at 0.
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM movie"), (Rows{{"0"}}));

  // Removing it asks whether to remove the folder's library content.
  scans.clear();
  // No scraper means no content for the folder. That brings a different question, and even a "yes"
  // leads to no scan, as nothing is left to scan with.
  chosen = nullptr;
  Assign(folder, 11);
  EXPECT_EQ((std::vector<std::string>{"#20372"}), questions);
  ExpectEnglishTexts(questions);
  EXPECT_TRUE(scans.empty());

  // A scraper again on the folder that now has none: scanned at once.
  chosen = Films();
  Assign(folder, 10);
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ((std::vector<std::string>{folder + " all"}), scans);

  // The scan entry of the folder now queues its scan.
  scans.clear();
  // Opening the parent folder lists the films folder itself, which the scan entry needs as its
  // item. The same entry is refused while a folder has no scraper.
  Open(Path(""));
  const int index = IndexOf(folder);
  ASSERT_GE(index, 0);
  EXPECT_TRUE(m_window->OnContextButton(index, 51));
  EXPECT_EQ((std::vector<std::string>{folder + " all"}), scans);
}

// The media-source dialog hands a video source it has just added or
// changed to the video windows, as the program wires them, to set the
// content of its path.
TEST_F(GUIWindowVideoBaseContentTest, ANewSourceLeadsIntoItsContent)
{
  // WireVideoInfo changes the dialog services for the whole program. This scope is set up before
  // it, from a copy, so the entries it does not replace stay usable.
  testsupport::CScopedServices<DialogsServices> dialogs{
      DialogsServices(*CServiceStore<DialogsServices>::Get())};
  WireVideoInfo();
  // Set again after the wiring, so that this function is the one in force and no real content
  // dialog opens.
  m_video.Update([this](VideoWindowsServices& s) {
    s.showContentSettings = [this](std::shared_ptr<PathScraper>& scraper, ScanSettings&) {
      scraper = chosen;
      return true;
    };
  });
  MakeFile("fresh/film.mkv");
  const std::string folder = Path("fresh") + "/";

  chosen = Films();
  Assign(folder, 10,
         [](const std::string& path) { GetServices<DialogsServices>()->assignVideoContent(path); });
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ((std::vector<std::string>{folder + " all"}), scans);
  EXPECT_EQ(Sql("SELECT strContent, strScraper FROM path WHERE strPath = '" + folder + "'"),
            (Rows{{"movies", "metadata.films"}}));
}

} // namespace

namespace
{

// Adds a working select dialog for choosing a part of a stack. PickRow must be called before the
// action that opens the dialog, because that action does not return until a row has been picked.
class GUIWindowVideoBaseStackTest : public GUIWindowVideoBaseTest
{
protected:
  void SetUp() override
  {
    GUIWindowVideoBaseTest::SetUp();
    if (HasFatalFailure())
      return;
    const std::string list = R"(<control type="list" id="ID"><width>400</width><height>300</height>
        <itemlayout width="400" height="30"/><focusedlayout width="400" height="30"/></control>)";
    // Works on a copy of the template and replaces the first "ID" in it, so each list control gets
    // its own id from the same text.
    const auto withId = [&list](const char* id) {
      std::string text = list;
      text.replace(text.find("ID"), 2, id);
      return text;
    };
    WriteWindow("DialogSelect.xml", R"(<defaultcontrol>3</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="label" id="2"><width>400</width><height>40</height></control>)" +
                                        withId("3") + withId("6") +
                                        R"(<control type="button" id="5"><width>200</width>
          <height>40</height></control></controls>)");
    CGUIWindowManager::GetInstance().Add(m_select = new CGUIDialogSelect());
  }

  // The part the user picks in the select dialog, by row.
  void PickRow(int row)
  {
    // The count is captured by value and changed inside the mutable lambda, so it lasts from frame
    // to frame, and each call of PickRow starts again from 0.
    int frame = 0;
    m_frames.onFrame = [this, row, frame](int) mutable {
      // Frames are counted only while the dialog is running, since the first test stops the
      // increment. The row is picked in the second such frame, and as the count then moves past 2,
      // the hook does not click again.
      if (!m_select->IsDialogRunning() || ++frame != 2)
        return;
      CScopedLock lock(CGraphicContext::GetInstance());
      // Read before the click, while the list is still on screen; the label of the chosen item is
      // read after it, once the dialog has taken the selection.
      rows = m_select->GetItemCount();
      m_select->SendMessage(GuiMsgItemSelect, 3, row);
      CGUIMessage click(GuiMsgClicked, 3, m_select->GetID(), ActionSelectItem);
      m_select->OnMessage(click);
      picked = m_select->GetSelectedFileItem()->GetLabel();
    };
  }

  CGUIDialogSelect* m_select = nullptr;
  int rows = 0;
  std::string picked;
};

TEST_F(GUIWindowVideoBaseStackTest, ChoosingAPartSetsWhereItStarts)
{
  Open(Path(""));
  const std::string plain = "stack://" + MakeFile("parts/m-cd1.avi") + " , " +
                            MakeFile("parts/m-cd2.avi") + " , " + MakeFile("parts/m-cd3.avi");
  const std::string discA = MakeFile("discs/a.iso");
  const std::string discB = MakeFile("discs/b.iso");
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    db.SetStackTimes(plain, {600, 1200});
    db.Close();
  }
  // The bookmark belongs to the second image's own file, not to the stack, so it can be offered
  // only after that part has been chosen.
  StoreResume(discB, 1800);

  // Part 3 of the plain stack starts at the end of part 2, and plays.
  const int index = AddItem(std::make_shared<CFileItem>(plain, false));
  // Rows count from 0, so row 2 is "Part 3".
  PickRow(2);
  played.clear();
  EXPECT_TRUE(m_window->OnContextButton(index, 43));
  EXPECT_EQ(3, rows);
  EXPECT_EQ("Part 3", picked);
  ASSERT_EQ(1u, played.size());
  // Part 3 starts where part 2 ends, at 1200 s, and 1200 times 75 is 90000.
  EXPECT_EQ(90000, played[0].startOffset);

  // Part 2 of the disc images offers its resume point, and resumes there.
  const int discs = AddItem(LibraryMovie("stack://" + discA + " , " + discB));
  PickRow(1);
  menus.clear();
  choices = {CGUIWindowVideoBase::SelectActionResume};
  ASSERT_TRUE(m_window->ChooseStackPart(discs));
  ASSERT_EQ(1u, menus.size());
  // A second menu follows the part list because the chosen image has a resume point: resume or
  // play from its start. The first stack had no bookmark and played without this question.
  EXPECT_EQ((std::vector<unsigned int>{2, 5}), Ids(menus[0]));
  // ChooseStackPart writes the choice into the listing's item and leaves playing to its caller.
  // For disc images the offset is counted within the part, 1800 s times 75, so the part number has
  // to be kept with it.
  EXPECT_EQ(135000, m_window->Listing().Get(discs)->m_startOffset);
  EXPECT_EQ(2, m_window->Listing().Get(discs)->m_startPartNumber);
  // Removes the hook, which refers to this fixture, before the fixture is torn down.
  m_frames.onFrame = nullptr;
}

} // namespace

namespace
{

TEST_F(GUIWindowVideoBaseTest, SearchTextIsLowerCasedInAsciiOnly)
{
  auto* keyboard = new CTypingKeyboard();
  CGUIWindowManager::GetInstance().Add(keyboard);
  Open(Path(""));
  // The typed text contains a capital letter beyond ASCII, the bytes C3 91, which must not become
  // C3 B1, while the "S" becomes "s". The literals are split after the escape because a following
  // "a" would be read as another hex digit of it.
  struct Case
  {
    std::string typed;
    std::vector<std::string> searched;
  };
  // UTF-8 bytes above 127 pass unchanged; an empty entry searches nothing.
  for (const Case& c : {Case{"Star \xC3\x91"
                             "and\xC3\xBA",
                             {"star \xC3\x91"
                              "and\xC3\xBA"}},
                        Case{"", {}}})
  {
    keyboard->entry = c.typed;
    // Cleared for each case, so the empty entry is shown to search nothing and does not inherit
    // the text recorded before it.
    m_window->searches.clear();
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage search(GuiMsgSearch, 0, WindowVideoLibrary);
    m_window->OnMessage(search);
    EXPECT_EQ(c.searched, m_window->searches) << c.typed;
  }
}

} // namespace

namespace
{

TEST_F(GUIWindowVideoBaseTest, PartyModePlaysTheItemNextInItsQueue)
{
  // Must come before Enable, as party mode selects its items through the smart playlists.
  WireSmartPlaylists();
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    // Party mode fills a queue of ten from the library's music videos.
    for (int i = 1; i <= CPartyModeManager::QueueDepth + 2; ++i)
    {
      // Two more clips than the queue holds are stored, so the library is not used up by filling
      // it the first time.
      CVideoInfoTag tag;
      tag.m_strTitle = "Clip " + std::to_string(i);
      tag.EditArtist() = {"Band"};
      ASSERT_GT(
          db.SetDetailsForMusicVideo(MakeFile("mv/clip" + std::to_string(i) + ".mkv"), tag, {}), 0);
    }
    db.Close();
  }
  ASSERT_TRUE(CPartyModeManager::GetInstance().Enable(PartyModeContext::Video));
  ASSERT_TRUE(CPartyModeManager::GetInstance().IsVideo());
  Open(Path(""));
  const std::string file = MakeFile("films/mine.mkv");
  const int index = AddItem(std::make_shared<CFileItem>(file, false));
  // Enabling party mode can start an item of its own, so the record is emptied just before the
  // call under test.
  played.clear();
  EXPECT_TRUE(m_window->OnPlayMedia(index));
  const PLAYLIST::CPlayList& queue = PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(
      PLAYLIST::PlaylistVideo);
  // Inserted after the playing entry and played at once: the queue's
  // current entry.
  ASSERT_FALSE(played.empty());
  // The last play is the one that counts, since the queue may have recorded others before it.
  EXPECT_EQ(file, played.back().path);
  const int current = PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentSong();
  // Both bounds are checked before the queue is indexed with this value, as no current entry would
  // mean a negative index.
  ASSERT_GE(current, 0);
  ASSERT_LT(current, queue.size());
  EXPECT_EQ(file, queue[current]->GetPath());
  EXPECT_GE(queue.size(), CPartyModeManager::QueueDepth) << "the party goes on after it";
}

} // namespace
