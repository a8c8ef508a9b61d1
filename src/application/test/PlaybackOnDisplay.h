// The built program run as a user runs it, on a display of its own: media
// made by ffmpeg and mkvmerge, sound recorded by the engine's file sink.

#pragma once

#include "application/test/JsonRpcClientRun.h"
#include "application/test/WebPasswordClient.h"
#include "testsupport/EventServerPort.h"
#include "testsupport/Eventually.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/Xvfb.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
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
#include <utility>
#include <vector>

namespace playbacktest
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::CountOf;
using testsupport::ReadFile;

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
inline CRecording ReadRecording(const fs::path& file)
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
    if (std::find(command.begin(), command.end(), PEMTAR_BINARY) != command.end())
    {
      for (const std::string& word : command)
      {
        if (word.starts_with("HOME="))
        {
          testsupport::LetJsonRpcTakeAnyPort(std::filesystem::path(word.substr(5)) /
                                             ".local/share/Mivo/userdata");
        }
      }
    }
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
  pid_t Pid() const { return m_pid; }

  // Every thread's stack of a program still running, for the message of a
  // wait that ran out: what it is stuck on.
  std::string Stacks() const
  {
    if (m_pid <= 0 || m_exitCode)
      return "";
    return "\n--- the program's threads ---\n" + testsupport::ThreadStacks(m_pid);
  }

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

// Values of the user's settings file changed for the next start, each
// written as the element's text; under ASSERT_NO_FATAL_FAILURE.
inline void SetUserSettings(const fs::path& userData,
                            const std::vector<std::pair<std::string, std::string>>& values)
{
  std::string settings = ReadFile(userData / "guisettings.xml");
  for (const auto& [name, value] : values)
  {
    const size_t at = std::min(settings.find("<" + name + " "), settings.find("<" + name + ">"));
    const size_t end = settings.find("</" + name + ">", at);
    ASSERT_NE(std::string::npos, end) << name;
    settings.replace(at, end - at, "<" + name + ">" + value);
  }
  testsupport::WriteFile(userData / "guisettings.xml", settings);
}

// The web server on the port, for the tests' user with its password
// (apptest::WebUser, apptest::WebPassword); under ASSERT_NO_FATAL_FAILURE.
inline void WebServerWithPassword(const fs::path& userData, int port)
{
  SetUserSettings(userData, apptest::WebServerWithPassword(port));
}

// One value of the user's settings file, looked for inside its group's
// element, for a name that other groups use too; under
// ASSERT_NO_FATAL_FAILURE.
inline void SetGroupSetting(const fs::path& userData, const std::string& group,
                            const std::string& name, const std::string& value)
{
  const fs::path file = userData / "guisettings.xml";
  std::string settings = ReadFile(file);
  const size_t section = settings.find("<" + group + ">");
  ASSERT_NE(section, std::string::npos) << group;
  const size_t at = std::min(settings.find("<" + name + " ", section),
                             settings.find("<" + name + ">", section));
  ASSERT_NE(at, std::string::npos) << name;
  const size_t tagEnd = settings.find('>', at);
  const bool empty = settings[tagEnd - 1] == '/';
  const size_t end = empty ? tagEnd + 1 : settings.find("</" + name + ">", at) + name.size() + 3;
  settings.replace(at, end - at, "<" + name + ">" + value + "</" + name + ">");
  testsupport::WriteFile(file, settings);
}

