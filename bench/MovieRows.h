// Movies written straight into a video library with the SQLite C interface:
// one file row and one movie row each, with prepared statements, for the
// benchmarks' libraries. The caller holds the transaction.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include <sqlite3.h>

namespace bench
{

class CMovieRows
{
public:
  // Files go into path 1; with a play count column when asked.
  CMovieRows(sqlite3* db, bool playCounts = false) : m_playCounts(playCounts)
  {
    sqlite3_prepare_v2(db,
                       playCounts
                           ? "INSERT INTO files (idFile, idPath, strFilename, playCount) "
                             "VALUES (?, 1, ?, ?)"
                           : "INSERT INTO files (idFile, idPath, strFilename) VALUES (?, 1, ?)",
                       -1, &m_file, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO movie (idMovie, idFile, c00, c01, c07) VALUES (?, ?, ?, "
                       "'A plot of some length.', ?)",
                       -1, &m_movie, nullptr);
  }
  ~CMovieRows()
  {
    sqlite3_finalize(m_file);
    sqlite3_finalize(m_movie);
  }
  CMovieRows(const CMovieRows&) = delete;
  CMovieRows& operator=(const CMovieRows&) = delete;

  // Movie and file id, "film<id>.mkv".
  void Add(int id, const std::string& title, int year, std::optional<int> playCount = {})
  {
    const std::string name = "film" + std::to_string(id) + ".mkv";
    sqlite3_bind_int(m_file, 1, id);
    sqlite3_bind_text(m_file, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    if (m_playCounts)
    {
      if (playCount)
        sqlite3_bind_int(m_file, 3, *playCount);
      else
        sqlite3_bind_null(m_file, 3);
    }
    sqlite3_step(m_file);
    sqlite3_reset(m_file);
    sqlite3_bind_int(m_movie, 1, id);
    sqlite3_bind_int(m_movie, 2, id);
    sqlite3_bind_text(m_movie, 3, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(m_movie, 4, year);
    sqlite3_step(m_movie);
    sqlite3_reset(m_movie);
  }

private:
  bool m_playCounts;
  sqlite3_stmt* m_file = nullptr;
  sqlite3_stmt* m_movie = nullptr;
};

// Movies 1 to count into either engine's movie rows, titled "Film 00042"
// in another order than the ids, so that a natural sort and SQL's ORDER BY
// agree; with watched, every third movie played once.
template<class Rows>
void AddMovies(Rows& rows, int count, bool watched = false)
{
  for (int m = 1; m <= count; ++m)
  {
    char title[32];
    std::snprintf(title, sizeof(title), "Film %05d", (m * 7919) % count);
    rows.Add(m, title, 1950 + m % 70, watched && m % 3 == 0 ? std::optional<int>(1) : std::nullopt);
  }
}

} // namespace bench
