/*
 * Checks how bool, integer, number, string and action settings behave when read from XML, parsed
 * from text, held to constraints, changed under callbacks, copied and filled with options. Wide
 * ranges of input are laid out as tables of input and expected outcome, while the change tests
 * take settings through a series of calls and compare what the callbacks saw. The tests share only
 * stateless helpers, so they can run in any order, but the steps within a test build on each
 * other.
 */
#include "DefinitionTestSupport.h"

#include "settings/lib/Setting.h"
#include "settings/lib/SettingControl.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

using namespace definition_test;

namespace
{

// The caller owns the new setting. A type outside these five gives null, and both table loops
// dereference the result unchecked, so a row with a new type needs a case here first.
std::unique_ptr<CSetting> MakeSetting(SettingType type, const std::string& id,
                                      CSettingsManager* manager)
{
  switch (type)
  {
    case SettingTypeBool:
      return std::make_unique<CSettingBool>(id, manager);
    case SettingTypeInteger:
      return std::make_unique<CSettingInt>(id, manager);
    case SettingTypeNumber:
      return std::make_unique<CSettingNumber>(id, manager);
    case SettingTypeString:
      return std::make_unique<CSettingString>(id, manager);
    case SettingTypeAction:
      return std::make_unique<CSettingAction>(id, manager);
    default:
      return nullptr;
  }
}

// The id is fixed because the expected log lines quote it. The body goes in unescaped, so it must
// be well-formed XML by itself.
std::string Wrap(const std::string& body)
{
  return "<setting id=\"a.b\">" + body + "</setting>";
}

} // namespace

TEST(SettingTypes, ReadsEachTypeFromItsDefinition)
{
  struct Case
  {
    const char* name;
    SettingType type;
    const char* body;
    bool update;
    bool ok;
    const char* value; // ToString after a successful read
    const char* log; // a line the read must write, or null
  };
  const Case cases[] = {
      {"bool yes", SettingTypeBool, "<default>yes</default><control type=\"toggle\"/>", false, true,
       "true", nullptr},
      {"bool Disabled", SettingTypeBool, "<default>Disabled</default><control type=\"toggle\"/>",
       false, true, "false", nullptr},
      {"bool 0", SettingTypeBool, "<default>0</default><control type=\"toggle\"/>", false, true,
       "false", nullptr},
      {"bool unknown word", SettingTypeBool, "<default>maybe</default><control type=\"toggle\"/>",
       false, false, nullptr, "CSettingBool: error reading the default value of \"a.b\""},
      {"bool without default", SettingTypeBool, "<control type=\"toggle\"/>", false, false, nullptr,
       "CSettingBool: error reading the default value of \"a.b\""},
      {"bool redefined without default", SettingTypeBool, "<level>2</level>", true, true, "false",
       nullptr},
      {"int", SettingTypeInteger,
       "<default>7</default><constraints><minimum>1</minimum><step>2</step><maximum>9</maximum>"
       "</constraints><control type=\"spinner\" format=\"integer\"/>",
       false, true, "7", nullptr},
      {"int without default", SettingTypeInteger, "<control type=\"spinner\" format=\"integer\"/>",
       false, false, nullptr, "CSettingInt: error reading the default value of \"a.b\""},
      {"int unknown filler", SettingTypeInteger,
       "<default>1</default><constraints><options>nofiller</options></constraints>"
       "<control type=\"list\" format=\"integer\"/>",
       false, true, "1", "CSettingInt: unknown options filler \"nofiller\" of \"a.b\""},
      {"number", SettingTypeNumber,
       "<default>0.1</default><control type=\"slider\" format=\"number\"/>", false, true, "0.1",
       nullptr},
      {"number without default", SettingTypeNumber, "<control type=\"slider\" format=\"number\"/>",
       false, false, nullptr, "CSettingNumber: error reading the default value of \"a.b\""},
      {"string", SettingTypeString,
       "<default>abc</default><control type=\"edit\" format=\"string\"/>", false, true, "abc",
       nullptr},
      {"string empty default allowed", SettingTypeString,
       "<default></default><constraints><allowempty>true</allowempty></constraints>"
       "<control type=\"edit\" format=\"string\"/>",
       false, true, "", nullptr},
      {"string empty default refused", SettingTypeString,
       "<default></default><control type=\"edit\" format=\"string\"/>", false, false, nullptr,
       "CSettingString: error reading the default value of \"a.b\""},
      {"string unknown filler", SettingTypeString,
       "<default>x</default><constraints><options>nofiller</options></constraints>"
       "<control type=\"list\" format=\"string\"/>",
       false, true, "x", "CSettingString: unknown options filler \"nofiller\" of \"a.b\""},
      {"action level 4 without control", SettingTypeAction, "<level>4</level>", false, true, "",
       nullptr},
      {"action level 3 without control", SettingTypeAction, "<level>3</level>", false, false,
       nullptr, "CSetting: missing <control> tag of \"a.b\""},
      {"action redefined without control", SettingTypeAction, "<level>3</level>", true, true, "",
       nullptr},
      {"control without type", SettingTypeAction, "<control format=\"action\"/>", false, false,
       nullptr, "CSetting: error reading \"type\" attribute of <control> tag of \"a.b\""},
      {"unknown control type", SettingTypeAction, "<control type=\"checkmark\"/>", false, false,
       nullptr, "CSetting: error reading <control> tag of \"a.b\""},
      {"control that fails to read", SettingTypeAction, "<control type=\"spinner\"/>", false, false,
       nullptr, "CSetting: error reading <control> tag of \"a.b\""},
  };

  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Manager, log and setting are new for each row, so a counted line can come only from this
    // row. The log must exist before Deserialize writes to it.
    ManagerWithControls m;
    CapturedLog log;
    Xml xml(Wrap(c.body));
    auto setting = MakeSetting(c.type, "a.b", &m.manager);
    EXPECT_EQ(c.ok, setting->Deserialize(xml.Root(), c.update));
    EXPECT_EQ(c.type, setting->GetType());
    // A refused row has a null value, which must not be compared with a string.
    if (c.ok)
    {
      EXPECT_EQ(c.value, setting->ToString());
      EXPECT_FALSE(setting->IsChanged());
    }
    if (c.log != nullptr)
    {
      EXPECT_EQ(1u, log.Count(c.log)) << log.Text();
    }
  }
}

