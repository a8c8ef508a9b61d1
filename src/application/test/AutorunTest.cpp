// The disc autorun over disc images in the stand-in drive (genisoimage,
// dvdauthor, BIN/CUE) and over folder trees, through the program's wiring:
// what it queues is read back from the playlist player and from the player
// the application opens.

#include "application/Autorun.h"

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"
#include "application/AutorunServices.h"
#include "application/PlayerBuiltins.h"
#include "application/SaveFileStateQueue.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DialogHelper.h"
#include "application/lib/MessengerServices.h"
#include "application/test/AppPlaybackServices.h"
#include "commands/Builtins.h"
#include "core/LocalizedStringServices.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryServices.h"
#include "filesystem/protocols/OpticalDriveServices.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "platform/win32/MediaManager.h"
#include "platform/win32/MediaManagerServices.h"
#include "player/selection/PlayerCoreFactory.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "profiles/ProfilesManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/BareWindow.h"
#include "testsupport/DiscImages.h"
#include "testsupport/DiscInDrive.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedPlayer.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "video/Bookmark.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using MEDIA_DETECT::CAutorun;
using namespace MIVO::MESSAGING;

namespace
{

// Every file any player of the test opened, in order.
class CRecordingPlayer : public testsupport::CScriptedPlayer
{
public:
  // The list is borrowed from the fixture, so paths from several players end up in one sequence,
  // while startOffset and tagPath start afresh with each player.
  CRecordingPlayer(IPlayerCallback& callback, std::vector<std::string>& opened)
      : CScriptedPlayer(callback), m_opened(opened)
  {}
  bool OpenFile(const CFileItem& file, const CPlayerStartOptions& options) override
  {
    // Noted before the base class is asked, so a file counts as opened even if the scripted player
    // then reports a failure.
    m_opened.push_back(file.GetPath());
    startOffset = file.m_startOffset;
    const CVideoInfoTag* tag = file.GetVideoInfoTag();
    tagPath = tag != nullptr ? tag->m_strFileNameAndPath : "";
    return CScriptedPlayer::OpenFile(file, options);
  }

  // Of the last file opened.
  int startOffset = 0;
  // Empty when the last file carried no video tag; the resume test expects the disc's id here.
  std::string tagPath;

private:
  // A reference, so the vector has to stay alive while files can still be opened; TearDown closes
  // the player before the fixture's members are destroyed.
  std::vector<std::string>& m_opened;
};

// Counts the playlist-changed messages the windows hear.
class CPlaylistChanges : public IMsgTargetCallback
{
public:
  // Returns false for every message: the listener only counts and does not claim a message as
  // handled.
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() == GuiMsgPlaylistChanged)
      ++count;
    return false;
  }
  // Shared by all tests through the one listener, so SetUp sets it back to 0.
  int count = 0;
};

// The path is relative to the tree's root, with forward slashes. The default size of 1 fits the
// single "x" that Tree writes, so an entry such as {"BDMV/index.bdmv"} needs no size.
struct TreeFile
{
  std::string path;
  int64_t size = 1;
};

