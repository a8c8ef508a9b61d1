/*
 * Plays items through the application singleton with a scripted player and checks what the
 * application makes of the player's reports. PlayFile asks the replaced service table for a
 * player, the fixture keeps it, and a test then sets its times or calls its callback. Results are
 * read from the window manager's message queue, the announcement bus, the log and the player's own
 * record. Seeks into another part of a stack travel as application messages, so those tests
 * register a receiver and process the messages by hand. Much of the state is global, which is why
 * most steps of SetUp and TearDown are about emptying queues and restoring receivers.
 */
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"
#include "application/ApplicationServices.h"
#include "application/ServiceWiring.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"
#include "dialogs/PlayerOsdServices.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/StackDirectory.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/services/SeekHandler.h"
#include "jobs/services/SeekHandlerServices.h"
#include "platform/win32/MediaManager.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "playlists/PlayListPlayer.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedPlayer.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace MIVO::MESSAGING;
using testsupport::CScriptedPlayer;

namespace
{

// What the bus carried, in order.
class CBusListener : public ANNOUNCEMENT::IAnnouncer
{
public:
  // Listens from construction to destruction. Where a test creates it matters: before PlayFile it
  // hears what the opening announces, after PlayFile just what follows.
  CBusListener() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CBusListener() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    // Other announcements, or ones from another sender, are dropped, so that the tests can compare
    // exact counts.
    if (flag == ANNOUNCEMENT::Player && sender == "vrin")
      seen.push_back({message, data});
  }
  struct Seen
  {
    std::string message;
    CVariant data;
  };
  std::vector<Seen> seen;
};

// Keeps the media-play messages that the playlist player would take.
class CMediaPlayRecorder : public IMessageTarget
{
public:
  // The mask selects the messages meant for the playlist player, whose place this receiver takes.
  // Others of that group arrive too and are ignored below.
  int GetMessageMask() override { return static_cast<int>(AppMsgMaskPlaylistPlayer); }
  void OnApplicationMessage(AppMessage* message) override
  {
    if (message->dwMessage != AppMsgMediaPlay)
      return;
    // The message carries a raw pointer to an item that the receiver has to free. Taking it into a
    // unique_ptr does that after the copy is stored.
    std::unique_ptr<CFileItem> item(static_cast<CFileItem*>(message->lpVoid));
    played.push_back(*item);
  }
  std::vector<CFileItem> played;
};

