/*
 * Exercises how skin settings are loaded, saved, handed over to a skin and changed by commands.
 * CSkinSettings holds records whose id is the skin's id, a full stop and a name; SkinDouble stands
 * in for a skin's own store, while CSkinSettingsStore is tested as the store that works on those
 * records. The record tests use an object of their own, but the commands reach the skin through
 * the process-wide one, so their fixture installs a getter there and removes it afterwards.
 * Records and SavedSection turn the state into text, so that whole contents can be compared.
 */
#include "settings/SkinSettings.h"

#include "commands/Builtins.h"
#include "settings/SkinBuiltins.h"
#include "settings/SkinSettingsStore.h"
#include "testsupport/LogCapture.h"

#include "core/LiteralMarks.h"
#include "core/VRINTinyXML.h"
#include "settings/lib/test/DefinitionTestSupport.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

using namespace definition_test;

namespace
{

// A fresh object per test instead of the process-wide one.
class SkinSettings : public CSkinSettings
{
public:
  SkinSettings() = default;
};

// A skin's numbered settings: numbers are positions in the tables.
class SkinDouble : public ISkinSettingsStore
{
public:
  explicit SkinDouble(std::string id) : m_id(std::move(id)) {}

  std::string ID() const override { return m_id; }
  int TranslateString(const std::string& name) override { return Number(strings, name); }
  int TranslateBool(const std::string& name) override { return Number(bools, name); }
  std::string GetString(int setting) const override
  {
    return Valid(strings, setting) ? strings[setting].second : "";
  }
  bool GetBool(int setting) const override
  {
    return Valid(bools, setting) && bools[setting].second;
  }
  // A number outside the table is ignored, so a write never creates an entry.
  void SetString(int setting, const std::string& value) override
  {
    if (Valid(strings, setting))
      strings[setting].second = value;
  }
  void SetBool(int setting, bool value) override
  {
    if (Valid(bools, setting))
      bools[setting].second = value;
  }
  // Counts the calls, so that a test can tell how often a change was saved.
  void SaveSettings() override { ++saves; }

  std::vector<std::pair<std::string, std::string>> strings;
  std::vector<std::pair<std::string, bool>> bools;
  int saves = 0;

private:
  // Finds a name by exact comparison or appends it with an empty or false value, so asking for a
  // number is enough to create an entry. With home at 0, asking for font gives 1, and asking again
  // gives 1 once more.
  template<class T>
  static int Number(std::vector<std::pair<std::string, T>>& table, const std::string& name)
  {
    for (size_t i = 0; i < table.size(); ++i)
    {
      if (table[i].first == name)
        return static_cast<int>(i);
    }
    table.emplace_back(name, T());
    return static_cast<int>(table.size() - 1);
  }
  template<class T>
  static bool Valid(const std::vector<std::pair<std::string, T>>& table, int setting)
  {
    // With one entry, 0 is valid while 1 and -1 are not.
    return setting >= 0 && static_cast<size_t>(setting) < table.size();
  }

  std::string m_id;
};

// (name, type, value) of every record, sorted.
std::multiset<std::string> Records(const CSkinSettings& settings)
{
  // A multiset keeps equal ids and equal records apart, which the duplicate skin.b.empty entries
  // need.
  std::multiset<std::string> out;
  for (const auto& record : settings.GetRecords())
  {
    std::string value;
    // The value is picked by the record's class, not by its type text; a record of another class
    // would show an empty value.
    if (const auto* text = dynamic_cast<const CSkinSettingStringRecord*>(record.get()))
      value = text->value;
    else if (const auto* flag = dynamic_cast<const CSkinSettingBoolRecord*>(record.get()))
      value = flag->value ? "true" : "false";
    out.insert(record->GetName() + "|" + record->GetType() + "|" + value);
  }
  return out;
}

// Stream printing leaves out line breaks and indentation, so the tests can search for elements as
// plain text. A failed save is noted as a test failure, but what was written so far is still
// returned.
std::string SavedSection(const CSkinSettings& settings)
{
  TiXmlElement root("settings");
  EXPECT_TRUE(settings.Save(&root));
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  root.Accept(&printer);
  return printer.CStr();
}

// Each entry of the first section stands for a case: a boolean in capitals, a type in the wrong
// case, no type, an empty id with a name attribute beside it, an element without text, a boolean
// that is neither true nor false, and an id used twice. The second section must not be read at
// all.
const char* FILE_WITH_SECTION =
    "<settings><general/><skinsettings>"
    "<setting id=\"skin.a.home\" type=\"string\">Movies</setting>"
    "<setting id=\"skin.a.clock\" type=\"bool\">TRUE</setting>"
    "<setting id=\"skin.a.capital\" type=\"Bool\">true</setting>"
    "<setting id=\"skin.a.untyped\">x</setting>"
    "<setting id=\"\" name=\"skin.b.font\" type=\"string\">Big</setting>"
    "<setting id=\"skin.b.empty\" type=\"string\"/>"
    "<setting id=\"skin.b.flag\" type=\"bool\">yes</setting>"
    "<setting id=\"skin.b.empty\" type=\"string\">again</setting>"
    "</skinsettings><skinsettings><setting id=\"skin.c.x\" type=\"string\">c</setting>"
    "</skinsettings></settings>";

} // namespace

