// The bookmarks dialog over a scripted player and a real video library in a
// folder of the test's own, read back with sqlite3.
#include "application/lib/ApplicationMessenger.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/PlayerOsdServices.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/info/GuiInfoWiring.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "input/lib/Action.h"
#include "items/FileItemList.h"
#include "jobs/Job.h"
#include "pictures/lib/PicturesWiring.h"
#include "pictures/lib/TextureCache.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/windows/GUIDialogVideoBookmarks.h"
#include "video/windows/VideoWindowsServices.h"
#include "video/windows/test/LoadedSettings.h"
#include "video/windows/test/Toasts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;
using Buttons = std::vector<std::pair<unsigned int, std::string>>;
using dialogtest::DialogTest;

// A chapter as the scripted player reports it, with its start in seconds. Its number is its place
// in the list plus one.
struct Chapter
{
  std::string name;
  double start;
};

// Writes a picture file where the texture cache keeps the chapter's; the
// extractor's part the dialog relies on.
class CChapterJob : public CJob
{
public:
  // The counter belongs to the test and is only referred to, so it must outlive the job. It is
  // atomic because jobs may run on another thread.
  CChapterJob(std::string target, std::atomic<int>& runs)
      : m_target(std::move(target)), m_runs(runs)
  {}
  bool DoWork() override
  {
    // The dialog looks for the picture under this same name, made from the target's cache file
    // plus ".jpg".
    const std::string file = CTextureCache::GetCachedPath(CTextureCache::GetCacheFile(m_target) +
                                                          ".jpg");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file) << "jpeg";
    // Counted after the file is written, so a run that is seen has left its picture.
    ++m_runs;
    return true;
  }

private:
  std::string m_target;
  std::atomic<int>& m_runs;
};