// Most tests build a folder tree or an image, put it in the drive, start the autorun through
// Insert or a direct CAutorun call, and then compare Playlist() with what was queued and m_opened
// with what was really opened. The two can differ: a file may be opened without passing through a
// playlist.
class AutorunTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
    CPlayerBuiltins::Register();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal failure here makes gtest skip the test body, though TearDown still runs.
    ASSERT_TRUE(m_folder.IsValid());
    CAdvancedSettings::GetInstance().Initialize();
    // The lambda reads m_playerHasAudio at the moment a player is made, so a test has to set the
    // flag before it starts playback. m_player then holds the newest player, whose startOffset and
    // tagPath can be checked.
    m_playback.Start([this](IPlayerCallback& callback) {
      m_player = std::make_shared<CRecordingPlayer>(callback, m_opened);
      m_player->audio = m_playerHasAudio;
      m_player->video = !m_playerHasAudio;
      return m_player;
    });
    CAppMessenger::Get().RegisterReceiver(&CGUIWindowManager::GetInstance());
    // The window manager keeps its listeners for good: one for the binary.
    static CPlaylistChanges* changes = [] {
      // Static storage keeps the registered pointer valid after the fixture is gone. The
      // initialiser runs in the first SetUp only; a listener added for each test would count one
      // message several times.
      static CPlaylistChanges listener;
      CGUIWindowManager::GetInstance().AddMsgTarget(&listener);
      return &listener;
    }();
    m_changes = changes;
    m_changes->count = 0;
    // The playlist player is a singleton, so entries left by an earlier test would show up in
    // Playlist().
    Queue().Clear();
    Queue().SetCurrentPlaylist(PLAYLIST::PlaylistNone);
    CProfilesManager& profiles = CProfilesManager::GetInstance();
    profiles.Clear();
    // The audio CD test adds a second profile and selects it as number 1, which relies on this one
    // being alone in the list until then.
    profiles.AddProfile(CProfile("special://masterprofile/", "Master", 0));
    CApplication::GetInstance();
  }

  // The order matters: playback stops first, then the wait lets any file state still queued be
  // saved, and only after that do the player, the windows and the settings go.
  void TearDown() override
  {
    App().StopPlaying();
    CSaveFileStateQueue::GetInstance().WaitUntilIdle();
    App().GetAppPlayer().ClosePlayer();
    // The history goes before the windows do, so that it does not keep ids of deleted windows.
    if (!m_addedWindows.empty())
      CGUIWindowManager::GetInstance().ClearWindowHistory();
    for (int id : m_addedWindows)
      CGUIWindowManager::GetInstance().Delete(id);
    Queue().Clear();
    Queue().SetCurrentPlaylist(PLAYLIST::PlaylistNone);
    CProfilesManager::GetInstance().Clear();
    apptest::CAppPlaybackServices::ForgetPlaybackMessages();
    LoadedSettingsTest::TearDown();
  }

  static CApplication& App() { return CApplication::GetInstance(); }
  static PLAYLIST::CPlayListPlayer& Queue() { return PLAYLIST::CPlayListPlayer::GetInstance(); }

  // Copies the paths in playlist order, so that a whole queue can be compared with a vector in one
  // check, which covers content, order and length together.
  static std::vector<std::string> Playlist(int id)
  {
    std::vector<std::string> paths;
    const PLAYLIST::CPlayList& list = Queue().GetPlaylist(id);
    for (int i = 0; i < list.size(); ++i)
      paths.push_back(list[i]->GetPath());
    return paths;
  }

  // A folder tree of (sparse) files under name/.
  std::string Tree(const std::string& name, const std::vector<TreeFile>& files) const
  {
    const fs::path root = m_folder / name;
    fs::create_directories(root);
    for (const TreeFile& file : files)
    {
      const fs::path path = root / file.path;
      // Made for each file, since a path such as "extras/trailer.mkv" brings a subfolder of its
      // own.
      fs::create_directories(path.parent_path());
      m_folder.Write(name + "/" + file.path, "x");
      // Growing the file sets its length without writing data, so a 4000 MB entry costs hardly any
      // disk space where the file system supports holes. With size 1 the file keeps its "x".
      fs::resize_file(path, static_cast<uintmax_t>(file.size));
    }
    // The trailing slash lets callers append a relative path directly, as in root +
    // "HVDVD_TS/FEATURE.EVO".
    return root.string() + "/";
  }

  // An ISO 9660 image (with Joliet names) of a folder tree.
  std::string Iso(const std::string& name, const std::string& label, const std::string& root) const
  {
    const std::string iso = m_folder.Path(name + ".iso");
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so do
    // not compile in a function that returns a string. A failed tool is reported and the test goes
    // on.
    EXPECT_EQ(
        0, testsupport::RunTool({"genisoimage", "-quiet", "-J", "-R", "-V", label, "-o", iso, root},
                                "", "", true));
    return iso;
  }

  // A one-second PAL DVD authored by dvdauthor, as a DVD-Video image.
  std::string DvdImage(const std::string& label) const
  {
    const std::string mpeg = m_folder.Path("title.mpg");
    const std::string dvd = m_folder.Path("dvd");
    // The silent sound source has no end of its own, so "-t 1" is what bounds the output.
    EXPECT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                       "color=size=720x576:rate=25:duration=1", "-f", "lavfi", "-i",
                                       "anullsrc=r=48000:cl=stereo", "-t", "1", "-target",
                                       "pal-dvd", mpeg}));
    // Tells dvdauthor the video standard, which its command lines below do not give. The variable
    // stays set for the rest of the test process.
    setenv("VIDEO_FORMAT", "PAL", 1);
    // Two runs in this order: the first turns the MPEG into a title set, the second (-T) writes
    // the disc's table of contents, VIDEO_TS.IFO, from the title sets already in the folder. That
    // file is what the DVD tests expect to be queued.
    EXPECT_EQ(0, testsupport::RunTool({"dvdauthor", "-o", dvd, "-t", mpeg}, "", "", true));
    EXPECT_EQ(0, testsupport::RunTool({"dvdauthor", "-o", dvd, "-T"}, "", "", true));
    const std::string iso = m_folder.Path("dvd.iso");
    EXPECT_EQ(
        0, testsupport::RunTool(
               {"genisoimage", "-quiet", "-dvd-video", "-V", label, "-o", iso, dvd}, "", "", true));
    return iso;
  }

  // The media manager's autorun of a newly added source, from a worker, as
  // the disc detection reports it; then the main loop's messenger pass.
  void Insert(const std::string& drivePath)
  {
    // The worker is joined before the messages are processed, so the autorun may post work to this
    // thread but must not wait for its answer: that would never return. Once Insert is back,
    // whatever was posted has been handled and a test can check the results at once, even the
    // absence of any.
    std::thread worker(
        [drivePath] { GetServices<MediaManagerServices>()->autorunPath(drivePath); });
    worker.join();
    CAppMessenger::Get().ProcessMessages();
  }

  // A window of that id for the test, unless one exists.
  void AddWindow(int id)
  {
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    if (windows.GetWindow(id) != nullptr)
      return;
    // The window manager keeps the raw pointer. Only ids added here are remembered, so TearDown
    // deletes these windows and leaves those that already existed.
    windows.Add(new testsupport::CBareWindow(id, ""));
    m_addedWindows.push_back(id);
  }

  // As the audio CD test shows, 1 plays the tracks and 2 calls the ripper. The second argument
  // switches the autorun of video discs, which includes data discs with video files.
  void SetAutoActions(int audioCd, bool dvds)
  {
    CSettings::Get().SetInt(CSettings::SETTING_AUDIOCDS_AUTOACTION, audioCd);
    CSettings::Get().SetBool(CSettings::SETTING_DVDS_AUTORUN, dvds);
  }

  // Declared first and therefore destroyed last, so the files outlast the player and the playback
  // services below.
  testsupport::CTempFolder m_folder{"pemtar-autorun"};
  apptest::CAppPlaybackServices m_playback;
  // Null until the first playback creates a player.
  std::shared_ptr<CRecordingPlayer> m_player;
  std::vector<std::string> m_opened;
  bool m_playerHasAudio = false;
  CPlaylistChanges* m_changes = nullptr;
  std::vector<int> m_addedWindows;
};

