/*
 * Drives CApplicationPlayer through a fake player and checks what reaches that player, what comes
 * back, and what happens when calls on other threads overlap. The fixture plugs CreateScripted
 * into the services, so CreatePlayer on the wrapper yields a ScriptedPlayer that the test can
 * still reach through its own shared pointer. Tests set the fake's fields, call the wrapper, then
 * read counters and recorded values. Two tests park a call inside the fake with a pair of future
 * and promise, so the overlap they need is certain rather than a matter of timing.
 */
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"

#include "items/FileItem.h"
#include "player/IPlayer.h"
#include "settings/MediaSettings.h"
#include "testsupport/ScopedServices.h"

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;

// A player whose answers the test sets and whose calls it counts.
class ScriptedPlayer : public IPlayer
{
public:
  bool OpenFile(const CFileItem&, const CPlayerStartOptions&) override
  {
    // With a gate set, the call announces itself first and then blocks. The test opens the gate
    // only after that announcement, so the reverse order would deadlock. The promise can be
    // fulfilled once, so a gated player can take a single OpenFile; a second would throw.
    if (openGate)
    {
      openEntered.set_value();
      openGate->wait();
    }
    return openResult;
  }
  // Records the call and its flag but leaves `playing` as the test set it, so a closed fake can
  // still report that it is playing.
  void CloseFile(bool reopen) override
  {
    ++closeCalls;
    lastReopen = reopen;
  }
  bool IsPlaying() const override { return playing; }
  void Pause() override
  {
    ++pauseCalls;
    paused = !paused;
  }
  bool IsPaused() const override { return paused; }
  bool HasVideo() const override { return video; }
  bool HasAudio() const override { return audio; }
  bool CanSeek() override { return canSeek; }
  void Seek(bool, bool, bool) override {}
  bool ControlsVolume() override { return controlsVolume; }
  void SetMute(bool on) override { mute = on; }
  void SetVolume(float level) override { volume = level; }
  void GetAudioInfo(std::string& info) override { info = "audio"; }
  void GetVideoInfo(std::string& info) override { info = "video"; }
  void GetGeneralInfo(std::string& info) override { info = "general"; }
  int GetSubtitle() override { return subtitle; }
  void SetSubtitle(int index) override { subtitle = index; }
  void SetSubtitleVisible(bool on) override { subtitlesOn = on; }
  int GetAudioStream() override
  {
    ++audioStreamCalls;
    return audioStream;
  }
  void SetAudioStream(int index) override { audioStream = index; }
  void GetChapterName(std::string& name, int chapter) override
  {
    name = "chapter " + std::to_string(chapter);
  }
  int64_t GetChapterPos(int chapter) override { return chapter * 1000; }
  void SeekTime(int64_t ms) override { seekTo = ms; }
  bool SeekTimeRelative(int64_t) override { return relativeSeeks; }
  int64_t GetTime() override
  {
    // Same handshake as in OpenFile, again good for one call per gated player. The time is read
    // after the wait, so it is the value current at release.
    if (timeGate)
    {
      timeEntered.set_value();
      timeGate->wait();
    }
    return time;
  }
  void SetSpeed(int newSpeed) override { speed = newSpeed; }

  // Atomic because the wrapper may call the player on one thread while the test reads or sets
  // these fields on another.
  std::atomic<bool> playing{true}, paused{false}, video{false}, audio{true}, canSeek{true};
  std::atomic<bool> controlsVolume{false}, relativeSeeks{false}, openResult{true};
  std::atomic<bool> mute{false}, lastReopen{false}, subtitlesOn{true};
  std::atomic<int> closeCalls{0}, pauseCalls{0}, audioStreamCalls{0};
  std::atomic<int> audioStream{0}, subtitle{0}, speed{0};
  // No test sends a negative volume or seeks to a negative position, so -1 here and in `seekTo`
  // means the setter was not called.
  std::atomic<float> volume{-1.0f};
  std::atomic<int64_t> time{0}, seekTo{-1};
  // Points to a future owned by the test, which must outlive the gated call. Null means the call
  // does not block.
  std::shared_future<void>* openGate = nullptr;
  std::promise<void> openEntered;
  std::shared_future<void>* timeGate = nullptr;
  std::promise<void> timeEntered;
};

