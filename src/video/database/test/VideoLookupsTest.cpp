/*
 * Checks the video database's look-ups and small updates: the scraper and scan settings a folder
 * gets from itself or its parents, path hashes, content kinds, names by id, removal and assignment
 * of content, play counts and titles. Tests build their rows with m_db and with SQL through Run,
 * then read the results from the calls or back from the file with Sql and One. Which scrapers are
 * usable is answered by a replaced service table, and two small recorders note announcements and
 * progress calls.
 */
#include "VideoDatabaseFixture.h"
#include "VideoLibraryFixture.h"
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/ProgressJob.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using videodbtest::Rows;

// The base class sets up before m_db opens, and m_db closes before the base class takes its setup
// down, so the connection lives inside the fixture's own lifetime.
class VideoLookupsTest : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    ASSERT_TRUE(m_db.Open());
    // The add-on system is not built: the test answers for it which
    // scraper add-ons are installed and enabled.
    m_addons.Update([](VideoDatabaseServices& table) {
      // An id without this prefix, such as "missing.scraper", stands for an add-on that is not
      // installed.
      table.isScraperEnabled = [](const std::string& id) { return id.starts_with("metadata."); };
    });
  }
  void TearDown() override
  {
    m_db.Close();
    VideoDatabaseFixture::TearDown();
  }
  // A folder row with its scraper assignment.
  void Folder(const std::string& path, const std::string& content, const std::string& scraper,
              int recursive, bool folderNames, bool exclude = false)
  {
    // The row has to exist before the update, which would otherwise match nothing. The columns are
    // then written by SQL and not by SetScraperForPath, so the look-ups are tested apart from that
    // method. The settings text is the same for every folder and is what the look-up has to hand
    // back.
    ASSERT_GE(m_db.AddPath(path), 0);
    ASSERT_EQ("", Run("UPDATE path SET strContent=" + videodbtest::Text(content) + ", strScraper=" +
                      videodbtest::Text(scraper) + ", scanRecursive=" + std::to_string(recursive) +
                      ", useFolderNames=" + (folderNames ? "1" : "0") +
                      ", exclude=" + (exclude ? "1" : "0") + ", strSettings='<settings/>'" +
                      " WHERE strPath=" + videodbtest::Text(path)));
  }
  std::string One(const std::string& sql)
  {
    const Rows rows = Sql(sql);
    return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
  }

  testsupport::CScopedServices<VideoDatabaseServices> m_addons;
  CVideoDatabase m_db;
};

