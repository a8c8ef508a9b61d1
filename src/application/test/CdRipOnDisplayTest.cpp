// Ripping an audio CD in the built program on a display of its own: a
// BIN/CUE image with CD-Text stands in for the drive, the music library
// window's Rip CD button rips it with the progress strip showing each
// track, and the album folder, inside a music source already in the
// library, is scanned into it afterwards.

#include "application/test/PlaybackOnDisplay.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

TEST_F(PlaybackOnDisplayTest, TheRipButtonRipsTheDiscIntoTheScannedLibrary)
{
  for (const char* tool : {"sqlite3", "sox"})
    if (!testsupport::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));

  const std::string tree = m_root.Path("music") + "/";
  std::string image;
  ASSERT_NO_FATAL_FAILURE(AudioCdToRip(m_root, UserData(), tree, 40, image));
  // A music source already in the library: one song at its top.
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=5", "-ac", "1", "-c:a",
                                     "libmp3lame", "-b:a", "32k", "-metadata", "title=Existing",
                                     "-metadata", "artist=Someone", tree + "existing.mp3"},
                                    "", "", true, std::chrono::seconds(60)));
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><music><default pathversion=\"1\"></default><source>"
                         "<name>Music</name><path pathversion=\"1\">" +
                             tree +
                             "</path><allowsharing>true</allowsharing></source></music>"
                             "</sources>");
  testsupport::WriteFile(UserData() / "keymaps/library.xml",
                         "<keymap><global><keyboard><f5>UpdateLibrary(music, \"" + tree +
                             "\")</f5><f6>SetFocus(11)</f6></keyboard></global></keymap>");

  std::vector<std::string> command = Command({"--debug"}, m_xvfb.Display());
  command.insert(std::find(command.begin(), command.end(), std::string(PEMTAR_BINARY)),
                 "VRIN_DVD_DEVICE=" + image);
  CRunning program(command);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  std::this_thread::sleep_for(2s);
  Key("F5");
  ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Finished scan", 1, 120s)) << Log();

  // Home's second entry is Music; its Rip CD button takes the focus.
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (ZeZovodNav.xml) ------")) << Log();
  std::this_thread::sleep_for(1s);
  Key("F6");
  std::this_thread::sleep_for(500ms);
  const fs::path shots = "/tmp/shots-cdrip";
  fs::create_directories(shots);
  Capture(m_xvfb.Display(), shots / "button.png");
  Key("Return");
  // The progress strip shows the track being ripped.
  ASSERT_TRUE(LogShows("Start ripping track cdda://local/02.cdda", 1, 60s)) << Log();
  std::this_thread::sleep_for(700ms);
  Capture(m_xvfb.Display(), shots / "ripping.png");
  ASSERT_TRUE(LogShows("Finished ripping cdda://local/03.cdda", 1, 120s)) << Log();

  const std::string album = tree + "The Band - The Album/";
  for (int track = 1; track <= 3; ++track)
  {
    const std::string file = album + "0" + std::to_string(track) + ". Singer " +
                             std::to_string(track) + " - Song " + std::to_string(track) + ".flac";
    EXPECT_TRUE(fs::exists(file)) << file << Log();
  }
  // The album folder is scanned into the library after the last track.
  ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Finished scan", 2, 120s)) << Log();
  const fs::path database = UserData() / "Database/ZeZovod56.db";
  std::string titles;
  testsupport::RunToolForOutput(
      {"sqlite3", database.string(), "SELECT strTitle FROM song ORDER BY strTitle"}, titles, true);
  EXPECT_EQ(titles, "Existing\nSong 1\nSong 2\nSong 3\n") << Log();

  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

} // namespace
