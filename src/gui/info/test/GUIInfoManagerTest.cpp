/*
 * Runs a CGUIInfoManager against tables of callbacks that stand for the windows, the player, the
 * skin and the regional formats, and checks what its names, conditions and labels answer. A test
 * changes plain fields of a fixture, drops the manager's cache and asks again; the lambdas read
 * those fields at the call, so the tables need no rebuilding. A second table points the other way:
 * objects such as CInfoLabelText find the fixture's own manager through it. Names are first
 * translated to an integer id, with 0 for a refused name, and labels, images, numbers and truth
 * values are then asked by that id.
 */
#include "gui/info/GUIInfoManager.h"
#include "application/lib/AppMessage.h"
#include "core/DateTime.h"
#include "core/DateTimeServices.h"
#include "core/LocalizedStringServices.h"
#include "core/LogLevels.h"
#include "core/MainLoopWake.h"
#include "core/Observer.h"
#include "core/SystemClock.h"
#include "core/VRINTinyXML.h"
#include "gui/GUIInfoBool.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/InfoLabelText.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/info/GUIInfoPlayerServices.h"
#include "gui/info/GUIInfoWindowServices.h"
#include "gui/info/InfoExpression.h"
#include "gui/info/SkinVariableString.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/SkinSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace GUIINFO;

namespace
{

// The windows and controls a test sets up, answered through the window
// manager's table.
struct Windows
{
  int active = WindowHome;
  // Both the topmost test and window 0 in a property request resolve through this field, so a test
  // that moves to another window changes this one.
  int focused = WindowHome;
  // One set answers both "active" and "visible". A test that assigns a new set has to list home
  // again if it still wants home open.
  std::set<int> open{WindowHome};
  bool modal = false;
  std::map<std::pair<int, std::string>, std::string> properties;
  int focusedControl = 0;
  // An id that is absent counts as visible, so a control needs no setup to be shown.
  std::set<int> hidden;
  std::map<int, std::string> labels;
  int focusedContainer = 0;
  // Keyed by the info id alone: containers 50 and 0 share these texts, and other containers get an
  // empty one.
  std::map<int, std::string> containerLabels;
  // Handed out whatever container and offset are asked for; null until a test sets it.
  std::shared_ptr<CGUIListItem> containerItem;
  // One (container, offset, flags) entry per request, in call order. It shows how a name was taken
  // apart, which the returned text alone would not.
  std::vector<std::tuple<int, int, unsigned int>> itemRequests;

  // The lambdas hold a pointer to this struct and copy none of its fields. Later changes are
  // therefore seen at once, but the struct must stay at its address for as long as the table is in
  // use.
  GUIInfoWindowServices Table()
  {
    GUIInfoWindowServices table;
    table.activeWindow = [this] { return active; };
    table.focusedWindow = [this] { return focused; };
    table.isWindowActive = [this](int window) { return open.count(window) != 0; };
    table.isWindowVisible = [this](int window) { return open.count(window) != 0; };
    table.isWindowTopMost = [this](int window) { return window == focused; };
    table.hasModalDialog = [this] { return modal; };
    table.windowProperty = [this](int window, const std::string& key) {
      // Window 0 stands for the focused window. The key is compared exactly, and the tests store
      // lower-case keys, so Window.Property(Heading) finds "heading" because the manager folds the
      // name before asking.
      const auto found = properties.find({window == 0 ? focused : window, key});
      return found == properties.end() ? std::string() : found->second;
    };
    table.controlHasFocus = [this](int, int control) { return control == focusedControl; };
    table.controlIsVisible = [this](int, int control) { return hidden.count(control) == 0; };
    // Control 13 is the fixed disabled control; it needs no field because no test changes it.
    table.controlIsEnabled = [](int, int control) { return control != 13; };
    // The index operator adds an empty text for an unknown control, so asking for a label that was
    // never set gives "" and does not throw.
    table.controlLabel = [this](int, int control, int) { return labels[control]; };
    table.focusedControlLabel = [this] { return labels[focusedControl]; };
    table.focusedContainer = [this](int) { return focusedContainer; };
    // Container 50 says yes to one condition, CONTAINER_HAS_NEXT, and the rest is false.
    // Container(51).HasNext can thus show that the number in the name is really passed on.
    table.containerCondition = [](int, int container, int info, int) {
      return container == 50 && info == CONTAINER_HAS_NEXT;
    };
    table.containerLabel = [this](int, int container, int info) {
      return container == 50 || container == 0 ? containerLabels[info] : std::string();
    };
    table.containerListItem = [this](int, int container, int offset, unsigned int flags) {
      itemRequests.emplace_back(container, offset, flags);
      return containerItem;
    };
    return table;
  }
};

// Owns the manager and the tables installed around it. Each test gets a new instance, so
// registered conditions, infos with parameters and skin variables start from nothing.
class GUIInfoManagerTest : public ::testing::Test
{
protected:
  // Members are built in the order of their declaration, not of this list: the clock value exists
  // before the manager that reads it, and the manager and windows exist before the tables that
  // point to them. Destruction runs in reverse, so both table scopes end while their targets are
  // still alive. Keep that order when adding a member.
  GUIInfoManagerTest()
      : m_manager([this] { return m_now; }), m_windowTable(m_windows.Table()),
        m_infoTable(InfoTable())
  {}

  // The engine's labels and conditions reach this manager.
  GUIInfoManagerServices InfoTable()
  {
    GUIInfoManagerServices table;
    table.registerCondition = [this](const std::string& expression, int context) {
      return m_manager.Register(expression, context);
    };
    table.getLabel = [this](int info, int context, std::string* fallback) {
      return m_manager.GetLabel(info, context, fallback);
    };
    table.getImage = [this](int info, int context, std::string* fallback) {
      return m_manager.GetImage(info, context, fallback);
    };
    table.getItemLabel = [this](const CFileItem& item, int info, std::string* fallback) {
      return m_manager.GetItemLabel(item, info, fallback);
    };
    table.getItemImage = [this](const CFileItem& item, int info, std::string* fallback) {
      return m_manager.GetItemImage(item, info, fallback);
    };
    table.translateSingleString = [this](const std::string& text, bool& dependent) {
      return m_manager.TranslateSingleString(text, dependent);
    };
    table.translateSkinVariableString = [this](const std::string& name, int context) {
      return m_manager.TranslateSkinVariableString(name, context);
    };
    return table;
  }

  // Conditions keep their value until the cache is reset, so the reset comes first; without it a
  // field changed since the last call would go unnoticed. The expression is evaluated in context
  // 0, with the item for ListItem infos or null when the test has none.
  bool Evaluate(const std::string& expression, const CGUIListItem* item = nullptr)
  {
    m_manager.ResetCache();
    return m_manager.EvaluateBool(expression, 0, item);
  }

  // Goes the full way from name to id to text, after dropping cached values for the same reason as
  // Evaluate. TranslateString accepts a bare name as well as the $INFO[...] form.
  std::string Label(const std::string& name)
  {
    m_manager.ResetCache();
    return m_manager.GetLabel(m_manager.TranslateString(name));
  }

