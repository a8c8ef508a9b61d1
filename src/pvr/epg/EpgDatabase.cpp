/*
 * Stores the guides in three tables: the guides themselves, their broadcasts and the time of each
 * guide's last scan. Writes are turned into Queued rows of numbers and texts, which either run at
 * once or wait in m_queued until CommitInsertQueries writes them in one transaction. Run is the
 * single place where such a row becomes a statement, so the order of values set by the storing
 * methods has to match it. Reading goes the other way: the guides are handed to the container, and
 * each guide then gets its broadcasts through AddEntry.
 */
#include "pvr/epg/EpgDatabase.h"

#include "core/DateTime.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "settings/AdvancedSettings.h"

#include <cstdlib>
#include <ctime>

namespace EPG
{

namespace
{

constexpr const char* Load = "%s - couldn't load EPG data from the database";

// Parses the text form of a scan time as UTC. Unless all six numbers are found the result is
// NoTime, so a damaged value looks like a guide that was never scanned.
int64_t FromDBDateTime(const std::string& text)
{
  tm fields{};
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &fields.tm_year, &fields.tm_mon,
                  &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec) != 6)
    return NoTime;
  // The tm structure counts years from 1900 and months from zero: the year 2012 becomes 112 and
  // March becomes 2.
  fields.tm_year -= 1900;
  fields.tm_mon -= 1;
  return static_cast<int64_t>(timegm(&fields));
}

// An unset or negative time is stored as 0, which keeps it valid for the unsigned formats in the
// statements. For the first-aired time, Get turns 0 back into NoTime.
unsigned int Seconds(int64_t time)
{
  return time == NoTime || time < 0 ? 0u : static_cast<unsigned int>(time);
}

} // namespace

// Cuts UTF-8 text to a number of characters, for the varchar columns. Cutting "héllo" to 2 stops
// at the first l, the third character, and returns the 3 bytes of "hé".
std::string CEpgDatabase::Fit(const std::string& text, size_t characters)
{
  size_t counted = 0;
  for (size_t at = 0; at < text.size(); ++at)
  {
    // Continuation bytes belong to the character before them.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
      continue;
    if (counted++ == characters)
      return text.substr(0, at);
  }
  return text;
}

// Cuts UTF-8 text to a number of bytes without splitting a character, for the long text columns.
// Cutting the 3 bytes of "aé" to 2 would land inside the é, so the loop steps back to its first
// byte and leaves "a".
std::string CEpgDatabase::FitBytes(const std::string& text, size_t bytes)
{
  if (text.size() <= bytes)
    return text;
  size_t at = bytes;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
    --at;
  return text.substr(0, at);
}

bool CEpgDatabase::Open()
{
  return CDatabase::Open(CAdvancedSettings::GetInstance().databaseEpg);
}

bool CEpgDatabase::IsOpen() const
{
  return m_connection != nullptr && m_dataset != nullptr;
}

void CEpgDatabase::CreateTables()
{
  constexpr const char* where = "EPG::CEpgDatabase::CreateTables";
  CLog::Log(LOGINFO, "EpgDB - %s - creating tables", where);

  CLog::Log(LOGDEBUG, "EpgDB - %s - creating table 'epg'", where);
  m_dataset->Exec("CREATE TABLE epg ("
                  "idEpg integer primary key, "
                  "sName varchar(64),"
                  "sScraperName varchar(32)"
                  ")");
  CLog::Log(LOGDEBUG, "EpgDB - %s - creating table 'epgtags'", where);
  m_dataset->Exec("CREATE TABLE epgtags ("
                  "idBroadcast integer primary key, "
                  "iBroadcastUid integer, "
                  "idEpg integer, "
                  "sTitle varchar(128), "
                  "sPlotOutline text, "
                  "sPlot text, "
                  "sOriginalTitle varchar(128), "
                  "sCast varchar(255), "
                  "sDirector varchar(255), "
                  "sWriter varchar(255), "
                  "iYear integer, "
                  "sIMDBNumber varchar(50), "
                  "sIconPath varchar(255), "
                  "iStartTime integer, "
                  "iEndTime integer, "
                  "iGenreType integer, "
                  "iGenreSubType integer, "
                  "sGenre varchar(128), "
                  "iFirstAired integer, "
                  "iParentalRating integer, "
                  "iStarRating integer, "
                  "bNotify bool, "
                  "iSeriesId integer, "
                  "iEpisodeId integer, "
                  "iEpisodePart integer, "
                  "sEpisodeName varchar(128), "
                  "iFlags integer"
                  ")");
  CLog::Log(LOGDEBUG, "EpgDB - %s - creating table 'lastepgscan'", where);
  m_dataset->Exec("CREATE TABLE lastepgscan ("
                  "idEpg integer primary key, "
                  "sLastScan varchar(20)"
                  ")");
}

