// The music library window over a library of 10,000 songs: opening
// "musicdb://songs/" (the database listing, the view state the factory
// makes for it, the labels of the track format and the sort by title)
// against the plain SQLite C interface stepping the same songview rows
// ordered by title and formatting the same label strings with snprintf, in
// the same run on the same library. Both read, sort and label the same
// rows; the rest is the window's own work. Goal: at most 1.5 times the
// plain side. Prints the time ratio.

#include "BenchMain.h"
#include "MusicBenchLibrary.h"
#include "SideBySide.h"
#include "application/ServiceWiring.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "music/database/MusicDatabaseDirectory.h"
#include "music/windows/GUIWindowMusicNav.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "windows/GUIViewState.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int Albums = 1000;
constexpr int SongsPerAlbum = 10;
const char* const TrackFormat = "[%N. ]%T";

CAlbum MakeAlbum(int number)
{
  CAlbum album;
  album.strAlbum = "Album number " + std::to_string(number);
  album.genre = {"Rock"};
  album.iYear = 1990 + number % 30;
  album.artistCredits = {CArtistCredit("Singer " + std::to_string(number % 300), "", "")};
  const std::string folder = "/music/artist " + std::to_string(number % 200) + "/album " +
                             std::to_string(number) + "/";
  for (int s = 1; s <= SongsPerAlbum; ++s)
  {
    CSong song;
    song.strFileName = folder + std::to_string(s) + ".flac";
    // Titles out of id order, so that the sort has work to do.
    song.strTitle = "Song " + std::to_string((number * 7919 + s * 104729) % 100000);
    song.iTrack = s;
    song.iDuration = 200;
    song.genre = album.genre;
    song.artistCredits = album.artistCredits;
    album.songs.push_back(song);
  }
  return album;
}

// The window's listing steps without the skin: list with its view state,
// label and sort.
class CBenchNav : public CGUIWindowMusicNav
{
public:
  long Open(const std::string& path)
  {
    // A listing that took over a second is kept in the listing cache and
    // later opens read it back: under a profiler or heavy load that would
    // time a cache read instead of the listing every user gets first.
    CFileItemList(path).RemoveDiscCache(GetID());
    CFileItemList items;
    if (!GetDirectory(path, items))
      return -1;
    FormatAndSort(items);
    // The parent entry is the window's, not a row.
    return items.Size() - (items.Size() > 0 && items[0]->IsParentFolder() ? 1 : 0);
  }
};

struct CFixture
{
  testsupport::CTempFolder folder{"pemtar-musicnavbench"};
  std::unique_ptr<bench::CMusicBenchLibrary> library;
  std::unique_ptr<CBenchNav> window;

  CFixture()
  {
    CLog::SetLogLevel(LOG_LEVEL_NONE);
    for (const char* dir : {"vrin/system", "master", "temp"})
      std::filesystem::create_directories(folder.Path(dir));
    XFILE::RegisterBuiltinProtocols();
    WireServices();
    CSpecialPaths::SetVrinPath(folder.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(folder.Path("master") + "/");
    CSpecialPaths::SetProfilePath(folder.Path("master") + "/");
    CSpecialPaths::SetTempPath(folder.Path("temp") + "/");
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              folder.Path("vrin/system/settings"));
    CSettings::SetComponents({});
    if (!CSettings::Get().Initialize())
      std::abort();
    CSettings::Get().SetLoaded();
    CAdvancedSettings::GetInstance().Initialize();
    CSettings::Get().SetString(CSettings::SETTING_MUSICFILES_TRACKFORMAT, TrackFormat);
    CSettings::Get().SetString(CSettings::SETTING_MUSICFILES_LIBRARYTRACKFORMAT, "");
    library = std::make_unique<bench::CMusicBenchLibrary>("pemtar-musicnavbench-db", Albums,
                                                          MakeAlbum);
    const std::string databases = library->folder.Folder();
    CServiceStore<DatabaseServices>::Update([databases](DatabaseServices& services) {
      services.getDatabaseFolder = [databases] { return databases; };
    });
    CDatabaseManager::GetInstance().Initialize(false);
    XFILE::CMusicDatabaseDirectory::Register();
    window = std::make_unique<CBenchNav>();
  }
};

// The songview rows by title, each labelled "NN. title" as the track
// format does.
long ListPlain(sqlite3* db)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT * FROM songview ORDER BY strTitle", -1, &statement, nullptr) !=
      SQLITE_OK)
    abort();
  int title = -1;
  int track = -1;
  for (int c = 0; c < sqlite3_column_count(statement); ++c)
  {
    const std::string name = sqlite3_column_name(statement, c);
    title = name == "strTitle" ? c : title;
    track = name == "iTrack" ? c : track;
  }
  if (title < 0 || track < 0)
    abort();
  std::vector<std::string> labels;
  char label[512];
  while (sqlite3_step(statement) == SQLITE_ROW)
  {
    const unsigned char* text = sqlite3_column_text(statement, title);
    std::snprintf(label, sizeof(label), "%02d. %s", sqlite3_column_int(statement, track) & 0xffff,
                  text != nullptr ? reinterpret_cast<const char*>(text) : "");
    labels.emplace_back(label);
  }
  sqlite3_finalize(statement);
  return static_cast<long>(labels.size());
}

double g_ratio = 0;

void BM_OpenSongsAgainstPlainSqlite(benchmark::State& state)
{
  static CFixture fixture;
  g_ratio = bench::TimeSideBySide(
      state, [] { return ListPlain(fixture.library->plain); },
      [] { return fixture.window->Open("musicdb://songs/"); }, "window_over_plain_time");
}
BENCHMARK(BM_OpenSongsAgainstPlainSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("\n%d songs of musicdb://songs/ in the music library window / plain SQLite "
                "time = %.2f (goal <= 1.5)\n",
                Albums * SongsPerAlbum, g_ratio);
  });
}
