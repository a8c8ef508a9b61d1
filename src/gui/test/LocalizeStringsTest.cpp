/*
 * Checks how string tables are loaded from PO files and the older XML format, and how English
 * fills what a translation lacks. SetUp copies the English test file into a temporary folder, and
 * tests add translations made with the gettext tools or written by hand. They then load through
 * CLocalizeStrings or the wired service and compare texts, return values and log lines. Further
 * tests cover merging a skin's strings into a loaded language and reading while another thread
 * reloads.
 */
#include "gui/LocalizeStrings.h"

#include "core/LocalizedStringServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GuiWiring.h"
#include "gui/LocalizeStringsServices.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

constexpr const char* English = "resource.language.en_gb";
constexpr const char* German = "resource.language.de_de";
// Two literals, because a hex escape takes every hex digit that follows: written together, "\xB0F"
// would be read as one escape. The bytes are a degree sign in UTF-8 and an F.
const std::string Fahrenheit = "\xC2\xB0"
                               "F";

// A PO file of numeric entries, written the way the program's files are.
std::string PoText(const std::vector<std::pair<uint32_t, std::string>>& entries)
{
  // The entry with the empty msgid is the PO header, which carries the character set.
  std::string text = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  // The msgstr stays empty, so the msgid itself is the text, as in an English source file. {31005,
  // "Skin A"} becomes msgctxt "#31005" with msgid "Skin A". The msgid is not escaped, so callers
  // must pass text without quotes or backslashes.
  for (const auto& [id, msgid] : entries)
    text += "\nmsgctxt \"#" + std::to_string(id) + "\"\nmsgid \"" + msgid + "\"\nmsgstr \"\"\n";
  return text;
}

class LocalizeStringsTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    // A fatal failure in SetUp keeps the test body from running, so no test works without its
    // folder or log.
    ASSERT_TRUE(m_folder.IsValid());
    ASSERT_TRUE(m_log.IsOpen());
    // copy_file does not create missing folders, so this has to come first. Tests then use the
    // copy and leave the shared test data alone.
    std::filesystem::create_directories(m_folder / ("language/" + std::string(English)));
    std::filesystem::copy_file(
        std::string(PEMTAR_TEST_DATA) + "/language/" + English + "/strings.po", EnglishFile());
  }

  // Ends in a slash, because the loader and Language() append the folder name directly.
  std::string Prefix() const { return m_folder.Folder() + "language/"; }
  std::string EnglishFile() const { return Language(English) + "/strings.po"; }
  std::string Language(const std::string& name) const { return Prefix() + name; }

  // A gettext tool on the test's files; the test stops when it fails.
  void Gettext(const std::vector<std::string>& args)
  {
    ASSERT_EQ(0, testsupport::RunTool(args)) << args[0];
  }

  // A translation made from the English file as translators make it: every
  // text "DE " and the English, without string 123. `before` and `after`
  // are PO texts that msgcat puts around it.
  void MakeGerman(const std::string& before = "", const std::string& after = "")
  {
    const std::string work = m_folder.Folder();
    std::filesystem::create_directories(Language(German));
    // msgen copies each msgid into its msgstr, which gives the filter in the next step a text to
    // change.
    Gettext({"msgen", EnglishFile(), "-o", work + "en.po"});
    // Runs every msgstr through sed, so "Apple" becomes "DE Apple". The header is kept out of the
    // filter, or its fields would get the "DE " too.
    Gettext({"msgfilter", "--keep-header", "-i", work + "en.po", "-o", work + "de.po", "sed", "-e",
             "s/^/DE /"});
    // -J matches against the msgctxt, and the inverted match drops exactly the entry "#123".
    Gettext({"msggrep", "--invert-match", "-J", "-e", "^#123$", work + "de.po", "-o",
             work + "de-partial.po"});
    // The inputs are appended in the order they should appear in the result. Entries with the same
    // msgctxt but a different msgid are separate messages to msgcat, so both stay in the file and
    // the parser meets the one from the earlier input first.
    std::vector<std::string> cat = {"msgcat", "--use-first", "-o",
                                    Language(German) + "/strings.po"};
    if (!before.empty())
      cat.push_back(m_folder.Write("before.po", before));
    cat.push_back(work + "de-partial.po");
    if (!after.empty())
      cat.push_back(m_folder.Write("after.po", after));
    Gettext(cat);
  }

  testsupport::CTempFolder m_folder{"pemtar-strings"};
  testsupport::CLogCapture m_log;
};

