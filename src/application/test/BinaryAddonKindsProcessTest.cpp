// The binary add-on kinds in the running program: a decoder add-on plays
// its own format into the file sink, a visualisation draws what plays, and
// a screensaver covers Home after the idle time.
#include "application/test/PlaybackOnDisplay.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using namespace playbacktest;

// An add-on in the user's add-on folder with a copy of its library.
void InstallAddon(const fs::path& home, const std::string& id, const std::string& library,
                  const std::string& extension)
{
  const fs::path folder = home / ".local/share/Mivo/addons" / id;
  fs::create_directories(folder);
  // The copy keeps the library's file name, which the manifest below names in library_linux.
  const std::string file = fs::path(library).filename().string();
  fs::copy_file(library, folder / file, fs::copy_options::overwrite_existing);
  // The extension argument is a start tag left open: its attributes are given, but not the closing
  // "/>". The library attribute and the end of the tag are added here, so a caller that closed the
  // tag itself would produce a broken manifest.
  testsupport::WriteFile(
      folder / "addon.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"" + id +
          "\" version=\"1.0.0\" name=\"" + id + "\" provider-name=\"Tester\">" + extension +
          " library_linux=\"" + file +
          "\"/><extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>"
          "</addon>");
}

// A setting of guisettings.xml, written as the user's value.
void SetSetting(const fs::path& userData, const std::string& section, const std::string& name,
                const std::string& value)
{
  std::string settings = ReadFile(userData / "guisettings.xml");
  // The search starts at the section, so an equal name in an earlier section is not hit. The tag
  // is matched without its ">" and may carry attributes, which are replaced with it: <mode
  // default="true">old</mode> becomes <mode>new</mode>.
  const size_t at = settings.find("<" + name, settings.find("<" + section + ">"));
  const size_t end = settings.find("</" + name + ">", at);
  // One check covers all three searches, since a find that starts at npos gives npos again. It
  // only leaves this function, which is why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
  ASSERT_NE(std::string::npos, end) << section << "." << name;
  settings.replace(at, end - at, "<" + name + ">" + value);
  testsupport::WriteFile(userData / "guisettings.xml", settings);
}

// A ".tone" song: the test decoder's header, then 16-bit stereo PCM made by
// ffmpeg, starting loud so that its onset in the recording is plain.
std::string ToneSong(testsupport::CTempFolder& root)
{
  const std::string pcm = root.Path("song.raw");
  EXPECT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "aevalsrc=0.5*cos(2*PI*440*t)|0.4*cos(2*PI*660*t):s=48000:d=2",
                                     "-f", "s16le", "-y", pcm}));
  // 78 zero bytes, the same length the comparison script skips. The replacements below overwrite
  // as many characters as they insert, so the length stays.
  std::string header(78, '\0');
  header.replace(0, 4, "TONE");
  header[4] = 2; // channels
  // The rate in little-endian order: 0xBB80 is 187 * 256 + 128 = 48000, low byte first. The casts
  // are needed because both values exceed a signed char.
  header[6] = static_cast<char>(0x80); // 48000
  header[7] = static_cast<char>(0xbb);
  header[10] = 1; // tracks
  header.replace(14, 5, "Sweep");
  header.replace(46, 10, "Oscillator");
  root.Write("song.tone", header + ReadFile(pcm));
  return root.Path("song.tone");
}

TEST_F(PlaybackProcessTest, ADecoderAddonPlaysItsSongIntoTheFileSink)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  InstallAddon(m_root.Path("home"), "audiodecoder.tone", PEMTAR_TEST_AUDIODECODER,
               "<extension point=\"mivo.audiodecoder\" extension=\".tone\" name=\"tone\" "
               "tags=\"true\" tracks=\"true\"");
  const std::string song = ToneSong(m_root);
  ASSERT_EQ(0, testsupport::RunTool(Command({"--debug", "--test", song}), "", "", true,
                                    std::chrono::seconds(60)))
      << Log();
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("ADDON: Dll Initializing - audiodecoder.tone")) << log;
  EXPECT_NE(std::string::npos, log.find("PAPlayer::Process - Playback started")) << log;

  // The recording, from the song's first loud sample on, is the song's PCM.
  fs::path longest;
  // The sink's folder may hold more than one recording; the largest is taken as the song's.
  for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
    if (longest.empty() || fs::file_size(entry.path()) > fs::file_size(longest))
      longest = entry.path();
  // Skips the song's 78 and the recording's 44 header bytes. The first sample above 0.1 marks the
  // start, rounded down to an even index so that left and right stay aligned: 4801 becomes 4800.
  // The allowed difference of 1e-4 is about three 16-bit steps of 1/32768. A recording that ends
  // early fails on its length.
  m_root.Write("compare.py",
               "import sys, numpy\n"
               "pcm = numpy.frombuffer(open(sys.argv[1], 'rb').read()[78:], dtype='<i2')\n"
               "pcm = pcm.astype(numpy.float64) / 32768\n"
               "wav = numpy.frombuffer(open(sys.argv[2], 'rb').read()[44:], dtype='<f4')\n"
               "onset = int(numpy.argmax(numpy.abs(wav) > 0.1)) // 2 * 2\n"
               "got = wav[onset:onset + len(pcm)].astype(numpy.float64)\n"
               "ok = len(got) == len(pcm) and numpy.max(numpy.abs(got - pcm)) < 1e-4\n"
               "sys.exit(0 if ok else 1)\n");
  EXPECT_EQ(0, testsupport::RunTool(
                   {"/usr/bin/python3", m_root.Path("compare.py"), song, longest.string()}))
      << longest;
}