// The unique index allows one broadcast per guide and start time. The REPLACE statements in Run
// depend on it: without it, storing a broadcast with no row id at a taken start time would add a
// second row.
void CEpgDatabase::CreateAnalytics()
{
  CLog::Log(LOGDEBUG, "%s - creating indices", "EPG::CEpgDatabase::CreateAnalytics");
  m_dataset->Exec(
      "CREATE UNIQUE INDEX idx_epg_idEpg_iStartTime on epgtags(idEpg, iStartTime desc);");
  m_dataset->Exec("CREATE INDEX idx_epg_iEndTime on epgtags(iEndTime);");
}

// The tests are cumulative, so an old store passes through each later step: version 9 gets the six
// columns of the second-last step and then iFlags. Added columns end up last in the table, which
// is harmless because reads and writes go by column name.
void CEpgDatabase::UpdateTables(int version)
{
  // Every step raises on failure, so the layer rolls the whole upgrade back.
  if (version < 5)
    m_dataset->Exec("ALTER TABLE epgtags ADD sGenre varchar(128);");
  if (version < 9)
    m_dataset->Exec("ALTER TABLE epgtags ADD sIconPath varchar(255);");
  if (version < 10)
  {
    m_dataset->Exec("ALTER TABLE epgtags ADD sOriginalTitle varchar(128);");
    m_dataset->Exec("ALTER TABLE epgtags ADD sCast varchar(255);");
    m_dataset->Exec("ALTER TABLE epgtags ADD sDirector varchar(255);");
    m_dataset->Exec("ALTER TABLE epgtags ADD sWriter varchar(255);");
    m_dataset->Exec("ALTER TABLE epgtags ADD iYear integer;");
    m_dataset->Exec("ALTER TABLE epgtags ADD sIMDBNumber varchar(50);");
  }
  if (version < 11)
    m_dataset->Exec("ALTER TABLE epgtags ADD iFlags integer;");
}

bool CEpgDatabase::DeleteEpg()
{
  CLog::Log(LOGDEBUG, "EpgDB - %s - deleting all EPG data from the database",
            "EPG::CEpgDatabase::DeleteEpg");
  bool any = DeleteValues("epg", Filter());
  // The call comes before the || so that each table is emptied whatever happened to the one
  // before. The result is true if at least one delete succeeded.
  any = DeleteValues("epgtags", Filter()) || any;
  any = DeleteValues("lastepgscan", Filter()) || any;
  return any;
}

bool CEpgDatabase::DeleteBroadcast(const CEpgInfoTag& broadcast)
{
  // Row ids start at 1, so a lower one means the broadcast has not been stored and there is
  // nothing to delete.
  if (broadcast.BroadcastId() < 1)
    return false;
  Filter filter;
  filter.AppendWhere(PrepareSQL("idBroadcast = %u", broadcast.BroadcastId()));
  return DeleteValues("epgtags", filter);
}

// For a broadcast whose row id is not known. Guide and start time together match one row at most,
// thanks to the unique index.
bool CEpgDatabase::DeleteBroadcastAt(int tableId, int64_t start)
{
  if (tableId < 1)
    return false;
  Filter filter;
  filter.AppendWhere(PrepareSQL("idEpg = %u", tableId));
  filter.AppendWhere(PrepareSQL("iStartTime = %u", Seconds(start)));
  return DeleteValues("epgtags", filter);
}

