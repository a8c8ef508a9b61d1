// Live TV in the built program as a user starts it: a channel's pvr:// path
// on the command line plays full screen from the shipped File TV back-end,
// the page keys and digits switch channels, 0 goes back, and a locked
// channel asks for its PIN; a radio channel's RDS text names its song and
// fills the radio text dialog. Each channel has its own
// picture and tone, so the screen and the sound file tell them apart.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/JsonRpcPort.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <sstream>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

// The back-end's id of a lineup channel id (FNV-1a, 31 bits, never 0).
uint32_t ChannelUid(const std::string& id)
{
  uint32_t hash = 2166136261u;
  for (unsigned char c : id)
    hash = (hash ^ c) * 16777619u;
  hash &= 0x7FFFFFFFu;
  return hash == 0 ? 1 : hash;
}

bool Bars(const CScreen& screen)
{
  const Rgb green = screen.At(0.5, 0.3);
  const Rgb blue = screen.At(0.93, 0.3);
  return green[1] > 120 && green[0] < 70 && green[2] < 70 && blue[2] > 120 && blue[0] < 70 &&
         blue[1] < 70;
}

bool Red(const CScreen& screen)
{
  return ColourOf(screen.At(0.5, 0.5)) == "red" && ColourOf(screen.At(0.2, 0.3)) == "red";
}

// The test source: neither the bars nor a plain colour, and not black.
bool Pattern(const CScreen& screen)
{
  if (Bars(screen) || Red(screen))
    return false;
  int lit = 0;
  for (double x = 0.1; x < 0.95; x += 0.1)
  {
    const Rgb p = screen.At(x, 0.5);
    lit += p[0] + p[1] + p[2] > 150 ? 1 : 0;
  }
  return lit >= 5;
}

