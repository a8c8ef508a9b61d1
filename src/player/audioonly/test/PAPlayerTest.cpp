/*
 * Plays real files through PAPlayer into an engine whose output is captured, then checks the sound
 * and the events the owner received. A test sets its options and services first, starts the
 * engine, and then opens a file; further files are supplied from onNext when the player asks.
 * Gapless joins are compared sample by sample, and fades by the level of two tones of different
 * pitch. Playback takes real time, hence the waits and sleeps. Because the callbacks capture local
 * variables, the tests close the player before those go out of scope.
 */
#include "player/audioonly/PAPlayer.h"

#include "audio/engine/test/EngineTestSupport.h"
#include "player/audioonly/test/AudioTestSupport.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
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
    // Add has released the mutex by the time onNext runs. The hook may therefore call the player,
    // which may report further events, without a deadlock.
    Add("next");
    if (onNext)
      onNext();
  }
  void OnQueueNextItemFailed() override { Add("queue failed"); }

  // Returns a copy, so a test can walk the list while the player's thread adds to it.
  std::vector<std::string> Events()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
  }
  // Milliseconds since the first event when `event` came, -1 never.
  bool WaitFor(const std::string& event, std::chrono::milliseconds limit)
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Searches the whole history, so an event that came before the call counts at once. To wait
    // for a second event of the same name, a test has to count the entries instead. The result is
    // false when the limit passes.
    return m_changed.wait_for(lock, limit, [&] {
      return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
    });
  }

  // Called without the lock, so set it before opening a file and clear it after CloseFile.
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
    // At 44100 Hz a 441 Hz tone has a period of exactly 100 frames, which makes any gap or
    // repeated frame at a join easy to see in the samples.
    const std::vector<std::string> sine = {
        "-f", "lavfi", "-i", "sine=frequency=441:sample_rate=44100:duration=12", "-ac", "2"};
    // Cuts one continuous sine, so two parts played in a row should give back the uncut wave. The
    // second halves also reset their timestamps, which would otherwise start at the cut.
    auto part = [&](const std::string& name, const std::string& trim) {
      std::vector<std::string> args = sine;
      args.insert(args.end(), {"-af", trim, "-sample_fmt", "s16"});
      return s_media->Make(name, args);
    };
    auto tone = [&](const std::string& name, int frequency, int seconds) {
      return s_media->Make(name, {"-f", "lavfi", "-i",
                                  "sine=frequency=" + std::to_string(frequency) +
                                      ":sample_rate=44100:duration=" + std::to_string(seconds),
                                  "-ac", "2", "-sample_fmt", "s16"});
    };
    // 264600 frames are 6 s, and 463050 are 10.5 s, which leaves 1.5 s for track4.
    s_made = part("first.flac", "atrim=end_sample=264600") &&
             part("second.flac", "atrim=start_sample=264600,asetpts=N/SR/TB") &&
             tone("low.flac", 441, 11) && tone("high.flac", 882, 8) && tone("long.flac", 441, 30) &&
             part("track3.flac", "atrim=end_sample=463050") &&
             part("track4.flac", "atrim=start_sample=463050,asetpts=N/SR/TB");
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
    // With the output at the files' own rate nothing has to be resampled, and with replay gain off
    // nothing is scaled. The exact sample comparisons depend on both.
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE, 44100);
    s.SetInt(CSettings::SETTING_MUSICPLAYER_REPLAYGAINTYPE, 0);
  }

  // Opens the first file, queues the rest as the player asks, and waits for
  // the end.
  void PlayInOrder(PAPlayer& player, CRecordingCallback& callback,
                   const std::vector<std::string>& files)
  {
    // Starts at 1 because file 0 is opened directly. With two files, the first request queues
    // index 1 and the second finds index 2 past the end and reports that nothing follows. Atomic,
    // as the requests may come from the player's thread.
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
    // The hook refers to locals of this function, so the player must be closed and the hook
    // cleared before returning.
    player.CloseFile();
    callback.onNext = nullptr;
  }

  static inline std::unique_ptr<CMediaFolder> s_media;
  static inline bool s_made = false;
};

