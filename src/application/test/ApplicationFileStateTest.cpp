// A played file's state through the application's own stop and start: the
// resume point and settings it leaves in the video library come back at the
// next play.
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"
#include "application/ApplicationServices.h"
#include "application/SaveFileStateQueue.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/test/AppPlaybackServices.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/StreamDetails.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/MediaSettings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedPlayer.h"
#include "testsupport/TempFolder.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// The scripted player with a state text of its own, as the demux player
// hands out.
class CStatefulPlayer : public testsupport::CScriptedPlayer
{
public:
  using CScriptedPlayer::CScriptedPlayer;
  // The same text is expected in the bookmark row and in the options of the next open, so a change
  // here has to be made in the resume test's literals as well.
  std::string GetPlayerState() override { return "<state time=\"40\"/>"; }
  bool GetStreamDetails(CStreamDetails& details) override
  {
    details = Measured();
    return true;
  }
  // What it found in the file: H.264 with 5.1 English audio and a French
  // subtitle.
  static CStreamDetails Measured()
  {
    // Static, so that the resume test can build the same details again and compare them with what
    // the library hands back. The duration of 120 matches the 120000 ms the tests give the player
    // as total time.
    CStreamDetails details;
    auto video = std::make_unique<CStreamDetailVideo>();
    video->m_strCodec = "h264";
    video->m_iWidth = 1280;
    video->m_iHeight = 720;
    video->m_fAspect = 1.778f;
    video->m_iDuration = 120;
    details.AddStream(std::move(video));
    auto audio = std::make_unique<CStreamDetailAudio>();
    audio->m_strCodec = "aac";
    audio->m_iChannels = 6;
    audio->m_strLanguage = "eng";
    details.AddStream(std::move(audio));
    auto subtitle = std::make_unique<CStreamDetailSubtitle>();
    subtitle->m_strLanguage = "fre";
    details.AddStream(std::move(subtitle));
    // Comes after the last AddStream so that the choice of best streams takes the video, the audio
    // and the subtitle into account.
    details.DetermineBest();
    return details;
  }
};

