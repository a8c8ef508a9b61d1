// The AirTunes receiver started through the network services' slots and
// fed by a python3 RAOP sender on loopback, which encrypts its AES key with
// the public half of the key the receiver made (RaopSender.py says why not
// PulseAudio's RAOP sink). A stand-in playlist player
// reads the pipe it is told to play; a stand-in info manager records the
// current items it is sent.

#include "network/airplay/AirTunesServer.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "filesystem/protocols/PipeFile.h"
#include "gui/info/GUIInfoManager.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "network/airplay/AirPlayServer.h"
#include "network/airplay/AirPlayServices.h"
#include "network/airplay/NetworkAirPlayWiring.h"
#include "network/services/NetworkServicesServices.h"
#include "network/zeroconf/Zeroconf.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/ToolRunner.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace MIVO::MESSAGING;

namespace
{

constexpr uint32_t MsgMediaStop = AppMsgMaskPlaylistPlayer + 0x0D;

std::string Bytes(std::initializer_list<int> values)
{
  std::string out;
  for (int v : values)
    out += static_cast<char>(v);
  return out;
}

std::string Item(const std::string& tag, const std::string& value)
{
  const auto n = static_cast<uint32_t>(value.size());
  return tag +
         Bytes({static_cast<int>(n >> 24), static_cast<int>((n >> 16) & 255),
                static_cast<int>((n >> 8) & 255), static_cast<int>(n & 255)}) +
         value;
}

TEST(AirTunesPieces, DmapItemsAreReadWithinTheBuffer)
{
  const std::string head = "mlit" + Bytes({0, 0, 0, 0});
  struct Case
  {
    const char* what;
    std::string buffer;
    std::map<std::string, std::string> expected;
  };
  const std::vector<Case> cases = {
      {"three items",
       head + Item("minm", "Title") + Item("asar", "Artist") + Item("asal", ""),
       {{"minm", "Title"}, {"asar", "Artist"}, {"asal", ""}}},
      {"a later equal tag wins",
       head + Item("minm", "One") + Item("minm", "Two"),
       {{"minm", "Two"}}},
      {"a length past the end stops",
       head + Item("minm", "Kept") + "asar" + Bytes({0, 0, 1, 0}) + "x",
       {{"minm", "Kept"}}},
      {"a huge length stops", head + "minm" + Bytes({0xFF, 0xFF, 0xFF, 0xF8}) + "abc", {}},
      {"a cut item head stops", head + Item("minm", "A") + "as", {{"minm", "A"}}},
      {"the container alone", head, {}},
      {"shorter than the container", "mli", {}},
  };
  for (const Case& c : cases)
  {
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.buffer.data());
    EXPECT_EQ(c.expected, AIRTUNES::DecodeDmap(bytes, c.buffer.size())) << c.what;
  }
}

TEST(AirTunesPieces, VolumeNamesAndCoverArtFiles)
{
  const std::vector<std::pair<float, float>> volumes = {
      {-144.0f, 0.0f}, {-30.0f, 0.0f}, {-15.0f, 0.5f}, {-7.5f, 0.75f},
      {0.0f, 1.0f},    {6.0f, 1.0f},   {NAN, 0.0f}};
  for (const auto& [sender, level] : volumes)
    EXPECT_FLOAT_EQ(level, AIRTUNES::VolumeLevel(sender)) << sender;

  const std::vector<std::pair<std::string, std::string>> macs = {
      {"00:1B:2C:3D:4E:5F", "001B2C3D4E5F"},
      {"1B:2C:3D:4E:5F", "001B2C3D4E5F"},
      {"", "000102030405"},
      {"AA:BB:CC:DD:EE:FF:01", "AABBCCDDEEFF01"}};
  for (const auto& [mac, text] : macs)
    EXPECT_EQ(text, AIRTUNES::MacText(mac)) << mac;

  const std::string jpg = "special://temp/airtunes_album_thumb.jpg";
  const std::string png = "special://temp/airtunes_album_thumb.png";
  const std::vector<std::pair<std::string, std::string>> arts = {
      {Bytes({0xFF, 0xD8, 1, 2, 0xFF, 0xD9}), jpg},
      {Bytes({0xD8, 0xFF, 0xD9, 0xFF}), jpg},
      {Bytes({0xFF, 0xD8, 1, 2}), png},
      {Bytes({0x89, 'P', 'N', 'G'}), png},
      {Bytes({0xFF}), png}};
  for (const auto& [bytes, file] : arts)
    EXPECT_EQ(file, AIRTUNES::CoverArtFile(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           bytes.size()));
}

// What the stand-ins saw.
struct Seen
{
  std::mutex mutex;
  std::string pipe;
  std::string pcm;
  bool pipeEnded = false;
  std::vector<std::string> titles;
  std::vector<std::string> artists;
  std::vector<std::string> thumbs;
  int stops = 0;
  std::vector<float> volumes;
  std::vector<std::pair<int64_t, int64_t>> times;
  std::thread reader;

