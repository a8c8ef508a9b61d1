// The PVR input stream over the pvr:// file, with the PVR manager and its
// clients faked behind their service slots.

#include "filesystem/protocols/PVRServices.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "player/streams/inputs/DVDInputStreamPVRManager.h"
#include "player/streams/inputs/InputStreamServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace
{

using namespace std::chrono_literals;

// The fake manager knows just these three paths. Channel1 carries whatever stream URL a test has
// set, while Channel2 and the recording have an empty one and deliver the fake client's bytes.
const std::string Channel1 = "pvr://channels/tv/all/1.pvr";
const std::string Channel2 = "pvr://channels/tv/all/2.pvr";
const std::string Recording = "pvr://recordings/active/show.pvr";

// What the fake manager was asked.
struct Fake
{
  std::string streamUrl; // of channel 1
  std::string clientBytes = "client bytes";
  // Where the next client read starts; opening a channel or recording puts it back to 0.
  size_t clientPosition = 0;
  std::vector<std::string> opened;
  int channelUpDowns = 0;
  // Counts the previewing calls among channelUpDowns, so the difference between the two is the
  // number of real switches.
  int previews = 0;
  int steps = 0;
  // Whether the channelPath slot finds a channel; the pointer it is given is not looked at.
  bool channelKnown = false;
  unsigned int switchedTo = 0;
  // Chooses who switches: when true the client does it through channelUpDown or channelSwitchById,
  // when false the stream has to reopen on another path.
  bool handlesInput = false;
};

// Fixture that fills the PVR and input stream service slots with lambdas over one Fake. A test
// steers the answers by changing m_fake, even after the stream is open, because the slots read it
// at each call.
class PVRInputStreamTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    CAdvancedSettings::GetInstance().Initialize();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // An ASSERT failing inside the base SetUp only returns from that function, so it has to be
    // looked for here to stop this one as well.
    ASSERT_FALSE(HasFatalFailure());
    Fake& f = m_fake;
    m_pvr.Update([&f](PVRServices& s) {
      s.isStarted = [] { return true; };
      s.findChannel = [&f](const std::string& path) -> std::optional<PVRChannelRecord> {
        if (path == Channel1)
          return PVRChannelRecord{path, f.streamUrl};
        if (path == Channel2)
          return PVRChannelRecord{path, ""};
        return std::nullopt;
      };
      s.findRecording = [](const std::string& path) -> std::optional<PVRRecordingRecord> {
        if (path != Recording)
          return std::nullopt;
        return PVRRecordingRecord{path, "", "Show"};
      };
      s.openLiveStream = [&f](const PVRChannelRecord& c) {
        f.opened.push_back(c.path);
        f.clientPosition = 0;
        return true;
      };
      s.openRecordedStream = [&f](const PVRRecordingRecord& r) {
        f.opened.push_back(r.path);
        f.clientPosition = 0;
        return true;
      };
      s.readStream = [&f](void* buffer, size_t size) {
        // Hands out at most what is left. With the 12 default bytes and a 64-byte buffer the first
        // read gives 12 and the next gives 0.
        const size_t n = std::min(size, f.clientBytes.size() - f.clientPosition);
        std::memcpy(buffer, f.clientBytes.data() + f.clientPosition, n);
        f.clientPosition += n;
        return static_cast<int>(n);
      };
      s.getStreamLength = [&f] { return static_cast<int64_t>(f.clientBytes.size()); };
      s.getTotalTime = [] { return 3600000; };
      s.getStartTime = [] { return 1234; };
      s.canSeekStream = [] { return true; };
      s.channelUpDown = [&f](bool, bool preview) {
        // The direction is ignored, so the tests can count calls but not tell up from down.
        ++f.channelUpDowns;
        f.previews += preview ? 1 : 0;
        return true;
      };
      s.channelSwitchById = [&f](unsigned int id) {
        f.switchedTo = id;
        return true;
      };
    });
    m_inputs.Update([&f](InputStreamServices& s) {
      s.clientHandlesInputStream = [&f] { return f.handlesInput; };
      s.channelPathAfter = [&f](int steps) {
        f.steps = steps;
        // Only forward steps find a channel; the empty string stands for no channel there.
        return steps > 0 ? Channel2 : std::string();
      };
      s.channelPath = [&f](const std::shared_ptr<PVR::CPVRChannel>&)
          -> std::optional<std::pair<std::string, unsigned int>> {
        if (!f.channelKnown)
          return std::nullopt;
        // Id 43 differs from the 42 that channelByNumber returns, so switchedTo reveals which of
        // the two look-ups was used.
        return std::make_pair(Channel2, 43u);
      };
      s.channelByNumber =
          [](unsigned int number) -> std::optional<std::pair<std::string, unsigned int>> {
        if (number != 2)
          return std::nullopt;
        return std::make_pair(Channel2, 42u);
      };
    });
  }

  // Goes through the factory, as the player would, and checks the stream type before the cast. A
  // null result is reported here, but the test still has to stop on it.
  std::unique_ptr<CDVDInputStreamPVRManager> Create(const std::string& path)
  {
    CDVDInputStream* stream = CDVDInputStreamFactory::CreateInputStream(nullptr, path, "", false);
    EXPECT_NE(stream, nullptr);
    EXPECT_TRUE(stream == nullptr || stream->IsStreamType(INPUT_TYPE_PVRMANAGER));
    return std::unique_ptr<CDVDInputStreamPVRManager>(
        dynamic_cast<CDVDInputStreamPVRManager*>(stream));
  }

  // Declared before the two service holders, whose lambdas refer to it. Members are destroyed in
  // reverse order, so the fake is still there when the holders go.
  Fake m_fake;
  testsupport::CScopedServices<PVRServices> m_pvr;
  testsupport::CScopedServices<InputStreamServices> m_inputs;
};

