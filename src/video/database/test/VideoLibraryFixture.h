/*
 * Builds one long SQL script and feeds it to the sqlite3 tool, so tests get a large library
 * without going through the database class. The script only inserts, so the tables must exist and
 * the ids used must be free. The kinds of item share the files table and keep apart by number:
 * movies use 1 to 200, episodes 1001 to 1400, music videos 2001 to 2050. Values come from the loop
 * counters alone, so counts and orders are the same on each run.
 */
#pragma once

// A library written straight into the tables with the sqlite3 tool: 200
// movies, 20 shows of 20 episodes (two specials each) and one show without
// episodes, 50 music videos, with genres, a director, artists and sets.

#include "testsupport/ToolRunner.h"

#include <fstream>
#include <string>

namespace videodbtest
{

inline std::string Num(int value)
{
  return std::to_string(value);
}

// Makes an SQL literal by doubling each single quote: O'Neil becomes 'O''Neil'.
inline std::string Text(const std::string& value)
{
  std::string quoted = "'";
  for (const char c : value)
    quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

inline std::string LibraryScript()
{
  std::string sql = "BEGIN;";
  sql += "INSERT INTO path (idPath, strPath) VALUES (1, '/films/'), (2, '/tv/'), (50, '/mv/');";
  sql += "INSERT INTO genre VALUES (1, 'Drama'), (2, 'Comedy');";
  sql += "INSERT INTO actor VALUES (1, 'Dir O''Neil', ''), (2, 'Star', '');";
  sql += "INSERT INTO sets VALUES (1, 'Saga', ''), (2, 'Single', '');";
  // 37 and 200 share no factor, so the 200 titles all differ: movie 1 is "Title 1037", movie 6
  // "Title 1022".
  for (int i = 1; i <= 200; ++i)
  {
    // Titles in another order than the ids, dates with ties.
    const std::string title = "Title " + Num(1000 + (i * 37) % 200);
    // Days run from 01 to 28, so movies 1 and 29 share the 2nd. The leading zero keeps text order
    // equal to date order.
    const std::string added = "2020-01-" + std::string((i % 28) + 1 < 10 ? "0" : "") +
                              Num((i % 28) + 1) + " 10:00:00";
    sql += "INSERT INTO files VALUES (" + Num(i) + ", 1, 'movie" + Num(i) + ".mkv', " +
           (i % 3 == 0 ? std::string("1") : std::string("NULL")) + ", NULL, '" + added + "');";
    // Movies 1 to 3 form the first set, movie 4 is alone in the second, the rest have none. Each
    // year from 1990 to 2009 gets ten movies.
    sql += "INSERT INTO movie (idMovie, idFile, c00, c07, c23, idSet) VALUES (" + Num(i) + ", " +
           Num(i) + ", " + Text(title) + ", '" + Num(1990 + i % 20) + "', '1', " +
           (i <= 3   ? std::string("1")
            : i == 4 ? std::string("2")
                     : std::string("NULL")) +
           ");";
    // Odd ids get Drama (100 movies) and multiples of 5 Comedy (40); 20 movies have both and 80
    // have neither.
    if (i % 2 == 1)
      sql += "INSERT INTO genre_link VALUES (1, " + Num(i) + ", 'movie');";
    if (i % 5 == 0)
      sql += "INSERT INTO genre_link VALUES (2, " + Num(i) + ", 'movie');";
    if (i % 10 == 0)
      sql += "INSERT INTO director_link VALUES (1, " + Num(i) + ", 'movie');";
    if (i % 7 == 0)
      sql += "INSERT INTO actor_link (actor_id, media_id, media_type) VALUES (2, " + Num(i) +
             ", 'movie');";
  }
  int idEpisode = 0;
  for (int show = 1; show <= 21; ++show)
  {
    // Gives 3 to 23, clear of the fixed path ids 1, 2 and 50.
    const int idPath = 2 + show;
    sql += "INSERT INTO path (idPath, strPath, idParentPath) VALUES (" + Num(idPath) +
           ", '/tv/show" + Num(show) + "/', 2);";
    sql += "INSERT INTO tvshow (idShow, c00, c05) VALUES (" + Num(show) + ", 'Show " + Num(show) +
           "', '" + Num(2000 + show) + "-01-01');";
    sql += "INSERT INTO tvshowlinkpath VALUES (" + Num(show) + ", " + Num(idPath) + ");";
    // The last show keeps its folder and link but gets no seasons or episodes.
    if (show == 21)
      break;
    // Season ids are ten times the show plus the season: show 20 has 200 to 202.
    for (int season = 0; season <= 2; ++season)
      sql += "INSERT INTO seasons (idSeason, idShow, season) VALUES (" + Num(show * 10 + season) +
             ", " + Num(show) + ", " + Num(season) + ");";
    for (int e = 1; e <= 20; ++e)
    {
      ++idEpisode;
      // Episodes 1 and 2 are specials, 3 to 11 season 1, 12 to 20 season 2.
      const int season = e <= 2 ? 0 : e <= 11 ? 1 : 2;
      // The first special is shown in season 2, the second among the specials.
      const std::string displaySeason = e == 1 ? "2" : e == 2 ? "0" : "NULL";
      const int idFile = 1000 + idEpisode;
      sql += "INSERT INTO files VALUES (" + Num(idFile) + ", " + Num(idPath) + ", 'e" + Num(e) +
             ".mkv', " + (e % 4 == 0 ? std::string("2") : std::string("NULL")) +
             ", NULL, '2021-02-" + std::string(e < 10 ? "0" : "") + Num(e) + " 10:00:00');";
      sql += "INSERT INTO episode (idEpisode, idFile, c00, c05, c12, c13, c15, c19, idShow, "
             "idSeason) VALUES (" +
             Num(idEpisode) + ", " + Num(idFile) + ", 'Episode " + Num(e) + "', '" +
             Num(2010 + show) + "-03-04', '" + Num(season) + "', '" + Num(e) + "', " +
             displaySeason + ", '" + Num(idPath) + "', " + Num(show) + ", " +
             Num(show * 10 + season) + ");";
    }
  }
  for (int i = 1; i <= 50; ++i)
  {
    const int idFile = 2000 + i;
    sql += "INSERT INTO files VALUES (" + Num(idFile) + ", 50, 'mv" + Num(i) +
           ".mkv', NULL, NULL, '2022-01-01 10:00:00');";
    sql += "INSERT INTO musicvideo (idMVideo, idFile, c00, c07, c09, c14) VALUES (" + Num(i) +
           ", " + Num(idFile) + ", 'Clip " + Num(i) + "', '" + Num(2000 + i % 10) + "', 'Album " +
           Num(i % 5) + "', '50');";
    // Artists 1 and 2 get 13 clips each, artists 0 and 3 get 12.
    sql += "INSERT INTO actor_link (actor_id, media_id, media_type) VALUES (" + Num(100 + i % 4) +
           ", " + Num(i) + ", 'musicvideo');";
  }
  for (int a = 0; a < 4; ++a)
    sql += "INSERT INTO actor VALUES (" + Num(100 + a) + ", 'Artist " + Num(a) + "', '');";
  return sql + "COMMIT;";
}

// Writes the library into the database file through a script beside it
// (too long for one argument); the tool's exit code (0 on success) with
// what it printed.
inline int LoadLibrary(const std::string& file, std::string& output)
{
  const std::string script = file + ".sql";
  {
    // The inner block closes the stream, so the script is completely written before the tool reads
    // it.
    std::ofstream out(script);
    out << LibraryScript();
  }
  return testsupport::RunToolForOutput({"sqlite3", "-batch", file, ".read " + script}, output);
}

} // namespace videodbtest
