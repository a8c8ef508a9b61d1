#include "database/Database.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "database/Dataset.h"
#include "database/MysqlDataset.h"
#include "database/SqliteDataset.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/DbUrl.h"
#include "items/SortUtils.h"
#include "settings/AdvancedSettings.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <thread>

namespace
{

// Statements go into the log whole up to this size.
constexpr size_t MaxLoggedStatement = 8191;

std::string Logged(const std::string& statement)
{
  return statement.substr(0, MaxLoggedStatement);
}

} // namespace

// ---- Filter ----

void CDatabase::Filter::AddField(const std::string& field)
{
  if (field.empty())
    return;
  if (!fields.empty() && fields != "*")
    fields += ", " + field;
  else
    fields = field;
}

void CDatabase::Filter::AddJoin(const std::string& clause)
{
  if (clause.empty())
    return;
  if (!join.empty())
    join += " " + clause;
  else
    join = clause;
}

void CDatabase::Filter::AppendWhere(const std::string& condition, bool useAnd)
{
  if (condition.empty())
    return;
  if (!where.empty())
    where = "(" + where + ") " + (useAnd ? "AND" : "OR") + " (" + condition + ")";
  else
    where = condition;
}

void CDatabase::Filter::AddOrder(const std::string& orderBy)
{
  if (orderBy.empty())
    return;
  if (!order.empty())
    order += ", " + orderBy;
  else
    order = orderBy;
}

void CDatabase::Filter::AddGroup(const std::string& groupBy)
{
  if (groupBy.empty())
    return;
  if (!group.empty())
    group += ", " + groupBy;
  else
    group = groupBy;
}

// ---- Opening and closing ----

CDatabase::CDatabase() = default;

CDatabase::~CDatabase()
{
  Close();
  m_queue.clear();
  m_insertDataset.reset();
  m_dataset.reset();
  m_connection.reset();
}

std::string CDatabase::VersionedName(const std::string& base, int version)
{
  return version != 0 ? base + std::to_string(version) : base;
}

bool CDatabase::Open()
{
  return Open(CDbConnectionSettings());
}

bool CDatabase::Open(const CDbConnectionSettings& settings)
{
  if (m_openCount > 0)
  {
    ++m_openCount;
    return true;
  }
  m_failure.clear();
  CDatabaseManager& manager = CDatabaseManager::GetInstance();
  if (!manager.CanOpen(GetBaseDBName()))
  {
    m_failure = manager.FailureOf(GetBaseDBName());
    return false;
  }

  CDbConnectionSettings dbSettings = settings;
  InitSettings(dbSettings);
  if (RefusesIncompleteMysql(dbSettings))
    return false;
  return Connect(VersionedName(dbSettings.name, GetSchemaVersion()), dbSettings, false);
}

void CDatabase::Configure(dbiplus::Database& connection, const CDbConnectionSettings& settings,
                          const std::string& name)
{
  connection.SetHost(settings.host);
  if (!settings.port.empty())
    connection.SetPort(settings.port);
  if (!settings.user.empty())
    connection.SetLogin(settings.user);
  if (!settings.pass.empty())
    connection.SetPassword(settings.pass);
  connection.SetDatabaseName(name);
  connection.SetSslConfiguration(settings.key, settings.cert, settings.ca, settings.capath,
                                 settings.ciphers, settings.compression);
}

bool CDatabase::Fail(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  m_failure = TextUtils::FormatV(format, args);
  va_end(args);
  CLog::Log(LOGERROR, "%s", m_failure.c_str());
  return false;
}

void CDatabase::Interrupt()
{
  if (m_dataset != nullptr)
    m_dataset->Interrupt();
}

void CDatabase::Close()
{
  if (m_openCount > 1)
  {
    --m_openCount;
    return;
  }
  if (m_openCount == 0)
    return;

  m_openCount = 0;
  m_multiWrite = false;
  // Batches die with the connection they were collected for; kept, they
  // would be run (or dropped while reported done) on the next connection.
  m_queue.clear();
  m_insertBatching = false;
  if (!m_connection)
    return;
  if (m_dataset)
    m_dataset->Close();
  m_connection->Disconnect();
  m_insertDataset.reset();
  m_dataset.reset();
  m_connection.reset();
}