// Compares what the sink wrote with the files decoded one after the other.
void ExpectConcatenation(const enginetest::Signal& out, const std::vector<float>& want)
{
  // The sine starts at 0: its first sounding frame is its second.
  const size_t start = (enginetest::FirstSound(out) - 1) * 2;
  // Keeps the loop inside the captured output, which may be longer than the files because of
  // silence around them.
  ASSERT_GE(out.samples.size(), start + want.size());
  size_t mismatches = 0;
  for (size_t i = 0; i < want.size(); ++i)
  {
    // Every mismatch is counted but just the first five are printed, so a shifted signal does not
    // flood the report.
    if (std::fabs(out.samples[start + i] - want[i]) > 1e-6f && mismatches++ < 5)
      ADD_FAILURE() << "sample " << i << ": " << out.samples[start + i] << " vs " << want[i];
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(PAPlayerTest, TwoHalvesPlayGaplessly)
{
  CSettings::Get().SetInt(CSettings::SETTING_MUSICPLAYER_CROSSFADE, 0);
  Start("gapless.raw");
  CRecordingCallback callback;
  {
    // The inner scope destroys the player before the output is examined.
    PAPlayer player(callback);
    PlayInOrder(player, callback, {"first.flac", "second.flac"});
  }
  std::vector<float> want = s_media->Decode("first.flac");
  const std::vector<float> second = s_media->Decode("second.flac");
  want.insert(want.end(), second.begin(), second.end());
  ExpectConcatenation(Output(), want);
  const std::vector<std::string> events = callback.Events();
  // The join cannot be heard, yet each file is still reported as started.
  EXPECT_EQ(std::count(events.begin(), events.end(), "started"), 2);
}

TEST_F(PAPlayerTest, NextTrackOfTheAlbumChainsGaplesslyDespiteTheCrossfade)
{
  // A cross-fade is set on purpose: the exact comparison passes only if the album rule overrides
  // it.
  CSettings::Get().SetInt(CSettings::SETTING_MUSICPLAYER_CROSSFADE, 5);
  CSettings::Get().SetBool(CSettings::SETTING_MUSICPLAYER_CROSSFADEALBUMTRACKS, false);
  // The music library's tags: tracks 3 and 4 of one album and disc.
  testsupport::CScopedServices<AudioOnlyServices> services;
  services.Update([](AudioOnlyServices& table) {
    table.musicTag = [](const CFileItem& item, PlayerMusicTag& tag) {
      tag.album = "Album";
      // The disc sits above the low 16 bits and the track within them, giving 65539 and 65540.
      // They are consecutive, as tracks that follow each other on one disc must be.
      tag.trackNumber = 65536 + (item.GetPath().find("track4") != std::string::npos ? 4 : 3);
      return true;
    };
  });
  Start("album.raw");
  CRecordingCallback callback;
  {
    PAPlayer player(callback);
    PlayInOrder(player, callback, {"track3.flac", "track4.flac"});
  }
  std::vector<float> want = s_media->Decode("track3.flac");
  const std::vector<float> second = s_media->Decode("track4.flac");
  want.insert(want.end(), second.begin(), second.end());
  ExpectConcatenation(Output(), want);
}

TEST_F(PAPlayerTest, NewFileDuringPlayFadesOverTwoSeconds)
{
  // Differs from the expected 2 s, so a fade that simply took the setting would fail the levels
  // below.
  CSettings::Get().SetInt(CSettings::SETTING_MUSICPLAYER_CROSSFADE, 8);
  Start("open.raw");
  CRecordingCallback callback;
  {
    PAPlayer player(callback);
    callback.onNext = [&] { player.OnNothingToQueueNotify(); };
    ASSERT_TRUE(player.OpenFile(CFileItem(s_media->Path("low.flac"), false), {}));
    ASSERT_TRUE(callback.WaitFor("started", 10s));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(player.OpenFile(CFileItem(s_media->Path("high.flac"), false), {}));
    // Long enough for the 2 s fade and the stretch at full level that is measured after it.
    std::this_thread::sleep_for(3500ms);
    player.CloseFile();
    callback.onNext = nullptr;
  }
  enginetest::Signal out = Output();
  out.rate = 44100;
  // Measures 4410 frames, 0.1 s, centred on the given frame, which must be at least 2205 or the
  // subtraction wraps.
  auto level = [&](double frequency, size_t frame) {
    return enginetest::Level(out, 0, frequency, frame - 2205, 4410);
  };
  // Where the second file is first heard.
  size_t takeover = 0;
  // Moves on in steps of 10 ms. Starting at 4410 keeps the window inside the signal at the front,
  // and the loop condition does so at the back.
  for (size_t frame = 4410; frame + 4410 < out.Frames(); frame += 441)
  {
    if (level(882, frame) > 0.005)
    {
      takeover = frame;
      break;
    }
  }
  ASSERT_GT(takeover, 0u);
  // Taken half a second before the take-over, when the first tone has been playing alone for a
  // while.
  const double full = level(441, takeover - 22050);
  ASSERT_GT(full, 0.05);
  // One second is the middle of the 2 s fade, where a linear fade has both tones at half level.
  EXPECT_NEAR(level(441, takeover + 44100), full / 2, 0.12 * full);
  EXPECT_NEAR(level(882, takeover + 44100), full / 2, 0.12 * full);
  // 88200 frames are the full 2 s; the extra 4410 put the measuring window wholly behind the fade.
  EXPECT_LT(level(441, takeover + 88200 + 4410), 0.05 * full);
  EXPECT_NEAR(level(882, takeover + 88200 + 4410), full, 0.05 * full);
}

TEST_F(PAPlayerTest, CueTracksOfOneFileContinueTheStream)
{
  CSettings::Get().SetInt(CSettings::SETTING_MUSICPLAYER_CROSSFADE, 0);
  Start("cue.raw");
  CRecordingCallback callback;
  PAPlayer player(callback);
  CFileItem first(s_media->Path("long.flac"), false);
  // Offsets count 75ths of a second, so 450 stands for 6 s, and the expected total is 6000 ms.
  first.m_endOffset = 6 * 75;
  CFileItem second(s_media->Path("long.flac"), false);
  second.m_startOffset = 6 * 75;
  std::atomic<int> asked{0};
  callback.onNext = [&] {
    // Just the first request is answered; the test closes the player while the second part is
    // still playing.
    if (asked++ == 0)
      player.QueueNextFile(second);
  };
  ASSERT_TRUE(player.OpenFile(first, {}));
  ASSERT_TRUE(callback.WaitFor("started", 10s));
  EXPECT_EQ(player.GetTotalTime(), 6000);
  // WaitFor would return at once on the first start, so the events are counted. The limit leaves
  // room for the 6 s of the first part.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        const auto events = callback.Events();
        return std::count(events.begin(), events.end(), "started") == 2;
      },
      15s));
  // The file lasts 30 s and the second part begins at 6 s.
  EXPECT_EQ(player.GetTotalTime(), 24000) << "the last track runs to the end of the file";
  EXPECT_EQ(m_log.Count("PAPlayer::PrepareStream - Ready"), 1u) << "the file was not reopened";
  // The hook uses locals declared after the player, which are destroyed before it, so playback has
  // to end here.
  player.CloseFile();
}

