// The library window's context menu, its toggles and item operations over
// a library written by the video library's own writers.
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "filesystem/sources/SourcesDirectory.h"
#include "gui/engine/GUIKeyboard.h"
#include "gui/engine/GUIWindowManager.h"
#include "input/lib/Action.h"
#include "paths/PathUtils.h"
#include "profiles/ProfilesManager.h"
#include "settings/MediaSettings.h"
#include "settings/MediaSourceSettings.h"
#include "testsupport/LogCapture.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/jobs/VideoJobsWiring.h"
#include "video/windows/GUIWindowVideoNav.h"
#include "video/windows/test/VideoWindowTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

using videowindowstest::CTypingKeyboard;
using videowindowstest::Rows;
using videowindowstest::VideoWindowTest;

// Drives a real video library window through its menu, click, action and message handlers, and
// checks the results in the database, on disc and in the dialogs shown. A fixture registers the
// window and its dialogs, replaces the localized strings and scan services with recording ones,
// and answers each box from a frame hook. Tests add films, open a listing, set state such as
// `answer`, `updating` or `queueRunning`, and then act, so that state must be in place before the
// call that reads it. The access class publishes the protected handlers and watches whether
// thumbnails load too early.
class CVideoNavMenuAccess : public CGUIWindowVideoNav
{
public:
  using CGUIWindowVideoNav::GetContextButtons;
  using CGUIWindowVideoNav::OnClick;
  using CGUIWindowVideoNav::OnContextButton;
  using CGUIWindowVideoNav::OnDeleteItem;
  using CGUIWindowVideoNav::Update;

  CFileItemList& Listing() { return *m_vecItems; }
  CGUIViewControl& View() { return m_viewControl; }

  // Whether the thumbnail loader ran while a listing was still being
  // labelled and sorted on this thread.
  bool loadedWhileFormatting = false;

protected:
  void FormatAndSort(CFileItemList& items) override
  {
    // The flag only ever goes from false to true, so one early load in any of several listings is
    // still seen at the end. It is sampled before the base call, while the items are still
    // unsorted.
    loadedWhileFormatting |= m_thumbLoader.IsLoading();
    CGUIWindowVideoNav::FormatAndSort(items);
  }
};

