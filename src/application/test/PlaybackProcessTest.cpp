// A film played by the built program as a user starts it: media made here
// by ffmpeg and mkvmerge, sound recorded by the engine's file sink.

#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/Xvfb.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::CountOf;
using testsupport::ReadFile;

namespace
{

// A sound file the file sink wrote: its rate and the left channel.
struct CRecording
{
  unsigned rate = 0;
  std::vector<float> left;

  double Seconds() const { return rate ? static_cast<double>(left.size()) / rate : 0.0; }

  // Where the sound starts, in seconds: the sink plays silence until the
  // film's first samples reach it.
  double Onset() const
  {
    for (size_t i = 0; i < left.size(); ++i)
      if (std::fabs(left[i]) > 1e-3f)
        return static_cast<double>(i) / rate;
    return Seconds();
  }

  // The tone's frequency from the zero crossings of [from, to) seconds.
  double Frequency(double from, double to) const
  {
    const size_t first = static_cast<size_t>(from * rate);
    const size_t last = std::min(left.size(), static_cast<size_t>(to * rate));
    size_t crossings = 0;
    for (size_t i = first + 1; i < last; ++i)
      if ((left[i - 1] < 0.0f) != (left[i] < 0.0f))
        ++crossings;
    return last > first ? crossings / 2.0 / (static_cast<double>(last - first) / rate) : 0.0;
  }
};

// The float stereo WAV the sink writes (a plain 44-byte header).
CRecording ReadRecording(const fs::path& file)
{
  CRecording recording;
  const std::string wav = ReadFile(file);
  if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0)
    return recording;
  uint16_t format = 0;
  uint16_t channels = 0;
  std::memcpy(&format, wav.data() + 20, 2);
  std::memcpy(&channels, wav.data() + 22, 2);
  if (format != 3 || channels == 0)
    return recording;
  std::memcpy(&recording.rate, wav.data() + 24, 4);
  const size_t frames = (wav.size() - 44) / (4 * channels);
  recording.left.resize(frames);
  for (size_t i = 0; i < frames; ++i)
    std::memcpy(&recording.left[i], wav.data() + 44 + i * 4 * channels, 4);
  return recording;
}

