/*
 * Tests setting dependencies and requirements against a real manager loaded with a small set of
 * linked settings. Some tests build a free-standing CSettingDependency and check it against the
 * current values; others change a setting and watch the dependants switch through the callback.
 * The fixture loads the definitions, registers the recorder for the dependants and then marks the
 * manager loaded, so each test starts from the default values with an empty or known record. A
 * filler that copies a.mode into a.options covers the update type.
 */
#include "DefinitionTestSupport.h"

#include "settings/lib/Setting.h"
#include "settings/lib/SettingDependency.h"
#include "settings/lib/SettingsManager.h"

#include <set>
#include <string>
#include <vector>

using namespace definition_test;

namespace
{

// The links matter more than the values: a.master enables a.enabled, which is the parent of
// a.grandchild; a.mode decides whether a.visible is shown and which options a.options has. The
// last two settings ask for defines, of which the fixture provides has_upnp but not has_dx. The
// defaults true, simple and 3 are relied on by the tests below.
const char* const Definitions = R"(<settings><section id="s"><category id="c"><group id="g">
  <setting id="a.master" type="boolean"><level>4</level><default>true</default></setting>
  <setting id="a.mode" type="string"><level>4</level><default>simple</default></setting>
  <setting id="a.count" type="integer"><level>4</level><default>3</default></setting>
  <setting id="a.enabled" type="boolean"><level>4</level><default>false</default>
    <dependencies><dependency type="Enable" setting="a.master">true</dependency></dependencies>
  </setting>
  <setting id="a.grandchild" type="boolean" parent="a.enabled"><level>4</level>
    <default>false</default></setting>
  <setting id="a.visible" type="boolean"><level>4</level><default>false</default>
    <dependencies><dependency type="visible"><or>
      <condition setting="a.mode">expert</condition>
      <condition setting="a.mode" operator="contains">adv</condition>
    </or></dependency></dependencies>
  </setting>
  <setting id="a.options" type="string"><level>4</level><default>simple</default>
    <constraints><options>modes</options></constraints>
    <dependencies><dependency type="update" setting="a.mode"/></dependencies>
  </setting>
  <setting id="a.needsdx" type="boolean"><level>4</level><default>false</default>
    <requirement>has_dx</requirement></setting>
  <setting id="a.needsupnp" type="boolean"><level>4</level><default>false</default>
    <requirement><or><condition>has_dx</condition><condition>has_upnp</condition></or>
    </requirement></setting>
</group></category></section></settings>)";

// The options of a.options: one per word of a.mode.
void FillModes(const CSetting* setting, StringSettingOptions& list, std::string& current, void*)
{
  // The whole value of a.mode becomes the single option, as label and as value. Writing it to
  // current as well makes the setting take that value, which is how a change of a.mode moves
  // a.options.
  const std::string mode = setting->GetSettingsManager()->GetString("a.mode");
  list.emplace_back(mode, mode);
  current = mode;
}

class SettingDependencyTest : public ::testing::Test
{
protected:
  SettingDependencyTest()
  {
    // The define is in place before the definitions that ask for it are read.
    manager.AddCondition("has_upnp");
    // The name has to match the text of the options element in the definitions, or a.options would
    // not find its filler.
    manager.RegisterSettingOptionsFiller("modes", FillModes);
    Xml doc(Definitions);
    EXPECT_TRUE(manager.Initialize(doc.Root()));
    manager.SetInitialized();
    // Only the dependants are listed, so changes of a.master or a.mode themselves leave nothing in
    // the record.
    manager.RegisterCallback(&callback, {"a.enabled", "a.grandchild", "a.visible", "a.options"});
    manager.SetLoaded();
  }

  CSetting* Get(const std::string& id) { return manager.GetSetting(id); }

  // Evaluates a dependency that belongs to no setting, so a test can try an expression on the
  // current values without adding it to the definitions.
  bool Check(const std::string& xml)
  {
    Xml doc(xml);
    CSettingDependency dependency(&manager);
    EXPECT_TRUE(dependency.Deserialize(doc.Root())) << xml;
    return dependency.Check();
  }

