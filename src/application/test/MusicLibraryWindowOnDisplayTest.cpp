// The music library window in the built program on a display of its own:
// Home's Music entry opens it, a music source added through the source
// dialog is scanned by its update button into a fresh profile, and the keys
// walk from the artists to an album's songs, play one, queue the next and
// search the library as the user types; a song plays with the player picked
// from its menu, and the party-mode button fills and plays a random queue;
// a song's menu plays the song's music video from the video library.

#include "application/ServiceWiring.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "database/Database.h"
#include "settings/AdvancedSettings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

const fs::path References = fs::path(PEMTAR_SOURCE_DIR) / "src/application/test/data/musiclibrary";

// The screen against its reference picture once it has settled;
// PEMTAR_UPDATE_REFERENCES takes the screen as the new reference.
testing::AssertionResult LooksLike(const std::string& display, const fs::path& shots,
                                   const std::string& name)
{
  return ComesToLookLike(display, shots / (name + ".png"), References / (name + ".png"));
}

TEST_F(PlaybackOnDisplayTest, HomesMusicEntryBrowsesPlaysAndSearchesTheLibrary)
{
  for (const char* tool : {"compare", "sqlite3"})
    if (!testsupport::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  int port = 0;
  ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", port));
  const std::string make = R"(
import os, subprocess, sys
from mutagen.easyid3 import EasyID3
from mutagen.flac import FLAC
tree = sys.argv[1]
def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True)
def song(relative, title, artist, album, track):
    path = os.path.join(tree, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-ac", "1",
           "-c:a", "libmp3lame", "-b:a", "32k", path)
    tags = EasyID3()
    tags["title"] = title
    tags["artist"] = artist
    tags["album"] = album
    tags["tracknumber"] = str(track)
    tags["genre"] = "Pop"
    tags["date"] = "1976"
    tags.save(path)
song("ABBA/Arrival/01.mp3", "Dancing", "ABBA", "Arrival", 1)
song("ABBA/Arrival/02.mp3", "Money", "ABBA", "Arrival", 2)
song("Beta/Left/01.mp3", "Lefty", "Beta", "Abbey Road", 1)
image = os.path.join(tree, "Cue", "image.flac")
os.makedirs(os.path.dirname(image))
ffmpeg("-f", "lavfi", "-i", "sine=frequency=330:duration=8", "-ac", "1", image)
flac = FLAC(image)
flac["album"] = "Imaged"
flac["artist"] = "Omega"
flac.save()
with open(os.path.join(tree, "Cue", "image.cue"), "w") as cue:
    cue.write('PERFORMER "Omega"\nTITLE "Imaged"\nFILE "image.flac" WAVE\n'
              '  TRACK 01 AUDIO\n    TITLE "Cue One"\n    INDEX 01 00:00:00\n'
              '  TRACK 02 AUDIO\n    TITLE "Cue Two"\n    INDEX 01 00:04:00\n')
with open(os.path.join(tree, "mix.m3u"), "w") as mix:
    mix.write(os.path.join(tree, "ABBA/Arrival/02.mp3") + "\n")
)";
  std::string tree;
  ASSERT_NO_FATAL_FAILURE(MakeMusic(make, tree));
  const fs::path shots = "/tmp/shots-musiclibrary";
  fs::create_directories(shots);

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnMusicLibrary(program));

  // The last root entry is Files; its entry after ".." adds a source.
  Key("End");
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (library://music/files.xml/)")) << Log();
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogMediaSource.xml) ------")) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogKeyboard.xml) ------")) << Log();
  testsupport::RunTool(
      {"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "type", "--delay", "60", tree}, "", "",
      true);
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogKeyboard.xml) ------")) << Log();
  // The path typed, OK has the focus.
  Key("Return");
  // "Add to the library?" is declined: the window's own button scans.
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------")) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogYesNo.xml) ------")) << Log();
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return ReadFile(UserData() / "sources.xml").find(tree) != std::string::npos; }, 10s))
      << ReadFile(UserData() / "sources.xml") << Log();

  // Into the new source, then from the list left to the view button, up
  // round to the search field below the list and right to "Scan", which
  // scans this folder.
  Key("Home");
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (" + tree + ")")) << Log();
  for (const char* key : {"Left", "Up", "Right", "Right", "Return"})
    Key(key);
  ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Starting scan", 1, 20s)) << Log();
  ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Finished scan", 1, 120s)) << Log();
  const fs::path database = UserData() / "Database/ZeZovod56.db";
  // Three files and the image's two tracks.
  EXPECT_EQ(testsupport::SqliteOutput(database.string(), "SELECT count(*) FROM song"), "5");

  // Back to the root, into the artists (the first entry).
  for (int i = 0; i < 4 && !LogShows("CGUIMediaWindow::GetDirectory ()", 2, 2s); ++i)
    Key("BackSpace");
  ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory ()", 2)) << Log();
  Key("Home");
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (library://music/artists.xml/)")) << Log();
  ASSERT_TRUE(ListTakesKeys(port)) << Log();
  EXPECT_TRUE(LooksLike(m_xvfb.Display(), shots, "artists"));

  // The first artist after "..": ABBA; its last entry, after "All albums",
  // is the album.
  Key("Down");
  ASSERT_TRUE(ListTakesKeys(port, "ABBA")) << Log();
  size_t listed = CountOf(Log(), "GetDirectory (musicdb://artists/");
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (musicdb://artists/", listed + 1)) << Log();
  ASSERT_TRUE(ListTakesKeys(port)) << Log();
  EXPECT_TRUE(LooksLike(m_xvfb.Display(), shots, "albums"));
  Key("End");
  ASSERT_TRUE(ListTakesKeys(port, "Arrival")) << Log();
  listed = CountOf(Log(), "GetDirectory (musicdb://artists/");
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (musicdb://artists/", listed + 1)) << Log();
  ASSERT_TRUE(ListTakesKeys(port)) << Log();
  EXPECT_TRUE(LooksLike(m_xvfb.Display(), shots, "songs"));

  // Return plays the first song; "q" queues the second.
  Key("Down");
  ASSERT_TRUE(ListTakesKeys(port, "01. ABBA - Dancing")) << Log();
  Key("Return");
  // The library song's file, as the player opens it.
  ASSERT_TRUE(LogShows(" is " + tree + "ABBA/Arrival/01.mp3", 1, 30s)) << Log();
  Key("Down");
  Key("q");
  const auto queued = [this] {
    const std::string log = Log();
    for (size_t at = log.find("Adding file musicdb://"); at != std::string::npos;
         at = log.find("Adding file musicdb://", at + 1))
    {
      const std::string line = log.substr(at, log.find('\n', at) - at);
      if (line.find("/2.mp3") != std::string::npos &&
          line.find("to music playlist") != std::string::npos)
        return true;
    }
    return false;
  };
  ASSERT_TRUE(testsupport::Eventually(queued, 20s)) << Log();

  // Typing in the search field: one search, two seconds after the last key.
  Key("Left");
  Key("Up");
  testsupport::RunTool(
      {"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "type", "--delay", "150", "abb"}, "", "",
      true);
  ASSERT_TRUE(LogShows("GetDirectory (musicsearch://abb/)", 1, 20s)) << Log();
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(CountOf(Log(), "CGUIMediaWindow::GetDirectory (musicsearch://"), 1u) << Log();
  Capture(m_xvfb.Display(), shots / "search.png");

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A click on the window's control at the skin's 1920 x 1080 coordinates.
void ClickAt(const std::string& display, const std::string& window, int x, int y)
{
  testsupport::RunTool({"env", "DISPLAY=" + display, "xdotool", "mousemove", "--window", window,
                        std::to_string(x * 2 / 3), std::to_string(y * 2 / 3), "click", "1"},
                       "", "", true);
}

// A Python script that fills the music folder with an album of that many
// one-minute songs, "Song 1" to "Song n" by "Band", for MakeMusic.
std::string SongsScript(const std::string& album, int songs)
{
  return R"(
import os, shutil, subprocess, sys
from mutagen.easyid3 import EasyID3
tree, album, songs = sys.argv[1], ")" +
         album + R"(", )" + std::to_string(songs) + R"(
os.makedirs(os.path.join(tree, album))
tone = os.path.join(tree, "tone.mp3")
subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=60", "-ac", "1", "-c:a", "libmp3lame",
                "-b:a", "32k", tone], check=True)
for track in range(1, songs + 1):
    path = os.path.join(tree, album, "%02d.mp3" % track)
    shutil.copy(tone, path)
    tags = EasyID3()
    tags["title"] = "Song %d" % track
    tags["artist"] = "Band"
    tags["album"] = album
    tags["tracknumber"] = str(track)
    tags.save(path)
os.remove(tone)
)";
}

TEST_F(PlaybackOnDisplayTest, ASongPlaysWithAChosenPlayerAndPartyModeQueuesTheLibrary)
{
  if (!testsupport::HaveTool("sqlite3"))
    GTEST_SKIP() << "sqlite3 is not installed";
  int port = 0;
  ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", port));
  // Twelve songs: the first fill takes ten of them.
  const std::string make = SongsScript("Mix", 12);
  std::string tree;
  ASSERT_NO_FATAL_FAILURE(MakeMusic(make, tree));
  MusicSource(tree);
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/scan.xml",
                         "<keymap><global><keyboard><f5>UpdateLibrary(music," + tree +
                             ")</f5><f6>ActivateWindow(musiclibrary,musicdb://songs/,return)"
                             "</f6></keyboard></global></keymap>");

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnMusicLibrary(program));

  Key("F5");
  ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Finished scan", 1, 120s)) << Log();
  const fs::path database = UserData() / "Database/ZeZovod56.db";
  ASSERT_EQ(testsupport::SqliteOutput(database.string(), "SELECT count(*) FROM song"), "12")
      << Log();

  // A song's menu: "play with" after "queue" lists the players, the
  // usual one first; the second plays it.
  Key("F6");
  ASSERT_TRUE(LogShows("GetDirectory (musicdb://songs/)")) << Log();
  ASSERT_TRUE(ListTakesKeys(port)) << Log();
  Key("Down");
  ASSERT_TRUE(ListTakesKeys(port, "01. Band - Song 1")) << Log();
  Key("Menu");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  std::this_thread::sleep_for(1s);
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 2)) << Log();
  std::this_thread::sleep_for(1s);
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("DVDPlayer: Opening: musicdb://songs/1.mp3", 1, 30s)) << Log();

  ClickAt(m_xvfb.Display(), m_window, 1350, 1048);
  ASSERT_TRUE(LogShows("PARTY MODE MANAGER: Playing song at 0", 1, 30s)) << Log();
  EXPECT_EQ(CountOf(Log(), "PARTY MODE MANAGER: Party mode enabled!"), 1u) << Log();
  EXPECT_EQ(CountOf(Log(), "PARTY MODE MANAGER: Adding randomly selected song at "), 10u) << Log();
  EXPECT_EQ(CountOf(Log(), "found no matching songs"), 0u) << Log();
  // The player opens one of the library's files.
  EXPECT_TRUE(LogShows(" is " + tree + "Mix/", 1, 30s)) << Log();

  // Song party mode shows the now-playing list; back in the library, a
  // second click, apart from the first, switches it off again.
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogProgress.xml) ------")) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (ZeZovodPlaylist.xml) ------")) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Init (ZeZovodNav.xml) ------", 2)) << Log();
  std::this_thread::sleep_for(1s);
  ClickAt(m_xvfb.Display(), m_window, 1350, 1048);
  EXPECT_TRUE(LogShows("PARTY MODE MANAGER: Party mode disabled.")) << Log();

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

