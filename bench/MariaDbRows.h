// The MariaDB side of the library benchmarks: a private server for the run,
// the program's connection settings on it, and the plain C client doing the
// same work, every column of every row taken as text as SqliteRows.h does,
// with the session settings the program's connections use.
#pragma once

#include "settings/AdvancedSettings.h"
#include "testsupport/MariaDbServer.h"
#include "testsupport/ToolRunner.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <mysql.h>

namespace bench
{

inline bool HaveMariaDbServer()
{
  return (access("/usr/sbin/mariadbd", X_OK) == 0 || testsupport::HaveTool("mariadbd")) &&
         testsupport::HaveTool("mariadb-install-db");
}

// One server per bench process, started on first use; null without a server
// binary or when it did not start (why, once on stderr).
inline testsupport::CMariaDbServer* MariaDbServer()
{
  static const std::unique_ptr<testsupport::CMariaDbServer> server =
      []() -> std::unique_ptr<testsupport::CMariaDbServer> {
    if (!HaveMariaDbServer())
      return nullptr;
    auto started = std::make_unique<testsupport::CMariaDbServer>();
    if (!started->Running())
    {
      std::fprintf(stderr, "the MariaDB server did not start:\n%s\n", started->ErrorLog().c_str());
      return nullptr;
    }
    return started;
  }();
  return server.get();
}

// What a MariaDB row says when it could not run.
inline const char* NoMariaDbReason()
{
  return HaveMariaDbServer() ? "the MariaDB server did not start"
                             : "no MariaDB server (mariadbd, mariadb-install-db) installed";
}

// The run's one T, made on first use; null without a server.
template<class T>
T* SharedOnMariaDb()
{
  static const std::unique_ptr<T> shared = MariaDbServer() != nullptr ? std::make_unique<T>()
                                                                      : nullptr;
  return shared.get();
}

// As above, the row skipped with the reason when null.
template<class T>
T* SharedOnMariaDb(benchmark::State& state)
{
  T* shared = SharedOnMariaDb<T>();
  if (shared == nullptr)
    state.SkipWithError(NoMariaDbReason());
  return shared;
}

// The program's connection settings for a library of that base name on the
// run's server ("" is the program's own name).
inline CDbConnectionSettings MariaDbSettings(const std::string& name = "")
{
  const testsupport::CMariaDbServer* server = MariaDbServer();
  CDbConnectionSettings settings;
  if (server == nullptr)
    return settings;
  settings.type = "mysql";
  settings.host = server->Host();
  settings.port = server->Port();
  settings.user = server->User();
  settings.pass = server->Password();
  settings.name = name;
  return settings;
}

inline void Fail(MYSQL* db, const std::string& sql)
{
  std::fprintf(stderr, "plain MariaDB side: %s\n  in: %.200s\n", mysql_error(db), sql.c_str());
  abort();
}

inline void Exec(MYSQL* db, const std::string& sql)
{
  if (mysql_real_query(db, sql.data(), sql.size()) != 0)
    Fail(db, sql);
  // A statement that returns rows must have them read before the next one.
  if (MYSQL_RES* result = mysql_store_result(db))
    mysql_free_result(result);
}

// The program's video library on other connection settings while in scope,
// for what opens its own database (the videodb:// folders, the windows).
class CScopedVideoDatabaseSettings
{
public:
  explicit CScopedVideoDatabaseSettings(const CDbConnectionSettings& settings)
      : m_old(CAdvancedSettings::GetInstance().databaseVideo)
  {
    CAdvancedSettings::GetInstance().databaseVideo = settings;
  }
  ~CScopedVideoDatabaseSettings() { CAdvancedSettings::GetInstance().databaseVideo = m_old; }
  CScopedVideoDatabaseSettings(const CScopedVideoDatabaseSettings&) = delete;
  CScopedVideoDatabaseSettings& operator=(const CScopedVideoDatabaseSettings&) = delete;

private:
  CDbConnectionSettings m_old;
};

// A plain client connection over TCP to a database of the run's server,
// set up as the program sets up its own: utf8, no ONLY_FULL_GROUP_BY and
// no derived table merging.
class CMariaDbConnection
{
public:
  explicit CMariaDbConnection(const std::string& database)
  {
    const testsupport::CMariaDbServer* server = MariaDbServer();
    m_handle = mysql_init(nullptr);
    if (server == nullptr || m_handle == nullptr ||
        mysql_real_connect(m_handle, server->Host().c_str(), server->User().c_str(),
                           server->Password().c_str(), database.c_str(),
                           static_cast<unsigned int>(std::stoi(server->Port())), nullptr,
                           0) == nullptr)
      Fail(m_handle, "connect to " + database);
    if (mysql_set_character_set(m_handle, "utf8") != 0)
      Fail(m_handle, "set utf8");
    bench::Exec(
        m_handle,
        "SET SESSION sql_mode = (SELECT REPLACE(@@SESSION.sql_mode,'ONLY_FULL_GROUP_BY',''))");
    bench::Exec(m_handle, "SET SESSION optimizer_switch = 'derived_merge=off'");
  }
  ~CMariaDbConnection() { mysql_close(m_handle); }
  CMariaDbConnection(const CMariaDbConnection&) = delete;
  CMariaDbConnection& operator=(const CMariaDbConnection&) = delete;

