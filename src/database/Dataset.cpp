/*
 * Implements the engine-independent part of a database connection and of a result set that is
 * read, navigated and edited in memory. Open runs the select statement through Query; the
 * navigation methods move m_currentRow, and FillFields brings that row into m_fields. Insert or
 * Edit prepares m_edits, SetFieldValue changes it, and Post runs the statements stored by AddSql,
 * filling :OLD_ names from m_fields and :NEW_ names from m_edits. m_state decides which of these
 * calls take effect and which list a read by name or index uses. DbErrors, the exception thrown
 * here, logs its message as it is built.
 */
#include "database/Dataset.h"

#include "core/Log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace dbiplus
{
namespace
{

// Longer text is cut without an error, so this bounds both error messages and the statements given
// to AddSql.
constexpr size_t MaxStatementText = 8191;

std::string FormatV(const char* format, va_list args)
{
  char buffer[MaxStatementText + 1];
  const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
  // vsnprintf returns the length the full text would need, which may exceed the buffer: for 9000
  // characters only the 8191 that were written are taken.
  if (length < 0)
    return std::string();
  return std::string(buffer, std::min(static_cast<size_t>(length), MaxStatementText));
}

bool IsNameCharacter(char c)
{
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// An SQL string literal of the text: in single quotes, inner ones doubled.
void AppendLiteral(std::string& out, const std::string& text)
{
  out += '\'';
  for (const char c : text)
  {
    if (c == '\'')
      out += '\'';
    out += c;
  }
  out += '\'';
}

// The first entry whose name stands at `at` and is not the start of a
// longer name.
const FieldEntry* MatchToken(const Fields& entries, const std::string& statement, size_t at)
{
  // With columns id and idFile, the token idFile skips id, because the F after it continues the
  // name, so the order of those columns does not matter. The comparison is case-sensitive.
  for (const FieldEntry& entry : entries)
  {
    const std::string& name = entry.props.name;
    if (statement.compare(at, name.size(), name) != 0)
      continue;
    const size_t end = at + name.size();
    if (end < statement.size() && IsNameCharacter(statement[end]))
      continue;
    return &entry;
  }
  return nullptr;
}

} // namespace

// ---- DbErrors ----

DbErrors::DbErrors(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);
  Store(text);
}

// Takes the text literally, so a '%' in a quoted SQL statement is not read as a format.
DbErrors::DbErrors(const std::string& text)
{
  Store(text.substr(0, MaxStatementText));
}

void DbErrors::Store(const std::string& text)
{
  m_message = "SQL: " + text;
  CLog::Log(LOGERROR, "%s", m_message.c_str());
}

// ---- Database ----

Database::Database() = default;
Database::~Database() = default;

void Database::SetSslConfiguration(const std::string& key, const std::string& certificate,
                                   const std::string& caFile, const std::string& caPath,
                                   const std::string& ciphers, bool compression)
{
  m_key = key;
  m_certificate = certificate;
  m_caFile = caFile;
  m_caPath = caPath;
  m_ciphers = ciphers;
  m_compression = compression;
}

int Database::Connect(bool)
{
  return 0;
}

int Database::Initialise(const std::string& host, const std::string& port,
                         const std::string& database, const std::string& login,
                         const std::string& password, const std::string& key,
                         const std::string& certificate, const std::string& caFile,
                         const std::string& caPath, const std::string& ciphers, bool compression)
{
  m_host = host;
  m_port = port;
  m_database = database;
  m_login = login;
  m_password = password;
  m_key = key;
  m_certificate = certificate;
  m_caFile = caFile;
  m_caPath = caPath;
  m_ciphers = ciphers;
  m_compression = compression;
  return Connect(true);
}

int Database::CopyDatabase(const std::string&)
{
  return -1;
}

std::string Database::Prepare(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string result = PrepareV(format, args);
  va_end(args);
  return result;
}

// ---- Bound statements ----

std::string Dataset::BoundText(const std::string& statement, SqlArguments arguments) const
{
  if (m_database == nullptr)
    throw DbErrors("No Database Connection");
  std::string text;
  text.reserve(statement.size() + 32);
  const SqlArgument* next = arguments.begin();
  // Each '?' takes the next argument, also one inside quotes. With arguments 7 and abc, "a=? AND
  // b=?" becomes "a=7 AND b='abc'". Too few or too many arguments throw before the statement is
  // run.
  for (const char c : statement)
  {
    if (c != '?')
    {
      text += c;
      continue;
    }
    if (next == arguments.end())
      throw DbErrors("more '?' than arguments\nQuery: " + statement);
    if (next->Text() != nullptr)
      text += m_database->Prepare("'%s'", next->Text()->c_str());
    else
      text += std::to_string(next->Number());
    ++next;
  }
  if (next != arguments.end())
    throw DbErrors("more arguments than '?'\nQuery: " + statement);
  return text;
}

bool Dataset::QueryBound(const std::string& statement, SqlArguments arguments)
{
  return Query(BoundText(statement, arguments));
}

int Dataset::ExecBound(const std::string& statement, SqlArguments arguments)
{
  return Exec(BoundText(statement, arguments));
}

size_t Dataset::QueryEachRow(const std::string& statement, const RowReader& reader)
{
  // An engine without a reading of its own: the rows as Query keeps them.
  Query(statement);
  // Counts the rows given to the reader; freed rows are skipped and not counted.
  size_t handed = 0;
  try
  {
    for (const std::unique_ptr<Row>& row : m_result.rows)
    {
      if (row != nullptr)
      {
        reader(*row);
        ++handed;
      }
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

// ---- ColumnNameCache ----

int& ColumnNameCache::Lookup(const std::string& name, bool& hit)
{
  // Returns a reference to the stored column index for the name. On a miss, hit is false and the
  // index is -1 until the caller fills it in, which must happen before the next Lookup or Clear,
  // as both can invalidate the reference.
  hit = true;
  const int count = static_cast<int>(m_entries.size());
  if (m_last >= 0 && count > 0)
  {
    // Rows are usually read in the same column order, so the entry after the last used one is
    // tried first. The modulo wraps from the last entry to entry 0 for the next row.
    const int next = (m_last + 1) % count;
    if (m_entries[static_cast<size_t>(next)].name == name)
    {
      m_last = next;
      return m_entries[static_cast<size_t>(next)].index;
    }
  }

  // m_sorted holds positions in m_entries ordered by name, so entries can stay in reading order
  // and still be found by binary search.
  const auto found = std::lower_bound(m_sorted.begin(), m_sorted.end(), name,
                                      [this](int position, const std::string& key) {
                                        return m_entries[static_cast<size_t>(position)].name < key;
                                      });
  if (found != m_sorted.end() && m_entries[static_cast<size_t>(*found)].name == name)
  {
    m_last = *found;
    return m_entries[static_cast<size_t>(*found)].index;
  }

  // The new entry goes right after the last used one, so the next row's
  // reads in the same order hit step one. Entries behind it move up by one,
  // and so must every position that names them.
  hit = false;
  const size_t sortedAt = static_cast<size_t>(found - m_sorted.begin());
  // With entries a, b and a used last, adding c gives a, c, b. The sorted positions 0, 1 first
  // become 0, 2 and then 0, 2, 1, still in name order.
  const int position = m_last + 1;
  for (int& stored : m_sorted)
  {
    if (stored >= position)
      ++stored;
  }
  m_entries.insert(m_entries.begin() + position, Entry{-1, name});
  m_sorted.insert(m_sorted.begin() + static_cast<std::ptrdiff_t>(sortedAt), position);
  m_last = position;
  return m_entries[static_cast<size_t>(position)].index;
}

void ColumnNameCache::Clear()
{
  m_last = -1;
  m_entries.clear();
  m_sorted.clear();
}

// ---- Dataset ----

Dataset::Dataset(Database* database) : m_database(database) {}

Dataset::~Dataset() = default;

void Dataset::PostInsert()
{
  // Last runs after the statements and any refresh, so the dataset stands on the last row of the
  // result, which is the new one only if the select returns it last.
  RunStatements(m_insertSql);
  Last();
}

void Dataset::PostUpdate()
{
  RunStatements(m_updateSql);
}

void Dataset::PostDelete()
{
  RunStatements(m_deleteSql);
}

void Dataset::FillFields()
{
  if (m_database == nullptr || m_result.header.empty() || m_currentRow > GetRowCount())
    return;

  // Names and column properties are copied when the list is empty; later calls replace only the
  // values. Close empties m_fields, so the next result brings its own names.
  if (m_fields.empty())
  {
    m_fields.resize(m_result.header.size());
    for (size_t i = 0; i < m_fields.size(); ++i)
      m_fields[i].props = m_result.header[i];
  }

  if (const Row* row = GetCurrentRow())
  {
    m_fields.resize(row->size());
    for (size_t i = 0; i < row->size(); ++i)
      m_fields[i].val.Share((*row)[i]);
    return;
  }

  m_fields.resize(m_result.header.size());
  for (FieldEntry& field : m_fields)
    field.val = FieldValue();
}

FieldValue Dataset::GetFieldValueOrEmpty(const std::string& name) const
{
  if (m_state == DatasetState::Inactive)
    return FieldValue();
  for (const FieldEntry& field : m_fields)
  {
    if (field.props.name == name)
      return field.val;
  }
  return FieldValue();
}

int Dataset::CompareNames(const std::string& a, const std::string& b)
{
  // Letters compare without case, and a name that is the start of another sorts before it: id and
  // ID give 0, id and idFile give -1.
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i)
  {
    const int ca = std::toupper(static_cast<unsigned char>(a[i]));
    const int cb = std::toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

void Dataset::AddSql(SqlKind kind, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string statement = FormatV(format, args);
  va_end(args);

  // Select and Exec hold one statement, which a new one replaces. The other kinds collect
  // statements that RunStatements executes in the order they were added.
  switch (kind)
  {
    case SqlKind::Select:
      m_selectSql = std::move(statement);
      break;
    case SqlKind::Update:
      m_updateSql.push_back(std::move(statement));
      break;
    case SqlKind::Insert:
      m_insertSql.push_back(std::move(statement));
      break;
    case SqlKind::Delete:
      m_deleteSql.push_back(std::move(statement));
      break;
    case SqlKind::Exec:
      m_execStatement = std::move(statement);
      break;
  }
}

int Dataset::nextid(const std::string& sequenceName)
{
  if (m_database == nullptr)
    return -1;
  return m_database->nextid(sequenceName);
}

void Dataset::Open()
{
  if (m_selectSql.empty())
  {
    m_state = DatasetState::Inactive;
    return;
  }
  Query(m_selectSql);
}

void Dataset::Open(const std::string& statement)
{
  m_selectSql = statement;
  Open();
}

void Dataset::Close()
{
  m_active = false;
  m_currentRow = 0;
  m_bof = m_eof = true;
  // The cached positions belong to the columns of this result and could name the wrong columns in
  // the next.
  m_columnCache.Clear();
  m_result.Clear();
  m_fields.clear();
  m_edits.clear();
  m_state = DatasetState::Inactive;
}

void Dataset::Refresh()
{
  if (m_currentRow != 0 && m_active)
  {
    // Saved first, because Close resets m_currentRow to 0. Seek limits it to the new result if
    // that has fewer rows.
    const int row = m_currentRow;
    Close();
    Open();
    Seek(row);
    return;
  }
  Open();
}

bool Dataset::DropIndex(const std::string&, const std::string&)
{
  return false;
}

bool Dataset::HasIndex(const std::string&, const std::string&)
{
  return false;
}

int64_t Dataset::InsertUnlessStored(const std::string& statement, SqlArguments arguments,
                                    const std::string&, bool& added)
{
  ExecBound(statement, arguments);
  added = true;
  return GetInsertId();
}

bool Dataset::Seek(int position)
{
  if (m_state != DatasetState::Select)
    return false;
  const int count = GetRowCount();
  // Out-of-range positions are moved to the nearest row: with 5 rows, 9 becomes 4 and -1 becomes
  // 0. The inner max keeps the upper bound from being -1 for an empty result.
  m_currentRow = std::clamp(position, 0, std::max(count - 1, 0));
  m_bof = m_eof = (count == 0);
  FillFields();
  return true;
}

bool Dataset::GotoRecord(int number)
{
  if (m_state != DatasetState::Select)
    return false;
  // Records count from 1, rows from 0.
  return Seek(number - 1);
}

void Dataset::First()
{
  if (m_state == DatasetState::Select)
  {
    m_currentRow = 0;
    m_bof = m_eof = (GetRowCount() < 1);
  }
  FillFields();
}

void Dataset::Last()
{
  if (m_state == DatasetState::Select)
  {
    m_currentRow = std::max(GetRowCount() - 1, 0);
    m_bof = m_eof = (GetRowCount() < 1);
  }
  FillFields();
}

void Dataset::Next()
{
  if (m_state == DatasetState::Select)
  {
    const int count = GetRowCount();
    m_bof = false;
    // The position stops at the last row and only m_eof changes, so a loop ends by testing IsEof
    // after Next. The fields then keep the last row's values.
    if (m_currentRow < count - 1)
    {
      m_eof = false;
      ++m_currentRow;
    }
    else
    {
      m_eof = true;
    }
    if (count < 1)
      m_bof = m_eof = true;
  }
  if (!m_eof)
    FillFields();
}

void Dataset::Prev()
{
  if (m_state == DatasetState::Select)
  {
    m_eof = false;
    if (m_currentRow > 0)
    {
      m_bof = false;
      --m_currentRow;
    }
    else
    {
      m_bof = true;
    }
    if (GetRowCount() < 1)
      m_bof = m_eof = true;
  }
  FillFields();
}

void Dataset::Insert()
{
  m_edits.resize(m_fields.size());
  for (size_t i = 0; i < m_fields.size(); ++i)
  {
    // The names come from the current result, so without one m_edits is empty and SetFieldValue
    // finds no field. m_fields is blanked too, so :OLD_ names yield default values.
    m_fields[i].val = FieldValue();
    m_edits[i].val = FieldValue();
    m_edits[i].props = m_fields[i].props;
  }
  m_state = DatasetState::Insert;
}

void Dataset::Edit()
{
  if (m_state != DatasetState::Select)
    throw DbErrors("Editing is possible only when query exists!");
  // m_fields keeps the values from before the edit, for :OLD_ names, while changes go to this
  // copy.
  m_edits = m_fields;
  m_state = DatasetState::Edit;
}

void Dataset::Post()
{
  if (m_state == DatasetState::Insert)
    PostInsert();
  else if (m_state == DatasetState::Edit)
    PostUpdate();
}

void Dataset::Delete()
{
  if (m_state == DatasetState::Select)
    PostDelete();
}

void Dataset::Cancel()
{
  if (m_state != DatasetState::Insert && m_state != DatasetState::Edit)
    return;
  m_state = m_result.header.empty() ? DatasetState::Inactive : DatasetState::Select;
}

void Dataset::SetLocateParameters(const FieldValueMap& parameters)
{
  if (&parameters != &m_locateParameters)
    m_locateParameters = parameters;
}

bool Dataset::Locate(const FieldValueMap& parameters)
{
  SetLocateParameters(parameters);
  return Locate();
}

bool Dataset::Locate()
{
  if (m_locateParameters.empty())
    return false;
  First();
  return FindNext();
}

bool Dataset::FindNext()
{
  if (m_locateParameters.empty())
    return false;
  while (!IsEof())
  {
    bool match = true;
    for (const auto& [name, value] : m_locateParameters)
    {
      // All given fields must match, compared as text, so the number 5 equals the text "5". An
      // unknown name throws from FieldValueByName.
      if (value.GetAsString() != FieldValueByName(name).GetAsString())
      {
        match = false;
        break;
      }
    }
    if (match)
      return true;
    Next();
  }
  return false;
}

const char* Dataset::GetFieldName(int index) const
{
  if (index < 0 || index >= GetFieldCount())
    return nullptr;
  return m_fields[static_cast<size_t>(index)].props.name.c_str();
}

int Dataset::GetFieldIndex(const std::string& name) const
{
  for (size_t i = 0; i < m_fields.size(); ++i)
  {
    if (m_fields[i].props.name == name)
      return static_cast<int>(i);
  }
  return -1;
}

int Dataset::GetFieldLength(int index) const
{
  if (index < 0 || index >= GetFieldCount())
    return 0;
  return m_fields[static_cast<size_t>(index)].props.length;
}

bool Dataset::SetFieldValue(const std::string& name, const FieldValue& value)
{
  if (m_state != DatasetState::Insert && m_state != DatasetState::Edit)
    throw DbErrors("Not in Insert or Edit state");
  bool found = false;
  // Goes on after a match: a joined select can hold the same column name twice, and each of them
  // gets the value.
  for (FieldEntry& entry : m_edits)
  {
    if (CompareNames(entry.props.name, name) == 0)
    {
      entry.val = value;
      found = true;
    }
  }
  if (!found)
    throw DbErrors("Field not found: %s", name.c_str());
  return true;
}

const FieldValue& Dataset::FieldValueByIndex(int index) const
{
  if (m_state == DatasetState::Inactive)
    throw DbErrors("Dataset state is Inactive");
  const bool editing = m_state == DatasetState::Insert || m_state == DatasetState::Edit;
  const Fields& list = editing ? m_edits : m_fields;
  if (index < 0 || index >= GetFieldCount() || static_cast<size_t>(index) >= list.size())
    throw DbErrors("Field index not found: %d", index);
  return list[static_cast<size_t>(index)].val;
}

const FieldValue& Dataset::FieldValueByName(const std::string& name)
{
  if (m_state == DatasetState::Inactive)
    throw DbErrors("Dataset state is Inactive");

  if (m_state == DatasetState::Insert || m_state == DatasetState::Edit)
  {
    for (const FieldEntry& entry : m_edits)
    {
      if (CompareNames(entry.props.name, name) == 0)
        return entry.val;
    }
    throw DbErrors("Field not found: %s", name.c_str());
  }

  bool hit = false;
  // The index is cached under the name as spelled by the caller. A name that was not found keeps
  // -1, so asking again throws from FieldValueByIndex without another search.
  int& cached = m_columnCache.Lookup(name, hit);
  if (hit)
    return FieldValueByIndex(cached);

  // The name movie.c00 matches a column named movie.c00 or just c00, whichever comes first.
  // Without a dot, column is empty and must not be compared, or it would match an unnamed column.
  const size_t dot = name.find('.');
  const std::string column = dot != std::string::npos ? name.substr(dot + 1) : std::string();
  for (size_t i = 0; i < m_fields.size(); ++i)
  {
    const std::string& entryName = m_fields[i].props.name;
    if (CompareNames(entryName, name) == 0 ||
        (dot != std::string::npos && CompareNames(entryName, column) == 0))
    {
      cached = static_cast<int>(i);
      return m_fields[i].val;
    }
  }
  throw DbErrors("Field not found: %s", name.c_str());
}

const Row* Dataset::GetCurrentRow() const
{
  if (m_currentRow < 0 || m_currentRow >= GetRowCount())
    return nullptr;
  return m_result.rows[static_cast<size_t>(m_currentRow)].get();
}

void Dataset::FreeCurrentRow()
{
  if (m_currentRow < 0 || m_currentRow >= GetRowCount())
    return;
  // Only the row's values are released. Its slot stays, so the positions of the other rows do not
  // shift, and GetCurrentRow returns null for it.
  m_result.rows[static_cast<size_t>(m_currentRow)].reset();
}

void Dataset::FreeRow(size_t index)
{
  if (index < m_result.rows.size())
    m_result.rows[index].reset();
}

void Dataset::RunStatements(const std::vector<std::string>& statements)
{
  // Checked outside the try block, whose handler uses m_database.
  if (m_database == nullptr)
    throw DbErrors("No Database Connection");

  try
  {
    if (m_autoCommit)
      m_database->StartTransaction();

    for (const std::string& statement : statements)
    {
      const std::string substituted = SubstituteOldNew(statement);
      const int result = ExecuteStatement(substituted);
      if (result != 0)
      {
        m_database->SetError(result, substituted);
        throw DbErrors(m_database->GetErrorMessage());
      }
    }

    if (m_database->InTransaction() && m_autoCommit)
      m_database->CommitTransaction();

    m_active = true;
    m_state = DatasetState::Select;
    // Refresh goes last: it closes the dataset, which clears the m_edits that the substitution
    // reads.
    if (m_autoRefresh)
      Refresh();
  }
  catch (...)
  {
    // With m_autoCommit off, a failure also rolls back a transaction that the caller started.
    if (m_database->InTransaction())
      m_database->RollbackTransaction();
    throw;
  }
}

std::string Dataset::SubstituteOldNew(const std::string& statement) const
{
  static const std::string oldPrefix = ":OLD_";
  static const std::string newPrefix = ":NEW_";

  // One pass over the statement: what was put in is never scanned again, so
  // a value holding a token can neither grow the text without end nor break
  // out of its literal.
  std::string out;
  size_t copied = 0;
  size_t pos = statement.find(':');
  while (pos != std::string::npos)
  {
    const bool isOld = statement.compare(pos, oldPrefix.size(), oldPrefix) == 0;
    const bool isNew = !isOld && statement.compare(pos, newPrefix.size(), newPrefix) == 0;
    const FieldEntry* entry = nullptr;
    // Both prefixes have five characters, so oldPrefix.size() gives the start of the name for
    // either. Without a matching column the colon stays as plain text.
    if (isOld || isNew)
      entry = MatchToken(isOld ? m_fields : m_edits, statement, pos + oldPrefix.size());
    if (entry == nullptr)
    {
      pos = statement.find(':', pos + 1);
      continue;
    }
    // If a holds it's in m_edits, "SET a=:NEW_a" becomes "SET a='it''s'". copied marks the end of
    // the replaced token, and the text between tokens is taken over unchanged.
    out.append(statement, copied, pos - copied);
    AppendLiteral(out, entry->val.GetAsString());
    copied = pos + oldPrefix.size() + entry->props.name.size();
    pos = statement.find(':', copied);
  }
  // A replacement moves copied past 0, so 0 means there was none.
  if (copied == 0)
    return statement;
  out.append(statement, copied, std::string::npos);
  return out;
}

} // namespace dbiplus
