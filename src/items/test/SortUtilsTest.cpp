/*
 * Checks the order, the limits and the sort texts that SortUtils gives to lists of items. Most
 * tests build items with a label and an id, sort them and compare the ids, so a failure shows
 * which input item landed where. Sort reorders the items and writes the text it compared into
 * FieldSort, while Order, OrderEach and OrderByLabel leave the caller's data in place and return
 * indexes with texts. The later tests play these ways in against each other, and the comparison
 * for ASCII texts against the general one. Articles are dropped only where a test has installed
 * language tokens first.
 */
#include "items/SortUtils.h"
#include "items/SortUtilsServices.h"
#include "testsupport/ScopedServices.h"

#include "core/Variant.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// The id is normally the item's place in the input, which is what lets the expected lists below be
// read as input positions.
SortItem Labelled(const std::string& label, int id)
{
  SortItem item;
  item[FieldLabel] = label;
  item[FieldId] = id;
  return item;
}

std::vector<int> Ids(const DatabaseResults& items)
{
  std::vector<int> ids;
  for (const SortItem& item : items)
    ids.push_back(static_cast<int>(item.at(FieldId).asInteger()));
  return ids;
}

// All labels are equal, so a stable sort by label leaves the ids at 0, 1, 2 and so on, just as no
// sort does.
DatabaseResults Numbered(int count)
{
  DatabaseResults items;
  for (int i = 0; i < count; ++i)
    items.push_back(Labelled("item", i));
  return items;
}

// Sorts a list of one item, which cannot change any order but still makes the sort build its text
// in FieldSort. The item is taken by value, so the caller's copy does not pick up that field and
// can be changed and used again.
std::string SortText(SortBy by, SortItem item, SortAttribute attributes = SortAttributeNone)
{
  DatabaseResults items = {std::move(item)};
  SortUtils::Sort(by, SortOrderAscending, attributes, items);
  const std::wstring text = items[0][FieldSort].asWideString();
  return std::string(text.begin(), text.end()); // the cases are ASCII
}

// The blank belongs to each token: it is what keeps "Thesis" whole while "The Wall" loses its
// article.
std::set<std::string> EnglishTokens()
{
  return {"the ", "a "};
}

// Declared as a local at the top of a test, before the first sort that should drop articles.
// Without it there are no tokens, and SortAttributeIgnoreArticle would have nothing to remove. The
// constructor replaces just the getSortTokens hook of the services.
class SortTokens
{
public:
  SortTokens()
  {
    m_installed.Update([](SortUtilsServices& sorting) { sorting.getSortTokens = EnglishTokens; });
  }

private:
  testsupport::CScopedServices<SortUtilsServices> m_installed;
};

} // namespace

