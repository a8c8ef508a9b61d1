// The music library window over a library written by the music database's
// own writers and browsed through its musicdb:// folders, with the
// program's wiring of the windows, the music library and its view states;
// the player, the scanner and the information dialogs are scripted.
#include "music/windows/GUIWindowMusicNav.h"

#include "addons/scrapers/Scraper.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/LocalizedStringServices.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseDirectory.h"
#include "music/database/MusicDatabaseWiring.h"
#include "music/database/MusicScraperServices.h"
#include "music/tags/MusicTagsWiring.h"
#include "music/windows/MusicViewStatesWiring.h"
#include "music/windows/MusicWindowsServices.h"
#include "music/windows/test/MusicWindowsTestProfile.h"
#include "pictures/lib/PicturesWiring.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistPlayerServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Lifts protected members of the library window into public reach, so that tests can call them
// without going through messages. It adds no behaviour: the wrappers forward to the window's own
// methods, and the accessors return references to its live state, so a change made through them
// changes the window itself.
class CMusicNavAccess : public CGUIWindowMusicNav
{
public:
  using CGUIWindowMusicNav::GetContextButtons;
  using CGUIWindowMusicNav::GetStartFolder;
  using CGUIWindowMusicNav::OnContextButton;
  using CGUIWindowMusicNav::OnQueueItem;
  using CGUIWindowMusicNav::Update;

  CFileItemList& Listing() { return *m_vecItems; }
  CGUIViewControl& View() { return m_viewControl; }
  // The caller keeps one queued list across calls; a repeated track is recognised by what earlier
  // calls left in it.
  void Queue(const std::shared_ptr<CFileItem>& item, CFileItemList& queued)
  {
    AddItemToPlayList(item, queued);
  }
  bool RemoveSource(int item) { return OnRemoveSource(item); }
};

// The video library's place: records the folder each opening asks for.
class CVideoLibraryStub : public CGUIWindow
{
public:
  // It takes the real video library's window id, so an activation of that id lands here. Its
  // layout is the empty Home.xml that SetUp writes.
  CVideoLibraryStub() : CGUIWindow(WindowVideoLibrary, "Home.xml") {}
  bool OnMessage(CGUIMessage& message) override
  {
    // The folder travels as the first string parameter of the init message. An opening without a
    // folder is not recorded, and the message still goes on to the base class, which does the
    // window's own initialisation.
    if (message.GetMessage() == GuiMsgWindowInit && message.GetNumStringParams() > 0)
      opened.push_back(message.GetStringParam());
    return CGUIWindow::OnMessage(message);
  }
  std::vector<std::string> opened;
};

// A music window that is the now-playing list.
class CNowPlaying : public CGUIWindowMusicBase
{
public:
  // It shares the library window's layout file; the window id is what marks it as the now-playing
  // list.
  CNowPlaying() : CGUIWindowMusicBase(WindowMusicPlaylist, "ZeZovodNav.xml") {}
  using CGUIWindowMusicBase::OnQueueItem;
  CFileItemList& Listing() { return *m_vecItems; }
};

