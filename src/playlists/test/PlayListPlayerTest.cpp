/*
 * Drives the playlist player through its queue rules: choosing the next song, skipping failures,
 * party mode, editing around the current entry, and messages from the GUI and from other threads.
 * The player is a singleton, so the fixture brings it back to a known state before each test and
 * replaces the application's services with recorders. Tests fill a queue, act on it and compare
 * the recorded plays, toasts and stop messages. The message tests add a worker thread that sends
 * while the test thread processes.
 */
#include "playlists/PlayListPlayer.h"

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "commands/AnnouncementManager.h"
#include "core/LocalizedStringServices.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlaylistPlayerServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace PLAYLIST;
using namespace MIVO::MESSAGING;

// This class writes the manager's state directly, so a test can switch party mode without the
// announcements and log lines of a regular change. It stands outside the unnamed namespace because
// a class inside would be a different type from the one named by a friend declaration in a header.
class CPartyModeManagerTestAccess
{
public:
  static void Set(bool enabled, bool isVideo = false)
  {
    CPartyModeManager::GetInstance().m_enabled = enabled;
    CPartyModeManager::GetInstance().m_isVideo = isVideo;
  }
};

namespace
{

std::shared_ptr<CFileItem> Item(const std::string& path)
{
  // The path doubles as the label, so an item is recognizable by either one.
  auto item = std::make_shared<CFileItem>(path);
  item->SetPath(path);
  return item;
}

// Player properties as "id property=value", from the bus.
class CPropertyAnnouncer : public ANNOUNCEMENT::IAnnouncer
{
public:
  // The bus is given the bare pointer of this object, so the destructor has to take it off again
  // before the object is gone.
  CPropertyAnnouncer() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CPropertyAnnouncer() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    if (flag == ANNOUNCEMENT::Playlist && message == "OnClear")
      clears.push_back(data["playlistid"].asInteger());
    if (flag != ANNOUNCEMENT::Player || sender != "vrin" || message != "OnPropertyChanged")
      return;
    // One announcement can hold several properties, and each becomes its own line. The values go
    // through asString, so a boolean reads "true" or "false", as in "1 shuffled=false".
    for (auto it = data["property"].memberBegin(); it != data["property"].memberEnd(); ++it)
      lines.push_back(std::to_string(data["player"]["playerid"].asInteger()) + " " + it->first +
                      "=" + it->second.asString());
  }
  std::vector<std::string> lines;
  std::vector<int64_t> clears;
};

