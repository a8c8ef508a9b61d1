/*
 * Keeps one SQL table, view, in which each row remembers how a folder was shown in a window under
 * a skin. CreateTables and CreateAnalytics set up a new database, while UpdateTables carries an
 * old one forward step by step. GetViewState and SetViewState turn the path into the same
 * normalised key before they query, so a saved row is found again. Queries run on m_dataset and
 * are closed before the next statement uses it; m_insertDataset serves writes made while a query
 * is still being read.
 */
#include "windows/ViewDatabase.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "paths/LegacyPathTranslation.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "windows/ViewState.h"

#include <utility>
#include <vector>

namespace
{

// Used for a new database and again by the last upgrade step. That step reads the old rows by
// column index, so the order of the old columns matters there as well as this one.
constexpr const char* ViewTable =
    "CREATE TABLE view (idView integer primary key,window integer,path text,viewMode "
    "integer,sortMethod integer,sortOrder integer,sortAttributes integer,skin text)";

std::string NormalisedPath(const std::string& path)
{
  if (path.empty())
    return "root://";
  std::string normalised = path;
  PathUtils::AddSlashAtEnd(normalised);
  return normalised;
}

} // namespace

void CViewDatabase::CreateTables()
{
  CLog::Log(LOGINFO, "create view table");
  m_dataset->Exec(ViewTable);
}

void CViewDatabase::CreateAnalytics()
{
  CLog::Log(LOGINFO, "%s - creating indicies", "CViewDatabase::CreateAnalytics");
  // Both lookups filter on path and window, which these indexes serve.
  m_dataset->Exec("CREATE INDEX idxViews ON view(path)");
  m_dataset->Exec("CREATE INDEX idxViewsWindow ON view(window)");
}

// version is the schema the database has now, and the steps add up: from 3 all three blocks run,
// from 5 only the last. They must stay in ascending order, since each relies on the table the one
// before it left.
void CViewDatabase::UpdateTables(int version)
{
  // The new column lands at the end of the table, and existing rows hold NULL in it.
  if (version < 4)
    m_dataset->Exec("alter table view add skin text");

  if (version < 5)
  {
    // Changed paths are gathered first and written after Close, because an Exec on m_dataset
    // inside the loop would disturb the query being read.
    std::vector<std::pair<int, std::string>> paths;
    m_dataset->Query("SELECT idView, path FROM view");
    while (!m_dataset->IsEof())
    {
      const std::string original = m_dataset->FieldValueByIndex(1).GetAsString();
      std::string path = original;
      if (TextUtils::StartsWithNoCase(path, "musicdb://"))
        path = CLegacyPathTranslation::TranslateMusicDbPath(path);
      else if (TextUtils::StartsWithNoCase(path, "videodb://"))
        path = CLegacyPathTranslation::TranslateVideoDbPath(path);
      // Rows whose path came through unchanged, apart from case, are not rewritten.
      if (!TextUtils::EqualsNoCase(path, original))
        paths.emplace_back(m_dataset->FieldValueByIndex(0).GetAsInt(), path);
      m_dataset->Next();
    }
    m_dataset->Close();
    for (const auto& [id, path] : paths)
      m_dataset->Exec(PrepareSQL("UPDATE view SET path='%s' WHERE idView=%d", path.c_str(), id));
  }

  if (version < 6)
  {
    // The table is rebuilt through a copy to gain sortAttributes in its proper place; the old rows
    // wait in tmp_view until they have been converted.
    m_dataset->Exec("CREATE TABLE tmp_view AS SELECT * FROM view");
    m_dataset->Exec("DROP TABLE view");
    m_dataset->Exec(std::string(ViewTable) + "\n");

    m_dataset->Query("SELECT * FROM tmp_view");
    while (!m_dataset->IsEof())
    {
      // The old number combined the sort field and its attributes; the new schema stores them in
      // two columns.
      const SortRequest sorting = SortUtils::FromViewSortMethod(
          static_cast<ViewSortMethod>(m_dataset->FieldValueByIndex(4).GetAsInt()));
      // The old layout has no sortAttributes, so skin is column 6 here, not 7. NULL becomes ''
      // because skin='' in SetViewState would never match a NULL.
      const dbiplus::FieldValue& skin = m_dataset->FieldValueByIndex(6);
      const std::string statement = PrepareSQL(
          "INSERT INTO view (idView, window, path, viewMode, sortMethod, sortOrder, "
          "sortAttributes, skin) VALUES (%i, %i, '%s', %i, %i, %i, %i, '%s')",
          m_dataset->FieldValueByIndex(0).GetAsInt(), m_dataset->FieldValueByIndex(1).GetAsInt(),
          m_dataset->FieldValueByIndex(2).GetAsString().c_str(),
          m_dataset->FieldValueByIndex(3).GetAsInt(), static_cast<int>(sorting.sortBy),
          m_dataset->FieldValueByIndex(5).GetAsInt(), static_cast<int>(sorting.sortAttributes),
          skin.IsNull() ? "" : skin.GetAsString().c_str());
      // Goes through the second dataset so that the SELECT on m_dataset stays open for Next.
      m_insertDataset->Exec(statement);
      m_dataset->Next();
    }
    m_dataset->Close();
    m_dataset->Exec("DROP TABLE tmp_view");
  }
}