TEST_F(AutorunTest, InsertedVideoDiscsPlayTheirLayoutThroughTheVideoPlaylist)
{
  struct Case
  {
    const char* name;
    std::vector<TreeFile> files;
    std::vector<std::string> queued;
  };
  // The files are listed out of order on purpose: the VCD's AVSEQ02 is given before AVSEQ01 and
  // must come out after it, and notes.txt must not be queued at all.
  const Case cases[] = {
      {"bluray", {{"BDMV/index.bdmv"}, {"BDMV/STREAM/00000.m2ts"}}, {"iso9660://BDMV/index.bdmv"}},
      {"vcd",
       {{"MPEGAV/AVSEQ02.DAT"}, {"MPEGAV/AVSEQ01.DAT"}, {"MPEGAV/notes.txt"}},
       {"iso9660://MPEGAV/AVSEQ01.DAT", "iso9660://MPEGAV/AVSEQ02.DAT"}},
      {"svcd",
       {{"MPEG2/AVSEQ02.MPG"}, {"MPEG2/AVSEQ01.MPG"}},
       {"iso9660://MPEG2/AVSEQ01.MPG", "iso9660://MPEG2/AVSEQ02.MPG"}},
  };
  SetAutoActions(0, true);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Only the record of opened files is cleared here, not the playlist. The full comparison below
    // thus also fails if the Blu-ray's entry still stood before the VCD's two.
    m_opened.clear();
    testsupport::CDiscInDrive disc(Iso(c.name, "LABEL", Tree(c.name, c.files)));
    Insert(CMediaManager::GetInstance().GetDiscPath());
    EXPECT_EQ(Playlist(PLAYLIST::PlaylistVideo), c.queued);
    EXPECT_EQ(Queue().GetCurrentPlaylist(), PLAYLIST::PlaylistVideo);
    // Fatal, because front() on an empty vector is undefined. Only the first entry is compared, so
    // later opens from the same queue do not matter.
    ASSERT_FALSE(m_opened.empty());
    EXPECT_EQ(m_opened.front(), c.queued.front());
    // The next disc would not start while this one still plays, as a later test checks.
    App().StopPlaying();
  }
}