// The scripted stand-in for the application: opens succeed unless the path
// is listed as failing; the windows, toasts and dialog are recorded.
class PlayListPlayerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    WireSettings();
    if (!CAdvancedSettings::HasBeenInitialized())
      CAdvancedSettings::GetInstance().Initialize();
    // These limits are set again for each test because some tests change them on the shared
    // settings. A hundred retries is more than any queue here can use up, so only a test that sets
    // its own limits or moves the clock reaches one.
    CAdvancedSettings::GetInstance().playlistRetries = 100;
    CAdvancedSettings::GetInstance().playlistTimeout = 20;

    m_services.Update([this](PlaylistPlayerServices& s) {
      s.playFile = [this](const CFileItem& item, bool) {
        played.push_back(item.GetPath());
        // The return value is a number, not a flag: 1 stands for a successful start and 0 for a
        // failure that makes the player skip on.
        return failing.count(item.GetPath()) ? 0 : 1;
      };
      s.playMedia = [this](const CFileItem& item, int playlist) {
        media.push_back(item.GetPath() + "@" + std::to_string(playlist));
      };
      s.sendMessage = [this](CGUIMessage& message) { sent.push_back(message.GetMessage()); };
      s.sendThreadMessage = [this](const CGUIMessage& message) {
        // Only the stop message is kept, as a pair of playlist and song, so {PlaylistMusic, 2}
        // means that the music queue ended at its third entry.
        if (message.GetMessage() == GuiMsgPlaylistplayerStopped)
          stopped.push_back({message.GetParam1(), message.GetParam2()});
      };
      s.queueInfoToast = [this](const std::string&, const std::string& text, unsigned int, bool,
                                unsigned int) { toasts.push_back(text); };
      s.showOkDialog = [this](int heading, int text) {
        okDialogs.push_back(std::to_string(heading) + "/" + std::to_string(text));
      };
      s.isPlaying = [this] { return playingAudio || playingVideo; };
      s.hasAudio = [this] { return playingAudio; };
      s.hasVideo = [this] { return playingVideo; };
    });
    m_strings.Update([](LocalizedStringServices& s) {
      // Each string is replaced by its own number, so a toast can be compared by id and no
      // language file is needed.
      s.getLocalizedString = [](uint32_t id) { return std::to_string(id); };
    });
    // Party mode has to be off before the resets below, because while it is on it refuses shuffle
    // and forces repeat to off.
    CPartyModeManagerTestAccess::Set(false);
    // A successful start ends any failure run an earlier test left behind.
    Player().ClearPlaylist(PlaylistMusic);
    Player().ClearPlaylist(PlaylistVideo);
    for (int id : {PlaylistMusic, PlaylistVideo})
    {
      Player().SetRepeat(id, RepeatOff);
      Player().SetShuffle(id, false);
    }
    Player().SetCurrentPlaylist(PlaylistMusic);
    Player().Add(PlaylistMusic, Item("/reset.mp3"));
    // This start must succeed, and it does because the set of failing paths is still empty here.
    Player().Play(0);
    Player().ClearPlaylist(PlaylistMusic);
    Player().Reset();
    Player().SetCurrentPlaylist(PlaylistNone);
    // This comes last, since the reset itself plays a file and sends messages that would otherwise
    // show up in the test's records.
    ClearRecords();
  }

  // The clock offset is global, so one left in place would make the next test's timeouts run
  // early.
  void TearDown() override { VrinThreads::test::SetSystemClockOffset(0); }

  static CPlayListPlayer& Player() { return CPlayListPlayer::GetInstance(); }

  void ClearRecords()
  {
    played.clear();
    media.clear();
    sent.clear();
    stopped.clear();
    toasts.clear();
    okDialogs.clear();
  }

  // A current queue of n entries "/N.mp3" (or .mkv for the video queue).
  void Fill(int id, int count)
  {
    // Filling appends and does not clear. With a count of 0 it only makes the queue current again,
    // which some tests use after the queue has ended.
    Player().SetCurrentPlaylist(id);
    for (int i = 0; i < count; ++i)
      Player().Add(id, Item(Path(id, i)));
  }
  static std::string Path(int id, int i)
  {
    return "/" + std::to_string(i) + (id == PlaylistVideo ? ".mkv" : ".mp3");
  }

  testsupport::CScopedServices<PlaylistPlayerServices> m_services;
  testsupport::CScopedServices<LocalizedStringServices> m_strings;
  std::set<std::string> failing;
  std::vector<std::string> played;
  std::vector<std::string> media;
  std::vector<int> sent;
  std::vector<std::pair<int, int>> stopped;
  std::vector<std::string> toasts;
  std::vector<std::string> okDialogs;
  bool playingAudio = false;
  bool playingVideo = false;
};

TEST_F(PlayListPlayerTest, NextSongFollowsRepeatAndPartyMode)
{
  struct Case
  {
    const char* name;
    int size;
    int current;
    int offset;
    RepeatState repeat;
    bool partyMode;
    int expected;
  };
  // Worked through: 2 + 1 = 3 wraps to 0 for three entries, and without repeat stays 3, one past
  // the end. 2 + 3 = 5 wraps to 1 for four entries, while repeat one ignores the offset and stays
  // at 2. Party mode returns 3 in spite of repeat all, and 0 - 2 comes back as -2.
  const Case cases[] = {
      {"last entry wraps with repeat all", 3, 2, 1, RepeatAll, false, 0},
      {"last entry runs out without repeat", 3, 2, 1, RepeatOff, false, 3},
      {"offsets wrap modulo the size", 4, 2, 3, RepeatAll, false, 1},
      {"repeat one stays", 4, 2, 3, RepeatOne, false, 2},
      {"party mode never wraps", 3, 2, 1, RepeatAll, true, 3},
      {"negative offsets are kept", 3, 0, -2, RepeatAll, false, -2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Player().ClearPlaylist(PlaylistMusic);
    CPartyModeManagerTestAccess::Set(false);
    Player().SetRepeat(PlaylistMusic, c.repeat);
    Fill(PlaylistMusic, c.size);
    Player().SetCurrentSong(c.current);
    // Party mode is switched on only now, after the repeat state was stored. Switched on earlier,
    // it would turn RepeatAll into RepeatOff and the case would no longer show that party mode
    // overrides the wrapping.
    CPartyModeManagerTestAccess::Set(c.partyMode);
    EXPECT_EQ(c.expected, Player().GetNextSong(c.offset));
  }
}

TEST_F(PlayListPlayerTest, RunningOutEndsTheQueue)
{
  Fill(PlaylistMusic, 3);
  ASSERT_TRUE(Player().Play(2));
  // The next index is 3, past the last entry, so the queue ends: a toast appears, the stop message
  // names the entry that played last, and there is no current playlist or song any more.
  EXPECT_FALSE(Player().PlayNext());
  EXPECT_EQ(std::vector<std::string>{"34201"}, toasts);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{PlaylistMusic, 2}}), stopped);
  EXPECT_EQ(PlaylistNone, Player().GetCurrentPlaylist());
  EXPECT_EQ(-1, Player().GetCurrentSong());

  // Auto-play runs out quietly.
  toasts.clear();
  // The three entries survived the end of the queue, so this only makes it current again.
  Fill(PlaylistMusic, 0);
  ASSERT_TRUE(Player().Play(2));
  EXPECT_FALSE(Player().PlayNext(1, true));
  EXPECT_TRUE(toasts.empty());
}