void CDatabase::InitSettings(CDbConnectionSettings& settings)
{
  m_sqlite = true;
  if (settings.type != "mysql")
  {
    settings.type = "sqlite3";
    if (settings.host.empty())
      settings.host = CSpecialPaths::TranslatePath(
          GetServices<DatabaseServices>()->getDatabaseFolder());
  }
  else if (!settings.host.empty() && !settings.user.empty() && !settings.pass.empty())
  {
    m_sqlite = false;
  }
  else
  {
    CLog::Log(LOGINFO, "Essential mysql database information is missing. Require at least host, "
                       "user and pass defined.");
  }
  if (settings.name.empty())
    settings.name = GetBaseDBName();
}

bool CDatabase::RefusesIncompleteMysql(const CDbConnectionSettings& settings)
{
  // No login is built in: without the settings' own there is nothing to
  // connect with.
  if (settings.type != "mysql" || !m_sqlite)
    return false;
  Fail("CDatabase: not connecting %s to MySQL: the database settings give no host, user or "
       "password",
       GetBaseDBName());
  return true;
}

bool CDatabase::Connect(const std::string& name, const CDbConnectionSettings& settings, bool create)
{
  std::unique_ptr<dbiplus::Database> connection;
  if (settings.type == "sqlite3")
  {
    connection = std::make_unique<dbiplus::SqliteDatabase>();
  }
  else if (settings.type == "mysql")
  {
    connection = std::make_unique<dbiplus::MysqlDatabase>();
  }
  else
  {
    CLog::Log(LOGERROR, "Unable to determine database type: %s", settings.type.c_str());
    return false;
  }

  // The datasets belong to the connection they were made on.
  m_insertDataset.reset();
  m_dataset.reset();
  m_connection = std::move(connection);
  Configure(*m_connection, settings, name);

  m_dataset = m_connection->CreateDataset();
  m_insertDataset = m_connection->CreateDataset();

  if (m_connection->Connect(create) != 1)
  {
    // Gone with it: a caller that did not look at the answer finds the
    // database not open, rather than statements that cannot be formatted.
    m_failure = m_connection->GetErrorMessage();
    m_insertDataset.reset();
    m_dataset.reset();
    m_connection.reset();
    return false;
  }

  try
  {
    if (create && !m_connection->Exists())
    {
      // A file that could not even be asked for its tables is damaged, not
      // new: it stays for the user instead of being made over or removed.
      if (settings.type == "sqlite3" &&
          static_cast<dbiplus::SqliteDatabase&>(*m_connection).GetLastResult() != 0)
      {
        CLog::Log(LOGERROR, "CDatabase::Connect: %s is not a readable database; it is kept",
                  name.c_str());
        m_openCount = 1;
        Close();
        return false;
      }
      // The page size applies only outside a transaction; the stored cache
      // size is written by CreateDatabase (see there). The tables are made
      // under the sync mode the connection keeps (below): SQLite's own
      // default waits for the disk once more in the creation's commit.
      if (m_sqlite)
      {
        m_dataset->Exec("PRAGMA page_size=4096\n");
        m_dataset->Exec("PRAGMA synchronous='NORMAL'\n");
      }
      if (!CreateDatabase())
      {
        // Left behind, the half-made file would pass for a database of the
        // current version. On a server only the session that made the
        // schema removes it: one made by another program, or by hand, is
        // not this one's to drop.
        if (m_sqlite || static_cast<dbiplus::MysqlDatabase&>(*m_connection).CreatedSchema())
          m_connection->Drop();
        m_openCount = 1;
        Close();
        return false;
      }
    }
    // No count_changes pragma: off is SQLite's default and nothing turns it
    // on, and setting it expires every statement the connection keeps, so
    // each open of a kept connection would compile them all again.
    if (m_sqlite)
    {
      m_dataset->Exec("PRAGMA cache_size=4096\n");
      m_dataset->Exec("PRAGMA synchronous='NORMAL'\n");
    }
  }
  catch (const dbiplus::DbErrors& error)
  {
    CLog::Log(LOGERROR, "%s failed with '%s'", "CDatabase::Connect", error.GetMsg().c_str());
    m_failure = error.GetMsg();
    m_openCount = 1;
    Close();
    return false;
  }

  // Writers of a library on a server take turns, as SQLite's take the
  // file's write lock: the row lock comes before a transaction's first
  // read, so that what it looks up includes every row another program
  // committed, and no two programs find nothing and add the same item.
  if (!m_sqlite)
    static_cast<dbiplus::MysqlDatabase&>(*m_connection)
        .SetTransactionLock("SELECT idVersion FROM version FOR UPDATE");

  m_openCount = 1;
  return true;
}