TEST_F(PVRInputStreamTest, StreamUrlOpensASecondStreamForTheBytes)
{
  testsupport::CNginxServer nginx;
  ASSERT_TRUE(nginx.Running());
  const std::string body(100000, 'x');
  testsupport::WriteFile(nginx.Root() / "live.ts", body);
  m_fake.streamUrl = nginx.Url("live.ts");

  auto stream = Create(Channel1);
  ASSERT_TRUE(stream);
  ASSERT_TRUE(stream->Open(Channel1.c_str(), "", false));
  // The second stream is what serves length, reads and seeks: 100000 bytes, and after a seek to
  // 99990 only 10 remain for a request of 1000.
  ASSERT_NE(stream->GetOtherStream(), nullptr);
  EXPECT_EQ(stream->GetLength(), 100000);
  uint8_t buffer[1000];
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 1000);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(stream->Seek(99990, SEEK_SET), 99990);
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 10);
  EXPECT_EQ(m_fake.clientPosition, 0u); // the client's bytes are not read
  // Display times still come from the PVR file.
  EXPECT_EQ(stream->GetTime(), 1234);
  EXPECT_EQ(stream->GetTotalTime(), 3600000);
  // The PVR file is opened as well, and exactly once, although the bytes come from the URL.
  EXPECT_EQ(m_fake.opened, std::vector<std::string>{Channel1});

  stream->Close();
  EXPECT_EQ(stream->GetOtherStream(), nullptr);
  EXPECT_EQ(stream->Read(buffer, 1), -1);
  EXPECT_EQ(stream->GetLength(), -1);
}

TEST_F(PVRInputStreamTest, FailuresLeaveNoFile)
{
  testsupport::CLogCapture log;
  {
    SCOPED_TRACE("stream URL that does not open");
    // A loopback port that was just found free has no listener, so the connection fails at once
    // and the channel itself is still known.
    m_fake.streamUrl = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) +
                       "/live.ts";
    auto stream = Create(Channel1);
    EXPECT_FALSE(stream->Open(Channel1.c_str(), "", false));
    EXPECT_TRUE(log.Has("CDVDInputStreamPVRManager::Open - error opening ["));
    uint8_t byte = 0;
    EXPECT_EQ(stream->Read(&byte, 1), -1);
    EXPECT_EQ(stream->Seek(0, SEEK_SET), -1);
    EXPECT_TRUE(stream->IsEOF());
  }
  {
    SCOPED_TRACE("unknown channel");
    auto stream = Create("pvr://channels/tv/all/9.pvr");
    EXPECT_FALSE(stream->Open("pvr://channels/tv/all/9.pvr", "", false));
  }
  {
    SCOPED_TRACE("manager not started");
    // Only this slot is replaced; the others keep their fakes. The block stands last because the
    // change stays in force for the rest of the test.
    m_pvr.Update([](PVRServices& s) { s.isStarted = [] { return false; }; });
    auto stream = Create(Channel2);
    EXPECT_FALSE(stream->Open(Channel2.c_str(), "", false));
    EXPECT_EQ(stream->NextStream(), 0);
  }
}

TEST_F(PVRInputStreamTest, ScanTimeHoldsOffTheEnd)
{
  // Set before Open so that the stream starts with a scan time of 10 seconds.
  CSettings::Get().SetInt(CSettings::SETTING_PVRPLAYBACK_SCANTIME, 10);
  auto stream = Create(Channel2);
  ASSERT_TRUE(stream->Open(Channel2.c_str(), "", false));
  ASSERT_EQ(stream->GetOtherStream(), nullptr);
  uint8_t buffer[64];
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), static_cast<int>(m_fake.clientBytes.size()));
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 0);
  EXPECT_FALSE(stream->IsEOF()); // 10 s have not passed
  // An empty live stream within its scan time reports 2, which is neither the 1 seen after the
  // time has run out nor the 0 of a stream without a file.
  EXPECT_EQ(stream->NextStream(), 2);

  stream->ResetScanTimeout(100);
  // Sleeping longer than the new timeout makes the next empty read count as the end, where the
  // same read was held off before.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 0);
  EXPECT_TRUE(stream->IsEOF());
  EXPECT_EQ(stream->NextStream(), 1); // live TV at its end: reopen the demuxer

  EXPECT_EQ(stream->Seek(0, SEEK_POSSIBLE), 1);
  EXPECT_TRUE(stream->CanSeek());
  EXPECT_FALSE(stream->CanPause()); // the clients are not there to say
}