// Common ground for the tests below: one window with its dialogs, one open database, and the
// vectors `scans` and `boxes` that note what the window asked for. Both vectors keep growing until
// a test clears them, so a test with several steps clears `boxes` between steps.
class GUIWindowVideoNavMenuTest : public VideoWindowTest
{
protected:
  void SetUp() override
  {
    VideoWindowTest::SetUp();
    // A fatal assertion in the base set-up only returns from that function, so it has to be asked
    // for here before anything is built on top.
    if (HasFatalFailure())
      return;
    WireVideoJobs();
    XFILE::CVideoDatabaseDirectory::Register();
    // Both dialogs share this minimal layout. Controls 1 and 9 are the texts the frame hook reads,
    // and 10 and 11 are the buttons it presses, so these ids must match the ones used there.
    const std::string box = R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="textbox" id="9"><width>400</width><height>200</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
        <control type="button" id="11"><width>200</width><height>40</height></control>
      </controls>)";
    WriteWindow("DialogYesNo.xml", box);
    WriteWindow("DialogOK.xml", box);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_window = new CVideoNavMenuAccess());
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
    manager.Add(m_yesNo = new CGUIDialogYesNo());
    manager.Add(m_ok = new CGUIDialogOK());
    manager.Add(m_keyboard = new CTypingKeyboard());
    // The home window comes first, so the library window is not yet active and the first `Open` of
    // a test goes through activation with a path parameter.
    manager.ActivateWindow(WindowHome);
    ASSERT_TRUE(m_db.Open());

    // Known strings keep a %s so that tests can see the name filled in, and the rest become their
    // number. A box built from strings 257 and 662 is therefore noted as "#257|#662", whatever the
    // language.
    m_strings.Update([](LocalizedStringServices& s) {
      s.getLocalizedString = [](uint32_t id) -> std::string {
        switch (id)
        {
          case 433:
            return "Remove %s?";
          case 20463:
            return "Tag %s exists";
          case 20464:
            return "Pick %s";
          default:
            return "#" + std::to_string(id);
        }
      };
    });
    m_video.Update([this](VideoWindowsServices& s) {
      // Scans are only noted, never run. A library-wide request with an empty path and `all` unset
      // leaves an empty string in `scans`.
      s.startVideoScan = [this](const std::string& path, bool all) {
        scans.push_back(path + (all ? " all" : ""));
      };
      s.isVideoLibraryUpdating = [this] { return updating; };
      s.isVideoQueueRunning = [this] { return queueRunning; };
    });
    // Every box is answered with the button the test chose, and noted.
    m_frames.onFrame = [this](int) {
      // The texts are noted before the click, while the box is still up. A yes/no box gets
      // `answer`, where 11 confirms and 10 refuses, while the OK box gets 10 whatever the test
      // chose. The check for a processed box keeps the click from coming before the dialog has had
      // its first pass.
      for (CGUIDialogBoxBase* box :
           {static_cast<CGUIDialogBoxBase*>(m_yesNo), static_cast<CGUIDialogBoxBase*>(m_ok)})
        if (box->IsDialogRunning() && box->HasProcessed())
        {
          boxes.push_back(Text(*box, 1) + "|" + Text(*box, 9));
          Click(box->GetID(), box == m_ok ? 10 : answer);
        }
    };
  }

  void TearDown() override
  {
    // The hook captures the fixture, so it is dropped before the dialogs and the vectors it uses
    // go away.
    m_frames.onFrame = nullptr;
    m_db.Close();
    // The profile and the watched modes belong to process-wide singletons. Left changed, they
    // would alter the menus and listings of the next test.
    Profile().setWriteDatabases(true);
    for (const char* content : {"movies", "tvshows", "files", ""})
      CMediaSettings::Get().SetWatchedMode(content, 0);
    VideoWindowTest::TearDown();
  }

  static CProfile& Profile()
  {
    // The manager hands out the current profile as const, and the cast lets tests switch the write
    // right on the very object the window consults.
    return const_cast<CProfile&>(CProfilesManager::GetInstance().GetCurrentProfile());
  }

  // Lists a path under the graphics lock, by activation the first time and by a direct update
  // afterwards. Names such as "files" are passed as an activation parameter only while the window
  // is not yet active. The assertion at the end leaves this helper only, so the calling test goes
  // on after a failure.
  void Open(const std::string& path)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    if (m_window->IsActive())
      m_window->Update(path, true);
    else
      CGUIWindowManager::GetInstance().ActivateWindow(WindowVideoLibrary,
                                                      std::vector<std::string>{path});
    ASSERT_TRUE(m_window->IsActive());
  }

  // Creates the file on disc as well as the library row, so the film is really there when the
  // window looks for it. With `plays` at 0 no play count is written at all, and queries must allow
  // for a null. Returns the movie id, which the tag tests need for linking.
  int AddMovie(const std::string& relative, const std::string& title, int plays = 0,
               const std::string& set = "")
  {
    const std::string file = MakeFile(relative);
    CVideoInfoTag tag;
    tag.m_strTitle = title;
    tag.m_strSet = set;
    const int id = m_db.SetDetailsForMovie(file, tag, {});
    if (plays > 0)
      m_db.SetPlayCount(CFileItem(file, false), plays);
    return id;
  }

  // Finds the first item whose label matches exactly, or -1. Callers assert that the result is not
  // negative before they use it as an index.
  int IndexOf(const std::string& label) const
  {
    for (int i = 0; i < m_window->Listing().Size(); ++i)
      if (m_window->Listing().Get(i)->GetLabel() == label)
        return i;
    return -1;
  }

  std::vector<unsigned int> Menu(int index)
  {
    CContextMenuButtons buttons;
    m_window->GetContextButtons(index, buttons);
    return Ids(buttons);
  }

  static bool Has(const std::vector<unsigned int>& ids, unsigned int id)
  {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }

  // Sends the click as a control would and returns whether the window handled it. That result is
  // separate from success: a click can be handled and still do nothing.
  bool Clicked(int control)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage click(GuiMsgClicked, control, WindowVideoLibrary);
    return m_window->OnMessage(click);
  }

  CVideoNavMenuAccess* m_window = nullptr;
  CGUIDialogYesNo* m_yesNo = nullptr;
  CGUIDialogOK* m_ok = nullptr;
  CTypingKeyboard* m_keyboard = nullptr;
  CVideoDatabase m_db;
  std::vector<std::string> scans;
  std::vector<std::string> boxes;
  // Confirms by default, so a test that must see a refusal sets 10 first.
  int answer = 11;
  bool updating = false;
  bool queueRunning = false;
};