// ---- Versions ----

bool CDatabase::Update(const CDbConnectionSettings& settings)
{
  m_failure.clear();
  // Whatever the layer raises ends this database's update, not the start-up.
  try
  {
    return UpdateOnce(settings);
  }
  catch (const dbiplus::DbErrors& error)
  {
    Fail("%s failed with '%s'", "CDatabase::Update", error.GetMsg().c_str());
  }
  catch (...)
  {
    Fail("%s failed", "CDatabase::Update");
  }
  Close();
  return false;
}

bool CDatabase::UpdateOnce(const CDbConnectionSettings& settings)
{
  CDbConnectionSettings dbSettings = settings;
  InitSettings(dbSettings);
  if (RefusesIncompleteMysql(dbSettings))
    return false;
  if (m_sqlite)
    return UpdateVersions(dbSettings, nullptr);

  // Programs that share a server and start together would each find the
  // library missing, or half made by another, and make it over the other's:
  // making, copying and upgrading it is one program's act at a time. The
  // others wait for the lock, then open what the first one made.
  dbiplus::MysqlDatabase server;
  // The session chooses no schema; the name says what it is for (a host
  // woken on access logs it).
  Configure(server, dbSettings, dbSettings.name);
  if (server.ConnectToServer() != 1)
    return Fail("CDatabase::Update: the server of %s cannot be reached: %s",
                dbSettings.name.c_str(), server.GetErrorMessage().c_str());
  // The server takes lock names of up to 64 characters.
  const std::string lock = dbSettings.name.substr(0, 64);
  if (!server.GetLock(lock))
    return Fail("CDatabase::Update: the server did not lock %s for its update: %s",
                dbSettings.name.c_str(), server.GetErrorMessage().c_str());
  const bool updated = UpdateVersions(dbSettings, &server);
  server.ReleaseLock(lock);
  return updated;
}

bool CDatabase::UpdateVersions(const CDbConnectionSettings& dbSettings,
                               dbiplus::MysqlDatabase* server)
{
  int version = GetSchemaVersion();
  const std::string latest = VersionedName(dbSettings.name, version);
  // An upgrade failed in this run: creating a new database would hide the
  // user's data behind an empty one.
  bool upgradeFailed = false;
  // The current name holds a database that could not be taken: never copy
  // an older one over it.
  bool latestTaken = false;
  // MySQL: the current name holds a copy whose upgrade did not finish.
  // Schema statements commit at once there, so the copy may be part
  // migrated under its old version; it is made again from its source.
  bool unfinishedCopy = false;

  while (true)
  {
    if (version < GetMinSchemaVersion())
    {
      if (upgradeFailed)
        return Fail("CDatabase::Update: no version of %s could be brought to version %i",
                    dbSettings.name.c_str(), GetSchemaVersion());
      if (unfinishedCopy)
        return Fail("CDatabase::Update: %s holds an unfinished upgrade and no older version is "
                    "left to copy again; it is kept",
                    latest.c_str());
      if (Connect(latest, dbSettings, true))
        return true;
      const std::string reason = m_failure;
      Close();
      return Fail("Unable to create new database %s: %s", latest.c_str(), reason.c_str());
    }

    const std::string candidate = VersionedName(dbSettings.name, version);
    // A version the server does not hold is no failure: most are absent.
    if (server != nullptr && !server->SchemaExists(candidate))
    {
      --version;
      continue;
    }
    if (!Connect(candidate, dbSettings, false))
    {
      --version;
      continue;
    }
    // An empty file holds no version; it is made into a database at the end.
    if (!m_connection->Exists())
    {
      Close();
      --version;
      continue;
    }

    if (!m_sqlite && version == GetSchemaVersion())
    {
      const StoredVersion stored = ReadStoredVersion();
      if (stored == StoredVersion::Unfinished)
      {
        // Its rows were never used: the version row is the creation's last.
        CLog::Log(LOGWARNING,
                  "CDatabase::Update: %s holds a creation that did not finish; it is made again",
                  latest.c_str());
        Close();
        if (!DropDatabase(latest, dbSettings))
          return Fail("CDatabase::Update: %s holds a creation that did not finish and could not "
                      "be removed",
                      latest.c_str());
        --version;
        continue;
      }
      if (stored == StoredVersion::Older)
      {
        CLog::Log(LOGWARNING,
                  "CDatabase::Update: %s holds an upgrade that did not finish; it is made again "
                  "from the older version",
                  latest.c_str());
        unfinishedCopy = true;
        Close();
        --version;
        continue;
      }
    }

    bool copied = false;
    if (version < GetSchemaVersion())
    {
      if (latestTaken)
      {
        Close();
        return Fail("CDatabase::Update: %s is kept; not copying version %i over it", latest.c_str(),
                    version);
      }
      if (unfinishedCopy)
      {
        Close();
        if (!DropDatabase(latest, dbSettings) || !Connect(candidate, dbSettings, false))
          return Fail("CDatabase::Update: %s could not be made again from %s", latest.c_str(),
                      candidate.c_str());
        unfinishedCopy = false;
      }
      CLog::Log(LOGNOTICE, "Old database found - updating from version %i to %i", version,
                GetSchemaVersion());
      bool copiedOk = true;
      try
      {
        m_connection->CopyDatabase(latest);
      }
      catch (...)
      {
        copiedOk = false;
      }
      Close();
      if (!copiedOk)
        return Fail("Unable to copy old database %s to new version %s", candidate.c_str(),
                    latest.c_str());
      if (!Connect(latest, dbSettings, false))
        return Fail("Unable to open freshly copied database %s", latest.c_str());
      copied = true;
    }

    bool updated = false;
    try
    {
      updated = UpdateVersion(latest);
    }
    catch (const dbiplus::DbErrors& error)
    {
      Fail("%s failed with '%s'", "CDatabase::UpdateVersion", error.GetMsg().c_str());
    }
    if (updated)
      return true;

    upgradeFailed = true;
    if (copied)
    {
      // The copy still holds the old version under the current name; the
      // older file it came from is untouched and is found again next time.
      CLog::Log(LOGERROR, "CDatabase::Update: removing %s, which could not be upgraded",
                latest.c_str());
      try
      {
        m_connection->Drop();
      }
      catch (const dbiplus::DbErrors&)
      {
        // Logged by the raise.
      }
    }
    else
    {
      latestTaken = true;
    }
    Close();
    --version;
  }
}

