#include "ManagerTestSupport.h"

#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingSection.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using manager_test::Manager;
using manager_test::ScopedLog;
using manager_test::Xml;

namespace
{

template<class T>
std::vector<std::string> Ids(const std::vector<T*>& items)
{
  std::vector<std::string> ids;
  for (const T* item : items)
    ids.push_back(item->GetId());
  return ids;
}

using Ids_t = std::vector<std::string>;

const char* const BaseDefinitions = R"(<settings>
  <section id="general" label="100">
    <category id="display" label="101" help="102">
      <group id="1">
        <setting id="general.flag" type="boolean" label="200">
          <level>0</level><default>true</default><control type="toggle"/>
        </setting>
        <setting id="general.count" type="integer">
          <default>3</default>
          <constraints><minimum>0</minimum><step>1</step><maximum>10</maximum></constraints>
          <control type="spinner" format="integer"/>
        </setting>
        <setting id="general.ratio" type="number">
          <level>2</level><default>0.5</default><control type="slider" format="number"/>
        </setting>
        <setting id="general.name" type="string">
          <default>abc</default><control type="edit" format="string"/>
        </setting>
        <setting id="general.run" type="action"><control type="button" format="action"/></setting>
        <setting id="general.tags" type="list[integer]">
          <default>1|2</default><control type="list" format="integer"/>
        </setting>
      </group>
      <group id="3">
        <setting id="general.hidden" type="string"><level>4</level><default>x</default></setting>
      </group>
    </category>
  </section>
</settings>)";

// Updates settings of the first document and places new ones among them.
const char* const UpdatingDefinitions = R"(<settings>
  <section id="general">
    <category id="display">
      <group id="3">
        <setting id="general.first" type="integer" before="General.Hidden" after="general.hidden">
          <default>1</default><control type="spinner" format="integer"/>
        </setting>
      </group>
      <group id="1" label="300">
        <setting id="general.count"><default>5</default></setting>
        <setting id="general.after" type="boolean" after="GENERAL.FLAG">
          <default>false</default><control type="toggle"/>
        </setting>
        <setting id="general.end" type="boolean" before="nothere">
          <default>false</default><control type="toggle"/>
        </setting>
      </group>
      <group id="2" after="1">
        <control type="title"/>
        <setting id="general.middle" type="string">
          <default>m</default><control type="edit" format="string"/>
        </setting>
      </group>
    </category>
    <category id="audio" before="display">
      <group id="1">
        <setting id="general.volume" type="number">
          <level>3</level><default>1.5</default><control type="slider" format="percentage"/>
        </setting>
      </group>
    </category>
  </section>
  <section id="extra">
    <category id="only">
      <group id="1">
        <setting id="extra.secret" type="boolean"><level>4</level><default>false</default></setting>
      </group>
    </category>
  </section>
</settings>)";

} // namespace

TEST(SettingTree, TwoDocumentsBuildOneTreeOfEveryType)
{
  Manager m;
  ASSERT_TRUE(m.Define({BaseDefinitions, UpdatingDefinitions}));
  CSettingsManager& manager = m.manager;

  EXPECT_EQ(Ids(manager.GetSections()), (Ids_t{"extra", "general"}));
  CSettingSection* general = manager.GetSection("General");
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->GetLabel(), 100);
  EXPECT_EQ(Ids(general->GetCategories()), (Ids_t{"audio", "display"}));

  CSettingCategory* display = general->GetCategories()[1];
  EXPECT_EQ(display->GetLabel(), 101);
  EXPECT_EQ(display->GetHelp(), 102);
  EXPECT_EQ(Ids(display->GetGroups()), (Ids_t{"1", "2", "3"}));

  CSettingGroup* group1 = display->GetGroups()[0];
  EXPECT_EQ(group1->GetLabel(), 300);
  EXPECT_EQ(Ids(group1->GetSettings()),
            (Ids_t{"general.flag", "general.after", "general.count", "general.ratio",
                   "general.name", "general.run", "general.tags", "general.end"}));
  EXPECT_EQ(Ids(display->GetGroups()[2]->GetSettings()),
            (Ids_t{"general.first", "general.hidden"}));
  ASSERT_NE(display->GetGroups()[1]->GetControl(), nullptr);
  EXPECT_EQ(display->GetGroups()[1]->GetControl()->GetType(), "title");

  // Every type, each indexed under its id with its control.
  const struct
  {
    const char* id;
    SettingType type;
    const char* value;
    const char* control;
  } expected[] = {
      {"general.flag", SettingTypeBool, "true", "toggle"},
      {"general.count", SettingTypeInteger, "5", "spinner"},
      {"general.ratio", SettingTypeNumber, "0.5", "slider"},
      {"general.name", SettingTypeString, "abc", "edit"},
      {"general.run", SettingTypeAction, "", "button"},
      {"general.tags", SettingTypeList, "1|2", "list"},
      {"general.hidden", SettingTypeString, "x", nullptr},
      {"general.volume", SettingTypeNumber, "1.5", "slider"},
      {"extra.secret", SettingTypeBool, "false", nullptr},
  };
  for (const auto& test : expected)
  {
    SCOPED_TRACE(test.id);
    CSetting* setting = manager.GetSetting(test.id);
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->GetType(), test.type);
    EXPECT_EQ(setting->ToString(), test.value);
    if (test.control == nullptr)
      EXPECT_EQ(setting->GetControl(), nullptr);
    else
    {
      ASSERT_NE(setting->GetControl(), nullptr);
      EXPECT_EQ(setting->GetControl()->GetType(), test.control);
    }
  }
  auto* tags = static_cast<CSettingList*>(manager.GetSetting("general.tags"));
  EXPECT_EQ(tags->GetElementType(), SettingTypeInteger);
  EXPECT_EQ(manager.GetSetting("general.flag")->GetLabel(), 200);
}