TEST_F(AutorunTest, AnAuthoredDvdPlaysItsVideoTsIfoLabelledWithTheDisc)
{
  testsupport::CDiscInDrive disc(DvdImage("HOLIDAY"));
  SetAutoActions(0, true);
  Insert(CMediaManager::GetInstance().GetDiscPath());
  // Fatal, because the next line reads entry 0. The label expected there is the volume label given
  // to genisoimage, not the file's name.
  ASSERT_EQ(Playlist(PLAYLIST::PlaylistVideo),
            std::vector<std::string>{"iso9660://VIDEO_TS/VIDEO_TS.IFO"});
  EXPECT_EQ(Queue().GetPlaylist(PLAYLIST::PlaylistVideo)[0]->GetLabel(), "HOLIDAY");
  EXPECT_EQ(m_opened, std::vector<std::string>{"iso9660://VIDEO_TS/VIDEO_TS.IFO"});
}

TEST_F(AutorunTest, NothingAutorunsWhilePlayingUnderADialogOrAtTheLogin)
{
  // One disc stays in the drive throughout. Each blocked Insert must open nothing, and the last
  // one, with every obstacle gone, must play; without it the empty results could just as well come
  // from a disc that never starts.
  testsupport::CDiscInDrive disc(DvdImage("BUSY"));
  SetAutoActions(0, true);
  const std::string drive = CMediaManager::GetInstance().GetDiscPath();
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();

  for (bool audio : {false, true})
  {
    SCOPED_TRACE(audio ? "audio plays" : "video plays");
    // Set before PlayFile, since the factory reads it when it makes the player.
    m_playerHasAudio = audio;
    ASSERT_EQ(1, App().PlayFile(CFileItem(m_folder.Path(audio ? "song.mp3" : "film.mkv"), false)));
    // Starting the song or film has itself been recorded; from here on only the disc could add an
    // entry.
    m_opened.clear();
    Insert(drive);
    EXPECT_TRUE(m_opened.empty());
    App().StopPlaying();
    App().GetAppPlayer().ClosePlayer();
  }
  m_playerHasAudio = false;

  {
    SCOPED_TRACE("a modal dialog");
    // The dialog lives on the stack and is registered by pointer, so it has to be removed before
    // this block ends.
    CGUIDialog dialog(WindowDialogOk, "", DialogModalityType::BLOCKING_MODAL);
    windows.RegisterDialog(&dialog);
    Insert(drive);
    windows.RemoveDialog(WindowDialogOk);
    EXPECT_TRUE(m_opened.empty());
  }
  {
    SCOPED_TRACE("the login screen");
    AddWindow(WindowLoginScreen);
    AddWindow(WindowHome);
    windows.ActivateWindow(WindowLoginScreen);
    // Without the login window really active, the empty result below would prove nothing.
    ASSERT_EQ(windows.GetActiveWindow(), WindowLoginScreen);
    Insert(drive);
    EXPECT_TRUE(m_opened.empty());
    // Leaves the login screen for the final Insert, which is why a home window was added as well.
    windows.ActivateWindow(WindowHome);
  }
  Insert(drive);
  EXPECT_EQ(m_opened, std::vector<std::string>{"iso9660://VIDEO_TS/VIDEO_TS.IFO"});
}