TEST_F(GUIWindowVideoNavMenuTest, ToggleWatchedMarksByPlayCount)
{
  AddMovie("films/unseen.mkv", "Unseen");
  AddMovie("films/seen.mkv", "Seen", 2);
  Open("videodb://movies/titles/");
  // A film that was never played has no count, which IFNULL turns into 0. Ordering by title puts
  // "Seen" in the first row and "Unseen" in the second, whatever order they were added in.
  const std::string plays = "SELECT c00, IFNULL(playCount, 0) FROM movie_view ORDER BY c00";
  const Rows before = Sql(plays);
  ASSERT_EQ(before, (Rows{{"Seen", "2"}, {"Unseen", "0"}}));

  for (const char* title : {"Unseen", "Seen"})
  {
    const int index = IndexOf(title);
    ASSERT_GE(index, 0) << title;
    // The action works on the selected item rather than on an index argument, so the selection has
    // to be set before each call.
    m_window->View().SetSelectedItem(index);
    EXPECT_TRUE(m_window->OnAction(CAction(ActionToggleWatched))) << title;
  }
  // The new counts may arrive after the action has returned, so the query is repeated until it
  // matches. "Seen" drops from 2 to 0 rather than to 1, and "Unseen" rises from 0 to 1.
  EXPECT_TRUE(RunUntil([&] {
    return Sql(plays) == Rows{{"Seen", "0"}, {"Unseen", "1"}};
  })) << Sql(plays)[0][1];

  // The parent-folder item is not passed on.
  CSettings::Get().SetBool("filelists.showparentdiritems", true);
  // Leaving the titles and entering them again lists them under the changed setting, which puts
  // the parent entry at index 0.
  Open("videodb://movies/");
  Open("videodb://movies/titles/");
  ASSERT_TRUE(m_window->Listing().Size() > 0 && m_window->Listing().Get(0)->IsParentFolder());
  m_window->View().SetSelectedItem(0);
  EXPECT_FALSE(m_window->OnAction(CAction(ActionToggleWatched)));
}

TEST_F(GUIWindowVideoNavMenuTest, WatchedModeButtonsCycleAndToggle)
{
  AddMovie("films/a.mkv", "A");
  Open("videodb://movies/titles/");
  const std::string content = m_window->Listing().GetContent();
  ASSERT_EQ("movies", content);
  struct Case
  {
    int control;
    int from;
    int to;
  };
  // Button 10 steps through all three modes, 0 to 1 to 2 and back to 0. Button 14 only switches
  // between 0 and 1, and from mode 2 it goes to 0, not to 1.
  const Case cases[] = {{10, 0, 1}, {10, 1, 2}, {10, 2, 0}, {14, 0, 1}, {14, 1, 0}, {14, 2, 0}};
  for (const Case& c : cases)
  {
    // The starting mode is set for each case, so no case depends on the result of the one before.
    CMediaSettings::Get().SetWatchedMode(content, c.from);
    EXPECT_TRUE(Clicked(c.control));
    EXPECT_EQ(c.to, CMediaSettings::Get().GetWatchedMode(content))
        << c.control << " from " << c.from;
  }
}

TEST_F(GUIWindowVideoNavMenuTest, UpdateButtonScansOnlyWhileIdle)
{
  Open("videodb://movies/titles/");
  EXPECT_TRUE(Clicked(20));
  EXPECT_EQ((std::vector<std::string>{""}), scans);
  updating = true;
  // The click still counts as handled while a scan runs, but the list of scans stays at one entry.
  EXPECT_TRUE(Clicked(20));
  EXPECT_EQ(1u, scans.size());
}

TEST_F(GUIWindowVideoNavMenuTest, FailedPartyModeLeavesTheToggleUnhandled)
{
  // Nothing in the library to play: party mode cannot start.
  Open("videodb://movies/titles/");
  EXPECT_FALSE(Clicked(16));
  EXPECT_FALSE(CPartyModeManager::GetInstance().IsEnabled());
}

TEST_F(GUIWindowVideoNavMenuTest, FilesWithoutSourcesOpensTheDefaultFolder)
{
  CScopedLock lock(CGraphicContext::GetInstance());
  CGUIWindowManager::GetInstance().ActivateWindow(WindowVideoLibrary,
                                                  std::vector<std::string>{"files"});
  ASSERT_TRUE(m_window->IsActive());
  EXPECT_NE("sources://video/", m_window->Listing().GetPath());
}

