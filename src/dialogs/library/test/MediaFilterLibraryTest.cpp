// The media filter over a real video library: the rows it sets up, the
// rules each control writes, the value counts, the reset, and the listing
// its filter selects compared with hand-written SQL on the same file; and
// the values the rule dialog offers from that library.

#include "dialogs/library/test/MediaFilterLibraryFixture.h"
#include "filesystem/Directory.h"
#include "gui/controls/GUIBaseContainer.h"
#include "gui/controls/lib/GUIListItem.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/VideoDbUrl.h"
#include "playlists/smart/SmartPlayList.h"
#include "playlists/smart/SmartPlayListRule.h"
#include "settings/SettingUtils.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingSection.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using librarytest::MediaFilterLibraryTest;
using librarytest::Rows;
using R = CDatabaseQueryRule;

// Window id used both to address the queued steps and as the sender id the reset test expects in
// the notifications.
constexpr int Filter = WindowDialogMediaFilter;

// Records what the filter tells the other windows.
class CNotifiedWindow : public CGUIWindow
{
public:
  // Takes the video library's window id with an empty skin file name, as the test uses the window
  // just to receive messages.
  CNotifiedWindow() : CGUIWindow(WindowVideoLibrary, "") {}
  bool OnMessage(CGUIMessage& message) override
  {
    // A broadcast is kept when its first parameter says the items are to be filtered. The pair
    // stored is the sender's id and the second parameter, which the reset test compares as a
    // whole.
    if (message.GetMessage() == GuiMsgNotifyAll && message.GetParam1() == GuiMsgFilterItems)
      notified.push_back({message.GetSenderId(), message.GetParam2()});
    // The message goes on to the base class whether it was recorded or not, so listening does not
    // change how the window behaves.
    return CGUIWindow::OnMessage(message);
  }
  std::vector<std::pair<int, int>> notified;
};

// A plain copy of one playlist rule, so that whole rule lists can be compared by value. The
// comparison is by member, so the order of the values counts: Drama, Comedy differs from Comedy,
// Drama.
struct Rule
{
  int field;
  int op;
  std::vector<std::string> values;
  bool operator==(const Rule&) const = default;
};

// GoogleTest finds this operator by the argument's type and prints readable rules when a
// comparison fails. A title rule holding Movie 1 ends in "[Movie 1;]", and a rule without values
// ends in "[]".
std::ostream& operator<<(std::ostream& out, const Rule& rule)
{
  out << rule.field << "/" << rule.op << " [";
  for (const std::string& value : rule.values)
    out << value << ";";
  return out << "]";
}

std::vector<Rule> Rules(const CSmartPlaylist& filter)
{
  // The rules are copied in their stored order, so a test comparing the result checks order and
  // number as well as content.
  std::vector<Rule> rules;
  for (const auto& rule : filter.GetRuleCombination().m_rules)
    rules.push_back({rule->m_field, rule->m_operator, rule->m_values});
  return rules;
}

std::string WithFilter(const std::string& path, const CSmartPlaylist& filter)
{
  // The playlist travels as JSON in the "filter" option of the video URL. One test uses this to
  // hand the dialog a listing that is already narrowed, another to list a directory with the rules
  // just edited.
  CVideoDbUrl url;
  // EXPECT is used here because the function returns a string; the fatal ASSERT macros need a
  // function returning void.
  EXPECT_TRUE(url.FromString(path)) << path;
  std::string json;
  EXPECT_TRUE(filter.SaveAsJson(json, false));
  url.AddOption("filter", json);
  return url.ToString();
}

CSmartPlaylistRule MakeRule(int field, int op, std::vector<std::string> values)
{
  CSmartPlaylistRule rule;
  rule.m_field = field;
  rule.m_operator = op;
  rule.m_values = std::move(values);
  return rule;
}

bool SetList(CSetting* setting, const std::vector<CVariant>& values)
{
  // The cast is unchecked, so the setting must belong to a list row: a value list or a range. The
  // result tells whether the setting took the values.
  return CSettingUtils::SetList(static_cast<CSettingList*>(setting), values);
}