// An add-on decoder that gives AC-3 bursts (silence) for ".ac3" files.
class CBitstreamCodec : public ICodec
{
public:
  CBitstreamCodec()
  {
    m_SampleRate = 48000;
    m_EncodedSampleRate = 48000;
    m_Channels = 2;
    m_BitsPerSample = 16;
    // This format marks the data as a bitstream, which cannot continue a stream of PCM samples.
    m_DataFormat = AE_FMT_AC3;
    m_TotalTime = 20000;
  }
  bool Init(const std::string&, unsigned int) override { return true; }
  void DeInit() override {}
  int64_t Seek(int64_t time) override { return time; }
  // Fills any buffer completely and reports success, so this source does not end by itself.
  int ReadPCM(uint8_t* buffer, int size, int* actual) override
  {
    std::memset(buffer, 0, static_cast<size_t>(size));
    *actual = size;
    return 0;
  }
  bool CanInit() override { return true; }
};

TEST_F(PAPlayerTest, BitstreamTrackIsNotChainedToAPcmTrack)
{
  CSettings::Get().SetInt(CSettings::SETTING_MUSICPLAYER_CROSSFADE, 0);
  testsupport::CScopedServices<AudioOnlyServices> services;
  services.Update([](AudioOnlyServices& table) {
    table.addonCodec = [](const std::string& key, bool) -> std::unique_ptr<ICodec> {
      // Null for other extensions leaves the FLAC track to the ordinary codecs.
      if (key == ".ac3")
        return std::make_unique<CBitstreamCodec>();
      return nullptr;
    };
  });
  Start("bitstream.raw");
  CRecordingCallback callback;
  PAPlayer player(callback);
  std::atomic<int> asked{0};
  std::atomic<bool> refused{false};
  callback.onNext = [&] {
    // The .ac3 file does not exist on disk; the stand-alone codec accepts any path. The return
    // value is kept because the refusal is expected to show there and not as an event.
    if (asked++ == 0)
      refused = !player.QueueNextFileEx(CFileItem(s_media->Path("film.ac3"), false), true, true);
    else
      player.OnNothingToQueueNotify();
  };
  CFileItem track(s_media->Path("long.flac"), false);
  // Ends the 30 s file after 6 s to keep the test short.
  track.m_endOffset = 6 * 75;
  ASSERT_TRUE(player.OpenFile(track, {}));
  ASSERT_TRUE(callback.WaitFor("ended", 20s));
  EXPECT_TRUE(refused);
  const std::vector<std::string> events = callback.Events();
  // Asked once before the end, refused without a callback, asked again once
  // the first had drained.
  EXPECT_EQ(events, (std::vector<std::string>{"started", "next", "next", "ended"}));
  player.CloseFile();
}

