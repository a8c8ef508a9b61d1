// Library items read back: rows of the views to tags, the look-ups that
// complete a tag, and the item and file getters built on them.
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "database/Dataset.h"
#include "filesystem/protocols/StackDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "video/database/VideoColumn.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{

// The getters that log a failed path pass it through here first, since a path may be a URL that
// carries a user name and password.
std::string Redacted(const std::string& path)
{
  return CURL::GetRedacted(path);
}

// Both branches hand out a reference to a string that outlives the call, the function's static or
// the settings' own, so nothing is copied per split. An empty setting falls back to " / " because
// an empty separator gives nothing to cut at. The same text cuts stored lists in SplitList and
// joins the artists of a label in GetMusicVideosByArtist.
const std::string& ItemSeparator()
{
  static const std::string fallback = " / ";
  const std::string& separator = CAdvancedSettings::GetInstance().videoItemSeparator;
  return separator.empty() ? fallback : separator;
}

// With the fallback separator "Drama / Comedy" becomes "Drama" and "Comedy".
std::vector<std::string> SplitList(const std::string& text)
{
  // An empty column means no entries at all, whatever the splitter would make of an empty text.
  if (text.empty())
    return {};
  return TextUtils::Split(text, ItemSeparator());
}

// Read once before any field, so a narrow row fails whole instead of
// leaving a half-read tag behind.
void RequireWidth(const dbiplus::Row& row, size_t highest, const char* reader)
{
  // `highest` is an index, not a count, so a row of exactly that size is already too narrow: 36
  // fields end at index 35, and a reader that needs index 36 is told "has 36 fields, needs 37".
  if (row.size() <= highest)
    throw std::out_of_range(std::string(reader) + ": row has " + std::to_string(row.size()) +
                            " fields, needs " + std::to_string(highest + 1));
}

// A reader's text of a field: a copy from a row kept, moved out of a row
// the listing frees once read.
std::string TextOf(const dbiplus::FieldValue& value)
{
  return value.GetAsString();
}

// Overload resolution picks this form when the reader was given a mutable row. The field's text
// counts as spent afterwards, so a reader must take each column's text just once and reuse the
// tag's copy if it needs it again.
std::string TextOf(dbiplus::FieldValue& value)
{
  // Most columns of most rows are NULL: nothing to move.
  return value.IsNull() ? std::string() : value.TakeAsString();
}

// The form for a row that is kept: the field gets its own copy and the row stays as it was.
void AssignText(std::string& field, const dbiplus::FieldValue& value)
{
  field = value.GetAsString();
}

// Copied into the field's own text: the row's text lives in the result's
// store, so a text taken out would be a copy made and then moved in. A NULL
// column, the common case, clears in place.
[[gnu::always_inline]] inline void AssignText(std::string& field, dbiplus::FieldValue& value)
{
  if (value.IsNull())
  {
    field.clear();
    return;
  }
  // The view below may point into this buffer instead of the row, so it has to live until the
  // append is done.
  std::string buffer;
  const std::string_view text = value.GetAsStringView(buffer);
  // Appended to the cleared field rather than assigned: the row's text is
  // never the field's own, and the append skips the assignment's checks
  // for a text that overlaps its target.
  field.clear();
  field.append(text.data(), text.size());
}

// A NULL number reads 0 on both engines: its text is not parsed.
int IntOf(const dbiplus::FieldValue& value)
{
  return value.IsNull() ? 0 : value.GetAsInt();
}

// A field's text read in place, for a reader that only parses or joins it:
// a stored date or a file name is too long to be copied without a block of
// its own. Valid while the row and `buffer` are unchanged.
std::string_view ViewOf(const dbiplus::FieldValue& value, std::string& buffer)
{
  // The caller owns `buffer` and must declare it outside the expression that uses the view. A NULL
  // column gives an empty view and leaves the buffer alone.
  return value.IsNull() ? std::string_view() : value.GetAsStringView(buffer);
}

CDateTime DbDateTime(const dbiplus::FieldValue& value)
{
  // Most films were never played: a NULL is the empty date, with no parse.
  if (value.IsNull())
    return CDateTime();
  // Backs the view during the parse and may be dropped afterwards, since the date keeps no text.
  std::string buffer;
  CDateTime date;
  date.SetFromDBDateTime(value.GetAsStringView(buffer));
  return date;
}

// The path for a column without a field pointer: the value is handed to the tag through the
// column's `read` and `assign` functions. Only Text and TextList are stored this way, a column of
// another kind leaves the tag as it was. An empty list text is skipped too, so it does not clear a
// list the tag already has.
template<class Value>
[[gnu::always_inline]] inline void AssignOutOfLine(const VideoColumn& column, Value& value,
                                                   CVideoInfoTag& details)
{
  // A NULL text, read as empty here, where the tag holds none: the setter
  // would store an empty text over an empty one.
  if constexpr (!std::is_const_v<Value>)
  {
    // `read` returns an untyped pointer, so the kind must be tested before the cast to a string.
    // The short circuit keeps that order.
    if (column.kind == VideoColumn::Text && value.IsNull() &&
        static_cast<const std::string*>(column.read(details))->empty())
      return;
  }
  std::string text = TextOf(value);
  if (column.kind == VideoColumn::Text)
    column.assign(details, &text);
  else if (column.kind == VideoColumn::TextList && !text.empty())
  {
    // `assign` takes the address of a string for Text and of a vector for TextList. The kind alone
    // tells which one it gets, so the kind in a column table has to match what its setter expects.
    std::vector<std::string> list = SplitList(text);
    column.assign(details, &list);
  }
}

// One column into its field. With a constant column the kind's branch and
// the field's look-up fold away.
template<class Value>
[[gnu::always_inline]] inline void FillColumn(const VideoColumn& column, Value& value,
                                              CVideoInfoTag& details)
{
  // A null field pointer marks a column whose value can't be written in place and has to go
  // through the column's functions.
  if (column.field == nullptr)
  {
    AssignOutOfLine(column, value, details);
    return;
  }
  // The pointer is untyped. Each case casts it to the type its kind stands for, so a table entry
  // with the wrong kind would write over memory of another type with no error from the compiler.
  void* field = column.field(details);
  switch (column.kind)
  {
    case VideoColumn::Text:
      AssignText(*static_cast<std::string*>(field), value);
      break;
    // Both kinds are stored as a plain int, and a NULL becomes 0.
    case VideoColumn::Integer:
    case VideoColumn::Count:
      *static_cast<int*>(field) = IntOf(value);
      break;
    case VideoColumn::Real:
      *static_cast<float*>(field) = value.IsNull() ? 0.0f : value.GetAsFloat();
      break;
    case VideoColumn::Flag:
      *static_cast<bool*>(field) = value.GetAsBool();
      break;
    // Unlike a Text column, which is cleared by NULL, an empty list column leaves the vector as it
    // is. For the fresh tags built by the getters in this file that comes to the same: an empty
    // list.
    case VideoColumn::TextList:
    {
      const std::string text = TextOf(value);
      if (!text.empty())
        *static_cast<std::vector<std::string>*>(field) = SplitList(text);
      break;
    }
    case VideoColumn::Date:
      static_cast<CDateTime*>(field)->SetFromDBDate(TextOf(value));
      break;
    case VideoColumn::DateTime:
    {
      // Declared in the case's own block so that it outlives the view passed to the parser.
      std::string buffer;
      static_cast<CDateTime*>(field)->SetFromDBDateTime(ViewOf(value, buffer));
      break;
    }
    // A kind not named above writes nothing, but its column still takes up its place in the row,
    // so the columns after it stay aligned.
    default:
      break;
  }
}