// Each test gets a fresh scripted player through createPlayer and can prepare it with m_onCreate.
// The service tables are copies of the wired ones, of which a few entries are replaced.
class ApplicationPlaybackTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
    // Shared by the suite, because the parts made with ffmpeg take time and can be used by several
    // tests.
    s_media = std::make_unique<testsupport::CTempFolder>("pemtar-stacks");
  }
  static void TearDownTestSuite() { s_media.reset(); }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // Takes the thread that runs the test as the application's thread, so that messages sent from
    // it are treated as coming from the main thread.
    const std::thread::id main = std::this_thread::get_id();
    m_messenger.Update([main](MessengerServices& table) {
      table.isApplicationThread = [main] { return std::this_thread::get_id() == main; };
    });
    m_players.Update([this](ApplicationPlayerServices& table) {
      table.createPlayer = [this](int, IPlayerCallback& callback) {
        m_player = std::make_shared<CScriptedPlayer>(callback);
        // Runs before PlayFile gets the player, which makes it the place to set openResult or
        // onOpen. It is looked up at each creation, so a test may set it any time before it plays.
        if (m_onCreate)
          m_onCreate(*m_player);
        return m_player;
      };
    });
    CGUIWindowManager::GetInstance().RemoveThreadMessageByMessageIds(AllPlaybackMessages);
  }

  void TearDown() override
  {
    // The player is closed first, so that reports caused by the closing are among the messages
    // removed next.
    App().GetAppPlayer().ClosePlayer();
    CGUIWindowManager::GetInstance().RemoveThreadMessageByMessageIds(AllPlaybackMessages);
    CAppMessenger::Get().Cleanup();
    // Registers the application again after the clean-up, since the next test depends on it
    // receiving messages.
    CAppMessenger::Get().RegisterReceiver(&App());
    LoadedSettingsTest::TearDown();
  }

  static CApplication& App() { return CApplication::GetInstance(); }

  // Queued for the windows and not yet handled.
  static int Queued(int id)
  {
    // The list of ids ends with 0, as AllPlaybackMessages does. The call returns how many messages
    // it removed, so asking takes them out of the queue and a second call gives 0.
    const int ids[] = {id, 0};
    return CGUIWindowManager::GetInstance().RemoveThreadMessageByMessageIds(ids);
  }

  // Parts of that many seconds, made once, as one stack item.
  static CFileItem Stack(int parts, int seconds)
  {
    std::vector<std::string> paths;
    for (int i = 1; i <= parts; ++i)
    {
      // The length is part of the name, so 60-second and 600-second parts can lie side by side in
      // the folder. A part that exists is not made again: the two stacks of 60-second parts share
      // theirs.
      const std::string path = s_media->Folder() + "movie" + std::to_string(seconds) + "-cd" +
                               std::to_string(i) + ".mkv";
      if (!std::filesystem::exists(path))
      {
        // One tiny frame per second is enough, since the tests need real files for their durations
        // and not for their pictures.
        EXPECT_EQ(
            0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "color=size=16x16:rate=1:duration=" + std::to_string(seconds),
                                     "-c:v", "mpeg4", "-y", path}));
      }
      paths.push_back(path);
    }
    std::string stack;
    EXPECT_TRUE(XFILE::CStackDirectory::ConstructStackPath(paths, stack));
    CFileItem item(stack, false);
    item.SetLabel("movie");
    return item;
  }
  static std::string Part(const CFileItem& stack, int index)
  {
    std::vector<std::string> paths;
    XFILE::CStackDirectory::GetPaths(stack.GetPath(), paths);
    // The index counts from 0 while the file names count from 1: index 1 is the "-cd2" file. An
    // index beyond the stack throws and fails the test.
    return paths.at(static_cast<size_t>(index));
  }

  // Plays the stack from that part at that time, runs the seek, and checks
  // where it went: toPart -1 means the playing part sought expected ms
  // itself, else that part opened at the start offset expected.
  void SeekFromAPart(const CFileItem& stack, int fromPart, int64_t partTimeMs,
                     const std::function<bool()>& seek, int toPart, int64_t expected)
  {
    CFileItem item(stack);
    // Offsets are in 1/75 s and the parts are taken to be 60 s long: part 1 gives 1 * 60 * 75 =
    // 4500, which is 60 s and so the start of the second part. The helper therefore fits stacks of
    // 60-second parts.
    item.m_startOffset = fromPart * 60 * 75;
    ASSERT_EQ(1, App().PlayFile(item));
    ASSERT_EQ(fromPart, App().CurrentStackPosition());
    m_player->timeMs = partTimeMs;
    m_player->totalMs = 60000;
    // -1 stands for "no seek", as 0 is a valid target. Both outcomes rely on it: a seek inside the
    // part replaces it, a move to another part leaves it alone.
    m_player->seekTo = -1;

    CMediaPlayRecorder recorder;
    // Registered before the seek and dropped by Cleanup while the recorder still exists. The seek
    // posts the request to play another part, and ProcessMessages is what delivers it.
    CAppMessenger::Get().RegisterReceiver(&recorder);
    EXPECT_TRUE(seek());
    CAppMessenger::Get().ProcessMessages();
    CAppMessenger::Get().Cleanup();
    if (toPart < 0)
    {
      EXPECT_TRUE(recorder.played.empty());
      EXPECT_EQ(expected, m_player->seekTo);
    }
    else
    {
      ASSERT_EQ(1u, recorder.played.size());
      EXPECT_EQ(Part(stack, toPart), recorder.played[0].GetPath());
      EXPECT_EQ(expected, recorder.played[0].m_startOffset);
      // The recorder swallows the request and nothing is opened, yet the position has already
      // moved: the application changes it when it asks for the part, not when the part plays.
      EXPECT_EQ(toPart, App().CurrentStackPosition());
      EXPECT_EQ(-1, m_player->seekTo);
    }
    App().GetAppPlayer().ClosePlayer();
  }

  static inline std::unique_ptr<testsupport::CTempFolder> s_media;

  static inline const int AllPlaybackMessages[] = {GuiMsgPlaybackStarted, GuiMsgPlaybackEnded,
                                                   GuiMsgPlaybackStopped, GuiMsgQueueNextItem, 0};

  testsupport::CScopedServices<MessengerServices> m_messenger{
      MessengerServices(*CServiceStore<MessengerServices>::Get())};
  testsupport::CScopedServices<ApplicationPlayerServices> m_players{
      ApplicationPlayerServices(*CServiceStore<ApplicationPlayerServices>::Get())};
  testsupport::CScopedServices<ApplicationServices> m_application{
      ApplicationServices(*CServiceStore<ApplicationServices>::Get())};
  std::shared_ptr<CScriptedPlayer> m_player;
  std::function<void(CScriptedPlayer&)> m_onCreate;
};