TEST_F(LocalizeStringsTest, TranslationFallsBackToEnglishAndKeepsUnitStrings)
{
  // 124 was re-used for another text after the translation was made; 125 is
  // translated twice in one file.
  MakeGerman("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
             "msgctxt \"#124\"\nmsgid \"Old cancel\"\nmsgstr \"DE Old cancel\"\n",
             "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
             "msgctxt \"#125\"\nmsgid \"Stray\"\nmsgstr \"DE stray\"\n");

  CLocalizeStrings strings;
  ASSERT_TRUE(strings.LoadLanguage(Prefix(), German));
  // String 20027 is "DE Fahrenheit" in the translated file, yet the unit text is expected:
  // LoadLanguage puts its own unit strings over those from the files. An id without a text gives
  // an empty string.
  const struct
  {
    uint32_t id;
    std::string text;
  } cases[] = {
      {100, "DE Apple"},   {123, "Pear"}, // missing in the translation
      {124, "Cancel"}, // its translation was of another English text
      {125, "DE Open"}, // the first of two entries counts
      {20027, Fahrenheit}, {20028, "K"},  {20211, "Furlong/Fortnight"}, {20022, ""}, {99999, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text, strings.Get(c.id)) << c.id;
  // Spells the bytes out independently of the Fahrenheit constant, so a slip in that constant
  // would show up.
  EXPECT_EQ(std::string("\xC2\xB0\x46"), strings.Get(20027));

  const std::string log = m_log.Text();
  EXPECT_NE(std::string::npos, log.find("POParser: id:124 was recently re-used in the English "
                                        "string file"));
  // Only 124 is reported. The second entry for 125 also has another English text, but it is passed
  // over without this message.
  EXPECT_EQ(1u, testsupport::CountOf(log, "was recently re-used"));
}

// The table an add-on gets through the program's wiring: its language with
// English filling the gaps, and none of the program's own unit strings.
TEST_F(LocalizeStringsTest, AddonTablesFallBackToEnglishWithoutUnitStrings)
{
  MakeGerman();
  WireGui();
  // Fetched after WireGui(), which installs the loader in the services.
  const auto load = GetServices<LocalizedStringServices>()->loadStringTable;
  const auto german = load(Prefix(), German);
  ASSERT_NE(nullptr, german);
  EXPECT_EQ("DE Apple", german->Get(100));
  EXPECT_EQ("Pear", german->Get(123));
  // The text from the file, where LoadLanguage would give the degree sign and F. The unit string
  // 20211 is likewise empty in this table.
  EXPECT_EQ("DE Fahrenheit", german->Get(20027));
  EXPECT_EQ("", german->Get(20211));
  EXPECT_EQ("", german->Get(99999));

  // A missing translation still gives a table, filled from English alone. Null is returned only
  // when English cannot be loaded either, as the last two calls show.
  const auto missing = load(Prefix(), "resource.language.xx_yy");
  ASSERT_NE(nullptr, missing);
  EXPECT_EQ("Pear", missing->Get(123));
  EXPECT_EQ(nullptr, load(m_folder.Folder() + "nothing/", German));
  EXPECT_EQ(nullptr, load(m_folder.Folder() + "nothing/", English));
}

TEST_F(LocalizeStringsTest, OnlyNumberedEntriesAreStrings)
{
  CLocalizeStrings strings;
  ASSERT_TRUE(strings.LoadPoFile(EnglishFile(), true));
  EXPECT_EQ("Apple", strings.Get(100));
  EXPECT_EQ("Fahrenheit", strings.Get(20027)); // the unit strings are LoadLanguage's
  // The count covers numbered entries only and depends on the copied test file, so adding a
  // numbered string there changes this number.
  EXPECT_TRUE(m_log.Has("POParser: loaded 8 strings from file " + EnglishFile()));
}

TEST_F(LocalizeStringsTest, TheOldNameOfEnglishStillLoadsTheFallBack)
{
  // Read as a translation, this folder would give "EN2 ..." texts.
  const std::string work = m_folder.Folder();
  std::filesystem::create_directories(Language("English"));
  Gettext({"msgen", EnglishFile(), "-o", work + "en.po"});
  Gettext({"msgfilter", "--keep-header", "-i", work + "en.po", "-o", work + "en2.po", "sed", "-e",
           "s/^/EN2 /"});
  Gettext({"msggrep", "--invert-match", "-J", "-e", "^#123$", work + "en2.po", "-o",
           Language("English") + "/strings.po"});

  CLocalizeStrings strings;
  ASSERT_TRUE(strings.LoadLanguage(Prefix(), "English"));
  // "Apple" and not "EN2 Apple" shows that the text came from the resource.language.en_gb folder.
  EXPECT_EQ("Apple", strings.Get(100));
  EXPECT_EQ("Pear", strings.Get(123));
  EXPECT_EQ(Fahrenheit, strings.Get(20027));
}

TEST_F(LocalizeStringsTest, OlderXmlFormat)
{
  // One sample holds several cases: an id with a leading zero, a repeated id, a string without an
  // id and an empty string. "0123" must be read as decimal 123; read as octal it would be 83. For
  // id 7 the first entry wins.
  m_folder.Write("language/Klingon/strings.xml",
                 "<strings><string id=\"0123\">Pear in XML</string>"
                 "<string id=\"7\">Seven</string><string id=\"7\">Again</string>"
                 "<string>No id</string><string id=\"8\"/></strings>");
  CLocalizeStrings strings;
  ASSERT_TRUE(strings.LoadLanguage(Prefix(), "Klingon"));
  EXPECT_EQ("Pear in XML", strings.Get(123));
  EXPECT_EQ("Seven", strings.Get(7));
  EXPECT_EQ("Apple", strings.Get(100));
  EXPECT_EQ("", strings.Get(8));
  EXPECT_TRUE(m_log.Has("LocalizeStrings: no strings.po file exist at " + Language("Klingon") +
                        ", fallback to strings.xml"));

  // Well-formed XML with the wrong root element fails with a message of its own, unlike the
  // cut-off file below, which the XML parser rejects.
  m_folder.Write("language/Broken/strings.xml", "<texts><string id=\"1\">x</string></texts>");
  EXPECT_FALSE(strings.LoadFolder(Prefix(), "Broken"));
  EXPECT_TRUE(m_log.Has(Language("Broken") + "/strings.xml Doesn't contain <strings>"));
  m_folder.Write("language/Unreadable/strings.xml", "<strings><string id=");
  EXPECT_FALSE(strings.LoadFolder(Prefix(), "Unreadable"));
  EXPECT_TRUE(m_log.Has("unable to load " + Language("Unreadable") + "/strings.xml: "));
}

TEST_F(LocalizeStringsTest, MissingFoldersContributeNothing)
{
  CLocalizeStrings strings;
  // Succeeds although the language folder does not exist: English alone is enough, and the gap is
  // only logged.
  ASSERT_TRUE(strings.LoadLanguage(Prefix(), "resource.language.xx_yy"));
  EXPECT_EQ("Apple", strings.Get(100));
  EXPECT_TRUE(m_log.Has("LocalizeStrings: no translation available in currently set gui "
                        "language, at path " +
                        Language("resource.language.xx_yy")));

  // Without English the load fails for every language. The same object held "Apple" a moment ago,
  // so the empty results show that a failed load leaves neither old texts nor unit strings behind.
  testsupport::CTempFolder empty("pemtar-strings-empty");
  EXPECT_FALSE(strings.LoadLanguage(empty.Folder(), German));
  EXPECT_EQ("", strings.Get(100));
  EXPECT_EQ("", strings.Get(20027));
  EXPECT_FALSE(strings.LoadLanguage(empty.Folder(), English));
}

TEST_F(LocalizeStringsTest, LanguageAddonsStandInForMissingFolders)
{
  MakeGerman();
  testsupport::CScopedServices<LocalizeStringsServices> addons;
  addons.Update([](LocalizeStringsServices& services) {
    // Maps the old folder name to a language add-on. No "German" folder exists under the prefix,
    // so the load depends on this answer.
    services.findLegacyLanguage = [](const std::string& language) {
      return language == "German" ? std::string(German) : std::string();
    };
  });

  // Through a special path, as the application's prefix is one.
  const std::string savedHome = CSpecialPaths::GetPath("home");
  CSpecialPaths::SetHomePath(m_folder.Folder());
  CLocalizeStrings strings;
  // Not an ASSERT, which would leave the test here on failure and skip restoring the home path, a
  // setting shared by the whole process.
  EXPECT_TRUE(strings.LoadLanguage("special://home/language/", "German"));
  CSpecialPaths::SetHomePath(savedHome);
  EXPECT_EQ("DE Apple", strings.Get(100));
  EXPECT_EQ("Pear", strings.Get(123));
}

TEST_F(LocalizeStringsTest, SkinStringsAreReplacedOnEachMerge)
{
  m_folder.Write("skinA/language/resource.language.en_gb/strings.po",
                 PoText({{31005, "Skin A"}, {31006, "Skin A too"}}));
  m_folder.Write("skinB/language/resource.language.en_gb/strings.po",
                 PoText({{31007, "Skin B"}, {31008, "Skin B only English"}}));
  m_folder.Write("skinB/language/resource.language.de_de/strings.po",
                 "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                 "msgctxt \"#31008\"\nmsgid \"Skin B only English\"\nmsgstr \"\"\n\n"
                 "msgctxt \"#31007\"\nmsgid \"Skin B\"\nmsgstr \"DE Skin B\"\n");
  // This skin has a German file without any strings and no English folder at all.
  m_folder.Write("skinC/language/resource.language.de_de/strings.po", PoText({}));

  CLocalizeStrings strings;
  ASSERT_TRUE(strings.LoadLanguage(Prefix(), English));
  ASSERT_TRUE(strings.MergeSkinStrings(m_folder.Folder() + "skinA/language/", English));
  EXPECT_EQ("Skin A", strings.Get(31005));
  ASSERT_TRUE(strings.MergeSkinStrings(m_folder.Folder() + "skinB/language/", English));
  // The strings of skin A are gone after merging skin B, while those of the language itself, 30999
  // and 100, stay.
  EXPECT_EQ("", strings.Get(31005));
  EXPECT_EQ("", strings.Get(31006));
  EXPECT_EQ("Skin B", strings.Get(31007));
  EXPECT_EQ("Language string", strings.Get(30999));
  EXPECT_EQ("Apple", strings.Get(100));

  ASSERT_TRUE(strings.MergeSkinStrings(m_folder.Folder() + "skinB/language/", German));
  // Within one skin the translation goes over the skin's own English, just as for the language
  // files.
  EXPECT_EQ("DE Skin B", strings.Get(31007));
  // Not translated (an empty msgstr), so the skin's English fills it.
  EXPECT_EQ("Skin B only English", strings.Get(31008));

  // A skin without the default language fails only for the default language.
  EXPECT_TRUE(strings.MergeSkinStrings(m_folder.Folder() + "skinC/language/", German));
  EXPECT_FALSE(strings.MergeSkinStrings(m_folder.Folder() + "skinC/language/", English));
  // The strings of skin B are gone even though the last merge failed, and the language's own
  // strings are untouched.
  EXPECT_EQ("", strings.Get(31007));
  EXPECT_EQ("Apple", strings.Get(100));
}

// Readers on other threads while the GUI thread reloads the language and
// merges skin strings: never a missing text, never freed memory.
TEST_F(LocalizeStringsTest, ReadersNeverSeeAHalfBuiltTable)
{
  MakeGerman();
  m_folder.Write("skin/language/resource.language.en_gb/strings.po", PoText({{31005, "Skin"}}));

  CLocalizeStrings strings;
  ASSERT_TRUE(strings.LoadLanguage(Prefix(), English));
  std::atomic<bool> stop = false;
  std::atomic<int> faults = 0;
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
  {
    readers.emplace_back([&] {
      while (!stop)
      {
        const std::string apple = strings.Get(100);
        // Either text is right for 100, since a reload may fall between two reads. The other two
        // are the same in both languages: 20027 is a unit string, and 123 falls back to "Pear" in
        // German. Any other result, an empty one included, means that a table was seen before it
        // was complete.
        if ((apple != "Apple" && apple != "DE Apple") || strings.Get(20027) != Fahrenheit ||
            strings.Get(123) != "Pear")
          ++faults;
      }
    });
  }
  for (int round = 0; round < 20; ++round)
  {
    // Even rounds load German and odd rounds English, so each round swaps the whole table. EXPECT
    // matters here: leaving the test early would destroy threads that are still joinable, which
    // ends the program.
    EXPECT_TRUE(strings.LoadLanguage(Prefix(), round % 2 == 0 ? German : English));
    EXPECT_TRUE(strings.MergeSkinStrings(m_folder.Folder() + "skin/language/", English));
  }
  // Must be set before joining, as the readers loop until they see it.
  stop = true;
  for (std::thread& reader : readers)
    reader.join();
  EXPECT_EQ(0, faults.load());
}

} // namespace