// Runs the real dialog and the real video database against a player made of plain members. The
// functions set up here read those members at each call, so a test can change the time, path or
// chapters between steps and then check what was recorded.
class VideoBookmarksTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    m_settings.Load();
    if (HasFatalFailure())
      return;
    WireGuiInfo();
    WirePictures();
    WireVideoDatabase();
    // Fixed here so the picture size does not depend on a default setting.
    CAdvancedSettings::GetInstance().imageRes = 720;
    CDatabaseManager::GetInstance().Initialize(false);

    WriteWindow("DialogKaiToast.xml", videowindowstest::ToastWindow);
    // Button 2 adds a bookmark, button 3 clears all of them, button 4 is for episode bookmarks,
    // and list 11 shows the entries.
    WriteWindow("VideoOSDBookmarks.xml", R"(<controls>
        <control type="button" id="2"><width>200</width><height>40</height></control>
        <control type="button" id="3"><width>200</width><height>40</height></control>
        <control type="button" id="4"><width>200</width><height>40</height></control>
        <control type="list" id="11"><width>400</width><height>600</height>
          <itemlayout width="400" height="40"/><focusedlayout width="400" height="40"/>
        </control>
      </controls>)");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_dialog = new CGUIDialogVideoBookmarks());
    manager.DeInitialize();
    manager.Initialize();

    // The two formats and the words for season and episode get real text, since the dialog builds
    // labels from them. Other ids come back as "#id".
    m_strings.Update([](LocalizedStringServices& s) {
      s.getLocalizedString = [](uint32_t id) -> std::string {
        switch (id)
        {
          case 299:
            return "Bookmark %i";
          case 25010:
            return "Chapter %u";
          case 20373:
            return "Season";
          case 20359:
            return "Episode";
          default:
            return "#" + std::to_string(id);
        }
      };
    });
    m_player.Update([this](PlayerOsdServices& s) {
      s.hasPlayer = [] { return true; };
      s.isPlaying = [this] { return playing; };
      s.getTime = [this] { return time; };
      s.getTotalTime = [] { return 600.0; };
    });
    m_video.Update([this](VideoWindowsServices& s) {
      s.getCurrentItem = [this] { return CFileItem(path, false); };
      s.seekTime = [this](double seconds) { seeks.push_back(seconds); };
      s.getChapterCount = [this] { return static_cast<int>(chapters.size()); };
      // Chapter numbers start at 1, so chapter 1 reads index 0. A number outside the list makes
      // at() throw instead of reading past the end.
      s.getChapterName = [this](int c) { return chapters.at(static_cast<size_t>(c - 1)).name; };
      s.getChapterPos = [this](int c) { return chapters.at(static_cast<size_t>(c - 1)).start; };
      s.seekChapter = [this](int c) { chapterSeeks.push_back(c); };
      s.getPlayerState = [] { return std::string("<state/>"); };
      s.setPlayerState = [this](const std::string& state) { states.push_back(state); };
      s.getPlayerName = [] { return std::string("VideoPlayer"); };
      s.getCurrentVideoTag = [this] { return tag; };
    });
    m_menus.Update([this](ContextMenuServices& s) {
      // Stands in for the user: keeps the buttons it was offered and answers with choice, where -1
      // means nothing was picked.
      s.showAndGetChoice = [this](const CContextMenuButtons& buttons) {
        menus.push_back(buttons);
        return choice;
      };
    });
  }

  void TearDown() override
  {
    if (m_dialog != nullptr && m_dialog->IsDialogRunning())
      m_dialog->Close(true);
    // The dialog is closed first, so nothing it does on closing meets a database manager that has
    // been shut down.
    CDatabaseManager::GetInstance().Deinitialize();
    DialogTest::TearDown();
  }

  std::string Database() const { return m_root.Path("ZeVozora100.db"); }
  // Reads the database file with sqlite3 and not through CVideoDatabase, so a mistake in the class
  // cannot hide itself in the check.
  Rows Sql(const std::string& sql) const { return dbtest::Sqlite3Rows(Database(), sql); }

  void Store(double seconds)
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    CBookmark mark;
    mark.timeInSeconds = seconds;
    mark.totalTimeInSeconds = 600;
    // Makes each bookmark recognisable by its player state: the one at 30 seconds holds "s30".
    mark.playerState = "s" + std::to_string(static_cast<int>(seconds));
    db.AddBookMarkToFile(path, mark);
    db.Close();
  }

  // Two episodes, 1x1 and 1x2, in the playing file.
  std::vector<CVideoInfoTag> AddEpisodes()
  {
    CVideoDatabase db;
    EXPECT_TRUE(db.Open());
    const int show = db.AddTvShow();
    // The season row and the episode numbers below are written straight into the tables, which
    // gives the episodes the season 1 that the labels show.
    dbtest::Sqlite3(Database(), "INSERT INTO seasons (idSeason, idShow, season) VALUES (1, " +
                                    std::to_string(show) + ", 1)");
    for (int episode : {1, 2})
    {
      const int id = db.AddEpisode(show, path);
      dbtest::Sqlite3(Database(), "UPDATE episode SET idSeason=1, c12='1', c13='" +
                                      std::to_string(episode) +
                                      "' WHERE idEpisode=" + std::to_string(id));
    }
    std::vector<CVideoInfoTag> episodes;
    // Read back through the library, so the tags are what the database itself returns for the
    // file. Index 1 is used as episode 2.
    db.GetEpisodesByFile(path, episodes);
    db.Close();
    EXPECT_EQ(episodes.size(), 2u);
    return episodes;
  }

  void StoreForEpisode(const CVideoInfoTag& episode, double seconds)
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    CBookmark mark;
    mark.timeInSeconds = seconds;
    mark.totalTimeInSeconds = 600;
    db.AddBookMarkForEpisode(episode, mark);
    db.Close();
  }

  // Opened without the modal loop, so the test drives its frames.
  void Open()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_dialog->Open_Internal(false);
    ASSERT_TRUE(m_dialog->IsDialogRunning());
    Frames(1);
  }

  std::vector<std::string> Labels(bool second = false) const
  {
    std::vector<std::string> labels;
    const CFileItemList& items = m_dialog->GetItems();
    for (int i = 0; i < items.Size(); ++i)
      labels.push_back(second ? items[i]->GetLabel2() : items[i]->GetLabel());
    return labels;
  }

  // The list is sorted by time, so tests look an entry up by its second label instead of assuming
  // its position. Returns -1 if there is none.
  int IndexOf(const std::string& label2) const
  {
    const std::vector<std::string> labels = Labels(true);
    for (size_t i = 0; i < labels.size(); ++i)
      if (labels[i] == label2)
        return static_cast<int>(i);
    return -1;
  }

  // Sends the message a click in list 11 would send, with the given action. It applies to the
  // selected entry, so Select() comes first.
  void ClickList(int action)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage click(GuiMsgClicked, 11, WindowDialogVideoBookmarks, action);
    m_dialog->OnMessage(click);
  }

  void Select(int index)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage select(GuiMsgItemSelect, WindowDialogVideoBookmarks, 11, index);
    m_dialog->OnMessage(select);
    ASSERT_EQ(m_dialog->GetSelectedEntry(), index);
  }

  // Declared first because m_root refers to its folder and m_databases is built from m_root;
  // members are constructed in this order.
  videowindowstest::CLoadedSettings m_settings;
  const testsupport::CTempFolder& m_root = m_settings.Root();
  dbtest::CScopedDatabaseFolder m_databases{m_root};
  testsupport::CScopedServices<PlayerOsdServices> m_player;
  testsupport::CScopedServices<VideoWindowsServices> m_video;
  testsupport::CScopedServices<ContextMenuServices> m_menus;
  CGUIDialogVideoBookmarks* m_dialog = nullptr;
  std::string path = "/films/p.mkv";
  bool playing = true;
  double time = 60;
  std::vector<Chapter> chapters;
  std::optional<CVideoInfoTag> tag;
  std::vector<double> seeks;
  std::vector<int> chapterSeeks;
  std::vector<std::string> states;
  std::vector<CContextMenuButtons> menus;
  // -1 stands for a menu closed without a choice.
  int choice = -1;
};

