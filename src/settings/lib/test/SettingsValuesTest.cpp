/*
 * These tests check how setting values travel between a manager and XML: reading, writing,
 * migrating old ids and refusing bad input. Those based on ValuesFile go through a real file in a
 * temporary folder, while the last one works on documents in memory. Definitions must be in place
 * before values can be loaded or saved, and an id such as v.count maps to the element count inside
 * the element v. The final test adds a Handler that logs every stage, so the order of handlers,
 * values and sub-settings can be compared as one list.
 */
#include "ManagerTestSupport.h"

#include "core/VRINTinyXML.h"
#include "core/test/PosixFileAccess.h"
#include "settings/lib/ISettingsHandler.h"
#include "settings/lib/ISubSettings.h"
#include "settings/lib/SettingList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>

using manager_test::Manager;
using manager_test::Recorder;
using manager_test::ScopedLog;
using manager_test::Xml;

namespace
{

namespace fs = std::filesystem;

// The last two ids cannot be stored, since an id needs exactly a section and a name: v.deep.id has
// three parts and v has one. They are here to show that such settings are skipped on both loading
// and saving.
const char* const ValueDefinitions = R"(<settings><section id="v"><category id="c"><group id="1">
  <setting id="v.flag" type="boolean"><default>true</default><control type="toggle"/></setting>
  <setting id="v.count" type="integer"><default>3</default>
    <control type="spinner" format="integer"/></setting>
  <setting id="v.ratio" type="number"><default>0.5</default>
    <control type="slider" format="number"/></setting>
  <setting id="v.name" type="string"><default>abc</default>
    <control type="edit" format="string"/></setting>
  <setting id="v.tags" type="list[integer]"><default>1|2</default>
    <control type="list" format="integer"/></setting>
  <setting id="v.run" type="action"><control type="button" format="action"/></setting>
  <setting id="v.deep.id" type="integer"><level>4</level><default>1</default></setting>
  <setting id="v" type="integer"><level>4</level><default>1</default></setting>
</group></category></section></settings>)";

// A profile folder with the values file, read and written through the
// file access slots as the application does.
class ValuesFile : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The call to mkdtemp replaces the six X characters in place, so the string has to be
    // writable, and afterwards it holds the real folder name. A unique folder per test keeps runs
    // apart.
    std::string pattern = (fs::temp_directory_path() / "pemtar-values-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    m_path = (m_dir / "guisettings.xml").string();
  }
  void TearDown() override
  {
    // Passing an error code selects the overload that does not throw on file system errors, so a
    // failed cleanup cannot fail a test.
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }

  // The stream is a temporary that is flushed and closed at the end of the statement, so the file
  // is complete when the method returns.
  void Write(const std::string& text) { std::ofstream(m_path, std::ios::binary) << text; }
  std::string Read() const
  {
    std::ifstream in(m_path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // False means either that the file did not parse or that the manager refused it. In the first
  // case the updated flag is left as the caller set it.
  bool LoadInto(CSettingsManager& manager, bool& updated)
  {
    CVRINTinyXML document;
    if (!document.LoadFile(m_path))
      return false;
    return manager.Load(document.RootElement(), updated);
  }

  bool SaveFrom(const CSettingsManager& manager)
  {
    CVRINTinyXML document;
    // TinyXML inserts a copy of the element and returns a pointer to that copy, which is the node
    // the manager must fill. If saving is refused, the file is not written at all.
    TiXmlNode* root = document.InsertEndChild(TiXmlElement("settings"));
    return manager.Save(root) && document.SaveFile(m_path);
  }

  CScopedPosixFileAccess m_files;
  fs::path m_dir;
  std::string m_path;
};

struct Snapshot
{
  std::string value;
  bool isDefault;
  // The marker takes part in the comparison: a 3 that is the default and a 3 that counts as chosen
  // are different states, although their text is the same.
  bool operator==(const Snapshot& other) const
  {
    return value == other.value && isDefault == other.isDefault;
  }
};

// Covers the five ids that can be stored and hold a value. The lookups are dereferenced directly,
// so the manager must have been defined with ValueDefinitions.
std::map<std::string, Snapshot> Values(CSettingsManager& manager)
{
  std::map<std::string, Snapshot> values;
  for (const char* id : {"v.flag", "v.count", "v.ratio", "v.name", "v.tags"})
  {
    const CSetting* setting = manager.GetSetting(id);
    values[id] = {setting->ToString(), setting->IsDefault()};
  }
  return values;
}

} // namespace

