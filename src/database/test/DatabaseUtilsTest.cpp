// Library view rows read into sort items and sorted, on SQLite files that the
// sqlite3 tool makes and answers for.

#include "database/DatabaseUtils.h"
#include "database/SortUtils.h"

#include "MysqlFixture.h"
#include "SqliteTool.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "database/SqliteDataset.h"
#include "items/test/LibraryViews.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

using dbiplus::FieldKind;
using dbiplus::FieldValue;
using itemstest::LibraryView;
using itemstest::LibraryViews;
using itemstest::ViewCell;

namespace
{

// The column names of a view's row, by position: the item id, the file id
// where the view has one, c00 to c23, and the named columns; the gaps, which
// hold columns no field reads, are filled with names of their own.
std::vector<std::string> RowColumns(const LibraryView& view)
{
  std::map<int, std::string> columns;
  if (view.IsVideo())
  {
    const int first = view.hasFileId ? 2 : 1;
    if (view.hasFileId)
      columns[1] = "idFile";
    for (int n = 0; n < 24; ++n)
      columns[first + n] = TextUtils::Format("c%02d", n);
  }
  for (const ViewCell& cell : view.cells)
  {
    if (itemstest::ColumnNumber(cell) >= 0)
      continue;
    const auto [it, added] = columns.emplace(cell.position, cell.column);
    EXPECT_TRUE(added || it->second == cell.column)
        << view.view << ": " << cell.column << " and " << it->second << " at " << cell.position;
  }
  std::vector<std::string> names;
  const int count = columns.empty() ? 0 : columns.rbegin()->first + 1;
  for (int position = 0; position < count; ++position)
  {
    const auto it = columns.find(position);
    names.push_back(it != columns.end() ? it->second : "unused" + std::to_string(position));
  }
  return names;
}

const LibraryView& ViewOf(const std::string& mediaType)
{
  for (const LibraryView& view : LibraryViews())
  {
    if (mediaType == view.mediaType)
      return view;
  }
  ADD_FAILURE() << "no view for " << mediaType;
  return LibraryViews().front();
}

FieldList FieldsOf(const LibraryView& view)
{
  FieldList fields;
  for (const ViewCell& cell : view.cells)
    fields.push_back(cell.field);
  return fields;
}

// Each view over a table "<view>_rows" of untyped columns, so that every row
// keeps the values the test writes, as the sqlite3 tool stores them.
class LibraryRows : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    std::string schema;
    for (const LibraryView& view : LibraryViews())
    {
      std::string columns;
      for (const std::string& name : RowColumns(view))
        columns += (columns.empty() ? "" : ", ") + name;
      schema += TextUtils::Format(
          "CREATE TABLE %s_rows (%s); CREATE VIEW %s AS SELECT * FROM %s_rows;", view.view,
          columns.c_str(), view.view, view.view);
    }
    Sql(schema);
    m_db.SetHost(m_folder.Folder());
    m_db.SetDatabaseName("library");
    ASSERT_EQ(m_db.Connect(false), 1);
    m_ds = m_db.CreateDataset();
  }

  std::string File() const { return m_folder.Path("library.db"); }

  void Sql(const std::string& sql) const
  {
    ASSERT_EQ(testsupport::RunTool({"sqlite3", "-batch", File(), sql}), 0) << sql;
  }

  // Rows of one view: column lists and their values, one row each.
  void Insert(const std::string& view, const std::string& columns,
              const std::vector<std::string>& rows) const
  {
    std::string sql;
    for (const std::string& values : rows)
      sql += "INSERT INTO " + view + "_rows (" + columns + ") VALUES (" + values + ");";
    Sql(sql);
  }

  // The first column of the tool's answer, row by row.
  std::vector<std::string> Oracle(const std::string& sql) const
  {
    std::vector<std::string> ids;
    for (const auto& row : dbtest::Sqlite3Rows(File(), sql))
      ids.push_back(row.at(0));
    return ids;
  }

  // The item id of each result, through the row it was read from.
  std::vector<std::string> Ids(const DatabaseResults& results) const
  {
    std::vector<std::string> ids;
    for (const SortItem& item : results)
    {
      const uint64_t row = item.at(FieldRow).asUnsignedInteger();
      ids.push_back((*m_ds->GetResultSet().rows.at(row))[0].GetAsString());
    }
    return ids;
  }

  std::vector<std::string> Ids(const std::vector<size_t>& positions) const
  {
    std::vector<std::string> ids;
    for (const size_t row : positions)
      ids.push_back((*m_ds->GetResultSet().rows.at(row))[0].GetAsString());
    return ids;
  }

  // The ids of a listing read row by row, in the order the rows' sort
  // entries give; the dataset is closed afterwards.
  std::vector<std::string> RowOrderIds(const SortRequest& request, const MediaType& mediaType,
                                       const std::string& sql) const
  {
    SortUtils::CRowOrder order;
    EXPECT_TRUE(order.Start(request, mediaType));
    std::vector<std::string> read;
    m_ds->QueryEachRow(sql, [&](dbiplus::Row& row) {
      EXPECT_TRUE(order.Add(row, m_ds->GetResultSet().header));
      read.push_back(row.at(0).GetAsString());
    });
    std::vector<std::string> ids;
    for (const size_t position : order.Take())
      ids.push_back(read.at(position));
    return ids;
  }

  testsupport::CTempFolder m_folder{"pemtar-dbutils"};
  dbiplus::SqliteDatabase m_db;
  std::unique_ptr<dbiplus::Dataset> m_ds;
};

