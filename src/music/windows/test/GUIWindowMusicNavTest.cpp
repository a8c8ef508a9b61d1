// The music library window over a library written by the music database's
// own writers and browsed through its musicdb:// folders, with the
// program's wiring of the windows, the music library and its view states;
// the player, the scanner and the information dialogs are scripted.
#include "music/windows/GUIWindowMusicNav.h"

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
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseDirectory.h"
#include "music/database/MusicDatabaseWiring.h"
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
#include "video/database/VideoDatabaseWiring.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

class CMusicNavAccess : public CGUIWindowMusicNav
{
public:
  using CGUIWindowMusicNav::GetStartFolder;
  using CGUIWindowMusicNav::OnQueueItem;
  using CGUIWindowMusicNav::Update;

  CFileItemList& Listing() { return *m_vecItems; }
  CGUIViewControl& View() { return m_viewControl; }
  void Queue(const std::shared_ptr<CFileItem>& item, CFileItemList& queued)
  {
    AddItemToPlayList(item, queued);
  }
  bool RemoveSource(int item) { return OnRemoveSource(item); }
};

// A music window that is the now-playing list.
class CNowPlaying : public CGUIWindowMusicBase
{
public:
  CNowPlaying() : CGUIWindowMusicBase(WindowMusicPlaylist, "ZeZovodNav.xml") {}
  using CGUIWindowMusicBase::OnQueueItem;
  CFileItemList& Listing() { return *m_vecItems; }
};

class GUIWindowMusicNavTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(musicwindowstest::UseTestProfile(
        m_root, {"vrin/system", "master/Database", "master/playlists/music", "profile", "home",
                 "temp", "music"}));
    musicwindowstest::WireMusicLibraryWindows();
    XFILE::CMusicDatabaseDirectory::Register();
    CDatabaseManager::GetInstance().Initialize(false);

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
    WriteWindow("DialogYesNo.xml", R"(<defaultcontrol>10</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="textbox" id="9"><width>400</width><height>200</height></control>
        <control type="button" id="10"><width>200</width><height>40</height></control>
        <control type="button" id="11"><width>200</width><height>40</height></control>
      </controls>)");

    m_strings.Update([](LocalizedStringServices& s) {
      s.getLocalizedString = [](uint32_t id) -> std::string {
        return id == 127 ? "items" : "#" + std::to_string(id);
      };
    });
    m_playback.Update([this](PlaylistPlayerServices& s) {
      s.playFile = [this](const CFileItem& item, bool) {
        played.push_back(item.GetPath());
        return 1;
      };
      s.isPlaying = [this] { return playing; };
      s.isPaused = [this] { return paused; };
      s.hasAudio = [this] { return playing; };
    });
    m_music.Update([this](MusicWindowsServices& s) {
      s.isMusicScanning = [this] { return scanning; };
      s.startMusicScan = [this](const std::string& path, bool, int) { scans.push_back(path); };
      s.stopMusicScan = [this] { scans.push_back("stop"); };
      s.showInfo = [this](const CFileItem& item) { infos.push_back(item.GetPath()); };
    });

    AddAlbum("Arrival", "ABBA", "Pop", {"music/abba/1.mp3", "music/abba/2.mp3"});
    AddAlbum("Blue", "Band", "Rock", {"music/rock/1.mp3"});
    AddAlbum("Hound", "Elvis", "Rock", {"music/rockabilly/1.mp3"});

    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_window = new CMusicNavAccess());
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
    manager.Add(m_yesNo = new CGUIDialogYesNo());
    manager.ActivateWindow(WindowHome);
  }

  void TearDown() override
  {
    PLAYLIST::CPlayListPlayer::GetInstance().Clear();
    PLAYLIST::CPlayListPlayer::GetInstance().Reset();
    PLAYLIST::CPlayListPlayer::GetInstance().SetCurrentPlaylist(PLAYLIST::PlaylistNone);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DeInitialize();
    manager.DestroyWindows();
    CDatabaseManager::GetInstance().Deinitialize();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    DialogTest::TearDown();
  }

  std::string MakeFile(const std::string& relative)
  {
    const std::string path = m_root.Path(relative);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "music";
    return path;
  }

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
      song.iTrack = track++;
      song.artistCredits = album.artistCredits;
      song.genre = {genre};
      album.songs.push_back(song);
    }
    EXPECT_TRUE(db.AddAlbum(album));
    db.Close();
    return album.idAlbum;
  }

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

  int IndexOf(const std::string& label)
  {
    for (int i = 0; i < m_window->Listing().Size(); ++i)
    {
      if (m_window->Listing()[i]->GetLabel().find(label) != std::string::npos)
        return i;
    }
    return -1;
  }
  int IndexOfPath(const std::string& path)
  {
    for (int i = 0; i < m_window->Listing().Size(); ++i)
    {
      if (m_window->Listing()[i]->GetPath() == path)
        return i;
    }
    return -1;
  }

  bool Send(CGUIMessage message)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    return m_window->OnMessage(message);
  }

  bool OnViewItem(int index, int action)
  {
    m_window->View().SetSelectedItem(index);
    return Send(CGUIMessage(GuiMsgClicked, 50, WindowMusicLibrary, action));
  }

  std::vector<std::string> MusicPlaylist() const
  {
    std::vector<std::string> paths;
    const PLAYLIST::CPlayList& list = PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(
        PLAYLIST::PlaylistMusic);
    for (int i = 0; i < list.size(); ++i)
      paths.push_back(list[i]->GetPath());
    return paths;
  }

  testsupport::CTempFolder m_root{"pemtar-musicwindows"};
  dbtest::CScopedDatabaseFolder m_databases{m_root};
  testsupport::CScopedServices<LocalizedStringServices> m_strings;
  testsupport::CScopedServices<PlaylistPlayerServices> m_playback;
  testsupport::CScopedServices<MusicWindowsServices> m_music;
  CMusicNavAccess* m_window = nullptr;
  CGUIDialogYesNo* m_yesNo = nullptr;
  std::vector<std::string> played;
  std::vector<std::string> scans;
  std::vector<std::string> infos;
  bool playing = false;
  bool paused = false;
  bool scanning = false;
};

