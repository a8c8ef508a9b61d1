// The teletext decoder the full-screen wiring hands the teletext dialog
// reads the playing player's page cache.
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/test/AppPlaybackServices.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "player/videoplayer/DVDTeletextData.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedPlayer.h"
#include "testsupport/TempFolder.h"
#include "video/windows/ITeletextDecoder.h"
#include "video/windows/VideoWindowsServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace
{

// A scripted player that owns real teletext data lets the test check which cache a decoder from
// the wired VideoWindowsServices ends up with. The application obtains this player through the
// factory that SetUp hands to CAppPlaybackServices. The test makes one decoder with nothing
// playing and another after PlayFile, and tells them apart by a log line about the absent cache.
// TearDown stops playback again, as the application is a singleton.
class CTeletextPlayer : public testsupport::CScriptedPlayer
{
public:
  using CScriptedPlayer::CScriptedPlayer;
  TeletextCache* GetTeletextCache() override { return teletext.GetTeletextCache(); }
  void LoadPage(int page, int subPage, unsigned char* buffer) override
  {
    teletext.LoadPage(page, subPage, buffer);
  }
  CDVDTeletextData teletext;
};

class TeletextWiringTest : public testsupport::LoadedSettingsTest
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
    // Called when the application needs a player, so none exists while the first decoder is tried.
    m_playback.Start([this](IPlayerCallback& callback) {
      m_player = std::make_shared<CTeletextPlayer>(callback);
      return m_player;
    });
  }

  void TearDown() override
  {
    CGUIMessage stopped(GuiMsgPlaybackStopped, 0, 0);
    App().OnMessage(stopped);
    App().GetAppPlayer().ClosePlayer();
    apptest::CAppPlaybackServices::ForgetPlaybackMessages();
    LoadedSettingsTest::TearDown();
  }

  static CApplication& App() { return CApplication::GetInstance(); }

  testsupport::CTempFolder m_folder{"pemtar-teletext-wiring"};
  apptest::CAppPlaybackServices m_playback;
  std::shared_ptr<CTeletextPlayer> m_player;
};

} // namespace

TEST_F(TeletextWiringTest, DecoderReadsThePlayingPlayersCache)
{
  // The capture starts before the first InitDecoder because the count further down spans both
  // attempts.
  testsupport::CLogCapture log;
  const auto video = GetServices<VideoWindowsServices>();
  // With nothing playing a decoder is still created; only its InitDecoder fails.
  std::unique_ptr<ITeletextDecoder> idle = video->createTeletextDecoder();
  ASSERT_NE(idle, nullptr);
  EXPECT_FALSE(idle->InitDecoder());
  EXPECT_TRUE(log.Has("CTeletextDecoder::InitDecoder: called without teletext cache"));

  ASSERT_EQ(1, App().PlayFile(CFileItem(m_folder.Folder() + "news.ts", false)));
  std::unique_ptr<ITeletextDecoder> decoder = video->createTeletextDecoder();
  ASSERT_NE(decoder, nullptr);
  // The result is kept but not asserted, since the start also depends on the font. The log decides
  // instead: a count still at 1 means that the second attempt added no such line and so found a
  // cache.
  const bool started = decoder->InitDecoder();
  // Past the cache the decoder asks for the shipped font by its real path.
  EXPECT_EQ(log.Count("called without teletext cache"), 1u);
  EXPECT_TRUE(log.Has("media/Fonts/teletext.ttf"));
  // Only a decoder that started is ended.
  if (started)
    decoder->EndDecoder();
}