// Gives each test a temporary profile, real databases inside it, window layouts written as XML,
// and recorders in place of the player, the scanner and the dialogs. The library starts with three
// albums: Arrival by ABBA in Pop with two tracks, Blue by Band in Rock and Hound by Elvis in Rock
// with one track each. Tests open a folder, act on the listing and then read the recording
// vectors, so a changed album here shifts the counts they expect.
class GUIWindowMusicNavTest : public dialogtest::DialogTest
{
protected:
  // The steps depend on one another: the profile and the databases must be ready before AddAlbum
  // opens the library, and the layout files are written before a window is activated.
  void SetUp() override
  {
    DialogTest::SetUp();
    // A fatal assertion inside a helper returns from that helper alone; the wrapper is what stops
    // SetUp here as well.
    ASSERT_NO_FATAL_FAILURE(musicwindowstest::UseTestProfile(
        m_root, {"vrin/system", "master/Database", "master/playlists/music", "profile", "home",
                 "temp", "music"}));
    musicwindowstest::WireMusicLibraryWindows();
    XFILE::CMusicDatabaseDirectory::Register();
    CDatabaseManager::GetInstance().Initialize(false);

    // The tests lean on these ids: 50 is the list whose clicks OnViewItem sends, 12 shows the item
    // count, 15 the folder's label, 5 is the start-window switch, 16 party mode and 20 the library
    // update button. Renumbering one breaks the checks that use it.
    WriteWindow("ZeZovodNav.xml", R"(<controls>
        <control type="spincontrolex" id="5"><width>200</width><height>40</height></control>
        <control type="edit" id="8"><width>200</width><height>40</height></control>
        <control type="button" id="9"/><control type="label" id="12"/>
        <control type="label" id="15"/><control type="radiobutton" id="16"/>
        <control type="button" id="20"/>
        <control type="list" id="50"><width>800</width><height>600</height>
          <itemlayout width="800" height="40"/><focusedlayout width="800" height="40"/>
        </control>
      </controls>)");
    WriteWindow("Home.xml", "<controls/>");
    // Button 11 answers yes and button 10 answers no; the frame hooks of the tests press them by
    // these ids.
    WriteWindow("DialogYesNo.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="textbox" id="9"><width>400</width><height>200</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
        <control type="button" id="11"><width>200</width><height>40</height></control>
      </controls>)");

    // A string id comes back as "#" and its number, so a menu label tells which string was asked
    // for: 20195 gives "#20195", which Label() turns back into 20195. Id 127 is a word instead,
    // because the count label is compared with texts such as "3 items".
    m_strings.Update([](LocalizedStringServices& s) {
      s.getLocalizedString = [](uint32_t id) -> std::string {
        return id == 127 ? "items" : "#" + std::to_string(id);
      };
    });
    // The lambdas read the fixture's flags when they are called, so a test changes the player's
    // state by assigning playing or paused, without wiring again.
    m_playback.Update([this](PlaylistPlayerServices& s) {
      s.playFile = [this](const CFileItem& item, bool) {
        played.push_back(item.GetPath());
        return 1;
      };
      s.isPlaying = [this] { return playing; };
      s.isPaused = [this] { return paused; };
      s.hasAudio = [this] { return playing; };
    });
    // Starts and stops go into the same vector, which lets one comparison check their order. The
    // user-initiated argument and the flags are not recorded.
    m_music.Update([this](MusicWindowsServices& s) {
      s.isMusicScanning = [this] { return scanning; };
      s.startMusicScan = [this](const std::string& path, bool, int) { scans.push_back(path); };
      s.stopMusicScan = [this] { scans.push_back("stop"); };
      s.showInfo = [this](const CFileItem& item) { infos.push_back(item.GetPath()); };
      s.startInfoFetch = [this](const std::string& path, bool refresh, bool artists) {
        fetches.push_back(path + (refresh ? " refresh" : "") + (artists ? " artists" : " albums"));
      };
    });

    // The folder name music/rock is a plain text prefix of music/rockabilly. The source-removal
    // test depends on this pair: taking out the first must leave the song in the second.
    AddAlbum("Arrival", "ABBA", "Pop", {"music/abba/1.mp3", "music/abba/2.mp3"});
    AddAlbum("Blue", "Band", "Rock", {"music/rock/1.mp3"});
    AddAlbum("Hound", "Elvis", "Rock", {"music/rockabilly/1.mp3"});

    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    // The fixture keeps plain pointers and deletes none of them; the windows are handed to the
    // manager, which TearDown tells to destroy them.
    manager.Add(m_window = new CMusicNavAccess());
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
    manager.Add(m_yesNo = new CGUIDialogYesNo());
    manager.Add(m_videoLibrary = new CVideoLibraryStub());
    // Starting on the home window leaves the library window inactive, so a test's first Open()
    // goes through a real activation.
    manager.ActivateWindow(WindowHome);
  }

  // The player, the window manager and the databases are process-wide singletons, so what a test
  // leaves in them would reach the next one. The windows go before the databases they read from,
  // and the base fixture is torn down last.
  void TearDown() override
  {
    PLAYLIST::CPlayListPlayer::GetInstance().Clear();
    PLAYLIST::CPlayListPlayer::GetInstance().Reset();
    PLAYLIST::CPlayListPlayer::GetInstance().SetCurrentPlaylist(PLAYLIST::PlaylistNone);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DeInitialize();
    manager.DestroyWindows();
    CDatabaseManager::GetInstance().Deinitialize();
    // GoogleTest runs TearDown even when SetUp stopped at a fatal failure, so the settings may not
    // have been initialised yet.
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    DialogTest::TearDown();
  }

  // Creates the missing parent folders and returns the full path under the temporary root. The
  // content is a word of text, not audio, so such a file serves tests that need its path and
  // existence but not its tags.
  std::string MakeFile(const std::string& relative)
  {
    const std::string path = m_root.Path(relative);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "music";
    return path;
  }

  // Writes an album through its own database connection, as the library's writers do. Songs are
  // named after the album and numbered from 1, so "Arrival" with two files gives "Arrival 1" and
  // "Arrival 2", the labels the tests look for. The id returned is read from the album after
  // AddAlbum has run.
  int AddAlbum(const std::string& title, const std::string& artist, const std::string& genre,
               const std::vector<std::string>& files)
  {
    CMusicDatabase db;
    EXPECT_TRUE(db.Open());
    CAlbum album;
    album.strAlbum = title;
    album.artistCredits = {CArtistCredit(artist, "", "")};
    album.genre = {genre};
    int track = 1;
    for (const std::string& file : files)
    {
      CSong song;
      song.strFileName = MakeFile(file);
      song.strTitle = title + " " + std::to_string(track);
      // The title above reads the number before this line raises it, so a song's title and its
      // track number agree.
      song.iTrack = track++;
      song.artistCredits = album.artistCredits;
      song.genre = {genre};
      album.songs.push_back(song);
    }
    EXPECT_TRUE(db.AddAlbum(album));
    db.Close();
    return album.idAlbum;
  }