bool CViewDatabase::GetViewState(const std::string& path, int windowID, CViewState& state,
                                 const std::string& skin)
{
  if (m_connection == nullptr || m_dataset == nullptr)
    return false;
  try
  {
    const std::string folder = NormalisedPath(path);
    // An empty skin drops the skin condition; if several skins have a row for the folder, the
    // first one returned is used.
    const std::string sql =
        skin.empty()
            ? PrepareSQL("select * from view where window = %i and path='%s'", windowID,
                         folder.c_str())
            : PrepareSQL("select * from view where window = %i and path='%s' and skin='%s'",
                         windowID, folder.c_str(), skin.c_str());
    m_dataset->Query(sql);
    // Without a row, state keeps what the caller put in it, so defaults can be set beforehand.
    if (!m_dataset->IsEof())
    {
      state.m_viewMode = m_dataset->FieldValueByName("viewMode").GetAsInt();
      state.m_sortDescription.sortBy = static_cast<SortBy>(
          m_dataset->FieldValueByName("sortMethod").GetAsInt());
      state.m_sortDescription.sortOrder = static_cast<SortOrder>(
          m_dataset->FieldValueByName("sortOrder").GetAsInt());
      state.m_sortDescription.sortAttributes = static_cast<SortAttribute>(
          m_dataset->FieldValueByName("sortAttributes").GetAsInt());
      m_dataset->Close();
      return true;
    }
    m_dataset->Close();
  }
  catch (...)
  {
    // The path may carry a user name and password, so it is logged redacted. The caller gets
    // false, just as for a folder with no row.
    CLog::Log(LOGERROR, "%s, failed on path '%s'", "CViewDatabase::GetViewState",
              CURL::GetRedacted(path).c_str());
  }
  return false;
}

// Looks for the row first, then updates it or inserts a new one. Unlike in GetViewState, an empty
// skin is compared literally here and matches only rows stored with an empty skin.
bool CViewDatabase::SetViewState(const std::string& path, int windowID, const CViewState& state,
                                 const std::string& skin)
{
  if (m_connection == nullptr || m_dataset == nullptr)
    return false;
  try
  {
    const std::string folder = NormalisedPath(path);
    m_dataset->Query(
        PrepareSQL("select idView from view where window = %i and path='%s' and skin='%s'",
                   windowID, folder.c_str(), skin.c_str()));
    const SortDescription& sorting = state.m_sortDescription;
    if (!m_dataset->IsEof())
    {
      // The id is copied out before Close, which ends access to the row.
      const int id = m_dataset->FieldValueByName("idView").GetAsInt();
      m_dataset->Close();
      m_dataset->Exec(PrepareSQL("update view set viewMode=%i,sortMethod=%i,sortOrder=%i,"
                                 "sortAttributes=%i where idView=%i",
                                 state.m_viewMode, static_cast<int>(sorting.sortBy),
                                 static_cast<int>(sorting.sortOrder),
                                 static_cast<int>(sorting.sortAttributes), id));
    }
    else
    {
      m_dataset->Close();
      // NULL leaves the choice of idView to the database.
      m_dataset->Exec(
          PrepareSQL("insert into view (idView, path, window, viewMode, sortMethod, sortOrder, "
                     "sortAttributes, skin) values(NULL, '%s', %i, %i, %i, %i, %i, '%s')",
                     folder.c_str(), windowID, state.m_viewMode, static_cast<int>(sorting.sortBy),
                     static_cast<int>(sorting.sortOrder), static_cast<int>(sorting.sortAttributes),
                     skin.c_str()));
    }
    return true;
  }
  catch (...)
  {
    // Callers ignore the answer, but a failed write is not reported as stored.
    CLog::Log(LOGERROR, "%s failed on path '%s'", "CViewDatabase::SetViewState",
              CURL::GetRedacted(path).c_str());
  }
  return false;
}