// Runs the application singleton against databases in a temporary folder, with a scripted player
// in place of a real one. A test plays a path, sets the player's times by hand, lets
// UpdateFileState take them in, sends the stop message itself and waits for the save queue before
// it reads the database. The media files are never created: the player does not need them.
class ApplicationFileStateTest : public testsupport::LoadedSettingsTest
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
    WireMusicDatabase();
    // The folder redirection in m_databases is a member, so it is in place before SetUp runs, and
    // both databases are wired by now. Initialize therefore has to stay behind these steps.
    CDatabaseManager::GetInstance().Initialize(false);
    // Keeps hold of the player that the application creates during PlayFile. Tests can script it
    // through m_player once PlayFile has returned, not before.
    m_playback.Start([this](IPlayerCallback& callback) {
      m_player = std::make_shared<CStatefulPlayer>(callback);
      return m_player;
    });
    CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
    // The advanced settings are a singleton shared with other tests, so the old values are kept
    // here and put back in TearDown.
    m_secondsAtStart = advanced.videoIgnoreSecondsAtStart;
    m_percentAtEnd = advanced.videoIgnorePercentAtEnd;
    m_playedPercent = advanced.videoPlayCountMinimumPercent;
    // For the 120-second files below this means: no resume point in the first 10 s, none in the
    // last 8 percent (from 110.4 s), and played from 90 percent (108 s). A position of 40 s is
    // clear of these limits, and 118 s is beyond both of the later ones.
    advanced.videoIgnoreSecondsAtStart = 10;
    advanced.videoIgnorePercentAtEnd = 8.0f;
    advanced.videoPlayCountMinimumPercent = 90.0f;
  }

  void TearDown() override
  {
    CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
    advanced.videoIgnoreSecondsAtStart = m_secondsAtStart;
    advanced.videoIgnorePercentAtEnd = m_percentAtEnd;
    advanced.videoPlayCountMinimumPercent = m_playedPercent;
    // The application outlives the test: it stops and forgets the file it
    // tracks, so the next test starts from nothing.
    CGUIMessage stopped(GuiMsgPlaybackStopped, 0, 0);
    App().OnMessage(stopped);
    App().UpdateFileState();
    // Saving is done by a queue, so it has to run dry before the databases are shut down below.
    CSaveFileStateQueue::GetInstance().WaitUntilIdle();
    App().GetAppPlayer().ClosePlayer();
    apptest::CAppPlaybackServices::ForgetPlaybackMessages();
    CMediaSettings& media = CMediaSettings::Get();
    // The current video settings are global. Without this the audio stream and subtitle delay
    // chosen by one test would be the starting point of the next.
    media.SetCurrentVideoSettings(media.GetDefaultVideoSettings());
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  static CApplication& App() { return CApplication::GetInstance(); }
  Rows Sql(const std::string& sql) const
  {
    // Reads the SQLite file itself instead of going through CVideoDatabase, so a test sees what
    // was stored and not what the class under use reports. The file name is written out here and
    // has to follow the database's own.
    return dbtest::Sqlite3Rows(m_folder.Path("ZeVozora100.db"), sql);
  }

  // Declared ahead of m_databases, which is built from it. Members are destroyed in reverse order,
  // so the folder also outlives the redirection into it.
  testsupport::CTempFolder m_folder{"pemtar-appstate"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  apptest::CAppPlaybackServices m_playback;
  std::shared_ptr<CStatefulPlayer> m_player;
  int m_secondsAtStart = 0;
  float m_percentAtEnd = 0.0f;
  float m_playedPercent = 0.0f;
};

TEST_F(ApplicationFileStateTest, AStopAt40SecondsResumesThereWithTheSettingsChosen)
{
  const std::string path = m_folder.Folder() + "film.mkv";
  ASSERT_EQ(1, App().PlayFile(CFileItem(path, false)));
  // The player exists only since PlayFile, which is why its times are set afterwards. They are in
  // milliseconds, while the library stores seconds.
  m_player->totalMs = 120000;
  m_player->timeMs = 40000;
  // Two fields are moved away from the current values during playback. That difference is what
  // makes the settings worth a row; the next test leaves them alone and expects none.
  CVideoSettings chosen = CMediaSettings::Get().GetCurrentVideoSettings();
  chosen.audioStream = 1;
  chosen.subtitleDelay = 0.5f;
  CMediaSettings::Get().SetCurrentVideoSettings(chosen);
  // The slow pass takes the position from the player while it is still playing; the stop message
  // that follows ends the play.
  App().UpdateFileState();

  CGUIMessage stopped(GuiMsgPlaybackStopped, 0, 0);
  ASSERT_TRUE(App().OnMessage(stopped));
  // The message handler only hands the save on, so reading the tables before the queue is idle
  // could find them empty.
  ASSERT_TRUE(CSaveFileStateQueue::GetInstance().WaitUntilIdle());
  EXPECT_EQ((Rows{{"40.0", "120.0", "<state time=\"40\"/>"}}),
            Sql("SELECT timeInSeconds, totalTimeInSeconds, playerState FROM bookmark JOIN files "
                "USING(idFile)"));
  // One row for each stream, in the order video (0), audio (1), subtitle (2), with the columns of
  // the other kinds left NULL. A row has at most one of the two languages, so coalesce can fold
  // them into a single column: "eng" from the audio row, "fre" from the subtitle row.
  EXPECT_EQ((Rows{{"0", "h264", "1280", "720", "120", "NULL", "NULL", "NULL"},
                  {"1", "NULL", "NULL", "NULL", "NULL", "aac", "6", "eng"},
                  {"2", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "fre"}}),
            Sql("SELECT iStreamType, strVideoCodec, iVideoWidth, iVideoHeight, iVideoDuration, "
                "strAudioCodec, iAudioChannels, coalesce(strAudioLanguage, strSubtitleLanguage) "
                "FROM streamdetails ORDER BY iStreamType"));
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    CVideoInfoTag stored;
    // The file id is the one thing set in the tag. GetStreamDetails finds the rows by it and fills
    // in the rest, so the comparison below covers the way into the database and back.
    stored.m_iFileId = db.GetFileId(path);
    ASSERT_TRUE(db.GetStreamDetails(stored));
    EXPECT_TRUE(stored.GetStreamDetails() == CStatefulPlayer::Measured());
    db.Close();
  }

  // The next play starts from the defaults, then takes the file's own.
  CFileItem again(path, false);
  // Asks PlayFile to look up the resume point. With an offset of 0 the film would start at its
  // beginning and the stored 40 seconds would not be used.
  again.m_startOffset = -1;
  ASSERT_EQ(1, App().PlayFile(again));
  EXPECT_DOUBLE_EQ(40.0, m_player->lastOptions.starttime);
  EXPECT_EQ("<state time=\"40\"/>", m_player->lastOptions.state);
  const CVideoSettings current = CMediaSettings::Get().GetCurrentVideoSettings();
  EXPECT_EQ(1, current.audioStream);
  EXPECT_FLOAT_EQ(0.5f, current.subtitleDelay);
}

