#pragma once

// A check both engines' tests run on their own dataset.

#include "database/Dataset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace dbtest
{

// Every value of a result reads the same through each way a caller reaches
// it: the cursor (also once its row was freed), the result's rows, a copy
// kept after the result is gone, a row handed to a reader, and a text taken
// out of its row. Texts of every length, around and beyond the sizes rows
// keep them in, and many rows of them.
// `nullTextIsNull`: whether the engine flags a NULL text as NULL.
inline void ExpectRowValuesReadBackWhole(dbiplus::Dataset& ds, bool nullTextIsNull)
{
  using dbiplus::FieldKind;
  struct Case
  {
    std::optional<std::string> text;
    int64_t number;
    const char* real;
    double realValue;
  };
  const auto filled = [](size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i)
      text += static_cast<char>('a' + i % 26);
    return text;
  };
  std::vector<Case> cases = {
      {std::nullopt, 0, "NULL", 0.0},
      {"", std::numeric_limits<int64_t>::max(), "2.5", 2.5},
      {"plain", std::numeric_limits<int64_t>::min(), "-0.125", -0.125},
      {"It's \xc3\x87"
       "a",
       -1, "1e300", 1e300},
      {filled(15), 4294967296, "0", 0.0},
      {filled(16), -2147483649, "-1e-300", -1e-300},
      {filled(8191), 1, "1", 1.0},
      {filled(8192), 2, "2", 2.0},
      {filled(60000), 3, "3", 3.0},
  };
  ds.Exec("CREATE TABLE rv (id integer, txt text, num bigint, dbl double)");
  for (size_t i = 0; i < cases.size(); ++i)
  {
    const Case& c = cases[i];
    const std::string real = c.real;
    if (c.text)
      ds.ExecBound("INSERT INTO rv (id, txt, num, dbl) VALUES (?, ?, ?, " + real + ")",
                   {static_cast<int>(i), *c.text, c.number});
    else
      ds.ExecBound("INSERT INTO rv (id, txt, num, dbl) VALUES (?, NULL, ?, " + real + ")",
                   {static_cast<int>(i), c.number});
  }
  // Many rows in one statement: letters only, so written as literals.
  std::string many;
  for (int i = 0; i < 2000; ++i)
  {
    const size_t id = cases.size();
    cases.push_back({filled(static_cast<size_t>(i * 37 % 300)), i, "0.5", 0.5});
    many += (many.empty() ? "" : ", ") + std::string("(") + std::to_string(id) + ", '" +
            *cases.back().text + "', " + std::to_string(i) + ", 0.5)";
  }
  ds.Exec("INSERT INTO rv (id, txt, num, dbl) VALUES " + many);

  const auto expectCase = [nullTextIsNull](const Case& c, const dbiplus::FieldValue& text,
                                           const dbiplus::FieldValue& number,
                                           const dbiplus::FieldValue& real) {
    EXPECT_EQ(text.GetType(), FieldKind::Text);
    EXPECT_EQ(text.IsNull(), nullTextIsNull && !c.text.has_value());
    EXPECT_EQ(text.GetAsString(), c.text.value_or(""));
    EXPECT_EQ(number.GetAsInt64(), c.number);
    EXPECT_EQ(number.GetAsString(), std::to_string(c.number));
    if (c.text)
    {
      EXPECT_EQ(real.GetType(), FieldKind::Double);
    }
    EXPECT_EQ(real.GetAsDouble(), c.realValue);
  };

  ASSERT_TRUE(ds.Query("SELECT txt, num, dbl FROM rv ORDER BY id"));
  ASSERT_EQ(ds.GetRowCount(), static_cast<int>(cases.size()));
  std::vector<dbiplus::Row> copies;
  for (size_t i = 0; i < cases.size(); ++i, ds.Next())
  {
    SCOPED_TRACE("row " + std::to_string(i));
    ASSERT_FALSE(ds.IsEof());
    const Case& c = cases[i];
    expectCase(c, ds.FieldValueByIndex(0), ds.FieldValueByIndex(1), ds.FieldValueByIndex(2));
    const dbiplus::Row& row = *ds.GetResultSet().rows[i];
    expectCase(c, row[0], row[1], row[2]);
    copies.push_back(row);
    if (i % 2 == 1)
    {
      ds.FreeCurrentRow();
      expectCase(c, ds.FieldValueByIndex(0), ds.FieldValueByIndex(1), ds.FieldValueByIndex(2));
    }
  }

  // Copies stand on their own once the result is gone; moved ones too.
  ASSERT_TRUE(ds.Query("SELECT txt FROM rv WHERE id < 0"));
  ds.Close();
  for (size_t i = 0; i < cases.size(); ++i)
  {
    SCOPED_TRACE("copy " + std::to_string(i));
    dbiplus::Row moved = std::move(copies[i]);
    expectCase(cases[i], moved[0], moved[1], moved[2]);
  }

  // Rows handed to a reader as they are read: the same values, row after
  // row in reused values; a copy stands on its own after the read.
  size_t handed = 0;
  std::vector<dbiplus::Row> kept;
  ds.QueryEachRow("SELECT txt, num, dbl FROM rv ORDER BY id", [&](dbiplus::Row& row) {
    ASSERT_EQ(ds.GetResultSet().header.size(), 3u);
    EXPECT_EQ(ds.GetResultSet().header[1].name, "num");
    ASSERT_LT(handed, cases.size());
    SCOPED_TRACE("handed row " + std::to_string(handed));
    ASSERT_EQ(row.size(), 3u);
    expectCase(cases[handed], row[0], row[1], row[2]);
    if (handed % 3 == 0)
      kept.push_back(row);
    ++handed;
  });
  EXPECT_EQ(handed, cases.size());
  EXPECT_FALSE(ds.IsActive());
  for (size_t i = 0; i < kept.size(); ++i)
    expectCase(cases[i * 3], kept[i][0], kept[i][1], kept[i][2]);

  // A taken text leaves an empty one behind.
  ASSERT_TRUE(ds.Query("SELECT txt FROM rv ORDER BY id"));
  for (size_t i = 0; i < cases.size(); ++i)
  {
    dbiplus::FieldValue& value = (*ds.GetResultSet().rows[i])[0];
    EXPECT_EQ(value.TakeAsString(), cases[i].text.value_or("")) << i;
    EXPECT_EQ(value.GetAsString(), "") << i;
  }
  ds.Close();
}