// A command left running; killed by its pid if the test leaves it so.
class CRunning
{
public:
  explicit CRunning(const std::vector<std::string>& command)
  {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~CRunning()
  {
    if (m_pid > 0 && !m_exitCode)
    {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  CRunning(const CRunning&) = delete;
  CRunning& operator=(const CRunning&) = delete;

  bool Started() const { return m_pid > 0; }

  std::optional<int> Wait(std::chrono::milliseconds limit = 60s)
  {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (!m_exitCode && m_pid > 0)
    {
      if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      else if (std::chrono::steady_clock::now() > deadline)
        break;
      else
        std::this_thread::sleep_for(10ms);
    }
    return m_exitCode;
  }

private:
  pid_t m_pid = -1;
  std::optional<int> m_exitCode;
};

using Rgb = std::array<int, 3>;

// The display's screen as RGB rows.
struct CScreen
{
  int width = 0;
  int height = 0;
  std::string rgb;

  Rgb At(double x, double y) const
  {
    const size_t offset =
        (static_cast<size_t>(y * height) * width + static_cast<size_t>(x * width)) * 3;
    if (width == 0 || offset + 2 >= rgb.size())
      return {-1, -1, -1};
    return {static_cast<unsigned char>(rgb[offset]), static_cast<unsigned char>(rgb[offset + 1]),
            static_cast<unsigned char>(rgb[offset + 2])};
  }

  // Whether any point of the box (fractions of the screen) is near white.
  bool WhiteIn(double left, double top, double right, double bottom) const
  {
    for (double y = top; y < bottom; y += 1.0 / std::max(height, 1))
      for (double x = left; x < right; x += 1.0 / std::max(width, 1))
      {
        const Rgb pixel = At(x, y);
        if (pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200)
          return true;
      }
    return false;
  }
};

CScreen Capture(const std::string& display, const fs::path& shot)
{
  CScreen screen;
  testsupport::RunTool({"/usr/bin/import", "-display", display, "-window", "root", shot.string()},
                       "", "", true);
  std::string size;
  testsupport::RunToolForOutput({"/usr/bin/identify", "-format", "%w %h", shot.string()}, size,
                                true);
  std::sscanf(size.c_str(), "%d %d", &screen.width, &screen.height);
  testsupport::RunToolForOutput({"/usr/bin/convert", shot.string(), "-depth", "8", "rgb:-"},
                                screen.rgb, true);
  return screen;
}

// The name of the film's colour a pixel shows, or "other".
std::string ColourOf(const Rgb& p)
{
  const auto high = [](int v) { return v > 200; };
  const auto low = [](int v) { return v < 50; };
  if (high(p[0]) && low(p[1]) && low(p[2]))
    return "red";
  if (low(p[0]) && high(p[1]) && low(p[2]))
    return "lime";
  if (low(p[0]) && low(p[1]) && high(p[2]))
    return "blue";
  if (high(p[0]) && high(p[1]) && low(p[2]))
    return "yellow";
  return "other";
}

class PlaybackProcessTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_root.IsValid());
    for (const char* tool : {"ffmpeg", "mkvmerge"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    for (const char* folder : {"home", "run", "install/system", "install/addons", "sound"})
      fs::create_directories(m_root / folder);
    fs::permissions(m_root / "run", fs::perms::owner_all, fs::perm_options::replace);
    for (const char* item : {"settings", "keymaps", "keyboardlayouts", "IRSSmap.xml",
                             "playercorefactory.xml", "shaders", "library"})
      fs::create_symlink(fs::path(PEMTAR_DATA_DIR) / item, m_root / "install/system" / item);
#ifdef PEMTAR_ADDONS_DIR
    for (const char* id : {"skin.pemtar", "resource.language.en_gb"})
      if (fs::exists(fs::path(PEMTAR_ADDONS_DIR) / id / "addon.xml"))
        fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / id,
                                     m_root / "install/addons" / id);
#endif
  }

  std::vector<std::string> Command(const std::vector<std::string>& args,
                                   const std::string& display = "") const
  {
    std::vector<std::string> command = {
        "env",
        "-i",
        "PATH=/usr/bin:/bin",
        "HOME=" + m_root.Path("home"),
        "XDG_RUNTIME_DIR=" + m_root.Path("run"),
        "MIVO_HOME=" + m_root.Path("install"),
    };
    // Mesa's threads outlive the program; the in-process tests check leaks.
    const char* asan = std::getenv("ASAN_OPTIONS");
    command.push_back(std::string("ASAN_OPTIONS=") +
                      (asan != nullptr ? std::string(asan) + ":" : "") + "detect_leaks=0");
    if (const char* ubsan = std::getenv("UBSAN_OPTIONS"))
      command.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
    if (!display.empty())
      command.push_back("DISPLAY=" + display);
    command.push_back(PEMTAR_BINARY);
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }

  // The program's own settings file, from a first start, with its sound
  // going to "FILE:<name>" in the test's sound folder.
  void SoundToFile(const std::string& name)
  {
    ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                      std::chrono::seconds(60)));
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    const std::string open = "<audiodevice";
    const size_t from = settings.find(open);
    const size_t to = settings.find("</audiodevice>", from);
    ASSERT_NE(std::string::npos, to) << settings;
    settings.replace(from, to - from, "<audiodevice>FILE:" + name);
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><audio><filesinkfolder>" + m_root.Path("sound") +
                               "</filesinkfolder></audio></advancedsettings>");
  }

  fs::path UserData() const
  {
    return m_root / "home/.local/share/Mivo/userdata";
  }
  std::string Log() const
  {
    return ReadFile(m_root / "home/.local/share/Mivo/pemtar.log");
  }

  // The longest recording of the run: the film's, not the interface's.
  CRecording LongestRecording() const
  {
    CRecording longest;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
    {
      CRecording recording = ReadRecording(entry.path());
      if (recording.Seconds() > longest.Seconds())
        longest = std::move(recording);
    }
    return longest;
  }

  testsupport::CTempFolder m_root{"pemtar-playback"};
};