// A look-up starts at the folder itself and goes up until a row with content or an exclusion
// settles it. The assignments here cover depth, folder names, exclusion and unusable scrapers; the
// table below gives the answer for folders at and below them.
TEST_F(VideoLookupsTest, ScraperForPathWalksToTheNearestConfiguredParent)
{
  Folder("/m/", "movies", "metadata.movies", 2, true);
  Folder("/m0/", "movies", "metadata.movies", 0, true);
  // The capital letter must not matter: the table expects the same content as for "movies".
  Folder("/m3/", "Movies", "metadata.movies", 3, true);
  Folder("/g/", "movies", "metadata.movies", 1, false);
  Folder("/tv/", "tvshows", "metadata.tv", 0, true);
  Folder("/tv0/", "tvshows", "metadata.tv", 0, false);
  Folder("/x/", "movies", "metadata.movies", 1, true, true);
  Folder("/m/own/", "movies", "missing.scraper", 1, false);
  Folder("/m/empty/", "", "", 0, false);
  // An enabled scraper does not help when the content is none that the video library knows.
  Folder("/music/", "albums", "metadata.movies", 1, false);

  struct Case
  {
    const char* path;
    bool found;
    ScraperContent content;
    // The depth left at this folder: /m/ allows 2, so /m/sub/ has 1, and /g/ allows 1, so /g/a/b/
    // two levels down has -1. Show folders expect 0 at any level, and rows without a scraper 1.
    int recurse;
    bool parentName;
    // Whether names come from folders for files lying right in this folder. It is false for /m3/,
    // which has levels below it, but true for /m0/ without any and for /m/sub/, which is itself
    // below the source.
    bool parentNameRoot;
    // True when the folder's own row gave the answer and not that of a parent.
    bool direct;
    bool exclude;
  };
  // The multipath row expects the depth 0 of its first folder /m0/, not the 3 of /m3/: the first
  // part decides for all.
  const Case cases[] = {
      {"/m/sub/", true, ScraperContentMovies, 1, true, true, false, false},
      {"/m0/", true, ScraperContentMovies, 0, true, true, true, false},
      {"/m3/", true, ScraperContentMovies, 3, true, false, true, false},
      {"/g/a/b/", true, ScraperContentMovies, -1, false, false, false, false},
      {"/tv/", true, ScraperContentTvShows, 0, true, true, true, false},
      {"/tv/show/", true, ScraperContentTvShows, 0, false, false, false, false},
      {"/tv0/show/", true, ScraperContentTvShows, 0, true, true, false, false},
      {"/x/", false, ScraperContentNone, 1, false, false, false, true},
      {"/x/a/", false, ScraperContentNone, 1, false, false, false, true},
      // Its own content stops the walk, and its scraper is not installed.
      {"/m/own/", false, ScraperContentNone, 1, false, false, false, false},
      // No content of its own: the parent decides.
      {"/m/empty/", true, ScraperContentMovies, 1, true, true, false, false},
      {"/music/", false, ScraperContentNone, 1, false, false, false, false},
      {"/nowhere/", false, ScraperContentNone, 1, false, false, false, false},
      {"multipath://%2fm0%2f/%2fm3%2f/", true, ScraperContentMovies, 0, true, true, true, false},
      // Parents that do not shorten the path end the walk.
      {"smb://a/../", false, ScraperContentNone, 1, false, false, false, false},
  };
  // Runs the whole table, so the same answers can be asked for with and without kept parents. A
  // failed assertion ends this run of the table, not the test.
  const auto check = [&](const std::string& how) {
    for (const Case& c : cases)
    {
      ScanSettings settings;
      // Starts as true, so a look-up that never writes it fails the rows that expect false.
      bool direct = true;
      const PathScraperPtr scraper = m_db.GetScraperForPath(c.path, settings, direct);
      ASSERT_EQ(c.found, scraper != nullptr) << c.path << how;
      if (scraper)
      {
        EXPECT_EQ(c.content, scraper->content) << c.path << how;
        EXPECT_EQ("<settings/>", scraper->pathSettings) << c.path << how;
      }
      EXPECT_EQ(c.recurse, settings.recurse) << c.path << how;
      EXPECT_EQ(c.parentName, settings.parentName) << c.path << how;
      EXPECT_EQ(c.parentNameRoot, settings.parentNameRoot) << c.path << how;
      EXPECT_EQ(c.direct, direct) << c.path << how;
      EXPECT_EQ(c.exclude, settings.exclude) << c.path << how;
    }
  };
  check("");
  // Kept parents answer as their rows do: siblings with and without rows
  // of their own, found first and then from what was kept.
  m_db.KeepInheritedScrapers(true);
  check(" (keeping)");
  check(" (kept)");
  // A new assignment made meanwhile is what the next look-up finds.
  Folder("/m/empty/sub/", "", "", 0, false);
  // Neither /m/empty/sub/ nor /m/empty/ has content, so the look-up still has to reach /m/ for its
  // movies.
  EXPECT_EQ(ScraperContentMovies, m_db.GetScraperForPath("/m/empty/sub/x/")->content);
  PathScraperPtr shows = std::make_shared<PathScraper>();
  shows->addonId = "metadata.tv";
  shows->content = ScraperContentTvShows;
  // The answer for folders below /m/empty/ may have been kept by now. It has to be dropped with
  // this assignment, or the next look-up would still say movies.
  m_db.SetScraperForPath("/m/empty/", shows, ScanSettings());
  const PathScraperPtr changed = m_db.GetScraperForPath("/m/empty/sub/x/");
  ASSERT_NE(nullptr, changed);
  EXPECT_EQ(ScraperContentTvShows, changed->content);
  m_db.KeepInheritedScrapers(false);

  // Without the add-on system no scraper is usable.
  m_addons.Update([](VideoDatabaseServices& table) { table.isScraperEnabled = {}; });
  // /m0/ did have a scraper above, so the missing function alone makes the difference.
  EXPECT_EQ(nullptr, m_db.GetScraperForPath("/m0/"));
}