TEST(SkinSettingsTest, LoadReadsTheFirstSection)
{
  SkinSettings settings;
  Xml xml(FILE_WITH_SECTION);
  ASSERT_TRUE(settings.Load(xml.Root()));
  // Six of the eight entries are expected. The type Bool and the missing type are dropped, TRUE
  // counts as true and yes as false, the name replaces the empty id, and both skin.b.empty records
  // are kept.
  EXPECT_EQ((std::multiset<std::string>{"skin.a.home|string|Movies", "skin.a.clock|bool|true",
                                        "skin.b.font|string|Big", "skin.b.empty|string|",
                                        "skin.b.flag|bool|false", "skin.b.empty|string|again"}),
            Records(settings));
  EXPECT_FALSE(settings.Load(nullptr));
}

TEST(SkinSettingsTest, MissingSectionKeepsTheRecordsAndWritesNothingWhenEmpty)
{
  SkinSettings settings;
  // Created before both loads: a count of one shows that the load that finds its section stays
  // silent.
  CapturedLog log;
  Xml with(FILE_WITH_SECTION);
  ASSERT_TRUE(settings.Load(with.Root()));
  Xml without("<settings><general/></settings>");
  // A file without the section still loads successfully and leaves the six earlier records in
  // place.
  ASSERT_TRUE(settings.Load(without.Root()));
  EXPECT_EQ(6u, settings.GetRecords().size());
  EXPECT_EQ(1u, log.Count("CSkinSettings: no <skinsettings> tag found")) << log.Text();

  // With no records left, saving succeeds without adding an empty section; it fails when there is
  // no element to write into.
  settings.Clear();
  EXPECT_EQ("<settings />", SavedSection(settings));
  EXPECT_FALSE(settings.Save(nullptr));
}

TEST(SkinSettingsTest, SaveWritesIdAndTypeOfEveryRecord)
{
  SkinSettings settings;
  Xml xml(FILE_WITH_SECTION);
  ASSERT_TRUE(settings.Load(xml.Root()));
  const std::string saved = SavedSection(settings);
  // The font entry came in through its name attribute and has to be written with an id.
  EXPECT_EQ(std::string::npos, saved.find("name=")) << saved;
  // The flag was read from the text yes, so it is written in its normalised form, false.
  for (const char* element : {"<setting id=\"skin.b.font\" type=\"string\">Big</setting>",
                              "<setting id=\"skin.b.flag\" type=\"bool\">false</setting>"})
    EXPECT_NE(std::string::npos, saved.find(element)) << saved;

  // What was written reads back to the same records, duplicates included.
  SkinSettings reread;
  Xml again(saved);
  ASSERT_TRUE(reread.Load(again.Root()));
  EXPECT_EQ(Records(settings), Records(reread));
}

// A server's title kept in a skin string is written as it reads, and read
// back it draws as written again, beside the skin's own markup.
TEST(SkinSettingsTest, ARemoteTitleIsSavedAsWrittenAndReadBackAsWritten)
{
  const std::string title = LiteralMarks::Mark("[B]ad [COLOR red]title");
  // A title alone, a title after the skin's own markup, and markup without a title, which must
  // come back without marks.
  const struct
  {
    const char* name;
    std::string value;
  } cases[] = {
      {"skin.a.remote", title},
      {"skin.a.mixed", "[B]Now[/B] " + title},
      {"skin.a.local", "[B]Bold[/B]"},
  };
  SkinSettings settings;
  for (const auto& c : cases)
    settings.SetRecordString(c.name, c.value);
  // As the settings files are printed: without the marks.
  const std::string written = LiteralMarks::Unmark(SavedSection(settings));
  EXPECT_EQ(std::string::npos, written.find(LiteralMarks::Utf8)) << written;
  EXPECT_NE(std::string::npos, written.find(">[B]ad [COLOR red]title</setting>")) << written;

  SkinSettings reread;
  Xml again(written);
  ASSERT_TRUE(reread.Load(again.Root()));
  // The written text holds no marks, so equality means that loading put them back on the title and
  // left [B]Now[/B] and [B]Bold[/B] as they were.
  for (const auto& c : cases)
    EXPECT_EQ(c.value, reread.GetRecordString(c.name)) << c.name;
}