bool CEpgDatabase::Delete(const CEpg& table)
{
  if (table.EpgID() < 1)
  {
    CLog::Log(LOGERROR, "EpgDB - %s - invalid channel id: %d", "EPG::CEpgDatabase::Delete",
              table.EpgID());
    return false;
  }
  // Its broadcasts and scan time go with it: a later guide given the same
  // id would otherwise take them for its own.
  Filter filter;
  filter.AppendWhere(PrepareSQL("idEpg = %u", table.EpgID()));
  // The guide's own row goes last, so a delete cut short leaves it to be
  // deleted again.
  return DeleteValues("epgtags", filter) && DeleteValues("lastepgscan", filter) &&
         DeleteValues("epg", filter);
}

// Removes broadcasts that ended longer ago than the linger time, the same limit the container
// applies to the guides in memory. With 1440 minutes, the cutoff is 86400 seconds before now.
bool CEpgDatabase::DeleteExpiredBroadcasts()
{
  const int64_t cutoff = NowUTC() -
                         static_cast<int64_t>(CAdvancedSettings::GetInstance().epgLingerTime) * 60;
  Filter filter;
  filter.AppendWhere(PrepareSQL("iEndTime < %u", Seconds(cutoff)));
  return DeleteValues("epgtags", filter);
}

// Returns the number of guides handed over, or -1 if the query fails. An error while reading ends
// the loop but keeps the guides already delivered, so the count can be a partial one.
int CEpgDatabase::Get(CEpgContainer& container)
{
  if (!ResultQuery("SELECT idEpg, sName, sScraperName FROM epg;"))
    return -1;
  int count = 0;
  try
  {
    while (!m_dataset->IsEof())
    {
      container.AddFromDatabase(m_dataset->FieldValueByName("idEpg").GetAsInt(),
                                m_dataset->FieldValueByName("sName").GetAsString(),
                                m_dataset->FieldValueByName("sScraperName").GetAsString());
      ++count;
      m_dataset->Next();
    }
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, Load, "EPG::CEpgDatabase::Get");
    m_dataset->Close();
  }
  return count;
}

// Returns the number of broadcasts added, or -1 if the query fails. Rows read before an error stay
// in the guide.
int CEpgDatabase::Get(CEpg& table)
{
  if (!ResultQuery(PrepareSQL("SELECT * FROM epgtags WHERE idEpg = %u;", table.EpgID())))
    return -1;
  const std::string& separator = CAdvancedSettings::GetInstance().videoItemSeparator;
  int count = 0;
  try
  {
    while (!m_dataset->IsEof())
    {
      CEpgInfoTag tag;
      auto field = [this](const char* name) { return m_dataset->FieldValueByName(name); };
      tag.m_start = field("iStartTime").GetAsInt64();
      tag.m_end = field("iEndTime").GetAsInt64();
      const int64_t aired = field("iFirstAired").GetAsInt64();
      // Zero is the stored form of an unset time, so it must not be read as the first second of
      // 1970.
      tag.m_firstAired = aired != 0 ? aired : NoTime;
      const int uid = field("iBroadcastUid").GetAsInt();
      // The id is unsigned in memory but stored as a signed integer, and this cast reverses the
      // one in Persist: 3000000000 is stored as -1294967296 and comes back unchanged. The
      // exception is -1, which is read as 0, meaning no id.
      tag.m_uniqueBroadcastId = uid == -1 ? 0u : static_cast<unsigned int>(uid);
      tag.m_databaseId = field("idBroadcast").GetAsInt();
      tag.m_title = field("sTitle").GetAsString();
      tag.m_plotOutline = field("sPlotOutline").GetAsString();
      tag.m_plot = field("sPlot").GetAsString();
      tag.m_originalTitle = field("sOriginalTitle").GetAsString();
      tag.m_cast = field("sCast").GetAsString();
      tag.m_director = field("sDirector").GetAsString();
      tag.m_writer = field("sWriter").GetAsString();
      tag.m_year = field("iYear").GetAsInt();
      tag.m_imdbNumber = field("sIMDBNumber").GetAsString();
      tag.m_genreType = field("iGenreType").GetAsInt();
      tag.m_genreSubType = field("iGenreSubType").GetAsInt();
      const std::string genre = field("sGenre").GetAsString();
      // The text is split with the same separator that Persist joins with, so changing that
      // setting affects how genres already stored are read. An empty column leaves the genre list
      // untouched.
      if (!genre.empty())
        tag.m_genre = TextUtils::Split(genre, separator);
      tag.m_parentalRating = field("iParentalRating").GetAsInt();
      tag.m_starRating = field("iStarRating").GetAsInt();
      tag.m_notify = field("bNotify").GetAsBool();
      tag.m_episodeNumber = field("iEpisodeId").GetAsInt();
      tag.m_episodePart = field("iEpisodePart").GetAsInt();
      tag.m_episodeName = field("sEpisodeName").GetAsString();
      tag.m_seriesNumber = field("iSeriesId").GetAsInt();
      tag.m_iconPath = field("sIconPath").GetAsString();
      tag.m_flags = field("iFlags").GetAsInt();
      table.AddEntry(tag);
      ++count;
      m_dataset->Next();
    }
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, Load, "EPG::CEpgDatabase::Get");
    m_dataset->Close();
  }
  return count;
}

