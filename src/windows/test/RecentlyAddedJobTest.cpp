// The recently-added job over libraries the video and music databases'
// writers stored, its results read back from the home window.
#include "windows/RecentlyAddedJob.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "gui/GraphicContext.h"
#include "gui/GuiWiring.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/StreamDetails.h"
#include "jobs/JobManager.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "pictures/lib/PicturesWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/thumbs/VideoThumbsWiring.h"
#include "windows/GUIWindowHome.h"
#include "windows/TopWindowsServices.h"
#include "windows/WindowsWiring.h"
#include "windows/test/WindowSkinServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;

// The trailing slash matters: file names are appended to it as they are, so "Includes.xml" becomes
// ".../addons/skin.pemtar/1080i/Includes.xml".
const std::string SkinWindows = std::string(PEMTAR_DATA_DIR) + "/addons/skin.pemtar/1080i/";

// A test stores a library through the database classes, calls the job's DoWork on its own thread
// unless it tests the window's own start of the job, and then reads the properties the job left on
// m_home. The singletons behind this (window manager, database manager, settings) outlive a test,
// so SetUp and TearDown bring them up and down around it.
class RecentlyAddedJobTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A failed ASSERT in the base's SetUp returns from that function alone. Without this check the
    // set-up would go on over half-loaded settings.
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(m_folder.IsValid());
    CAdvancedSettings::GetInstance().Initialize();
    testsupport::WireVfs();
    WireSettings();
    WireGui();
    WireVideo();
    WireMusic();
    WirePictures();
    WireVideoThumbs();
    // The scoped database folder has a table of its own: the libraries'
    // makers go back into it.
    WireVideoDatabase();
    WireMusicDatabase();
    WireWindows();
    // Comes after the two database wirings, which put the makers of both libraries into the table.
    CDatabaseManager::GetInstance().Initialize(false);
    // Maps a bare window file name to its path in the skin folder. It is installed before the home
    // window is created and added.
    m_windowSkin.Install([](const std::string& file) { return SkinWindows + file; });
    ASSERT_TRUE(m_windowSkin.Includes().LoadFile(SkinWindows + "Includes.xml"));
    CGUIWindowManager::GetInstance().Initialize();
    // The window manager takes the window over with Add, and nothing in the fixture deletes it. A
    // test that has the manager delete or destroy its windows must set m_home to null afterwards.
    m_home = new CGUIWindowHome();
    CGUIWindowManager::GetInstance().Add(m_home);
  }
  // googletest runs this even when SetUp stopped at a fatal failure. The windows go first, while
  // the databases and settings are still up. After the test that destroys the windows itself, the
  // two manager calls run a second time.
  void TearDown() override
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DeInitialize();
    manager.DestroyWindows();
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  // The job as the home window gets it from the program's wiring.
  static std::unique_ptr<CJob> Job(int flags)
  {
    // The factory hands out a raw pointer that the caller must delete. In Job(flags)->DoWork() the
    // temporary owner lives to the end of the full expression, so the job outlasts its run.
    return std::unique_ptr<CJob>(GetServices<TopWindowsServices>()->createRecentlyAddedJob(flags));
  }
  // Keeps the value's type, which Text drops. The tests need it to tell a property that was never
  // set (null) from one that was emptied (an empty string), and a number from its text.
  CVariant Property(const std::string& key) const { return m_home->GetProperty(key); }
  std::string Text(const std::string& key) const { return Property(key).asString(); }

  // Returns void because the ASSERT macros need that. A failure in here ends this function but not
  // the test, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
  void WriteVideos()
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    // The two lengths set up the choice of running time: 5000 of 7200 seconds is 69 percent and
    // 4000 is 56 percent, and the test expects the stream's time for the first and the tag's for
    // the second. The last film has neither.
    const struct
    {
      const char* title;
      int tagSeconds;
      int streamSeconds;
    } movies[] = {{"Oldest", 7200, 5000}, {"Middle", 7200, 4000}, {"Newest", 0, 0}};
    int day = 1;
    for (const auto& movie : movies)
    {
      CVideoInfoTag tag;
      tag.m_strTitle = movie.title;
      tag.m_fRating = 7.25f;
      // Must read day before the date below increments it. The first film gets 2001 and
      // 2024-01-01, the third 2003 and 2024-01-03.
      tag.m_iYear = 2000 + day;
      tag.m_strPlot = std::string("About ") + movie.title;
      tag.m_strTrailer = "/trailers/" + std::string(movie.title) + ".mkv";
      tag.m_duration = movie.tagSeconds;
      tag.m_dateAdded.SetFromDBDateTime("2024-01-0" + std::to_string(day++) + " 10:00:00");
      const std::string path = "/films/" + std::string(movie.title) + ".mkv";
      ASSERT_LT(0, db.SetDetailsForMovie(path, tag, {{"thumb", path + ".jpg"}}));
      if (movie.streamSeconds > 0)
      {
        CStreamDetails details;
        // The downcast is valid because the stream was asked for as VIDEO.
        static_cast<CStreamDetailVideo*>(details.NewStream(CStreamDetail::VIDEO))->m_iDuration =
            movie.streamSeconds;
        details.DetermineBest();
        db.SetStreamDetailsForFile(details, path);
      }
    }

    CVideoInfoTag show;
    show.m_strTitle = "Show";
    // Stored ahead of the episodes, which need its id to be attached to it.
    const int idShow = db.SetDetailsForTvShow({{"/tv/show/", "/tv/"}}, show,
                                              {{"thumb", "show.jpg"}}, {});
    ASSERT_LT(0, idShow);
    for (int episode : {7, 8})
    {
      CVideoInfoTag tag;
      tag.m_strTitle = "Episode " + std::to_string(episode);
      tag.SetSeason(3);
      tag.SetEpisode(episode);
      // Episode 7 is dated 2024-02-01 and episode 8 2024-02-02, so the later episode is the newer
      // one and must come first in the results.
      tag.m_dateAdded.SetFromDBDateTime("2024-02-0" + std::to_string(episode - 6) + " 10:00:00");
      ASSERT_LT(0, db.SetDetailsForEpisode("/tv/show/e" + std::to_string(episode) + ".mkv", tag,
                                           {{"thumb", "e.jpg"}}, idShow));
    }
    // The season is looked up after its episodes are stored. Its picture differs from the show's
    // and the episodes', so a mix-up of the three would show.
    db.SetArtForItem(db.GetSeasonId(idShow, 3), "season", "thumb", "season3.jpg");

    CVideoInfoTag clip;
    clip.m_strTitle = "Clip";
    clip.EditArtist() = {"Singer", "Band"};
    ASSERT_LT(0, db.SetDetailsForMusicVideo("/mv/clip.mkv", clip, {}));
    db.Close();
  }

  // Albums 1..count of 12 songs each; the first two songs carry art of
  // their own.
  void WriteMusic(int count)
  {
    CMusicDatabase db;
    ASSERT_TRUE(db.Open());
    for (int a = 1; a <= count; ++a)
    {
      CAlbum album;
      album.strAlbum = "Album " + std::to_string(a);
      // Album 11 gets the year 2001, which the test expects for the album and its first song.
      album.iYear = 1990 + a;
      album.artistCredits = {CArtistCredit("Singer " + std::to_string(a), "", "")};
      for (int t = 1; t <= 12; ++t)
      {
        CSong song;
        // WriteMusic stores this path in the library but writes no audio file there.
        song.strFileName = m_folder.Path("music/" + std::to_string(a) + "/" + std::to_string(t) +
                                         ".flac");
        song.strTitle = "Song " + std::to_string(t);
        song.iTrack = t;
        song.iYear = album.iYear;
        song.rating = '4';
        song.artistCredits = album.artistCredits;
        album.songs.push_back(song);
      }
      ASSERT_TRUE(db.AddAlbum(album));
      // The album's and songs' ids come from AddAlbum, so art can be stored only once it has
      // succeeded. Index 0 is track 1, giving "song11-1.jpg" and "song11-2.jpg" for album 11. The
      // second picture is there to show that it is not used.
      db.SetArtForItem(album.idAlbum, "album", "thumb", "album" + std::to_string(a) + ".jpg");
      for (int t = 0; t < 2; ++t)
        db.SetArtForItem(album.songs[t].idSong, "song", "thumb",
                         "song" + std::to_string(a) + "-" + std::to_string(t + 1) + ".jpg");
    }
    db.Close();
  }

  // Members are built in the order they are declared and destroyed in reverse. The folder has to
  // stand before m_databases, which is made from it and must go before the folder does.
  testsupport::CTempFolder m_folder{"pemtar-recent"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  CWindowSkinServices m_windowSkin;
  CGUIWindowHome* m_home = nullptr;
};

