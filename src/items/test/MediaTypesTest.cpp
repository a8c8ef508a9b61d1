/*
 * Checks the table of media types: plural and singular forms, lookup by name, and matching of a
 * name against a type.
 */
#include "items/MediaTypes.h"

#include <gtest/gtest.h>

TEST(MediaTypesTest, PluralsAndSingulars)
{
  struct Case
  {
    const char* singular;
    const char* plural;
  };
  const Case cases[] = {{"movie", "movies"},     {"tvshow", "tvshows"},
                        {"episode", "episodes"}, {"musicvideo", "musicvideos"},
                        {"artist", "artists"},   {"album", "albums"},
                        {"song", "songs"}};
  for (const Case& c : cases)
  {
    // Runs both ways, and a name that is already singular has to come back unchanged.
    EXPECT_EQ(c.plural, MediaTypes::GetPlural(c.singular));
    EXPECT_EQ(c.singular, MediaTypes::ToMediaType(c.plural));
    EXPECT_EQ(c.singular, MediaTypes::ToMediaType(c.singular));
  }
  EXPECT_EQ("", MediaTypes::GetPlural("unknown"));
  EXPECT_EQ("", MediaTypes::GetPlural(""));
  // The whole word must match; a known plural with one more letter gives an empty string.
  EXPECT_EQ("", MediaTypes::ToMediaType("moviess"));
}

TEST(MediaTypesTest, FindMediaTypeLowerCasesAndKnowsTheTable)
{
  for (const char* type : {"music", "artist", "album", "song", "video", "set", "musicvideo",
                           "movie", "tvshow", "season", "episode"})
  {
    const auto it = MediaTypes::FindMediaType(type);
    ASSERT_NE(MediaTypes::End(), it) << type;
    EXPECT_EQ(type, it->second.mediaType);
  }
  EXPECT_EQ("tvshow", MediaTypes::FindMediaType("TvShow")->second.mediaType);
  // Lookup ignores case but takes only the singular names of the table, so "movies" is not found
  // although ToMediaType knows it.
  EXPECT_EQ(MediaTypes::End(), MediaTypes::FindMediaType("tag"));
  EXPECT_EQ(MediaTypes::End(), MediaTypes::FindMediaType("movies"));
  EXPECT_EQ(MediaTypes::End(), MediaTypes::FindMediaType(""));
}

TEST(MediaTypesTest, IsMediaTypeMatchesEitherFormAndCase)
{
  EXPECT_TRUE(MediaTypes::IsMediaType("tvshow", "tvshow"));
  EXPECT_TRUE(MediaTypes::IsMediaType("TVShows", "tvshow"));
  EXPECT_TRUE(MediaTypeTable::Matches("albums", "Album"));
  EXPECT_FALSE(MediaTypes::IsMediaType("movie", "tvshow"));
  // Equal strings are not enough: the name has to be a known type, so "unknown" does not even
  // match itself.
  EXPECT_FALSE(MediaTypes::IsMediaType("unknown", "unknown"));
  EXPECT_FALSE(MediaTypes::IsMediaType("", ""));
}