// One row of each view whose columns hold their own names: every field of
// the view comes from the column of the row position it is mapped to.
TEST_F(LibraryRows, EveryFieldIsReadFromItsColumn)
{
  for (const LibraryView& view : LibraryViews())
  {
    SCOPED_TRACE(view.view);
    std::string columns;
    std::string values;
    for (const std::string& name : RowColumns(view))
    {
      columns += (columns.empty() ? "" : ", ") + name;
      values += (values.empty() ? "'" : ", '") + name + "'";
    }
    Insert(view.view, columns, {values});
    ASSERT_TRUE(m_ds->Query(std::string("SELECT * FROM ") + view.view));

    DatabaseResults results;
    ASSERT_TRUE(DatabaseUtils::GetDatabaseResults(view.mediaType, FieldsOf(view), *m_ds, results));
    ASSERT_EQ(results.size(), 1u);
    const SortItem& item = results[0];
    for (const ViewCell& cell : view.cells)
    {
      ASSERT_TRUE(item.count(cell.field)) << cell.field;
      EXPECT_EQ(item.at(cell.field).asString(), cell.column) << cell.field;
    }
    EXPECT_EQ(item.at(FieldRow).type(), CVariant::VariantTypeUnsignedInteger);
    EXPECT_EQ(item.at(FieldRow).asUnsignedInteger(), 0u);
    EXPECT_EQ(item.at(FieldMediaType).asString(), view.mediaType);
    // Besides the fields: the row, the media type and the label.
    EXPECT_EQ(item.size(), view.cells.size() + 3);
  }
}

