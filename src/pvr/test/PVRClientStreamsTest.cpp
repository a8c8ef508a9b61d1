// The client's stream side over the test back-end: what opens the add-on's
// stream and what only marks a channel playing, the calls a closed stream
// never makes, the neutral answers, and a read path that allocates nothing.
#include "pvr/addons/PVRClient.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/test/PVRClientFixture.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer's allocation hooks (its runtime has them; the
// compiler's headers may not declare them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#define PVR_COUNTS_ALLOCATIONS 1
#endif

namespace
{

using PVR::CPVRChannel;
using PVR::CPVRClient;

#ifdef PVR_COUNTS_ALLOCATIONS
// Allocations on the calling thread while counting is on.
thread_local bool t_counting = false;
thread_local int t_allocations = 0;

void CountMalloc(const volatile void*, size_t)
{
  if (t_counting)
    ++t_allocations;
}
void IgnoreFree(const volatile void*) {}
#endif

std::shared_ptr<CPVRChannel> MakeChannel(uint32_t uid, bool radio, const std::string& url = "")
{
  PVR_CHANNEL_INFO info{};
  info.iUniqueId = uid;
  info.bIsRadio = radio;
  std::snprintf(info.strChannelName, sizeof(info.strChannelName), "channel %u", uid);
  std::snprintf(info.strStreamURL, sizeof(info.strStreamURL), "%s", url.c_str());
  return std::make_shared<CPVRChannel>(info, 7);
}

class PVRClientStreamsTest : public pvrtest::PVRClientTest
{
protected:
  void SetUp() override
  {
    PVRClientTest::SetUp();
    m_calls = Temp() / "calls";
  }

  std::shared_ptr<CPVRClient> Made(const std::string& switches)
  {
    auto client = Client(NextId(), switches + "\ncalls=" + m_calls.string() + "\n");
    EXPECT_EQ(ADDON_STATUS_OK, client->Create(7));
    TakeCalls();
    m_log.TakeText();
    return client;
  }

  std::string TakeCalls()
  {
    const std::string text = binarytest::ReadText(m_calls);
    std::ofstream(m_calls, std::ios::trunc);
    return text;
  }

