/*
 * Checks that playback survives the death of its PulseAudio server and returns to PulseAudio after
 * a device change. The fixture runs a private server, and a feeder thread keeps one stream
 * supplied for the whole test. The test follows the engine through its log messages and through
 * the count of frames the stream accepts.
 */
#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/AudioEngineWiring.h"
#include "audio/engine/IAEStream.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/PulseServer.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

class EnginePulseTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal failure in the base class returns from its own SetUp only, so it has to be looked
    // for here.
    if (HasFatalFailure())
      return;
    if (!m_server->IsRunning())
      GTEST_SKIP() << "no private PulseAudio server (tools/install-deps)";
    WireAudioEngine();
    ASSERT_TRUE(CSettings::Get().SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE,
                                           "PULSE:pemtar_null"));
  }
  void TearDown() override
  {
    // The feeder calls into a stream that belongs to the engine, so it must be stopped and joined
    // before the engine is unloaded. A skipped test never started it, hence the test for joinable.
    m_stop = true;
    if (m_feeder.joinable())
      m_feeder.join();
    CAEEngineAccess::UnloadEngine();
    if (HasFailure())
      std::cerr << m_log.Text().substr(0, 30000);
    LoadedSettingsTest::TearDown();
  }

  // A stream fed with a tone until the test ends.
  void Play()
  {
    m_stream = CAEEngineAccess::GetEngine()->MakeStream(AE_FMT_FLOAT, 48000, 0,
                                                        CAEChannelInfo(AE_CH_LAYOUT_2_0));
    ASSERT_NE(m_stream, nullptr);
    m_feeder = std::thread([this] {
      std::vector<float> tone(2 * 480);
      // 0.0576 radians per frame is about 440 Hz at 48000 Hz. The 10 ms block does not hold whole
      // periods, which does not matter, as the sound itself is not measured.
      for (size_t i = 0; i < 480; ++i)
        tone[2 * i] = tone[2 * i + 1] = static_cast<float>(0.1 * std::sin(i * 0.0576));
      const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(tone.data())};
      while (!m_stop)
        m_fed += m_stream->AddData(planes, 0, 480);
    });
  }

  // Polls until the text has occurred count times or the time is up. The count covers the whole
  // log, so a repeated event needs the total: the second PulseAudio start is asked for as 2.
  bool LogShows(const std::string& text, size_t count, int seconds)
  {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (m_log.Count(text) < count && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return m_log.Count(text) >= count;
  }

  testsupport::CLogCapture m_log;
  std::unique_ptr<testsupport::CPulseServer> m_server =
      std::make_unique<testsupport::CPulseServer>();
  IAEStream* m_stream = nullptr;
  std::thread m_feeder;
  std::atomic<bool> m_stop{false};
  std::atomic<size_t> m_fed{0};
};

TEST_F(EnginePulseTest, ALostServerFallsBackAndADeviceChangeReturnsToIt)
{
  ASSERT_TRUE(CAEEngineAccess::LoadEngine());
  ASSERT_TRUE(CAEEngineAccess::StartEngine());
  Play();
  ASSERT_TRUE(LogShows("PULSE Initialized", 1, 5));

  // SIGKILL gives the server no chance to close its connections in an orderly way.
  ASSERT_EQ(kill(m_server->Pid(), SIGKILL), 0);
  EXPECT_TRUE(LogShows("CActiveAESink::OpenSink - NULL Initialized", 1, 5));
  // The null sink's 250 ms period is capped for the mix.
  EXPECT_TRUE(LogShows("sink returned large buffer of 250 ms, reducing to 100 ms", 1, 5));
  const size_t before = m_fed;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Real time would be 48000 frames in this second; a quarter of it is enough to show that the
  // sink still consumes audio.
  EXPECT_GT(m_fed - before, 48000u / 4) << "the stream plays on into the fall-back";

  // A server again, and the device change that reports it.
  m_server.reset();
  m_server = std::make_unique<testsupport::CPulseServer>();
  ASSERT_TRUE(m_server->IsRunning());
  CAEEngineAccess::GetEngine()->DeviceChange();
  EXPECT_TRUE(LogShows("PULSE Initialized", 2, 10)) << "back on PulseAudio";
}

} // namespace
