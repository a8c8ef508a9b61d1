// The media filter set up over a video library of 10,000 movies with
// genres, actors, directors, studios and tags: its settings built (the
// year range's bounds read), then every list row's values and count, as
// the open dialog shows them; against the plain SQLite C interface running
// the DISTINCT and MIN/MAX queries that return the same values, in the same
// run (goal: at most 1.3 times the plain side). Prints the time ratio.

#include "BenchMain.h"
#include "MovieRows.h"
#include "SideBySide.h"
#include "SqliteRows.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "dialogs/library/GUIDialogMediaFilter.h"
#include "dialogs/library/LibraryDialogsWiring.h"
#include "playlists/smart/SmartPlayList.h"
#include "playlists/smart/SmartPlaylistsWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingsManager.h"
#include "testsupport/TempFolder.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabaseWiring.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

// Fills one temporary library through a raw SQLite connection, then has a dialog subclass and
// hand-written SQL each reduce it to a single number. The library and the dialog are built once
// per process, and both timed functions, Ours and Plain, reach them through TheLibrary. Each adds
// up how many values five linked kinds have, plus the lowest and highest year, and returns -1 when
// its own listing and count disagree. With these constants Plain's sum is 3905 + 1950 + 2019 =
// 7874. The ratio ends up in g_ratio, which the summary in main prints.
constexpr int Movies = 10000;
constexpr int Genres = 25;
constexpr int Actors = 3000;
constexpr int Directors = 800;
constexpr int Studios = 60;
constexpr int Tags = 40;

// The dialog's set-up without a window: the rows are built as at opening.
class CBenchFilter : public CGUIDialogMediaFilter
{
public:
  void Prepare() { PrepareView(); }

  // The year range's bounds as its built setting holds them: read once, at
  // set-up, as the open dialog does.
  bool YearBounds(int& minimum, int& maximum) const
  {
    // The cast gives null both for a null pointer and for a setting that is not a list. The
    // element type check after it is what the static_cast below relies on.
    const auto* list = dynamic_cast<const CSettingList*>(
        m_settingsManager->GetSetting("filter.movies." + std::to_string(FieldYear)));
    if (list == nullptr || list->GetElementType() != SettingTypeInteger)
      return false;
    const auto* element = static_cast<const CSettingInt*>(list->GetDefinition());
    minimum = element->GetMinimum();
    maximum = element->GetMaximum();
    return true;
  }
};

