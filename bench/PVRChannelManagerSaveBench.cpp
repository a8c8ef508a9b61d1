// The channel manager's save of 2,000 File TV channels, each round with
// every name and every number changed (the entries edited and the list
// rotated by one, then SaveChannels: the group's edits, its renumbering and
// its persist into TV29.db), against the plain SQLite C interface running
// the same REPLACE statements in the same two transactions (channel rows,
// then member rows after the store's look-up of each) on a copy of the same
// TV29.db, in the same run. The entries are of a client without channel
// settings, so the back-end's lineup is not rewritten; the difference is
// the dialog's entries, the group renumbering and the database layer.
// Goal: at most 1.5.

#include "addons/AddonsWiring.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/PVRWiring.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/windows/GUIDialogPVRChannelManager.h"
#include "pvr/windows/PVRWindowsWiring.h"
#include "settings/Settings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "windows/WindowsWiring.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "BenchMain.h"
#include "FileTvBenchProfile.h"

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Channels = 2000;
double ratio = 0.0;

std::string Name(int round, int index)
{
  return "Round " + std::to_string(round) + " Channel " + std::to_string(index);
}

class CBenchManager : public PVR::CGUIDialogPVRChannelManager
{
public:
  void Load() { LoadChannels(); }
  // Every entry renamed, the first moved to the end.
  void Edit(int round)
  {
    for (int i = 0; i < m_channelItems->Size(); ++i)
    {
      const auto& entry = m_channelItems->Get(i);
      entry->SetProperty("Name",
                         Name(round, static_cast<int>(entry->GetProperty("Index").asInteger())));
      entry->SetProperty("Changed", true);
    }
    const auto first = m_channelItems->Get(0);
    m_channelItems->Remove(0);
    m_channelItems->Add(first);
    m_bContainsChanges = true;
  }
  void Save() { SaveChannels(); }
  // The entries keep the index of their channel in the first order.
  bool Mark()
  {
    for (int i = 0; i < m_channelItems->Size(); ++i)
    {
      const auto& entry = m_channelItems->Get(i);
      entry->SetProperty("Index", i);
      entry->SetProperty("SupportsSettings", false);
    }
    return m_channelItems->Size() == Channels;
  }
};

void Exec(sqlite3* db, const char* sql)
{
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
  {
    std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    std::abort();
  }
}

void ExecF(sqlite3* db, char* sql)
{
  Exec(db, sql);
  sqlite3_free(sql);
}

bool Exists(sqlite3* db, char* sql)
{
  sqlite3_stmt* statement = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK)
    found = sqlite3_step(statement) == SQLITE_ROW;
  sqlite3_finalize(statement);
  sqlite3_free(sql);
  return found;
}

// A channel row as the store keeps it, in the first order.
struct Row
{
  int id, uid, radio, hidden, userIcon, locked, epg, lastWatched, client, guide;
  std::string icon, scraper;
};

std::vector<Row> ReadRows(sqlite3* db, int& group)
{
  std::vector<Row> rows(Channels);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT idChannel, iUniqueId, bIsRadio, bIsHidden, bIsUserSetIcon, bIsLocked, "
                     "bEPGEnabled, iLastWatched, iClientId, idEpg, sIconPath, sEPGScraper, "
                     "sChannelName FROM channels",
                     -1, &statement, nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW)
  {
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 12));
    const int index = std::atoi(name.substr(name.rfind(' ') + 1).c_str());
    const auto text = [&](int column) {
      const unsigned char* value = sqlite3_column_text(statement, column);
      return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    rows[index] = {sqlite3_column_int(statement, 0),
                   sqlite3_column_int(statement, 1),
                   sqlite3_column_int(statement, 2),
                   sqlite3_column_int(statement, 3),
                   sqlite3_column_int(statement, 4),
                   sqlite3_column_int(statement, 5),
                   sqlite3_column_int(statement, 6),
                   sqlite3_column_int(statement, 7),
                   sqlite3_column_int(statement, 8),
                   sqlite3_column_int(statement, 9),
                   text(10),
                   text(11)};
  }
  sqlite3_finalize(statement);
  sqlite3_prepare_v2(db, "SELECT idGroup FROM channelgroups WHERE iGroupType = 1 AND bIsRadio = 0",
                     -1, &statement, nullptr);
  group = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
  sqlite3_finalize(statement);
  return rows;
}