TEST(SortUtilsTest, LimitsApplyWithoutAndAfterSorting)
{
  struct Case
  {
    int count;
    int limitStart;
    int limitEnd;
    std::vector<int> kept;
  };
  // The end is exclusive: from 10 items, 2 to 5 keeps 2, 3 and 4. An end of 0 or -1 means no end
  // limit, and an end past the list keeps what there is. A start past the list, 9 of 4, is ignored
  // rather than giving an empty result.
  const Case cases[] = {
      {0, 2, 5, {}},
      {10, 2, 5, {2, 3, 4}},
      {4, 4, 2, {0, 1}}, // a start at the end removes nothing and keeps the end limit
      {4, 9, -1, {0, 1, 2, 3}},
      {5, 1, 0, {1, 2, 3, 4}},
      {5, 1, -1, {1, 2, 3, 4}},
      {5, 0, 10, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases)
  {
    // The same expectation serves both methods because the equal labels make the sort by label
    // keep the input order.
    for (SortBy by : {SortByNone, SortByLabel})
    {
      DatabaseResults items = Numbered(c.count);
      // Sort takes the end limit before the start limit, the reverse of the order in Case.
      SortUtils::Sort(by, SortOrderAscending, SortAttributeNone, items, c.limitEnd, c.limitStart);
      EXPECT_EQ(c.kept, Ids(items)) << c.count << " " << c.limitStart << " " << c.limitEnd;
    }
  }
}

// A page of a longer list is put in order alone; it must be the same slice
// as the whole stable sort gives, ties in input order.
TEST(SortUtilsTest, APageIsTheSliceOfTheWholeSort)
{
  // 60 items share 13 labels, so each label occurs four or five times and many page borders cut
  // through ties. Items 0 and 13 are both "Item 0", for example, and an unstable page sort could
  // swap them.
  DatabaseResults all;
  for (int i = 0; i < 60; ++i)
    all.push_back(Labelled("Item " + std::to_string((i * 7) % 13), i));
  all[5][FieldSortSpecial] = static_cast<int>(SortSpecialOnBottom);
  all[40][FieldSortSpecial] = static_cast<int>(SortSpecialOnTop);
  // Item 40 is first and item 5 last in both orders, so the page 0 to 1 holds just the top item,
  // and 0 to 59 leaves out just the bottom one.
  const std::pair<int, int> ranges[] = {{0, 1}, {0, 10}, {3, 17}, {0, 59}, {58, 59}, {20, 21}};
  for (SortOrder order : {SortOrderAscending, SortOrderDescending})
  {
    DatabaseResults whole = all;
    // Sorted without limits, this is the reference that the pages are cut from.
    SortUtils::Sort(SortByLabel, order, SortAttributeNone, whole);
    const std::vector<int> wholeIds = Ids(whole);
    for (const auto& [start, end] : ranges)
    {
      // Each page starts from the unsorted list, as sorting an already ordered one would hide a
      // wrong choice among ties.
      DatabaseResults page = all;
      SortUtils::Sort(SortByLabel, order, SortAttributeNone, page, end, start);
      EXPECT_EQ(std::vector<int>(wholeIds.begin() + start, wholeIds.begin() + end), Ids(page))
          << order << " " << start << ".." << end;
    }
  }
}

TEST(SortUtilsTest, EqualTextsKeepInputOrderBothWays)
{
  for (SortOrder order : {SortOrderAscending, SortOrderDescending})
  {
    DatabaseResults items = {Labelled("abc", 0), Labelled("b", 1), Labelled("ABC", 2)};
    SortUtils::Sort(SortByLabel, order, SortAttributeNone, items);
    // "abc" and "ABC" compare equal, so descending is not the ascending list reversed: that would
    // give 1, 2, 0, while the ties must stay 0 before 2.
    const std::vector<int> expected = order == SortOrderAscending ? std::vector<int>{0, 2, 1}
                                                                  : std::vector<int>{1, 0, 2};
    EXPECT_EQ(expected, Ids(items));
  }
}

TEST(SortUtilsTest, NaturalOrderComparesDigitRunsAsNumbers)
{
  DatabaseResults items = {Labelled("Episode 10", 0), Labelled("Episode 2", 1),
                           Labelled("episode 1", 2)};
  SortUtils::Sort(SortByLabel, SortOrderAscending, SortAttributeNone, items);
  // As plain text "10" would come before "2". The lower-case "episode 1" still leads, as case does
  // not count.
  EXPECT_EQ((std::vector<int>{2, 1, 0}), Ids(items));
}

// ASCII texts are compared by their codes, the others as texts: in one
// list both must give the one natural order (here the classic collation's).
TEST(SortUtilsTest, AsciiAndOtherTextsShareOneOrder)
{
  const char* labels[] = {"\u00c4rger", "apple 10", "Zebra",    "Apple 9", "_x",
                          "x-1",        "9",        "apple 9b", "10",      "\u00e9clair"};
  // Spelt out: 9, 10, _x, Apple 9, apple 9b, apple 10, x-1, Zebra, then the two accented labels.
  // Accented letters follow all ASCII ones here, so they do not sort beside A and E.
  const std::vector<int> ascending = {6, 8, 4, 3, 7, 1, 5, 2, 0, 9};
  const std::pair<int, int> pages[] = {{0, 0}, {2, 5}, {7, 10}};
  for (SortOrder order : {SortOrderAscending, SortOrderDescending})
  {
    // No two labels are equal, so here the descending order is exactly the reverse, unlike in
    // lists with ties.
    const std::vector<int> expected = order == SortOrderAscending
                                          ? ascending
                                          : std::vector<int>(ascending.rbegin(), ascending.rend());
    for (const auto& [start, end] : pages)
    {
      DatabaseResults items;
      for (int i = 0; i < 10; ++i)
        items.push_back(Labelled(labels[i], i));
      SortUtils::Sort(SortByLabel, order, SortAttributeNone, items, end, start);
      const auto first = expected.begin() + start;
      // The pair 0, 0 stands for no limit, so the whole list is expected; cutting the expected
      // slice from it would give an empty one.
      EXPECT_EQ(end == 0 ? expected : std::vector<int>(first, expected.begin() + end), Ids(items))
          << order << " " << start << ".." << end;
    }
  }
}

TEST(SortUtilsTest, FoldersComeFirstInBothOrdersUnlessIgnored)
{
  // Sorting reorders the list and adds fields to the items, so each call gets a new list from
  // here.
  const auto make = [] {
    DatabaseResults items;
    const std::pair<const char*, bool> rows[] = {
        {"b file", false}, {"a folder", true}, {"a file", false}, {"c folder", true}};
    int id = 0;
    for (const auto& [label, folder] : rows)
    {
      SortItem item = Labelled(label, id++);
      item[FieldFolder] = folder;
      items.push_back(item);
    }
    return items;
  };
  DatabaseResults items = make();
  SortUtils::Sort(SortByLabel, SortOrderDescending, SortAttributeNone, items);
  // The folders lead in descending order among themselves, c before a, and the files follow, b
  // before a.
  EXPECT_EQ((std::vector<int>{3, 1, 0, 2}), Ids(items));

  items = make();
  SortUtils::Sort(SortByLabel, SortOrderDescending, SortAttributeIgnoreFolders, items);
  // With folders ignored the four labels form one list. "a folder" precedes "a file" because o
  // comes after i and the order is descending.
  EXPECT_EQ((std::vector<int>{3, 0, 1, 2}), Ids(items));
}

TEST(SortUtilsTest, SpecialPositionsHoldInBothOrders)
{
  for (SortOrder order : {SortOrderAscending, SortOrderDescending})
  {
    DatabaseResults items = {Labelled("m", 0), Labelled("z", 1), Labelled("a", 2), Labelled("n", 3),
                             Labelled("b", 4)};
    items[1][FieldSortSpecial] = SortSpecialOnTop;
    items[2][FieldSortSpecial] = SortSpecialOnBottom;
    items[3][FieldSortSpecial] = SortSpecialOnTop;
    items[4][FieldSortSpecial] = 5; // out of range: none
    SortUtils::Sort(SortByLabel, order, SortAttributeNone, items);
    // Items 1 and 3 stay in input order at the top although their labels z and n would swap in
    // ascending order. Item 4, with its unusable position, sorts by label against item 0: b before
    // m ascending, after it descending.
    const std::vector<int> expected = order == SortOrderAscending ? std::vector<int>{1, 3, 4, 0, 2}
                                                                  : std::vector<int>{1, 3, 0, 4, 2};
    EXPECT_EQ(expected, Ids(items)) << order;
  }
}

// The list holds shared pointers: sorting moves the pointers, and the fields it adds land in the
// items themselves, where other holders of the pointers would see them.
TEST(SortUtilsTest, SharedItemsAreReorderedAndReceiveFields)
{
  SortItems items;
  for (const char* label : {"c", "a", "b"})
    items.push_back(std::make_shared<SortItem>(Labelled(label, 0)));
  const SortItem* first = items[0].get();
  SortUtils::Sort(SortByFile, SortOrderAscending, SortAttributeNone, items);
  ASSERT_EQ(3u, items.size());
  EXPECT_EQ(first, items[0].get()); // all paths are empty: input order kept
  // The fields a sort by file reads are put into items that lack them, as null values. A null path
  // gives an empty name and a null offset reads as 0, which makes the text " 0".
  for (const auto& item : items)
  {
    EXPECT_TRUE(item->at(FieldPath).isNull());
    EXPECT_TRUE(item->at(FieldStartOffset).isNull());
    EXPECT_EQ(L" 0", item->at(FieldSort).asWideString());
  }
  // The items still carry " 0" in FieldSort from the sort before. The text has to be built anew
  // for this sort, or all items would tie and stay at c, a, b.
  SortUtils::Sort(SortByLabel, SortOrderAscending, SortAttributeNone, items);
  EXPECT_EQ("a", items[0]->at(FieldLabel).asString());
  EXPECT_EQ("c", items[2]->at(FieldLabel).asString());
}

// The order handed to callers that keep their own items is the one Sort
// gives, with the same texts, and the items stay where they were.
TEST(SortUtilsTest, OrderMatchesSortAndLeavesItemsInPlace)
{
  // Needed for the cases that ignore articles; "The b", "the B" and "B" then all become ties.
  SortTokens tokens;
  const auto make = [] {
    DatabaseResults items;
    const std::pair<const char*, bool> rows[] = {
        {"The b", false}, {"a folder", true}, {"Episode 10", false}, {"episode 2", false},
        {"B", false},     {"z folder", true}, {"the B", false},      {"m", false}};
    int id = 0;
    for (const auto& [label, folder] : rows)
    {
      SortItem item = Labelled(label, id++);
      item[FieldFolder] = folder;
      // The title repeats the label, so the sorts by title and by label work on the same words.
      item[FieldTitle] = label;
      items.push_back(item);
    }
    items[7][FieldSortSpecial] = SortSpecialOnTop;
    return items;
  };
  struct Case
  {
    SortBy by;
    SortOrder order;
    SortAttribute attributes;
  };
  const Case cases[] = {
      {SortByLabel, SortOrderAscending, SortAttributeNone},
      {SortByLabel, SortOrderDescending, SortAttributeIgnoreArticle},
      {SortByTitle, SortOrderAscending, SortAttributeIgnoreFolders},
      {SortByTitle, SortOrderDescending,
       static_cast<SortAttribute>(SortAttributeIgnoreArticle | SortAttributeIgnoreFolders)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.by << " " << c.order << " " << c.attributes);
    DatabaseResults sorted = make();
    SortUtils::Sort(c.by, c.order, c.attributes, sorted);
    // A second list of the same content is used, so that the reordered one cannot serve as input
    // and index and id stay the same number.
    DatabaseResults kept = make();
    const std::vector<SortUtils::Ordered> order = SortUtils::Order(c.by, c.order, c.attributes,
                                                                   kept);
    ASSERT_EQ(sorted.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
      // Order gives positions in its input. Ids were handed out by position, so the id found at
      // place i after Sort must be the index at place i.
      EXPECT_EQ(sorted[i].at(FieldId).asInteger(), static_cast<int64_t>(order[i].index));
      EXPECT_EQ(sorted[i].at(FieldSort).asWideString(), order[i].text);
    }
    // The ids are still in input order, and the first item received no FieldSort: the texts travel
    // in the result instead.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}), Ids(kept));
    EXPECT_EQ(0u, kept[0].count(FieldSort));
  }

  // For a method value it does not know, Order still returns one place per item, in input order
  // and with an empty text, so a caller can use the result without a special case.
  DatabaseResults unknown = make();
  const std::vector<SortUtils::Ordered> order = SortUtils::Order(
      static_cast<SortBy>(999), SortOrderAscending, SortAttributeNone, unknown);
  ASSERT_EQ(unknown.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i)
  {
    EXPECT_EQ(i, order[i].index);
    EXPECT_TRUE(order[i].text.empty());
  }
}

TEST(SortUtilsTest, PreparedSortTexts)
{
  SortItem file = Labelled("label", 1);
  file[FieldPath] = "smb://server/a/b.avi";
  file[FieldStartOffset] = 0;
  // The sort by file uses just the name behind the last slash, the sort by path the whole path;
  // both append the start offset.
  EXPECT_EQ("b.avi 0", SortText(SortByFile, file));
  EXPECT_EQ("smb://server/a/b.avi 0", SortText(SortByPath, file));

  SortItem episode = Labelled("Pilot", 1);
  episode[FieldSeason] = 1;
  episode[FieldEpisodeNumber] = 3;
  // The number packs season and episode: (1 << 32) + (3 << 16) = 4294967296 + 196608 = 4295163904.
  // The season thus outweighs the episode number, and the low 16 bits stay free.
  EXPECT_EQ("4295163904 Pilot", SortText(SortByEpisode, episode));

  SortItem special = episode;
  special[FieldSpecialSortSeason] = 2;
  special[FieldSpecialSortEpisode] = 1;
  // The special season and episode replace the item's own in the packing, then one episode step
  // (65536) is taken off and the own number 3 added. The result, 8589934595, lies just below
  // 8590000128, the value of season 2 episode 1, so the special is placed right before that
  // episode.
  EXPECT_EQ(std::to_string((2ull << 32) + (1ull << 16) - 65536 + 3) + " Pilot",
            SortText(SortByEpisode, special));

  SortItem sized = Labelled("x", 1);
  // The size is more than 32 bits can hold, so a narrowing on the way to the text would show.
  sized[FieldSize] = int64_t{5000000000};
  EXPECT_EQ("5000000000", SortText(SortBySize, sized));

  SortItem rated = Labelled("x", 1);
  rated[FieldRating] = 7.5;
  // The rating is written with six decimals and followed by the label, which settles the order of
  // equal ratings.
  EXPECT_EQ("7.500000 x", SortText(SortByRating, rated));

  SortItem timed = Labelled("x", 1);
  // The time is taken as it is given, number or text: 90 is not turned into "01:30", nor the other
  // way round.
  timed[FieldTime] = 90;
  EXPECT_EQ("90", SortText(SortByTime, timed));
  timed[FieldTime] = "01:30";
  EXPECT_EQ("01:30", SortText(SortByTime, timed));

  SortItem genres = Labelled("x", 1);
  CVariant list(CVariant::VariantTypeArray);
  list.push_back("Rock");
  list.push_back("Pop");
  genres[FieldGenre] = list;
  // A list value is joined into one text with " / " between its parts, in list order.
  EXPECT_EQ("Rock / Pop", SortText(SortByGenre, genres));

  SortItem year = Labelled("x", 1);
  year[FieldYear] = 1999;
  year[FieldAirDate] = "1999-05-01";
  year[FieldTrackNumber] = 4;
  // The air date comes before the year, then the track number and the label, so items of one year
  // are ordered by date first.
  EXPECT_EQ("1999-05-01 1999 4 x", SortText(SortByYear, year));

  SortItem added = Labelled("x", 7);
  added[FieldDateAdded] = "2016-10-28 10:00:00";
  // The id follows the date, so items added at the same second still get different texts.
  EXPECT_EQ("2016-10-28 10:00:00 7", SortText(SortByDateAdded, added));

  // A bad byte costs only itself, not the item's whole sort text.
  EXPECT_EQ("ab", SortText(SortByLabel, Labelled("a\xff"
                                                 "b\xc3",
                                                 1)));
}

TEST(SortUtilsTest, ArticlesFollowTheLanguageTokens)
{
  // Tokens match in any case, "the " against "The ". A text that is nothing but an article stays
  // whole, so it does not become an empty sort text.
  EXPECT_EQ("Wall", SortUtils::RemoveArticles("The Wall", EnglishTokens()));
  EXPECT_EQ("the ", SortUtils::RemoveArticles("the ", EnglishTokens()));
  EXPECT_EQ("Thesis", SortUtils::RemoveArticles("Thesis", EnglishTokens()));
  // Without a token argument the installed tokens are used. This line has to stay above the
  // SortTokens object below, which would make the result "Wall".
  EXPECT_EQ("The Wall", SortUtils::RemoveArticles("The Wall")); // no language: no tokens

  SortTokens tokens;
  SortItem wall = Labelled("The Wall", 0);
  EXPECT_EQ("Wall", SortText(SortByLabel, wall, SortAttributeIgnoreArticle));
  // Installed tokens alone change nothing: the attribute has to ask for it.
  EXPECT_EQ("The Wall", SortText(SortByLabel, wall));

  // The artist sort drops the album's article always, the album sort only when asked.
  SortItem song = Labelled("x", 0);
  song[FieldArtist] = "The Band";
  song[FieldAlbum] = "The Album";
  EXPECT_EQ("The Band Album", SortText(SortByArtist, song));
  // The album comes first and the artist second, both with their articles; with the attribute both
  // lose them, as the next line shows.
  EXPECT_EQ("The Album The Band", SortText(SortByAlbum, song));
  EXPECT_EQ("Album Band", SortText(SortByAlbum, song, SortAttributeIgnoreArticle));
}

TEST(SortUtilsTest, MethodTables)
{
  // The loop relies on the method values being consecutive. Each must have a name of its own that
  // leads back to it, since two methods sharing a name would fail the round trip. A method added
  // behind SortByDateTaken is reached only if the upper bound moves with it.
  for (int value = SortByLabel; value <= SortByDateTaken; ++value)
  {
    const SortBy by = static_cast<SortBy>(value);
    const std::string name = SortUtils::SortMethodToString(by);
    EXPECT_NE("none", name) << value;
    EXPECT_EQ(by, SortUtils::SortMethodFromString(name));
  }
  EXPECT_EQ("none", SortUtils::SortMethodToString(SortByNone));
  EXPECT_EQ(SortByNone, SortUtils::SortMethodFromString("none"));
  // Names are matched with their case, so "Label" is unknown and falls back to SortByNone, the
  // same answer that "none" gets.
  EXPECT_EQ(SortByNone, SortUtils::SortMethodFromString("Label"));
  EXPECT_EQ(SortByFile, SortUtils::SortMethodFromString("file"));

  EXPECT_EQ(SortOrderAscending, SortUtils::SortOrderFromString("ascending"));
  EXPECT_EQ(SortOrderDescending, SortUtils::SortOrderFromString("descending"));
  EXPECT_EQ(SortOrderNone, SortUtils::SortOrderFromString("Ascending"));

  // The look-ups that tell an unknown name apart leave the value alone.
  SortBy by = SortByTrack;
  // For these look-ups "none" is not a name either. The variable starts as SortByTrack, a value no
  // failed look-up would plausibly write, so an overwrite would be seen.
  EXPECT_FALSE(SortUtils::SortMethodFromName("none", by));
  EXPECT_FALSE(SortUtils::SortMethodFromName("Title", by));
  EXPECT_EQ(SortByTrack, by);
  EXPECT_TRUE(SortUtils::SortMethodFromName("datetaken", by));
  EXPECT_EQ(SortByDateTaken, by);
  // It starts as descending so that the later success with "ascending" is a visible change.
  SortOrder order = SortOrderDescending;
  EXPECT_FALSE(SortUtils::SortOrderFromName("up", order));
  EXPECT_EQ(SortOrderDescending, order);
  EXPECT_TRUE(SortUtils::SortOrderFromName("ascending", order));
  EXPECT_EQ(SortOrderAscending, order);

  // These are the two fields that the sort by file fills in as null when items lack them.
  EXPECT_EQ((Fields{FieldPath, FieldStartOffset}), SortUtils::GetFieldsForSorting(SortByFile));
  EXPECT_TRUE(SortUtils::GetFieldsForSorting(SortByNone).empty());
  EXPECT_TRUE(SortUtils::GetFieldsForSorting(static_cast<SortBy>(99)).empty());

  EXPECT_EQ(551, SortUtils::GetSortLabel(SortByLabel));
  EXPECT_EQ(20074, SortUtils::GetSortLabel(SortByMpaa));
  EXPECT_EQ(21448, SortUtils::GetSortLabel(SortBySubtitleLanguage));
  EXPECT_EQ(16018, SortUtils::GetSortLabel(SortByChannelNumber));
}

TEST(SortUtilsTest, FromViewSortMethod)
{
  struct Case
  {
    int view;
    SortBy by;
    int attributes;
  };
  // A view method folds the sort method and its flags into one number: 1 and 2 are both the sort
  // by label and differ just in ignoring articles, and 27 carries two flags at once. The last two
  // rows have no sort method and give SortByNone.
  const Case cases[] = {
      {1, SortByLabel, SortAttributeNone},
      {2, SortByLabel, SortAttributeIgnoreArticle},
      {5, SortByFile, SortAttributeIgnoreFolders},
      {27, SortBySortTitle, SortAttributeIgnoreArticle | SortAttributeIgnoreFolders},
      {41, SortByChannel, SortAttributeNone},
      {43, SortByDateTaken, SortAttributeIgnoreFolders},
      {39, SortByNone, SortAttributeNone},
      {44, SortByNone, SortAttributeNone},
  };
  for (const Case& c : cases)
  {
    const SortRequest request = SortUtils::FromViewSortMethod(static_cast<ViewSortMethod>(c.view));
    EXPECT_EQ(c.by, request.sortBy) << c.view;
    EXPECT_EQ(c.attributes, request.sortAttributes) << c.view;
    // A view method says nothing of direction or range, so these hold the same values in each
    // case: ascending, from the start, and -1 for no end limit.
    EXPECT_EQ(SortOrderAscending, request.sortOrder);
    EXPECT_EQ(0, request.limitStart);
    EXPECT_EQ(-1, request.limitEnd);
  }
}

namespace
{

// A listing entry as a sort by label reads it.
struct LabelEntry
{
  // Borrowed, not copied: the text has to outlive the entry. Literals do, and computed labels need
  // an owner that stays unchanged.
  const char* label;
  bool folder;
  // An int rather than the enum, so that listings can hold values outside it, such as 7 and -1.
  int special;
};

// The order OrderEach gives a sort by label of the entries.
std::vector<SortUtils::Ordered> OrderEachByLabel(const std::vector<LabelEntry>& listing,
                                                 SortOrder order, SortAttribute attributes)
{
  std::vector<SortUtils::Ordered> ordered;
  // The return value reports success, so the order comes back through the last argument.
  EXPECT_TRUE(SortUtils::OrderEach(
      SortByLabel, order, attributes, listing.size(),
      [&listing](size_t i, SortItem& item) {
        // Clearing first keeps anything already in the item out of this entry's text.
        item.clear();
        item[FieldLabel] = listing[i].label;
        item[FieldFolder] = listing[i].folder;
        item[FieldSortSpecial] = listing[i].special;
        return true;
      },
      ordered));
  return ordered;
}

} // namespace

// Callers that hand over only labels get the label order a full sort gives.
TEST(SortUtilsTest, OrderByLabelIsTheLabelSortsOrder)
{
  SortTokens tokens;
  using Entry = LabelEntry;
  // Each listing brings its own difficulty: numbers equal but for a leading zero, folders among
  // files, ties that differ in case or in being a folder, special values in and out of range,
  // accented and undecodable bytes, articles, and no entries at all.
  const std::vector<std::vector<Entry>> listings = {
      {{"b.mp3", false, 0}, {"A.mp3", false, 0}, {"c.mp3", false, 0}},
      {{"10.mp3", false, 0}, {"2.mp3", false, 0}, {"1.mp3", false, 0}, {"01.mp3", false, 0}},
      {{"Disc 2", true, 0}, {"a.flac", false, 0}, {"Disc 1", true, 0}, {"0.flac", false, 0}},
      {{"same", false, 0}, {"same", true, 0}, {"Same", false, 0}, {"same", false, 0}},
      {{"x", false, 0},
       {"y", false, SortSpecialOnTop},
       {"a", false, SortSpecialOnBottom},
       {"b", true, SortSpecialOnTop},
       {"c", false, 7},
       {"d", false, -1}},
      {{"\xc3\xa9t\xc3\xa9", false, 0}, {"ete", false, 0}, {"Zed", false, 0}, {"\xff", false, 0}},
      {{"The b", false, 0}, {"a c", false, 0}, {"the A", true, 0}, {"B", false, 0}},
      {},
  };
  const SortAttribute attributeSets[] = {
      SortAttributeNone, SortAttributeIgnoreFolders, SortAttributeIgnoreArticle,
      static_cast<SortAttribute>(SortAttributeIgnoreArticle | SortAttributeIgnoreFolders)};
  for (const std::vector<Entry>& listing : listings)
  {
    for (const SortOrder order : {SortOrderAscending, SortOrderDescending})
    {
      for (const SortAttribute attributes : attributeSets)
      {
        // The empty listing has no first label to show, hence the check before indexing.
        SCOPED_TRACE(testing::Message() << (listing.empty() ? "(none)" : listing[0].label) << " "
                                        << order << " " << attributes);
        const std::vector<SortUtils::Ordered> expected = OrderEachByLabel(listing, order,
                                                                          attributes);
        // The callback fills a key of label, folder flag and special place, so no SortItem is
        // built. The result must agree with OrderEach in both index and text.
        const std::vector<SortUtils::Ordered> actual = SortUtils::OrderByLabel(
            order, attributes, listing.size(), [&listing](size_t i, SortUtils::LabelKey& key) {
              key.label = listing[i].label;
              key.folder = listing[i].folder;
              key.special = listing[i].special;
            });
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t i = 0; i < actual.size(); ++i)
        {
          EXPECT_EQ(expected[i].index, actual[i].index) << "place " << i;
          EXPECT_EQ(expected[i].text, actual[i].text) << "place " << i;
        }
        // Texts left to the caller are the label from the article on; the
        // others are made, and the order is the same.
        const std::vector<SortUtils::Ordered> fromLabel = SortUtils::OrderByLabel(
            order, attributes, listing.size(),
            [&listing](size_t i, SortUtils::LabelKey& key) {
              key.label = listing[i].label;
              key.folder = listing[i].folder;
              key.special = listing[i].special;
            },
            SortUtils::LabelTexts::FromLabel);
        ASSERT_EQ(expected.size(), fromLabel.size());
        for (size_t i = 0; i < fromLabel.size(); ++i)
        {
          const SortUtils::Ordered& place = fromLabel[i];
          EXPECT_EQ(expected[i].index, place.index) << "place " << i;
          // The flag is set place by place, so a result can mix texts that were made with ones
          // left to the caller.
          if (!place.textIsLabel)
          {
            EXPECT_EQ(expected[i].text, place.text) << "place " << i;
            continue;
          }
          // The label is looked up by place.index, not by i, which counts places in the sorted
          // order.
          const std::string& label = listing[place.index].label;
          // The offset must lie inside the label, as an article is not removed when nothing would
          // follow it. The check also keeps the iterator below within the string.
          ASSERT_LT(place.article, label.size()) << "place " << i;
          EXPECT_TRUE(place.text.empty()) << "place " << i;
          // For "The b" with articles ignored the offset is 4 and the text "b". Bytes are widened
          // one by one, which matches the real text just for ASCII: a two-byte accented letter
          // would become two characters, so such a label has to come back with its text made.
          EXPECT_EQ(
              expected[i].text,
              std::wstring(label.begin() + static_cast<std::ptrdiff_t>(place.article), label.end()))
              << "place " << i;
        }
      }
    }
  }
}

