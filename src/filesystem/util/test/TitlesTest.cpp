#include "filesystem/test/VfsTestSupport.h"
#include "filesystem/util/Util.h"
#include "filesystem/util/test/UtilTestServices.h"
#include "paths/URL.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using UtilCleanString = utiltest::UtilTest;
using UtilTitleFromPath = utiltest::UtilTest;

TEST_F(UtilCleanString, ReleaseNamesGiveTitleAndYear)
{
  const struct
  {
    const char* fileName;
    const char* title;
    const char* year;
    const char* titleAndYear;
  } cases[] = {
      {"The.Movie.Name.2009.720p.BluRay.x264.mkv", "The Movie Name", "2009",
       "The Movie Name (2009).mkv"},
      {"Some_Film_[Director's Cut].avi", "Some Film", "", "Some Film.avi"},
      {".hidden.file.mkv", ".hidden file", "", ".hidden file.mkv"},
      {"Mr. Smith 1999.avi", "Mr. Smith", "1999", "Mr. Smith (1999).avi"},
      {"Alien.1979.DIRECTORS.CUT.1080p.BluRay.x264-GROUP.mkv", "Alien", "1979", "Alien (1979).mkv"},
      // The last year wins; a year in the title stays.
      {"2001.A.Space.Odyssey.1968.mkv", "2001 A Space Odyssey", "1968",
       "2001 A Space Odyssey (1968).mkv"},
      {"Blade.Runner.2049.2017.2160p.UHD.mkv", "Blade Runner 2049", "2017",
       "Blade Runner 2049 (2017).mkv"},
      {"movie_name_dvdrip_xvid.avi", "movie name", "", "movie name.avi"},
      {"Film.Title.PROPER.REPACK.avi", "Film Title", "", "Film Title.avi"},
      // A tag at the very start cuts nothing.
      {"[Group] Show - 01 [720p].mkv", "[Group] Show - 01", "", "[Group] Show - 01.mkv"},
      // Only a known extension is removed before cleaning; the given one is appended.
      {"Holiday.Clip.2015.ts", "Holiday Clip", "2015", "Holiday Clip (2015).ts"},
      {"Some.Name.xyz", "Some Name xyz", "", "Some Name xyz.xyz"},
  };
  for (const auto& c : cases)
  {
    std::string title, titleAndYear, year;
    CUtil::CleanString(c.fileName, title, titleAndYear, year);
    EXPECT_EQ(title, c.title) << c.fileName;
    EXPECT_EQ(year, c.year) << c.fileName;
    EXPECT_EQ(titleAndYear, c.titleAndYear) << c.fileName;
  }
}

TEST_F(UtilCleanString, FlagsAndTheParentFolder)
{
  std::string title, titleAndYear, year;
  CUtil::CleanString("The.Movie.Name.2009.720p.BluRay.x264.mkv", title, titleAndYear, year, true);
  EXPECT_EQ(titleAndYear, "The Movie Name (2009)");

  title = year = "";
  CUtil::CleanString("Some_Film.2010.avi", title, titleAndYear, year, false, false);
  EXPECT_EQ(title, "Some_Film");
  EXPECT_EQ(titleAndYear, "Some_Film (2010).avi");

  title = "kept";
  year = "1990";
  CUtil::CleanString("..", title, titleAndYear, year);
  EXPECT_EQ(titleAndYear, "..");
  EXPECT_EQ(title, "kept");
  EXPECT_EQ(year, "1990");
}

TEST_F(UtilCleanString, InvalidExpressionsAreLoggedAndSkipped)
{
  vfstest::CapturedLog log;
  CUtil::VideoCleanExpressions expressions;
  expressions.dateTime = "(19[0-9";
  expressions.strings = {"[unclosed", "720p"};
  CServiceStore<UtilServices>::Update([expressions](UtilServices& util) {
    util.getVideoCleanExpressions = [expressions] { return expressions; };
  });

  std::string title, titleAndYear, year;
  CUtil::CleanString("Movie.1999.720p.mkv", title, titleAndYear, year);
  EXPECT_EQ(title, "Movie 1999");
  EXPECT_EQ(year, "");
  EXPECT_TRUE(log.Has("CUtil::CleanString: Invalid datetime clean RegExp:'(19[0-9'"));
  EXPECT_TRUE(log.Has("CUtil::CleanString: Invalid string clean RegExp:'[unclosed'"));
}

TEST_F(UtilTitleFromPath, RootsAndProtocols)
{
  CServiceStore<UtilServices>::Update([](UtilServices& util) {
    util.getUPnPFriendlyName = [](const CURL& url) {
      return url.GetHostName() == "uuid-1" ? std::string("Living Room") : std::string();
    };
  });
  Bools()["filelists.showextensions"] = true;

  const struct
  {
    const char* path;
    const char* title;
  } cases[] = {
      {"smb://", "#20171"},
      {"smb://server/", "server"},
      {"smb://server/share/", "share"},
      {"smb://server/share/Film%20Name.avi", "Film Name.avi"},
      {"sap://", "SAP Streams"},
      {"sap://host/stream", "stream"},
      {"sources://video/", "#744"},
      {"special://musicplaylists/", "#136"},
      {"special://videoplaylists/Films.m3u", "#136"},
      {"shout://radio.example.com/", "#260"},
      {"shout://radio.example.com/list?genre=rock", "#260 - rock"},
      {"upnp://uuid-1/", "Living Room"},
      {"zip://%2fmedia%2fmusic%2falbum.zip/", "album.zip"},
      {"zip://%2fmedia%2fmusic%2falbum.zip/cd1/track.mp3", "track.mp3"},
      // No RSS directory yet: the feed's title is not known.
      {"rss://example.com/feed.xml", "feed.xml"},
      {"/media/videos/Film.mkv", "Film.mkv"},
      {"/media/videos/", "videos"},
      {"/media/videos/Film%20One.mkv", "Film One.mkv"},
      {"C:\\Videos\\Clip.avi", "Clip.avi"},
      {"D:\\Films\\", "Films"},
      {"/media/videos//", "videos"},
      {"/media\\mixed/Clip.avi", "Clip.avi"},
      {"Clip.avi", "Clip.avi"},
      {"/", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CUtil::GetTitleFromPath(c.path), c.title) << c.path;
  EXPECT_EQ(CUtil::GetTitleFromPath(CURL("smb://server/")), "server");
}

TEST_F(UtilTitleFromPath, HiddenExtensionsKeepTheTitleEncoded)
{
  Bools()["filelists.showextensions"] = false;
  EXPECT_EQ(CUtil::GetTitleFromPath("smb://server/share/Film%20Name.avi"), "Film%20Name");
  EXPECT_EQ(CUtil::GetTitleFromPath("/media/music/Song.flac"), "Song");
  EXPECT_EQ(CUtil::GetTitleFromPath("/media/music/Movie.2016"), "Movie.2016");
  // Folders are decoded and keep their "extension".
  EXPECT_EQ(CUtil::GetTitleFromPath("smb://server/share/Best%20Of.mp3/", true), "Best Of.mp3");
  EXPECT_EQ(CUtil::GetTitleFromPath("/media/music/Best%20Of.mp3/", true), "Best Of.mp3");
  EXPECT_EQ(CUtil::GetTitleFromPath("/media/music/Live%20Set.flac"), "Live%20Set");

  // Without settings the extensions are hidden.
  CServiceStore<UtilServices>::Install({});
  EXPECT_EQ(CUtil::GetTitleFromPath("/media/videos/Film.mkv"), "Film");
}

} // namespace