  MYSQL* Handle() const { return m_handle; }
  void Exec(const std::string& sql) const { bench::Exec(m_handle, sql); }
  // A text made safe inside single quotes.
  std::string Quoted(const std::string& text) const
  {
    std::string escaped(text.size() * 2 + 1, '\0');
    escaped.resize(mysql_real_escape_string(m_handle, escaped.data(), text.data(), text.size()));
    return "'" + escaped + "'";
  }

private:
  MYSQL* m_handle = nullptr;
};

// The result of a statement that returns rows, read as the server sends
// them, as the program reads its listings; a failure ends the run.
inline MYSQL_RES* RowsResult(MYSQL* db, const std::string& sql)
{
  if (mysql_real_query(db, sql.data(), sql.size()) != 0)
    Fail(db, sql);
  MYSQL_RES* result = mysql_use_result(db);
  if (result == nullptr)
    Fail(db, sql);
  return result;
}

// Frees a result read to its end; a session lost part way ends the run.
inline void EndRows(MYSQL* db, MYSQL_RES* result, const std::string& sql)
{
  if (mysql_errno(db) != 0)
    Fail(db, sql);
  mysql_free_result(result);
}

// Calls each row with its columns as text ("" for NULL); `each` may move
// the row away. With `columns`, that is called first with the columns'
// names.
template<typename EachRow, typename Columns = std::nullptr_t>
void RowsAsText(MYSQL* db, const std::string& sql, EachRow each, Columns columns = nullptr)
{
  MYSQL_RES* result = RowsResult(db, sql);
  const unsigned int count = mysql_num_fields(result);
  if constexpr (!std::is_null_pointer_v<Columns>)
  {
    const MYSQL_FIELD* fields = mysql_fetch_fields(result);
    std::vector<std::string> names;
    for (unsigned int c = 0; c < count; ++c)
      names.emplace_back(fields[c].name);
    columns(names);
  }
  std::vector<std::string> row;
  while (MYSQL_ROW values = mysql_fetch_row(result))
  {
    const unsigned long* lengths = mysql_fetch_lengths(result);
    row.clear();
    row.reserve(count);
    for (unsigned int c = 0; c < count; ++c)
      row.emplace_back(values[c] != nullptr ? std::string(values[c], lengths[c]) : std::string());
    each(row);
  }
  EndRows(db, result, sql);
}

// Every row as one line, "<null>" for NULL, for comparing what two sides
// wrote.
inline std::string RowsAsLines(MYSQL* db, const std::string& sql)
{
  MYSQL_RES* result = RowsResult(db, sql);
  const unsigned int columns = mysql_num_fields(result);
  std::string text;
  while (MYSQL_ROW values = mysql_fetch_row(result))
  {
    const unsigned long* lengths = mysql_fetch_lengths(result);
    for (unsigned int c = 0; c < columns; ++c)
    {
      if (values[c] != nullptr)
        text.append(values[c], lengths[c]);
      else
        text += "<null>";
      text += '|';
    }
    text += '\n';
  }
  EndRows(db, result, sql);
  return text;
}

inline std::vector<int> RowIdsAsText(MYSQL* db, const std::string& sql)
{
  std::vector<int> ids;
  RowsAsText(db, sql, [&ids](const std::vector<std::string>& row) {
    ids.push_back(std::atoi(row[0].c_str()));
  });
  return ids;
}

inline long RowCountAsText(MYSQL* db, const std::string& sql)
{
  long rows = 0;
  RowsAsText(db, sql, [&rows](const std::vector<std::string>&) { ++rows; });
  return rows;
}

// Rows written in multi-row INSERTs of up to a thousand rows, for filling
// the libraries quickly.
class CMariaDbInsert
{
public:
  // head: "INSERT INTO table (columns) VALUES".
  CMariaDbInsert(const CMariaDbConnection& db, std::string head) : m_db(db), m_head(std::move(head))
  {}
  ~CMariaDbInsert() { Flush(); }
  CMariaDbInsert(const CMariaDbInsert&) = delete;
  CMariaDbInsert& operator=(const CMariaDbInsert&) = delete;

