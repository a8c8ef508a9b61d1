#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CDbUrl;
struct CDbConnectionSettings;
struct SortRequest;

namespace dbiplus
{
class Database;
class Dataset;
class MysqlDatabase;
class SqlArgument;
} // namespace dbiplus

// The base of every library database: one connection and two datasets on
// it, named by base name plus schema version, created or upgraded once at
// start-up (Update), with a version table, transactions, statement helpers,
// batching and the SQL building of query filters. A derived class gives the
// names, versions and the statements of its tables.
//
// An object has no lock of its own: each user opens its own object or keeps
// it on one thread.
class CDatabase
{
public:
  // The pieces of a list query, each collected as text; BuildSQL appends
  // them to a base statement.
  class Filter
  {
  public:
    // The first column replaces the default "*".
    void AddField(const std::string& field);
    void AddJoin(const std::string& clause);
    // "(where) AND (condition)", or OR when `useAnd` is false.
    void AppendWhere(const std::string& condition, bool useAnd = true);
    void AddOrder(const std::string& order);
    void AddGroup(const std::string& group);

    std::string fields = "*";
    std::string join;
    std::string where;
    std::string order;
    std::string group;
    std::string limit;
  };

  CDatabase();
  virtual ~CDatabase();

  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // With the default connection.
  virtual bool Open();
  // Counts nested opens; the first needs the database manager's word that
  // this base name was updated in this run.
  bool Open(const CDbConnectionSettings& settings);
  void Close();

  // Start-up only (the database manager): opens the newest version, or
  // copies the newest older one to the current name and upgrades the copy,
  // or creates the database. True leaves it open. On a server the programs
  // sharing it take turns (a lock of the server's named after the
  // database), so that one makes what the others then open.
  bool Update(const CDbConnectionSettings& settings);
  // Why the last Update or Open failed, as the log said it; empty after
  // one that succeeded.
  const std::string& FailureReason() const { return m_failure; }

  int GetDBVersion();

  // printf-style with the engine's quoting ("%s" and "%q" escape a text,
  // "%Q" gives a quoted literal or NULL); empty without a connection.
  std::string PrepareSQL(const char* format, ...);
  // A text whose "%" and "_" match only themselves in a LIKE pattern that
  // ends in ESCAPE '!' ("!" works alike on both engines, the backslash does
  // not); still to be quoted by PrepareSQL.
  static std::string EscapeLike(const std::string& text);

  // Runs a statement that returns no rows (queued while a statement batch
  // is open). Errors are logged and give false.
  bool ExecuteQuery(const std::string& statement);
  // Runs a select statement as given; its rows stay in the main dataset.
  bool ResultQuery(const std::string& statement);
  // The first field of the first row as text; empty when there is none.
  std::string GetSingleValue(const std::string& statement, dbiplus::Dataset& dataset);
  std::string GetSingleValue(const std::string& statement);
  std::string GetSingleValue(const std::string& table, const std::string& column,
                             const std::string& where = std::string(),
                             const std::string& order = std::string());
  bool DeleteValues(const std::string& table, const Filter& filter);

  // Statement batch: every ExecuteQuery is only queued until the commit,
  // which runs them in one transaction; the first failure rolls all back.
  void StartStatementBatch();
  bool CommitStatementBatch();
  // Insert batch on the second dataset, run in one transaction at the commit.
  bool QueueInsert(const std::string& statement);
  bool CommitInsertQueries();

  // False when no transaction could be started: writes then commit one by one.
  bool BeginTransaction();
  virtual bool CommitTransaction();
  void RollbackTransaction();
  // Reads that follow share one read-only transaction where the engine
  // gains by it (see dbiplus::Database::StartReadTransaction); true when one
  // was started, which EndReadTransaction then ends.
  bool BeginReadTransaction();
  void EndReadTransaction();
  // The server undid the open transaction (a deadlock, a lock waited for
  // too long, the session lost): what follows is refused until it is
  // rolled back, and the work may be run again from its start. Still true
  // after the commit of such a transaction failed, until the next begin.
  bool TransactionLost() const;
  // How often a unit of work whose transaction was lost is run in all, and
  // the pause before the next attempt, which lets the other side finish.
  static constexpr int TransactionAttempts = 3;
  static void WaitBeforeAttempt(int attempt);
  // The first line of the engine's text of the last failure.
  std::string LastError() const;

  // SQLite only: vacuums once in 22 calls, or always when forced.
  bool Compress(bool force = true);
  // From another thread: ends the main dataset's running query.
  void Interrupt();