TEST_F(ApplicationPlaybackTest, ReportsDuringTheOpenAreReplayedOnceAfterIt)
{
  // A report the player makes while it is being opened, the play state the log must show after the
  // open, and the message that must be queued once.
  struct Case
  {
    const char* name;
    void (*report)(IPlayerCallback&);
    int state;
    int message;
  };
  const Case cases[] = {
      {"started", [](IPlayerCallback& c) { c.OnPlayBackStarted(); }, 2, GuiMsgPlaybackStarted},
      {"ended", [](IPlayerCallback& c) { c.OnPlayBackEnded(); }, 4, GuiMsgPlaybackEnded},
      {"stopped", [](IPlayerCallback& c) { c.OnPlayBackStopped(); }, 3, GuiMsgPlaybackStopped},
      // A song shorter than its look-ahead asks for the next item at once,
      // and only once: unanswered, its player never ends.
      {"asked for the next",
       [](IPlayerCallback& c) {
         // Reports the start first, so the play state is 2 as in the first case; what differs is
         // the message that is looked for.
         c.OnPlayBackStarted();
         c.OnQueueNextItem();
       },
       2, GuiMsgQueueNextItem},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    testsupport::CLogCapture log;
    // -1 shows that onOpen did not run. It has to turn into 0, which proves both that the report
    // was made and that it was held back.
    int queuedDuringOpen = -1;
    m_onCreate = [&](CScriptedPlayer& player) {
      player.onOpen = [&](IPlayerCallback& callback) {
        c.report(callback);
        // Counts inside the open, right after the report. Since counting also removes, a message
        // queued too early would be missing from the check after PlayFile as well.
        queuedDuringOpen = Queued(c.message);
      };
    };
    EXPECT_EQ(1, App().PlayFile(CFileItem("/media/film.mkv", false)));
    EXPECT_EQ(0, queuedDuringOpen);
    EXPECT_EQ(1, Queued(c.message));
    EXPECT_TRUE(
        log.Has("CApplication::PlayFile: OpenFile succeed, play state " + std::to_string(c.state)))
        << log.Text();
    App().GetAppPlayer().ClosePlayer();
  }
}

TEST_F(ApplicationPlaybackTest, AnOvertakenOpenIsCancelledAndOldReportsArePurged)
{
  testsupport::CLogCapture log;
  // Two reports left over from an earlier play. PlayFile must remove both before it opens the new
  // file, or they would be taken for reports of this one; the log line below gives their number.
  CGUIWindowManager::GetInstance().SendThreadMessage(CGUIMessage(GuiMsgPlaybackStarted, 0, 0));
  CGUIWindowManager::GetInstance().SendThreadMessage(CGUIMessage(GuiMsgPlaybackEnded, 0, 0));
  m_onCreate = [](CScriptedPlayer& player) {
    player.onOpen = [](IPlayerCallback&) {
      // Closing the file from within its own open stands in for a newer request that overtakes it.
      CApplication::GetInstance().GetAppPlayer().CloseFile();
    };
  };
  // -1 means cancelled, in contrast to 0 for a failed open and 1 for a running one. A cancelled
  // open queues no stopped message, while a failed one does, as the next test shows.
  EXPECT_EQ(-1, App().PlayFile(CFileItem("/media/film.mkv", false)));
  EXPECT_TRUE(log.Has("CApplication::PlayFile: Ignored 2 playback thread messages")) << log.Text();
  EXPECT_EQ(0, Queued(GuiMsgPlaybackStopped));
}

TEST_F(ApplicationPlaybackTest, AFailedOpenWithNothingQueuedReportsStopped)
{
  CBusListener bus;
  m_onCreate = [](CScriptedPlayer& player) { player.openResult = false; };
  EXPECT_EQ(0, App().PlayFile(CFileItem("/media/missing.mkv", false)));
  EXPECT_EQ(1, Queued(GuiMsgPlaybackStopped));
  ASSERT_EQ(1u, bus.seen.size());
  EXPECT_EQ("OnStop", bus.seen[0].message);
  // The default passed is the opposite of what is expected, so an announcement without an "end"
  // value fails the check. The speed checks further down use -1 for the same reason.
  EXPECT_FALSE(bus.seen[0].data["end"].asBoolean(true));
}