// Mixes good and bad attributes and expects a bad one to fall back by itself: the help of -4
// becomes -1 and the level 9 becomes the standard level, while the read as a whole succeeds.
TEST(SettingTypes, ReadsTheCommonPartOfADefinition)
{
  ManagerWithControls m;
  // Two of the four options are kept: label 5 with value 3 and label 7 with value 8. The one
  // labelled 0 and the one without a label are left out.
  Xml xml("<setting id=\"a.b\" label=\"12\" help=\"-4\" parent=\"a.parent\">"
          "<visible>false</visible><level>9</level><default>3</default>"
          "<constraints><options><option label=\"5\">3</option><option label=\"0\">4</option>"
          "<option>6</option><option label=\"7\">8</option></options></constraints>"
          "<control type=\"list\" format=\"integer\" delayed=\"TRUE\"/></setting>");
  CSettingInt setting("a.b", &m.manager);
  ASSERT_TRUE(setting.Deserialize(xml.Root()));

  EXPECT_EQ(12, setting.GetLabel());
  EXPECT_EQ(-1, setting.GetHelp());
  EXPECT_EQ("a.parent", setting.GetParent());
  EXPECT_FALSE(setting.IsVisible());
  EXPECT_EQ(SettingLevelStandard, setting.GetLevel()); // out of range
  ASSERT_NE(nullptr, setting.GetControl());
  EXPECT_EQ("list", setting.GetControl()->GetType());
  EXPECT_TRUE(setting.GetControl()->GetDelayed());
  EXPECT_EQ(SettingOptionsTypeStatic, setting.GetOptionsType());
  EXPECT_EQ((TranslatableIntegerSettingOptions{{5, 3}, {7, 8}}), setting.GetTranslatableOptions());

  // A redefinition overwrites what it names and keeps the rest.
  Xml redefinition("<setting id=\"a.b\"><level>2</level><default>8</default></setting>");
  ASSERT_TRUE(setting.Deserialize(redefinition.Root(), true));
  EXPECT_EQ(SettingLevelAdvanced, setting.GetLevel());
  EXPECT_EQ(8, setting.GetValue());
  EXPECT_EQ(12, setting.GetLabel());
  EXPECT_NE(nullptr, setting.GetControl());
}