// The properties checked on the film rows that have no film.
const std::vector<const char*> MovieSuffixes = {".Title", ".Thumb",   ".Rating",
                                                ".Year",  ".Plot",    ".RunningTime",
                                                ".Path",  ".Trailer", ".Fanart"};

TEST_F(RecentlyAddedJobTest, VideosFillTheirGroupsNewestFirst)
{
  ASSERT_NO_FATAL_FAILURE(WriteVideos());
  ASSERT_TRUE(Job(CGUIWindowHome::UpdateVideos)->DoWork());

  EXPECT_EQ("Newest", Text("LatestMovie.1.Title"));
  // The changed case in this key and the next shows that property names are found regardless of
  // case.
  EXPECT_EQ("Middle", Text("latestmovie.2.title"));
  EXPECT_EQ("Oldest", Text("LATESTMOVIE.3.TITLE"));
  // The stored 7.25 is exact in binary and lies midway between 7.2 and 7.3. The expected text is
  // the tie rounded to the even digit.
  EXPECT_EQ("7.2", Text("LatestMovie.3.Rating"));
  EXPECT_EQ(2001, Property("LatestMovie.3.Year").asInteger());
  EXPECT_EQ("About Oldest", Text("LatestMovie.3.Plot"));
  EXPECT_EQ("/films/Oldest.mkv", Text("LatestMovie.3.Path"));
  EXPECT_EQ("/trailers/Oldest.mkv", Text("LatestMovie.3.Trailer"));
  EXPECT_EQ("/films/Oldest.mkv.jpg", Text("LatestMovie.3.Thumb"));
  // The stream's time where it is most of the tag's, else the tag's.
  EXPECT_TRUE(Property("LatestMovie.3.RunningTime").type() == CVariant::VariantTypeUnsignedInteger);
  // 5000 seconds are 83 whole minutes. The second film falls back to its tag: 7200 / 60 = 120.
  EXPECT_EQ(83u, Property("LatestMovie.3.RunningTime").asUnsignedInteger());
  EXPECT_EQ(120u, Property("LatestMovie.2.RunningTime").asUnsignedInteger());
  // Three films fill rows 1 to 3, and the job writes empty strings into rows 4 to 10. The type is
  // checked too, because a property left untouched would be null and not a string.
  for (int n = 4; n <= 10; ++n)
  {
    for (const char* suffix : MovieSuffixes)
    {
      const CVariant value = Property("LatestMovie." + std::to_string(n) + suffix);
      EXPECT_TRUE(value.isString() && value.asString().empty()) << n << suffix;
    }
  }

  EXPECT_EQ("Episode 8", Text("LatestEpisode.1.EpisodeTitle"));
  EXPECT_EQ("Show", Text("LatestEpisode.1.ShowTitle"));
  EXPECT_EQ("s03e07", Text("LatestEpisode.2.EpisodeNo"));
  EXPECT_EQ(3, Property("LatestEpisode.2.EpisodeSeason").asInteger());
  EXPECT_EQ(7, Property("LatestEpisode.2.EpisodeNumber").asInteger());
  EXPECT_EQ("season3.jpg", Text("LatestEpisode.2.SeasonThumb"));
  EXPECT_EQ("show.jpg", Text("LatestEpisode.2.ShowThumb"));
  EXPECT_TRUE(Property("LatestEpisode.3.EpisodeNo").isString());

  EXPECT_EQ("Clip", Text("LatestMusicVideo.1.Title"));
  EXPECT_EQ("Singer / Band", Text("LatestMusicVideo.1.Artist"));
  EXPECT_TRUE(Property("LatestMusicVideo.2.Artist").isString());
}

