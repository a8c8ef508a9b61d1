// A single-file export of a library of 5,000 movies with two art types
// each through CVideoDatabase::ExportToXML, against a bare TinyXML writer of
// the same elements from plain SQLite rows, in the same run. Each side
// writes its document, which is then read back to count its movies. Prints
// the time ratio of the two.

#include "BenchMain.h"
#include "SideBySide.h"
#include "core/DateTime.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/database/VideoDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <tinyxml.h>

namespace
{

constexpr int Movies = 5000;

// The folder is the first member, so it is destroyed last, after the database object that works
// inside it.
struct Library
{
  testsupport::CTempFolder folder{"pemtar-exportbench"};
  CVideoDatabase video;
  sqlite3* raw = nullptr;

  Library()
  {
    testsupport::WireVfs();
    CDbConnectionSettings settings;
    settings.host = folder.Folder();
    // This has to succeed before the plain connection is used, because the inserts below need the
    // tables to exist.
    if (!video.Update(settings))
      abort();
    // The name has to be that of the database set up above: sqlite3_open makes a missing file and
    // still returns SQLITE_OK.
    if (sqlite3_open(folder.Path("ZeVozora100.db").c_str(), &raw) != SQLITE_OK)
      abort();
    // One transaction holds all 20,001 inserts below (1 path, 5,000 files, 5,000 movies and 10,000
    // art rows), which avoids a commit for each row.
    std::string sql = "BEGIN; INSERT INTO path (idPath, strPath) VALUES (1, '" +
                      folder.Path("media") + "/');";
    sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* file = nullptr;
    sqlite3_stmt* movie = nullptr;
    sqlite3_stmt* art = nullptr;
    // The three statements are prepared once and then bound, stepped and reset for each row, so
    // the SQL is not parsed again.
    sqlite3_prepare_v2(raw, "INSERT INTO files (idFile, idPath, strFilename) VALUES (?, 1, ?)", -1,
                       &file, nullptr);
    sqlite3_prepare_v2(raw,
                       "INSERT INTO movie (idMovie, idFile, c00, c01, c07, c16) VALUES (?, ?, ?, "
                       "'A plot long enough to be a plot.', ?, ?)",
                       -1, &movie, nullptr);
    sqlite3_prepare_v2(
        raw, "INSERT INTO art (media_id, media_type, type, url) VALUES (?, 'movie', ?, ?)", -1,
        &art, nullptr);
    for (int m = 1; m <= Movies; ++m)
    {
      const std::string name = "film" + std::to_string(m);
      sqlite3_bind_int(file, 1, m);
      // The joined string is gone before sqlite3_step runs, so SQLITE_TRANSIENT makes SQLite take
      // its own copy.
      sqlite3_bind_text(file, 2, (name + ".mkv").c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(file);
      sqlite3_reset(file);
      sqlite3_bind_int(movie, 1, m);
      sqlite3_bind_int(movie, 2, m);
      sqlite3_bind_text(movie, 3, ("Film " + std::to_string(m)).c_str(), -1, SQLITE_TRANSIENT);
      // The years repeat every 70 movies within 1950 to 2019: movie 69 gets 2019 and movie 70 gets
      // 1950.
      sqlite3_bind_int(movie, 4, 1950 + m % 70);
      sqlite3_bind_text(movie, 5, ("Original " + std::to_string(m)).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(movie);
      sqlite3_reset(movie);
      for (const char* type : {"fanart", "poster"})
      {
        sqlite3_bind_int(art, 1, m);
        // A string literal lives as long as the program, so SQLite may keep the pointer without a
        // copy.
        sqlite3_bind_text(art, 2, type, -1, SQLITE_STATIC);
        sqlite3_bind_text(art, 3, ("http://img/" + name + type + ".jpg").c_str(), -1,
                          SQLITE_TRANSIENT);
        sqlite3_step(art);
        sqlite3_reset(art);
      }
    }
    sqlite3_finalize(file);
    sqlite3_finalize(movie);
    sqlite3_finalize(art);
    // Until this commit the other connection in this struct cannot see the rows.
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
  }
  // The destructor body runs before the members are destroyed, so this handle is closed before the
  // folder goes.
  ~Library() { sqlite3_close(raw); }
};

// Counts the exact text "<movie>", so closing tags do not count and a tag with attributes would
// not either. A file that cannot be opened reads as empty text and gives 0.
long CountMovies(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  long count = 0;
  for (size_t at = xml.find("<movie>"); at != std::string::npos; at = xml.find("<movie>", at + 1))
    ++count;
  return count;
}

// InsertEndChild stores a copy of the node it is given, so the local element and text may go out
// of scope. An SQL NULL arrives as a null pointer and becomes empty text.
void AddText(TiXmlNode& parent, const char* name, const unsigned char* value)
{
  TiXmlElement element(name);
  TiXmlText text(value != nullptr ? reinterpret_cast<const char*>(value) : "");
  element.InsertEndChild(text);
  parent.InsertEndChild(element);
}

// Every column of movie_view as an element, the art rows in an "art" child.
long ExportRaw(Library& lib)
{
  TiXmlDocument doc;
  doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
  // The returned pointer is the copy inside the document. Children have to be added to that copy,
  // not to the temporary passed in.
  TiXmlNode* root = doc.InsertEndChild(TiXmlElement("videodb"));
  AddText(*root, "version", reinterpret_cast<const unsigned char*>("1"));
  sqlite3_stmt* rows = nullptr;
  sqlite3_stmt* art = nullptr;
  sqlite3_prepare_v2(lib.raw, "select * from movie_view", -1, &rows, nullptr);
  sqlite3_prepare_v2(lib.raw,
                     "SELECT type,url FROM art WHERE media_id=? AND media_type='movie' ORDER BY "
                     "type",
                     -1, &art, nullptr);
  // The column count is known from the prepared statement, before the first row is stepped.
  const int columns = sqlite3_column_count(rows);
  while (sqlite3_step(rows) == SQLITE_ROW)
  {
    TiXmlElement movie("movie");
    for (int c = 0; c < columns; ++c)
      AddText(movie, sqlite3_column_name(rows, c), sqlite3_column_text(rows, c));
    TiXmlElement artElement("art");
    // The first column of the view serves as the movie id that selects the art rows.
    sqlite3_bind_int(art, 1, sqlite3_column_int(rows, 0));
    while (sqlite3_step(art) == SQLITE_ROW)
      AddText(artElement, reinterpret_cast<const char*>(sqlite3_column_text(art, 0)),
              sqlite3_column_text(art, 1));
    // A statement that has been stepped must be reset before it can be bound again for the next
    // movie.
    sqlite3_reset(art);
    movie.InsertEndChild(artElement);
    // This copies the whole movie element, so it comes after its columns and its art have been
    // added; later changes to the local one would not reach the document.
    root->InsertEndChild(movie);
  }
  sqlite3_finalize(rows);
  sqlite3_finalize(art);
  const std::string path = lib.folder.Path("raw.xml");
  doc.SaveFile(path.c_str());
  return CountMovies(path);
}

// Carries the result from the benchmark function to the summary printed by main.
double g_ratio = 0;

void BM_ExportAgainstTinyXml(benchmark::State& state)
{
  // Being static, the library is filled once, before any timing, and both lambdas can use it
  // without capturing it.
  static Library lib;
  const std::string target = lib.folder.Path("out");
  std::filesystem::create_directories(target);
  // Each side builds its document, saves it and counts the movies in the saved file, so the
  // reading back is part of both.
  g_ratio = bench::TimeSideBySide(
      state, [] { return ExportRaw(lib); },
      [&target] {
        lib.video.ExportToXML(target);
        // The export is looked for in a subfolder named with the current date, so the path is put
        // together only after the export call.
        return CountMovies(target + "/vrin_videodb_" +
                           CDateTime::GetCurrentDateTime().GetAsDBDate() + "/videodb.xml");
      },
      "export_over_tinyxml_time");
}
BENCHMARK(BM_ExportAgainstTinyXml)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  // The lambda reads g_ratio when it is called, not when it is passed, so it prints the value the
  // benchmark has stored by then.
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\nExportToXML of %d movies / bare TinyXML writer time = %.2f (goal <= 1.5)\n",
                Movies, g_ratio);
  });
}
