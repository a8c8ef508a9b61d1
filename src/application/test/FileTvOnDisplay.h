#pragma once

// The shipped File TV back-end in the built program: its channel files made
// by ffmpeg, the add-on enabled over a folder of the test's and live TV
// switched in the user's settings file.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/WebPasswordClient.h"

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace playbacktest
{

// A time in local time as strftime's `format` writes it.
inline std::string LocalTimeText(std::time_t time, const char* format)
{
  std::tm local{};
  localtime_r(&time, &local);
  char text[64];
  std::strftime(text, sizeof(text), format, &local);
  return text;
}

// The lavfi pictures with a tone of that many seconds, MPEG-2 video and
// MP2 sound in MPEG-TS, announcing the service name when one is given; the
// exit code of ffmpeg.
inline int MpegTsOf(const std::string& file, const std::string& pictures, int seconds,
                    const std::string& bitrate = "1500k", int tone = 440,
                    const std::string& service = "", const std::string& videoCodec = "mpeg2video")
{
  std::vector<std::string> args = {"ffmpeg",
                                   "-v",
                                   "error",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   pictures,
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=" + std::to_string(tone) +
                                       ":sample_rate=48000:duration=" + std::to_string(seconds),
                                   "-c:v",
                                   videoCodec,
                                   "-b:v",
                                   bitrate,
                                   "-g",
                                   "12",
                                   "-c:a",
                                   "mp2"};
  if (!service.empty())
    args.insert(args.end(), {"-metadata", "service_name=" + service});
  args.insert(args.end(), {"-f", "mpegts", "-y", file});
  return testsupport::RunTool(args, "", "", false, 120s);
}

// Test pictures and a tone.
inline int MpegTsVideo(const std::string& file, int seconds)
{
  return MpegTsOf(file, "testsrc2=s=640x360:r=25:d=" + std::to_string(seconds), seconds);
}

// The built back-end linked into the install's add-on folder, enabled in
// the "Addons" database a first start (firstStart) has made, reading the
// source folder; under ASSERT_NO_FATAL_FAILURE.
inline void EnableFileTv(const fs::path& installAddons, const fs::path& userData,
                         const std::vector<std::string>& firstStart, const std::string& source)
{
  fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv",
                               installAddons / "pvr.pemtar.filetv");
  ASSERT_EQ(0, testsupport::RunTool(firstStart, "", "", true, 60s));
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", (userData / "Database/Addons20.db").string(),
                                     "DELETE FROM disabled WHERE addonID='pvr.pemtar.filetv'"}));
  fs::create_directories(userData / "addon_data/pvr.pemtar.filetv");
  testsupport::WriteFile(userData / "addon_data/pvr.pemtar.filetv/settings.xml",
                         "<settings><setting id=\"source\" value=\"" + source + "\"/></settings>");
}

// One channel and its recording "Evening News", test pictures of that many
// seconds, with the sidecar's resume point; under ASSERT_NO_FATAL_FAILURE.
inline void WriteNewsRecording(const testsupport::CTempFolder& root, int seconds, int lastPosition)
{
  fs::create_directories(fs::path(root.Path("tv/recordings")));
  root.Write("tv/lineup.xml",
             "<lineup><channel id=\"c1\" name=\"Channel 1\" number=\"1\"/></lineup>");
  ASSERT_EQ(0, MpegTsVideo(root.Path("tv/recordings/news.ts"), seconds));
  root.Write("tv/recordings/news.xml",
             "<recording><title>Evening News</title><channel>Channel 1</channel>"
             "<start>20270105100000 +0000</start><duration>" +
                 std::to_string(seconds) + "</duration><playcount>0</playcount><lastposition>" +
                 std::to_string(lastPosition) + "</lastposition></recording>");
}

// XMLTV's time form, in UTC.
inline std::string XmltvTime(std::time_t utc)
{
  char text[32];
  std::tm parts{};
  gmtime_r(&utc, &parts);
  std::strftime(text, sizeof(text), "%Y%m%d%H%M%S +0000", &parts);
  return text;
}

// The back-end's id of a lineup channel id (FNV-1a, 31 bits, never 0).
inline uint32_t FileTvChannelUid(const std::string& id)
{
  uint32_t hash = 2166136261u;
  for (unsigned char c : id)
    hash = (hash ^ c) * 16777619u;
  hash &= 0x7FFFFFFFu;
  return hash == 0 ? 1 : hash;
}

// The path that plays a lineup channel from the back-end's "All channels".
inline std::string FileTvChannelPath(const std::string& id, bool radio = false)
{
  return std::string("pvr://channels/") + (radio ? "radio" : "tv") +
         "/All channels/pvr.pemtar.filetv_" + std::to_string(FileTvChannelUid(id)) + ".pvr";
}

// Live TV on or off in the user's settings file.
inline void SetLiveTv(const fs::path& userData, bool on)
{
  std::string settings = ReadFile(userData / "guisettings.xml");
  const size_t at = settings.find("<enabled", settings.find("<pvrmanager>"));
  ASSERT_NE(std::string::npos, at);
  settings.replace(at, settings.find("</enabled>", at) + 10 - at,
                   on ? "<enabled>true</enabled>" : "<enabled>false</enabled>");
  testsupport::WriteFile(userData / "guisettings.xml", settings);
}