TEST_F(PlaybackOnDisplayTest, ASongsMenuPlaysItsMusicVideo)
{
  for (const char* tool : {"sqlite3", "ffmpeg"})
    if (!testsupport::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  int port = 0;
  ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", port));
  const std::string tree = m_root.Path("music") + "/";
  const std::string make = R"(
import os, subprocess, sys
from mutagen.easyid3 import EasyID3
path = os.path.join(sys.argv[1], "Mix", "01.mp3")
os.makedirs(os.path.dirname(path))
subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=30", "-ac", "1", "-c:a", "libmp3lame",
                "-b:a", "32k", path], check=True)
tags = EasyID3()
tags["title"] = "One"
tags["artist"] = "Band"
tags["album"] = "Mix"
tags["tracknumber"] = "1"
tags.save(path)
)";
  m_root.Write("make.py", make);
  ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/python3", m_root.Path("make.py"), tree}, "", "",
                                    false, std::chrono::seconds(120)));
  const std::string clip = m_root.Path("videos/one.mkv");
  fs::create_directories(fs::path(clip).parent_path());
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "color=c=blue:s=64x48:d=20", "-c:v", "libx264", "-preset",
                                     "ultrafast", "-y", clip}));
  {
    fs::create_directories(UserData() / "Database");
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();
    CVideoDatabase db;
    ASSERT_TRUE(db.Update(settings));
    ASSERT_TRUE(db.Open());
    CVideoInfoTag video;
    video.m_strTitle = "One";
    video.EditArtist() = {"Band"};
    video.SetAlbumUntrimmed("Mix");
    video.m_strFileNameAndPath = clip;
    ASSERT_GT(db.SetDetailsForMusicVideo(clip, video, {}), 0);
    db.Close();
  }
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><music><source><name>Music</name><path pathversion=\"1\">" +
                             tree + "</path></source></music></sources>");
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(
      UserData() / "keymaps/scan.xml",
      "<keymap><global><keyboard><f5>UpdateLibrary(music," + tree +
          ")</f5><f6>ActivateWindow(musiclibrary,musicdb://songs/,return)"
          "</f6><f7>ActivateWindow(musiclibrary,musicdb://,return)</f7></keyboard>"
          "</global></keymap>");

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  std::this_thread::sleep_for(2s);
  Key("F5");
  ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Finished scan", 1, 120s)) << Log();

  // Opens a folder with its key, picks the row-th entry and chooses the
  // menu's entry so many rows down.
  const auto menuEntry = [&](const std::string& key, int row, int downs) {
    const size_t opened = CountOf(Log(), "------ Window Init (ZeZovodNav.xml) ------");
    const size_t listed = CountOf(Log(), "CGUIMediaWindow::GetDirectory (musicdb://");
    Key(key);
    ASSERT_TRUE(LogShows("------ Window Init (ZeZovodNav.xml) ------", opened + 1, 30s)) << Log();
    ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (musicdb://", listed + 1)) << Log();
    ASSERT_TRUE(ListTakesKeys(port)) << Log();
    Key("Home");
    for (int i = 0; i < row; ++i)
      Key("Down");
    const size_t menus = CountOf(Log(), "------ Window Init (DialogContextMenu.xml) ------");
    Key("Menu");
    ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", menus + 1)) << Log();
    std::this_thread::sleep_for(1s);
    for (int i = 0; i < downs; ++i)
      Key("Down");
    Key("Return");
  };
  // The albums entry of the library's root offers to set its content.
  ASSERT_NO_FATAL_FAILURE(menuEntry("F7", 3, 2));
  ASSERT_TRUE(LogShows("------ Window Init (DialogContentSettings.xml) ------", 1, 30s)) << Log();
  std::this_thread::sleep_for(1s);
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogContentSettings.xml) ------", 1, 30s)) << Log();

  // The song's menu ends with the artist's music videos and the song's
  // own music video.
  ASSERT_NO_FATAL_FAILURE(menuEntry("F6", 1, 4));
  ASSERT_TRUE(LogShows("GetDirectory (videodb://musicvideos/artists/1/)", 1, 30s)) << Log();
  ASSERT_NO_FATAL_FAILURE(menuEntry("F6", 1, 5));
  ASSERT_TRUE(LogShows("DVDPlayer: Opening: " + clip, 1, 30s)) << Log();

  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// The window switch beside the sort buttons, whose entries are Files,
