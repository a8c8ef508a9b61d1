/*
 * Runs player commands as text through CBuiltins and checks what arrives at a scripted player, or
 * what the GUI's info labels then say. A play command travels through the application to a
 * replaced player factory, which leaves the new player in m_player for the test to inspect. The
 * application, messenger, window manager and info manager are singletons shared by all the tests,
 * so the fixture clears playback and queued messages after each one. The service tables are
 * replaced only for the life of one fixture.
 */
#include "application/PlayerBuiltins.h"
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "commands/Builtins.h"
#include "commands/CallerRule.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedPlayer.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace MIVO::MESSAGING;

namespace
{

// Records a percentage seek without moving the playing time, and reports fixed chapters. The
// initial -1 lies outside 0 to 100, so it shows that no percentage seek has arrived.
class CSeekingPlayer : public testsupport::CScriptedPlayer
{
public:
  using testsupport::CScriptedPlayer::CScriptedPlayer;
  void SeekPercentage(float value) override { percent = value; }
  int GetChapterCount() override { return 4; }
  int GetChapter() override { return 2; }
  float percent = -1.0f;
};

// m_player stays null until a command makes the application create a player, so a null pointer
// also proves that nothing was started.
class PlayerBuiltinsTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
    CPlayerBuiltins::Register();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    const std::thread::id main = std::this_thread::get_id();
    // The id is taken here, on the test's thread, and captured by value. Code that asks whether it
    // is on the application thread is told yes on this thread and no on any other.
    m_messenger.Update([main](MessengerServices& table) {
      table.isApplicationThread = [main] { return std::this_thread::get_id() == main; };
    });
    m_players.Update([this](ApplicationPlayerServices& table) {
      // The requested core number is ignored, so every play ends up with this player. The fixture
      // shares ownership and can still read the recorded values after the application has let go
      // of it.
      table.createPlayer = [this](int, IPlayerCallback& callback) {
        m_player = std::make_shared<CSeekingPlayer>(callback);
        // Times are in milliseconds: 600,000 is 10:00 and 90,000 is 01:30, which leaves 510,000,
        // or 08:30, remaining.
        m_player->totalMs = 600'000;
        m_player->timeMs = 90'000;
        m_player->video = true;
        return m_player;
      };
    });
  }

  void TearDown() override
  {
    // Closing comes before the clean-up below, so that messages left by the closing player are
    // swept away too.
    App().GetAppPlayer().ClosePlayer();
    // The final 0 ends the list, as the array is passed without a length. A message left in the
    // queue could otherwise reach the application during a later test.
    const int ids[] = {GuiMsgPlaybackStarted, GuiMsgPlaybackEnded, GuiMsgPlaybackStopped,
                       GuiMsgQueueNextItem, 0};
    CGUIWindowManager::GetInstance().RemoveThreadMessageByMessageIds(ids);
    CAppMessenger::Get().Cleanup();
    // The application is registered again after Cleanup, so that the next test's messages have a
    // receiver.
    CAppMessenger::Get().RegisterReceiver(&App());
    LoadedSettingsTest::TearDown();
  }

  static CApplication& App() { return CApplication::GetInstance(); }

  static std::string Label(const std::string& name)
  {
    CGUIInfoManager& info = CGUIInfoManager::GetInstance();
    // Without the reset, a label read earlier in the same test could come back from the cache
    // after the player's state has changed, such as a title after Stop.
    info.ResetCache();
    return info.GetLabel(info.TranslateString(name));
  }

  // Both scoped tables start as copies of the wired ones, so entries that SetUp leaves alone keep
  // the program's own functions. Get() is dereferenced while the fixture is constructed, which is
  // why the wiring has to happen in SetUpTestSuite.
  testsupport::CScopedServices<MessengerServices> m_messenger{
      MessengerServices(*CServiceStore<MessengerServices>::Get())};
  testsupport::CScopedServices<ApplicationPlayerServices> m_players{
      ApplicationPlayerServices(*CServiceStore<ApplicationPlayerServices>::Get())};
  std::shared_ptr<CSeekingPlayer> m_player;
};

