// Album information for 200 stored albums through
// MUSIC_INFO::CMusicInfoScanner::UpdateDatabaseAlbumInfo and the test album
// scraper add-on (a search and the details of its hit, on the scraper
// thread, merged and stored), against pages on a private nginx, and a plain
// loop in the same run: the same 400 pages fetched with a bare CCurlFile and
// the same columns written with the plain SQLite C API. The ratio is
// scanner time over plain time.

#include "BenchMain.h"
#include "addons/AddonMgr.h"
#include "addons/AddonsServices.h"
#include "addons/AddonsWiring.h"
#include "addons/scrapers/ScrapersWiring.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "database/DatabaseManager.h"
#include "filesystem/CurlFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "music/database/MusicScraperServices.h"
#include "music/scanner/MusicInfoScanner.h"
#include "music/scanner/MusicScannerWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

// One static Setup, built on the benchmark's first call, supplies everything both sides need:
// pages, add-on, settings and stored albums. Each iteration then runs the plain loop and the
// scanner in turn over the same albums and database file, adding up their times separately. After
// the last iteration a stored review is read back and the ratio goes into a global, which main
// prints once the run is over. Setup reports failure through a flag that skips the benchmark,
// while a failure inside a timed loop aborts the process.
constexpr int Albums = 200;

using Clock = std::chrono::steady_clock;

// Carries the result from the benchmark to the summary lambda in main, which captures nothing.
// Stays 0 if the benchmark is skipped.
double g_ratio = 0;