// Column i of the table is read from row field first + i, so the table must list its columns in
// the order the row has them. The count test also guards the arithmetic: with first 0 and count 0
// the highest index would be -1, which as a size_t is the largest value there is and would make
// every row look too narrow.
template<class Row>
void FillColumns(Row& row, int count, const VideoColumn* columns, CVideoInfoTag& details, int first)
{
  // Told once for the row, not column by column.
  if (count > 0)
    RequireWidth(row, static_cast<size_t>(first + count - 1), "FillColumns");
  for (int i = 0; i < count; ++i)
    FillColumn(columns[i], row[static_cast<size_t>(first + i)], details);
}

// The fold over the comma operator expands to one FillColumn call per index, run from left to
// right. `Columns` is a template argument, so each call sees a constant column and its kind is
// known when compiling.
template<const auto& Columns, class Row, size_t... I>
void FillFixedColumns(Row& row, CVideoInfoTag& details, size_t first, std::index_sequence<I...>)
{
  (FillColumn(Columns[I], row[first + I], details), ...);
}

// A listed row's columns without the loop: walking the table calls through
// each column's field pointer and jumps on its kind, branches that miss on
// column after column of every row.
template<const auto& Columns, class Row>
void FillFixedColumns(Row& row, CVideoInfoTag& details, size_t first)
{
  // The number of columns comes from the type of the table, so adding a column to the table widens
  // both the check and the expansion with no other edit here.
  constexpr size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(Columns)>>;
  // One check covers the whole expansion, as the calls that follow index the row without testing
  // it again.
  RequireWidth(row, first + count - 1, "FillColumns");
  FillFixedColumns<Columns>(row, details, first, std::make_index_sequence<count>());
}

// Reads two neighbouring fields, the position reached and then the total. The caller's width check
// has to cover position + 1: the movie reader passes 35 and therefore requires index 36, the
// episode reader passes 39 and requires 40, the music video reader passes 32 and requires 33.
void SetResumeFromView(CVideoInfoTag& details, const dbiplus::Row& row, size_t position)
{
  // Whole seconds, as the views have always been read.
  details.SetResumeTimes(IntOf(row[position]), IntOf(row[position + 1]));
}

// The first member speaks for the whole stack, the others are not looked at. GetResumePoint uses
// this to choose between one bookmark for the file and one for each member.
bool IsDiscImageStack(const std::string& path)
{
  if (!PathUtils::IsStack(path))
    return false;
  return CFileItem(XFILE::CStackDirectory::GetFirstStackedFile(path), false).IsDiscImage();
}

} // namespace

// Joins a stored folder and a stored name into the path of the item. "/media/films/" and "a.mkv"
// take the short way and give "/media/films/a.mkv". Anything with a backslash, a "://", a folder
// that does not begin and end with a slash, or an empty name goes through PathUtils instead. The
// short way must give what AddFileToFolder would, so widen its conditions with care.
std::string CVideoDatabase::BuildFilePath(const std::string& path, std::string_view fileName)
{
  // Most rows hold a local folder and a plain name, which join as they
  // stand: neither is a URL (a stack, an archive member, a plug-in) nor has
  // a backslash to turn, and the folder is no DOS path and ends in a slash.
  if (!path.empty() && path.front() == '/' && path.back() == '/' && !fileName.empty() &&
      fileName.front() != '/')
  {
    // A colon is rare and then told exactly; memchr looks at many bytes a
    // step, where a test of each byte costs more than the join itself.
    const auto plain = [](std::string_view text) {
      return std::memchr(text.data(), '\\', text.size()) == nullptr &&
             std::memchr(text.data(), ':', text.size()) == nullptr;
    };
    // The first half settles names without any colon. A name such as "Part 1: Dawn.mkv" fails it
    // but passes the second, since a colon alone does not make a URL, only "://" does.
    if ((plain(path) && plain(fileName)) ||
        (path.find('\\') == std::string::npos && fileName.find('\\') == std::string::npos &&
         path.find("://") == std::string::npos && fileName.find("://") == std::string::npos))
    {
      // One allocation: path + fileName would copy a long folder and then
      // grow it again for the name.
      std::string joined;
      // Both lengths are known, so the two appends fit without growing the string.
      joined.reserve(path.size() + fileName.size());
      joined.append(path).append(fileName);
      return joined;
    }
  }
  std::string name(fileName);
  // A stack or an archive member is stored with its full path as its name, and under a plug-in
  // path the name stands alone as well. Putting the folder in front would spoil all three.
  if (PathUtils::IsStack(name) || PathUtils::IsInArchive(name) || PathUtils::IsPlugin(path))
    return name;
  return PathUtils::AddFileToFolder(path, name);
}

// The look-ups that complete a tag need the second dataset, because the first one usually still
// holds the row being read or listed. A query on the first would replace that result halfway
// through.
bool CVideoDatabase::IsOpenWithSecond() const
{
  return IsOpen() && m_insertDataset != nullptr;
}

// Transactions nest by counting: the first call opens a real one, deeper calls only raise the
// depth. In a write batch the batch itself is depth 1, so a writer that begins arrives at depth 2
// and gets a savepoint. Anything nested inside that writer is counted only. Each call needs one
// matching commit or rollback.
void CVideoDatabase::BeginTransaction()
{
  if (m_transactionDepth++ == 0)
  {
    // The outermost transaction starts with no remembered path id and no failure left over from
    // the one before. Retried relies on m_lastTransactionLost being cleared here, so that it
    // judges the latest attempt.
    ForgetPathId();
    m_transactionFailed = false;
    m_lastTransactionLost = false;
    CDatabase::BeginTransaction();
  }
  else if (m_batchOpen && m_transactionDepth == 2)
    BeginBatchedWriter();
}

// Runs a writer and runs it again as long as it failed because its transaction was lost. A
// negative result means failure. The writer is called whole each time, so it must begin its own
// transaction and keep nothing from an earlier attempt outside the database that would be wrong
// the second time.
int CVideoDatabase::Retried(const char* writer, const std::function<int()>& write)
{
  // Inside an outer transaction a retry could only repeat this writer's part, while the statements
  // before it would be gone too. The result goes up unchanged, and the outermost caller decides.
  if (m_transactionDepth > 0)
    return write();
  for (int attempt = 1;; ++attempt)
  {
    const int result = write();
    // A failure for any other reason would just repeat itself, so it is returned at once.
    if (result >= 0 || !m_lastTransactionLost)
      return result;
    // Attempts count from 1 and the last one does not wait. If TransactionAttempts were 3, the
    // writer would run at most three times with two waits between.
    if (attempt == TransactionAttempts)
    {
      CLog::Log(LOGERROR, "%s - not stored after %i attempts: %s", writer, attempt,
                LastError().c_str());
      return result;
    }
    CLog::Log(LOGWARNING, "%s - the server undid the transaction, storing again: %s", writer,
              LastError().c_str());
    WaitBeforeAttempt(attempt);
  }
}