// A decoder whose source fails after a second of silence.
class CFailingSourceCodec : public CBitstreamCodec
{
public:
  // Replaces the base class's bitstream format with plain 16-bit samples, so the song plays as
  // ordinary PCM until it fails.
  CFailingSourceCodec() { m_DataFormat = AE_FMT_S16NE; }
  int ReadPCM(uint8_t* buffer, int size, int* actual) override
  {
    // The failure is raised only once the good data is used up, so playback has truly started
    // before it.
    if (m_left <= 0)
    {
      m_failed = true;
      *actual = 0;
      return -1;
    }
    // The last block is cut to what is left, so exactly one second is delivered whatever size the
    // caller asks for.
    size = std::min(size, m_left);
    m_left -= size;
    return CBitstreamCodec::ReadPCM(buffer, size, actual);
  }
  // Lets the player tell a broken source from a normal end of the song.
  bool SourceFailed() const override { return m_failed; }

private:
  // Bytes in one second of stereo 16-bit audio at 48000 Hz: 192000.
  int m_left = 48000 * 4;
  bool m_failed = false;
};

// A song whose source failed stops the play with a message: it is not
// reported ended, and nothing more is asked for.
TEST_F(PAPlayerTest, ASongWhoseSourceFailsStopsAndSaysSo)
{
  CSettings::Get().SetInt(CSettings::SETTING_MUSICPLAYER_CROSSFADE, 0);
  std::atomic<int> toasts{0};
  testsupport::CScopedServices<AudioOnlyServices> services;
  services.Update([&](AudioOnlyServices& table) {
    table.addonCodec = [](const std::string& key, bool) -> std::unique_ptr<ICodec> {
      if (key == ".failing")
        return std::make_unique<CFailingSourceCodec>();
      return nullptr;
    };
    table.queueToast = [&](const std::string&, const std::string&) { ++toasts; };
  });
  Start("failing.raw");
  CRecordingCallback callback;
  PAPlayer player(callback);
  // No server is contacted, since the codec picked by the extension accepts any path.
  ASSERT_TRUE(player.OpenFile(CFileItem("smb://server/share/song.failing", false), {}));
  ASSERT_TRUE(callback.WaitFor("stopped", 20s));
  // The recorder notes a request even without a hook, so the missing "next" proves that none was
  // made.
  EXPECT_EQ(callback.Events(), (std::vector<std::string>{"started", "stopped"}));
  EXPECT_EQ(toasts.load(), 1);
  EXPECT_TRUE(m_log.Has("PAPlayer: playback failed"));
  player.CloseFile();
}