// A reader may change the row it is handed, its size too: each next row
// still arrives whole, read afresh, whatever the reader left in the last.
inline void ExpectReadersMayChangeTheirRows(dbiplus::Dataset& ds)
{
  ds.Exec("CREATE TABLE rc (id integer, txt text, num integer)");
  ds.Exec("INSERT INTO rc (id, txt, num) VALUES (1, 'one', 10), (2, NULL, NULL), "
          "(3, 'three', 30), (4, '', 40), (5, 'five', NULL)");
  std::vector<std::string> seen;
  ds.QueryEachRow("SELECT id, txt, num FROM rc ORDER BY id", [&](dbiplus::Row& row) {
    ASSERT_EQ(row.size(), 3u) << "after row " << seen.size();
    seen.push_back(row[1].GetAsString() + "|" + std::to_string(row[2].GetAsInt()));
    switch (row[0].GetAsInt())
    {
      case 1:
        // Owned texts where the next row has NULLs.
        row[1].SetAsString(std::string(100, 'x'));
        row[2] = dbiplus::FieldValue(std::string(50, 'y'));
        break;
      case 2:
        row.clear();
        break;
      case 3:
        (void)row[1].TakeAsString();
        row.pop_back();
        break;
      default:
        row.resize(6, dbiplus::FieldValue(std::string(40, 'z')));
        break;
    }
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"one|10", "|0", "three|30", "|40", "five|0"}));
}

} // namespace dbtest
