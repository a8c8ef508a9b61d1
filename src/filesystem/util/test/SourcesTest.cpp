#include "filesystem/test/VfsTestSupport.h"
#include "filesystem/util/Util.h"
#include "filesystem/util/test/UtilTestServices.h"
#include "items/MediaSource.h"
#include "paths/URL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using UtilExclude = utiltest::UtilTest;
using UtilPlaceholders = utiltest::UtilTest;

TEST_F(UtilExclude, FirstMatchingRuleExcludes)
{
  vfstest::CapturedLog log;
  const std::vector<std::string> rules = {"[!invalid", "-trailer", "[-\\._ ]sample[-\\._ ]"};
  const struct
  {
    const char* path;
    bool excluded;
  } cases[] = {
      {"/media/films/Film-trailer.mkv", true},
      {"/media/films/Film.SAMPLE.mkv", true},
      {"/media/films/Samples/Film.mkv", false},
      {"/media/films/Film.mkv", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CUtil::ExcludeFileOrFolder(c.path, rules), c.excluded) << c.path;
  EXPECT_FALSE(CUtil::ExcludeFileOrFolder("/media/films/Film-trailer.mkv", {}));

  EXPECT_TRUE(CUtil::ExcludeFileOrFolder("smb://user:secret@nas/films/x-trailer.mkv", rules));
  EXPECT_TRUE(log.Has("CUtil::ExcludeFileOrFolder: Invalid exclude RegExp:'[!invalid'"));
  EXPECT_TRUE(log.Has("CUtil::ExcludeFileOrFolder: File '/media/films/Film-trailer.mkv' "
                      "excluded. (Matches exclude rule RegExp:'-trailer')"));
  EXPECT_FALSE(log.Has("secret"));
}

TEST_F(UtilExclude, OtherRulesApplyAtOnce)
{
  const std::string trailer = "/media/films/Film-trailer.mkv";
  const std::string sample = "/media/films/Film-sample.mkv";
  const struct
  {
    std::vector<std::string> rules;
    bool trailerExcluded;
    bool sampleExcluded;
  } steps[] = {
      {{"-trailer"}, true, false},           {{"-sample"}, false, true},
      {{"-sample", "-trailer"}, true, true}, {{"-sample"}, false, true},
      {{"[!invalid"}, false, false},         {{"-TRAILER"}, true, false},
  };
  for (const auto& step : steps)
  {
    EXPECT_EQ(CUtil::ExcludeFileOrFolder(trailer, step.rules), step.trailerExcluded)
        << step.rules.back();
    EXPECT_EQ(CUtil::ExcludeFileOrFolder(sample, step.rules), step.sampleExcluded)
        << step.rules.back();
  }
}

class UtilMatchingSource : public utiltest::UtilTest
{
protected:
  void SetUp() override
  {
    UtilTest::SetUp();
    m_paths->opticalDrives = {'E'};
    m_paths->multiPaths[Music()] = {"/media/music/", "smb://nas/music/"};
    Add("Videos", {"D:\\Video\\"});
    Add("Films", {"D:\\Video\\Films\\"});
    Add("Music", {"/media/music/", "smb://nas/music/"});
    Add("Radio", {"shout://radio.example.com/"});
    Add("DVD (MY_DISC)", {"E:\\"});
    Add("Share", {"smb://user:pw@nas/share/"});
  }

  void Add(const std::string& name, const std::vector<std::string>& paths)
  {
    CMediaSource source;
    source.FromNameAndPaths(name, paths);
    m_sources.push_back(source);
  }

  static std::string Music()
  {
    return "multipath://" + CURL::Encode("/media/music/") + "/" + CURL::Encode("smb://nas/music/") +
           "/";
  }

  std::vector<CMediaSource> m_sources;
};

enum class Flag
{
  Cleared,
  Set,
  Untouched, // answered before the flag is looked at
};

TEST_F(UtilMatchingSource, NamesAndLongestPrefixes)
{
  const std::string inZip = "zip://" + CURL::Encode("/media/music/a.zip") + "/song.mp3";
  const std::string inForeignRar = "rar://" + CURL::Encode("/tmp/a.rar") + "/song.mp3";
  const struct
  {
    std::string path;
    int index;
    Flag flag;
  } cases[] = {
      {"Films", 1, Flag::Set},
      {"fILMS", 1, Flag::Set},
      {"D:\\Video\\Films\\2015\\x.mkv", 1, Flag::Cleared},
      {"D:\\Video\\x.mkv", 0, Flag::Cleared},
      {"D:\\Videos\\x.mkv", -1, Flag::Cleared},
      {"D:\\Video\\", 0, Flag::Set},
      // A source of two folders: each folder names it, files below belong to it.
      {"/media/music/", 2, Flag::Set},
      {"/media/music/Album/x.flac", 2, Flag::Cleared},
      {"SMB://nas/music/a.mp3", 2, Flag::Cleared},
      {Music(), 2, Flag::Set},
      {"stack:///media/music/a.mkv , /media/music/b.mkv", 2, Flag::Cleared},
      // User details do not take part.
      {"smb://other:pw@nas/share/x.mkv", 5, Flag::Cleared},
      {"shout://radio.example.com/", 3, Flag::Cleared},
      // A disc source is named without its label; any disc path belongs to it.
      {"DVD", 4, Flag::Set},
      {"E:\\VIDEO_TS\\VIDEO_TS.IFO", 4, Flag::Cleared},
      {inZip, 2, Flag::Cleared},
      {inForeignRar, -1, Flag::Cleared},
      {"special://skin/media/x.png", 1, Flag::Untouched},
      {"plugin://plugin.video.x/", 1, Flag::Untouched},
      {"", -1, Flag::Untouched},
  };
  for (const auto& c : cases)
  {
    // Started the other way round, so that the flag is seen to be written.
    bool isSourceName = c.flag != Flag::Set;
    EXPECT_EQ(CUtil::GetMatchingSource(c.path, m_sources, isSourceName), c.index) << c.path;
    EXPECT_EQ(isSourceName, c.flag != Flag::Cleared) << c.path;
  }
}

TEST_F(UtilMatchingSource, NoSourceIsLogged)
{
  vfstest::CapturedLog log;
  bool isSourceName = true;
  EXPECT_EQ(CUtil::GetMatchingSource("ftp://user:secret@host/x", m_sources, isSourceName), -1);
  EXPECT_FALSE(isSourceName);
  EXPECT_TRUE(log.Has("CUtil::GetMatchingSource: no matching source found for [ftp://"));
  EXPECT_FALSE(log.Has("secret"));
}

TEST_F(UtilPlaceholders, SourcePathsAndPlaylistFolders)
{
  Strings()["system.playlistspath"] = "/home/u/playlists/";
  const struct
  {
    const char* path;
    const char* expected;
  } cases[] = {
      {"$HOME/addons", "special://home/addons"},
      {"$playlists/music", "/home/u/playlists/music"},
      {"$CDRIPS", "special://cdrips/"},
      {"$musicplaylists/a.m3u", "special://musicplaylists/a.m3u"},
      {"$videoplaylists", "special://videoplaylists/"},
      {"$subtitles/", "special://subtitles/"},
      {"$unknown/x", "$unknown/x"},
      {"/media/$home", "/media/$home"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CUtil::TranslateSourcePlaceholder(c.path), c.expected) << c.path;

  EXPECT_EQ(CUtil::MusicPlaylistsPath(),
            "multipath://%2fhome%2fu%2fplaylists%2fmusic/%2fhome%2fu%2fplaylists%2fmixed/");
  EXPECT_EQ(CUtil::VideoPlaylistsPath(),
            "multipath://%2fhome%2fu%2fplaylists%2fvideo/%2fhome%2fu%2fplaylists%2fmixed/");
}

} // namespace
