/*
 * Checks how sort and filter fields become columns of the library's SQL views, and the small
 * helpers for limit clauses and media types. The first test takes its expectations from the
 * LibraryViews() table and walks every field number against each media type, so a column added to
 * one side only shows up as a mismatch. The others are tables of literal cases, which hold even if
 * the shared view table itself is changed.
 */
#include "items/DatabaseUtils.h"

#include "items/test/LibraryViews.h"
#include "testsupport/LogCapture.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using itemstest::LibraryView;
using itemstest::LibraryViews;
using itemstest::ViewCell;

namespace
{

// Finds the view's cell for a field; null means the view has no column for it, which the caller
// turns into the expected "" and -1.
const ViewCell* CellOf(const LibraryView& view, Field field)
{
  for (const ViewCell& cell : view.cells)
  {
    if (cell.field == field)
      return &cell;
  }
  return nullptr;
}

} // namespace

// Every field against every media type: the cells of the views, and "" and
// -1 everywhere else, including the media types without columns.
TEST(DatabaseUtilsTest, EveryFieldMapsToItsViewColumnOrToNothing)
{
  // A null view marks a media type without columns, for which every field must map to nothing.
  std::vector<std::pair<std::string, const LibraryView*>> mediaTypes = {
      {"", nullptr}, {"set", nullptr}, {"video", nullptr}, {"season", nullptr}};
  for (const LibraryView& view : LibraryViews())
    mediaTypes.emplace_back(view.mediaType, &view);

  for (const auto& [mediaType, view] : mediaTypes)
  {
    // The range includes FieldNone and FieldMax, so numbers at both ends and those no view uses
    // are asked as well.
    for (int number = FieldNone; number <= FieldMax; ++number)
    {
      const Field field = static_cast<Field>(number);
      const ViewCell* cell = view != nullptr ? CellOf(*view, field) : nullptr;
      SCOPED_TRACE("field " + std::to_string(number) + " of \"" + mediaType + "\"");
      if (cell == nullptr)
      {
        EXPECT_EQ(DatabaseUtils::GetField(field, mediaType), "");
        EXPECT_EQ(DatabaseUtils::GetFieldIndex(field, mediaType, true), -1);
        EXPECT_EQ(DatabaseUtils::GetFieldIndex(field, mediaType, false), -1);
        continue;
      }
      EXPECT_EQ(DatabaseUtils::GetField(field, mediaType),
                std::string(view->view) + "." + cell->column);
      EXPECT_EQ(DatabaseUtils::GetFieldIndex(field, mediaType, true),
                itemstest::RowPosition(*view, *cell));
      // Without asIndex a numbered column answers its number, and a column without one falls back
      // to its position. A movie's title is at 2 in the row but has number 0; its path is 31 both
      // ways.
      const int numbered = itemstest::ColumnNumber(*cell);
      EXPECT_EQ(DatabaseUtils::GetFieldIndex(field, mediaType, false),
                numbered >= 0 ? numbered : cell->position);
    }
  }
}