// A nested commit ends only its own level and writes nothing. It returns false if a nested level
// was rolled back, so the writer learns early that the whole will not be kept. Only the outermost
// commit reaches the database, and it turns into a rollback if anything inside had failed.
bool CVideoDatabase::CommitTransaction()
{
  if (m_transactionDepth > 1)
  {
    --m_transactionDepth;
    // Falling back to depth 1 inside a batch means one whole writer has ended. Its savepoint is
    // settled now, while the batch's transaction stays open.
    if (m_batchOpen && m_transactionDepth == 1)
      return EndBatchedWriter(!m_transactionFailed);
    return !m_transactionFailed;
  }
  // Copied before the members are reset, since the state must be ready for the next transaction on
  // every way out of here.
  const bool failed = m_transactionFailed;
  m_transactionDepth = 0;
  ForgetPathId();
  m_transactionFailed = false;
  if (failed)
  {
    // Asked before the rollback is sent, so that it tells of the state the failed statements left
    // behind.
    m_lastTransactionLost = TransactionLost();
    CDatabase::RollbackTransaction();
    return false;
  }
  // Read in the transaction, which holds the lock already: after the commit
  // each statement would take and drop a read lock of its own. One
  // statement answers the three flags as bits; a failed query answers none.
  const int held = std::atoi(GetSingleValue("SELECT EXISTS (SELECT 1 FROM movie) + "
                                            "2 * EXISTS (SELECT 1 FROM tvshow) + "
                                            "4 * EXISTS (SELECT 1 FROM musicvideo)")
                                 .c_str());
  // The library flags below are changed only after the commit succeeded. Until then the counts
  // read above include rows that may still vanish.
  if (!CDatabase::CommitTransaction())
  {
    m_lastTransactionLost = TransactionLost();
    return false;
  }
  // The numbers 2, 4 and 5 are the service's keys and not the bits of `held`. A `held` of 5 is 1 +
  // 4, movies and music videos but no shows, so flags 2 and 5 are set and flag 4 is cleared.
  const auto services = GetServices<VideoDatabaseServices>();
  services->setLibraryFlag(2, (held & 1) != 0);
  services->setLibraryFlag(4, (held & 2) != 0);
  services->setLibraryFlag(5, (held & 4) != 0);
  return true;
}

// A nested rollback can't undo its part alone: it marks the transaction as failed, and the
// outermost commit then rolls everything back. A writer in a batch is the exception, as its
// savepoint lets it be undone while the writers before it are kept.
void CVideoDatabase::RollbackTransaction()
{
  // A path added by the undone statements must not be handed out again.
  ForgetPathId();
  if (m_transactionDepth > 1)
  {
    --m_transactionDepth;
    // EndBatchedWriter leaves the failure mark cleared, so one refused writer does not condemn the
    // batch.
    if (m_batchOpen && m_transactionDepth == 1)
      EndBatchedWriter(false);
    else
      m_transactionFailed = true;
    return;
  }
  // Also reached with the depth already at 0, as when CommitWriteBatch calls it after a failed
  // commit. Setting the depth instead of lowering it keeps it from going negative.
  m_transactionDepth = 0;
  m_transactionFailed = false;
  m_lastTransactionLost = TransactionLost();
  CDatabase::RollbackTransaction();
}

// Opens one transaction around many writers, so that SQLite has one commit to make instead of one
// for each. Returns false, with nothing opened, on another engine, on a closed database, inside a
// transaction or when a batch is already running. The caller can then write without a batch, each
// writer in its own transaction.
bool CVideoDatabase::BeginWriteBatch()
{
  if (!m_sqlite || !IsOpen() || m_transactionDepth != 0 || m_batchOpen || BatchStillOpen())
    return false;
  BeginTransaction();
  // The begin reports nothing here, so the connection is asked whether a transaction is really
  // open. If not, the depth is put back to 0, or the next writer would think itself nested and
  // never commit.
  if (!BatchStillOpen())
  {
    m_transactionDepth = 0;
    return false;
  }
  m_batchOpen = true;
  return true;
}

// Ends the batch and then runs what AfterCommit has queued. The queued actions run only if the
// commit succeeded, and in the order they were added. On false the writers since the batch began,
// or since it was last restarted, are not kept.
bool CVideoDatabase::CommitWriteBatch()
{
  if (!m_batchOpen)
    return false;
  // Writers are balanced: the batch is the one transaction left.
  m_transactionDepth = 1;
  const bool open = BatchStillOpen();
  // Cleared before the commit and before the actions run: an action that calls AfterCommit itself
  // is then carried out at once instead of landing in a queue that nobody empties.
  m_batchOpen = false;
  // Taken out of the member first, so that a lost batch drops its actions on every early return
  // and the next batch starts with an empty queue.
  std::vector<std::function<void()>> waiting = std::move(m_afterCommit);
  m_afterCommit.clear();
  // The transaction has already gone, so there is nothing to commit. The rollback brings the base
  // class back in step with the connection.
  if (!open)
  {
    ForgetPathId();
    m_transactionDepth = 0;
    m_transactionFailed = false;
    CDatabase::RollbackTransaction();
    return false;
  }
  if (!CommitTransaction())
  {
    RollbackTransaction();
    return false;
  }
  for (const std::function<void()>& action : waiting)
    action();
  return true;
}

// Defers work that must not be seen before the rows are stored. Only a batch defers: with none
// open the action runs before this call returns. A batch that is restarted or lost drops its queue
// without running it.
void CVideoDatabase::AfterCommit(std::function<void()> action)
{
  if (m_batchOpen)
    m_afterCommit.push_back(std::move(action));
  else
    action();
}

// Asks the connection and not m_transactionDepth, since SQLite may roll a transaction back by
// itself on some errors, such as a full disk, and the counter would not notice.
bool CVideoDatabase::BatchStillOpen()
{
  return m_connection != nullptr && m_connection->TransactionStillOpen();
}

// Gives one writer of the batch a savepoint to fall back to. The failure mark is cleared first, so
// the writer is judged by its own statements only.
void CVideoDatabase::BeginBatchedWriter()
{
  m_transactionFailed = false;
  if (!BatchStillOpen())
  {
    // What the lost transaction held is gone, and so is what waited on it;
    // the writers that follow make a batch of their own.
    CLog::Log(LOGERROR, "%s - the batch's transaction was undone: %s",
              "CVideoDatabase::BeginTransaction", LastError().c_str());
    RestartBatch();
  }
  // Set to true only after the statement went through. If it throws, the flag stays false and
  // EndBatchedWriter won't try to release a savepoint that does not exist.
  m_writerSavepoint = false;
  try
  {
    m_dataset->Exec("SAVEPOINT batched_writer");
    m_writerSavepoint = true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s - a writer of the batch could not be begun: %s",
              "CVideoDatabase::BeginTransaction", LastError().c_str());
  }
}

