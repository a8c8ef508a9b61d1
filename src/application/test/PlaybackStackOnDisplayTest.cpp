// A film in two files, chosen from the Videos list of the built program on
// a display: it lists and plays as one item.

#include "application/test/PlaybackOnDisplay.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

class PlaybackStackOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  // movie-cd1.mkv (red) and movie-cd2.mkv (blue) of that many seconds in
  // a video source of their own, and the listings stacked.
  void TwoPartFilm(int seconds)
  {
    ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", m_port));
    fs::create_directories(Films());
    ColourFilm("films/movie-cd1.mkv", {"red"}, seconds);
    ColourFilm("films/movie-cd2.mkv", {"blue"}, seconds);
    testsupport::WriteFile(UserData() / "sources.xml",
                           "<sources><video><default pathversion=\"1\"></default><source>"
                           "<name>Films</name><path pathversion=\"1\">" +
                               Films() + "</path></source></video></sources>");
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    const size_t section = settings.find("<zevozora>");
    const size_t from = settings.find("<stackvideos", section);
    const size_t to = settings.find("</stackvideos>", from);
    ASSERT_NE(std::string::npos, section) << settings;
    ASSERT_NE(std::string::npos, to) << settings;
    settings.replace(from, to - from, "<stackvideos>true");
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  }
  std::string Films() const { return m_root.Path("films") + "/"; }

  // From Home: Videos, Files (the last of its entries), the source.
  void OpenTheSource(std::optional<CRunning>& program)
  {
    program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
    ASSERT_TRUE(FindWindow());
    ASSERT_NO_FATAL_FAILURE(OpenVideoSource(m_port, Films()));
  }

  // The item under the parent entry, played.
  void PlayTheFilm()
  {
    Key("Down");
    std::this_thread::sleep_for(700ms);
    Key("Return");
    ASSERT_TRUE(LogShows("CGUIWindowVideoBase::OnPlayMedia stack://" + Films() +
                         "movie-cd1.mkv , " + Films() + "movie-cd2.mkv"))
        << Log();
  }

  // The stack's stored part ends, as the program measured them.
  std::string StackTimes() const
  {
    std::string times;
    testsupport::RunToolForOutput({"sqlite3", (UserData() / "Database/ZeVozora100.db").string(),
                                   "SELECT times FROM stacktimes;"},
                                  times, true);
    return times.substr(0, times.find('\n'));
  }

  int m_port = 0;
};

// Three seconds each: the source's listing shows the parts as one item,
// Return plays it as one film of six seconds, and the picture goes on from
// red to blue without a stop.
TEST_F(PlaybackStackOnDisplayTest, TwoPartsListAndPlayAsOneFilm)
{
  ASSERT_NO_FATAL_FAILURE(TwoPartFilm(3));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(OpenTheSource(program));
  // The parent entry and one row under it, none below. The list before it
  // (the sources, with rows below the first) can still be on screen when
  // the listing is logged, so the wait is for the whole picture.
  const auto rowHasText = [](const CScreen& screen, int row) {
    const double top = (121.0 + 50.0 * row) / 720.0;
    return screen.WhiteIn(0.06, top + 0.01, 0.5, top + 0.06);
  };
  EXPECT_TRUE(Shows(
      [&](const CScreen& screen) { return rowHasText(screen, 1) && !rowHasText(screen, 2); }, 10s))
      << Log();

  ASSERT_NO_FATAL_FAILURE(PlayTheFilm());
  EXPECT_TRUE(CentreIs("red")) << Centre() << Log();
  EXPECT_TRUE(CentreIs("blue")) << Centre() << Log();
  EXPECT_EQ(0u, CountOf(Log(), "CApplication::OnPlayBackStopped")) << Log();
  EXPECT_EQ(0u, CountOf(Log(), "Window Deinit (VideoFullScreen.xml)")) << Log();
  // The program measured the parts and keeps their ends: 3 and 6 seconds.
  EXPECT_EQ("3,6", StackTimes()) << Log();

  // The end of the second part ends the film.
  EXPECT_TRUE(LogShows("Window Deinit (VideoFullScreen.xml)")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// Ten seconds each, and a big step of a whole part's length: Up in the
// first part lands in the second one long before the first would end.
TEST_F(PlaybackStackOnDisplayTest, ABigStepCrossesIntoTheNextPart)
{
  ASSERT_NO_FATAL_FAILURE(TwoPartFilm(10));
  std::string advanced = ReadFile(UserData() / "advancedsettings.xml");
  const std::string end = "</advancedsettings>";
  advanced.replace(advanced.find(end), end.size(),
                   "<video><percentseekforwardbig>100</percentseekforwardbig></video>" + end);
  testsupport::WriteFile(UserData() / "advancedsettings.xml", advanced);
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(OpenTheSource(program));
  ASSERT_NO_FATAL_FAILURE(PlayTheFilm());
  ASSERT_TRUE(CentreIs("red")) << Centre() << Log();

  Key("Up");
  EXPECT_TRUE(Shows([&](const CScreen&) { return Centre() == "blue"; }, 5s)) << Centre() << Log();
  EXPECT_TRUE(LogShows("DVDPlayer: Opening: " + Films() + "movie-cd2.mkv")) << Log();
  EXPECT_EQ(0u, CountOf(Log(), "CApplication::OnPlayBackEnded")) << Log();
  Key("ctrl+x");
  EXPECT_TRUE(LogShows("CApplication::OnPlayBackStopped")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// Ten seconds each and the first 10 s step: Right early in the first part
// lands in the second one without the first ending, and Left early in the
// second goes back into the first.
TEST_F(PlaybackStackOnDisplayTest, StepsCrossBetweenThePartsBothWays)
{
  ASSERT_NO_FATAL_FAILURE(TwoPartFilm(10));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(OpenTheSource(program));
  ASSERT_NO_FATAL_FAILURE(PlayTheFilm());
  ASSERT_TRUE(CentreIs("red")) << Centre() << Log();

  Key("Right");
  EXPECT_TRUE(Shows([&](const CScreen&) { return Centre() == "blue"; }, 5s)) << Centre() << Log();
  EXPECT_TRUE(LogShows("DVDPlayer: Opening: " + Films() + "movie-cd2.mkv")) << Log();
  EXPECT_EQ(0u, CountOf(Log(), "CApplication::OnPlayBackEnded")) << Log();

  Key("Left");
  EXPECT_TRUE(Shows([&](const CScreen&) { return Centre() == "red"; }, 5s)) << Centre() << Log();
  EXPECT_TRUE(LogShows("DVDPlayer: Opening: " + Films() + "movie-cd1.mkv", 2)) << Log();
  Key("ctrl+x");
  EXPECT_TRUE(LogShows("CApplication::OnPlayBackStopped")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

} // namespace
