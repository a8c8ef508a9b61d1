// The information dialog's data for one movie with 50 cast members and a
// full art set: the movie and its cast read through CVideoDatabase, its art
// map, and CGUIDialogVideoInfo::SetItem building the cast list; against the
// plain SQLite C interface reading the same movie, cast and art rows, each
// column taken as text, in the same run. Prints the time ratio. The first
// frame is not drawn here yet: the art loader the dialog takes its art from
// is not built.

#include "BenchMain.h"
#include "SqliteRows.h"
#include "core/Log.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/windows/GUIDialogVideoInfo.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int Cast = 50;
// With these eight types, a full read on either side counts 1 movie + 50 cast + 8 art = 59 rows.
constexpr const char* ArtTypes[] = {"thumb",     "poster",   "fanart",    "banner",
                                    "clearlogo", "clearart", "landscape", "discart"};

// The movie is written through the library itself, so the plain queries read rows in exactly the
// form the library stores them.
struct Library
{
  testsupport::CTempFolder folder{"pemtar-videoinfodialogbench"};
  CVideoDatabase video;
  sqlite3* raw = nullptr;
  int idMovie = -1;

  Library()
  {
    WireVideo();
    WireVideoDatabase();
    CDbConnectionSettings settings;
    settings.host = folder.Folder();
    if (!video.Update(settings))
      abort();
    CVideoInfoTag tag;
    tag.m_strTitle = "Film";
    tag.m_strPlot = "A plot of some length.";
    tag.m_strTrailer = "/media/films/film-trailer.mkv";
    for (int i = 0; i < Cast; ++i)
    {
      CastEntry actor;
      actor.name = "Actor " + std::to_string(i);
      actor.role = "Role " + std::to_string(i);
      // Gives each cast member its own place, which the plain query later sorts by.
      actor.order = i;
      actor.thumb = "http://127.0.0.1/actor" + std::to_string(i) + ".jpg";
      tag.m_cast.push_back(actor);
    }
    // The map is keyed by type, so each of the eight names has to differ to end up as its own art
    // row.
    std::map<std::string, std::string> art;
    for (const char* type : ArtTypes)
      art[type] = std::string("http://127.0.0.1/") + type + ".jpg";
    // The id returned is what both sides later look the movie up by; a negative one means it was
    // not stored.
    idMovie = video.SetDetailsForMovie("/media/films/film.mkv", tag, art);
    if (idMovie < 0)
      abort();
    if (sqlite3_open(folder.Path("ZeVozora99.db").c_str(), &raw) != SQLITE_OK)
      abort();
  }
  // Runs before the members are destroyed, so the handle is closed before the folder is removed.
  ~Library() { sqlite3_close(raw); }
};

// Built on the first call and then shared, so repeated calls of the benchmark function do not
// store the movie again.
Library& TheLibrary()
{
  static Library library;
  return library;
}

// Runs the three queries one after another and adds up their row counts, which is the figure the
// dialog side has to match.
size_t ReadRaw(sqlite3* db, int id)
{
  const std::string movie = std::to_string(id);
  size_t rows = bench::RowIdsAsText(db, "SELECT * FROM movie_view WHERE idMovie=" + movie).size();
  rows += bench::RowIdsAsText(db, "SELECT actor.actor_id, actor.name, actor_link.role, "
                                  "actor_link.cast_order, actor.art_urls FROM actor_link JOIN "
                                  "actor ON actor_link.actor_id=actor.actor_id WHERE "
                                  "actor_link.media_type='movie' AND actor_link.media_id=" +
                                      movie + " ORDER BY actor_link.cast_order")
              .size();
  rows += bench::RowIdsAsText(db, "SELECT media_id, type, url FROM art WHERE media_type='movie' "
                                  "AND media_id=" +
                                      movie)
              .size();
  return rows;
}

// Follows the order a shown movie needs: fill the item's tag, attach its art, then pass the item
// to the dialog. The result counts the movie as 1 and adds the dialog's cast list and the art map.
size_t ReadThroughDialog(Library& library, CGUIDialogVideoInfo& dialog)
{
  CFileItem item("videodb://movies/titles/" + std::to_string(library.idMovie), false);
  // A reference into the item, so GetMovieInfo fills the item itself and nothing has to be copied
  // back.
  CVideoInfoTag& tag = *item.GetVideoInfoTag();
  library.video.GetMovieInfo("", tag, library.idMovie);
  std::map<std::string, std::string> art;
  library.video.GetArtForItem(library.idMovie, "movie", art);
  item.SetArt(art);
  // Comes last because the cast list counted in the next statement is built from the tag as it is
  // at this moment.
  dialog.SetItem(item);
  return 1 + static_cast<size_t>(dialog.CastList().Size()) + art.size();
}

double g_ratio = 0;

void BM_InfoDataAgainstRawSqlite(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  // Log output would be timed on the library's side only, so it is turned off first.
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  Library& library = TheLibrary();
  // One dialog serves all iterations, so its construction is not timed and each SetItem replaces
  // the item before it.
  CGUIDialogVideoInfo dialog;
  Clock::duration rawTime{};
  Clock::duration dialogTime{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    const size_t raw = ReadRaw(library.raw, library.idMovie);
    const Clock::time_point middle = Clock::now();
    const size_t shown = ReadThroughDialog(library, dialog);
    const Clock::time_point stop = Clock::now();
    rawTime += middle - start;
    dialogTime += stop - middle;
    // Both should give 59. A difference means the two times cover different work, so the run is
    // marked as an error.
    if (raw != shown)
      state.SkipWithError("the two sides read different rows");
  }
  // The summed times are divided as floating-point seconds; dividing the two durations directly
  // would give a whole number.
  g_ratio = std::chrono::duration<double>(dialogTime).count() /
            std::chrono::duration<double>(rawTime).count();
  state.counters["dialog_over_raw_time"] = g_ratio;
}
// One iteration reads a single movie, so times are shown in microseconds and many iterations fill
// the two seconds.
BENCHMARK(BM_InfoDataAgainstRawSqlite)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    // The cast and art counts come from the constants, so the text stays right when either is
    // changed.
    std::printf("\na movie with %d cast and %zu art types through the video library and "
                "SetItem / raw SQLite time = %.2f (goal <= 1.3)\n",
                Cast, std::size(ArtTypes), g_ratio);
  });
}