// A UDP port nothing listens on now.
int FreeUdpPort()
{
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// The tones of a recording in turn, each held for at least a second (two
// half-second windows alike), to the nearest multiple of 440 Hz.
std::vector<int> HeldTones(const CRecording& sound)
{
  std::vector<int> tones;
  int previous = 0;
  for (double at = sound.Onset(); at + 0.5 < sound.Seconds(); at += 0.5)
  {
    const int hz = static_cast<int>(std::lround(sound.Frequency(at, at + 0.5) / 440.0)) * 440;
    if (hz >= 440 && hz <= 1320 && hz == previous && (tones.empty() || tones.back() != hz))
      tones.push_back(hz);
    previous = hz;
  }
  return tones;
}

class LiveTvOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped())
      return;
    for (const char* tool : {"sqlite3", "ffprobe"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    if (!fs::exists(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv"))
      GTEST_SKIP() << "the build has not assembled File TV";
  }

  // MPEG-2 video and MP2 sound in MPEG-TS, checked by ffprobe.
  void Channel(const std::string& name, const std::string& picture, int tone)
  {
    const std::string file = m_root.Path("tv/" + name + ".ts");
    ASSERT_EQ(0, testsupport::RunTool(
                     {"ffmpeg",
                      "-v",
                      "error",
                      "-f",
                      "lavfi",
                      "-i",
                      picture + "s=640x360:r=25:d=120",
                      "-f",
                      "lavfi",
                      "-i",
                      "sine=frequency=" + std::to_string(tone) + ":sample_rate=48000:duration=120",
                      "-c:v",
                      "mpeg2video",
                      "-b:v",
                      "1500k",
                      "-g",
                      "12",
                      "-c:a",
                      "mp2",
                      "-b:a",
                      "128k",
                      "-f",
                      "mpegts",
                      "-y",
                      file},
                     "", "", false, 120s));
    for (const auto& [kind, codec] : {std::pair{"v:0", "mpeg2video"}, std::pair{"a:0", "mp2"}})
    {
      std::string found;
      testsupport::RunToolForOutput({"ffprobe", "-v", "error", "-select_streams", kind,
                                     "-show_entries", "stream=codec_name", "-of", "csv=p=0", file},
                                    found, true);
      ASSERT_EQ(codec, found.substr(0, found.find_first_of(",\n"))) << name;
    }
  }

  // A minute of radio with its RDS frames, made by tools/make-rds-radio.
  void RadioChannel(const std::string& id)
  {
    std::string written;
    ASSERT_EQ(
        0, testsupport::RunToolForOutput({std::string(PEMTAR_SOURCE_DIR) + "/tools/make-rds-radio",
                                          m_root.Path("tv/" + id + ".ts"), "60"},
                                         written));
  }

  std::string Label(int port, const std::string& info)
  {
    return apptest::InfoLabels(port, {info}, m_root.Path("requests.json"))[0];
  }

  // The longest sound file while the sink still writes it: its header comes
  // at the end, so its float samples are read with the rate and channels
  // the engine logged for the sink it opened last.
  CRecording RecordingSoFar() const
  {
    CRecording longest;
    const std::string log = Log();
    const auto logged = [&log](const std::string& name) -> unsigned {
      const size_t at = log.rfind(name);
      return at == std::string::npos
                 ? 0u
                 : static_cast<unsigned>(std::atoi(log.c_str() + at + name.size()));
    };
    const unsigned rate = logged("  Sample Rate   : ");
    const unsigned channels = logged("  Channel Count : ");
    const size_t format = log.rfind("  Sample Format : ");
    if (rate == 0 || channels == 0 || format == std::string::npos ||
        log.compare(format + 18, 12, "AE_FMT_FLOAT") != 0)
      return longest;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
    {
      const std::string wav = ReadFile(entry.path());
      if (wav.size() < 44 || (wav.size() - 44) / (4 * channels) <= longest.left.size())
        continue;
      longest.rate = rate;
      longest.left.resize((wav.size() - 44) / (4 * channels));
      for (size_t i = 0; i < longest.left.size(); ++i)
        std::memcpy(&longest.left[i], wav.data() + 44 + i * 4 * channels, 4);
    }
    return longest;
  }

  std::string ChannelPath(const std::string& id) const
  {
    return "pvr://channels/tv/All channels/pvr.pemtar.filetv_" + std::to_string(ChannelUid(id)) +
           ".pvr";
  }

  // The program's settings with live TV on, File TV enabled on the folder.
  void EnableLiveTv(const std::string& pinDigest, const std::string& addonSettings = "")
  {
    ASSERT_NO_FATAL_FAILURE(SoundToFile("live.wav"));
    fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv",
                                 m_root / "install/addons/pvr.pemtar.filetv");
    ASSERT_EQ(
        0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true, 60s));
    ASSERT_EQ(0, testsupport::RunTool({"sqlite3", (UserData() / "Database/Addons20.db").string(),
                                       "DELETE FROM disabled WHERE addonID='pvr.pemtar.filetv'"}));
    fs::create_directories(UserData() / "addon_data/pvr.pemtar.filetv");
    testsupport::WriteFile(UserData() / "addon_data/pvr.pemtar.filetv/settings.xml",
                           "<settings><setting id=\"source\" value=\"" + m_root.Path("tv") +
                               "\"/>" + addonSettings + "</settings>");
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    const auto set = [&](const std::string& section, const std::string& key,
                         const std::string& value) {
      const size_t at = settings.find("<" + key, settings.find("<" + section + ">"));
      ASSERT_NE(std::string::npos, at) << section << "." << key;
      const std::string close = "</" + key + ">";
      settings.replace(at, settings.find(close, at) + close.size() - at,
                       "<" + key + ">" + value + close);
    };
    set("pvrmanager", "enabled", "true");
    // Digits switch once the entry times out, without a confirmation.
    set("pvrplayback", "confirmchannelswitch", "false");
    if (!pinDigest.empty())
    {
      set("pvrparental", "enabled", "true");
      set("pvrparental", "pin", pinDigest);
    }
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  }
};