TEST_F(PlayListPlayerTest, PreviousAndClampedIndexes)
{
  Fill(PlaylistMusic, 3);
  ASSERT_TRUE(Player().Play(0));
  // Going back from the first entry is refused with a toast, but unlike running off the end it
  // leaves the queue and the current song as they were.
  EXPECT_FALSE(Player().PlayPrevious());
  EXPECT_EQ(std::vector<std::string>{"34202"}, toasts);
  EXPECT_EQ(PlaylistMusic, Player().GetCurrentPlaylist());
  EXPECT_EQ(0, Player().GetCurrentSong());

  Player().SetRepeat(PlaylistMusic, RepeatAll);
  EXPECT_TRUE(Player().PlayPrevious());
  EXPECT_EQ(2, Player().GetCurrentSong());

  played.clear();
  // An explicit index is clamped into the queue and not refused: with three entries 7 becomes 2
  // and -4 becomes 0.
  EXPECT_TRUE(Player().Play(7));
  EXPECT_TRUE(Player().Play(-4));
  EXPECT_EQ((std::vector<std::string>{"/2.mp3", "/0.mp3"}), played);
}

TEST_F(PlayListPlayerTest, FailuresSkipOnwardUntilTheLimits)
{
  Fill(PlaylistMusic, 5);
  failing = {"/0.mp3", "/1.mp3"};
  // Play reports success although the requested entry failed, because a later one started. The
  // current song is the entry that really plays.
  EXPECT_TRUE(Player().Play(0));
  EXPECT_EQ((std::vector<std::string>{"/0.mp3", "/1.mp3", "/2.mp3"}), played);
  EXPECT_EQ(2, Player().GetCurrentSong());

  // Backwards, a failure skips backwards.
  failing = {"/1.mp3"};
  played.clear();
  // From entry 2 this tries 1, which fails, and goes on to 0. Skipping forward would have returned
  // to the entry that was just left.
  EXPECT_TRUE(Player().PlayPrevious());
  EXPECT_EQ((std::vector<std::string>{"/1.mp3", "/0.mp3"}), played);
}

TEST_F(PlayListPlayerTest, TheTimeoutAbandonsARunOfFailures)
{
  testsupport::CLogCapture log;
  Fill(PlaylistMusic, 6);
  failing = {"/0.mp3", "/1.mp3", "/2.mp3", "/3.mp3", "/4.mp3", "/5.mp3"};
  // Each attempt leaves the clock further on; the third failure comes 25 s
  // after the first.
  int attempts = 0;
  // Only the play slot is replaced here. The recorders for the dialog and the stop message stay in
  // force, and the checks below rely on them.
  m_services.Update([&](PlaylistPlayerServices& s) {
    s.playFile = [&](const CFileItem& item, bool) {
      played.push_back(item.GetPath());
      if (++attempts >= 3)
        VrinThreads::test::SetSystemClockOffset(25000);
      return 0;
    };
  });
  EXPECT_FALSE(Player().Play(0));
  EXPECT_EQ(3U, played.size());
  EXPECT_EQ(std::vector<std::string>{"16026/16027"}, okDialogs);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{PlaylistMusic, 2}}), stopped);
  // Giving up at a limit also empties the queue. The test without limits shows the difference:
  // there the player runs out of entries and all four remain.
  EXPECT_EQ(0, Player().GetPlaylist(PlaylistMusic).size());
  EXPECT_EQ(PlaylistNone, Player().GetCurrentPlaylist());
  EXPECT_TRUE(log.Has("Playlist Player: one or more items failed to play... aborting playback"));
}

TEST_F(PlayListPlayerTest, WithoutLimitsEveryEntryIsTriedOnce)
{
  testsupport::CLogCapture log;
  // With -1 retries and a timeout of 0 neither limit applies, and the loop has to end by itself.
  // Each failed entry is marked and passed over, so four entries give four attempts and no dialog.
  CAdvancedSettings::GetInstance().playlistRetries = -1;
  CAdvancedSettings::GetInstance().playlistTimeout = 0;
  Fill(PlaylistMusic, 4);
  failing = {"/0.mp3", "/1.mp3", "/2.mp3", "/3.mp3"};
  VrinThreads::test::SetSystemClockOffset(0);
  EXPECT_FALSE(Player().Play(0));
  EXPECT_EQ(4U, played.size());
  EXPECT_TRUE(okDialogs.empty());
  EXPECT_EQ(4, Player().GetPlaylist(PlaylistMusic).size());
  EXPECT_EQ(PlaylistNone, Player().GetCurrentPlaylist());
  EXPECT_TRUE(log.Has("Playlist Player: no more playable items... aborting playback"));
  EXPECT_TRUE(log.Has("Playlist Player: skipping unplayable item: 3, path [/3.mp3]"));
}