TEST_F(LibraryRows, LabelsAndYearsOfRows)
{
  Insert("episode_view", "idEpisode, c00, c12, c13, premiered",
         {"7, 'Pilot', '2', '5', '2001-02-03'"});
  Insert("songview", "idSong, strTitle, iTrack, iYear", {"3, 'Title', 3, 1999"});
  Insert("albumview", "idAlbum, strAlbum, iYear", {"4, 'Abbey Road', 1969"});
  Insert("artistview", "idArtist, strArtist", {"5, 'Nico'"});
  Insert("movie_view", "idMovie, c00, c07", {"6, 'Alien', '1999-05-01'"});
  Insert("tvshow_view", "idShow, c00, c05", {"8, 'Lost', '1999-05-01'", "9, 'Later', 'soon'"});
  Insert("musicvideo_view", "idMVideo, c00, c07", {"10, 'Thriller', 1983"});

  struct Case
  {
    const char* mediaType;
    Fields sortFields;
    std::vector<std::string> labels;
    // The year as read: an integer when it became one, else as stored.
    std::vector<CVariant> years;
  };
  const Case cases[] = {
      {"episode", {FieldYear}, {"205. Pilot"}, {CVariant(2001)}},
      {"song", {FieldYear}, {"3. Title"}, {CVariant(int64_t{1999})}},
      {"album", {FieldYear}, {"Abbey Road"}, {CVariant(int64_t{1969})}},
      {"artist", {FieldArtist}, {"Nico"}, {}},
      {"movie", {FieldYear}, {"Alien"}, {CVariant("1999-05-01")}},
      {"tvshow", {FieldYear}, {"Lost", "Later"}, {CVariant(1999), CVariant("soon")}},
      {"musicvideo", {FieldYear}, {"Thriller"}, {CVariant(int64_t{1983})}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.mediaType);
    FieldList fields;
    ASSERT_TRUE(DatabaseUtils::GetSortFieldList(c.mediaType, c.sortFields, fields));
    ASSERT_TRUE(m_ds->Query(std::string("SELECT * FROM ") + ViewOf(c.mediaType).view));
    DatabaseResults results;
    ASSERT_TRUE(DatabaseUtils::GetDatabaseResults(c.mediaType, fields, *m_ds, results));
    ASSERT_EQ(results.size(), c.labels.size());
    for (size_t i = 0; i < results.size(); ++i)
    {
      EXPECT_EQ(results[i].at(FieldLabel).asString(), c.labels[i]);
      if (i < c.years.size())
      {
        EXPECT_EQ(results[i].at(FieldYear).type(), c.years[i].type()) << i;
        EXPECT_EQ(results[i].at(FieldYear), c.years[i]) << i;
      }
    }
  }
}

TEST_F(LibraryRows, RowsAppendAfterTheResultsThereAndNullsStayNull)
{
  Insert("movie_view", "idMovie, c00, c07", {"1, 'Alien', NULL", "2, 'Brazil', '1985'"});
  ASSERT_TRUE(m_ds->Query("SELECT * FROM movie_view ORDER BY idMovie"));
  DatabaseResults results(1);

  ASSERT_TRUE(DatabaseUtils::GetDatabaseResults("movie", {FieldTitle, FieldYear}, *m_ds, results));
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(results[0].empty()) << "the item that was there is left alone";
  EXPECT_EQ(results[1].at(FieldRow).asUnsignedInteger(), 1u);
  EXPECT_EQ(results[2].at(FieldRow).asUnsignedInteger(), 2u);
  EXPECT_EQ(results[1].at(FieldYear).type(), CVariant::VariantTypeConstNull);
  EXPECT_EQ(results[2].at(FieldYear).asString(), "1985");

  // Without fields a row is its number alone.
  ASSERT_TRUE(DatabaseUtils::GetDatabaseResults("movie", {}, *m_ds, results));
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results[4], (SortItem{{FieldRow, CVariant(uint64_t{4})}}));

  // Nothing to read answers yes and touches nothing, whatever the fields.
  ASSERT_TRUE(m_ds->Query("SELECT * FROM movie_view WHERE 0"));
  EXPECT_TRUE(DatabaseUtils::GetDatabaseResults("movie", {FieldTvShowTitle}, *m_ds, results));
  EXPECT_TRUE(DatabaseUtils::GetDatabaseResults("", {FieldTitle}, *m_ds, results));
  EXPECT_EQ(results.size(), 5u);
}

