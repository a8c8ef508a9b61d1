// The video art loader's LoadItem over 1,000 library movies that have their
// art and stream details stored (a cached run: nothing is looked for on
// disc or extracted), against the plain SQLite C interface reading the same
// art, stream-detail and video-settings rows per movie. Same run; prints the
// time ratio.

#include "BenchMain.h"
#include "SideBySide.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "filesystem/Directory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/StreamDetails.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/thumbs/VideoThumbLoader.h"
#include "video/thumbs/VideoThumbsWiring.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int Movies = 1000;

// The loader's runs, bracketed by the benchmark.
class CRunLoader : public CVideoThumbLoader
{
public:
  using CVideoThumbLoader::OnLoaderFinish;
  using CVideoThumbLoader::OnLoaderStart;
};

// Ends the process on any SQL error, so a failed insert cannot leave the library short of rows and
// the timing meaningless.
void Exec(sqlite3* db, const std::string& sql)
{
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    abort();
}

// The folder is declared first and so destroyed last, after the destructor body has closed the raw
// connection to the file inside it.
struct Library
{
  testsupport::CTempFolder folder{"pemtar-artbench"};
  sqlite3* raw = nullptr;
  std::vector<CFileItem> movies;

  Library()
  {
    const std::string path = folder.Folder();
    // The folder must be set before Initialize, because the raw connection below opens its file in
    // that same folder. The path is captured by value, as the service outlives this constructor's
    // local.
    CServiceStore<DatabaseServices>::Update([path](DatabaseServices& services) {
      services.getDatabaseFolder = [path] { return path; };
    });
    testsupport::WireVfs();
    WireVideo();
    WireVideoDatabase();
    WireVideoThumbs();
    XFILE::CVideoDatabaseDirectory::Register();
    CDatabaseManager::GetInstance().Initialize(false);
    // Has to follow Initialize: sqlite3_open would create an empty file, and nothing here creates
    // the tables that the inserts need.
    if (sqlite3_open(folder.Path("ZeVozora100.db").c_str(), &raw) != SQLITE_OK)
      abort();
    // A single transaction holds all 4,001 inserts (one path, then four statements per movie).
    // Without it each insert would be committed on its own.
    Exec(raw, "BEGIN");
    Exec(raw, "INSERT INTO path (idPath, strPath) VALUES (1, '/media/films/')");
    // Movie id and file id are kept equal. Movie 7 has file 7, film7.mkv, two art rows keyed by
    // the movie id and two stream rows keyed by the file id.
    for (int m = 1; m <= Movies; ++m)
    {
      const std::string id = std::to_string(m);
      Exec(raw, "INSERT INTO files (idFile, idPath, strFilename) VALUES (" + id + ", 1, 'film" +
                    id + ".mkv')");
      Exec(raw, "INSERT INTO movie (idMovie, idFile, c00) VALUES (" + id + ", " + id + ", 'Film " +
                    id + "')");
      Exec(raw, "INSERT INTO art (media_id, media_type, type, url) VALUES (" + id +
                    ", 'movie', 'poster', '/media/art/" + id + "-poster.jpg'), (" + id +
                    ", 'movie', 'fanart', '/media/art/" + id + "-fanart.jpg')");
      Exec(raw, "INSERT INTO streamdetails (idFile, iStreamType, strVideoCodec, fVideoAspect, "
                "iVideoWidth, iVideoHeight, iVideoDuration) VALUES (" +
                    id + ", 0, 'h264', 1.78, 1920, 1080, 5400)");
      Exec(raw, "INSERT INTO streamdetails (idFile, iStreamType, strAudioCodec, iAudioChannels, "
                "strAudioLanguage) VALUES (" +
                    id + ", 1, 'ac3', 6, 'eng')");
    }
    // The listing below does not use this connection, so it can see the rows only after the
    // commit.
    Exec(raw, "COMMIT");

    CFileItemList listed;
    if (!XFILE::CDirectory::GetDirectory("videodb://movies/titles/", listed) ||
        listed.Size() != Movies)
      abort();
    for (int i = 0; i < listed.Size(); ++i)
      movies.push_back(*listed.Get(i));
  }
  ~Library() { sqlite3_close(raw); }
};

