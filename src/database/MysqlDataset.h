#pragma once

// The dataset layer over a MySQL or MariaDB server, so that several
// installations share one library. One connection is one client session on
// one schema; statements are formatted by the connection's own formatter,
// which escapes texts for the session's character set and escaping mode.

#include "database/Dataset.h"

#include <chrono>
#include <optional>
#include <string>

struct st_mysql;
struct st_mysql_res;

namespace dbiplus
{

class StatementBuffer;
class StreamedRows;

class MysqlDatabase : public Database
{
public:
  MysqlDatabase();
  ~MysqlDatabase() override;

  std::unique_ptr<Dataset> CreateDataset() override;

  int GetConnectionState() override { return m_active ? 1 : 0; }
  int SetError(int resultCode, const std::string& statement) override;
  // Opens a fresh session (every call closes the last one first). Refuses
  // without a password: there is no built-in one. With a CA file or folder
  // the server's certificate must verify against it.
  int Connect(bool create) override;
  void Disconnect() override;
  int Create() override { return Connect(true); }
  int Drop() override;
  // Over the table "sys_seq".
  int nextid(const std::string& sequenceName) override;
  // A server-side copy of every base table into a new schema; a copy that
  // fails part way removes what it made.
  int CopyDatabase(const std::string& newName) override;
  int DropExtras() override;
  // The schema is there and holds tables: one without tables is new.
  bool Exists() override;
  // The server lists the schema of that name, with tables or none.
  bool SchemaExists(const std::string& name);
  // Whether the last Connect(true) made the schema: only then is a failed
  // creation this session's own to remove.
  bool CreatedSchema() const { return m_createdSchema; }
  // A session that chooses no schema, for work on the server as a whole
  // (locks, the list of schemas); 1 connected, 0 not.
  int ConnectToServer();
  // The server's lock of that name (GET_LOCK), held by this session until
  // ReleaseLock or its end, so that programs sharing the server take turns
  // at what it guards. Waits for it as long as another session holds it;
  // false when the session failed.
  bool GetLock(const std::string& name);
  void ReleaseLock(const std::string& name);
  // Raises when the session cannot leave auto commit: statements must not
  // run as if they were in a transaction; or when the transaction's lock
  // (SetTransactionLock) could not be had, which leaves it lost.
  void StartTransaction() override;
  // Raises when the server did not commit, a lost transaction among them
  // (rolled back here).
  void CommitTransaction() override;
  void RollbackTransaction() override;
  bool InTransaction() override { return m_inTransaction; }
  // A deadlock, a lock waited for too long or the session lost in a
  // transaction undoes it on the server (or leaves it incomplete): every
  // statement after is refused with that error until the rollback, so
  // that nothing of the rest commits alone; the caller may run its work
  // again from the start.
  bool TransactionLost() const override { return m_transactionLost; }
  // A statement every transaction runs first, before any read: a lock that
  // writers of one library take in turn, as SQLite's writers take the
  // file's. Empty: none.
  void SetTransactionLock(const std::string& statement) { m_transactionLock = statement; }
  // "%s" is escaped as "%q", "%I64" is "%ll", and RANDOM() of the format
  // becomes RAND(). Empty when the statement cannot be formatted.
  std::string PrepareV(const char* format, va_list args) override;

  // The formatter with this session's escaping; nothing when the text was
  // dropped (too big, no memory, or no session to escape for).
  std::optional<std::string> FormatStatement(const char* format, va_list args);
  void FormatInto(StatementBuffer& buffer, const char* format, va_list args);

  // Runs a statement, reconnecting up to five times while the server is
  // gone or the connection drops during it, and running it again up to
  // three times when a deadlock undid it; neither inside a transaction,
  // which such an error loses (TransactionLost). The server's error
  // number, 0 for success.
  int QueryWithReconnect(const std::string& statement);
  // QueryWithReconnect for a statement whose rows, if any, nobody reads.
  int RunStatement(const std::string& statement);

  st_mysql* GetHandle() const { return m_handle; }
  // Keeps the session's last error, number and text, for SetError; the
  // number, 0 when there was none.
  int NoteServerError();
  // Result code of the last statement run by nextid.
  int GetLastResult() const { return m_lastResult; }

  // How long a connect waits for the server to answer, so that a host that
  // does not answer cannot hold the caller.
  void SetConnectTimeout(std::chrono::seconds timeout) { m_connectTimeout = timeout; }
  static constexpr std::chrono::seconds DefaultConnectTimeout{10};

  // A reading of rows as the server sends them holds the session until its
  // last row: whatever asks the session anything first has it read the rest
  // into memory.
  void BeginStream(StreamedRows* rows) { m_stream = rows; }
  void EndStream(const StreamedRows* rows);

private:
  // Connect and ConnectToServer: with the schema chosen (made first when
  // `create`), or none.
  int OpenSession(bool create, bool chooseSchema);
  int ConnectOnce(bool create, bool chooseSchema);
  // Says once that the server cannot be reached, and once that it is back.
  void NoteReached(bool reached, const std::string& reason);
  void ConfigureSession();
  // mysql_real_query without reconnection; the result sets it leaves are
  // discarded. The error number, 0 for success.
  int RunOnce(const std::string& statement);
  void DiscardResults();
  // Frees the session of a streaming reading.
  void Settle();

  st_mysql* m_handle = nullptr;
  bool m_inTransaction = false;
  int m_lastResult = 0;
  // Set while a connect creates the schema, so that it tries only once.
  bool m_creating = false;
  bool m_createdSchema = false;
  bool m_serverSession = false;
  std::chrono::seconds m_connectTimeout = DefaultConnectTimeout;
  StreamedRows* m_stream = nullptr;
  int m_serverErrorCode = 0;
  std::string m_serverError;
  bool m_transactionLost = false;
  int m_lostCode = 0;
  std::string m_transactionLock;
};

class MysqlDataset : public Dataset
{
public:
  explicit MysqlDataset(MysqlDatabase* database);
  ~MysqlDataset() override;

  int64_t GetInsertId() override;
  int Exec(const std::string& statement) override;
  using Dataset::Exec;
  bool Query(const std::string& statement) override;
  // The rows as the server sends them, so that its sending and the
  // reader's work overlap: each text a view of the row's copy.
  size_t QueryEachRow(const std::string& statement, const RowReader& reader) override;
  bool DropIndex(const std::string& table, const std::string& index) override;
  bool HasIndex(const std::string& table, const std::string& index) override;
  int64_t InsertUnlessStored(const std::string& statement, SqlArguments arguments,
                             const std::string& idColumn, bool& added) override;

protected:
  int ExecuteStatement(const std::string& statement) override;

private:
  MysqlDatabase* Connection() const;
  // Raises without a session.
  MysqlDatabase& Session() const;
  // Checks and runs a select statement and names its columns in the closed
  // result: the stored rows (or, streaming, the rows still to be read), for
  // the caller to free.
  st_mysql_res* StartSelect(const std::string& statement, bool stream = false);
};

} // namespace dbiplus