// Exists because creating a player takes a callback reference; CreateScripted ignores it.
class NullCallback : public IPlayerCallback
{};

// What the factory seam hands out next.
std::shared_ptr<ScriptedPlayer> nextPlayer;
std::atomic<int> createCalls{0};

// Does not clear `nextPlayer`, so two creations in a row would share one object unless the test
// resets it. With `nextPlayer` empty, each call makes a fresh player that the test has no handle
// on.
std::shared_ptr<IPlayer> CreateScripted(int, IPlayerCallback&)
{
  ++createCalls;
  return nextPlayer ? nextPlayer : std::make_shared<ScriptedPlayer>();
}

float VolumeLevel()
{
  return 0.7f;
}

class ApplicationPlayerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_services.Update([](ApplicationPlayerServices& services) {
      services.createPlayer = &CreateScripted;
      services.volumeLevel = &VolumeLevel;
    });
    createCalls = 0;
    nextPlayer.reset();
    // These settings are shared by the whole process, so streams or visibility stored by one test
    // would otherwise show up in the next.
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
  }
  void TearDown() override { nextPlayer.reset(); }

  // A wrapper holding `player` made for core `coreId`.
  std::shared_ptr<ScriptedPlayer> Install(int coreId = 1)
  {
    // The wrapper must be empty here, because CreatePlayer leaves an existing player in place and
    // the returned object would then not be the installed one. Clearing `nextPlayer` leaves the
    // wrapper and the caller as the owners, which the lifetime test relies on.
    nextPlayer = std::make_shared<ScriptedPlayer>();
    m_wrapper.CreatePlayer(coreId, m_callback);
    auto player = nextPlayer;
    nextPlayer.reset();
    return player;
  }

  // Members are destroyed in reverse order, so the wrapper goes first, while the callback and the
  // replaced services still exist.
  testsupport::CScopedServices<ApplicationPlayerServices> m_services;
  NullCallback m_callback;
  CApplicationPlayer m_wrapper;
};

TEST_F(ApplicationPlayerTest, WithoutPlayerAnswersNeutralValues)
{
  CApplicationPlayer& w = m_wrapper;
  EXPECT_FALSE(w.HasPlayer());
  EXPECT_EQ(nullptr, w.GetInternal());
  EXPECT_FALSE(w.IsPlaying());
  EXPECT_FALSE(w.CanSeek());
  EXPECT_FALSE(w.SeekScene(true));
  EXPECT_EQ(-1, w.GetChapter());
  EXPECT_EQ(-1, w.GetChapterPos(3));
  EXPECT_EQ(0, w.SeekChapter(2));
  EXPECT_EQ(0, w.GetCacheLevel());
  EXPECT_EQ(0, w.GetTime());
  EXPECT_EQ(0.0f, w.GetPercentage());
  EXPECT_EQ(0, w.GetAudioStream());
  EXPECT_EQ(0, w.GetSubtitle());
  EXPECT_EQ(-1, w.GetPreferredPlaylist());
  EXPECT_EQ(nullptr, w.GetTeletextCache());
  EXPECT_EQ("", w.GetPlayingTitle());
  EXPECT_EQ("", w.GetRadioText(1));
  EXPECT_EQ("", w.GetPlayerState());
  EXPECT_EQ(0, w.OpenFile(CFileItem("/a.mkv", false), CPlayerStartOptions()));

  // Output parameters must be left untouched without a player, not cleared; a preset text shows
  // the difference.
  std::string name = "unchanged";
  w.GetChapterName(name, 1);
  w.GetAudioInfo(name);
  EXPECT_EQ("unchanged", name);

  // Commands are harmless and record nothing.
  w.SetAudioStream(4);
  w.SetSubtitleVisible(false);
  w.SeekTimeRelative(-10000);
  w.SetPlaySpeed(4, false);
  w.CloseFile();
  w.ClosePlayer();
  w.ClosePlayerGapless(1);
  EXPECT_EQ(CVideoSettings(), CMediaSettings::Get().GetCurrentVideoSettings());
  // The request for speed 4 above must not be remembered, or a player created later could start
  // from it.
  EXPECT_EQ(1, w.m_playSpeed);
}