TEST_F(ApplicationPlaybackTest, PlayerReportsReachTheBusWithTheItem)
{
  ASSERT_EQ(1, App().PlayFile(CFileItem("/media/film.mkv", false)));
  // Created after PlayFile, so the list begins with the pause and its indexes match the expected
  // names.
  CBusListener bus;
  IPlayerCallback& callback = m_player->Callback();
  callback.OnPlayBackPaused();
  callback.OnPlayBackResumed();
  callback.OnPlayBackSpeedChanged(4);
  // 3723456 ms is 3600000 + 120000 + 3000 + 456, announced as 1 h, 2 min, 3 s and 456 ms. The
  // offset of -10000 ms is split the same way and keeps its sign: -10 in the seconds, 0 elsewhere.
  callback.OnPlayBackSeek(3723456, -10000);
  // An end and a stop are both announced as "OnStop". The "end" value tells them apart: true for
  // the first, false for the second.
  callback.OnPlayBackEnded();
  callback.OnPlayBackStopped();

  const std::vector<std::string> expected = {"OnPause", "OnPlay", "OnSpeedChanged",
                                             "OnSeek",  "OnStop", "OnStop"};
  ASSERT_EQ(expected.size(), bus.seen.size());
  for (size_t i = 0; i < expected.size(); ++i)
  {
    EXPECT_EQ(expected[i], bus.seen[i].message);
    EXPECT_EQ("/media/film.mkv", bus.seen[i].data["item"]["file"].asString());
  }
  EXPECT_EQ(0, bus.seen[0].data["player"]["speed"].asInteger(-1));
  EXPECT_EQ(1, bus.seen[1].data["player"]["speed"].asInteger(-1));
  EXPECT_EQ(4, bus.seen[2].data["player"]["speed"].asInteger(-1));
  const CVariant& time = bus.seen[3].data["player"]["time"];
  const CVariant& offset = bus.seen[3].data["player"]["seekoffset"];
  EXPECT_EQ((std::vector<int64_t>{1, 2, 3, 456}),
            (std::vector<int64_t>{time["hours"].asInteger(), time["minutes"].asInteger(),
                                  time["seconds"].asInteger(), time["milliseconds"].asInteger()}));
  EXPECT_EQ(
      (std::vector<int64_t>{0, 0, -10, 0}),
      (std::vector<int64_t>{offset["hours"].asInteger(), offset["minutes"].asInteger(),
                            offset["seconds"].asInteger(), offset["milliseconds"].asInteger()}));
  EXPECT_TRUE(bus.seen[4].data["end"].asBoolean(false));
  EXPECT_FALSE(bus.seen[5].data["end"].asBoolean(true));
}