TEST_F(PAPlayerTest, CrossfadeTakesOverFiveSecondsBeforeTheEnd)
{
  CSettings::Get().SetInt(CSettings::SETTING_MUSICPLAYER_CROSSFADE, 5);
  Start("crossfade.raw");
  CRecordingCallback callback;
  // Declared outside the inner scope because it is checked after the player is gone.
  std::atomic<int64_t> askedAt{-1};
  {
    PAPlayer player(callback);
    std::atomic<int> asked{0};
    callback.onNext = [&] {
      if (asked++ == 0)
      {
        // Read before queuing, so the time is the one at which the request arrived.
        askedAt = player.GetTime();
        player.QueueNextFile(CFileItem(s_media->Path("high.flac"), false));
      }
      else
        player.OnNothingToQueueNotify();
    };
    ASSERT_TRUE(player.OpenFile(CFileItem(s_media->Path("low.flac"), false), {}));
    ASSERT_TRUE(callback.WaitFor("ended", 60s));
    player.CloseFile();
    callback.onNext = nullptr;
  }
  enginetest::Signal out = Output();
  out.rate = 44100;
  const size_t start = enginetest::FirstSound(out);
  // The level of each tone over 0.1 s around a time of the first track.
  auto level = [&](double frequency, double seconds) {
    // Centres the 0.1 s window on the given second, counted from the first sound and not from the
    // start of the capture.
    return enginetest::Level(out, 0, frequency, start + static_cast<size_t>(seconds * 44100) - 2205,
                             4410);
  };
  const double full = level(441, 3.0);
  ASSERT_GT(full, 0.05);
  // Asked once 1 s of the 11 s track was sent: the time heard lags that by
  // what the engine holds.
  EXPECT_GT(askedAt.load(), 300);
  EXPECT_LE(askedAt.load(), 1000);
  // The take-over at 6 s: the low tone falls and the high one rises over 5 s.
  EXPECT_NEAR(level(441, 5.8), full, 0.05 * full);
  EXPECT_LT(level(882, 5.8), 0.05 * full);
  // The fade runs from 6 s to 11 s, so 8.5 s is its middle and both tones should be at half level.
  EXPECT_NEAR(level(441, 8.5), full / 2, 0.1 * full);
  EXPECT_NEAR(level(882, 8.5), full / 2, 0.1 * full);
  // With 0.1 s of the 5 s fade left, a linear fade stands at about 2 percent, well below the
  // limit.
  EXPECT_LT(level(441, 10.9), 0.1 * full);
  // The low track is over at 11 s and the high one lasts until about 14 s, so it should be alone
  // and at full level here.
  EXPECT_NEAR(level(882, 11.5), full, 0.05 * full);
}

