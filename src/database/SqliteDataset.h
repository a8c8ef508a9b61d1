#pragma once

// The dataset layer over SQLite 3: the engine of every local library
// database. One database is one file, host folder plus database name.

#include "database/Dataset.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dbiplus
{

class SqliteDatabase : public Database
{
public:
  SqliteDatabase();
  ~SqliteDatabase() override;

  std::unique_ptr<Dataset> CreateDataset() override;

  // A folder: always ends in a separator; a drive path gets backslashes,
  // any other forward slashes.
  void SetHost(const std::string& host) override;
  // Without one leading separator, with ".db" added unless the name ends in it.
  void SetDatabaseName(const std::string& name) override;
  int GetConnectionState() override { return m_active ? 1 : 0; }
  int SetError(int resultCode, const std::string& statement) override;
  int Connect(bool create) override;
  // The connection is kept for the next one made on the same file where it
  // left nothing behind (see IdleConnections).
  void Disconnect() override;
  int Create() override { return Connect(true); }
  int Drop() override;
  int nextid(const std::string& sequenceName) override;
  int CopyDatabase(const std::string& newName) override;
  int DropExtras() override;
  bool Exists() override;
  // "begin IMMEDIATE": takes the write lock at once. Raises when the lock
  // stays taken beyond the busy time-out.
  void StartTransaction() override;
  // Raises when the commit did not happen; the transaction then stays open
  // for the caller to roll back.
  void CommitTransaction() override;
  void RollbackTransaction() override;
  bool InTransaction() override { return m_inTransaction; }
  // "begin" (deferred): the first read takes the shared lock, the end
  // gives it back.
  bool StartReadTransaction() override;
  void EndReadTransaction() override;
  bool TransactionStillOpen() override;
  // "%s" is quoted as SQLite's "%q", "%I64" is "%ll".
  std::string PrepareV(const char* format, va_list args) override;

  sqlite3* GetHandle() const { return m_handle; }
  // Result code of the last statement run by Exists, nextid and DropExtras.
  int GetLastResult() const { return m_lastResult; }

  // How long a statement waits for a lock another connection holds before
  // it fails as busy.
  void SetBusyTimeout(std::chrono::milliseconds timeout) { m_busyTimeout = timeout; }
  std::chrono::milliseconds GetBusyTimeout() const { return m_busyTimeout; }

  static constexpr std::chrono::milliseconds DefaultBusyTimeout{10000};

  // A data statement (select, insert, update, delete, replace) compiled
  // once per shape: the literals of its where, values and set parts become
  // bound values, so statements that differ only in those share one
  // compiled statement. Null when the text has no such shape or does not
  // compile so; the caller then runs the text as written. The statement
  // is reset and must be reset again after use.
  sqlite3_stmt* CompiledStatement(const std::string& statement);
  // How many compiled statements the connection keeps.
  size_t CompiledStatementCount() const { return m_statements.byShape.size(); }
  // The next CompiledStatement takes its text as written, '?' and all, and
  // binds these values; one that does not compile so then raises instead
  // of running unbound.
  void BindNext(SqlArguments arguments);
  void ForgetBinding() { m_bindNext = false; }

  static constexpr size_t MaxCompiledStatements = 32;

  // The file a connection was opened on; inode 0 when it could not be told.
  struct FileIdentity
  {
    uint64_t device = 0;
    uint64_t inode = 0;
  };

private:
  struct Compiled
  {
    sqlite3_stmt* statement;
    std::list<std::string>::iterator use;
  };

public:
  // A connection's compiled statements, handed on with it: by shape, and
  // the shapes by last use, latest first.
  struct CompiledStatements
  {
    std::unordered_map<std::string, Compiled> byShape;
    std::list<std::string> use;
  };

private:
  struct BoundValue
  {
    bool text;
    size_t offset;
    size_t length;
    int64_t number;
  };

  // Splits a data statement into its shape and the values of its bound
  // literals (texts unquoted into `texts`, which is never reallocated once
  // the split starts). False for any other statement, and for one holding
  // parameters, comments or a second statement.
  static bool SplitShape(const std::string& statement, std::string& shape, std::string& texts,
                         std::vector<BoundValue>& values);
  void ForgetCompiledStatements();
  void ForgetKeptStatements();
  // Ends the connection; `keep` hands it to the next connection made on the
  // same file where it can be.
  void CloseHandle(bool keep);
  // The compiled statement of a shape, made once, with m_values bound.
  sqlite3_stmt* CompiledShape(const std::string& shape);

  // The path of a database file of this connection.
  std::string FilePath(const std::string& name) const;
  // sqlite3_exec of a statement; the code becomes the last result.
  int ExecInto(const std::string& statement, ResultTable* into);

  // Runs a statement without values, compiled on its first use and kept.
  int RunKept(sqlite3_stmt*& kept, const char* statement);

  sqlite3* m_handle = nullptr;
  std::string m_openPath;
  FileIdentity m_opened;
  // A scan opens a read transaction for each folder: those are not
  // compiled each time.
  sqlite3_stmt* m_begin = nullptr;
  sqlite3_stmt* m_commit = nullptr;
  bool m_inTransaction = false;
  int m_lastResult = 0;
  std::chrono::milliseconds m_busyTimeout = DefaultBusyTimeout;

  CompiledStatements m_statements;
  // Kept between statements so that their storage is reused.
  std::string m_shape;
  std::string m_texts;
  std::vector<BoundValue> m_values;
  std::string m_format;
  bool m_bindNext = false;
};

class SqliteDataset : public Dataset
{
public:
  explicit SqliteDataset(SqliteDatabase* database);
  ~SqliteDataset() override;

  int64_t GetInsertId() override;
  int Exec(const std::string& statement) override;
  using Dataset::Exec;
  bool Query(const std::string& statement) override;
  bool QueryBound(const std::string& statement, SqlArguments arguments) override;
  // The rows straight from SQLite: each text a view of SQLite's own copy.
  size_t QueryEachRow(const std::string& statement, const RowReader& reader) override;
  int ExecBound(const std::string& statement, SqlArguments arguments) override;
  bool DropIndex(const std::string& table, const std::string& index) override;
  bool HasIndex(const std::string& table, const std::string& index) override;
  int64_t InsertUnlessStored(const std::string& statement, SqlArguments arguments,
                             const std::string& idColumn, bool& added) override;
  void Interrupt() override;

  // The connection's handle; null without a connection.
  sqlite3* GetHandle() const;

protected:
  int ExecuteStatement(const std::string& statement) override;

private:
  SqliteDatabase* Connection() const;
  // Checks and compiles a select statement (kept or one-off, told by
  // `compiled`) and names its columns in the closed result.
  sqlite3_stmt* StartSelect(const std::string& statement, bool& compiled);
  void FreeErrorMessage();
  // Keeps SQLite's message of a failed statement, as sqlite3_exec would.
  void KeepErrorMessage(sqlite3* handle);

  // SQLite's message of the last failed statement.
  char* m_errorMessage = nullptr;
};

} // namespace dbiplus