  // Shows a path in the library window: an active window is updated in place, otherwise it is
  // activated with the path as its parameter. The GUI lock is held throughout. The assertion
  // returns from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void Open(const std::string& path)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    if (m_window->IsActive())
      m_window->Update(path, true);
    else
      CGUIWindowManager::GetInstance().ActivateWindow(WindowMusicLibrary,
                                                      std::vector<std::string>{path});
    ASSERT_TRUE(m_window->IsActive());
  }

  // Matches part of a label and returns the first hit, so in a listing of "Arrival 1" and "Arrival
  // 2" the text "Arrival" gives the first of them. Without a match the result is -1, which must
  // not be used as an index.
  int IndexOf(const std::string& label)
  {
    for (int i = 0; i < m_window->Listing().Size(); ++i)
    {
      if (m_window->Listing()[i]->GetLabel().find(label) != std::string::npos)
        return i;
    }
    return -1;
  }
  // The path must match exactly, a trailing slash included; otherwise the result is -1.
  int IndexOfPath(const std::string& path)
  {
    for (int i = 0; i < m_window->Listing().Size(); ++i)
    {
      if (m_window->Listing()[i]->GetPath() == path)
        return i;
    }
    return -1;
  }

  // The message is taken by value because OnMessage wants a modifiable reference and the callers
  // pass temporaries. It goes straight to the window, past the manager's routing, under the GUI
  // lock.
  bool Send(CGUIMessage message)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    return m_window->OnMessage(message);
  }

  // The row is selected first because the click message names just the list, control 50, and the
  // action; the window acts on the row selected at that moment.
  bool OnViewItem(int index, int action)
  {
    m_window->View().SetSelectedItem(index);
    return Send(CGUIMessage(GuiMsgClicked, 50, WindowMusicLibrary, action));
  }

  // The listing's item by exact path, else by label.
  int Find(const std::string& what)
  {
    const int index = IndexOfPath(what);
    return index >= 0 ? index : IndexOf(what);
  }

  // The string id of the label the item's menu offers the button with, 0
  // when it is not offered.
  int Label(int index, unsigned int button)
  {
    CContextMenuButtons buttons;
    m_window->GetContextButtons(index, buttons);
    const auto found = std::ranges::find_if(buttons,
                                            [button](const auto& b) { return b.first == button; });
    // The scripted strings give labels like "#20400"; dropping the first character leaves the
    // number. A label without digits there, such as "items", would make stoi throw.
    return found == buttons.end() ? 0 : std::stoi(found->second.substr(1));
  }

  std::string AlbumFolder(const std::string& title)
  {
    CMusicDatabase db;
    EXPECT_TRUE(db.Open());
    const int id = db.GetAlbumByName(title);
    return "musicdb://albums/" + std::to_string(id) + "/";
  }

  // The links between songs and videos are found by text, so the artist and title given here must
  // be spelled as in the music library. The function returns void because the ASSERT macros
  // require it.
  void AddMusicVideo(const std::string& title, const std::string& artist, const std::string& album)
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    CVideoInfoTag video;
    video.m_strFileNameAndPath = MakeFile("videos/" + title + ".mkv");
    video.m_strTitle = title;
    video.EditArtist() = {artist};
    video.SetAlbumUntrimmed(album);
    ASSERT_GT(db.SetDetailsForMusicVideo(video.m_strFileNameAndPath, video, {}), 0);
  }

  // Copies the music playlist's paths in play order, so a test can compare the whole list at once
  // and see it printed on failure.
  std::vector<std::string> MusicPlaylist() const
  {
    std::vector<std::string> paths;
    const PLAYLIST::CPlayList& list = PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(
        PLAYLIST::PlaylistMusic);
    for (int i = 0; i < list.size(); ++i)
      paths.push_back(list[i]->GetPath());
    return paths;
  }

  // This member stays ahead of m_databases, which is constructed from it. Members are destroyed in
  // reverse order, so the temporary folder outlives the database scope and the scoped services.
  testsupport::CTempFolder m_root{"pemtar-musicwindows"};
  dbtest::CScopedDatabaseFolder m_databases{m_root};
  testsupport::CScopedServices<LocalizedStringServices> m_strings;
  testsupport::CScopedServices<PlaylistPlayerServices> m_playback;
  testsupport::CScopedServices<MusicWindowsServices> m_music;
  CMusicNavAccess* m_window = nullptr;
  CGUIDialogYesNo* m_yesNo = nullptr;
  CVideoLibraryStub* m_videoLibrary = nullptr;
  std::vector<std::string> fetches;
  std::vector<std::string> played;
  std::vector<std::string> scans;
  std::vector<std::string> infos;
  bool playing = false;
  bool paused = false;
  bool scanning = false;
};

// Checks the quick-path words in both directions. The word's case does not matter, as "ARTISTS"
// shows, while the name given back has one fixed spelling: "top100songs" leads to a path whose
// name is "Top100Songs".
TEST_F(GUIWindowMusicNavTest, QuickPathsGoBothWays)
{
  struct Case
  {
    const char* word;
    const char* path;
    // Null marks a word checked in one direction; the name of its path is not asked for.
    const char* name;
  };
  const Case cases[] = {
      {"Albums", "musicdb://albums/", "Albums"},
      {"ARTISTS", "musicdb://artists/", "Artists"},
      {"top100songs", "musicdb://top100/songs/", "Top100Songs"},
      {"RecentlyPlayedAlbums", "musicdb://recentlyplayedalbums/", "RecentlyPlayedAlbums"},
      {"PLAYLISTS", "special://musicplaylists/", "Playlists"},
      {"files", "sources://music/", nullptr},
      {"addons", "addons://sources/audio/", nullptr},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(m_window->GetStartFolder(c.word), c.path) << c.word;
    if (c.name != nullptr)
    {
      EXPECT_EQ(CGUIWindowMusicNav::GetQuickpathName(c.path), c.name) << c.path;
    }
  }
  // The capture must exist before the call below, whose log line it is to catch. An unknown path
  // comes back unchanged.
  testsupport::CLogCapture log;
  EXPECT_EQ(CGUIWindowMusicNav::GetQuickpathName("/music/rock/"), "/music/rock/");
  EXPECT_TRUE(log.Has("  CGUIWindowMusicNav::GetQuickpathName: Unknown parameter (/music/rock/)"))
      << log.Text();
}