// A look-up can hand out the folder's own row along with the scraper. Its hash has to be the one
// GetPathHash would read, and asking for the row must not change the rest of the answer.
TEST_F(VideoLookupsTest, TheLookUpReadsTheHashGetPathHashReads)
{
  Folder("/m/", "movies", "metadata.movies", 2, true);
  Folder("/x/", "movies", "metadata.movies", 1, true, true);
  ASSERT_TRUE(m_db.SetPathHash("/m/", "roothash"));
  ASSERT_TRUE(m_db.SetPathHash("/m/a/", "ahash"));
  ASSERT_TRUE(m_db.SetPathHash("/x/", "xhash"));
  ASSERT_GE(m_db.AddPath("/m/b/"), 0); // a row without a hash

  const struct
  {
    const char* path;
    // Whether the look-up can speak for the path's own row, not whether there is one: /m/new/ has
    // no row and is still known. Paths without a closing slash and multipaths are not.
    bool known;
  } cases[] = {
      {"/m/", true}, {"/m/a/", true}, {"/m/b/", true},          {"/m/new/", true},
      {"/x/", true}, {"/m/a", false}, {"/m/a/film.mkv", false}, {"multipath://%2fm%2f/", false},
  };
  for (const auto& c : cases)
  {
    ScanSettings settings;
    bool direct = false;
    CVideoDatabase::OwnPathRow row;
    const PathScraperPtr scraper = m_db.GetScraperForPath(c.path, settings, direct, row);
    // The same answer as without the row.
    ScanSettings alone;
    bool aloneDirect = false;
    const PathScraperPtr other = m_db.GetScraperForPath(c.path, alone, aloneDirect);
    EXPECT_EQ(other != nullptr, scraper != nullptr) << c.path;
    EXPECT_EQ(aloneDirect, direct) << c.path;
    EXPECT_EQ(alone.recurse, settings.recurse) << c.path;

    ASSERT_EQ(c.known, row.known) << c.path;
    if (row.known)
    {
      // New for each path, so that a path without a hash compares an empty text and not the one
      // before it.
      std::string hash;
      EXPECT_EQ(m_db.GetPathHash(c.path, hash), row.found) << c.path;
      EXPECT_EQ(hash, row.hash) << c.path;
    }
  }
}

TEST_F(VideoLookupsTest, ContentOfFolders)
{
  Folder("/tv/", "tvshows", "metadata.tv", 0, false);
  Folder("/films/", "movies", "metadata.movies", 1, false);
  Folder("/clips/", "musicvideos", "metadata.clips", 1, false);
  const int idShow = m_db.AddTvShow();
  ASSERT_TRUE(m_db.AddTvShowPath(idShow, "/tv/show/", "/tv/"));
  const int idEpisode = m_db.AddEpisode(idShow, "/tv/show/s1/e1.mkv");
  // Gives the show its season and moves the episode into it. The update needs no condition, as
  // there is just one episode.
  ASSERT_EQ("", Run("INSERT INTO seasons (idSeason, idShow, season) VALUES (1, " +
                    std::to_string(idShow) + ", 1); UPDATE episode SET idSeason=1, c12='1'"));
  // The source itself lists shows. A folder below it lists episodes when it holds one, and is
  // otherwise taken for a folder of seasons.
  EXPECT_EQ("tvshows", m_db.GetContentForPath("/tv/"));
  EXPECT_EQ("episodes", m_db.GetContentForPath("/tv/show/"));
  EXPECT_EQ("seasons", m_db.GetContentForPath("/tv/other/"));
  EXPECT_EQ("movies", m_db.GetContentForPath("/films/"));
  EXPECT_EQ("musicvideos", m_db.GetContentForPath("/clips/"));
  EXPECT_EQ("", m_db.GetContentForPath("/none/"));

  EXPECT_EQ(idShow, m_db.GetTvShowForEpisode(idEpisode));
  EXPECT_EQ(1, m_db.GetSeasonForEpisode(idEpisode));
  // No episode has this id, and both look-ups answer with -1.
  EXPECT_EQ(-1, m_db.GetTvShowForEpisode(4711));
  EXPECT_EQ(-1, m_db.GetSeasonForEpisode(4711));
}