TEST_F(ValuesFile, ValuesRoundTripWithTheirDefaultMarkers)
{
  // The marker on count is written as "TRUE" to show that its case does not matter. The elements
  // run and deep belong to settings that are not read from a file.
  Write(R"(<settings>
    <v><flag>false</flag><count default="TRUE">7</count><ratio>0.25</ratio>
       <name>hello</name><tags>4|5|6</tags><run>x</run><deep>9</deep></v>
  </settings>)");

  Manager first;
  ASSERT_TRUE(first.Define({ValueDefinitions}));
  // Starts as true so that the check below proves that Load itself cleared it.
  bool updated = true;
  std::map<std::string, CSetting*> loaded;
  {
    // The document ends with this block, while the values are checked after it, so the settings
    // must not depend on its nodes.
    CVRINTinyXML document;
    ASSERT_TRUE(document.LoadFile(m_path));
    ASSERT_TRUE(first.manager.Load(document.RootElement(), updated, true, &loaded));
  }
  first.manager.SetLoaded();
  EXPECT_FALSE(updated);
  // A value stored as the default follows the definitions.
  EXPECT_EQ(first.manager.GetInt("v.count"), 3);
  EXPECT_FALSE(first.manager.GetBool("v.flag"));
  EXPECT_EQ(first.manager.GetSetting("v.ratio")->ToString(), "0.25");
  EXPECT_EQ(first.manager.GetString("v.name"), "hello");
  EXPECT_EQ(first.manager.GetSetting("v.tags")->ToString(), "4|5|6");
  std::vector<std::string> loadedIds;
  for (const auto& [id, setting] : loaded)
    loadedIds.push_back(id);
  // The setting v.count is reported as loaded although its stored 7 was dropped in favour of the
  // default. The action and the two ids that cannot be stored are absent.
  EXPECT_EQ(loadedIds,
            (std::vector<std::string>{"v.count", "v.flag", "v.name", "v.ratio", "v.tags"}));

  // For v.flag, true is the default, so this change makes the saved element carry the default
  // marker again, while count with 9 is written without one.
  EXPECT_TRUE(first.manager.SetBool("v.flag", true));
  EXPECT_TRUE(first.manager.SetInt("v.count", 9));
  // Numbers are written with six significant digits, so 1234567 becomes 1.23457e+06 and reads back
  // as 1234570. The snapshots below still agree, because they compare the text and both values
  // print alike.
  EXPECT_TRUE(first.manager.SetNumber("v.ratio", 1234567.0));
  EXPECT_TRUE(first.manager.SetString("v.name", "a < b & \"c\""));
  ASSERT_TRUE(SaveFrom(first.manager));

  const std::string text = Read();
  for (const char* element : {"<flag default=\"true\">true</flag>", "<count>9</count>",
                              "<ratio>1.23457e+06</ratio>", "<tags>4|5|6</tags>"})
    EXPECT_NE(text.find(element), std::string::npos) << element << "\n" << text;
  for (const char* absent : {"<run", "<deep", "<id", "<v>1"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
  // Settings come in id order, one section element for all of them.
  EXPECT_LT(text.find("<count"), text.find("<flag"));
  // The first and the last match being the same position proves that the section element occurs
  // once.
  EXPECT_EQ(text.find("<v>"), text.rfind("<v>"));

  Manager second;
  ASSERT_TRUE(second.Define({ValueDefinitions}));
  ASSERT_TRUE(LoadInto(second.manager, updated));
  EXPECT_FALSE(updated);
  EXPECT_EQ(Values(second.manager), Values(first.manager));
  EXPECT_EQ(second.manager.GetString("v.name"), "a < b & \"c\"");
}

TEST_F(ValuesFile, UnreadableValuesAndUnstorableIdsAreReportedAndSkipped)
{
  ScopedLog log;
  // Three kinds of bad input: digits followed by letters, a word that is not accepted as a
  // boolean, and an element without text. None of them makes the load as a whole fail; each
  // setting just keeps its default.
  Write(R"(<settings><v><count>12abc</count><flag>yes</flag><name/></v></settings>)");
  Manager m;
  ASSERT_TRUE(m.Define({ValueDefinitions}));
  bool updated = false;
  ASSERT_TRUE(LoadInto(m.manager, updated));

  EXPECT_EQ(m.manager.GetInt("v.count"), 3);
  EXPECT_TRUE(m.manager.GetBool("v.flag"));
  // An element without text is the empty value, which this string refuses.
  EXPECT_EQ(m.manager.GetString("v.name"), "abc");
  for (const char* line : {"CSettingsManager: unable to read value of setting \"v.count\"",
                           "CSettingsManager: unable to read value of setting \"v.flag\"",
                           "CSettingsManager: unable to read value of setting \"v.name\"",
                           "CSettingsManager: unable to load setting \"v.deep.id\"",
                           "CSettingsManager: unable to load setting \"v\""})
    EXPECT_TRUE(log.Has(line)) << line;
  // A missing element is no fault.
  EXPECT_FALSE(log.Has("value of setting \"v.ratio\""));

  ASSERT_TRUE(SaveFrom(m.manager));
  EXPECT_TRUE(log.Has("CSettingsManager: unable to save setting \"v.deep.id\""));
  EXPECT_TRUE(log.Has("CSettingsManager: unable to save setting \"v\""));
  // The text 12abc was not kept: the file now holds the default that the setting fell back to,
  // with its marker.
  EXPECT_NE(Read().find("<count default=\"true\">3</count>"), std::string::npos) << Read();
}

// Each setting is one migration case, named after what should happen to it. A rename update gives
// the id under which the value used to be stored, and a change update asks the callback.
TEST_F(ValuesFile, UpdatesMigrateValuesOfRenamedAndChangedSettings)
{
  ScopedLog log;
  const char* definitions = R"(<settings><section id="v"><category id="c"><group id="1">
    <setting id="v.renamed" type="integer"><level>4</level><default>10</default>
      <updates><update type="rename">old.number</update></updates></setting>
    <setting id="v.carried" type="string"><level>4</level><default>d</default>
      <updates><update type="rename">old.text</update><update type="change"/></updates></setting>
    <setting id="v.keepsdefault" type="integer"><level>4</level><default>10</default>
      <updates><update type="rename">old.untouched</update></updates></setting>
    <setting id="v.nothingold" type="integer"><level>4</level><default>10</default>
      <updates><update type="rename">old.absent</update></updates></setting>
    <setting id="v.migrated" type="integer"><level>4</level><default>1</default>
      <updates><update type="change"/></updates></setting>
    <setting id="v.badrename" type="integer"><level>4</level><default>1</default>
      <updates><update type="rename">old.bad</update></updates></setting>
  </group></category></section></settings>)";
  // The old ids follow the same mapping, so old.number is the element number inside old. There is
  // deliberately no element for carried and none for old.absent.
  Write(R"(<settings>
    <v><renamed>11</renamed><migrated>2</migrated><badrename>5</badrename></v>
    <old><number>42</number><text>user text</text><untouched default="true">3</untouched>
         <bad>x1</bad></old>
  </settings>)");

  Manager m;
  Recorder recorder;
  // Registered before the definitions, so that the recorder is already in place when Load runs the
  // updates.
  m.manager.RegisterCallback(&recorder, {"v.renamed", "v.carried", "v.keepsdefault", "v.nothingold",
                                         "v.migrated", "v.badrename"});
  ASSERT_TRUE(m.Define({definitions}));
  bool updated = false;
  std::map<std::string, CSetting*> loaded;
  {
    CVRINTinyXML document;
    ASSERT_TRUE(document.LoadFile(m_path));
    ASSERT_TRUE(m.manager.Load(document.RootElement(), updated, true, &loaded));
  }
  // One migrated value is enough to raise the flag, which tells the caller that the values now
  // differ from what the file holds.
  EXPECT_TRUE(updated);

  // The old element replaces the value just read.
  EXPECT_EQ(m.manager.GetInt("v.renamed"), 42);
  // Without an element of its own the renamed setting takes over the old value.
  EXPECT_EQ(m.manager.GetString("v.carried"), "user text");
  // The value came from the user under the old id, so it counts as chosen under the new one. Were
  // it marked as default, the next load would drop it.
  EXPECT_FALSE(m.manager.GetSetting("v.carried")->IsDefault());
  EXPECT_EQ(loaded.count("v.carried"), 1u);
  // An old value the user never changed leaves the new default.
  EXPECT_EQ(m.manager.GetInt("v.keepsdefault"), 10);
  EXPECT_EQ(m.manager.GetInt("v.nothingold"), 10);
  // A rename whose old element is missing does not count as loading the setting, whereas v.carried
  // is listed although its value came from the old element.
  EXPECT_EQ(loaded.count("v.nothingold"), 0u);
  EXPECT_EQ(m.manager.GetInt("v.migrated"), 2);
  // The old text x1 is no integer, so the value 5 read from the new element stays in place and the
  // failure is logged.
  EXPECT_EQ(m.manager.GetInt("v.badrename"), 5);
  EXPECT_TRUE(log.Has("CSetting: unable to update \"v.badrename\" through automatically renaming "
                      "from \"old.bad\""));

  // Migrations reach the callbacks although values are not loaded yet; the
  // value changes made while loading reach nobody.
  const std::vector<std::string> events = recorder.Events();
  // A dash stands where a change update has no old id to report. The setting v.carried has both
  // kinds of update and is heard once for each, and v.badrename is announced although its old
  // value could not be used.
  for (const char* event :
       {"update v.renamed old.number", "update v.carried old.text", "update v.carried -",
        "update v.migrated -", "update v.badrename old.bad"})
    EXPECT_NE(std::find(events.begin(), events.end(), event), events.end()) << event;
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix
  // "update " and rules out changing and changed events.
  for (const std::string& event : events)
    EXPECT_EQ(event.rfind("update ", 0), 0u) << event;

  m.manager.SetLoaded();
  ASSERT_TRUE(SaveFrom(m.manager));
  // The migrated value is saved under its new name and without a default marker, so later loads
  // read it directly.
  EXPECT_NE(Read().find("<carried>user text</carried>"), std::string::npos) << Read();
}

TEST_F(ValuesFile, AChangeUpdateCountsWhenACallbackChangedTheValue)
{
  const char* definitions = R"(<settings><section id="v"><category id="c"><group id="1">
    <setting id="v.migrated" type="integer"><level>4</level><default>1</default>
      <updates><update type="change"/></updates></setting>
  </group></category></section></settings>)";
  // The value 2 is stored as a default, so it survives only if the update is counted as a change.
  Write("<settings><v><migrated default=\"true\">2</migrated></v></settings>");

  // With the answer false, the 2 is dropped for the default 1 and nothing is reported as updated.
  // With true, the 2 stays and the flag is raised.
  for (bool answer : {false, true})
  {
    SCOPED_TRACE(answer);
    Manager m;
    Recorder recorder;
    recorder.updateAnswer = answer;
    m.manager.RegisterCallback(&recorder, {"v.migrated"});
    ASSERT_TRUE(m.Define({definitions}));
    // Starting from the opposite of the expected result makes sure that Load writes the flag in
    // both cases.
    bool updated = !answer;
    ASSERT_TRUE(LoadInto(m.manager, updated));
    EXPECT_EQ(updated, answer);
    // Unchanged by any update, a value stored as default follows the definition.
    EXPECT_EQ(m.manager.GetInt("v.migrated"), answer ? 2 : 1);
  }
}