TEST_F(ApplicationPlaybackTest, AStackPlaysAsOneItem)
{
  ASSERT_TRUE(testsupport::HaveTool("ffmpeg"));
  struct Case
  {
    int parts;
    int seconds;
    int startSeconds; // the stack item's start offset / 75
    int openedPart;
    double openedAt;
    int64_t partTimeMs;
    double time;
    double total;
    double seekWithin; // a seek in the same part ...
    int64_t seekWithinMs; // ... seeks the player
    double seekOther; // a seek into another part ...
    int otherPart; // ... opens that part at its offset
    int otherOffset;
  };
  // In the second case the stack starts at 700 s, which is 100 s into part 1, as that part begins
  // at 600. A seek to 650 stays in the part and goes to 50 s, or 50000 ms; one to 1300 lies in
  // part 2, which begins at 1200, so it opens at 100 s, or 7500 in 1/75 s.
  const Case cases[] = {
      {2, 60, 0, 0, 0.0, 10000, 10.0, 120.0, 30.0, 30000, 100.0, 1, 40 * 75},
      {3, 600, 700, 1, 100.0, 100000, 700.0, 1800.0, 650.0, 50000, 1300.0, 2, 100 * 75},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.seconds);
    CFileItem stack = Stack(c.parts, c.seconds);
    stack.m_startOffset = c.startSeconds * 75;
    ASSERT_EQ(1, App().PlayFile(stack));
    EXPECT_EQ(c.openedPart, App().CurrentStackPosition());
    ASSERT_EQ(1u, m_player->opened.size());
    EXPECT_EQ(Part(stack, c.openedPart), m_player->opened[0]);
    EXPECT_DOUBLE_EQ(c.openedAt, m_player->lastOptions.starttime);
    // The player has a part open, but the item the application shows remains the stack.
    EXPECT_EQ(stack.GetPath(), App().CurrentFileItem().GetPath());

    m_player->timeMs = c.partTimeMs;
    // The stack's time is the start of the playing part plus the player's own time: 600 + 100 =
    // 700 in the second case.
    EXPECT_DOUBLE_EQ(c.time, App().GetTime());
    EXPECT_DOUBLE_EQ(c.total, App().GetTotalTime());
    // The seek handler and the seek bar see the whole stack.
    EXPECT_DOUBLE_EQ(c.total, GetServices<SeekHandlerServices>()->getTotalTime());
    EXPECT_DOUBLE_EQ(c.time, GetServices<PlayerOsdServices>()->getTime());
    App().SeekTime(c.seekWithin);
    EXPECT_EQ(c.seekWithinMs, m_player->seekTo);

    CMediaPlayRecorder recorder;
    CAppMessenger::Get().RegisterReceiver(&recorder);
    App().SeekTime(c.seekOther);
    CAppMessenger::Get().ProcessMessages();
    CAppMessenger::Get().Cleanup();
    ASSERT_EQ(1u, recorder.played.size());
    EXPECT_EQ(Part(stack, c.otherPart), recorder.played[0].GetPath());
    EXPECT_EQ(c.otherOffset, recorder.played[0].m_startOffset);
    EXPECT_EQ(c.otherPart, App().CurrentStackPosition());
    m_player->timeMs = 10000;
    // The position already names the new part, so its start counts: 2 * 600 + 10 = 1210 for the
    // second case.
    EXPECT_DOUBLE_EQ(c.otherPart * c.seconds + 10.0, App().GetTime());
    App().GetAppPlayer().ClosePlayer();
  }
}

TEST_F(ApplicationPlaybackTest, TheEndOfAPartContinuesWithTheNextAndKeepsTheStack)
{
  ASSERT_TRUE(testsupport::HaveTool("ffmpeg"));
  const CFileItem stack = Stack(2, 60);
  ASSERT_EQ(1, App().PlayFile(stack));
  ASSERT_EQ(0, App().CurrentStackPosition());
  // Sent by hand in place of the report from a player that has reached the end of the first part.
  CGUIMessage ended(GuiMsgPlaybackEnded, 0, 0);
  EXPECT_TRUE(App().OnMessage(ended));
  EXPECT_EQ(1, App().CurrentStackPosition());
  EXPECT_EQ(stack.GetPath(), App().CurrentFileItem().GetPath());
  EXPECT_EQ(2, App().CurrentStack().Size());
  EXPECT_EQ(Part(stack, 1), App().CurrentPartItem().GetPath());
  // Checks the last path opened, which holds whether or not the second part was given a new
  // player.
  EXPECT_EQ(Part(stack, 1), m_player->opened.back());
}

TEST_F(ApplicationPlaybackTest, TheDemuxPlayersStepPastAPartMovesThroughTheStack)
{
  ASSERT_TRUE(testsupport::HaveTool("ffmpeg"));
  const auto seekStack = [](double offset) {
    return GetServices<DVDPlayerServices>()->seekStack(offset);
  };
  ASSERT_EQ(1, App().PlayFile(CFileItem("/media/film.mkv", false)));
  // A single file is no stack: the step is refused and left to the player itself.
  EXPECT_FALSE(seekStack(30.0));
  App().GetAppPlayer().ClosePlayer();

  struct Case
  {
    int fromPart;
    int64_t partTimeMs;
    double offset;
    int toPart; // -1: the playing part seeks itself
    int64_t expected; // the new part's start offset, or the player's seek in ms
  };
  // Each step is added to the stack's time. 50 + 30 = 80 s is 20 s into part 1; 60 + 10 - 30 = 40
  // s lies in part 0; 10 - 30 would fall before the start, so it is held at 0 and the playing part
  // seeks there itself.
  const Case cases[] = {
      {0, 50000, 30.0, 1, 20 * 75},
      {1, 10000, -30.0, 0, 40 * 75},
      {0, 10000, -30.0, -1, 0},
  };
  const CFileItem stack = Stack(2, 60);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.offset);
    SeekFromAPart(
        stack, c.fromPart, c.partTimeMs, [&] { return seekStack(c.offset); }, c.toPart, c.expected);
  }
}