// The first checks run on an empty database, before the library is loaded into the same open one.
TEST_F(VideoLookupsTest, NamesSetsContentAndMusicVideos)
{
  EXPECT_FALSE(m_db.HasSets());
  EXPECT_FALSE(m_db.HasContent(1));
  int id = 0;
  CFileItem none;
  EXPECT_FALSE(m_db.GetRandomMusicVideo(&none, id, ""));
  // The id was 0 before the call, so -1 shows that a failed pick writes it too.
  EXPECT_EQ(-1, id);

  std::string output;
  ASSERT_EQ(0, videodbtest::LoadLibrary(File(), output)) << output;
  EXPECT_TRUE(m_db.HasSets());
  for (int kind : {1, 2, 3})
    EXPECT_TRUE(m_db.HasContent(kind)) << kind;
  {
    // The capture is limited to this block, so the failure it finds belongs to the unknown kind 4.
    testsupport::CLogCapture log;
    EXPECT_FALSE(m_db.HasContent(4));
    EXPECT_TRUE(log.Has("CVideoDatabase::HasContent failed"));
  }
  EXPECT_EQ("Comedy", m_db.GetGenreById(2));
  EXPECT_EQ("Saga", m_db.GetSetById(1));
  EXPECT_EQ("Dir O'Neil", m_db.GetPersonById(1));
  EXPECT_EQ("Show 4", m_db.GetTvShowTitleById(4));
  // Clips run through the albums in fives: clip 7 is on Album 2, as 7 % 5 = 2.
  EXPECT_EQ("Album 2", m_db.GetMusicVideoAlbumById(7));
  EXPECT_EQ("", m_db.GetGenreById(99));

  CFileItem item;
  // The pick is random, so the checks use what holds for every clip of Album 3 and build the path
  // and label from the id returned.
  ASSERT_TRUE(m_db.GetRandomMusicVideo(&item, id, "c09 = 'Album 3'"));
  EXPECT_EQ(3, id % 5);
  EXPECT_EQ("videodb://musicvideos/titles/" + std::to_string(id), item.GetPath());
  EXPECT_EQ("Clip " + std::to_string(id), item.GetLabel());

  // Clip 6 is by Artist 2 on Album 1.
  EXPECT_EQ(6, m_db.GetMatchingMusicVideo("Artist 2", "Album 1", "Clip 6"));
  // Album and title fit clip 6, but all three have to match.
  EXPECT_EQ(-1, m_db.GetMatchingMusicVideo("Artist 3", "Album 1", "Clip 6"));
  // With the artist alone the answer is the artist's id, not that of a clip.
  EXPECT_EQ(102, m_db.GetMatchingMusicVideo("Artist 2"));
  // The unpaired quote has to be escaped on its way into the query.
  EXPECT_EQ(-1, m_db.GetMatchingMusicVideo("Nobody'"));
}

// The "OnUpdate" announcements heard, as "type id".
class CUpdates : public ANNOUNCEMENT::IAnnouncer
{
public:
  // Registered for exactly as long as the object lives, so what happened before it was made is not
  // heard.
  CUpdates() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CUpdates() override { ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this); }
  void Announce(ANNOUNCEMENT::AnnouncementFlag, const std::string&, const std::string& message,
                const CVariant& data) override
  {
    if (message == "OnUpdate")
      heard.push_back(data["type"].asString() + " " + data["id"].asString());
  }
  std::vector<std::string> heard;
};

// Records what a progress dialog is asked to do.
class CProgressRecorder : public IProgressDialog
{
public:
  void SetHeading(const std::string&) override {}
  void SetText(const std::string&) override {}
  void Open(const std::string&) override { ++opened; }
  void ShowProgressBar(bool) override {}
  void SetPercentage(int percentage) override { percentages.push_back(percentage); }
  int GetPercentage() const override { return percentages.empty() ? 0 : percentages.back(); }
  void Progress() override {}
  // Never canceled, so a removal runs through to its end.
  bool IsCanceled() const override { return false; }
  // Counted and not flagged, so a dialog opened twice needs two closes.
  bool IsDialogRunning() const override { return opened > closed; }
  void Close(bool, int, bool, bool) override { ++closed; }