  // Picks the ids reported for one property, in the order of the reports. Repeated reports stay in
  // the list, which lets tests count them.
  std::vector<std::string> Properties(const std::string& name)
  {
    std::vector<std::string> ids;
    for (const auto& [id, property] : callback.properties)
    {
      if (property == name)
        ids.push_back(id);
    }
    return ids;
  }

  // Declared before the manager, so it is destroyed after it and the pointer given to
  // RegisterCallback stays valid as long as the manager exists.
  RecordingCallback callback;
  CSettingsManager manager;
};

} // namespace

TEST_F(SettingDependencyTest, LeavesCompareSettingValuesAndConditions)
{
  // The table relies on these two values. They differ from the defaults, so a row that wrongly
  // compared with a default would fail.
  ASSERT_TRUE(manager.SetString("a.mode", "advanced"));
  ASSERT_TRUE(manager.SetInt("a.count", 12));
  struct Case
  {
    const char* xml;
    bool result;
  };
  // Values are compared as text, so 12 contains "2". For the boolean setting "TRUE" equals true,
  // but contains on a string respects case, so "vanc" is found in "advanced" and "VANC" is not. A
  // bare "!" negates the default comparison, and negated="true" does the same. In the nested row
  // the or holds through the count of 12 and a.master is true, so the and holds.
  const Case cases[] = {
      {R"(<dependency type="enable" setting="a.master">true</dependency>)", true},
      {R"(<dependency type="enable" setting="a.master">TRUE</dependency>)", true},
      {R"(<dependency type="enable" setting="a.master">false</dependency>)", false},
      {R"(<dependency type="enable" setting="a.master" operator="!is">false</dependency>)", true},
      {R"(<dependency type="enable" setting="a.master" operator="!">true</dependency>)", false},
      {R"(<dependency type="enable" setting="a.count">12</dependency>)", true},
      {R"(<dependency type="enable" setting="a.count" operator="contains">2</dependency>)", true},
      {R"(<dependency type="enable" setting="a.mode" operator="contains">vanc</dependency>)", true},
      {R"(<dependency type="enable" setting="a.mode" operator="contains">VANC</dependency>)",
       false},
      {R"(<dependency type="enable" setting="a.mode" operator="!contains">x</dependency>)", true},
      {R"(<dependency type="enable" setting="a.mode" operator="!CONTAINS">adv</dependency>)",
       false},
      {R"(<dependency type="enable" setting="a.mode" negated="true">simple</dependency>)", true},
      {R"(<dependency type="visible" on="property" name="isdefined">has_upnp</dependency>)", true},
      {R"(<dependency type="visible" on="Property" name="isdefined">has_dx</dependency>)", false},
      {R"(<dependency type="update"><and><condition setting="a.master">true</condition>
          <or><condition setting="a.mode">simple</condition>
          <condition setting="a.count">12</condition></or></and></dependency>)",
       true},
      {R"(<dependency type="update"><condition setting="a.master">false</condition>
          <condition setting="a.count">12</condition></dependency>)",
       false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, Check(c.xml)) << c.xml;
}