TEST_F(PlayListPlayerTest, ASuccessStartsANewFailureRun)
{
  CAdvancedSettings::GetInstance().playlistRetries = 3;
  Fill(PlaylistMusic, 6);
  failing = {"/0.mp3", "/1.mp3", "/3.mp3", "/4.mp3"};
  // Entries 0 and 1 fail and 2 starts, which is two failures against a limit of three.
  EXPECT_TRUE(Player().Play(0));
  EXPECT_EQ(2, Player().GetCurrentSong());
  // Two more failures are fewer than three in the new run.
  EXPECT_TRUE(Player().PlayNext());
  // Entries 3 and 4 fail before 5 starts. Without the fresh start the count would have reached
  // three at entry 3 and playback would have been given up.
  EXPECT_EQ(5, Player().GetCurrentSong());
  EXPECT_TRUE(okDialogs.empty());
}

TEST_F(PlayListPlayerTest, RepeatOneOnAnUnplayableEntryStops)
{
  testsupport::CLogCapture log;
  Fill(PlaylistMusic, 2);
  Player().SetRepeat(PlaylistMusic, RepeatOne);
  ASSERT_TRUE(Player().Play(1));
  Player().GetPlaylist(PlaylistMusic).MarkUnplayable(1);
  // Asking for the next song has an effect here: besides returning -1 it ends the queue and sends
  // the stop message, since repeat one has no other entry to offer.
  EXPECT_EQ(-1, Player().GetNextSong());
  EXPECT_EQ((std::vector<std::pair<int, int>>{{PlaylistMusic, 1}}), stopped);
  EXPECT_EQ(PlaylistNone, Player().GetCurrentPlaylist());
  EXPECT_TRUE(log.Has("Playlist Player: RepeatOne stuck on unplayable item: 1, path [/1.mp3]"));

  // A failing entry is not retried in place, also without limits, in
  // either direction.
  CAdvancedSettings::GetInstance().playlistRetries = -1;
  CAdvancedSettings::GetInstance().playlistTimeout = 0;
  failing = {"/0.mp3"};
  for (const bool previous : {false, true})
  {
    SCOPED_TRACE(previous ? "previous" : "next");
    played.clear();
    // Each round refills the queue with new items, so an entry marked unplayable in the first
    // round does not influence the second.
    Player().ClearPlaylist(PlaylistMusic);
    Fill(PlaylistMusic, 2);
    ASSERT_TRUE(Player().Play(1));
    EXPECT_FALSE(Player().Play(0, previous));
    EXPECT_EQ((std::vector<std::string>{"/1.mp3", "/0.mp3"}), played);
    EXPECT_EQ(PlaylistNone, Player().GetCurrentPlaylist());
  }
}

TEST_F(PlayListPlayerTest, ShuffleAndRepeatFollowPartyModeAndThePlayingKind)
{
  CPropertyAnnouncer bus;
  CPartyModeManagerTestAccess::Set(true);
  Fill(PlaylistMusic, 3);
  CPartyModeManagerTestAccess::Set(true);
  playingAudio = true;
  // Party mode refuses the shuffle outright, without an announcement.
  Player().SetShuffle(PlaylistMusic, true);
  EXPECT_FALSE(Player().IsShuffled(PlaylistMusic));
  EXPECT_TRUE(bus.lines.empty());

  // Repeat is treated differently from shuffle: the request is turned into RepeatOff, and that
  // result is announced. The leading 0 in the line is the player id of the music queue.
  Player().SetRepeat(PlaylistMusic, RepeatAll);
  EXPECT_EQ(RepeatOff, Player().GetRepeat(PlaylistMusic));
  EXPECT_EQ(std::vector<std::string>{"0 repeat=off"}, bus.lines);

  // Video settings while music plays are stored but not announced.
  bus.lines.clear();
  Player().SetRepeat(PlaylistVideo, RepeatOne);
  Player().SetShuffle(PlaylistVideo, true);
  EXPECT_EQ(RepeatOne, Player().GetRepeat(PlaylistVideo));
  EXPECT_TRUE(Player().IsShuffled(PlaylistVideo));
  EXPECT_TRUE(bus.lines.empty());

  playingAudio = false;
  playingVideo = true;
  // The last argument asks for a toast. The text joins two string ids, so "191: 591" is a heading
  // followed by the state. With video playing, the change is now announced as well, under player
  // id 1.
  Player().SetShuffle(PlaylistVideo, false, true);
  EXPECT_EQ(std::vector<std::string>{"1 shuffled=false"}, bus.lines);
  EXPECT_EQ(std::vector<std::string>{"191: 591"}, toasts);
}