  virtual bool GetFilter(CDbUrl& dbUrl, Filter& filter, SortRequest& sorting);
  virtual bool BuildSQL(const std::string& basePath, const std::string& query, const Filter& filter,
                        std::string& sql, CDbUrl& dbUrl, SortRequest& sorting);
  virtual bool BuildSQL(const std::string& basePath, const std::string& query, const Filter& filter,
                        std::string& sql, CDbUrl& dbUrl);
  // Join, where, group, order and limit, in that order; always true.
  bool BuildSQL(const std::string& query, const Filter& filter, std::string& sql);

  // The oldest stored version the upgrade still takes, the current one, and
  // the base of the file or schema name.
  virtual int GetMinSchemaVersion() const { return 0; }
  virtual int GetSchemaVersion() const = 0;
  virtual const char* GetBaseDBName() const = 0;

protected:
  virtual void CreateTables() = 0;
  // Indexes, triggers and views.
  virtual void CreateAnalytics() = 0;
  // Upgrades the tables from a stored version; runs inside the upgrade's
  // transaction, after the indexes, views and triggers were dropped.
  virtual void UpdateTables(int fromVersion);
  // The unique indexes the find-or-add steps stand on, made where missing:
  // at creation and upgrade (from CreateAnalytics) and at each start of a
  // stored library of the current version.
  virtual void CreateKeyIndexes();
  // One such index, unless it is there or the stored rows hold one key
  // twice (a library with such rows from before keeps working as it did).
  // `columns` as CREATE INDEX takes them, `key` the same as GROUP BY takes
  // them. True when the index is there afterwards; raises as the dataset.
  bool CreateUniqueIndex(const std::string& table, const std::string& index,
                         const std::string& columns, const std::string& key);
  // The bound insert of a row with a unique key, run so that it adds
  // nothing where another connection stored the key since the caller
  // looked (dbiplus::Dataset::InsertUnlessStored): the id of the row added,
  // else of the stored one, asking `find` where the engine cannot tell it;
  // -1 for none. `added` tells whether this call added it. Raises as the
  // dataset does.
  // The first column of the first row of a select on the main dataset, its
  // '?' bound to the arguments, as an id; -1 without rows. The result is
  // closed. Raises as the dataset does.
  int FirstId(const std::string& select,
              std::initializer_list<dbiplus::SqlArgument> arguments = {});
  // FirstId of the look-up, else AddUnlessStored of the insert with the
  // look-up to find a row another connection stored.
  int FindOrAdd(const std::string& select,
                std::initializer_list<dbiplus::SqlArgument> selectArguments,
                const std::string& insert,
                std::initializer_list<dbiplus::SqlArgument> insertArguments,
                const std::string& idColumn);
  int AddUnlessStored(const std::string& insert,
                      std::initializer_list<dbiplus::SqlArgument> arguments,
                      const std::string& idColumn, const std::function<int()>& find, bool& added);

  // The type, host and name that the connection settings leave empty.
  void InitSettings(CDbConnectionSettings& settings);
  // True, with a log line, for MySQL settings that InitSettings found
  // incomplete.
  bool RefusesIncompleteMysql(const CDbConnectionSettings& settings);
  bool Connect(const std::string& name, const CDbConnectionSettings& settings, bool create);
  bool UpdateVersion(const std::string& name);
  void SetVersion();
  bool CreateDatabase();

  bool m_sqlite = true;
  std::unique_ptr<dbiplus::Database> m_connection;
  // Every statement operation runs on it.
  std::unique_ptr<dbiplus::Dataset> m_dataset;
  // Collects the batched inserts.
  std::unique_ptr<dbiplus::Dataset> m_insertDataset;

private:
  // The file or schema name of a version: base plus digits, none for 0.
  static std::string VersionedName(const std::string& base, int version);
  bool UpdateOnce(const CDbConnectionSettings& settings);
  // The search from the newest version down; `server`, a session of the
  // MySQL server holding the update's lock, tells which versions exist.
  bool UpdateVersions(const CDbConnectionSettings& settings, dbiplus::MysqlDatabase* server);
  enum class StoredVersion
  {
    Current,
    // An older version than its name says: a copy whose upgrade did not
    // finish.
    Older,
    // No version row: a creation that did not finish.
    Unfinished,
  };
  // What the open MySQL database of the current name holds.
  StoredVersion ReadStoredVersion();
  static void Configure(dbiplus::Database& connection, const CDbConnectionSettings& settings,
                        const std::string& name);
  // Logs the reason as an error and keeps it for FailureReason; false.
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Opens the database of that name and drops it; closed afterwards.
  bool DropDatabase(const std::string& name, const CDbConnectionSettings& settings);

  std::string m_failure;
  bool m_insertBatching = false;
  bool m_commitLost = false;
  unsigned m_openCount = 0;
  bool m_multiWrite = false;
  std::vector<std::string> m_queue;
};