TEST_F(LiveTvOnDisplayTest, ChannelsPlaySwitchByKeysAndALockedOneAsksForItsPin)
{
  fs::create_directories(m_root / "tv");
  ASSERT_NO_FATAL_FAILURE(Channel("c1", "testsrc2=", 440));
  ASSERT_NO_FATAL_FAILURE(Channel("c2", "smptebars=", 880));
  ASSERT_NO_FATAL_FAILURE(Channel("c3", "color=c=red:", 1320));
  std::string lineup = "<lineup>";
  for (int i = 1; i <= 3; ++i)
    lineup += "<channel id=\"c" + std::to_string(i) + "\" name=\"Channel " + std::to_string(i) +
              "\" number=\"" + std::to_string(i) + "\" file=\"c" + std::to_string(i) + ".ts\"/>";
  m_root.Write("tv/lineup.xml", lineup + "</lineup>");
  // The stored form of the PIN 1234.
  const std::string digest = "81dc9bdb52d04dc20036dbd8313ed055";
  ASSERT_NO_FATAL_FAILURE(EnableLiveTv(digest));

  // A first start loads the channels; channel 3 is then locked.
  {
    CRunning program(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(LogShows("PVRManager - PVR::CPVRManager::Process - entering main loop", 1, 60s))
        << Log();
    ASSERT_TRUE(FindWindow());
    Key("ctrl+q");
    ASSERT_EQ(0, program.Wait()) << Log();
  }
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", (UserData() / "Database/TV29.db").string(),
                                     "UPDATE channels SET bIsLocked=1 WHERE sChannelName="
                                     "'Channel 3'"}));

  // The sound of this run only: the file sink does not overwrite a file.
  for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
    fs::remove(entry.path());
  CRunning program(Command({"--debug", ChannelPath("c1")}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 90s)) << Log();
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(Shows(Pattern, 30s)) << Log();
  std::this_thread::sleep_for(3s);

  Key("Page_Up");
  ASSERT_TRUE(Shows(Bars, 30s)) << Log();
  std::this_thread::sleep_for(3s);

  // 3 is locked: a wrong PIN keeps channel 2 and says so.
  Key("3");
  ASSERT_TRUE(LogShows("------ Window Init (DialogNumeric.xml) ------", 2, 30s)) << Log();
  for (const char* key : {"9", "9", "9", "9", "Return"})
    Key(key);
  ASSERT_TRUE(LogShows("------ Window Init (DialogOK.xml) ------", 1, 20s)) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("parental lock verification failed for channel 'Channel 3'", 1, 20s))
      << Log();
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(Shows(Bars, 10s));

  // The right one plays it.
  Key("3");
  ASSERT_TRUE(LogShows("------ Window Init (DialogNumeric.xml) ------", 4, 30s)) << Log();
  for (const char* key : {"1", "2", "3", "4", "Return"})
    Key(key);
  ASSERT_TRUE(Shows(Red, 30s)) << Log();
  std::this_thread::sleep_for(3s);

  // 0 goes back to the channel before.
  Key("0");
  ASSERT_TRUE(Shows(Bars, 30s)) << Log();
  std::this_thread::sleep_for(3s);

  // Twenty presses at once end on one channel, with one stream open.
  const std::string display = "DISPLAY=" + m_xvfb.Display();
  testsupport::RunTool({"env", display, "xdotool", "windowfocus", "--sync", m_window}, "", "",
                       true);
  testsupport::RunTool({"env",     display,   "xdotool", "key",     "--delay", "100",     "Page_Up",
                        "Page_Up", "Page_Up", "Page_Up", "Page_Up", "Page_Up", "Page_Up", "Page_Up",
                        "Page_Up", "Page_Up", "Page_Up", "Page_Up", "Page_Up", "Page_Up", "Page_Up",
                        "Page_Up", "Page_Up", "Page_Up", "Page_Up", "Page_Up"},
                       "", "", true);
  ASSERT_TRUE(Shows([](const CScreen& s) { return Pattern(s) || Bars(s) || Red(s); }, 30s));
  std::this_thread::sleep_for(5s);
  const std::string log = Log();
  EXPECT_EQ(CountOf(log, "PVRManager - PVR::CPVRManager::CloseStream - closing the live stream") +
                1,
            CountOf(log, "opening live stream for channel"))
      << log;
  Key("ctrl+q");
  ASSERT_EQ(0, program.Wait(90s)) << Log();

  EXPECT_EQ(std::string::npos, Log().find(digest));

  // The tones in turn: 440, 880, 1320, 880 Hz, each held a while.
  const std::vector<int> tones = HeldTones(LongestRecording());
  // In that order, each after the one before.
  size_t next = 0;
  for (int hz : {440, 880, 1320, 880})
  {
    while (next < tones.size() && tones[next] != hz)
      ++next;
    EXPECT_LT(next, tones.size()) << hz << " Hz missing in order; heard "
                                  << ::testing::PrintToString(tones);
    ++next;
  }
}