// An audio CD's BIN/CUE image in root's "disc" folder, standing in for the
// drive: three tones of that many seconds with CD-Text ("The Band", "The
// Album", "Song N" by "Singer N"); image gets the cue sheet's path. The
// profile rips into tree with the built FLAC encoder and without a CDDB
// server. Under ASSERT_NO_FATAL_FAILURE.
inline void AudioCdToRip(const testsupport::CTempFolder& root, const fs::path& userData,
                         const std::string& tree, int seconds, std::string& image)
{
  constexpr int sector = 2352;
  std::string bin;
  std::string cue = "PERFORMER \"The Band\"\nTITLE \"The Album\"\nFILE \"album.bin\" BINARY\n";
  int lsn = 0;
  for (int track = 1; track <= 3; ++track)
  {
    const std::string raw = root.Path("t" + std::to_string(track) + ".raw");
    ASSERT_EQ(0,
              testsupport::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e",
                                    "signed-integer", "-t", "raw", raw, "synth",
                                    std::to_string(seconds), "sine", std::to_string(220 * track)},
                                   "", "", true));
    std::string audio = ReadFile(raw);
    audio.resize((audio.size() + sector - 1) / sector * sector, '\0');
    char msf[16];
    std::snprintf(msf, sizeof(msf), "%02d:%02d:%02d", lsn / 75 / 60, lsn / 75 % 60, lsn % 75);
    cue += "  TRACK 0" + std::to_string(track) + " AUDIO\n    TITLE \"Song " +
           std::to_string(track) + "\"\n    PERFORMER \"Singer " + std::to_string(track) +
           "\"\n    INDEX 01 " + msf + "\n";
    lsn += static_cast<int>(audio.size() / sector);
    bin += audio;
  }
  root.Write("disc/album.bin", bin);
  image = root.Write("disc/album.cue", cue);
  fs::create_directories(tree);
  ASSERT_NO_FATAL_FAILURE(SetGroupSetting(userData, "audiocds", "recordingpath", tree));
  ASSERT_NO_FATAL_FAILURE(
      SetGroupSetting(userData, "audiocds", "encoder", "audioencoder.pemtar.flac"));
  // No CDDB server here: CD-Text names the tracks.
  ASSERT_NO_FATAL_FAILURE(SetGroupSetting(userData, "audiocds", "usecddb", "false"));
  const fs::path addons = userData.parent_path() / "addons";
  fs::create_directories(addons);
  fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "audioencoder.pemtar.flac",
                               addons / "audioencoder.pemtar.flac");
}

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

inline CScreen Capture(const std::string& display, const fs::path& shot)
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

// The pixels of a picture that differ from its reference by more than the
// fuzz, or -1 when the comparison could not run; PEMTAR_UPDATE_REFERENCES
// takes the picture as the new reference.
inline long DifferingFromReference(const fs::path& picture, const fs::path& reference)
{
  if (std::getenv("PEMTAR_UPDATE_REFERENCES") != nullptr)
  {
    fs::create_directories(reference.parent_path());
    fs::copy_file(picture, reference, fs::copy_options::overwrite_existing);
  }
  if (!fs::exists(reference))
    return -1;
  std::string out;
  // "compare" writes the count to its error stream and exits 1 when the
  // pictures differ at all.
  testsupport::RunToolForOutput({"sh", "-c",
                                 "compare -metric AE -fuzz 8% '" + picture.string() + "' '" +
                                     reference.string() + "' null: 2>&1"},
                                out, true);
  try
  {
    return std::stol(out);
  }
  catch (...)
  {
    return -1;
  }
}

// Whether the screen comes to look like its reference within the limit: at
// most a few hundred pixels differ, where another list differs in
// thousands. Each try's screen is kept as the shot.
inline testing::AssertionResult ComesToLookLike(const std::string& display, const fs::path& shot,
                                                const fs::path& reference)
{
  long differing = -1;
  if (testsupport::Eventually(
          [&] {
            Capture(display, shot);
            differing = DifferingFromReference(shot, reference);
            return differing >= 0 && differing < 400;
          },
          20s))
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << shot << " differs from " << reference << " in " << differing << " pixels";
}

// The text tesseract reads in a box of a screenshot given in the skin's
// 1920x1080 coordinates, without white space: light text on the dark
// panels reads best inverted, in grey and enlarged. White text on the
// accent's blue (a focused row) stands out only in the red channel.
inline std::string TextIn(const fs::path& shot, int left, int top, int width, int height,
                          bool onAccent = false)
{
  std::string size;
  testsupport::RunToolForOutput({"/usr/bin/identify", "-format", "%w %h", shot.string()}, size,
                                true);
  int w = 1920, h = 1080;
  std::sscanf(size.c_str(), "%d %d", &w, &h);
  const auto x = [&](int v) { return std::to_string(v * w / 1920); };
  const auto y = [&](int v) { return std::to_string(v * h / 1080); };
  const fs::path crop = fs::path(shot).replace_extension(".text.png");
  std::vector<std::string> convert = {"/usr/bin/convert", shot.string(), "-crop",
                                      x(width) + "x" + y(height) + "+" + x(left) + "+" + y(top),
                                      "+repage"};
  if (onAccent)
    convert.insert(convert.end(), {"-channel", "R", "-separate", "+channel"});
  else
    convert.insert(convert.end(), {"-colorspace", "Gray"});
  convert.insert(convert.end(), {"-negate", "-resize", "300%", crop.string()});
  testsupport::RunTool(convert, "", "", true);
  std::string read;
  testsupport::RunToolForOutput({"/usr/bin/env", "OMP_THREAD_LIMIT=1", "/usr/bin/tesseract",
                                 crop.string(), "-", "--psm", "6", "quiet"},
                                read, true);
  std::erase_if(read, [](unsigned char c) { return std::isspace(c) != 0; });
  return read;
}

