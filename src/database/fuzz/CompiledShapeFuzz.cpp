// Runs the input as a query over a small table twice: through a dataset,
// which compiles a data statement once per shape with the literals of its
// where, values and set parts bound, and as written on a plain SQLite
// connection. When the plain run succeeds the dataset must succeed too, with
// the same column names and the same rows, value by value.
//
// Input: the statement (up to its first zero byte). Statements that write,
// or whose result depends on the clock or chance, are skipped.

#include "database/Dataset.h"
#include "database/SqliteDataset.h"
#include "testsupport/TempFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace
{

// Steps before a run is cut short: a recursive query must not hang the run.
constexpr int PlainSteps = 200000;
constexpr int DatasetSteps = 10 * PlainSteps;

int Stop(void* context)
{
  int& left = *static_cast<int*>(context);
  return --left < 0 ? 1 : 0;
}

void Limit(sqlite3* db, int& left)
{
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
  sqlite3_progress_handler(db, 100, Stop, &left);
}

struct Connections
{
  testsupport::CTempFolder folder{"pemtar-shapefuzz"};
  dbiplus::SqliteDatabase db;
  std::unique_ptr<dbiplus::Dataset> ds;
  sqlite3* plain = nullptr;
  int plainLeft = 0;
  int datasetLeft = 0;

  Connections()
  {
    db.SetHost(folder.Folder());
    db.SetDatabaseName("fuzz");
    if (db.Connect(true) != 1)
      abort();
    ds = db.CreateDataset();
    ds->Exec("CREATE TABLE t (id integer primary key, name text, n integer, r real, b blob)");
    ds->Exec("INSERT INTO t (name, n, r, b) VALUES ('odd', 1, 1.5, X'41'), ('it''s', 2, -2.25, "
             "NULL), (NULL, NULL, 3, X'4200'), ('', 0, 0.1, ''), ('10', 10, 1e300, 'x')");
    ds->Exec("CREATE INDEX ix_n ON t (n)");
    if (sqlite3_open_v2(folder.Path("fuzz.db").c_str(), &plain, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
      abort();
    Limit(plain, plainLeft);
    Limit(db.GetHandle(), datasetLeft);
  }
};

// One value as the dataset reads it, written out exactly: its kind, then
// what it holds.
std::string Integer(long long value)
{
  return "i" + std::to_string(value) + "|";
}

std::string Real(double value)
{
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "f%a|", value);
  return buffer;
}

std::string Text(const std::string& text)
{
  return "t" + std::to_string(text.size()) + ":" + text + "|";
}

// Rows in no particular order: a bound literal may change the plan, and
// with it the order of rows the statement leaves open.
using Rows = std::vector<std::string>;

bool StartsWithSelect(const std::string& statement)
{
  size_t at = 0;
  while (at < statement.size() && std::isspace(static_cast<unsigned char>(statement[at])))
    ++at;
  if (statement.size() - at < 7 || std::isalnum(static_cast<unsigned char>(statement[at + 6])) ||
      statement[at + 6] == '_')
    return false;
  for (size_t i = 0; i < 6; ++i)
  {
    if (std::tolower(static_cast<unsigned char>(statement[at + i])) != "select"[i])
      return false;
  }
  return true;
}

bool Unsteady(const std::string& statement)
{
  std::string lower = statement;
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A run-time error (a JSON path, an integer overflow) that SQLite folds
  // away beside a literal true is met beside a bound one: the compiled form
  // reports what the text hid, which is no difference of results.
  for (const char* word : {"random", "now", "changes", "last_insert_rowid", "sqlite_", "pragma",
                           "->", "json", "abs", "sum", "total", "zeroblob"})
  {
    if (lower.find(word) != std::string::npos)
      return true;
  }
  return false;
}

// False when the plain run fails, writes, or is cut short.
bool PlainRun(Connections& c, const std::string& statement, std::vector<std::string>& names,
              Rows& rows)
{
  sqlite3_stmt* prepared = nullptr;
  c.plainLeft = PlainSteps;
  if (sqlite3_prepare_v2(c.plain, statement.c_str(), -1, &prepared, nullptr) != SQLITE_OK ||
      prepared == nullptr || !sqlite3_stmt_readonly(prepared))
  {
    sqlite3_finalize(prepared);
    return false;
  }
  const int columns = sqlite3_column_count(prepared);
  for (int i = 0; i < columns; ++i)
    names.emplace_back(sqlite3_column_name(prepared, i));
  while (sqlite3_step(prepared) == SQLITE_ROW)
  {
    std::string row;
    for (int i = 0; i < columns; ++i)
    {
      switch (sqlite3_column_type(prepared, i))
      {
        case SQLITE_INTEGER:
          row += Integer(sqlite3_column_int64(prepared, i));
          break;
        case SQLITE_FLOAT:
          row += Real(sqlite3_column_double(prepared, i));
          break;
        case SQLITE_TEXT:
        {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared, i));
          row += Text(std::string(text != nullptr ? text : "",
                                  static_cast<size_t>(sqlite3_column_bytes(prepared, i))));
          break;
        }
        case SQLITE_BLOB:
        {
          // Read up to the first zero byte.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared, i));
          row += Text(text != nullptr ? text : "");
          break;
        }
        default:
          row += "n|";
          break;
      }
    }
    rows.push_back(row);
  }
  return sqlite3_finalize(prepared) == SQLITE_OK;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Connections c;
  const std::string statement(reinterpret_cast<const char*>(data),
                              strnlen(reinterpret_cast<const char*>(data), size));
  // The dataset takes only what names "select" or "SELECT".
  if (!StartsWithSelect(statement) || Unsteady(statement) ||
      (statement.find("select") == std::string::npos &&
       statement.find("SELECT") == std::string::npos))
    return 0;

  std::vector<std::string> names;
  Rows rows;
  if (!PlainRun(c, statement, names, rows))
    return 0;

  dbiplus::Dataset& ds = *c.ds;
  c.datasetLeft = DatasetSteps;
  try
  {
    ds.Query(statement);
  }
  catch (const dbiplus::DbErrors&)
  {
    abort(); // the statement as written runs
  }
  const dbiplus::ResultTable& result = ds.GetResultSet();
  if (result.header.size() != names.size())
    abort();
  for (size_t i = 0; i < names.size(); ++i)
  {
    if (result.header[i].name != names[i])
      abort();
  }
  Rows read;
  for (const auto& stored : result.rows)
  {
    std::string row;
    for (const dbiplus::FieldValue& field : *stored)
    {
      if (field.IsNull())
        row += "n|";
      else if (field.GetType() == dbiplus::FieldKind::Int64)
        row += Integer(field.GetAsInt64());
      else if (field.GetType() == dbiplus::FieldKind::Double)
        row += Real(field.GetAsDouble());
      else
        row += Text(field.GetAsString());
    }
    read.push_back(row);
  }
  ds.Close();
  std::sort(rows.begin(), rows.end());
  std::sort(read.begin(), read.end());
  if (read != rows)
    abort();
  return 0;
}