  // values: the row's values, already quoted.
  void Row(const std::string& values)
  {
    m_sql += (m_rows == 0 ? m_head + " (" : std::string(", (")) + values + ")";
    if (++m_rows == 1000)
      Flush();
  }
  void Flush()
  {
    if (m_rows == 0)
      return;
    m_db.Exec(m_sql);
    m_sql.clear();
    m_rows = 0;
  }

private:
  const CMariaDbConnection& m_db;
  std::string m_head;
  std::string m_sql;
  int m_rows = 0;
};

// One prepared statement of the plain side, bound, executed and reset.
// Parameters are bound by position from 1, as on the SQLite side.
class CMariaDbStatement
{
public:
  CMariaDbStatement(MYSQL* db, const char* sql) : m_db(db), m_sql(sql)
  {
    m_handle = mysql_stmt_init(db);
    if (m_handle == nullptr || mysql_stmt_prepare(m_handle, sql, std::strlen(sql)) != 0)
      Fail(db, sql);
    const unsigned long count = mysql_stmt_param_count(m_handle);
    m_params.resize(count);
    m_texts.resize(count);
    m_ints.resize(count);
    m_lengths.resize(count);
  }
  ~CMariaDbStatement() { mysql_stmt_close(m_handle); }
  CMariaDbStatement(const CMariaDbStatement&) = delete;
  CMariaDbStatement& operator=(const CMariaDbStatement&) = delete;

  CMariaDbStatement& Text(int index, const std::string& text)
  {
    MYSQL_BIND& bind = Param(index);
    m_texts[index - 1] = text;
    m_lengths[index - 1] = text.size();
    bind.buffer_type = MYSQL_TYPE_STRING;
    bind.buffer = m_texts[index - 1].data();
    bind.buffer_length = text.size();
    bind.length = &m_lengths[index - 1];
    return *this;
  }
  CMariaDbStatement& Int(int index, long long value)
  {
    MYSQL_BIND& bind = Param(index);
    m_ints[index - 1] = value;
    bind.buffer_type = MYSQL_TYPE_LONGLONG;
    bind.buffer = &m_ints[index - 1];
    return *this;
  }
  // The first column of the first row; -1 without a row.
  long long One()
  {
    Execute();
    long long value = -1;
    my_bool isNull = 0;
    MYSQL_BIND result{};
    result.buffer_type = MYSQL_TYPE_LONGLONG;
    result.buffer = &value;
    result.is_null = &isNull;
    if (mysql_stmt_bind_result(m_handle, &result) != 0)
      Fail(m_db, m_sql);
    const int fetched = mysql_stmt_fetch(m_handle);
    if (fetched != 0 && fetched != MYSQL_DATA_TRUNCATED)
      value = -1;
    mysql_stmt_free_result(m_handle);
    return isNull ? -1 : value;
  }
  // The first column of the first row as text; nothing without a row.
  std::optional<std::string> OneText()
  {
    Execute();
    char buffer[1024];
    unsigned long length = 0;
    my_bool isNull = 0;
    MYSQL_BIND result{};
    result.buffer_type = MYSQL_TYPE_STRING;
    result.buffer = buffer;
    result.buffer_length = sizeof(buffer);
    result.length = &length;
    result.is_null = &isNull;
    if (mysql_stmt_bind_result(m_handle, &result) != 0)
      Fail(m_db, m_sql);
    std::optional<std::string> value;
    const int fetched = mysql_stmt_fetch(m_handle);
    if (fetched == 0)
      value = isNull ? std::string() : std::string(buffer, length);
    else if (fetched == MYSQL_DATA_TRUNCATED)
      Fail(m_db, m_sql);
    mysql_stmt_free_result(m_handle);
    return value;
  }
  void Run() { Execute(); }
  // The id the last insert made on this connection.
  long long InsertId() const { return static_cast<long long>(mysql_stmt_insert_id(m_handle)); }

private:
  MYSQL_BIND& Param(int index)
  {
    MYSQL_BIND& bind = m_params.at(index - 1);
    bind = MYSQL_BIND{};
    return bind;
  }
  void Execute()
  {
    if ((!m_params.empty() && mysql_stmt_bind_param(m_handle, m_params.data()) != 0) ||
        mysql_stmt_execute(m_handle) != 0)
    {
      std::fprintf(stderr, "plain MariaDB side: %s\n", mysql_stmt_error(m_handle));
      Fail(m_db, m_sql);
    }
  }