TEST_F(GUIWindowMusicNavTest, TheFirstOpenUsesTheDefaultViewAndLabelsTheListing)
{
  CSettings::Get().SetString(CSettings::SETTING_ZEZOVOD_DEFAULTLIBVIEW, "Albums");
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // Activated without a path, unlike Open(), because a path given here would take the place of
    // the default view.
    CGUIWindowManager::GetInstance().ActivateWindow(WindowMusicLibrary);
  }
  ASSERT_TRUE(m_window->IsActive());
  EXPECT_EQ(m_window->Listing().GetPath(), "musicdb://albums/");
  EXPECT_EQ(m_window->Listing().GetContent(), "albums");
  // Three albums, the parent entry not counted.
  EXPECT_EQ(Text(*m_window, 12), "3 items");
  // Opening the window makes it the one music opens on.
  EXPECT_EQ(CSettings::Get().GetInt(CSettings::SETTING_ZEZOVOD_STARTWINDOW), WindowMusicLibrary);

  Open("musicdb://genres/");
  EXPECT_EQ(m_window->Listing().GetContent(), "genres");
  // Blue and Hound share Rock and Arrival is Pop, so three albums make two genres.
  EXPECT_EQ(Text(*m_window, 12), "2 items");
  std::string label;
  // The expected text comes from the directory's own label builder, so the check does not depend
  // on the wording.
  XFILE::CMusicDatabaseDirectory::BuildLabel("musicdb://genres/", label);
  EXPECT_EQ(Text(*m_window, 15), label);
}