  // The manager's clock in milliseconds. It stands still until a test adds to it, so time limits
  // can be hit exactly and without waiting.
  unsigned int m_now = 5000;
  CGUIInfoManager m_manager;
  Windows m_windows;
  testsupport::CScopedServices<GUIInfoWindowServices> m_windowTable;
  testsupport::CScopedServices<GUIInfoManagerServices> m_infoTable;
};

// ---- conditions ----

TEST_F(GUIInfoManagerTest, OperatorsBindNotThenAndThenOr)
{
  // Several rows give another result if the binding is wrong. "true | false + false" is true
  // because the "and" is taken first; read from left to right it would be (true | false) + false,
  // which is false. "!false + false" is false because the "not" covers one operand; over the whole
  // it would be true.
  const struct
  {
    const char* expression;
    bool value;
  } cases[] = {
      {"true", true},
      {"false", false},
      {"TRUE", true},
      {"  true  ", true},
      {"!true", false},
      {"!!true", true},
      {"true + false", false},
      {"true | false", true},
      {"!true | true", true},
      {"!false + false", false},
      {"false + true | true", true},
      {"true | false + false", true},
      {"[true | false] + false", false},
      {"![true | false]", false},
      {"!control.hasfocus(7) + control.isvisible(7)", false},
      {"control.hasfocus(7)|[control.isenabled(13)+true]", true},
  };
  // Matters for the last two rows. With control 7 focused, "!control.hasfocus(7)" is false and
  // pulls its "and" down. In the last row the bracket is false, since control 13 is disabled, and
  // the focus alone makes the result true.
  m_windows.focusedControl = 7;
  for (const auto& test : cases)
    EXPECT_EQ(test.value, Evaluate(test.expression)) << test.expression;
}

TEST_F(GUIInfoManagerTest, MalformedExpressionsLogOneErrorAndAreFalse)
{
  testsupport::CLogCapture log;
  // The brackets are balanced, so depth is the one reason to refuse this text. Since 40 levels are
  // accepted further down, the limit lies between the two.
  const std::string tooDeep = std::string(70, '[') + "true" + std::string(70, ']');
  // One "not" more than the bound. If MaxDepth is even, the number of nots is odd and the text
  // would come out true when parsed, so a false result then also shows that it was refused.
  const std::string manyNots = std::string(INFO::InfoExpression::MaxDepth + 1, '!') + "false";
  for (const std::string& expression :
       {std::string("[true"), std::string("true]"), std::string("true +"), std::string("!"),
        std::string("true ++ true"), std::string("control.hasfocus(7"), std::string("[]"), tooDeep,
        manyNots})
  {
    // Empties the capture, so that the count of one below belongs to this expression and not to
    // the ones before it.
    log.TakeText();
    EXPECT_FALSE(Evaluate(expression)) << expression;
    EXPECT_EQ(1u, log.Count("Error parsing boolean expression")) << expression;
  }
  // Deep but within the bound, and a chain far longer than any bound.
  EXPECT_TRUE(Evaluate(std::string(40, '[') + "true" + std::string(40, ']')));
  // Builds 50001 operands on one level, about 250,000 characters. A flat chain must not count as
  // nesting, and handling it must not use stack for each operand.
  std::string chain = "true";
  for (int i = 0; i < 50000; ++i)
    chain += "+true";
  EXPECT_TRUE(Evaluate(chain));
}

TEST_F(GUIInfoManagerTest, RegisterSharesOneConditionPerExpressionAndWindow)
{
  // Blank text names no condition, and the answer is a null pointer, so callers have to check
  // before using the result.
  EXPECT_EQ(nullptr, m_manager.Register("   "));
  // The blanks at both ends are cut before the text is stored and compared, which is why the next
  // registration without them returns the same object.
  const INFO::InfoPtr first = m_manager.Register(" control.hasfocus(7) ", WindowHome);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("control.hasfocus(7)", first->GetExpression());
  EXPECT_EQ(first, m_manager.Register("control.hasfocus(7)", WindowHome));
  // The window is part of a condition's identity: the same control number can mean different
  // controls in two windows, so their cached values must not be shared.
  EXPECT_NE(first, m_manager.Register("control.hasfocus(7)", WindowSettings));

  // A focus change shows after the cache is reset, as the frame does.
  EXPECT_FALSE(first->Get());
  // The condition has already been evaluated as false, and it keeps that answer although the focus
  // has moved. The reset is what makes NeedsUpdate true and lets the next Get ask the window table
  // again.
  m_windows.focusedControl = 7;
  EXPECT_FALSE(first->Get());
  m_manager.ResetCache();
  EXPECT_TRUE(first->NeedsUpdate());
  EXPECT_TRUE(first->Get());

  // The map holds the values a caller saw last. While control 7 has the focus, the stored true
  // matches and nothing has changed; with the focus on 8 the condition turns false, differs from
  // the stored value and is reported.
  const std::map<INFO::InfoPtr, bool> stored{{first, true}};
  EXPECT_FALSE(m_manager.ConditionsChangedValues(stored));
  m_windows.focusedControl = 8;
  m_manager.ResetCache();
  EXPECT_TRUE(m_manager.ConditionsChangedValues(stored));
}

TEST_F(GUIInfoManagerTest, ControlInfoBoolFollowsFocusWithinOneFrame)
{
  CGUIInfoBool visible;
  visible.Parse("Control.HasFocus(7)", WindowHome);
  EXPECT_FALSE(visible);
  m_windows.focusedControl = 7;
  m_manager.ResetCache();
  // The order is that of a frame: drop the cached values, update the object, then read it.
  // Updating before the reset would fetch the old answer again.
  visible.Update();
  EXPECT_TRUE(visible);
}

TEST_F(GUIInfoManagerTest, NamesMatchInAnyCaseAndRefuseOversizedParameters)
{
  // Neither letter case nor blanks around a parameter make a different info, so both spellings
  // must lead to one id.
  EXPECT_EQ(m_manager.TranslateSingleString("control.hasfocus(7)"),
            m_manager.TranslateSingleString("CONTROL.HasFocus( 7 )"));
  EXPECT_EQ(SYSTEM_TIME, m_manager.TranslateSingleString("System.Time"));
  // The id 0 means that the name was refused. An unknown name, a control number that is no number
  // and an unknown window name end the same way, and none falls back to a default control or
  // window.
  EXPECT_EQ(0, m_manager.TranslateSingleString("System.NoSuchInfo"));
  EXPECT_EQ(0, m_manager.TranslateSingleString("control.hasfocus(seven)"));
  EXPECT_EQ(0, m_manager.TranslateSingleString("window.isactive(nosuchwindow)"));

  // One character above the limit is refused. Dropping the first character leaves exactly
  // MaxParameterLength, which is still accepted, so the limit is inclusive.
  const std::string key(CGUIInfoManager::MaxParameterLength + 1, 'k');
  EXPECT_EQ(0, m_manager.TranslateSingleString("window.property(" + key + ")"));
  EXPECT_NE(0, m_manager.TranslateSingleString("window.property(" + key.substr(1) + ")"));
  // Tests nest infos; the nesting is bounded.
  std::string nested = "listitem.label";
  // Wraps the text from the inside out, giving string.isempty(string.isempty(...)) around the
  // label, two levels deeper than MaxNesting.
  for (int i = 0; i < CGUIInfoManager::MaxNesting + 2; ++i)
    nested = "string.isempty(" + nested + ")";
  EXPECT_EQ(0, m_manager.TranslateSingleString(nested));
}

TEST_F(GUIInfoManagerTest, InfosWithParametersAreSharedAndBounded)
{
  // Takes the first place in the table of infos with parameters. KEY0 has to find the same entry,
  // or the count in the loop below would be off by one.
  const int first = m_manager.TranslateSingleString("Window.Property(key0)");
  EXPECT_EQ(first, m_manager.TranslateSingleString("window.property(KEY0)"));
  // Starts at 1 because key0 already holds a place; after the loop the table has exactly
  // MaxMultiInfos entries. The names k1, k2 and so on do not collide with key0.
  for (std::size_t i = 1; i < CGUIInfoManager::MaxMultiInfos; ++i)
    ASSERT_NE(0, m_manager.TranslateSingleString("window.property(k" + std::to_string(i) + ")"));
  // Capturing starts once the table is full, so the log can be checked for the one refusal alone.
  testsupport::CLogCapture log;
  EXPECT_EQ(0, m_manager.TranslateSingleString("window.property(onemore)"));
  EXPECT_EQ(1u, log.Count("Too many infos with parameters"));
  // A full table refuses new infos but still finds those it holds, so names translated earlier
  // keep working.
  EXPECT_EQ(first, m_manager.TranslateSingleString("window.property(key0)"));
}

TEST_F(GUIInfoManagerTest, TranslateStringNamesOneInfoLabel)
{
  EXPECT_EQ(SYSTEM_TIME, m_manager.TranslateString("$INFO[System.Time]"));
  EXPECT_EQ(SYSTEM_DATE, m_manager.TranslateString("system.date"));
  EXPECT_EQ(PLAYER_PROGRESS, m_manager.TranslateString("player.progress"));
  EXPECT_EQ(PLAYER_VOLUME, m_manager.TranslateString("Player.Volume"));
  EXPECT_EQ(0, m_manager.TranslateString(""));
  EXPECT_EQ(0, m_manager.TranslateString("plain words"));

  // An output of the call, written each time and not merely raised: it goes true, false, true
  // below. Container(50).ListItem(1) names its row itself and so does not depend on the item being
  // drawn, while String.IsEmpty takes over the dependence of the info inside it.
  bool dependent = false;
  EXPECT_EQ(LISTITEM_LABEL, m_manager.TranslateSingleString("ListItem.Label", dependent));
  EXPECT_TRUE(dependent);
  EXPECT_NE(0, m_manager.TranslateSingleString("Container(50).ListItem(1).Label", dependent));
  EXPECT_FALSE(dependent);
  EXPECT_NE(0, m_manager.TranslateSingleString("String.IsEmpty(ListItem.Label2)", dependent));
  EXPECT_TRUE(dependent);
}

// ---- windows and controls ----

TEST_F(GUIInfoManagerTest, WindowConditionsByNameOrId)
{
  // Home stays open beneath the focused settings window. It is therefore active without being the
  // topmost one, and the two conditions must give different answers.
  m_windows.open = {WindowHome, WindowSettings};
  m_windows.focused = WindowSettings;
  EXPECT_TRUE(Evaluate("Window.IsActive(home)"));
  EXPECT_TRUE(Evaluate("window.isactive(10000)"));
  EXPECT_TRUE(Evaluate("window.isactive(0)")); // below 10000: counted from 10000
  EXPECT_FALSE(Evaluate("window.isactive(videos)"));
  EXPECT_TRUE(Evaluate("window.isvisible(settings)"));
  EXPECT_TRUE(Evaluate("window.istopmost(settings)"));
  EXPECT_FALSE(Evaluate("window.istopmost(home)"));

  // Before a window is stored the answer is false. Next and previous are kept apart, so storing
  // one does not disturb the other.
  EXPECT_FALSE(Evaluate("window.next(settings)"));
  m_manager.StoreNextWindowId(WindowSettings);
  m_manager.StorePreviousWindowId(WindowHome);
  EXPECT_TRUE(Evaluate("window.next(settings)"));
  EXPECT_TRUE(Evaluate("window.previous(home)"));
  // WindowInvalid serves to clear the stored window once the change is over.
  m_manager.StoreNextWindowId(WindowInvalid);
  EXPECT_FALSE(Evaluate("window.next(settings)"));
}

TEST_F(GUIInfoManagerTest, WindowPropertiesOfTheContextOrAnotherWindow)
{
  // Both windows use the same key with different texts, so a lookup in the wrong window shows up
  // as the wrong word.
  m_windows.properties[{WindowHome, "heading"}] = "Welcome";
  m_windows.properties[{WindowSettings, "heading"}] = "Setup";
  m_windows.focused = WindowSettings;
  // No window is named, so the property comes from the focused window, here settings.
  EXPECT_EQ("Setup", Label("Window.Property(Heading)"));
  EXPECT_EQ("Welcome", Label("Window(Home).Property(heading)"));
  EXPECT_EQ("Welcome", Label("Window(10000).Property(heading)"));
  EXPECT_EQ("", Label("Window(10000).Property(nothing)"));
  // String.IsEqual ignores case: the property holds "Welcome" and the expression says "welcome".
  EXPECT_TRUE(Evaluate("String.IsEqual(Window(home).Property(heading),welcome)"));
}

TEST_F(GUIInfoManagerTest, ControlLabelsAndSystemWindowLabels)
{
  m_windows.labels[9] = "Play";
  m_windows.focusedControl = 9;
  m_windows.focused = WindowSettings;
  m_windows.hidden = {4};
  EXPECT_EQ("Play", Label("Control.GetLabel(9)"));
  EXPECT_EQ("Play", Label("System.CurrentControl"));
  // The fixture stores this word nowhere; the manager derives it from the id of the focused
  // window.
  EXPECT_EQ("settings", Label("System.CurrentWindow"));
  EXPECT_FALSE(Evaluate("control.isvisible(4)"));
  EXPECT_FALSE(Evaluate("control.isenabled(13)"));
  EXPECT_FALSE(Evaluate("system.hasmodaldialog"));
  m_windows.modal = true;
  EXPECT_TRUE(Evaluate("system.hasmodaldialog"));
}

// ---- containers ----

TEST_F(GUIInfoManagerTest, ContainerMovingTableUntilTheCacheIsReset)
{
  // The condition "container.onprevious" carries no number and has to reach container 50 through
  // the focused container.
  m_windows.focusedContainer = 50;
  const INFO::InfoPtr next = m_manager.Register("Container(50).OnNext");
  const INFO::InfoPtr scrollNext = m_manager.Register("container(50).onscrollnext");
  const INFO::InfoPtr previous = m_manager.Register("container.onprevious");
  const INFO::InfoPtr scrollPrevious = m_manager.Register("container(50).onscrollprevious");

  const struct
  {
    // The sign gives the direction and the size tells a step from a scroll: 1 means next only, 2
    // means next and scrolling, and -1 and -2 mirror this for previous.
    int value;
    bool next, scrollNext, previous, scrollPrevious;
  } cases[] = {
      {1, true, false, false, false},
      {2, true, true, false, false},
      {-1, false, false, true, false},
      {-2, false, false, true, true},
  };
  for (const auto& test : cases)
  {
    // The reset has to come before SetContainerMoving, because it forgets the recorded movement
    // along with the cached values. In the other order each row would read as standing still.
    m_manager.ResetCache();
    m_manager.SetContainerMoving(50, test.value);
    EXPECT_EQ(test.next, next->Get()) << test.value;
    EXPECT_EQ(test.scrollNext, scrollNext->Get()) << test.value;
    EXPECT_EQ(test.previous, previous->Get()) << test.value;
    EXPECT_EQ(test.scrollPrevious, scrollPrevious->Get()) << test.value;
  }
  // The last row left a movement of -2, for which "previous" was true. That it is false now shows
  // that the movement lasts until the next reset.
  m_manager.ResetCache();
  EXPECT_FALSE(next->Get() || previous->Get());
}

TEST_F(GUIInfoManagerTest, ContainerInfosAskTheContainer)
{
  m_windows.containerLabels[CONTAINER_NUM_ITEMS] = "12";
  m_windows.containerLabels[CONTAINER_CURRENT_PAGE] = "2";
  EXPECT_EQ("12", Label("Container(50).NumItems"));
  // Without a number the request arrives as container 0, since no container has the focus here,
  // and the table answers it from the same texts as container 50.
  EXPECT_EQ("2", Label("Container.CurrentPage"));
  int value = 0;
  // The container supplies text only, so GetInt has to convert "12" to a number and report success
  // separately from the value.
  EXPECT_TRUE(m_manager.GetInt(value, m_manager.TranslateString("container(50).numitems")));
  EXPECT_EQ(12, value);
  EXPECT_TRUE(Evaluate("Container(50).HasNext"));
  EXPECT_FALSE(Evaluate("Container(51).HasNext"));
  EXPECT_TRUE(Evaluate("Integer.IsGreater(Container(50).NumItems,11)"));
  // Compared as numbers, 12 is not less than 2. Compared as text, "12" would sort before "2" and
  // the condition would be true.
  EXPECT_FALSE(Evaluate("Integer.IsLess(Container(50).NumItems,Container.CurrentPage)"));

  // The fixed ids of the container table.
  const struct
  {
    // The ids are written as numbers rather than as enumerators, so a shift in the enumeration
    // fails here even if names and enumerators still agree.
    const char* name;
    int id;
  } ids[] = {{"hasparent", 341},   {"isupdating", 350},  {"scrolling", 355}, {"numitems", 359},
             {"currentitem", 364}, {"row", 367},         {"column", 368},    {"position", 369},
             {"hasnext", 371},     {"hasprevious", 372}, {"subitem", 373},   {"numpages", 374},
             {"currentpage", 375}};
  for (const auto& id : ids)
    EXPECT_EQ(id.id, m_manager.TranslateSingleString(std::string("container.") + id.name))
        << id.name;
}

TEST_F(GUIInfoManagerTest, ListItemPrefixesPassTheirFlagsAndOffsets)
{
  auto item = std::make_shared<CFileItem>();
  item->SetLabel("Row");
  m_windows.containerItem = item;
  const struct
  {
    // Each prefix sets its own flag, and NoWrap sets none. A container number makes a difference
    // even without an offset: Container(50).ListItem passes 0x2000000, the bare ListItem passes 0.
    const char* name;
    int container, offset;
    unsigned int flags;
  } cases[] = {
      {"ListItem(1).Label", 0, 1, 0x2000000},
      {"ListItemPosition(2).Label", 0, 2, 0x4000000},
      {"ListItemAbsolute(3).Label", 0, 3, 0x8000000},
      {"ListItemNoWrap(-1).Label", 0, -1, 0},
      {"Container(50).ListItem.Label", 50, 0, 0x2000000},
      {"Container(50).ListItemPosition(4).Label", 50, 4, 0x4000000},
      {"ListItem.Label", 0, 0, 0}, // no item given: the focused container's
  };
  for (const auto& test : cases)
  {
    // Requests pile up over the rows, so the list is emptied first. The size is asserted before
    // the first entry is read, which also rules out a label that asks for its item twice.
    m_windows.itemRequests.clear();
    EXPECT_EQ("Row", Label(test.name)) << test.name;
    ASSERT_EQ(1u, m_windows.itemRequests.size()) << test.name;
    EXPECT_EQ(std::make_tuple(test.container, test.offset, test.flags), m_windows.itemRequests[0])
        << test.name;
  }
}

// ---- list items ----

TEST_F(GUIInfoManagerTest, ListItemInfosReadTheItem)
{
  CFileItem item("/media/films/Heat.mkv", false);
  item.SetLabel("Heat");
  item.SetLabel2("1995");
  item.SetIconImage("DefaultVideo.png");
  item.SetArt("thumb", "/thumbs/heat.jpg");
  item.SetArt("fanart", "/fanart/heat.jpg");
  // Stored as "Rating" and asked for as "rating" below: property names are found in any case, as
  // are art names such as Art(FanArt).
  item.SetProperty("Rating", "8.3");
  item.Select(true);

  const struct
  {
    // The image column is filled for icon, thumb and art alone. For the other infos in the table
    // GetItemImage must give "", so a path or title never ends up as a picture name.
    const char* name;
    const char* label;
    const char* image;
  } cases[] = {
      {"ListItem.Label", "Heat", ""},
      {"ListItem.Label2", "1995", ""},
      {"ListItem.Icon", "DefaultVideo.png", "DefaultVideo.png"},
      {"ListItem.Thumb", "/thumbs/heat.jpg", "/thumbs/heat.jpg"},
      {"ListItem.Art(FanArt)", "/fanart/heat.jpg", "/fanart/heat.jpg"},
      {"ListItem.Path", "/media/films/", ""},
      {"ListItem.FileName", "Heat.mkv", ""},
      {"ListItem.FileNameAndPath", "/media/films/Heat.mkv", ""},
      {"ListItem.Property(rating)", "8.3", ""},
      {"ListItem.Property(missing)", "", ""},
  };
  for (const auto& test : cases)
  {
    const int id = m_manager.TranslateSingleString(test.name);
    ASSERT_NE(0, id) << test.name;
    EXPECT_EQ(test.label, m_manager.GetItemLabel(item, id)) << test.name;
    EXPECT_EQ(test.image, m_manager.GetItemImage(item, id)) << test.name;
  }

  // One dependent operand is enough to make the whole expression depend on the item, so it has to
  // be given an item at the call.
  const INFO::InfoPtr selected = m_manager.Register("ListItem.IsSelected + !ListItem.IsFolder");
  EXPECT_TRUE(selected->ListItemDependent());
  EXPECT_TRUE(selected->Get(&item));
  // There is no cache reset between the two calls. An answer that belongs to an item must be
  // worked out anew each time, or one row of a list would show the state of another.
  item.Select(false);
  EXPECT_FALSE(selected->Get(&item));

  const struct
  {
    // The string tests ignore case, as with "heat." against "Heat.mkv". The integer tests read the
    // label as a number, here "1995", and a label such as "Heat" makes the comparison false.
    const char* expression;
    bool value;
  } tests[] = {
      {"String.IsEmpty(ListItem.Label2)", false},
      {"String.IsEmpty(ListItem.Property(missing))", true},
      {"String.IsEqual(ListItem.Label,HEAT)", true},
      {"String.StartsWith(ListItem.FileName,heat.)", true},
      {"String.EndsWith(ListItem.FileName,.mkv)", true},
      {"String.Contains(ListItem.Path,films)", true},
      {"String.Contains(ListItem.Path,music)", false},
      {"Integer.IsEqual(ListItem.Label2,1995)", true},
      {"Integer.IsGreaterOrEqual(ListItem.Label2,1996)", false},
      {"Integer.IsLessOrEqual(ListItem.Label2,1995)", true},
      {"Integer.IsGreater(ListItem.Label,1)", false}, // not a number
  };
  for (const auto& test : tests)
    EXPECT_EQ(test.value, Evaluate(test.expression, &item)) << test.expression;
}

// A film, a song, an album and an artist of the libraries answer what
// their tags hold; a value the tag lacks is empty.
TEST_F(GUIInfoManagerTest, ListItemInfosReadTheItemsTag)
{
  WireVideo();
  WireMusic();
  CAdvancedSettings::GetInstance().Initialize();
  LocalizedStringServices strings;
  // One string is known, the pattern for a length in minutes; other ids give an empty text. The
  // film's duration label is formatted with it.
  strings.getLocalizedString = [](uint32_t id) {
    return id == 14044 ? std::string("%i min") : std::string();
  };
  testsupport::CScopedServices<LocalizedStringServices> stringScope(strings);
  CFileItem film("/media/films/Heat.mkv", false);
  CVideoInfoTag& movie = *film.GetVideoInfoTag();
  movie.m_iYear = 1995;
  movie.SetGenre({"Crime", "Drama"});
  movie.SetDirector({"Michael Mann"});
  // These are 10220 seconds, or 170 and a third minutes. The label says 171, so a begun minute
  // counts as a whole one; rounding to the nearest would give 170.
  movie.m_duration = 170 * 60 + 20;
  // 8.25 is exact in binary and lies halfway between two tenths. The label shows 8.2, so the tie
  // goes to the even digit as in printf, not upwards to 8.3.
  movie.m_fRating = 8.25f;
  for (const char* name : {"Al Pacino", "Robert De Niro"})
  {
    CastEntry member;
    member.name = name;
    movie.EditCastEntries().push_back(member);
  }
  // Has a tag but neither year, length, rating nor cast. Their labels must be empty and not "0" or
  // "0 min".
  CFileItem bare("/media/films/Bare.mkv", false);
  bare.GetVideoInfoTag()->m_strTitle = "Bare";

  CFileItem song("/music/a/02.flac", false);
  MUSIC_INFO::CMusicInfoTag& track = *song.GetMusicInfoTag();
  // The label has at least two digits, so track 2 shows as "02".
  track.SetTrackNumber(2);
  // Comes to 187 seconds. A song shows minutes and seconds, "03:07", while the film above shows
  // whole minutes.
  track.SetDuration(3 * 60 + 7);
  track.SetArtist("Ann Example");
  track.SetYear(2001);
  track.SetGenre("Jazz");
  CFileItem album("musicdb://albums/1/", true);
  // Only the album artist is set, and ListItem.Artist must fall back to it for an album.
  album.GetMusicInfoTag()->SetAlbumArtist("Ann Example");
  album.GetMusicInfoTag()->SetDatabaseId(1, "album");
  CFileItem artist("musicdb://artists/1/", true);
  artist.GetMusicInfoTag()->SetArtist("Ann Example");
  // The kind "artist" changes the answer: ListItem.Artist stays empty for such an item, although
  // its tag holds a name.
  artist.GetMusicInfoTag()->SetDatabaseId(1, "artist");

  const struct
  {
    const CFileItem* item;
    const char* name;
    const char* label;
  } cases[] = {
      {&film, "ListItem.Year", "1995"},
      {&film, "ListItem.Genre", "Crime / Drama"},
      {&film, "ListItem.Director", "Michael Mann"},
      {&film, "ListItem.Duration", "171 min"},
      {&film, "ListItem.Rating", "8.2"},
      {&film, "ListItem.Cast", "Al Pacino, Robert De Niro"},
      {&film, "ListItem.TrackNumber", ""},
      {&bare, "ListItem.Year", ""},
      {&bare, "ListItem.Duration", ""},
      {&bare, "ListItem.Rating", ""},
      {&bare, "ListItem.Cast", ""},
      {&song, "ListItem.TrackNumber", "02"},
      {&song, "ListItem.Duration", "03:07"},
      {&song, "ListItem.Artist", "Ann Example"},
      {&song, "ListItem.Year", "2001"},
      {&song, "ListItem.Genre", "Jazz"},
      {&album, "ListItem.Artist", "Ann Example"},
      {&album, "ListItem.Year", ""},
      {&artist, "ListItem.Artist", ""},
  };
  for (const auto& test : cases)
  {
    const int id = m_manager.TranslateSingleString(test.name);
    ASSERT_NE(0, id) << test.name;
    EXPECT_EQ(test.label, m_manager.GetItemLabel(*test.item, id))
        << test.name << " of " << test.item->GetPath();
  }
}

TEST_F(GUIInfoManagerTest, ItemLabelsOfALayoutMixItemAndGlobalInfos)
{
  CFileItem item("/music/song.flac", false);
  item.SetLabel("Song");
  // The two parts take different routes: ListItem.Label is read from the item given to
  // GetItemLabel, Control.GetLabel from the window table. The control's text is set after the
  // label was built, so it has to be fetched at the call and not while parsing.
  const CInfoLabelText label("$INFO[ListItem.Label] - $INFO[Control.GetLabel(9)]");
  m_windows.labels[9] = "Now";
  EXPECT_EQ("Song - Now", label.GetItemLabel(&item));
}

// ---- skin variables ----

TEST_F(GUIInfoManagerTest, SkinVariablesTakeTheFirstValueWhoseConditionHolds)
{
  // The value without a condition stands first on purpose of the check: it is used when no
  // condition holds, wherever it is listed. If plain document order decided, "Seven" and "Eight"
  // could never be reached.
  CVRINTinyXML document;
  ASSERT_TRUE(document.Parse(R"xml(<includes>
    <variable name="Heading">
      <value>Default $INFO[Control.GetLabel(9)]</value>
      <value condition="Control.HasFocus(7)">Seven</value>
      <value condition="Control.HasFocus(8)">Eight</value>
    </variable>
    <variable name="Empty"><value condition="false">never</value></variable>
    <variable><value>nameless</value></variable>
  </includes>)xml"));
  const TiXmlElement* heading = document.RootElement()->FirstChildElement("variable");
  const TiXmlElement* empty = heading->NextSiblingElement("variable");
  // A variable without a name cannot be looked up, so no object is made for it. Registering a null
  // result gives 0 and takes up no id, as the first id below shows.
  EXPECT_EQ(nullptr,
            INFO::CSkinVariableString::CreateFromXML(*empty->NextSiblingElement("variable"), 0));

  EXPECT_EQ(0, m_manager.RegisterSkinVariableString(nullptr));
  const int id = m_manager.RegisterSkinVariableString(
      INFO::CSkinVariableString::CreateFromXML(*heading, WindowHome));
  const int second = m_manager.RegisterSkinVariableString(
      INFO::CSkinVariableString::CreateFromXML(*empty, 0));
  EXPECT_EQ(36201, id);
  EXPECT_EQ(36202, second);
  // The name is found in any case, but the window must match the one given at creation: "heading"
  // belongs to home and is unknown to settings.
  EXPECT_EQ(id, m_manager.TranslateSkinVariableString("HEADING", WindowHome));
  EXPECT_EQ(0, m_manager.TranslateSkinVariableString("heading", WindowSettings));
  EXPECT_EQ(second, m_manager.TranslateSkinVariableString("empty", 0));

  // The default value holds an $INFO part that is filled in when the label is asked for, so a text
  // set after registration still appears.
  m_windows.labels[9] = "text";
  EXPECT_EQ("Default text", m_manager.GetLabel(id, WindowHome));
  m_windows.focusedControl = 8;
  m_manager.ResetCache();
  EXPECT_EQ("Eight", m_manager.GetLabel(id, WindowHome));
  m_windows.focusedControl = 7;
  m_manager.ResetCache();
  EXPECT_EQ("Seven", m_manager.GetLabel(id, WindowHome));
  // The variable's single value has a condition that is false and there is no default, which
  // leaves an empty text.
  EXPECT_EQ("", m_manager.GetLabel(second));

  // Labels name them by "$VAR[...]".
  const CInfoLabelText label("[$VAR[heading]]", "", WindowHome);
  EXPECT_EQ("[Seven]", label.GetLabel(WindowHome));

  // A skin unload forgets them; the next skin counts from 36201 again.
  m_manager.Clear();
  // The name is gone, and a holder of the old id gets an empty text instead of a value from the
  // previous skin.
  EXPECT_EQ(0, m_manager.TranslateSkinVariableString("heading", WindowHome));
  EXPECT_EQ("", m_manager.GetLabel(id, WindowHome));
  EXPECT_EQ(36201, m_manager.RegisterSkinVariableString(
                       INFO::CSkinVariableString::CreateFromXML(*empty, 0)));
}

// ---- skin settings ----

class SkinStore : public ISkinSettingsStore
{
public:
  std::string ID() const override { return "skin.test"; }
  int TranslateString(const std::string& name) override { return Number(name); }
  int TranslateBool(const std::string& name) override { return Number(name); }
  // at() throws for a number that Number has not given out, so reading a setting that was never
  // translated fails loudly instead of adding an entry.
  std::string GetString(int setting) const override { return strings.at(setting); }
  bool GetBool(int setting) const override { return bools.at(setting); }
  void SetString(int setting, const std::string& value) override { strings[setting] = value; }
  void SetBool(int setting, bool value) override { bools[setting] = value; }
  void SaveSettings() override {}

  // Gives a name its number on first mention and the same one ever after. The size is read before
  // the insertion, so numbers run 0, 1, 2. The emplace calls leave existing entries alone, so
  // asking again does not wipe a stored value, and each number has both a string and a bool to
  // read.
  int Number(const std::string& name)
  {
    auto [found, added] = names.emplace(name, static_cast<int>(names.size()));
    strings.emplace(found->second, "");
    bools.emplace(found->second, false);
    return found->second;
  }

  std::map<std::string, int> names;
  std::map<int, std::string> strings;
  std::map<int, bool> bools;
};

TEST_F(GUIInfoManagerTest, SkinSettingsByNumber)
{
  auto store = std::make_shared<SkinStore>();
  // The getter keeps its own share of the store, so the skin lives as long as the getter is
  // installed.
  CSkinSettings::GetInstance().SetCurrentSkinGetter([store] { return store; });
  const INFO::InfoPtr setting = m_manager.Register("Skin.HasSetting(ShowClock)");
  const INFO::InfoPtr hasString = m_manager.Register("Skin.String(Backdrop)");
  // With a second parameter the condition compares instead of testing for any text, and ignores
  // case: "Blue" matches the stored "blue".
  const INFO::InfoPtr equals = m_manager.Register("Skin.String(Backdrop,Blue)");
  const int label = m_manager.TranslateString("Skin.String(Backdrop)");
  EXPECT_FALSE(setting->Get() || hasString->Get() || equals->Get());

  // The map compares names exactly. Number finds the entry made during registration because the
  // manager passes setting names on with their case kept.
  store->SetBool(store->Number("ShowClock"), true);
  store->SetString(store->Number("Backdrop"), "blue");
  m_manager.ResetCache();
  EXPECT_TRUE(setting->Get());
  EXPECT_TRUE(hasString->Get());
  EXPECT_TRUE(equals->Get());
  EXPECT_EQ("blue", m_manager.GetLabel(label));
  // CSkinSettings is a singleton and outlives the test, so the getter has to be taken out again or
  // later tests would see this skin. Without a skin the setting reads as false.
  CSkinSettings::GetInstance().SetCurrentSkinGetter(nullptr);
  m_manager.ResetCache();
  EXPECT_FALSE(setting->Get());
}

// ---- system ----

TEST_F(GUIInfoManagerTest, TimeAndDateInTheRegionsFormats)
{
  testsupport::CScopedServices<DateTimeServices> region;
  region.Update([](DateTimeServices& formats) {
    // The format includes seconds, yet System.Time is expected to show hours and minutes only.
    formats.getTimeFormat = [] { return std::string("HH:mm:ss"); };
    formats.getDateFormat = [](bool) { return std::string("DD/MM/YYYY"); };
  });
  // The expected text is made before the label is asked for, so the minute may turn in between.
  // One more try settles that, and a second mismatch is a real failure.
  for (int attempt = 0; attempt < 2; ++attempt)
  {
    const std::time_t now = std::time(nullptr);
    char expected[32];
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(expected, sizeof(expected), "%H:%M", &local);
    char date[32];
    std::strftime(date, sizeof(date), "%d/%m/%Y", &local);
    const std::string time = Label("System.Time");
    if (time != expected && attempt == 0)
      continue; // the minute turned meanwhile
    EXPECT_EQ(expected, time);
    EXPECT_EQ(date, Label("System.Date"));
    break;
  }
  // A format is text for the date code, never for printf.
  const std::string shown = Label("System.Time(%s%n)");
  EXPECT_EQ(std::string::npos, shown.find("(null)"));
}

// The clock's text is made once a minute; a new format shows at once, and
// an idle main loop is asked back for the minute's turn.
TEST_F(GUIInfoManagerTest, ClockLabelsKeepTheirTextForTheMinuteOnly)
{
  std::string format = "HH:mm";
  testsupport::CScopedServices<DateTimeServices> region;
  // The format is captured by reference, so assigning to the local string changes the region's
  // format without another update of the table.
  region.Update([&format](DateTimeServices& formats) {
    formats.getTimeFormat = [&format] { return format; };
    formats.getDateFormat = [](bool) { return std::string("DD/MM/YYYY"); };
  });
  for (int attempt = 0; attempt < 2; ++attempt)
  {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char colon[16];
    char dot[16];
    std::strftime(colon, sizeof(colon), "%H:%M", &local);
    std::strftime(dot, sizeof(dot), "%H.%M", &local);
    format = "HH:mm";
    // Clears a deadline left over from earlier, so that the one read after the label belongs to
    // this label.
    VrinThreads::CMainLoopWake::TakeDeadline(0);
    const unsigned int asked = VrinThreads::SystemClockMillis();
    const std::string first = Label("System.Time");
    // The hour passed in lies far beyond the bounds checked below, so a due time within the minute
    // has to come from the request made by the clock label.
    const unsigned int due = VrinThreads::CMainLoopWake::TakeDeadline(asked + 3600000);
    format = "HH.mm";
    const std::string second = Label("System.Time");
    if ((first != colon || second != dot) && attempt == 0)
      continue; // the minute turned meanwhile
    EXPECT_EQ(colon, first);
    EXPECT_EQ(dot, second);
    // Due when the minute turns: after now, within the minute's rest.
    const unsigned int toNextMinute = (60 - static_cast<unsigned int>(local.tm_sec)) * 1000;
    EXPECT_GT(due - asked, 0u);
    EXPECT_LE(due - asked, toNextMinute + 100) << "at second " << local.tm_sec;
    EXPECT_GE(due - asked + 1000, toNextMinute) << "at second " << local.tm_sec;
    break;
  }
}

TEST_F(GUIInfoManagerTest, FrameRateIsMeasuredOverAtLeastASecond)
{
  // Starts the measurement and must not count as a frame: 50 frames in 1000 ms give 50, while
  // counting this call as well would give 51.
  m_manager.UpdateFPS();
  for (int frame = 0; frame < 30; ++frame)
  {
    m_now += 20;
    m_manager.UpdateFPS();
  }
  EXPECT_EQ(0.0f, m_manager.GetFPS()); // 600 ms so far
  // Brings the total to 1200 ms. The measurement closes once a second has passed, and the 200 ms
  // left over are too short to replace the result.
  for (int frame = 0; frame < 30; ++frame)
  {
    m_now += 20;
    m_manager.UpdateFPS();
  }
  EXPECT_FLOAT_EQ(50.0f, m_manager.GetFPS());
  EXPECT_EQ("50.00", Label("System.FPS"));
}

TEST_F(GUIInfoManagerTest, InfoFlagsAndSeekDisplay)
{
  EXPECT_FALSE(Evaluate("player.showinfo | player.showcodec"));
  m_manager.ToggleShowInfo();
  EXPECT_TRUE(Evaluate("player.showinfo"));
  m_manager.ToggleShowCodec();
  EXPECT_TRUE(Evaluate("player.showcodec"));
  // The two flags are separate, and a second toggle takes the first one back.
  m_manager.ToggleShowInfo();
  EXPECT_FALSE(Evaluate("player.showinfo"));

  // The display lasts 2500 ms from the clock's 5000. At 7499 it is still on and at 7500 it is off,
  // so the end itself no longer belongs to it.
  m_manager.SetDisplayAfterSeek(2500, 0);
  m_now += 2499;
  EXPECT_TRUE(Evaluate("player.displayafterseek"));
  m_now += 1;
  EXPECT_FALSE(Evaluate("player.displayafterseek"));
}

// ---- groups of later subsystems ----

TEST_F(GUIInfoManagerTest, LaterGroupsAreEmptyAndLogEachNameOnce)
{
  testsupport::CLogCapture log;
  // Raises the level so that debug lines are captured as well. The level is shared by the whole
  // process, hence the return to normal at the end.
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  const struct
  {
    const char* name;
    int id;
  } names[] = {
      {"Player.Progress", 22},
      {"Player.Volume", 32},
      {"MusicPlayer.Cover", 210},
      {"VideoPlayer.Cover", 258},
      {"VideoPlayer.StereoscopicMode", 311},
      {"Library.HasContent(Music)", 720},
      {"Slideshow.FileName", 900},
      {"Slideshow.ReferenceService", 980},
      {"PVR.IsRecording", 1100},
      {"PVR.TimeshiftProgress", 1242},
      {"Weather.Conditions", WEATHER_CONDITIONS},
      {"Network.IsDHCP", NETWORK_IS_DHCP},
      {"Visualisation.Preset", VISUALISATION_PRESET},
      {"Addon.IsEnabled", ADDON_IS_ENABLED},
  };
  for (const auto& name : names)
  {
    // Each name is translated twice so that the log can show whether a message is repeated.
    EXPECT_EQ(name.id, m_manager.TranslateSingleString(name.name)) << name.name;
    EXPECT_EQ(name.id, m_manager.TranslateSingleString(name.name)) << name.name;
    EXPECT_EQ("", m_manager.GetLabel(name.id));
    EXPECT_EQ("", m_manager.GetImage(name.id));
    EXPECT_FALSE(m_manager.GetBool(name.id));
  }
  EXPECT_FALSE(Evaluate("videoplayer.isstereoscopic"));
  const std::string text = log.Text();
  // PVR.IsRecording must not be reported as waiting, whereas the library condition is reported
  // once in spite of two translations. None of the names may log an error.
  EXPECT_EQ(0u, testsupport::CountOf(text, "Info pvr.isrecording waits for its subsystem"));
  EXPECT_EQ(1u, testsupport::CountOf(text, "Info library.hascontent(music) waits"));
  EXPECT_EQ(0u, testsupport::CountOf(text, "ERROR"));
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);
}

// ---- the current item ----

class CurrentItemObserver : public Observer
{
public:
  // Keeps the messages in order of arrival as plain numbers, so a test can compare both how many
  // came and which.
  void Notify(const Observable&, const ObservableMessage message) override
  {
    messages.push_back(message);
  }
  std::vector<int> messages;
};

TEST_F(GUIInfoManagerTest, CurrentItemMessageTakesAndFreesItsItem)
{
  CurrentItemObserver observer;
  // The observer is a local and the manager belongs to the fixture, which lives longer. It must be
  // unregistered before the test body ends, or the manager would keep a pointer to a dead object.
  m_manager.RegisterObserver(&observer);
  EXPECT_EQ(0x10000000, m_manager.GetMessageMask());

  // Ownership passes to the manager with the message, so the test neither deletes the item nor
  // touches it afterwards; the path is read from the manager's current item.
  auto* item = new CFileItem("/music/a.flac", false);
  MIVO::MESSAGING::AppMessage message(AppMsgUpdateCurrentItem, 0, 0, item);
  m_manager.OnApplicationMessage(&message);
  EXPECT_EQ("/music/a.flac", m_manager.GetCurrentItem().GetPath());
  EXPECT_EQ(std::vector<int>{1}, observer.messages);

  // Asked for its music tag, an item without one becomes the current item.
  MIVO::MESSAGING::AppMessage tagOnly(AppMsgUpdateCurrentItem, 1, 0,
                                      new CFileItem("/music/b.flac", false));
  m_manager.OnApplicationMessage(&tagOnly);
  EXPECT_EQ("/music/b.flac", m_manager.GetCurrentItem().GetPath());
  // Each message notified the observer once, also the one that asked for a music tag the item
  // lacks.
  EXPECT_EQ((std::vector<int>{1, 1}), observer.messages);
  m_manager.UnregisterObserver(&observer);
}

} // namespace

