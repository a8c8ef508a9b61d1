// 5,000 channels in 20 groups of 250 persisted into a fresh TV29.db through
// the all-channels group and each group (channel rows and member rows
// queued, one commit per group, the id and member checks the store makes),
// against the plain SQLite C interface running the same statement texts
// with the same transactions on a fresh file of the same schema, in the same
// run. Prints the ratio of the two times.

#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "gui/LocalizeStrings.h"
#include "pvr/PVRDatabase.h"
#include "pvr/PVRWiring.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelsServices.h"
#include "testsupport/TempFolder.h"

#include <chrono>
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

// Uids run from 1 to Channels, and group g holds uids g * PerGroup + 1 to (g + 1) * PerGroup, so
// group 3 holds 751 to 1000. Channels must stay a multiple of Groups: the check at the end of a
// round expects 2 * Channels member rows, one per channel in the all-channels group and one in its
// own group.
constexpr int Channels = 5000;
constexpr int Groups = 20;
constexpr int PerGroup = Channels / Groups;

// With the connection settings the database layer gives its SQLite stores.
constexpr const char* Schema =
    "PRAGMA page_size=4096; PRAGMA cache_size=4096; PRAGMA synchronous='NORMAL';"
    "CREATE TABLE version (idVersion integer, iCompressCount integer);"
    "CREATE TABLE channels (idChannel integer primary key, iUniqueId integer, bIsRadio bool, "
    "bIsHidden bool, bIsUserSetIcon bool, bIsUserSetName bool, bIsLocked bool, sIconPath "
    "varchar(255), sChannelName varchar(64), bIsVirtual bool, bEPGEnabled bool, sEPGScraper "
    "varchar(32), iLastWatched integer, iClientId integer, idEpg integer);"
    "CREATE TABLE channelgroups (idGroup integer primary key, bIsRadio bool, iGroupType "
    "integer, sName varchar(64), iLastWatched integer, bIsHidden bool, iPosition integer);"
    "CREATE TABLE map_channelgroups_channels (idChannel integer, idGroup integer, "
    "iChannelNumber integer, iSubChannelNumber integer);"
    "CREATE UNIQUE INDEX idx_channels_iClientId_iUniqueId on channels(iClientId, iUniqueId);"
    "CREATE INDEX idx_channelgroups_bIsRadio on channelgroups(bIsRadio);"
    "CREATE UNIQUE INDEX idx_idGroup_idChannel on map_channelgroups_channels(idGroup, "
    "idChannel);";

using Clock = std::chrono::steady_clock;

// The apostrophe makes escaping part of the work: %q doubles it, so uid 7 goes into the raw
// statement as 'Channel''s 7'.
std::string Name(int uid)
{
  return "Channel's " + std::to_string(uid);
}

// Stops the run on a failed statement, as a time with work left out would mean nothing. Without a
// callback the rows of a SELECT are read and dropped.
void Exec(sqlite3* db, const char* sql)
{
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    abort();
}

// Runs a formatted statement and frees its text.
void ExecF(sqlite3* db, char* sql)
{
  Exec(db, sql);
  sqlite3_free(sql);
}

// The first field of the first row, as the layer's single-value reads.
std::string Single(sqlite3* db, char* sql)
{
  std::string value;
  // Returning 1 ends the query after its first row and makes sqlite3_exec report SQLITE_ABORT, so
  // the result code is no sign of failure here. No row and a NULL field both give an empty string.
  sqlite3_exec(
      db, sql,
      [](void* out, int, char** fields, char**) {
        if (fields[0] != nullptr)
          *static_cast<std::string*>(out) = fields[0];
        return 1;
      },
      &value, nullptr);
  sqlite3_free(sql);
  return value;
}