TEST_F(LiveTvOnDisplayTest, ChannelsDemuxedByTheBackEndPlayAndSwitchAlike)
{
  fs::create_directories(m_root / "tv");
  ASSERT_NO_FATAL_FAILURE(Channel("c1", "testsrc2=", 440));
  ASSERT_NO_FATAL_FAILURE(Channel("c2", "smptebars=", 880));
  m_root.Write("tv/lineup.xml",
               "<lineup><channel id=\"c1\" name=\"Channel 1\" number=\"1\" file=\"c1.ts\"/>"
               "<channel id=\"c2\" name=\"Channel 2\" number=\"2\" file=\"c2.ts\"/>"
               "</lineup>");
  ASSERT_NO_FATAL_FAILURE(EnableLiveTv("", "<setting id=\"demux\" value=\"true\"/>"));
  for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
    fs::remove(entry.path());

  CRunning program(Command({"--debug", ChannelPath("c1")}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 90s)) << Log();
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(Shows(Pattern, 30s)) << Log();
  // The player took the back-end's packets, not bytes for its own demuxer.
  EXPECT_TRUE(LogShows("CDVDDemuxPVRClient::RequestStreams(): added/updated stream", 1, 30s))
      << Log();
  // Each channel's tone is waited for in the sound file, not for a time: a
  // busy machine plays it late.
  const auto heard = [&](const std::vector<int>& tones) {
    return testsupport::Eventually([&] { return HeldTones(RecordingSoFar()) == tones; }, 60s);
  };
  ASSERT_TRUE(heard({440})) << ::testing::PrintToString(HeldTones(RecordingSoFar()));
  // A pause keeps the broadcast in the back-end's time-shift file; play
  // goes on from there.
  const fs::path shift = UserData() / "addon_data/pvr.pemtar.filetv/timeshift.ts";
  Key("space");
  EXPECT_TRUE(testsupport::Eventually([&] { return fs::exists(shift); }, 30s)) << Log();
  std::this_thread::sleep_for(1s);
  Key("space");
  ASSERT_TRUE(Shows(Pattern, 20s)) << Log();
  Key("Page_Up");
  ASSERT_TRUE(Shows(Bars, 30s)) << Log();
  EXPECT_TRUE(heard({440, 880})) << ::testing::PrintToString(HeldTones(RecordingSoFar()));
  Key("ctrl+q");
  ASSERT_EQ(0, program.Wait(90s)) << Log();
  EXPECT_FALSE(fs::exists(shift)) << "removed with the stream";

  EXPECT_EQ((std::vector<int>{440, 880}), HeldTones(LongestRecording()));
}

TEST_F(LiveTvOnDisplayTest, AChannelOfAUdpStreamPlaysThroughThePlayersOwnInput)
{
  fs::create_directories(m_root / "tv");
  ASSERT_NO_FATAL_FAILURE(Channel("c1", "testsrc2=", 440));
  const std::string url = "udp://127.0.0.1:" + std::to_string(FreeUdpPort());
  m_root.Write("tv/lineup.xml", "<lineup><channel id=\"u1\" name=\"Udp\" number=\"1\" url=\"" +
                                    url + "\"/></lineup>");
  ASSERT_NO_FATAL_FAILURE(EnableLiveTv(""));
  // A sender at broadcast speed, as a network tuner would be.
  CRunning sender({"ffmpeg", "-v", "error", "-re", "-stream_loop", "-1", "-i",
                   m_root.Path("tv/c1.ts"), "-c", "copy", "-f", "mpegts", url + "?pkt_size=1316"});
  ASSERT_TRUE(sender.Started());

  CRunning program(Command({"--debug", ChannelPath("u1")}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 90s)) << Log();
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(Shows(Pattern, 30s)) << Log();
  // The back-end opened no stream of its own for it.
  EXPECT_TRUE(LogShows("opening live stream on url '" + url + "'", 1, 5s)) << Log();
  EXPECT_EQ(std::string::npos, Log().find("opening live stream for channel 'Udp'"));
  Key("ctrl+q");
  ASSERT_EQ(0, program.Wait(90s)) << Log();
}