// Eleven albums of 12 songs are stored and ten are published, so the song list ends at 10 * 12 =
// 120 and album 1 drops out.
TEST_F(RecentlyAddedJobTest, MusicPublishesEverySongOfTheTenNewestAlbums)
{
  ASSERT_NO_FATAL_FAILURE(WriteMusic(11));
  // A longer list of an earlier run is emptied past the new songs.
  m_home->SetProperty("LatestSong.121.Title", "stale");
  m_home->SetProperty("LatestSong.122.Title", "stale");
  ASSERT_TRUE(Job(CGUIWindowHome::UpdateMusic)->DoWork());

  for (int n = 1; n <= 120; ++n)
    EXPECT_FALSE(Text("LatestSong." + std::to_string(n) + ".Title").empty()) << n;
  EXPECT_EQ("", Text("LatestSong.121.Title"));
  EXPECT_EQ("", Text("LatestSong.122.Title"));
  // Album 11 first, track by track; album 2 last.
  EXPECT_EQ("Song 1", Text("LatestSong.1.Title"));
  EXPECT_EQ("Album 11", Text("LatestSong.1.Album"));
  EXPECT_EQ("Singer 11", Text("LatestSong.1.Artist"));
  EXPECT_EQ(2001, Property("LatestSong.1.Year").asInteger());
  // A song's rating is stored as the character '4' and arrives as text, while the album's rating
  // below must be an integer.
  EXPECT_EQ("4", Text("LatestSong.1.Rating"));
  EXPECT_EQ(m_folder.Path("music/11/1.flac"), Text("LatestSong.1.Path"));
  EXPECT_EQ("Song 12", Text("LatestSong.120.Title"));
  EXPECT_EQ("Album 2", Text("LatestSong.120.Album"));
  // Each album's songs show the art its first song loaded.
  for (const int n : {1, 2, 12})
    EXPECT_EQ("song11-1.jpg", Text("LatestSong." + std::to_string(n) + ".Thumb")) << n;
  // Song 13 is the first track of the second album in the list, album 10 (12 + 1).
  EXPECT_EQ("song10-1.jpg", Text("LatestSong.13.Thumb"));

  EXPECT_EQ("Album 11", Text("LatestAlbum.1.Title"));
  EXPECT_EQ("Album 2", Text("LatestAlbum.10.Title"));
  EXPECT_EQ(2001, Property("LatestAlbum.1.Year").asInteger());
  EXPECT_EQ("Singer 11", Text("LatestAlbum.1.Artist"));
  EXPECT_TRUE(Property("LatestAlbum.1.Rating").type() == CVariant::VariantTypeInteger);
  EXPECT_EQ("album11.jpg", Text("LatestAlbum.1.Thumb"));
  const std::string path = Text("LatestAlbum.1.Path");
  EXPECT_TRUE(path.starts_with("musicdb://albums/") && path.ends_with("/")) << path;
  // The path holds a database id the test cannot know beforehand, so it is read from the library
  // file with plain SQL, independently of the job.
  const auto ids = dbtest::Sqlite3Rows(m_folder.Path("ZeZovod56.db"),
                                       "SELECT idAlbum FROM album WHERE strAlbum = 'Album 11'");
  // Guards the ids[0][0] that follows.
  ASSERT_EQ(1u, ids.size());
  EXPECT_EQ("musicdb://albums/" + ids[0][0] + "/", path);
}

