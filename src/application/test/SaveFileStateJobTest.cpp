// The save of a played item's state into the video library, read back with
// the sqlite3 tool from a library the database manager made.
#include "application/SaveFileStateJob.h"
#include "application/SaveFileStateQueue.h"
#include "application/SaveFileStateServices.h"
#include "application/ServiceWiring.h"
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "items/FileItem.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// The update-item notes the windows would get. The window manager keeps its
// listeners for good, so there is one for the whole run.
class CUpdateItemListener : public IMsgTargetCallback
{
public:
  static CUpdateItemListener& Get()
  {
    static CUpdateItemListener* listener = [] {
      auto* made = new CUpdateItemListener();
      CGUIWindowManager::GetInstance().AddMsgTarget(made);
      return made;
    }();
    return *listener;
  }
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() == GuiMsgNotifyAll && message.GetParam1() == GuiMsgUpdateItem &&
        message.GetItem() != nullptr)
      paths.push_back(message.GetItem()->GetPath());
    return false;
  }
  // What was queued since the last call.
  std::vector<std::string> Take()
  {
    paths.clear();
    CGUIWindowManager::GetInstance().DispatchThreadMessages();
    return paths;
  }
  std::vector<std::string> paths;
};

class CLibraryBus : public ANNOUNCEMENT::IAnnouncer
{
public:
  CLibraryBus() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CLibraryBus() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    // Play counts announce themselves with the item; this is the item update.
    if (flag == ANNOUNCEMENT::VideoLibrary && sender == "vrin" && data.isMember("type"))
      seen.push_back(message + " " + data["type"].asString() + " " +
                     std::to_string(data["id"].asInteger()));
  }
  std::vector<std::string> seen;
};

CBookmark Resume(double time, double total = 120.0)
{
  CBookmark bookmark;
  bookmark.timeInSeconds = time;
  bookmark.totalTimeInSeconds = total;
  bookmark.playerState = "<state/>";
  bookmark.player = "VideoPlayer";
  return bookmark;
}

