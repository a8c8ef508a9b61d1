#include "database/SqliteDataset.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "paths/PathUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sqlite3.h>

namespace dbiplus
{
namespace
{

constexpr std::chrono::milliseconds BusyStep{100};

// What a sqlite3_mprintf result holds, as a string; the buffer is freed.
std::string TakeSqliteText(char* text)
{
  if (text == nullptr)
    return std::string();
  std::string result(text);
  sqlite3_free(text);
  return result;
}

bool IsDrivePath(const std::string& path)
{
  return path.size() > 1 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// The database-name rule: one leading separator off, ".db" on unless the
// first ".db" ends the name.
std::string NormaliseName(const std::string& name)
{
  std::string result = name;
  if (!result.empty() && (result[0] == '/' || result[0] == '\\'))
    result.erase(0, 1);
  const size_t extension = result.find(".db");
  if (extension == std::string::npos || extension + 3 != result.size())
    result += ".db";
  return result;
}

// Index statements written for MySQL: column prefix lengths such as
// "name(255)" inside the column list, and "DROP INDEX x ON t".
void AdaptIndexStatement(std::string& statement)
{
  if ((statement.find("CREATE UNIQUE INDEX") != std::string::npos ||
       statement.find("CREATE INDEX") != std::string::npos))
  {
    size_t pos = statement.find('(');
    if (pos != std::string::npos)
    {
      ++pos;
      while ((pos = statement.find('(', pos)) != std::string::npos)
      {
        const size_t close = statement.find(')', pos);
        if (close == std::string::npos)
          break;
        statement.erase(pos, close - pos + 1);
      }
    }
  }

  const size_t drop = statement.find("DROP INDEX ");
  if (drop != std::string::npos)
  {
    const size_t on = statement.find(" ON ", drop);
    if (on != std::string::npos)
      statement.erase(on);
  }
}

void SetNullText(FieldValue& value)
{
  value.SetAsString(std::string());
  value.SetNull(true);
}

const char* ResultText(int code)
{
  switch (code)
  {
    case 0:
      return "Successful result";
    case 1:
      return "SQL error or missing database";
    case 2:
      return "An internal logic error in SQLite";
    case 3:
      return "Access permission denied";
    case 4:
      return "Callback routine requested an abort";
    case 5:
      return "The database file is locked";
    case 6:
      return "A table in the database is locked";
    case 7:
      return "A malloc() failed";
    case 8:
      return "Attempt to write a readonly database";
    case 9:
      return "Operation terminated by sqlite_interrupt()";
    case 10:
      return "Some kind of disk I/O error occurred";
    case 11:
      return "The database disk image is malformed";
    case 12:
      return "(Internal Only) Table or record not found";
    case 13:
      return "Insertion failed because database is full";
    case 14:
      return "Unable to open the database file";
    case 15:
      return "Database lock protocol error";
    case 16:
      return "(Internal Only) Database table is empty";
    case 17:
      return "The database schema changed";
    case 18:
      return "Too much data for one row of a table";
    case 19:
      return "Abort due to constraint violation";
    case 20:
      return "Data type mismatch";
    default:
      return "Undefined SQLite error";
  }
}

} // namespace

// Collects what sqlite3_exec reports into a result table, every value as
// text. With empty result callbacks on, an empty result still names its
// columns.
int SqliteRowCallback(void* context, int columns, char** values, char** names)
{
  auto* table = static_cast<ResultTable*>(context);
  if (table->header.empty())
  {
    for (int i = 0; i < columns; ++i)
    {
      ColumnInfo column;
      column.name = names[i] != nullptr ? names[i] : "";
      table->header.push_back(std::move(column));
    }
  }
  if (values == nullptr)
    return 0;

  auto row = std::make_unique<Row>(static_cast<size_t>(columns));
  for (int i = 0; i < columns; ++i)
  {
    if (values[i] == nullptr)
      SetNullText((*row)[static_cast<size_t>(i)]);
    else
      (*row)[static_cast<size_t>(i)].SetAsString(values[i], std::strlen(values[i]));
  }
  table->rows.push_back(std::move(row));
  return 0;
}

// Waits for a lock another connection holds, in steps, up to the
// connection's busy time-out; then the statement fails as busy. Waiting
// without end would hang two connections that wait on each other.
int SqliteBusyHandler(void* context, int calls)
{
  const auto* database = static_cast<const SqliteDatabase*>(context);
  const std::chrono::milliseconds waited = BusyStep * calls;
  const std::chrono::milliseconds limit = database->GetBusyTimeout();
  if (waited >= limit)
  {
    CLog::Log(LOGERROR, "dbiplus::SqliteBusyHandler: %s stayed locked for %lld ms, giving up",
              database->GetDatabaseName().c_str(), static_cast<long long>(waited.count()));
    return 0;
  }
  std::this_thread::sleep_for(std::min(BusyStep, limit - waited));
  return 1;
}

// ---- SqliteDatabase ----

SqliteDatabase::SqliteDatabase()
{
  m_error = "Unknown database error";
  m_host = "localhost";
  m_database = "sqlite.db";
  m_login = "root";
}

SqliteDatabase::~SqliteDatabase()
{
  Disconnect();
}

std::unique_ptr<Dataset> SqliteDatabase::CreateDataset()
{
  return std::make_unique<SqliteDataset>(this);
}

void SqliteDatabase::SetHost(const std::string& host)
{
  m_host = host;
  if (m_host.empty() || (m_host.back() != '/' && m_host.back() != '\\'))
    m_host += '/';
  if (IsDrivePath(m_host))
    TextUtils::Replace(m_host, '/', '\\');
  else
    TextUtils::Replace(m_host, '\\', '/');
}

void SqliteDatabase::SetDatabaseName(const std::string& name)
{
  m_database = NormaliseName(name);
}

int SqliteDatabase::SetError(int resultCode, const std::string& statement)
{
  m_error = "[" + m_database + "] " + ResultText(resultCode) + "\nQuery: " + statement + "\n";
  return resultCode;
}

std::string SqliteDatabase::FilePath(const std::string& name) const
{
  return PathUtils::AddFileToFolder(m_host, name);
}

int SqliteDatabase::ExecInto(const std::string& statement, ResultTable* into)
{
  char* message = nullptr;
  m_lastResult = sqlite3_exec(m_handle, statement.c_str(),
                              into != nullptr ? SqliteRowCallback : nullptr, into, &message);
  sqlite3_free(message);
  return m_lastResult;
}

int SqliteDatabase::Connect(bool create)
{
  if (m_host.empty() || m_database.empty())
    return 0;

  const std::string path = FilePath(m_database);
  Disconnect();

  // A new profile has no database folder until something is stored in it.
  if (create)
  {
    std::error_code error;
    if (std::filesystem::create_directories(m_host, error))
      std::filesystem::permissions(m_host, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
  }
  const int flags = create ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READWRITE;
  if (sqlite3_open_v2(path.c_str(), &m_handle, flags, nullptr) != SQLITE_OK)
  {
    // A failed open still hands back a handle that holds memory.
    sqlite3_close(m_handle);
    m_handle = nullptr;
    return 0;
  }
  sqlite3_busy_handler(m_handle, SqliteBusyHandler, this);

  static const std::string emptyCallbacks = "PRAGMA empty_result_callbacks=ON";
  char* message = nullptr;
  const int result = sqlite3_exec(m_handle, emptyCallbacks.c_str(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (SetError(result, emptyCallbacks) != SQLITE_OK)
  {
    const DbErrors logged(GetErrorMessage());
    sqlite3_close(m_handle);
    m_handle = nullptr;
    return 0;
  }

  m_active = true;
  return 1;
}

void SqliteDatabase::Disconnect()
{
  if (!m_active && m_handle == nullptr)
    return;
  sqlite3_close(m_handle);
  m_handle = nullptr;
  m_active = false;
  m_inTransaction = false;
}

int SqliteDatabase::Drop()
{
  if (!m_active)
    throw DbErrors("Can't drop database: no active connection...");
  Disconnect();
  // The file lies in the host folder, not in the process's working folder.
  const std::string path = FilePath(m_database);
  if (std::remove(path.c_str()) != 0)
  {
    const int error = errno;
    throw DbErrors("Can't drop database: can't unlink the file %s,\nError: %s", m_database.c_str(),
                   std::strerror(error));
  }
  return 0;
}

int SqliteDatabase::nextid(const std::string& sequenceName)
{
  if (!m_active)
    return -1;

  ResultTable found;
  const std::string select = TakeSqliteText(
      sqlite3_mprintf("select nextid from %s where seq_name = '%q'", m_sequenceTable.c_str(),
                      sequenceName.c_str()));
  if (ExecInto(select, &found) != SQLITE_OK)
    return -1;

  if (!found.rows.empty() && found.rows[0] && !found.rows[0]->empty())
  {
    const int id = (*found.rows[0])[0].GetAsInt() + 1;
    const std::string update = TakeSqliteText(
        sqlite3_mprintf("update %s set nextid=%d where seq_name = '%q'", m_sequenceTable.c_str(),
                        id, sequenceName.c_str()));
    return ExecInto(update, nullptr) == SQLITE_OK ? id : -1;
  }

  const std::string insert = TakeSqliteText(
      sqlite3_mprintf("insert into %s (nextid,seq_name) values (%d,'%q')", m_sequenceTable.c_str(),
                      1, sequenceName.c_str()));
  return ExecInto(insert, nullptr) == SQLITE_OK ? 1 : -1;
}

int SqliteDatabase::CopyDatabase(const std::string& newName)
{
  if (!m_active)
    throw DbErrors("Can't copy database: no active connection...");

  CLog::Log(LOGDEBUG, "Copying from %s to %s at %s", m_database.c_str(), newName.c_str(),
            m_host.c_str());

  const std::string destinationPath = m_host + NormaliseName(newName);
  sqlite3* destination = nullptr;
  int result = sqlite3_open(destinationPath.c_str(), &destination);
  if (result == SQLITE_OK)
  {
    if (sqlite3_backup* backup = sqlite3_backup_init(destination, "main", m_handle, "main"))
    {
      sqlite3_backup_step(backup, -1);
      sqlite3_backup_finish(backup);
    }
    result = sqlite3_errcode(destination);
  }
  sqlite3_close(destination);

  if (result != SQLITE_OK)
    throw DbErrors("Can't copy database. (%d)", result);
  return 0;
}

int SqliteDatabase::DropExtras()
{
  if (!m_active)
    throw DbErrors("Can't drop extras database: no active connection...");

  struct Group
  {
    const char* log;
    const char* select;
    const char* drop;
  };
  // The indexes SQLite made for UNIQUE and PRIMARY KEY constraints have no
  // statement of their own and cannot be dropped; they go with their table.
  static const Group groups[] = {
      {"Cleaning indexes from database %s at %s",
       "SELECT name FROM sqlite_master WHERE type == 'index' AND sql IS NOT NULL",
       "DROP INDEX '%q'"},
      {"Cleaning views from database %s at %s",
       "SELECT name FROM sqlite_master WHERE type == 'view'", "DROP VIEW '%q'"},
      {"Cleaning triggers from database %s at %s",
       "SELECT name FROM sqlite_master WHERE type == 'trigger'", "DROP TRIGGER '%q'"},
  };

  for (const Group& group : groups)
  {
    CLog::Log(LOGDEBUG, group.log, m_database.c_str(), m_host.c_str());
    ResultTable names;
    if (ExecInto(group.select, &names) != SQLITE_OK)
      return -1;
    for (const auto& row : names.rows)
    {
      if (!row || row->empty())
        continue;
      const std::string drop = TakeSqliteText(
          sqlite3_mprintf(group.drop, (*row)[0].GetAsString().c_str()));
      if (ExecInto(drop, nullptr) != SQLITE_OK)
        return -1;
    }
  }
  return 0;
}

bool SqliteDatabase::Exists()
{
  if (!m_active)
    return false;
  ResultTable objects;
  return ExecInto("SELECT * FROM sqlite_master", &objects) == SQLITE_OK && !objects.rows.empty();
}

void SqliteDatabase::StartTransaction()
{
  if (!m_active)
    return;
  static const std::string begin = "begin IMMEDIATE";
  const int result = sqlite3_exec(m_handle, begin.c_str(), nullptr, nullptr, nullptr);
  // Other failures (a transaction already open) leave the caller's
  // transaction in charge, as before; a lock that stayed taken means no
  // transaction, and statements must not run as if they were in one.
  if ((result & 0xff) == SQLITE_BUSY)
  {
    SetError(result, begin);
    throw DbErrors(GetErrorMessage());
  }
  m_inTransaction = true;
}

void SqliteDatabase::CommitTransaction()
{
  if (!m_active)
    return;
  static const std::string commit = "commit";
  const int result = sqlite3_exec(m_handle, commit.c_str(), nullptr, nullptr, nullptr);
  m_inTransaction = sqlite3_get_autocommit(m_handle) == 0;
  // A commit that failed on a full disk or a write error is rolled back by
  // SQLite itself: the rows are lost all the same, and the caller must know.
  if (result != SQLITE_OK)
  {
    SetError(result, commit);
    throw DbErrors(GetErrorMessage());
  }
}

void SqliteDatabase::RollbackTransaction()
{
  if (!m_active)
    return;
  sqlite3_exec(m_handle, "rollback", nullptr, nullptr, nullptr);
  m_inTransaction = false;
}

std::string SqliteDatabase::PrepareV(const char* format, va_list args)
{
  std::string quoted;
  for (const char* p = format; *p != '\0';)
  {
    if (std::strncmp(p, "%s", 2) == 0)
    {
      quoted += "%q";
      p += 2;
    }
    else if (std::strncmp(p, "%I64", 4) == 0)
    {
      quoted += "%ll";
      p += 4;
    }
    else
    {
      quoted += *p++;
    }
  }
  return TakeSqliteText(sqlite3_vmprintf(quoted.c_str(), args));
}

// ---- SqliteDataset ----

SqliteDataset::SqliteDataset(SqliteDatabase* database) : Dataset(database) {}

SqliteDataset::~SqliteDataset()
{
  FreeErrorMessage();
}

SqliteDatabase* SqliteDataset::Connection() const
{
  return static_cast<SqliteDatabase*>(m_database);
}

sqlite3* SqliteDataset::GetHandle() const
{
  return m_database != nullptr ? Connection()->GetHandle() : nullptr;
}

void SqliteDataset::FreeErrorMessage()
{
  sqlite3_free(m_errorMessage);
  m_errorMessage = nullptr;
}

int64_t SqliteDataset::GetInsertId()
{
  sqlite3* handle = GetHandle();
  if (handle == nullptr)
    throw DbErrors("No Database Connection");
  return sqlite3_last_insert_rowid(handle);
}

int SqliteDataset::Exec(const std::string& statement)
{
  sqlite3* handle = GetHandle();
  if (handle == nullptr)
    throw DbErrors("No Database Connection");

  m_execResult.Clear();
  std::string adapted = statement;
  AdaptIndexStatement(adapted);

  FreeErrorMessage();
  const int result = sqlite3_exec(handle, adapted.c_str(), SqliteRowCallback, &m_execResult,
                                  &m_errorMessage);
  if (m_database->SetError(result, adapted) != SQLITE_OK)
    throw DbErrors(m_database->GetErrorMessage());
  return 0;
}

bool SqliteDataset::Query(const std::string& statement)
{
  sqlite3* handle = GetHandle();
  if (handle == nullptr)
    throw DbErrors("No Database Connection");
  if (statement.find("select") == std::string::npos &&
      statement.find("SELECT") == std::string::npos)
    throw DbErrors("MUST be select SQL!");

  Close();

  sqlite3_stmt* prepared = nullptr;
  int result = sqlite3_prepare_v2(handle, statement.c_str(), -1, &prepared, nullptr);
  if (m_database->SetError(result, statement) != SQLITE_OK)
  {
    sqlite3_finalize(prepared);
    throw DbErrors(m_database->GetErrorMessage());
  }

  const int columns = sqlite3_column_count(prepared);
  m_result.header.resize(static_cast<size_t>(columns));
  for (int i = 0; i < columns; ++i)
  {
    const char* name = sqlite3_column_name(prepared, i);
    m_result.header[static_cast<size_t>(i)].name = name != nullptr ? name : "";
  }

  while (sqlite3_step(prepared) == SQLITE_ROW)
  {
    auto row = std::make_unique<Row>(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
    {
      FieldValue& value = (*row)[static_cast<size_t>(i)];
      switch (sqlite3_column_type(prepared, i))
      {
        case SQLITE_INTEGER:
          value.SetAsInt64(sqlite3_column_int64(prepared, i));
          break;
        case SQLITE_FLOAT:
          value.SetAsDouble(sqlite3_column_double(prepared, i));
          break;
        case SQLITE_TEXT:
        {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared, i));
          value.SetAsString(text, static_cast<size_t>(sqlite3_column_bytes(prepared, i)));
          break;
        }
        case SQLITE_BLOB:
        {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared, i));
          value.SetAsString(text != nullptr ? text : "");
          break;
        }
        default:
          SetNullText(value);
          break;
      }
    }
    m_result.rows.push_back(std::move(row));
  }

  result = sqlite3_finalize(prepared);
  if (m_database->SetError(result, statement) != SQLITE_OK)
    throw DbErrors(m_database->GetErrorMessage());

  m_state = DatasetState::Select;
  m_active = true;
  First();
  return true;
}

bool SqliteDataset::DropIndex(const std::string&, const std::string& index)
{
  if (m_database == nullptr)
    return false;
  return Exec(m_database->Prepare("DROP INDEX IF EXISTS %s", index.c_str())) == 0;
}

void SqliteDataset::Interrupt()
{
  if (sqlite3* handle = GetHandle())
    sqlite3_interrupt(handle);
}

int SqliteDataset::ExecuteStatement(const std::string& statement)
{
  sqlite3* handle = GetHandle();
  if (handle == nullptr)
    throw DbErrors("No Database Connection");
  FreeErrorMessage();
  return sqlite3_exec(handle, statement.c_str(), nullptr, nullptr, &m_errorMessage);
}

} // namespace dbiplus