// Adds what a row shows and a way to finish. The tests queue their steps with When before they
// call ShowAndEditFilter, since the steps have to run while that call is still showing the dialog.
// AllStepsRan afterwards catches a step that was queued but not reached.
class MediaFilterOverLibraryTest : public MediaFilterLibraryTest
{
protected:
  // The label and enabled state of a list row.
  std::pair<std::string, bool> Row(CGUIWindow& dialog, const std::string& id) const
  {
    // The row's control is looked up from the setting id, so the tests need not know the number a
    // row was given.
    const int control = ControlOf(id);
    return {Text(dialog, control), Enabled(dialog, control)};
  }
  std::string Count(const std::string& sql) const
  {
    const Rows rows = Sql(sql);
    return rows.empty() ? "<none>" : rows[0][0];
  }
  void Close()
  {
    // This queues the press and does not perform it at once. Call it after the steps that need the
    // open dialog and before the dialog is shown.
    When(Filter, [](CGUIWindow& dialog) { Press(dialog, 28); });
  }
};

// The path's own title rule would leave one movie, but the expected counts are taken from the link
// tables without it. A dialog that kept that rule would show smaller counts, and lists down to one
// value would lose theirs.
TEST_F(MediaFilterOverLibraryTest, MoviesGetTheirRowsInTableOrderAndTheListingsFilterIsDropped)
{
  // The listing narrowed to one movie by its own filter: the dialog counts
  // over everything its own rules leave.
  CSmartPlaylist own;
  own.SetType("movies");
  own.GetRuleCombination().AddRule(MakeRule(FieldTitle, R::OPERATOR_CONTAINS, {"Movie 06"}));
  const std::string path = WithFilter("videodb://movies/titles/", own);

  CSmartPlaylist filter;
  When(Filter, [&](CGUIWindow& dialog) {
    // The order is that of the filter's rows and not of the numbers at the end of the ids, so 24
    // comes before 20 and 74 stands in the middle.
    const std::vector<std::string> ids = {
        "filter.movies.24", "filter.movies.34", "filter.movies.33",
        "filter.movies.26", "filter.movies.74", "filter.movies.20",
        "filter.movies.44", "filter.movies.43", "filter.movies.45"};
    EXPECT_EQ(ids, SettingIds());
    // Starts at 1 because each pass looks one back. Rising control ids show that the controls were
    // created in the same order as the settings.
    for (size_t i = 1; i < ids.size(); ++i)
      EXPECT_LT(ControlOf(ids[i - 1]), ControlOf(ids[i])) << ids[i];
    EXPECT_EQ("Filter #20342", Text(dialog, 2));
    EXPECT_FALSE(dialog.GetControl(29)->IsVisible());

    // A range row is a list setting whose definition is a number setting; the limits of the range
    // are the minimum and maximum of that definition.
    const auto* years = static_cast<const CSettingInt*>(
        static_cast<const CSettingList*>(Setting("filter.movies.26"))->GetDefinition());
    // Movies with year 0 are left out, or the lower bound would be 0 instead of the earliest real
    // year.
    const Rows bounds = Sql("SELECT MIN(c07), MAX(c07) FROM movie WHERE c07 > 0");
    ASSERT_EQ(1u, bounds.size());
    EXPECT_EQ(bounds[0][0], std::to_string(years->GetMinimum()));
    EXPECT_EQ(bounds[0][1], std::to_string(years->GetMaximum()));

    // The link tables hold several media types, so the counts must be limited to movies. DISTINCT
    // counts a value once however many movies share it; four genres give the label "#515 (4)".
    const std::string linked = " WHERE media_type = 'movie'";
    const std::vector<std::pair<std::string, std::string>> lists = {
        {"filter.movies.20",
         "#515 (" + Count("SELECT COUNT(DISTINCT genre_id) FROM genre_link" + linked) + ")"},
        {"filter.movies.44",
         "#20337 (" + Count("SELECT COUNT(DISTINCT actor_id) FROM actor_link" + linked) + ")"},
        {"filter.movies.43",
         "#20339 (" + Count("SELECT COUNT(DISTINCT actor_id) FROM director_link" + linked) + ")"},
        {"filter.movies.45",
         "#572 (" + Count("SELECT COUNT(DISTINCT studio_id) FROM studio_link" + linked) + ")"},
        {"filter.movies.74", "#20459 (1)"},
    };
    for (const auto& [id, label] : lists)
      EXPECT_EQ(std::make_pair(label, true), Row(dialog, id)) << id;
    Press(dialog, 28);
  });
  CGUIDialogMediaFilter::ShowAndEditFilter(path, filter);
  EXPECT_TRUE(AllStepsRan());
  // The type is set although no rule was chosen, and the empty rule list below shows that the
  // path's title rule did not leak into the caller's filter.
  EXPECT_EQ("movies", filter.GetType());
  EXPECT_TRUE(Rules(filter).empty());
}