TEST(SkinSettingsTest, MigrationMovesTheRecordsOfOneSkin)
{
  SkinSettings settings;
  int appSaves = 0;
  settings.SetSettingsSaver([&appSaves] {
    ++appSaves;
    return true;
  });
  Xml xml(FILE_WITH_SECTION);
  ASSERT_TRUE(settings.Load(xml.Root()));

  auto skin = std::make_shared<SkinDouble>("skin.b");
  // Starts as true, so the migrated false has to overwrite it.
  skin->bools.emplace_back("flag", true);
  settings.MigrateSettings(skin);

  // The names are numbered in the order of the records. Both skin.b.empty records are carried over
  // in turn, so the later value, again, remains.
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"font", "Big"}, {"empty", "again"}}),
            skin->strings);
  EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"flag", false}}), skin->bools);
  // Four records move, but the skin and the application are saved once each.
  EXPECT_EQ(1, skin->saves);
  EXPECT_EQ(1, appSaves);
  EXPECT_EQ((std::multiset<std::string>{"skin.a.home|string|Movies", "skin.a.clock|bool|true"}),
            Records(settings));
  EXPECT_EQ(std::string::npos, SavedSection(settings).find("skin.b.")) << SavedSection(settings);

  // Nothing left for that skin; a name must continue the id with a full stop.
  for (const char* id : {"skin.b", "skin.a.h", "skin.a.home"})
  {
    SCOPED_TRACE(id);
    auto other = std::make_shared<SkinDouble>(id);
    settings.MigrateSettings(other);
    // With nothing to move, neither the skin nor the application is saved, so appSaves stays at 1.
    EXPECT_EQ(0, other->saves);
    EXPECT_TRUE(other->strings.empty() && other->bools.empty());
  }
  EXPECT_EQ(1, appSaves);
  EXPECT_EQ(2u, settings.GetRecords().size());
  settings.MigrateSettings(nullptr);
  EXPECT_EQ(2u, settings.GetRecords().size());
}

TEST(SkinSettingsTest, NumberedSettingsOfTheCurrentSkin)
{
  SkinSettings settings;
  // Without a getter there is no current skin: reads give an empty string or false, and the write
  // is ignored.
  EXPECT_EQ("", settings.GetString(0));
  EXPECT_FALSE(settings.GetBool(0));
  settings.SetBool(0, true);

  auto skin = std::make_shared<SkinDouble>("skin.a");
  skin->strings.emplace_back("home", "Movies");
  skin->bools.emplace_back("clock", false);
  // The lambda shares ownership of the same double, so writes through settings show up in
  // skin->bools below.
  settings.SetCurrentSkinGetter([skin] { return skin; });
  EXPECT_EQ("Movies", settings.GetString(0));
  EXPECT_EQ("", settings.GetString(1));
  settings.SetBool(0, true);
  // Number 5 was never given out, so nothing is stored and the table keeps its one entry.
  settings.SetBool(5, true);
  EXPECT_TRUE(settings.GetBool(0));
  EXPECT_FALSE(settings.GetBool(5));
  EXPECT_EQ(1u, skin->bools.size());
}

// The program's store keeps a skin's settings as the section's records of
// its id, so they are written and read with the application's settings.
TEST(SkinSettingsTest, TheStoreKeepsTheSkinsSettingsAsRecordsOfItsId)
{
  SkinSettings records;
  Xml xml("<settings><skinsettings>"
          "<setting id=\"skin.a.Clock\" type=\"bool\">true</setting>"
          "<setting id=\"skin.a.clock\" type=\"string\">digital</setting>"
          "<setting id=\"skin.b.clock\" type=\"bool\">false</setting>"
          "</skinsettings></settings>");
  ASSERT_TRUE(records.Load(xml.Root()));
  // The store changes the records object passed to it, which is declared first and so outlives it.
  CSkinSettingsStore store("skin.a", records);
  EXPECT_EQ("skin.a", store.ID());

  // Names ignore case; booleans and strings are numbered apart.
  const int clock = store.TranslateBool("clock");
  EXPECT_EQ(clock, store.TranslateBool("CLOCK"));
  EXPECT_TRUE(store.GetBool(clock));
  // The string is stored as skin.a.clock and the boolean as skin.a.Clock; asking for Clock as a
  // string must find the former.
  const int face = store.TranslateString("Clock");
  EXPECT_EQ("digital", store.GetString(face));
  const int home = store.TranslateString("Home");
  EXPECT_NE(face, home);
  EXPECT_EQ("", store.GetString(home));
  // An empty name gets no number, and -1 is refused by the setters below.
  EXPECT_EQ(-1, store.TranslateBool(""));

  store.SetBool(clock, false);
  store.SetString(home, "Movies");
  CapturedLog log;
  // Each write to a number that was not given out logs one line and changes no record.
  store.SetBool(7, true);
  store.SetString(-1, "x");
  EXPECT_EQ(2u, log.Count("has no setting")) << log.Text();
  EXPECT_FALSE(store.GetBool(7));
  // Existing records keep the spelling of the file, a new one takes the spelling it was asked for
  // with, and the other skin's record is untouched.
  EXPECT_EQ((std::multiset<std::string>{"skin.a.Clock|bool|false", "skin.a.clock|string|digital",
                                        "skin.a.Home|string|Movies", "skin.b.clock|bool|false"}),
            Records(records));

  // Saving writes the application's settings, which hold the section.
  int saves = 0;
  records.SetSettingsSaver([&saves] { return ++saves, true; });
  store.SaveSettings();
  EXPECT_EQ(1, saves);
  EXPECT_EQ(CSkinSettingsStore::ForSkin("skin.a"), CSkinSettingsStore::ForSkin("skin.a"));
  EXPECT_NE(CSkinSettingsStore::ForSkin("skin.a"), CSkinSettingsStore::ForSkin("skin.b"));
}