// The same round through the C interface: the channel rows, then the
// member rows with the look-up the store makes for each.
void RawRound(sqlite3* db, const std::vector<Row>& rows, int group, int round)
{
  Exec(db, "BEGIN");
  for (int i = 0; i < Channels; ++i)
  {
    const Row& r = rows[i];
    ExecF(db, sqlite3_mprintf(
                  "REPLACE INTO channels (iUniqueId, bIsRadio, bIsHidden, bIsUserSetIcon, "
                  "bIsUserSetName, bIsLocked, sIconPath, sChannelName, bIsVirtual, bEPGEnabled, "
                  "sEPGScraper, iLastWatched, iClientId, idChannel, idEpg) VALUES (%i, %i, %i, "
                  "%i, %i, %i, '%q', '%q', %i, %i, '%q', %u, %i, %i, %i)",
                  r.uid, r.radio, r.hidden, r.userIcon, 1, r.locked, r.icon.c_str(),
                  Name(round, i).c_str(), 0, r.epg, r.scraper.c_str(), r.lastWatched, r.client,
                  r.id, r.guide));
  }
  Exec(db, "COMMIT");
  Exec(db, "BEGIN");
  for (int position = 0; position < Channels; ++position)
  {
    // After `round` rotations the entry first at index i stands at
    // (i - round) mod Channels.
    const int index = (position + round) % Channels;
    const int id = rows[index].id;
    if (Exists(db, sqlite3_mprintf("SELECT idChannel FROM map_channelgroups_channels WHERE "
                                   "idChannel = %u AND idGroup = %u AND iChannelNumber = %u AND "
                                   "iSubChannelNumber = %u",
                                   id, group, position + 1, 0)))
      continue;
    ExecF(db, sqlite3_mprintf("REPLACE INTO map_channelgroups_channels (idGroup, idChannel, "
                              "iChannelNumber, iSubChannelNumber) VALUES (%i, %i, %i, %i);",
                              group, id, position + 1, 0));
  }
  Exec(db, "COMMIT");
}

// Names and numbers of the group's members, for comparing the two stores.
std::string Stored(const std::string& file)
{
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    return "";
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT c.sChannelName, c.bIsUserSetName, m.iChannelNumber FROM channels c "
                     "JOIN map_channelgroups_channels m ON m.idChannel = c.idChannel ORDER BY "
                     "m.iChannelNumber",
                     -1, &statement, nullptr);
  std::string all;
  while (sqlite3_step(statement) == SQLITE_ROW)
    all += std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + "|" +
           std::to_string(sqlite3_column_int(statement, 1)) + "|" +
           std::to_string(sqlite3_column_int(statement, 2)) + "\n";
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return all;
}

void BM_ChannelManagerSave(benchmark::State& state)
{
  testsupport::WireVfs();
  WireAddons();
  WirePVR();
  WireWindows();
  WirePVRWindows();
  CLog::SetLogLevel(-1);
  testsupport::CTempFolder root("pemtar-bench-chanmgr");
  const fs::path base = root.Folder();
  bench::InstallFileTvProfile(base);
  bench::WriteNumberedLineup(base, Channels);
  bench::WriteFileTvSettings(base);
  if (!bench::StartLiveTvServices())
  {
    state.SkipWithError("no settings");
    return;
  }
  // The user's order numbers the channels.
  CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_BACKENDCHANNELORDER, false);
  PVR::CPVRManager& manager = PVR::CPVRManager::GetInstance();
  manager.Start(false);
  if (bench::WaitForAllTvChannels(manager, Channels) == nullptr)
  {
    state.SkipWithError("the manager did not load the lineup");
    bench::StopLiveTvServices();
    return;
  }

  const std::string ourFile = (base / "db/TV29.db").string();
  const std::string rawFile = (base / "db/Raw.db").string();
  fs::copy_file(ourFile, rawFile, fs::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  if (sqlite3_open(rawFile.c_str(), &db) != SQLITE_OK)
    std::abort();
  int group = 0;
  const std::vector<Row> rows = ReadRows(db, group);

  {
    CBenchManager dialog;
    dialog.Load();
    if (!dialog.Mark() || group == 0)
    {
      state.SkipWithError("the channel manager did not list the channels");
      sqlite3_close(db);
      bench::StopLiveTvServices();
      return;
    }
    Clock::duration raw{};
    Clock::duration ours{};
    int round = 0;
    for (auto _ : state)
    {
      ++round;
      // Each goes first every other time, so neither gains from the
      // other's warm caches.
      const bool rawFirst = round % 2 == 1;
      const auto runOurs = [&] {
        dialog.Edit(round);
        dialog.Save();
      };
      const auto runRaw = [&] { RawRound(db, rows, group, round); };
      const Clock::time_point start = Clock::now();
      rawFirst ? runRaw() : runOurs();
      const Clock::time_point middle = Clock::now();
      rawFirst ? runOurs() : runRaw();
      const Clock::time_point end = Clock::now();
      raw += rawFirst ? middle - start : end - middle;
      ours += rawFirst ? end - middle : middle - start;
    }
    if (Stored(ourFile) != Stored(rawFile))
      state.SkipWithError("the stores differ");
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    ratio = seconds(ours) / seconds(raw);
    state.counters["ours/raw"] = ratio;
  }
  sqlite3_close(db);
  bench::StopLiveTvServices();
}
BENCHMARK(BM_ChannelManagerSave)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("PVRChannelManagerSave: ours/raw %.2f (goal <= 1.5)\n", ratio);
  });
}