// Settles the writer's savepoint and returns whether its rows are still part of the batch. It is
// always false for a writer that asked to be undone, even when undoing it went well.
bool CVideoDatabase::EndBatchedWriter(bool keep)
{
  m_transactionFailed = false;
  ForgetPathId();
  try
  {
    if (m_writerSavepoint)
    {
      // Cleared before the statements run, so that a throw can't leave it set for the next writer.
      m_writerSavepoint = false;
      // ROLLBACK TO undoes the rows but leaves the savepoint in place, so the RELEASE that follows
      // is needed in both cases. Without it each undone writer would leave one more savepoint
      // open.
      if (!keep)
        m_dataset->Exec("ROLLBACK TO batched_writer");
      m_dataset->Exec("RELEASE batched_writer");
      return keep;
    }
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s - a writer of the batch could not be ended: %s",
              "CVideoDatabase::CommitTransaction", LastError().c_str());
  }
  // Reached when there was no savepoint or when ending it threw. A writer to be kept loses nothing
  // by that as long as the transaction is open, for its rows are committed with the batch.
  if (keep && BatchStillOpen())
    return true;
  // A writer that cannot be undone alone takes the batch with it, so that
  // none of its rows stay half written.
  RestartBatch();
  return false;
}

// Throws away all the batch has written so far, earlier writers included, and opens a fresh
// transaction in its place. It calls the base class directly, so the depth and m_batchOpen stay as
// they are and the batch's owner can go on and commit later. The queued actions go as well, as
// they belonged to rows that no longer exist.
void CVideoDatabase::RestartBatch()
{
  ForgetPathId();
  m_afterCommit.clear();
  CDatabase::RollbackTransaction();
  CDatabase::BeginTransaction();
}

// The row is const here, so its texts are copied and it can be read again.
void CVideoDatabase::FillTagFromColumns(const dbiplus::Row& row, int count,
                                        const VideoColumn* columns, CVideoInfoTag& details,
                                        int first)
{
  FillColumns(row, count, columns, details, first);
}

// Needs the picture XML from the row, so it has to run after the columns were filled.
void CVideoDatabase::ParseThumbs(CVideoInfoTag& details)
{
  if (!details.GetPictureURL().m_xml.empty())
    details.EditPictureURL().Parse();
}

CVideoInfoTag CVideoDatabase::GetDetailsForMovie(const dbiplus::Dataset& dataset)
{
  return GetDetailsForMovie(dataset.GetCurrentRow(), true);
}

// A null row gives a default tag and no error. GetMovieInfo then finds it empty and returns false.
CVideoInfoTag CVideoDatabase::GetDetailsForMovie(const dbiplus::Row* row, bool getDetails)
{
  CVideoInfoTag details;
  if (row != nullptr)
    ReadMovieRow(*row, getDetails, details);
  return details;
}

// Fields are read by position, so the numbers below follow the column order of the movie view: the
// id, the file id, the table's own columns from 2, then what the view adds from 26 on. A change to
// the view has to be matched here. `Row` is const for a row that is kept and mutable for one whose
// texts may be taken.
template<class Row>
void CVideoDatabase::ReadMovieRow(Row& r, bool getDetails, CVideoInfoTag& details)
{
  // Index 36 is the highest one read, by SetResumeFromView at 35 + 1. Checking it first means that
  // no text has been moved out of the row if it turns out too narrow.
  RequireWidth(r, 36, "GetDetailsForMovie");
  const int idMovie = IntOf(r[0]);
  FillFixedColumns<VideoColumns::Movie>(r, details, 2);
  details.m_iDbId = idMovie;
  details.m_type = "movie";
  details.m_iFileId = IntOf(r[1]);
  details.m_iSetId = IntOf(r[26]);
  details.m_iUserRating = IntOf(r[27]);
  AssignText(details.m_strSet, r[28]);
  details.SetSetOverviewUntrimmed(TextOf(r[29]));
  // The folder must be in the tag before the file path is built from it. Since r[31] may give up
  // its text, BuildFilePath gets the tag's copy and not the field.
  AssignText(details.m_strPath, r[31]);
  {
    std::string buffer;
    details.m_strFileNameAndPath = BuildFilePath(details.m_strPath, ViewOf(r[30], buffer));
  }
  details.m_playCount = IntOf(r[32]);
  details.m_lastPlayed = DbDateTime(r[33]);
  details.m_dateAdded = DbDateTime(r[34]);
  SetResumeFromView(details, r, 35);

  // Listings pass false and skip these look-ups, which would cost several queries for each row.
  if (getDetails && m_insertDataset != nullptr)
  {
    GetCast(idMovie, "movie", details.EditCastEntries());
    GetTags(idMovie, "movie", details.EditTags());
    ParseThumbs(details);
    // The ids are gathered before any title is asked for, because GetLinksToTvShow and the loop
    // below share m_insertDataset. A title query during that walk would replace the list of links.
    std::vector<int> shows;
    GetLinksToTvShow(idMovie, shows);
    for (const int idShow : shows)
    {
      // The column number is formatted with two digits, so 0 becomes c00.
      m_insertDataset->Query(PrepareSQL("select c%02d from tvshow where idShow=%i", 0, idShow));
      // A link whose show is no longer there is passed over.
      if (!m_insertDataset->IsEof())
        details.EditShowLink().push_back(m_insertDataset->FieldValueByIndex(0).GetAsString());
    }
    m_insertDataset->Close();
    // Needs the m_iFileId set above, and comes last since it also settles the tag's duration. It
    // opens a dataset of its own.
    GetStreamDetails(details);
  }
}

CVideoInfoTag CVideoDatabase::GetDetailsForTvShow(const dbiplus::Dataset& dataset, CFileItem* item)
{
  return GetDetailsForTvShow(dataset.GetCurrentRow(), true, item);
}

CVideoInfoTag CVideoDatabase::GetDetailsForTvShow(const dbiplus::Row* row, bool getDetails,
                                                  CFileItem* item)
{
  CVideoInfoTag details;
  if (row != nullptr)
    ReadTvShowRow(*row, getDetails, item, details);
  return details;
}

