#pragma once

// The dataset layer over SQLite 3: the engine of every local library
// database. One database is one file, host folder plus database name.

#include "database/Dataset.h"

#include <chrono>
#include <string>

struct sqlite3;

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

private:
  // The path of a database file of this connection.
  std::string FilePath(const std::string& name) const;
  // sqlite3_exec of a statement; the code becomes the last result.
  int ExecInto(const std::string& statement, ResultTable* into);

  sqlite3* m_handle = nullptr;
  bool m_inTransaction = false;
  int m_lastResult = 0;
  std::chrono::milliseconds m_busyTimeout = DefaultBusyTimeout;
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
  bool DropIndex(const std::string& table, const std::string& index) override;
  void Interrupt() override;

  // The connection's handle; null without a connection.
  sqlite3* GetHandle() const;

protected:
  int ExecuteStatement(const std::string& statement) override;

private:
  SqliteDatabase* Connection() const;
  void FreeErrorMessage();

  // SQLite's message of the last failed statement.
  char* m_errorMessage = nullptr;
};

} // namespace dbiplus