TEST_F(GUIWindowMusicNavTest, SearchRunsOnceAfterTheLastKeystrokeAndClearingReturnsToTheRoot)
{
  ASSERT_NO_FATAL_FAILURE(Open(""));
  // Each call carries the whole text typed so far, not a single key.
  const auto type = [this](const std::string& text) {
    CGUIMessage typed(GuiMsgNotifyAll, 0, 0, GuiMsgSearchUpdate);
    typed.SetStringParam(text);
    Send(typed);
  };
  // The clock starts before the first keystroke, slightly ahead of the last one. The measured time
  // is therefore a little longer than the real delay, and the lower bound of 2000 ms cannot fail
  // because of that gap.
  const auto start = std::chrono::steady_clock::now();
  type("a");
  type("ab");
  type("abb");
  // This ends at the first path that is not the root. A search started early for "a" or "ab" would
  // be seen here and fail the path check below.
  ASSERT_TRUE(RunUntil([this] { return m_window->Listing().GetPath() != ""; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_EQ(m_window->Listing().GetPath(), "musicsearch://abb/");
  EXPECT_GE(IndexOf("ABBA"), 0);

  // Text that would name another path is searched for as it is.
  type("a/b?c#%");
  ASSERT_TRUE(RunUntil([this] { return m_window->Listing().GetPath() != "musicsearch://abb/"; }));
  // The slash becomes %2f, the question mark %3f, the hash %23 and the percent sign %25, while the
  // letters stay. Left as they are, these characters would be read as parts of the URL.
  EXPECT_EQ(m_window->Listing().GetPath(), "musicsearch://a%2fb%3fc%23%25/");

  // Back at the root the search entry shows while a text is kept; clearing
  // it lists the root again, without the entry.
  ASSERT_NO_FATAL_FAILURE(Open(""));
  EXPECT_TRUE(m_window->Listing().Contains("musicsearch://"));
  type("");
  // The path is empty before and after the clearing, so the wait watches the search entry instead.
  ASSERT_TRUE(RunUntil([this] { return !m_window->Listing().Contains("musicsearch://"); }));
  EXPECT_EQ(m_window->Listing().GetPath(), "");
}

TEST_F(GUIWindowMusicNavTest, QueueingAddsEachTrackOnceAndStopsAtLoops)
{
  const std::string file = MakeFile("music/cue/image.flac");
  // Path and start offset together tell tracks apart; the file is the same for all of these items.
  const auto track = [&file](int offset) {
    auto item = std::make_shared<CFileItem>(file, false);
    item->m_startOffset = offset;
    return item;
  };
  CFileItemList queued;
  // Two tracks of one file both count; the same track again does not.
  m_window->Queue(track(0), queued);
  m_window->Queue(track(7500), queued);
  m_window->Queue(track(0), queued);
  ASSERT_EQ(queued.Size(), 2);
  EXPECT_EQ(queued[1]->m_startOffset, 7500);

  // A playlist that names itself is read once; what it held is queued.
  const std::string list = m_root.Path("music/self.m3u");
  std::ofstream(list) << "#EXTM3U\n" << m_root.Path("music/abba/1.mp3") << "\n" << list << "\n";
  CFileItemList fromList;
  m_window->Queue(std::make_shared<CFileItem>(list, false), fromList);
  ASSERT_EQ(fromList.Size(), 1);
  EXPECT_EQ(fromList[0]->GetPath(), m_root.Path("music/abba/1.mp3"));

  // A folder with a link back to itself: its song once, and an end.
  MakeFile("music/loop/l.mp3");
  // The target "." is relative to the link's own folder, so music/loop/again is music/loop itself.
  // The song can be reached under ever longer paths such as again/again/l.mp3, and just the direct
  // one is expected.
  fs::create_directory_symlink(".", m_root.Path("music/loop/again"));
  CFileItemList fromFolder;
  m_window->Queue(std::make_shared<CFileItem>(m_root.Path("music/loop") + "/", true), fromFolder);
  ASSERT_EQ(fromFolder.Size(), 1);
  EXPECT_EQ(fromFolder[0]->GetPath(), m_root.Path("music/loop/l.mp3"));
}

TEST_F(GUIWindowMusicNavTest, QueueingWhileIdleStartsAtTheFirstNewItem)
{
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  // An entry already in the list puts the newly queued song at the second place. Starting the list
  // from its beginning would play x.mp3 and fail the check on played.
  player.Add(PLAYLIST::PlaylistMusic,
             std::make_shared<CFileItem>(m_root.Path("music/x.mp3"), false));
  ASSERT_NO_FATAL_FAILURE(Open(m_root.Path("music/abba") + "/"));
  const int index = IndexOfPath(m_root.Path("music/abba/1.mp3"));
  ASSERT_GE(index, 0);
  ASSERT_TRUE(OnViewItem(index, ActionQueueItem));
  EXPECT_EQ(MusicPlaylist(), (std::vector<std::string>{m_root.Path("music/x.mp3"),
                                                       m_root.Path("music/abba/1.mp3")}));
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], m_root.Path("music/abba/1.mp3"));

  // The now-playing list queues nothing.
  auto* nowPlaying = new CNowPlaying();
  CGUIWindowManager::GetInstance().Add(nowPlaying);
  // The item is put straight into the listing, so the call below has a valid row and a playlist
  // still at two entries means the window declined it.
  nowPlaying->Listing().Add(std::make_shared<CFileItem>(m_root.Path("music/rock/1.mp3"), false));
  nowPlaying->OnQueueItem(0);
  EXPECT_EQ(MusicPlaylist().size(), 2u);
}

TEST_F(GUIWindowMusicNavTest, ViewActionsFollowTheirRules)
{
  ASSERT_NO_FATAL_FAILURE(Open(m_root.Path("music/abba") + "/"));
  const int index = IndexOfPath(m_root.Path("music/abba/1.mp3"));
  ASSERT_GE(index, 0);
  // Paused audio: "play" is not taken and nothing starts.
  playing = true;
  paused = true;
  // False means the window left the action untaken, so it remains open to other handlers.
  EXPECT_FALSE(OnViewItem(index, ActionPlay));
  EXPECT_TRUE(played.empty());
  playing = paused = false;
  // Deleting is refused outside the playlists folder of the library window.
  EXPECT_FALSE(OnViewItem(index, ActionDeleteItem));
  // The file is checked as well, since a false result alone would not show that nothing was
  // deleted.
  EXPECT_TRUE(fs::exists(m_root.Path("music/abba/1.mp3")));

  // Scanning an album node shows its information; a genre node is scanned.
  ASSERT_NO_FATAL_FAILURE(Open("musicdb://albums/"));
  // The action itself names no row; it applies to the one selected here.
  m_window->View().SetSelectedItem(IndexOf("Arrival"));
  EXPECT_TRUE(Act(WindowMusicLibrary, ActionScanItem));
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_TRUE(infos[0].starts_with("musicdb://albums/")) << infos[0];
  ASSERT_NO_FATAL_FAILURE(Open("musicdb://genres/"));
  const int rock = IndexOf("Rock");
  ASSERT_GE(rock, 0);
  m_window->View().SetSelectedItem(rock);
  EXPECT_TRUE(Act(WindowMusicLibrary, ActionScanItem));
  // The scan is asked for the genre node's own musicdb path, not for the folders of its songs.
  EXPECT_EQ(scans, std::vector<std::string>{m_window->Listing()[rock]->GetPath()});

  // The update button starts a scan of everything, or stops the one running.
  scans.clear();
  EXPECT_TRUE(Click(WindowMusicLibrary, 20));
  // The recorder starts no scan, so the flag is raised by hand. The same button then records
  // "stop" where the first click recorded "", the path that stands for the whole library.
  scanning = true;
  EXPECT_TRUE(Click(WindowMusicLibrary, 20));
  EXPECT_EQ(scans, (std::vector<std::string>{"", "stop"}));

  // Party mode that cannot start (no library behind it here) is refused.
  EXPECT_FALSE(Click(WindowMusicLibrary, 16));
  EXPECT_FALSE(CPartyModeManager::GetInstance().IsEnabled());
}

TEST_F(GUIWindowMusicNavTest, ScanMessagesRefreshAndTheSwitchKeepsItsWindow)
{
  ASSERT_NO_FATAL_FAILURE(Open("musicdb://albums/"));
  EXPECT_EQ(Text(*m_window, 12), "3 items");
  // The album goes straight into the database and the open window is not told. Its count changes
  // from 3 to 4 through the message sent next.
  AddAlbum("Later", "Zed", "Jazz", {"music/zed/1.mp3"});
  Send(CGUIMessage(GuiMsgScanFinished, 0, 0));
  EXPECT_EQ(Text(*m_window, 12), "4 items");

  // The entry of this window changes neither the setting nor the window.
  CSettings::Get().SetInt(CSettings::SETTING_ZEZOVOD_STARTWINDOW, WindowMusicLibrary);
  Send(CGUIMessage(GuiMsgItemSelect, WindowMusicLibrary, 5, 1));
  EXPECT_TRUE(Click(WindowMusicLibrary, 5));
  EXPECT_EQ(CSettings::Get().GetInt(CSettings::SETTING_ZEZOVOD_STARTWINDOW), WindowMusicLibrary);
  EXPECT_TRUE(m_window->IsActive());
}

TEST_F(GUIWindowMusicNavTest, RemovingASourceTakesOnlyItsOwnSongs)
{
  CFileItemList& listing = m_window->Listing();
  listing.Clear();
  // The row is built by hand and its path has no trailing slash, the form in which a bare text
  // comparison would also match music/rockabilly.
  listing.Add(std::make_shared<CFileItem>(m_root.Path("music/rock"), true));
  // RemoveSource does not return until its question is answered, so the answer has to come from
  // inside the frame loop. The hook waits until the dialog is running and has processed, then
  // presses yes.
  m_frames.onFrame = [this](int) {
    if (m_yesNo->IsDialogRunning() && m_yesNo->HasProcessed())
      Click(m_yesNo->GetID(), 11);
  };
  EXPECT_TRUE(m_window->RemoveSource(0));
  m_frames.onFrame = nullptr;
  // The rows are read from the database file itself, apart from the classes under test. Of the
  // four songs, Blue 1 alone is gone; Hound 1 in music/rockabilly stays.
  const auto rows = dbtest::Sqlite3Rows(m_root.Path("ZeZovod56.db"),
                                        "SELECT strTitle FROM song ORDER BY strTitle");
  EXPECT_EQ(rows,
            (std::vector<std::vector<std::string>>{{"Arrival 1"}, {"Arrival 2"}, {"Hound 1"}}));
}

TEST_F(GUIWindowMusicNavTest, ListingsArePreparedForMusic)
{
  // The playlists folder gets its three entries once.
  ASSERT_NO_FATAL_FAILURE(Open("special://musicplaylists/"));
  ASSERT_NO_FATAL_FAILURE(Open("special://musicplaylists/"));
  // The entries are counted because Contains() would also be true for a doubled one.
  int added = 0;
  for (int i = 0; i < m_window->Listing().Size(); ++i)
    added += m_window->Listing()[i]->GetPath() == "newplaylist://" ? 1 : 0;
  EXPECT_EQ(added, 1);
  EXPECT_TRUE(m_window->Listing().Contains("newsmartplaylist://music"));

  // Library art on an album node.
  CMusicDatabase db;
  ASSERT_TRUE(db.Open());
  const int album = db.GetAlbumByName("Arrival");
  db.SetArtForItem(album, "album", "thumb", "http://127.0.0.1/arrival.jpg");
  db.Close();
  ASSERT_NO_FATAL_FAILURE(Open("musicdb://albums/" + std::to_string(album) + "/"));
  // Art stored as "thumb" of an "album" appears on the listing under the joined name album.thumb.
  EXPECT_EQ(m_window->Listing().GetArt("album.thumb"), "http://127.0.0.1/arrival.jpg");

  // The skip leaves the test at this point; the checks above have already run, and a failure in
  // them still counts.
  if (!testsupport::HaveTool("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is not installed";
  // A FLAC file whose tag embeds a cue sheet of three tracks: three items.
  const std::string image = m_root.Path("music/image/image.flac");
  fs::create_directories(fs::path(image).parent_path());
  // Six seconds of sound leave room for the three tracks, which begin at 0, 2 and 4 seconds.
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=330:duration=6", "-ac", "1", image}));
  const std::string script = m_root.Path("cue.py");
  // Two levels of escaping meet here: \n ends a line of the Python script, while \\n reaches
  // Python as an escape inside the cue sheet's text.
  std::ofstream(script) << "import sys\nfrom mutagen.flac import FLAC\nf = FLAC(sys.argv[1])\n"
                           "f['title'] = 'Image'\n"
                           "f['cuesheet'] = 'FILE \"image.flac\" WAVE\\n"
                           "  TRACK 01 AUDIO\\n    TITLE \"One\"\\n    INDEX 01 00:00:00\\n"
                           "  TRACK 02 AUDIO\\n    TITLE \"Two\"\\n    INDEX 01 00:02:00\\n"
                           "  TRACK 03 AUDIO\\n    TITLE \"Three\"\\n    INDEX 01 00:04:00\\n'\n"
                           "f.save()\n";
  // A Python without the mutagen module makes the script exit with an error, which fails the test
  // instead of skipping it.
  ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/python3", script, image}));
  ASSERT_NO_FATAL_FAILURE(Open(m_root.Path("music/image") + "/"));
  int tracks = 0;
  for (int i = 0; i < m_window->Listing().Size(); ++i)
    tracks += m_window->Listing()[i]->GetPath() == image ? 1 : 0;
  // The three items share the image's path. A fourth would mean that the whole file was listed
  // beside its tracks.
  EXPECT_EQ(tracks, 3);
}

TEST_F(GUIWindowMusicNavTest, ContentAndMusicVideoEntriesFollowTheNodeAndTheVideoLibrary)
{
  // One video, for one song of one artist, lets the cases tell apart an artist with videos, a song
  // with its own video, and neither.
  ASSERT_NO_FATAL_FAILURE(AddMusicVideo("Arrival 1", "ABBA", "Arrival"));
  // An artist is read for all its albums only by a scraper that reads artists.
  testsupport::CScopedServices<MusicScraperServices> scrapers(*GetServices<MusicScraperServices>());
  bool artistScraper = false;
  scrapers.Update([&artistScraper](MusicScraperServices& s) {
    // The lambda reads the flag by reference, so each case switches the scraper on or off without
    // another update. For other types than artists the answer stays null, whatever the flag says.
    s.defaultScraper = [&artistScraper](int type) -> ADDON::ScraperPtr {
      if (!artistScraper || type != ADDON::ADDON_SCRAPER_ARTISTS)
        return nullptr;
      return std::make_shared<ADDON::CScraper>(ADDON::AddonProps(
          "metadata.artists.test", ADDON::ADDON_SCRAPER_ARTISTS, "1.0.0", "1.0.0"));
    };
  });
  // The label each entry is offered with, 0 when it is not offered.
  struct Case
  {
    std::string folder;
    std::string item;
    bool artistScraper;
    int setContent; // 58
    int infoAll; // 49
    int artistVideos; // 64
    int playVideo; // 66
  };
  // Overview rows are named by path and the others by label, which Find() tries in that order. The
  // two Band rows differ in the scraper flag alone, and that turns the entry for all information
  // from 0 to 21884.
  const Case cases[] = {
      // Overview entries: content for album and artist lists only, never
      // information for all.
      {"musicdb://", "musicdb://albums/", false, 20195, 0, 0, 0},
      {"musicdb://", "musicdb://artists/", false, 20195, 0, 0, 0},
      {"musicdb://", "musicdb://genres/", false, 0, 0, 0, 0},
      {"musicdb://", "musicdb://songs/", false, 0, 0, 0, 0},
      {"musicdb://genres/", "Rock", false, 20195, 0, 0, 0},
      {"musicdb://artists/", "Band", false, 20195, 0, 0, 0},
      {"musicdb://artists/", "Band", true, 20195, 21884, 0, 0},
      {"musicdb://albums/", "Blue", false, 20195, 20059, 0, 0},
      // An album's tag carries its artists' text: the artist's videos.
      {"musicdb://albums/", "Arrival", false, 20195, 20059, 20400, 0},
      {AlbumFolder("Arrival"), "Arrival 1", false, 0, 0, 20400, 20401},
      // The artist has a video, this title has none.
      {AlbumFolder("Arrival"), "Arrival 2", false, 0, 0, 20400, 0},
      {AlbumFolder("Blue"), "Blue 1", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    // Set before the folder is opened and the menu built, so both see this case's scraper.
    artistScraper = c.artistScraper;
    ASSERT_NO_FATAL_FAILURE(Open(c.folder));
    const int index = Find(c.item);
    ASSERT_GE(index, 0) << c.folder << " " << c.item;
    EXPECT_EQ(Label(index, 58), c.setContent) << c.folder << " " << c.item;
    EXPECT_EQ(Label(index, 49), c.infoAll) << c.folder << " " << c.item;
    EXPECT_EQ(Label(index, 64), c.artistVideos) << c.folder << " " << c.item;
    EXPECT_EQ(Label(index, 66), c.playVideo) << c.folder << " " << c.item;
  }
}

TEST_F(GUIWindowMusicNavTest, MusicVideoLinksOpenTheArtistsVideosAndPlayTheSongsOwn)
{
  ASSERT_NO_FATAL_FAILURE(AddMusicVideo("Arrival 1", "ABBA", "Arrival"));
  // The play request travels through the messenger. Without the player as receiver, and without
  // the ProcessMessages call that delivers it, played would stay empty.
  MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&PLAYLIST::CPlayListPlayer::GetInstance());
  ASSERT_NO_FATAL_FAILURE(Open(AlbumFolder("Arrival")));
  const int song = IndexOf("Arrival 1");
  ASSERT_GE(song, 0);

  EXPECT_TRUE(m_window->OnContextButton(song, 66));
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
  // What plays is the music video's file, not the song the menu was opened on.
  EXPECT_EQ(played, std::vector<std::string>{m_root.Path("videos/Arrival 1.mkv")});

  {
    CScopedLock lock(CGraphicContext::GetInstance());
    EXPECT_TRUE(m_window->OnContextButton(song, 64));
  }
  ASSERT_EQ(m_videoLibrary->opened.size(), 1u);
  // The fixed part of the path is compared; what follows it depends on the artist.
  EXPECT_TRUE(m_videoLibrary->opened[0].starts_with("videodb://musicvideos/artists/"))
      << m_videoLibrary->opened[0];
  EXPECT_TRUE(m_videoLibrary->IsActive());

  // A song whose music video is gone plays nothing.
  ASSERT_NO_FATAL_FAILURE(Open(AlbumFolder("Blue")));
  // The video played earlier is still recorded and would hide the result of this step.
  played.clear();
  EXPECT_FALSE(m_window->OnContextButton(IndexOf("Blue 1"), 66));
  // Messages are delivered once more, so a play request posted in spite of the false result would
  // show up in played.
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
  EXPECT_TRUE(played.empty());
}

// Follows a scraper choice from the menu to the content table and on to the fetch, which needs a
// confirmed dialog and then a yes to the question. The cases cover both answers, a cancelled
// dialog, and the different forms of path stored and fetched.
TEST_F(GUIWindowMusicNavTest, SetContentStoresTheChosenScraperAndFetchesOnYes)
{
  auto chosen = std::make_shared<ADDON::CScraper>(
      ADDON::AddonProps("metadata.music.chosen", ADDON::ADDON_SCRAPER_ALBUMS, "1.0.0", "1.0.0"));
  std::vector<int> contents;
  bool confirm = true;
  // This update adds one slot; the recorders from SetUp stay in place, and the fetch recorder is
  // needed below.
  m_music.Update([&](MusicWindowsServices& s) {
    s.showContentSettings = [&](ADDON::ScraperPtr& scraper, int content) {
      contents.push_back(content);
      // The scraper is replaced even when the dialog is about to report a cancel. The last case
      // thereby shows that the window goes by the result and not by the changed pointer.
      scraper = chosen;
      return confirm;
    };
  });
  int answer = 11;
  m_frames.onFrame = [&](int) {
    if (m_yesNo->IsDialogRunning() && m_yesNo->HasProcessed())
      Click(m_yesNo->GetID(), answer);
  };

  ASSERT_NO_FATAL_FAILURE(Open("musicdb://artists/"));
  // The path is taken from the listing because it holds an id and may carry options after a
  // question mark.
  const std::string band = m_window->Listing()[IndexOf("Band")]->GetPath();
  ASSERT_NO_FATAL_FAILURE(Open("musicdb://genres/"));
  const std::string rock = m_window->Listing()[IndexOf("Rock")]->GetPath();

  struct Case
  {
    std::string folder;
    std::string item;
    bool confirm;
    int answer;
    int content;
    std::string stored;
    std::string fetch;
  };
  // For Band the content row is expected under the path cut at its question mark, while the fetch
  // gets the full path. Without a question mark find() gives npos and substr() keeps the whole
  // text. Rock is confirmed but answered with no, so its scraper is stored and nothing is fetched.
  const Case cases[] = {
      {"musicdb://", "musicdb://albums/", true, 11, 3, "musicdb://albums/",
       "musicdb://albums/ refresh albums"},
      // An artist's albums are looked up.
      {"musicdb://artists/", "Band", true, 11, 4, band.substr(0, band.find('?')),
       band + " refresh albums"},
      {"musicdb://genres/", "Rock", true, 10, 4, rock, ""},
      {"musicdb://", "musicdb://artists/", false, 11, 4, "", ""},
  };
  for (const Case& c : cases)
  {
    contents.clear();
    fetches.clear();
    confirm = c.confirm;
    answer = c.answer;
    // Emptied for each case, so a row found afterwards was written by that case.
    dbtest::Sqlite3(m_root.Path("ZeZovod56.db"), "DELETE FROM content");
    ASSERT_NO_FATAL_FAILURE(Open(c.folder));
    const int index = Find(c.item);
    ASSERT_GE(index, 0) << c.item;
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      EXPECT_TRUE(m_window->OnContextButton(index, 58));
    }
    EXPECT_EQ(contents, std::vector<int>{c.content}) << c.item;
    const auto rows = dbtest::Sqlite3Rows(m_root.Path("ZeZovod56.db"),
                                          "SELECT strPath, strScraperPath FROM content");
    // A cancelled dialog must leave the table empty; a confirmed one must leave exactly one row,
    // with the chosen scraper's id.
    if (c.stored.empty())
    {
      EXPECT_TRUE(rows.empty()) << c.item;
    }
    else
    {
      EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{c.stored, "metadata.music.chosen"}}))
          << c.item;
    }
    // A case without a fetch is compared with an empty list, so an unexpected request fails too.
    EXPECT_EQ(fetches,
              c.fetch.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.fetch})
        << c.item;
  }
  // The hook refers to the local variable answer, which ends with the test, so it must not stay
  // installed.
  m_frames.onFrame = nullptr;

  // Nothing is fetched while a scan runs.
  scanning = true;
  fetches.clear();
  ASSERT_NO_FATAL_FAILURE(Open("musicdb://"));
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // The menu does not offer button 49 on this overview entry, so the handler is called directly.
    // It reports the button as handled although the running scan keeps it from fetching.
    EXPECT_TRUE(m_window->OnContextButton(Find("musicdb://albums/"), 49));
  }
  EXPECT_TRUE(fetches.empty());
}

} // namespace
