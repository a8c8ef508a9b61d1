#pragma once

// A unique key on the movie database of the tests, the same on either
// engine.

#include "DatabaseTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace dbtest
{

// A movie of that title found or added through a unique key on titles;
// `added` tells which.
inline int AddTitle(CMovieDatabase& db, const std::string& title, bool& added)
{
  const std::string path = "/" + title;
  return db.AddUnlessStored(
      "INSERT INTO movie (idMovie, title, path) VALUES (NULL, ?, ?)", {title, path}, "idMovie",
      [&] {
        return std::atoi(
            db.GetSingleValue(
                  db.PrepareSQL("SELECT idMovie FROM movie WHERE title='%s'", title.c_str()))
                .c_str());
      },
      added);
}

// On an open movie database of either engine: a unique key is made only
// where no title is stored twice, and a row added through it is added
// once, the second time found.
inline void ExpectAKeyKeepsOneRow(CMovieDatabase& db)
{
  ASSERT_TRUE(db.ExecuteQuery("INSERT INTO movie (title, path) VALUES ('Twin', '/t1')"));
  ASSERT_TRUE(db.ExecuteQuery("INSERT INTO movie (title, path) VALUES ('Twin', '/t2')"));
  EXPECT_FALSE(db.CreateUniqueIndex("movie", "ix_movie_key", "title(100)", "title"));
  EXPECT_FALSE(db.Dataset().HasIndex("movie", "ix_movie_key"));
  ASSERT_TRUE(db.ExecuteQuery("DELETE FROM movie WHERE path = '/t2'"));
  EXPECT_TRUE(db.CreateUniqueIndex("movie", "ix_movie_key", "title(100)", "title"));
  EXPECT_TRUE(db.Dataset().HasIndex("movie", "ix_movie_key"));
  EXPECT_TRUE(db.CreateUniqueIndex("movie", "ix_movie_key", "title(100)", "title")) << "made once";

  bool added = false;
  const int id = AddTitle(db, "Cube", added);
  EXPECT_GT(id, 0);
  EXPECT_TRUE(added);
  EXPECT_EQ(AddTitle(db, "Cube", added), id);
  EXPECT_FALSE(added);
  EXPECT_EQ(db.GetSingleValue("SELECT COUNT(*) FROM movie WHERE title = 'Cube'"), "1");
}

} // namespace dbtest