// Right and Left near a part's edge: the seek handler's step lands where
// the stack's time says, in the next or the previous part.
TEST_F(ApplicationPlaybackTest, StepKeysNearAPartsEdgeMoveThroughTheStack)
{
  ASSERT_TRUE(testsupport::HaveTool("ffmpeg"));
  // Each key seeks at once, 10 s the first step either way.
  ASSERT_TRUE(CSettings::Get().SetInt("videoplayer.seekdelay", 0));
  CSeekHandler& handler = CSeekHandler::GetInstance();
  // Called after the setting is changed so that the handler works with the new delay. With a
  // delay, the seek would not have happened yet when the helper looks for it.
  handler.Configure();

  struct Case
  {
    const char* name;
    int fromPart;
    int64_t partTimeMs;
    int action;
    int toPart; // -1: the playing part seeks itself
    int64_t expected; // the new part's start offset, or the player's seek in ms
  };
  // With steps of 10 s: 55 + 10 = 65 is 5 s into part 1; 60 + 5 - 10 = 55 is in part 0; 60 + 20 +
  // 10 = 90 stays in part 1 and becomes 30000 ms for the player; 5 - 10 is held at 0.
  const Case cases[] = {
      {"right at the end of the first part", 0, 55000, ActionStepForward, 1, 5 * 75},
      {"left at the start of the second part", 1, 5000, ActionStepBack, 0, 55 * 75},
      {"right within a part", 1, 20000, ActionStepForward, -1, 30000},
      {"left at the start of the stack", 0, 5000, ActionStepBack, -1, 0},
  };
  const CFileItem stack = Stack(2, 60);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SeekFromAPart(
        stack, c.fromPart, c.partTimeMs, [&] { return handler.OnAction(CAction(c.action)); },
        c.toPart, c.expected);
  }
}

TEST_F(ApplicationPlaybackTest, AStackWithAnUnreadablePartDoesNotPlay)
{
  std::string path;
  // The two files are never made, so their lengths cannot be read and the stack's times cannot be
  // worked out. PlayFile has to give up before it creates a player and leave no half-built stack
  // behind.
  ASSERT_TRUE(XFILE::CStackDirectory::ConstructStackPath(
      {s_media->Folder() + "gone-cd1.mkv", s_media->Folder() + "gone-cd2.mkv"}, path));
  EXPECT_EQ(0, App().PlayFile(CFileItem(path, false)));
  EXPECT_TRUE(App().CurrentStack().IsEmpty());
  EXPECT_EQ(nullptr, m_player);
}