  int opened = 0;
  int closed = 0;
  std::vector<int> percentages;
};

TEST_F(VideoLookupsTest, RemovingAndAssigningContent)
{
  Folder("/mix/", "movies", "metadata.movies", 1, true);
  Folder("/mix/sub/", "movies", "metadata.movies", 1, true);
  ASSERT_GE(m_db.AddMovie("/mix/a.mkv"), 0);
  ASSERT_GE(m_db.AddMusicVideo("/mix/b.mkv"), 0);
  ASSERT_GE(m_db.AddMusicVideo("/mix/sub/c.mkv"), 0);
  CProgressRecorder progress;
  // Removes the content of the folder and of those below it: the clip in /mix/sub/ goes as well.
  m_db.RemoveContentForPath("/mix/", &progress);
  EXPECT_EQ("0", One("SELECT count(*) FROM movie"));
  EXPECT_EQ("0", One("SELECT count(*) FROM musicvideo"));
  // The folders' rows stay and only their assignments are emptied.
  EXPECT_EQ((Rows{{"/mix/", "", "", "0"}, {"/mix/sub/", "", "", "0"}}),
            Sql("SELECT strPath, strContent, strScraper, useFolderNames FROM path WHERE strPath "
                "LIKE '/mix/%' ORDER BY strPath"));
  EXPECT_EQ(1, progress.opened);
  EXPECT_EQ(1, progress.closed);
  // A first 0, then one step for each of the two folders: 0 of 2 is 0 and 1 of 2 is 50.
  EXPECT_EQ((std::vector<int>{0, 0, 50}), progress.percentages);

  // A show folder loses its show; its own assignment stays.
  Folder("/shows/", "tvshows", "metadata.tv", 0, false);
  const int idShow = m_db.AddTvShow();
  // Ties the show to its folder, by which the removal below finds it.
  ASSERT_TRUE(m_db.AddTvShowPath(idShow, "/shows/one/", "/shows/"));
  Folder("/shows/one/", "tvshows", "metadata.tv", 0, false);
  m_db.AddEpisode(idShow, "/shows/one/e1.mkv");
  m_db.RemoveContentForPath("/shows/one/");
  EXPECT_EQ("0", One("SELECT count(*) FROM tvshow"));
  EXPECT_EQ("0", One("SELECT count(*) FROM episode"));
  EXPECT_EQ("tvshows", One("SELECT strContent FROM path WHERE strPath='/shows/one/'"));

  auto scraper = std::make_shared<PathScraper>();
  scraper->addonId = "metadata.movies";
  scraper->content = ScraperContentMovies;
  // The quotes inside have to reach the column unchanged.
  scraper->pathSettings = "<settings it='s'/>";
  ScanSettings settings;
  settings.recurse = 2;
  settings.parentName = true;
  // Stored for each folder of the multipath; the query below also looks for a row of the multipath
  // itself and expects none.
  m_db.SetScraperForPath("multipath://%2fa%2f/%2fb%2f/", scraper, settings);
  EXPECT_EQ((Rows{{"/a/", "movies", "metadata.movies", "2", "1", "<settings it='s'/>", "0"},
                  {"/b/", "movies", "metadata.movies", "2", "1", "<settings it='s'/>", "0"}}),
            Sql("SELECT strPath, strContent, strScraper, scanRecursive, useFolderNames, "
                "strSettings, exclude FROM path WHERE strPath IN ('/a/', '/b/') OR strPath LIKE "
                "'multipath%' ORDER BY strPath"));
  EXPECT_TRUE(m_db.ScraperInUse("metadata.movies"));
  EXPECT_FALSE(m_db.ScraperInUse("metadata.none"));
  // Below the source its folders name the movies; at its root they do not.
  EXPECT_TRUE(m_db.UsesFolderNames("/a/film/", false));
  EXPECT_FALSE(m_db.UsesFolderNames("/a/", false));

  // Exclusion wins over the scraper passed with it: content, scraper and depth are all cleared and
  // only the flag is set.
  settings.exclude = true;
  m_db.SetScraperForPath("/a/", scraper, settings);
  EXPECT_EQ((Rows{{"", "", "0", "1"}}),
            Sql("SELECT strContent, strScraper, scanRecursive, exclude FROM path WHERE "
                "strPath='/a/'"));
  // No scraper clears the same columns but leaves the folder open to scanning.
  m_db.SetScraperForPath("/b/", nullptr, ScanSettings());
  EXPECT_EQ((Rows{{"", "", "0", "0"}}),
            Sql("SELECT strContent, strScraper, scanRecursive, exclude FROM path WHERE "
                "strPath='/b/'"));
}