class SaveFileStateJobTest : public testsupport::LoadedSettingsTest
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
    CUpdateItemListener::Get().Take();
  }
  void TearDown() override
  {
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  Rows Sql(const std::string& sql) const
  {
    return dbtest::Sqlite3Rows(m_folder.Path("ZeVozora100.db"), sql);
  }
  Rows ResumeRows() const
  {
    return Sql("SELECT strFilename, timeInSeconds, totalTimeInSeconds FROM bookmark JOIN files "
               "USING(idFile) WHERE type=1 ORDER BY strFilename");
  }

  static bool Save(const CFileItem& item, const CBookmark& bookmark, bool played = false,
                   std::optional<CVideoInfoTag> tag = std::nullopt,
                   const CVideoSettings& settings = CMediaSettings::Get().GetDefaultVideoSettings(),
                   const CFileItem& update = CFileItem(),
                   std::optional<CVideoInfoTag> updateTag = std::nullopt)
  {
    CSaveFileStateJob job(item, update, bookmark, played, settings,
                          CMediaSettings::Get().GetDefaultAudioSettings(), std::move(tag),
                          std::move(updateTag));
    return job.DoWork();
  }

  testsupport::CTempFolder m_folder{"pemtar-filestate"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
};

TEST_F(SaveFileStateJobTest, AResumePointIsStoredReplacedAndRemoved)
{
  const CFileItem film("/films/film.mkv", false);
  EXPECT_TRUE(Save(film, Resume(40)));
  EXPECT_EQ((Rows{{"film.mkv", "40.0", "120.0"}}), ResumeRows());
  EXPECT_EQ((Rows{{"<state/>", "VideoPlayer"}}), Sql("SELECT playerState, player FROM bookmark"));
  EXPECT_EQ((std::vector<std::string>{"/films/film.mkv"}), CUpdateItemListener::Get().Take());

  EXPECT_TRUE(Save(film, Resume(75.5)));
  EXPECT_EQ((Rows{{"film.mkv", "75.5", "120.0"}}), ResumeRows());
  // Finished (-1) or not started (0): no point to resume from.
  for (double time : {-1.0, 0.0})
  {
    EXPECT_TRUE(Save(film, Resume(75.5)));
    EXPECT_TRUE(Save(film, Resume(time)));
    EXPECT_EQ(Rows{}, ResumeRows()) << time;
  }
  // Without the played flag the count stays, but the file was played now.
  EXPECT_EQ(
      (Rows{{"NULL", "1"}}),
      Sql("SELECT playCount, lastPlayed IS NOT NULL FROM files WHERE strFilename='film.mkv'"));
}

TEST_F(SaveFileStateJobTest, TheTagDecidesWhatIsWrittenAndAnnounced)
{
  CLibraryBus bus;
  CVideoInfoTag tag;
  tag.m_iDbId = 7;
  tag.m_type = "movie";
  tag.m_strFileNameAndPath = "/films/lib.mkv";
  tag.EditResumePoint() = Resume(40);

  // The tag already holds that point: nothing written, no listing refreshed.
  EXPECT_TRUE(Save(CFileItem("/films/lib.mkv", false), Resume(40), false, tag));
  EXPECT_EQ(Rows{}, ResumeRows());
  EXPECT_TRUE(CUpdateItemListener::Get().Take().empty());

  // A library path announces its new point itself when no count changed.
  CSaveFileStateJob job(CFileItem("videodb://movies/titles/7", false), CFileItem(), Resume(50),
                        false, CMediaSettings::Get().GetDefaultVideoSettings(),
                        CMediaSettings::Get().GetDefaultAudioSettings(), tag);
  EXPECT_TRUE(job.DoWork());
  EXPECT_EQ((std::vector<std::string>{"OnUpdate movie 7"}), bus.seen);
  EXPECT_DOUBLE_EQ(50.0, job.GetVideoInfoTag()->GetResumePoint().timeInSeconds);

  // With the played flag: counted once more, dated, and the tag follows.
  tag.m_playCount = 2;
  CSaveFileStateJob watched(CFileItem("/films/lib.mkv", false), CFileItem(), Resume(60), true,
                            CMediaSettings::Get().GetDefaultVideoSettings(),
                            CMediaSettings::Get().GetDefaultAudioSettings(), tag);
  EXPECT_TRUE(watched.DoWork());
  EXPECT_EQ(3, watched.GetVideoInfoTag()->m_playCount);
  EXPECT_EQ(CGUIListItem::ICON_OVERLAY_WATCHED, watched.GetItem().GetOverlayIcon());
  EXPECT_EQ((Rows{{"1", "1"}}), Sql("SELECT playCount, lastPlayed IS NOT NULL FROM files WHERE "
                                    "strFilename='lib.mkv'"));
}

TEST_F(SaveFileStateJobTest, WhereTheStateIsTracked)
{
  // A library item from a removable disc is kept under the disc's name.
  CVideoInfoTag disc;
  disc.m_strFileNameAndPath = "removable://LABEL_1234/movie.mkv";
  EXPECT_TRUE(Save(CFileItem("/media/cdrom/movie.mkv", false), Resume(30), true, disc));
  EXPECT_EQ((Rows{{"removable://LABEL_1234/", "movie.mkv", "1"}}),
            Sql("SELECT strPath, strFilename, playCount FROM files JOIN path USING(idPath)"));
  EXPECT_EQ((Rows{{"movie.mkv", "30.0", "120.0"}}), ResumeRows());

  // Live TV keeps neither count, date nor point, but its settings and
  // stream details.
  CVideoSettings chosen = CMediaSettings::Get().GetDefaultVideoSettings();
  chosen.audioStream = 1;
  CVideoInfoTag live;
  auto video = std::make_unique<CStreamDetailVideo>();
  video->m_strCodec = "h264";
  video->m_iWidth = 1280;
  live.EditStreamDetails().AddStream(std::move(video));
  EXPECT_TRUE(Save(CFileItem("sap://224.0.0.1/channel", false), Resume(30), true, live, chosen));
  EXPECT_EQ((Rows{{"NULL", "NULL", "1", "h264"}}),
            Sql("SELECT playCount, lastPlayed, AudioStream, strVideoCodec FROM files JOIN settings "
                "USING(idFile) JOIN streamdetails USING(idFile) WHERE strFilename='channel'"));
  EXPECT_EQ((Rows{{"movie.mkv", "30.0", "120.0"}}), ResumeRows());

  // Nothing to track under: nothing is stored.
  CFileItem unnamed("bluray://disc/", false);
  EXPECT_TRUE(Save(unnamed, Resume(30)));
  EXPECT_EQ((Rows{{"2"}}), Sql("SELECT count(*) FROM files"));
}

TEST_F(SaveFileStateJobTest, PathsReadBackExactly)
{
  const std::string folder = "/films/O'Brien 100% \"cut\" \xC3\xA9t\xC3\xA9/";
  for (const std::string name :
       {"it's.mkv", "100%_s.mkv", "%s %d.mkv", "\xE6\x97\xA5\xE6\x9C\xAC.mkv"})
  {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Save(CFileItem(folder + name, false), Resume(12.5)));
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    CBookmark read;
    EXPECT_TRUE(db.GetResumeBookMark(folder + name, read));
    EXPECT_DOUBLE_EQ(12.5, read.timeInSeconds);
    db.Close();
  }
  EXPECT_EQ((Rows{{folder}}), Sql("SELECT strPath FROM path WHERE strPath LIKE '%Brien%'"));
}

