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

// A handle on the library file with the page cache and sync mode the
// program's connections use, so that both sides read with the same
// settings; a failure ends the run.
inline sqlite3* OpenPlainLibrary(const std::string& file)
{
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA cache_size=4096; PRAGMA synchronous='NORMAL'", nullptr, nullptr,
                   nullptr) != SQLITE_OK)
    abort();
  return db;
}

// Calls each(statement, columns) on every row; a statement that does not
// prepare ends the run.
template<typename EachRow>
void StepRows(sqlite3* db, const std::string& sql, EachRow each)
{
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    abort();
  const int columns = sqlite3_column_count(statement);
  while (sqlite3_step(statement) == SQLITE_ROW)
    each(statement, columns);
  sqlite3_finalize(statement);
}

inline std::vector<int> RowIdsAsText(sqlite3* db, const std::string& sql)
{
  std::vector<int> ids;
  std::vector<std::string> row;
  StepRows(db, sql, [&ids, &row](sqlite3_stmt* statement, int columns) {
    row.clear();
    for (int c = 0; c < columns; ++c)
    {
      const unsigned char* text = sqlite3_column_text(statement, c);
      row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
    ids.push_back(std::atoi(row[0].c_str()));
  });
  return ids;
}

// The number of rows, every column of each taken as text.
inline long RowCountAsText(sqlite3* db, const std::string& sql)
{
  long rows = 0;
  std::string text;
  StepRows(db, sql, [&rows, &text](sqlite3_stmt* statement, int columns) {
    for (int c = 0; c < columns; ++c)
    {
      const unsigned char* value = sqlite3_column_text(statement, c);
      text.assign(value != nullptr ? reinterpret_cast<const char*>(value) : "");
    }
    ++rows;
  });
  return rows;
}

// Every row as one line, "<null>" for NULL, for comparing what two sides
// wrote.
inline std::string RowsAsLines(sqlite3* db, const std::string& sql)
{
  std::string text;
  StepRows(db, sql, [&text](sqlite3_stmt* statement, int columns) {
    for (int c = 0; c < columns; ++c)
    {
      const unsigned char* value = sqlite3_column_text(statement, c);
      text += value != nullptr ? reinterpret_cast<const char*>(value) : "<null>";
      text += '|';
    }
    text += '\n';
  });
  return text;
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