// The store's statements for one group on the plain interface: the group
// row, then for the all-channels group its channel rows in one transaction
// and the re-read ids, then the member checks, the member rows in one
// transaction and the stale-row look-ups.
void RawGroup(sqlite3* db, int groupType, const std::string& name, const std::vector<int>& uids,
              std::vector<int>& ids)
{
  ExecF(db, sqlite3_mprintf("INSERT INTO channelgroups (bIsRadio, iGroupType, sName, "
                            "iLastWatched, bIsHidden, iPosition) VALUES (%i, %i, '%q', %u, %i, "
                            "%i)",
                            0, groupType, name.c_str(), 0u, 0, 0));
  // Has to be read before the next insert on this connection, which would replace it. On a fresh
  // file the all-channels group gets 1 and Group 0 gets 2.
  const int group = static_cast<int>(sqlite3_last_insert_rowid(db));
  if (groupType == 1)
  {
    Exec(db, "BEGIN");
    for (int uid : uids)
      ExecF(db, sqlite3_mprintf(
                    "INSERT INTO channels (iUniqueId, bIsRadio, bIsHidden, bIsUserSetIcon, "
                    "bIsUserSetName, bIsLocked, sIconPath, sChannelName, bIsVirtual, "
                    "bEPGEnabled, sEPGScraper, iLastWatched, iClientId, idEpg) VALUES (%i, %i, "
                    "%i, %i, %i, %i, '%q', '%q', %i, %i, '%q', %u, %i, %i)",
                    uid, 0, 0, 0, 0, 0, "", Name(uid).c_str(), 0, 1, "client", 0u, 1, -1));
    Exec(db, "COMMIT");
    // Fills the table of ids by uid that the later groups read, so the all-channels group has to
    // be stored first.
    for (int uid : uids)
      ids[static_cast<size_t>(uid)] = std::atoi(
          Single(db, sqlite3_mprintf("SELECT idChannel FROM channels WHERE iUniqueId = %u AND "
                                     "iClientId = %u LIMIT 1",
                                     uid, 1))
              .c_str());
  }
  // The checks all run before BEGIN and only queue their text, so the transaction below holds
  // nothing but the REPLACE statements.
  std::vector<std::string> queued;
  // Numbers restart in each group: uid 251 is number 251 among all channels but number 1 in Group
  // 1.
  unsigned int number = 0;
  for (int uid : uids)
  {
    ++number;
    const int id = ids[static_cast<size_t>(uid)];
    // On a fresh file no member row is found, so each channel is queued; the look-up is made for
    // its cost. A row already in place would be skipped but would still use up its number.
    if (!Single(db, sqlite3_mprintf("SELECT idChannel FROM map_channelgroups_channels WHERE "
                                    "idChannel = %u AND idGroup = %u AND iChannelNumber = %u "
                                    "AND iSubChannelNumber = %u LIMIT 1",
                                    id, group, number, 0u))
             .empty())
      continue;
    char* sql = sqlite3_mprintf("REPLACE INTO map_channelgroups_channels (idGroup, idChannel, "
                                "iChannelNumber, iSubChannelNumber) VALUES (%i, %i, %i, %i);",
                                group, id, number, 0);
    // The string takes a copy, so the buffer from sqlite3_mprintf can be freed at once.
    queued.emplace_back(sql);
    sqlite3_free(sql);
  }
  Exec(db, "BEGIN");
  for (const std::string& sql : queued)
    Exec(db, sql.c_str());
  Exec(db, "COMMIT");
  // Each member has its channel row, so nothing is deleted. The join has no group condition and
  // covers the member rows of all groups stored so far, so it grows with each group.
  if (groupType != 1)
    Exec(db, "DELETE FROM map_channelgroups_channels WHERE idChannel IN (SELECT m.idChannel "
             "FROM map_channelgroups_channels m LEFT JOIN channels on m.idChannel = "
             "channels.idChannel WHERE channels.idChannel IS NULL)");
  ExecF(db, sqlite3_mprintf("SELECT idChannel FROM map_channelgroups_channels WHERE idGroup = %u",
                            group));
}

// The member rows of a store.
int Count(const std::string& file)
{
  sqlite3* db = nullptr;
  // A separate read-only connection sees committed rows only, so a transaction left open would
  // show up as a lower count.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    abort();
  const int rows = std::atoi(
      Single(db, sqlite3_mprintf("SELECT COUNT(*) FROM map_channelgroups_channels")).c_str());
  sqlite3_close(db);
  return rows;
}

// The service lambdas keep `this`, so the object must stay at its address and outlive their use.
struct Setup
{
  testsupport::CTempFolder folder{"pemtar-pvrstorebench"};
  std::shared_ptr<PVR::CPVRDatabase> database;
  std::shared_ptr<PVR::CPVRChannelGroupInternal> all;

  Setup()
  {
    const std::string path = folder.Folder();
    CServiceStore<DatabaseServices>::Update([path](DatabaseServices& services) {
      services.getDatabaseFolder = [path] { return path; };
    });
    // The members are read at each call, so the database and group that Fresh() puts in place are
    // seen without wiring again.
    CServiceStore<PVRChannelsServices>::Update([this](PVRChannelsServices& services) {
      services.database = [this] { return database; };
      services.allChannelsGroup = [this](bool) { return all; };
    });
    WirePVR();
  }