// The same program on a display, driven by the shipped key map.
class PlaybackOnDisplayTest : public PlaybackProcessTest
{
protected:
  void SetUp() override
  {
    PlaybackProcessTest::SetUp();
    if (IsSkipped())
      return;
    for (const char* tool : {"xdotool", "import"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    if (!fs::exists(m_root / "install/addons/skin.pemtar"))
      GTEST_SKIP() << "the build has not assembled the shipped skin";
    ASSERT_TRUE(m_xvfb.Running());
  }

  bool LogShows(const std::string& text, size_t times = 1,
                std::chrono::milliseconds limit = 20s) const
  {
    return testsupport::Eventually([&] { return CountOf(Log(), text) >= times; }, limit);
  }

  // A film of plain colours, `seconds` each, with a tone, and key frames
  // each second so that cuts and chapters land where they are put.
  std::string ColourFilm(const std::string& name, const std::vector<std::string>& colours,
                         int seconds, const std::vector<std::string>& extra = {})
  {
    const std::string film = m_root.Path(name);
    std::vector<std::string> make = {"ffmpeg", "-v", "error"};
    std::string concat;
    for (size_t i = 0; i < colours.size(); ++i)
    {
      make.insert(make.end(),
                  {"-f", "lavfi", "-i",
                   "color=s=320x240:r=25:c=" + colours[i] + ":d=" + std::to_string(seconds)});
      concat += "[" + std::to_string(i) + "]";
    }
    const std::string tone = std::to_string(colours.size());
    make.insert(make.end(), {"-f", "lavfi", "-i",
                             "sine=frequency=1000:sample_rate=48000:duration=" +
                                 std::to_string(seconds * colours.size())});
    make.insert(make.end(), extra.begin(), extra.end());
    make.insert(make.end(), {"-filter_complex",
                             concat + "concat=n=" + std::to_string(colours.size()) +
                                 ":v=1:a=0,format=yuv420p[v]",
                             "-map", "[v]", "-map", tone, "-c:v", "libx264", "-preset", "ultrafast",
                             "-g", "25", "-c:a", "aac", "-shortest", "-y", film});
    EXPECT_EQ(0, testsupport::RunTool(make, "", "", false, 60s));
    return film;
  }

  // The program started on the film, its window found.
  void Start(std::optional<CRunning>& program, const std::string& film)
  {
    program.emplace(Command({"--debug", film}, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
  }

  // The program's window on the test's display, for the keys.
  bool FindWindow()
  {
    return testsupport::Eventually([&] {
      std::string found;
      testsupport::RunToolForOutput(
          {"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "search", "--name", "^Pemtar$"}, found,
          true);
      m_window = found.substr(0, found.find('\n'));
      return !m_window.empty();
    });
  }

  void Key(const std::string& name) const
  {
    const std::string display = "DISPLAY=" + m_xvfb.Display();
    testsupport::RunTool({"env", display, "xdotool", "windowfocus", "--sync", m_window}, "", "",
                         true);
    testsupport::RunTool({"env", display, "xdotool", "key", name}, "", "", true);
  }

  // Screens taken until `seen` holds of one, or the limit passes.
  bool Shows(const std::function<bool(const CScreen&)>& seen, std::chrono::milliseconds limit)
  {
    return testsupport::Eventually(
        [&] {
          std::this_thread::sleep_for(100ms);
          m_screen = Capture(m_xvfb.Display(), m_root / "shot.png");
          return seen(m_screen);
        },
        limit);
  }

  std::string Centre() const { return ColourOf(m_screen.At(0.5, 0.4)); }
  bool CentreIs(const std::string& colour)
  {
    return Shows([&](const CScreen&) { return Centre() == colour; }, 20s);
  }

  testsupport::CXvfb m_xvfb{"1280x720x24"};
  std::string m_window;
  CScreen m_screen;
};

// H.264 with AAC, an SRT and an ASS track: played to its end in test mode,
// the program ends with 0 and the film's tone is what the sink received,
// all of it, although the engine opens its sink again for the film's format.
TEST_F(PlaybackProcessTest, TestModePlaysAFilmWithItsSoundToTheEnd)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  m_root.Write("sub.srt", "1\n00:00:01,000 --> 00:00:03,000\nHello subtitle\n\n");
  m_root.Write("sub.ass",
               "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n"
               "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Alignment\n"
               "Style: Default,DejaVu Sans,40,&H000000FF,7\n\n"
               "[Events]\nFormat: Layer, Start, End, Style, Text\n"
               "Dialogue: 0,0:00:01.00,0:00:03.00,Default,{\\pos(20,20)}RED\n");
  const std::string av = m_root.Path("av.mkv");
  const std::string movie = m_root.Path("movie.mkv");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg",
                                     "-v",
                                     "error",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=320x240:rate=25:duration=4",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=1000:sample_rate=48000:duration=4",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "ultrafast",
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-c:a",
                                     "aac",
                                     "-shortest",
                                     "-y",
                                     av}));
  ASSERT_EQ(0, testsupport::RunTool({"mkvmerge", "-q", "-o", movie, av, m_root.Path("sub.srt"),
                                     m_root.Path("sub.ass")}));

  ASSERT_EQ(0, testsupport::RunTool(Command({"--debug", "--test", movie}), "", "", true,
                                    std::chrono::seconds(60)))
      << Log();
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("CApplication::PlayFile: OpenFile succeed")) << log;
  EXPECT_NE(std::string::npos, log.find("application stopped...")) << log;