TEST_F(ApplicationFileStateTest, DefaultSettingsAndAFinishedFileLeaveNothingToResume)
{
  const std::string path = m_folder.Folder() + "short.mkv";
  ASSERT_EQ(1, App().PlayFile(CFileItem(path, false)));
  m_player->totalMs = 120000;
  // 118 of 120 seconds is 98.3 percent: inside the ignored end and above the played limit, so the
  // film counts as finished.
  m_player->timeMs = 118000;
  App().UpdateFileState();
  CGUIMessage ended(GuiMsgPlaybackStopped, 0, 0);
  ASSERT_TRUE(App().OnMessage(ended));
  ASSERT_TRUE(CSaveFileStateQueue::GetInstance().WaitUntilIdle());
  // One row with two counts, bookmarks first and settings second, both narrowed to this file. The
  // settings count is 0 because the current settings still equal the defaults.
  EXPECT_EQ((Rows{{"0", "0"}}),
            Sql("SELECT (SELECT count(*) FROM bookmark JOIN files USING(idFile) WHERE "
                "strFilename='short.mkv'), (SELECT count(*) FROM settings JOIN files "
                "USING(idFile) WHERE strFilename='short.mkv')"));

  CFileItem again(path, false);
  again.m_startOffset = -1;
  ASSERT_EQ(1, App().PlayFile(again));
  EXPECT_DOUBLE_EQ(0.0, m_player->lastOptions.starttime);
  EXPECT_TRUE(CMediaSettings::Get().GetCurrentVideoSettings() ==
              CMediaSettings::Get().GetDefaultVideoSettings());
}

// A stop reaches the application twice (the player's and the playlist
// player's message) and the slow pass comes after both; a watched file still
// counts as played once.
TEST_F(ApplicationFileStateTest, AWatchedFileCountsOncePerPlay)
{
  struct Case
  {
    const char* file;
    std::vector<int> messages;
  };
  // The cases use different files, so each starts without a play count, and a second count for the
  // same play would show as "2". The first case ends with two stop messages, the second with one
  // end message.
  const Case cases[] = {
      {"stopped.mkv", {GuiMsgPlaybackStopped, GuiMsgPlaylistplayerStopped}},
      {"ended.mkv", {GuiMsgPlaybackEnded}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(1, App().PlayFile(CFileItem(m_folder.Folder() + c.file, false)));
    m_player->totalMs = 120000;
    m_player->timeMs = 118000;
    App().UpdateFileState();
    for (const int id : c.messages)
    {
      CGUIMessage message(id, 0, 0);
      ASSERT_TRUE(App().OnMessage(message));
    }
    // Runs again after the messages, when the play is already over, to show that a late pass adds
    // no further count.
    App().UpdateFileState();
    ASSERT_TRUE(CSaveFileStateQueue::GetInstance().WaitUntilIdle());
    EXPECT_EQ((Rows{{"1"}}),
              Sql("SELECT playCount FROM files WHERE strFilename='" + std::string(c.file) + "'"));
  }
}

} // namespace

