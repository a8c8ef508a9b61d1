// The event-receiving objects below the bindings: how long waitForAbort
// waits, where a player's or monitor's event runs, and that an object gone
// never has one run; the info tags' readings of their copies.

#include "application/lib/MessengerServices.h"
#include "core/ServiceStore.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "playlists/PlayListPlayer.h"
#include "scripting/lib/AddonCallback.h"
#include "scripting/lib/InfoTagMusic.h"
#include "scripting/lib/InfoTagRadioRDS.h"
#include "scripting/lib/InfoTagVideo.h"
#include "scripting/lib/LanguageHook.h"
#include "scripting/lib/Monitor.h"
#include "scripting/lib/Player.h"
#include "settings/AdvancedSettings.h"
#include "video/VideoInfoTag.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using namespace VRINAddon;
using Clock = std::chrono::steady_clock;

// A script's language in miniature: events queue until the script's thread
// asks for them, and the objects it registered are kept in a set.
class CQueueingHook : public CLanguageHook
{
public:
  class CHandler : public CCallbackHandler
  {
  public:
    explicit CHandler(CQueueingHook& hook) : m_hook(hook) {}
    void QueueCallback(std::function<void()> call) override
    {
      std::lock_guard<std::mutex> lock(m_hook.m_lock);
      m_hook.m_queue.push_back({std::move(call), m_self.lock()});
    }
    std::weak_ptr<CHandler> m_self;

  private:
    CQueueingHook& m_hook;
  };

  void DelayedCallOpen() override { ++opened; }
  void DelayedCallClose() override { ++closed; }
  // Runs what is queued when it is called: a thread raising events without
  // pause must not keep the caller here for good.
  void RunPendingCalls() override
  {
    ++runs;
    decltype(m_queue) batch;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      batch.swap(m_queue);
    }
    for (Entry& entry : batch)
      entry.handler->RunIfAttached(entry.call);
  }
  std::shared_ptr<CCallbackHandler> NewCallbackHandler() override
  {
    auto handler = std::make_shared<CHandler>(*this);
    handler->m_self = handler;
    return handler;
  }
  std::string ScriptAddonId() const override { return "service.events"; }
  void AddPlayerListener(IPlayerCallback* player) override { players.insert(player); }
  void RemovePlayerListener(IPlayerCallback* player) override { players.erase(player); }
  void AddMonitorListener(vrin::Monitor* monitor) override { monitors.insert(monitor); }
  void RemoveMonitorListener(vrin::Monitor* monitor) override { monitors.erase(monitor); }

  size_t Queued()
  {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size();
  }

  std::atomic<int> opened{0};
  std::atomic<int> closed{0};
  std::atomic<int> runs{0};
  std::set<IPlayerCallback*> players;
  std::set<vrin::Monitor*> monitors;

private:
  struct Entry
  {
    std::function<void()> call;
    std::shared_ptr<CCallbackHandler> handler;
  };
  std::mutex m_lock;
  std::deque<Entry> m_queue;
};

class CCountingPlayer : public vrin::Player
{
public:
  using vrin::Player::Player;
  void onPlayBackSeek(int time, int offset) override
  {
    seeks.push_back({time, offset});
    threads.push_back(std::this_thread::get_id());
  }
  std::vector<std::pair<int, int>> seeks;
  std::vector<std::thread::id> threads;
};

class CCountingMonitor : public vrin::Monitor
{
public:
  void onScanStarted(const std::string& library) override { calls.push_back("scan " + library); }
  void onAbortRequested() override { calls.push_back("abort"); }
  std::vector<std::string> calls;
};

TEST(AbortWaitTest, TimeoutsBecomeMillisecondsRoundedUpAndNoneOrLessWaitsForEver)
{
  struct Case
  {
    double timeout;
    int millis;
  };
  const Case cases[] = {
      {0.5, 500}, {0.0001, 1}, {10.0, 10000}, {0.0, 0}, {-3.0, 0}, {-1.0, 0}, {1.0005, 1001},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.millis, vrin::AbortWaitMillis(c.timeout)) << c.timeout;
}