TEST(SettingTree, QueriesFilterByLevelRequirementsAndVisibility)
{
  Manager m;
  m.manager.AddCondition("has_a");
  ASSERT_TRUE(m.Define({R"(<settings>
    <section id="s">
      <category id="basic">
        <group id="1">
          <setting id="s.basic" type="boolean"><level>0</level><default>true</default>
            <control type="toggle"/></setting>
          <setting id="s.expert" type="boolean"><level>3</level><default>true</default>
            <control type="toggle"/></setting>
          <setting id="s.needsb" type="boolean"><level>0</level><requirement>has_b</requirement>
            <default>true</default><control type="toggle"/></setting>
        </group>
        <group id="2"><visible>false</visible>
          <setting id="s.ingroup2" type="boolean"><level>0</level><default>true</default>
            <control type="toggle"/></setting>
        </group>
      </category>
      <category id="expert">
        <requirement>has_a</requirement>
        <group id="1">
          <setting id="s.onlyexpert" type="boolean"><level>3</level><default>true</default>
            <control type="toggle"/></setting>
        </group>
      </category>
      <category id="missing">
        <requirement>has_b</requirement>
        <group id="1">
          <setting id="s.gone" type="boolean"><level>0</level><default>true</default>
            <control type="toggle"/></setting>
        </group>
      </category>
    </section></settings>)"}));

  const CSettingSection* section = m.manager.GetSection("s");
  ASSERT_NE(section, nullptr);
  // A category with settings only above the level is left out, though visible.
  EXPECT_EQ(Ids(section->GetCategories(0)), (Ids_t{"basic"}));
  EXPECT_EQ(Ids(section->GetCategories(3)), (Ids_t{"basic", "expert"}));

  const CSettingCategory* basic = section->GetCategories()[0];
  EXPECT_EQ(Ids(basic->GetGroups(0)), (Ids_t{"1"}));
  const CSettingGroup* group = basic->GetGroups()[0];
  EXPECT_EQ(Ids(group->GetSettings(0)), (Ids_t{"s.basic"}));
  EXPECT_EQ(Ids(group->GetSettings(4)), (Ids_t{"s.basic", "s.expert"}));
  EXPECT_FALSE(m.manager.GetSetting("s.needsb")->MeetsRequirements());
}

TEST(SettingTree, AFailingChildIsDroppedWhenNewAndKeptWhenItExisted)
{
  Manager m;
  ScopedLog log;
  ASSERT_TRUE(m.Define({
      R"(<settings><section id="s"><category id="c">
        <group id="old">
          <setting id="s.kept" type="boolean"><default>true</default><control type="toggle"/></setting>
        </group>
      </category></section></settings>)",
      R"(<settings><section id="s"><category id="c">
        <group id="old">
          <setting id="s.before" type="boolean"><default>true</default><control type="toggle"/></setting>
          <setting id="s.notype"/>
          <setting id="s.never" type="boolean"><default>true</default><control type="toggle"/></setting>
        </group>
        <group id="new">
          <setting id="s.alsonotype"/>
        </group>
        <group id="badcontrol">
          <control type="spinner"/>
          <setting id="s.unknown" type="frobnicate"/>
          <setting id="s.retained" type="boolean"><default>true</default><control type="toggle"/></setting>
        </group>
        <group id="untyped"><control/></group>
        <group id="uncreatable"><control type="wheel"/></group>
        <group id="withoutid"><setting type="boolean"/></group>
        <group><setting id="s.noid" type="boolean"/></group>
      </category>
      <category id="denied">
        <access><condition negated="yes">x</condition></access>
        <group id="1"><setting id="s.denied" type="boolean"><default>true</default>
          <control type="toggle"/></setting></group>
      </category></section></settings>)"}));

  const CSettingCategory* category = m.manager.GetSection("s")->GetCategories()[0];
  EXPECT_EQ(m.manager.GetSection("s")->GetCategories().size(), 1u);
  EXPECT_EQ(Ids(category->GetGroups()), (Ids_t{"old", "badcontrol", "withoutid"}));
  // The settings read before the one without a type stay.
  EXPECT_EQ(Ids(category->GetGroups()[0]->GetSettings()), (Ids_t{"s.kept", "s.before"}));
  EXPECT_EQ(m.manager.GetSetting("s.never"), nullptr);
  // A control that fails to read leaves the group with its settings, without control.
  const CSettingGroup* badControl = category->GetGroups()[1];
  EXPECT_EQ(badControl->GetControl(), nullptr);
  EXPECT_EQ(Ids(badControl->GetSettings()), (Ids_t{"s.retained"}));
  EXPECT_EQ(m.manager.GetSetting("s.denied"), nullptr);

  for (const char* line : {
           "CSettingGroup: unable to read setting type of \"s.notype\"",
           "CSettingCategory: unable to read group \"old\"",
           "CSettingCategory: unable to read group \"new\"",
           "CSettingGroup: unable to read control \"spinner\"",
           "CSettingGroup: unknown setting type \"frobnicate\" of \"s.unknown\"",
           "CSettingGroup: unable to create new setting \"s.unknown\"",
           "CSettingGroup: unable to read control type",
           "CSettingGroup: unable to create new control \"wheel\"",
           "CSettingSection: unable to read category \"denied\"",
       })
    EXPECT_TRUE(log.Has(line)) << line;
}

TEST(SettingTree, AnUntypedElementUpdatesAnExistingSetting)
{
  Manager m;
  ASSERT_TRUE(m.Define({
      R"(<settings><section id="s"><category id="c"><group id="1">
        <setting id="s.value" type="integer" label="5"><default>1</default>
          <control type="spinner" format="integer"/></setting>
      </group></category></section></settings>)",
      R"(<settings><section id="s"><category id="c"><group id="1">
        <setting id="s.value" label="6"><control type="edit" format="integer"/></setting>
      </group></category></section></settings>)"}));

  const CSetting* setting = m.manager.GetSetting("s.value");
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(setting->GetLabel(), 6);
  EXPECT_EQ(setting->ToString(), "1");
  ASSERT_NE(setting->GetControl(), nullptr);
  EXPECT_EQ(setting->GetControl()->GetType(), "edit");
}

TEST(SettingTree, DefinitionDocumentsAreCheckedAsAWhole)
{
  Manager m;
  ScopedLog log;
  Xml wrongRoot("<definitions/>");
  EXPECT_FALSE(m.manager.Initialize(wrongRoot.Root()));
  EXPECT_TRUE(log.Has("CSettingsManager: error reading settings definition: doesn't contain "
                      "<settings> tag"));
  EXPECT_FALSE(m.manager.Initialize(nullptr));

  // A section whose common part fails is left out; the others are read.
  Xml document(R"(<SETTINGS>
    <section id="bad"><requirement><condition negated="maybe">x</condition></requirement></section>
    <section id="good"/>
    <section/>
  </SETTINGS>)");
  EXPECT_TRUE(m.manager.Initialize(document.Root()));
  EXPECT_TRUE(log.Has("CSettingsManager: unable to read section \"bad\""));
  EXPECT_EQ(Ids(m.manager.GetSections()), (Ids_t{"good"}));

  m.manager.SetInitialized();
  Xml later("<settings><section id=\"late\"/></settings>");
  EXPECT_FALSE(m.manager.Initialize(later.Root()));
  EXPECT_EQ(m.manager.GetSection("late"), nullptr);
  EXPECT_TRUE(log.Has("CSettingsManager: requested setting section (late) was not found."));
}