CDatabase::StoredVersion CDatabase::ReadStoredVersion()
{
  try
  {
    m_dataset->Query("SELECT idVersion FROM version\n");
    const bool none = m_dataset->GetRowCount() == 0;
    const int version = none ? 0 : m_dataset->FieldValueByName("idVersion").GetAsInt();
    m_dataset->Close();
    // The creation writes the row last; only a copy holds an older version
    // under the current name, as a database made under it starts at the
    // current one.
    if (none)
      return StoredVersion::Unfinished;
    return version < GetSchemaVersion() ? StoredVersion::Older : StoredVersion::Current;
  }
  catch (const dbiplus::DbErrors&)
  {
    // Without a version table it is no database of ours: left alone.
  }
  return StoredVersion::Current;
}

bool CDatabase::DropDatabase(const std::string& name, const CDbConnectionSettings& settings)
{
  CLog::Log(LOGNOTICE, "CDatabase::Update: removing %s", name.c_str());
  bool dropped = false;
  if (Connect(name, settings, false))
  {
    try
    {
      m_connection->Drop();
      dropped = true;
    }
    catch (const dbiplus::DbErrors&)
    {
      // Logged by the raise.
    }
  }
  Close();
  if (!dropped)
    CLog::Log(LOGERROR, "CDatabase::Update: %s could not be removed", name.c_str());
  return dropped;
}

int CDatabase::GetDBVersion()
{
  if (!m_dataset)
    return 0;
  m_dataset->Query("SELECT idVersion FROM version\n");
  if (m_dataset->GetRowCount() > 0)
    return m_dataset->FieldValueByName("idVersion").GetAsInt();
  return 0;
}

