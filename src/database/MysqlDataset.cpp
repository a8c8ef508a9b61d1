#include "database/MysqlDataset.h"

#include "core/CriticalSection.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/DatabaseServices.h"
#include "database/StatementBuffer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

namespace dbiplus
{
namespace
{

constexpr int Reconnections = 5;
// A statement outside a transaction that a deadlock undid is run again this
// many times.
constexpr int LockRetries = 3;
constexpr const char* SequenceTable = "sys_seq";
constexpr const char* Utf8Schema = " CHARACTER SET utf8 COLLATE utf8_general_ci";

struct ResultDeleter
{
  void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using Result = std::unique_ptr<MYSQL_RES, ResultDeleter>;

const char* Optional(const std::string& text)
{
  return text.empty() ? nullptr : text.c_str();
}

size_t FindNoCase(const std::string& text, const std::string& part, size_t from = 0)
{
  if (part.size() > text.size())
    return std::string::npos;
  for (size_t at = from; at + part.size() <= text.size(); ++at)
  {
    if (strncasecmp(text.c_str() + at, part.c_str(), part.size()) == 0)
      return at;
  }
  return std::string::npos;
}

// The client could not reach the server, or lost it: an outage, not a
// fault of the statement or the library.
bool Unreachable(unsigned code)
{
  switch (code)
  {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_UNKNOWN_HOST:
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case ER_SERVER_SHUTDOWN:
      return true;
    default:
      return false;
  }
}

const char* ErrorText(int code)
{
  switch (code)
  {
    case 0:
      return "Successful result";
    case ER_NO_SUCH_TABLE:
      return "The table does not exist";
    case CR_UNKNOWN_ERROR:
      return "An unknown error occurred";
    case CR_SERVER_GONE_ERROR:
      return "The MySQL server has gone away";
    case CR_SERVER_LOST:
      return "The connection to the server was lost during this query";
    case CR_COMMANDS_OUT_OF_SYNC:
      return "Commands were executed in an improper order";
    default:
      return nullptr;
  }
}

void SetInteger(FieldValue& value, int64_t number)
{
  if (number >= INT32_MIN && number <= INT32_MAX)
    value.SetAsInt(static_cast<int32_t>(number));
  else
    value.SetAsInt64(number);
}

double ParseDouble(const char* text, size_t length)
{
  double number = 0.0;
  std::from_chars(text, text + length, number);
  return number;
}

// A decimal keeps its fraction: read as an integer it would lose it.
void SetDecimal(FieldValue& value, const char* text, size_t length)
{
  const char* end = text + length;
  const char* point = std::find(text, end, '.');
  const bool fraction = std::find_if(point, end, [](char c) { return c != '.' && c != '0'; }) !=
                        end;
  if (fraction)
    value.SetAsDouble(ParseDouble(text, length));
  else
    SetInteger(value, std::strtoll(text, nullptr, 10));
}

// One field into `value`, which reads as a fresh empty text;
// `keepText(value, text, length)` stores a text.
template<typename KeepText>
void ReadField(const MYSQL_FIELD& field, const char* text, unsigned long length,
               const KeepText& keepText, FieldValue& value)
{
  switch (field.type)
  {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
      // An unsigned INT goes beyond 32 bits.
      SetInteger(value, text != nullptr ? ParseInteger(text, length) : 0);
      break;
    case MYSQL_TYPE_LONGLONG:
      value.SetAsInt64(text != nullptr ? ParseInteger(text, length) : 0);
      break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      if (text != nullptr)
        SetDecimal(value, text, length);
      else
        value.SetAsInt(0);
      break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      value.SetAsDouble(text != nullptr ? ParseDouble(text, length) : 0.0);
      break;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
      // TEXT columns arrive as blobs: the whole value, zero bytes included.
      // A NULL stays the fresh empty text, as most columns of a listing are.
      if (text != nullptr)
        keepText(value, text, length);
      break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_YEAR:
      if (text != nullptr)
        keepText(value, text, length);
      else
        value.SetNull(true);
      break;
    default:
      CLog::Log(LOGDEBUG, "MYSQL: Unknown field type: %u", static_cast<unsigned>(field.type));
      value.SetAsTextView(nullptr, 0);
      value.SetNull(true);
      break;
  }
}

} // namespace

// The rows of a streaming select. Each row is copied out of the client's
// packet before the reader sees it: the packet is overwritten by whatever
// the session reads next, which may be a statement the reader runs.
class StreamedRows
{
public:
  StreamedRows(MysqlDatabase& session, MYSQL_RES* result)
      : m_session(session), m_result(result), m_fields(mysql_fetch_fields(result)),
        m_columns(mysql_num_fields(result))
  {
    session.BeginStream(this);
  }
  // An unfinished result is read to its end as it is freed, so that the
  // session is left ready.
  ~StreamedRows()
  {
    m_session.EndStream(this);
    mysql_free_result(m_result);
  }
  StreamedRows(const StreamedRows&) = delete;
  StreamedRows& operator=(const StreamedRows&) = delete;