TEST_F(GUIWindowVideoNavMenuTest, LibraryItemEntriesByStateAndRights)
{
  AddMovie("films/unseen.mkv", "Unseen");
  AddMovie("films/seen.mkv", "Seen", 1);
  Open("videodb://movies/titles/");
  const int unseen = IndexOf("Unseen");
  const int seen = IndexOf("Seen");
  ASSERT_GE(unseen, 0);
  ASSERT_GE(seen, 0);

  // Each row names the entries that must and must not be in the menu for one state; ids in neither
  // list are not checked. The watched film swaps 56 for 57, a running queue takes away 46 but
  // leaves 56, and without write rights all three are gone.
  struct Case
  {
    const char* name;
    int index;
    bool canWrite;
    bool queue;
    std::vector<unsigned int> present;
    std::vector<unsigned int> absent;
  };
  const Case cases[] = {
      {"unwatched", unseen, true, false, {46, 56}, {57, 3, 2}},
      {"watched", seen, true, false, {46, 57}, {56}},
      {"queue running", unseen, true, true, {56}, {46}},
      {"no write rights", unseen, false, false, {}, {46, 56, 57}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Rights and queue state are set before the menu is built, since the buttons are worked out on
    // each call.
    Profile().setWriteDatabases(c.canWrite);
    queueRunning = c.queue;
    const std::vector<unsigned int> ids = Menu(c.index);
    for (unsigned int id : c.present)
      EXPECT_TRUE(Has(ids, id)) << id;
    for (unsigned int id : c.absent)
      EXPECT_FALSE(Has(ids, id)) << id;
  }

  // The plug-in's own entries replace everything but the base's.
  Profile().setWriteDatabases(true);
  queueRunning = false;
  m_window->Listing().Get(unseen)->SetProperty("pluginreplacecontextitems", true);
  EXPECT_FALSE(Has(Menu(unseen), 46));
}

TEST_F(GUIWindowVideoNavMenuTest, ActorPictureEntryByLibrary)
{
  CVideoInfoTag video;
  video.m_strTitle = "Clip";
  // The artist is what makes "Singer" appear under the music video artists, just as the cast entry
  // below makes "Actor" appear under the movie actors.
  video.EditArtist() = {"Singer"};
  m_db.SetDetailsForMusicVideo(MakeFile("clips/clip.mkv"), video, {});
  CVideoInfoTag film;
  film.m_strTitle = "Film";
  CastEntry actor;
  actor.name = "Actor";
  film.EditCastEntries().push_back(actor);
  m_db.SetDetailsForMovie(MakeFile("films/film.mkv"), film, {});

  struct Case
  {
    const char* listing;
    const char* label;
    unsigned int entry;
    unsigned int other;
  };
  // The two listings are mirror images: each must offer its own entry and not the other's, so a
  // mix-up between the libraries fails in both directions.
  for (const Case& c : {Case{"videodb://musicvideos/artists/", "Singer", 53, 67},
                        Case{"videodb://movies/actors/", "Actor", 67, 53}})
  {
    SCOPED_TRACE(c.listing);
    Open(c.listing);
    const int index = IndexOf(c.label);
    ASSERT_GE(index, 0);
    const std::vector<unsigned int> ids = Menu(index);
    EXPECT_TRUE(Has(ids, c.entry));
    EXPECT_FALSE(Has(ids, c.other));
  }

  // Without a music library nothing leads there from the clip.
  Open("videodb://musicvideos/titles/");
  const int clip = IndexOf("Clip");
  ASSERT_GE(clip, 0);
  const std::vector<unsigned int> ids = Menu(clip);
  for (unsigned int music : {64u, 65u, 66u})
    EXPECT_FALSE(Has(ids, music)) << music;
  // Calling the handler directly goes past the menu that hides the entry. It reports the button as
  // handled, yet the video window stays the active one.
  EXPECT_TRUE(m_window->OnContextButton(clip, 64));
  EXPECT_EQ(WindowVideoLibrary, CGUIWindowManager::GetInstance().GetActiveWindow());
}

TEST_F(GUIWindowVideoNavMenuTest, FileListingsOfferWatchedDeletionAndContent)
{
  MakeFile("src/film.mkv");
  MakeFile("src/sub/other.mkv");
  CSettings::Get().SetBool("filelists.allowfiledeletion", false);
  Open(Path("src") + "/");
  const int file = IndexOf("film.mkv");
  const int folder = IndexOf("sub");
  ASSERT_GE(file, 0);
  ASSERT_GE(folder, 0);

  const std::vector<unsigned int> fileIds = Menu(file);
  EXPECT_TRUE(Has(fileIds, 56));
  EXPECT_FALSE(Has(fileIds, 57));
  EXPECT_FALSE(Has(fileIds, 3));
  const std::vector<unsigned int> folderIds = Menu(folder);
  // Gives the position of an entry in the folder's menu. A missing id would give the size of the
  // list and could pass a comparison by accident, so both ids are asserted to be present first.
  const auto at = [&folderIds](unsigned int id) {
    return std::find(folderIds.begin(), folderIds.end(), id) - folderIds.begin();
  };
  // A file shows either 56 or 57 by its own state, here 56 alone. A folder offers both, with 57
  // placed ahead of 56.
  ASSERT_TRUE(Has(folderIds, 57) && Has(folderIds, 56));
  EXPECT_LT(at(57), at(56));
  EXPECT_TRUE(Has(folderIds, 58));
  // No scraper is set for this folder, so content can be chosen through 58 but there is nothing to
  // scan with 51.
  EXPECT_FALSE(Has(folderIds, 51));

  CSettings::Get().SetBool("filelists.allowfiledeletion", true);
  EXPECT_TRUE(Has(Menu(file), 3));
  EXPECT_TRUE(Has(Menu(file), 2));
  CSettings::Get().SetBool("filelists.allowfiledeletion", false);
}

TEST_F(GUIWindowVideoNavMenuTest, PlaylistsFolderDeletesPlaylistsButNotPartyMode)
{
  const std::string folder = Path("profile/playlists/video");
  std::filesystem::create_directories(folder);
  // Each stream is a temporary that closes at the end of its statement, so both files are complete
  // on disc before the folder is listed.
  std::ofstream(folder + "/mine.m3u") << "#EXTM3U\n";
  std::ofstream(folder + "/PartyMode-Video.xsp")
      << R"(<smartplaylist type="movies"><name>Party</name></smartplaylist>)";
  testsupport::CScopedServices<SpecialPathServices> specials{
      SpecialPathServices(*CServiceStore<SpecialPathServices>::Get())};
  // Only the playlist location is replaced; the other special paths keep the services copied
  // above. The folder is captured by value, and the returned path ends in a slash as a directory.
  specials.Update([folder](SpecialPathServices& s) {
    s.getVideoPlaylistsLocation = [folder] { return std::optional<std::string>(folder + "/"); };
  });
  // Deletion is switched off for ordinary files, so the entries found below come from the
  // playlists folder itself and not from the setting.
  CSettings::Get().SetBool("filelists.allowfiledeletion", false);
  Open("special://videoplaylists/");
  int mine = -1;
  int party = -1;
  for (int i = 0; i < m_window->Listing().Size(); ++i)
  {
    // Items are matched by the file name in their path, because a playlist's label can differ from
    // its file name, as "Party" does here.
    const std::string name = PathUtils::GetFileName(m_window->Listing().Get(i)->GetPath());
    if (name == "mine.m3u")
      mine = i;
    if (name == "PartyMode-Video.xsp")
      party = i;
  }
  ASSERT_GE(mine, 0);
  const std::vector<unsigned int> ids = Menu(mine);
  EXPECT_TRUE(Has(ids, 3));
  EXPECT_TRUE(Has(ids, 2));
  ASSERT_GE(party, 0);
  EXPECT_FALSE(Has(Menu(party), 3));
  EXPECT_FALSE(Has(Menu(party), 2));

  // Deleting asks first; "yes" removes the file.
  answer = 11;
  m_window->OnDeleteItem(m_window->Listing().Get(mine));
  EXPECT_EQ(1u, boxes.size());
  EXPECT_FALSE(std::filesystem::exists(folder + "/mine.m3u"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/PartyMode-Video.xsp"));
}

// A stacked film is deleted as its parts: the stack is no folder on disc,
// so nothing is left to remove after them and the deletion succeeds.
TEST_F(GUIWindowVideoNavMenuTest, DeletingAStackedFilmRemovesItsParts)
{
  const std::string first = MakeFile("stacked/film-cd1.mkv");
  const std::string second = MakeFile("stacked/film-cd2.mkv");
  MakeFile("stacked/other.mkv");
  // Stacking must be on before the folder is opened, since it is the listing that joins the cd1
  // and cd2 files into one item.
  CSettings::Get().SetBool(CSettings::SETTING_ZEVOZORA_STACKVIDEOS, true);
  CSettings::Get().SetBool("filelists.allowfiledeletion", true);
  Open(Path("stacked") + "/");
  int stack = -1;
  // The stack is recognised by its path, so the test does not depend on the label it is given.
  // Index -1 means the files were not joined.
  for (int i = 0; i < m_window->Listing().Size(); ++i)
    if (PathUtils::IsStack(m_window->Listing().Get(i)->GetPath()))
      stack = i;
  ASSERT_GE(stack, 0);

  // Capturing starts after the listing, so the log holds only what the deletion wrote.
  testsupport::CLogCapture log;
  answer = 11;
  EXPECT_TRUE(m_window->OnDeleteItem(m_window->Listing().Get(stack)));
  // Two files go, but the user is asked once, for the stack as a whole.
  EXPECT_EQ(1u, boxes.size());
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_TRUE(std::filesystem::exists(Path("stacked/other.mkv")));
  EXPECT_FALSE(log.Has("Error removing")) << log.Text();
  CSettings::Get().SetBool("filelists.allowfiledeletion", false);
  CSettings::Get().SetBool(CSettings::SETTING_ZEVOZORA_STACKVIDEOS, false);
}

// The loader works on the listed items from its own thread, so it starts
// only once the listing is labelled and sorted: copies it takes for
// thumbnail and detail extraction then carry the labels the view shows.
TEST_F(GUIWindowVideoNavMenuTest, ItemsLoadOnlyOnceTheListingIsLabelled)
{
  for (const char* name : {"a.mkv", "b.mkv", "c.mkv"})
    MakeFile(std::string("labelled/") + name);
  m_window->loadedWhileFormatting = false;
  Open(Path("labelled") + "/");
  EXPECT_FALSE(m_window->loadedWhileFormatting);
  // Filtering lists the items again, and the loader follows.
  CGUIMessage filter(GuiMsgNotifyAll, WindowVideoLibrary, 0, GuiMsgFilterItems, 0);
  // Of a.mkv, b.mkv and c.mkv only one contains the "b" filter in its name, and the parent entry
  // stays, which makes the two items counted below.
  filter.SetStringParam("b");
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_window->OnMessage(filter);
  }
  EXPECT_FALSE(m_window->loadedWhileFormatting);
  EXPECT_EQ(2, m_window->Listing().Size()); // the parent item and b.mkv
}

TEST_F(GUIWindowVideoNavMenuTest, MissingLibraryFileIsNeverPlayed)
{
  AddMovie("films/gone.mkv", "Gone");
  Open("videodb://movies/titles/");
  // The file goes after the listing is made, so the library row and the listed item remain while
  // their target is missing.
  std::filesystem::remove(Path("films/gone.mkv"));
  const int index = IndexOf("Gone");
  ASSERT_GE(index, 0);

  // Without write rights the user can only be told, so an OK box appears, the row stays and
  // nothing plays.
  Profile().setWriteDatabases(false);
  EXPECT_TRUE(m_window->OnClick(index));
  EXPECT_EQ((std::vector<std::string>{"#257|#662"}), boxes);
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM movie"), (Rows{{"1"}}));

  // With the right to write, the removal question; "no" keeps it.
  Profile().setWriteDatabases(true);
  boxes.clear();
  answer = 10;
  // The same index serves all three clicks, because neither the notice nor a refused question
  // takes the item out of the listing.
  EXPECT_TRUE(m_window->OnClick(index));
  EXPECT_EQ(1u, boxes.size());
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM movie"), (Rows{{"1"}}));
  answer = 11;
  EXPECT_TRUE(m_window->OnClick(index));
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM movie"), (Rows{{"0"}}));
  EXPECT_TRUE(played.empty());
}

TEST_F(GUIWindowVideoNavMenuTest, NewTagRefusesDuplicatesAndQuotesNames)
{
  const int movie = AddMovie("films/a.mkv", "A");
  // The apostrophe would end an SQL string that was not escaped, and the percent sign would
  // disturb a text that was used as a format again. Both must come through unchanged in the box
  // and in the table.
  const std::string name = "O'Brien 100%";
  m_db.AddItemTag(movie, m_db.AddTag(name), "movie");
  auto item = std::make_shared<CFileItem>("newtag://movies", false);
  Open("videodb://movies/tags/");
  // The entry is put into the listing by hand, at the end, so its index is always the size minus
  // one.
  m_window->Listing().Add(item);
  const int index = m_window->Listing().Size() - 1;

  // Busy library: refused before asking.
  updating = true;
  EXPECT_TRUE(m_window->OnClick(index));
  EXPECT_EQ((std::vector<std::string>{"#257|#14057"}), boxes);
  updating = false;

  boxes.clear();
  m_keyboard->entry = name;
  // Added again before each click, so that the last item is the new-tag entry whether or not the
  // listing was read afresh in the meantime.
  m_window->Listing().Add(item);
  EXPECT_TRUE(m_window->OnClick(m_window->Listing().Size() - 1));
  EXPECT_EQ((std::vector<std::string>{"#20462|Tag " + name + " exists"}), boxes);
  // The existing name is refused with a box, and the table still holds the single tag added at the
  // start.
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM tag"), (Rows{{"1"}}));

  // A new name is stored as typed.
  boxes.clear();
  m_keyboard->entry = "Rock 'n' Roll";
  m_window->Listing().Add(item);
  EXPECT_TRUE(m_window->OnClick(m_window->Listing().Size() - 1));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Sql("SELECT name FROM tag ORDER BY name"), (Rows{{name}, {"Rock 'n' Roll"}}));
}

TEST_F(GUIWindowVideoNavMenuTest, DeletingASetAsksOnceThenEachMovie)
{
  AddMovie("films/one.mkv", "One", 0, "Pair");
  AddMovie("films/two.mkv", "Two", 0, "Pair");
  AddMovie("films/alone.mkv", "Alone");
  Open("videodb://movies/sets/");
  const Rows id = Sql("SELECT idSet FROM sets WHERE strSet = 'Pair'");
  ASSERT_EQ(1u, id.size());
  // The set item is built by hand from its database id, so the test needs no particular layout of
  // the sets listing. Its label supplies the name in the question.
  auto set = std::make_shared<CFileItem>("videodb://movies/sets/" + id[0][0] + "/", true);
  set->SetLabel("Pair");

  // Refused: nothing changes.
  answer = 10;
  m_window->OnDeleteItem(set);
  EXPECT_EQ((std::vector<std::string>{"#432|Remove Pair?"}), boxes);
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM sets"), (Rows{{"1"}}));
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM movie"), (Rows{{"3"}}));

  boxes.clear();
  answer = 11;
  m_window->OnDeleteItem(set);
  // One question for the set and one for each of its two films makes three. Only the first text is
  // compared, as the order of the films is not fixed here.
  ASSERT_EQ(3u, boxes.size());
  EXPECT_EQ("#432|Remove Pair?", boxes[0]);
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM sets"), (Rows{{"0"}}));
  // The film outside the set shows that the deletion followed membership and did not clear the
  // table.
  EXPECT_EQ(Sql("SELECT c00 FROM movie"), (Rows{{"Alone"}}));
}

} // namespace