namespace
{

TEST_F(GUIInfoManagerTest, ProgressAndVolumeAskThePlayer)
{
  // With no player table installed GetInt returns false, which tells "no value" from a progress of
  // 0.
  int value = -1;
  EXPECT_FALSE(m_manager.GetInt(value, m_manager.TranslateString("player.progress")))
      << "nothing plays";
  GUIInfoPlayerServices player;
  player.playerProgress = [](float& percent) {
    // Expected as 38 below: the percentage is rounded to the nearest whole number, where cutting
    // it off would give 37.
    percent = 37.6f;
    return true;
  };
  player.volume = [](float& percent) {
    percent = 80.0f;
    return true;
  };
  testsupport::CScopedServices<GUIInfoPlayerServices> scope(player);
  EXPECT_TRUE(m_manager.GetInt(value, m_manager.TranslateString("player.progress")));
  EXPECT_EQ(38, value);
  EXPECT_TRUE(m_manager.GetInt(value, m_manager.TranslateString("player.volume")));
  EXPECT_EQ(80, value);
}

TEST_F(GUIInfoManagerTest, ChangedStreamsAreReadOnceAPlayerAnswers)
{
  int reads = 0;
  bool playing = false;
  GUIInfoPlayerServices player;
  player.readAVInfo = [&] {
    ++reads;
    // Tells the manager whether a player answered. While it is false, the manager must keep the
    // change pending and ask again at the next update.
    return playing;
  };
  testsupport::CScopedServices<GUIInfoPlayerServices> scope(player);

  m_manager.UpdateAVInfo();
  EXPECT_EQ(reads, 0) << "nothing changed";

  // Raised from another thread; kept while no player answers.
  std::thread([] { CGUIInfoManager::SetAVInfoChanged(); }).join();
  m_manager.UpdateAVInfo();
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(CGUIInfoManager::IsAVInfoChanged());

  playing = true;
  // The first of these calls reads and clears the mark, the second finds nothing to do, so the
  // count goes from 1 to 2 and not to 3. The mark is static and shared by all managers; leaving it
  // cleared also keeps it out of later tests.
  m_manager.UpdateAVInfo();
  m_manager.UpdateAVInfo();
  EXPECT_EQ(reads, 2);
  EXPECT_FALSE(CGUIInfoManager::IsAVInfoChanged());
}

} // namespace