TEST_F(ApplicationPlayerTest, MissingFactoryLeavesNoPlayerButStoresCore)
{
  m_services.Update([](ApplicationPlayerServices& services) { services.createPlayer.Reset(); });
  m_wrapper.CreatePlayer(3, m_callback);
  EXPECT_FALSE(m_wrapper.HasPlayer());
  EXPECT_EQ(3, m_wrapper.m_currentPlayerCoreId);
}

TEST_F(ApplicationPlayerTest, ForwardsArgumentsAndResults)
{
  auto player = Install();
  player->time = 42;
  EXPECT_EQ(player, m_wrapper.GetInternal());
  EXPECT_EQ(42, m_wrapper.GetTime());
  // ScriptedPlayer overrides neither GetDisplayTime nor GetChapter, so 42 and -1 are not scripted
  // answers of their own. The display time has to match the plain time set above.
  EXPECT_EQ(42, m_wrapper.GetDisplayTime());
  EXPECT_EQ(3000, m_wrapper.GetChapterPos(3));
  EXPECT_EQ(-1, m_wrapper.GetChapter());
  std::string text;
  m_wrapper.GetChapterName(text, 2);
  EXPECT_EQ("chapter 2", text);
  m_wrapper.GetGeneralInfo(text);
  EXPECT_EQ("general", text);
  m_wrapper.SetMute(true);
  EXPECT_TRUE(player->mute);
  m_wrapper.Pause();
  EXPECT_TRUE(m_wrapper.IsPaused());
}

TEST_F(ApplicationPlayerTest, DerivedQueries)
{
  struct Case
  {
    bool playing, paused, video, audio;
    bool pausedPlayback, playingAudio, playingVideo;
    int preferred;
  };
  // Video wins when both streams exist, giving playlist 1. Audio alone gives 0, even while paused.
  // With no stream, or when not playing, the answer is -1, and a set paused flag does not count as
  // paused playback.
  const Case cases[] = {
      {true, false, true, true, false, false, true, 1},
      {true, true, false, true, true, true, false, 0},
      {true, false, false, false, false, false, false, -1},
      {false, true, true, true, false, false, false, -1},
  };
  auto player = Install();
  for (const auto& c : cases)
  {
    player->playing = c.playing;
    player->paused = c.paused;
    player->video = c.video;
    player->audio = c.audio;
    EXPECT_EQ(c.pausedPlayback, m_wrapper.IsPausedPlayback());
    EXPECT_EQ(c.playingAudio, m_wrapper.IsPlayingAudio());
    EXPECT_EQ(c.playingVideo, m_wrapper.IsPlayingVideo());
    EXPECT_EQ(c.preferred, m_wrapper.GetPreferredPlaylist());
  }
}

TEST_F(ApplicationPlayerTest, CreatePlayerNeverReplacesExistingPlayer)
{
  auto player = Install(1);
  m_wrapper.CreatePlayer(5, m_callback);
  // Install cleared `nextPlayer`, so a second trip to the factory would raise the count to 2 and
  // yield a different object.
  EXPECT_EQ(1, createCalls);
  EXPECT_EQ(1, m_wrapper.m_currentPlayerCoreId);
  EXPECT_EQ(player, m_wrapper.GetInternal());
}