  static Seen& Get()
  {
    static Seen seen;
    return seen;
  }
};

// The playlist player: reads the pipe it is to play until its end.
class CPlaylistStandIn : public IMessageTarget
{
public:
  int GetMessageMask() override { return AppMsgMaskPlaylistPlayer; }
  void OnApplicationMessage(AppMessage* message) override
  {
    Seen& seen = Seen::Get();
    if (message->dwMessage == MsgMediaStop)
    {
      std::lock_guard<std::mutex> lock(seen.mutex);
      ++seen.stops;
      return;
    }
    if (message->dwMessage != AppMsgMediaPlay || message->param2 != 0)
      return;
    std::unique_ptr<CFileItem> item(static_cast<CFileItem*>(message->lpVoid));
    message->lpVoid = nullptr;
    if (!item || item->GetMimeType() != "audio/x-vrin-pcm")
      return;
    const std::string path = item->GetPath();
    {
      std::lock_guard<std::mutex> lock(seen.mutex);
      seen.pipe = path;
    }
    if (seen.reader.joinable())
      seen.reader.join();
    seen.reader = std::thread([path, &seen] {
      XFILE::CPipeFile pipe;
      if (!pipe.Open(CURL(path)))
        return;
      char buffer[65536];
      ssize_t got = 0;
      while ((got = pipe.Read(buffer, sizeof(buffer))) > 0)
      {
        std::lock_guard<std::mutex> lock(seen.mutex);
        seen.pcm.append(buffer, static_cast<size_t>(got));
      }
      pipe.Close();
      std::lock_guard<std::mutex> lock(seen.mutex);
      seen.pipeEnded = true;
    });
  }
};

// The info manager: the current items' tags and thumbs.
class CInfoStandIn : public IMessageTarget
{
public:
  int GetMessageMask() override { return AppMsgMaskGuiInfoManager; }
  void OnApplicationMessage(AppMessage* message) override
  {
    if (message->dwMessage != AppMsgUpdateCurrentItem)
      return;
    std::unique_ptr<CFileItem> item(static_cast<CFileItem*>(message->lpVoid));
    message->lpVoid = nullptr;
    if (!item || !item->HasMusicInfoTag())
      return;
    Seen& seen = Seen::Get();
    std::lock_guard<std::mutex> lock(seen.mutex);
    const std::string title = item->GetMusicInfoTag()->GetTitle();
    if (seen.titles.empty() || seen.titles.back() != title)
      seen.titles.push_back(title);
    const std::string artist = item->GetMusicInfoTag()->GetArtistString();
    if (seen.artists.empty() || seen.artists.back() != artist)
      seen.artists.push_back(artist);
    seen.thumbs.push_back(item->GetArt("thumb"));
  }
};

class AirTunesServerTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    LoadedSettingsTest::SetUpTestSuite();
    WireMusic();
    WireNetworkAirPlay();
    static CPlaylistStandIn playlist;
    static CInfoStandIn info;
    CAppMessenger::Get().RegisterReceiver(&playlist);
    CAppMessenger::Get().RegisterReceiver(&info);
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    if (!testsupport::HaveTool("/usr/bin/python3"))
      GTEST_SKIP() << "python3 is not installed";
    if (testsupport::RunTool({"/usr/bin/python3", "-c", "import cryptography"}, "", "", true) != 0)
      GTEST_SKIP() << "python3-cryptography is not installed";
    ASSERT_TRUE(m_log.IsOpen());
    m_airplay.Update([](AirPlayServices& airplay) {
      airplay.getVolume = [] { return 0.8f; };
      airplay.setVolume = [](float percent) {
        std::lock_guard<std::mutex> lock(Seen::Get().mutex);
        Seen::Get().volumes.push_back(percent);
      };
    });
    m_airtunes.Update([](AirTunesServices& airtunes) {
      airtunes.setPlayerTimes = [](int64_t elapsed, int64_t total) {
        std::lock_guard<std::mutex> lock(Seen::Get().mutex);
        Seen::Get().times.emplace_back(elapsed, total);
      };
    });
    m_stopPump = false;
    m_pump = std::thread([this] {
      while (!m_stopPump)
      {
        CAppMessenger::Get().ProcessMessages();
        std::this_thread::sleep_for(5ms);
      }
    });
    m_port = testsupport::FreeLoopbackPort();
    Seen& seen = Seen::Get();
    if (seen.reader.joinable())
      seen.reader.join();
    std::lock_guard<std::mutex> lock(seen.mutex);
    seen.pipe.clear();
    seen.pcm.clear();
    seen.pipeEnded = false;
    seen.titles.clear();
    seen.artists.clear();
    seen.thumbs.clear();
    seen.stops = 0;
    seen.volumes.clear();
    seen.times.clear();
  }

  void TearDown() override
  {
    GetServices<NetworkServicesServices>()->stopAirTunesServer(true);
    m_stopPump = true;
    if (m_pump.joinable())
      m_pump.join();
    if (Seen::Get().reader.joinable())
      Seen::Get().reader.join();
    CAppMessenger::Get().Cleanup();
    LoadedSettingsTest::TearDown();
  }

  std::string KeyPath() const { return Path("profile/airtunes.key"); }

  // A free port can be taken by another process before the receiver binds
  // it: then the receiver starts on another.
  bool Start(bool usePassword, const std::string& password)
  {
    for (int attempt = 0; attempt < 5; ++attempt)
    {
      if (attempt > 0)
        m_port = testsupport::FreeLoopbackPort();
      if (GetServices<NetworkServicesServices>()->startAirTunesServer(m_port, usePassword,
                                                                      password))
        return true;
    }
    return false;
  }

  int Send(const std::vector<std::string>& args, std::string& output)
  {
    std::vector<std::string> command = {"/usr/bin/python3",
                                        std::string(PEMTAR_SOURCE_DIR) +
                                            "/src/network/airplay/test/RaopSender.py",
                                        std::to_string(m_port), KeyPath()};
    command.insert(command.end(), args.begin(), args.end());
    return testsupport::RunToolForOutput(command, output);
  }

  testsupport::CLogCapture m_log;
  testsupport::CScopedServices<AirPlayServices> m_airplay;
  testsupport::CScopedServices<AirTunesServices> m_airtunes;
  std::thread m_pump;
  std::atomic<bool> m_stopPump{false};
  int m_port = 0;
};

} // namespace