// A read that fails leaves the results as they were, also when rows were
// read before the failing one, and so does the sort over it.
TEST_F(LibraryRows, AFailedReadLeavesTheResultsAsTheyWere)
{
  Insert("movie_view", "idMovie, c00, c07",
         {"1, 'Alien', '1979'", "2, 'Brazil', '1985'", "3, 'Cube', '1997'"});
  struct Case
  {
    const char* name;
    const char* select;
    FieldList fields;
    int freedRow;
  };
  const Case cases[] = {
      {"a field without a column", "SELECT * FROM movie_view", {FieldTitle, FieldTvShowTitle}, -1},
      {"no media type", "SELECT * FROM movie_view", {FieldTitle}, -1},
      {"fewer columns than fields", "SELECT idMovie FROM movie_view", {FieldTitle, FieldYear}, -1},
      {"a narrower select",
       "SELECT idMovie, c00, c07 FROM movie_view",
       {FieldTitle, FieldYear},
       -1},
      {"a freed row after read ones",
       "SELECT * FROM movie_view ORDER BY idMovie",
       {FieldTitle, FieldYear},
       2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(m_ds->Query(c.select));
    if (c.freedRow >= 0)
    {
      ASSERT_TRUE(m_ds->Seek(c.freedRow));
      m_ds->FreeCurrentRow();
    }
    const std::string mediaType = c.name == std::string("no media type") ? "" : "movie";
    const SortItem sentinel = {{FieldLabel, CVariant("there before")}};
    DatabaseResults results = {sentinel};
    EXPECT_FALSE(DatabaseUtils::GetDatabaseResults(mediaType, c.fields, *m_ds, results));
    EXPECT_EQ(results, DatabaseResults{sentinel});
  }

  ASSERT_TRUE(m_ds->Query("SELECT * FROM movie_view ORDER BY idMovie"));
  ASSERT_TRUE(m_ds->Seek(1));
  m_ds->FreeCurrentRow();
  DatabaseResults results(2);
  EXPECT_FALSE(SortUtils::SortFromDataset(SortRequest(SortByTitle), "movie", *m_ds, results));
  EXPECT_EQ(results.size(), 2u);
  std::vector<size_t> positions = {7};
  EXPECT_FALSE(SortUtils::SortedRowPositions(SortRequest(SortByTitle), "movie", *m_ds, positions));
  EXPECT_TRUE(positions.empty());

  // A row without the sort's column is refused whole.
  SortUtils::CRowOrder order;
  ASSERT_TRUE(order.Start(SortRequest(SortByTitle), "movie"));
  m_ds->QueryEachRow("SELECT idMovie FROM movie_view", [&](dbiplus::Row& row) {
    EXPECT_FALSE(order.Add(row, m_ds->GetResultSet().header));
  });
  EXPECT_EQ(order.Size(), 0u);
}

// Methods that SQL can express give the tool's ORDER BY answer; the limits
// follow a method's sort and are left out without one, since the query then
// holds them. The row positions, and the order of the rows read one at a
// time, come in the same order with the same limits.
TEST_F(LibraryRows, SortFromDatasetOrdersAsTheQueryWould)
{
  const char* titles[] = {"Alien",   "brazil", "Cube",      "Dune", "eraserhead", "Fargo",
                          "Gattaca", "heat",   "Inception", "Jaws", "Kiki",       "Logan"};
  std::vector<std::string> rows;
  for (int i = 0; i < 12; ++i)
    rows.push_back(TextUtils::Format("%d, '%s', '%d', '2020-0%d-1%d 10:00:00'", 12 - i, titles[i],
                                     1990 + (i * 7) % 5, 1 + (i * 5) % 3, i % 2));
  Insert("movie_view", "idMovie, c00, c07, dateAdded", rows);

  enum class By
  {
    Year,
    DateAdded,
    Id,
  };
  const auto orderBy = [](By by, SortOrder order) {
    const std::string direction = order == SortOrderDescending ? " DESC" : "";
    switch (by)
    {
      case By::Year:
        return " ORDER BY CAST(c07 AS INTEGER)" + direction + ", c00 COLLATE NOCASE" + direction;
      case By::DateAdded:
        return " ORDER BY dateAdded" + direction + ", CAST(idMovie AS INTEGER)" + direction;
      case By::Id:
        break;
    }
    return std::string(" ORDER BY CAST(idMovie AS INTEGER)");
  };
  struct Case
  {
    SortBy sortBy;
    SortOrder order;
    int limitStart;
    int limitEnd;
    By by;
    bool limited;
    size_t count;
  };
  const Case cases[] = {
      {SortByYear, SortOrderAscending, 0, -1, By::Year, false, 12},
      {SortByYear, SortOrderDescending, 0, -1, By::Year, false, 12},
      {SortByYear, SortOrderAscending, 3, 8, By::Year, true, 5},
      {SortByYear, SortOrderDescending, 4, -1, By::Year, true, 8},
      {SortByDateAdded, SortOrderAscending, 0, -1, By::DateAdded, false, 12},
      {SortByDateAdded, SortOrderDescending, 0, 5, By::DateAdded, true, 5},
      {SortByNone, SortOrderAscending, 3, 8, By::Id, false, 12},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(SortUtils::SortMethodToString(c.sortBy) + " " + std::to_string(c.order) + " " +
                 std::to_string(c.limitStart) + "," + std::to_string(c.limitEnd));
    std::string sql = "SELECT idMovie FROM movie_view" + orderBy(c.by, c.order);
    if (c.limited)
      sql += DatabaseUtils::BuildLimitClause(c.limitEnd, c.limitStart);
    const std::vector<std::string> expected = Oracle(sql);
    ASSERT_EQ(expected.size(), c.count);

    ASSERT_TRUE(m_ds->Query("SELECT * FROM movie_view ORDER BY CAST(idMovie AS INTEGER)"));
    SortRequest request(c.sortBy, c.order);
    request.limitStart = c.limitStart;
    request.limitEnd = c.limitEnd;
    DatabaseResults results;
    ASSERT_TRUE(SortUtils::SortFromDataset(request, "movie", *m_ds, results));
    EXPECT_EQ(Ids(results), expected);
    std::vector<size_t> positions;
    ASSERT_TRUE(SortUtils::SortedRowPositions(request, "movie", *m_ds, positions));
    EXPECT_EQ(Ids(positions), expected);
    EXPECT_EQ(
        RowOrderIds(request, "movie", "SELECT * FROM movie_view ORDER BY CAST(idMovie AS INTEGER)"),
        expected);
  }
}

// The row positions of a song listing, and the order of its rows read one at
// a time, follow SortFromDataset's order for
// every kind of method: those that read the label and those that do not,
// ties, articles, natural numbers and case, NULL and number titles, both
// directions, with and without limits.
TEST_F(LibraryRows, SortedRowPositionsFollowTheSortedResults)
{
  Insert("songview", "idSong, strTitle, iTrack, iYear, strAlbum, strArtists, dateAdded, rating",
         {"1, 'The Wall', 2, 1979, 'Zed', 'Pink', '2020-01-02', 3",
          "2, 'song 10', 1, 1990, 'alpha', 'Abba', '2020-01-01', 5",
          "3, 'Song 9', 1, 1985, 'Alpha', 'abba', '2020-01-02', 5",
          "4, 'wall', 10, 1979, 'The Alpha', 'Pink', '2019-12-31', 1",
          "5, 'Song 9', 3, NULL, NULL, NULL, NULL, NULL",
          "6, 'Ätna', 2, 1990, 'zed', 'Zappa', '2020-01-01', 4",
          "7, NULL, 4, 1979, 'Zed', 'Pink', '2020-01-03', 2",
          "8, 42, 5, 1979, 'Zed', 'Pink', '2020-01-03', 2"});
  const SortBy methods[] = {SortByTitle, SortByLabel,  SortByTrack,  SortByYear,
                            SortByAlbum, SortByArtist, SortByRating, SortByDateAdded};
  for (const SortBy sortBy : methods)
  {
    for (const SortOrder order : {SortOrderAscending, SortOrderDescending})
    {
      for (const SortAttribute attributes : {SortAttributeNone, SortAttributeIgnoreArticle})
      {
        for (const auto& [limitStart, limitEnd] : {std::pair{0, -1}, std::pair{2, 6}})
        {
          SCOPED_TRACE(SortUtils::SortMethodToString(sortBy) + " " + std::to_string(order) + " " +
                       std::to_string(attributes) + " " + std::to_string(limitStart));
          ASSERT_TRUE(m_ds->Query("SELECT * FROM songview ORDER BY idSong"));
          SortRequest request(sortBy, order);
          request.sortAttributes = attributes;
          request.limitStart = limitStart;
          request.limitEnd = limitEnd;
          DatabaseResults results;
          ASSERT_TRUE(SortUtils::SortFromDataset(request, "song", *m_ds, results));
          std::vector<size_t> positions;
          ASSERT_TRUE(SortUtils::SortedRowPositions(request, "song", *m_ds, positions));
          const std::vector<std::string> expected = Ids(results);
          EXPECT_EQ(Ids(positions), expected);
          EXPECT_EQ(RowOrderIds(request, "song", "SELECT * FROM songview ORDER BY idSong"),
                    expected);
        }
      }
    }
  }
}

// Each clause runs on both engines and keeps the same rows there: the open
// end in particular, which SQLite alone would take as "-1".
class LimitClauses : public dbtest::MysqlFixture
{};

TEST_F(LimitClauses, BothEnginesTakeEveryClauseAlike)
{
  testsupport::CTempFolder folder("pemtar-limits");
  dbiplus::SqliteDatabase sqlite;
  sqlite.SetHost(folder.Folder());
  sqlite.SetDatabaseName("limits");
  ASSERT_EQ(sqlite.Connect(true), 1);
  const std::unique_ptr<dbiplus::Dataset> local = sqlite.CreateDataset();
  for (dbiplus::Dataset* ds : {local.get(), m_ds.get()})
  {
    ds->Exec("CREATE TABLE numbers (n integer)");
    ds->Exec("INSERT INTO numbers VALUES (1), (2), (3), (4), (5), (6), (7)");
  }

  struct Case
  {
    int end;
    int start;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {10, 0, {"1", "2", "3", "4", "5", "6", "7"}},
      {3, 0, {"1", "2", "3"}},
      {10, 5, {"6", "7"}},
      {7, 2, {"3", "4", "5", "6", "7"}},
      {3, 5, {}},
      {0, 5, {}},
      {-1, 5, {"6", "7"}},
      {-1, 0, {"1", "2", "3", "4", "5", "6", "7"}},
      {2, -3, {"1", "2"}},
  };
  for (const Case& c : cases)
  {
    const std::string clause = DatabaseUtils::BuildLimitClause(c.end, c.start);
    for (dbiplus::Dataset* ds : {local.get(), m_ds.get()})
    {
      const char* engine = ds == local.get() ? "SQLite" : "MariaDB";
      std::vector<std::string> rows;
      EXPECT_NO_THROW({
        ds->Query("SELECT n FROM numbers ORDER BY n" + clause);
        for (const auto& row : ds->GetResultSet().rows)
          rows.push_back((*row)[0].GetAsString());
      }) << engine
         << clause;
      EXPECT_EQ(rows, c.rows) << engine << clause;
    }
  }
  EXPECT_THROW(m_ds->Query("SELECT n FROM numbers LIMIT 5,-1"), dbiplus::DbErrors)
      << "the server refuses a negative count";
}

// Every kind the dataset layer's values come in becomes its variant kind.
TEST(DatabaseUtilsFieldValue, EveryKindBecomesItsVariantKind)
{
  struct Case
  {
    const char* name;
    FieldValue value;
    CVariant expected;
  };
  const Case cases[] = {
      {"text", FieldValue("abc"), CVariant("abc")},
      {"bool", FieldValue(true), CVariant(true)},
      {"char, sign-extended", FieldValue(static_cast<char>(0xc8)), CVariant(int64_t{-56})},
      {"short", FieldValue(int16_t{-2}), CVariant(int64_t{-2})},
      {"unsigned short, sign-extended", FieldValue(uint16_t{65535}), CVariant(int64_t{-1})},
      {"int", FieldValue(int32_t{-7}), CVariant(int64_t{-7})},
      {"unsigned int", FieldValue(uint32_t{4000000000u}), CVariant(uint64_t{4000000000u})},
      {"float", FieldValue(2.5f), CVariant(2.5)},
      {"double", FieldValue(-0.125), CVariant(-0.125)},
      {"64-bit", FieldValue(int64_t{1} << 40), CVariant(int64_t{1} << 40)},
  };
  for (const Case& c : cases)
  {
    CVariant variant("untouched");
    EXPECT_TRUE(DatabaseUtils::GetFieldValue(c.value, variant)) << c.name;
    EXPECT_EQ(variant.type(), c.expected.type()) << c.name;
    EXPECT_EQ(variant, c.expected) << c.name;
  }

  FieldValue null(int64_t{5});
  null.SetNull(true);
  CVariant variant("untouched");
  EXPECT_TRUE(DatabaseUtils::GetFieldValue(null, variant));
  EXPECT_EQ(variant.type(), CVariant::VariantTypeConstNull);
}

} // namespace