  unsigned Columns() const { return m_columns; }

  // The next row into `values`; false after the last, or when the session
  // failed (Error then says why).
  bool Next(Row& values)
  {
    if (m_inMemory)
      return NextInMemory(values);
    const MYSQL_ROW row = mysql_fetch_row(m_result);
    if (row == nullptr)
    {
      m_error = static_cast<unsigned>(m_session.NoteServerError());
      return false;
    }
    const unsigned long* lengths = mysql_fetch_lengths(m_result);
    size_t size = 0;
    for (unsigned i = 0; i < m_columns; ++i)
      size += lengths[i] + 1;
    if (m_row.size() < size)
      m_row.resize(size);
    // Texts are kept zero-terminated, as the client keeps them: they are
    // read as such.
    char* at = m_row.data();
    const auto copyText = [&at](FieldValue& value, const char* text, size_t length) {
      std::memcpy(at, text, length);
      at[length] = '\0';
      value.SetAsTextView(at, length);
      at += length + 1;
    };
    for (unsigned i = 0; i < m_columns; ++i)
      Read(i, row[i], lengths[i], copyText, values[i]);
    return true;
  }

  // Reads the rows left into memory, freeing the session.
  void TakeRest()
  {
    while (const MYSQL_ROW row = mysql_fetch_row(m_result))
    {
      const unsigned long* lengths = mysql_fetch_lengths(m_result);
      for (unsigned i = 0; i < m_columns; ++i)
      {
        if (row[i] == nullptr)
        {
          m_restLengths.push_back(NullLength);
          continue;
        }
        m_rest.append(row[i], lengths[i]);
        m_rest.push_back('\0');
        m_restLengths.push_back(lengths[i]);
      }
    }
    m_error = static_cast<unsigned>(m_session.NoteServerError());
    m_inMemory = true;
  }

  // The server's error that ended the rows early, 0 when they were whole.
  unsigned Error() const { return m_error; }

private:
  static constexpr unsigned long NullLength = ULONG_MAX;

  bool NextInMemory(Row& values)
  {
    if (m_nextLength + m_columns > m_restLengths.size())
      return false;
    for (unsigned i = 0; i < m_columns; ++i)
    {
      const unsigned long length = m_restLengths[m_nextLength++];
      const char* text = nullptr;
      if (length != NullLength)
      {
        text = m_rest.data() + m_nextText;
        m_nextText += length + 1;
      }
      Read(
          i, text, length != NullLength ? length : 0,
          [](FieldValue& into, const char* from, size_t size) { into.SetAsTextView(from, size); },
          values[i]);
    }
    return true;
  }

  // A value of the last row becomes the fresh empty text where a NULL
  // leaves it.
  template<typename KeepText>
  void Read(unsigned column, const char* text, unsigned long length, const KeepText& keepText,
            FieldValue& value) const
  {
    value.SetNull(false);
    if (text == nullptr)
      value.SetAsTextView(nullptr, 0);
    ReadField(m_fields[column], text, length, keepText, value);
  }