TEST_F(PVRInputStreamTest, RecordingsEndWithTheirLastRead)
{
  auto stream = Create(Recording);
  ASSERT_TRUE(stream->Open(Recording.c_str(), "", false));
  // With no scan time left, the first read that returns 0 ends the recording. Its NextStream then
  // gives 0, not the 1 of live TV at its end, so nothing is reopened.
  stream->ResetScanTimeout(0);
  uint8_t buffer[64];
  while (stream->Read(buffer, sizeof(buffer)) > 0)
  {}
  EXPECT_TRUE(stream->IsEOF());
  EXPECT_EQ(stream->NextStream(), 0);
  EXPECT_EQ(stream->GetTotalTime(), 0); // a recording has no programme length
}

TEST_F(PVRInputStreamTest, ChannelSwitches)
{
  auto stream = Create(Channel2);
  ASSERT_TRUE(stream->Open(Channel2.c_str(), "", false));

  // The client does not switch itself: the stream reopens on the next channel.
  EXPECT_TRUE(stream->NextChannel(false));
  // channelPathAfter answers Channel2 for one step forward, so the stream reopens on the path it
  // already had. The count of 2 is the first open plus this one.
  EXPECT_EQ(stream->GetFileName(), Channel2);
  EXPECT_EQ(m_fake.opened.size(), 2u);
  EXPECT_FALSE(stream->PrevChannel(false)); // no channel before
  // Neither call went to the client: the first was done by reopening, and the second found no path
  // to open.
  EXPECT_EQ(m_fake.channelUpDowns, 0);

  ASSERT_TRUE(stream->Open(Channel2.c_str(), "", false));
  // Previewing always asks the PVR file.
  EXPECT_TRUE(stream->NextChannel(true));
  EXPECT_TRUE(stream->PrevChannel(true));
  EXPECT_EQ(m_fake.channelUpDowns, 2);

  // Number 7 is unknown to the fake, so selection fails before any switch.
  EXPECT_FALSE(stream->SelectChannelByNumber(7));
  m_fake.handlesInput = true;
  EXPECT_TRUE(stream->NextChannel(false));
  EXPECT_EQ(m_fake.channelUpDowns, 3);
  EXPECT_TRUE(stream->SelectChannelByNumber(2));
  EXPECT_EQ(m_fake.switchedTo, 42u);

  m_fake.handlesInput = false;
  // Taken just before the call, so the check counts only the reopen caused by this selection.
  const size_t opens = m_fake.opened.size();
  EXPECT_TRUE(stream->SelectChannelByNumber(2));
  EXPECT_EQ(m_fake.opened.size(), opens + 1);
}

// Several steps switch once: a reopen three channels on, or, where the
// client switches itself, the channels on the way only previewed.
TEST_F(PVRInputStreamTest, StepsAndChannelsSwitchOnce)
{
  auto stream = Create(Channel2);
  ASSERT_TRUE(stream->Open(Channel2.c_str(), "", false));
  const size_t opens = m_fake.opened.size();
  // The target is asked for once with all 3 steps, giving one reopen instead of three.
  EXPECT_TRUE(stream->StepChannels(3));
  EXPECT_EQ(3, m_fake.steps);
  EXPECT_EQ(opens + 1, m_fake.opened.size());
  // Backward steps get an empty path from the fake, and zero steps lead nowhere; neither may fall
  // back on the client.
  EXPECT_FALSE(stream->StepChannels(-2));
  EXPECT_FALSE(stream->StepChannels(0));
  EXPECT_EQ(0, m_fake.channelUpDowns);

  m_fake.handlesInput = true;
  // Three steps make three client calls, of which the first two are previews and only the last
  // really switches.
  EXPECT_TRUE(stream->StepChannels(-3));
  EXPECT_EQ(3, m_fake.channelUpDowns);
  EXPECT_EQ(2, m_fake.previews);

  // A channel of its own: the client switches to its id, or the stream
  // reopens on its path.
  EXPECT_FALSE(stream->SelectChannel(nullptr));
  m_fake.channelKnown = true;
  // A null channel is enough because the fake answers from channelKnown alone.
  EXPECT_TRUE(stream->SelectChannel(nullptr));
  EXPECT_EQ(43u, m_fake.switchedTo);
  m_fake.handlesInput = false;
  const size_t before = m_fake.opened.size();
  EXPECT_TRUE(stream->SelectChannel(nullptr));
  EXPECT_EQ(before + 1, m_fake.opened.size());
}

} // namespace
