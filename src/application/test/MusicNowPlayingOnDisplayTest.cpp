// What a new user sees of music outside its full screen, in the built
// program on a display of its own: a song played from the music window is
// named there and on Home (title, artist, time heard of the whole, and its
// bar), and paused it shows a pause sign there, where "x" stops it; the
// window's buttons that cannot be pressed look so, the search
// field says what it is while it has the focus, and the playlists button
// hands the focus to the playlists it opens.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/SettledScreen.h"

#include <thread>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-music-now-playing";

class MusicNowPlayingOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", m_port));
    const std::string make = R"(
import os, subprocess, sys
from mutagen.easyid3 import EasyID3
tree = sys.argv[1]
path = os.path.join(tree, "Road", "01.mp3")
os.makedirs(os.path.dirname(path))
subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=90", "-ac", "1", "-c:a", "libmp3lame",
                "-b:a", "32k", path], check=True)
tags = EasyID3()
tags["title"] = "Dawn Chorus"
tags["artist"] = "The Early Birds"
tags["album"] = "Road"
tags["tracknumber"] = "1"
tags.save(path)
)";
    ASSERT_NO_FATAL_FAILURE(MakeMusic(make, m_tree));
    MusicSource(m_tree);
    fs::create_directories(Shots);
    fs::create_directories(UserData() / "playlists/music");
    testsupport::WriteFile(UserData() / "playlists/music/Road songs.xsp",
                           "<smartplaylist type=\"songs\"><name>Road songs</name><match>all"
                           "</match><rule field=\"title\" operator=\"contains\"><value>Dawn"
                           "</value></rule></smartplaylist>");
  }

  std::string Label(const std::string& info)
  {
    return apptest::InfoLabels(m_port, {info}, m_root.Path("requests.json")).front();
  }
  bool Bool(const std::string& condition)
  {
    return apptest::InfoBoolean(m_port, condition, m_root.Path("requests.json"));
  }
  bool Focused(int control)
  {
    return testsupport::Eventually(
        [&] { return Bool("Control.HasFocus(" + std::to_string(control) + ")"); }, 10s);
  }

  // The controls of what plays, ids 70 on: title, artist, time, bar.
  void ExpectNowPlaying(const char* where)
  {
    EXPECT_TRUE(testsupport::Eventually([&] { return Bool("Control.IsVisible(70)"); }, 10s))
        << where;
    EXPECT_EQ("Dawn Chorus", Label("Control.GetLabel(701)")) << where;
    EXPECT_EQ("The Early Birds", Label("Control.GetLabel(702)")) << where;
    // The time heard moves on, of the song's minute and a half.
    const std::string time = Label("Control.GetLabel(703)");
    EXPECT_NE(std::string::npos, time.find(" / 01:30")) << where << ": " << time;
    EXPECT_TRUE(testsupport::Eventually([&] { return Label("Control.GetLabel(703)") != time; }, 5s))
        << where;
    EXPECT_TRUE(Bool("Control.IsVisible(704)")) << where;
  }

  // From the window's root to the song's folder, and the song played;
  // under ASSERT_NO_FATAL_FAILURE.
  void PlayTheSong()
  {
    ASSERT_NO_FATAL_FAILURE(OpenMusicFolder(m_port, m_tree, "Road"));
    Key("Down");
    Key("Return");
    ASSERT_TRUE(LogShows("PAPlayer::Process - Playback started", 1, 30s)) << Log();
    ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Player.HasAudio"); }, 30s));
  }

  int AccentIn(const std::string& box)
  {
    return AccentPixels(Capture(m_xvfb.Display(), m_root / "shot.png"), box);
  }

  // The brightest grey of the box ("WxH+X+Y" of 1280x720).
  int Brightest(const std::string& box)
  {
    const CScreen screen = Capture(m_xvfb.Display(), m_root / "shot.png");
    int left = 0, top = 0, width = 0, height = 0;
    std::sscanf(box.c_str(), "%dx%d+%d+%d", &width, &height, &left, &top);
    int brightest = 0;
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x)
      {
        const Rgb p = screen.At((x + 0.5) / screen.width, (y + 0.5) / screen.height);
        brightest = std::max(brightest, (p[0] + p[1] + p[2]) / 3);
      }
    return brightest;
  }

  int m_port = 0;
  std::string m_tree;
};