TEST_F(GUIWindowMusicNavTest, QuickPathsGoBothWays)
{
  struct Case
  {
    const char* word;
    const char* path;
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
  EXPECT_EQ(Text(*m_window, 12), "2 items");
  std::string label;
  XFILE::CMusicDatabaseDirectory::BuildLabel("musicdb://genres/", label);
  EXPECT_EQ(Text(*m_window, 15), label);
}

TEST_F(GUIWindowMusicNavTest, SearchRunsOnceAfterTheLastKeystrokeAndClearingReturnsToTheRoot)
{
  ASSERT_NO_FATAL_FAILURE(Open(""));
  const auto type = [this](const std::string& text) {
    CGUIMessage typed(GuiMsgNotifyAll, 0, 0, GuiMsgSearchUpdate);
    typed.SetStringParam(text);
    Send(typed);
  };
  const auto start = std::chrono::steady_clock::now();
  type("a");
  type("ab");
  type("abb");
  ASSERT_TRUE(RunUntil([this] { return m_window->Listing().GetPath() != ""; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_EQ(m_window->Listing().GetPath(), "musicsearch://abb/");
  EXPECT_GE(IndexOf("ABBA"), 0);

  // Text that would name another path is searched for as it is.
  type("a/b?c#%");
  ASSERT_TRUE(RunUntil([this] { return m_window->Listing().GetPath() != "musicsearch://abb/"; }));
  EXPECT_EQ(m_window->Listing().GetPath(), "musicsearch://a%2fb%3fc%23%25/");

  // Back at the root the search entry shows while a text is kept; clearing
  // it lists the root again, without the entry.
  ASSERT_NO_FATAL_FAILURE(Open(""));
  EXPECT_TRUE(m_window->Listing().Contains("musicsearch://"));
  type("");
  ASSERT_TRUE(RunUntil([this] { return !m_window->Listing().Contains("musicsearch://"); }));
  EXPECT_EQ(m_window->Listing().GetPath(), "");
}

TEST_F(GUIWindowMusicNavTest, QueueingAddsEachTrackOnceAndStopsAtLoops)
{
  const std::string file = MakeFile("music/cue/image.flac");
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
  fs::create_directory_symlink(".", m_root.Path("music/loop/again"));
  CFileItemList fromFolder;
  m_window->Queue(std::make_shared<CFileItem>(m_root.Path("music/loop") + "/", true), fromFolder);
  ASSERT_EQ(fromFolder.Size(), 1);
  EXPECT_EQ(fromFolder[0]->GetPath(), m_root.Path("music/loop/l.mp3"));
}

TEST_F(GUIWindowMusicNavTest, QueueingWhileIdleStartsAtTheFirstNewItem)
{
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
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
  EXPECT_FALSE(OnViewItem(index, ActionPlay));
  EXPECT_TRUE(played.empty());
  playing = paused = false;
  // Deleting is refused outside the playlists folder of the library window.
  EXPECT_FALSE(OnViewItem(index, ActionDeleteItem));
  EXPECT_TRUE(fs::exists(m_root.Path("music/abba/1.mp3")));

  // Scanning an album node shows its information; a genre node is scanned.
  ASSERT_NO_FATAL_FAILURE(Open("musicdb://albums/"));
  m_window->View().SetSelectedItem(IndexOf("Arrival"));
  EXPECT_TRUE(Act(WindowMusicLibrary, ActionScanItem));
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_TRUE(infos[0].starts_with("musicdb://albums/")) << infos[0];
  ASSERT_NO_FATAL_FAILURE(Open("musicdb://genres/"));
  const int rock = IndexOf("Rock");
  ASSERT_GE(rock, 0);
  m_window->View().SetSelectedItem(rock);
  EXPECT_TRUE(Act(WindowMusicLibrary, ActionScanItem));
  EXPECT_EQ(scans, std::vector<std::string>{m_window->Listing()[rock]->GetPath()});

  // The update button starts a scan of everything, or stops the one running.
  scans.clear();
  EXPECT_TRUE(Click(WindowMusicLibrary, 20));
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
  listing.Add(std::make_shared<CFileItem>(m_root.Path("music/rock"), true));
  m_frames.onFrame = [this](int) {
    if (m_yesNo->IsDialogRunning() && m_yesNo->HasProcessed())
      Click(m_yesNo->GetID(), 11);
  };
  EXPECT_TRUE(m_window->RemoveSource(0));
  m_frames.onFrame = nullptr;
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
  EXPECT_EQ(m_window->Listing().GetArt("album.thumb"), "http://127.0.0.1/arrival.jpg");

  if (!testsupport::HaveTool("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is not installed";
  // A FLAC file whose tag embeds a cue sheet of three tracks: three items.
  const std::string image = m_root.Path("music/image/image.flac");
  fs::create_directories(fs::path(image).parent_path());
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=330:duration=6", "-ac", "1", image}));
  const std::string script = m_root.Path("cue.py");
  std::ofstream(script) << "import sys\nfrom mutagen.flac import FLAC\nf = FLAC(sys.argv[1])\n"
                           "f['title'] = 'Image'\n"
                           "f['cuesheet'] = 'FILE \"image.flac\" WAVE\\n"
                           "  TRACK 01 AUDIO\\n    TITLE \"One\"\\n    INDEX 01 00:00:00\\n"
                           "  TRACK 02 AUDIO\\n    TITLE \"Two\"\\n    INDEX 01 00:02:00\\n"
                           "  TRACK 03 AUDIO\\n    TITLE \"Three\"\\n    INDEX 01 00:04:00\\n'\n"
                           "f.save()\n";
  ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/python3", script, image}));
  ASSERT_NO_FATAL_FAILURE(Open(m_root.Path("music/image") + "/"));
  int tracks = 0;
  for (int i = 0; i < m_window->Listing().Size(); ++i)
    tracks += m_window->Listing()[i]->GetPath() == image ? 1 : 0;
  EXPECT_EQ(tracks, 3);
}

} // namespace