TEST(VideoBookmarksSizeTest, PictureSizeFollowsTheAspectRatio)
{
  const struct
  {
    float aspect;
    bool sized;
    unsigned int width;
    unsigned int height;
  } cases[] = {
      {16.0f / 9.0f, true, 360, 202},
      {9.0f / 16.0f, true, 202, 360},
      {1.0f, true, 360, 360},
      {0.25f, true, 90, 360},
      {4.0f, true, 360, 90},
      // Too narrow or too wide for a single pixel.
      {0.001f, false, 0, 0},
      {1000.0f, false, 0, 0},
      {0.0f, false, 0, 0},
      {-1.0f, false, 0, 0},
      {std::numeric_limits<float>::quiet_NaN(), false, 0, 0},
      {std::numeric_limits<float>::infinity(), false, 0, 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.aspect);
    unsigned int width = 0;
    unsigned int height = 0;
    EXPECT_EQ(CGUIDialogVideoBookmarks::GetThumbnailSize(720, c.aspect, width, height), c.sized);
    if (c.sized)
    {
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
    }
  }
}

TEST(VideoBookmarksPathTest, AnOriginalUrlOutsideTheLibraryHoldsTheBookmarks)
{
  CFileItem item("videodb://movies/titles/4", false);
  EXPECT_EQ(CGUIDialogVideoBookmarks::GetBookmarkPath(item), "videodb://movies/titles/4");
  item.SetProperty("original_listitem_url", "/films/p.mkv");
  EXPECT_EQ(CGUIDialogVideoBookmarks::GetBookmarkPath(item), "/films/p.mkv");
  // An original URL that itself points into the library is ignored, and the item's own path is
  // used again.
  item.SetProperty("original_listitem_url", "videodb://movies/titles/5");
  EXPECT_EQ(CGUIDialogVideoBookmarks::GetBookmarkPath(item), "videodb://movies/titles/4");
}

TEST_F(VideoBookmarksTest, BookmarksAndChaptersAreListedByTime)
{
  Store(100);
  Store(30);
  // All three bookmarks belong to the same file, but this one hangs on its second episode.
  StoreForEpisode(AddEpisodes()[1], 75);
  // An empty name, a bare chapter number and a name starting with the chapter's time, 110 s being
  // 00:01:50, all show as "Chapter n". "Finale" is kept.
  chapters = {{"", 0}, {"2", 50}, {"00:01:50 start", 110}, {"Finale", 200}};
  Open();
  // Bookmarks get their numbers before the sort by time: the file's own at 30 and 100 are 1 and 2,
  // and the episode's at 75 is 3, so 3 stands before 2.
  EXPECT_EQ(Labels(),
            (std::vector<std::string>{"Chapter 1", "Bookmark 1", "Chapter 2", "Bookmark 3",
                                      "Bookmark 2", "Chapter 3", "Finale"}));
  // An entry for an episode bookmark names the episode where the others show their time.
  EXPECT_EQ(Labels(true),
            (std::vector<std::string>{"00:00:00", "00:00:30", "00:00:50", "Season 1 Episode 2",
                                      "00:01:40", "00:01:50", "00:03:20"}));
  const CFileItemList& items = m_dialog->GetItems();
  EXPECT_EQ(items[1]->GetProperty("isbookmark").asString(), "true");
  EXPECT_EQ(items[1]->GetProperty("playerstate").asString(), "s30");
  EXPECT_EQ(items[6]->GetProperty("chapter").asInteger(), 4);
  EXPECT_EQ(items[6]->GetProperty("ischapter").asString(), "true");
  // The last entry not after the playing time (60 s).
  EXPECT_EQ(m_dialog->GetSelectedEntry(), 2);
  EXPECT_EQ(m_dialog->GetFocusedControlID(), 11);
}