TEST_F(PlayListPlayerTest, UnshufflingKeepsTheCurrentEntry)
{
  Fill(PlaylistVideo, 8);
  Player().SetShuffle(PlaylistVideo, true);
  // After the shuffle an item's position is unpredictable, so the entry is looked up by the order
  // number it had before. Making it current and then undoing the shuffle must bring the index back
  // to 4, with the same file behind it.
  const int index = Player().GetPlaylist(PlaylistVideo).FindByOrder(4);
  ASSERT_GE(index, 0);
  Player().SetCurrentSong(index);
  Player().SetShuffle(PlaylistVideo, false);
  EXPECT_EQ(4, Player().GetCurrentSong());
  EXPECT_EQ(Path(PlaylistVideo, 4),
            Player().GetPlaylist(PlaylistVideo)[Player().GetCurrentSong()]->GetPath());
}

TEST_F(PlayListPlayerTest, InsertKeepsTheCurrentEntryOnItsItem)
{
  struct Case
  {
    const char* name;
    int index;
    int count;
    int expected;
  };
  // The current entry is 2 in each case. Two items put in at 0 move it to 4, and three put in at 2
  // push it to 5, because the new ones go in front of it. Two items put in at 3 or appended with
  // -1 leave it at 2.
  const Case cases[] = {
      {"two before", 0, 2, 4},
      {"three at the current", 2, 3, 5},
      {"after it", 3, 2, 2},
      {"an append", -1, 2, 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Player().ClearPlaylist(PlaylistMusic);
    Fill(PlaylistMusic, 4);
    Player().SetCurrentSong(2);
    CFileItemList items;
    for (int i = 0; i < c.count; ++i)
      items.Add(Item("/new" + std::to_string(i) + ".mp3"));
    Player().Insert(PlaylistMusic, items, c.index);
    EXPECT_EQ(c.expected, Player().GetCurrentSong());
    EXPECT_EQ("/2.mp3", Player().GetPlaylist(PlaylistMusic)[Player().GetCurrentSong()]->GetPath());
  }
}

TEST_F(PlayListPlayerTest, RemoveAndSwapMoveTheCurrentEntry)
{
  Fill(PlaylistMusic, 4);
  Player().SetCurrentSong(2);
  sent.clear();
  // Removing the current entry itself moves the index back by one, from 2 to 1, so that a
  // following skip lands on the entry that moved up into its place.
  Player().Remove(PlaylistMusic, 2);
  EXPECT_EQ(1, Player().GetCurrentSong());
  // An index outside the queue changes nothing in it, but a change message still goes out: the two
  // removals and the swap account for the three messages checked below.
  Player().Remove(PlaylistMusic, 9);
  EXPECT_EQ(1, Player().GetCurrentSong());
  // The current entry takes part in the swap, and the index follows it from 1 to 0.
  Player().Swap(PlaylistMusic, 1, 0);
  EXPECT_EQ(0, Player().GetCurrentSong());
  EXPECT_EQ((std::vector<int>{GuiMsgPlaylistChanged, GuiMsgPlaylistChanged, GuiMsgPlaylistChanged}),
            sent);
}

TEST_F(PlayListPlayerTest, GuiMessages)
{
  Fill(PlaylistMusic, 2);
  Player().Add(PlaylistVideo, Item("/0.mkv"));
  ASSERT_TRUE(Player().Play(1));

  // An updated item reaches both queues and is not consumed.
  auto changed = Item("/1.mp3");
  changed->SetLabel("new label");
  CGUIMessage update(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateItem, 0, changed);
  // The queued item is found by its path and takes over the new label. The false return lets other
  // receivers handle the same message.
  EXPECT_FALSE(Player().OnMessage(update));
  EXPECT_EQ("new label", Player().GetPlaylist(PlaylistMusic)[1]->GetLabel());

  CGUIMessage stoppedPlaying(GuiMsgPlaybackStopped, 0, 0);
  EXPECT_TRUE(Player().OnMessage(stoppedPlaying));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{PlaylistMusic, 1}}), stopped);
  EXPECT_EQ(PlaylistNone, Player().GetCurrentPlaylist());
  EXPECT_EQ(GuiMsgPlaylistChanged, sent.back());

  // Not started: nothing to stop.
  stopped.clear();
  // The message is still reported as handled, but without a current playlist no second stop
  // message is sent.
  EXPECT_TRUE(Player().OnMessage(stoppedPlaying));
  EXPECT_TRUE(stopped.empty());
}

