// Looking up 10,000 cached images through CTextureCache::CheckCachedImage
// (unwrapping, the direct-image test, the database lock, use counting)
// against prepared SELECTs on the plain SQLite C interface returning the
// same rows from the same file, in the same run. Prints each rate and the
// ratio of the cache to raw SQLite.

#include "application/ServiceWiring.h"
#include "database/DatabaseManager.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDatabase.h"
#include "pictures/lib/TextureDetails.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

// Stores 10,000 rows in a texture database under a temporary profile, then asks for the same urls
// in the same order in two ways: through the program's texture cache, and through one prepared
// statement on the same file. Both benchmarks fetch the shared profile before they start their
// clocks, so filling the database is not timed. Each leaves its lookups per second in a global,
// and the ratio is printed once both are set.
constexpr int Images = 10000;

std::string Url(int i)
{
  return "/media/posters/" + std::to_string(i) + "/poster.jpg";
}

struct Profile
{
  testsupport::CTempFolder folder{"pemtar-lookupbench"};

  Profile()
  {
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    // The profile path is set before the databases are initialised, so that the texture database
    // is created under the temporary folder, where File() looks for it.
    CSpecialPaths::SetMasterProfilePath(folder.Folder());
    CDatabaseManager::GetInstance().Initialize(false);
    CTextureCache::GetInstance().Initialize();
    CTextureDatabase db;
    if (!db.Open())
      abort();
    // One transaction spans all the inserts. Without it SQLite would commit each statement on its
    // own, which makes filling the table far slower.
    db.BeginTransaction();
    for (int i = 0; i < Images; ++i)
    {
      CTextureDetails details;
      details.file = CTextureCache::GetCacheFile(Url(i)) + ".jpg";
      details.width = 1280;
      details.height = 720;
      details.updateable = true;
      details.hash = "d1477700000s12345";
      db.AddCachedTexture(Url(i), details);
    }
    db.CommitTransaction();
  }

  std::string File() const { return folder.Path("Database/Textures13.db"); }
};

Profile& GetProfile()
{
  static Profile profile;
  return profile;
}

// No iteration count is fixed, so the library may call a benchmark several times while it looks
// for one. Each call overwrites the rate, and the last one stands.
double g_cacheRate = 0;
double g_rawRate = 0;

void PrintRatio()
{
  // Time is the inverse of rate, so the raw rate goes on top: 200,000 raw against 50,000 cached
  // lookups a second gives 4.00. A rate still at 0 means that side has not run.
  if (g_cacheRate > 0 && g_rawRate > 0)
    std::printf("texture cache / raw sqlite3 time ratio: %.2f\n", g_rawRate / g_cacheRate);
}

void BM_CheckCachedImage(benchmark::State& state)
{
  GetProfile();
  CTextureCache& cache = CTextureCache::GetInstance();
  size_t found = 0;
  const auto start = std::chrono::steady_clock::now();
  int64_t lookups = 0;
  for (auto _ : state)
  {
    for (int i = 0; i < Images; ++i)
    {
      bool needsRecaching = false;
      found += cache.CheckCachedImage(Url(i), false, needsRecaching).size();
    }
    lookups += Images;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(found);
  g_cacheRate = static_cast<double>(lookups) / seconds;
  state.counters["lookups/s"] = g_cacheRate;
  PrintRatio();
}

void BM_RawSqlite(benchmark::State& state)
{
  const Profile& profile = GetProfile();
  sqlite3* db = nullptr;
  // Opened read-only, a missing database makes the call fail instead of creating an empty file.
  if (sqlite3_open_v2(profile.File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    abort();
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT id, cachedurl, lasthashcheck, imagehash, width, height FROM texture "
                     "JOIN sizes ON (texture.id=sizes.idtexture AND sizes.size=1) WHERE url=?",
                     -1, &statement, nullptr);
  size_t found = 0;
  const auto start = std::chrono::steady_clock::now();
  int64_t lookups = 0;
  for (auto _ : state)
  {
    for (int i = 0; i < Images; ++i)
    {
      const std::string url = Url(i);
      // SQLITE_STATIC tells SQLite to use the text in place without a copy, so url has to live
      // until the step is done. The next bind replaces the pointer before the statement runs
      // again.
      sqlite3_bind_text(statement, 1, url.c_str(), static_cast<int>(url.size()), SQLITE_STATIC);
      if (sqlite3_step(statement) == SQLITE_ROW)
        found +=
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))).size() +
            static_cast<size_t>(sqlite3_column_int(statement, 4));
      // A stepped statement must be reset before it takes a new binding; otherwise the next bind
      // fails.
      sqlite3_reset(statement);
    }
    lookups += Images;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(found);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  g_rawRate = static_cast<double>(lookups) / seconds;
  state.counters["lookups/s"] = g_rawRate;
  PrintRatio();
}

BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckCachedImage)->Unit(benchmark::kMillisecond);

} // namespace