// The recogniser's rules over folder trees: here names keep their case, and
// the HD DVD files can be sparse.
TEST_F(AutorunTest, FolderLayoutsPickTheirFilesInTheirOrder)
{
  constexpr int64_t MB = 1000 * 1000;
  struct Case
  {
    const char* name;
    std::vector<TreeFile> files;
    std::vector<std::string> queued;
  };
  // The first HD DVD case shows the order: B (3000 MB) and D (4000 MB) lead by name although D is
  // larger, then C (2000 MB) and A (500 MB) follow with the larger one first, and the IFO is left
  // out. With files of 1 to 3 MB the order is simply A, B, C. The tree with only music gives an
  // empty video queue and a false result.
  const Case cases[] = {
      {"lowercase dvd",
       {{"VIDEO_TS/video_ts.ifo"}, {"VIDEO_TS/vts_01_1.vob"}},
       {"VIDEO_TS/video_ts.ifo"}},
      {"hd dvd",
       {{"HVDVD_TS/A.EVO", 500 * MB},
        {"HVDVD_TS/B.EVO", 3000 * MB},
        {"HVDVD_TS/C.EVO", 2000 * MB},
        {"HVDVD_TS/D.EVO", 4000 * MB},
        {"HVDVD_TS/HVA00001.IFO"}},
       {"HVDVD_TS/B.EVO", "HVDVD_TS/D.EVO", "HVDVD_TS/C.EVO", "HVDVD_TS/A.EVO"}},
      {"hd dvd, all small",
       {{"HVDVD_TS/B.EVO", 2 * MB}, {"HVDVD_TS/A.EVO", 1 * MB}, {"HVDVD_TS/C.EVO", 3 * MB}},
       {"HVDVD_TS/A.EVO", "HVDVD_TS/B.EVO", "HVDVD_TS/C.EVO"}},
      {"music only", {{"Music/b.mp3"}, {"Music/a.mp3"}}, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The music case expects an empty playlist, so the entries of the case before must be gone.
    Queue().Clear();
    const std::string root = Tree(c.name, c.files);
    int added = 0;
    const bool played = CAutorun::RunDisc(root, added, true, true, true);
    std::vector<std::string> expected;
    for (const std::string& file : c.queued)
      expected.push_back(root + file);
    EXPECT_EQ(Playlist(PLAYLIST::PlaylistVideo), expected);
    EXPECT_EQ(played, !expected.empty());
  }
}

TEST_F(AutorunTest, AnHdDvdPlaylistGoesToAnExternalPlayerOnlyWhenARuleNamesOne)
{
  // The feature's size is computed as an int: 2,000,000,000 still fits below 2,147,483,647. A
  // larger size needs a 64-bit factor, like MB in the test above.
  const std::string root = Tree("hddvd", {{"ADV_OBJ/VPLST000.XPL"},
                                          {"ADV_OBJ/VPLST001.XPL"},
                                          {"HVDVD_TS/FEATURE.EVO", 2000 * 1000 * 1000}});
  // The rule sends files ending in xpl to a player of the external type. The file is still opened
  // through the recording player, so m_opened shows the choice: VPLST001, the higher of the two
  // numbers.
  const std::string rules = m_folder.Write("rules.xml", R"(<playercorefactory>
  <players>
    <player name="HDPlayer" type="ExternalPlayer" audio="false" video="true">
      <filename>/usr/bin/true</filename>
    </player>
  </players>
  <rules name="system rules"><rule name="xpl" filetypes="xpl" player="HDPlayer"/></rules>
</playercorefactory>)");
  CPlayerCoreFactory& players = CPlayerCoreFactory::GetInstance();

  ASSERT_TRUE(players.LoadConfiguration(rules, true));
  int added = 0;
  EXPECT_TRUE(CAutorun::RunDisc(root, added, true, true, true));
  EXPECT_EQ(m_opened, std::vector<std::string>{root + "ADV_OBJ/VPLST001.XPL"});
  EXPECT_TRUE(Playlist(PLAYLIST::PlaylistVideo).empty()) << "not through the playlist";

  App().StopPlaying();
  m_opened.clear();
  // Replaces the test's rules with those from the data folder. The same tree now ends in the
  // playlist with its EVO file, and the singleton does not carry HDPlayer into later tests.
  ASSERT_TRUE(
      players.LoadConfiguration(std::string(PEMTAR_DATA_DIR) + "/playercorefactory.xml", true));
  EXPECT_TRUE(CAutorun::RunDisc(root, added, true, true, true));
  EXPECT_EQ(Playlist(PLAYLIST::PlaylistVideo),
            std::vector<std::string>{root + "HVDVD_TS/FEATURE.EVO"});
  EXPECT_EQ(m_opened, std::vector<std::string>{root + "HVDVD_TS/FEATURE.EVO"});
}

TEST_F(AutorunTest, AudioCdsPlayFromTheFirstAddedTrackOrRip)
{
  const std::string cue = testsupport::WriteImage(m_folder, "audio",
                                                  {{true, 300, ""}, {true, 300, ""}});
  testsupport::CDiscInDrive disc(cue);
  const std::string drive = CMediaManager::GetInstance().GetDiscPath();
  // Declared before the scoped services, so the counter outlives the lambda that refers to it.
  int rips = 0;
  testsupport::CScopedServices<AutorunServices> ripper;
  ripper.Update([&rips](AutorunServices& table) { table.ripAudioCd = [&rips] { ++rips; }; });

  // Something already queued stays before the disc's tracks.
  Queue().Add(PLAYLIST::PlaylistMusic, std::make_shared<CFileItem>("/music/earlier.mp3", false));
  SetAutoActions(1, false);
  Insert(drive);
  const std::vector<std::string> music = Playlist(PLAYLIST::PlaylistMusic);
  // One earlier song plus the disc's two tracks. Playback has to begin at index 1, the first entry
  // added, and not at the head of the list.
  ASSERT_EQ(music.size(), 3u);
  EXPECT_EQ(music[0], "/music/earlier.mp3");
  EXPECT_EQ(m_opened, std::vector<std::string>{music[1]});
  EXPECT_EQ(Queue().GetCurrentPlaylist(), PLAYLIST::PlaylistMusic);
  // The count runs since SetUp: two tracks are announced by one message, and the test's own Add
  // above announces nothing.
  EXPECT_EQ(m_changes->count, 1) << "the windows hear of the new tracks";
  EXPECT_EQ(rips, 0);

  // A disc inserted during playback is ignored, so playback has to end before the next Insert can
  // show anything.
  App().StopPlaying();
  App().GetAppPlayer().ClosePlayer();
  Queue().Clear();
  m_opened.clear();
  SetAutoActions(2, false);
  Insert(drive);
  EXPECT_EQ(rips, 1);
  EXPECT_TRUE(m_opened.empty());

  // A profile that may not reach music is not offered the ripper: the disc
  // takes the play path, which with "audiocds.autoaction" at 2 queues no
  // track of its own.
  CProfile kids("special://masterprofile/profiles/kids/", "Kids", 1);
  CProfile::CLock locks;
  locks.music = true;
  kids.SetLocks(locks);
  CProfilesManager::GetInstance().AddProfile(kids);
  CProfilesManager::GetInstance().SetCurrentProfileId(1);
  SetAutoActions(2, true);
  Insert(drive);
  // The counter is not reset, so a value still at 1 means no further call.
  EXPECT_EQ(rips, 1);
  EXPECT_TRUE(m_opened.empty());
  EXPECT_TRUE(Playlist(PLAYLIST::PlaylistMusic).empty());
}

TEST_F(AutorunTest, DataDiscsFollowTheSettings)
{
  {
    SCOPED_TRACE("video files with the video autorun off");
    testsupport::CDiscInDrive disc(
        Iso("data", "DATA", Tree("data", {{"film.mkv"}, {"extras/trailer.mkv"}})));
    // Playing audio CDs is switched on here, yet the disc stays silent: its video files follow the
    // other setting. With the two values swapped below, film.mkv from the root is opened and the
    // trailer in the subfolder is not.
    SetAutoActions(1, false);
    EXPECT_FALSE(CAutorun::PlayDisc(CMediaManager::GetInstance().GetDiscPath(), false, false));
    EXPECT_TRUE(m_opened.empty());
    SetAutoActions(0, true);
    EXPECT_TRUE(CAutorun::PlayDisc(CMediaManager::GetInstance().GetDiscPath(), false, false));
    EXPECT_EQ(m_opened, std::vector<std::string>{"iso9660://film.mkv"});
    App().StopPlaying();
  }
  {
    SCOPED_TRACE("a root holding only a music folder");
    m_opened.clear();
    Queue().Clear();
    testsupport::CDiscInDrive disc(
        Iso("music", "MUSIC", Tree("music", {{"Album/02 two.mp3"}, {"Album/01 one.mp3"}})));
    SetAutoActions(1, false);
    EXPECT_TRUE(CAutorun::PlayDisc(CMediaManager::GetInstance().GetDiscPath(), false, false));
    // The inner parentheses keep the macro from splitting the braced list at its comma. Both songs
    // come from the folder below the root, sorted by name although they were written in the
    // opposite order.
    EXPECT_EQ(
        Playlist(PLAYLIST::PlaylistMusic),
        (std::vector<std::string>{"iso9660://Album/01 one.mp3", "iso9660://Album/02 two.mp3"}));
    EXPECT_EQ(m_opened, std::vector<std::string>{"iso9660://Album/01 one.mp3"});
  }
}

TEST_F(AutorunTest, PlayDiscAskResumeAsksOnlyWithABookmark)
{
  // Declared before the scoped database folder, so the directory is removed only after that object
  // is gone.
  testsupport::CTempFolder databases("pemtar-autorun-db");
  dbtest::CScopedDatabaseFolder scoped(databases);
  WireVideoDatabase(); // into the scoped table
  CDatabaseManager::GetInstance().Initialize(false);
  testsupport::CDiscInDrive disc(DvdImage("RESUMABLE"));
  const std::string id = CMediaManager::GetInstance().GetDiskUniqueId();
  ASSERT_FALSE(id.empty());

  // The window manager hands the question on only while the dialog exists.
  AddWindow(WindowDialogYesNo);
  int asked = 0;
  int answer = 0;
  // Starts from a copy of the current table, so only the yes/no question is replaced and the other
  // window manager services keep working.
  testsupport::CScopedServices<GUIWindowManagerServices> dialogs{
      GUIWindowManagerServices(*CServiceStore<GUIWindowManagerServices>::Get())};
  dialogs.Update([&](GUIWindowManagerServices& table) {
    table.showYesNoDialog = [&](void* options, int, int) {
      ++asked;
      const auto* message = static_cast<const HELPERS::DialogYesNoMessage*>(options);
      EXPECT_EQ(message->heading.asInteger(), 341);
      EXPECT_EQ(message->noLabel.asInteger(), 13404);
      EXPECT_EQ(message->yesLabel.asInteger(), 12021);
      return answer;
    };
  });

  // Without a bookmark: no question, from the start.
  ASSERT_TRUE(CAutorun::PlayDiscAskResume());
  EXPECT_EQ(asked, 0);
  // The fatal check guards the reads through m_player here and in the loop below.
  ASSERT_NE(m_player, nullptr);
  EXPECT_EQ(m_player->startOffset, 0);
  App().StopPlaying();

  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    CBookmark bookmark;
    bookmark.timeInSeconds = 42;
    bookmark.totalTimeInSeconds = 120;
    db.AddBookMarkToFile(id, bookmark, CBookmark::RESUME);
    db.Close();
  }
  ASSERT_TRUE(CAutorun::CanResumePlayDVD(""));
  struct Case
  {
    const char* name;
    int answer; // the dialog's: 1 yes, 0 no, -1 cancelled
    int startOffset;
  };
  // Only yes (1) starts at 0. Both no (0) and cancelled (-1) start with -1, which stands for
  // resuming and is no position in itself: the bookmark lies at 42 seconds. Cancelling therefore
  // does not keep the disc from playing.
  const Case cases[] = {
      {"yes: from the start", 1, 0}, {"no: resume", 0, -1}, {"cancelled: resume", -1, -1}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    answer = c.answer;
    asked = 0;
    ASSERT_TRUE(CAutorun::PlayDiscAskResume());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_player->startOffset, c.startOffset);
    EXPECT_EQ(m_player->tagPath, id) << "the disc's resume points are kept under its id";
    App().StopPlaying();
  }
  // Stopping may have queued file states to save; they must be written before the databases are
  // shut down and their folder is removed.
  CSaveFileStateQueue::GetInstance().WaitUntilIdle();
  CDatabaseManager::GetInstance().Deinitialize();
}

