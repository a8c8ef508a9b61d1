// A week's guide of 200 channels (40,000 programmes) in File TV's guide.xml,
// fetched from the back-end through GetEPGForChannel into the guides and
// written to an empty Epg11.db as the update thread writes a pass, against
// the plain libxml2 reader and the SQLite C interface reading the same file
// and inserting the same rows (guide, broadcast and scan rows) in one
// transaction into an empty store of the same schema, in the same run.
// Goal: at most 2.

#include "addons/AddonProps.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "pvr/PVRWiring.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgDatabase.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <libxml/xmlreader.h>
#include <sqlite3.h>

#include "BenchMain.h"
#include "SideBySide.h"

namespace
{

// Everything runs in BM_Ingest. It writes a lineup and a guide into a temporary folder, loads the
// File TV client on them and lets the database manager make the program's store. It then copies
// that store's schema into a second SQLite file and times the two paths in turn. Both paths empty
// their tables before each pass and return a row count, and afterwards the two stores are compared
// row by row. The set-up order matters: source files and settings come before the client, and the
// database folder before the manager.
constexpr int Channels = 200;
constexpr int PerChannel = 200; // 7 days of 50-minute slots
// Set by BM_Ingest and read by the summary in main. It stays 0 when the benchmark stops before the
// timing.
double ratio = 0.0;

// Formats a UTC time the way the guide file holds it, so 0 becomes "19700101000000 +0000".
// ParseStamp is its inverse.
std::string Stamp(time_t utc)
{
  tm parts{};
  gmtime_r(&utc, &parts);
  char text[32];
  std::strftime(text, sizeof(text), "%Y%m%d%H%M%S +0000", &parts);
  return text;
}

// Turns a guide time into UTC seconds, or 0 when the six date and time fields can't all be read.
int64_t ParseStamp(const char* text)
{
  tm parts{};
  if (std::sscanf(text, "%4d%2d%2d%2d%2d%2d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                  &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 6)
    return 0;
  // tm counts years from 1900 and months from 0, so 2026 and 1 become 126 and 0 before timegm
  // reads them as UTC.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  int64_t seconds = timegm(&parts);
  const char* zone = std::strchr(text, ' ');
  // A zone is a space, a sign and four digits, six characters in all, so the length check keeps
  // the digit reads below inside the string. Text without a zone counts as UTC.
  if (zone != nullptr && (zone[1] == '+' || zone[1] == '-') && std::strlen(zone) >= 6)
  {
    const int hours = (zone[2] - '0') * 10 + (zone[3] - '0');
    const int minutes = (zone[4] - '0') * 10 + (zone[5] - '0');
    const int offset = (hours * 60 + minutes) * 60;
    // The offset is how far local time is ahead of UTC, so a plus is taken away: 12:00 with +0100
    // gives 3600 seconds and ends as 11:00 UTC.
    seconds += zone[1] == '+' ? -offset : offset;
  }
  return seconds;
}

// Runs one or more statements without parameters. A failure ends the process, since a half-filled
// store would make the timing meaningless.
void Exec(sqlite3* db, const char* sql)
{
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    abort();
}

// What the plain reader keeps of one programme.
struct Row
{
  // The channel's id from the ids map, which is also the idEpg of its guide row.
  int guide = 0;
  int64_t start = 0, stop = 0;
  std::string title, subTitle, plot, genre;
};

// Copies a node's text into a string and frees libxml2's own copy. A null result becomes empty
// text.
std::string ChildText(xmlNodePtr node)
{
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// The plain path: the file through libxml2's reader, the rows through the
// SQLite C interface, one transaction.
long Plain(const std::string& guideFile, sqlite3* db, const std::map<std::string, int>& ids)
{
  // Each pass starts from empty tables, or the rows of the pass before would still be there. This
  // runs ahead of BEGIN, so each DELETE commits by itself.
  Exec(db, "DELETE FROM epg; DELETE FROM epgtags; DELETE FROM lastepgscan;");
  std::vector<Row> rows;
  xmlTextReaderPtr reader = xmlReaderForFile(guideFile.c_str(), nullptr, XML_PARSE_NONET);
  // A result of 1 means a node was read. The end of the file and a parse error both end the loop.
  while (xmlTextReaderRead(reader) == 1)
  {
    if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT ||
        std::strcmp(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)),
                    "programme") != 0)
      continue;
    // Reads the whole programme element into a small tree. The reader owns that tree and reuses it
    // as it moves on, so everything needed is copied into the row first.
    xmlNodePtr node = xmlTextReaderExpand(reader);
    Row row;
    // xmlGetProp hands out copies that the caller must free, which happens below once the id and
    // the times have been taken from them.
    xmlChar* channel = xmlGetProp(node, BAD_CAST "channel");
    xmlChar* start = xmlGetProp(node, BAD_CAST "start");
    xmlChar* stop = xmlGetProp(node, BAD_CAST "stop");
    // at() throws for a channel that isn't in the map; the guide written by BM_Ingest names just
    // those that are.
    row.guide = ids.at(reinterpret_cast<const char*>(channel));
    row.start = ParseStamp(reinterpret_cast<const char*>(start));
    row.stop = ParseStamp(reinterpret_cast<const char*>(stop));
    xmlFree(channel);
    xmlFree(start);
    xmlFree(stop);
    // The children include text nodes as well as elements, hence the type check. Repeated
    // categories are joined in file order: "Drama" and then "Crime" give "Drama / Crime", and
    // sGenre is one of the columns compared at the end.
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
    {
      if (child->type != XML_ELEMENT_NODE)
        continue;
      const char* name = reinterpret_cast<const char*>(child->name);
      if (std::strcmp(name, "title") == 0)
        row.title = ChildText(child);
      else if (std::strcmp(name, "sub-title") == 0)
        row.subTitle = ChildText(child);
      else if (std::strcmp(name, "desc") == 0)
        row.plot = ChildText(child);
      else if (std::strcmp(name, "category") == 0)
        row.genre += (row.genre.empty() ? "" : " / ") + ChildText(child);
    }
    rows.push_back(std::move(row));
    // Steps past the expanded subtree to the node after it, and the loop's own read then moves on
    // once more. The newline that follows each programme in the file is the node landed on here,
    // so no programme is passed over.
    xmlTextReaderNext(reader);
  }
  xmlFreeTextReader(reader);

  // One transaction holds the guide, broadcast and scan rows, so SQLite commits once and not for
  // each of the 40,000 inserts.
  Exec(db, "BEGIN");
  sqlite3_stmt* guide = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO epg (idEpg, sName, sScraperName) VALUES (?, ?, 'client')", -1,
                     &guide, nullptr);
  // The map is ordered by its text keys, so the guides go in as c0.tv, c1.tv, c10.tv and so on,
  // not by id.
  for (const auto& [name, id] : ids)
  {
    sqlite3_bind_int(guide, 1, id);
    sqlite3_bind_text(guide, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(guide);
    // A statement must be reset before it can be bound and stepped again.
    sqlite3_reset(guide);
  }
  sqlite3_finalize(guide);
  sqlite3_stmt* tag = nullptr;
  // Eight of the 26 columns are bound and the others are constants. The parameters are numbered by
  // their place in VALUES, so the plot is 5, the genre 6, the episode name 7 and the broadcast id
  // 8.
  sqlite3_prepare_v2(db,
                     "INSERT INTO epgtags (idEpg, iStartTime, iEndTime, sTitle, sPlotOutline, "
                     "sPlot, sOriginalTitle, sCast, sDirector, sWriter, iYear, sIMDBNumber, "
                     "sIconPath, iGenreType, iGenreSubType, sGenre, iFirstAired, "
                     "iParentalRating, iStarRating, bNotify, iSeriesId, iEpisodeId, "
                     "iEpisodePart, sEpisodeName, iFlags, iBroadcastUid) VALUES (?, ?, ?, ?, "
                     "'', ?, '', '', '', '', 0, '', '', 256, 0, ?, 0, 0, 0, 0, 0, 0, 0, ?, 0, ?)",
                     -1, &tag, nullptr);
  for (const Row& row : rows)
  {
    sqlite3_bind_int(tag, 1, row.guide);
    sqlite3_bind_int64(tag, 2, row.start);
    sqlite3_bind_int64(tag, 3, row.stop);
    // SQLITE_STATIC makes SQLite use the row's own characters without a copy. That holds because
    // rows isn't changed or freed until the statement is finalized.
    sqlite3_bind_text(tag, 4, row.title.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(tag, 5, row.plot.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(tag, 6, row.genre.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(tag, 7, row.subTitle.c_str(), -1, SQLITE_STATIC);
    // The start time doubles as the broadcast id. It is unique within a guide, as the slots of one
    // channel don't overlap, but it repeats across channels.
    sqlite3_bind_int64(tag, 8, row.start);
    if (sqlite3_step(tag) != SQLITE_DONE)
      abort();
    sqlite3_reset(tag);
  }
  sqlite3_finalize(tag);
  for (const auto& [name, id] : ids)
  {
    // The INSERT names no columns, so it depends on lastepgscan having exactly two. The text comes
    // from SQLite's allocator and goes back through sqlite3_free.
    char* sql = sqlite3_mprintf("INSERT INTO lastepgscan VALUES (%d, '2026-01-01 00:00:00')", id);
    Exec(db, sql);
    sqlite3_free(sql);
  }
  Exec(db, "COMMIT");
  return static_cast<long>(rows.size());
}

// The back-end's channels, in lineup order.
class CChannels : public PVR::IPVRListTarget
{
public:
  // Keeps a copy of each record in the order the client delivers them.
  bool TakeChannel(int, const PVR_CHANNEL_INFO& channel) override
  {
    records.push_back(channel);
    return true;
  }
  // BM_Ingest takes position c for the channel with guide id c + 1, so this order has to match the
  // lineup.
  std::vector<PVR_CHANNEL_INFO> records;
};

void BM_Ingest(benchmark::State& state)
{
  testsupport::WireVfs();
  WirePVR();
  CLog::SetLogLevel(-1);
  CAdvancedSettings::GetInstance().Initialize();
  testsupport::CTempFolder folder("pemtar-epgingest");
  const std::filesystem::path root(folder.Folder());
  const std::filesystem::path source = root / "tv";
  std::filesystem::create_directories(source);
  // Rounds down to the full hour and goes back one more, so the guide begins one to two hours ago.
  // With a clock of 10,000, 7,200 is the full hour and base is 3,600.
  const time_t base = time(nullptr) / 3600 * 3600 - 3600;
  std::map<std::string, int> ids;
  {
    // The inner block closes both streams, and so flushes them, before the client reads the files.
    std::ofstream lineup(source / "lineup.xml");
    std::ofstream guide(source / "guide.xml");
    lineup << "<lineup>\n";
    guide << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (int c = 0; c < Channels; ++c)
    {
      const std::string id = "c" + std::to_string(c) + ".tv";
      // Ids run from 1 and match the c + 1 given to each CEpg below. Without that the idEpg
      // columns of the two stores would differ.
      ids[id] = c + 1;
      lineup << "<channel id=\"" << id << "\" number=\"" << c + 1 << "\"/>\n";
      guide << "<channel id=\"" << id << "\"><display-name>Channel " << c
            << "</display-name></channel>\n";
    }
    for (int c = 0; c < Channels; ++c)
      for (int p = 0; p < PerChannel; ++p)
      {
        // Slots are 3,000 seconds and follow each other without gaps, so the last of the 200 ends
        // 600,000 seconds after base, just under seven days.
        const time_t start = base + p * 3000;
        guide << "<programme start=\"" << Stamp(start) << "\" stop=\"" << Stamp(start + 3000)
              << "\" channel=\"c" << c << ".tv\"><title>Programme " << p << " of " << c
              << "</title><sub-title>Part " << p << "</sub-title><desc>What happens in part " << p
              << " on channel " << c << ", told at some length so that the row is not "
              << "trivially short.</desc><category>Drama</category><category>Crime</category>"
              << "</programme>\n";
      }
    lineup << "</lineup>\n";
    guide << "</tv>\n";
  }

  CSpecialPaths::SetProfilePath(root.string() + "/");
  std::filesystem::create_directories(root / "addon_data" / "pvr.pemtar.filetv");
  // Points the add-on at the folder with the lineup and the guide. It is written before the client
  // is made, so the setting is there when the client starts.
  std::ofstream(root / "addon_data" / "pvr.pemtar.filetv" / "settings.xml")
      << "<settings><setting id=\"source\" value=\"" << source.string() << "\"/></settings>";
  const std::filesystem::path addon = root / "addon";
  std::filesystem::create_directories(addon / "resources");
  std::filesystem::copy_file(std::filesystem::path(PEMTAR_FILETV_SOURCE) / "resources" /
                                 "settings.xml",
                             addon / "resources" / "settings.xml");
  std::filesystem::copy_file(std::filesystem::path(PEMTAR_FILETV_DIR) / "pvr.pemtar.filetv.so",
                             addon / "pvr.pemtar.filetv.so");
  ADDON::AddonProps props("pvr.pemtar.filetv", ADDON::ADDON_PVRCLIENT, "0.1.0", "0.1.0");
  props.name = "File TV";
  props.path = addon.string();
  props.libname = "pvr.pemtar.filetv.so";
  PVR::CPVRClient client(props);
  client.HasSettings();
  CChannels channels;
  // The checks run left to right, so channels are asked for only after Create succeeded. The count
  // must match too, because the timed loop indexes records up to Channels - 1.
  if (client.Create(1) != ADDON_STATUS_OK || client.GetChannels(channels, false) != 0 ||
      channels.records.size() != static_cast<size_t>(Channels))
  {
    state.SkipWithError("File TV did not serve the lineup");
    return;
  }

  // "Epg" made by the database manager, as at start-up.
  const std::string databases = (root / "Database").string() + "/";
  std::filesystem::create_directories(databases);
  // Both lambdas hold the path by value, since the stored function can be called after this local
  // string is gone. The folder must be set before Initialize, which makes the database.
  CServiceStore<DatabaseServices>::Update([databases](DatabaseServices& services) {
    services.getDatabaseFolder = [databases] { return databases; };
  });
  CDatabaseManager::GetInstance().Initialize(false);
  EPG::CEpgDatabase* database = EPG::CEpgContainer::GetInstance().GetDatabase();
  if (database == nullptr || !database->Open())
  {
    state.SkipWithError("no Epg11.db");
    return;
  }
  sqlite3* plainDb = nullptr;
  const std::string plainFile = (root / "Plain.db").string();
  sqlite3_open(plainFile.c_str(), &plainDb);
  Exec(plainDb, "PRAGMA page_size=4096; PRAGMA cache_size=4096; PRAGMA synchronous='NORMAL';");
  std::string schema;
  {
    sqlite3* ours = nullptr;
    sqlite3_open((databases + "Epg11.db").c_str(), &ours);
    // Joins every CREATE statement of the program's store, each closed with a semicolon so that
    // one Exec can run them all. Indexes that SQLite makes by itself for constraints have no SQL
    // text; they are left out here and come back with their tables.
    sqlite3_exec(
        ours, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL",
        [](void* out, int, char** fields, char**) {
          *static_cast<std::string*>(out) += std::string(fields[0]) + ";";
          return 0;
        },
        &schema, nullptr);
    sqlite3_close(ours);
  }
  Exec(plainDb, schema.c_str());

  // The window runs from a day before the first programme to eight days after it, so the whole
  // guide of just under seven days falls inside.
  const int64_t windowStart = base - 86400;
  const int64_t windowEnd = base + 8 * 86400;
  ratio = bench::TimeSideBySide(
      state, [&] { return Plain((source / "guide.xml").string(), plainDb, ids); },
      [&] {
        // The counterpart of the DELETE statements in Plain, and timed like them.
        database->DeleteEpg();
        long rows = 0;
        // guides owns the objects and written only points at them. A CEpg stays where it is when
        // its unique_ptr moves or the vector grows, so the pointers hold until Persist is done.
        std::vector<std::unique_ptr<EPG::CEpg>> guides;
        std::vector<EPG::CEpg*> written;
        for (int c = 0; c < Channels; ++c)
        {
          const PVR_CHANNEL_INFO& channel = channels.records[static_cast<size_t>(c)];
          auto guide = std::make_unique<EPG::CEpg>(c + 1, "Channel " + std::to_string(c), "client",
                                                   false);
          // The client fills a temporary guide with the same id, and UpdateEntries then brings its
          // entries into the one that is kept and written.
          EPG::CEpg fetched(c + 1, "Channel " + std::to_string(c), "client", false);
          client.GetEPGForChannel(channel, fetched, windowStart, windowEnd);
          guide->UpdateEntries(fetched, true);
          rows += static_cast<long>(guide->Size());
          // The pointer has to be taken before the move on the next line, which leaves guide null.
          written.push_back(guide.get());
          guides.push_back(std::move(guide));
        }
        // As the update thread writes a pass: every changed guide at once.
        if (!EPG::CEpg::Persist(written))
          abort();
        return rows;
      },
      "program/plain");
  // Both sides wrote the same broadcast rows.
  const std::string attach = "ATTACH '" + databases + "Epg11.db' AS ours";
  // Inside this connection the plain store is "main" and the program's store is "ours", so one
  // query can read both. They hold the rows of the last pass, as each pass empties its store
  // first.
  Exec(plainDb, attach.c_str());
  // Only these columns are compared. A difference in another one, such as iBroadcastUid, isn't
  // noticed.
  const char* columns = "idEpg, iStartTime, iEndTime, sTitle, sPlot, sGenre, sEpisodeName";
  // EXCEPT finds rows missing from its second side only, so it runs both ways. If the program had
  // lost one row, main against ours would give 1 and ours against main 0.
  for (const auto& [from, to] : {std::pair{"main", "ours"}, std::pair{"ours", "main"}})
  {
    const std::string sql = std::string("SELECT COUNT(*) FROM (SELECT ") + columns + " FROM " +
                            from + ".epgtags EXCEPT SELECT " + columns + " FROM " + to +
                            ".epgtags)";
    // Starts at -1 so that a query that fails also counts as a difference.
    int differing = -1;
    sqlite3_exec(
        plainDb, sql.c_str(),
        [](void* out, int, char** fields, char**) {
          *static_cast<int*>(out) = std::atoi(fields[0]);
          return 0;
        },
        &differing, nullptr);
    if (differing != 0)
      state.SkipWithError("the two sides wrote different rows");
  }
  // Closing this connection also lets go of the attached store, before the program closes its own
  // handle on it.
  sqlite3_close(plainDb);
  database->Close();
  client.Destroy();
}
// Five passes, each over the full 40,000 programmes.
BENCHMARK(BM_Ingest)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// The lambda prints the ratio that the benchmark left behind in the global.
int main(int argc, char** argv)
{
  return bench::RunThenSummarise(
      argc, argv, [] { std::printf("EpgIngest: program/plain %.2f (goal <= 2)\n", ratio); });
}
