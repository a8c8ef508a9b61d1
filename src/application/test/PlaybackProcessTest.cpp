// A film played by the built program as a user starts it: media made here
// by ffmpeg and mkvmerge, sound recorded by the engine's file sink.

#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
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
                             "playercorefactory.xml", "shaders"})
      fs::create_symlink(fs::path(PEMTAR_DATA_DIR) / item, m_root / "install/system" / item);
#ifdef PEMTAR_ADDONS_DIR
    for (const char* id : {"skin.pemtar", "resource.language.en_gb"})
      if (fs::exists(fs::path(PEMTAR_ADDONS_DIR) / id / "addon.xml"))
        fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / id,
                                     m_root / "install/addons" / id);
#endif
  }

  std::vector<std::string> Command(const std::vector<std::string>& args) const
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
  EXPECT_NEAR(film.Frequency(onset + 0.2, film.Seconds() - 0.2), 1000.0, 5.0);
  float peak = 0.0f;
  for (float sample : film.left)
    peak = std::max(peak, std::fabs(sample));
  EXPECT_GT(peak, 0.05f);
}

} // namespace
