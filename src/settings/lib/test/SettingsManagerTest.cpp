/*
 * These tests drive a settings manager through definition, loading, change and unloading, and
 * check which callbacks hear of it. Most of them feed an XML definition through the Manager
 * helper, and Recorder objects write each callback down as a line of text that is compared
 * literally. Order matters throughout: definitions come first, then values are marked as loaded,
 * and change events flow only after that. Two tests use a bare CSettingsManager instead, one for
 * the creator and filler registries and one for a section tree assembled in code.
 */
#include "ManagerTestSupport.h"

#include "settings/lib/ISettingCreator.h"
#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingSection.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using manager_test::Manager;
using manager_test::Recorder;
using manager_test::ScopedLog;

namespace
{

using Events = std::vector<std::string>;

// Two entries are odd on purpose. The id m.Upper contains a capital letter, and m.twice is defined
// in both groups, with label and default 1 in the first and 2 in the second, so the label tells
// which object a lookup returned.
const char* const Definitions = R"(<settings><section id="m"><category id="c">
  <group id="1">
    <setting id="m.flag" type="boolean"><default>false</default><control type="toggle"/></setting>
    <setting id="m.count" type="integer"><default>3</default>
      <control type="spinner" format="integer"/></setting>
    <setting id="m.ratio" type="number"><default>0.5</default>
      <control type="slider" format="number"/></setting>
    <setting id="m.name" type="string"><default>abc</default>
      <control type="edit" format="string"/></setting>
    <setting id="m.run" type="action"><control type="button" format="action"/></setting>
    <setting id="m.Upper" type="boolean"><default>true</default><control type="toggle"/></setting>
    <setting id="m.twice" type="integer" label="1"><default>1</default>
      <control type="spinner" format="integer"/></setting>
  </group>
  <group id="2">
    <setting id="m.twice" type="integer" label="2"><default>2</default>
      <control type="spinner" format="integer"/></setting>
  </group>
</category></section></settings>)";

} // namespace

// The checks build on each other: the refused setters in the middle must leave m.count at 3 and
// m.flag at false, because later lines read or toggle those values.
TEST(SettingsManager, LooksUpSettingsByLowerCasedIdAndType)
{
  Manager m;
  ASSERT_TRUE(m.Define({Definitions}));
  CSettingsManager& manager = m.manager;
  ScopedLog log;

  // The requested id is lower-cased before the lookup, so "M.Count" finds m.count. The ids in the
  // index are not lower-cased, which is why m.Upper cannot be reached by any spelling.
  ASSERT_NE(manager.GetSetting("M.Count"), nullptr);
  EXPECT_EQ(manager.GetSetting("M.Count")->GetId(), "m.count");
  EXPECT_EQ(manager.GetSetting(""), nullptr);
  // Registered under its own spelling, found by nobody.
  EXPECT_EQ(manager.GetSetting("m.Upper"), nullptr);
  // A missing id is not an error for the caller: the getter answers false, and the log line is the
  // trace that tells it apart from a stored false.
  EXPECT_EQ(manager.GetBool("nope.x"), false);
  EXPECT_TRUE(log.Has("CSettingsManager: requested setting (nope.x) was not found."));

  // The typed accessors answer their defaults for a setting of another type.
  EXPECT_EQ(manager.GetInt("m.flag"), 0);
  EXPECT_EQ(manager.GetString("m.count"), "");
  // A setter of the wrong type returns false and converts nothing. The closing GetInt confirms
  // that none of these calls disturbed the value 3.
  EXPECT_FALSE(manager.SetBool("m.count", true));
  EXPECT_FALSE(manager.SetInt("m.flag", 1));
  EXPECT_FALSE(manager.SetNumber("m.count", 1.0));
  EXPECT_FALSE(manager.SetString("m.ratio", "x"));
  EXPECT_FALSE(manager.ToggleBool("m.count"));
  EXPECT_EQ(manager.GetInt("m.count"), 3);

  // The toggle goes through the same lower-casing as the lookups, and turns the default false into
  // true.
  EXPECT_TRUE(manager.ToggleBool("M.FLAG"));
  EXPECT_TRUE(manager.GetBool("m.flag"));
  EXPECT_TRUE(manager.SetNumber("m.ratio", 2.25));
  EXPECT_EQ(manager.GetSetting("m.ratio")->ToString(), "2.25");
  EXPECT_TRUE(manager.SetString("m.name", "xyz"));
  EXPECT_EQ(manager.GetString("m.name"), "xyz");

  // Of two settings with one id, the first one read is indexed and notified.
  const CSetting* twice = manager.GetSetting("m.twice");
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->GetLabel(), 1);
  // Index 1 is the second group, which holds the m.twice that lost. It stays in the tree but has
  // no callback, so a change made directly on that object would not reach the manager.
  const CSettingGroup* group2 = manager.GetSection("m")->GetCategories()[0]->GetGroups()[1];
  EXPECT_EQ(group2->GetSettings()[0]->GetCallback(), nullptr);
  EXPECT_EQ(twice->GetCallback(), static_cast<ISettingCallback*>(&manager));
}