TEST_F(PlayerBuiltinsTest, NothingPlayingIgnoresControlsAndTheInfosStayEmpty)
{
  CBuiltins& builtins = CBuiltins::GetInstance();
  // With no player the controls still return 0: they are accepted and do nothing, unlike malformed
  // parameters, which give -1.
  EXPECT_EQ(0, builtins.Execute("PlayerControl(SeekPercentage(50))"));
  EXPECT_EQ(0, builtins.Execute("Seek(30)"));
  EXPECT_EQ(nullptr, m_player);
  EXPECT_EQ("", Label("Player.Time"));
  EXPECT_EQ("", Label("VideoPlayer.Duration"));
  EXPECT_FALSE(CGUIInfoManager::GetInstance().EvaluateBool("player.hasmedia"));
}

// A song played by its path shows what its tags say: the title and artist
// metaflac wrote, read when it becomes the playing item.
TEST_F(PlayerBuiltinsTest, APlayedSongShowsItsTaggedTitleAndArtist)
{
  const testsupport::CTempFolder folder("pemtar-song");
  const std::string song = folder.Path("tagged.flac");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=duration=1", "-c:a", "flac", "-y", song}));
  // The scripted player decodes nothing; the real file is needed only so that its tags can be
  // read.
  ASSERT_EQ(0, testsupport::RunTool({"metaflac", "--set-tag=TITLE=Tagged Song",
                                     "--set-tag=ARTIST=Some Band", "--set-tag=ALBUM=First", song}));
  // The running program's info manager exists before anything plays.
  CGUIInfoManager::GetInstance();
  CBuiltins& builtins = CBuiltins::GetInstance();
  EXPECT_EQ(0, builtins.Execute("PlayMedia(\"" + song + "\")"));
  ASSERT_NE(nullptr, m_player);
  // What the main loop does with the message of a player whose sound
  // started: the playing item becomes the GUI's current item.
  CGUIMessage started(GuiMsgPlaybackStarted, 0, 0);
  App().OnMessage(started);
  EXPECT_EQ("Tagged Song", Label("MusicPlayer.Title"));
  EXPECT_EQ("Some Band", Label("MusicPlayer.Artist"));
  EXPECT_EQ("First", Label("MusicPlayer.Album"));

  EXPECT_EQ(0, builtins.Execute("PlayerControl(Stop)"));
  EXPECT_EQ("", Label("MusicPlayer.Title"));
}

