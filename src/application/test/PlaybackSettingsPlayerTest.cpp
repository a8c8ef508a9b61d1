// The audio and subtitle settings over a real player, reached through the
// program's own wiring: an ffmpeg-made file with a named English track, a
// track in a language nobody knows and two subtitle streams.
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ServiceWiring.h"
#include "core/LocalizedStringServices.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "items/FileItem.h"
#include "player/selection/PlayerCoreFactory.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/TwoToneFilm.h"
#include "video/windows/GUIDialogAudioSubtitleSettings.h"
#include "video/windows/PlaybackSettingsServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Each test gets its own settings, film and player; only the wiring done in SetUpTestSuite is
// shared. Playback runs through the application singleton, so TearDown has to stop it before the
// next test begins.
class PlaybackSettingsPlayerTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
    CFFmpegRegistration::Register();
  }

  void SetUp() override
  {
    // The skip returns before the base SetUp has run. gtest then leaves out the test body but
    // still calls TearDown.
    if (!testsupport::HaveTool("ffmpeg"))
      GTEST_SKIP() << "ffmpeg is needed";
    LoadedSettingsTest::SetUp();
    CAdvancedSettings::GetInstance().Initialize();
    // The link has to exist before OnSettingsLoaded is called below, so that the factory can find
    // its rules under the test's own folder. This overload of create_symlink throws if the
    // target's parent folder is missing or the link is already there.
    std::filesystem::create_symlink(std::filesystem::path(PEMTAR_DATA_DIR) /
                                        "playercorefactory.xml",
                                    Path("vrin/system/playercorefactory.xml"));
    CPlayerCoreFactory::GetInstance().OnSettingsLoaded();
    ASSERT_TRUE(m_media.IsValid());
    // The temporary stream closes at the end of this statement, so the subtitle text is on disk
    // before ffmpeg reads it. Its one cue runs from 0.2 to 9 seconds.
    std::ofstream(m_media.Path("subs.srt")) << "1\n00:00:00,200 --> 00:00:09,000\nhello\n";
    m_file = m_media.Path("film.mkv");
    std::vector<std::string> command = testsupport::TwoToneFilmCommand(m_media.Path("subs.srt"),
                                                                       "10");
    // ffmpeg applies options to the output named after them, so m_file stays last. Stream numbers
    // count from 0 within each kind: s:a:1 is the second audio track. Its code qqx lies in the
    // range ISO 639-2 reserves for local use, so it has no language name.
    command.insert(command.end(), {"-c:v", "mpeg4", "-c:a", "ac3", "-c:s", "srt", "-metadata:s:a:0",
                                   "language=eng", "-metadata:s:a:0", "title=Commentary",
                                   "-metadata:s:a:1", "language=qqx", "-metadata:s:s:0",
                                   "language=eng", "-metadata:s:s:1", "language=fre", m_file});
    ASSERT_EQ(0, testsupport::RunTool(command));
  }

  void TearDown() override
  {
    // The player goes first, while the settings and the film it may still be reading exist;
    // m_media is destroyed only after TearDown.
    CApplication::GetInstance().GetAppPlayer().ClosePlayer();
    LoadedSettingsTest::TearDown();
  }

  testsupport::CTempFolder m_media{"pemtar-playbacksettings"};
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("#")};
  std::string m_file;
};

TEST_F(PlaybackSettingsPlayerTest, StreamsAndChangesGoThroughThePlayerWrapper)
{
  CApplication& app = CApplication::GetInstance();
  testsupport::CLogCapture log;
  ASSERT_EQ(1, app.PlayFile(CFileItem(m_file, false))) << log.Text();
  const auto settings = GetServices<PlaybackSettingsServices>();
  // PlayFile can return before the streams are known, so the test waits for the player and both
  // counts together. Asking for the lists sooner could find them short.
  ASSERT_TRUE(testsupport::Eventually([&] {
    return settings->hasPlayer() && settings->getAudioStreamCount() == 2 &&
           settings->getSubtitleCount() == 2;
  }));

  // The demux player offers every audio and subtitle feature, so the dialog
  // shows the stream lists, the delays and the subtitle browser.
  EXPECT_EQ(std::vector<int>{0}, settings->getAudioCapabilities());
  EXPECT_EQ(std::vector<int>{0}, settings->getSubtitleCapabilities());

  // The player adds the codec to a stream's name.
  IntegerSettingOptions audio;
  int current = 0;
  // The filler is called directly, without a setting or user data. It writes label and value pairs
  // into the list, and the checks look only at the start and end of a label because the codec text
  // sits between them.
  CGUIDialogAudioSubtitleSettings::AudioStreamsOptionFiller(nullptr, audio, current, nullptr);
  ASSERT_EQ(2u, audio.size());
  EXPECT_EQ(0u, audio[0].first.find("English - Commentary")) << audio[0].first;
  EXPECT_TRUE(audio[0].first.ends_with(" (1/2)")) << audio[0].first;
  EXPECT_EQ(0u, audio[1].first.find("#13205")) << audio[1].first;
  EXPECT_TRUE(audio[1].first.ends_with(" (2/2)")) << audio[1].first;

  IntegerSettingOptions subtitles;
  CGUIDialogAudioSubtitleSettings::SubtitleStreamsOptionFiller(nullptr, subtitles, current,
                                                               nullptr);
  ASSERT_EQ(2u, subtitles.size());
  EXPECT_EQ(0u, subtitles[0].first.find("English")) << subtitles[0].first;
  EXPECT_TRUE(subtitles[1].first.ends_with(" (2/2)")) << subtitles[1].first;

  // A switch reaches the player.
  settings->setAudioStream(1);
  // Indexes count from 0 while labels count from 1, so stream 1 is the one marked (2/2). The
  // change is polled for, since it need not be visible as soon as the setter returns.
  EXPECT_TRUE(testsupport::Eventually([&] { return settings->getAudioStream() == 1; }));
}

} // namespace