// Returns false for a guide that has no scan time as well as for one whose stored text cannot be
// parsed; lastScan is NoTime in both cases.
bool CEpgDatabase::ReadLastScanTime(int tableId, int64_t& lastScan)
{
  const std::string value = GetSingleValue("lastepgscan", "sLastScan",
                                           PrepareSQL("idEpg = %u", tableId));
  lastScan = value.empty() ? NoTime : FromDBDateTime(value);
  return lastScan != NoTime;
}

// Records the current time as the guide's last scan. When queued, true means no more than that the
// row was accepted; whether it was written is known after CommitInsertQueries. The time is fixed
// here and not at the commit.
bool CEpgDatabase::StoreLastScanTime(int tableId, bool queue)
{
  Queued row{QueuedKind::Scan, {tableId}, {DBDateTime(NowUTC())}};
  if (queue)
  {
    m_queued.push_back(std::move(row));
    return true;
  }
  if (!m_connection || !m_dataset)
    return false;
  try
  {
    Run(row);
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "EpgDB - %s - failed to store the scan time of table %d",
              "EPG::CEpgDatabase::StoreLastScanTime", tableId);
  }
  return false;
}

// Prefers the row id, and falls back on guide and start time for a broadcast that has none. With
// neither, nothing is queued, since no stored row could be identified.
void CEpgDatabase::QueueDelete(const CEpgInfoTag& broadcast, int tableId)
{
  if (broadcast.BroadcastId() > 0)
    m_queued.push_back({QueuedKind::DeleteRow, {broadcast.BroadcastId()}, {}});
  else if (tableId > 0)
    m_queued.push_back({QueuedKind::DeleteAt,
                        {tableId, static_cast<int64_t>(Seconds(broadcast.StartTime()))},
                        {}});
}

