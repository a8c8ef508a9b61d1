#include "player/audioonly/PAPlayer.h"

#include "audio/engine/test/EngineTestSupport.h"
#include "player/audioonly/test/AudioTestSupport.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/Eventually.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace
{

using audioonlytest::CMediaFolder;
using namespace std::chrono_literals;

// Records what the player reported; queues the next file when asked.
class CRecordingCallback : public IPlayerCallback
{
public:
  void OnPlayBackStarted() override { Add("started"); }
  void OnPlayBackEnded() override { Add("ended"); }
  void OnPlayBackStopped() override { Add("stopped"); }
  void OnPlayBackPaused() override { Add("paused"); }
  void OnPlayBackResumed() override { Add("resumed"); }
  void OnPlayBackSpeedChanged(int speed) override { Add("speed " + std::to_string(speed)); }
  void OnPlayBackSeek(int time, int) override { Add("seek " + std::to_string(time)); }
  void OnQueueNextItem() override
  {
    Add("next");
    if (onNext)
      onNext();
  }

  std::vector<std::string> Events()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
  }
  // Milliseconds since the first event when `event` came, -1 never.
  bool WaitFor(const std::string& event, std::chrono::milliseconds limit)
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] {
      return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
    });
  }

  std::function<void()> onNext;

private:
  void Add(const std::string& event)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(event);
    m_changed.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_events;
};

class PAPlayerTest : public enginetest::EngineTest
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    if (!testsupport::HaveTool("ffmpeg"))
      return;
    s_media = std::make_unique<CMediaFolder>();
    const std::vector<std::string> sine = {
        "-f", "lavfi", "-i", "sine=frequency=441:sample_rate=44100:duration=4", "-ac", "2"};
    auto part = [&](const std::string& name, const std::string& trim) {
      std::vector<std::string> args = sine;
      args.insert(args.end(), {"-af", trim, "-sample_fmt", "s16"});
      return s_media->Make(name, args);
    };
    s_made = part("first.flac", "atrim=end_sample=66150") &&
             part("second.flac", "atrim=start_sample=66150,asetpts=N/SR/TB");
  }

  static void TearDownTestSuite() { s_media.reset(); }

  void SetUp() override
  {
    EngineTest::SetUp();
    if (HasFatalFailure())
      return;
    if (!s_made)
      GTEST_SKIP() << "ffmpeg could not make the files";
    CFFmpegRegistration::Register();
    CSettings& s = CSettings::Get();
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE, 44100);
    s.SetInt(CSettings::SETTING_MUSICPLAYER_REPLAYGAINTYPE, 0);
  }

  // Opens the first file, queues the rest as the player asks, and waits for
  // the end.
  void PlayInOrder(PAPlayer& player, CRecordingCallback& callback,
                   const std::vector<std::string>& files)
  {
    std::atomic<size_t> next{1};
    callback.onNext = [&] {
      const size_t i = next++;
      if (i < files.size())
        player.QueueNextFile(CFileItem(s_media->Path(files[i]), false));
      else
        player.OnNothingToQueueNotify();
    };
    ASSERT_TRUE(player.OpenFile(CFileItem(s_media->Path(files[0]), false), {}));
    ASSERT_TRUE(callback.WaitFor("ended", 60s));
    player.CloseFile();
    callback.onNext = nullptr;
  }

  static inline std::unique_ptr<CMediaFolder> s_media;
  static inline bool s_made = false;
};

TEST_F(PAPlayerTest, TwoHalvesPlayGaplessly)
{
  CSettings::Get().SetInt(CSettings::SETTING_MUSICPLAYER_CROSSFADE, 0);
  Start("gapless.raw");
  CRecordingCallback callback;
  {
    PAPlayer player(callback);
    PlayInOrder(player, callback, {"first.flac", "second.flac"});
  }
  const enginetest::Signal out = Output();
  std::vector<float> want = s_media->Decode("first.flac");
  const std::vector<float> second = s_media->Decode("second.flac");
  want.insert(want.end(), second.begin(), second.end());

  // The sine starts at 0: its first sounding frame is its second.
  const size_t start = (enginetest::FirstSound(out) - 1) * 2;
  ASSERT_GE(out.samples.size(), start + want.size());
  size_t mismatches = 0;
  for (size_t i = 0; i < want.size(); ++i)
  {
    if (std::fabs(out.samples[start + i] - want[i]) > 1e-6f && mismatches++ < 5)
      ADD_FAILURE() << "sample " << i << ": " << out.samples[start + i] << " vs " << want[i];
  }
  EXPECT_EQ(mismatches, 0u);
  const std::vector<std::string> events = callback.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "started"), 2);
}

} // namespace