// Library and Music videos, stepped by a click on its arrows: Files lists
// the music sources, Library the library's root, Music videos opens the
// video library's music videos;
// Back leads to the music window again and on to Home, whose Music opens
// the library, also after the playlist editor was the last music window
// shown.
TEST_F(PlaybackOnDisplayTest, TheWindowSwitchOpensWhatItNamesAndBackLeadsHome)
{
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/editor.xml",
                         "<keymap><global><keyboard><f8>ActivateWindow(musicplaylisteditor)</f8>"
                         "</keyboard></global></keymap>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnMusicLibrary(program));
  std::this_thread::sleep_for(1s);

  // The arrows, back and on, at the switch's right end.
  const auto back = [this] { ClickAt(m_xvfb.Display(), m_window, 1362, 136); };
  const auto on = [this] { ClickAt(m_xvfb.Display(), m_window, 1389, 136); };
  back();
  ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (sources://music/)")) << Log();
  std::this_thread::sleep_for(1s);
  on();
  ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory ()", 2)) << Log();
  std::this_thread::sleep_for(1s);
  on();
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------")) << Log();
  ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (videodb://musicvideos/)")) << Log();
  EXPECT_EQ(CountOf(Log(), "------ Window Init (ZeZovodPlaylistEditor.xml) ------"), 0u);
  std::this_thread::sleep_for(1s);

  Key("BackSpace");
  ASSERT_TRUE(LogShows("------ Window Init (ZeZovodNav.xml) ------", 2)) << Log();
  for (int i = 0; i < 4 && !LogShows("------ Window Init (Home.xml) ------", 2, 3s); ++i)
    Key("BackSpace");
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 2)) << Log();

  // The editor, then Back: Home's Music is still the library.
  Key("F8");
  ASSERT_TRUE(LogShows("------ Window Init (ZeZovodPlaylistEditor.xml) ------")) << Log();
  std::this_thread::sleep_for(1s);
  Key("BackSpace");
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 3)) << Log();
  std::this_thread::sleep_for(1s);
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (ZeZovodNav.xml) ------", 3)) << Log();
  EXPECT_EQ(CountOf(Log(), "------ Window Init (ZeZovodPlaylistEditor.xml) ------"), 1u);
  EXPECT_EQ(ReadFile(UserData() / "guisettings.xml").find("<startwindow>10503</startwindow>"),
            std::string::npos);

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// Party mode over a library of seven songs, without a party playlist of
// the user's: the party-mode button queues all seven and plays, and the
// now-playing list marks the song that plays. A remote client's party mode
// of a playlist that does not load, or that it may not read, is an error
// answer (with a toast), never the whole library nor a dialog that holds
// the clients until someone closes it.
TEST_F(PlaybackOnDisplayTest, PartyModePlaysASmallLibraryAndARefusalIsAnAnswer)
{
  if (!testsupport::HaveTool("sqlite3"))
    GTEST_SKIP() << "sqlite3 is not installed";
  int port = 0;
  ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", port));
  const std::string make = SongsScript("Few", 7);
  std::string tree;
  ASSERT_NO_FATAL_FAILURE(MakeMusic(make, tree));
  MusicSource(tree);
  testsupport::WriteFile(UserData() / "keymaps/scan.xml",
                         "<keymap><global><keyboard><f5>UpdateLibrary(music," + tree +
                             ")</f5></keyboard></global></keymap>");
  const std::string broken = tree + "broken.xsp";
  testsupport::WriteFile(broken, "<playlist><name>Not smart</name></playlist>");
  const std::string nothing = m_root.Write(
      "nothing.xsp", "<smartplaylist type=\"songs\"><name>Nothing</name><match>all</match><rule "
                     "field=\"title\" operator=\"is\"><value>No such song</value></rule>"
                     "</smartplaylist>");

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnMusicLibrary(program));
  ASSERT_NO_FATAL_FAILURE(ScanByKey());
  ASSERT_EQ(testsupport::SqliteOutput((UserData() / "Database/ZeZovod56.db").string(),
                                      "SELECT count(*) FROM song"),
            "7");

  // A playlist in the music source that is no smart playlist: refused, and
  // nothing plays.
  const size_t toasts = CountOf(Log(), "------ Window Init (DialogKaiToast.xml) ------");
  const CVariant unread = apptest::RunJsonRpcClient(
      "calls", port,
      {apptest::Request("Player.Open", R"({"item":{"partymode":")" + broken + R"("}})"),
       apptest::Request("Player.GetActivePlayers")},
      m_root / "requests.json");
  EXPECT_TRUE(apptest::Json(unread[0].asString()).isMember("error")) << unread[0].asString();
  EXPECT_EQ(apptest::Json(unread[1].asString())["result"].size(), 0u) << unread[1].asString();
  EXPECT_TRUE(LogShows("PARTY MODE MANAGER: Party mode could not load the playlist " + broken))
      << Log();
  EXPECT_TRUE(LogShows("------ Window Init (DialogKaiToast.xml) ------", toasts + 1)) << Log();
  EXPECT_EQ(CountOf(Log(), "PARTY MODE MANAGER: Party mode enabled!"), 0u) << Log();
  EXPECT_EQ(CountOf(Log(), "------ Window Init (DialogOK.xml) ------"), 0u) << Log();
  const size_t loadErrors = CountOf(Log(), "Error loading Smart playlist");

  ClickAt(m_xvfb.Display(), m_window, 1350, 1048);
  ASSERT_TRUE(LogShows("PARTY MODE MANAGER: Playing song at 0", 1, 30s)) << Log();
  EXPECT_EQ(CountOf(Log(), "PARTY MODE MANAGER: Adding randomly selected song at "), 7u) << Log();
  EXPECT_EQ(CountOf(Log(), "found no matching songs"), 0u) << Log();
  EXPECT_EQ(CountOf(Log(), "Error loading Smart playlist"), loadErrors) << Log();
  EXPECT_TRUE(LogShows(" is " + tree + "Few/", 1, 30s)) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (ZeZovodPlaylist.xml) ------")) << Log();

  // Away from the first entry, which plays: its title is drawn in the
  // accent colour, the others' in the text colour.
  std::this_thread::sleep_for(2s);
  Key("Down");
  Key("Down");
  std::this_thread::sleep_for(1s);
  fs::create_directories("/tmp/shots-musiclibrary");
  Capture(m_xvfb.Display(), "/tmp/shots-musiclibrary/playing.png");
  const auto accentIn = [](const CScreen& screen, double y) {
    for (double x = 0.06; x < 0.3; x += 0.002)
    {
      const Rgb p = screen.At(x, y);
      if (p[0] < 110 && p[1] > 140 && p[1] < 200 && p[2] > 220)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(Shows([&](const CScreen& screen) { return accentIn(screen, 0.203); }, 20s)) << Log();
  EXPECT_FALSE(accentIn(m_screen, 0.413));

  // A client's party mode of a playlist outside the sources: refused with an
  // answer, never a dialog.
  const auto started = std::chrono::steady_clock::now();
  const CVariant replies = apptest::RunJsonRpcClient(
      "calls", port,
      {apptest::Request("Player.Open", R"({"item":{"partymode":")" + nothing + R"("}})"),
       apptest::Request("JSONRPC.Ping")},
      m_root / "requests.json");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
  const CVariant refused = apptest::Json(replies[0].asString());
  EXPECT_TRUE(refused.isMember("error")) << replies[0].asString();
  EXPECT_EQ(apptest::Json(replies[1].asString())["result"].asString(), "pong")
      << replies[1].asString();
  EXPECT_EQ(CountOf(Log(), "------ Window Init (DialogOK.xml) ------"), 0u) << Log();

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

} // namespace