// Follows one setting through three phases: defined, loaded and unloaded. SetInt succeeds in each
// of them, but the recorders gain events only in the loaded phase.
TEST(SettingsManager, CallbacksHearChangesOnlyWhileValuesAreLoaded)
{
  Manager m;
  Recorder early;
  Recorder orphan;
  // Registered before the definitions: kept for a defined id, dropped otherwise.
  m.manager.RegisterCallback(&early, {"M.Count", "m.run"});
  // No setting called m.undefined ever appears, so this recorder must still be empty at the end.
  // The null callback on the next line names a real id, and the later notifications for m.count
  // have to work despite it.
  m.manager.RegisterCallback(&orphan, {"m.undefined"});
  m.manager.RegisterCallback(nullptr, {"m.count"});
  ASSERT_TRUE(m.Define({Definitions}));
  Recorder late;
  // Registration after the definitions is accepted too, but naming the unknown id m.later does not
  // make a setting that GetSetting could find.
  m.manager.RegisterCallback(&late, {"m.count", "m.later", "m.Upper"});
  EXPECT_EQ(m.manager.GetSetting("m.later"), nullptr);

  // Defined but not loaded: values change silently.
  EXPECT_TRUE(m.manager.SetInt("m.count", 4));
  // The 4 set just before produced no events, and loading does not deliver them afterwards either.
  m.LoadValues();
  EXPECT_TRUE(early.Events().empty());

  EXPECT_TRUE(m.manager.SetInt("m.count", 5));
  // An accepted change is heard twice: first as a proposal carrying the new value, then as the
  // completed change.
  EXPECT_EQ(early.Events(), (Events{"changing m.count 5", "changed m.count 5"}));
  EXPECT_EQ(late.Events(), early.Events());
  // Setting the current value again tells nobody.
  EXPECT_TRUE(m.manager.SetInt("m.count", 5));
  EXPECT_EQ(early.Events().size(), 2u);

  CSetting* run = m.manager.GetSetting("m.run");
  // An action has no value, so triggering it adds one event instead of a changing and changed
  // pair. It is the third event in the early recorder; the late one did not register for m.run.
  run->OnSettingAction(run);
  EXPECT_EQ(early.Events().back(), "action m.run");
  EXPECT_TRUE(orphan.Events().empty());

  m.manager.UnregisterCallback(&late);
  EXPECT_TRUE(m.manager.SetInt("m.count", 6));
  // The late recorder stays at its two events from the change to 5. The early one has 2 for that
  // change, 1 for the action and 2 for the change to 6, which makes 5.
  EXPECT_EQ(late.Events().size(), 2u);
  EXPECT_EQ(early.Events().size(), 5u);

  // After unloading nothing is heard again, and the values are back at their defaults.
  m.manager.Unload();
  // Unloading keeps the definitions, so the id is still found and the run pointer taken earlier is
  // used again below. Only the value goes back, from 6 to the default 3.
  EXPECT_EQ(m.manager.GetInt("m.count"), 3);
  EXPECT_TRUE(m.manager.SetInt("m.count", 7));
  run->OnSettingAction(run);
  EXPECT_EQ(early.Events().size(), 5u);
}