namespace
{

// Plays both roles, settings handler and sub-settings object, and writes to one shared list, so
// the order between the two interfaces becomes visible. The four public flags are the answers it
// gives at the stages that can be refused.
class Handler : public ISettingsHandler, public ISubSettings
{
public:
  explicit Handler(std::vector<std::string>& log, const std::string& name)
      : m_log(log), m_name(name)
  {}

  bool OnSettingsLoading() override { return Note("loading", loading); }
  void OnSettingsLoaded() override { Note("loaded", true); }
  bool OnSettingsSaving() const override { return Note("saving", saving); }
  void OnSettingsSaved() const override { Note("saved", true); }
  void OnSettingsUnloaded() override { Note("unloaded", true); }
  void OnSettingsCleared() override { Note("cleared", true); }

  // Looks for an element with its own name directly under the node it is given. The word "found"
  // in the event therefore proves that it receives the root of the document rather than a part of
  // it.
  bool Load(const TiXmlNode* settings) override
  {
    const TiXmlNode* own = settings->FirstChild(m_name);
    return Note("sub-load" + std::string(own != nullptr ? " found" : ""), subLoad);
  }
  // The element is inserted before the answer is given, so a refused save leaves it in the
  // document as well.
  bool Save(TiXmlNode* settings) const override
  {
    settings->InsertEndChild(TiXmlElement(m_name));
    return Note("sub-save", subSave);
  }
  void Clear() override { Note("sub-clear", true); }