// The name of the film's colour a pixel shows, or "other".
inline std::string ColourOf(const Rgb& p)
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

// An installation of the program and a home for it under root: the shipped
// data the program reads, and empty home, runtime and temporary folders.
// Under ASSERT_NO_FATAL_FAILURE.
inline void InstallProgram(const testsupport::CTempFolder& root)
{
  for (const char* folder : {"home", "run", "tmp", "install/system", "install/addons", "sound"})
    fs::create_directories(root / folder);
  fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
  testsupport::InstallTestSettingDefinitions(fs::path(PEMTAR_DATA_DIR) / "settings",
                                             root / "install/system/settings");
  for (const char* item : {"keymaps", "keyboardlayouts", "IRSSmap.xml", "playercorefactory.xml",
                           "peripherals.xml", "shaders", "library"})
    fs::create_symlink(fs::path(PEMTAR_DATA_DIR) / item, root / "install/system" / item);
#ifdef PEMTAR_ADDONS_DIR
  for (const char* id : {"skin.pemtar", "resource.language.en_gb"})
    if (fs::exists(fs::path(PEMTAR_ADDONS_DIR) / id / "addon.xml"))
      fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / id, root / "install/addons" / id);
  // The shipped fonts, subtitles' among them, as an installed program has them.
  const fs::path media = fs::path(PEMTAR_ADDONS_DIR).parent_path() / "share/pemtar/media";
  if (fs::exists(media))
    fs::create_directory_symlink(media, root / "install/media");
#endif
}

// The profile's user data folder of the home under root.
inline fs::path UserDataUnder(const testsupport::CTempFolder& root)
{
  return root / "home/.local/share/Mivo/userdata";
}

