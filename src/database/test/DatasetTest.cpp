// The engine-neutral dataset behaviour, run over the SQLite engine.

#include "SqliteFixture.h"
#include "SqliteTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using dbiplus::DatasetState;
using dbiplus::FieldValue;
using dbiplus::SqlKind;

namespace
{

// Gives each test a movie table with three rows, ids 1 to 3, which the expectations below count
// on: a row count of 3, Alien first and Cube last when ordered by id.
class Dataset : public dbtest::SqliteFixture
{
protected:
  void SetUp() override
  {
    // The base SetUp has to run first, since the statements below already go through the m_ds it
    // provides.
    SqliteFixture::SetUp();
    m_ds->Exec("CREATE TABLE movie (id integer primary key, title text, year integer)");
    m_ds->Exec("INSERT INTO movie VALUES (1, 'Alien', 1979), (2, 'Brazil', 1985), "
               "(3, 'Cube', 1997)");
  }

  // Reads by column name at the current row, so the open query must select title. With no row to
  // read from, as on an empty result or after FreeCurrentRow, it gives an empty text.
  std::string Title() { return m_ds->FieldValueByName("title").GetAsString(); }
};

TEST_F(Dataset, NavigatesAndClampsSeeks)
{
  ASSERT_TRUE(m_ds->Query("SELECT id, title FROM movie ORDER BY id"));
  EXPECT_EQ(m_ds->GetState(), DatasetState::Select);
  EXPECT_EQ(m_ds->GetRowCount(), 3);
  EXPECT_FALSE(m_ds->IsBof());
  EXPECT_FALSE(m_ds->IsEof());
  EXPECT_EQ(Title(), "Alien");

  m_ds->Next();
  m_ds->Next();
  EXPECT_EQ(Title(), "Cube");
  m_ds->Next();
  EXPECT_TRUE(m_ds->IsEof());
  EXPECT_EQ(Title(), "Cube") << "eof keeps the last row's values";
  // The Next that reached eof left the position on the last row, index 2. One Prev therefore lands
  // on index 1, Brazil, and not on Cube again.
  m_ds->Prev();
  EXPECT_FALSE(m_ds->IsEof());
  EXPECT_EQ(Title(), "Brazil");

  struct Move
  {
    int seek;
    const char* title;
  };
  // Positions run from 0 to 2 here. Seek pulls -5 up to 0 and 99 down to 2, keeps 1, and returns
  // true in all three cases.
  for (const Move& move : {Move{-5, "Alien"}, Move{99, "Cube"}, Move{1, "Brazil"}})
  {
    ASSERT_TRUE(m_ds->Seek(move.seek));
    EXPECT_EQ(Title(), move.title) << move.seek;
  }
  // GotoRecord counts from 1 where Seek counts from 0: Seek(1) gave Brazil just above,
  // GotoRecord(1) gives Alien.
  ASSERT_TRUE(m_ds->GotoRecord(1));
  EXPECT_EQ(Title(), "Alien");
  m_ds->Last();
  EXPECT_EQ(Title(), "Cube");
  m_ds->First();
  m_ds->Prev();
  EXPECT_TRUE(m_ds->IsBof());
  EXPECT_EQ(Title(), "Alien");

  // With no rows both end flags are set from the start, and Next leaves them both set, so a loop
  // that runs until eof does not enter its body.
  ASSERT_TRUE(m_ds->Query("SELECT id, title FROM movie WHERE id > 10"));
  EXPECT_TRUE(m_ds->IsBof());
  EXPECT_TRUE(m_ds->IsEof());
  m_ds->Next();
  EXPECT_TRUE(m_ds->IsBof());
  EXPECT_TRUE(m_ds->IsEof());
  EXPECT_EQ(m_ds->GetFieldCount(), 2) << "an empty result still names its columns";
  EXPECT_STREQ(m_ds->GetFieldName(1), "title");
  EXPECT_EQ(Title(), "");
}

TEST_F(Dataset, ReportsMisuseWithItsMessages)
{
  // SetUp has already run two statements through Exec. They do not open a result, so the state is
  // still Inactive.
  EXPECT_EQ(m_ds->GetState(), DatasetState::Inactive);
  EXPECT_EQ(RaisedBy([&] { m_ds->FieldValueByName("title"); }), "SQL: Dataset state is Inactive");
  EXPECT_EQ(RaisedBy([&] { m_ds->FieldValueByIndex(0); }), "SQL: Dataset state is Inactive");
  // Unlike the two getters above, this one answers with an empty value where there is no result
  // instead of raising.
  EXPECT_EQ(m_ds->GetFieldValueOrEmpty("title").GetAsString(), "");
  EXPECT_FALSE(m_ds->Seek(0));
  EXPECT_EQ(RaisedBy([&] { m_ds->Edit(); }), "SQL: Editing is possible only when query exists!");
  EXPECT_EQ(RaisedBy([&] { m_ds->SetFieldValue("title", FieldValue("x")); }),
            "SQL: Not in Insert or Edit state");
  EXPECT_EQ(RaisedBy([&] { m_ds->Query("UPDATE movie SET year=0"); }), "SQL: MUST be select SQL!");

  ASSERT_TRUE(m_ds->Query("SELECT id, title FROM movie"));
  const int count = m_ds->GetFieldCount();
  // Two columns have the indexes 0 and 1, so the count itself is the first index out of range. The
  // name look-up below answers nullptr for it where the value look-up raises.
  EXPECT_EQ(RaisedBy([&] { m_ds->FieldValueByIndex(count); }), "SQL: Field index not found: 2");
  EXPECT_EQ(m_ds->GetFieldName(count), nullptr);
  EXPECT_EQ(m_ds->GetFieldName(-1), nullptr);
  EXPECT_EQ(m_ds->GetFieldIndex("TITLE"), -1) << "index look-up is exact";
  EXPECT_EQ(RaisedBy([&] { m_ds->FieldValueByName("rating"); }), "SQL: Field not found: rating");
  // The failed name stays cached without a column.
  EXPECT_EQ(RaisedBy([&] { m_ds->FieldValueByName("rating"); }), "SQL: Field index not found: -1");

  m_ds->Cancel();
  EXPECT_EQ(m_ds->GetState(), DatasetState::Select) << "Cancel in Select changes nothing";
  EXPECT_EQ(m_ds->GetFieldValueOrEmpty("title").GetAsString(), "Alien");
}

TEST_F(Dataset, FindsFieldsByNameIgnoringCaseAndTable)
{
  // The alias puts a dot into the second column's name, while the others are called id and year.
  // The look-ups below so tell a match on the full name from one on the part after the dot.
  ASSERT_TRUE(m_ds->Query("SELECT movie.id, title AS 'movie.title', year FROM movie"));
  EXPECT_EQ(m_ds->FieldValueByName("ID").GetAsInt(), 1);
  EXPECT_EQ(m_ds->FieldValueByName("movie.year").GetAsInt(), 1979) << "part after the dot";
  EXPECT_EQ(m_ds->FieldValueByName("movie.title").GetAsString(), "Alien") << "the full name";
  EXPECT_EQ(m_ds->GetFieldValueByName("Year").GetAsInt(), 1979);
}

// Reading by name in ever new orders: each name answers with its own column,
// and the cache holds each name once however its entries were inserted.
TEST_F(Dataset, ColumnCacheStaysConsistentWhateverTheOrder)
{
  // Column cN holds N * 11, for example 44 for c4, so a value read through the wrong cache entry
  // shows at once. The values are the same in all three rows.
  std::string select = "SELECT ";
  std::vector<std::string> names;
  for (int i = 0; i < 9; ++i)
  {
    names.push_back("c" + std::to_string(i));
    select += (i ? ", " : "") + std::to_string(i * 11) + " AS " + names.back();
  }
  ASSERT_TRUE(m_ds->Query(select + " FROM movie"));

  // The fixed seed repeats the same sequence of numbers on each run, so a failing order can be met
  // again.
  std::mt19937 random(7);
  // Passes 0 to 2 read two names, and one more is read after each third pass. From pass 21 on (2 +
  // 21 / 3 = 9) all nine are read and only their order changes, so each name is in the cache by
  // the end.
  for (int pass = 0; pass < 50; ++pass)
  {
    std::vector<std::string> order = names;
    std::shuffle(order.begin(), order.end(), random);
    // Only some names on early passes, so that later ones are inserted in
    // the middle of the entries.
    order.resize(std::min<size_t>(order.size(), 2 + pass / 3));
    for (const std::string& name : order)
      ASSERT_EQ(m_ds->FieldValueByName(name).GetAsInt(), std::stoi(name.substr(1)) * 11) << name;
    // Changing rows between passes makes cached entries serve rows other than the one they were
    // made on.
    m_ds->Next();
    if (m_ds->IsEof())
      m_ds->First();
  }
  EXPECT_EQ(m_ds->GetColumnNameCache().Size(), names.size());
}

TEST_F(Dataset, LocatesRowsByParameters)
{
  ASSERT_TRUE(m_ds->Query("SELECT id, title, year FROM movie ORDER BY id"));
  EXPECT_FALSE(m_ds->Locate()) << "no parameters";

  ASSERT_TRUE(m_ds->Locate({{"year", FieldValue(int32_t(1985))}}));
  EXPECT_EQ(Title(), "Brazil");
  // FindNext goes on with the parameters of the last Locate. Brazil is the only row of 1985 and
  // has been passed, so nothing is found; a search from the top would have met it again.
  m_ds->Next();
  EXPECT_FALSE(m_ds->FindNext());

  // Both parameters must match the same row. The text "1997" matches the integer column, so the
  // kinds need not agree.
  EXPECT_TRUE(m_ds->Locate({{"title", FieldValue("Cube")}, {"year", FieldValue("1997")}}));
  EXPECT_FALSE(m_ds->Locate({{"title", FieldValue("cube")}})) << "values compare exactly";
  EXPECT_EQ(RaisedBy([&] {
              m_ds->Locate({{"rating", FieldValue("1")}});
            }),
            "SQL: Field not found: rating");
}

TEST_F(Dataset, RecordEditsRunWithOldAndNewValues)
{
  ASSERT_TRUE(m_ds->Query("SELECT id, title FROM movie WHERE id = 2"));
  m_ds->Edit();
  EXPECT_EQ(m_ds->GetState(), DatasetState::Edit);
  ASSERT_TRUE(m_ds->SetFieldValue("TITLE", FieldValue("It's \"Brazil\"")));
  EXPECT_EQ(RaisedBy([&] { m_ds->SetFieldValue("rating", FieldValue("1")); }),
            "SQL: Field not found: rating");
  EXPECT_EQ(m_ds->FieldValueByName("title").GetAsString(), "It's \"Brazil\"")
      << "editing reads the edit list";
  // The :NEW_ tokens are filled from the edit list and the :OLD_ tokens from the row as it was
  // read. Post runs roughly SET title = 'It''s "Brazil"' WHERE id = '2' AND title = 'Brazil', so
  // the statement has to be added before Post.
  m_ds->AddSql(SqlKind::Update, "UPDATE movie SET title = :NEW_title WHERE id = :OLD_id AND "
                                "title = :OLD_title");
  m_ds->Post();
  EXPECT_EQ(m_ds->GetState(), DatasetState::Select);

  m_ds->Insert();
  EXPECT_EQ(m_ds->GetState(), DatasetState::Insert);
  m_ds->SetFieldValue("id", FieldValue(int32_t(7)));
  m_ds->SetFieldValue("title", FieldValue("Dune"));
  m_ds->AddSql(SqlKind::Insert, "INSERT INTO movie (id, title) VALUES (:NEW_id, :NEW_title)");
  m_ds->Post();

  ASSERT_TRUE(m_ds->Query("SELECT id, title FROM movie WHERE id = 1"));
  // Delete takes :OLD_id from the current row, which is why row 1 is queried first.
  m_ds->AddSql(SqlKind::Delete, "DELETE FROM movie WHERE id = :OLD_id");
  m_ds->Delete();

  // \x1f stands between columns and \x1e ends a row. The literals are split before Cube and Dune
  // because a hex escape swallows all hex digits that follow, and C and D are such digits.
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT id, title FROM movie ORDER BY id"),
            "2\x1fIt's \"Brazil\"\x1e"
            "3\x1f"
            "Cube\x1e"
            "7\x1f"
            "Dune\x1e");
}