// On top, folders, the rest by natural order, at the bottom: ties and the
// items on top or at the bottom keep their input order in both directions.
// Each listing is also sorted with one more item on top whose text has no
// ASCII form, which takes the sort through its general comparison.
TEST(SortUtilsTest, GroupsThenNaturalOrderWithTiesInInputOrder)
{
  SortTokens tokens;
  using Row = LabelEntry;
  const std::vector<Row> rows = {
      {"Song 10", false, SortSpecialNone},    {"x", true, SortSpecialNone},
      {"Song 2", false, SortSpecialNone},     {"zz", false, SortSpecialOnTop},
      {"a", true, SortSpecialOnBottom},       {"Song 2", false, SortSpecialNone},
      {"The Song 3", false, SortSpecialNone}, {"aa", true, SortSpecialOnTop},
  };
  struct Case
  {
    SortOrder order;
    SortAttribute attributes;
    std::vector<int> ids;
  };
  // Traced for the first case: 3 and 7 on top, folder 1, then Song 2 twice (2, 5), Song 10 (0),
  // The Song 3 (6), and 4 at the bottom. Ignoring articles turns 6 into "Song 3", which moves it
  // between the twos and the ten. Item 3 is no folder, yet it stays ahead of folder 7, as special
  // places outrank folders.
  const Case cases[] = {
      {SortOrderAscending, SortAttributeNone, {3, 7, 1, 2, 5, 0, 6, 4}},
      {SortOrderDescending, SortAttributeNone, {3, 7, 1, 6, 0, 2, 5, 4}},
      {SortOrderAscending, SortAttributeIgnoreArticle, {3, 7, 1, 2, 5, 6, 0, 4}},
      {SortOrderAscending, SortAttributeIgnoreFolders, {3, 7, 2, 5, 0, 6, 1, 4}},
      {SortOrderDescending,
       static_cast<SortAttribute>(SortAttributeIgnoreArticle | SortAttributeIgnoreFolders),
       {3, 7, 1, 0, 6, 2, 5, 4}},
  };
  for (const bool general : {false, true})
  {
    std::vector<Row> listing = rows;
    if (general)
      listing.push_back({"\xc3\xa9t\xc3\xa9", false, SortSpecialOnTop});
    for (const Case& c : cases)
    {
      SCOPED_TRACE(testing::Message() << c.order << " " << c.attributes << " " << general);
      // The extra item is the ninth, index 8. Items on top keep input order, so it belongs right
      // behind 3 and 7, at place 2, whatever the case.
      std::vector<int> expected = c.ids;
      if (general)
        expected.insert(expected.begin() + 2, 8);

      DatabaseResults items;
      for (size_t i = 0; i < listing.size(); ++i)
      {
        SortItem item = Labelled(listing[i].label, static_cast<int>(i));
        item[FieldFolder] = listing[i].folder;
        item[FieldSortSpecial] = listing[i].special;
        items.push_back(item);
      }
      SortUtils::Sort(SortByLabel, c.order, c.attributes, items);
      EXPECT_EQ(expected, Ids(items));

      // The same listing goes through OrderEach as well, so both ways in are held to the same
      // written order and not just to each other.
      const std::vector<SortUtils::Ordered> order = OrderEachByLabel(listing, c.order,
                                                                     c.attributes);
      std::vector<int> ordered;
      for (const SortUtils::Ordered& place : order)
        ordered.push_back(static_cast<int>(place.index));
      EXPECT_EQ(expected, ordered);
    }
  }
}