// The linked values of one kind: names "<kind> <n>", each movie linked to
// `perMovie` of them.
void Link(sqlite3* db, const std::string& kind, const std::string& table, int values, int perMovie)
{
  const std::string idColumn = table == "actor" ? "actor_id" : table + "_id";
  const std::string link = kind == "actor" ? "actor_link" : kind + "_link";
  sqlite3_stmt* value = nullptr;
  sqlite3_prepare_v2(db,
                     ("INSERT INTO " + table + " (" + idColumn + ", name) VALUES (?, ?)").c_str(),
                     -1, &value, nullptr);
  for (int v = 1; v <= values; ++v)
  {
    const std::string name = kind + " " + std::to_string(v);
    // Directors live in the actor table too, so their ids start after the actors': director 1 is
    // id 3001 and director 800 is id 3800. The link loop below must use the same offset.
    sqlite3_bind_int(value, 1, (kind == "director" ? Actors : 0) + v);
    // SQLITE_TRANSIENT makes SQLite take its own copy, as the name is gone after this pass of the
    // loop.
    sqlite3_bind_text(value, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(value);
    sqlite3_reset(value);
  }
  sqlite3_finalize(value);
  sqlite3_stmt* linked = nullptr;
  sqlite3_prepare_v2(
      db,
      ("INSERT INTO " + link + " (" + idColumn + ", media_id, media_type) VALUES (?, ?, 'movie')")
          .c_str(),
      -1, &linked, nullptr);
  for (int m = 1; m <= Movies; ++m)
  {
    // Only odd movies carry a tag. An odd number times 31 stays odd modulo 40, so with the 1 added
    // only the 20 even tag ids are linked, and the joins in Plain find 20 tags, not 40.
    if (kind == "tag" && m % 2 == 0)
      continue;
    for (int k = 0; k < perMovie; ++k)
    {
      // 31 shares no factor with any of the value counts, so consecutive movies spread over all
      // the values, and the step of 7 keeps the values of one movie distinct. For genres, movie 1
      // gets 31 % 25 + 1 = 7 and 38 % 25 + 1 = 14.
      sqlite3_bind_int(linked, 1,
                       (kind == "director" ? Actors : 0) + 1 + (m * 31 + k * 7) % values);
      sqlite3_bind_int(linked, 2, m);
      sqlite3_step(linked);
      sqlite3_reset(linked);
    }
  }
  sqlite3_finalize(linked);
}

// Holds everything the two sides share. Members go in reverse order after the destructor's body
// has closed the raw connection: the dialog before the filter it was given, the folder last.
struct Library
{
  testsupport::CTempFolder folder{"pemtar-filterbench"};
  sqlite3* raw = nullptr;
  CSmartPlaylist filter;
  CBenchFilter dialog;

  Library()
  {
    CLog::SetLogLevel(LOG_LEVEL_NONE);
    CAdvancedSettings::GetInstance().Initialize();
    WireVideo();
    WireVideoDatabase();
    WireSmartPlaylists();
    WireLibraryDialogs();
    const std::string path = folder.Folder();
    // The path is captured by value, since the stored function outlives this constructor's local.
    // The folder has to be set before the database manager is initialised.
    CServiceStore<DatabaseServices>::Update([path](DatabaseServices& services) {
      services.getDatabaseFolder = [path] { return path; };
    });
    CDatabaseManager::GetInstance().Initialize(false);
    // Nothing here creates tables, so the schema must already be in this file; sqlite3_open alone
    // would succeed on a missing file by starting an empty database.
    if (sqlite3_open(folder.Path("ZeVozora100.db").c_str(), &raw) != SQLITE_OK)
      abort();
    // One transaction spans all the inserts, sparing a commit per row. It has to be committed
    // before the dialog is given its path, because other connections do not see uncommitted rows.
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "INSERT INTO path (idPath, strPath) VALUES (1, '/media/films/')", nullptr,
                 nullptr, nullptr);
    {
      bench::CMovieRows rows(raw);
      for (int m = 1; m <= Movies; ++m)
      {
        char title[32];
        // 7919 and 10000 share no factor, so every title is different: movie 1 is "Film 07919" and
        // movie 10000 is "Film 00000". The years run from 1950 to 2019.
        std::snprintf(title, sizeof(title), "Film %05d", (m * 7919) % Movies);
        rows.Add(m, title, 1950 + m % 70);
      }
    }
    Link(raw, "genre", "genre", Genres, 2);
    Link(raw, "actor", "actor", Actors, 4);
    Link(raw, "director", "actor", Directors, 1);
    Link(raw, "studio", "studio", Studios, 1);
    Link(raw, "tag", "tag", Tags, 1);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);

    dialog.SetFilter(filter);
    if (!dialog.SetPath("videodb://movies/titles/"))
      abort();
  }
  ~Library()
  {
    sqlite3_close(raw);
    CDatabaseManager::GetInstance().Deinitialize();
  }
};

// Built on the first call and kept until the process exits.
Library& TheLibrary()
{
  static Library library;
  return library;
}

using Row = CGUIDialogMediaFilter::Row;
using Entry = CGUIDialogMediaFilter::Entry;