TEST_F(SettingDependencyTest, ReadingRefusesBadTypesTargetsAndOperators)
{
  struct Case
  {
    const char* xml;
    bool ok;
    const char* log; // the warning a failed read writes
  };
  // An operator may be empty or in upper case, but apart from a leading "!" the whole word has to
  // be known: "xis" is refused although it ends in "is". Property targets need a name and setting
  // targets need a setting. The last row shows that an error in a child condition fails the whole
  // dependency.
  const Case cases[] = {
      {R"(<dependency setting="a.mode">x</dependency>)", false,
       "CSettingDependency: missing or unknown dependency type definition"},
      {R"(<dependency type="hide" setting="a.mode">x</dependency>)", false,
       "CSettingDependency: missing or unknown dependency type definition"},
      {R"(<dependency type="enable" on="value" setting="a.mode">x</dependency>)", false,
       "CSettingDependencyCondition: unknown target \"value\""},
      {R"(<dependency type="enable" on="property">x</dependency>)", false,
       "CSettingDependencyCondition: missing name for dependency"},
      {R"(<dependency type="enable">x</dependency>)", false,
       "CSettingDependencyCondition: missing setting for dependency"},
      {R"(<dependency type="enable" setting="a.mode" operator="isnot">x</dependency>)", false,
       "CSettingDependencyCondition: unknown operator \"isnot\""},
      {R"(<dependency type="enable" setting="a.mode" operator="xis">x</dependency>)", false,
       "CSettingDependencyCondition: unknown operator \"xis\""},
      {R"(<dependency type="enable" setting="a.mode" operator="x">x</dependency>)", false,
       "CSettingDependencyCondition: unknown operator \"x\""},
      {R"(<dependency type="enable" setting="a.mode" operator="IS">x</dependency>)", true, nullptr},
      {R"(<dependency type="enable" setting="a.mode" operator="">x</dependency>)", true, nullptr},
      {R"(<dependency type="enable"><condition setting="a.mode" operator="has">x</condition>
          </dependency>)",
       false, "CSettingDependencyCondition: unknown operator \"has\""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.xml);
    CapturedLog log;
    Xml doc(c.xml);
    CSettingDependency dependency(&manager);
    EXPECT_EQ(c.ok, dependency.Deserialize(doc.Root()));
    if (c.log != nullptr)
    {
      // One warning per failed read is expected; a second copy of the message would fail the row.
      EXPECT_EQ(1u, log.Count(c.log)) << log.Text();
    }
  }
}

TEST_F(SettingDependencyTest, AnUnknownSettingFailsEveryCheckWithAWarning)
{
  CapturedLog log;
  Xml doc(R"(<dependency type="enable"><condition setting="a.none">x</condition>
             <condition setting="a.none" negated="true">x</condition></dependency>)");
  CSettingDependency dependency(&manager);
  // Reading succeeds although a.none does not exist, because the setting is looked up when the
  // condition is checked.
  ASSERT_TRUE(dependency.Deserialize(doc.Root()));
  const auto leaves = dependency.Get()->GetValues();
  ASSERT_EQ(2u, leaves.size());
  // Each leaf is asked directly, so the result and the warning of the second do not depend on how
  // the combination treats the first. The negated leaf has to fail too: negation must not turn an
  // unknown setting into a match.
  for (const auto& leaf : leaves)
    EXPECT_FALSE(dynamic_cast<const CSettingDependencyCondition&>(*leaf).Check());
  EXPECT_EQ(2u,
            log.Count("CSettingDependencyCondition: unable to check condition on unknown setting "
                      "\"a.none\""));
}

TEST_F(SettingDependencyTest, TheReferredSettingsAreCollectedFromEveryLevel)
{
  Xml doc(R"(<dependency type="visible"><condition setting="a.one">1</condition>
    <or><condition setting="a.two">2</condition><and><condition setting="a.three">3</condition>
    <condition on="property" name="isdefined">x</condition></and></or></dependency>)");
  CSettingDependency dependency(&manager);
  ASSERT_TRUE(dependency.Deserialize(doc.Root()));
  EXPECT_EQ(SettingDependencyTypeVisible, dependency.GetType());
  // The property condition refers to no setting and adds nothing. std::set sorts its entries,
  // which is why a.three stands before a.two. The three settings are not defined in the manager,
  // and collecting their ids does not need them to be.
  EXPECT_EQ((std::set<std::string>{"a.one", "a.three", "a.two"}), dependency.GetSettings());

  // Built in code: a.master is true or a.mode is "expert".
  CSettingDependency built(SettingDependencyTypeEnable, &manager);
  // The returned combination is part of built, so whatever is added to it later counts when built
  // is checked.
  auto any = built.Or();
  // With its default a.master is "true", so this leaf is false and the or depends on the inner
  // combination alone.
  any->Add(std::make_shared<CSettingDependencyCondition>("a.master", "false", false, &manager));
  // A combination made without an operation is an and. Its two leaves are a.mode being "simple"
  // and has_upnp being defined, and both hold at the start.
  auto inner = std::make_shared<CSettingDependencyConditionCombination>(&manager);
  inner->Add(std::make_shared<CSettingDependencyCondition>("a.mode", "simple", false, &manager))
      .Add(std::make_shared<CSettingDependencyCondition>("isdefined", "has_upnp", "", false,
                                                         &manager));
  any->Add(inner);
  // The isdefined condition has an empty setting id, and that id does not turn up in the set.
  EXPECT_EQ((std::set<std::string>{"a.master", "a.mode"}), built.GetSettings());
  EXPECT_TRUE(built.Check());
  ASSERT_TRUE(manager.SetString("a.mode", "other"));
  // With a.mode at "other" the inner and fails, and a.master is still not "false", so neither
  // branch of the or is left.
  EXPECT_FALSE(built.Check());
}