namespace
{

// Adds two video sources, "films" with a movie scraper and "home" without one, so that each menu
// rule can be compared on otherwise equal folders.
class GUIWindowVideoNavSourcesTest : public GUIWindowVideoNavMenuTest
{
protected:
  void SetUp() override
  {
    GUIWindowVideoNavMenuTest::SetUp();
    if (HasFatalFailure())
      return;
    // Stands in for the add-on system, which knows the scraper.
    m_addons.Update([](VideoDatabaseServices& s) {
      s.isScraperEnabled = [](const std::string& id) { return id == "metadata.films"; };
    });
    XFILE::CSourcesDirectory::Register();
    auto films = std::make_shared<PathScraper>();
    films->addonId = "metadata.films";
    films->content = ScraperContentMovies;
    MakeFile("films/a.mkv");
    MakeFile("home/b.mkv");
    // The scraper is tied to the path with its closing slash, the same form the sources below use,
    // so that the lookup finds it.
    m_db.SetScraperForPath(Path("films") + "/", films, ScanSettings());
    for (const char* name : {"films", "home"})
    {
      CMediaSource source;
      source.FromNameAndPaths("video", name, {Path(name) + "/"});
      // Kept in memory only: the test profile has no sources file.
      source.ignore = true;
      ASSERT_TRUE(CMediaSourceSettings::Get().AddShare("video", source)) << source.path;
    }
  }