  const CRecording film = LongestRecording();
  ASSERT_GT(film.rate, 0u) << log;
  EXPECT_NEAR(film.Seconds(), 4.0, 0.3) << log;
  const double onset = film.Onset();
  RecordProperty("tone_seconds", std::to_string(film.Seconds() - onset));
  std::printf("the film's tone lasted %.3f s of its 4 s\n", film.Seconds() - onset);
  ASSERT_LT(onset + 1.0, film.Seconds()) << log;
  // The start-up's re-sync keeps the sound of the frames that go out on
  // time: only a few frames of the film's start may be missing.
  EXPECT_GT(film.Seconds() - onset, 3.5) << log;
  EXPECT_NEAR(film.Frequency(onset + 0.2, film.Seconds() - 0.2), 1000.0, 5.0);
  float peak = 0.0f;
  for (float sample : film.left)
    peak = std::max(peak, std::fabs(sample));
  EXPECT_GT(peak, 0.05f);
}

// Four seconds each of red, lime and blue, then eight of yellow, key frames
// ten seconds apart and an SRT cue from 5 to 7 s: the screen shows the
// film's colours in order with the cue's text under them, and Space, the
// arrows and Ctrl+X pause, resume, step and stop it.
TEST_F(PlaybackOnDisplayTest, KeysDriveAFilmOnTheScreen)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  m_root.Write("cue.srt", "1\n00:00:05,000 --> 00:00:07,000\nHello subtitle\n\n");
  const std::string colours = m_root.Path("colours.mkv");
  const std::string film = m_root.Path("film.mkv");
  std::vector<std::string> make = {"ffmpeg", "-v", "error"};
  for (const char* part : {"c=red:d=4", "c=lime:d=4", "c=blue:d=4", "c=yellow:d=8"})
    make.insert(make.end(), {"-f", "lavfi", "-i", std::string("color=s=320x240:r=25:") + part});
  make.insert(make.end(), {"-f",
                           "lavfi",
                           "-i",
                           "sine=frequency=1000:sample_rate=48000:duration=20",
                           "-filter_complex",
                           "[0][1][2][3]concat=n=4:v=1:a=0,format=yuv420p[v]",
                           "-map",
                           "[v]",
                           "-map",
                           "4",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "ultrafast",
                           "-g",
                           "250",
                           "-keyint_min",
                           "250",
                           "-sc_threshold",
                           "0",
                           "-c:a",
                           "aac",
                           "-shortest",
                           "-y",
                           colours});
  ASSERT_EQ(0, testsupport::RunTool(make, "", "", false, 60s));
  ASSERT_EQ(0,
            testsupport::RunTool({"mkvmerge", "-q", "-o", film, colours, m_root.Path("cue.srt")}));

  CRunning program(Command({"--debug", film}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  std::string window;
  ASSERT_TRUE(testsupport::Eventually([&] {
    std::string found;
    testsupport::RunToolForOutput(
        {"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "search", "--name", "^Pemtar$"}, found,
        true);
    window = found.substr(0, found.find('\n'));
    return !window.empty();
  }));
  const auto key = [&](const std::string& name) {
    const std::string display = "DISPLAY=" + m_xvfb.Display();
    testsupport::RunTool({"env", display, "xdotool", "windowfocus", "--sync", window}, "", "",
                         true);
    testsupport::RunTool({"env", display, "xdotool", "key", name}, "", "", true);
  };
  const fs::path shot = m_root / "shot.png";
  CScreen screen;
  const auto shows = [&](const std::function<bool()>& seen, std::chrono::milliseconds limit) {
    return testsupport::Eventually(
        [&] {
          std::this_thread::sleep_for(100ms);
          screen = Capture(m_xvfb.Display(), shot);
          return seen();
        },
        limit);
  };
  const auto centre = [&] { return ColourOf(screen.At(0.5, 0.4)); };

  // The film's own frames, in its order, and the cue drawn over the second
  // colour in the subtitle band.
  EXPECT_TRUE(shows([&] { return centre() == "red"; }, 20s)) << centre() << Log();
  EXPECT_TRUE(shows([&] { return centre() == "lime"; }, 20s)) << centre();
  EXPECT_TRUE(shows([&] { return screen.WhiteIn(0.4, 0.94, 0.6, 0.995); }, 5s))
      << centre() << Log();
  EXPECT_EQ("lime", centre());

  // Paused, the picture stays; resumed, it moves on.
  key("space");
  ASSERT_TRUE(LogShows("Announcement: OnPause")) << Log();
  screen = Capture(m_xvfb.Display(), shot);
  const std::string paused = centre();
  std::this_thread::sleep_for(1500ms);
  screen = Capture(m_xvfb.Display(), shot);
  EXPECT_EQ(paused, centre());
  key("space");
  ASSERT_TRUE(LogShows("Announcement: OnPlay", 2)) << Log();

  // A step forward from the lime part lands after the last key frame but
  // well before the end: the film goes on there, in its last colours.
  key("Right");
  ASSERT_TRUE(LogShows("Announcement: OnSeek")) << Log();
  EXPECT_TRUE(shows([&] { return centre() == "blue" || centre() == "yellow"; }, 10s))
      << centre() << Log();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(0u, CountOf(Log(), "CApplication::OnPlayBackEnded")) << Log();
  key("Left");
  EXPECT_TRUE(LogShows("Announcement: OnSeek", 2)) << Log();

  key("ctrl+x");
  EXPECT_TRUE(LogShows("Announcement: OnStop")) << Log();
  EXPECT_TRUE(LogShows("CApplication::OnPlayBackStopped")) << Log();
  EXPECT_EQ(0u, CountOf(Log(), "CApplication::OnPlayBackEnded")) << Log();
  key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// Three chapters of twenty seconds, one colour each (ffmetadata
// chapters): Ctrl+. goes on to the next chapter's start, Ctrl+, back.
TEST_F(PlaybackOnDisplayTest, ChapterKeysJumpBetweenChapters)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  std::string chapters = ";FFMETADATA1\n";
  for (int i = 0; i < 3; ++i)
    chapters += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + std::to_string(i * 20000) +
                "\nEND=" + std::to_string((i + 1) * 20000) + "\ntitle=Part " +
                std::to_string(i + 1) + "\n";
  m_root.Write("chapters.txt", chapters);
  const std::string film = ColourFilm(
      "chapters.mkv", {"red", "lime", "blue"}, 20,
      {"-f", "ffmetadata", "-i", m_root.Path("chapters.txt"), "-map_chapters", "4"});
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));

  EXPECT_TRUE(CentreIs("red")) << Centre() << Log();
  Key("ctrl+period");
  EXPECT_TRUE(CentreIs("lime")) << Centre() << Log();
  Key("ctrl+period");
  EXPECT_TRUE(CentreIs("blue")) << Centre() << Log();
  // Some seconds into the last chapter, back goes to the one before it.
  std::this_thread::sleep_for(1s);
  Key("ctrl+comma");
  EXPECT_TRUE(CentreIs("lime")) << Centre() << Log();
  EXPECT_EQ(0u, CountOf(Log(), "CApplication::OnPlayBackEnded")) << Log();

  Key("ctrl+x");
  EXPECT_TRUE(LogShows("Announcement: OnStop")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// Red, lime, blue and yellow for three seconds each, and a ".edl" beside
// the film that cuts the lime part out: it never reaches the screen, the
// colours around it do, in order.
TEST_F(PlaybackOnDisplayTest, AnEditListCutNeverReachesTheScreen)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string film = ColourFilm("cut.mkv", {"red", "lime", "blue", "yellow"}, 3);
  m_root.Write("cut.edl", "3.0 6.0 0\n");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));

  std::vector<std::string> seen;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 15s &&
         CountOf(Log(), "CApplication::OnPlayBackEnded") == 0)
  {
    m_screen = Capture(m_xvfb.Display(), m_root / "shot.png");
    const std::string colour = Centre();
    if (colour != "other" && (seen.empty() || seen.back() != colour))
      seen.push_back(colour);
  }
  EXPECT_EQ((std::vector<std::string>{"red", "blue", "yellow"}), seen) << Log();
  EXPECT_NE(std::string::npos, Log().find("Read 1 cuts and 0 scene markers")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// An ASS line styled red and placed at the top left of a blue film: at its
// time, red shows there and only there, the rest of the picture stays blue.
TEST_F(PlaybackOnDisplayTest, AnAssLineShowsItsColourAtItsPosition)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  m_root.Write("line.ass",
               "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n"
               "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Alignment\n"
               "Style: Default,DejaVu Sans,40,&H000000FF,7\n\n"
               "[Events]\nFormat: Layer, Start, End, Style, Text\n"
               "Dialogue: 0,0:00:01.00,0:00:08.00,Default,{\\pos(10,10)}RED\n");
  const std::string plain = ColourFilm("plain.mkv", {"blue"}, 10);
  const std::string film = m_root.Path("styled.mkv");
  ASSERT_EQ(0,
            testsupport::RunTool({"mkvmerge", "-q", "-o", film, plain, m_root.Path("line.ass")}));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));

  const auto redIn = [](const CScreen& screen, double left, double top, double right,
                        double bottom) {
    for (double y = top; y < bottom; y += 2.0 / std::max(screen.height, 1))
      for (double x = left; x < right; x += 2.0 / std::max(screen.width, 1))
        if (ColourOf(screen.At(x, y)) == "red")
          return true;
    return false;
  };
  EXPECT_TRUE(Shows([&](const CScreen& screen) { return redIn(screen, 0.0, 0.0, 0.5, 0.3); }, 20s))
      << Centre() << Log();
  EXPECT_EQ("blue", Centre());
  EXPECT_FALSE(redIn(m_screen, 0.5, 0.3, 1.0, 1.0)) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The media keyboard's fast forward and rewind keys: twice forward runs the
