// The music library in the built program on a display of its own: a song
// the library's writers stored in the profile, played and rated with a key.

#include "application/test/LibrarySong.h"
#include "application/test/PlaybackOnDisplay.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

TEST_F(PlaybackOnDisplayTest, RatingThePlayingLibrarySongStoresItInTheLibrary)
{
  if (!testsupport::HaveTool("sqlite3"))
    GTEST_SKIP() << "sqlite3 is not installed";
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));

  const std::string song = m_root.Path("music/Band/Blue/one.flac");
  fs::create_directories(fs::path(song).parent_path());
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=30", song}));

  // The library the first start made, with the song stored by the writers.
  const fs::path database = UserData() / "Database/ZeZovod56.db";
  ASSERT_TRUE(fs::exists(database));
  ASSERT_GT(StoreLibrarySong(UserData() / "Database", song, "Blue", "Band", "One"), 0);
  const auto rating = [&database] {
    return testsupport::SqliteOutput(database.string(), "SELECT rating FROM song");
  };
  ASSERT_EQ("0", rating());
  testsupport::WriteFile(UserData() / "keymaps/rating.xml",
                         "<keymap><global><keyboard><f5>IncreaseRating</f5>"
                         "<f6>DecreaseRating</f6></keyboard></global></keymap>");

  CRunning program(Command({"--debug", song}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  // Either player may take the song.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        const std::string log = Log();
        return CountOf(log, "PAPlayer::PrepareStream - Ready") > 0 ||
               CountOf(log, "DVDPlayer: Opening: " + song) > 0;
      },
      60s))
      << Log();
  ASSERT_TRUE(FindWindow());
  std::this_thread::sleep_for(2s);
  Key("F5");
  EXPECT_TRUE(testsupport::Eventually([&] { return rating() == "1"; }, 10s)) << Log();
  Key("F5");
  EXPECT_TRUE(testsupport::Eventually([&] { return rating() == "2"; }, 10s)) << Log();
  Key("F6");
  EXPECT_TRUE(testsupport::Eventually([&] { return rating() == "1"; }, 10s)) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

} // namespace