// The built program over File TV, asked for its info labels and booleans
// on its JSON-RPC port (m_port).
class CFileTvOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  // Skips without the tools or the built back-end; a derived SetUp goes on
  // unless IsSkipped() or HasFatalFailure().
  void SetUpFileTv(std::initializer_list<const char*> tools)
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : tools)
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    if (!fs::exists(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv"))
      GTEST_SKIP() << "the build has not assembled File TV";
  }

  // File TV as shipped (installed, disabled) after a first start, its
  // folder set when one is given; under ASSERT_NO_FATAL_FAILURE.
  void InstallFileTvDisabled(const std::string& source = "")
  {
    fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv",
                                 m_root / "install/addons/pvr.pemtar.filetv");
    ASSERT_EQ(
        0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true, 60s));
    if (source.empty())
      return;
    fs::create_directories(UserData() / "addon_data/pvr.pemtar.filetv");
    testsupport::WriteFile(UserData() / "addon_data/pvr.pemtar.filetv/settings.xml",
                           "<settings><setting id=\"source\" value=\"" + source +
                               "\"/></settings>");
  }

  // File TV enabled on the test's "tv" folder after a first start, with
  // live TV on; under ASSERT_NO_FATAL_FAILURE.
  void TurnOnLiveTv()
  {
    ASSERT_NO_FATAL_FAILURE(EnableFileTv(m_root / "install/addons", UserData(),
                                         Command({"--test", m_root.Path("none.mkv")}),
                                         m_root.Path("tv")));
    ASSERT_NO_FATAL_FAILURE(SetLiveTv(UserData(), true));
  }

  // The program up with live TV's main loop and its window; with m_port set,
  // its JSON-RPC port listening too.
  void Launch(std::optional<CRunning>& program)
  {
    program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("PVRManager - PVR::CPVRManager::Process - entering main loop", 1, 90s))
        << Log();
    ASSERT_TRUE(FindWindow());
    if (m_port != 0)
    {
      ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
    }
  }

  // Up on Home, answering on the JSON-RPC port; under ASSERT_NO_FATAL_FAILURE.
  void StartAtHome(std::optional<CRunning>& program)
  {
    program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  }

  // The channels of "alltv" or "allradio" by name, in number order; empty
  // while live TV does not answer.
  std::vector<std::string> Channels(const std::string& group = "alltv")
  {
    const CVariant list = Call("PVR.GetChannels",
                               R"({"channelgroupid":")" + group + "\"}")["result"]["channels"];
    std::vector<std::string> names;
    for (unsigned i = 0; i < list.size(); ++i)
      names.push_back(list[i]["label"].asString());
    return names;
  }

  // The id of the TV channel of that name, -1 without one.
  int ChannelId(const std::string& label)
  {
    const CVariant list = Call("PVR.GetChannels",
                               R"({"channelgroupid":"alltv"})")["result"]["channels"];
    for (unsigned i = 0; i < list.size(); ++i)
      if (list[i]["label"].asString() == label)
        return static_cast<int>(list[i]["channelid"].asInteger());
    return -1;
  }

  // The colour at the centre of the screen, read as one pixel.
  std::string CentreColour() const
  {
    std::string rgb;
    testsupport::RunToolForOutput({"env", "DISPLAY=" + m_xvfb.Display(), "/usr/bin/import",
                                   "-window", "root", "-crop", "1x1+640+360", "-depth", "8",
                                   "rgb:-"},
                                  rgb, true);
    if (rgb.size() < 3)
      return "none";
    return ColourOf({static_cast<unsigned char>(rgb[0]), static_cast<unsigned char>(rgb[1]),
                     static_cast<unsigned char>(rgb[2])});
  }

  // One call on the JSON-RPC port, its answer parsed.
  CVariant Call(const std::string& method, const std::string& params = "{}")
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port, {apptest::Request(method, params)}, m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString());
  }

  // The web server opened with its password for the next start, for a
  // client that proved itself (the add-ons' state is its to change); under
  // ASSERT_NO_FATAL_FAILURE.
  void OpenWebServerWithPassword()
  {
    m_web = testsupport::FreeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), apptest::WebServerWithPassword(m_web)));
  }
  CVariant CallWithPassword(const std::string& method, const std::string& params = "{}")
  {
    EXPECT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
    return apptest::CallWithPassword(m_web, apptest::Request(method, params));
  }

  std::string Label(const std::string& info)
  {
    return apptest::InfoLabels(m_port, {info}, m_root.Path("requests.json"))[0];
  }
  bool LabelIs(const std::string& info, const std::string& value,
               std::chrono::milliseconds limit = 20s)
  {
    return testsupport::Eventually([&] { return Label(info) == value; }, limit);
  }
  bool Bool(const std::string& condition)
  {
    return apptest::InfoBoolean(m_port, condition, m_root.Path("requests.json"));
  }
  // Presses the key until the control has the focus; false after ten presses.
  bool MoveTo(int control, const std::string& key = "Down")
  {
    const std::string focused = "Control.HasFocus(" + std::to_string(control) + ")";
    return apptest::PressUntil(
        m_port, m_root.Path("requests.json"), [&] { Key(key); }, [&] { return Bool(focused); });
  }

  int m_port = 0;
  int m_web = 0;
};

} // namespace playbacktest