  MYSQL* m_db;
  const char* m_sql;
  MYSQL_STMT* m_handle = nullptr;
  std::vector<MYSQL_BIND> m_params;
  std::vector<std::string> m_texts;
  std::vector<long long> m_ints;
  std::vector<unsigned long> m_lengths;
};

// Movies written straight into the library as CMovieRows writes them on
// SQLite: one file row in path 1 and one movie row each.
class CMariaDbMovieRows
{
public:
  CMariaDbMovieRows(const CMariaDbConnection& db, bool playCounts = false)
      : m_db(db), m_playCounts(playCounts),
        m_files(db, playCounts ? "INSERT INTO files (idFile, idPath, strFilename, playCount) VALUES"
                               : "INSERT INTO files (idFile, idPath, strFilename) VALUES"),
        m_movies(db, "INSERT INTO movie (idMovie, idFile, c00, c01, c07) VALUES")
  {}

  // Movie and file id, "film<id>.mkv".
  void Add(int id, const std::string& title, int year, std::optional<int> playCount = {})
  {
    const std::string ids = std::to_string(id);
    std::string file = ids + ", 1, 'film" + ids + ".mkv'";
    if (m_playCounts)
      file += ", " + (playCount ? std::to_string(*playCount) : std::string("NULL"));
    m_files.Row(file);
    m_movies.Row(ids + ", " + ids + ", " + m_db.Quoted(title) + ", 'A plot of some length.', " +
                 std::to_string(year));
  }

private:
  const CMariaDbConnection& m_db;
  bool m_playCounts;
  CMariaDbInsert m_files;
  CMariaDbInsert m_movies;
};

// The two sides' times of a MariaDB row, per iteration.
struct SideTimes
{
  double oursMs = 0;
  double plainMs = 0;
  double Ratio() const { return plainMs > 0 ? oursMs / plainMs : 0; }
};

// One round: the plain side, then ours, each timed; both must give the same
// rows, and some. `same` tells whether they did.
template<typename Plain, typename Ours>
SideTimes TimeOneRound(Plain& plain, Ours& ours, bool& same)
{
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const auto expected = plain();
  const Clock::time_point middle = Clock::now();
  const auto counted = ours();
  const Clock::time_point stop = Clock::now();
  same = expected == counted && expected != decltype(expected){};
  SideTimes times;
  times.plainMs = std::chrono::duration<double, std::milli>(middle - start).count();
  times.oursMs = std::chrono::duration<double, std::milli>(stop - middle).count();
  return times;
}

// As TimeSideBySide, keeping both times: one iteration runs the plain side,
// then ours; both must count the same rows.
template<typename Plain, typename Ours>
SideTimes TimeBothSides(benchmark::State& state, Plain plain, Ours ours, const char* counter)
{
  SideTimes times;
  long iterations = 0;
  for (auto _ : state)
  {
    bool same = false;
    const SideTimes round = TimeOneRound(plain, ours, same);
    times.plainMs += round.plainMs;
    times.oursMs += round.oursMs;
    ++iterations;
    if (!same)
      state.SkipWithError("the two sides produced different rows");
  }
  if (iterations == 0)
    return SideTimes();
  times.oursMs /= static_cast<double>(iterations);
  times.plainMs /= static_cast<double>(iterations);
  state.counters[counter] = times.Ratio();
  return times;
}

// One MariaDB line of a summary: both times, the ratio and its goal (none
// when 0); or why the row did not run.
inline void PrintMariaDbRow(const char* what, const SideTimes& times, double goal)
{
  if (times.plainMs <= 0)
  {
    std::printf("MariaDB, %s: not run (%s)\n", what, NoMariaDbReason());
    return;
  }
  std::printf("MariaDB, %s: pemtar %.1f ms, plain %.1f ms, time = %.2f", what, times.oursMs,
              times.plainMs, times.Ratio());
  if (goal > 0)
    std::printf(" (goal <= %.1f)", goal);
  std::printf("\n");
}

} // namespace bench