TEST_F(SaveFileStateJobTest, SettingsOtherThanTheDefaultsAreStored)
{
  const CFileItem film("/films/film.mkv", false);
  CVideoSettings defaults = CMediaSettings::Get().GetDefaultVideoSettings();
  // The player's own flag makes no choice of the user's.
  defaults.subtitleCached = true;
  EXPECT_TRUE(Save(film, Resume(10), false, std::nullopt, defaults));
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT count(*) FROM settings"));

  CVideoSettings chosen = CMediaSettings::Get().GetDefaultVideoSettings();
  chosen.audioStream = 2;
  chosen.subtitleDelay = 1.5f;
  EXPECT_TRUE(Save(film, Resume(10), false, std::nullopt, chosen));
  CVideoDatabase db;
  ASSERT_TRUE(db.Open());
  CVideoSettings read;
  ASSERT_TRUE(db.GetVideoSettings(db.GetFileId(film.GetPath()), read));
  EXPECT_EQ(chosen, read);
  db.Close();
}

TEST_F(SaveFileStateJobTest, StreamDetailsAreWrittenWhenTheyChanged)
{
  CVideoInfoTag tag;
  auto video = std::make_unique<CStreamDetailVideo>();
  video->m_strCodec = "hevc";
  video->m_iWidth = 1920;
  video->m_iHeight = 1080;
  video->m_iDuration = 120;
  tag.EditStreamDetails().AddStream(std::move(video));
  auto audio = std::make_unique<CStreamDetailAudio>();
  audio->m_strCodec = "aac";
  audio->m_iChannels = 6;
  audio->m_strLanguage = "eng";
  tag.EditStreamDetails().AddStream(std::move(audio));
  const CFileItem film("/films/film.mkv", false);
  EXPECT_TRUE(Save(film, Resume(10), false, tag));

  CVideoDatabase db;
  ASSERT_TRUE(db.Open());
  CVideoInfoTag read;
  read.m_iFileId = db.GetFileId(film.GetPath());
  ASSERT_TRUE(db.GetStreamDetails(read));
  EXPECT_TRUE(read.GetStreamDetails() == tag.GetStreamDetails());
  db.Close();

  // The stored details as the tag holds them: the listing is not refreshed.
  CUpdateItemListener::Get().Take();
  tag.m_iFileId = read.m_iFileId;
  tag.EditResumePoint() = Resume(10);
  EXPECT_TRUE(Save(film, Resume(10), false, tag));
  EXPECT_TRUE(CUpdateItemListener::Get().Take().empty());
}

TEST_F(SaveFileStateJobTest, AStackPartRefreshesTheStacksResumePoint)
{
  const std::string stack = "stack:///discs/d1.iso , /discs/d2.iso";
  CFileItem part("/discs/d2.iso", false);
  part.SetProperty("stackFileItemToUpdate", true);
  // Disc images are videos by the extension list alone.
  std::string& extensions = CAdvancedSettings::GetInstance().videoExtensions;
  const std::string saved = extensions;
  extensions = ".iso";
  CSaveFileStateJob job(part, CFileItem(stack, false), Resume(50), false,
                        CMediaSettings::Get().GetDefaultVideoSettings(),
                        CMediaSettings::Get().GetDefaultAudioSettings());
  EXPECT_TRUE(job.DoWork());
  EXPECT_EQ(stack, job.GetItem().GetPath());
  ASSERT_TRUE(job.GetVideoInfoTag().has_value());
  EXPECT_DOUBLE_EQ(50.0, job.GetVideoInfoTag()->GetResumePoint().timeInSeconds);
  EXPECT_EQ(2, job.GetVideoInfoTag()->GetResumePoint().part);
  EXPECT_EQ((std::vector<std::string>{stack}), CUpdateItemListener::Get().Take());
  extensions = saved;
}