TEST_F(MusicNowPlayingOnDisplayTest, ASongPlayingIsNamedInTheMusicWindowAndOnHome)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnMusicLibrary(program));
  ASSERT_TRUE(ListTakesKeys(m_port)) << Log();

  // At the root nothing can be scanned: Scan's label is dimmer than the
  // Playlists button's beside it.
  EXPECT_FALSE(Bool("Control.IsEnabled(9)"));
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Brightest("120x26+470+687") + 20 < Brightest("120x26+300+687"); }, 10s))
      << "a button that cannot be pressed looks as one that can";

  Capture(m_xvfb.Display(), Shots / "root.png");
  // The search field below the list still says what it is with the focus:
  // from the list left to the buttons, and up round to it.
  Key("Left");
  ASSERT_TRUE(Focused(2));
  Key("Up");
  ASSERT_TRUE(Focused(8));
  Capture(m_xvfb.Display(), Shots / "search.png");
  EXPECT_TRUE(ScreenReads("200x30+70+683", "Search", 10s)) << Log();

  // Playlists: the list of them takes the focus from the button.
  Key("Right");
  ASSERT_TRUE(Focused(7));
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (special://musicplaylists/)")) << Log();
  EXPECT_TRUE(Focused(50)) << Label("System.CurrentControl");
  // A smart playlist opened there names its window.
  Key("Down");
  Key("Down");
  ASSERT_TRUE(ListTakesKeys(m_port, "Road songs")) << Log();
  Key("Return");
  EXPECT_TRUE(
      testsupport::Eventually([&] { return Label("Control.GetLabel(15)") == "Road songs"; }, 20s))
      << Label("Control.GetLabel(15)");
  Key("BackSpace");
  ASSERT_TRUE(LogShows("GetDirectory (special://musicplaylists/)", 2)) << Log();
  ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
  Key("BackSpace");
  ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory ()", 2)) << Log();
  ASSERT_TRUE(ListTakesKeys(m_port)) << Log();

  ASSERT_NO_FATAL_FAILURE(PlayTheSong());

  ASSERT_NO_FATAL_FAILURE(ExpectNowPlaying("the music window"));
  Capture(m_xvfb.Display(), Shots / "music-playing.png");
  EXPECT_TRUE(ScreenReads("400x30+816+8", "DawnChorus", 10s));

  // Out to Home: it names the song too.
  Key("Escape");
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Window.IsActive(home)"); }, 20s));
  ASSERT_NO_FATAL_FAILURE(ExpectNowPlaying("Home"));
  Capture(m_xvfb.Display(), Shots / "home-playing.png");
  EXPECT_TRUE(ScreenReads("660x30+547+131", "DawnChorus", 10s));
  EXPECT_TRUE(ScreenReads("480x26+547+158", "TheEarlyBirds", 10s));

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The search field opens one keyboard, and its results are headed by what
// was searched for.
TEST_F(MusicNowPlayingOnDisplayTest, ASearchOpensOneKeyboardAndHeadsItsResults)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnMusicLibrary(program));
  ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
  Key("Left");
  ASSERT_TRUE(Focused(2));
  Key("Up");
  ASSERT_TRUE(Focused(8));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogKeyboard.xml) ------", 1, 20s)) << Log();
  testsupport::RunTool(
      {"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "type", "--delay", "30", "Dawn"}, "", "",
      true, 60s);
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogKeyboard.xml) ------", 1, 20s)) << Log();
  ASSERT_TRUE(LogShows("GetDirectory (musicsearch://Dawn/)", 1, 20s)) << Log();
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Label("Control.GetLabel(15)") == "Search results: Dawn"; }, 10s))
      << Label("Control.GetLabel(15)");
  // No second keyboard comes after the first.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(1u, CountOf(Log(), "------ Window Init (DialogKeyboard.xml) ------")) << Log();
  EXPECT_FALSE(Bool("Window.IsVisible(virtualkeyboard)"));
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// Paused, the song shows a pause sign where it is named, in the music
// window and on Home, and loses it as it plays on; "x" stops it in either.
TEST_F(MusicNowPlayingOnDisplayTest, APausedSongShowsItsSignWhereverItIsNamedAndXStopsIt)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnMusicLibrary(program));
  ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(PlayTheSong());
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Control.IsVisible(70)"); }, 10s));
  Key("x");
  ASSERT_TRUE(testsupport::Eventually([&] { return !Bool("Player.HasMedia"); }, 10s))
      << "x left the song playing in the music window";
  EXPECT_TRUE(testsupport::Eventually([&] { return !Bool("Control.IsVisible(70)"); }, 10s));

  // Again, and paused: the sign left of the time, then on Home.
  Key("Return");
  ASSERT_TRUE(LogShows("PAPlayer::Process - Playback started", 2, 30s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Control.IsVisible(70)"); }, 10s));
  const char* const windowSign = "20x16+1047+40";
  const char* const homeSign = "16x16+1047+163";
  EXPECT_EQ(0, AccentIn(windowSign)) << "a pause sign while the song plays";
  Key("space");
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Player.Paused"); }, 10s));
  EXPECT_TRUE(testsupport::Eventually([&] { return AccentIn(windowSign) > 100; }, 10s))
      << "no pause sign in the music window: " << AccentIn(windowSign);
  EXPECT_TRUE(Bool("Control.IsVisible(705)"));
  Capture(m_xvfb.Display(), Shots / "music-paused.png");
  Key("Escape");
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Window.IsActive(home)"); }, 20s));
  EXPECT_TRUE(testsupport::Eventually([&] { return AccentIn(homeSign) > 100; }, 10s))
      << "no pause sign on Home: " << AccentIn(homeSign);
  Capture(m_xvfb.Display(), Shots / "home-paused.png");
  Key("space");
  ASSERT_TRUE(testsupport::Eventually([&] { return !Bool("Player.Paused"); }, 10s));
  EXPECT_TRUE(testsupport::Eventually([&] { return AccentIn(homeSign) == 0; }, 10s))
      << "the pause sign stayed: " << AccentIn(homeSign);
  Key("x");
  EXPECT_TRUE(testsupport::Eventually([&] { return !Bool("Player.HasMedia"); }, 10s))
      << "x left the song playing on Home";

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

} // namespace