TEST_F(VideoBookmarksTest, SelectionBeforeTheFirstEntryAndWithoutPlayback)
{
  Store(30);
  // Before the only bookmark at 30, so no entry lies at or before the playing time and the first
  // is selected.
  time = 5;
  Open();
  EXPECT_EQ(m_dialog->GetSelectedEntry(), 0);
  m_dialog->Close(true);

  playing = false;
  CScopedLock lock(CGraphicContext::GetInstance());
  CGUIMessage init(GuiMsgWindowInit, 0, 0);
  // With nothing playing, the dialog refuses its own init message.
  EXPECT_FALSE(m_dialog->OnMessage(init));
}

TEST_F(VideoBookmarksTest, SelectingSeeksToTheBookmarkOrTheChapter)
{
  Store(30);
  chapters = {{"Intro", 0}, {"Main", 50}};
  Open();
  Select(IndexOf("00:00:30"));
  ClickList(ActionSelectItem);
  EXPECT_EQ(seeks, (std::vector<double>{30}));
  // A bookmark brings back the player state stored with it as well as the time.
  EXPECT_EQ(states, (std::vector<std::string>{"s30"}));
  Frames(2);
  EXPECT_FALSE(m_dialog->IsDialogRunning());

  Open();
  Select(IndexOf("00:00:50"));
  ClickList(ActionMouseLeftClick);
  // A chapter is reached by its number and not by its time, so the list of seeks does not grow.
  EXPECT_EQ(chapterSeeks, (std::vector<int>{2}));
  EXPECT_EQ(seeks.size(), 1u);
}

TEST_F(VideoBookmarksTest, DeletingAfterTheSortDeletesTheBookmarkShown)
{
  Store(100);
  Store(30);
  StoreForEpisode(AddEpisodes()[1], 75);
  chapters = {{"Intro", 10}};
  Open();
  // Through the context menu: the episode bookmark's entry names it.
  choice = 1;
  Select(IndexOf("Season 1 Episode 2"));
  EXPECT_TRUE(Act(WindowDialogVideoBookmarks, ActionContextMenu));
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(Buttons(menus[0]), (Buttons{{1, "#20405"}}));
  // The episode's bookmark at 75 is gone and the file's two remain, though the sort had placed it
  // between them.
  EXPECT_EQ(Sql("SELECT timeInSeconds FROM bookmark ORDER BY timeInSeconds"),
            (Rows{{"30.0"}, {"100.0"}}));

  Select(IndexOf("00:01:40"));
  // After the first deletion the list is 10, 30 and 100. The row removed must be the one shown at
  // 00:01:40, whatever order the bookmarks were stored in.
  ClickList(ActionDeleteItem);
  EXPECT_EQ(Sql("SELECT timeInSeconds FROM bookmark"), (Rows{{"30.0"}}));

  // A chapter has no menu, and deletes nothing.
  Select(IndexOf("00:00:10"));
  EXPECT_TRUE(Act(WindowDialogVideoBookmarks, ActionContextMenu));
  ClickList(ActionDeleteItem);
  EXPECT_EQ(menus.size(), 1u);
  EXPECT_EQ(Sql("SELECT count(*) FROM bookmark"), (Rows{{"1"}}));

  EXPECT_TRUE(Click(WindowDialogVideoBookmarks, 3));
  EXPECT_EQ(Sql("SELECT count(*) FROM bookmark"), (Rows{{"0"}}));
  // Clearing removes bookmarks only; the chapter comes from the player and stays listed.
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Intro"}));
}

TEST_F(VideoBookmarksTest, AddingStoresWholeSecondsAndTheAddedShowsAtOnce)
{
  // No video on screen here: the bookmark is stored without a picture.
  time = 12.7;
  Open();
  EXPECT_TRUE(Click(WindowDialogVideoBookmarks, 2));
  // 12.7 is stored as 12.0, and the picture column stays empty.
  EXPECT_EQ(Sql("SELECT timeInSeconds, totalTimeInSeconds, thumbNailImage, playerState, player, "
                "type FROM bookmark"),
            (Rows{{"12.0", "600.0", "", "<state/>", "VideoPlayer", "0"}}));
  EXPECT_EQ(Labels(true), (std::vector<std::string>{"00:00:12"}));

  // The action adds with the dialog open (which shows it at once) or not.
  time = 20;
  EXPECT_TRUE(CGUIDialogVideoBookmarks::OnAddBookmark());
  EXPECT_EQ(Labels(true), (std::vector<std::string>{"00:00:12", "00:00:20"}));
  m_dialog->Close(true);
  time = 30;
  EXPECT_TRUE(CGUIDialogVideoBookmarks::OnAddBookmark());
  // One from the button and two from the action, the last of them with the dialog closed.
  EXPECT_EQ(Sql("SELECT count(*) FROM bookmark"), (Rows{{"3"}}));
  // Not a video: nothing.
  path = "/music/a.flac";
  EXPECT_FALSE(CGUIDialogVideoBookmarks::OnAddBookmark());
  // Three bookmarks but two toasts: the button adds silently, the action reports, and the refused
  // file leaves no message.
  EXPECT_EQ(videowindowstest::TakeToasts(m_frames),
            (std::vector<std::string>{"#298|#21362", "#298|#21362"}));
}