bool CDatabase::UpdateVersion(const std::string& name)
{
  const int version = GetDBVersion();
  if (version < GetMinSchemaVersion())
  {
    CLog::Log(LOGERROR, "Can't update database %s from version %i - it's too old", name.c_str(),
              version);
    return false;
  }
  if (version > GetSchemaVersion())
  {
    CLog::Log(LOGERROR,
              "Can't open the database %s as it is a NEWER version than what we were expecting?",
              name.c_str());
    return false;
  }
  if (version == GetSchemaVersion())
  {
    CLog::Log(LOGNOTICE, "Running database version %s", name.c_str());
    // A library stored before its keys were unique gets them now.
    try
    {
      CreateKeyIndexes();
    }
    catch (...)
    {
      CLog::Log(LOGERROR, "%s - the unique keys of %s could not be made",
                "CDatabase::UpdateVersion", name.c_str());
    }
    return true;
  }

  CLog::Log(LOGNOTICE, "Attempting to update the database %s from version %i to %i", name.c_str(),
            version, GetSchemaVersion());
  BeginTransaction();
  try
  {
    m_connection->DropExtras();
    UpdateTables(version);
    CreateAnalytics();
    SetVersion();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Exception updating database %s from version %i to %i", name.c_str(),
              version, GetSchemaVersion());
    CLog::Log(LOGERROR, "Error updating database %s from version %i to %i", name.c_str(), version,
              GetSchemaVersion());
    RollbackTransaction();
    return false;
  }
  // An upgrade that did not reach the file has not happened.
  if (!CommitTransaction())
  {
    CLog::Log(LOGERROR, "Error updating database %s from version %i to %i", name.c_str(), version,
              GetSchemaVersion());
    RollbackTransaction();
    return false;
  }
  CLog::Log(LOGINFO, "Update to version %i successful", GetSchemaVersion());
  return true;
}

void CDatabase::SetVersion()
{
  m_dataset->Exec(PrepareSQL("UPDATE version SET idVersion=%i\n", GetSchemaVersion()));
}

bool CDatabase::CreateDatabase()
{
  BeginTransaction();
  try
  {
    // On a new file this writes the header: inside the tables' transaction
    // the creation commits, and waits for the disk, once rather than twice.
    if (m_sqlite)
      m_dataset->Exec("PRAGMA default_cache_size=4096\n");
    CLog::Log(LOGINFO, "creating version table");
    m_dataset->Exec("CREATE TABLE version (idVersion integer, iCompressCount integer)\n");
    CreateTables();
    CreateAnalytics();
    // Last: on a server each table commits as it is made, and a version
    // table without its row marks a creation that did not finish.
    m_dataset->Exec(PrepareSQL("INSERT INTO version (idVersion,iCompressCount) values(%i,0)\n",
                               GetSchemaVersion()));
  }
  catch (const dbiplus::DbErrors& error)
  {
    Fail("%s unable to create database: %s", "CDatabase::CreateDatabase", error.GetMsg().c_str());
    RollbackTransaction();
    return false;
  }
  catch (...)
  {
    Fail("%s unable to create database:%i", "CDatabase::CreateDatabase", errno);
    RollbackTransaction();
    return false;
  }
  if (!CommitTransaction())
  {
    m_failure = LastError();
    RollbackTransaction();
    return false;
  }
  return true;
}

void CDatabase::UpdateTables(int) {}

void CDatabase::CreateKeyIndexes() {}

bool CDatabase::CreateUniqueIndex(const std::string& table, const std::string& index,
                                  const std::string& columns, const std::string& key)
{
  if (m_dataset->HasIndex(table, index))
    return true;
  // Rows stored twice before keep working as they did: merging them is not
  // this step's to decide.
  m_dataset->Query("SELECT 1 FROM " + table + " GROUP BY " + key + " HAVING COUNT(*) > 1 LIMIT 1");
  const bool duplicates = m_dataset->GetRowCount() > 0;
  m_dataset->Close();
  if (duplicates)
  {
    CLog::Log(LOGWARNING, "%s - %s holds rows of one key (%s) more than once; it stays without %s",
              "CDatabase::CreateUniqueIndex", table.c_str(), key.c_str(), index.c_str());
    return false;
  }
  m_dataset->Exec("CREATE UNIQUE INDEX " + index + " ON " + table + " (" + columns + ")");
  return true;
}

int CDatabase::AddUnlessStored(const std::string& insert,
                               std::initializer_list<dbiplus::SqlArgument> arguments,
                               const std::string& idColumn, const std::function<int()>& find,
                               bool& added)
{
  const int64_t id = m_dataset->InsertUnlessStored(insert, arguments, idColumn, added);
  if (id >= 0)
    return static_cast<int>(id);
  return find();
}