// A function-local static delays the wiring and filling until a benchmark first asks for them, and
// keeps one library until the process exits.
Library& TheLibrary()
{
  static Library library;
  return library;
}

// Art entries and streams the loader gave the items.
long LoadAll(const std::vector<CFileItem>& movies)
{
  CRunLoader loader;
  loader.OnLoaderStart();
  long rows = 0;
  for (const CFileItem& movie : movies)
  {
    // A fresh copy each time keeps art and details set in one round from being present in the
    // next. The copying counts towards the loader's time.
    CFileItem item(movie);
    loader.LoadItem(&item);
    const CStreamDetails& details = item.GetVideoInfoTag()->GetStreamDetails();
    // With the stored rows this makes 2 art entries + 1 video + 1 audio + 0 subtitles = 4 per
    // movie, or 4,000 in all, the same as LoadRaw's sum.
    rows += static_cast<long>(item.GetArt().size()) + details.GetVideoStreamCount() +
            details.GetAudioStreamCount() + details.GetSubtitleStreamCount();
  }
  loader.OnLoaderFinish();
  return rows;
}

// Runs one prepared select for one id and copies each column as text. The reset at the end is what
// lets the next call bind a new id.
long Step(sqlite3_stmt* statement, int id)
{
  sqlite3_bind_int(statement, 1, id);
  long rows = 0;
  std::string text;
  const int columns = sqlite3_column_count(statement);
  while (sqlite3_step(statement) == SQLITE_ROW)
  {
    for (int c = 0; c < columns; ++c)
    {
      // SQLite gives a null pointer for an SQL NULL, which a std::string must not be assigned
      // from. The text is copied because the pointer holds only until the next step or reset.
      const unsigned char* value = sqlite3_column_text(statement, c);
      text.assign(value != nullptr ? reinterpret_cast<const char*>(value) : "");
    }
    ++rows;
  }
  sqlite3_reset(statement);
  return rows;
}

long LoadRaw(sqlite3* db, const std::vector<CFileItem>& movies)
{
  sqlite3_stmt* art = nullptr;
  sqlite3_stmt* streams = nullptr;
  sqlite3_stmt* settings = nullptr;
  sqlite3_prepare_v2(db, "SELECT type, url FROM art WHERE media_id = ? AND media_type = 'movie'",
                     -1, &art, nullptr);
  sqlite3_prepare_v2(db, "SELECT * FROM streamdetails WHERE idFile = ?", -1, &streams, nullptr);
  sqlite3_prepare_v2(db, "SELECT * FROM settings WHERE idFile = ?", -1, &settings, nullptr);
  long rows = 0;
  for (const CFileItem& movie : movies)
  {
    const CVideoInfoTag* tag = movie.GetVideoInfoTag();
    rows += Step(art, tag->m_iDbId) + Step(streams, tag->m_iFileId);
    // Read for its cost only: its rows stay out of the sum because LoadAll's count has no
    // counterpart for them.
    Step(settings, tag->m_iFileId);
  }
  sqlite3_finalize(art);
  sqlite3_finalize(streams);
  sqlite3_finalize(settings);
  return rows;
}

// Stays 0 when the benchmark does not run, for instance when a filter leaves it out.
double g_ratio = 0;

void BM_LoadLibraryArt(benchmark::State& state)
{
  Library& library = TheLibrary();
  g_ratio = bench::TimeSideBySide(
      state, [&library] { return LoadRaw(library.raw, library.movies); },
      [&library] { return LoadAll(library.movies); }, "loader_over_raw_time");
}
BENCHMARK(BM_LoadLibraryArt)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d library movies with art and stream details, LoadItem / raw SQLite time = "
                "%.2f (goal <= 1.5)\n",
                Movies, g_ratio);
  });
}