// Queues the broadcast and returns 0, or writes it at once and returns its row id. The result is
// -1 if it has no guide with a valid id or the write fails.
int CEpgDatabase::Persist(const CEpgInfoTag& tag, bool singleUpdate)
{
  const CEpg* table = tag.Guide();
  if (table == nullptr || table->EpgID() <= 0)
  {
    CLog::Log(LOGERROR, "%s - tag '%s' does not have a valid table", "EPG::CEpgDatabase::Persist",
              tag.Title(true).c_str());
    return -1;
  }
  constexpr size_t textBytes = 65535;
  // A broadcast with a row id is written back under that id. One without gets a new id, and
  // replaces whatever the guide had at the same start time.
  const bool replace = tag.BroadcastId() >= 0;
  // Run addresses these values by position, so a new one has to be added in both places. The texts
  // are cut to the column widths in CreateTables: varchar columns by characters, the plots by
  // bytes.
  Queued row{
      replace ? QueuedKind::BroadcastRow : QueuedKind::BroadcastAtStart,
      {table->EpgID(), Seconds(tag.StartTime()), Seconds(tag.EndTime()), tag.Year(),
       tag.GenreType(), tag.GenreSubType(), Seconds(tag.FirstAiredTime()), tag.ParentalRating(),
       tag.StarRating(), tag.Notify() ? 1 : 0, tag.SeriesNumber(), tag.EpisodeNumber(),
       tag.EpisodePart(), tag.Flags(), static_cast<int>(tag.UniqueBroadcastID()),
       tag.BroadcastId()},
      {Fit(tag.Title(true), 128), FitBytes(tag.PlotOutline(true), textBytes),
       FitBytes(tag.Plot(true), textBytes), Fit(tag.OriginalTitle(true), 128), Fit(tag.Cast(), 255),
       Fit(tag.Director(), 255), Fit(tag.Writer(), 255), Fit(tag.IMDBNumber(), 50),
       Fit(tag.Icon(), 255),
       tag.GenreType() == GenreUseText
           ? Fit(TextUtils::Join(tag.Genre(), CAdvancedSettings::GetInstance().videoItemSeparator),
                 128)
           : std::string(),
       Fit(tag.EpisodeName(), 128)}};
  if (!singleUpdate)
  {
    m_queued.push_back(std::move(row));
    return 0;
  }
  if (!m_connection || !m_dataset)
    return -1;
  try
  {
    Run(row);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s - failed to store tag '%s'", "EPG::CEpgDatabase::Persist",
              tag.Title(true).c_str());
    return -1;
  }
  return static_cast<int>(m_dataset->GetInsertId());
}

// Returns the guide's id, or -1 on failure. A guide without an id is inserted and the database
// picks one; when such a guide is queued the result is 0, because its id does not exist until the
// commit.
int CEpgDatabase::StoreGuide(const CEpg& table, bool queue)
{
  const int id = table.EpgID();
  Queued row{id < 1 ? QueuedKind::NewGuide : QueuedKind::Guide,
             {id},
             {Fit(table.Name(), 64), Fit(table.ScraperName(), 32)}};
  if (queue)
  {
    m_queued.push_back(std::move(row));
    return id > 0 ? id : 0;
  }
  if (!m_connection || !m_dataset)
    return -1;
  try
  {
    Run(row);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "EpgDB - %s - failed to store table '%s'", "EPG::CEpgDatabase::StoreGuide",
              table.Name().c_str());
    return -1;
  }
  return id > 0 ? id : static_cast<int>(m_dataset->GetInsertId());
}