  void TearDown() override
  {
    // The share list is a singleton too, and tests that expect no sources would fail if these two
    // stayed in it.
    CMediaSourceSettings::Get().GetSources("video")->clear();
    GUIWindowVideoNavMenuTest::TearDown();
  }

  // The label of an entry, "" when it is not offered.
  std::string Label(int index, unsigned int id)
  {
    CContextMenuButtons buttons;
    m_window->GetContextButtons(index, buttons);
    for (const auto& [entry, label] : buttons)
      if (entry == id)
        return label;
    return "";
  }

  testsupport::CScopedServices<VideoDatabaseServices> m_addons{
      VideoDatabaseServices(*CServiceStore<VideoDatabaseServices>::Get())};
};

TEST_F(GUIWindowVideoNavSourcesTest, ContentAndScanEntriesByScraperAndRights)
{
  struct Case
  {
    const char* listing;
    const char* label;
    bool canWrite;
    std::string content;
    bool scan;
    std::string info;
  };
  // The label of 58 tells whether a scraper is set: "#20442" for "films", "#20333" for "home".
  // Scanning follows the scraper, and 48 appears only when "films" is opened as a plain folder,
  // not as a source. The third row shows that a scraper alone is not enough: without write rights
  // all three go.
  const Case cases[] = {
      {"sources://video/", "films", true, "#20442", true, ""},
      {"sources://video/", "home", true, "#20333", false, ""},
      {"sources://video/", "films", false, "", false, ""},
      {"", "films", true, "#20442", true, "#13346"},
      {"", "home", true, "#20333", false, ""},
  };
  // With sources defined, "files" opens the source list.
  Open("files");
  ASSERT_EQ("sources://video/", m_window->Listing().GetPath());
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.listing) + " " + c.label);
    Profile().setWriteDatabases(c.canWrite);
    // An empty listing stands for the test's root folder, where "films" and "home" are ordinary
    // subfolders instead of sources.
    Open(*c.listing != '\0' ? std::string(c.listing) : Path(""));
    const int index = IndexOf(c.label);
    ASSERT_GE(index, 0);
    EXPECT_EQ(c.content, Label(index, 58));
    EXPECT_EQ(c.scan, !Label(index, 51).empty());
    EXPECT_EQ(c.info, Label(index, 48));
  }

  // The entry that adds a source gets none of them.
  Profile().setWriteDatabases(true);
  Open("sources://video/");
  int add = -1;
  for (int i = 0; i < m_window->Listing().Size(); ++i)
    if (m_window->Listing().Get(i)->GetPath() == "add")
      add = i;
  ASSERT_GE(add, 0);
  EXPECT_EQ("DefaultAddSource.png", m_window->Listing().Get(add)->GetIconImage());
  EXPECT_EQ("", Label(add, 58));
  // A running scan offers its stop.
  updating = true;
  EXPECT_FALSE(Label(IndexOf("home"), 52).empty());
}

