// Titles in Japanese, Chinese, Korean and Russian in the built program on a
// display of its own, with the shipped skin's fonts: songs in the music
// window and the one playing on Home, films in the Videos window, each drawn
// with no hollow box where a glyph was missing; the program's log names the
// installed font that stands in and no character without one.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-world-titles";

// A pixel of light text: the skin's text colours, not its accent or panels.
bool Light(const CScreen& screen, int x, int y)
{
  const Rgb p = screen.At((x + 0.5) / screen.width, (y + 0.5) / screen.height);
  return std::min({p[0], p[1], p[2]}) > 140;
}

int LightPixelsIn(const CScreen& screen, const std::string& box)
{
  int left = 0, top = 0, width = 0, height = 0;
  std::sscanf(box.c_str(), "%dx%d+%d+%d", &width, &height, &left, &top);
  int count = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x)
      count += Light(screen, x, y) ? 1 : 0;
  return count;
}

// Whether the box ("WxH+X+Y" of 1280x720) holds a hollow box as the skin's
// font draws for a character it has no glyph for: a tall outline of light
// text with straight sides, its inside empty. A letter with a closed square
// (口) is not as tall as it is wide by half again.
bool HollowBoxIn(const CScreen& screen, const std::string& box)
{
  int left = 0, top = 0, width = 0, height = 0;
  std::sscanf(box.c_str(), "%dx%d+%d+%d", &width, &height, &left, &top);
  const auto ink = [&](int x, int y) { return Light(screen, x, y); };
  std::vector<char> seen(static_cast<size_t>(width * height), 0);
  for (int y0 = 0; y0 < height; ++y0)
    for (int x0 = 0; x0 < width; ++x0)
    {
      if (seen[y0 * width + x0] || !ink(left + x0, top + y0))
        continue;
      // One light shape, and its bounds.
      std::vector<std::pair<int, int>> shape{{x0, y0}};
      seen[y0 * width + x0] = 1;
      int minX = x0, maxX = x0, minY = y0, maxY = y0;
      for (size_t i = 0; i < shape.size(); ++i)
      {
        const auto [x, y] = shape[i];
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height || seen[ny * width + nx] ||
              !ink(left + nx, top + ny))
            continue;
          seen[ny * width + nx] = 1;
          shape.emplace_back(nx, ny);
        }
      }
      const int w = maxX - minX + 1, h = maxY - minY + 1;
      if (w < 6 || h < 10 || h * 2 < w * 3)
        continue;
      // Straight sides with their corners (a "0" is round), the inside empty.
      std::vector<char> mine(static_cast<size_t>(w * h), 0);
      for (const auto& [x, y] : shape)
        mine[(y - minY) * w + (x - minX)] = 1;
      const auto at = [&](int x, int y) { return mine[y * w + x] != 0; };
      bool sides = true;
      for (int x = 0; x < w && sides; ++x)
        sides = (at(x, 0) || at(x, 1)) && (at(x, h - 1) || at(x, h - 2));
      for (int y = 0; y < h && sides; ++y)
        sides = (at(0, y) || at(1, y)) && (at(w - 1, y) || at(w - 2, y));
      bool empty = true;
      for (int y = 3; y < h - 3 && empty; ++y)
        for (int x = 3; x < w - 3 && empty; ++x)
          empty = !at(x, y);
      if (sides && empty)
        return true;
    }
  return false;
}

class WorldTitlesOnDisplayTest : public PlaybackOnDisplayTest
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
os.makedirs(os.path.join(tree, "World"))
for number, title in enumerate(["夜の駅", "中文字幕", "한국어 노래", "Привет мир"], 1):
    path = os.path.join(tree, "World", "%02d %s.mp3" % (number, title))
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=60", "-ac", "1", "-c:a", "libmp3lame",
                    "-b:a", "32k", path], check=True)
    tags = EasyID3()
    tags["title"] = title
    tags["artist"] = "Хор"
    tags["album"] = "World"
    tags["tracknumber"] = str(number)
    tags.save(path)
)";
    ASSERT_NO_FATAL_FAILURE(MakeMusic(make, m_tree));
    m_films = m_root.Path("films") + "/";
    fs::create_directories(m_films);
    for (const char* film : {"東京物語.mkv", "大闹天宫.mkv", "첫사랑.mkv", "Солярис.mkv"})
      m_root.Write(std::string("films/") + film, "");
    testsupport::WriteFile(UserData() / "sources.xml",
                           "<sources><music><source><name>Music</name><path pathversion=\"1\">" +
                               m_tree +
                               "</path></source></music><video><source><name>Films</name>"
                               "<path pathversion=\"1\">" +
                               m_films + "</path></source></video></sources>");
    fs::create_directories(Shots);
  }

  bool Bool(const std::string& condition)
  {
    return apptest::InfoBoolean(m_port, condition, m_root.Path("requests.json"));
  }

  // The box shows light text (once the window has faded in) and no hollow
  // box, in a shot of that name.
  void ExpectDrawnWhole(const std::string& box, const char* shot)
  {
    CScreen screen;
    const bool drawn = testsupport::Eventually(
        [&] {
          screen = Capture(m_xvfb.Display(), Shots / shot);
          return LightPixelsIn(screen, box) > 100;
        },
        10s);
    ASSERT_TRUE(drawn) << shot << ": no text";
    EXPECT_FALSE(HollowBoxIn(screen, box)) << shot << ": a character drawn as a box";
  }

  int m_port = 0;
  std::string m_tree;
  std::string m_films;
};

TEST_F(WorldTitlesOnDisplayTest, SongsAndFilmsInFourScriptsAreDrawnWithoutBoxes)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnMusicLibrary(program));
  ASSERT_TRUE(ListTakesKeys(m_port)) << Log();

  ASSERT_NO_FATAL_FAILURE(OpenMusicFolder(m_port, m_tree, "World"));
  ExpectDrawnWhole("1152x560+64+120", "songs.png");

  // The first song played, then named on Home.
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("PAPlayer::Process - Playback started", 1, 30s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Control.IsVisible(70)"); }, 10s));
  ExpectDrawnWhole("400x60+816+8", "song-playing.png");
  Key("Escape");
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Window.IsActive(home)"); }, 20s));
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Control.IsVisible(70)"); }, 10s));
  ExpectDrawnWhole("667x60+547+131", "home-playing.png");
  Key("ctrl+x");
  ASSERT_TRUE(testsupport::Eventually([&] { return !Bool("Player.HasMedia"); }, 20s));

  // The films: Home's first entry, Videos, its files and the source.
  Key("Up");
  ASSERT_NO_FATAL_FAILURE(OpenVideoSource(m_port, m_films));
  ExpectDrawnWhole("1152x560+64+120", "films.png");

  // The program drew every character with some installed font.
  EXPECT_EQ(0u, CountOf(Log(), "no installed font has a glyph")) << Log();
  EXPECT_GT(CountOf(Log(), "stands in for DejaVuSans"), 0u) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

} // namespace