namespace
{

// The rating actions step a playing library film's user rating within 1..10
// and store it in the library; the next step starts from the new rating.
TEST_F(ApplicationFileStateTest, RatingActionsStepAPlayingFilmsUserRating)
{
  // A film's rating before the actions, the actions in order, and the rating afterwards. "twice"
  // goes 5, 6, 7, which fails if the second step starts from the old value; "top" and "bottom"
  // stay at 10 and 1, yet their actions still have to be reported as handled.
  struct Case
  {
    const char* file;
    int rating;
    std::vector<int> actions;
    int expected;
  };
  const Case cases[] = {
      {"five.mkv", 5, {ActionIncreaseRating}, 6},
      {"twice.mkv", 5, {ActionIncreaseRating, ActionIncreaseRating}, 7},
      {"top.mkv", 10, {ActionIncreaseRating}, 10},
      {"bottom.mkv", 1, {ActionDecreaseRating}, 1},
      {"lower.mkv", 3, {ActionDecreaseRating}, 2},
  };
  // Creates the info manager before the first playback starts, since its own current item is
  // compared at the end of each case.
  CGUIInfoManager::GetInstance();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    const std::string path = m_folder.Folder() + c.file;
    CFileItem film(path, false);
    {
      CVideoDatabase db;
      ASSERT_TRUE(db.Open());
      CVideoInfoTag tag;
      tag.m_strTitle = c.file;
      tag.m_iUserRating = c.rating;
      ASSERT_GT(db.SetDetailsForMovie(path, tag, {}), 0);
      // Reads the film back into the item that is played, so the item carries the tag as the
      // library has it and not the hand-made one.
      ASSERT_TRUE(db.GetMovieInfo(path, *film.GetVideoInfoTag()));
      db.Close();
    }
    ASSERT_EQ(1, App().PlayFile(film));
    // The scripted player does not drive the message loop here, so the test delivers the started
    // message itself before it sends actions.
    CGUIMessage started(GuiMsgPlaybackStarted, 0, 0);
    App().OnMessage(started);
    for (const int action : c.actions)
      EXPECT_TRUE(App().OnAction(CAction(action)));

    // The rating lives in three places that must agree: the movie row, the application's current
    // item and the info manager's current item. The title column c00 holds the file name, which
    // picks out the row of this case.
    EXPECT_EQ((Rows{{std::to_string(c.expected)}}),
              Sql("SELECT userrating FROM movie WHERE c00='" + std::string(c.file) + "'"));
    EXPECT_EQ(c.expected, App().CurrentFileItem().GetVideoInfoTag()->m_iUserRating);
    EXPECT_EQ(c.expected,
              CGUIInfoManager::GetInstance().GetCurrentItem().GetVideoInfoTag()->m_iUserRating);
  }
}

