// The caller rule's tables name the program's own built-ins and settings: a
// row with a typo would leave the command refused to every remote, or the
// setting open to every client.

#include "application/ApplicationBuiltins.h"
#include "application/GUIBuiltins.h"
#include "application/PlayerBuiltins.h"
#include "commands/CallerRule.h"
#include "music/scanner/MusicLibraryBuiltins.h"
#include "scripting/ScriptBuiltins.h"
#include "settings/SkinBuiltins.h"
#include "settings/lib/SettingSection.h"
#include "settings/lib/SettingsManager.h"
#include "testsupport/LoadedSettingsTest.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace
{

class CallerRuleTablesTest : public testsupport::LoadedSettingsTest
{
protected:
  // Collects the id of every setting by walking sections, categories and groups. The set is
  // ordered, which the prefix search in the test below depends on.
  std::set<std::string> SettingIds() const
  {
    std::set<std::string> ids;
    for (const CSettingSection* section : CSettings::Get().GetSettingsManager()->GetSections())
      for (const CSettingCategory* category : section->GetCategories())
        for (const CSettingGroup* group : category->GetGroups())
          for (const CSetting* setting : group->GetSettings())
            ids.insert(setting->GetId());
    return ids;
  }
};

TEST_F(CallerRuleTablesTest, EveryRowNamesABuiltinOrSettingOfTheProgram)
{
  std::set<std::string> commands;
  for (const BuiltinCommandMap& module :
       {CApplicationBuiltins::GetOperations(), CPlayerBuiltins::GetOperations(),
        CGUIBuiltins::GetOperations(), CScriptBuiltins::GetOperations(),
        CSkinBuiltins::GetOperations(), CMusicLibraryBuiltins::GetOperations()})
    for (const auto& entry : module)
      commands.insert(entry.first);
  // Names must match exactly, letter case included, since the set compares plain strings.
  for (const std::string& name : CCallerRule::ClientCommandNames())
    EXPECT_EQ(1u, commands.count(name)) << name;

  const std::set<std::string> settings = SettingIds();
  // Stops at once when the settings have not been loaded, instead of reporting a failure for each
  // guarded row.
  ASSERT_GT(settings.size(), 100u);
  for (const std::string& id : CCallerRule::GuardedSettingIds())
  {
    // A row ending in a dot guards a whole family of ids; one without it must be a complete id.
    // back() needs a non-empty row.
    if (id.back() != '.')
    {
      EXPECT_EQ(1u, settings.count(id)) << id;
      continue;
    }
    // Ids sharing a prefix sort together, right at or after the prefix itself, so looking at one
    // element is enough. With "w.z" and "x.a" in the set, "x." lands on "x.a" and passes, while
    // "y." lands on end().
    const auto first = settings.lower_bound(id);
    EXPECT_TRUE(first != settings.end() && first->starts_with(id)) << id;
  }
}

} // namespace