// Tokens are replaced once, left to right; what a value brings in is never
// read as a token.
TEST_F(Dataset, SubstitutesOldAndNewTokens)
{
  // The column names id and idx share a prefix, and the old name contains a quote and the text of
  // a token. Each of these would upset a plain search and replace.
  ASSERT_TRUE(m_ds->Query("SELECT 5 AS id, 'x' AS idx, 'O''Brien :NEW_id' AS name FROM movie "
                          "LIMIT 1"));
  m_ds->Edit();
  m_ds->SetFieldValue("id", FieldValue(":OLD_name"));
  m_ds->SetFieldValue("name", FieldValue("aaaaaaaaaaaaaaaaaaaa:NEW_name"));

  struct Case
  {
    const char* statement;
    const char* substituted;
  };
  // A token ends where its column name ends: :OLD_idx gives 'x' and not '5' followed by x, while
  // :OLD_id_2 and :OLD_idy name no column and stay as written. Values are quoted whatever their
  // kind, so the integer 5 becomes '5'.
  const Case cases[] = {
      {":OLD_id", "'5'"},
      {"x=:OLD_id AND y=:OLD_idx", "x='5' AND y='x'"},
      {"a:OLD_id,:OLD_id_2 :OLD_idy", "a'5',:OLD_id_2 :OLD_idy"},
      {":OLD_name", "'O''Brien :NEW_id'"},
      {":old_id :OLD_ :NEW_", ":old_id :OLD_ :NEW_"},
      {":NEW_id", "':OLD_name'"},
      {":NEW_name;", "'aaaaaaaaaaaaaaaaaaaa:NEW_name';"},
      {"::OLD_id:", ":'5':"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(m_ds->SubstituteOldNew(c.statement), c.substituted) << c.statement;
}

TEST_F(Dataset, FailingStatementRollsTheListBack)
{
  const std::vector<std::string> statements = {
      "INSERT INTO movie VALUES (10, 'Eraserhead', 1977)",
      "INSERT INTO movie VALUES (11, 'Fargo', 1996)",
      "INSERT INTO nothing VALUES (1)",
  };
  const std::string message = RaisedBy([&] { m_ds->RunStatements(statements); });
  EXPECT_EQ(message, "SQL: [test.db] SQL error or missing database\nQuery: INSERT INTO nothing "
                     "VALUES (1)\n");
  EXPECT_FALSE(m_db.InTransaction());
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT count(*) FROM movie"), "3\x1e");

  // The same ids 10 and 11 go in without a key conflict because the failed run left neither
  // behind: 3 rows and 2 more make 5.
  m_ds->RunStatements({statements[0], statements[1]});
  EXPECT_EQ(m_ds->GetState(), DatasetState::Select);
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT count(*) FROM movie"), "5\x1e");
}

TEST_F(Dataset, FreesRowsWhileWalking)
{
  ASSERT_TRUE(m_ds->Query("SELECT title FROM movie ORDER BY id"));
  std::vector<std::string> titles;
  while (!m_ds->IsEof())
  {
    ASSERT_NE(m_ds->GetCurrentRow(), nullptr);
    // The text is copied out before the row is freed. Freeing drops the row's values but not its
    // place, so Next still goes on to the following row.
    titles.push_back((*m_ds->GetCurrentRow())[0].GetAsString());
    m_ds->FreeCurrentRow();
    EXPECT_EQ(m_ds->GetCurrentRow(), nullptr);
    m_ds->Next();
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Alien", "Brazil", "Cube"}));
  m_ds->First();
  EXPECT_EQ(Title(), "") << "a freed row reads as empty";
}

} // namespace