TEST_F(VideoLookupsTest, PlayCountsOfAListingAndTitles)
{
  const int idMovie = m_db.AddMovie("/films/one.mkv");
  m_db.AddMovie("/films/two.mkv");
  // Both files get a resume point at 60 of 600 seconds, but only the first gets a play count.
  ASSERT_EQ("", Run("UPDATE files SET playCount=3 WHERE strFilename='one.mkv'; INSERT INTO "
                    "bookmark (idFile, timeInSeconds, totalTimeInSeconds, type) SELECT idFile, "
                    "60, 600, 1 FROM files"));
  CFileItemList items;
  auto one = std::make_shared<CFileItem>("/films/one.mkv", false);
  auto two = std::make_shared<CFileItem>("/films/two.mkv", false);
  // Already has a resume point of its own, which the stored 60 must not replace.
  two->GetVideoInfoTag()->EditResumePoint().timeInSeconds = 5;
  two->GetVideoInfoTag()->EditResumePoint().totalTimeInSeconds = 50;
  auto other = std::make_shared<CFileItem>("/films/three.mkv", false);
  items.Add(one);
  items.Add(two);
  items.Add(other);
  EXPECT_TRUE(m_db.GetPlayCounts("/films/", items));
  EXPECT_EQ(3, one->GetVideoInfoTag()->m_playCount);
  EXPECT_EQ(60, one->GetVideoInfoTag()->GetResumePoint().timeInSeconds);
  EXPECT_EQ(600, one->GetVideoInfoTag()->GetResumePoint().totalTimeInSeconds);
  EXPECT_EQ(5, two->GetVideoInfoTag()->GetResumePoint().timeInSeconds);
  // A file the database does not know is left without a tag, not given an empty one.
  EXPECT_FALSE(other->HasVideoInfoTag());
  EXPECT_FALSE(m_db.GetPlayCounts("/elsewhere/", items));

  // Made only now, so that adding the movies above is not among the updates heard.
  CUpdates updates;
  // Kind 3 is refused for a sort title, while kind 1 writes it to the movie.
  EXPECT_FALSE(m_db.UpdateVideoSortTitle(idMovie, "Sorted", 3));
  EXPECT_TRUE(m_db.UpdateVideoSortTitle(idMovie, "Sorted", 1));
  EXPECT_EQ("Sorted", One("SELECT c10 FROM movie WHERE idMovie=" + std::to_string(idMovie)));
  m_db.UpdateMovieTitle(idMovie, "It's new", 1);
  EXPECT_EQ("It's new", One("SELECT c00 FROM movie WHERE idMovie=" + std::to_string(idMovie)));

  CFileItem item("/films/one.mkv", false);
  item.GetVideoInfoTag()->m_iDbId = idMovie;
  item.GetVideoInfoTag()->m_fanart.m_xml = "<fanart url='x'/>";
  m_db.UpdateFanart(item, 3);
  m_db.UpdateFanart(item, 1);
  EXPECT_EQ("<fanart url='x'/>",
            One("SELECT c20 FROM movie WHERE idMovie=" + std::to_string(idMovie)));
  const std::string movie = "movie " + std::to_string(idMovie);
  // One announcement for each of the three updates made with kind 1; the two calls with kind 3 add
  // none.
  EXPECT_EQ((std::vector<std::string>{movie, movie, movie}), updates.heard);
}

} // namespace