TEST_F(AirTunesServerTest, AStreamReachesThePipeWithItsVolumeAndMetadata)
{
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_SERVICES_AIRPLAYVOLUMECONTROL, true));
  const auto slots = GetServices<NetworkServicesServices>();
  ASSERT_TRUE(Start(false, "unused"));
  EXPECT_TRUE(slots->isAirTunesServerRunning());

  // The key is the profile's own, readable by the user alone.
  struct stat info
  {};
  ASSERT_EQ(0, stat(KeyPath().c_str(), &info));
  EXPECT_EQ(0600U, info.st_mode & 0777);
  const std::string key = Read("profile/airtunes.key");
  EXPECT_EQ(0U, key.find("-----BEGIN RSA PRIVATE KEY-----")) << key.substr(0, 40);

  const std::string cover = Write("cover.jpg",
                                  Bytes({0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 0xFF, 0xD9}));
  std::string output;
  ASSERT_EQ(0, Send({"2", "--volume", "-15", "--title", "First Song", "--artist", "Band", "--album",
                     "Record", "--title", "", "--cover", cover, "--pcm", Path("sent.pcm"), "--hold",
                     "0.5"},
                    output))
      << output;
  EXPECT_NE(std::string::npos, output.find("ANNOUNCE 200")) << output;
  EXPECT_NE(std::string::npos, output.find("SETUP 200")) << output;

  Seen& seen = Seen::Get();
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        std::lock_guard<std::mutex> lock(seen.mutex);
        return seen.pipeEnded;
      },
      20s));
  std::lock_guard<std::mutex> lock(seen.mutex);
  EXPECT_EQ(0U, seen.pipe.find("pipe://")) << seen.pipe;

  // The header, then the samples as sent: ALAC is lossless.
  ASSERT_GE(seen.pcm.size(), 28U);
  EXPECT_EQ("BXA ", seen.pcm.substr(0, 4));
  const auto at = [&](size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, seen.pcm.data() + offset, 4);
    return value;
  };
  EXPECT_EQ(1U, at(4));
  EXPECT_EQ(2U, at(8));
  EXPECT_EQ(44100U, at(12));
  EXPECT_EQ(16U, at(16));
  const std::string sent = Read("sent.pcm");
  ASSERT_GT(sent.size(), 44100U * 4);
  // A second of the middle of the stream arrives unchanged.
  const std::string middle = sent.substr(sent.size() / 4, 44100 * 4 / 2);
  EXPECT_NE(std::string::npos, seen.pcm.find(middle, 28))
      << "received " << seen.pcm.size() << " bytes of " << sent.size();

  // Volume -15 is half; the title starts as "AirPlay", becomes the
  // sender's, and an empty one keeps it.
  ASSERT_FALSE(seen.volumes.empty());
  EXPECT_FLOAT_EQ(50.0f, seen.volumes.back());
  ASSERT_GE(seen.titles.size(), 2U);
  EXPECT_EQ("AirPlay", seen.titles.front());
  EXPECT_EQ("First Song", seen.titles.back());
  EXPECT_EQ("Band2", seen.artists.back());
  EXPECT_EQ("special://temp/airtunes_album_thumb.jpg", seen.thumbs.back());
  EXPECT_TRUE(std::filesystem::exists(Path("temp/airtunes_album_thumb.jpg")));
  // The progress reports became the player's times.
  ASSERT_FALSE(seen.times.empty());
  EXPECT_EQ(2000, seen.times.back().second);
  // A stop before the play and one at the stream's end.
  EXPECT_EQ(2, seen.stops);
}