double MsSince(Clock::time_point start)
{
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Write(const std::filesystem::path& path, const std::string& text)
{
  std::filesystem::create_directories(path.parent_path());
  testsupport::WriteFile(path, text);
}

// The one key that ties the data together: Name(7) is "Album7", which is the stored title, the
// search page search/Album7.xml and the details page album/Album7.xml.
std::string Name(int i)
{
  return "Album" + std::to_string(i);
}

// The pages, the album scraper installed in a user folder of its own as the
// default, and the stored albums, each of one song.
struct Setup
{
  testsupport::CNginxServer nginx;
  testsupport::CTempFolder folder{"pemtar-musicscrapebench"};
  std::string server;
  std::vector<CAlbum> albums;
  // Set only on the constructor's last line, so every early return leaves it false.
  bool ready = false;

  Setup()
  {
    if (!nginx.Running() || !folder.IsValid())
      return;
    server = nginx.Url("");
    // Drops the slash that ends the root URL, because the paths appended to server begin with
    // their own.
    server.pop_back();
    for (int i = 0; i < Albums; ++i)
    {
      Write(nginx.Root() / "search" / (Name(i) + ".xml"), "<results><entity><title>" + Name(i) +
                                                              "</title><artist>Harbour</artist>"
                                                              "<relevance>0.99</relevance><url>" +
                                                              server + "/album/" + Name(i) +
                                                              ".xml</url></entity></results>");
      // Genre and year differ from the stored Rock and 2001, and the stored albums have no review
      // or mood, so there is new information to write.
      Write(nginx.Root() / "album" / (Name(i) + ".xml"),
            "<album><title>" + Name(i) + "</title><review>The review of " + Name(i) +
                ".</review><mood>Calm</mood><genre>Folk</genre><year>1999</year></album>");
    }

    for (const char* root :
         {"home/addons", "vrin/system", "vrin/addons", "vrinbin/addons", "profile", "temp"})
      std::filesystem::create_directories(folder.Path(root));
    // Only the settings definitions come from the source tree; the other folders here start empty
    // and belong to this run.
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_SOURCE_DIR) /
                                                  "data/settings",
                                              folder.Path("vrin/system/settings"));
    CSpecialPaths::SetHomePath(folder.Path("home") + "/");
    CSpecialPaths::SetVrinPath(folder.Path("vrin") + "/");
    CSpecialPaths::SetVrinBinPath(folder.Path("vrinbin") + "/");
    CSpecialPaths::SetProfilePath(folder.Path("profile") + "/");
    CSpecialPaths::SetMasterProfilePath(folder.Path("profile") + "/");
    CSpecialPaths::SetTempPath(folder.Path("temp") + "/");
    const std::filesystem::path addon = folder.Root() / "home/addons/metadata.albums.bench";
    Write(addon / "addon.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"metadata.albums.bench\" "
          "version=\"1.0.0\" name=\"Bench albums\" provider-name=\"Bench\"><requires/>"
          "<extension point=\"vrin.metadata.scraper.albums\" library=\"scraper.xml\"/>"
          "<extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>"
          "</addon>");
    Write(addon / "scraper.xml", testsupport::ReadFile(std::filesystem::path(PEMTAR_SOURCE_DIR) /
                                                       "src/music/scanner/test/data/albums.xml"));
    // The server address is known only at run time, so it is written as the setting's default,
    // which points the scraper at this nginx.
    Write(addon / "resources/settings.xml",
          "<settings><category label=\"128\"><setting id=\"server\" type=\"text\" label=\"2\" "
          "default=\"" +
              server + "\"/></category></settings>");

    testsupport::WireVfs();
    WireSettings();
    WireAddons();
    WireScrapers();
    WireMusic();
    WireMusicDatabase();
    WireMusicScanner();
    CServiceStore<AddonsServices>::Update([](AddonsServices& table) {
      table.getCurrentLocale = [] { return std::string("en_GB"); };
    });
    CSettings::SetComponents({});
    if (!CSettings::Get().Initialize())
      return;
    CSettings::Get().SetLoaded();
    CSettings::Get().SetString(CSettings::SETTING_MUSICLIBRARY_ALBUMSSCRAPER,
                               "metadata.albums.bench");
    CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
    advanced.Initialize();
    // Puts the music database in the temporary folder. Database() builds its path from the same
    // "db" folder, so the two must change together.
    advanced.databaseMusic.host = folder.Path("db");
    std::filesystem::create_directories(folder.Path("db"));
    CDatabaseManager::GetInstance().Initialize(false);
    // Runs after the add-on's files are written and the special paths are set, so that the add-on
    // can be found under home.
    if (!ADDON::CAddonMgr::GetInstance().Init())
      return;

    CMusicDatabase db;
    if (!db.Open())
      return;
    for (int i = 0; i < Albums; ++i)
    {
      CAlbum album;
      album.strAlbum = Name(i);
      album.genre = {"Rock"};
      album.iYear = 2001;
      // The same artist as on the search pages, so that the hit agrees with the stored album in
      // both title and artist.
      album.artistCredits = {CArtistCredit("Harbour", "", "")};
      CSong song;
      song.strFileName = folder.Path("music/" + Name(i)) + "/01.mp3";
      song.strTitle = Name(i) + " one";
      song.iTrack = 1;
      song.artistCredits = album.artistCredits;
      album.songs.push_back(song);
      if (!db.AddAlbum(album))
        return;
      album.strPath = folder.Path("music/" + Name(i)) + "/";
      // Copied after AddAlbum because the plain loop and CheckStored later address the row by this
      // album's idAlbum.
      albums.push_back(album);
    }
    db.Close();
    ready = true;
  }

  // The file name must match the one CMusicDatabase creates. sqlite3_open makes a new empty
  // database for an unknown name instead of failing.
  std::string Database() const { return folder.Path("db") + "/ZeZovod56.db"; }
};

Setup& TheSetup()
{
  static Setup setup;
  return setup;
}

double ThroughTheScanner(Setup& setup, const ADDON::ScraperPtr& scraper)
{
  MUSIC_INFO::CMusicInfoScanner scanner;
  const Clock::time_point start = Clock::now();
  for (const CAlbum& stored : setup.albums)
  {
    // The scanner works on a copy, so setup.albums stays as stored and each iteration starts from
    // the same input.
    CAlbum album = stored;
    // Any result but InfoAdded ends the run, so an album that was skipped or not found can't pass
    // as a fast one.
    if (scanner.UpdateDatabaseAlbumInfo(album, scraper, false) !=
        MUSIC_INFO::CMusicInfoScanner::InfoAdded)
    {
      std::fprintf(stderr, "no information for %s\n", album.strAlbum.c_str());
      std::abort();
    }
  }
  return MsSince(start);
}