TEST(MonitorTest, WaitForAbortWaitsItsTimeInSlicesAndRunsTheQueuedCallsBetween)
{
  CQueueingHook hook;
  VRINAddon::CScopedThreadHook installed(&hook);
  CCountingMonitor monitor;
  EXPECT_EQ("service.events", monitor.AddonId());
  EXPECT_EQ(1u, hook.monitors.count(&monitor));

  monitor.NotifyScanStarted("video");
  EXPECT_TRUE(monitor.calls.empty()) << "queued, not run on the raising thread";
  const auto start = Clock::now();
  EXPECT_FALSE(monitor.waitForAbort(0.35));
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_GE(waited, 345);
  EXPECT_LT(waited, 600);
  // 100, 100, 100, 50: a release of the interpreter lock per slice, the
  // queued calls after each.
  EXPECT_EQ(4, hook.runs.load());
  EXPECT_EQ(hook.opened.load(), hook.closed.load());
  EXPECT_EQ(std::vector<std::string>{"scan video"}, monitor.calls);
}

TEST(MonitorTest, AnAbortEndsEveryWaitAtOnceAndStaysRequested)
{
  CQueueingHook hook;
  VRINAddon::CScopedThreadHook installed(&hook);
  CCountingMonitor monitor;
  EXPECT_FALSE(monitor.abortRequested());
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    monitor.NotifyAbortRequested();
  });
  const auto start = Clock::now();
  EXPECT_TRUE(monitor.waitForAbort());
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(400));
  stopper.join();
  for (double timeout : {10.0, 0.0, -3.0})
  {
    const auto again = Clock::now();
    EXPECT_TRUE(monitor.waitForAbort(timeout));
    EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(20)) << timeout;
  }
  EXPECT_TRUE(monitor.abortRequested());
  hook.RunPendingCalls();
  EXPECT_EQ(std::vector<std::string>{"abort"}, monitor.calls);
}

TEST(PlayerEventTest, EventsRunOnTheScriptsThreadAndNeverForAnObjectGone)
{
  CQueueingHook hook;
  VRINAddon::CScopedThreadHook installed(&hook);
  auto* player = new CCountingPlayer(7);
  EXPECT_EQ(0, player->PlayerCore()) << "an unknown core is the automatic one";
  EXPECT_EQ(1u, hook.players.count(player));

  std::thread raiser([&] {
    player->OnPlayBackSeek(5000, 1200);
    player->OnPlayBackSeek(6000, 1000);
  });
  raiser.join();
  EXPECT_TRUE(player->seeks.empty());
  hook.RunPendingCalls();
  const std::vector<std::pair<int, int>> expected = {{5000, 1200}, {6000, 1000}};
  EXPECT_EQ(expected, player->seeks);
  for (const std::thread::id& id : player->threads)
    EXPECT_EQ(std::this_thread::get_id(), id);

  // Queued, then the object goes: the call stays queued and never runs.
  player->OnPlayBackSeek(7000, 1000);
  EXPECT_EQ(1u, hook.Queued());
  delete player;
  EXPECT_EQ(0u, hook.players.size());
  hook.RunPendingCalls();
  EXPECT_EQ(0u, hook.Queued());
}

TEST(PlayerEventTest, WithoutAHookTheRaisingThreadRunsTheEvent)
{
  CCountingPlayer player;
  player.OnPlayBackSeek(1, 2);
  ASSERT_EQ(1u, player.seeks.size());
  EXPECT_EQ(std::this_thread::get_id(), player.threads[0]);
  EXPECT_EQ(0, player.PlayerCore());
}

// Objects dropped while another thread raises events for them: each drop
// waits for a delivery in progress, so none runs on a freed object (ASan
// tells a use after free).
TEST(PlayerEventTest, PlayersDroppedWhileEventsFanOutAreNeverCalledAfterwards)
{
  CQueueingHook hook;
  VRINAddon::CScopedThreadHook installed(&hook);
  std::mutex lock;
  std::vector<CCountingPlayer*> live;
  std::atomic<bool> done{false};
  std::thread raiser([&] {
    while (!done)
    {
      std::lock_guard<std::mutex> guard(lock);
      for (CCountingPlayer* player : live)
        player->OnPlayBackSeek(1, 1);
    }
  });
  for (int i = 0; i < 300; ++i)
  {
    auto* player = new CCountingPlayer;
    {
      std::lock_guard<std::mutex> guard(lock);
      live.push_back(player);
    }
    hook.RunPendingCalls();
    {
      std::lock_guard<std::mutex> guard(lock);
      live.erase(std::find(live.begin(), live.end(), player));
    }
    delete player;
  }
  done = true;
  raiser.join();
  hook.RunPendingCalls();
  EXPECT_EQ(0u, hook.Queued());
}