TEST_F(SaveFileStateJobTest, ADatabaseThatCannotOpenIsSkippedAndTheJobSucceeds)
{
  CDatabaseManager::GetInstance().Deinitialize();
  testsupport::CLogCapture log;
  EXPECT_TRUE(Save(CFileItem("/films/film.mkv", false), Resume(40), true));
  EXPECT_TRUE(log.Has("CSaveFileStateJob::DoWork - Unable to open video database. Can not save "
                      "file state!"))
      << log.Text();
  EXPECT_TRUE(CUpdateItemListener::Get().Take().empty());

  // The music library does not open either: a line says so. The DSP
  // system exists but processes no stream, so nothing of it is saved.
  EXPECT_TRUE(Save(CFileItem("/music/song.mp3", false), Resume(0), true));
  EXPECT_TRUE(log.Has("CSaveFileStateJob::DoWork - Unable to open music database. Can not save "
                      "file state!"))
      << log.Text();
  EXPECT_FALSE(log.Has("No audio DSP system keeps the settings")) << log.Text();
  EXPECT_FALSE(log.Has("Saving file state for dsp audio item")) << log.Text();
  CDatabaseManager::GetInstance().Initialize(false);
}

// One transaction: a step that fails takes the whole save back, and the
// save is not reported, nor the listings refreshed.
TEST_F(SaveFileStateJobTest, AFailedStepLeavesNothingOfTheSave)
{
  EXPECT_EQ("", dbtest::Sqlite3(m_folder.Path("ZeVozora100.db"), "DROP TABLE streamdetails"));
  CVideoInfoTag tag;
  tag.EditStreamDetails().AddStream(std::make_unique<CStreamDetailAudio>());
  testsupport::CLogCapture log;
  EXPECT_TRUE(
      Save(CFileItem("smb://user:secret@host/films/film.mkv", false), Resume(40), true, tag));
  EXPECT_EQ(Rows{}, ResumeRows());
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT count(*) FROM files"));
  EXPECT_TRUE(log.Has("CSaveFileStateJob::DoWork - Unable to save file state for video item"))
      << log.Text();
  EXPECT_FALSE(log.Has("secret")) << log.Text();
  EXPECT_TRUE(CUpdateItemListener::Get().Take().empty());
}

// What goes to the libraries not built here: a UPnP server that takes the
// state keeps it from the local library; a song is counted only when
// played far enough; the DSP settings go, or are deleted as the defaults.
TEST_F(SaveFileStateJobTest, RemoteAndOtherLibrariesGetTheirShare)
{
  std::vector<std::string> calls;
  testsupport::CScopedServices<SaveFileStateServices> services;
  services.Update([&calls](SaveFileStateServices& table) {
    table.saveUpnpFileState = [&calls](const CFileItem& item, const CBookmark& bookmark,
                                       bool played) {
      calls.push_back("upnp " + item.GetPath() + " " +
                      std::to_string(static_cast<int>(bookmark.timeInSeconds)) +
                      (played ? " played" : ""));
      return true;
    };
    table.markSongPlayed = [&calls](const CFileItem& item) {
      calls.push_back("song " + item.GetPath());
      return true;
    };
    table.isAudioDspProcessing = [] { return true; };
    table.saveAudioDspSettings = [&calls](const CFileItem& item, const CAudioSettings&,
                                          bool defaults) {
      calls.push_back("dsp " + item.GetPath() + (defaults ? " defaults" : ""));
      return true;
    };
  });
  EXPECT_TRUE(Save(CFileItem("upnp://server/film.mkv", false), Resume(40), true));
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT count(*) FROM files"));
  EXPECT_TRUE(Save(CFileItem("/music/song.mp3", false), Resume(0), false));
  EXPECT_TRUE(Save(CFileItem("/music/song.mp3", false), Resume(0), true));
  EXPECT_EQ((std::vector<std::string>{"upnp upnp://server/film.mkv 40 played",
                                      "dsp /music/song.mp3 defaults", "song /music/song.mp3",
                                      "dsp /music/song.mp3 defaults"}),
            calls);
}

// Saves of one file in quick succession run one after another: one resume
// row, the last one's.
TEST_F(SaveFileStateJobTest, QueuedSavesRunInOrderOneAtATime)
{
  const CFileItem film("/films/film.mkv", false);
  for (int i = 1; i <= 30; ++i)
    CSaveFileStateQueue::GetInstance().Add(std::make_unique<CSaveFileStateJob>(
        film, CFileItem(), Resume(i), false, CMediaSettings::Get().GetDefaultVideoSettings(),
        CMediaSettings::Get().GetDefaultAudioSettings()));
  CSaveFileStateJob last(film, CFileItem(), Resume(99), false,
                         CMediaSettings::Get().GetDefaultVideoSettings(),
                         CMediaSettings::Get().GetDefaultAudioSettings());
  CSaveFileStateQueue::GetInstance().RunNow(last);
  EXPECT_TRUE(CSaveFileStateQueue::GetInstance().WaitUntilIdle());
  EXPECT_EQ((Rows{{"film.mkv", "99.0", "120.0"}}), ResumeRows());
}

} // namespace