// The text of the first element of that name.
std::string Element(const std::string& page, const std::string& name)
{
  const size_t open = page.find("<" + name + ">");
  if (open == std::string::npos)
    return "";
  // Skips the name and its two brackets. For "<url>x</url>" open is 0, from is 0 + 3 + 2 = 5, the
  // closing tag is found at 6, and substr(5, 1) gives "x".
  const size_t from = open + name.size() + 2;
  return page.substr(from, page.find("</" + name + ">", from) - from);
}

double ThroughThePlainLoop(Setup& setup)
{
  const Clock::time_point start = Clock::now();
  sqlite3* db = nullptr;
  if (sqlite3_open(setup.Database().c_str(), &db) != SQLITE_OK)
    std::abort();
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db,
                     "UPDATE album SET strAlbum=?, strReview=?, strMoods=?, strGenres=?, iYear=?, "
                     "lastScraped=datetime('now') WHERE idAlbum=?",
                     -1, &update, nullptr);
  // One CCurlFile serves all the fetches of a pass.
  XFILE::CCurlFile http;
  for (const CAlbum& album : setup.albums)
  {
    std::string results;
    std::string details;
    // The left fetch must come first, since the second address is read out of its page; ||
    // guarantees that order.
    if (!http.FetchToString(setup.server + "/search/" + album.strAlbum + ".xml", results) ||
        !http.FetchToString(Element(results, "url"), details))
      std::abort();
    const std::string title = Element(details, "title");
    const std::string review = Element(details, "review");
    const std::string mood = Element(details, "mood");
    const std::string genre = Element(details, "genre");
    // SQLITE_TRANSIENT makes SQLite copy the text, and -1 means it is read up to its terminating
    // zero.
    sqlite3_bind_text(update, 1, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(update, 2, review.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(update, 3, mood.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(update, 4, genre.c_str(), -1, SQLITE_TRANSIENT);
    // std::stoi throws on an empty string, so each details page needs a year; Setup writes 1999 in
    // all of them.
    sqlite3_bind_int(update, 5, std::stoi(Element(details, "year")));
    sqlite3_bind_int(update, 6, album.idAlbum);
    // No transaction is opened, so each album's update commits by itself.
    if (sqlite3_step(update) != SQLITE_DONE)
      std::abort();
    // A stepped statement has to be reset before new values can be bound for the next album.
    sqlite3_reset(update);
  }
  // Must precede sqlite3_close, which refuses to close a connection that still has an unfinalized
  // statement.
  sqlite3_finalize(update);
  sqlite3_close(db);
  return MsSince(start);
}

void CheckStored(const Setup& setup)
{
  CMusicDatabase db;
  CAlbum album;
  if (!db.Open() || !db.GetAlbum(setup.albums.back().idAlbum, album, false) ||
      album.strReview != "The review of " + Name(Albums - 1) + ".")
  {
    std::fprintf(stderr, "the scanner did not store the review\n");
    std::abort();
  }
  db.Close();
}

void BM_AlbumInformation(benchmark::State& state)
{
  Setup& setup = TheSetup();
  if (!setup.ready)
  {
    state.SkipWithError("nginx, the settings, the library or the add-on manager did not start");
    return;
  }
  const ADDON::ScraperPtr scraper = GetServices<MusicScraperServices>()->defaultScraper(9);
  if (scraper == nullptr)
  {
    state.SkipWithError("the album scraper is not the default");
    return;
  }
  double scannerMs = 0;
  double plainMs = 0;
  for (auto _ : state)
  {
    plainMs += ThroughThePlainLoop(setup);
    scannerMs += ThroughTheScanner(setup, scraper);
  }
  // Outside the loop, so this read counts towards neither time.
  CheckStored(setup);
  const double runs = static_cast<double>(state.iterations());
  state.counters["scanner_ms"] = scannerMs / runs;
  state.counters["plain_ms"] = plainMs / runs;
  // A ratio of sums, equal to the ratio of the two means: 600 ms over 400 ms gives 1.50.
  g_ratio = scannerMs / plainMs;
  state.counters["scanner_over_plain"] = g_ratio;
}
// Real time is used because much of the work is waiting for nginx and the scraper thread, which
// this thread's CPU time would miss. Three iterations make 600 albums each way.
BENCHMARK(BM_AlbumInformation)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("album information over plain fetch and store: %.2fx (goal <= 1.50x)\n", g_ratio);
  });
}