// The same five kinds in the same order as the table in Plain; a kind added to one must be added
// to the other, or the sums no longer match.
const std::vector<Entry>& ListRows()
{
  static const std::vector<Entry> rows = {
      {Row{"movies", FieldTag, 20459, 6, "list", "string", 3}},
      {Row{"movies", FieldGenre, 515, 6, "list", "string", 3}},
      {Row{"movies", FieldActor, 20337, 6, "list", "string", 3}},
      {Row{"movies", FieldDirector, 20339, 6, "list", "string", 3}},
      {Row{"movies", FieldStudio, 572, 6, "list", "string", 3}},
  };
  return rows;
}

// The values (and their counts) of every list row, and the year bounds.
long Ours()
{
  Library& library = TheLibrary();
  // Inside the timed part on purpose of the measure: the view is set up again on every call, not
  // only on the first.
  library.dialog.Prepare();
  long values = 0;
  for (const Entry& entry : ListRows())
  {
    std::vector<std::string> listed;
    values += library.dialog.GetFieldValues(entry, listed, false);
    std::vector<std::string> none;
    // Asks again with the last argument true and a separate vector, and takes only the returned
    // number, which must equal the number of values just listed.
    if (library.dialog.GetFieldValues(entry, none, true) != static_cast<int>(listed.size()))
      return -1;
  }
  int minimum = 0;
  int maximum = 0;
  if (!library.dialog.YearBounds(minimum, maximum))
    return -1;
  return values + minimum + maximum;
}

long CountOf(sqlite3* db, const std::string& sql)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    abort();
  long count = 0;
  if (sqlite3_step(statement) == SQLITE_ROW)
    count = sqlite3_column_int64(statement, 0) + sqlite3_column_int64(statement, 1);
  sqlite3_finalize(statement);
  return count;
}

// Runs two queries per kind, a listing and a count, to match the two GetFieldValues calls in Ours,
// then one for the years.
long Plain()
{
  sqlite3* db = TheLibrary().raw;
  long values = 0;
  struct Kind
  {
    const char* table;
    const char* link;
    const char* id;
  };
  for (const Kind& kind :
       {Kind{"tag", "tag_link", "tag_id"}, Kind{"genre", "genre_link", "genre_id"},
        Kind{"actor", "actor_link", "actor_id"}, Kind{"actor", "director_link", "actor_id"},
        Kind{"studio", "studio_link", "studio_id"}})
  {
    // Directors join the actor table through director_link, so only actor rows linked as directors
    // are found. The join with movie drops links that have no movie row.
    const std::string from = std::string(" FROM ") + kind.table + " JOIN " + kind.link + " ON " +
                             kind.link + "." + kind.id + " = " + kind.table + "." + kind.id +
                             " JOIN movie ON movie.idMovie = " + kind.link + ".media_id WHERE " +
                             kind.link + ".media_type = 'movie'";
    const long listed = bench::RowCountAsText(db, std::string("SELECT DISTINCT ") + kind.table +
                                                      ".name" + from + " ORDER BY " + kind.table +
                                                      ".name");
    // The listing is distinct by name and the count by id. They agree because Link gives each id
    // of a kind its own name.
    if (CountOf(db, std::string("SELECT COUNT(DISTINCT ") + kind.table + "." + kind.id + ")" +
                        from) != listed)
      return -1;
    values += listed;
  }
  // CountOf adds the two columns, so this contributes 1950 + 2019 = 3969, as the minimum and
  // maximum do in Ours.
  return values + CountOf(db, "SELECT MIN(c07), MAX(c07) FROM movie WHERE c07 > 0");
}

// Stays 0 when the benchmark is not run, for instance when filtered out on the command line.
double g_ratio = 0;

void BM_SetUpTheMovieFilter(benchmark::State& state)
{
  // Builds the library before the timing starts, so that filling it is not charged to the first
  // iteration.
  TheLibrary();
  g_ratio = bench::TimeSideBySide(state, Plain, Ours, "filter_over_raw_time");
}
BENCHMARK(BM_SetUpTheMovieFilter)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("media filter set-up over %d movies: %.2f x plain SQLite (goal <= 1.3)\n", Movies,
                g_ratio);
  });
}