TEST_F(GUIWindowVideoNavMenuTest, ManagedRemovalOfTheLastItemSelectsTheOneBefore)
{
  AddMovie("films/a.mkv", "A");
  AddMovie("films/b.mkv", "B");
  Open("videodb://movies/titles/");
  // The expected selection is counted from the end, so the check holds whether or not a parent
  // entry comes first.
  const int last = m_window->Listing().Size() - 1;
  ASSERT_EQ("B", m_window->Listing().Get(last)->GetLabel());

  // A cancelled menu changes nothing.
  EXPECT_TRUE(m_window->OnContextButton(last, 46));
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM movie"), (Rows{{"2"}}));

  // The choice leads through the menu to the removal, and `answer` then confirms the question. In
  // the call before, no choice was queued, which counts as cancelling.
  choices = {3};
  answer = 11;
  EXPECT_TRUE(m_window->OnContextButton(last, 46));
  EXPECT_EQ(Sql("SELECT c00 FROM movie"), (Rows{{"A"}}));
  // The old index no longer exists once the last item is gone, so the selection has to step back
  // to "A" instead of pointing past the end.
  EXPECT_EQ(last - 1, m_window->View().GetSelectedItem());
}

} // namespace

namespace
{

TEST_F(GUIWindowVideoNavMenuTest, DeletingATagUnlinksItOnlyWhenConfirmed)
{
  const int movie = AddMovie("films/a.mkv", "A");
  m_db.AddItemTag(movie, m_db.AddTag("Kids"), "movie");
  Open("videodb://movies/tags/");
  const int index = IndexOf("Kids");
  ASSERT_GE(index, 0);
  // Holding the shared pointer keeps the item alive for both rounds, even if the listing is
  // replaced after the first.
  const CFileItemPtr tag = m_window->Listing().Get(index);
  // Refusal comes first, because the link must still be there for the confirmed round to remove.
  // The link count goes from 1 to 0, while the film itself stays.
  for (const int button : {10, 11})
  {
    boxes.clear();
    answer = button;
    m_window->OnDeleteItem(tag);
    EXPECT_EQ((std::vector<std::string>{"#432|Remove Kids?"}), boxes);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM tag_link"), (Rows{{button == 10 ? "1" : "0"}}));
  }
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM movie"), (Rows{{"1"}}));
}

TEST_F(GUIWindowVideoNavMenuTest, WindowResetForgetsTheListingPath)
{
  AddMovie("films/a.mkv", "A");
  Open("videodb://movies/titles/");
  CScopedLock lock(CGraphicContext::GetInstance());
  CGUIMessage reset(GuiMsgResetFolders, 0, WindowVideoLibrary);
  m_window->OnMessage(reset);
  // An empty path after the reset means the window no longer counts as showing the titles it had
  // open.
  EXPECT_EQ("", m_window->Listing().GetPath());
}

} // namespace