TEST_F(SettingDependencyTest, EnableDependenciesAndParentsPropagateToDependants)
{
  CSetting* enabled = Get("a.enabled");
  CSetting* grandchild = Get("a.grandchild");
  ASSERT_NE(nullptr, enabled);
  ASSERT_NE(nullptr, grandchild);
  EXPECT_TRUE(enabled->IsEnabled());
  // The value of a.enabled is false by default, yet its child is enabled: the child follows
  // whether its parent is enabled, not what the parent holds.
  EXPECT_TRUE(grandchild->IsEnabled());

  ASSERT_TRUE(manager.SetBool("a.master", false));
  EXPECT_FALSE(enabled->IsEnabled());
  EXPECT_FALSE(grandchild->IsEnabled()); // through its parent
  // The parent is reported before its child, and each of them once. The grandchild has no
  // dependency of its own.
  EXPECT_EQ((std::vector<std::string>{"a.enabled", "a.grandchild"}), Properties("enabled"));

  ASSERT_TRUE(manager.SetBool("a.master", true));
  EXPECT_TRUE(grandchild->IsEnabled());
  // Two reports from switching off and two from switching on again.
  EXPECT_EQ(4u, Properties("enabled").size());
}

TEST_F(SettingDependencyTest, VisibleAndUpdateDependenciesFollowTheirSetting)
{
  CSetting* visible = Get("a.visible");
  // The static_cast relies on a.options being defined with type string.
  auto* options = static_cast<CSettingString*>(Get("a.options"));
  ASSERT_NE(nullptr, visible);
  ASSERT_NE(nullptr, options);
  EXPECT_FALSE(visible->IsVisible());

  ASSERT_TRUE(manager.SetString("a.mode", "advanced"));
  // "advanced" is not "expert", but it contains "adv", so the second condition of the or holds.
  EXPECT_TRUE(visible->IsVisible());
  EXPECT_EQ((std::vector<std::string>{"a.visible"}), Properties("visible"));
  EXPECT_EQ((std::vector<std::string>{"a.options"}), Properties("options"));
  EXPECT_EQ((StringSettingOptions{{"advanced", "advanced"}}), options->GetDynamicOptions());
  EXPECT_EQ("advanced", options->GetValue()); // the filler moved it
  // The filler's value differs from the default "simple", so the setting counts as changed
  // although nobody set it directly.
  EXPECT_TRUE(options->IsChanged());

  ASSERT_TRUE(manager.SetString("a.mode", "expert"));
  // "expert" no longer contains "adv", but now the first condition of the or holds, so the setting
  // stays visible without a gap.
  EXPECT_TRUE(visible->IsVisible());
  ASSERT_TRUE(manager.SetString("a.mode", "simple"));
  EXPECT_FALSE(visible->IsVisible());
  // The mode went through advanced, expert and simple, and each change refreshed the options once.
  EXPECT_EQ(3u, Properties("options").size());
}

TEST_F(SettingDependencyTest, RequirementsFollowTheDefines)
{
  EXPECT_FALSE(Get("a.needsdx")->MeetsRequirements());
  // has_dx is missing here as well, but the or is satisfied by has_upnp.
  EXPECT_TRUE(Get("a.needsupnp")->MeetsRequirements());
  // A setting without a requirement element meets its requirements.
  EXPECT_TRUE(Get("a.master")->MeetsRequirements());

  manager.AddCondition("has_dx");
  CSetting* needsDx = Get("a.needsdx");
  // The define was added after the definitions were read, so the requirement is evaluated again
  // explicitly before the result is asked for.
  needsDx->CheckRequirements();
  EXPECT_TRUE(needsDx->MeetsRequirements());
}