TEST_F(PlayListPlayerTest, SkipActionsNeedSomewhereToGo)
{
  Fill(PlaylistMusic, 1);
  ASSERT_TRUE(Player().Play(0));
  // With a single entry and no repeat there is nothing to skip to, so the action is left for
  // others to handle. With repeat all the queue wraps to the same entry, and both directions work.
  EXPECT_FALSE(Player().OnAction(CAction(ActionNextItem)));
  Player().SetRepeat(PlaylistMusic, RepeatAll);
  EXPECT_TRUE(Player().OnAction(CAction(ActionNextItem)));
  EXPECT_TRUE(Player().OnAction(CAction(ActionPrevItem)));
  EXPECT_FALSE(Player().OnAction(CAction(ActionPause)));
}

TEST_F(PlayListPlayerTest, NestedPlaylistsExpandLevelByLevel)
{
  testsupport::CTempFolder folder;
  // level1.m3u names level2.m3u ... level7.m3u names the clip.
  for (int level = 1; level <= 7; ++level)
    folder.Write("level" + std::to_string(level) + ".m3u",
                 level < 7 ? "level" + std::to_string(level + 1) + ".m3u\n" : "clip.mp3\n");
  const auto play = [&](int first) {
    played.clear();
    Player().ClearPlaylist(PlaylistMusic);
    Player().SetCurrentPlaylist(PlaylistMusic);
    Player().Add(PlaylistMusic, Item(folder.Path("level" + std::to_string(first) + ".m3u")));
    Player().Play(0);
    return played;
  };
  // Five levels are expanded at most. Starting at 3, the files 3 to 7 are five and lead to the
  // clip; starting at 1, the files 1 to 5 use up the allowance and level6.m3u is handed to
  // playback as it is.
  EXPECT_EQ(std::vector<std::string>{folder.Path("clip.mp3")}, play(3));
  EXPECT_EQ(std::vector<std::string>{folder.Path("level6.m3u")}, play(1));

  // A playlist naming itself is expanded once.
  folder.Write("self.m3u", "self.m3u\nclip.mp3\n");
  played.clear();
  Player().ClearPlaylist(PlaylistMusic);
  Player().Add(PlaylistMusic, Item(folder.Path("self.m3u")));
  Player().Play(0);
  EXPECT_EQ(std::vector<std::string>{folder.Path("clip.mp3")}, played);
  // The inner reference to self.m3u is dropped and the playlist entry itself is replaced by its
  // content, which leaves just the clip.
  EXPECT_EQ(1, Player().GetPlaylist(PlaylistMusic).size());
}

// The messenger's caller is the test's worker thread; the test thread is
// the GUI thread and drains the queue until the worker is through.
class PlayListPlayerMessagesTest : public PlayListPlayerTest
{
protected:
  void SetUp() override
  {
    PlayListPlayerTest::SetUp();
    // Both the messenger and the player live for the whole process, so the static initializer
    // registers the player once and not again for each test.
    static const bool registered = [] {
      CAppMessenger::Get().RegisterReceiver(&CPlayListPlayer::GetInstance());
      return true;
    }();
    (void)registered;
    const std::thread::id gui = std::this_thread::get_id();
    m_messenger.Update([gui](MessengerServices& s) {
      // The id is taken on the test thread and captured by value, so calls from that thread count
      // as GUI calls and those from the worker do not.
      s.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
    });
  }

  // The loop keeps processing while the worker runs, because a worker waiting for an answer could
  // never finish if this thread went straight to join. The last round after the join picks up a
  // message posted between the final pass of the loop and the worker's end. The flag is atomic
  // since both threads use it.
  template<class Work>
  void FromWorker(Work work)
  {
    std::atomic<bool> done = false;
    std::thread worker([&] {
      work();
      done = true;
    });
    while (!done)
    {
      CAppMessenger::Get().ProcessMessages();
      std::this_thread::yield();
    }
    worker.join();
    CAppMessenger::Get().ProcessMessages();
  }

  static void Send(uint32_t id, int param1 = -1, int param2 = -1, void* payload = nullptr)
  {
    CAppMessenger::Get().SendMsg(id, param1, param2, payload);
  }

  testsupport::CScopedServices<MessengerServices> m_messenger;
};

// The messages of this receiver are numbered from its mask, so the tests only name the offset.
constexpr uint32_t Msg(int offset)
{
  return AppMsgMaskPlaylistPlayer + static_cast<uint32_t>(offset);
}