TEST_F(RecentlyAddedJobTest, TotalsCountTheViews)
{
  ASSERT_NO_FATAL_FAILURE(WriteVideos());
  ASSERT_NO_FATAL_FAILURE(WriteMusic(2));
  // Marks one film and one episode as played before the job runs. The files table holds bare names
  // without their folder, so the names alone match.
  dbtest::Sqlite3(m_folder.Path("ZeVozora100.db"),
                  "UPDATE files SET playCount = 1 WHERE strFilename IN ('Oldest.mkv', 'e7.mkv')");
  ASSERT_TRUE(Job(CGUIWindowHome::UpdateTotal)->DoWork());

  const std::string video = m_folder.Path("ZeVozora100.db");
  const std::string music = m_folder.Path("ZeZovod56.db");
  const struct
  {
    const char* property;
    const std::string& file;
    // The expected figure, computed from the same views. In SQLite a comparison yields 0 or 1, so
    // its sum counts the rows where it holds, and count(playCount) skips rows where playCount is
    // null.
    const char* sql;
  } totals[] = {
      {"TVShows.Count", video, "SELECT count(1) FROM tvshow_view"},
      {"TVShows.Watched", video, "SELECT sum(watchedcount = totalcount) FROM tvshow_view"},
      {"TVShows.UnWatched", video,
       "SELECT count(1) - sum(watchedcount = totalcount) FROM "
       "tvshow_view"},
      {"Episodes.Count", video, "SELECT sum(totalcount) FROM tvshow_view"},
      {"Episodes.Watched", video, "SELECT sum(watchedcount) FROM tvshow_view"},
      {"Episodes.UnWatched", video, "SELECT sum(totalcount) - sum(watchedcount) FROM tvshow_view"},
      {"Movies.Count", video, "SELECT count(1) FROM movie_view"},
      {"Movies.Watched", video, "SELECT count(playCount) FROM movie_view"},
      {"Movies.UnWatched", video, "SELECT count(1) - count(playCount) FROM movie_view"},
      {"MusicVideos.Count", video, "SELECT count(1) FROM musicvideo_view"},
      {"MusicVideos.Watched", video, "SELECT count(playCount) FROM musicvideo_view"},
      {"MusicVideos.UnWatched", video, "SELECT count(1) - count(playCount) FROM musicvideo_view"},
      {"Music.SongsCount", music, "SELECT count(1) FROM songview"},
      {"Music.AlbumsCount", music, "SELECT count(distinct strAlbum) FROM songview"},
      {"Music.ArtistsCount", music, "SELECT count(distinct strArtists) FROM songview"},
  };
  for (const auto& total : totals)
  {
    const CVariant value = Property(total.property);
    EXPECT_EQ(CVariant::VariantTypeInteger, value.type()) << total.property;
    const auto rows = dbtest::Sqlite3Rows(total.file, total.sql);
    ASSERT_EQ(1u, rows.size()) << total.sql;
    EXPECT_EQ(rows[0][0], std::to_string(value.asInteger())) << total.property;
  }
  // Literal figures keep the comparison from passing on empty views: three films, one of them
  // marked as played, and 2 albums * 12 songs = 24.
  EXPECT_EQ(3, Property("Movies.Count").asInteger());
  EXPECT_EQ(1, Property("Movies.Watched").asInteger());
  EXPECT_EQ(24, Property("Music.SongsCount").asInteger());
}