// film at four times its speed (its last colour comes long before its
// time), twice back returns to normal speed, once more rewinds it to an
// earlier colour and forward ends the rewind.
TEST_F(PlaybackOnDisplayTest, MediaKeysFastForwardAndRewind)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string film = ColourFilm("speeds.mkv", {"red", "lime", "blue", "yellow"}, 8);
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));
  ASSERT_TRUE(CentreIs("red")) << Centre() << Log();

  const auto speedChanges = [&] { return CountOf(Log(), "Announcement: OnSpeedChanged"); };
  Key("XF86AudioForward");
  Key("XF86AudioForward");
  EXPECT_TRUE(LogShows("appcommand 49, trying action FastForward", 2)) << Log();
  EXPECT_TRUE(LogShows("Announcement: OnSpeedChanged", 2)) << Log();
  // At normal speed yellow would be 20 s away.
  EXPECT_TRUE(CentreIs("yellow")) << Centre() << Log();
  Key("XF86AudioRewind");
  Key("XF86AudioRewind");
  EXPECT_TRUE(LogShows("Announcement: OnSpeedChanged", 4)) << Log();
  EXPECT_TRUE(CentreIs("yellow")) << Centre();

  Key("XF86AudioRewind");
  EXPECT_TRUE(LogShows("Announcement: OnSpeedChanged", 5)) << Log();
  EXPECT_TRUE(Shows([&](const CScreen&) { return Centre() == "blue" || Centre() == "lime"; }, 20s))
      << Centre() << Log();
  Key("XF86AudioForward");
  EXPECT_TRUE(LogShows("Announcement: OnSpeedChanged", 6)) << Log();
  EXPECT_EQ(6u, speedChanges()) << Log();
  EXPECT_EQ(0u, CountOf(Log(), "CApplication::OnPlayBackEnded")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A blue film with an SRT track (white text in the subtitle band) and an
// ASS track (a red line at the top left): "l" switches from one to the
// other, "s" hides the subtitles and shows them again.
TEST_F(PlaybackOnDisplayTest, SubtitleKeysSwitchAndHideTheTracks)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  m_root.Write("text.srt", "1\n00:00:00,500 --> 00:01:00,000\nHello subtitle\n\n");
  // A line each second: a track switched to shows the next one.
  std::string ass = "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n"
                    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Alignment\n"
                    "Style: Default,DejaVu Sans,40,&H000000FF,7\n\n"
                    "[Events]\nFormat: Layer, Start, End, Style, Text\n";
  for (int second = 0; second < 59; ++second)
  {
    char line[96];
    std::snprintf(line, sizeof(line),
                  "Dialogue: 0,0:00:%02d.00,0:00:%02d.00,Default,{\\pos(10,10)}RED\n", second,
                  second + 1);
    ass += line;
  }
  m_root.Write("line.ass", ass);
  const std::string plain = ColourFilm("plain.mkv", {"blue"}, 60);
  const std::string film = m_root.Path("tracks.mkv");
  ASSERT_EQ(0, testsupport::RunTool({"mkvmerge", "-q", "-o", film, plain, m_root.Path("text.srt"),
                                     m_root.Path("line.ass")}));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));

  const auto redTopLeft = [](const CScreen& screen) {
    for (double y = 0.0; y < 0.3; y += 2.0 / std::max(screen.height, 1))
      for (double x = 0.0; x < 0.5; x += 2.0 / std::max(screen.width, 1))
        if (ColourOf(screen.At(x, y)) == "red")
          return true;
    return false;
  };
  const auto textInBand = [](const CScreen& screen) {
    return screen.WhiteIn(0.3, 0.9, 0.7, 0.995);
  };
  const auto showsOnly = [&](bool text, bool red) {
    return Shows(
        [&](const CScreen& screen) {
          return textInBand(screen) == text && redTopLeft(screen) == red;
        },
        15s);
  };

  ASSERT_TRUE(showsOnly(true, false)) << Centre() << Log();
  Key("l");
  EXPECT_TRUE(showsOnly(false, true)) << Log();
  Key("s");
  EXPECT_TRUE(showsOnly(false, false)) << Log();
  EXPECT_EQ("blue", Centre());
  Key("s");
  EXPECT_TRUE(showsOnly(false, true)) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A film stored in the video library with a resume point halfway: from Home,