TEST_F(AutorunTest, PlayDvdCommandAndTheAudioCdActions)
{
  testsupport::CDiscInDrive disc(DvdImage("COMMAND"));
  SetAutoActions(0, false);
  EXPECT_EQ(0, CBuiltins::GetInstance().Execute("PlayDVD(restart)"));
  EXPECT_EQ(m_opened, std::vector<std::string>{"iso9660://VIDEO_TS/VIDEO_TS.IFO"})
      << "the command bypasses the settings";

  testsupport::CScopedServices<LocalizedStringServices> strings;
  strings.Update([](LocalizedStringServices& table) {
    // Labels become predictable: 16018 gives "S16018". Only 14096 has no text, and the expected
    // list shows that its option, with value 2, is kept with an empty label.
    table.getLocalizedString = [](uint32_t id) {
      return id == 14096 ? std::string() : "S" + std::to_string(id);
    };
  });
  IntegerSettingOptions options;
  int current = 0;
  CAutorun::SettingOptionAudioCdActionsFiller(nullptr, options, current, nullptr);
  EXPECT_EQ(options, (IntegerSettingOptions{{"S16018", 0}, {"S14098", 1}, {"", 2}}));
}

// Reading a slow disc on the GUI thread: the listings run in the
// background, the busy dialog shows and frames go on being drawn.
TEST_F(AutorunTest, ASlowDiscIsListedBehindTheBusyDialogWhileFramesGoOn)
{
  class CBusy : public XFILE::IBusyDialog
  {
  public:
    void Open() override { ++opened; }
    void SetProgress(float) override {}
    // Never cancelled, so the listing runs to its end.
    bool IsCanceled() const override { return false; }
    void Close() override { ++closed; }
    int opened = 0;
    int closed = 0;
  } busy;
  // Atomic because the thread reading the disc polls it while the render loop counts it up.
  std::atomic<int> frames{0};
  testsupport::CScopedServices<DirectoryServices> directory{
      DirectoryServices(*CServiceStore<DirectoryServices>::Get())};
  directory.Update([&](DirectoryServices& table) {
    table.getBusyDialog = [&busy]() -> XFILE::IBusyDialog* { return &busy; };
    table.processRenderLoop = [&frames] { ++frames; };
  });

  const std::string iso = Iso("slow", "SLOW", Tree("slow", {{"VIDEO_TS/VIDEO_TS.IFO"}}));
  // Off the GUI thread a read also waits for a drawn frame: however few reads
  // the listing takes, it outlasts the dialog's delay and one poll of it.
  const auto slow = [&frames] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Skipped on the GUI thread, which draws the frames itself and would wait in vain. The limit
    // of 10 seconds turns a render loop that never runs into a failed check instead of a hang.
    if (!GetServices<DirectoryServices>()->isGuiThread())
      testsupport::Eventually([&frames] { return frames > 0; }, std::chrono::seconds(10));
  };
  testsupport::CDiscInDrive disc(iso, [slow](OpticalDriveServices& drive) {
    // The original function is copied out before the entry is replaced; calling through the table
    // inside the wrapper would make it call itself. Sector reads are wrapped in the same way.
    auto bytes = drive.readBytes;
    drive.readBytes = [bytes, slow](int device, int64_t offset, char* buffer, size_t size) {
      slow();
      return bytes(device, offset, buffer, size);
    };
    auto sector = drive.readSector;
    drive.readSector = [sector, slow](int device, uint32_t number, char* buffer) {
      slow();
      return sector(device, number, buffer);
    };
  });
  ASSERT_TRUE(GetServices<DirectoryServices>()->isGuiThread());
  EXPECT_TRUE(CAutorun::PlayDisc(CMediaManager::GetInstance().GetDiscPath(), true, true));
  EXPECT_EQ(m_opened, std::vector<std::string>{"iso9660://VIDEO_TS/VIDEO_TS.IFO"});
  EXPECT_GE(busy.opened, 1);
  // Every opening must be matched by a closing, however many listings showed the dialog.
  EXPECT_EQ(busy.closed, busy.opened);
  EXPECT_GT(frames.load(), 0);
}

// A disc whose folders lead back to themselves ends; the walk is bounded.
TEST_F(AutorunTest, LoopingFoldersEnd)
{
  const std::string root = Tree("loop", {{"a/readme.txt"}});
  // Two loops: a/again leads back to the root and a/down to its own parent, so a walk that
  // followed links without a limit would not return.
  fs::create_directory_symlink(root, root + "a/again");
  fs::create_directory_symlink(root + "a", root + "a/down");
  std::string deep = root + "deep";
  // Puts the song MaxFolderDepth + 5 folders below the root, counting "deep" itself. With a limit
  // of 5, for example, there would be nine "d" folders and ten levels in all.
  for (int level = 0; level < CAutorun::MaxFolderDepth + 4; ++level)
    deep += "/d";
  fs::create_directories(deep);
  // Write takes a path relative to the temporary folder, hence the conversion.
  m_folder.Write(fs::relative(deep, m_folder.Folder()).string() + "/song.mp3", "x");

  int added = 0;
  EXPECT_FALSE(CAutorun::RunDisc(root, added, true, true, true));
  EXPECT_EQ(added, 0) << "the song lies below the depth the walk goes to";
}

} // namespace