TEST_F(PAPlayerTest, FileTheDecoderCannotOpenAsksForTheNext)
{
  std::atomic<int> toasts{0};
  testsupport::CScopedServices<AudioOnlyServices> services;
  services.Update([&](AudioOnlyServices& table) {
    table.queueToast = [&](const std::string&, const std::string&) { ++toasts; };
  });
  Start("broken.raw");
  const std::string path = s_media->Path("broken.flac");
  std::ofstream(path) << std::string(2048, 'x');
  CRecordingCallback callback;
  PAPlayer player(callback);
  // The first open creates the decoder within the call, so the failure is in the return value and
  // the request for another file is already recorded when it returns.
  EXPECT_FALSE(player.OpenFile(CFileItem(path, false), {}));
  EXPECT_EQ(callback.Events(), std::vector<std::string>{"next"});
  EXPECT_TRUE(m_log.Has("PAPlayer::QueueNextFileEx - Failed to create the decoder"));
  EXPECT_EQ(toasts.load(), 0) << "the open's caller says so";

  // Queued behind a song, through a job: no start (a start would count a
  // play for it), the failure for the owner to pass over it, and a toast.
  EXPECT_TRUE(player.QueueNextFile(CFileItem(path, false)));
  // The job runs in the background, so the second event has to be waited for.
  ASSERT_TRUE(testsupport::Eventually([&] { return callback.Events().size() == 2; }));
  EXPECT_EQ(callback.Events(), (std::vector<std::string>{"next", "queue failed"}));
  EXPECT_EQ(toasts.load(), 1);
  EXPECT_TRUE(m_log.Has("PAPlayer: playback failed"));
}

TEST_F(PAPlayerTest, FastForwardJumpsAndRewindStopsAtTheStart)
{
  CSettings::Get().SetInt(CSettings::SETTING_MUSICPLAYER_CROSSFADE, 0);
  Start("speed.raw");
  CRecordingCallback callback;
  PAPlayer player(callback);
  ASSERT_TRUE(player.OpenFile(CFileItem(s_media->Path("long.flac"), false), {}));
  ASSERT_TRUE(callback.WaitFor("started", 10s));
  EXPECT_TRUE(player.CanSeek());
  EXPECT_EQ(player.GetTotalTime(), 30000);

  player.SetSpeed(4);
  std::vector<int64_t> times;
  // Samples the position for at least 1.5 s, time for about three jumps; the checks below ask for
  // two, to allow for a slow start.
  for (int i = 0; i < 100; ++i)
  {
    times.push_back(player.GetTime());
    std::this_thread::sleep_for(15ms);
  }
  // Every half second of played audio the position jumps three seconds on.
  int jumps = 0;
  for (size_t i = 1; i < times.size(); ++i)
  {
    // Ordinary playback moves about 15 ms between samples, so a step above 2700 ms must contain a
    // 3000 ms jump, and one below 5500 ms cannot contain two.
    const int64_t step = times[i] - times[i - 1];
    // A late sample may also hold the audio played meanwhile, never two jumps.
    EXPECT_LT(step, 5500) << "at " << i;
    if (step > 2700)
      ++jumps;
  }
  EXPECT_GE(jumps, 2);
  // Two jumps give 6000 ms, and the audio played between them takes the total above that.
  EXPECT_GT(times.back() - times.front(), 6000);
  EXPECT_TRUE(callback.WaitFor("speed 4", 1s));

  player.SetSpeed(-4);
  EXPECT_TRUE(callback.WaitFor("speed 1", 10s)) << "rewinding past the start resets the speed";
  // Back at normal speed the song plays on from its start, so a small position is allowed.
  EXPECT_LT(player.GetTime(), 1500);
  player.CloseFile();
  // Closing a song before its end reports a stop.
  EXPECT_TRUE(callback.WaitFor("stopped", 5s));
}

} // namespace
