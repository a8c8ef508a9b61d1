// The rule dialog over its shipped skin file: the field and operator spins,
// the value edit's input type, the value texts and the browse paths that
// need no library.

#include "dialogs/library/test/LibraryDialogsFixture.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "gui/controls/GUIBaseContainer.h"
#include "gui/controls/lib/GUIListItem.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using librarytest::LibraryDialogsTest;
using R = CDatabaseQueryRule;

// Drives the rule dialog from queued steps and checks what it leaves in the caller's rule. Each
// test fills a CSmartPlaylistRule, queues its steps with When and then calls EditRule, which stays
// in the dialog's modal loop while the steps press controls, so the steps must be queued first.
// EditRule changes the rule it is given, and its result tells confirming (button 18, true) from
// cancelling (button 19, false). Controls 15, 16 and 17 are the field spin, the operator spin and
// the value edit, and 20 opens a browse dialog.
constexpr int Rule = WindowDialogSmartPlaylistRule;

class SmartPlaylistRuleTest : public LibraryDialogsTest
{
protected:
  // Sets the edit's text by message instead of key by key, then presses the edit so that the
  // dialog gets to handle the new value.
  static void Type(CGUIWindow& rule, const std::string& text)
  {
    CGUIMessage label(GuiMsgLabel2Set, rule.GetID(), 17);
    label.SetLabel(text);
    rule.OnMessage(label);
    Press(rule, 17);
  }
};

TEST_F(SmartPlaylistRuleTest, ANewRuleTakesTheFirstOfferedFieldAndOneOfItsOperators)
{
  CSmartPlaylistRule rule;
  // Starts from an operator that a text field does not offer, so keeping it would show up in the
  // last check.
  rule.m_operator = R::OPERATOR_TRUE;
  When(Rule, [](CGUIWindow& dialog) { Press(dialog, 18); });
  EXPECT_TRUE(CGUIDialogSmartPlaylistRule::EditRule(rule, "songs"));
  EXPECT_TRUE(AllStepsRan());
  const std::vector<Field> fields = CSmartPlaylistRule::GetFields("songs");
  ASSERT_FALSE(fields.empty());
  EXPECT_EQ(fields.front(), rule.m_field);
  EXPECT_NE(R::OPERATOR_TRUE, rule.m_operator) << "not offered for a text field";
}

TEST_F(SmartPlaylistRuleTest, TheFieldTypeChoosesOperatorsAndTheValueInput)
{
  struct Case
  {
    Field field;
    int op;
    // Compared as a set, so the order is free, but each number may stand here only once: the check
    // below wants a count of exactly 1.
    std::vector<int> operators;
    bool valueEnabled;
    int input;
  };
  // FieldDateAdded comes twice because the input type depends on the operator too: with the same
  // four operators, "in the last" takes plain text while "after" takes a date.
  const std::vector<Case> cases = {
      {FieldInProgress, R::OPERATOR_TRUE, {13, 14}, false, CGUIEditControl::INPUT_TYPE_NUMBER},
      {FieldDateAdded,
       R::OPERATOR_IN_THE_LAST,
       {9, 10, 11, 12},
       true,
       CGUIEditControl::INPUT_TYPE_TEXT},
      {FieldDateAdded, R::OPERATOR_AFTER, {9, 10, 11, 12}, true, CGUIEditControl::INPUT_TYPE_DATE},
      {FieldYear, R::OPERATOR_LESS_THAN, {3, 4, 7, 8}, true, CGUIEditControl::INPUT_TYPE_TEXT},
      {FieldTitle,
       R::OPERATOR_STARTS_WITH,
       {3, 4, 1, 2, 5, 6},
       true,
       CGUIEditControl::INPUT_TYPE_TEXT},
  };
  for (const Case& c : cases)
  {
    CSmartPlaylistRule rule;
    When(Rule, [&](CGUIWindow& dialog) {
      // The field goes first because it decides which operators the spin holds; a value the spin
      // lacks would select its first item instead.
      Choose(dialog, 15, c.field);
      Choose(dialog, 16, c.op);
      EXPECT_EQ(c.op, Value(dialog, 16)) << c.field;
      // Probes operators 1 to 15, so unwanted ones are caught as well as missing ones: for
      // FieldInProgress only 13 and 14 may be found. Offers restores the selection after each
      // probe.
      for (int op = 1; op <= 15; ++op)
        EXPECT_EQ(std::count(c.operators.begin(), c.operators.end(), op) == 1,
                  Offers(dialog, 16, op))
            << c.field << " " << op;
      EXPECT_EQ(c.valueEnabled, Enabled(dialog, 17)) << c.field;
      EXPECT_EQ(c.input, InputType(dialog, 17)) << c.field << " " << c.op;
      Press(dialog, 19);
    });
    EXPECT_FALSE(CGUIDialogSmartPlaylistRule::EditRule(rule, "movies"));
    EXPECT_TRUE(AllStepsRan());
    EXPECT_EQ(c.field, rule.m_field) << "taken back after cancel too";
  }
}

TEST_F(SmartPlaylistRuleTest, TheValueTextSplitsAtTheSeparator)
{
  CSmartPlaylistRule rule;
  rule.m_field = FieldGenre;
  rule.m_operator = R::OPERATOR_EQUALS;
  When(Rule, [](CGUIWindow& dialog) {
    // "Science Fiction" has a space of its own, which shows that the split needs the whole " / "
    // and not just a blank.
    Type(dialog, "Drama / Science Fiction / War");
    Press(dialog, 18);
  });
  EXPECT_TRUE(CGUIDialogSmartPlaylistRule::EditRule(rule, "movies"));
  EXPECT_EQ((std::vector<std::string>{"Drama", "Science Fiction", "War"}), rule.m_values);
}