// The index a script selects is held to its playlist before the playlist
// player takes it as its current item; outside it the current item stays.
TEST(PlayerPlaylistTest, ASelectedIndexOutsideThePlaylistIsNeverItsCurrentItem)
{
  // The test's thread stands for the application's: messages run at once.
  CServiceStore<MIVO::MESSAGING::MessengerServices>::Update(
      [](MIVO::MESSAGING::MessengerServices& messenger) {
        messenger.isApplicationThread = [] { return true; };
      });
  PLAYLIST::CPlayListPlayer& playlists = PLAYLIST::CPlayListPlayer::GetInstance();
  playlists.ClearPlaylist(PLAYLIST::PlaylistMusic);
  for (const char* path : {"/music/one.flac", "/music/two.flac"})
    playlists.Add(PLAYLIST::PlaylistMusic, std::make_shared<CFileItem>(path, false));
  struct Case
  {
    int selected;
    int current;
  };
  const Case cases[] = {{1, 1}, {-5, 1}, {2, 1}, {-1, -1}, {0, 0}, {1000, 0}};
  vrin::Player player;
  for (const Case& c : cases)
  {
    player.playselected(c.selected);
    EXPECT_EQ(PLAYLIST::PlaylistMusic, playlists.GetCurrentPlaylist());
    EXPECT_EQ(c.current, playlists.GetCurrentSong()) << c.selected;
  }
  playlists.ClearPlaylist(PLAYLIST::PlaylistMusic);
  CServiceStore<MIVO::MESSAGING::MessengerServices>::Update(
      [](MIVO::MESSAGING::MessengerServices& messenger) { messenger.isApplicationThread.Reset(); });
}

TEST(InfoTagTest, VideoGettersReadTheirCopyAndAnEmptyTagGivesEmptyValues)
{
  CAdvancedSettings::GetInstance().Initialize();
  CVideoInfoTag tag;
  tag.m_director = {"Ann", "Bo"};
  tag.m_genre = {"Drama"};
  tag.m_strTitle = "A Film";
  tag.m_iYear = 1999;
  tag.m_fRating = 7.5f;
  CastEntry member;
  member.name = "Cy";
  tag.EditCastEntries().push_back(member);
  vrin::InfoTagVideo copy(tag);
  tag.m_strTitle = "changed later";
  EXPECT_EQ("Ann / Bo", copy.getDirector());
  EXPECT_EQ("Drama", copy.getGenre());
  EXPECT_EQ("A Film", copy.getTitle());
  EXPECT_EQ(1999, copy.getYear());
  EXPECT_DOUBLE_EQ(7.5, copy.getRating());
  EXPECT_EQ("Cy", copy.getCast()) << "a member without a role is the bare name";

  vrin::InfoTagVideo empty;
  for (const std::string& text :
       {empty.getTitle(), empty.getDirector(), empty.getCast(), empty.getPictureURL(),
        empty.getLastPlayed(), empty.getPremiered(), empty.getFirstAired()})
    EXPECT_EQ("", text);
  EXPECT_EQ(0, empty.getYear());
  EXPECT_EQ(0.0, empty.getRating());
}

TEST(InfoTagTest, MusicTrackAndDiscShareOneWordAndTheYearIsTheReleaseDate)
{
  struct Case
  {
    int trackAndDisc;
    int year;
    int track;
    int disc;
    const char* releaseDate;
  };
  const Case cases[] = {
      {2 * 65536 + 5, 0, 5, 2, ""},
      {3 + 65536 * 2, 1999, 3, 2, "1999"},
      {0xFFFF, 2024, 65535, 0, "2024"},
      {static_cast<int>(0xFFFF0001u), 0, 1, -1, ""},
  };
  for (const Case& c : cases)
  {
    MUSIC_INFO::CMusicInfoTag tag;
    tag.SetTrackAndDiscNumber(c.trackAndDisc);
    tag.SetYear(c.year);
    vrin::InfoTagMusic copy(tag);
    EXPECT_EQ(c.track, copy.getTrack()) << c.trackAndDisc;
    EXPECT_EQ(c.disc, copy.getDisc()) << c.trackAndDisc;
    EXPECT_EQ(c.releaseDate, copy.getReleaseDate()) << c.year;
  }
  vrin::InfoTagRadioRDS rds;
  EXPECT_EQ("", rds.getInfoNews());
  EXPECT_EQ(0, rds.getAlbumTrackNumber());
}

} // namespace
