// The plain SQLite side of the library benchmarks: every column of every
// row taken as text, as a listing reads them, and the first one's ids kept;
// and the prepared statements of the plain writers.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace bench
{

// The page cache and sync mode the program's connections use, so that both
// sides read with the same settings.
inline void UseProgramConnectionSettings(sqlite3* db)
{
  sqlite3_exec(db, "PRAGMA cache_size=4096; PRAGMA synchronous='NORMAL'", nullptr, nullptr,
               nullptr);
}

inline std::vector<int> RowIdsAsText(sqlite3* db, const std::string& sql)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    abort();
  std::vector<int> ids;
  std::vector<std::string> row;
  const int columns = sqlite3_column_count(statement);
  while (sqlite3_step(statement) == SQLITE_ROW)
  {
    row.clear();
    for (int c = 0; c < columns; ++c)
    {
      const unsigned char* text = sqlite3_column_text(statement, c);
      row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
    ids.push_back(std::atoi(row[0].c_str()));
  }
  sqlite3_finalize(statement);
  return ids;
}

// The number of rows, every column of each taken as text.
inline long RowCountAsText(sqlite3* db, const std::string& sql)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    abort();
  long rows = 0;
  std::string text;
  const int columns = sqlite3_column_count(statement);
  while (sqlite3_step(statement) == SQLITE_ROW)
  {
    for (int c = 0; c < columns; ++c)
    {
      const unsigned char* value = sqlite3_column_text(statement, c);
      text.assign(value != nullptr ? reinterpret_cast<const char*>(value) : "");
    }
    ++rows;
  }
  sqlite3_finalize(statement);
  return rows;
}

// One prepared statement of the plain side, bound, stepped and reset.
struct Statement
{
  Statement(sqlite3* db, const char* sql)
  {
    if (sqlite3_prepare_v2(db, sql, -1, &handle, nullptr) != SQLITE_OK)
      abort();
  }
  ~Statement() { sqlite3_finalize(handle); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& Text(int index, const std::string& text)
  {
    sqlite3_bind_text(handle, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Int(int index, long long value)
  {
    sqlite3_bind_int64(handle, index, value);
    return *this;
  }
  // The first column of the first row; -1 without a row.
  long long One()
  {
    const long long value = sqlite3_step(handle) == SQLITE_ROW ? sqlite3_column_int64(handle, 0)
                                                               : -1;
    sqlite3_reset(handle);
    return value;
  }
  void Run()
  {
    if (sqlite3_step(handle) != SQLITE_DONE)
      abort();
    sqlite3_reset(handle);
  }
  sqlite3_stmt* handle = nullptr;
};

} // namespace bench