// Both recorders listen to the same setting, but only the first one refuses, and only the value
// whose text is "9". Restoring 3 is therefore not refused in turn.
TEST(SettingsManager, ARefusedChangeIsRevertedAndEveryCallbackHearsOfIt)
{
  Manager m;
  Recorder first;
  Recorder second;
  first.refuse = "9";
  m.manager.RegisterCallback(&first, {"m.count"});
  m.manager.RegisterCallback(&second, {"m.count"});
  ASSERT_TRUE(m.Define({Definitions}));
  m.LoadValues();

  EXPECT_FALSE(m.manager.SetInt("m.count", 9));
  EXPECT_EQ(m.manager.GetInt("m.count"), 3);
  // The revert also restores the default marker, not just the number; otherwise 3 would count from
  // now on as a value chosen by the user.
  EXPECT_TRUE(m.manager.GetSetting("m.count")->IsDefault());

  // The proposal stops at the refusal; the restored value is proposed to all.
  EXPECT_EQ(first.Events(), (Events{"changing m.count 9", "changing m.count 3"}));
  // Callbacks are asked in the order of their addresses.
  const bool secondAskedFirst = std::less<const void*>()(&second, &first);
  // If the second recorder has the lower address, it accepts 9 before the first refuses it, and
  // then hears 3. Otherwise the first refuses at once and the second hears only the 3. No
  // "changed" event appears in either case. Both orders must be covered because the placement of
  // locals is not fixed, and std::less gives a usable order even for unrelated pointers, where a
  // plain < need not.
  if (secondAskedFirst)
    EXPECT_EQ(second.Events(), (Events{"changing m.count 9", "changing m.count 3"}));
  else
    EXPECT_EQ(second.Events(), (Events{"changing m.count 3"}));

  // The lists are compared whole, so the events of the refused change must go before the accepted
  // one is checked.
  first.ClearEvents();
  second.ClearEvents();
  EXPECT_TRUE(m.manager.SetInt("m.count", 8));
  EXPECT_FALSE(m.manager.GetSetting("m.count")->IsDefault());
  for (Recorder* recorder : {&first, &second})
    EXPECT_EQ(recorder->Events(), (Events{"changing m.count 8", "changed m.count 8"}));
  // Setting the default value by hand counts as being at the default again: the marker follows the
  // value, not who set it.
  EXPECT_TRUE(m.manager.SetInt("m.count", 3));
  EXPECT_TRUE(m.manager.GetSetting("m.count")->IsDefault());
}