// The same actions while a library song plays alone step its rating within
// "0".."5" in the music library, found by the song's path.
TEST_F(ApplicationFileStateTest, RatingActionsStepAPlayingSongsRating)
{
  // Song ratings are characters, not numbers: '0' to '5', so the lowest rating is the digit '0'
  // and not a zero value. Stepping '0' twice gives '2'.
  struct Case
  {
    const char* file;
    char rating;
    std::vector<int> actions;
    char expected;
  };
  const Case cases[] = {
      {"three.flac", '3', {ActionIncreaseRating}, '4'},
      {"twice.flac", '0', {ActionIncreaseRating, ActionIncreaseRating}, '2'},
      {"top.flac", '5', {ActionIncreaseRating}, '5'},
      {"bottom.flac", '0', {ActionDecreaseRating}, '0'},
      {"lower.flac", '2', {ActionDecreaseRating}, '1'},
  };
  CGUIInfoManager::GetInstance();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    const std::string path = m_folder.Folder() + "music/" + c.file;
    CFileItem song(path, false);
    {
      CMusicDatabase db;
      ASSERT_TRUE(db.Open());
      CAlbum album;
      album.strAlbum = c.file;
      album.artistCredits = {CArtistCredit("Band", "", "")};
      CSong track;
      track.strFileName = path;
      track.strTitle = c.file;
      track.rating = c.rating;
      track.artistCredits = album.artistCredits;
      album.songs = {track};
      ASSERT_TRUE(db.AddAlbum(album));
      CSong stored;
      ASSERT_TRUE(db.GetSongByFilePath(path, stored));
      // The song goes through AddAlbum and is fetched again by path, so the item's tag holds the
      // stored song.
      song.GetMusicInfoTag()->SetSong(stored);
      db.Close();
    }
    ASSERT_EQ(1, App().PlayFile(song));
    // Has to be set before the actions: without video the rating steps go to the song and not to a
    // film.
    m_player->video = false;
    CGUIMessage started(GuiMsgPlaybackStarted, 0, 0);
    App().OnMessage(started);
    for (const int action : c.actions)
      EXPECT_TRUE(App().OnAction(CAction(action)));

    // A string of one character, the form in which the row comes back from the query.
    const std::string expected(1, c.expected);
    // The songs are in a different database file from the one Sql() reads, hence the direct call.
    EXPECT_EQ((Rows{{expected}}), dbtest::Sqlite3Rows(m_folder.Path("ZeZovod56.db"),
                                                      "SELECT rating FROM song WHERE strTitle='" +
                                                          std::string(c.file) + "'"));
    EXPECT_EQ(c.expected, App().CurrentFileItem().GetMusicInfoTag()->GetRating());
    EXPECT_EQ(c.expected,
              CGUIInfoManager::GetInstance().GetCurrentItem().GetMusicInfoTag()->GetRating());
  }
}

TEST_F(ApplicationFileStateTest, StackTimesComeBackFromTheLibrary)
{
  const auto services = GetServices<ApplicationServices>();
  const std::string stack = "stack://" + m_folder.Folder() + "a-cd1.mkv , " + m_folder.Folder() +
                            "a-cd2.mkv";
  std::vector<int> times;
  // Nothing has been stored for this stack yet, so the lookup has to report failure. After
  // setStackTimes the same path must return the two times unchanged and in order.
  EXPECT_FALSE(services->getStackTimes(stack, times));
  services->setStackTimes(stack, {600, 1200});
  ASSERT_TRUE(services->getStackTimes(stack, times));
  EXPECT_EQ((std::vector<int>{600, 1200}), times);
}

} // namespace

namespace
{

// A profile that may not write to the libraries leaves them as they were.
TEST_F(ApplicationFileStateTest, AProfileWithoutWriteAccessSavesNothing)
{
  // Starts from a copy of the wired table, so just the profile lookup is replaced and the other
  // conditions answer as before.
  testsupport::CScopedServices<ApplicationSettingConditionsServices> conditions{
      ApplicationSettingConditionsServices(
          *CServiceStore<ApplicationSettingConditionsServices>::Get())};
  conditions.Update([](ApplicationSettingConditionsServices& table) {
    table.getCurrentProfile = [] {
      CSettingConditionsProfile profile;
      // The remaining fields keep their defaults, and that is what leaves this profile without
      // write access.
      profile.hasDatabases = true;
      return std::optional<CSettingConditionsProfile>(profile);
    };
  });
  const std::string path = m_folder.Folder() + "guest.mkv";
  ASSERT_EQ(1, App().PlayFile(CFileItem(path, false)));
  m_player->totalMs = 120000;
  // The same position that leaves a bookmark in the resume test, so the profile is what makes the
  // difference here.
  m_player->timeMs = 40000;
  App().UpdateFileState();
  CGUIMessage stopped(GuiMsgPlaybackStopped, 0, 0);
  ASSERT_TRUE(App().OnMessage(stopped));
  ASSERT_TRUE(CSaveFileStateQueue::GetInstance().WaitUntilIdle());
  // The check is on the files table because a bookmark or a settings row refers to a file row:
  // with no file row there is nothing for them to hang on.
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT count(*) FROM files WHERE strFilename='guest.mkv'"));
}

} // namespace