TEST_F(VideoBookmarksTest, EpisodeBookmarksNeedTwoEpisodesInTheFile)
{
  Open();
  // The library knows no episodes for this file yet, so the button is disabled and the action
  // below refuses as well.
  EXPECT_TRUE(m_dialog->GetControl(4)->IsDisabled());
  m_dialog->Close(true);
  EXPECT_FALSE(CGUIDialogVideoBookmarks::OnAddEpisodeBookmark());

  AddEpisodes();
  // The playing video must also be an episode, which the tag's season and episode say.
  tag = CVideoInfoTag();
  tag->SetSeason(1);
  tag->SetEpisode(1);
  Open();
  EXPECT_FALSE(m_dialog->GetControl(4)->IsDisabled());
  m_dialog->Close(true);

  choice = 1;
  time = 300;
  EXPECT_TRUE(CGUIDialogVideoBookmarks::OnAddEpisodeBookmark());
  ASSERT_EQ(menus.size(), 1u);
  // The button numbers count the file's episodes from 0, so the choice of 1 is episode 2.
  EXPECT_EQ(Buttons(menus[0]), (Buttons{{0, "Season 1, Episode 1"}, {1, "Season 1, Episode 2"}}));
  EXPECT_EQ(Sql("SELECT timeInSeconds, type FROM bookmark"), (Rows{{"300.0", "2"}}));
  EXPECT_EQ(videowindowstest::TakeToasts(m_frames), (std::vector<std::string>{"#298|#21363"}));
  choice = -1;
  EXPECT_FALSE(CGUIDialogVideoBookmarks::OnAddEpisodeBookmark());
}

TEST_F(VideoBookmarksTest, ChapterPicturesAreExtractedOncePerChapter)
{
  std::atomic<int> runs{0};
  std::vector<std::string> targets;
  // Changes one function of the table; the ones set in SetUp stay in place.
  m_video.Update([&](VideoWindowsServices& s) {
    s.createChapterThumbJob = [&](const std::string& file, const std::string& target,
                                  int64_t positionMs) -> CJob* {
      // Noted when the job is asked for, not when it runs, so targets shows each request the
      // dialog makes.
      targets.push_back(file + " " + target + " " + std::to_string(positionMs));
      return new CChapterJob(target, runs);
    };
  });
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_ZEVOZORA_EXTRACTCHAPTERTHUMBS, true));
  chapters = {{"Intro", 0}, {"Main", 50.5}};
  // The first chapter's picture is cached already.
  const std::string cached = CTextureCache::GetCachedPath(
      CTextureCache::GetCacheFile("chapter:///films/p.mkv/1") + ".jpg");
  std::filesystem::create_directories(std::filesystem::path(cached).parent_path());
  std::ofstream(cached) << "jpeg";

  Open();
  EXPECT_EQ(m_dialog->GetItems()[0]->GetArt("thumb"), cached);
  // Chapter 1 already has its picture, so one job is asked for, and the start of 50.5 s is passed
  // as 50500 ms.
  EXPECT_EQ(targets, (std::vector<std::string>{"/films/p.mkv chapter:///films/p.mkv/2 50500"}));
  // The completion reaches the entry through the GUI thread's messages.
  ASSERT_TRUE(RunUntil([&] { return !m_dialog->GetItems()[1]->GetArt("thumb").empty(); }));
  EXPECT_EQ(runs, 1);

  // A refresh while the dialog stays open starts nothing again.
  std::filesystem::remove(cached);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage refresh(GuiMsgRefreshList, 0, 0, 0);
    m_dialog->OnMessage(refresh);
  }
  EXPECT_EQ(targets.size(), 1u);
  EXPECT_TRUE(m_dialog->GetItems()[0]->GetArt("thumb").empty());
}

} // namespace