// Executes one row and lets errors propagate, so callers can log them or roll back. Values are
// bound and not pasted into the statement, so quotes in titles need no escaping.
void CEpgDatabase::Run(const Queued& row)
{
  // Column list, placeholders and the value lists below have to agree in number and order. byRow
  // adds idBroadcast as the last column, which is why n[15] comes at the end there and is absent
  // for atStart.
  static const std::string broadcastColumns =
      "INTO epgtags (idEpg, iStartTime, iEndTime, sTitle, sPlotOutline, sPlot, sOriginalTitle, "
      "sCast, sDirector, sWriter, iYear, sIMDBNumber, sIconPath, iGenreType, iGenreSubType, "
      "sGenre, iFirstAired, iParentalRating, iStarRating, bNotify, iSeriesId, iEpisodeId, "
      "iEpisodePart, sEpisodeName, iFlags, iBroadcastUid";
  static const std::string broadcastValues =
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
  static const std::string atStart = "REPLACE " + broadcastColumns + ") " + broadcastValues + ")";
  static const std::string byRow = "REPLACE " + broadcastColumns + ", idBroadcast) " +
                                   broadcastValues + ", ?)";
  const int64_t* n = row.numbers;
  const std::string* t = row.texts;
  switch (row.kind)
  {
    // Replacing by row id also removes a different row of the guide that holds the same start
    // time, because the unique index counts as a conflict too.
    case QueuedKind::BroadcastRow:
      m_dataset->ExecBound(byRow, {n[0], n[1], n[2],  t[0],  t[1],  t[2],  t[3],  t[4],  t[5],
                                   t[6], n[3], t[7],  t[8],  n[4],  n[5],  t[9],  n[6],  n[7],
                                   n[8], n[9], n[10], n[11], n[12], t[10], n[13], n[14], n[15]});
      return;
    case QueuedKind::BroadcastAtStart:
      m_dataset->ExecBound(atStart, {n[0], n[1], n[2],  t[0],  t[1],  t[2],  t[3],  t[4], t[5],
                                     t[6], n[3], t[7],  t[8],  n[4],  n[5],  t[9],  n[6], n[7],
                                     n[8], n[9], n[10], n[11], n[12], t[10], n[13], n[14]});
      return;
    case QueuedKind::Guide:
      m_dataset->ExecBound("REPLACE INTO epg (idEpg, sName, sScraperName) VALUES (?, ?, ?)",
                           {n[0], t[0], t[1]});
      return;
    case QueuedKind::NewGuide:
      m_dataset->ExecBound("INSERT INTO epg (sName, sScraperName) VALUES (?, ?)", {t[0], t[1]});
      return;
    case QueuedKind::Scan:
      m_dataset->ExecBound("REPLACE INTO lastepgscan (idEpg, sLastScan) VALUES (?, ?)",
                           {n[0], t[0]});
      return;
    case QueuedKind::DeleteRow:
      m_dataset->ExecBound("DELETE FROM epgtags WHERE idBroadcast = ?", {n[0]});
      return;
    case QueuedKind::DeleteAt:
      m_dataset->ExecBound("DELETE FROM epgtags WHERE idEpg = ? AND iStartTime = ?", {n[0], n[1]});
      return;
  }
}

// Writes the queued rows in the order they were queued, all or none. The order matters: a delete
// by start time queued before a new broadcast at that time must not run after it.
bool CEpgDatabase::CommitInsertQueries()
{
  std::vector<Queued> rows;
  // The queue is emptied before anything can fail, so rows of a failed write are not kept here.
  // The caller has to queue them again if they are still wanted.
  rows.swap(m_queued);
  if (rows.empty())
    return CDatabase::CommitInsertQueries();
  // Statements queued in the base class go first, and if they fail the rows taken above are not
  // written.
  if (!CDatabase::CommitInsertQueries() || !m_connection || !m_dataset)
    return false;
  BeginTransaction();
  try
  {
    for (const Queued& row : rows)
      Run(row);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "EpgDB - %s - failed to write %zu queued rows",
              "EPG::CEpgDatabase::CommitInsertQueries", rows.size());
    RollbackTransaction();
    return false;
  }
  if (CommitTransaction())
    return true;
  RollbackTransaction();
  return false;
}

// Queues the guides' own rows, not their broadcasts, and commits them together. The commit takes
// the whole queue, so rows that were waiting from other calls are written along with them.
bool CEpgDatabase::StoreGuides(const std::map<int, std::shared_ptr<CEpg>>& tables)
{
  for (const auto& [id, table] : tables)
    if (table != nullptr)
      StoreGuide(*table, true);
  return CommitInsertQueries();
}

// Returns the highest guide id used in any of the three tables, or 0 for an empty store. MAX
// ignores the NULL an empty table yields: with 5 in epg, 9 in epgtags and no scans, the result is
// 9.
int CEpgDatabase::MaxGuideId()
{
  // Rows a guide left behind in an older store still hold its id.
  const std::string value = GetSingleValue(
      "SELECT MAX(id) FROM (SELECT MAX(idEpg) AS id FROM epg UNION ALL SELECT MAX(idEpg) FROM "
      "epgtags UNION ALL SELECT MAX(idEpg) FROM lastepgscan) AS ids");
  return value.empty() ? 0 : std::atoi(value.c_str());
}

} // namespace EPG