TEST_F(ApplicationPlayerTest, GaplessRuleKeepsOnlySameBuiltInCore)
{
  struct Case
  {
    int stored, next;
    bool keeps;
  };
  // Cores 1 and 3 survive when the next file uses the same core. Cores 2 and 4 are dropped even on
  // a match, and 1 to 3 is dropped because the core changes.
  const Case cases[] = {{1, 1, true}, {3, 3, true}, {2, 2, false}, {1, 3, false}, {4, 4, false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.stored << " -> " << c.next);
    // Each row needs its own wrapper, since a player kept by the previous row would block the next
    // CreatePlayer.
    CApplicationPlayer wrapper;
    nextPlayer = std::make_shared<ScriptedPlayer>();
    wrapper.CreatePlayer(c.stored, m_callback);
    std::weak_ptr<ScriptedPlayer> watch = nextPlayer;
    auto player = nextPlayer;
    nextPlayer.reset();

    wrapper.ClosePlayerGapless(c.next);
    // Both outcomes close the file exactly once; the reopen flag and the surviving player tell
    // them apart.
    EXPECT_EQ(1, player->closeCalls);
    EXPECT_EQ(c.keeps, player->lastReopen);
    EXPECT_EQ(c.keeps, wrapper.HasPlayer());
    // Drops the test's own reference, so from here `watch` expires exactly when the wrapper has
    // let go as well.
    player.reset();
    EXPECT_EQ(!c.keeps, watch.expired());
  }
}

TEST_F(ApplicationPlayerTest, StreamIndexesAreCachedForASecond)
{
  auto player = Install();
  player->audioStream = 1;
  EXPECT_EQ(1, m_wrapper.GetAudioStream());
  player->audioStream = 5;
  // The player now says 5, but the second read comes from the cache, so the player has been asked
  // only once.
  EXPECT_EQ(1, m_wrapper.GetAudioStream());
  EXPECT_EQ(1, player->audioStreamCalls);

  // Setting a stream also refreshes the cached value and stores it in the video settings, which is
  // why 2 is expected below although the player has moved on to 7.
  m_wrapper.SetAudioStream(2);
  player->audioStream = 7; // changed behind the wrapper's back
  EXPECT_EQ(2, m_wrapper.GetAudioStream());
  EXPECT_EQ(2, CMediaSettings::Get().GetCurrentVideoSettings().audioStream);

  m_wrapper.SetSubtitle(3);
  EXPECT_EQ(3, m_wrapper.GetSubtitle());
  EXPECT_EQ(3, CMediaSettings::Get().GetCurrentVideoSettings().subtitleStream);

  // Visibility asks the player afresh and leaves the cache alone.
  player->subtitle = 6;
  m_wrapper.SetSubtitleVisible(false);
  EXPECT_FALSE(player->subtitlesOn);
  const CVideoSettings settings = CMediaSettings::Get().GetCurrentVideoSettings();
  EXPECT_FALSE(settings.showSubtitles);
  // The settings receive the player's current 6, while the cached index stays at the 3 set
  // earlier.
  EXPECT_EQ(6, settings.subtitleStream);
  EXPECT_EQ(3, m_wrapper.GetSubtitle());

  // Just over the one-second cache life, so the next reads must go to the player and find 7 and 6.
  std::this_thread::sleep_for(1100ms);
  EXPECT_EQ(7, m_wrapper.GetAudioStream());
  EXPECT_EQ(6, m_wrapper.GetSubtitle());
}

TEST_F(ApplicationPlayerTest, RelativeSeekFallsBackToAbsolute)
{
  auto player = Install();
  player->time = 60000;
  // The fake refuses relative seeks at first, so the wrapper computes the target from the current
  // time: 60000 - 10000 = 50000.
  m_wrapper.SeekTimeRelative(-10000);
  EXPECT_EQ(50000, player->seekTo);

  player->seekTo = -1;
  player->relativeSeeks = true;
  m_wrapper.SeekTimeRelative(-10000);
  // Once the player accepts the relative seek, no absolute seek may follow, so the marker stays at
  // -1.
  EXPECT_EQ(-1, player->seekTo);
}

