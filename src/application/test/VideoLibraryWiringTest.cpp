// What the video library, the video windows, the GUI info manager and the
// application answer to the libraries below them, through the program's
// wiring, over a video library of the test's own.
#include "application/Application.h"
#include "application/LibraryScanServices.h"
#include "application/ServiceWiring.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "gui/LocalizeStrings.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "items/SortUtils.h"
#include "platform/win32/MediaManager.h"
#include "playlists/PlayList.h"
#include "playlists/PlaylistServices.h"
#include "playlists/smart/SmartPlaylistServices.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/DiscInDrive.h"
#include "testsupport/Eventually.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"
#include "video/Bookmark.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/windows/PlaybackSettingsServices.h"
#include "video/windows/VideoWindowsServices.h"
#include "windows/FileManagerServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A library in a folder of the test's own, opened as the program opens it.
class VideoLibraryWiring : public ::testing::Test
{
protected:
  // Before the scoped database folder, which the program's wiring would
  // otherwise fill.
  static void SetUpTestSuite()
  {
    WireServices();
    testsupport::WireVfs();
  }

  void SetUp() override
  {
    // The scoped table starts from the empty one: the library wires its own.
    WireVideoDatabase();
    CDatabaseManager::GetInstance().Initialize(false);
  }
  void TearDown() override { CDatabaseManager::GetInstance().Deinitialize(); }

  int AddMovie(const std::string& file, const std::string& title, const std::string& genre)
  {
    CVideoDatabase db;
    EXPECT_TRUE(db.Open());
    CVideoInfoTag tag;
    tag.m_strTitle = title;
    tag.m_genre = {genre};
    const int id = db.SetDetailsForMovie(file, tag, {});
    db.Close();
    return id;
  }

  // What a skin condition shows on the next frame.
  static bool Shows(const std::string& condition)
  {
    CGUIInfoManager& info = CGUIInfoManager::GetInstance();
    info.ResetCache();
    return info.EvaluateBool(condition);
  }

  testsupport::CTempFolder m_folder{"pemtar-videolibrary-wiring"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
};

// Library.HasContent asks the library once and keeps the answer: the
// database's own changes set it, and a scan makes it ask again, so a movie
// that reached the library some other way shows after the next scan.
TEST_F(VideoLibraryWiring, LibraryContentShowsAfterAChangeAndAfterAScan)
{
  CGUIInfoManager::GetInstance();
  CGUIInfoManager::GetInstance().ResetLibraryBools();
  EXPECT_FALSE(Shows("Library.HasContent(Movies)"));
  EXPECT_FALSE(Shows("Library.HasContent(Video)"));

  ASSERT_GT(AddMovie(m_folder.Path("film.mkv"), "Film", "Drama"), 0);
  EXPECT_TRUE(Shows("Library.HasContent(Movies)"));
  EXPECT_TRUE(Shows("Library.HasContent(Video)"));
  EXPECT_FALSE(Shows("Library.HasContent(TvShows)"));
  EXPECT_FALSE(Shows("Library.HasContent(MusicVideos)"));
  EXPECT_FALSE(Shows("Library.HasContent(Music)")) << "only the music library can say";

  // A show written past the database object: the kept answer stands.
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", m_folder.Path("ZeVozora100.db"),
                                     "INSERT INTO tvshow (idShow, c00) VALUES (7, 'Show');"}));
  EXPECT_FALSE(Shows("Library.HasContent(TvShows)"));

  const auto scans = GetServices<LibraryScanServices>();
  scans->queueVideoScan("", false, false);
  ASSERT_TRUE(testsupport::Eventually([&] { return !scans->isVideoQueueBusy(); }));
  EXPECT_TRUE(Shows("Library.HasContent(TvShows)"));
  EXPECT_TRUE(Shows("Library.HasContent(Movies)"));
}

