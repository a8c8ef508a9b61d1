// The smart playlist editor over its shipped skin file: the placeholder
// rule, the party modes, the offered types, the save path (name, extension,
// save location), and the rule dialog it opens.

#include "dialogs/library/test/LibraryDialogsFixture.h"
#include "gui/controls/GUIBaseContainer.h"
#include "gui/controls/lib/GUIListItem.h"
#include "playlists/PartyModeManager.h"
#include "playlists/smart/SmartPlayList.h"
#include "testsupport/ToolRunner.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using librarytest::LibraryDialogsTest;

constexpr int Editor = WindowDialogSmartPlaylistEditor;
constexpr int Rule = WindowDialogSmartPlaylistRule;

// Steps for a window are queued with When before the call that opens it, because that call returns
// only after the editor has closed. AllStepsRan afterwards shows that no queued step, and so no
// check inside one, was skipped.
class SmartPlaylistEditorTest : public LibraryDialogsTest
{
protected:
  // Reads the rule list, control 10, as the user sees it. If that control is missing or not a
  // container, the result is empty, which a comparison with expected labels then reports.
  static std::vector<std::string> RuleLabels(CGUIWindow& window)
  {
    std::vector<std::string> labels;
    if (const auto* list = dynamic_cast<const CGUIBaseContainer*>(window.GetControl(10)))
      for (const auto& item : list->GetItems())
        labels.push_back(item->GetLabel());
    return labels;
  }

  // In the rule dialog: the field, the operator and the value, then OK.
  void AddRule(int field, int op, const std::string& value)
  {
    // Pressing 13 opens the rule dialog from within this step, so the step for the rule dialog has
    // to be queued as well.
    When(Editor, [](CGUIWindow& editor) { Press(editor, 13); });
    // Captures by value, because the step runs after AddRule has returned and its parameters are
    // gone.
    When(Rule, [field, op, value](CGUIWindow& rule) {
      // The field goes first: choosing it rebuilds the operator list, and an operator chosen
      // earlier could be lost.
      Choose(rule, 15, field);
      Choose(rule, 16, op);
      CGUIMessage text(GuiMsgLabel2Set, rule.GetID(), 17);
      text.SetLabel(value);
      rule.OnMessage(text);
      // Setting the label does not change the rule; only the click makes the dialog read the text
      // into its values.
      Press(rule, 17);
      Press(rule, 18);
    });
  }

  void Write(const std::string& path, const std::string& xml)
  {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // editor loads it.
    std::ofstream(path) << xml;
  }
};