TEST(SkinSettingsTest, OneProcessWideObject)
{
  EXPECT_EQ(&CSkinSettings::GetInstance(), &CSkinSettings::GetInstance());
}

namespace
{

// Runs commands as text through CBuiltins. The getter reads m_skin at each call, so a test that
// resets the pointer makes the commands find no skin.
class SkinBuiltinsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CSkinBuiltins::Register();
    CSkinSettings::GetInstance().SetCurrentSkinGetter([this] { return m_skin; });
  }
  // The process-wide object outlives the fixture, and a getter left behind would point to a
  // destroyed one.
  void TearDown() override { CSkinSettings::GetInstance().SetCurrentSkinGetter(nullptr); }

  static int Run(const std::string& command) { return CBuiltins::GetInstance().Execute(command); }
  // Looking up a name adds it to the double's table, so this helper and String change the skin
  // they ask about.
  bool Bool(const std::string& name) { return m_skin->GetBool(m_skin->TranslateBool(name)); }
  std::string String(const std::string& name)
  {
    return m_skin->GetString(m_skin->TranslateString(name));
  }

  std::shared_ptr<SkinDouble> m_skin = std::make_shared<SkinDouble>("skin.test");
};

TEST_F(SkinBuiltinsTest, CommandsSetToggleAndResetTheSkinsSettingsAndSaveThem)
{
  // Without a second argument the setting becomes true.
  EXPECT_EQ(Run("Skin.SetBool(HideClock)"), 0);
  EXPECT_TRUE(Bool("HideClock"));
  EXPECT_EQ(Run("skin.setbool(HideClock, false)"), 0);
  EXPECT_FALSE(Bool("HideClock"));
  // A word that is no boolean is refused and not saved, which is why the six commands up to the
  // count below give five saves.
  EXPECT_EQ(Run("Skin.SetBool(HideClock, maybe)"), -1);
  EXPECT_FALSE(Bool("HideClock"));

  EXPECT_EQ(Run("Skin.ToggleSetting(HideClock)"), 0);
  EXPECT_TRUE(Bool("HideClock"));
  EXPECT_EQ(Run("Skin.ToggleSetting(HideClock)"), 0);
  EXPECT_FALSE(Bool("HideClock"));

  // The quotes keep the comma in the path from splitting it into two arguments.
  EXPECT_EQ(Run(R"(Skin.SetString(Wallpaper, "/pictures/a, b.jpg"))"), 0);
  EXPECT_EQ(String("Wallpaper"), "/pictures/a, b.jpg");
  const int saves = m_skin->saves;
  EXPECT_EQ(saves, 5) << "every change is saved";

  // The name now exists both as a string and as a boolean, and one reset has to clear both.
  Run("Skin.SetBool(Wallpaper)");
  EXPECT_EQ(Run("Skin.Reset(Wallpaper)"), 0);
  EXPECT_EQ(String("Wallpaper"), "");
  EXPECT_FALSE(Bool("Wallpaper"));
}

TEST_F(SkinBuiltinsTest, WithoutASkinOrAValueNothingChanges)
{
  testsupport::CLogCapture log;
  EXPECT_EQ(Run("Skin.SetString(Wallpaper)"), -1);
  EXPECT_TRUE(log.Has("no value given and no keyboard to ask for one"));
  // Reads the table directly, because String would add the name.
  EXPECT_EQ(m_skin->strings.size(), 0u);

  m_skin.reset();
  for (const char* command :
       {"Skin.SetBool(a)", "Skin.ToggleSetting(a)", "Skin.SetString(a,b)", "Skin.Reset(a)"})
    EXPECT_EQ(Run(command), -1) << command;
  EXPECT_EQ(log.Count("no skin is loaded"), 4u);
}

} // namespace