// A DVD in the drive that was stopped halfway: its entry in the video
// sources offers to resume from there, as playing the disc stored it under
// the disc's id; without a resume point only play and eject are offered.
TEST_F(VideoLibraryWiring, ADiscsSourceMenuOffersItsResumePoint)
{
  for (const char* tool : {"ffmpeg", "dvdauthor", "genisoimage"})
    if (!testsupport::HaveTool(tool))
      GTEST_SKIP() << tool << " is not installed";
  CLocalizeStrings& strings = CLocalizeStrings::GetApplicationStrings();
  ASSERT_TRUE(strings.LoadPoFile(testsupport::ShippedEnglishFile(), true));

  const std::string mpeg = m_folder.Path("title.mpg");
  const std::string dvd = m_folder.Path("dvd");
  const std::string iso = m_folder.Path("dvd.iso");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "color=size=720x576:rate=25:duration=1", "-f", "lavfi", "-i",
                                     "anullsrc=r=48000:cl=stereo", "-t", "1", "-target", "pal-dvd",
                                     mpeg}));
  setenv("VIDEO_FORMAT", "PAL", 1);
  ASSERT_EQ(0, testsupport::RunTool({"dvdauthor", "-o", dvd, "-t", mpeg}, "", "", true));
  ASSERT_EQ(0, testsupport::RunTool({"dvdauthor", "-o", dvd, "-T"}, "", "", true));
  ASSERT_EQ(0, testsupport::RunTool(
                   {"genisoimage", "-quiet", "-dvd-video", "-V", "HOLIDAY", "-o", iso, dvd}, "", "",
                   true));
  testsupport::CDiscInDrive disc(iso);
  CMediaManager& media = CMediaManager::GetInstance();
  CMediaSource drive;
  drive.path = media.GetDiscPath();
  drive.name = "DVD";
  drive.driveType = CMediaSource::DriveTypeOptical;
  const auto item = std::make_shared<CFileItem>(drive);

  const auto menu = [&] {
    CContextMenuButtons buttons;
    CGUIDialogContextMenu::GetContextButtons("video", item, buttons);
    std::vector<std::string> labels;
    for (const auto& [id, label] : buttons)
      labels.push_back(label);
    return labels;
  };
  const std::string play = strings.Get(341);
  const std::string eject = strings.Get(13391);
  EXPECT_EQ((std::vector<std::string>{play, eject}), menu());

  const std::string id = media.GetDiskUniqueId();
  ASSERT_FALSE(id.empty());
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    CBookmark bookmark;
    bookmark.timeInSeconds = 754;
    bookmark.totalTimeInSeconds = 1800;
    db.AddBookMarkToFile(id, bookmark, CBookmark::RESUME);
    db.Close();
  }
  EXPECT_EQ((std::vector<std::string>{play, "Resume from 12:34", eject}), menu());
  strings.RemoveAll();
}

// The playlist formats, the smart playlists and the video windows reach the
// video library's tags, node listings and local files.
TEST_F(VideoLibraryWiring, PlaylistsAndWindowsReachTheLibrarysRecords)
{
  const std::string film = m_folder.Path("film.mkv");
  const int id = AddMovie(film, "Film", "Drama");
  ASSERT_GT(id, 0);

  // A library entry added to a playlist plays its file.
  CVideoDatabase db;
  ASSERT_TRUE(db.Open());
  CFileItemList titles;
  ASSERT_TRUE(db.GetMoviesByWhere("videodb://movies/titles/", {}, titles, SortRequest()));
  ASSERT_EQ(1, titles.Size());
  PLAYLIST::CPlayList playlist;
  playlist.Add(titles.Get(0));
  EXPECT_EQ(film, playlist[0]->GetPath());
  CFileItem entry(m_folder.Path("other.mkv"), false);
  GetServices<PlaylistServices>()->ensureVideoTag(entry);
  EXPECT_TRUE(entry.HasVideoInfoTag());
  EXPECT_EQ("", GetServices<PlaylistServices>()->getVideoFilePath(entry));

  // A smart playlist grouped by genre lists the library's genre folders.
  CFileItemList genres;
  ASSERT_TRUE(GetServices<SmartPlaylistServices>()->getVideoGroups(db, "videodb://movies/genres/",
                                                                   SortRequest(), genres));
  db.Close();
  ASSERT_EQ(1, genres.Size());
  EXPECT_EQ("Drama", genres.Get(0)->GetLabel());

  // The information dialog's local trailer and fan-art, beside the file.
  std::string& extensions = CAdvancedSettings::GetInstance().videoExtensions;
  const std::string savedExtensions = extensions;
  extensions = ".avi|.mp4|.mkv";
  const auto windows = GetServices<VideoWindowsServices>();
  CFileItem movie(film, false);
  EXPECT_EQ("", windows->findLocalTrailer(movie));
  EXPECT_EQ("", windows->findLocalFanart(movie));
  m_folder.Write("film.mkv", "");
  const std::string trailer = m_folder.Write("film-trailer.mp4", "");
  const std::string fanart = m_folder.Write("film-fanart.jpg", "");
  EXPECT_EQ(trailer, windows->findLocalTrailer(movie));
  EXPECT_EQ(fanart, windows->findLocalFanart(movie));
  EXPECT_EQ(trailer, windows->findLocalTrailer(*titles.Get(0))) << "a library item's own file";
  extensions = savedExtensions;

  // Without its window the library cannot play anything.
  EXPECT_FALSE(windows->playFromLibraryWindow(movie));

  // The player chosen in a window is the application's next one; nothing
  // plays, so no tag and no content kind.
  CApplication& application = CApplication::GetInstance();
  windows->setForcedNextPlayer(3);
  EXPECT_EQ(3, application.GetForcedNextPlayer());
  GetServices<FileManagerServices>()->setForcedNextPlayer(2);
  EXPECT_EQ(2, application.GetForcedNextPlayer());
  application.SetForcedNextPlayer(0);
  EXPECT_FALSE(windows->getCurrentVideoTag().has_value());
  EXPECT_EQ(0, GetServices<PlaybackSettingsServices>()->getCurrentContentKind());
}

} // namespace