TEST_F(SmartPlaylistRuleTest, AnEmptyConfirmedChoiceClearsTheValues)
{
  CSmartPlaylistRule rule;
  rule.m_field = FieldTag;
  rule.m_operator = R::OPERATOR_EQUALS;
  rule.m_values = {"old"};
  bool selectShown = false;
  // The press opens the select dialog over this one. The second Rule step waits in When until that
  // dialog has gone, so it sees the edit after the choice was taken over.
  When(Rule, [](CGUIWindow& dialog) { Press(dialog, 20); });
  When(WindowDialogSelect, [&](CGUIWindow& select) {
    selectShown = true;
    EXPECT_NE(std::string::npos, Text(select, 1).find("#13401")) << Text(select, 1);
    // Confirms with nothing selected, which replaces "old" with an empty value.
    Press(select, 5);
  });
  When(Rule, [](CGUIWindow& dialog) {
    EXPECT_EQ("", Label2(dialog, 17));
    Press(dialog, 18);
  });
  EXPECT_TRUE(CGUIDialogSmartPlaylistRule::EditRule(rule, "movies"));
  EXPECT_TRUE(AllStepsRan());
  EXPECT_TRUE(selectShown) << "an empty listing is still offered";
  EXPECT_TRUE(rule.m_values.empty());
}

TEST_F(SmartPlaylistRuleTest, ACancelledPathBrowseStillJoinsTheValues)
{
  CSmartPlaylistRule rule;
  rule.m_field = FieldPath;
  rule.m_operator = R::OPERATOR_STARTS_WITH;
  rule.m_values = {"/media/a", "/media/b"};
  When(Rule, [](CGUIWindow& dialog) { Press(dialog, 20); });
  When(WindowDialogFileBrowser, [](CGUIWindow& browser) { browser.OnBackAction(); });
  When(Rule, [](CGUIWindow& dialog) { Press(dialog, 18); });
  EXPECT_TRUE(CGUIDialogSmartPlaylistRule::EditRule(rule, "songs"));
  EXPECT_TRUE(AllStepsRan());
  // One string holding both paths, not two values: unlike the genre text above, a path is not
  // split at " / " on confirming.
  EXPECT_EQ(std::vector<std::string>{"/media/a / /media/b"}, rule.m_values);
}

TEST_F(SmartPlaylistRuleTest, PlaylistsAreOfferedOneAtATimeAndOnlyCompatibleOnesForField15)
{
  if (!GetServices<SpecialPathServices>()->getVideoPlaylistsLocation.IsFilled())
    GTEST_SKIP() << "special://videoplaylists/ waits for the playlist locations";
  const std::string folder = Playlists() + "video/";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // dialog lists the folder. SetUp has already made that folder.
  std::ofstream(folder + "eighties.xsp")
      << "<smartplaylist type=\"movies\"><name>Eighties</name></smartplaylist>";
  std::ofstream(folder + "grouped.xsp") << "<smartplaylist type=\"movies\"><name>By genre</name>"
                                           "<group>genres</group></smartplaylist>";
  std::ofstream(folder + "shows.xsp")
      << "<smartplaylist type=\"tvshows\"><name>Shows</name></smartplaylist>";
  std::ofstream(folder + "broken.xsp") << "not a playlist";

  struct Case
  {
    Field field;
    std::vector<std::string> offered;
  };
  // For movies, FieldPlaylist leaves out the grouped list and the tvshows one, while
  // FieldVirtualFolder takes both. The unreadable file appears in neither. The names are in the
  // order the list must show them.
  const std::vector<Case> cases = {
      {FieldPlaylist, {"Eighties"}},
      {FieldVirtualFolder, {"By genre", "Eighties", "Shows"}},
  };
  for (const Case& c : cases)
  {
    CSmartPlaylistRule rule;
    rule.m_field = c.field;
    rule.m_operator = R::OPERATOR_EQUALS;
    When(Rule, [](CGUIWindow& dialog) { Press(dialog, 20); });
    When(WindowDialogSelect, [&](CGUIWindow& select) {
      std::vector<std::string> labels;
      if (const auto* list = dynamic_cast<const CGUIBaseContainer*>(select.GetControl(3)))
        for (const auto& item : list->GetItems())
          labels.push_back(item->GetLabel());
      EXPECT_EQ(c.offered, labels) << c.field;
      // One choice ends the selection.
      select.SendMessage(GuiMsgItemSelect, 3, static_cast<int>(c.offered.size()) - 1);
      CGUIMessage click(GuiMsgClicked, 3, select.GetID(), ActionSelectItem);
      select.OnMessage(click);
    });
    When(Rule, [](CGUIWindow& dialog) { Press(dialog, 18); });
    EXPECT_TRUE(CGUIDialogSmartPlaylistRule::EditRule(rule, "movies"));
    EXPECT_TRUE(AllStepsRan()) << c.field;
    // The rule keeps the playlist's name from inside the file, such as "Shows", not the file name
    // "shows.xsp".
    EXPECT_EQ(std::vector<std::string>{c.offered.back()}, rule.m_values) << c.field;
  }
}

} // namespace