// The command that starts the program installed under root as a user does.
inline std::vector<std::string> ProgramCommand(const testsupport::CTempFolder& root,
                                               const std::vector<std::string>& args,
                                               const std::string& display = "")
{
  std::vector<std::string> command = {
      "env",
      "-i",
      "PATH=/usr/bin:/bin",
      "HOME=" + root.Path("home"),
      "XDG_RUNTIME_DIR=" + root.Path("run"),
      // What a killed program leaves in its temporary folder goes with the test's.
      "TMPDIR=" + root.Path("tmp"),
      "MIVO_HOME=" + root.Path("install"),
  };
  // Mesa's threads outlive the program; the in-process tests check leaks.
  const char* asan = std::getenv("ASAN_OPTIONS");
  command.push_back(std::string("ASAN_OPTIONS=") +
                    (asan != nullptr ? std::string(asan) + ":" : "") + "detect_leaks=0");
  if (const char* ubsan = std::getenv("UBSAN_OPTIONS"))
    command.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
  if (!display.empty())
    command.push_back("DISPLAY=" + display);
  // The test reads the program's clock in its own zone: a zone set for the
  // run must reach the program too.
  if (const char* zone = std::getenv("TZ"))
    command.push_back(std::string("TZ=") + zone);
  // A test's own sound server (testsupport/PulseServer.h).
  if (const char* pulse = std::getenv("PULSE_SERVER"))
    command.push_back(std::string("PULSE_SERVER=") + pulse);
  command.push_back(PEMTAR_BINARY);
  command.insert(command.end(), args.begin(), args.end());
  // Also for a command run to its end rather than through CRunning.
  testsupport::LetJsonRpcTakeAnyPort(UserDataUnder(root));
  return command;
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
    ASSERT_NO_FATAL_FAILURE(InstallProgram(m_root));
  }

  std::vector<std::string> Command(const std::vector<std::string>& args,
                                   const std::string& display = "") const
  {
    return ProgramCommand(m_root, args, display);
  }

  // The program's own settings file, from a first start, with its sound
  // going to "FILE:<name>" in the test's sound folder.
  void SoundToFile(const std::string& name)
  {
    ASSERT_NO_FATAL_FAILURE(SoundTo("FILE:" + name));
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><audio><filesinkfolder>" + m_root.Path("sound") +
                               "</filesinkfolder></audio></advancedsettings>");
  }

  // The same with the sound going to the audio device named.
  void SoundTo(const std::string& device)
  {
    ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                      std::chrono::seconds(60)));
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    const std::string open = "<audiodevice";
    const size_t from = settings.find(open);
    const size_t to = settings.find("</audiodevice>", from);
    ASSERT_NE(std::string::npos, to) << settings;
    settings.replace(from, to - from, "<audiodevice>" + device);
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  }

  fs::path UserData() const { return UserDataUnder(m_root); }
  std::string Log() const { return ReadFile(m_root / "home/.local/share/Mivo/pemtar.log"); }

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
  PlaybackOnDisplayTest() = default;
  // A display of another size ("1920x1080x24").
  explicit PlaybackOnDisplayTest(const char* screen) : m_xvfb(screen) {}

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

  // Three chapters of twenty seconds, "Part 1" to "Part 3", red, lime and
  // blue (ffmetadata chapters).
  std::string ChapterFilm()
  {
    std::string chapters = ";FFMETADATA1\n";
    for (int i = 0; i < 3; ++i)
      chapters += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + std::to_string(i * 20000) +
                  "\nEND=" + std::to_string((i + 1) * 20000) + "\ntitle=Part " +
                  std::to_string(i + 1) + "\n";
    m_root.Write("chapters.txt", chapters);
    return ColourFilm(
        "chapters.mkv", {"red", "lime", "blue"}, 20,
        {"-f", "ffmetadata", "-i", m_root.Path("chapters.txt"), "-map_chapters", "4"});
  }

  // The program started on the film, its window found.
  void Start(std::optional<CRunning>& program, const std::string& film)
  {
    program.emplace(Command({"--debug", film}, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
  }

  // The program started without a file, on Home, its window found.
  void StartOnHome(std::optional<CRunning>& program)
  {
    program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
  }

  // Home's second entry, Music, opened on the music library's root in the
  // program started on Home.
  void StartOnMusicLibrary(std::optional<CRunning>& program)
  {
    ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
    std::this_thread::sleep_for(2s);
    Key("Down");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (ZeZovodNav.xml) ------")) << Log();
    ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory ()")) << Log();
  }

  // From Home, Videos, its Files (the last entry) and the video source
  // "Films" on the folder (with a trailing slash), each list taking keys
  // before its key; under ASSERT_NO_FATAL_FAILURE. The port is the
  // program's JSON-RPC port.
  void OpenVideoSource(int port, const std::string& folder)
  {
    const std::string listing = "CGUIMediaWindow::GetDirectory (";
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 20s)) << Log();
    ASSERT_TRUE(ListTakesKeys(port)) << Log();
    Key("End");
    ASSERT_TRUE(ListTakesKeys(port, "Files")) << Log();
    const size_t listed = CountOf(Log(), listing);
    Key("Return");
    ASSERT_TRUE(LogShows(listing, listed + 1)) << Log();
    ASSERT_TRUE(ListTakesKeys(port)) << Log();
    Key("Down");
    ASSERT_TRUE(ListTakesKeys(port, "Films")) << Log();
    Key("Return");
    ASSERT_TRUE(LogShows(listing + folder + ")")) << Log();
    ASSERT_TRUE(ListTakesKeys(port)) << Log();
  }

  // From the music window's root, Files (the last entry), the music source
  // "Music" on the tree (with a trailing slash) and its folder, each list
  // taking keys before its key; under ASSERT_NO_FATAL_FAILURE.
  void OpenMusicFolder(int port, const std::string& tree, const std::string& folder)
  {
    Key("End");
    Key("Return");
    ASSERT_TRUE(LogShows("GetDirectory (library://music/files.xml/)")) << Log();
    ASSERT_TRUE(ListTakesKeys(port)) << Log();
    Key("Down");
    ASSERT_TRUE(ListTakesKeys(port, "Music")) << Log();
    Key("Return");
    ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (" + tree + ")")) << Log();
    ASSERT_TRUE(ListTakesKeys(port)) << Log();
    Key("Down");
    ASSERT_TRUE(ListTakesKeys(port, folder)) << Log();
    Key("Return");
    ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (" + tree + folder + "/)")) << Log();
    ASSERT_TRUE(ListTakesKeys(port)) << Log();
  }

  // F5 of the test's key map (a library update of its music) pressed on
  // the started program, and the scan waited for; under
  // ASSERT_NO_FATAL_FAILURE.
  void ScanByKey()
  {
    std::this_thread::sleep_for(2s);
    Key("F5");
    ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Finished scan", 1, 120s))
        << Log();
  }

  // SoundToFile, and JSON-RPC on a free loopback port, which port gets;
  // under ASSERT_NO_FATAL_FAILURE.
  void SoundToFileAndJsonRpc(const std::string& name, int& port)
  {
    ASSERT_NO_FATAL_FAILURE(SoundToFile(name));
    port = testsupport::FreeLoopbackPort();
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><audio><filesinkfolder>" + m_root.Path("sound") +
                               "</filesinkfolder></audio><jsonrpc><tcpport>" +
                               std::to_string(port) + "</tcpport></jsonrpc></advancedsettings>");
  }

  // The test's "music/" folder (tree, with a trailing slash) filled by the
  // Python script, which gets the folder as its argument; under
  // ASSERT_NO_FATAL_FAILURE.
  void MakeMusic(const std::string& script, std::string& tree)
  {
    tree = m_root.Path("music") + "/";
    m_root.Write("make.py", script);
    ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/python3", m_root.Path("make.py"), tree}, "", "",
                                      false, std::chrono::seconds(120)));
  }

  // The profile's sources: the one music source "Music" on the folder.
  void MusicSource(const std::string& folder)
  {
    testsupport::WriteFile(UserData() / "sources.xml",
                           "<sources><music><source><name>Music</name><path pathversion=\"1\">" +
                               folder + "</path></source></music></sources>");
  }

  // The program's window on the test's display, for the keys. A starved
  // display server answers late on a loaded machine.
  bool FindWindow()
  {
    return testsupport::Eventually(
        [&] {
          std::string found;
          testsupport::RunToolForOutput(
              {"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "search", "--name", "^Pemtar$"},
              found, true);
          m_window = found.substr(0, found.find('\n'));
          return !m_window.empty();
        },
        60s);
  }

  void Key(const std::string& name) const
  {
    const std::string display = "DISPLAY=" + m_xvfb.Display();
    testsupport::RunTool({"env", display, "xdotool", "windowfocus", "--sync", m_window}, "", "",
                         true);
    testsupport::RunTool({"env", display, "xdotool", "key", name}, "", "", true);
  }

  // From Home by the keys: Settings, then its Services window.
  void OpenServicesSettings()
  {
    for (int i = 0; i < 8; ++i)
      Key("Down");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (Settings.xml) ------", 1, 20s)) << Log();
    for (int i = 0; i < 7; ++i)
      Key("Down");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------", 1, 20s)) << Log();
  }

  // Whether the list of the window shown takes the keys again, with `label`
  // focused unless it is empty; asked through JSON-RPC on the port. A
  // listing slower than half a second opens the busy dialog, which takes
  // the keys until it has faded out; the program answers only between
  // frames, so once a listing has begun it answers from behind that dialog
  // or after the listing. A loaded machine can hold the answer past the
  // client's patience; it asks again.
  bool ListTakesKeys(int port, const std::string& label = "")
  {
    const std::string busy = "Window.IsVisible(busydialog)";
    const std::string focused = "String.IsEqual(Container.ListItem.Label," + label + ")";
    const std::string request = apptest::Request(
        "VRIN.GetInfoBooleans", R"({"booleans":[")" + busy + R"(",")" + focused + R"("]})");
    return testsupport::Eventually(
        [&] {
          std::string out;
          if (!apptest::TryJsonRpcClient("calls", port, {request}, m_root / "list-requests.json",
                                         out))
            return false;
          const CVariant replies = apptest::Json(out);
          const CVariant result = apptest::Json(replies[0u].asString())["result"];
          return result.isMember(busy) && !result[busy].asBoolean() &&
                 (label.empty() || result[focused].asBoolean());
        },
        20s);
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

  // Where the skin draws a toast: beside the windows' headers (under
  // Home's clock and date), or in the settings below their panel.
  enum class ToastPlace
  {
    BesideHeaders,
    BelowSettings
  };
  // The boxes of a toast's caption and description on the 1280x720 screen
  // ("WxH+X+Y"); the settings' place lies 712 of the skin's pixels lower.
  static std::string ToastCaptionBox(ToastPlace place = ToastPlace::BesideHeaders)
  {
    return place == ToastPlace::BesideHeaders ? "370x44+876+134" : "370x44+876+609";
  }
  static std::string ToastDescriptionBox(ToastPlace place = ToastPlace::BesideHeaders)
  {
    return place == ToastPlace::BesideHeaders ? "364x72+878+169" : "364x72+878+644";
  }
  // A toast's caption, drawn in the skin's light blue, in either place.
  static bool ToastCaptionOn(const CScreen& screen)
  {
    for (double y : {232.0 / 1080, 944.0 / 1080})
      for (double x = 0.7; x < 0.95; x += 0.01)
      {
        const Rgb p = screen.At(x, y);
        if (p[2] > 200 && p[0] < 120)
          return true;
      }
    return false;
  }
  bool ShowsAToast(std::chrono::milliseconds limit) { return Shows(&ToastCaptionOn, limit); }

  // Whether the box of the screen ("WxH+X+Y" of 1280x720) reads `expected`:
  // inverted and enlarged, read by tesseract as one line (psm 7) or a block
  // (psm 6). Spaces do not count: what is drawn behind splits words where it
  // crosses them. Shots are taken in bursts and read after, since reading
  // one can take longer than a toast stays on a busy machine. `brightOnly`
  // keeps the white text alone, where a dimmer text shows through a panel.
  bool ScreenReads(const std::string& box, const std::string& expected,
                   std::chrono::milliseconds limit, int psm = 7, bool brightOnly = false)
  {
    // An underscore reads as a blank where the line's foot meets it.
    const auto squeezed = [](std::string text) {
      std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0 || c == '_'; });
      return text;
    };
    std::string read;
    int taken = 0;
    const bool seen = testsupport::Eventually(
        [&] {
          std::vector<fs::path> shots;
          for (int i = 0; i < 8; ++i)
          {
            std::this_thread::sleep_for(250ms);
            shots.push_back(m_root / ("read" + std::to_string(taken++) + ".png"));
            testsupport::RunTool({"/usr/bin/import", "-display", m_xvfb.Display(), "-window",
                                  "root", "-crop", box, "+repage", "-colorspace", "Gray", "-negate",
                                  "-resize", "300%", shots.back().string()},
                                 "", "", true);
          }
          for (const fs::path& shot : shots)
          {
            if (brightOnly)
              testsupport::RunTool(
                  {"/usr/bin/convert", shot.string(), "-threshold", "20%", shot.string()}, "", "",
                  true);
            read.clear();
            testsupport::RunToolForOutput({"/usr/bin/env", "OMP_THREAD_LIMIT=1",
                                           "/usr/bin/tesseract", shot.string(), "-", "--psm",
                                           std::to_string(psm), "quiet"},
                                          read, true);
            if (squeezed(read).find(squeezed(expected)) != std::string::npos)
              return true;
          }
          return false;
        },
        limit);
    if (!seen)
      ADD_FAILURE() << "the screen read \"" << read << "\", not \"" << expected << "\"";
    return seen;
  }

  // Whether a toast's caption, or its description (of up to three lines),
  // reads `expected`. The reading starts once a toast shows: a toast that
  // came while a busy machine read the shots before it would be missed.
  bool CaptionReads(const std::string& expected, std::chrono::milliseconds limit,
                    ToastPlace place = ToastPlace::BesideHeaders)
  {
    ShowsAToast(limit);
    return ScreenReads(ToastCaptionBox(place), expected, limit);
  }
  bool DescriptionReads(const std::string& expected, std::chrono::milliseconds limit,
                        ToastPlace place = ToastPlace::BesideHeaders, bool brightOnly = false)
  {
    ShowsAToast(limit);
    return ScreenReads(ToastDescriptionBox(place), expected, limit, 6, brightOnly);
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

} // namespace playbacktest