int CDatabase::FirstId(const std::string& select,
                       std::initializer_list<dbiplus::SqlArgument> arguments)
{
  // A statement without arguments runs as text, which SQLite compiles by
  // its shape, as the callers' patterns are.
  if (arguments.size() == 0)
    m_dataset->Query(select);
  else
    m_dataset->QueryBound(select, arguments);
  const int id = m_dataset->GetRowCount() > 0 ? m_dataset->FieldValueByIndex(0).GetAsInt() : -1;
  m_dataset->Close();
  return id;
}

int CDatabase::FindOrAdd(const std::string& select,
                         std::initializer_list<dbiplus::SqlArgument> selectArguments,
                         const std::string& insert,
                         std::initializer_list<dbiplus::SqlArgument> insertArguments,
                         const std::string& idColumn)
{
  const int id = FirstId(select, selectArguments);
  if (id >= 0)
    return id;
  bool added = false;
  return AddUnlessStored(
      insert, insertArguments, idColumn, [&] { return FirstId(select, selectArguments); }, added);
}

bool CDatabase::TransactionLost() const
{
  return m_commitLost || (m_connection && m_connection->TransactionLost());
}

void CDatabase::WaitBeforeAttempt(int attempt)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
}

std::string CDatabase::LastError() const
{
  if (!m_connection)
    return std::string();
  const std::string text = m_connection->GetErrorMessage();
  return text.substr(0, text.find('\n'));
}

// ---- Statements ----

std::string CDatabase::EscapeLike(const std::string& text)
{
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text)
  {
    if (c == '!' || c == '%' || c == '_')
      escaped += '!';
    escaped += c;
  }
  return escaped;
}

std::string CDatabase::PrepareSQL(const char* format, ...)
{
  if (!m_connection)
    return std::string();
  va_list args;
  va_start(args, format);
  std::string statement = m_connection->PrepareV(format, args);
  va_end(args);
  return statement;
}

bool CDatabase::ExecuteQuery(const std::string& statement)
{
  if (m_multiWrite)
  {
    m_queue.push_back(statement);
    return true;
  }
  if (!m_connection || !m_dataset)
    return false;
  try
  {
    m_dataset->Exec(statement);
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s - failed to execute query '%s'", "CDatabase::ExecuteQuery",
              Logged(statement).c_str());
  }
  return false;
}

bool CDatabase::ResultQuery(const std::string& statement)
{
  if (!m_connection || !m_dataset)
    return false;
  // Run as given: the statement is formatted already, and a '%' in a title
  // or a path must not be read as a conversion.
  try
  {
    return m_dataset->Query(statement);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s - failed to execute query '%s'", "CDatabase::ResultQuery",
              Logged(statement).c_str());
  }
  return false;
}

std::string CDatabase::GetSingleValue(const std::string& statement, dbiplus::Dataset& dataset)
{
  if (!m_connection)
    return std::string();
  try
  {
    std::string value;
    if (dataset.Query(statement) && dataset.GetRowCount() > 0)
      value = dataset.GetFieldValueByIndex(0).GetAsString();
    dataset.Close();
    return value;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s - failed on query '%s'", "CDatabase::GetSingleValue",
              Logged(statement).c_str());
  }
  return std::string();
}

std::string CDatabase::GetSingleValue(const std::string& statement)
{
  if (!m_dataset)
    return std::string();
  return GetSingleValue(statement, *m_dataset);
}

std::string CDatabase::GetSingleValue(const std::string& table, const std::string& column,
                                      const std::string& where, const std::string& order)
{
  std::string statement = PrepareSQL("SELECT %s FROM %s", column.c_str(), table.c_str());
  if (!where.empty())
    statement += " WHERE " + where;
  if (!order.empty())
    statement += " ORDER BY " + order;
  statement += " LIMIT 1";
  return GetSingleValue(statement);
}

bool CDatabase::DeleteValues(const std::string& table, const Filter& filter)
{
  std::string statement = PrepareSQL("DELETE FROM %s ", table.c_str());
  BuildSQL(statement, filter, statement);
  return ExecuteQuery(statement);
}

// ---- Batching ----

void CDatabase::StartStatementBatch()
{
  m_multiWrite = true;
}