// Listings whose texts share long prefixes, some ending inside them, with
// folders and plain items sharing different ones: the coded order is the
// general comparison's, which one more item on top without an ASCII form
// forces.
TEST(SortUtilsTest, SharedPrefixesOrderAsTheGeneralComparison)
{
  SortTokens tokens;
  using Row = LabelEntry;
  // A long listing, as a library's: labels led by one of a few track
  // numbers, then a shared title start that some end on, repeated numbers,
  // folders and special places among them.
  std::vector<std::string> texts;
  // Numbers below 10 get a leading zero, every seventh label ends right after "Song", and every
  // ninth gets a "b". So i = 9 gives "10. Song 33b", from 9 % 12 + 1 = 10 and 9 * 37 % 50 = 33,
  // and i = 0 gives "01. Songb".
  for (int i = 0; i < 400; ++i)
  {
    std::string text = (i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + ". Song";
    if (i % 7 != 0)
      text += " " + std::to_string(i * 37 % 50);
    if (i % 9 == 0)
      text += "b";
    texts.push_back(text);
  }
  // The rows point into the strings of texts, so that list must be complete before the first row
  // is made: growing it could move the strings and leave the pointers dangling. Item 0 fits both
  // special conditions, and the one for the top is tested first.
  std::vector<Row> library;
  for (size_t i = 0; i < texts.size(); ++i)
    library.push_back({texts[i].c_str(), i % 11 == 0,
                       i % 53 == 0   ? SortSpecialOnTop
                       : i % 61 == 0 ? SortSpecialOnBottom
                                     : SortSpecialNone});
  const std::vector<std::vector<Row>> listings = {
      library,
      {{"Song 10", false, 0},
       {"Song 2", false, 0},
       {"Song", false, 0},
       {"Song 2", false, 0},
       {"Song 1a", false, 0},
       {"song 1", false, 0},
       {"Song", false, 0}},
      {{"Disc 2", true, 0},
       {"Track 03", false, 0},
       {"Disc 10", true, 0},
       {"Track 3", false, 0},
       {"Track 12", false, 0},
       {"Disc", true, 0},
       {"Track 003b", false, 0}},
      {{"The Band - b", false, 0}, {"The Band - a", false, 0}, {"the band", false, 0}},
      {{"same", false, 0}, {"same", false, 0}, {"same", true, 0}},
  };
  const SortAttribute attributeSets[] = {SortAttributeNone, SortAttributeIgnoreFolders,
                                         SortAttributeIgnoreArticle};
  // Returns just the indexes. The texts are compared in the tests above; here the two comparisons
  // must agree on the order.
  const auto orderOf = [](const std::vector<Row>& listing, SortOrder order,
                          SortAttribute attributes) {
    std::vector<size_t> indexes;
    for (const SortUtils::Ordered& place : SortUtils::OrderByLabel(
             order, attributes, listing.size(), [&listing](size_t i, SortUtils::LabelKey&key) {
               key.label = listing[i].label;
               key.folder = listing[i].folder;
               key.special = listing[i].special;
             }))
      indexes.push_back(place.index);
    return indexes;
  };
  for (const std::vector<Row>& listing : listings)
  {
    // The copy gets its extra item at the front and on top, so it takes index 0 and also the first
    // place in both directions. All other items keep their order but have an index one higher.
    std::vector<Row> general = listing;
    general.insert(general.begin(), {"\xc3\xa9t\xc3\xa9", false, SortSpecialOnTop});
    for (const SortOrder order : {SortOrderAscending, SortOrderDescending})
    {
      for (const SortAttribute attributes : attributeSets)
      {
        SCOPED_TRACE(testing::Message() << listing[0].label << " " << order << " " << attributes);
        std::vector<size_t> expected = orderOf(general, order, attributes);
        // The steps below depend on this: once index 0 is erased, each remaining index is at least
        // 1 and can be lowered by one without wrapping round.
        ASSERT_EQ(0u, expected.front());
        expected.erase(expected.begin());
        for (size_t& index : expected)
          --index;
        EXPECT_EQ(expected, orderOf(listing, order, attributes));
      }
    }
  }
}