// A library that cannot be opened (its file has become a folder) would read
// as empty: Home keeps the films, songs and figures it showed.
TEST_F(RecentlyAddedJobTest, LibrariesThatCannotOpenLeaveHomeAsItWas)
{
  ASSERT_NO_FATAL_FAILURE(WriteVideos());
  ASSERT_NO_FATAL_FAILURE(WriteMusic(2));
  ASSERT_TRUE(Job(CGUIWindowHome::UpdateAll)->DoWork());
  ASSERT_EQ("Newest", Text("LatestMovie.1.Title"));
  // The files are swapped while the manager is down, so it starts again on the folders.
  CDatabaseManager::GetInstance().Deinitialize();
  for (const char* name : {"ZeVozora100.db", "ZeZovod56.db"})
  {
    const std::filesystem::path file = m_folder.Path(name);
    std::filesystem::rename(file, file.string() + ".away");
    // Moving the file away would not be enough, since SQLite can create a missing database and the
    // library would then open empty. A folder of the same name prevents that.
    std::filesystem::create_directory(file);
  }
  CDatabaseManager::GetInstance().Initialize(false);

  // The flags run one at a time, so that a failure of one part cannot hide behind another.
  for (const int flags :
       {CGUIWindowHome::UpdateVideos, CGUIWindowHome::UpdateMusic, CGUIWindowHome::UpdateTotal})
    EXPECT_FALSE(Job(flags)->DoWork()) << flags;
  EXPECT_EQ("Newest", Text("LatestMovie.1.Title"));
  EXPECT_EQ("Episode 8", Text("LatestEpisode.1.EpisodeTitle"));
  EXPECT_EQ("Album 2", Text("LatestAlbum.1.Title"));
  EXPECT_EQ(3, Property("Movies.Count").asInteger());
  EXPECT_EQ(24, Property("Music.SongsCount").asInteger());
}

TEST_F(RecentlyAddedJobTest, WithoutFlagsOrAHomeWindowNothingIsPublished)
{
  ASSERT_NO_FATAL_FAILURE(WriteVideos());
  EXPECT_TRUE(Job(0)->DoWork());
  // Null, not an empty string: without flags the job does not even clear the rows.
  EXPECT_TRUE(Property("LatestMovie.1.Title").isNull());
  EXPECT_TRUE(Property("Movies.Count").isNull());

  // The window is gone after this, so Property and Text must not be used for the rest of the test.
  CGUIWindowManager::GetInstance().Delete(WindowHome);
  m_home = nullptr;
  for (const int flags : {CGUIWindowHome::UpdateMusic, CGUIWindowHome::UpdateVideos,
                          CGUIWindowHome::UpdateTotal, CGUIWindowHome::UpdateAll})
    EXPECT_FALSE(Job(flags)->DoWork()) << flags;
}

// The home window goes away while its job waits for the GUI lock: the job
// finds no window and stores nothing (the sanitizers watch the rest).
TEST_F(RecentlyAddedJobTest, AHomeWindowDestroyedWhileItsJobRunsIsNotTouched)
{
  ASSERT_NO_FATAL_FAILURE(WriteVideos());
  ASSERT_NO_FATAL_FAILURE(WriteMusic(10));
  {
    // Holding the GUI lock keeps the job from publishing until the window has been destroyed. The
    // block ends before the wait below, because the job needs the lock to finish.
    CScopedLock gui(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().ActivateWindow(WindowHome);
    ASSERT_TRUE(m_home->IsUpdateRunning());
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DeInitialize();
    manager.DestroyWindows();
    m_home = nullptr;
  }
  // Waits for the job to end before TearDown takes the databases away beneath it.
  EXPECT_TRUE(testsupport::Eventually([] { return !CJobManager::GetInstance().HasJobs(); }, 30s));
}

} // namespace