// A show has no file, so the table's columns begin at 1. The count fields get a second use: until
// the end of this method m_playCount holds the number of watched episodes, while the episode and
// season fields hold the show's totals.
template<class Row>
void CVideoDatabase::ReadTvShowRow(Row& r, bool getDetails, CFileItem* item, CVideoInfoTag& details)
{
  RequireWidth(r, 32, "GetDetailsForTvShow");
  const int idShow = IntOf(r[0]);
  FillColumns(r, static_cast<int>(VideoColumns::TvShow.size()), VideoColumns::TvShow.data(),
              details, 1);
  details.m_iDbId = idShow;
  details.m_type = "tvshow";
  details.m_iUserRating = IntOf(r[25]);
  details.m_parentPathID = IntOf(r[26]);
  details.m_strPath = TextOf(r[27]);
  details.m_basePath = details.m_strPath;
  details.m_dateAdded = DbDateTime(r[28]);
  details.m_lastPlayed = DbDateTime(r[29]);
  details.SetEpisode(IntOf(r[30]));
  details.m_playCount = IntOf(r[31]);
  details.SetSeason(IntOf(r[32]));
  // The title is copied from the tag, so this must come after the columns were filled.
  details.SetShowTitleUntrimmed(details.m_strTitle);
  if (details.GetPremiered().IsValid())
    details.m_iYear = details.GetPremiered().GetYear();

  if (getDetails)
  {
    GetCast(idShow, "tvshow", details.EditCastEntries());
    GetTags(idShow, "tvshow", details.EditTags());
    ParseThumbs(details);
  }
  // Kept aside because m_playCount changes its meaning on the last line.
  const int watched = details.m_playCount;
  // Only a caller that passes an item gets the counts as properties. With 10 episodes of which 7
  // were watched, "unwatchedepisodes" is 3.
  if (item != nullptr)
  {
    item->m_dateTime = details.GetPremiered();
    item->SetProperty("totalseasons", CVariant(details.GetSeason()));
    item->SetProperty("totalepisodes", CVariant(details.GetEpisode()));
    item->SetProperty("numepisodes", CVariant(details.GetEpisode()));
    item->SetProperty("watchedepisodes", CVariant(watched));
    item->SetProperty("unwatchedepisodes", CVariant(details.GetEpisode() - watched));
  }
  // From here on the play count is a plain yes or no. With 10 episodes, 7 watched gives 0 and 10
  // watched gives 1. A show without episodes gives 1, as 0 <= 0.
  details.m_playCount = details.GetEpisode() <= watched ? 1 : 0;
}

CVideoInfoTag CVideoDatabase::GetDetailsForEpisode(const dbiplus::Dataset& dataset, bool getDetails)
{
  return GetDetailsForEpisode(dataset.GetCurrentRow(), getDetails);
}

CVideoInfoTag CVideoDatabase::GetDetailsForEpisode(const dbiplus::Row* row, bool getDetails)
{
  CVideoInfoTag details;
  if (row != nullptr)
    ReadEpisodeRow(*row, getDetails, details);
  return details;
}

// Works like the movie reader, with fields 34 to 38 taken from the show the episode belongs to.
// The show id from field 26 must be in the tag before the look-ups, as the second cast query uses
// it.
template<class Row>
void CVideoDatabase::ReadEpisodeRow(Row& r, bool getDetails, CVideoInfoTag& details)
{
  RequireWidth(r, 40, "GetDetailsForEpisode");
  const int idEpisode = IntOf(r[0]);
  FillColumns(r, static_cast<int>(VideoColumns::Episode.size()), VideoColumns::Episode.data(),
              details, 2);
  details.m_iDbId = idEpisode;
  details.m_type = "episode";
  details.m_iFileId = IntOf(r[1]);
  details.SetShowId(IntOf(r[26]));
  details.m_iUserRating = IntOf(r[27]);
  details.SetSeasonId(IntOf(r[28]));
  details.m_strPath = TextOf(r[30]);
  {
    std::string buffer;
    details.m_strFileNameAndPath = BuildFilePath(details.m_strPath, ViewOf(r[29], buffer));
  }
  details.m_playCount = IntOf(r[31]);
  details.m_lastPlayed = DbDateTime(r[32]);
  details.m_dateAdded = DbDateTime(r[33]);
  details.SetShowTitleUntrimmed(TextOf(r[34]));
  // The show's genre and studio stand for the episode's.
  details.m_genre = SplitList(TextOf(r[35]));
  // Assigned outright, so an empty text gives an empty list, where FillColumn would have left the
  // old one.
  details.m_studio = SplitList(TextOf(r[36]));
  details.EditPremiered().SetFromDBDate(TextOf(r[37]));
  details.m_strMPAARating = TextOf(r[38]);
  SetResumeFromView(details, r, 39);

  if (getDetails && m_insertDataset != nullptr)
  {
    // The episode's own cast comes first and the show's is added to it. GetCast skips a name it
    // already has, so an actor listed for both keeps the episode's role and order. Swapping the
    // two calls would let the show's role win.
    GetCast(idEpisode, "episode", details.EditCastEntries());
    GetCast(details.GetShowId(), "tvshow", details.EditCastEntries());
    ParseThumbs(details);
    // The episode's column c17 holds the id of its bookmark, so the join runs from the episode to
    // the bookmark and the type test leaves out bookmarks of other kinds. Without a match the
    // tag's episode bookmark is not set.
    m_insertDataset->Query(PrepareSQL("select * from bookmark join episode on "
                                      "episode.c%02d=bookmark.idBookmark where "
                                      "episode.idEpisode=%i and bookmark.type=%i",
                                      17, idEpisode, static_cast<int>(CBookmark::EPISODE)));
    if (!m_insertDataset->IsEof())
      details.SetEpisodeBookmark(
          m_insertDataset->FieldValueByName("bookmark.timeInSeconds").GetAsFloat());
    m_insertDataset->Close();
    GetStreamDetails(details);
  }
}

CVideoInfoTag CVideoDatabase::GetDetailsForMusicVideo(const dbiplus::Dataset& dataset,
                                                      bool getDetails)
{
  return GetDetailsForMusicVideo(dataset.GetCurrentRow(), getDetails);
}

CVideoInfoTag CVideoDatabase::GetDetailsForMusicVideo(const dbiplus::Row* row, bool getDetails)
{
  CVideoInfoTag details;
  if (row != nullptr)
    ReadMusicVideoRow(*row, getDetails, details);
  return details;
}

// The same scheme with the view's added columns from 26 on. There is no cast look-up: the artists
// come with the columns, and only tags, pictures and streams are fetched.
template<class Row>
void CVideoDatabase::ReadMusicVideoRow(Row& r, bool getDetails, CVideoInfoTag& details)
{
  RequireWidth(r, 33, "GetDetailsForMusicVideo");
  const int idMVideo = IntOf(r[0]);
  FillColumns(r, static_cast<int>(VideoColumns::MusicVideo.size()), VideoColumns::MusicVideo.data(),
              details, 2);
  details.m_iDbId = idMVideo;
  details.m_type = "musicvideo";
  details.m_iFileId = IntOf(r[1]);
  details.m_iUserRating = IntOf(r[26]);
  details.m_strPath = TextOf(r[28]);
  {
    std::string buffer;
    details.m_strFileNameAndPath = BuildFilePath(details.m_strPath, ViewOf(r[27], buffer));
  }
  details.m_playCount = IntOf(r[29]);
  details.m_lastPlayed = DbDateTime(r[30]);
  details.m_dateAdded = DbDateTime(r[31]);
  SetResumeFromView(details, r, 32);

  // No test of m_insertDataset is needed here: GetTags makes its own, and GetStreamDetails does
  // not use that dataset.
  if (getDetails)
  {
    GetTags(idMVideo, "musicvideo", details.EditTags());
    ParseThumbs(details);
    GetStreamDetails(details);
  }
}

// A listing frees each row once read, so it takes the row's texts.
template void CVideoDatabase::ReadMovieRow(dbiplus::Row&, bool, CVideoInfoTag&);
// The templates are defined in this source file, so code elsewhere that reads mutable rows would
// not link without these lines. The const forms need none, as the getters above already call for
// them.
template void CVideoDatabase::ReadTvShowRow(dbiplus::Row&, bool, CFileItem*, CVideoInfoTag&);
template void CVideoDatabase::ReadEpisodeRow(dbiplus::Row&, bool, CVideoInfoTag&);
template void CVideoDatabase::ReadMusicVideoRow(dbiplus::Row&, bool, CVideoInfoTag&);