// Videos, Movies, Titles, Return on it offers to resume, and resuming shows
// the second half of the film (blue), not its start (red).
TEST_F(PlaybackOnDisplayTest, ALibraryFilmResumesFromHomeWhereItStopped)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  const std::string film = ColourFilm("resume.mkv", {"red", "blue"}, 100);
  const fs::path database = UserData() / "Database/ZeVozora99.db";
  ASSERT_TRUE(fs::exists(database));
  const std::string folder = m_root.Path("");
  const std::string sql =
      "BEGIN; INSERT INTO path (idPath, strPath, strContent) VALUES (1, '" + folder +
      "/', 'movies'); INSERT INTO files (idFile, idPath, strFilename) VALUES (1, 1, "
      "'resume.mkv'); INSERT INTO movie (idMovie, idFile, c00, c22, c23) VALUES (1, 1, "
      "'Halfway', '" +
      film +
      "', 1); INSERT INTO bookmark (idFile, timeInSeconds, totalTimeInSeconds, type) VALUES (1, "
      "150.0, 200.0, 1); COMMIT;";
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", database.string(), sql}));

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 20s)) << Log();
  // Movies, then Titles, then the film: each listing loads before the key.
  for (const char* step : {"Down", "Return", "Down", "Return", "Down"})
  {
    std::this_thread::sleep_for(700ms);
    Key(step);
  }
  std::this_thread::sleep_for(700ms);
  Key("Return");
  std::this_thread::sleep_for(1s);
  // The first entry of the menu is the resume one.
  Key("Return");
  EXPECT_TRUE(CentreIs("blue")) << Centre() << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

} // namespace