// CheckValidity and FromString must agree on each text, and a refused text must leave the starting
// value, so refused rows expect false, 0 or an empty string.
TEST(SettingTypes, FromStringAcceptsOnlyWholeValues)
{
  struct Case
  {
    SettingType type;
    const char* text;
    bool ok;
    const char* value; // ToString afterwards
  };
  // The whole text must be used up: 12abc fails, and so does 12 with a space behind it, though a
  // space in front passes. 99999999999 does not fit a 32-bit integer. Fewer words count as a bool
  // than in a definition, where yes is a valid default.
  const Case cases[] = {
      {SettingTypeBool, "TRUE", true, "true"},
      {SettingTypeBool, "false", true, "false"},
      {SettingTypeBool, "yes", false, "false"},
      {SettingTypeBool, "1", false, "false"},
      {SettingTypeBool, "", false, "false"},
      {SettingTypeInteger, "", false, "0"},
      {SettingTypeInteger, "12abc", false, "0"},
      {SettingTypeInteger, " 12", true, "12"},
      {SettingTypeInteger, "-3", true, "-3"},
      {SettingTypeInteger, "12 ", false, "0"},
      {SettingTypeInteger, "99999999999", false, "0"},
      {SettingTypeNumber, "1e3", true, "1000"},
      {SettingTypeNumber, "1,5", false, "0"},
      {SettingTypeNumber, "", false, "0"},
      {SettingTypeNumber, "nan", false, "0"},
      {SettingTypeNumber, "-2.5", true, "-2.5"},
      {SettingTypeString, " any text ", true, " any text "},
      {SettingTypeAction, "x", false, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.type) + " '" + c.text + "'");
    auto setting = MakeSetting(c.type, "a.b", nullptr);
    EXPECT_EQ(c.ok, setting->CheckValidity(c.text));
    EXPECT_EQ(c.ok, setting->FromString(c.text));
    EXPECT_EQ(c.value, setting->ToString());
    if (c.ok)
    {
      // Equals has to read the text rather than compare it with ToString: 1e3 equals a setting
      // whose text is 1000.
      EXPECT_TRUE(setting->Equals(c.text));
    }
  }
}

// The text can lose precision: 1234567 becomes 1.23457e+06, which reads back as 1234570. 100000
// has just six digits and is still written without an exponent.
TEST(SettingTypes, NumbersAreWrittenWithSixSignificantDigits)
{
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"}, {1234567.0, "1.23457e+06"}, {100000.0, "100000"}, {-0.5, "-0.5"}, {3.0, "3"}};
  for (const auto& [value, text] : cases)
  {
    CSettingNumber setting("a.b");
    ASSERT_TRUE(setting.SetValue(value));
    EXPECT_EQ(text, setting.ToString());
  }
}