  MysqlDatabase& m_session;
  MYSQL_RES* m_result;
  const MYSQL_FIELD* m_fields;
  unsigned m_columns;
  // The current row's texts while the rows come from the session.
  std::string m_row;
  // The rows read in by TakeRest: their texts back to back, and each
  // field's length.
  bool m_inMemory = false;
  std::string m_rest;
  std::vector<unsigned long> m_restLengths;
  size_t m_nextLength = 0;
  size_t m_nextText = 0;
  unsigned m_error = 0;
};

// ---- MysqlDatabase ----

MysqlDatabase::MysqlDatabase()
{
  m_error = "Unknown database error";
  m_host = "localhost";
  m_port = "3306";
  m_database = "mysql";
  m_login = "root";
}

MysqlDatabase::~MysqlDatabase()
{
  Disconnect();
}

std::unique_ptr<Dataset> MysqlDatabase::CreateDataset()
{
  return std::make_unique<MysqlDataset>(this);
}

int MysqlDatabase::SetError(int resultCode, const std::string& statement)
{
  std::string text;
  if (const char* known = ErrorText(resultCode))
    text = known;
  else
    text = "Undefined MySQL error: Code (" + std::to_string(resultCode) + ")";
  // The server's own words say what went wrong (a deadlock, a duplicate
  // key, a syntax error); the code alone does not.
  if (resultCode != 0 && resultCode == m_serverErrorCode && !m_serverError.empty())
    text += ": " + m_serverError;
  m_error = "[" + m_database + "] " + text + "\nQuery: " + statement + "\n";
  return resultCode;
}

int MysqlDatabase::NoteServerError()
{
  if (m_handle == nullptr)
    return 0;
  m_serverErrorCode = static_cast<int>(mysql_errno(m_handle));
  m_serverError = m_serverErrorCode != 0 ? mysql_error(m_handle) : "";
  return m_serverErrorCode;
}

int MysqlDatabase::Connect(bool create)
{
  if (m_database.empty())
    return 0;
  return OpenSession(create, true);
}

int MysqlDatabase::ConnectToServer()
{
  return OpenSession(false, false);
}

int MysqlDatabase::OpenSession(bool create, bool chooseSchema)
{
  m_serverSession = !chooseSchema;
  if (m_host.empty())
    return 0;
  if (m_password.empty())
  {
    Disconnect();
    CLog::Log(LOGERROR,
              "MysqlDatabase::Connect: no password is configured for user '%s' on %s; not "
              "connecting to %s",
              m_login.c_str(), m_host.c_str(), m_database.c_str());
    return 0;
  }
  try
  {
    return ConnectOnce(create, chooseSchema);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "Unable to open database: %s (%u)", m_database.c_str(),
              static_cast<unsigned>(errno));
  }
  return 0;
}

int MysqlDatabase::ConnectOnce(bool create, bool chooseSchema)
{
  Disconnect();
  m_createdSchema = false;
  if (m_handle == nullptr)
  {
    m_handle = mysql_init(nullptr);
    if (m_handle == nullptr)
      throw DbErrors("Can't allocate a client connection");
    mysql_ssl_set(m_handle, Optional(m_key), Optional(m_certificate), Optional(m_caFile),
                  Optional(m_caPath), Optional(m_ciphers));
    // A CA that is configured and never checked protects against nothing.
    if (!m_caFile.empty() || !m_caPath.empty())
    {
      const my_bool verify = 1;
      mysql_options(m_handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    }
    const unsigned int timeout = static_cast<unsigned int>(m_connectTimeout.count());
    mysql_options(m_handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // The client escapes for the session's character set from the start.
    mysql_options(m_handle, MYSQL_SET_CHARSET_NAME, "utf8");
  }

  if (!GetServices<DatabaseServices>()->wakeUpHost(m_host, "MySQL : " + m_database))
    return 0;

  int port = 0;
  std::from_chars(m_port.data(), m_port.data() + m_port.size(), port);
  const unsigned long flags = m_compression ? CLIENT_COMPRESS : 0;
  // A schema that may have to be made first is chosen once it exists; any
  // other is chosen in the handshake rather than by a statement after it.
  const char* schema = create || !chooseSchema ? nullptr : m_database.c_str();
  if (mysql_real_connect(m_handle, m_host.c_str(), m_login.c_str(), m_password.c_str(), schema,
                         static_cast<unsigned int>(port), nullptr, flags) != nullptr)
  {
    NoteReached(true, "");
    ConfigureSession();

    if (create && !SchemaExists(m_database))
    {
      // Made by another program since it was looked for: chosen as it is.
      const int result = RunOnce("CREATE DATABASE `" + m_database + "`" + Utf8Schema);
      if (result != 0 && result != ER_DB_CREATE_EXISTS)
      {
        m_error = m_serverError;
        throw DbErrors("Can't create new database: '%s' (%d)", m_database.c_str(), result);
      }
      m_createdSchema = result == 0;
    }
    if (schema != nullptr || !chooseSchema || mysql_select_db(m_handle, m_database.c_str()) == 0)
    {
      m_active = true;
      return 1;
    }
  }

  const unsigned error = mysql_errno(m_handle);
  const std::string message = mysql_error(m_handle);
  m_error = message;
  if (Unreachable(error))
  {
    NoteReached(false, message);
    return 0;
  }
  // Once: a server that lists the schema but cannot select it would
  // otherwise be asked again without end.
  if (error == ER_BAD_DB_ERROR && create && !m_creating)
  {
    m_creating = true;
    const int created = Create();
    m_creating = false;
    if (created == 1)
      return 1;
  }
  CLog::Log(LOGERROR, "Unable to open database: %s [%d](%s)", m_database.c_str(),
            static_cast<int>(error), message.c_str());
  return 0;
}

void MysqlDatabase::NoteReached(bool reached, const std::string& reason)
{
  // Per server and process: every library call of an outage fails alike,
  // and saying so each time would bury the log.
  static CCriticalSection section;
  static std::set<std::string> unreachable;
  const std::string server = m_host + ":" + m_port;
  CScopedLock lock(section);
  if (reached)
  {
    if (unreachable.erase(server) > 0)
      CLog::Log(LOGNOTICE, "MysqlDatabase: the server %s answers again", server.c_str());
    return;
  }
  if (unreachable.insert(server).second)
    CLog::Log(LOGWARNING, "MysqlDatabase: the server %s cannot be reached: %s", server.c_str(),
              reason.c_str());
  else
    CLog::Log(LOGDEBUG, "MysqlDatabase: the server %s is still out of reach: %s", server.c_str(),
              reason.c_str());
}

void MysqlDatabase::ConfigureSession()
{
  // Every setting in one statement, which costs one round trip instead of
  // four; step by step where the server does not take it. The names are
  // set here too: a server may be set to ignore the handshake's.
  static const std::string all =
      "SET NAMES utf8, SESSION sql_mode = (SELECT "
      "REPLACE(@@SESSION.sql_mode,'ONLY_FULL_GROUP_BY','')), SESSION optimizer_switch = "
      "IF(FIND_IN_SET('derived_merge=on', @@SESSION.optimizer_switch) > 0, "
      "'derived_merge=off', @@SESSION.optimizer_switch)";
  if (mysql_real_query(m_handle, all.data(), all.size()) == 0)
    return;

  if (mysql_set_character_set(m_handle, "utf8") != 0)
    CLog::Log(LOGERROR, "Unable to set utf8 charset: %s [%d](%s)", m_database.c_str(),
              static_cast<int>(mysql_errno(m_handle)), mysql_error(m_handle));
  static const std::string groupBy =
      "SET SESSION sql_mode = (SELECT REPLACE(@@SESSION.sql_mode,'ONLY_FULL_GROUP_BY',''))";
  int result = mysql_real_query(m_handle, groupBy.data(), groupBy.size());
  if (result != 0)
    throw DbErrors("Can't disable sql_mode ONLY_FULL_GROUP_BY: '%s' (%d)", m_database.c_str(),
                   result);

  static const std::string optimizer = "SELECT @@SESSION.optimizer_switch";
  result = mysql_real_query(m_handle, optimizer.data(), optimizer.size());
  if (result != 0)
  {
    CLog::Log(LOGWARNING, "Unable to query optimizer_switch: '%s' (%d)", m_database.c_str(),
              result);
    return;
  }
  const Result switches(mysql_store_result(m_handle));
  if (!switches)
    return;
  const MYSQL_ROW row = mysql_fetch_row(switches.get());
  if (row == nullptr || row[0] == nullptr)
    return;
  for (std::string item : TextUtils::Split(row[0], ','))
  {
    TextUtils::TrimLeft(item);
    TextUtils::TrimRight(item);
    if (item != "derived_merge=on")
      continue;
    static const std::string off = "SET SESSION optimizer_switch = 'derived_merge=off'";
    result = mysql_real_query(m_handle, off.data(), off.size());
    if (result != 0)
      throw DbErrors("Can't set optimizer_switch = '%s': '%s' (%d)", item.c_str(),
                     m_database.c_str(), result);
    break;
  }
}

void MysqlDatabase::EndStream(const StreamedRows* rows)
{
  if (m_stream == rows)
    m_stream = nullptr;
}

void MysqlDatabase::Settle()
{
  if (m_stream == nullptr)
    return;
  StreamedRows* rows = m_stream;
  m_stream = nullptr;
  rows->TakeRest();
}

void MysqlDatabase::Disconnect()
{
  Settle();
  if (m_handle != nullptr)
  {
    mysql_close(m_handle);
    m_handle = nullptr;
  }
  m_active = false;
  m_inTransaction = false;
  m_transactionLost = false;
}

void MysqlDatabase::DiscardResults()
{
  if (m_handle == nullptr)
    return;
  if (MYSQL_RES* result = mysql_store_result(m_handle))
    mysql_free_result(result);
}

int MysqlDatabase::RunOnce(const std::string& statement)
{
  if (m_handle == nullptr)
    return CR_SERVER_GONE_ERROR;
  Settle();
  if (mysql_real_query(m_handle, statement.data(), statement.size()) != 0)
    return NoteServerError();
  DiscardResults();
  return 0;
}

int MysqlDatabase::QueryWithReconnect(const std::string& statement)
{
  // What the server undid is not done again piecemeal: the rest of the
  // transaction would commit without its start.
  if (m_transactionLost)
    return m_lostCode;
  int attemptsLeft = Reconnections;
  int retriesLeft = LockRetries;
  while (true)
  {
    int error = CR_SERVER_GONE_ERROR;
    Settle();
    if (m_handle != nullptr)
    {
      if (mysql_real_query(m_handle, statement.data(), statement.size()) == 0)
        return 0;
      error = NoteServerError();
    }
    const bool locked = error == ER_LOCK_DEADLOCK || error == ER_LOCK_WAIT_TIMEOUT;
    const bool lost = error == CR_SERVER_GONE_ERROR || error == CR_SERVER_LOST;
    if (m_inTransaction && (locked || lost))
    {
      m_transactionLost = true;
      m_lostCode = error;
      return error;
    }
    // A statement of its own that the server undid for a deadlock is whole
    // again when run once more; one that waited out a lock would only wait
    // again.
    if (error == ER_LOCK_DEADLOCK && retriesLeft > 0)
    {
      --retriesLeft;
      CLog::Log(LOGWARNING, "MysqlDatabase: %s; running the statement again",
                m_serverError.c_str());
      continue;
    }
    if (!lost || attemptsLeft == 0)
      return error;
    --attemptsLeft;
    CLog::Log(LOGINFO, "MYSQL server has gone. Will try %d more attempt(s) to reconnect.",
              attemptsLeft);
    m_active = false;
    // A session of the server alone never makes the schema it is named for.
    if (m_serverSession)
      ConnectToServer();
    else
      Connect(true);
  }
}

int MysqlDatabase::RunStatement(const std::string& statement)
{
  const int result = QueryWithReconnect(statement);
  if (result == 0)
    DiscardResults();
  return result;
}

int MysqlDatabase::Drop()
{
  if (!m_active)
    throw DbErrors("Can't drop database: no active connection...");
  const int result = RunStatement("DROP DATABASE `" + m_database + "`");
  if (result != 0)
    throw DbErrors("Can't drop database: '%s' (%d)", m_database.c_str(), result);
  Disconnect();
  return 0;
}

int MysqlDatabase::nextid(const std::string& sequenceName)
{
  CLog::Log(LOGDEBUG, "MysqlDatabase::nextid for %s", sequenceName.c_str());
  if (!m_active)
    return -1;

  CLog::Log(LOGDEBUG, "MysqlDatabase::nextid will request");
  m_lastResult = QueryWithReconnect(
      Prepare("select nextid from %s where seq_name = '%s'", SequenceTable, sequenceName.c_str()));
  if (m_lastResult != 0)
    return -1;
  const Result found(mysql_store_result(m_handle));
  if (!found)
    return -1;

  const MYSQL_ROW row = mysql_fetch_row(found.get());
  if (row == nullptr)
  {
    const std::string insert = Prepare("insert into %s (nextid,seq_name) values (%d,'%s')",
                                       SequenceTable, 1, sequenceName.c_str());
    return RunStatement(insert) == 0 ? 1 : -1;
  }

  const unsigned long* lengths = mysql_fetch_lengths(found.get());
  const char* stored = row[0] != nullptr ? row[0] : "";
  const int length = row[0] != nullptr && lengths != nullptr ? static_cast<int>(lengths[0]) : 0;
  CLog::Log(LOGINFO, "Next id is [%.*s] ", length, stored);
  const int id = static_cast<int>(std::strtol(stored, nullptr, 10)) + 1;
  m_lastResult = RunStatement(Prepare("update %s set nextid=%d where seq_name = '%s'",
                                      SequenceTable, id, sequenceName.c_str()));
  return m_lastResult == 0 ? id : -1;
}

int MysqlDatabase::CopyDatabase(const std::string& newName)
{
  if (!m_active || m_handle == nullptr)
    throw DbErrors("Can't copy database: no active connection...");
  Settle();
  if (mysql_select_db(m_handle, m_database.c_str()) != 0)
    throw DbErrors("Can't connect to source database: '%s'", m_database.c_str());

  if (QueryWithReconnect("SHOW FULL TABLES WHERE Table_type = 'BASE TABLE'") != 0)
    throw DbErrors("Can't determine base tables for copy.");
  std::vector<std::string> tables;
  {
    const Result listed(mysql_store_result(m_handle));
    if (!listed)
      return 1;
    while (const MYSQL_ROW row = mysql_fetch_row(listed.get()))
    {
      if (row[0] != nullptr)
        tables.emplace_back(row[0]);
    }
  }
  if (tables.empty())
    throw DbErrors("The source database was unexpectedly empty.");

  const std::string target = "`" + newName + "`";
  int result = RunStatement("CREATE DATABASE " + target + Utf8Schema);
  if (result != 0)
    throw DbErrors("Can't create database for copy: '%s' (%d)", m_database.c_str(), result);

  try
  {
    for (const std::string& table : tables)
    {
      result = RunStatement("CREATE TABLE " + target + "." + table + " LIKE " + table);
      if (result != 0)
        throw DbErrors("Can't copy schema for table '%s'\nError: %d", table.c_str(), result);
      result = RunStatement("INSERT INTO " + target + "." + table + " SELECT * FROM " + table);
      if (result != 0)
        throw DbErrors("Can't copy data for table '%s'\nError: %d", table.c_str(), result);
    }
  }
  catch (const DbErrors&)
  {
    // Left behind, the part copy would be found as the new version on the
    // next start.
    RunStatement("DROP DATABASE " + target);
    throw;
  }
  return 1;
}

int MysqlDatabase::DropExtras()
{
  if (!m_active || m_handle == nullptr)
    throw DbErrors("Can't clean database: no active connection...");
  Settle();
  if (mysql_select_db(m_handle, m_database.c_str()) != 0)
    throw DbErrors("Can't connect to database: '%s'", m_database.c_str());

  const std::string schema = "`" + m_database + "`.";
  // Each list statement's rows, each row's first columns; false when the
  // statement gave no result set.
  const auto list = [this](const std::string& statement, const char* failure,
                           std::vector<std::pair<std::string, std::string>>& rows) {
    if (QueryWithReconnect(statement) != 0)
      throw DbErrors("%s", failure);
    const Result result(mysql_store_result(m_handle));
    if (!result)
      return false;
    const unsigned columns = mysql_num_fields(result.get());
    while (const MYSQL_ROW row = mysql_fetch_row(result.get()))
    {
      rows.emplace_back(row[0] != nullptr ? row[0] : "",
                        columns > 1 && row[1] != nullptr ? row[1] : "");
    }
    return true;
  };

  std::vector<std::pair<std::string, std::string>> indexes;
  if (list(Prepare("SELECT DISTINCT table_name, index_name  FROM information_schema.statistics "
                   "WHERE index_name != 'PRIMARY' AND       table_schema = '%s'",
                   m_database.c_str()),
           "Can't determine list of indexes to drop.", indexes))
  {
    for (const auto& [table, index] : indexes)
    {
      const int result = RunStatement("ALTER TABLE " + schema + table + " DROP INDEX " + index);
      if (result != 0)
        throw DbErrors("Can't drop index '%s'\nError: %d", table.c_str(), result);
    }
  }

  std::vector<std::pair<std::string, std::string>> views;
  if (list(Prepare("SELECT table_name  FROM information_schema.views WHERE table_schema = '%s'",
                   m_database.c_str()),
           "Can't determine list of views to drop.", views))
  {
    for (const auto& view : views)
    {
      const int result = RunStatement("DROP VIEW " + schema + view.first);
      if (result != 0)
        throw DbErrors("Can't drop view '%s'\nError: %d", view.first.c_str(), result);
    }
  }

  std::vector<std::pair<std::string, std::string>> triggers;
  if (!list(Prepare("SELECT trigger_name  FROM information_schema.triggers WHERE "
                    "event_object_schema = '%s'",
                    m_database.c_str()),
            "Can't determine list of triggers to drop.", triggers))
    return 1;
  for (const auto& trigger : triggers)
  {
    const int result = RunStatement("DROP TRIGGER " + schema + trigger.first);
    if (result != 0)
      throw DbErrors("Can't create trigger '%s'\nError: %d", trigger.first.c_str(), result);
  }
  return 1;
}

bool MysqlDatabase::SchemaExists(const std::string& name)
{
  Settle();
  if (m_handle == nullptr || mysql_ping(m_handle) != 0)
  {
    CLog::Log(LOGERROR, "Not connected to database, test of existence is not possible.");
    return false;
  }
  const Result databases(mysql_list_dbs(m_handle, name.c_str()));
  if (!databases)
  {
    CLog::Log(LOGERROR, "Database is not present, does the user has CREATE DATABASE permission");
    return false;
  }
  // The name is a LIKE pattern to the server: '_' matches any character.
  while (const MYSQL_ROW row = mysql_fetch_row(databases.get()))
  {
    if (row[0] != nullptr && name == row[0])
      return true;
  }
  return false;
}

bool MysqlDatabase::Exists()
{
  if (!SchemaExists(m_database))
    return false;
  const Result tables(mysql_list_tables(m_handle, nullptr));
  if (!tables)
    return true;
  return mysql_num_rows(tables.get()) > 0;
}

bool MysqlDatabase::GetLock(const std::string& name)
{
  // In turns of a few seconds rather than one endless wait, so that a
  // session the server dropped meanwhile is noticed.
  const std::string statement = Prepare("SELECT GET_LOCK('%s', 5)", name.c_str());
  while (true)
  {
    if (statement.empty() || QueryWithReconnect(statement) != 0)
    {
      m_error = m_serverError;
      return false;
    }
    const Result answer(mysql_store_result(m_handle));
    const MYSQL_ROW row = answer ? mysql_fetch_row(answer.get()) : nullptr;
    // NULL: the wait ended by an error; 0: another session still holds it.
    if (row == nullptr || row[0] == nullptr)
    {
      m_error = "the server refused the lock " + name;
      return false;
    }
    if (std::strcmp(row[0], "1") == 0)
      return true;
    CLog::Log(LOGDEBUG, "MysqlDatabase: waiting for the lock %s", name.c_str());
  }
}

void MysqlDatabase::ReleaseLock(const std::string& name)
{
  if (m_handle != nullptr)
    RunOnce(Prepare("SELECT RELEASE_LOCK('%s')", name.c_str()));
}

void MysqlDatabase::StartTransaction()
{
  if (!m_active)
    return;
  m_transactionLost = false;
  static const std::string statement = "set autocommit=0";
  const int result = RunStatement(statement);
  if (result != 0)
  {
    SetError(result, statement);
    throw DbErrors(GetErrorMessage());
  }
  CLog::Log(LOGDEBUG, "Mysql Start transaction");
  m_inTransaction = true;
  if (m_transactionLock.empty())
    return;
  // A lock that could not be had leaves the transaction lost: its writes
  // are refused until the caller rolls back, rather than run one by one.
  const int locked = RunStatement(m_transactionLock);
  if (locked != 0)
  {
    m_transactionLost = true;
    m_lostCode = locked;
    SetError(locked, m_transactionLock);
    throw DbErrors(GetErrorMessage());
  }
}

void MysqlDatabase::CommitTransaction()
{
  if (!m_active)
    return;
  if (m_transactionLost)
  {
    // Nothing of it is left to commit; what the caller wrote since was
    // refused.
    const int lost = m_lostCode;
    RollbackTransaction();
    SetError(lost, "commit");
    throw DbErrors(GetErrorMessage());
  }
  Settle();
  const bool committed = mysql_commit(m_handle) == 0;
  const int error = committed ? 0 : NoteServerError();
  RunOnce("set autocommit=1");
  CLog::Log(LOGDEBUG, "Mysql commit transaction");
  m_inTransaction = false;
  m_transactionLost = false;
  if (!committed)
  {
    SetError(error, "commit");
    throw DbErrors(GetErrorMessage());
  }
}

void MysqlDatabase::RollbackTransaction()
{
  if (m_active)
  {
    Settle();
    mysql_rollback(m_handle);
    RunOnce("set autocommit=1");
    CLog::Log(LOGDEBUG, "Mysql rollback transaction");
  }
  m_inTransaction = false;
  m_transactionLost = false;
}

std::string MysqlDatabase::PrepareV(const char* format, va_list args)
{
  // RANDOM() is rewritten in the format only: a value holding it is data.
  std::string rewritten;
  rewritten.reserve(std::strlen(format));
  for (const char* p = format; *p != '\0';)
  {
    if (p[0] == '%' && p[1] == '%')
    {
      rewritten += "%%";
      p += 2;
    }
    else if (std::strncmp(p, "%s", 2) == 0)
    {
      rewritten += "%q";
      p += 2;
    }
    else if (std::strncmp(p, "%I64", 4) == 0)
    {
      rewritten += "%ll";
      p += 4;
    }
    else if (std::strncmp(p, "RANDOM()", 8) == 0)
    {
      rewritten += "RAND()";
      p += 8;
    }
    else
    {
      rewritten += *p++;
    }
  }
  return FormatStatement(rewritten.c_str(), args).value_or(std::string());
}

std::optional<std::string> MysqlDatabase::FormatStatement(const char* format, va_list args)
{
  StatementBuffer buffer;
  FormatInto(buffer, format, args);
  return buffer.Text();
}

void MysqlDatabase::FormatInto(StatementBuffer& buffer, const char* format, va_list args)
{
  VaListArguments arguments(args);
  TextEscaper escape;
  // Escaping depends on the session's character set and mode; without a
  // session there is nothing to escape for.
  if (m_active && m_handle != nullptr)
  {
    MYSQL* handle = m_handle;
    escape = [handle](char* to, const char* from, size_t length) -> long {
      const unsigned long written = mysql_real_escape_string(handle, to, from, length);
      return written == static_cast<unsigned long>(-1) ? -1 : static_cast<long>(written);
    };
  }
  FormatStatementInto(buffer, format, arguments, escape);
}

// ---- MysqlDataset ----

MysqlDataset::MysqlDataset(MysqlDatabase* database) : Dataset(database) {}

MysqlDataset::~MysqlDataset() = default;

MysqlDatabase* MysqlDataset::Connection() const
{
  return static_cast<MysqlDatabase*>(m_database);
}

MysqlDatabase& MysqlDataset::Session() const
{
  if (m_database == nullptr || Connection()->GetHandle() == nullptr)
    throw DbErrors("No Database Connection");
  return *Connection();
}

int64_t MysqlDataset::GetInsertId()
{
  return static_cast<int64_t>(mysql_insert_id(Session().GetHandle()));
}

int MysqlDataset::Exec(const std::string& statement)
{
  MysqlDatabase& session = Session();
  m_execResult.Clear();

  std::string adapted = statement;
  static const std::string primaryKey = "integer primary key";
  const size_t key = FindNoCase(adapted, primaryKey);
  if (key != std::string::npos)
    adapted.insert(key + primaryKey.size(), " auto_increment ");

  if (FindNoCase(adapted, "CREATE TABLE") != std::string::npos ||
      FindNoCase(adapted, "CREATE TEMPORARY TABLE") != std::string::npos)
  {
    size_t at = adapted.find(" AS SELECT ");
    if (at == std::string::npos)
      at = adapted.find(" SELECT ");
    if (at != std::string::npos)
      adapted.insert(at, Utf8Schema);
    else
      adapted += Utf8Schema;
  }

  CLog::Log(LOGDEBUG, "Mysql execute: %s", adapted.c_str());
  const int result = session.RunStatement(adapted);
  if (m_database->SetError(result, adapted) != 0)
    throw DbErrors(m_database->GetErrorMessage());
  return 0;
}

MYSQL_RES* MysqlDataset::StartSelect(const std::string& statement, bool stream)
{
  MysqlDatabase& session = Session();
  if (statement.find("select") == std::string::npos &&
      statement.find("SELECT") == std::string::npos)
    throw DbErrors("MUST be select SQL!");

  Close();
  std::string adapted = statement;
  static const std::string integerCast = "as integer)";
  for (size_t at = FindNoCase(adapted, integerCast); at != std::string::npos;
       at = FindNoCase(adapted, integerCast, at))
    adapted.insert(at + 3, "signed ");

  const int result = session.QueryWithReconnect(adapted);
  if (m_database->SetError(result, adapted) != 0)
    throw DbErrors(m_database->GetErrorMessage());

  Result rows(stream ? mysql_use_result(session.GetHandle())
                     : mysql_store_result(session.GetHandle()));
  if (!rows)
    throw DbErrors("Missing result set!");

  const unsigned columns = mysql_num_fields(rows.get());
  const MYSQL_FIELD* fields = mysql_fetch_fields(rows.get());
  m_result.header.resize(columns);
  for (unsigned i = 0; i < columns; ++i)
    m_result.header[i].name = fields[i].name != nullptr ? fields[i].name : "";
  return rows.release();
}

bool MysqlDataset::Query(const std::string& statement)
{
  const Result rows(StartSelect(statement));
  const unsigned columns = mysql_num_fields(rows.get());
  const MYSQL_FIELD* fields = mysql_fetch_fields(rows.get());
  const auto keepText = [this](FieldValue& value, const char* text, size_t length) {
    value.SetAsStoredString(m_result.texts, text, length);
  };
  while (const MYSQL_ROW row = mysql_fetch_row(rows.get()))
  {
    const unsigned long* lengths = mysql_fetch_lengths(rows.get());
    auto values = std::make_unique<Row>(columns);
    for (unsigned i = 0; i < columns; ++i)
      ReadField(fields[i], row[i], lengths[i], keepText, (*values)[i]);
    m_result.rows.push_back(std::move(values));
  }

  m_state = DatasetState::Select;
  m_active = true;
  First();
  return true;
}

size_t MysqlDataset::QueryEachRow(const std::string& statement, const RowReader& reader)
{
  StreamedRows rows(Session(), StartSelect(statement, true));
  Row values(rows.Columns());
  size_t handed = 0;
  try
  {
    // A reader may have changed the row it was handed, its size too: the
    // next row is read into a column each.
    for (; rows.Next(values); values.resize(rows.Columns()))
    {
      reader(values);
      ++handed;
    }
    // Rows already handed on cannot be taken back: a session lost part way
    // fails the whole reading.
    if (rows.Error() != 0)
    {
      m_database->SetError(static_cast<int>(rows.Error()), statement);
      throw DbErrors(m_database->GetErrorMessage());
    }
  }
  catch (...)
  {
    Close();
    throw;
  }
  Close();
  return handed;
}

bool MysqlDataset::DropIndex(const std::string& table, const std::string& index)
{
  Session();
  const std::string find = m_database->Prepare(
      "SELECT * FROM information_schema.statistics WHERE TABLE_SCHEMA=DATABASE() AND "
      "table_name='%s' AND index_name='%s'",
      table.c_str(), index.c_str());
  if (!Query(find))
    return false;
  if (GetRowCount() == 0)
    return true;
  return Exec(m_database->Prepare("ALTER TABLE %s DROP INDEX %s", table.c_str(), index.c_str())) ==
         0;
}

bool MysqlDataset::HasIndex(const std::string& table, const std::string& index)
{
  Session();
  Query(m_database->Prepare("SELECT 1 FROM information_schema.statistics WHERE "
                            "TABLE_SCHEMA=DATABASE() AND table_name='%s' AND index_name='%s' "
                            "LIMIT 1",
                            table.c_str(), index.c_str()));
  const bool found = GetRowCount() > 0;
  Close();
  return found;
}

int64_t MysqlDataset::InsertUnlessStored(const std::string& statement, SqlArguments arguments,
                                         const std::string& idColumn, bool& added)
{
  // The stored row's id comes back as the insert id, read in the same
  // statement: a look-up after it would not see a row another transaction
  // committed since this one first read.
  ExecBound(statement + " ON DUPLICATE KEY UPDATE " + idColumn + "=LAST_INSERT_ID(" + idColumn +
                ")",
            arguments);
  MYSQL* handle = Session().GetHandle();
  added = mysql_affected_rows(handle) == 1;
  const auto id = static_cast<int64_t>(mysql_insert_id(handle));
  return id > 0 ? id : -1;
}

int MysqlDataset::ExecuteStatement(const std::string& statement)
{
  return Session().RunStatement(statement);
}

} // namespace dbiplus