TEST_F(PlayListPlayerMessagesTest, QueueMessagesFromAWorker)
{
  Player().SetCurrentPlaylist(PlaylistMusic);
  FromWorker([] {
    auto* items = new CFileItemList;
    for (int i = 0; i < 4; ++i)
      items->Add(Item("/" + std::to_string(i) + ".mp3"));
    // The lists and vectors sent here are allocated with new and not deleted by the test, unlike
    // the message for getting items, which is given the address of a list the caller keeps.
    Send(Msg(0x03), PlaylistMusic, -1, items);
    Send(Msg(0x03), PlaylistMusic, -1, nullptr);
    Send(Msg(0x00), 1);
    Send(Msg(0x01));
    Send(Msg(0x02));
    // Positions come in pairs to swap, so this odd list is refused as a whole. The pair {0, 3}
    // then turns 0 1 2 3 into 3 1 2 0, removing position 2 gives 3 1 0, and the insert at the
    // front gives x 3 1 0.
    Send(Msg(0x0A), PlaylistMusic, -1, new std::vector<int>{0, 1, 2});
    Send(Msg(0x0A), PlaylistMusic, -1, new std::vector<int>{0, 3});
    Send(Msg(0x0A), PlaylistMusic, -1, nullptr);
    Send(Msg(0x09), PlaylistMusic, 2);
    // No queue has the id -1, so this removal does nothing. The messages with a null payload are
    // likewise ignored.
    Send(Msg(0x09), -1, 0);
    auto* more = new CFileItemList;
    more->Add(Item("/x.mp3"));
    Send(Msg(0x08), PlaylistMusic, 0, more);
    Send(Msg(0x08), PlaylistMusic, 0, nullptr);
    Send(Msg(0x0B), PlaylistMusic, RepeatAll);
    Send(Msg(0x05), PlaylistVideo, 1);
  });
  EXPECT_EQ((std::vector<std::string>{"/1.mp3", "/2.mp3", "/1.mp3"}), played);
  const CPlayList& music = Player().GetPlaylist(PlaylistMusic);
  ASSERT_EQ(4, music.size());
  EXPECT_EQ("/x.mp3", music[0]->GetPath());
  EXPECT_EQ("/3.mp3", music[1]->GetPath());
  EXPECT_EQ("/1.mp3", music[2]->GetPath());
  EXPECT_EQ("/0.mp3", music[3]->GetPath());
  // Song 1 was current after the play, next and previous messages. Neither the swap nor the
  // removal moved it, and the insert in front shifts it to 2.
  EXPECT_EQ(2, Player().GetCurrentSong());
  EXPECT_EQ(RepeatAll, Player().GetRepeat(PlaylistMusic));
  EXPECT_TRUE(Player().IsShuffled(PlaylistVideo));

  FromWorker([] { Send(Msg(0x04), PlaylistMusic); });
  EXPECT_EQ(0, Player().GetPlaylist(PlaylistMusic).size());
}

TEST_F(PlayListPlayerMessagesTest, GetItemsHandsIndependentCopies)
{
  Fill(PlaylistMusic, 2);
  CFileItemList copies;
  CFileItemList scratch;
  FromWorker([&] {
    Send(Msg(0x06), PlaylistMusic, -1, &copies);
    // There is no queue 7, so the list handed in stays empty. The null payload in the next message
    // has to be tolerated too.
    Send(Msg(0x06), 7, -1, &scratch);
    Send(Msg(0x06), PlaylistMusic, -1, nullptr);
  });
  ASSERT_EQ(2, copies.Size());
  EXPECT_EQ(0, scratch.Size());
  copies.Get(0)->SetLabel("changed");
  // The pointers differ, so the caller may change its items without touching the queue.
  EXPECT_NE(Player().GetPlaylist(PlaylistMusic)[0].get(), copies.Get(0).get());
  EXPECT_NE("changed", Player().GetPlaylist(PlaylistMusic)[0]->GetLabel());
}

TEST_F(PlayListPlayerMessagesTest, PlayByIdStoresItsResult)
{
  m_services.Update([](PlaylistPlayerServices& s) {
    s.getSongDatabaseId = [](const CFileItem& item) {
      return item.GetPath() == "/1.mp3" ? 42 : -1;
    };
  });
  Fill(PlaylistMusic, 3);
  bool found = false;
  FromWorker([&] {
    Send(Msg(0x07), 42, -1, &found);
    // The payload is an optional place for the result: without it the song is still looked up and
    // played, which is why the path is recorded twice.
    Send(Msg(0x07), 42, -1, nullptr);
  });
  EXPECT_TRUE(found);
  EXPECT_EQ((std::vector<std::string>{"/1.mp3", "/1.mp3"}), played);
}