TEST_F(ApplicationPlayerTest, PlaySpeed)
{
  struct Case
  {
    const char* what;
    bool playing, video, audio, canSeek, paused;
    int stored, requested;
    int expectStored, expectPlayerSpeed, expectPauses;
  };
  // While paused at a speed other than 1, a request further from zero only resumes: 4 with 8
  // requested stays 4, and -2 with -8 stays -2. A smaller request is taken, so 4 becomes 2. Each
  // paused row expects one Pause call, which toggles the fake back to playing. A player speed of 0
  // means SetSpeed was not called.
  const Case cases[] = {
      {"fast-forward", true, true, false, true, false, 1, 8, 8, 8, 0},
      {"paused at 4 keeps 4", true, false, true, true, true, 4, 8, 4, 4, 1},
      {"paused at 1 takes 8", true, false, true, true, true, 1, 8, 8, 8, 1},
      {"paused rewind keeps -2", true, true, true, true, true, -2, -8, -2, -2, 1},
      {"paused at 4 slows to 2", true, true, true, true, true, 4, 2, 2, 2, 1},
      {"not playing", false, true, true, true, false, 1, 4, 1, 0, 0},
      {"neither audio nor video", true, false, false, true, false, 1, 4, 1, 0, 0},
      {"unchanged", true, true, true, true, false, 4, 4, 4, 0, 0},
      {"cannot seek", true, true, true, false, false, 1, 4, 1, 0, 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    CApplicationPlayer wrapper;
    nextPlayer = std::make_shared<ScriptedPlayer>();
    wrapper.CreatePlayer(1, m_callback);
    auto player = nextPlayer;
    nextPlayer.reset();
    player->playing = c.playing;
    player->video = c.video;
    player->audio = c.audio;
    player->canSeek = c.canSeek;
    player->paused = c.paused;
    // Written directly so the row starts at its stored speed without a SetSpeed call, which would
    // spoil the rows that expect 0.
    wrapper.m_playSpeed = c.stored;

    wrapper.SetPlaySpeed(c.requested, false);
    EXPECT_EQ(c.expectStored, wrapper.m_playSpeed);
    EXPECT_EQ(c.expectPlayerSpeed, player->speed);
    EXPECT_EQ(c.expectPauses, player->pauseCalls);
    EXPECT_EQ(-1.0f, player->volume); // the player does not control volume
  }
}

TEST_F(ApplicationPlayerTest, PlaySpeedSilencesFastPlaybackOnly)
{
  auto player = Install();
  player->controlsVolume = true;
  m_wrapper.SetPlaySpeed(2, true);
  EXPECT_EQ(0.0f, player->volume);
  EXPECT_TRUE(player->mute);
  m_wrapper.SetPlaySpeed(1, false);
  // Exact float comparison works because VolumeLevel returns the same constant. Back at speed 1
  // the level comes from that service, and the mute flag follows the second argument.
  EXPECT_EQ(0.7f, player->volume);
  EXPECT_FALSE(player->mute);
}

TEST_F(ApplicationPlayerTest, OpenFileResults)
{
  auto player = Install();
  const CFileItem item("/a.mkv", false);
  // 1 means opened and 0 means the player refused; the next test covers -1, for an open overtaken
  // by a close.
  EXPECT_EQ(1, m_wrapper.OpenFile(item, CPlayerStartOptions()));
  player->openResult = false;
  EXPECT_EQ(0, m_wrapper.OpenFile(item, CPlayerStartOptions()));
}

// The open is in the player without the wrapper's lock, so another thread's
// close gets through and the open reports itself overtaken.
TEST_F(ApplicationPlayerTest, OpenOvertakenByCloseIsCancelled)
{
  auto player = Install();
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  player->openGate = &gate;
  auto entered = player->openEntered.get_future();

  const CFileItem item("/a.mkv", false);
  auto open = std::async(std::launch::async,
                         [&] { return m_wrapper.OpenFile(item, CPlayerStartOptions()); });
  // Ensures the open is already inside the player before the close starts; otherwise the close
  // could run first and overtake nothing.
  ASSERT_EQ(std::future_status::ready, entered.wait_for(30s));
  auto close = std::async(std::launch::async, [&] { m_wrapper.CloseFile(); });
  // The close must finish while the open is still parked. If the wrapper held its lock during the
  // open, this wait would time out.
  EXPECT_EQ(std::future_status::ready, close.wait_for(30s));
  release.set_value();
  // The fake itself returns true here, so -1 can only come from the wrapper noticing the close.
  EXPECT_EQ(-1, open.get());
  EXPECT_EQ(1, player->closeCalls);
}

// A call in progress keeps its player alive through a close on another thread.
TEST_F(ApplicationPlayerTest, CallKeepsPlayerAliveAcrossClose)
{
  auto player = Install();
  std::weak_ptr<ScriptedPlayer> watch = player;
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  player->timeGate = &gate;
  player->time = 99;
  auto entered = player->timeEntered.get_future();
  // Leaves the wrapper as the sole owner, so what keeps the player alive below is the running call
  // and not the test.
  player.reset();

  auto query = std::async(std::launch::async, [&] { return m_wrapper.GetTime(); });
  ASSERT_EQ(std::future_status::ready, entered.wait_for(30s));
  m_wrapper.ClosePlayer();
  EXPECT_FALSE(m_wrapper.HasPlayer());
  // The wrapper has already dropped its player, yet GetTime is still blocked inside it, so the
  // call must hold a reference of its own.
  EXPECT_FALSE(watch.expired());
  release.set_value();
  EXPECT_EQ(99, query.get());
  // The reference taken for the call is gone by the time its result is available, so the player is
  // destroyed without further action.
  EXPECT_TRUE(watch.expired());
}

// Checks mainly that overlapping calls neither crash nor hang, since results vary with timing.
// `nextPlayer` is empty, so players are fresh, ungated fakes, and only the main thread creates
// them.
TEST_F(ApplicationPlayerTest, ManyThreadsWhilePlayersComeAndGo)
{
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i)
  {
    callers.emplace_back([&] {
      std::string text;
      while (!stop)
      {
        m_wrapper.IsPlayingVideo();
        m_wrapper.GetTime();
        m_wrapper.GetChapterName(text, 1);
        m_wrapper.GetAudioStream();
        m_wrapper.SetPlaySpeed(2, false);
        m_wrapper.SetPlaySpeed(1, false);
        m_wrapper.SeekTimeRelative(1000);
        ++rounds;
      }
    });
  }
  // Keep replacing players until the callers have overlapped with it a while.
  for (int i = 0; i < 300 || rounds < 2000; ++i)
  {
    // The uneven steps mix kept, dropped and ignored players. Round 1 creates core 1 and keeps it,
    // round 2 asks for core 3 but still holds core 1, and round 3 drops it because the next core
    // is 2.
    m_wrapper.CreatePlayer(i % 2 ? 1 : 3, m_callback);
    m_wrapper.ClosePlayerGapless(i % 3 ? 1 : 2);
    if (i % 5 == 0)
      m_wrapper.ClosePlayer();
  }
  // The callers use this test's locals by reference, so they must be stopped and joined before the
  // final close and before those locals go away.
  stop = true;
  for (auto& t : callers)
    t.join();
  m_wrapper.ClosePlayer();
  EXPECT_FALSE(m_wrapper.HasPlayer());
}
} // namespace
