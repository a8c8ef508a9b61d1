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

// The rows of a statement, stepped one by one; a statement that does not
// prepare ends the run.
class CPlainRows
{
public:
  CPlainRows(sqlite3* db, const std::string& sql)
  {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK)
      abort();
    m_columns = sqlite3_column_count(m_statement);
  }
  ~CPlainRows() { sqlite3_finalize(m_statement); }
  CPlainRows(const CPlainRows&) = delete;
  CPlainRows& operator=(const CPlainRows&) = delete;

  bool Next() { return sqlite3_step(m_statement) == SQLITE_ROW; }
  int Columns() const { return m_columns; }
  // The column of the current row as text; `null` for NULL.
  const char* Text(int column, const char* null) const
  {
    const unsigned char* text = sqlite3_column_text(m_statement, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : null;
  }

private:
  sqlite3_stmt* m_statement = nullptr;
  int m_columns = 0;
};

inline std::vector<int> RowIdsAsText(sqlite3* db, const std::string& sql)
{
  CPlainRows rows(db, sql);
  std::vector<int> ids;
  std::vector<std::string> row;
  const int columns = rows.Columns();
  while (rows.Next())
  {
    row.clear();
    for (int c = 0; c < columns; ++c)
      row.emplace_back(rows.Text(c, ""));
    ids.push_back(std::atoi(row[0].c_str()));
  }
  return ids;
}

// The number of rows, every column of each taken as text.
inline long RowCountAsText(sqlite3* db, const std::string& sql)
{
  CPlainRows rows(db, sql);
  long count = 0;
  std::string text;
  const int columns = rows.Columns();
  while (rows.Next())
  {
    for (int c = 0; c < columns; ++c)
      text.assign(rows.Text(c, ""));
    ++count;
  }
  return count;
}

// Every row as one line, "<null>" for NULL, for comparing what two sides
// wrote.
inline std::string RowsAsLines(sqlite3* db, const std::string& sql)
{
  CPlainRows rows(db, sql);
  std::string text;
  const int columns = rows.Columns();
  while (rows.Next())
  {
    for (int c = 0; c < columns; ++c)
    {
      text += rows.Text(c, "<null>");
      text += '|';
    }
    text += '\n';
  }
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