  std::filesystem::path m_calls;
};

TEST_F(PVRClientStreamsTest, OpeningCallsTheAddonOnlyForItsOwnStream)
{
  struct Case
  {
    const char* name;
    const char* switches;
    std::shared_ptr<CPVRChannel> channel;
    bool opened;
    const char* calls;
    bool waits;
    bool refusedLine = false;
  };
  const Case cases[] = {
      {"own stream", "caps=1", MakeChannel(3, false), true, "OpenLiveStream 3\n", false},
      {"URL, no delay", "caps=1", MakeChannel(4, false, "udp://127.0.0.1:5000"), true,
       "GetChannelSwitchDelay\n", false},
      {"URL, a delay", "caps=1\ndelay=300", MakeChannel(4, false, "udp://127.0.0.1:5000"), true,
       "GetChannelSwitchDelay\n", true},
      {"refused", "caps=1\nopen=fail", MakeChannel(3, false), false, "OpenLiveStream 3\n", false},
      {"radio on a TV back-end", "caps=1", MakeChannel(5, true), false, "", false, true},
  };
  for (const Case& c : cases)
  {
    auto client = Made(c.switches);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(c.opened, client->OpenStream(c.channel)) << c.name;
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(c.waits, took >= std::chrono::milliseconds(300)) << c.name;
    EXPECT_EQ(c.calls, TakeCalls()) << c.name;
    EXPECT_EQ(c.opened, client->IsPlayingLiveStream()) << c.name;
    EXPECT_EQ(c.opened, client->IsPlayingLiveTV()) << c.name;
    EXPECT_FALSE(client->IsPlayingLiveRadio()) << c.name;
    // Without the channel in a container, the one passed in plays.
    EXPECT_EQ(c.opened ? c.channel : nullptr, client->GetPlayingChannel()) << c.name;
    if (c.opened)
    {
      // A URL channel still reads through the add-on when asked to.
      char buffer[16];
      EXPECT_EQ(16, client->ReadStream(buffer, sizeof(buffer))) << c.name;
      client->CloseStream();
      EXPECT_EQ("CloseLiveStream\n", TakeCalls()) << c.name;
      EXPECT_FALSE(client->IsPlaying()) << c.name;
    }
    if (c.refusedLine)
    {
      EXPECT_NE(std::string::npos, m_log.TakeText().find("add-on 'test back-end:local' can not "
                                                         "play channel 'channel 5'"))
          << c.name;
    }
  }
}

TEST_F(PVRClientStreamsTest, WithNothingOpenNoStreamCallReachesTheAddon)
{
  auto client = Made("caps=1");
  char buffer[8];
  client->CloseStream();
  EXPECT_EQ(-22, client->ReadStream(buffer, sizeof(buffer)));
  EXPECT_EQ(-22, client->SeekStream(0, SEEK_SET));
  EXPECT_EQ(-22, client->GetStreamPosition());
  EXPECT_EQ(-22, client->GetStreamLength());
  EXPECT_FALSE(client->SwitchChannel(MakeChannel(3, false)));
  EXPECT_FALSE(client->IsTimeshifting());
  EXPECT_FALSE(client->CanPauseStream());
  PVR_SIGNAL_INFO signal{};
  EXPECT_FALSE(client->SignalQuality(signal));
  EXPECT_EQ(PVR_RESULT_REJECTED, client->GetStreamProperties(nullptr));
  EXPECT_EQ(0, client->GetBufferTimeStart());
  // Nothing plays: the time is now, not 0.
  const time_t now = std::time(nullptr);
  EXPECT_LE(std::abs(client->GetPlayingTime() - now), 2);
  EXPECT_EQ("", TakeCalls());
  // The URL needs no open stream; radio on a TV-only back-end has none.
  EXPECT_EQ("http://127.0.0.1/3.ts", client->GetLiveStreamURL(MakeChannel(3, false)));
  EXPECT_EQ("", client->GetLiveStreamURL(MakeChannel(3, true)));
}

TEST_F(PVRClientStreamsTest, WhilePlayingTheAddonAnswersAndAMissingEntryIsFalse)
{
  struct Case
  {
    const char* switches;
    bool timeshifting;
    time_t playing; // 0: now
  };
  const Case cases[] = {{"caps=1", true, 0}, {"caps=1\nnotimeshift\nplaytime=1234", false, 1234}};
  for (const Case& c : cases)
  {
    auto client = Made(c.switches);
    ASSERT_TRUE(client->OpenStream(MakeChannel(3, false))) << c.switches;
    EXPECT_EQ(c.timeshifting, client->IsTimeshifting()) << c.switches;
    EXPECT_EQ(100, client->GetBufferTimeStart());
    EXPECT_EQ(200, client->GetBufferTimeEnd());
    if (c.playing != 0)
    {
      EXPECT_EQ(c.playing, client->GetPlayingTime());
    }
    else
    {
      EXPECT_LE(std::abs(client->GetPlayingTime() - std::time(nullptr)), 2);
    }
    PVR_SIGNAL_INFO signal{};
    EXPECT_TRUE(client->SignalQuality(signal));
    EXPECT_EQ(65535, signal.iSignal);
    // A switch to a channel of a kind the back-end lacks is refused.
    EXPECT_FALSE(client->SwitchChannel(MakeChannel(9, true)));
    EXPECT_TRUE(client->SwitchChannel(MakeChannel(4, false)));
    EXPECT_EQ(4, client->GetPlayingChannel()->UniqueID());
    client->Destroy();
    // Destroyed, nothing plays and no predicate reaches the channel.
    EXPECT_FALSE(client->IsPlayingLiveStream());
    EXPECT_EQ(nullptr, client->GetPlayingChannel());
  }
}

// The last entry belongs to back-ends of the version that added it: one of
// the version before has a table one entry shorter, never called there.
TEST_F(PVRClientStreamsTest, OnlyABackEndOfItsVersionIsHurried)
{
  for (const auto& [version, calls] :
       {std::pair{"4.1.0", ""}, std::pair{"4.2.0", "HurryLiveStream\n"}})
  {
    auto client = Made(std::string("caps=1\npvr=") + version);
    client->HurryLiveStream();
    EXPECT_EQ("", TakeCalls()) << version << ": nothing plays";
    ASSERT_TRUE(client->OpenStream(MakeChannel(3, false))) << version;
    TakeCalls();
    client->HurryLiveStream();
    EXPECT_EQ(calls, TakeCalls()) << version;
    client->Destroy();
  }
}

TEST_F(PVRClientStreamsTest, ReadAndDemuxReadAllocateNothing)
{
#ifndef PVR_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "allocations are counted through the address sanitizer's hooks";
#else
  auto client = Made("caps=1,10");
  ASSERT_TRUE(client->OpenStream(MakeChannel(3, false)));
  char buffer[4096];
  // A first call of each may bind its symbols.
  client->ReadStream(buffer, sizeof(buffer));
  client->DemuxRead();
  ASSERT_NE(0, __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree));
  t_allocations = 0;
  t_counting = true;
  int read = 0;
  for (int i = 0; i < 100; ++i)
    read += client->ReadStream(buffer, sizeof(buffer));
  for (int i = 0; i < 100; ++i)
    client->DemuxRead();
  t_counting = false;
  EXPECT_EQ(100 * 4096, read);
  EXPECT_EQ(0, t_allocations);
  // The counter counts: one allocation on the same path is seen.
  t_counting = true;
  delete new int(1);
  t_counting = false;
  EXPECT_EQ(1, t_allocations);
#endif
}

} // namespace