// Sets up one setting per kind of constraint to show which rule decides. Being in range is not
// enough once options are set, and a filler name lifts the range.
TEST(SettingTypes, ValuesAreCheckedAgainstTheirConstraints)
{
  CSettingInt unbounded("i", -1, 0); // minimum = maximum = 0
  CSettingInt ranged("i", -1, 5, 1, 1, 10);
  CSettingInt options("i", -1, 3, TranslatableIntegerSettingOptions{{1, 3}, {2, 30}});
  // The range 0 to 100 is wider than the options 3 and 30, so 50 can fail only for not being an
  // option.
  options.SetMinimum(0);
  options.SetMaximum(100);
  CSettingInt filled("i", -1, 5, 1, 1, 10);
  // The name is enough, with no filler behind it: 99 then passes although the maximum is 10.
  filled.SetOptionsFillerName("somefiller");
  CSettingNumber number("n", -1, 0.5f, 0.0f, 0.1f, 1.0f);
  CSettingString strict("s", -1, "x");
  CSettingString lax("s", -1, "x");
  lax.SetAllowEmpty(true);

  struct Case
  {
    const char* name;
    std::function<bool()> check;
    bool valid;
  };
  const Case cases[] = {
      {"min = max accepts any", [&] { return unbounded.CheckValidity(-123456); }, true},
      {"in range", [&] { return ranged.CheckValidity(10); }, true},
      {"below range", [&] { return ranged.CheckValidity(0); }, false},
      {"above range", [&] { return ranged.CheckValidity(11); }, false},
      {"step is not checked", [&] { return ranged.CheckValidity(4); }, true},
      {"option value", [&] { return options.CheckValidity(30); }, true},
      {"in range but no option", [&] { return options.CheckValidity(50); }, false},
      {"filler accepts any", [&] { return filled.CheckValidity(99); }, true},
      {"number in range", [&] { return number.CheckValidity(1.0); }, true},
      {"number above range", [&] { return number.CheckValidity(1.01); }, false},
      {"empty string refused", [&] { return strict.CheckValidity(""); }, false},
      {"empty string allowed", [&] { return lax.CheckValidity(""); }, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.valid, c.check()) << c.name;

  EXPECT_FALSE(ranged.SetValue(11));
  EXPECT_EQ(5, ranged.GetValue());
  EXPECT_FALSE(strict.SetValue(""));
  EXPECT_EQ("x", strict.GetValue());
  EXPECT_EQ(SettingOptionsTypeDynamic, filled.GetOptionsType());
  EXPECT_EQ(SettingOptionsTypeNone, ranged.GetOptionsType());
}

// Follows one setting with default 5 and range 1 to 10 through accepted and refused changes. The
// callback's lists carry over from step to step, so the counts depend on where they are cleared.
TEST(SettingTypes, AChangeIsProposedThenCommittedOrReverted)
{
  RecordingCallback callback;
  CSettingInt setting("a.b", -1, 5, 1, 1, 10);
  setting.SetCallback(&callback);

  // Unchanged (even when invalid as such) is not a change.
  CSettingInt invalidNow("a.c", -1, 50, 1, 1, 10);
  invalidNow.SetCallback(&callback);
  // 50 is above the maximum of 10, yet setting it succeeds because it is already the value. The
  // comparison with the current value has to come before the validity check.
  EXPECT_TRUE(invalidNow.SetValue(50));
  EXPECT_TRUE(setting.SetValue(5));
  EXPECT_TRUE(callback.changing.empty());

  EXPECT_TRUE(setting.SetValue(7));
  // The proposal already shows 7, so the new value is stored before the callbacks are asked.
  EXPECT_EQ((std::vector<std::string>{"7"}), callback.changing);
  EXPECT_EQ((std::vector<std::string>{"7"}), callback.changed);
  EXPECT_TRUE(setting.IsChanged());

  // A refusal puts the old value back and tells the callbacks once more.
  callback.accept = false;
  callback.changing.clear();
  EXPECT_FALSE(setting.SetValue(9));
  EXPECT_EQ(7, setting.GetValue());
  // First the proposed 9, then the restored 7. The callback still refuses at the second call, and
  // 7 stands regardless.
  EXPECT_EQ((std::vector<std::string>{"9", "7"}), callback.changing);
  EXPECT_EQ(1u, callback.changed.size());
  EXPECT_TRUE(setting.IsChanged());

  callback.accept = true;
  setting.Reset();
  EXPECT_EQ(5, setting.GetValue());
  EXPECT_FALSE(setting.IsChanged());

  // SetDefault moves an unchanged value along, never a changed one, silently.
  callback.changing.clear();
  // The value 5 equals the old default, so it follows to 6. After SetValue(8) it counts as
  // changed, and the next default of 4 leaves it alone.
  setting.SetDefault(6);
  EXPECT_EQ(6, setting.GetValue());
  ASSERT_TRUE(setting.SetValue(8));
  setting.SetDefault(4);
  EXPECT_EQ(8, setting.GetValue());
  EXPECT_EQ(4, setting.GetDefault());
  EXPECT_TRUE(setting.IsChanged());
  EXPECT_EQ(1u, callback.changing.size());
}

// The three settings share one callback, so its list shows each proposal directly followed by the
// old value of the same setting, in the order of the calls.
TEST(SettingTypes, EveryTypeRevertsARefusedChange)
{
  RecordingCallback callback;
  callback.accept = false;
  CSettingBool b("b", -1, false);
  CSettingNumber n("n", -1, 1.5f);
  CSettingString s("s", -1, "old");
  for (CSetting* setting : std::initializer_list<CSetting*>{&b, &n, &s})
    setting->SetCallback(&callback);

  EXPECT_FALSE(b.SetValue(true));
  EXPECT_FALSE(n.SetValue(2.5));
  EXPECT_FALSE(s.SetValue("new"));
  EXPECT_FALSE(b.GetValue());
  EXPECT_EQ(1.5, n.GetValue());
  EXPECT_EQ("old", s.GetValue());
  EXPECT_EQ((std::vector<std::string>{"true", "false", "2.5", "1.5", "new", "old"}),
            callback.changing);
  EXPECT_TRUE(callback.changed.empty());
}

namespace
{

// Changes its setting again from inside the proposal, then refuses the proposal.
class OverridingCallback : public ISettingCallback
{
public:
  bool OnSettingChanging(const CSetting* setting) override
  {
    auto* intSetting = const_cast<CSettingInt*>(static_cast<const CSettingInt*>(setting));
    // SetValue(2) below calls this method again. That nested proposal must be accepted here, or 2
    // would be reverted in turn.
    if (intSetting->GetValue() != 1)
      return true;
    intSetting->SetValue(2);
    return false;
  }
};

} // namespace

// The outer SetValue(1) starts from 0. When its refusal comes back the value is 2, no longer the
// proposed 1, so putting back 0 would wipe out a newer, accepted value. The revert has to depend
// on the proposed value still being in place.
TEST(SettingTypes, ARefusalDoesNotUndoAValueStoredMeanwhile)
{
  OverridingCallback callback;
  CSettingInt setting("a.b", -1, 0);
  setting.SetCallback(&callback);
  EXPECT_FALSE(setting.SetValue(1));
  EXPECT_EQ(2, setting.GetValue());
  EXPECT_TRUE(setting.IsChanged());
}

namespace
{

// On every proposal or change of one setting, sets the other one.
class CrossingCallback : public ISettingCallback
{
public:
  // Crosses during the proposal, so the second setting changes while the first one's change is
  // still undecided. A lock held on the first setting during this call could let two threads wait
  // for each other.
  bool OnSettingChanging(const CSetting* setting) override
  {
    Cross(setting);
    return true;
  }
  void OnSettingChanged(const CSetting* setting) override { Cross(setting); }

  CSettingInt* a = nullptr;
  CSettingInt* b = nullptr;

private:
  // On a single thread the calls end by themselves. Setting a to 5 sets b to 5, whose callback
  // sets a to 5 again; that is no change and calls nobody.
  void Cross(const CSetting* setting)
  {
    CSettingInt* other = setting == a ? b : a;
    other->SetValue(static_cast<const CSettingInt*>(setting)->GetValue());
  }
};

} // namespace

// One thread starts its changes at a with 1 to 2000, the other at b with -1 to -2000. The final
// values depend on timing, so the test checks only that both loops finish.
TEST(SettingTypes, CallbacksThatChangeEachOthersSettingsDoNotDeadlock)
{
  CrossingCallback callback;
  CSettingInt a("a.a", -1, 0);
  CSettingInt b("a.b", -1, 0);
  callback.a = &a;
  callback.b = &b;
  a.SetCallback(&callback);
  b.SetCallback(&callback);

  // Holds both threads back until both are started, so that their loops can overlap.
  std::atomic<bool> go{false};
  auto run = [&go](CSettingInt& setting, int sign) {
    while (!go)
      std::this_thread::yield();
    for (int i = 1; i <= 2000; ++i)
      setting.SetValue(sign * i);
  };
  auto first = std::async(std::launch::async, run, std::ref(a), 1);
  auto second = std::async(std::launch::async, run, std::ref(b), -1);
  go = true;

  const auto deadline = std::chrono::seconds(60);
  if (first.wait_for(deadline) != std::future_status::ready ||
      second.wait_for(deadline) != std::future_status::ready)
  {
    std::fprintf(stderr, "crossing setting changes deadlocked\n");
    // Ends the whole test process. Leaving the test normally would destroy the futures, and a
    // future from std::async waits for its task in its destructor, so a deadlock would hang there.
    std::_Exit(1);
  }
  SUCCEED();
}

// Six updates go in and three come out. The second old.b is a duplicate even though its type is
// written RENAME; move and the rename without an id are rejected. None of this fails the setting
// itself.
TEST(SettingTypes, UpdatesAreReadIntoAnOrderedSetWithoutDuplicates)
{
  ManagerWithControls m;
  CapturedLog log;
  // Level 4 lets the definition go without a control, which level 3 does not.
  Xml xml(Wrap("<level>4</level><default>1</default><updates>"
               "<update type=\"change\"/><update type=\"rename\">old.b</update>"
               "<update type=\"RENAME\">old.b</update><update type=\"rename\">old.a</update>"
               "<update type=\"move\"/><update type=\"rename\"/></updates>"));
  CSettingInt setting("a.b", &m.manager);
  ASSERT_TRUE(setting.Deserialize(xml.Root()));

  std::vector<std::pair<SettingUpdateType, std::string>> updates;
  // The order is part of the check: renames come before the change, and old.a before old.b though
  // it was defined later.
  for (const auto& update : setting.GetUpdates())
    updates.emplace_back(update.GetType(), update.GetValue());
  EXPECT_EQ(
      (std::vector<std::pair<SettingUpdateType, std::string>>{{SettingUpdateTypeRename, "old.a"},
                                                              {SettingUpdateTypeRename, "old.b"},
                                                              {SettingUpdateTypeChange, ""}}),
      updates);
  EXPECT_EQ(1u, log.Count("CSetting: duplicate <update> definition for \"a.b\""));
  EXPECT_EQ(1u, log.Count("CSettingUpdate: missing or unknown update type definition"));
  EXPECT_EQ(
      1u, log.Count("CSettingUpdate: missing or invalid setting id for rename update definition"));
  EXPECT_EQ(2u, log.Count("CSetting: error reading <update> tag of \"a.b\""));
}

TEST(SettingTypes, ACopyTakesValuesAndDefinitionButNotStateOfUse)
{
  ManagerWithControls m;
  Xml xml("<setting id=\"a.b\" label=\"3\" parent=\"a.p\"><level>2</level><default>4</default>"
          "<constraints><minimum>1</minimum><step>1</step><maximum>9</maximum></constraints>"
          "<dependencies><dependency type=\"visible\" setting=\"a.p\">true</dependency>"
          "</dependencies><control type=\"spinner\" format=\"integer\"/></setting>");
  CSettingInt setting("a.b", &m.manager);
  ASSERT_TRUE(setting.Deserialize(xml.Root()));
  ASSERT_TRUE(setting.SetValue(6));

  std::unique_ptr<CSetting> clone(setting.Clone("a.copy"));
  ASSERT_NE(nullptr, clone);
  auto* copy = static_cast<CSettingInt*>(clone.get());
  EXPECT_EQ("a.copy", copy->GetId());
  EXPECT_EQ(6, copy->GetValue());
  EXPECT_EQ(4, copy->GetDefault());
  EXPECT_EQ(9, copy->GetMaximum());
  EXPECT_TRUE(copy->IsChanged());
  EXPECT_EQ(3, copy->GetLabel());
  EXPECT_EQ(SettingLevelAdvanced, copy->GetLevel());
  EXPECT_EQ(1u, copy->GetDependencies().size());
  // The definition names a.p as parent, but the copy starts without one, while its dependency on
  // a.p is kept.
  EXPECT_TRUE(copy->GetParent().empty());
  ASSERT_NE(nullptr, copy->GetControl());
  // The copy has a control of its own with the same type and format, so the two settings do not
  // share one object.
  EXPECT_NE(setting.GetControl(), copy->GetControl());
  EXPECT_EQ("spinner", copy->GetControl()->GetType());
  EXPECT_EQ("integer", copy->GetControl()->GetFormat());
  EXPECT_FALSE(copy->CheckValidity(10));
}

// The first dependency has no type and is dropped with one log line, yet the read succeeds. The
// other two keep their order, and Visible is recognised despite its capital.
TEST(SettingTypes, ABadDependencyIsDroppedAndTheOthersKept)
{
  ManagerWithControls m;
  CapturedLog log;
  Xml xml(Wrap("<level>4</level><default>true</default><dependencies>"
               "<dependency setting=\"a.x\">true</dependency>"
               "<dependency type=\"enable\" setting=\"a.x\">true</dependency>"
               "<dependency type=\"Visible\" setting=\"a.y\">false</dependency>"
               "</dependencies>"));
  CSettingBool setting("a.b", &m.manager);
  ASSERT_TRUE(setting.Deserialize(xml.Root()));
  ASSERT_EQ(2u, setting.GetDependencies().size());
  EXPECT_EQ(SettingDependencyTypeEnable, setting.GetDependencies().front().GetType());
  EXPECT_EQ(SettingDependencyTypeVisible, setting.GetDependencies().back().GetType());
  EXPECT_EQ(1u, log.Count("CSetting: error reading <dependency> tag of \"a.b\""));
}

namespace
{

// current comes in as the setting's value and goes out as the value to take: with a count of 3, 5
// becomes 3 and 2 stays 2. The list must arrive empty, since options are appended.
void FillInts(const CSetting*, IntegerSettingOptions& list, int& current, void* data)
{
  const int count = *static_cast<int*>(data);
  for (int i = 1; i <= count; ++i)
    list.emplace_back("option " + std::to_string(i), i);
  if (current > count)
    current = count;
}

// Unlike FillInts this replaces the whole list and ignores the data pointer. A current value
// outside the two options falls back to the first.
void FillStrings(const CSetting*, StringSettingOptions& list, std::string& current, void*)
{
  list = {{"One", "one"}, {"Two", "two"}};
  if (current != "one" && current != "two")
    current = "one";
}

} // namespace

TEST(SettingTypes, DynamicOptionsFollowTheFiller)
{
  RecordingCallback callback;
  int count = 3;
  CSettingInt setting("a.b", -1, 5);
  // The filler gets this address on each update, so assigning count later changes the next list.
  setting.SetOptionsFiller(FillInts, &count);
  setting.SetCallback(&callback);
  EXPECT_EQ(SettingOptionsTypeDynamic, setting.GetOptionsType());

  const IntegerSettingOptions three{{"option 1", 1}, {"option 2", 2}, {"option 3", 3}};
  EXPECT_EQ(three, setting.UpdateDynamicOptions());
  EXPECT_EQ(3, setting.GetValue()); // moved to the best option, with callbacks
  EXPECT_EQ((std::vector<std::string>{"3"}), callback.changed);
  EXPECT_EQ(three, setting.GetDynamicOptions());
  ASSERT_EQ(1u, callback.properties.size());
  EXPECT_EQ("options", callback.properties[0].second);

  // The filler runs again and yields an equal list; only a difference from the last list is
  // announced.
  EXPECT_EQ(three, setting.UpdateDynamicOptions());
  EXPECT_EQ(1u, callback.properties.size()); // same list: no notification

  // The list shrinks and 3 is no longer in it, so both a second notification and a move to 2
  // follow.
  count = 2;
  EXPECT_EQ(2u, setting.UpdateDynamicOptions().size());
  EXPECT_EQ(2u, callback.properties.size());
  EXPECT_EQ(2, setting.GetValue());
}

TEST(SettingTypes, AFillerIsFoundThroughTheManagerByName)
{
  ManagerWithControls m;
  // Registered before the read, because Deserialize logs a filler name the manager does not know.
  m.manager.RegisterSettingOptionsFiller("strings", FillStrings);
  Xml xml(Wrap("<default>zzz</default><constraints><options>strings</options></constraints>"
               "<control type=\"list\" format=\"string\"/>"));
  CSettingString setting("a.b", &m.manager);
  ASSERT_TRUE(setting.Deserialize(xml.Root()));
  EXPECT_EQ("strings", setting.GetOptionsFillerName());
  EXPECT_EQ(2u, setting.UpdateDynamicOptions().size());
  EXPECT_EQ("one", setting.GetValue());

  // A setting without a filler and one whose filler is not registered both give an empty list. The
  // second still counts as dynamic, because that depends on the name being set, not on finding the
  // filler.
  CSettingString unnamed("a.c", -1, "x");
  EXPECT_TRUE(unnamed.UpdateDynamicOptions().empty());
  CSettingString unknown("a.d", &m.manager);
  unknown.SetOptionsFillerName("nothing");
  EXPECT_EQ(SettingOptionsTypeDynamic, unknown.GetOptionsType());
  EXPECT_TRUE(unknown.UpdateDynamicOptions().empty());
}

TEST(SettingTypes, EnabledFollowsTheFlagOnlyWithoutDependenciesOrParent)
{
  RecordingCallback callback;
  CSettingBool plain("a.b", -1, true);
  plain.SetCallback(&callback);
  plain.SetEnabled(true);
  EXPECT_TRUE(callback.properties.empty());
  plain.SetEnabled(false);
  EXPECT_FALSE(plain.IsEnabled());
  ASSERT_EQ(1u, callback.properties.size());
  EXPECT_EQ("enabled", callback.properties[0].second);

  CSettingBool dependent("a.c", -1, true);
  // The dependency is given nothing but a type; having one is enough to make the flag irrelevant,
  // and the ignored flag is not announced either.
  dependent.SetDependencies({CSettingDependency(SettingDependencyTypeVisible)});
  dependent.SetCallback(&callback);
  dependent.SetEnabled(false);
  EXPECT_TRUE(dependent.IsEnabled()); // the flag is not consulted
  EXPECT_EQ(1u, callback.properties.size());
}