// A decoder whose library does not load: each file it is asked for makes a
// private copy of the library, which goes with the failed load, so that the
// names for copies never run out.
TEST_F(PlaybackProcessTest, ADecoderWhoseLibraryFailsToLoadLeavesNoCopies)
{
  m_root.Write("broken.so", "not a library");
  InstallAddon(m_root.Path("home"), "audiodecoder.broken", m_root.Path("broken.so"),
               "<extension point=\"mivo.audiodecoder\" extension=\".tone\" name=\"tone\" "
               "tags=\"true\" tracks=\"true\"");
  const std::string song = ToneSong(m_root);
  std::vector<std::string> args = {"--debug", "--test"};
  // Ten separate files, so that the decoder is asked for anew each time.
  for (int i = 0; i < 10; ++i)
  {
    const std::string copy = m_root.Path("song" + std::to_string(i) + ".tone");
    fs::copy_file(song, copy);
    args.push_back(copy);
  }
  // The exit status is not checked, since no song can be decoded here.
  testsupport::RunTool(Command(args), "", "", true, std::chrono::seconds(120));
  const std::string log = Log();
  // Proves that loading was tried for the songs; otherwise finding no copies would mean nothing.
  EXPECT_GE(CountOf(log, "ADDON: Dll Initializing - audiodecoder.broken"), 10u) << log;
  std::vector<std::string> left;
  // Searches the whole test folder, the program's home included. The hyphen in the prefix leaves
  // out the installed add-on's own folder, "audiodecoder.broken".
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_root.Path("")))
    if (entry.path().filename().string().starts_with("audiodecoder.broken-"))
      left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
}

class BinaryAddonsOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  fs::path UserFolder(const std::string& id) const { return UserData() / "addon_data" / id; }

  // The caller owns the optional, so the program keeps running after this returns. Home has to be
  // loaded before the window is looked up, and keys are sent only after that.
  void StartProgram(std::optional<CRunning>& program, const std::vector<std::string>& args)
  {
    program.emplace(Command(args, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
  }
};

// The centre pixel's colour.
Rgb CentreOf(const CScreen& screen)
{
  // Fractions of width and height, so the point lies slightly above the exact middle.
  return screen.At(0.5, 0.4);
}

TEST_F(BinaryAddonsOnDisplayTest, TheVisualisationDrawsTheSweepThatPlays)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  InstallAddon(m_root.Path("home"), "visualization.test", PEMTAR_TEST_VISUALISATION,
               "<extension point=\"vrin.player.musicviz\"");
  fs::create_directories(UserFolder("visualization.test"));
  // Written before the program starts, like the setting below, so that both are in place when the
  // add-on loads.
  testsupport::WriteFile(UserFolder("visualization.test") / "switch", "freq\ndelay 2\n");
  ASSERT_NO_FATAL_FAILURE(
      SetSetting(UserData(), "musicplayer", "visualisation", "visualization.test"));
  const std::string tone = m_root.Path("tone.flac");
  // The phase 200t + 400t² gives a frequency of 200 + 800t Hz, rising from 200 to 8200 Hz in ten
  // seconds. Shots two seconds apart are thus at least 1600 Hz apart.
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "aevalsrc=0.6*sin(2*PI*(200*t+400*t*t)):s=44100:d=10", "-ac",
                                     "2", "-y", tone}));

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program, {"--debug", tone}));
  ASSERT_TRUE(LogShows("PAPlayer::Process - Playback started")) << Log();
  Key("Tab");
  ASSERT_TRUE(LogShows("Visualisation::Start()")) << Log();

  // The library's colour follows the loudest bin of the sweep.
  std::vector<Rgb> colours;
  for (int shot = 0; shot < 3; ++shot)
  {
    std::this_thread::sleep_for(2s);
    const CScreen screen = Capture(m_xvfb.Display(), m_root / "shot.png");
    colours.push_back(CentreOf(screen));
  }
  // The last shot must differ from both earlier ones; the first two are not compared with each
  // other.
  EXPECT_NE(colours[1], colours[2]) << Log();
  EXPECT_NE(colours[0], colours[2]) << Log();

  Key("x");
  EXPECT_TRUE(LogShows("ADDON: Dll Stopped - visualization.test")) << Log();
}

TEST_F(BinaryAddonsOnDisplayTest, TheScreensaverCoversHomeUntilAKey)
{
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  InstallAddon(m_root.Path("home"), "screensaver.test", PEMTAR_TEST_SCREENSAVER,
               "<extension point=\"vrin.ui.screensaver\"");
  fs::create_directories(UserFolder("screensaver.test"));
  testsupport::WriteFile(UserFolder("screensaver.test") / "switch", "colour 0 200 80\n");
  ASSERT_NO_FATAL_FAILURE(SetSetting(UserData(), "screensaver", "mode", "screensaver.test"));
  ASSERT_NO_FATAL_FAILURE(SetSetting(UserData(), "screensaver", "time", "1"));

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartProgram(program, {"--debug"}));
  // One minute of no input, the shortest idle time there is.
  const auto saverColour = [](const CScreen& screen) {
    const Rgb pixel = CentreOf(screen);
    return std::abs(pixel[0] - 0) < 8 && std::abs(pixel[1] - 200) < 8 &&
           std::abs(pixel[2] - 80) < 8;
  };
  // 90 seconds leave room for the idle minute. No key may be sent before this, as input would
  // restart the idle time.
  ASSERT_TRUE(Shows(saverColour, 90s)) << Log();
  Key("Down");
  // The log shows that the add-on was unloaded, and the check after it that its colour has left
  // the screen too.
  EXPECT_TRUE(LogShows("ADDON: Dll Destroyed - screensaver.test")) << Log();
  EXPECT_TRUE(Shows([&](const CScreen& screen) { return !saverColour(screen); }, 10s));
}

} // namespace
