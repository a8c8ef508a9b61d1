// 2,000 CDDB look-ups (greeting, hello, proto, query, read of a 99-track
// entry, quit) by the client, against the same look-ups by libcddb2 with its
// cache off, both against one python3 server on 127.0.0.1:8880 in a network
// namespace of the benchmark's own. Needs root.

#include "network/cddb/Xcddb.h"
#include "platform/win32/DiscInfo.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <cddb/cddb.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

constexpr int LookUps = 2000;
constexpr int Tracks = 99;
// The id of the table of contents, as libcddb2 computes it for its query.
uint32_t DiscId = 0;

// Written by BM_LookUps and read by the summary in main. It stays 0 when the benchmark is skipped
// or filtered out, so a ratio of 0.00 means nothing was measured.
double g_ratio = 0;

// Start frames at 75 to the second: track index 0 starts at 150 (2 s), index 1 at 3150 (42 s) and
// index 98 at 294150 (3922 s).
std::vector<int> Offsets()
{
  std::vector<int> offsets;
  for (int track = 0; track < Tracks; ++track)
    offsets.push_back(150 + track * 3000);
  return offsets;
}

// One track length past the last start: 150 + 99 * 3000 = 297150 frames, or 3962 s.
int LeadOut()
{
  return 150 + Tracks * 3000;
}

// The id depends on the offsets and the length, so both must match what PlainLookUps sets, or its
// query would ask for an id the server doesn't hold. The low byte is the track count, 99 = 0x63,
// and the two bytes above it are the playing time, 3962 - 2 = 3960 = 0x0f78.
uint32_t ComputeDiscId()
{
  cddb_disc_t* disc = cddb_disc_new();
  for (const int offset : Offsets())
  {
    cddb_track_t* track = cddb_track_new();
    cddb_track_set_frame_offset(track, offset);
    // The disc owns the track from here on, so destroying the disc frees it too.
    cddb_disc_add_track(disc, track);
  }
  cddb_disc_set_length(disc, static_cast<unsigned int>(LeadOut() / 75));
  cddb_disc_calc_discid(disc);
  const uint32_t id = static_cast<uint32_t>(cddb_disc_get_discid(disc));
  cddb_disc_destroy(disc);
  return id;
}

// Writes JSON by hand. The doubled backslashes leave \n and \t escapes in the file, since a raw
// line break isn't allowed inside a JSON string. Nothing is escaped here, so added text must not
// hold quotes. DiscId must be set first.
std::string ServerConfig()
{
  char id[9];
  std::snprintf(id, sizeof(id), "%08x", DiscId);
  std::string entry = "# xmcd\\n#\\n# Track frame offsets:\\n";
  for (const int offset : Offsets())
    entry += "#\\t" + std::to_string(offset) + "\\n";
  entry += "#\\n# Disc length: " + std::to_string(LeadOut() / 75) +
           " seconds\\n#\\n# Revision: 0\\n# Submitted via: pemtar-bench 1.0\\n#\\n";
  entry += std::string("DISCID=") + id + "\\nDTITLE=Bench Artist / Bench Album\\nDYEAR=2001\\n" +
           "DGENRE=Electronic\\n";
  // Keys count from 0 and titles from 1, so the last line is TTITLE98=Track number 99.
  for (int track = 0; track < Tracks; ++track)
    entry += "TTITLE" + std::to_string(track) + "=Track number " + std::to_string(track + 1) +
             "\\n";
  entry += "EXTD=\\nPLAYORDER=";
  return std::string("{\"greeting\": 200, \"queries\": {\"") + id +
         "\": {\"status\": 200, \"matches\": [[\"misc\", \"" + id +
         "\", \"Bench Artist / Bench Album\"]]}}, \"entries\": {\"misc " + id + "\": \"" + entry +
         "\"}}";
}

// Counts the look-ups that brought back a title for the last track, 2000 when all succeed.
// Connection and disc are new each time, so no session or result carries over.
long PlainLookUps()
{
  long titles = 0;
  const std::vector<int> offsets = Offsets();
  for (int i = 0; i < LookUps; ++i)
  {
    cddb_conn_t* connection = cddb_new();
    cddb_set_server_name(connection, "127.0.0.1");
    cddb_set_server_port(connection, 8880);
    // Makes libcddb2 speak the CDDB protocol itself on the port above, not HTTP.
    cddb_http_disable(connection);
    cddb_cache_disable(connection);
    cddb_set_email_address(connection, "bench@pemtar.localdomain");
    cddb_disc_t* disc = cddb_disc_new();
    for (const int offset : offsets)
    {
      cddb_track_t* track = cddb_track_new();
      cddb_track_set_frame_offset(track, offset);
      cddb_disc_add_track(disc, track);
    }
    cddb_disc_set_length(disc, static_cast<unsigned int>(LeadOut() / 75));
    // The query fills in the category and id that the read then needs, so the order matters.
    if (cddb_query(connection, disc) > 0 && cddb_read(connection, disc) == 1)
    {
      cddb_track_t* last = cddb_disc_get_track(disc, Tracks - 1);
      titles += last != nullptr && cddb_track_get_title(last) != nullptr;
    }
    cddb_disc_destroy(disc);
    cddb_destroy(connection);
  }
  return titles;
}

long OurLookUps()
{
  MEDIA_DETECT::CDiscInfo info;
  const std::vector<int> offsets = Offsets();
  for (int track = 0; track < Tracks; ++track)
  {
    MEDIA_DETECT::DiscTrackInfo record;
    record.startAddress = offsets[track];
    // Track numbers start at 1 here, while the offsets are indexed from 0.
    info.SetTrackInformation(track + 1, record);
  }
  info.SetTrackCount(Tracks);
  info.SetCddbDiscId(DiscId);
  info.SetDiscLength(LeadOut() / 75);
  long titles = 0;
  for (int i = 0; i < LookUps; ++i)
  {
    CDDB::Xcddb client;
    if (client.queryCDinfo(&info))
      titles += !client.getTrackTitle(Tracks).empty();
  }
  return titles;
}

void BM_LookUps(benchmark::State& state)
{
  if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0 ||
      testsupport::RunTool({"ip", "link", "set", "lo", "up"}) != 0)
  {
    state.SkipWithError("needs root, for a private network namespace");
    return;
  }
  // Must come before ServerConfig and OurLookUps, which both read DiscId.
  DiscId = ComputeDiscId();
  testsupport::CTempFolder folder("pemtar-cddb-bench");
  folder.Write("config.json", ServerConfig());
  testsupport::CServerProcess server;
  const std::string ready = folder.Path("ready");
  server.Spawn({"/usr/bin/python3",
                std::string(PEMTAR_SOURCE_DIR) + "/src/network/cddb/test/data/cddb-server.py",
                folder.Path("config.json"), "/dev/null", ready},
               folder.Path("server.log"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Connecting before the server listens would fail, so wait for its ready file, for 30 s at most.
  while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  CAdvancedSettings::GetInstance().cddbAddress = "127.0.0.1";
  g_ratio = bench::TimeSideBySide(state, PlainLookUps, OurLookUps, "cddb_over_libcddb2");
}
// With the count fixed at one, the library doesn't call the function again to find a count, which
// would repeat the namespace and server set-up.
BENCHMARK(BM_LookUps)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(
      argc, argv, [] { std::printf("CDDB look-ups: %.2f x libcddb2 (goal <= 1.3)\n", g_ratio); });
}