  // A fresh TV29.db made by the database manager, and the channels and
  // groups of one run, none of them stored.
  std::vector<std::shared_ptr<PVR::CPVRChannelGroup>> Fresh()
  {
    // The old connection is closed and released before its file is removed; an open one could go
    // on using the deleted file.
    if (database)
      database->Close();
    database.reset();
    std::filesystem::remove(folder.Path("TV29.db"));
    CDatabaseManager::GetInstance().Initialize(false);
    database = std::make_shared<PVR::CPVRDatabase>();
    if (!database->Open())
      abort();
    // Replaces the group that the allChannelsGroup service hands out, before the other groups are
    // filled from it.
    all = std::make_shared<PVR::CPVRChannelGroupInternal>(false);
    all->SetGroupName("All channels");
    for (int uid = 1; uid <= Channels; ++uid)
    {
      PVR_CHANNEL_INFO info{};
      info.iUniqueId = static_cast<uint32_t>(uid);
      info.iChannelNumber = static_cast<uint32_t>(uid);
      PVR::SetRecordText(info.strChannelName, Name(uid));
      // Client 1 is also the iClientId of the raw rows and the first half of the key used for
      // ChannelOf below.
      all->MergeFromAddon(std::make_shared<PVR::CPVRChannel>(info, 1), 0);
    }
    std::vector<std::shared_ptr<PVR::CPVRChannelGroup>> groups;
    for (int g = 0; g < Groups; ++g)
    {
      auto group = std::make_shared<PVR::CPVRChannelGroup>(false, -1, "Group " + std::to_string(g));
      // The result of ChannelOf is dereferenced unchecked, which holds because the loop above
      // merged each of these uids.
      for (int uid = g * PerGroup + 1; uid <= (g + 1) * PerGroup; ++uid)
        group->AddMember(*all->ChannelOf({1, uid}));
      groups.push_back(group);
    }
    return groups;
  }
};

double g_ratio = 0;

void BM_PVRChannelStoreAgainstRawSqlite(benchmark::State& state)
{
  // The library may call this function several times while it looks for an iteration count that
  // fills the minimum time; static keeps one folder and one wiring for all the calls.
  static Setup setup;
  Clock::duration raw{};
  Clock::duration ours{};
  int round = 0;
  for (auto _ : state)
  {
    // Creating the files and the 5,000 channel objects is kept out of the library's time.
    state.PauseTiming();
    const std::string rawFile = setup.folder.Path("Raw.db");
    std::filesystem::remove(rawFile);
    sqlite3* db = nullptr;
    if (sqlite3_open(rawFile.c_str(), &db) != SQLITE_OK)
      abort();
    // The page size has to be set before the first table is created, as it does not change an
    // existing file by itself.
    Exec(db, Schema);
    std::vector<int> uids;
    for (int uid = 1; uid <= Channels; ++uid)
      uids.push_back(uid);
    // Indexed by uid, so it has one slot more than there are channels and slot 0 stays unused.
    std::vector<int> ids(Channels + 1, 0);
    const auto groups = setup.Fresh();
    state.ResumeTiming();

    // Each goes first every other time, so neither gains from the other's
    // warm caches.
    const auto runRaw = [&] {
      RawGroup(db, 1, "All channels", uids, ids);
      for (int g = 0; g < Groups; ++g)
        RawGroup(db, 0, "Group " + std::to_string(g),
                 std::vector<int>(uids.begin() + g * PerGroup, uids.begin() + (g + 1) * PerGroup),
                 ids);
    };
    bool stored = true;
    const auto runOurs = [&] {
      // The all-channels group goes first, as on the raw side, since it stores the channel rows
      // that the member rows refer to.
      stored = setup.all->Persist();
      for (const auto& group : groups)
        stored = group->Persist() && stored;
    };
    // Odd rounds start with the raw side, even rounds with ours.
    const bool rawFirst = (++round % 2) == 1;
    const Clock::time_point start = Clock::now();
    rawFirst ? runRaw() : runOurs();
    const Clock::time_point middle = Clock::now();
    rawFirst ? runOurs() : runRaw();
    const Clock::time_point end = Clock::now();
    // The counts run after `end`, so they are in neither sum. SkipWithError does not leave the
    // loop body, so the database is still closed below.
    if (!stored || Count(setup.folder.Path("TV29.db")) != Count(rawFile) ||
        Count(rawFile) != 2 * Channels)
      state.SkipWithError("the stores differ");
    // The middle stamp splits the round by order, not by side. With 10 ms before it and 13 ms
    // after it, a raw-first round adds 10 to raw and 13 to ours; the next round adds them the
    // other way about.
    raw += rawFirst ? middle - start : end - middle;
    ours += rawFirst ? end - middle : middle - start;
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  // A ratio of summed times, so long rounds weigh more than in a mean of the rounds' ratios.
  g_ratio = seconds(ours) / seconds(raw);
  state.counters["ours_over_raw"] = g_ratio;
  // Taken from the sums above, so unlike the library's own time, which covers both sides, these
  // are the mean milliseconds of one side per round.
  state.counters["ms_raw"] = seconds(raw) * 1e3 / static_cast<double>(state.iterations());
  state.counters["ms_ours"] = seconds(ours) * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PVRChannelStoreAgainstRawSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  // g_ratio holds the result of the benchmark's last call, or 0 if a filter left it out.
  std::printf("\n%d channels in %d groups stored through the TV database / raw SQLite = %.2f "
              "(goal <= 1.3)\n",
              Channels, Groups, g_ratio);
  benchmark::Shutdown();
  return 0;
}