TEST_F(PlayListPlayerMessagesTest, MediaPlayPicksItsPath)
{
  testsupport::CTempFolder folder;
  folder.Write("list.m3u", "a.mp3\nb.mp3\nc.mp3\n");
  FromWorker([&] {
    auto* one = new CFileItemList;
    one->Add(Item("/song.mp3"));
    // A list of one ordinary file goes to the media slot and passes by both the queue and the play
    // slot. The "@0" is the playlist handed along.
    Send(Msg(0x0C), 0, 1, one);
  });
  EXPECT_EQ(std::vector<std::string>{"/song.mp3@0"}, media);
  EXPECT_EQ(0, Player().GetPlaylist(PlaylistMusic).size());
  EXPECT_TRUE(played.empty());

  FromWorker([&] {
    auto* list = new CFileItemList;
    list->Add(Item(folder.Path("list.m3u")));
    list->SetProperty("repeat", static_cast<int>(RepeatAll));
    Send(Msg(0x0C), 1, 1, list);
    Send(Msg(0x0C), 0, 1, new CFileItemList);
    // The payload is an untyped pointer, so the second number has to fit it: 1 accompanies a list
    // and 0 a single item, which is played directly without joining the queue.
    Send(Msg(0x0C), 0, 0, new CFileItem(*Item("/direct.mp3")));
  });
  // The extension lists count a playlist file among the videos.
  EXPECT_EQ(3, Player().GetPlaylist(PlaylistVideo).size());
  EXPECT_EQ(RepeatAll, Player().GetRepeat(PlaylistVideo));
  EXPECT_EQ((std::vector<std::string>{folder.Path("a.mp3"), "/direct.mp3"}), played);

  played.clear();
  // With no payload the numbers select an existing entry: position 2 of the video queue is the
  // third file of the playlist loaded above.
  FromWorker([] { Send(Msg(0x0C), PlaylistVideo, 2); });
  EXPECT_EQ(std::vector<std::string>{folder.Path("c.mp3")}, played);
}

TEST_F(PlayListPlayerMessagesTest, PauseAndStopAskThePlayer)
{
  std::vector<std::string> calls;
  bool paused = false;
  m_services.Update([&](PlaylistPlayerServices& s) {
    s.hasPlayer = [this] { return playingAudio; };
    s.isPaused = [&] { return paused; };
    s.togglePause = [&] {
      // The state really has to flip, because the player asks for it before it acts. The first
      // four messages produce only three pause calls, since one of them finds the state it wants
      // already reached.
      paused = !paused;
      calls.push_back("pause");
    };
    s.wakeScreenSaver = [&] { calls.push_back("wake"); };
    s.stopPlaying = [&] { calls.push_back("stop"); };
    s.getActiveWindow = [] { return WindowVisualisation; };
    s.previousWindow = [&] { calls.push_back("back"); };
  });
  playingAudio = true;
  FromWorker([] {
    Send(Msg(0x11));
    Send(Msg(0x11));
    Send(Msg(0x10));
    Send(Msg(0x0E));
    Send(Msg(0x0D), PlaylistVideo);
    Send(Msg(0x0D), PlaylistMusic);
  });
  // Both stop messages wake the screen and stop playback, whichever queue they name, but only one
  // of them leaves the visualisation window: "back" occurs once.
  EXPECT_EQ((std::vector<std::string>{"wake", "pause", "wake", "pause", "wake", "pause", "wake",
                                      "stop", "back", "wake", "stop"}),
            calls);
}

TEST_F(PlayListPlayerMessagesTest, DirectCallsFromAWorkerAreAFault)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Debug builds must die with this text. In builds without assertions the block simply runs and
  // no death is expected. The thread is started inside the block so that it exists in the process
  // that is meant to die.
  EXPECT_DEBUG_DEATH(
      {
        std::thread worker([] { CPlayListPlayer::GetInstance().PlayNext(); });
        worker.join();
      },
      "GUI thread only");
}

TEST(PartyModeManagerTest, DisableLogsAndAnnouncesOnlyWhatChanged)
{
  testsupport::CScopedServices<PlaylistPlayerServices> services;
  bool playing = false;
  services.Update([&](PlaylistPlayerServices& s) { s.isPlaying = [&] { return playing; }; });
  CPropertyAnnouncer bus;
  const auto disable = [] {
    // The capture is created anew for each call, so a line logged by an earlier call cannot be
    // mistaken for one from this call.
    testsupport::CLogCapture log;
    CPartyModeManager::GetInstance().Disable();
    return log.Has("PARTY MODE MANAGER: Party mode disabled.");
  };

  CPartyModeManagerTestAccess::Set(false);
  // Switching off what is already off leaves no log line.
  EXPECT_FALSE(disable());
  CPartyModeManagerTestAccess::Set(true);
  EXPECT_TRUE(disable());
  EXPECT_FALSE(CPartyModeManager::GetInstance().IsEnabled());
  // Party mode was really switched off here, but with nothing playing there is no player to
  // announce it for.
  EXPECT_TRUE(bus.lines.empty());

  playing = true;
  CPartyModeManagerTestAccess::Set(true);
  EXPECT_TRUE(disable());
  // The announced player id is the current playlist, which depends on the tests that ran before,
  // so it is asked for instead of written as a fixed number.
  const std::string playlist = std::to_string(CPlayListPlayer::GetInstance().GetCurrentPlaylist());
  EXPECT_EQ(std::vector<std::string>{playlist + " partymode=false"}, bus.lines);
}

} // namespace