// Appends to `cast` and never clears it, which lets the episode reader stack two casts. A failure
// is logged and goes no further, so the caller keeps the entries read up to then.
void CVideoDatabase::GetCast(int mediaId, const std::string& mediaType,
                             std::vector<CastEntry>& cast)
{
  try
  {
    if (!IsOpenWithSecond())
      return;
    // Art is joined with LEFT JOIN, so an actor without a thumbnail is still listed, with an empty
    // thumb. The order of the rows becomes the order of the entries.
    m_insertDataset->Query(PrepareSQL(
        "SELECT actor.name,  actor_link.role,  actor_link.cast_order,  actor.art_urls,  art.url "
        "FROM actor_link  JOIN actor ON    actor_link.actor_id=actor.actor_id  LEFT JOIN art ON "
        "   art.media_id=actor.actor_id AND art.media_type='actor' AND art.type='thumb' WHERE "
        "actor_link.media_id=%i AND actor_link.media_type='%s'ORDER BY actor_link.cast_order",
        mediaId, mediaType.c_str()));
    while (!m_insertDataset->IsEof())
    {
      const std::string name = m_insertDataset->FieldValueByIndex(0).GetAsString();
      bool listed = false;
      // Compares with everything in the list, both from this query and from an earlier call. If
      // one actor is linked twice, as order 1 and as order 5, the first role is kept and the
      // second is dropped.
      for (const CastEntry& entry : cast)
      {
        if (entry.name == name)
        {
          listed = true;
          break;
        }
      }
      if (!listed)
      {
        CastEntry entry;
        entry.name = name;
        entry.role = m_insertDataset->FieldValueByIndex(1).GetAsString();
        entry.order = m_insertDataset->FieldValueByIndex(2).GetAsInt();
        entry.thumbUrl.ParseString(m_insertDataset->FieldValueByIndex(3).GetAsString());
        entry.thumb = m_insertDataset->FieldValueByIndex(4).GetAsString();
        cast.push_back(std::move(entry));
      }
      m_insertDataset->Next();
    }
    m_insertDataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%i,%s) failed", "CVideoDatabase::GetCast", mediaId, mediaType.c_str());
  }
}

// Appends the names in the order of their tag ids, without looking for duplicates, so the list
// should be empty beforehand. Errors are logged and leave the tag with what was read.
void CVideoDatabase::GetTags(int mediaId, const std::string& mediaType,
                             std::vector<std::string>& tags)
{
  try
  {
    if (!IsOpenWithSecond())
      return;
    m_insertDataset->Query(PrepareSQL("SELECT tag.name FROM tag INNER JOIN tag_link ON "
                                      "tag_link.tag_id = tag.tag_id WHERE tag_link.media_id = %i "
                                      "AND tag_link.media_type = '%s' ORDER BY tag.tag_id",
                                      mediaId, mediaType.c_str()));
    while (!m_insertDataset->IsEof())
    {
      tags.push_back(m_insertDataset->FieldValueByIndex(0).GetAsString());
      m_insertDataset->Next();
    }
    m_insertDataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%i,%s) failed", "CVideoDatabase::GetTags", mediaId, mediaType.c_str());
  }
}

// True means that the query ran, even if it found nothing. An empty list with false means that it
// could not be asked.
bool CVideoDatabase::GetLinksToTvShow(int idMovie, std::vector<int>& ids)
{
  try
  {
    if (!IsOpenWithSecond())
      return false;
    m_insertDataset->Query(PrepareSQL("select * from movielinktvshow where idMovie=%i", idMovie));
    while (!m_insertDataset->IsEof())
    {
      // Index 1 of a `select *`, so this depends on the column order of the link table.
      ids.push_back(m_insertDataset->FieldValueByIndex(1).GetAsInt());
      m_insertDataset->Next();
    }
    m_insertDataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i) failed", "CVideoDatabase::GetLinksToTvShow", idMovie);
  }
  return false;
}

// Returns whether any stream was stored. Streams the tag had before are replaced, and the tag's
// duration is settled again even when nothing was found.
bool CVideoDatabase::GetStreamDetails(CVideoInfoTag& tag)
{
  if (tag.m_iFileId < 0)
    return false;
  // A file without streams leaves a tag without its out-of-line block so:
  // the thumb loader asks for each listed item.
  CStreamDetails read;
  // A tag that already has the block is written directly, so that old streams are cleared. Any
  // other tag is read into the local object, and the block is made later only if there is
  // something to put in it.
  CStreamDetails& details = tag.HasRareBlock() ? tag.EditStreamDetails() : read;
  details.Reset();
  bool added = false;
  try
  {
    if (m_connection == nullptr)
      return false;
    // A dataset of its own, so this can be called while both of the shared ones are in use.
    const std::unique_ptr<dbiplus::Dataset> streams = m_connection->CreateDataset();
    if (!streams)
      return false;
    streams->Query(PrepareSQL("SELECT * FROM streamdetails WHERE idFile = %i", tag.m_iFileId));
    while (!streams->IsEof())
    {
      // One table holds all stream types, and the type tells which columns count: 2 to 5, 10 and
      // 11 for video, 6 to 8 for audio, 9 for subtitles. A row of another type is skipped.
      const int type = streams->FieldValueByIndex(1).GetAsInt();
      if (type == CStreamDetail::VIDEO)
      {
        auto video = std::make_unique<CStreamDetailVideo>();
        video->m_strCodec = streams->FieldValueByIndex(2).GetAsString();
        video->m_fAspect = streams->FieldValueByIndex(3).GetAsFloat();
        video->m_iWidth = streams->FieldValueByIndex(4).GetAsInt();
        video->m_iHeight = streams->FieldValueByIndex(5).GetAsInt();
        video->m_iDuration = streams->FieldValueByIndex(10).GetAsInt();
        video->m_strStereoMode = streams->FieldValueByIndex(11).GetAsString();
        details.AddStream(std::move(video));
        added = true;
      }
      else if (type == CStreamDetail::AUDIO)
      {
        auto audio = std::make_unique<CStreamDetailAudio>();
        audio->m_strCodec = streams->FieldValueByIndex(6).GetAsString();
        const dbiplus::FieldValue& channels = streams->FieldValueByIndex(7);
        // A missing channel count becomes -1, so that it can be told from a stored 0.
        audio->m_iChannels = channels.IsNull() ? -1 : channels.GetAsInt();
        audio->m_strLanguage = streams->FieldValueByIndex(8).GetAsString();
        details.AddStream(std::move(audio));
        added = true;
      }
      else if (type == CStreamDetail::SUBTITLE)
      {
        auto subtitle = std::make_unique<CStreamDetailSubtitle>();
        subtitle->m_strLanguage = streams->FieldValueByIndex(9).GetAsString();
        details.AddStream(std::move(subtitle));
        added = true;
      }
      streams->Next();
    }
    streams->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%i) failed", "CVideoDatabase::GetStreamDetails", tag.m_iFileId);
  }
  // Runs after the last stream was added, since the choice needs all of them, and also after a
  // logged failure, with whatever was read by then.
  details.DetermineBest();
  // The addresses differ when the tag was edited in place, and then there is nothing to copy.
  if (added && &details == &read)
    tag.EditStreamDetails() = read;
  // The tag's one length, as every reader of it tells it: the file's own
  // unless it is well short of the one stored (a sample, a cut file).
  tag.m_duration = tag.GetDuration();
  return added;
}