TEST_F(LiveTvOnDisplayTest, AChannelServedOverHttpPlaysThroughThePlayersOwnInput)
{
  if (!testsupport::HaveTool("nginx") && !fs::exists("/usr/sbin/nginx"))
    GTEST_SKIP() << "nginx is not installed";
  fs::create_directories(m_root / "tv");
  ASSERT_NO_FATAL_FAILURE(Channel("c2", "smptebars=", 880));
  testsupport::CNginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  fs::copy_file(m_root / "tv/c2.ts", nginx.Root() / "ch.ts");
  m_root.Write("tv/lineup.xml", "<lineup><channel id=\"h1\" name=\"Http\" number=\"1\" url=\"" +
                                    nginx.Url("ch.ts") + "\"/></lineup>");
  ASSERT_NO_FATAL_FAILURE(EnableLiveTv(""));

  CRunning program(Command({"--debug", ChannelPath("h1")}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 90s)) << Log();
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(Shows(Bars, 30s)) << Log();
  EXPECT_EQ(std::string::npos, Log().find("opening live stream for channel 'Http'"));
  Key("ctrl+q");
  ASSERT_EQ(0, program.Wait(90s)) << Log();
}

} // namespace

// The RDS frames beside a radio channel reach the player through the
// back-end's demuxer: RadioText+ names the song, which the GUI shows.
TEST_F(LiveTvOnDisplayTest, ARadioChannelsTextNamesTheSongItPlays)
{
  fs::create_directories(m_root / "tv");
  ASSERT_NO_FATAL_FAILURE(RadioChannel("r1"));
  m_root.Write("tv/lineup.xml", "<lineup><channel id=\"r1\" name=\"Radio One\" number=\"1\" "
                                "file=\"r1.ts\" radio=\"true\"/></lineup>");
  ASSERT_NO_FATAL_FAILURE(EnableLiveTv("", "<setting id=\"demux\" value=\"true\"/>"));
  const int port = testsupport::GiveJsonRpcAFreePort(UserData());
  const auto label = [&](const std::string& info) { return Label(port, info); };

  CRunning program(Command({"--debug", "pvr://channels/radio/All channels/pvr.pemtar.filetv_" +
                                           std::to_string(ChannelUid("r1")) + ".pvr"},
                           m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("Creating UECP (RDS) data thread", 1, 90s)) << Log();
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(apptest::JsonRpcPortListening(port)) << Log();
  EXPECT_TRUE(
      testsupport::Eventually([&] { return label("MusicPlayer.Title") == "Song Title"; }, 30s))
      << label("MusicPlayer.Title") << "\n"
      << Log();
  EXPECT_EQ("The Band", label("MusicPlayer.Artist"));
  Key("ctrl+q");
  ASSERT_EQ(0, program.Wait(90s)) << Log();
}

// The radio text key opens the pages the frames brought so far; the cinema
// text, due 12 s in, pulls the dialog to its page by itself; the spin
// chooses the sport page; reopened, the dialog starts at the first page;
// the next channel brings a fresh tag.
TEST_F(LiveTvOnDisplayTest, TheRadioTextDialogFollowsTheChannelsPages)
{
  const fs::path shots = "/tmp/shots-rds";
  fs::create_directories(shots);
  fs::create_directories(m_root / "tv");
  ASSERT_NO_FATAL_FAILURE(RadioChannel("r1"));
  ASSERT_NO_FATAL_FAILURE(RadioChannel("r2"));
  m_root.Write("tv/lineup.xml", "<lineup><channel id=\"r1\" name=\"Radio One\" number=\"1\" "
                                "file=\"r1.ts\" radio=\"true\"/><channel id=\"r2\" "
                                "name=\"Radio Two\" number=\"2\" file=\"r2.ts\" "
                                "radio=\"true\"/></lineup>");
  ASSERT_NO_FATAL_FAILURE(EnableLiveTv("", "<setting id=\"demux\" value=\"true\"/>"));
  const int port = testsupport::GiveJsonRpcAFreePort(UserData());
  const auto label = [&](const std::string& info) { return Label(port, info); };
  // The spin describes itself as "<value + 1>/<pages>".
  const auto pages = [&] {
    const std::string spin = label("Control.GetLabel(21)");
    const size_t slash = spin.find('/');
    return slash == std::string::npos ? -1 : std::atoi(spin.c_str() + slash + 1);
  };
  const auto shows = [&](const std::string& expected) {
    return label("Control.GetLabel(22)").find(expected) != std::string::npos;
  };
  const std::string dialogInit = "------ Window Init (DialogPVRRadioRDSInfo.xml) ------";
  const std::string dialogDeinit = "------ Window Deinit (DialogPVRRadioRDSInfo.xml) ------";

  CRunning program(Command({"--debug", "pvr://channels/radio/All channels/pvr.pemtar.filetv_" +
                                           std::to_string(ChannelUid("r1")) + ".pvr"},
                           m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("Creating UECP (RDS) data thread", 1, 90s)) << Log();
  ASSERT_TRUE(FindWindow());
  // The sound plays behind Home; full screen shows the visualisation.
  Key("Tab");
  ASSERT_TRUE(LogShows("------ Window Init (MusicVisualisation.xml) ------", 1, 20s)) << Log();
  // The opening of the stream holds the busy dialog up a little longer.
  for (int press = 0; press < 10 && !LogShows(dialogInit, 1, 1s); ++press)
    Key("v");
  ASSERT_TRUE(LogShows(dialogInit, 1, 1s)) << Log();
  ASSERT_TRUE(apptest::JsonRpcPortListening(port)) << Log();
  ASSERT_LT(pages(), 4) << "the cinema text came before the dialog opened";

  EXPECT_TRUE(testsupport::Eventually([&] { return shows("New film opens at the Odeon"); }, 30s))
      << label("Control.GetLabel(22)") << Log();
  EXPECT_EQ(4, pages());
  Capture(m_xvfb.Display(), shots / "cinema.png");

  // Return steps the spin through news, sport, weather and cinema.
  for (int press = 0; press < 4 && !shows("Home side wins two to one"); ++press)
  {
    Key("Return");
    testsupport::Eventually([&] { return label("Control.GetLabel(22)") != ""; }, 2s);
  }
  EXPECT_TRUE(shows("Home side wins two to one")) << label("Control.GetLabel(22)");
  Capture(m_xvfb.Display(), shots / "sport.png");

  Key("Escape");
  ASSERT_TRUE(LogShows(dialogDeinit, 1, 10s)) << Log();
  Key("v");
  ASSERT_TRUE(LogShows(dialogInit, 2, 10s)) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return shows("Budget agreed in parliament"); }, 5s))
      << label("Control.GetLabel(22)");
  EXPECT_EQ(4, pages());
  Capture(m_xvfb.Display(), shots / "reopened.png");
  Key("Escape");
  ASSERT_TRUE(LogShows(dialogDeinit, 2, 10s)) << Log();

  // The next channel starts with a fresh tag: none of the first one's pages.
  Key("Page_Up");
  ASSERT_TRUE(LogShows("CDVDPlayer::SwitchChannel - switched", 1, 30s)) << Log();
  for (int press = 0; press < 10 && !LogShows(dialogInit, 3, 1s); ++press)
    Key("v");
  ASSERT_TRUE(LogShows(dialogInit, 3, 1s)) << Log();
  EXPECT_LT(pages(), 4) << label("Control.GetLabel(22)");
  Capture(m_xvfb.Display(), shots / "switched.png");
  Key("Escape");
  ASSERT_TRUE(LogShows(dialogDeinit, 3, 10s)) << Log();
  Key("ctrl+q");
  ASSERT_EQ(0, program.Wait(90s)) << Log();
}