TEST(DatabaseUtilsTest, ExamplesOfTheColumnTable)
{
  EXPECT_EQ(DatabaseUtils::GetField(FieldRating, "movie"), "movie_view.c05");
  EXPECT_EQ(DatabaseUtils::GetField(FieldRating, "episode"), "episode_view.c03");
  EXPECT_EQ(DatabaseUtils::GetField(FieldYear, "episode"), "episode_view.premiered");
  EXPECT_EQ(DatabaseUtils::GetField(FieldTitle, "album"), "");
  EXPECT_EQ(DatabaseUtils::GetField(FieldTitle, "Movie"), "") << "media types are exact";

  struct Case
  {
    Field field;
    const char* mediaType;
    bool asIndex;
    int index;
  };
  const Case cases[] = {
      {FieldTitle, "movie", true, 2},
      {FieldTitle, "movie", false, 0},
      {FieldTitle, "tvshow", true, 1},
      {FieldPath, "movie", true, 31},
      {FieldPath, "movie", false, 31},
      {FieldUserRating, "musicvideo", true, 26},
      {FieldEpisodeColumn20, "episode", true, 22},
      {FieldNone, "movie", true, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DatabaseUtils::GetFieldIndex(c.field, c.mediaType, c.asIndex), c.index)
        << c.field << " " << c.mediaType << " " << c.asIndex;
}

TEST(DatabaseUtilsTest, SortFieldListAddsTheLabelFieldsAndDropsUnknownOnes)
{
  testsupport::CLogCapture log;

  // The expected lists show that FieldLabel stands for the fields a label is made from: an
  // episode's becomes title, episode number and season. An artist has no year column, so that
  // field is dropped, yet the call succeeds because the artist field was added.
  struct Case
  {
    const char* mediaType;
    Fields fields;
    bool answer;
    FieldList list;
  };
  const Case cases[] = {
      {"song",
       {FieldDateAdded, FieldId},
       true,
       {FieldId, FieldTitle, FieldTrackNumber, FieldDateAdded}},
      {"movie", {FieldPath, FieldStartOffset}, true, {FieldTitle, FieldPath}},
      {"episode", {FieldLabel}, true, {FieldTitle, FieldEpisodeNumber, FieldSeason}},
      {"album", {FieldLabel}, true, {FieldAlbum}},
      {"artist", {FieldYear}, true, {FieldArtist}},
      {"tvshow", {FieldLabel, FieldYear}, true, {FieldTitle, FieldYear}},
      // "set" and "video" add the title but have no columns.
      {"set", {FieldTitle}, false, {}},
      {"video", {FieldDateAdded}, false, {}},
  };
  for (const Case& c : cases)
  {
    // The leftover FieldPlot tells a cleared list from an untouched one. A media type without
    // columns fails with the list emptied.
    FieldList list = {FieldPlot};
    EXPECT_EQ(DatabaseUtils::GetSortFieldList(c.mediaType, c.fields, list), c.answer)
        << c.mediaType;
    EXPECT_EQ(list, c.list) << c.mediaType;
  }
  EXPECT_TRUE(log.Has("DatabaseUtils::GetSortFieldList: unknown field 10"));

  // With no media type or no fields the call fails before it touches the list, so FieldPlot stays.
  for (const auto& [mediaType, fields] :
       {std::pair<const char*, Fields>{"", {FieldTitle}}, {"movie", {}}})
  {
    FieldList list = {FieldPlot};
    EXPECT_FALSE(DatabaseUtils::GetSortFieldList(mediaType, fields, list));
    EXPECT_EQ(list, FieldList{FieldPlot}) << "left as it was";
  }
}

TEST(DatabaseUtilsTest, LimitClauses)
{
  // The second number of the clause is a count, end minus start: end 10 with start 5 gives "5,5".
  // An end before the start gives a count of 0, not a negative one, and a negative start reads as
  // 0.
  struct Case
  {
    int end;
    int start;
    const char* clause;
  };
  // An open end is the largest count SQLite takes, which MariaDB's unsigned
  // count also takes; neither "-1" nor 2^64 - 1 is accepted by both.
  const Case cases[] = {
      {10, 0, " LIMIT 10"},
      {10, 5, " LIMIT 5,5"},
      {3, 5, " LIMIT 5,0"},
      {0, 5, " LIMIT 5,0"},
      {-1, 5, " LIMIT 5,9223372036854775807"},
      {-1, 0, " LIMIT 9223372036854775807"},
      {7, -3, " LIMIT 7"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DatabaseUtils::BuildLimitClause(c.end, c.start), c.clause) << c.end << "," << c.start;
}

// Numbers outside 1 to 5, negative ones included, give an empty media type.
TEST(DatabaseUtilsTest, MediaTypesOfVideoContentTypes)
{
  const std::vector<std::pair<int, std::string>> cases = {
      {0, ""},        {1, "movie"}, {2, "tvshow"}, {3, "musicvideo"},
      {4, "episode"}, {5, "set"},   {6, ""},       {-1, ""}};
  for (const auto& [type, mediaType] : cases)
    EXPECT_EQ(DatabaseUtils::MediaTypeFromVideoContentType(type), mediaType) << type;
}