TEST_F(PlayerBuiltinsTest, PlayMediaPlaysAndTheControlsSteerThePlayer)
{
  CBuiltins& builtins = CBuiltins::GetInstance();
  // The quotes keep the path with its space as one parameter and are gone by the time the player
  // opens it. The file need not exist, because the scripted player only notes the path.
  EXPECT_EQ(0, builtins.Execute("PlayMedia(\"/media/Some Film.mkv\")"));
  ASSERT_NE(nullptr, m_player);
  EXPECT_EQ(std::vector<std::string>{"/media/Some Film.mkv"}, m_player->opened);

  // What the OSD and the full-screen window show, through the program's
  // wiring.
  EXPECT_EQ("Some Film.mkv", Label("Player.Title"));
  EXPECT_EQ("01:30", Label("Player.Time"));
  EXPECT_EQ("10:00", Label("VideoPlayer.Duration"));
  EXPECT_EQ("08:30", Label("Player.TimeRemaining"));
  EXPECT_EQ("2", Label("Player.Chapter"));
  EXPECT_TRUE(CGUIInfoManager::GetInstance().EvaluateBool("player.hasvideo + player.playing"));

  EXPECT_EQ(0, builtins.Execute("PlayerControl(SeekPercentage(42.5))"));
  EXPECT_FLOAT_EQ(42.5f, m_player->percent);
  // Command names match in any letter case, and a percentage above the range is cut to 100 rather
  // than refused.
  EXPECT_EQ(0, builtins.Execute("playercontrol(seekpercentage(250))"));
  EXPECT_FLOAT_EQ(100.0f, m_player->percent);

  // A relative seek falls back to an absolute one with this player.
  EXPECT_EQ(0, builtins.Execute("Seek(-30)"));
  // The position of 90,000 ms less 30 seconds gives 60,000.
  EXPECT_EQ(60'000, m_player->seekTo);

  // Play toggles: the first call pauses the running film and the second, in lower case, resumes
  // it.
  EXPECT_EQ(0, builtins.Execute("PlayerControl(Play)"));
  EXPECT_TRUE(m_player->paused);
  EXPECT_TRUE(CGUIInfoManager::GetInstance().EvaluateBool("player.paused + !player.playing"));
  EXPECT_EQ(0, builtins.Execute("PlayerControl(play)"));
  EXPECT_FALSE(m_player->paused);
  EXPECT_EQ(0, builtins.Execute("PlayerControl(Forward)"));
  EXPECT_EQ(2, m_player->speed);

  EXPECT_EQ(0, builtins.Execute("PlayerControl(Stop)"));
  EXPECT_FALSE(App().GetAppPlayer().IsPlaying());
}

// A library item's own videodb:// path, as older favourites hold it, plays
// the file the library knows for it.
TEST_F(PlayerBuiltinsTest, PlayMediaOfALibraryPathPlaysTheItemsFile)
{
  testsupport::CTempFolder folder{"pemtar-playmedia-library"};
  dbtest::CScopedDatabaseFolder databases{folder};
  // The scoped table starts empty: the library wires its own.
  WireVideoDatabase();
  // The manager is initialised after the library is wired and before the first Open below.
  CDatabaseManager::GetInstance().Initialize(false);
  int id = -1;
  {
    // The block ends this connection before playback looks up the path in the library.
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    CVideoInfoTag tag;
    tag.m_strTitle = "Kept Film";
    id = db.SetDetailsForMovie("/media/Kept Film.mkv", tag, {});
    db.Close();
  }
  ASSERT_GT(id, 0);
  EXPECT_EQ(0, CBuiltins::GetInstance().Execute("PlayMedia(videodb://movies/titles/" +
                                                std::to_string(id) + ")"));
  ASSERT_NE(nullptr, m_player);
  EXPECT_EQ(std::vector<std::string>{"/media/Kept Film.mkv"}, m_player->opened);
  // This runs while the scoped database folder still exists; both locals are destroyed when the
  // test returns.
  CDatabaseManager::GetInstance().Deinitialize();
}

TEST_F(PlayerBuiltinsTest, MalformedParametersAreRefused)
{
  testsupport::CLogCapture log;
  CBuiltins& builtins = CBuiltins::GetInstance();
  // A film is started first, so that the refusals below come from the parameters and not from a
  // missing player, and m_player can be read afterwards.
  ASSERT_EQ(0, builtins.Execute("PlayMedia(/media/film.mkv)"));
  // Not all of these are plain text: nan is read as a number by the standard parsers, and 1e999 is
  // too large for a double. A check for digits alone would not cover both.
  for (const char* command : {"PlayerControl(SeekPercentage(abc))", "PlayerControl(Dance)",
                              "Seek(ten)", "Seek(nan)", "PlayerControl(SeekPercentage(1e999))"})
    EXPECT_EQ(-1, builtins.Execute(command)) << command;
  // The untouched -1 shows that none of the refused seeks reached the player.
  EXPECT_FLOAT_EQ(-1.0f, m_player->percent);
  EXPECT_EQ(-1, builtins.Execute("PlayMedia"));
  EXPECT_TRUE(log.Has("PlayerControl: unknown control: Dance"));
}

// A remote steers what plays, and names only what the sources hold: here
// there are none.
TEST_F(PlayerBuiltinsTest, RemoteCallersSteerAndPlayOnlyWhatTheSourcesHold)
{
  // The test only asks MayRun and executes nothing, so no player or file is needed.
  const CCaller remote{CallerDoor::EventServer, false, "a remote"};
  CBuiltins& builtins = CBuiltins::GetInstance();
  EXPECT_TRUE(builtins.MayRun("PlayerControl(Stop)", remote));
  EXPECT_TRUE(builtins.MayRun("Seek(10)", remote));
  EXPECT_FALSE(builtins.MayRun("ShowPicture(/pictures/beach.png)", remote));
  // The same command is refused to the remote and allowed to a default CCaller on the next line,
  // so the caller decides the answer and not the path alone.
  EXPECT_FALSE(builtins.MayRun("PlayMedia(/home/user/film.mkv)", remote));
  EXPECT_TRUE(builtins.MayRun("PlayMedia(/home/user/film.mkv)", CCaller()));
}

} // namespace