// Four settings hang on d.master in different ways: d.first and d.second through enable
// dependencies, d.shown through a visible one, and d.child indirectly, as a child of d.first.
TEST(SettingsManager, ChangesPropagateAlongDependenciesAndParents)
{
  Manager m;
  Recorder recorder;
  m.manager.RegisterCallback(&recorder, {"d.first", "d.second", "d.child", "d.shown"});
  // The setting d.first names d.master in two enable dependencies, once directly and once inside a
  // nested condition. They have to be merged into one entry, or d.first would be listed twice as a
  // dependent.
  ASSERT_TRUE(m.Define({R"(<settings><section id="d"><category id="c"><group id="1">
    <setting id="d.master" type="boolean"><level>4</level><default>true</default></setting>
    <setting id="d.first" type="boolean"><level>4</level><default>true</default>
      <dependencies>
        <dependency type="enable" setting="d.master">true</dependency>
        <dependency type="enable"><condition setting="d.master">true</condition></dependency>
      </dependencies></setting>
    <setting id="d.second" type="boolean"><level>4</level><default>true</default>
      <dependencies><dependency type="enable" setting="d.master">true</dependency></dependencies>
    </setting>
    <setting id="d.child" type="boolean" parent="d.first"><level>4</level><default>true</default>
    </setting>
    <setting id="d.shown" type="boolean"><level>4</level><default>true</default>
      <dependencies><dependency type="visible" setting="d.master">true</dependency></dependencies>
    </setting>
  </group></category></section></settings>)"}));

  // One dependency of each type per dependent.
  const SettingDependencyMap dependencies = m.manager.GetDependencies("d.master");
  std::vector<std::string> dependents;
  for (const auto& [id, list] : dependencies)
  {
    dependents.push_back(id);
    EXPECT_EQ(list.size(), 1u) << id;
  }
  // The setting d.child is missing here because a parent is not a dependency; it is reached
  // through d.first when the change spreads.
  EXPECT_EQ(dependents, (std::vector<std::string>{"d.first", "d.second", "d.shown"}));
  EXPECT_TRUE(m.manager.GetDependencies(nullptr).empty());
  EXPECT_TRUE(m.manager.GetDependencies("d.unknown").empty());

  // Nothing propagates before the values are loaded.
  EXPECT_TRUE(m.manager.SetBool("d.master", false));
  EXPECT_TRUE(recorder.Events().empty());
  // The master goes back to true so that the same call after loading is a real change. Setting the
  // value it already has would notify nobody, and the event check below would see an empty list.
  EXPECT_TRUE(m.manager.SetBool("d.master", true));
  m.LoadValues();

  EXPECT_TRUE(m.manager.SetBool("d.master", false));
  // The walk goes depth first: d.child follows its parent d.first directly, before d.second is
  // visited. Each setting is reported once, even though d.first has two conditions on the master.
  EXPECT_EQ(recorder.Events(), (Events{"property d.first enabled", "property d.child enabled",
                                       "property d.second enabled", "property d.shown visible"}));
  EXPECT_FALSE(m.manager.GetSetting("d.first")->IsEnabled());
  EXPECT_FALSE(m.manager.GetSetting("d.child")->IsEnabled());
  EXPECT_FALSE(m.manager.GetSetting("d.second")->IsEnabled());
  EXPECT_FALSE(m.manager.GetSetting("d.shown")->IsVisible());
}

namespace
{

// The test compares the addresses of these fillers with what the manager hands out and does not
// call them itself.
void IntFiller(const CSetting*, IntegerSettingOptions& list, int&, void*)
{
  list.emplace_back("one", 1);
}
void OtherIntFiller(const CSetting*, IntegerSettingOptions& list, int&, void*)
{
  list.emplace_back("two", 2);
}
void StringFiller(const CSetting*, StringSettingOptions& list, std::string&, void*)
{
  list.emplace_back("a", "a");
}

// Builds a string setting whose default is the marker followed by the requested type name. The
// text of the setting thus shows which creator ran and what it was asked for: "first:" and "path"
// give "first:path". The caller owns the returned object.
class PathCreator : public ISettingCreator
{
public:
  explicit PathCreator(const char* marker) : m_marker(marker) {}
  CSetting* CreateSetting(const std::string& settingType, const std::string& settingId,
                          CSettingsManager* settingsManager) const override
  {
    auto* setting = new CSettingString(settingId, settingsManager);
    setting->SetDefault(m_marker + settingType);
    return setting;
  }

private:
  std::string m_marker;
};

} // namespace

TEST(SettingsManager, CreatesSettingsAndControlsAndFindsFillersByName)
{
  CSettingsManager manager;
  const struct
  {
    const char* type;
    SettingType expected;
  } types[] = {
      {"Boolean", SettingTypeBool},       {"INTEGER", SettingTypeInteger},
      {"number", SettingTypeNumber},      {"String", SettingTypeString},
      {"action", SettingTypeAction},      {"list[boolean]", SettingTypeList},
      {"list[Number]", SettingTypeList},  {"list[]", SettingTypeNone},
      {"List[integer]", SettingTypeNone}, {"list[bogus]", SettingTypeNone},
      {"path", SettingTypeNone},
  };
  // A null result is recorded as SettingTypeNone. Plain type names match in any case, as does the
  // element type in "list[Number]", but the word list itself must be lower case, and an empty or
  // unknown element type gives nothing. The "path" row needs this loop to run before the creator
  // for that name is registered.
  for (const auto& test : types)
  {
    SCOPED_TRACE(test.type);
    std::unique_ptr<CSetting> setting(manager.CreateSetting(test.type, "x.y"));
    EXPECT_EQ(setting != nullptr ? setting->GetType() : SettingTypeNone, test.expected);
    if (setting != nullptr && setting->GetType() == SettingTypeList)
    {
      // A list carries a definition setting for its elements, whose id is the id of the list with
      // ".definition" added.
      const CSetting* definition = static_cast<CSettingList*>(setting.get())->GetDefinition();
      ASSERT_NE(definition, nullptr);
      EXPECT_EQ(definition->GetId(), "x.y.definition");
    }
  }

  // A registered type; the first registration under a name stays.
  PathCreator first("first:");
  PathCreator second("second:");
  manager.RegisterSettingType("path", &first);
  manager.RegisterSettingType("path", &second);
  manager.RegisterSettingType("", &second);
  manager.RegisterSettingType("other", nullptr);
  std::unique_ptr<CSetting> path(manager.CreateSetting("path", "x.p"));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->ToString(), "first:path");
  // Registered names are matched exactly, unlike the built-in ones: "Path" finds nothing although
  // "Boolean" worked above.
  EXPECT_EQ(manager.CreateSetting("Path", "x.p"), nullptr);

  // Controls come only from registered creators.
  EXPECT_EQ(manager.CreateControl("toggle"), nullptr);
  CSettingControlCreator controls;
  manager.RegisterSettingControl("toggle", &controls);
  std::unique_ptr<ISettingControl> toggle(manager.CreateControl("toggle"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->GetType(), "toggle");
  EXPECT_EQ(manager.CreateControl("Toggle"), nullptr);
  EXPECT_EQ(manager.CreateControl(""), nullptr);

  // Fillers are handed out by name, and only to a setting of their kind.
  manager.RegisterSettingOptionsFiller("ints", IntFiller);
  manager.RegisterSettingOptionsFiller("ints", OtherIntFiller);
  manager.RegisterSettingOptionsFiller("strings", StringFiller);
  CSettingInt integer("x.i", &manager);
  CSettingString text("x.s", &manager);
  CSettingBool flag("x.b", &manager);
  // Without a filler name there is nothing to look up, so the result is null even though "ints" is
  // registered.
  EXPECT_EQ(manager.GetSettingOptionsFiller(&integer), nullptr);
  integer.SetOptionsFillerName("ints");
  text.SetOptionsFillerName("ints");
  // The manager returns fillers as an untyped pointer, hence the cast. The result is the first
  // function registered under "ints"; the second registration did not replace it.
  EXPECT_EQ(manager.GetSettingOptionsFiller(&integer), reinterpret_cast<void*>(IntFiller));
  // The name "ints" exists but belongs to an integer filler, whose list type differs from the one
  // a string setting needs. Handing it out would lead to a call through the wrong signature, so
  // the answer is null.
  EXPECT_EQ(manager.GetSettingOptionsFiller(&text), nullptr);
  text.SetOptionsFillerName("strings");
  EXPECT_EQ(manager.GetSettingOptionsFiller(&text), reinterpret_cast<void*>(StringFiller));
  EXPECT_EQ(manager.GetSettingOptionsFiller(&flag), nullptr);
  EXPECT_EQ(manager.GetSettingOptionsFiller(nullptr), nullptr);
  manager.UnregisterSettingOptionsFiller("ints");
  // The setting still carries the name "ints", but the name is resolved at each request, so
  // removing the registration takes effect at once.
  EXPECT_EQ(manager.GetSettingOptionsFiller(&integer), nullptr);
}

TEST(SettingsManager, SectionsBuiltInCodeAreIndexedLikeReadOnes)
{
  CSettingsManager manager;
  Recorder recorder;
  auto* section = new CSettingSection("code", &manager);
  auto* category = new CSettingCategory("c", &manager);
  auto* group = new CSettingGroup("g", &manager);
  group->AddSetting(new CSettingInt("code.value", 0, 5, &manager));
  category->AddGroup(group);
  section->AddCategory(category);
  // The tree is built from the bottom up and handed over with its top object. The test deletes
  // none of these objects after that.
  manager.AddSection(section);
  manager.AddSection(nullptr);
  // Another object under the same id replaces the first; both stay alive.
  auto* replacement = new CSettingSection("code", &manager);
  manager.AddSection(replacement);
  EXPECT_EQ(manager.GetSection("code"), replacement);

  manager.RegisterCallback(&recorder, {"code.value"});
  // This ends the definition phase for a tree that no XML reader has finished. Calling it a second
  // time must change nothing, and SetLoaded has to follow before the recorder can hear a change.
  manager.SetInitialized();
  manager.SetInitialized();
  manager.SetLoaded();
  EXPECT_TRUE(manager.IsInitialized());
  EXPECT_TRUE(manager.IsLoaded());
  // The section now found under "code" is the empty replacement, yet code.value still resolves,
  // because its setting was indexed from the first section.
  EXPECT_TRUE(manager.SetInt("code.value", 6));
  EXPECT_EQ(recorder.Events(), (Events{"changing code.value 6", "changed code.value 6"}));
}