// Fills the resume point and returns whether one was found. For a stack of disc images each member
// has its own bookmark, for everything else one bookmark belongs to the file id.
bool CVideoDatabase::GetResumePoint(CVideoInfoTag& tag)
{
  if (tag.m_iFileId < 0)
    return false;
  bool found = false;
  try
  {
    if (IsDiscImageStack(tag.m_strFileNameAndPath))
    {
      std::vector<std::string> members;
      XFILE::CStackDirectory::GetPaths(tag.m_strFileNameAndPath, members);
      // Cleared first, so a stack without any bookmark ends with an empty resume point. The branch
      // for plain files leaves the tag's old one in place when it finds none.
      tag.EditResumePoint().Reset();
      // Walks from the last member back, so the furthest part with a bookmark wins. With three
      // images and bookmarks on the first two, i = 1 matches first and the part becomes 2.
      for (int i = static_cast<int>(members.size()) - 1; i >= 0; --i)
      {
        CBookmark bookmark;
        if (GetResumeBookMark(members[static_cast<size_t>(i)], bookmark))
        {
          bookmark.part = i + 1;
          tag.EditResumePoint() = bookmark;
          found = true;
          break;
        }
      }
      return found;
    }
    if (!IsOpenWithSecond())
      return false;
    // Only the first row is used, so if several resume bookmarks exist the earliest position
    // counts.
    m_insertDataset->Query(PrepareSQL("select timeInSeconds, totalTimeInSeconds from bookmark "
                                      "where idFile=%i and type=%i order by timeInSeconds",
                                      tag.m_iFileId, static_cast<int>(CBookmark::RESUME)));
    if (!m_insertDataset->IsEof())
    {
      CBookmark& resume = tag.EditResumePoint();
      // Read as doubles, so fractions of a second survive here, where the views' resume times are
      // cut to whole seconds.
      resume.timeInSeconds = m_insertDataset->FieldValueByIndex(0).GetAsDouble();
      resume.totalTimeInSeconds = m_insertDataset->FieldValueByIndex(1).GetAsDouble();
      // Parts of a stack count from 1, so 0 says that the position belongs to the file as a whole.
      resume.part = 0;
      resume.type = CBookmark::RESUME;
      found = true;
    }
    m_insertDataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetResumePoint",
              Redacted(tag.m_strFileNameAndPath).c_str());
  }
  return found;
}