bool CDatabase::CommitStatementBatch()
{
  m_multiWrite = false;
  const std::vector<std::string> statements = std::move(m_queue);
  m_queue.clear();

  BeginTransaction();
  // Without its transaction the batch could stop half done.
  if (m_connection && !m_connection->InTransaction())
  {
    CLog::Log(LOGERROR, "CDatabase::CommitStatementBatch: no transaction; %zu statements not run",
              statements.size());
    return false;
  }
  for (const std::string& statement : statements)
  {
    if (!ExecuteQuery(statement))
    {
      RollbackTransaction();
      return false;
    }
  }
  if (!CommitTransaction())
  {
    RollbackTransaction();
    return false;
  }
  return true;
}

bool CDatabase::QueueInsert(const std::string& statement)
{
  if (statement.empty())
    return true;
  if (!m_insertBatching)
  {
    if (!m_connection || !m_insertDataset)
      return false;
    m_insertBatching = true;
    m_insertDataset->Insert();
  }
  m_insertDataset->AddInsertSql(statement);
  return true;
}

bool CDatabase::CommitInsertQueries()
{
  if (!m_insertBatching)
    return true;
  m_insertBatching = false;
  try
  {
    m_insertDataset->Post();
    m_insertDataset->ClearInsertSql();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s - failed to execute queries", "CDatabase::CommitInsertQueries");
  }
  // The batch was rolled back; its statements must not come again with the
  // next one.
  m_insertDataset->ClearInsertSql();
  return false;
}

// ---- Transactions ----

bool CDatabase::BeginTransaction()
{
  m_commitLost = false;
  try
  {
    if (!m_connection)
      return false;
    m_connection->StartTransaction();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "database:begintransaction failed");
  }
  return false;
}

bool CDatabase::CommitTransaction()
{
  try
  {
    m_commitLost = m_connection && m_connection->TransactionLost();
    if (m_connection)
      m_connection->CommitTransaction();
    return true;
  }
  catch (const dbiplus::DbErrors&)
  {
    // Logged where it was raised, with the database and the engine's reason.
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "database:committransaction failed");
  }
  return false;
}

void CDatabase::RollbackTransaction()
{
  try
  {
    if (m_connection)
      m_connection->RollbackTransaction();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "database:rollbacktransaction failed");
  }
}

bool CDatabase::BeginReadTransaction()
{
  return m_connection != nullptr && m_connection->StartReadTransaction();
}

void CDatabase::EndReadTransaction()
{
  if (m_connection != nullptr)
    m_connection->EndReadTransaction();
}

// ---- Maintenance ----

bool CDatabase::Compress(bool force)
{
  if (!m_sqlite)
    return true;
  if (!m_connection || !m_dataset)
    return false;
  try
  {
    if (!force)
    {
      m_dataset->Query("select iCompressCount from version");
      if (m_dataset->GetRowCount() > 0)
      {
        const int count = m_dataset->FieldValueByIndex(0).GetAsInt();
        m_dataset->Close();
        const int next = count > 20 ? 0 : count + 1;
        m_dataset->Exec(PrepareSQL("update version set iCompressCount=%i\n", next));
        if (next != 0)
          return true;
      }
    }
    m_dataset->Exec("vacuum\n");
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s - Compressing the database failed", "CDatabase::Compress");
  }
  return false;
}

// ---- SQL building ----

bool CDatabase::GetFilter(CDbUrl&, Filter&, SortRequest&)
{
  return true;
}

bool CDatabase::BuildSQL(const std::string& basePath, const std::string& query,
                         const Filter& filter, std::string& sql, CDbUrl& dbUrl,
                         SortRequest& sorting)
{
  dbUrl.Reset();
  if (!dbUrl.FromString(basePath))
    return false;
  Filter extended = filter;
  if (!GetFilter(dbUrl, extended, sorting))
    return false;
  return BuildSQL(query, extended, sql);
}

bool CDatabase::BuildSQL(const std::string& basePath, const std::string& query,
                         const Filter& filter, std::string& sql, CDbUrl& dbUrl)
{
  SortRequest sorting;
  return BuildSQL(basePath, query, filter, sql, dbUrl, sorting);
}

bool CDatabase::BuildSQL(const std::string& query, const Filter& filter, std::string& sql)
{
  std::string statement = query;
  if (!filter.join.empty())
    statement += filter.join;
  if (!filter.where.empty())
    statement += " WHERE " + filter.where;
  if (!filter.group.empty())
    statement += " GROUP BY " + filter.group;
  if (!filter.order.empty())
    statement += " ORDER BY " + filter.order;
  if (!filter.limit.empty())
    statement += " LIMIT " + filter.limit;
  sql = std::move(statement);
  return true;
}
