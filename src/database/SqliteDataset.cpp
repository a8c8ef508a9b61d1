#include "database/SqliteDataset.h"

#include "core/FileStamp.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "paths/PathUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <strings.h>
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

// Texts that AdaptIndexStatement changes; a statement holding one runs as
// before, through sqlite3_exec.
bool MayBeAdapted(const std::string& statement)
{
  return statement.find("CREATE UNIQUE INDEX") != std::string::npos ||
         statement.find("CREATE INDEX") != std::string::npos ||
         statement.find("DROP INDEX ") != std::string::npos;
}

bool IsSpace(char c)
{
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

bool IsWordStart(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsWordCharacter(char c)
{
  return IsWordStart(c) || IsDigit(c) || c == '$';
}

bool IsWord(const std::string& text, size_t at, size_t length, const char* word)
{
  if (std::strlen(word) != length)
    return false;
  for (size_t i = 0; i < length; ++i)
  {
    const char c = text[at + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[i])
      return false;
  }
  return true;
}

// Ends a statement's run: resets a compiled statement or finalizes any
// other, also when reading its rows raised, so that none keeps its read lock.
class StatementRun
{
public:
  StatementRun(sqlite3_stmt* statement, bool compiled)
      : m_statement(statement), m_compiled(compiled)
  {}
  ~StatementRun() { Finish(); }
  StatementRun(const StatementRun&) = delete;
  StatementRun& operator=(const StatementRun&) = delete;

  // The statement's result code, as sqlite3_finalize would give it.
  int Finish()
  {
    if (m_statement == nullptr)
      return m_result;
    m_result = m_compiled ? sqlite3_reset(m_statement) : sqlite3_finalize(m_statement);
    m_statement = nullptr;
    return m_result;
  }

private:
  sqlite3_stmt* m_statement;
  bool m_compiled;
  int m_result = SQLITE_OK;
};

// NULL reads as an empty text. A row's values are made as empty texts, so
// marking one NULL needs only its flag: library views hold many NULLs.
void SetNullText(FieldValue& value)
{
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

// One column of the current row into `value`, which reads as a fresh
// empty text; `keepText(value, text, length)` stores a text. The column's
// value is fetched once, not through a call for its type and each datum.
template<typename KeepText>
void ReadColumn(sqlite3_value* column, FieldValue& value, const KeepText& keepText)
{
  switch (sqlite3_value_type(column))
  {
    case SQLITE_INTEGER:
      value.SetAsInt64(sqlite3_value_int64(column));
      break;
    case SQLITE_FLOAT:
      value.SetAsDouble(sqlite3_value_double(column));
      break;
    case SQLITE_TEXT:
    {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(column));
      if (text != nullptr)
        keepText(value, text, static_cast<size_t>(sqlite3_value_bytes(column)));
      break;
    }
    case SQLITE_BLOB:
    {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(column));
      if (text != nullptr)
        keepText(value, text, std::strlen(text));
      break;
    }
    default:
      SetNullText(value);
      break;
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
      (*row)[static_cast<size_t>(i)].SetAsStoredString(table->texts, values[i],
                                                       std::strlen(values[i]));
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

// A connection that left nothing behind for the next owner: no open
// transaction, no statement in use, no temporary table.
bool LeftClean(sqlite3* handle)
{
  if (sqlite3_get_autocommit(handle) == 0)
    return false;
  for (sqlite3_stmt* statement = sqlite3_next_stmt(handle, nullptr); statement != nullptr;
       statement = sqlite3_next_stmt(handle, statement))
  {
    if (sqlite3_stmt_busy(statement) != 0)
      return false;
  }
  sqlite3_stmt* temporary = nullptr;
  if (sqlite3_prepare_v2(handle, "SELECT 1 FROM temp.sqlite_master", -1, &temporary, nullptr) !=
      SQLITE_OK)
  {
    sqlite3_finalize(temporary);
    return false;
  }
  const bool none = sqlite3_step(temporary) == SQLITE_DONE;
  sqlite3_finalize(temporary);
  return none;
}

// Connections their owners closed, kept open for the next owner of the same
// file: a new one reads the schema again and starts with an empty page
// cache, which code that opens its library for every listing would pay
// each time. One is taken again only while its path names the file it was
// opened on, unchanged since it was put away.
class IdleConnections
{
public:
  // Never destroyed: owners close their connections during exit too.
  static IdleConnections& Get()
  {
    static auto* idle = new IdleConnections();
    return *idle;
  }

  // The kept connection of the path, or null; any whose file changed is
  // closed. `opened` is the file it was opened on.
  sqlite3* Take(const std::string& path, SqliteDatabase::FileIdentity& opened,
                SqliteDatabase::CompiledStatements& statements)
  {
    CFileStamp now;
    const bool exists = CFileStamp::Read(path, now);
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_kept.begin(); it != m_kept.end();)
    {
      if (it->path != path)
      {
        ++it;
        continue;
      }
      if (exists && it->state == now)
      {
        sqlite3* handle = it->handle;
        opened = it->opened;
        statements = std::move(it->statements);
        m_kept.erase(it);
        return handle;
      }
      Close(*it);
      it = m_kept.erase(it);
    }
    return nullptr;
  }

  // Keeps a connection opened on `opened`, or closes it when it cannot be
  // handed on as it is.
  void Keep(const std::string& path, sqlite3* handle, const SqliteDatabase::FileIdentity& opened,
            SqliteDatabase::CompiledStatements&& statements)
  {
    Kept kept{path, handle, opened, CFileStamp(), std::move(statements)};
    if (!LeftClean(handle) || !CFileStamp::Read(path, kept.state) ||
        static_cast<uint64_t>(kept.state.device) != opened.device ||
        static_cast<uint64_t>(kept.state.inode) != opened.inode)
    {
      Close(kept);
      return;
    }
    // The busy handler points at the owner, which is going away.
    sqlite3_busy_handler(handle, nullptr, nullptr);
    std::lock_guard<std::mutex> lock(m_lock);
    m_kept.insert(m_kept.begin(), std::move(kept));
    if (m_kept.size() > MaxKept)
    {
      Close(m_kept.back());
      m_kept.pop_back();
    }
  }

  // Closes every kept connection of the path.
  void Forget(const std::string& path)
  {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_kept.begin(); it != m_kept.end();)
    {
      if (it->path == path)
      {
        Close(*it);
        it = m_kept.erase(it);
      }
      else
        ++it;
    }
  }

private:
  // Each keeps its page cache: a few files' worth.
  static constexpr size_t MaxKept = 4;

  struct Kept
  {
    std::string path;
    sqlite3* handle;
    SqliteDatabase::FileIdentity opened;
    CFileStamp state;
    SqliteDatabase::CompiledStatements statements;
  };

  // A connection with statements left open would not close.
  static void Close(Kept& kept)
  {
    for (auto& [shape, compiled] : kept.statements.byShape)
      sqlite3_finalize(compiled.statement);
    kept.statements.byShape.clear();
    kept.statements.use.clear();
    sqlite3_close(kept.handle);
    kept.handle = nullptr;
  }

  std::mutex m_lock;
  // Latest first.
  std::vector<Kept> m_kept;
};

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
  // Runs after every statement: the text is rebuilt in the storage it has.
  m_error.clear();
  m_error.append("[").append(m_database).append("] ").append(ResultText(resultCode));
  m_error.append("\nQuery: ").append(statement).append("\n");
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
  m_handle = IdleConnections::Get().Take(path, m_opened, m_statements);
  if (m_handle != nullptr)
  {
    sqlite3_busy_handler(m_handle, SqliteBusyHandler, this);
    m_openPath = path;
    m_active = true;
    return 1;
  }
  // No mutex of its own: a connection, like the statements it keeps, is used
  // by one thread at a time (only sqlite3_interrupt comes from another, and
  // takes none), and reading a listing would take it for every value.
  const int flags = SQLITE_OPEN_NOMUTEX |
                    (create ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READWRITE);
  if (sqlite3_open_v2(path.c_str(), &m_handle, flags, nullptr) != SQLITE_OK)
  {
    // A failed open still hands back a handle that holds memory.
    sqlite3_close(m_handle);
    m_handle = nullptr;
    return 0;
  }
  sqlite3_busy_handler(m_handle, SqliteBusyHandler, this);
  CFileStamp state;
  m_opened = CFileStamp::Read(path, state) ? FileIdentity{static_cast<uint64_t>(state.device),
                                                          static_cast<uint64_t>(state.inode)}
                                           : FileIdentity();
  m_openPath = path;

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
  CloseHandle(true);
}