namespace
{

// Adds a player whose whole state is one struct that a test fills in. It plays by default, with
// the state at its initial values.
class PlayerInfoTest : public GUIInfoManagerTest
{
protected:
  PlayerInfoTest() : m_playerTable(Table()) {}

  GUIInfoPlayerServices Table()
  {
    GUIInfoPlayerServices table;
    table.playerState = [this](PlayerInfoState& state) {
      // The state is copied even when nothing plays, so the return value alone decides whether the
      // manager may use it.
      state = m_state;
      return m_playing;
    };
    return table;
  }

  // These two stand before the table because its lambda reads them; they are then built before it
  // and destroyed after it.
  bool m_playing = true;
  PlayerInfoState m_state;
  testsupport::CScopedServices<GUIInfoPlayerServices> m_playerTable;
};

TEST_F(PlayerInfoTest, NothingPlayingLeavesEveryPlayerInfoEmpty)
{
  m_playing = false;
  // Leftovers that the player still hands over together with a false answer. None of them may
  // reach a label.
  m_state.title = "Stale";
  m_state.timeMs = 5000;
  for (const char* name : {"Player.Title", "Player.Time", "Player.Duration", "VideoPlayer.Time",
                           "VideoPlayer.VideoCodec", "Player.Chapter", "MusicPlayer.Codec"})
    EXPECT_EQ("", Label(name)) << name;
  for (const char* name : {"Player.HasMedia", "Player.Playing", "Player.Paused", "Player.HasVideo"})
    EXPECT_FALSE(Evaluate(name)) << name;
  int value = 0;
  EXPECT_FALSE(m_manager.GetInt(value, m_manager.TranslateString("player.chapter")));
}

TEST_F(PlayerInfoTest, TimesFollowTheItemsLength)
{
  const struct
  {
    // In the first row 65,400 ms show as 01:05, and the 534,600 ms left show as 08:54, since parts
    // of a second are dropped from the difference itself. A length of an hour or more makes the
    // time show hours too, as 00:01:05. A length of 0 means unknown and leaves length and rest
    // empty. A time past the end leaves 00:00, never a negative rest.
    int64_t time;
    int64_t duration;
    const char* shown;
    const char* length;
    const char* remaining;
  } cases[] = {
      {65'400, 600'000, "01:05", "10:00", "08:54"},
      {65'400, 3'725'000, "00:01:05", "01:02:05", "01:00:59"},
      {4'000'000, 0, "01:06:40", "", ""},
      {700'000, 600'000, "11:40", "10:00", "00:00"},
  };
  for (const auto& c : cases)
  {
    m_state.timeMs = c.time;
    m_state.durationMs = c.duration;
    for (const char* group : {"Player", "VideoPlayer", "MusicPlayer"})
    {
      const std::string prefix = std::string(group) + ".";
      EXPECT_EQ(c.shown, Label(prefix + "Time")) << prefix << c.time;
      EXPECT_EQ(c.length, Label(prefix + "Duration")) << prefix << c.time;
      EXPECT_EQ(c.remaining, Label(prefix + "TimeRemaining")) << prefix << c.time;
    }
    EXPECT_EQ(c.duration > 0, Evaluate("player.hasduration"));
  }
}

TEST_F(PlayerInfoTest, PlayStatesFromPauseAndSpeed)
{
  const struct
  {
    // Pause wins over speed: paused at speed 4 counts neither as playing nor as forwarding.
    // Otherwise a speed above 1 is forwarding and a negative one rewinding, and both still count
    // as playing. The speed itself is reported unchanged during a pause.
    bool paused;
    int speed;
    bool playing, forwarding, rewinding;
  } cases[] = {
      {false, 1, true, false, false}, {true, 1, false, false, false}, {false, 4, true, true, false},
      {false, -2, true, false, true}, {true, 4, false, false, false},
  };
  for (const auto& c : cases)
  {
    m_state.paused = c.paused;
    m_state.speed = c.speed;
    EXPECT_TRUE(Evaluate("player.hasmedia"));
    EXPECT_EQ(c.playing, Evaluate("player.playing")) << c.speed;
    EXPECT_EQ(c.paused, Evaluate("player.paused")) << c.speed;
    EXPECT_EQ(c.forwarding, Evaluate("player.forwarding")) << c.speed;
    EXPECT_EQ(c.rewinding, Evaluate("player.rewinding")) << c.speed;
    int speed = 0;
    EXPECT_TRUE(m_manager.GetInt(speed, m_manager.TranslateString("player.speed")));
    EXPECT_EQ(c.speed, speed);
  }
  m_state.caching = true;
  m_state.seeking = true;
  EXPECT_TRUE(Evaluate("player.caching + player.seeking"));
}

TEST_F(PlayerInfoTest, StreamDetailsChaptersAndCache)
{
  m_state.hasAudio = true;
  m_state.hasVideo = true;
  m_state.videoCodec = "h264";
  // A film of 1920 x 800 is reported as "1080". The width decides here, as wide films lack the
  // full height and would land in a smaller class by their 800 lines.
  m_state.videoWidth = 1920;
  m_state.videoHeight = 800;
  m_state.videoAspect = 2.4f;
  m_state.audioCodec = "aac";
  m_state.audioChannels = 6;
  m_state.audioLanguage = "eng";
  // Shown in thousands: 192,000 gives "192", and the sample rate of 44,100 gives "44.1" with one
  // decimal.
  m_state.audioBitrate = 192'000;
  m_state.audioSampleRate = 44'100;
  m_state.subtitleLanguage = "fre";
  m_state.chapter = 3;
  m_state.chapterCount = 12;
  m_state.cacheLevel = 57;
  const std::map<std::string, std::string> expected = {
      {"VideoPlayer.VideoCodec", "h264"},
      {"VideoPlayer.VideoResolution", "1080"},
      {"VideoPlayer.VideoAspect", "2.40"},
      {"VideoPlayer.AudioCodec", "aac"},
      {"VideoPlayer.AudioChannels", "6"},
      {"VideoPlayer.AudioLanguage", "eng"},
      {"VideoPlayer.SubtitlesLanguage", "fre"},
      {"MusicPlayer.Codec", "aac"},
      {"MusicPlayer.Bitrate", "192"},
      {"MusicPlayer.SampleRate", "44.1"},
      {"Player.Chapter", "3"},
      {"Player.ChapterCount", "12"},
      {"Player.CacheLevel", "57"},
  };
  for (const auto& [name, text] : expected)
    EXPECT_EQ(text, Label(name)) << name;
  EXPECT_TRUE(Evaluate("player.hasaudio + player.hasvideo"));
  int value = 0;
  EXPECT_TRUE(m_manager.GetInt(value, m_manager.TranslateString("player.chaptercount")));
  EXPECT_EQ(12, value);
  EXPECT_TRUE(m_manager.GetInt(value, m_manager.TranslateString("player.cachelevel")));
  EXPECT_EQ(57, value);

  // Without chapters the label is empty rather than "0". The same holds for the resolution once
  // the width is 0, even though the height is still 800.
  m_state.chapterCount = 0;
  m_state.chapter = 0;
  m_state.videoWidth = 0;
  EXPECT_EQ("", Label("Player.Chapter"));
  EXPECT_EQ("", Label("VideoPlayer.VideoResolution"));
}

// Titles and codec names come from the media: a label shows them as text,
// never as a format or as more markup to expand.
TEST_F(PlayerInfoTest, MediaTextsAreShownAsTheyAre)
{
  m_state.title = "%s%n $INFO[System.Time] $LOCALIZE[1] [B]x[/B]";
  m_state.videoCodec = "%x$VAR[v]";
  const CInfoLabelText label("$INFO[Player.Title] ($INFO[VideoPlayer.VideoCodec])");
  // The label is asked directly and not through the Label helper, so the cached values have to be
  // dropped here.
  m_manager.ResetCache();
  // The template's own markup is expanded once and the values are put in afterwards. Expanding the
  // result again would replace the $INFO and $VAR inside the title and codec.
  EXPECT_EQ(m_state.title + " (" + m_state.videoCodec + ")", label.GetLabel(0));
}

TEST_F(PlayerInfoTest, TitleFallsBackToTheCurrentItem)
{
  m_state.path = "/videos/Holiday Trip.mkv";
  EXPECT_EQ("Holiday Trip.mkv", Label("Player.Title"));
  EXPECT_EQ("/videos/Holiday Trip.mkv", Label("Player.FilenameAndPath"));
  // A title equal to the path tells no more than the path, so it counts as missing and the file
  // name is shown.
  m_state.title = m_state.path;
  EXPECT_EQ("Holiday Trip.mkv", Label("Player.Title"));
  m_state.title.clear();
  CFileItem item("/videos/Holiday Trip.mkv", false);
  item.SetLabel("Holiday");
  // The order of preference is now complete: the stream's title, then the label of the current
  // item, then the file name taken from the path.
  m_manager.SetCurrentItem(item);
  EXPECT_EQ("Holiday", Label("Player.Title"));
  m_state.title = "From the stream";
  EXPECT_EQ("From the stream", Label("Player.Title"));
}

// The video title is the item's own (a live channel's item carries the
// programme running now), else what the player title shows; the music
// title never takes the video tag's.
TEST_F(PlayerInfoTest, VideoTitleIsTheItemsVideoTitle)
{
  WireVideo();
  CFileItem channel("pvr://channels/tv/All channels/pvr.backend_7.pvr", false);
  channel.SetLabel("Channel 1");
  const struct
  {
    // An empty title and a null pointer are different setups: the first sets an empty title in a
    // tag, the second leaves the item without one. Both must fall back to the channel's label.
    const char* videoTitle;
    const char* video;
    const char* player;
    const char* music;
  } cases[] = {
      {"Show 1 now", "Show 1 now", "Channel 1", "Channel 1"},
      {"", "Channel 1", "Channel 1", "Channel 1"},
      {nullptr, "Channel 1", "Channel 1", "Channel 1"},
  };
  for (const auto& c : cases)
  {
    // Each row works on its own copy, so a title set for one row cannot show up in the next.
    CFileItem item = channel;
    if (c.videoTitle != nullptr)
      item.GetVideoInfoTag()->SetTitle(c.videoTitle);
    m_manager.SetCurrentItem(item);
    const std::string shown = c.videoTitle != nullptr ? c.videoTitle : "(no tag)";
    EXPECT_EQ(c.video, Label("VideoPlayer.Title")) << shown;
    EXPECT_EQ(c.player, Label("Player.Title")) << shown;
    EXPECT_EQ(c.music, Label("MusicPlayer.Title")) << shown;
  }
  // A file without tag or label: its name.
  m_manager.SetCurrentItem(CFileItem("/videos/Holiday Trip.mkv", false));
  EXPECT_EQ("Holiday Trip.mkv", Label("VideoPlayer.Title"));
  // Nothing plays: empty, whatever the item holds.
  m_playing = false;
  CFileItem stale = channel;
  stale.GetVideoInfoTag()->SetTitle("Stale");
  m_manager.SetCurrentItem(stale);
  EXPECT_EQ("", Label("VideoPlayer.Title"));
}

} // namespace

TEST_F(GUIInfoManagerTest, SlideshowGroupNamesBothThePictureAndTheShowState)
{
  // Two kinds of ids share the prefix: numbered infos about the picture and conditions about the
  // show. A name must be found in either group, and one that is in neither still gives 0.
  const std::vector<std::pair<std::string, int>> names = {
      {"slideshow.filename", 900},
      {"slideshow.resolution", 905},
      {"slideshow.referenceservice", 980},
      {"slideshow.isactive", SLIDESHOW_IS_ACTIVE},
      {"slideshow.ispaused", SLIDESHOW_IS_PAUSED},
      {"slideshow.israndom", SLIDESHOW_IS_RANDOM},
  };
  for (const auto& [name, id] : names)
    EXPECT_EQ(id, m_manager.TranslateString(name)) << name;
  EXPECT_EQ(0, m_manager.TranslateString("slideshow.nosuchinfo"));
}

TEST_F(GUIInfoManagerTest, AudioDspInfosAreFalseAndEmptyWhileTheSystemIsOff)
{
  const std::vector<std::pair<std::string, int>> conditions = {
      {"adsp.isactive", ADSP_IS_ACTIVE},
      {"adsp.hasinputresample", ADSP_HAS_INPUT_RESAMPLE},
      {"adsp.haspreprocess", ADSP_HAS_PRE_PROCESS},
      {"adsp.hasmasterprocess", ADSP_HAS_MASTER_PROCESS},
      {"adsp.haspostprocess", ADSP_HAS_POST_PROCESS},
      {"adsp.hasoutputresample", ADSP_HAS_OUTPUT_RESAMPLE},
      {"adsp.masteractive", ADSP_MASTER_ACTIVE},
  };
  for (const auto& [name, id] : conditions)
  {
    // A false condition proves little by itself, since malformed expressions are false too. The id
    // shows that the name was recognised and that the false is its answer.
    EXPECT_EQ(id, m_manager.TranslateString(name)) << name;
    EXPECT_FALSE(Evaluate(name)) << name;
  }
  const std::vector<std::pair<std::string, int>> labels = {
      {"adsp.activestreamtype", ADSP_ACTIVE_STREAM_TYPE},
      {"adsp.detectedstreamtype", ADSP_DETECTED_STREAM_TYPE},
      {"adsp.mastername", ADSP_MASTER_NAME},
      {"adsp.masterinfo", ADSP_MASTER_INFO},
      {"adsp.masterownicon", ADSP_MASTER_OWN_ICON},
      {"adsp.masteroverrideicon", ADSP_MASTER_OVERRIDE_ICON},
  };
  for (const auto& [name, id] : labels)
  {
    // The id is checked first for the same reason: an empty label counts only if the name is
    // known.
    EXPECT_EQ(id, m_manager.TranslateString(name)) << name;
    EXPECT_EQ("", Label(name)) << name;
  }
  EXPECT_EQ(0, m_manager.TranslateString("adsp.nosuchinfo"));
}