  bool loading = true;
  bool saving = true;
  bool subLoad = true;
  bool subSave = true;

private:
  // Records the event first and then passes the answer through, so a refused stage is logged too.
  // It can be const because the list is held by reference; that list must outlive the handler.
  bool Note(const std::string& event, bool answer) const
  {
    m_log.push_back(m_name + " " + event);
    return answer;
  }

  std::vector<std::string>& m_log;
  std::string m_name;
};

using Events = std::vector<std::string>;

} // namespace

TEST(SettingsValues, HandlersAndSubSettingsTakePartInLoadingAndSaving)
{
  Events events;
  Handler handler(events, "h");
  Manager m;
  m.manager.RegisterSettingsHandler(&handler);
  // The second registration must be ignored, otherwise each stage below would be logged twice.
  m.manager.RegisterSettingsHandler(&handler);
  m.manager.RegisterSubSettings(&handler);
  Xml values("<settings><h/><v><count>8</count></v></settings>");
  bool updated = false;

  // Saving needs the definition phase to be over.
  EXPECT_FALSE(m.manager.Save(values.Root()));
  // The Save before this line fails without asking the handler: the first event in the list comes
  // from the Load that follows.
  ASSERT_TRUE(m.Define({ValueDefinitions}));

  handler.loading = false;
  EXPECT_FALSE(m.manager.Load(values.Root(), updated));
  EXPECT_EQ(m.manager.GetInt("v.count"), 3);
  // A refusal here ends the load at once: the sub-settings are not asked, and the 8 in the
  // document is never taken over.
  EXPECT_EQ(events, (Events{"h loading"}));
  events.clear();

  // A document a sub-settings object refuses is rejected whole: none of its
  // values stays and no handler hears that it was loaded.
  handler.loading = true;
  handler.subLoad = false;
  EXPECT_FALSE(m.manager.Load(values.Root(), updated));
  EXPECT_EQ(m.manager.GetInt("v.count"), 3);
  EXPECT_TRUE(m.manager.GetSetting("v.count")->IsDefault());
  // The sub-settings were asked, found their element and refused. By then the loading stage has
  // passed, so what the document changed has to be undone, marker included.
  EXPECT_EQ(events, (Events{"h loading", "h sub-load found"}));
  events.clear();
  handler.subLoad = true;
  EXPECT_TRUE(m.manager.Load(values.Root(), updated));
  EXPECT_EQ(m.manager.GetInt("v.count"), 8);
  EXPECT_EQ(events, (Events{"h loading", "h sub-load found", "h loaded"}));
  events.clear();

  // Without events nobody is asked, and values are read again.
  EXPECT_TRUE(m.manager.Load(values.Root(), updated, false));
  EXPECT_TRUE(events.empty());
  // From here on the manager refuses to load again. The two refused calls below do not ask the
  // handler either, as the list compared further down begins with saving.
  m.manager.SetLoaded();
  EXPECT_FALSE(m.manager.Load(values.Root(), updated));
  EXPECT_FALSE(m.manager.Load(nullptr, updated));

  handler.saving = false;
  Xml refused("<settings/>");
  EXPECT_FALSE(m.manager.Save(refused.Root()));
  // The handler is asked before anything is written, so a refusal at that stage leaves the
  // document untouched.
  EXPECT_EQ(refused.Root()->FirstChild(), nullptr);
  handler.saving = true;
  handler.subSave = false;
  Xml partly("<settings/>");
  EXPECT_FALSE(m.manager.Save(partly.Root()));
  // Refused by the sub-settings, the document already holds the values. A false result therefore
  // does not mean an unchanged document, and the caller has to discard it.
  EXPECT_NE(partly.Root()->FirstChild("v"), nullptr);
  handler.subSave = true;
  Xml saved("<settings/>");
  EXPECT_TRUE(m.manager.Save(saved.Root()));
  // The sub-settings write after the values.
  EXPECT_EQ(saved.Root()->LastChild()->ValueStr(), "h");
  // Three saves in a row: refused by the handler, refused by the sub-settings, and completed. Only
  // the last one reaches "saved".
  EXPECT_EQ(events,
            (Events{"h saving", "h saving", "h sub-save", "h saving", "h sub-save", "h saved"}));
  events.clear();

  // Unloading resets silently; clearing forgets the tree but not the registrations.
  Recorder recorder;
  // Registered while the value is 8, so the reset to 3 is a real change that the recorder could
  // have heard.
  m.manager.RegisterCallback(&recorder, {"v.count"});
  m.manager.Unload();
  EXPECT_EQ(m.manager.GetInt("v.count"), 3);
  EXPECT_TRUE(recorder.Events().empty());
  // A second unload finds nothing loaded and adds no event, which is why "h unloaded" appears once
  // below.
  m.manager.Unload();
  m.manager.Clear();
  // Clearing tells the handlers first and the sub-settings after them.
  EXPECT_EQ(events, (Events{"h unloaded", "h cleared", "h sub-clear"}));
  EXPECT_EQ(m.manager.GetSetting("v.count"), nullptr);
  EXPECT_TRUE(m.manager.GetSections().empty());
  EXPECT_FALSE(m.manager.IsInitialized());
  // A cleared manager can be defined again. The value is the default 3, so nothing of the 8 loaded
  // earlier has survived.
  ASSERT_TRUE(m.Define({ValueDefinitions}));
  EXPECT_EQ(m.manager.GetInt("v.count"), 3);
  m.manager.UnregisterSettingsHandler(&handler);
  m.manager.UnregisterSubSettings(&handler);
}
