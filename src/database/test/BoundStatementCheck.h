#pragma once

// A check both engines' tests run on their own dataset.

#include "DatabaseTestSupport.h"
#include "database/Dataset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace dbtest
{

// Bound statements on a dataset of either engine: texts that quoting must
// guard reach the row as written, a number binds as a number, a count that
// does not match raises without running, and a later statement of the same
// text binds its own values.
inline void ExpectBoundStatementsKeepTheirValues(dbiplus::Dataset& ds)
{
  ds.Exec("CREATE TABLE b (id integer, name varchar(200))");
  const std::string texts[] = {"plain", "it's", "100% ?_", "back\\slash", "\xc3\xa7\xc3\xa0 va",
                               ""};
  int id = 0;
  for (const std::string& text : texts)
    ds.ExecBound("INSERT INTO b (id, name) VALUES (?, ?)", {++id, text});
  id = 0;
  for (const std::string& text : texts)
  {
    SCOPED_TRACE(text);
    ++id;
    ASSERT_TRUE(ds.QueryBound("SELECT id FROM b WHERE name = ?", {text}));
    ASSERT_EQ(ds.GetRowCount(), 1);
    EXPECT_EQ(ds.FieldValueByIndex(0).GetAsInt(), id);
    ASSERT_TRUE(ds.QueryBound("SELECT name FROM b WHERE id = ? AND id < ?", {id, int64_t{100}}));
    ASSERT_EQ(ds.GetRowCount(), 1);
    EXPECT_EQ(ds.FieldValueByIndex(0).GetAsString(), text);
  }
  const std::string x = "x";
  EXPECT_FALSE(
      RaisedBy([&] { ds.ExecBound("INSERT INTO b (id, name) VALUES (?, ?)", {7}); }).empty());
  EXPECT_FALSE(RaisedBy([&] { ds.QueryBound("SELECT id FROM b WHERE id = ?", {7, x}); }).empty());
  ASSERT_TRUE(ds.Query("SELECT count(*) FROM b"));
  EXPECT_EQ(ds.FieldValueByIndex(0).GetAsInt(), 6) << "a refused statement ran";
}

} // namespace dbtest
