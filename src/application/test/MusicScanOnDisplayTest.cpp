// The music scanner in the built program on a display of its own: a key of
// the user's key map scans a tagged tree made by ffmpeg and mutagen into the
// library, a second key cleans it, and a start with the start-up scan on
// scans again without being asked.

#include "application/test/PlaybackOnDisplay.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

TEST_F(PlaybackOnDisplayTest, AKeyScansTheTreeIntoTheLibraryAndAnotherCleansIt)
{
  if (!testsupport::HaveTool("sqlite3"))
    GTEST_SKIP() << "sqlite3 is not installed";
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string tree = m_root.Path("music") + "/";
  ASSERT_EQ(
      0, testsupport::RunTool({"/usr/bin/python3",
                               PEMTAR_SOURCE_DIR "/src/music/scanner/test/data/make_tree.py", tree},
                              "", "", false, std::chrono::seconds(120)));
  // Enough folders that the scan is still showing when the screen is taken;
  // each copy an album of its own.
  const std::string copies = R"(
import os, shutil, sys
from mutagen.easyid3 import EasyID3
tree = sys.argv[1]
for i in range(150):
    folder = os.path.join(tree, "Many", "Disc %d" % i)
    os.makedirs(folder)
    path = os.path.join(folder, "01.mp3")
    shutil.copy(os.path.join(tree, "Alpha", "One", "01.mp3"), path)
    tags = EasyID3(path)
    tags["album"] = "Disc %d" % i
    tags.save()
)";
  m_root.Write("copies.py", copies);
  ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/python3", m_root.Path("copies.py"), tree}, "", "",
                                    false, std::chrono::seconds(120)));
  testsupport::WriteFile(UserData() / "keymaps/library.xml",
                         "<keymap><global><keyboard><f5>UpdateLibrary(music, \"" + tree +
                             "\")</f5><f6>CleanLibrary(music)</f6></keyboard></global></keymap>");
  const fs::path database = UserData() / "Database/ZeZovod56.db";
  const auto count = [&database](const std::string& sql) {
    return testsupport::SqliteOutput(database.string(), sql);
  };

  {
    CRunning program(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    std::this_thread::sleep_for(2s);
    Key("F5");
    ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Starting scan", 1, 20s))
        << Log();
    const fs::path shots = "/tmp/shots-musicscan";
    fs::create_directories(shots);
    std::this_thread::sleep_for(1500ms);
    Capture(m_xvfb.Display(), shots / "scanning.png");
    ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Finished scan", 1, 120s))
        << Log();
    // The tree's 18 songs (two of them the cue image's tracks) and the copies.
    EXPECT_EQ(count("SELECT count(*) FROM song"), std::to_string(18 + 150));
    EXPECT_EQ(count("SELECT count(*) FROM album WHERE bCompilation=1"), "2");
    Capture(m_xvfb.Display(), shots / "scanned.png");

    // Files gone: the clean-up takes their songs.
    fs::remove_all(m_root / "music/Many");
    Key("F6");
    ASSERT_TRUE(LogShows("CMusicDatabase::Cleanup: Cleaning musicdatabase done.", 1, 60s)) << Log();
    EXPECT_EQ(count("SELECT count(*) FROM song"), "18");
    Key("ctrl+q");
    EXPECT_EQ(0, program.Wait()) << Log();
  }

  // With the start-up scan on, the next start scans on its own.
  std::string settings = ReadFile(UserData() / "guisettings.xml");
  const size_t group = settings.find("<musiclibrary>");
  ASSERT_NE(group, std::string::npos) << settings;
  const size_t at = settings.find("<updateonstartup", group);
  ASSERT_NE(at, std::string::npos) << settings;
  const std::string close = "</updateonstartup>";
  settings.replace(at, settings.find(close, at) + close.size() - at,
                   "<updateonstartup>true</updateonstartup>");
  testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  fs::copy_file(tree + "Alpha/One/01.mp3", tree + "Alpha/One/03.mp3");
  m_root.Write("third.py", "import sys\nfrom mutagen.easyid3 import EasyID3\n"
                           "tags = EasyID3(sys.argv[1])\ntags['title'] = 'Third'\n"
                           "tags['tracknumber'] = '3'\ntags.save()\n");
  ASSERT_EQ(0, testsupport::RunTool(
                   {"/usr/bin/python3", m_root.Path("third.py"), tree + "Alpha/One/03.mp3"}));
  {
    CRunning program(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(
        LogShows("CApplication::UpdateLibraries: Starting music library startup scan", 1, 60s))
        << Log();
    EXPECT_TRUE(
        testsupport::Eventually([&] { return count("SELECT count(*) FROM song") == "19"; }, 60s))
        << Log();
    ASSERT_TRUE(FindWindow());
    Key("ctrl+q");
    EXPECT_EQ(0, program.Wait()) << Log();
  }
}

} // namespace
