#pragma once

// The engine-neutral access layer under every library database: one
// connection (Database) and the result sets made on it (Dataset). Each
// engine derives both. Failures a caller must see are raised as DbErrors.

#include "database/FieldValue.h"

#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace dbiplus
{

// Raised by the layer. Building one writes its message to the log, so every
// raise leaves one error line.
class DbErrors
{
public:
  // printf-style; the text is cut to 8191 characters.
  explicit DbErrors(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The text as it stands: never read as a format, so a '%' in a quoted
  // statement stays literal.
  explicit DbErrors(const std::string& text);

  // "SQL: " and the text.
  const std::string& GetMsg() const { return m_message; }

private:
  void Store(const std::string& text);

  std::string m_message;
};

// The properties of one result column. The engines fill only the name.
struct ColumnInfo
{
  std::string name;
  std::string displayName;
  int type = 0;
  std::string table;
  bool readOnly = false;
  int length = 0;
  int flags = 0;
  int index = 0;
};

struct FieldEntry
{
  ColumnInfo props;
  FieldValue val;
};

using Fields = std::vector<FieldEntry>;
using Row = std::vector<FieldValue>;

struct ResultTable
{
  std::vector<ColumnInfo> header;
  // A slot holds null once its row was freed (Dataset::FreeCurrentRow).
  std::vector<std::unique_ptr<Row>> rows;
  // The rows' texts: freed with the table, not with their row.
  TextStore texts;

  void Clear()
  {
    rows.clear();
    header.clear();
    texts.Clear();
  }
};

enum class DatasetState : int
{
  Select = 0,
  Insert = 1,
  Edit = 2,
  Inactive = 5,
};

// Where Dataset::AddSql stores a statement.
enum class SqlKind : int
{
  Select = 0,
  Update = 1,
  Insert = 2,
  Delete = 3,
  Exec = 4,
};

class Dataset;

// The value of one '?' of a bound statement: a text (held by the caller
// until the statement ran) or a whole number.
class SqlArgument
{
public:
  SqlArgument(const std::string& text) : m_text(&text) {}
  SqlArgument(int number) : m_number(number) {}
  SqlArgument(int64_t number) : m_number(number) {}

  const std::string* Text() const { return m_text; }
  int64_t Number() const { return m_number; }

private:
  const std::string* m_text = nullptr;
  int64_t m_number = 0;
};

using SqlArguments = std::initializer_list<SqlArgument>;

class RowReader;

// A callable a RowReader can stand for: an object taking a Row&.
template<typename Reader>
concept RowCallable = !std::is_same_v<std::remove_cvref_t<Reader>, RowReader> &&
                      std::is_object_v<std::remove_reference_t<Reader>> &&
                      std::is_invocable_v<Reader&, Row&>;

// Takes one row of a result as it is read. The row's texts may point into
// the engine's own buffers: valid only during the call, so a reader copies
// what it keeps (a copy or GetAsString/TakeAsString owns its text).
// It refers to the caller's callable, which must outlive the reading: it is
// called once a row, with no std::function to copy it into and call
// through.
class RowReader
{
public:
  template<RowCallable Reader>
  RowReader(Reader&& reader) noexcept
      : m_reader(const_cast<void*>(static_cast<const void*>(std::addressof(reader)))),
        m_call([](void* callable, Row& row) {
          (*static_cast<std::remove_reference_t<Reader>*>(callable))(row);
        })
  {}

  void operator()(Row& row) const { m_call(m_reader, row); }

private:
  void* m_reader;
  void (*m_call)(void* reader, Row& row);
};

// One connection to one database.
class Database
{
public:
  Database();
  virtual ~Database();

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // A new dataset bound to this connection; it must not outlive it.
  virtual std::unique_ptr<Dataset> CreateDataset() = 0;

  virtual void SetHost(const std::string& host) { m_host = host; }
  virtual void SetDatabaseName(const std::string& name) { m_database = name; }
  virtual bool IsActive() const { return m_active; }
  virtual void SetSslConfiguration(const std::string& key, const std::string& certificate,
                                   const std::string& caFile, const std::string& caPath,
                                   const std::string& ciphers, bool compression);
  virtual int GetStatus() { return 0; }
  // 1 while connected, else 0.
  virtual int GetConnectionState() { return 0; }
  // Frames the error text for the engine's result code and returns the code.
  virtual int SetError(int resultCode, const std::string& statement) = 0;
  virtual std::string GetErrorMessage() { return m_error; }
  // 1 connected, 0 not.
  virtual int Connect(bool create);
  virtual int Initialise(const std::string& host, const std::string& port,
                         const std::string& database, const std::string& login,
                         const std::string& password, const std::string& key,
                         const std::string& certificate, const std::string& caFile,
                         const std::string& caPath, const std::string& ciphers, bool compression);
  virtual void Disconnect() { m_active = false; }
  virtual int ResetStatus() { return 0; }
  virtual int Create() { return 0; }
  virtual int Drop() { return 0; }
  // The next number of a named sequence; -1 on failure.
  virtual int nextid(const std::string& sequenceName) = 0;
  virtual int CopyDatabase(const std::string& newName);
  // Drops every index, view and trigger, so that a schema update can make
  // them again.
  virtual int DropExtras() { return -1; }
  virtual bool Exists() { return false; }
  virtual void StartTransaction() {}
  virtual void CommitTransaction() {}
  virtual void RollbackTransaction() {}
  virtual bool InTransaction() { return false; }
  // The open transaction was undone by the server or could not be had
  // whole: its statements are refused until it is rolled back, and the
  // caller may run its work again from the start.
  virtual bool TransactionLost() const { return false; }
  // A read-only transaction, so that a few reads in a row share one lock
  // and one look at the file instead of taking them each. False when the
  // engine gains nothing by it or a transaction is already open; only a
  // true start is ended.
  virtual bool StartReadTransaction() { return false; }
  virtual void EndReadTransaction() {}
  // Whether the engine holds an open transaction on this connection, read or
  // write: false once it undid one on its own (SQLite on a full disk or an
  // I/O error). An engine that cannot tell answers InTransaction.
  virtual bool TransactionStillOpen() { return InTransaction(); }

  // printf-style statement formatting with the engine's quoting: every "%s"
  // argument is escaped as a string literal's content.
  std::string Prepare(const char* format, ...);
  virtual std::string PrepareV(const char* format, va_list args) = 0;

  const std::string& GetHost() const { return m_host; }
  const std::string& GetPort() const { return m_port; }
  void SetPort(const std::string& port) { m_port = port; }
  const std::string& GetDatabaseName() const { return m_database; }
  const std::string& GetLogin() const { return m_login; }
  void SetLogin(const std::string& login) { m_login = login; }
  const std::string& GetPassword() const { return m_password; }
  void SetPassword(const std::string& password) { m_password = password; }
  const std::string& GetSequenceTable() const { return m_sequenceTable; }
  void SetSequenceTable(const std::string& table) { m_sequenceTable = table; }

protected:
  bool m_active = false;
  bool m_compression = false;
  std::string m_error;
  std::string m_host;
  std::string m_port;
  std::string m_database;
  std::string m_login;
  std::string m_password;
  std::string m_sequenceTable = "db_sequence";
  std::string m_key;
  std::string m_certificate;
  std::string m_caFile;
  std::string m_caPath;
  std::string m_ciphers;
};

// Remembers where each column name asked for by name was found, tuned for
// reading the same columns in the same order on every row.
class ColumnNameCache
{
public:
  // The field index cached for the name; -1 after a search that found
  // nothing. On a miss a new entry is made and `hit` is false; the returned
  // index is valid until the next Lookup or Clear.
  int& Lookup(const std::string& name, bool& hit);
  void Clear();
  size_t Size() const { return m_entries.size(); }

private:
  struct Entry
  {
    int index;
    std::string name;
  };

  int m_last = -1;
  std::vector<Entry> m_entries;
  // Positions into m_entries, ordered by name (plain byte comparison).
  std::vector<int> m_sorted;
};

// One result set with a current-row cursor and a small record editor.
class Dataset
{
public:
  explicit Dataset(Database* database);
  virtual ~Dataset();

  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  virtual void PostInsert();
  virtual void PostUpdate();
  virtual void PostDelete();
  // Loads the field list from the current row.
  virtual void FillFields();
  // The first field named exactly `name`; empty text when inactive or none.
  virtual FieldValue GetFieldValueOrEmpty(const std::string& name) const;
  // Upper-case comparison: -1, 0 or 1; a shorter equal prefix orders first.
  static int CompareNames(const std::string& a, const std::string& b);

  virtual bool IsActive() const { return m_active; }
  // Stores a formatted statement (at most 8191 characters) by kind.
  void AddSql(SqlKind kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Id of the last inserted row.
  virtual int64_t GetInsertId() = 0;
  virtual int nextid(const std::string& sequenceName);
  virtual int GetRowCount() const { return static_cast<int>(m_result.rows.size()); }
  virtual void Open();
  virtual void Open(const std::string& statement);
  virtual int Exec() { return Exec(m_execStatement); }
  // Runs a statement that returns no rows; 0, or raises.
  virtual int Exec(const std::string& statement) = 0;
  virtual const ResultTable& GetExecResult() const { return m_execResult; }
  // Runs a select statement into the result; true, or raises.
  virtual bool Query(const std::string& statement) = 0;
  // Query and Exec of a statement whose every '?' takes the next argument:
  // compiled once per statement where the engine keeps compiled statements,
  // else run with the arguments quoted into the text. The statement itself
  // holds no literal '?'. A count that does not match raises.
  virtual bool QueryBound(const std::string& statement, SqlArguments arguments);
  // Runs a select statement and hands each row to `reader` as it is read,
  // keeping none: a long listing then copies each text once, into where it
  // stays. GetResultSet().header names the columns during the read. Raises
  // as Query does; what the reader raises ends the read and passes on. The
  // dataset is closed afterwards. The number of rows handed on.
  virtual size_t QueryEachRow(const std::string& statement, const RowReader& reader);
  virtual int ExecBound(const std::string& statement, SqlArguments arguments);
  virtual void Close();
  virtual void Refresh();
  virtual bool DropIndex(const std::string& table, const std::string& index);
  // Whether the table has an index of that name; the result is closed.
  virtual bool HasIndex(const std::string& table, const std::string& index);
  // Runs a bound INSERT ("INSERT INTO ...") so that it adds nothing where
  // a row with the same unique key is stored already: connections adding
  // one row at once leave one. The id of the row added; where one was
  // stored, its id when the engine tells it, else -1 (the caller looks it
  // up). `added` tells which; `idColumn` is the table's integer key.
  virtual int64_t InsertUnlessStored(const std::string& statement, SqlArguments arguments,
                                     const std::string& idColumn, bool& added);
  virtual bool Seek(int position);
  virtual bool GotoRecord(int number);
  virtual void First();
  virtual void Next();
  virtual void Prev();
  virtual void Last();
  virtual bool IsEof() const { return m_eof; }
  virtual bool IsBof() const { return m_bof; }
  virtual void Insert();
  virtual void Append() { Insert(); }
  virtual void Edit();
  virtual void Post();
  virtual void Delete();
  virtual void Cancel();
  virtual void Interrupt() {}
  virtual void SetLocateParameters(const FieldValueMap& parameters);
  virtual bool Locate(const FieldValueMap& parameters);
  virtual bool Locate();
  virtual bool FindNext();
  virtual int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
  virtual int GetColumnCount() const { return GetFieldCount(); }
  // Null when the index is out of range.
  virtual const char* GetFieldName(int index) const;
  virtual int GetFieldIndex(const std::string& name) const;
  virtual int GetFieldLength(int index) const;
  virtual bool SetFieldValue(const std::string& name, const FieldValue& value);
  virtual bool SetValue(const std::string& name, const FieldValue& value)
  {
    return SetFieldValue(name, value);
  }
  // The value of field `index` of the current row, or of the record being
  // edited; valid until the cursor moves.
  virtual const FieldValue& FieldValueByIndex(int index) const;
  // By name, case-insensitively; "table.column" also finds "column".
  virtual const FieldValue& FieldValueByName(const std::string& name);

  FieldValue GetFieldValueByIndex(int index) const { return FieldValueByIndex(index); }
  FieldValue GetFieldValueByName(const std::string& name) { return FieldValueByName(name); }
  // The last query's columns and rows, for readers that take every row
  // without moving the cursor.
  const ResultTable& GetResultSet() const { return m_result; }
  // Null without rows, past the end, or when the row was freed.
  const Row* GetCurrentRow() const;
  // Deletes the current row, leaving its slot empty, so that a long result
  // can be walked while it is released.
  void FreeCurrentRow();
  // The same for a row taken through GetResultSet; the cursor stays.
  void FreeRow(size_t index);
  void AddInsertSql(const std::string& statement) { m_insertSql.push_back(statement); }
  void ClearInsertSql() { m_insertSql.clear(); }

  // Runs statements in order, each after the :OLD_/:NEW_ substitution, in
  // one transaction when auto commit is on; a failing one rolls that
  // transaction back and is raised.
  void RunStatements(const std::vector<std::string>& statements);

  // ":OLD_name" becomes the current field's value and ":NEW_name" the edited
  // one, each as a quoted literal; a token that runs on into a longer name
  // is left alone. Inserted values are never searched again.
  std::string SubstituteOldNew(const std::string& statement) const;

  DatasetState GetState() const { return m_state; }
  const ColumnNameCache& GetColumnNameCache() const { return m_columnCache; }

protected:
  // The statement with each '?' replaced by its argument as a literal.
  std::string BoundText(const std::string& statement, SqlArguments arguments) const;

  // The engine's execution of one statement of RunStatements: its result
  // code, 0 for success.
  virtual int ExecuteStatement(const std::string& statement) = 0;

  Database* m_database;
  DatasetState m_state = DatasetState::Inactive;
  Fields m_fields;
  Fields m_edits;
  ResultTable m_result;
  ResultTable m_execResult;
  bool m_autoRefresh = false;
  bool m_active = false;
  int m_currentRow = 0;
  std::string m_execStatement;
  FieldValueMap m_locateParameters;
  bool m_bof = true;
  bool m_eof = true;
  bool m_autoCommit = true;
  std::string m_selectSql;
  std::vector<std::string> m_updateSql;
  std::vector<std::string> m_insertSql;
  std::vector<std::string> m_deleteSql;
  ColumnNameCache m_columnCache;
};

} // namespace dbiplus