TEST_F(ApplicationPlaybackTest, ResumePointFollowsTheEndAndStartRules)
{
  struct Case
  {
    double total;
    double time;
    double expected;
  };
  // A 100-minute film with "ignorepercentatend" 8 and "ignoresecondsatstart" 180.
  const Case cases[] = {
      {6000, 5700, -1.0},
      {6000, 1200, 1200},
      {6000, 100, 0.0},
      {6000, 180, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(c.expected, CApplication::BookmarkTimeFor(c.total, c.time, 8.0f, 180))
        << c.time;
  // A percentage of 0 switches the end rule off, so the same 5700 s is now a resume point.
  EXPECT_DOUBLE_EQ(5700, CApplication::BookmarkTimeFor(6000, 5700, 0.0f, 180));
}

TEST_F(ApplicationPlaybackTest, DelayPercentsAndRewindHalvings)
{
  // The first argument is the limit in both directions, so -10 to 10 maps to 0 to 100 and no delay
  // is the middle.
  EXPECT_EQ(0, CApplication::DelayPercent(10.0f, -10.0f));
  EXPECT_EQ(50, CApplication::DelayPercent(10.0f, 0.0f));
  EXPECT_EQ(100, CApplication::DelayPercent(10.0f, 10.0f));

  struct Case
  {
    int speed;
    int halvings;
  };
  // Speeds that are not powers of two, and those that do not rewind, end.
  const Case cases[] = {{-2, 1}, {-4, 2}, {-32, 5}, {-3, 1}, {-1, 0}, {0, 0}, {1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.halvings, CApplication::RewindHalvings(c.speed)) << c.speed;
}

TEST_F(ApplicationPlaybackTest, RewindingEndsAtTheStartAtNormalSpeed)
{
  ASSERT_EQ(1, App().PlayFile(CFileItem("/media/film.mkv", false)));
  App().GetAppPlayer().SetPlaySpeed(-8, false);
  // At 5 s the rewind goes on at -8. At 2.9 s it is close enough to the start to be ended: the
  // speed returns to 1 and the player is sent to 0.
  m_player->timeMs = 5000;
  App().CheckRewindToStart();
  EXPECT_EQ(-8, App().GetAppPlayer().m_playSpeed.load());
  m_player->timeMs = 2900;
  App().CheckRewindToStart();
  EXPECT_EQ(1, App().GetAppPlayer().m_playSpeed.load());
  EXPECT_EQ(0, m_player->seekTo);
}

TEST_F(ApplicationPlaybackTest, TheProgressOfAVideoIsTrackedOnTheSlowPass)
{
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  const float percentAtEnd = advanced.videoIgnorePercentAtEnd;
  const int secondsAtStart = advanced.videoIgnoreSecondsAtStart;
  const float playCount = advanced.videoPlayCountMinimumPercent;
  advanced.videoIgnorePercentAtEnd = 8.0f;
  advanced.videoIgnoreSecondsAtStart = 180;
  advanced.videoPlayCountMinimumPercent = 90.0f;
  ASSERT_EQ(1, App().PlayFile(CFileItem("/media/film.mkv", false)));
  // A 6000-second film. At 1200 s (20 percent) the position is a resume point and the film is not
  // played; at 5700 s (95 percent) it is past both the ignored end and the 90 percent limit, so
  // the bookmark is -1 and the film counts as played.
  m_player->totalMs = 6000000;
  m_player->timeMs = 1200000;
  App().UpdateFileState();
  EXPECT_DOUBLE_EQ(1200.0, App().ProgressBookmarkTime());
  EXPECT_FALSE(App().ProgressPlayed());
  m_player->timeMs = 5700000;
  App().UpdateFileState();
  EXPECT_DOUBLE_EQ(-1.0, App().ProgressBookmarkTime());
  EXPECT_TRUE(App().ProgressPlayed());
  // This fixture does not save the advanced settings, so the test has to put them back itself.
  advanced.videoIgnorePercentAtEnd = percentAtEnd;
  advanced.videoIgnoreSecondsAtStart = secondsAtStart;
  advanced.videoPlayCountMinimumPercent = playCount;
}

} // namespace

namespace
{

// A stub only names a disc: with no drive to play it from, or no disc in it,
// nothing plays and the playlist player must not take it for playing.
TEST_F(ApplicationPlaybackTest, ADiscStubWithoutADiscDoesNotPlay)
{
  // The outcome depends on the machine having no drive, so this is checked first and the test
  // fails early where there is one.
  ASSERT_FALSE(CMediaManager::GetInstance().HasOpticalDrive());
  std::vector<int> dialogs;
  m_application.Update([&dialogs](ApplicationServices& table) {
    table.showOkDialog = [&dialogs](int heading, int text) {
      // Both ids go into one list, so the comparison also shows that exactly one dialog was
      // opened.
      dialogs.insert(dialogs.end(), {heading, text});
      return true;
    };
  });
  // A reference to the global setting: the assignment below changes it for the whole application
  // until the saved value is put back at the end.
  std::string& stubs = CAdvancedSettings::GetInstance().discStubExtensions;
  const std::string saved = stubs;
  stubs = ".disc";
  EXPECT_EQ(0, App().PlayFile(CFileItem("/media/film.disc", false)));
  EXPECT_EQ((std::vector<int>{435, 436}), dialogs);
  EXPECT_EQ(nullptr, m_player);
  stubs = saved;
}

} // namespace

namespace
{

// Start offset -1 resumes where the library says, with the player's state,
// and the file's settings are current before the player opens it.
TEST_F(ApplicationPlaybackTest, AResumeStartsAtTheStoredPointWithThePlayersState)
{
  // Shared by the settings lookup and the player's open, so that the list shows which of them came
  // first.
  std::vector<std::string> calls;
  m_application.Update([&calls](ApplicationServices& table) {
    table.loadVideoSettings = [&calls](const CFileItem& item) {
      calls.push_back("settings " + item.GetPath());
      return true;
    };
    table.getResumeBookmark = [](const std::string& path, double& seconds, std::string& state) {
      // Answers for the film's own path alone, which also checks that the application asks with
      // that path.
      if (path != "/media/film.mkv")
        return false;
      seconds = 1234.5;
      state = "<state/>";
      return true;
    };
  });
  m_onCreate = [&calls](CScriptedPlayer& player) {
    player.onOpen = [&calls](IPlayerCallback&) { calls.push_back("open"); };
  };
  CFileItem item("/media/film.mkv", false);
  item.m_startOffset = -1;
  ASSERT_EQ(1, App().PlayFile(item));
  EXPECT_EQ((std::vector<std::string>{"settings /media/film.mkv", "open"}), calls);
  EXPECT_DOUBLE_EQ(1234.5, m_player->lastOptions.starttime);
  EXPECT_EQ("<state/>", m_player->lastOptions.state);
}

} // namespace

namespace
{

// Gapless queueing only within one kind of media; a stop forgets the item
// and the player.
TEST_F(ApplicationPlaybackTest, TheQueueNextAndStopMessagesOnTheMainThread)
{
  PLAYLIST::CPlayListPlayer& queue = PLAYLIST::CPlayListPlayer::GetInstance();
  queue.ClearPlaylist(PLAYLIST::PlaylistVideo);
  // Video, audio, video: from the first entry the next one is of another kind, from the second it
  // is of the same kind as the film that plays.
  for (const char* path : {"/media/one.mkv", "/media/two.mp3", "/media/three.mkv"})
    queue.Add(PLAYLIST::PlaylistVideo, std::make_shared<CFileItem>(path, false));
  queue.SetCurrentPlaylist(PLAYLIST::PlaylistVideo);
  queue.SetCurrentSong(0);
  ASSERT_EQ(1, App().PlayFile(CFileItem("/media/one.mkv", false)));
  m_player->playing = true;

  CGUIMessage next(GuiMsgQueueNextItem, 0, 0);
  EXPECT_TRUE(App().OnMessage(next));
  EXPECT_EQ(1, m_player->nothingToQueue) << "an audio entry after a video";
  // Moves the playlist on while one.mkv is still the file that plays, so the next entry is
  // three.mkv and can be queued behind it.
  queue.SetCurrentSong(1);
  EXPECT_TRUE(App().OnMessage(next));
  EXPECT_EQ((std::vector<std::string>{"/media/three.mkv"}), m_player->queued);

  // Set away from normal, so that the 1 found after the stop shows that the stop resets the speed.
  App().GetAppPlayer().m_playSpeed = 4;
  CGUIMessage stopped(GuiMsgPlaybackStopped, 0, 0);
  EXPECT_TRUE(App().OnMessage(stopped));
  EXPECT_TRUE(App().CurrentFileItem().GetPath().empty());
  EXPECT_FALSE(App().GetAppPlayer().HasPlayer());
  EXPECT_EQ(1, App().GetAppPlayer().m_playSpeed.load());

  // The playlist player is a singleton, so the entries and the chosen playlist are cleared for the
  // tests that follow.
  queue.ClearPlaylist(PLAYLIST::PlaylistVideo);
  queue.SetCurrentPlaylist(PLAYLIST::PlaylistNone);
}

} // namespace

namespace
{

// A playlist file given without a playlist id plays its first entry; an
// empty one is handed on as the file itself, which is no media.
TEST_F(ApplicationPlaybackTest, APlaylistWithoutAnIdPlaysItsFirstEntry)
{
  struct Case
  {
    const char* text;
    bool plays;
  };
  const std::string list = s_media->Folder() + "list.m3u";
  const Case cases[] = {
      {"#EXTM3U\n/media/first.mkv\n/media/second.mkv\n", true},
      {"#EXTM3U\n", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    testsupport::CLogCapture log;
    {
      // The block closes the file before PlayMedia reads it, and truncating it removes the entries
      // of the case before.
      std::ofstream out(list, std::ios::trunc);
      out << c.text;
    }
    EXPECT_EQ(c.plays, App().PlayMedia(CFileItem(list, false), -1));
    if (c.plays)
    {
      ASSERT_NE(nullptr, m_player);
      // The list has two entries and the first alone may be opened. The log line further down is
      // expected in both cases, as it is written before the contents matter.
      EXPECT_EQ((std::vector<std::string>{"/media/first.mkv"}), m_player->opened);
    }
    else
      EXPECT_EQ(nullptr, m_player);
    EXPECT_TRUE(log.Has("CApplication::PlayMedia called to play a playlist " + list +
                        " but no idea which playlist to use, playing first item"))
        << log.Text();
    App().GetAppPlayer().ClosePlayer();
    // Forgets the player of this case; otherwise the check for no player in the next one would
    // find the old one.
    m_player = nullptr;
  }
}

} // namespace