TEST_F(AirTunesServerTest, TheReceiverRunsUntilStoppedWithItsRecord)
{
  const auto slots = GetServices<NetworkServicesServices>();
  ASSERT_TRUE(Start(false, ""));
  EXPECT_TRUE(slots->isAirTunesServerRunning());
  ASSERT_NE(nullptr, CZeroconf::GetInstance());
  EXPECT_TRUE(CZeroconf::GetInstance()->HasService("servers.airtunes"));
  // A second start replaces the first on the same port.
  ASSERT_TRUE(slots->startAirTunesServer(m_port, false, ""));
  EXPECT_TRUE(slots->isAirTunesServerRunning());
  slots->stopAirTunesServer(true);
  EXPECT_FALSE(slots->isAirTunesServerRunning());
  EXPECT_FALSE(CZeroconf::GetInstance()->HasService("servers.airtunes"));
  // The key made by the first start is kept.
  const std::string key = Read("profile/airtunes.key");
  ASSERT_TRUE(slots->startAirTunesServer(m_port, false, ""));
  EXPECT_EQ(key, Read("profile/airtunes.key"));
}

TEST_F(AirTunesServerTest, WithAPasswordOnlyTheRightDigestStreams)
{
  const auto slots = GetServices<NetworkServicesServices>();
  ASSERT_TRUE(Start(true, "Sofa-7-secret"));
  struct Case
  {
    std::vector<std::string> extra;
    bool streams;
  };
  const std::vector<Case> cases = {{{}, false},
                                   {{"--password", "sofa-7-secret"}, false},
                                   {{"--password", "Sofa-7-secret"}, true}};
  for (const Case& c : cases)
  {
    std::vector<std::string> args = {"1"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    std::string output;
    const int result = Send(args, output);
    SCOPED_TRACE(output);
    // The library asks for the digest from ANNOUNCE on.
    EXPECT_NE(std::string::npos, output.find("ANNOUNCE 401"));
    EXPECT_EQ(c.streams, result == 0);
    EXPECT_EQ(c.streams, output.find("SETUP 200") != std::string::npos);
  }
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        std::lock_guard<std::mutex> lock(Seen::Get().mutex);
        return Seen::Get().pcm.size() > 44100;
      },
      10s));
  EXPECT_EQ(std::string::npos, m_log.Text().find("Sofa-7-secret"));
}

// The receiver stopped while a sender streams: the library ends the stream
// on the stopping thread, which must not wait for itself.
TEST_F(AirTunesServerTest, StoppingWhileAStreamRunsReturns)
{
  const auto slots = GetServices<NetworkServicesServices>();
  ASSERT_TRUE(Start(false, ""));
  std::string output;
  std::thread sender([&] { Send({"6"}, output); });
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        std::lock_guard<std::mutex> lock(Seen::Get().mutex);
        return Seen::Get().pcm.size() > 44100;
      },
      20s));
  auto stopped = std::async(std::launch::async, [&] { slots->stopAirTunesServer(true); });
  EXPECT_EQ(std::future_status::ready, stopped.wait_for(15s));
  stopped.wait();
  sender.join();
  EXPECT_FALSE(slots->isAirTunesServerRunning());
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        std::lock_guard<std::mutex> lock(Seen::Get().mutex);
        return Seen::Get().pipeEnded;
      },
      10s));
}

// While AirPlay plays a video, a stream's end leaves the player alone: only
// the stop ahead of the stream's own play is sent.
TEST_F(AirTunesServerTest, AStreamEndLeavesAnAirPlayVideoPlaying)
{
  CAirPlayServer::s_playingCount = 1;
  const auto slots = GetServices<NetworkServicesServices>();
  ASSERT_TRUE(Start(false, ""));
  std::string output;
  EXPECT_EQ(0, Send({"1"}, output)) << output;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        std::lock_guard<std::mutex> lock(Seen::Get().mutex);
        return Seen::Get().pipeEnded;
      },
      10s));
  EXPECT_TRUE(m_log.Text().find("AirPlay not running - stopping player") == std::string::npos);
  std::this_thread::sleep_for(200ms);
  std::lock_guard<std::mutex> lock(Seen::Get().mutex);
  EXPECT_EQ(1, Seen::Get().stops);
  CAirPlayServer::s_playingCount = 0;
}