// The four item getters share one shape; the tag is built aside and only
// assigned once the row was read whole.
#define VIDEO_ITEM_GETTER(Method, Lookup, Select, Read)                                            \
  try                                                                                              \
  {                                                                                                \
    if (!IsOpen())                                                                                 \
      return false;                                                                                \
    if (id < 0)                                                                                    \
      id = Lookup(path);                                                                           \
    if (id < 0)                                                                                    \
      return false;                                                                                \
    if (!m_dataset->Query(PrepareSQL(Select, id)))                                                 \
      return false;                                                                                \
    CVideoInfoTag read = Read;                                                                     \
    details = std::move(read);                                                                     \
    return !details.IsEmpty();                                                                     \
  }                                                                                                \
  catch (...)                                                                                      \
  {                                                                                                \
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::" Method, Redacted(path).c_str());      \
  }                                                                                                \
  return false

// A negative id is looked up from the path, any other id is used as it is and the path then serves
// only for the log. `details` stays untouched if the query fails or the reader throws. A row that
// gives an empty tag does overwrite it, and the result is still false.
bool CVideoDatabase::GetMovieInfo(const std::string& path, CVideoInfoTag& details, int id)
{
  VIDEO_ITEM_GETTER("GetMovieInfo", GetMovieId, "select * from movie_view where idMovie=%i",
                    GetDetailsForMovie(*m_dataset));
}

// The optional item gets its date and the episode counts while the row is read, before `details`
// is assigned.
bool CVideoDatabase::GetTvShowInfo(const std::string& path, CVideoInfoTag& details, int id,
                                   CFileItem* item)
{
  VIDEO_ITEM_GETTER("GetTvShowInfo", GetTvShowId,
                    "SELECT * FROM tvshow_view WHERE idShow=%i GROUP BY idShow",
                    GetDetailsForTvShow(*m_dataset, item));
}

// Asks for the full details, so the cast, the episode bookmark and the streams are fetched too.
bool CVideoDatabase::GetEpisodeInfo(const std::string& path, CVideoInfoTag& details, int id)
{
  VIDEO_ITEM_GETTER("GetEpisodeInfo", GetEpisodeId, "select * from episode_view where idEpisode=%i",
                    GetDetailsForEpisode(*m_dataset, true));
}

bool CVideoDatabase::GetMusicVideoInfo(const std::string& path, CVideoInfoTag& details, int id)
{
  VIDEO_ITEM_GETTER("GetMusicVideoInfo", GetMusicVideoId,
                    "select * from musicvideo_view where idMVideo=%i",
                    GetDetailsForMusicVideo(*m_dataset, true));
}

#undef VIDEO_ITEM_GETTER

// Completes a tag from the file's own row when there is no library item for it. It starts from a
// copy of the caller's tag and mostly fills gaps, and the caller's tag is replaced only once
// everything was read.
bool CVideoDatabase::GetFileInfo(const std::string& path, CVideoInfoTag& details)
{
  try
  {
    if (!IsOpen())
      return false;
    const int idFile = GetFileId(path);
    if (idFile < 0)
      return false;
    // The bookmark type is tested in the join and not in the WHERE clause. There it would drop
    // each file that has no resume bookmark, while here such a file still gives a row with NULL
    // bookmark fields.
    if (!m_dataset->Query(
            PrepareSQL("SELECT * FROM files JOIN path ON path.idPath = files.idPath LEFT JOIN "
                       "bookmark ON bookmark.idFile = files.idFile AND bookmark.type = %i WHERE "
                       "files.idFile = %i",
                       static_cast<int>(CBookmark::RESUME), idFile)))
      return false;
    if (m_dataset->IsEof())
      return false;
    CVideoInfoTag filled = details;
    filled.m_iFileId = m_dataset->FieldValueByName("files.idFile").GetAsInt();
    filled.m_strPath = m_dataset->FieldValueByName("path.strPath").GetAsString();
    filled.m_strFileNameAndPath = BuildFilePath(
        filled.m_strPath, m_dataset->FieldValueByName("files.strFilename").GetAsString());
    // The higher count wins: a tag with 3 plays and a file row with 1 stays at 3.
    filled.m_playCount = std::max(filled.m_playCount,
                                  m_dataset->FieldValueByName("files.playCount").GetAsInt());
    if (!filled.m_lastPlayed.IsValid())
      filled.m_lastPlayed.SetFromDBDateTime(
          m_dataset->FieldValueByName("files.lastPlayed").GetAsString());
    if (!filled.m_dateAdded.IsValid())
      filled.m_dateAdded.SetFromDBDateTime(
          m_dataset->FieldValueByName("files.dateAdded").GetAsString());
    // A total above zero marks a resume point the tag already has, which is then kept.
    if (!(filled.GetResumePoint().totalTimeInSeconds > 0.0))
      filled.SetResumeTimes(m_dataset->FieldValueByName("bookmark.timeInSeconds").GetAsInt(),
                            m_dataset->FieldValueByName("bookmark.totalTimeInSeconds").GetAsInt());
    // Uses the file id assigned above, so it can't be moved ahead of that.
    GetStreamDetails(filled);
    details = std::move(filled);
    return !details.IsEmpty();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetFileInfo", Redacted(path).c_str());
  }
  return false;
}

// Tries the kinds in turn and stops at the first that answers. The bare file comes last, because
// it would also match a file that belongs to a library item and give less about it.
bool CVideoDatabase::LoadItemInfo(const std::string& path, CVideoInfoTag& details)
{
  return GetMovieInfo(path, details) || GetEpisodeInfo(path, details) ||
         GetMusicVideoInfo(path, details) || GetFileInfo(path, details);
}

namespace
{

// The person is linked to the item either as an actor or as a director.
std::string PersonJoin(const char* view, const char* key, const char* type)
{
  // For the movie view this is "movie_view.idMovie". The three arguments go into the SQL as they
  // stand, so they have to be valid names; the callers below pass literals. The aliases a for the
  // actor and d for the director are used in the callers' WHERE clauses and must be kept in step
  // with them.
  const std::string on = std::string(view) + "." + key;
  return "LEFT JOIN actor_link ON actor_link.media_id=" + on + " AND actor_link.media_type='" +
         type +
         "' LEFT JOIN actor a ON a.actor_id=actor_link.actor_id LEFT JOIN director_link ON "
         "director_link.media_id=" +
         on + " AND director_link.media_type='" + type +
         "' LEFT JOIN actor d ON d.actor_id=director_link.actor_id";
}

} // namespace

// Finds films where the person acts or directs. Both link tables are joined, so a film with two
// directors gives two rows for one matching actor, and grouping by idMovie folds them back into
// one.
void CVideoDatabase::GetMoviesByActor(const std::string& name, CFileItemList& items)
{
  Filter filter;
  filter.join = PersonJoin("movie_view", "idMovie", "movie");
  filter.where = PrepareSQL("a.name='%s' OR d.name='%s'", name.c_str(), name.c_str());
  filter.group = "movie_view.idMovie";
  GetMoviesByWhere("videodb://movies/titles/", filter, items, SortDescription());
}

// Looks at links of the show itself. Someone linked to a single episode only is found through
// GetEpisodesByActor.
void CVideoDatabase::GetTvShowsByActor(const std::string& name, CFileItemList& items)
{
  Filter filter;
  filter.join = PersonJoin("tvshow_view", "idShow", "tvshow");
  filter.where = PrepareSQL("a.name='%s' OR d.name='%s'", name.c_str(), name.c_str());
  GetTvShowsByWhere("videodb://tvshows/titles/", filter, items, SortDescription());
}

// As with movies, the grouping by idEpisode is what keeps an episode with several directors from
// appearing once for each of them.
void CVideoDatabase::GetEpisodesByActor(const std::string& name, CFileItemList& items)
{
  Filter filter;
  filter.join = PersonJoin("episode_view", "idEpisode", "episode");
  filter.where = PrepareSQL("a.name='%s' OR d.name='%s'", name.c_str(), name.c_str());
  filter.group = "episode_view.idEpisode";
  GetEpisodesByWhere("videodb://tvshows/titles/", filter, items, true, SortDescription());
}

// Replaces the contents of `items`. A given name must match exactly, an empty one drops the filter
// and lists the videos that have a linked artist. On a failure the items added so far remain.
void CVideoDatabase::GetMusicVideosByArtist(const std::string& artist, CFileItemList& items)
{
  try
  {
    items.Clear();
    if (!IsOpen())
      return;
    std::string sql;
    if (!artist.empty())
      sql = PrepareSQL("select * from musicvideo_view join actor_link on "
                       "actor_link.media_id=musicvideo_view.idMVideo AND "
                       "actor_link.media_type='musicvideo' join actor on "
                       "actor.actor_id=actor_link.actor_id where actor.name='%s'",
                       artist.c_str());
    else
      sql = PrepareSQL("select distinct * from musicvideo_view join actor_link on "
                       "actor_link.media_id=musicvideo_view.idMVideo AND "
                       "actor_link.media_type='musicvideo' join actor on "
                       "actor.actor_id=actor_link.actor_id");
    m_dataset->Query(sql);
    while (!m_dataset->IsEof())
    {
      // The reader goes by position, which works because the view is named first in the join: its
      // columns lead the row and those of the link and actor tables follow. The width check asks
      // for a minimum only. Passing false keeps each row from starting further queries.
      const CVideoInfoTag tag = GetDetailsForMusicVideo(*m_dataset, false);
      auto item = std::make_shared<CFileItem>(tag.GetEffectivePath(), false);
      if (CVideoInfoTag* itemTag = item->GetVideoInfoTag())
        *itemTag = tag;
      // Joined with the separator that SplitList cuts at, so the label shows the artists the way
      // they are stored.
      item->SetLabel(TextUtils::Join(tag.GetArtist(), ItemSeparator()));
      items.Add(item);
      m_dataset->Next();
    }
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetMusicVideosByArtist", artist.c_str());
  }
}

// Empties a show without removing it: the row and its id stay, so that episodes and other links
// still find it, while its genre, actor, director and studio links go and its text columns become
// NULL. Tag links are not touched.
void CVideoDatabase::DeleteDetailsForTvShow(int idShow)
{
  try
  {
    if (!IsOpen())
      return;
    for (const char* statement :
         {"DELETE from genre_link WHERE media_id=%i AND media_type='tvshow'",
          "DELETE FROM actor_link WHERE media_id=%i AND media_type='tvshow'",
          "DELETE FROM director_link WHERE media_id=%i AND media_type='tvshow'",
          "DELETE FROM studio_link WHERE media_id=%i AND media_type='tvshow'"})
      m_dataset->Exec(PrepareSQL(statement, idShow));
    std::string sql = "update tvshow set ";
    // Builds "c00=NULL, c01=NULL" and so on up to c15, sixteen columns in all. The comma goes in
    // front of each one but the first, so none is left over before the WHERE.
    for (int column = 0; column < 16; ++column)
    {
      if (column > 0)
        sql += ", ";
      sql += PrepareSQL("c%02d=NULL", column);
    }
    // Limits the update to the one show. Without it every show in the table would be emptied.
    sql += PrepareSQL(" where idShow=%i", idShow);
    m_dataset->Exec(sql);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i) failed", "CVideoDatabase::DeleteDetailsForTvShow", idShow);
  }
}
