/*
 * Checks that old numeric library paths are rewritten to their named form and that other paths
 * come back unchanged. The video and music tables are reached through a string and through a CURL,
 * while the last test passes a small table of its own to the shared replacement routine.
 */
#include "paths/LegacyPathTranslation.h"
#include "paths/URL.h"

#include <gtest/gtest.h>

namespace
{

TEST(LegacyPathsTest, VideoPaths)
{
  // The longer prefix has to win: "1/2/" becomes movies/titles, not movies followed by "2/".
  // Segments beyond the mapped part, like the 12 in "1/9/12/", and options after "?" are kept. The
  // match is case-sensitive, so an upper-case scheme is left alone.
  const std::pair<const char*, const char*> cases[] = {
      {"videodb://1/2/", "videodb://movies/titles/"},
      {"videodb://1/", "videodb://movies/"},
      {"videodb://1/2/?xsp=x", "videodb://movies/titles/?xsp=x"},
      {"videodb://1/9/12/", "videodb://movies/tags/12/"},
      {"videodb://2/2/3/", "videodb://tvshows/titles/3/"},
      {"videodb://3/4/", "videodb://musicvideos/artists/"},
      {"videodb://6/", "videodb://recentlyaddedmusicvideos/"},
      {"videodb://movies/titles/", "videodb://movies/titles/"},
      {"VIDEODB://1/2/", "VIDEODB://1/2/"},
      {"musicdb://1/", "musicdb://1/"},
      {"", ""},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(expected, CLegacyPathTranslation::TranslateVideoDbPath(path)) << path;

  EXPECT_EQ("videodb://movies/genres/?a=1",
            CLegacyPathTranslation::TranslateVideoDbPath(CURL("videodb://1/1/?a=1")));
}

TEST(LegacyPathsTest, MusicPaths)
{
  const std::pair<const char*, const char*> cases[] = {
      {"musicdb://10/", "musicdb://singles/"},        {"musicdb://1/", "musicdb://genres/"},
      {"musicdb://5/1/", "musicdb://top100/albums/"}, {"musicdb://5/", "musicdb://top100/"},
      {"musicdb://2/7/", "musicdb://artists/7/"},     {"musicdb://9/", "musicdb://years/"},
      {"musicdb://artists/", "musicdb://artists/"},   {"videodb://1/", "videodb://1/"},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(expected, CLegacyPathTranslation::TranslateMusicDbPath(path)) << path;

  EXPECT_EQ("musicdb://albums/",
            CLegacyPathTranslation::TranslateMusicDbPath(CURL("musicdb://3/")));
}

TEST(LegacyPathsTest, OwnTable)
{
  const CLegacyPathTranslation::Mapping table[] = {{"a://x", "a://long"}};
  // Each occurrence in the path is replaced, not just the one at the start.
  EXPECT_EQ("a://long/a://long", CLegacyPathTranslation::TranslatePath("a://x/a://x", table, 1));
  EXPECT_EQ("a://x", CLegacyPathTranslation::TranslatePath("a://x", table, 0));
  // A null table gives the path back even when the count says 3.
  EXPECT_EQ("a://x", CLegacyPathTranslation::TranslatePath("a://x", nullptr, 3));
}

} // namespace