TEST_F(MediaFilterOverLibraryTest, ValuesAreOfferedInTheItemListsLabelOrder)
{
  // Names on which sort orders disagree. By plain bytes Studio 100 comes before Studio 9b, and
  // studio 9 comes after both because of its small letter. The last case is a name that starts
  // outside ASCII.
  const std::vector<std::string> studios = {"Studio 10", "studio 9", "Studio 100", "Ærø Films",
                                            "Studio 9b"};
  {
    // The block ends the database's use before the query below and the dialog read the same file.
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    CVideoInfoTag tag;
    tag.m_strTitle = "Many studios";
    tag.m_studio = studios;
    ASSERT_GT(db.SetDetailsForMovie("/films/many.mkv", tag, {}), 0);
    db.Close();
  }
  CFileItemList sorted;
  // The expected order is worked out by sorting the names as list items, so the test follows the
  // label sort and holds no order of its own. Studios the library already had are part of it.
  for (const auto& name : Sql("SELECT name FROM studio"))
    sorted.Add(std::make_shared<CFileItem>(name.at(0)));
  for (int i = 0; i < sorted.Size(); ++i)
    sorted.Get(i)->m_bIsFolder = true;
  sorted.Sort(SortByLabel, SortOrderAscending, SortAttributeNone);
  std::vector<std::string> expected;
  for (int i = 0; i < sorted.Size(); ++i)
    expected.push_back(sorted.Get(i)->GetLabel());

  CSmartPlaylist filter;
  When(Filter, [&](CGUIWindow& dialog) {
    std::vector<std::string> values;
    const CGUIDialogMediaFilter::Entry studio{
        CGUIDialogMediaFilter::Row{"movies", FieldStudio, 572, 6, "list", "string", 3}};
    // Called inside a step, while the dialog is open on the titles listing. The number returned
    // must agree with the values filled in.
    EXPECT_EQ(static_cast<int>(expected.size()), m_dialog->GetFieldValues(studio, values, false));
    EXPECT_EQ(expected, values);
    Press(dialog, 28);
  });
  CGUIDialogMediaFilter::ShowAndEditFilter("videodb://movies/titles/", filter);
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(MediaFilterOverLibraryTest, ASelectionWithoutYearsGetsNoYearRow)
{
  // The genre's id is read by name because it becomes part of the path. The assertion after it
  // protects the indexing of the first row.
  const Rows silent = Sql("SELECT genre_id FROM genre WHERE name = 'Silent'");
  ASSERT_EQ(1u, silent.size());
  CSmartPlaylist filter;
  When(Filter, [&](CGUIWindow& dialog) {
    // The same rows in the same order as for all movies, except filter.movies.26, the year range:
    // without years there are no bounds to build it from.
    EXPECT_EQ((std::vector<std::string>{"filter.movies.24", "filter.movies.34", "filter.movies.33",
                                        "filter.movies.74", "filter.movies.20", "filter.movies.44",
                                        "filter.movies.43", "filter.movies.45"}),
              SettingIds());
    Press(dialog, 28);
  });
  CGUIDialogMediaFilter::ShowAndEditFilter("videodb://movies/genres/" + silent[0][0] + "/", filter);
  EXPECT_TRUE(AllStepsRan());
}

// The cases run in one dialog session and build on each other. Since the whole rule list is
// compared, a control has to be back at its neutral value before the next one is tried, so keep
// the last case of each control last.
TEST_F(MediaFilterOverLibraryTest, EachControlWritesItsRuleAndItsNeutralValueRemovesIt)
{
  struct Case
  {
    std::string id;
    std::function<bool(CSetting*)> set;
    // Without a value the filter must hold no rule at all after the change.
    std::optional<Rule> rule;
  };
  auto text = [](std::string value) {
    // The value is captured by copy, as the returned function runs later, after the helper's
    // argument is gone.
    return [value](CSetting* s) { return static_cast<CSettingString*>(s)->SetValue(value); };
  };
  auto choice = [](int value) {
    return [value](CSetting* s) { return static_cast<CSettingInt*>(s)->SetValue(value); };
  };
  auto list = [](std::vector<CVariant> values) {
    return [values](CSetting* s) { return SetList(s, values); };
  };
  // The years run from 1980 to 1999. The range 1985 to 1999 still makes a rule holding both ends,
  // though its upper end is the limit; 1980 to 1999 covers everything and removes it. Likewise 2.5
  // to 10 is a rule and 0 to 10 is none. For the in-progress choice 1 and 0 both make a rule, and
  // -1 clears it.
  const std::vector<Case> cases = {
      {"filter.movies.24", text("Movie 1"), Rule{FieldTitle, R::OPERATOR_CONTAINS, {"Movie 1"}}},
      {"filter.movies.24", text(""), std::nullopt},
      {"filter.movies.33", choice(1), Rule{FieldInProgress, R::OPERATOR_TRUE, {}}},
      {"filter.movies.33", choice(0), Rule{FieldInProgress, R::OPERATOR_FALSE, {}}},
      {"filter.movies.33", choice(-1), std::nullopt},
      {"filter.movies.26", list({1985, 1999}),
       Rule{FieldYear, R::OPERATOR_BETWEEN, {"1985", "1999"}}},
      {"filter.movies.26", list({1980, 1990}),
       Rule{FieldYear, R::OPERATOR_BETWEEN, {"1980", "1990"}}},
      {"filter.movies.26", list({1980, 1999}), std::nullopt},
      {"filter.movies.34", list({2.5, 10.0}),
       Rule{FieldRating, R::OPERATOR_BETWEEN, {"2.5", "10"}}},
      {"filter.movies.34", list({0.0, 10.0}), std::nullopt},
      {"filter.movies.20", list({"Comedy", "Drama"}),
       Rule{FieldGenre, R::OPERATOR_EQUALS, {"Comedy", "Drama"}}},
      {"filter.movies.20", list({}), std::nullopt},
  };
  CSmartPlaylist filter;
  When(Filter, [&](CGUIWindow&) {
    for (const Case& c : cases)
    {
      CSetting* setting = Setting(c.id);
      // A failure here leaves just this step; the closing step queued below can still end the
      // dialog.
      ASSERT_NE(nullptr, setting) << c.id;
      EXPECT_TRUE(c.set(setting)) << c.id;
      const std::vector<Rule> expected = c.rule ? std::vector<Rule>{*c.rule} : std::vector<Rule>{};
      EXPECT_EQ(expected, Rules(filter)) << c.id;
    }
  });
  Close();
  CGUIDialogMediaFilter::ShowAndEditFilter("videodb://movies/titles/", filter);
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(MediaFilterOverLibraryTest, AListWithOneValueLeftIsDisabledUnlessItIsTheTags)
{
  CSmartPlaylist filter;
  When(Filter, [&](CGUIWindow&) {
    // This title leaves one director and one studio, but two genres and two actors. The
    // expectations are in a second step because the rows change later than the setting.
    EXPECT_TRUE(static_cast<CSettingString*>(Setting("filter.movies.24"))->SetValue("Movie 06"));
  });
  // The counts follow at the refresh the change posted.
  When(Filter, [&](CGUIWindow& dialog) {
    // With one value left, directors and studios lose their count and are disabled. The tags keep
    // "(1)" and stay enabled, while lists with two values are unaffected.
    const std::vector<std::pair<std::string, std::pair<std::string, bool>>> rows = {
        {"filter.movies.43", {"#20339", false}},    {"filter.movies.45", {"#572", false}},
        {"filter.movies.74", {"#20459 (1)", true}}, {"filter.movies.20", {"#515 (2)", true}},
        {"filter.movies.44", {"#20337 (2)", true}},
    };
    for (const auto& [id, row] : rows)
      EXPECT_EQ(row, Row(dialog, id)) << id;
    Press(dialog, 28);
  });
  CGUIDialogMediaFilter::ShowAndEditFilter("videodb://movies/titles/", filter);
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(MediaFilterOverLibraryTest, ReopeningShowsWhatEachRowCanHoldAndDropsAHalfRange)
{
  CSmartPlaylist filter;
  filter.SetType("movies");
  // Two values do not fit in a single text field. The row is expected to show nothing, yet the
  // rule must survive with both values.
  filter.GetRuleCombination().AddRule(MakeRule(FieldTitle, R::OPERATOR_CONTAINS, {"a", "b"}));
  // A range with one end. The row falls back to the full 1980 to 1999 and the rule is gone from
  // the result.
  filter.GetRuleCombination().AddRule(MakeRule(FieldYear, R::OPERATOR_BETWEEN, {"1985"}));
  filter.GetRuleCombination().AddRule(MakeRule(FieldRating, R::OPERATOR_BETWEEN, {"2", "8"}));
  filter.GetRuleCombination().AddRule(
      MakeRule(FieldGenre, R::OPERATOR_EQUALS, {"Drama", "Comedy"}));
  When(Filter, [&](CGUIWindow&) {
    EXPECT_EQ("", Setting("filter.movies.24")->ToString());
    const auto* years = static_cast<const CSettingList*>(Setting("filter.movies.26"));
    EXPECT_EQ((std::vector<CVariant>{1980, 1999}), CSettingUtils::GetList(years));
    const auto* ratings = static_cast<const CSettingList*>(Setting("filter.movies.34"));
    // The rule holds its numbers as text, "2" and "8", while the setting gives doubles, hence the
    // comparison by value.
    const std::vector<CVariant> rated = CSettingUtils::GetList(ratings);
    ASSERT_EQ(2u, rated.size());
    EXPECT_DOUBLE_EQ(2.0, rated[0].asDouble());
    EXPECT_DOUBLE_EQ(8.0, rated[1].asDouble());
    EXPECT_EQ(
        (std::vector<CVariant>{"Drama", "Comedy"}),
        CSettingUtils::GetList(static_cast<const CSettingList*>(Setting("filter.movies.20"))));
  });
  Close();
  CGUIDialogMediaFilter::ShowAndEditFilter("videodb://movies/titles/", filter);
  EXPECT_TRUE(AllStepsRan());
  // No control was touched, so this is the effect of opening and closing alone: the half range is
  // dropped, and the other rules keep their order and values.
  EXPECT_EQ((std::vector<Rule>{{FieldTitle, R::OPERATOR_CONTAINS, {"a", "b"}},
                               {FieldRating, R::OPERATOR_BETWEEN, {"2", "8"}},
                               {FieldGenre, R::OPERATOR_EQUALS, {"Drama", "Comedy"}}}),
            Rules(filter));
}

TEST_F(MediaFilterOverLibraryTest, ResetEmptiesTheFilterAndTellsTheWindows)
{
  auto* window = new CNotifiedWindow();
  CGUIWindowManager::GetInstance().Add(window);
  CSmartPlaylist filter;
  filter.GetRuleCombination().AddRule(MakeRule(FieldTitle, R::OPERATOR_CONTAINS, {"Movie"}));
  filter.GetRuleCombination().AddRule(MakeRule(FieldGenre, R::OPERATOR_EQUALS, {"Drama"}));
  // A limit is set as well, to show that the reset clears more than the rules.
  filter.SetLimit(5);
  When(Filter, [&](CGUIWindow& dialog) {
    EXPECT_EQ("Movie", Setting("filter.movies.24")->ToString());
    // Drops whatever was sent while the dialog opened, so that the next step sees what came from
    // the reset on.
    window->notified.clear();
    Press(dialog, 27);
    EXPECT_TRUE(Rules(filter).empty());
    EXPECT_EQ("movies", filter.GetType());
    EXPECT_EQ(0, filter.GetLimit());
    EXPECT_EQ("", Setting("filter.movies.24")->ToString());
    EXPECT_TRUE(
        CSettingUtils::GetList(static_cast<const CSettingList*>(Setting("filter.movies.20")))
            .empty());
  });
  When(Filter, [&](CGUIWindow& dialog) {
    // The loop below would pass on an empty list, so at least one notification is required first.
    ASSERT_FALSE(window->notified.empty());
    for (const auto& notified : window->notified)
      EXPECT_EQ(std::make_pair(Filter, 10), notified);
    // The counts follow the emptied filter.
    EXPECT_EQ("#515 (4)", Text(dialog, ControlOf("filter.movies.20")));
    Press(dialog, 28);
  });
  CGUIDialogMediaFilter::ShowAndEditFilter("videodb://movies/titles/", filter);
  EXPECT_TRUE(AllStepsRan());
}

// Each case picks values in the dialog, lists the path with the resulting filter, and compares the
// titles with a condition written by hand. The rules between are not looked at, just their effect.
TEST_F(MediaFilterOverLibraryTest, TheFilteredListingIsWhatTheDatabaseSelects)
{
  struct Case
  {
    std::string path;
    std::vector<std::pair<std::string, std::vector<CVariant>>> choices;
    std::string view;
    std::string where;
  };
  // Choices in different rows must all hold, while values within one row are alternatives: either
  // director will do, but the movie must also carry the tag. BETWEEN includes both years. For
  // music videos the artist is found through the actor link table.
  const std::vector<Case> cases = {
      {"videodb://movies/titles/",
       {{"filter.movies.20", {"Comedy"}}, {"filter.movies.26", {1985, 1994}}},
       "movie_view",
       "c07 BETWEEN 1985 AND 1994 AND idMovie IN (SELECT media_id FROM genre_link JOIN genre "
       "USING (genre_id) WHERE media_type = 'movie' AND name = 'Comedy')"},
      {"videodb://movies/titles/",
       {{"filter.movies.43", {"Director 2", "Director 3"}}, {"filter.movies.74", {"kept"}}},
       "movie_view",
       "idMovie IN (SELECT media_id FROM director_link JOIN actor USING (actor_id) WHERE "
       "media_type = 'movie' AND name IN ('Director 2', 'Director 3')) AND idMovie IN (SELECT "
       "media_id FROM tag_link JOIN tag USING (tag_id) WHERE media_type = 'movie' AND name = "
       "'kept')"},
      {"videodb://musicvideos/titles/",
       {{"filter.musicvideos.22", {"Band 1"}}, {"filter.musicvideos.26", {2003, 2009}}},
       "musicvideo_view",
       "c07 BETWEEN 2003 AND 2009 AND idMVideo IN (SELECT media_id FROM actor_link JOIN actor "
       "USING (actor_id) WHERE media_type = 'musicvideo' AND name = 'Band 1')"},
  };
  for (const Case& c : cases)
  {
    CSmartPlaylist filter;
    When(Filter, [&](CGUIWindow&) {
      for (const auto& [id, values] : c.choices)
      {
        CSetting* setting = Setting(id);
        ASSERT_NE(nullptr, setting) << id;
        EXPECT_TRUE(SetList(setting, values)) << id;
      }
    });
    Close();
    CGUIDialogMediaFilter::ShowAndEditFilter(c.path, filter);
    // Stops before the listing if a step was not reached, as the filter would then lack some of
    // the choices.
    ASSERT_TRUE(AllStepsRan());

    CFileItemList items;
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory(WithFilter(c.path, filter), items, "", 0))
        << c.path;
    std::vector<std::string> listed;
    for (int i = 0; i < items.Size(); ++i)
      if (!items.Get(i)->IsParentFolder())
        listed.push_back(items.Get(i)->GetLabel());
    // Sorted so that the order of the listing plays no part in the comparison.
    std::sort(listed.begin(), listed.end());
    const std::vector<std::string> expected = Titles(c.view, c.where);
    // Two empty lists would be equal, so the condition must select something for the case to prove
    // anything.
    EXPECT_FALSE(expected.empty()) << c.where;
    EXPECT_EQ(expected, listed) << c.where;
  }
}

} // namespace

namespace
{

using librarytest::MediaFilterLibraryTest;
using R = CDatabaseQueryRule;

// The rule dialog's browse button over the same library: the values of a
// field for the playlist's type, each listing as the tables hold it.
TEST_F(MediaFilterLibraryTest, TheRuleDialogOffersTheLibrarysValuesOfTheField)
{
  // Reads the names in use for one media type through a link table. Directors and music video
  // artists are both stored in the actor table, so the link table decides which of them are found.
  const auto names = [this](const std::string& table, const std::string& link,
                            const std::string& id, const std::string& media) {
    std::vector<std::string> values;
    for (const auto& row : Sql("SELECT DISTINCT name FROM " + table + " JOIN " + link + " USING (" +
                               id + ") WHERE media_type = '" + media + "' ORDER BY name"))
      values.push_back(row.at(0));
    return values;
  };
  struct Case
  {
    std::string type;
    Field field;
    std::vector<std::string> offered;
  };
  const std::vector<Case> cases = {
      {"movies", FieldGenre, names("genre", "genre_link", "genre_id", "movie")},
      {"movies", FieldDirector, names("actor", "director_link", "actor_id", "movie")},
      {"movies", FieldTag, names("tag", "tag_link", "tag_id", "movie")},
      // The music library is not there: a mixed playlist offers the music
      // videos' genres.
      {"mixed", FieldGenre, names("genre", "genre_link", "genre_id", "musicvideo")},
      {"musicvideos", FieldArtist, names("actor", "actor_link", "actor_id", "musicvideo")},
  };
  for (const Case& c : cases)
  {
    // Guards against a library without such values, where an empty dialog would pass.
    ASSERT_FALSE(c.offered.empty()) << c.type << " " << c.field;
    CSmartPlaylistRule rule;
    rule.m_field = c.field;
    rule.m_operator = R::OPERATOR_EQUALS;
    std::vector<std::string> offered;
    // The steps run in this order: the browse button opens the select dialog, its entries are
    // read, and the rule dialog is then confirmed.
    When(WindowDialogSmartPlaylistRule, [](CGUIWindow& dialog) { Press(dialog, 20); });
    When(WindowDialogSelect, [&offered](CGUIWindow& select) {
      // If the control is no container nothing is collected, and the comparison at the end fails
      // because the expected list is not empty.
      if (const auto* list = dynamic_cast<const CGUIBaseContainer*>(select.GetControl(3)))
        for (const auto& item : list->GetItems())
          offered.push_back(item->GetLabel());
      // Goes back without choosing, as the test is about what is offered and not about the value
      // taken.
      select.OnBackAction();
    });
    When(WindowDialogSmartPlaylistRule, [](CGUIWindow& dialog) { Press(dialog, 18); });
    EXPECT_TRUE(CGUIDialogSmartPlaylistRule::EditRule(rule, c.type));
    EXPECT_TRUE(AllStepsRan()) << c.type << " " << c.field;
    EXPECT_EQ(c.offered, offered) << c.type << " " << c.field;
  }
}

} // namespace
