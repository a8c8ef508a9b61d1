// Folders and files of the video library: the path normal form, how files
// are filed, their dates, folder hashes, sources and sub folders.
#include "VideoDatabaseFixture.h"
#include "core/DateTime.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ToolRunner.h"
#include "video/database/VideoDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using videodbtest::Rows;

class VideoPathsTest : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    ASSERT_TRUE(m_db.Open());
  }
  void TearDown() override
  {
    CAdvancedSettings::GetInstance().videoLibraryDateAdded = m_savedDateAdded;
    m_db.Close();
    VideoDatabaseFixture::TearDown();
  }

  Rows Files() const
  {
    return Sql("SELECT strPath, strFilename FROM files JOIN path ON path.idPath=files.idPath "
               "ORDER BY idFile");
  }

  CVideoDatabase m_db;
  int m_savedDateAdded = CAdvancedSettings::GetInstance().videoLibraryDateAdded;
};

// A row's folder and file name make the item's file as their kinds ask:
// joined with one slash, backslashes of a local path as slashes, a DOS
// folder's own separators kept; a stack, an archive member or a plug-in's
// item is the file name alone.
TEST(VideoFilePathTest, FolderAndFileNameJoinAsTheirKindsAsk)
{
  struct Case
  {
    const char* path;
    const char* file;
    const char* expected;
  };
  const Case cases[] = {
      {"/media/films/", "film.mkv", "/media/films/film.mkv"},
      // Texts past the short-string length, joined in one block.
      {"/home/someone/Videos/Films/", "A Long Film Name (2001).mkv",
       "/home/someone/Videos/Films/A Long Film Name (2001).mkv"},
      {"/media/films", "film.mkv", "/media/films/film.mkv"},
      {"/media/films/", "/film.mkv", "/media/films/film.mkv"},
      {"/media/a\\b/", "film.mkv", "/media/a/b/film.mkv"},
      {"/media/films/", "sub\\film.mkv", "/media/films/sub/film.mkv"},
      {"/", "film.mkv", "/film.mkv"},
      {"/media/a:b/", "film: part 1.mkv", "/media/a:b/film: part 1.mkv"},
      {"/media/films/", "", "/media/films/"},
      {"", "film.mkv", "film.mkv"},
      {"C:\\films\\", "film.mkv", "C:\\films\\film.mkv"},
      {"smb://host/films/", "film.mkv", "smb://host/films/film.mkv"},
      {"/media/films/", "stack:///media/films/a.mkv , /media/films/b.mkv",
       "stack:///media/films/a.mkv , /media/films/b.mkv"},
      {"/media/films/", "zip://%2fmedia%2ffilms%2fa.zip/film.mkv",
       "zip://%2fmedia%2ffilms%2fa.zip/film.mkv"},
      {"plugin://plugin.video.x/", "play?id=1", "play?id=1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, CVideoDatabase::BuildFilePath(c.path, c.file))
        << c.path << " + " << c.file;
}

TEST_F(VideoPathsTest, PathsAreFoundInTheirNormalForm)
{
  const int films = m_db.AddPath("/media/films");
  ASSERT_GE(films, 1);
  EXPECT_EQ(films, m_db.GetPathId("/media/films/"));
  EXPECT_EQ(films, m_db.AddPath("/media/films/", "", "2020-01-01 00:00:00"));

  const int drive = m_db.AddPath("C:\\Films");
  EXPECT_EQ(drive, m_db.GetPathId("C:\\Films\\"));
  const int share = m_db.AddPath("smb://host/share");
  EXPECT_EQ(share, m_db.GetPathId("smb://host/share/"));
  EXPECT_EQ(-1, m_db.GetPathId("/media/other/"));

  // Below a stored folder the parent is filled; a date only when given.
  const int child = m_db.AddPath("/media/films/new/", "", "2021-02-03 04:05:06");
  const int given = m_db.AddPath("/elsewhere/x/", "/media/films/", "");
  EXPECT_EQ((Rows{{"/media/films/", "NULL", "NULL"},
                  {"C:\\Films\\", "NULL", "NULL"},
                  {"smb://host/share/", "NULL", "NULL"},
                  {"/media/films/new/", "2021-02-03 04:05:06", std::to_string(films)},
                  {"/elsewhere/x/", "NULL", std::to_string(films)}}),
            Sql("SELECT strPath, dateAdded, idParentPath FROM path ORDER BY idPath"));
  EXPECT_EQ(child + 1, given);
}

TEST_F(VideoPathsTest, FilesAreFiledUnderTheirFolder)
{
  struct Case
  {
    std::string file;
    std::string folder;
    std::string name;
  };
  const std::string rarRoot = "rar://%2fmedia%2ffilms%2fpack.rar/movie.mkv";
  const std::string zipInner = "zip://%2fmedia%2ffilms%2fpack.zip/extras/trailer.mkv";
  const std::string stack = "stack:///media/films/a-cd1.avi , /media/films/a-cd2.avi";
  const std::string odd = "/media/it's 100% %s \\ Çà va/l'été.mkv";
  const Case cases[] = {
      {"/media/films/a.mkv", "/media/films/", "a.mkv"},
      {rarRoot, "/media/films/", rarRoot},
      // An archive folder is filed one level up, as every archive path is.
      {zipInner, "zip://%2fmedia%2ffilms%2fpack.zip/", zipInner},
      {stack, "/media/films/", stack},
      {odd, "/media/it's 100% %s \\ Çà va/", "l'été.mkv"},
  };
  Rows expected;
  for (const Case& c : cases)
  {
    const int id = m_db.AddFile(c.file);
    EXPECT_GE(id, 1) << c.file;
    EXPECT_EQ(id, m_db.AddFile(c.file)) << c.file;
    EXPECT_EQ(id, m_db.GetFileId(c.file)) << c.file;
    expected.push_back({c.folder, c.name});
  }
  EXPECT_EQ(expected, Files());

  // An unknown file is not added by asking for it.
  const Rows paths = Sql("SELECT count(*) FROM path");
  EXPECT_EQ(-1, m_db.GetFileId("/media/unknown/b.mkv"));
  EXPECT_EQ(-1, m_db.GetFileId("/media/films/b.mkv"));
  EXPECT_EQ(paths, Sql("SELECT count(*) FROM path"));
  EXPECT_EQ(expected.size(), Files().size());
}

// Inside a transaction a folder is looked up once for its files: files of
// alternating folders still land under their own, and a folder added by an
// undone transaction is added again by the next one.
TEST_F(VideoPathsTest, FilesInATransactionKeepTheirFolders)
{
  m_db.BeginTransaction();
  const int a1 = m_db.AddFile("/media/a/1.mkv");
  const int b1 = m_db.AddFile("/media/b/1.mkv");
  const int a2 = m_db.AddFile("/media/a/2.mkv");
  EXPECT_EQ(a1, m_db.GetFileId("/media/a/1.mkv"));
  EXPECT_EQ(b1, m_db.GetFileId("/media/b/1.mkv"));
  EXPECT_EQ(-1, m_db.GetFileId("/media/b/2.mkv"));
  EXPECT_EQ(a2, m_db.AddFile("/media/a/2.mkv"));
  EXPECT_EQ(m_db.GetPathId("/media/a/"), m_db.AddPath("/media/a/"));
  ASSERT_TRUE(m_db.CommitTransaction());

  m_db.BeginTransaction();
  EXPECT_GE(m_db.AddFile("/media/c/1.mkv"), 1);
  m_db.RollbackTransaction();
  m_db.BeginTransaction();
  const int c1 = m_db.AddFile("/media/c/1.mkv");
  ASSERT_TRUE(m_db.CommitTransaction());
  EXPECT_EQ(c1, m_db.GetFileId("/media/c/1.mkv"));
  EXPECT_EQ((Rows{{"/media/a/", "1.mkv"},
                  {"/media/b/", "1.mkv"},
                  {"/media/a/", "2.mkv"},
                  {"/media/c/", "1.mkv"}}),
            Files());
  EXPECT_EQ((Rows{{"3"}}), Sql("SELECT count(*) FROM path"));
}

TEST_F(VideoPathsTest, DateAddedFollowsTheSetting)
{
  const std::string past = m_folder.Path("past.mkv");
  const std::string future = m_folder.Path("future.mkv");
  ASSERT_EQ(0, testsupport::RunTool({"touch", "-d", "2019-03-04 05:06:07", past}));
  ASSERT_EQ(0, testsupport::RunTool({"touch", "-d", "2099-01-01 00:00:00", future}));
  const auto dateOf = [this](const std::string& file) {
    return Sql("SELECT dateAdded FROM files WHERE idFile=" + std::to_string(m_db.GetFileId(file)))
        .at(0)
        .at(0);
  };
  // The file's ctime is now, as touch changed it: the future mtime falls
  // back to it.
  const auto isNow = [](const std::string& date) {
    CDateTime stored;
    if (!stored.SetFromDBDateTime(date))
      return false;
    const CDateTime now = CDateTime::GetCurrentDateTime();
    CDateTimeSpan minute;
    minute.SetDateTimeSpan(0, 0, 1, 0);
    return stored <= now && now - minute <= stored;
  };

  CAdvancedSettings::GetInstance().videoLibraryDateAdded = 1;
  m_db.UpdateFileDateAdded(m_db.AddFile(past), past);
  m_db.UpdateFileDateAdded(m_db.AddFile(future), future);
  EXPECT_EQ("2019-03-04 05:06:07", dateOf(past));
  EXPECT_TRUE(isNow(dateOf(future))) << dateOf(future);

  CAdvancedSettings::GetInstance().videoLibraryDateAdded = 0;
  m_db.UpdateFileDateAdded(m_db.GetFileId(past), past);
  EXPECT_TRUE(isNow(dateOf(past))) << dateOf(past);

  // A file that cannot be examined is dated now; a bad id changes nothing.
  CAdvancedSettings::GetInstance().videoLibraryDateAdded = 1;
  const std::string missing = m_folder.Path("missing.mkv");
  m_db.UpdateFileDateAdded(m_db.AddFile(missing), missing);
  EXPECT_TRUE(isNow(dateOf(missing))) << dateOf(missing);
  m_db.UpdateFileDateAdded(-1, past);
  EXPECT_EQ((Rows{{"3"}}), Sql("SELECT count(*) FROM files WHERE dateAdded IS NOT NULL"));
}

TEST_F(VideoPathsTest, HashesSourcesAndSubPaths)
{
  // The hash is stored under the normal form but read by the exact text.
  EXPECT_TRUE(m_db.SetPathHash("/media/films", "h1"));
  std::string hash;
  EXPECT_TRUE(m_db.GetPathHash("/media/films/", hash));
  EXPECT_EQ("h1", hash);
  EXPECT_FALSE(m_db.GetPathHash("/media/films", hash));

  for (const char* folder : {"/media/films/a_b/", "/media/films/axb/", "/media/films/dvd/",
                             "/media/films/bd/", "/MEDIA/FILMS/", "/media/filmsandmore/"})
    m_db.AddPath(folder);
  m_db.AddFile("/media/films/dvd/VIDEO_TS.IFO");
  m_db.AddFile("/media/films/bd/Index.BDMV");
  std::vector<std::pair<int, std::string>> paths;
  ASSERT_TRUE(m_db.GetSubPaths("/media/films", paths));
  std::vector<std::string> found;
  for (const auto& [id, path] : paths)
  {
    EXPECT_EQ(id, m_db.GetPathId(path));
    found.push_back(path);
  }
  EXPECT_EQ((std::vector<std::string>{"/media/films/", "/media/films/a_b/", "/media/films/axb/"}),
            found);
  paths.clear();
  ASSERT_TRUE(m_db.GetSubPaths("/media/films/a_b/", paths));
  ASSERT_EQ(1u, paths.size());
  EXPECT_EQ("/media/films/a_b/", paths[0].second);

  // A source: its folders below find it; a file inside it stays itself.
  ASSERT_EQ("", Run("UPDATE path SET strContent='movies', strScraper='metadata.films', "
                    "scanRecursive=2147483647, useFolderNames=1, noUpdate=0, exclude=0 WHERE "
                    "strPath='/media/films/'"));
  std::string source;
  ScanSettings settings;
  ASSERT_TRUE(m_db.GetSourcePath("/media/films/axb/deep/c.mkv", source, settings));
  EXPECT_EQ("/media/films/", source);
  EXPECT_TRUE(settings.parentName);
  EXPECT_TRUE(settings.parentNameRoot);
  EXPECT_EQ(2147483647, settings.recurse);
  ASSERT_TRUE(m_db.GetSourcePath("/media/films/a.mkv", source, settings));
  EXPECT_EQ("/media/films/a.mkv", source);
  EXPECT_FALSE(m_db.GetSourcePath("/other/a.mkv", source, settings));

  // Library updates skip no-update sources and multi-folder paths.
  m_db.AddPath("/media/kept/");
  m_db.AddPath("multipath://%2fmedia%2fkept%2f/");
  ASSERT_EQ("", Run("UPDATE path SET strContent='tvshows', noUpdate=1 WHERE "
                    "strPath='/media/films/a_b/';"
                    "UPDATE path SET strContent='movies', noUpdate=0 WHERE strPath IN "
                    "('/media/kept/', 'multipath://%2fmedia%2fkept%2f/')"));
  std::set<std::string> sources{"stale"};
  ASSERT_TRUE(m_db.GetPaths(sources));
  EXPECT_EQ((std::set<std::string>{"/media/films/", "/media/kept/"}), sources);

  EXPECT_EQ(0, m_db.RunQuery("SELECT * FROM path WHERE idPath < 0"));
  EXPECT_EQ(-1, m_db.RunQuery("SELECT * FROM nothing"));
  EXPECT_GT(m_db.RunQuery("SELECT * FROM path"), 0);
}

TEST_F(VideoPathsTest, FailuresGiveTheirValueAndOneLine)
{
  CVideoDatabase closed;
  EXPECT_EQ(-1, closed.AddPath("/a/"));
  EXPECT_EQ(-1, closed.AddFile("/a/b.mkv"));
  EXPECT_EQ(-1, closed.GetFileId("/a/b.mkv"));
  EXPECT_EQ(-1, closed.RunQuery("SELECT 1"));
  std::string text;
  ScanSettings settings;
  EXPECT_FALSE(closed.GetPathHash("/a/", text));
  EXPECT_FALSE(closed.SetPathHash("/a/", "h"));
  EXPECT_FALSE(closed.GetSourcePath("/a/", text, settings));

  const std::string secret = "smb://user:pass@host/share/film.mkv";
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOGDEBUG);
  EXPECT_EQ(-1, m_db.GetMovieId(secret));
  ASSERT_EQ("", Run("DROP TABLE files"));
  EXPECT_EQ(-1, m_db.AddFile(secret));
  EXPECT_EQ(-1, m_db.GetFileId(secret));
  ASSERT_EQ("", Run("DROP TABLE path"));
  EXPECT_EQ(-1, m_db.GetPathId(secret));
  EXPECT_FALSE(m_db.SetPathHash("/a/", "h"));
  EXPECT_FALSE(m_db.GetSourcePath("/a/b/", text, settings));
  std::set<std::string> sources;
  EXPECT_FALSE(m_db.GetPaths(sources));
  std::vector<std::pair<int, std::string>> subPaths;
  EXPECT_FALSE(m_db.GetSubPaths("/a/", subPaths));

  for (const char* line :
       {"CVideoDatabase::AddFile unable to addfile (", "CVideoDatabase::GetFileId (",
        "CVideoDatabase::GetPathId unable to getpath (select idPath from path where strPath=",
        "CVideoDatabase::AddPath unable to addpath (", "CVideoDatabase::GetSourcePath failed",
        "CVideoDatabase::GetPaths failed", "CVideoDatabase::GetSubPaths error during query: "})
    EXPECT_TRUE(log.Has(line)) << line << "\n" << log.Text();
  // The lines of the database itself never show the password.
  const std::string logged = log.Text();
  EXPECT_TRUE(log.Has("smb://USERNAME:PASSWORD@host/share/")) << logged;
  for (size_t at = logged.find("CVideoDatabase::"); at != std::string::npos;
       at = logged.find("CVideoDatabase::", at + 1))
    EXPECT_EQ(std::string::npos, logged.substr(at, logged.find('\n', at) - at).find("user:pass"))
        << logged.substr(at, logged.find('\n', at) - at);
}

} // namespace
