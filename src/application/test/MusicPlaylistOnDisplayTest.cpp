// The music playlists in the built program on a display of its own: an
// album folder queued with "q" from the music library window, the
// now-playing list opened with Ctrl+L, an entry moved, repeat and shuffle
// switched and the list saved as "road trip"; after a restart the saved file
// opens in the playlist editor from the playlists folder.

#include "application/test/PlaybackOnDisplay.h"

#include <gtest/gtest.h>

#include <set>

using namespace playbacktest;

namespace
{

const fs::path References = fs::path(PEMTAR_SOURCE_DIR) / "src/application/test/data/musicplaylist";

// The screen against its reference picture once it has settled;
// PEMTAR_UPDATE_REFERENCES takes the screen as the new reference.
testing::AssertionResult LooksLike(const std::string& display, const fs::path& shots,
                                   const std::string& name)
{
  return ComesToLookLike(display, shots / (name + ".png"), References / (name + ".png"));
}

// The entries of an M3U file, in order.
std::vector<std::string> Entries(const fs::path& file)
{
  std::vector<std::string> entries;
  std::istringstream text(ReadFile(file));
  for (std::string line; std::getline(text, line);)
  {
    if (!line.empty() && line[0] != '#')
      entries.push_back(line);
  }
  return entries;
}

TEST_F(PlaybackOnDisplayTest, TheNowPlayingListIsEditedSavedAndOpenedInTheEditor)
{
  if (!testsupport::HaveTool("compare"))
    GTEST_SKIP() << "compare is not installed";
  int port = 0;
  ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", port));
  const std::string make = R"(
import os, subprocess, sys
from mutagen.easyid3 import EasyID3
tree = sys.argv[1]
for track, title in enumerate(["Dawn", "Noon", "Dusk"], 1):
    path = os.path.join(tree, "Road", "%02d.mp3" % track)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=60", "-ac", "1", "-c:a", "libmp3lame",
                    "-b:a", "32k", path], check=True)
    tags = EasyID3()
    tags["title"] = title
    tags["artist"] = "Band"
    tags["album"] = "Road"
    tags["tracknumber"] = str(track)
    tags.save(path)
)";
  std::string tree;
  ASSERT_NO_FATAL_FAILURE(MakeMusic(make, tree));
  // Matches one song of the album once it is in the library.
  testsupport::WriteFile(tree + "noon.xsp",
                         "<smartplaylist type=\"songs\"><name>Zenith</name><match>all</match>"
                         "<rule field=\"title\" operator=\"is\">Noon</rule></smartplaylist>");
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/scan.xml",
                         "<keymap><global><keyboard><f5>UpdateLibrary(music," + tree +
                             ")</f5></keyboard></global></keymap>");
  MusicSource(tree);
  const fs::path shots = "/tmp/shots-musicplaylist";
  fs::create_directories(shots);
  const fs::path saved = UserData() / "playlists/music/road trip.m3u";
  std::vector<std::string> written;
  {
    std::optional<CRunning> program;
    ASSERT_NO_FATAL_FAILURE(StartOnMusicLibrary(program));

    // The library root's last entry (Files), the source, and "q" on the
    // album folder.
    Key("End");
    Key("Return");
    ASSERT_TRUE(LogShows("GetDirectory (library://music/files.xml/)")) << Log();
    Key("Down");
    Key("Return");
    ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (" + tree + ")")) << Log();
    ASSERT_TRUE(ListTakesKeys(port)) << Log();
    Key("Down");
    ASSERT_TRUE(ListTakesKeys(port, "Road")) << Log();
    Key("q");
    ASSERT_TRUE(LogShows("Adding file " + tree + "Road/ (folder)  to music playlist")) << Log();

    // Ctrl+L: the now-playing list, its entries labelled from their tags.
    Key("ctrl+l");
    ASSERT_TRUE(LogShows("------ Window Init (ZeZovodPlaylist.xml) ------")) << Log();
    ASSERT_TRUE(LogShows("GetDirectory (playlistmusic:///)")) << Log();
    ASSERT_TRUE(ListTakesKeys(port)) << Log();
    EXPECT_TRUE(LooksLike(m_xvfb.Display(), shots, "nowplaying"));

    // The second entry moves up; then from the view button up round to
    // shuffle below the list, right to repeat, and left back to save.
    Key("Down");
    Key("ctrl+Up");
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(LooksLike(m_xvfb.Display(), shots, "moved"));
    Key("Left");
    Key("Up");
    Key("Return");
    for (int i = 0; i < 6; ++i)
      Key("Right");
    Key("Return");
    ASSERT_TRUE(testsupport::Eventually(
        [&] {
          const std::string settings = ReadFile(UserData() / "guisettings.xml");
          return CountOf(settings, "<repeat>true</repeat>") == 1 &&
                 CountOf(settings, "<shuffle>true</shuffle>") == 1;
        },
        10s))
        << ReadFile(UserData() / "guisettings.xml");
    // Shuffled: the order on screen is the player's draw.
    std::this_thread::sleep_for(1s);
    Capture(m_xvfb.Display(), shots / "switched.png");
    for (int i = 0; i < 5; ++i)
      Key("Left");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogKeyboard.xml) ------")) << Log();
    testsupport::RunTool(
        {"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "type", "--delay", "60", "road trip"}, "",
        "", true);
    Key("Return");
    ASSERT_TRUE(LogShows("Saving music playlist: [")) << Log();
    ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(saved); }, 10s)) << Log();
    written = Entries(saved);
    EXPECT_EQ(
        (std::set<std::string>{tree + "Road/01.mp3", tree + "Road/02.mp3", tree + "Road/03.mp3"}),
        std::set<std::string>(written.begin(), written.end()))
        << ReadFile(saved);

    Key("ctrl+q");
    EXPECT_EQ(0, program->Wait()) << Log();
  }

  // After a restart: the library window's playlists button lists the saved
  // file; its "edit" entry opens it in the editor with the same entries.
  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  std::this_thread::sleep_for(2s);
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (ZeZovodNav.xml) ------")) << Log();
  for (const char* key : {"Left", "Up", "Right", "Return"})
    Key(key);
  ASSERT_TRUE(LogShows("GetDirectory (special://musicplaylists/)")) << Log();
  // The list of them takes the focus from the button; the saved file
  // follows ".." and the party-mode playlist; its menu offers queue, play,
  // then edit, which names the playlist editor, not the smart one's.
  ASSERT_TRUE(ListTakesKeys(port)) << Log();
  for (int i = 0; i < 2; ++i)
    Key("Down");
  ASSERT_TRUE(ListTakesKeys(port, "road trip.m3u")) << Log();
  Key("Menu");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(LooksLike(m_xvfb.Display(), shots, "menu"));
  const auto focusedEntry = [&] {
    return apptest::InfoLabels(port, {"System.CurrentControl"}, m_root / "menu-requests.json")[0];
  };
  for (const char* entry : {"Play", "Edit playlist"})
  {
    Key("Down");
    EXPECT_TRUE(testsupport::Eventually([&] { return focusedEntry() == entry; }, 10s))
        << focusedEntry();
  }
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (ZeZovodPlaylistEditor.xml) ------")) << Log();
  ASSERT_TRUE(LogShows("Editing music playlist [special://profile/playlists/music/road trip.m3u]: "
                       "3 entries"))
      << Log();
  std::this_thread::sleep_for(2s);
  Capture(m_xvfb.Display(), shots / "editor.png");
  EXPECT_EQ(written, Entries(saved)) << "opening changes nothing";

  // The browser side's first entry is the files; in the source the smart
  // playlist follows the album folder, and its menu's "queue" adds the song
  // it matches in the library F5 scans.
  Key("F5");
  ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Finished scan", 1, 120s)) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (files:///)")) << Log();
  ASSERT_TRUE(ListTakesKeys(port)) << Log();
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (" + tree + ")")) << Log();
  ASSERT_TRUE(ListTakesKeys(port)) << Log();
  Key("Down");
  Key("Down");
  Key("Menu");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 2)) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (" + tree + "noon.xsp)")) << Log();
  // Saved under a name of its own: the proposed one with " 2" typed on.
  for (const char* key : {"Right", "Right", "Right", "Return"})
    Key(key);
  ASSERT_TRUE(LogShows("------ Window Init (DialogKeyboard.xml) ------")) << Log();
  testsupport::RunTool(
      {"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "type", "--delay", "60", " 2"}, "", "",
      true);
  Key("Return");
  const fs::path second = UserData() / "playlists/music/road trip 2.m3u";
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(second); }, 10s)) << Log();
  std::vector<std::string> expected = written;
  expected.push_back(tree + "Road/02.mp3");
  EXPECT_EQ(expected, Entries(second)) << ReadFile(second);

  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

} // namespace