TEST_F(SmartPlaylistEditorTest, ANewPlaylistShowsOnePlaceholderThatTheFirstRuleReplaces)
{
  bool checked = false;
  When(Editor, [&](CGUIWindow& editor) {
    // Expected texts are string ids after a hash sign, so the check does not depend on a
    // translation.
    EXPECT_EQ(std::vector<std::string>{"#21423"}, RuleLabels(editor));
    EXPECT_FALSE(Enabled(editor, 14)) << "the placeholder cannot be removed";
    EXPECT_FALSE(Enabled(editor, 16)) << "match needs two rules";
    EXPECT_TRUE(Enabled(editor, 20));
    EXPECT_EQ(6, Value(editor, 22)) << "video mode starts with movies";
    // The numbers are those of ConvertType: 6 is movies, 7 tvshows, 5 musicvideos and 4 mixed.
    // Number 1, songs, must not be offered in video mode.
    for (int type : {6, 7, 8, 5, 4})
      EXPECT_TRUE(Offers(editor, 22, type)) << type;
    EXPECT_FALSE(Offers(editor, 22, 1));
  });
  AddRule(FieldYear, CDatabaseQueryRule::OPERATOR_GREATER_THAN, "1979");
  When(Editor, [&](CGUIWindow& editor) {
    const auto& rules = static_cast<CGUIDialogSmartPlaylistEditor&>(editor)
                            .GetPlaylist()
                            .GetRuleCombination()
                            .m_rules;
    ASSERT_EQ(1u, rules.size()) << "the placeholder was replaced";
    EXPECT_EQ(FieldYear, rules[0]->m_field);
    EXPECT_EQ(std::vector<std::string>{"1979"}, rules[0]->m_values);
    EXPECT_TRUE(Enabled(editor, 14));
    EXPECT_FALSE(Enabled(editor, 16));
    // A failed ASSERT leaves only this lambda, not the test. The flag is set last, so it stays
    // false if the step stopped early.
    checked = true;
  });
  AddRule(FieldTitle, CDatabaseQueryRule::OPERATOR_CONTAINS, "Star");
  When(Editor, [](CGUIWindow& editor) {
    EXPECT_TRUE(Enabled(editor, 16)) << "two rules: the match spin is open";
    // Removing both real rules leaves a fresh placeholder and the focus on
    // the add button.
    SelectRow(editor, 10, 1);
    // The second row is removed first, so the remaining rule is still row 0 for the next press.
    Press(editor, 14);
    SelectRow(editor, 10, 0);
    Press(editor, 14);
    const auto& rules = static_cast<CGUIDialogSmartPlaylistEditor&>(editor)
                            .GetPlaylist()
                            .GetRuleCombination()
                            .m_rules;
    ASSERT_EQ(1u, rules.size());
    // The fresh placeholder is a real rule object without a field, which is why the list has one
    // entry and not none.
    EXPECT_EQ(FieldNone, rules[0]->m_field);
    EXPECT_EQ(CDatabaseQueryRule::OPERATOR_CONTAINS, rules[0]->m_operator);
    EXPECT_EQ(13, editor.GetFocusedControlID());
    // Control 21 cancels, which closes the editor and makes NewPlaylist answer false.
    Press(editor, 21);
  });
  EXPECT_FALSE(CGUIDialogSmartPlaylistEditor::NewPlaylist("video")) << "cancelled";
  EXPECT_TRUE(checked);
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(SmartPlaylistEditorTest, OkWritesANamedFileThatReadsBackAndPassesXmllint)
{
  struct Case
  {
    std::string typed;
    std::string file;
  };
  // An extension already typed is not doubled, and each slash becomes an underscore:
  // "../../escape" turns into the plain file name ".._.._escape.xsp", so a typed name cannot
  // choose another folder.
  const std::vector<Case> cases = {
      {"Eighties", "video/Eighties.xsp"},
      {"Nineties.xsp", "video/Nineties.xsp"},
      {"../../escape", "video/.._.._escape.xsp"},
      {"/etc/passwd", "video/_etc_passwd.xsp"},
  };
  for (const Case& c : cases)
  {
    // No name is entered in the editor, so pressing OK asks the keyboard for one and gets this
    // answer.
    m_keyboard->answers = {c.typed};
    When(Editor, [](CGUIWindow& editor) {
      // The last order is taken from the table of the movies type, so the test does not depend on
      // one particular order being offered.
      Choose(editor, 18, CSmartPlaylistRule::GetOrders("movies").back());
      Press(editor, 19);
      Choose(editor, 17, 25);
    });
    AddRule(FieldYear, CDatabaseQueryRule::OPERATOR_LESS_THAN, "1990");
    When(Editor, [](CGUIWindow& editor) { Press(editor, 20); });
    EXPECT_TRUE(CGUIDialogSmartPlaylistEditor::NewPlaylist("video")) << c.typed;
    EXPECT_TRUE(AllStepsRan()) << c.typed;

    const std::string path = Playlists() + c.file;
    ASSERT_TRUE(std::filesystem::exists(path)) << c.typed;
    // Checks the written XML with an outside parser, so an error shared by the playlist's writer
    // and reader would still show. The tool has to be installed.
    EXPECT_EQ(0, testsupport::RunTool({"xmllint", "--noout", path})) << path;
    CSmartPlaylist read;
    ASSERT_TRUE(read.Load(path));
    // The window stays loaded after the edit, so its playlist can still be compared with the one
    // read from disk.
    const CSmartPlaylist& shown = CGUIWindowManager::GetInstance()
                                      .GetWindow<CGUIDialogSmartPlaylistEditor>(Editor)
                                      ->GetPlaylist();
    EXPECT_EQ("movies", read.GetType());
    EXPECT_EQ(25, read.GetLimit());
    EXPECT_EQ(CSmartPlaylistRule::GetOrders("movies").back(), read.GetOrder());
    EXPECT_EQ(SortOrderDescending, read.GetOrderDirection()) << "direction none becomes 2";
    ASSERT_EQ(1u, read.GetRuleCombination().m_rules.size());
    EXPECT_EQ(FieldYear, read.GetRuleCombination().m_rules[0]->m_field);
    EXPECT_EQ(shown.GetRuleCombination().m_rules[0]->m_values,
              read.GetRuleCombination().m_rules[0]->m_values);
  }
  std::error_code ignored;
  // Four names were saved, so four entries must be here; a file that had landed elsewhere or
  // replaced another would lower the count.
  EXPECT_EQ(4, std::distance(std::filesystem::directory_iterator(Playlists() + "video"),
                             std::filesystem::directory_iterator()))
      << "nothing left the save location";
}

TEST_F(SmartPlaylistEditorTest, ACancelledNameKeepsTheEditorOpenAndWritesNothing)
{
  // This answer makes the keyboard report a cancelled input instead of a text.
  m_keyboard->answers = {"<cancel>"};
  When(Editor, [](CGUIWindow& editor) { Press(editor, 20); });
  // A second step for the same window can run only if the first OK did not close it; it then
  // cancels, so that NewPlaylist returns.
  When(Editor, [](CGUIWindow& editor) {
    EXPECT_TRUE(editor.IsDialogRunning());
    Press(editor, 21);
  });
  EXPECT_FALSE(CGUIDialogSmartPlaylistEditor::NewPlaylist("music"));
  EXPECT_TRUE(AllStepsRan());
  EXPECT_TRUE(std::filesystem::is_empty(Playlists() + "music"));
}

// The name given in the editor names the file: it is not asked for a second
// time, unless a playlist of that name would be overwritten.
TEST_F(SmartPlaylistEditorTest, TheNameGivenNamesTheFileWithoutASecondQuestion)
{
  // Enters the name in control 12, where the label again needs a click to reach the playlist, and
  // saves with OK.
  const auto saveNamed = [&](const std::string& name) {
    When(Editor, [name](CGUIWindow& editor) {
      CGUIMessage text(GuiMsgLabel2Set, editor.GetID(), 12);
      text.SetLabel(name);
      editor.OnMessage(text);
      Press(editor, 12);
      Press(editor, 20);
    });
    return CGUIDialogSmartPlaylistEditor::NewPlaylist("music");
  };
  EXPECT_TRUE(saveNamed("Road songs"));
  EXPECT_TRUE(AllStepsRan());
  // initials holds the texts the keyboard was opened with, so an empty list means that it was
  // never asked. The message, and with it front(), is evaluated only on failure, when there is an
  // entry.
  EXPECT_TRUE(m_keyboard->initials.empty()) << m_keyboard->initials.front();
  EXPECT_TRUE(std::filesystem::exists(Playlists() + "music/Road songs.xsp"));

  m_keyboard->answers = {"Road songs 2"};
  // Road songs.xsp exists by now, so the same name does bring up the keyboard, with that name as
  // its starting text. The answer gives a second file and leaves the first in place.
  EXPECT_TRUE(saveNamed("Road songs"));
  EXPECT_TRUE(AllStepsRan());
  EXPECT_EQ(std::vector<std::string>{"Road songs"}, m_keyboard->initials);
  EXPECT_TRUE(std::filesystem::exists(Playlists() + "music/Road songs 2.xsp"));
}

TEST_F(SmartPlaylistEditorTest, PartyModeFixesTheNameAndOffersTwoTypes)
{
  struct Case
  {
    const char* file;
    std::vector<int> offered;
    const char* type;
  };
  // The music file offers songs (1) and mixed (4), the video file musicvideos (5) and mixed (4).
  // The last member is the type that an untouched new playlist is saved with.
  for (const Case& c :
       {Case{"PartyMode.xsp", {1, 4}, "songs"}, Case{"PartyMode-Video.xsp", {5, 4}, "musicvideos"}})
  {
    When(Editor, [&](CGUIWindow& editor) {
      EXPECT_EQ("#16035", Label2(editor, 12));
      EXPECT_FALSE(Enabled(editor, 12));
      // Goes through all eight numbers, so a type offered by mistake fails just like a missing
      // one.
      for (int type : {1, 2, 3, 4, 5, 6, 7, 8})
        EXPECT_EQ(std::count(c.offered.begin(), c.offered.end(), type) == 1,
                  Offers(editor, 22, type))
            << c.file << " " << type;
      Press(editor, 20);
    });
    // A party-mode playlist that does not exist yet starts empty.
    const std::string path = CPartyModeManager::GetUserDataItem(c.file);
    // No type is passed: the editor has to recognise party mode from the path alone.
    EXPECT_TRUE(CGUIDialogSmartPlaylistEditor::EditPlaylist(path)) << c.file;
    EXPECT_TRUE(AllStepsRan());
    CSmartPlaylist read;
    ASSERT_TRUE(read.Load(path)) << "saved where it was asked for";
    EXPECT_EQ(c.type, read.GetType());
  }
  // The window stays loaded: a playlist edited next has its name back.
  When(Editor, [](CGUIWindow& editor) {
    EXPECT_TRUE(Enabled(editor, 12));
    EXPECT_EQ("", Label2(editor, 12));
    Press(editor, 21);
  });
  EXPECT_FALSE(CGUIDialogSmartPlaylistEditor::NewPlaylist("music"));
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(SmartPlaylistEditorTest, AnUnreadablePlaylistIsNotEditedOutsidePartyMode)
{
  // No step is queued, because the editor must answer without opening its window.
  EXPECT_FALSE(CGUIDialogSmartPlaylistEditor::EditPlaylist(Playlists() + "missing.xsp", "music"));
  EXPECT_FALSE(CGUIWindowManager::GetInstance().GetWindow(Editor)->IsDialogRunning());
}

TEST_F(SmartPlaylistEditorTest, AMovieListOpenedForMusicBecomesSongs)
{
  const std::string path = Playlists() + "elsewhere/films.xsp";
  Write(path, R"(<smartplaylist type="movies"><name>Films</name><match>all</match>
      <rule field="year" operator="is"><value>1984</value></rule></smartplaylist>)");
  When(Editor, [](CGUIWindow& editor) {
    EXPECT_EQ(1, Value(editor, 22));
    // Movies are not among the music types, so the editor switches to songs while loading. The
    // name is kept, and the cancel below ends the edit without saving.
    EXPECT_EQ("songs", static_cast<CGUIDialogSmartPlaylistEditor&>(editor).GetPlaylist().GetType());
    EXPECT_EQ("Films", Label2(editor, 12));
    Press(editor, 21);
  });
  EXPECT_FALSE(CGUIDialogSmartPlaylistEditor::EditPlaylist(path, "music"));
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(SmartPlaylistEditorTest, ATypeChangeMovesTheFileOnlyWhenTheNewOneIsWritten)
{
  const std::string songs = Playlists() + "music/Loud.xsp";
  // Lies beside the playlists folder, not inside it, for the last part of the test.
  const std::string outside = (m_root / "other/Loud.xsp").string();
  const std::string xml = R"(<smartplaylist type="songs"><name>Loud</name><match>all</match>
      <rule field="genre" operator="is"><value>Rock</value></rule></smartplaylist>)";
  Write(songs, xml);
  Write(outside, xml);

  // The mixed location cannot be written: the old file stays, the user is told.
  std::filesystem::remove(Playlists() + "mixed");
  // A plain file where the folder should be makes the save fail for any user, even one whom folder
  // permissions would not stop.
  Write(Playlists() + "mixed", "not a folder");
  When(Editor, [](CGUIWindow& editor) {
    // Type 4 is mixed, whose playlists belong in the mixed folder, so this choice alone changes
    // the path that OK saves to.
    Choose(editor, 22, 4);
    Press(editor, 20);
  });
  When(WindowDialogOk, [](CGUIWindow& ok) {
    // Joins the four text controls, so it does not matter which line of the message box carries
    // the text.
    const std::string shown = Text(ok, 1) + Text(ok, 2) + Text(ok, 3) + Text(ok, 4);
    EXPECT_NE(std::string::npos, shown.find("#21442")) << shown;
    Press(ok, 10);
  });
  // Runs after the message box has been closed, when the failed save must have left the editor
  // open. Cancelling then gives the false answer checked below.
  When(Editor, [](CGUIWindow& editor) {
    EXPECT_TRUE(editor.IsDialogRunning()) << "the edit is not lost";
    Press(editor, 21);
  });
  EXPECT_FALSE(CGUIDialogSmartPlaylistEditor::EditPlaylist(songs, "music"));
  EXPECT_TRUE(AllStepsRan());
  EXPECT_TRUE(std::filesystem::exists(songs));

  std::filesystem::remove(Playlists() + "mixed");
  // With a real folder in place the same steps succeed, and only now may the old songs file
  // disappear.
  std::filesystem::create_directory(Playlists() + "mixed");
  When(Editor, [](CGUIWindow& editor) {
    Choose(editor, 22, 4);
    Press(editor, 20);
  });
  EXPECT_TRUE(CGUIDialogSmartPlaylistEditor::EditPlaylist(songs, "music"));
  EXPECT_FALSE(std::filesystem::exists(songs));
  CSmartPlaylist moved;
  ASSERT_TRUE(moved.Load(Playlists() + "mixed/Loud.xsp"));
  EXPECT_EQ("mixed", moved.GetType());

  // Outside the playlists folder a file stays where it is.
  When(Editor, [](CGUIWindow& editor) {
    Choose(editor, 22, 4);
    Press(editor, 20);
  });
  // The same change of type, but the path is not under the playlists folder, so the new content
  // replaces the file in place.
  EXPECT_TRUE(CGUIDialogSmartPlaylistEditor::EditPlaylist(outside, "music"));
  CSmartPlaylist kept;
  ASSERT_TRUE(kept.Load(outside));
  EXPECT_EQ("mixed", kept.GetType());
}

TEST_F(SmartPlaylistEditorTest, GroupsThatCannotMixClearTheFlagAndNoGroupsDisableBoth)
{
  const std::string path = Playlists() + "video/Grouped.xsp";
  // Sets can be mixed, so the playlist starts with the flag on and the test can see it being
  // cleared.
  Write(path, R"(<smartplaylist type="movies"><name>Grouped</name><match>all</match>
      <group mixed="true">sets</group></smartplaylist>)");
  When(Editor, [](CGUIWindow& editor) {
    auto& dialog = static_cast<CGUIDialogSmartPlaylistEditor&>(editor);
    ASSERT_TRUE(dialog.GetPlaylist().IsGroupMixed());
    // Looks up a group that cannot be mixed instead of naming one. The ASSERT below stops the step
    // if the table has none, since the checks after it would then prove nothing.
    Field unmixable = FieldNone;
    for (Field group : CSmartPlaylistRule::GetGroups("movies"))
      if (group != FieldNone && !CSmartPlaylistRule::CanGroupMix(group))
        unmixable = group;
    ASSERT_NE(FieldNone, unmixable);
    Choose(editor, 23, unmixable);
    EXPECT_FALSE(dialog.GetPlaylist().IsGroupMixed());
    EXPECT_FALSE(Enabled(editor, 24));

    for (const char* type :
         {"songs", "albums", "artists", "mixed", "musicvideos", "movies", "tvshows", "episodes"})
    {
      const auto groups = CSmartPlaylistRule::GetGroups(type);
      // Only types without any group are of interest: for them both the group spin and the mixed
      // button have to be disabled.
      if (!groups.empty())
        continue;
      Choose(editor, 22, CGUIDialogSmartPlaylistEditor::ConvertType(type));
      // A type that video mode does not offer leaves the spin on another value, so there is
      // nothing to check for it.
      if (Value(editor, 22) != CGUIDialogSmartPlaylistEditor::ConvertType(type))
        continue;
      EXPECT_FALSE(Enabled(editor, 23)) << type;
      EXPECT_FALSE(Enabled(editor, 24)) << type;
    }
    Press(editor, 21);
  });
  EXPECT_FALSE(CGUIDialogSmartPlaylistEditor::EditPlaylist(path, "video"));
  EXPECT_TRUE(AllStepsRan());
}

TEST_F(SmartPlaylistEditorTest, TheWindowOpensWithAPathAndRefusesAnUnreadableOne)
{
  const std::string path = Playlists() + "video/Shows.xsp";
  Write(path, R"(<smartplaylist type="tvshows"><name>Shows</name><match>one</match>
      <rule field="title" operator="contains"><value>a</value></rule>
      <rule field="title" operator="contains"><value>b</value></rule></smartplaylist>)");
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  CGUIWindow* editor = manager.GetWindow(Editor);
  ASSERT_NE(nullptr, editor);
  // This test drives the window by messages instead of the static entry points, so nothing waits
  // for the editor to close and the checks can follow directly.
  editor->Initialize();
  CGUIMessage init(GuiMsgWindowInit, 0, 0);
  init.SetStringParam(path);
  ASSERT_TRUE(editor->OnMessage(init));
  // Number 7 is tvshows, read from the file's type.
  EXPECT_EQ(7, Value(*editor, 22));
  EXPECT_EQ(1, Value(*editor, 16)) << "match one rule";
  EXPECT_TRUE(Enabled(*editor, 16));
  EXPECT_EQ(path, static_cast<CGUIDialogSmartPlaylistEditor*>(editor)->GetPath());
  // Closes the window again, so that the next init message starts from a closed editor.
  CGUIMessage deinit(GuiMsgWindowDeinit, 0, 0);
  editor->OnMessage(deinit);

  CGUIMessage bad(GuiMsgWindowInit, 0, 0);
  bad.SetStringParam(Playlists() + "video/none.xsp");
  // The false answer refuses the opening: a playlist that cannot be loaded must not leave an empty
  // editor on the screen.
  EXPECT_FALSE(editor->OnMessage(bad));
}

TEST_F(SmartPlaylistEditorTest, EntryPointsAnswerFalseWithoutTheirWindow)
{
  // Once deleted, the window is no longer found by the window manager, and the static functions
  // have to return before using it.
  CGUIWindowManager::GetInstance().Delete(Editor);
  EXPECT_FALSE(CGUIDialogSmartPlaylistEditor::NewPlaylist("video"));
  EXPECT_FALSE(CGUIDialogSmartPlaylistEditor::EditPlaylist(Playlists() + "x.xsp", "partymusic"));
  CGUIWindowManager::GetInstance().Delete(Rule);
  CSmartPlaylistRule rule;
  rule.m_field = FieldGenre;
  EXPECT_FALSE(CGUIDialogSmartPlaylistRule::EditRule(rule, "songs"));
  // The copy back into the rule must not happen without a dialog, so the field set above is still
  // there.
  EXPECT_EQ(FieldGenre, rule.m_field);
}

} // namespace
