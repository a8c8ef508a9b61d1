// The video queue in the built program on a display of its own: a
// listing of a source driven with keys, and a queue given to test mode.

#include "application/test/PlaybackOnDisplay.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

// With "play the next item" on, the second of two films plays as its
// folder is queued; reversing the listing's order while it plays makes the
// first film the one that follows it, because the window knows its listing
// is the queue that plays.
TEST_F(PlaybackOnDisplayTest, AListingResortedWhileItPlaysReordersTheQueue)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  std::string settings = ReadFile(UserData() / "guisettings.xml");
  const size_t section = settings.find("<videoplayer>");
  const size_t from = settings.find("<autoplaynextitem", section);
  const size_t to = settings.find("</autoplaynextitem>", from);
  ASSERT_NE(std::string::npos, section) << settings;
  ASSERT_NE(std::string::npos, to) << settings;
  settings.replace(from, to - from, "<autoplaynextitem>true");
  testsupport::WriteFile(UserData() / "guisettings.xml", settings);

  const std::string films = m_root.Path("films") + "/";
  fs::create_directories(films);
  const std::string alpha = ColourFilm("films/alpha.mkv", {"red"}, 3);
  ColourFilm("films/bravo.mkv", {"blue"}, 14);
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><video><default pathversion=\"1\"></default><source>"
                         "<name>Films</name><path pathversion=\"1\">" +
                             films + "</path></source></video></sources>");

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 20s)) << Log();
  // Files (the last entry), the source, then past ".." and alpha to bravo;
  // each listing loads before the next key.
  for (const char* step : {"Up", "Return", "Down", "Return", "Down", "Down", "Return"})
  {
    std::this_thread::sleep_for(1s);
    Key(step);
  }
  ASSERT_TRUE(CentreIs("blue")) << Centre() << Log();
  EXPECT_EQ(0u, CountOf(Log(), "Opening: " + alpha));

  // Back to the listing over the film, then along to the sort direction.
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 2, 10s)) << Log();
  for (const char* step : {"Left", "Right", "Right", "Return"})
  {
    std::this_thread::sleep_for(500ms);
    Key(step);
  }
  ASSERT_TRUE(LogShows("DVDPlayer: Opening: " + alpha, 1, 40s)) << Log();
  EXPECT_TRUE(LogShows("CApplication::OnPlayBackEnded", 2, 20s)) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// Test mode quits once the first film of its queue has ended, while the
// next one is opening: the next film's video thread then waits on the main
// thread for its first configuration, and the stop that closes the player
// must still end at once.
TEST_F(PlaybackOnDisplayTest, QuittingWhileTheNextFilmOpensEndsAtOnce)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string alpha = ColourFilm("alpha.mkv", {"red"}, 1);
  const std::string bravo = ColourFilm("bravo.mkv", {"blue"}, 5);

  CRunning program(Command({"--debug", "--test", alpha, bravo}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(0, program.Wait(40s)) << Log();
  const std::string log = Log();
  EXPECT_EQ(1u, CountOf(log, "DVDPlayer: Opening: " + bravo)) << log;
  EXPECT_NE(std::string::npos, log.find("DVDPlayer: finished waiting", log.find("stop player")))
      << log;
}

} // namespace