void SqliteDatabase::CloseHandle(bool keep)
{
  if (!m_active && m_handle == nullptr)
    return;
  if (keep && m_handle != nullptr && m_opened.inode != 0)
  {
    // The next owner compiles its own; a kept connection with these left
    // open would never close.
    ForgetKeptStatements();
    IdleConnections::Get().Keep(m_openPath, m_handle, m_opened, std::move(m_statements));
    m_statements = CompiledStatements();
  }
  else
  {
    // A connection with statements left open would not close.
    ForgetCompiledStatements();
    sqlite3_close(m_handle);
  }
  m_handle = nullptr;
  m_active = false;
  m_inTransaction = false;
}

int SqliteDatabase::Drop()
{
  if (!m_active)
    throw DbErrors("Can't drop database: no active connection...");
  CloseHandle(false);
  // The file lies in the host folder, not in the process's working folder.
  const std::string path = FilePath(m_database);
  IdleConnections::Get().Forget(path);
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

bool SqliteDatabase::StartReadTransaction()
{
  if (!m_active || m_inTransaction || sqlite3_get_autocommit(m_handle) == 0)
    return false;
  return RunKept(m_begin, "begin") == SQLITE_OK;
}

void SqliteDatabase::EndReadTransaction()
{
  if (!m_active || m_inTransaction || sqlite3_get_autocommit(m_handle) != 0)
    return;
  if (RunKept(m_commit, "commit") != SQLITE_OK)
    sqlite3_exec(m_handle, "rollback", nullptr, nullptr, nullptr);
}

bool SqliteDatabase::TransactionStillOpen()
{
  return m_active && sqlite3_get_autocommit(m_handle) == 0;
}

int SqliteDatabase::RunKept(sqlite3_stmt*& kept, const char* statement)
{
  if (kept == nullptr)
  {
    const int prepared = sqlite3_prepare_v3(m_handle, statement, -1, SQLITE_PREPARE_PERSISTENT,
                                            &kept, nullptr);
    if (prepared != SQLITE_OK)
    {
      sqlite3_finalize(kept);
      kept = nullptr;
      return prepared;
    }
  }
  const int result = sqlite3_step(kept);
  sqlite3_reset(kept);
  return result == SQLITE_DONE ? SQLITE_OK : result;
}

std::string SqliteDatabase::PrepareV(const char* format, va_list args)
{
  std::string& quoted = m_format;
  quoted.clear();
  for (const char* p = format; *p != '\0';)
  {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr)
    {
      quoted += p;
      break;
    }
    quoted.append(p, percent);
    p = percent;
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

bool SqliteDatabase::SplitShape(const std::string& statement, std::string& shape,
                                std::string& texts, std::vector<BoundValue>& values)
{
  shape.clear();
  texts.clear();
  values.clear();
  // Unquoting only shortens: the bound texts keep their place.
  texts.reserve(statement.size());

  const size_t size = statement.size();
  size_t at = 0;
  while (at < size && IsSpace(statement[at]))
    ++at;
  size_t end = at;
  while (end < size && IsWordCharacter(statement[end]))
    ++end;
  const size_t length = end - at;
  const bool select = IsWord(statement, at, length, "select");
  if (!select && !IsWord(statement, at, length, "insert") &&
      !IsWord(statement, at, length, "update") && !IsWord(statement, at, length, "delete") &&
      !IsWord(statement, at, length, "replace"))
    return false;
  at = end;

  // The shape is the statement with each bound literal replaced by '?';
  // `copied` is where the text not yet in it starts.
  size_t copied = 0;
  const auto bind = [&](size_t from, size_t to) {
    shape.append(statement, copied, from - copied);
    shape += '?';
    copied = to;
  };

  // Only literals of the where, on, values and set parts are bound: those of
  // a select's columns name the columns (a subquery among them too), and an
  // integer of an order or group clause is a column number. A bracket starts
  // a level that begins in the state of the one around it and gives that
  // state back when it closes, so that a joined subquery binds its own values
  // (a library read joins several for one id) and leaves what follows alone.
  int depth = 0;
  bool binding = false;
  bool ordering = false;
  bool pastColumns = !select;
  std::vector<bool> outer;
  while (at < size)
  {
    const char c = statement[at];
    if (c == '\'')
    {
      const size_t offset = texts.size();
      size_t close = at + 1;
      while (true)
      {
        const size_t quote = statement.find('\'', close);
        if (quote == std::string::npos)
          return false;
        texts.append(statement, close, quote - close);
        if (quote + 1 < size && statement[quote + 1] == '\'')
        {
          texts += '\'';
          close = quote + 2;
          continue;
        }
        close = quote;
        break;
      }
      if (binding && !ordering)
      {
        values.push_back({true, offset, texts.size() - offset, 0});
        bind(at, close + 1);
      }
      else
      {
        texts.resize(offset);
      }
      at = close + 1;
      continue;
    }
    if (c == '"' || c == '`' || c == '[')
    {
      const char closing = c == '[' ? ']' : c;
      size_t close = at + 1;
      while (true)
      {
        close = statement.find(closing, close);
        if (close == std::string::npos)
          return false;
        if (closing != ']' && close + 1 < size && statement[close + 1] == closing)
        {
          close += 2;
          continue;
        }
        break;
      }
      at = close + 1;
      continue;
    }
    if ((c == '-' && at + 1 < size && statement[at + 1] == '-') ||
        (c == '/' && at + 1 < size && statement[at + 1] == '*') || c == '?' || c == ':' ||
        c == '@' || c == '$')
      return false;
    if (c == ';')
    {
      for (size_t rest = at + 1; rest < size; ++rest)
      {
        if (!IsSpace(statement[rest]) && statement[rest] != ';')
          return false;
      }
      break;
    }
    if (IsWordStart(c))
    {
      end = at;
      while (end < size && IsWordCharacter(statement[end]))
        ++end;
      // A blob literal stays as written.
      if (end - at == 1 && (c == 'x' || c == 'X') && end < size && statement[end] == '\'')
      {
        const size_t close = statement.find('\'', end + 1);
        if (close == std::string::npos)
          return false;
        at = close + 1;
        continue;
      }
      if (IsWord(statement, at, end - at, "order") || IsWord(statement, at, end - at, "group"))
        ordering = true;
      else if (depth == 0 && IsWord(statement, at, end - at, "from"))
        pastColumns = true;
      if ((depth == 0 || pastColumns) &&
          (IsWord(statement, at, end - at, "where") || IsWord(statement, at, end - at, "on") ||
           (depth == 0 &&
            (IsWord(statement, at, end - at, "values") || IsWord(statement, at, end - at, "set")))))
        binding = true;
      at = end;
      continue;
    }
    if (IsDigit(c) || (c == '.' && at + 1 < size && IsDigit(statement[at + 1])))
    {
      end = at;
      bool plain = true;
      while (end < size)
      {
        const char d = statement[end];
        if (IsDigit(d))
        {
          ++end;
          continue;
        }
        if (IsWordCharacter(d) || d == '.')
        {
          plain = false;
          ++end;
          continue;
        }
        // An exponent's sign.
        if ((d == '+' || d == '-') && (statement[end - 1] == 'e' || statement[end - 1] == 'E') &&
            !plain)
        {
          ++end;
          continue;
        }
        break;
      }
      // Up to 18 digits always fit a 64-bit integer.
      if (plain && end - at <= 18 && binding && !ordering)
      {
        values.push_back({false, 0, 0, std::strtoll(statement.c_str() + at, nullptr, 10)});
        bind(at, end);
      }
      at = end;
      continue;
    }
    if (c == '(')
    {
      outer.push_back(binding);
      ++depth;
    }
    else if (c == ')')
    {
      --depth;
      if (!outer.empty())
      {
        binding = outer.back();
        outer.pop_back();
      }
    }
    ++at;
  }
  shape.append(statement, copied, std::min(at, size) - copied);
  return true;
}

void SqliteDatabase::BindNext(SqlArguments arguments)
{
  m_texts.clear();
  m_values.clear();
  for (const SqlArgument& argument : arguments)
  {
    if (argument.Text() != nullptr)
    {
      m_values.push_back({true, m_texts.size(), argument.Text()->size(), 0});
      m_texts += *argument.Text();
    }
    else
      m_values.push_back({false, 0, 0, argument.Number()});
  }
  m_bindNext = true;
}

sqlite3_stmt* SqliteDatabase::CompiledStatement(const std::string& statement)
{
  const bool bound = m_bindNext;
  m_bindNext = false;
  if (bound)
  {
    sqlite3_stmt* compiled = m_handle != nullptr ? CompiledShape(statement) : nullptr;
    // A kept statement was checked against the count of its first use only.
    if (compiled == nullptr ||
        sqlite3_bind_parameter_count(compiled) != static_cast<int>(m_values.size()))
      throw DbErrors("statement does not take its arguments\nQuery: " + statement);
    return compiled;
  }
  if (m_handle == nullptr || !SplitShape(statement, m_shape, m_texts, m_values))
    return nullptr;
  return CompiledShape(m_shape);
}

sqlite3_stmt* SqliteDatabase::CompiledShape(const std::string& shape)
{
  sqlite3_stmt* compiled = nullptr;
  const auto found = m_statements.byShape.find(shape);
  if (found != m_statements.byShape.end())
  {
    compiled = found->second.statement;
    m_statements.use.splice(m_statements.use.begin(), m_statements.use, found->second.use);
  }
  else
  {
    const char* tail = nullptr;
    const int result = sqlite3_prepare_v3(m_handle, shape.c_str(), static_cast<int>(shape.size()),
                                          SQLITE_PREPARE_PERSISTENT, &compiled, &tail);
    bool whole = tail != nullptr;
    for (; whole && *tail != '\0'; ++tail)
      whole = IsSpace(*tail);
    if (result != SQLITE_OK || compiled == nullptr || !whole ||
        sqlite3_bind_parameter_count(compiled) != static_cast<int>(m_values.size()))
    {
      sqlite3_finalize(compiled);
      return nullptr;
    }
    if (m_statements.byShape.size() >= MaxCompiledStatements)
    {
      const auto oldest = m_statements.byShape.find(m_statements.use.back());
      sqlite3_finalize(oldest->second.statement);
      m_statements.byShape.erase(oldest);
      m_statements.use.pop_back();
    }
    m_statements.use.push_front(shape);
    m_statements.byShape.emplace(shape, Compiled{compiled, m_statements.use.begin()});
  }

  for (size_t i = 0; i < m_values.size(); ++i)
  {
    const BoundValue& value = m_values[i];
    const int index = static_cast<int>(i) + 1;
    if (value.text)
      sqlite3_bind_text(compiled, index, m_texts.data() + value.offset,
                        static_cast<int>(value.length), SQLITE_STATIC);
    else
      sqlite3_bind_int64(compiled, index, value.number);
  }
  return compiled;
}

void SqliteDatabase::ForgetKeptStatements()
{
  sqlite3_finalize(m_begin);
  sqlite3_finalize(m_commit);
  m_begin = nullptr;
  m_commit = nullptr;
}

void SqliteDatabase::ForgetCompiledStatements()
{
  ForgetKeptStatements();
  for (auto& [shape, compiled] : m_statements.byShape)
    sqlite3_finalize(compiled.statement);
  m_statements.byShape.clear();
  m_statements.use.clear();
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

void SqliteDataset::KeepErrorMessage(sqlite3* handle)
{
  FreeErrorMessage();
  m_errorMessage = sqlite3_mprintf("%s", sqlite3_errmsg(handle));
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
  FreeErrorMessage();
  sqlite3_stmt* compiled = MayBeAdapted(statement) ? nullptr
                                                   : Connection()->CompiledStatement(statement);
  if (compiled != nullptr)
  {
    // What sqlite3_exec's row callback would collect.
    StatementRun run(compiled, true);
    const int columns = sqlite3_column_count(compiled);
    for (int i = 0; i < columns; ++i)
    {
      ColumnInfo column;
      const char* name = sqlite3_column_name(compiled, i);
      column.name = name != nullptr ? name : "";
      m_execResult.header.push_back(std::move(column));
    }
    int result = SQLITE_OK;
    while ((result = sqlite3_step(compiled)) == SQLITE_ROW)
    {
      auto row = std::make_unique<Row>(static_cast<size_t>(columns));
      for (int i = 0; i < columns; ++i)
      {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(compiled, i));
        if (text == nullptr)
          SetNullText((*row)[static_cast<size_t>(i)]);
        else
          (*row)[static_cast<size_t>(i)].SetAsStoredString(m_execResult.texts, text,
                                                           std::strlen(text));
      }
      m_execResult.rows.push_back(std::move(row));
    }
    if (result == SQLITE_DONE)
      result = SQLITE_OK;
    if (result != SQLITE_OK)
      KeepErrorMessage(handle);
    run.Finish();
    if (m_database->SetError(result, statement) != SQLITE_OK)
      throw DbErrors(m_database->GetErrorMessage());
    return 0;
  }

  std::string adapted = statement;
  AdaptIndexStatement(adapted);

  FreeErrorMessage();
  const int result = sqlite3_exec(handle, adapted.c_str(), SqliteRowCallback, &m_execResult,
                                  &m_errorMessage);
  if (m_database->SetError(result, adapted) != SQLITE_OK)
    throw DbErrors(m_database->GetErrorMessage());
  return 0;
}

sqlite3_stmt* SqliteDataset::StartSelect(const std::string& statement, bool& compiled)
{
  sqlite3* handle = GetHandle();
  if (handle == nullptr)
    throw DbErrors("No Database Connection");
  if (statement.find("select") == std::string::npos &&
      statement.find("SELECT") == std::string::npos)
    throw DbErrors("MUST be select SQL!");

  Close();

  sqlite3_stmt* prepared = Connection()->CompiledStatement(statement);
  compiled = prepared != nullptr;
  if (!compiled)
  {
    const int result = sqlite3_prepare_v2(handle, statement.c_str(), -1, &prepared, nullptr);
    if (m_database->SetError(result, statement) != SQLITE_OK)
    {
      sqlite3_finalize(prepared);
      throw DbErrors(m_database->GetErrorMessage());
    }
  }

  const int columns = sqlite3_column_count(prepared);
  m_result.header.resize(static_cast<size_t>(columns));
  for (int i = 0; i < columns; ++i)
  {
    const char* name = sqlite3_column_name(prepared, i);
    m_result.header[static_cast<size_t>(i)].name = name != nullptr ? name : "";
  }
  return prepared;
}

bool SqliteDataset::Query(const std::string& statement)
{
  bool compiled = false;
  sqlite3_stmt* prepared = StartSelect(statement, compiled);
  StatementRun run(prepared, compiled);
  const int columns = sqlite3_column_count(prepared);
  const auto keepText = [this](FieldValue& value, const char* text, size_t length) {
    value.SetAsStoredString(m_result.texts, text, length);
  };

  while (sqlite3_step(prepared) == SQLITE_ROW)
  {
    auto row = std::make_unique<Row>(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
      ReadColumn(sqlite3_column_value(prepared, i), (*row)[static_cast<size_t>(i)], keepText);
    m_result.rows.push_back(std::move(row));
  }

  const int result = run.Finish();
  if (m_database->SetError(result, statement) != SQLITE_OK)
    throw DbErrors(m_database->GetErrorMessage());

  m_state = DatasetState::Select;
  m_active = true;
  First();
  return true;
}

size_t SqliteDataset::QueryEachRow(const std::string& statement, const RowReader& reader)
{
  bool compiled = false;
  sqlite3_stmt* prepared = StartSelect(statement, compiled);
  StatementRun run(prepared, compiled);
  // One row, its values reused: the texts stay in SQLite's buffers, which
  // hold until the next step.
  const int count = sqlite3_column_count(prepared);
  Row row(static_cast<size_t>(count));
  size_t handed = 0;
  try
  {
    while (sqlite3_step(prepared) == SQLITE_ROW)
    {
      // Each value is set once, as Query reads it; NULL is the empty text.
      // A reader may have changed the row it was handed: a column each.
      row.resize(static_cast<size_t>(count));
      FieldValue* value = row.data();
      for (int i = 0; i < count; ++i, ++value)
      {
        // The column's value is fetched once, then only what its type needs.
        sqlite3_value* column = sqlite3_column_value(prepared, i);
        switch (sqlite3_value_type(column))
        {
          case SQLITE_INTEGER:
            value->ReadInt64(sqlite3_value_int64(column));
            break;
          case SQLITE_TEXT:
          {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(column));
            value->ReadTextView(
                text, text != nullptr ? static_cast<size_t>(sqlite3_value_bytes(column)) : 0);
            break;
          }
          case SQLITE_FLOAT:
            value->ReadDouble(sqlite3_value_double(column));
            break;
          case SQLITE_BLOB:
          {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(column));
            value->ReadTextView(text, text != nullptr ? std::strlen(text) : 0);
            break;
          }
          default:
            value->ReadNull();
            break;
        }
      }
      reader(row);
      ++handed;
    }
  }
  catch (...)
  {
    run.Finish();
    Close();
    throw;
  }
  const int result = run.Finish();
  Close();
  if (m_database->SetError(result, statement) != SQLITE_OK)
    throw DbErrors(m_database->GetErrorMessage());
  return handed;
}

bool SqliteDataset::QueryBound(const std::string& statement, SqlArguments arguments)
{
  Connection()->BindNext(arguments);
  try
  {
    const bool result = Query(statement);
    Connection()->ForgetBinding();
    return result;
  }
  catch (...)
  {
    Connection()->ForgetBinding();
    throw;
  }
}

int SqliteDataset::ExecBound(const std::string& statement, SqlArguments arguments)
{
  // Those are run as text, where a '?' would be bound to NULL.
  if (MayBeAdapted(statement))
    throw DbErrors("an index statement takes no arguments\nQuery: " + statement);
  Connection()->BindNext(arguments);
  try
  {
    const int result = Exec(statement);
    Connection()->ForgetBinding();
    return result;
  }
  catch (...)
  {
    Connection()->ForgetBinding();
    throw;
  }
}

bool SqliteDataset::DropIndex(const std::string&, const std::string& index)
{
  if (m_database == nullptr)
    return false;
  return Exec(m_database->Prepare("DROP INDEX IF EXISTS %s", index.c_str())) == 0;
}

bool SqliteDataset::HasIndex(const std::string&, const std::string& index)
{
  QueryBound("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?", {index});
  const bool found = GetRowCount() > 0;
  Close();
  return found;
}

int64_t SqliteDataset::InsertUnlessStored(const std::string& statement, SqlArguments arguments,
                                          const std::string&, bool& added)
{
  static const std::string insert = "insert";
  if (statement.size() < insert.size() ||
      strncasecmp(statement.c_str(), insert.c_str(), insert.size()) != 0)
    throw DbErrors("not an insert statement\nQuery: " + statement);
  ExecBound("INSERT OR IGNORE" + statement.substr(insert.size()), arguments);
  sqlite3* handle = GetHandle();
  added = sqlite3_changes(handle) > 0;
  return added ? sqlite3_last_insert_rowid(handle) : -1;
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
