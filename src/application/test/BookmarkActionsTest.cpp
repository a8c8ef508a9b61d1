// The bookmark actions through the application's own wiring: a scripted
// player plays, the action reaches the bookmarks dialog's entry point, and
// the bookmark lands in the video library with the player's time, state and
// chapters read through the application.
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/test/AppPlaybackServices.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedPlayer.h"
#include "testsupport/TempFolder.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/windows/VideoWindowsServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

class CChapteredPlayer : public testsupport::CScriptedPlayer
{
public:
  using CScriptedPlayer::CScriptedPlayer;
  std::string GetPlayerState() override { return "<state/>"; }
  int GetChapterCount() override { return 2; }
  void GetChapterName(std::string& name, int chapter) override
  {
    name = chapter == 1 ? "" : "Finale";
  }
  // Milliseconds, as the demux player counts them.
  int64_t GetChapterPos(int chapter) override { return chapter == 1 ? 0 : 90000; }
};

class BookmarkActionsTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    ASSERT_TRUE(m_folder.IsValid());
    WireVideoDatabase();
    CDatabaseManager::GetInstance().Initialize(false);
    m_playback.Start([this](IPlayerCallback& callback) {
      m_player = std::make_shared<CChapteredPlayer>(callback);
      return m_player;
    });
  }

  void TearDown() override
  {
    CGUIMessage stopped(GuiMsgPlaybackStopped, 0, 0);
    App().OnMessage(stopped);
    App().GetAppPlayer().ClosePlayer();
    apptest::CAppPlaybackServices::ForgetPlaybackMessages();
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  static CApplication& App() { return CApplication::GetInstance(); }

  testsupport::CTempFolder m_folder{"pemtar-bookmark-actions"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  apptest::CAppPlaybackServices m_playback;
  std::shared_ptr<CChapteredPlayer> m_player;
};

TEST_F(BookmarkActionsTest, CreateBookmarkStoresThePlayingPosition)
{
  const std::string path = m_folder.Folder() + "film.mkv";
  ASSERT_EQ(1, App().PlayFile(CFileItem(path, false)));
  m_player->totalMs = 120000;
  m_player->timeMs = 40500;

  App().OnAction(CAction(ActionCreateBookmark));
  EXPECT_EQ((Rows{{"40.0", "120.0", "<state/>", "0"}}),
            dbtest::Sqlite3Rows(m_folder.Path("ZeVozora100.db"),
                                "SELECT timeInSeconds, totalTimeInSeconds, playerState, type FROM "
                                "bookmark"));
  // Without an episode tag on the item there is no episode bookmark.
  App().OnAction(CAction(ActionCreateEpisodeBookmark));
  EXPECT_EQ((Rows{{"1"}}),
            dbtest::Sqlite3Rows(m_folder.Path("ZeVozora100.db"), "SELECT count(*) FROM bookmark"));

  // The chapters the dialog lists come from the player through the wiring,
  // their starts in seconds.
  const auto video = GetServices<VideoWindowsServices>();
  EXPECT_EQ(video->getChapterCount(), 2);
  EXPECT_EQ(video->getChapterName(2), "Finale");
  EXPECT_EQ(video->getChapterPos(2), 90.0);
  EXPECT_EQ(video->getPlayerState(), "<state/>");
}

} // namespace
