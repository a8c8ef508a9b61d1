/*
 * Tests single layouts and the manager that loads folders of them. The layout tests parse a small
 * document and check keys, names and warnings; the manager tests write files into a temporary
 * folder or link the shipped data into it. The fixture points the special "vrin" path at that
 * folder and captures the log. Since the manager is one object for the whole process, its layouts
 * are dropped after each test, so that the next one starts with an empty map.
 */
#include "input/keyboard/KeyboardLayout.h"
#include "core/VRINTinyXML.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/LocalizeStrings.h"
#include "input/keyboard/InputCodingTable.h"
#include "input/keyboard/KeyboardLayoutManager.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

// The layout element of a document holding one layout.
class CLayoutDocument
{
public:
  explicit CLayoutDocument(const std::string& layout)
  {
    m_document.Parse("<keyboardlayouts>" + layout + "</keyboardlayouts>");
  }
  // The element belongs to the document, so this object has to outlive its use. Null when the text
  // gave no root.
  const TiXmlElement* Element() const
  {
    return m_document.RootElement() ? m_document.RootElement()->FirstChildElement() : nullptr;
  }

private:
  CVRINTinyXML m_document;
};

std::set<unsigned> SetsOf(const CKeyboardLayout& layout)
{
  std::set<unsigned> sets;
  for (const auto& [modifiers, rows] : layout.GetKeyboards())
    sets.insert(modifiers);
  return sets;
}

class KeyboardLayoutTest : public ::testing::Test
{
protected:
  // Runs once for the suite, before the first test opens a path.
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    ASSERT_TRUE(m_root.IsValid());
    ASSERT_TRUE(m_log.IsOpen());
    // The "keyboardlayouts" folder below it is not created: the default folder is missing unless a
    // test puts it there.
    std::filesystem::create_directories(m_root / "vrin/system");
    CSpecialPaths::SetVrinPath(m_root.Path("vrin") + "/");
  }

  void TearDown() override { CKeyboardLayoutManager::GetInstance().Unload(); }

  // The display-name format of the language files.
  void SetNameFormat(const std::string& format)
  {
    // A minimal language file: the header entry, then string 311 with the format as its msgid. The
    // empty msgstr leaves the msgid as the text.
    const std::string file = m_root.Write(
        "strings.po", "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                      "\nmsgctxt \"#311\"\nmsgid \"" +
                          format + "\"\nmsgstr \"\"\n");
    // Emptied first, so that a second call within one test replaces the format of the first.
    CLocalizeStrings::GetApplicationStrings().RemoveAll();
    ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadPoFile(file, true));
  }

  testsupport::CTempFolder m_root{"pemtar-layouts"};
  testsupport::CLogCapture m_log;
};

TEST_F(KeyboardLayoutTest, ModifierValuesGiveTheirSets)
{
  // A set is the sum of its bits, shift 1 and symbol 2. In "shift,symbol+shift" the comma gives
  // two sets, 1 and 2 + 1 = 3. A missing attribute, an empty one or an unknown name gives the
  // plain set 0.
  const struct
  {
    const char* attribute;
    std::set<unsigned> sets;
  } cases[] = {
      {"", {0}},
      {" modifiers=\"\"", {0}},
      {" modifiers=\"shift,symbol+shift\"", {1, 3}},
      {" modifiers=\"Shift\"", {1}},
      {" modifiers=\"SYMBOL\"", {2}},
      // Nothing is trimmed: " symbol" is no name.
      {" modifiers=\"shift, symbol\"", {0, 1}},
      {" modifiers=\"alt\"", {0}},
  };
  for (const auto& c : cases)
  {
    CLayoutDocument document(std::string("<layout language=\"L\" layout=\"K\"><keyboard") +
                             c.attribute + "><row>ab</row></keyboard></layout>");
    CKeyboardLayout layout;
    ASSERT_TRUE(layout.Load(document.Element())) << c.attribute;
    EXPECT_EQ(c.sets, SetsOf(layout)) << c.attribute;
    for (unsigned set : c.sets)
      EXPECT_EQ("b", layout.GetCharAt(0, 1, set)) << c.attribute;
  }
}

TEST_F(KeyboardLayoutTest, KeysAndTheirFallbacks)
{
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows: an "e" right after A9 would become part of it.
  CLayoutDocument document("<layout language=\"Test\" layout=\"Keys\">"
                           "<keyboard><row>a b</row><row>\xC3\xA9"
                           "e\xCC\x81\xE4\xB8\x80</row></keyboard>"
                           "<keyboard modifiers=\"shift\"/>"
                           "<keyboard modifiers=\"symbol\"><row>!</row></keyboard>"
                           "<keyboard modifiers=\"symbol\"><row>?</row></keyboard>"
                           "</layout>");
  CKeyboardLayout layout;
  ASSERT_TRUE(layout.Load(document.Element()));
  EXPECT_EQ("Test Keys", layout.GetIdentifier());

  // Blanks count as columns: in "a b" the "b" is column 2, and column 3 is out of range. The blank
  // and the missing key both give an empty text.
  const struct
  {
    unsigned row, column, modifiers;
    std::string key;
  } cases[] = {
      {0, 0, 0, "a"},
      {0, 1, 0, ""}, // a blank is an empty key
      {0, 2, 0, "b"},
      {0, 3, 0, ""},
      {2, 0, 0, ""},
      // One key a code point: the combining accent is a key of its own.
      {1, 0, 0, "\xC3\xA9"},
      {1, 1, 0, "e"},
      {1, 2, 0, "\xCC\x81"},
      {1, 3, 0, "\xE4\xB8\x80"},
      // Shift is defined without rows: the plain keys stand in.
      {0, 2, 1, "b"},
      // Keyboards of the same set append their rows.
      {0, 0, 2, "!"},
      {1, 0, 2, "?"},
      // Symbol with shift is not defined at all.
      {0, 0, 3, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.key, layout.GetCharAt(c.row, c.column, c.modifiers))
        << c.row << "," << c.column << " set " << c.modifiers;
}

TEST_F(KeyboardLayoutTest, BadLayoutsFailWithTheirWarning)
{
  // Each case breaks one thing. In the last one a "row" stands directly in the layout, and without
  // a "keyboard" element no set is defined.
  const struct
  {
    const char* xml;
    const char* warning;
  } cases[] = {
      {"<layout layout=\"K\"><keyboard><row>a</row></keyboard></layout>",
       "CKeyboardLayout: invalid \"language\" attribute"},
      {"<layout language=\"\" layout=\"K\"><keyboard><row>a</row></keyboard></layout>",
       "CKeyboardLayout: empty \"language\" attribute"},
      {"<layout language=\"L\"><keyboard><row>a</row></keyboard></layout>",
       "CKeyboardLayout: invalid \"layout\" attribute"},
      {"<layout language=\"L\" layout=\"\"><keyboard><row>a</row></keyboard></layout>",
       "CKeyboardLayout: empty \"layout\" attribute"},
      {"<layout language=\"L\" layout=\"K\"><row>a</row></layout>",
       "CKeyboardLayout: no keyboard layout found"},
  };
  for (const auto& c : cases)
  {
    // The log is emptied, so that a warning left by the case before cannot satisfy this one.
    m_log.TakeText();
    CLayoutDocument document(c.xml);
    CKeyboardLayout layout;
    EXPECT_FALSE(layout.Load(document.Element())) << c.xml;
    EXPECT_TRUE(m_log.Has(std::string("WARNING: ") + c.warning)) << m_log.Text();
  }
}

TEST_F(KeyboardLayoutTest, NameFormatFillsOnlyItsTwoTexts)
{
  // Two texts are filled, in order. In the fourth format the third "%s", the "%d" and the "%n"
  // stay as they are, and only "%%" shrinks to "%".
  const struct
  {
    const char* format;
    const char* name;
  } cases[] = {
      {"%s %s", "Korean 2-set"},
      {"%s (%s)", "Korean (2-set)"},
      {"%s", "Korean"},
      {"%s %s %s %d %n 100%%", "Korean 2-set %s %d %n 100%"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.name, CKeyboardLayout::FormatName(c.format, "Korean", "2-set")) << c.format;
}

TEST_F(KeyboardLayoutTest, ManagerLoadsAFolderFirstFileWinning)
{
  // The rest of a layout after its opening tag, shared by two of them.
  const std::string layout = "<keyboard><row>a</row></keyboard></layout>";
  // The "bogus" element is loaded as "Beta Three", since the manager looks up only the first child
  // by the name "layout".
  m_root.Write(
      "layouts/a.xml",
      "<keyboardlayouts><layout language=\"Zulu\" layout=\"One\">" + layout +
          "<layout language=\"Alpha\" layout=\"Two\">" + layout +
          "<bogus language=\"Beta\" layout=\"Three\"><keyboard><row>a</row></keyboard></bogus>"
          "</keyboardlayouts>");
  // The first layout repeats an identifier of a.xml with another key, so the key tells which file
  // won. The second has no "layout" attribute and fails alone.
  m_root.Write("layouts/b.xml",
               "<keyboardlayouts><layout language=\"Zulu\" layout=\"One\"><keyboard>"
               "<row>b</row></keyboard></layout><layout language=\"Bad\"/></keyboardlayouts>");
  m_root.Write("layouts/c.xml", "<keymap/>");
  // The root is never closed, so the document does not parse.
  m_root.Write("layouts/d.xml", "<keyboardlayouts>");
  m_root.Write("layouts/e.txt", "not a layout");

  CKeyboardLayoutManager& manager = CKeyboardLayoutManager::GetInstance();
  const std::string folder = m_root.Path("layouts");
  ASSERT_TRUE(manager.Load(folder));

  std::vector<std::string> identifiers;
  for (const auto& [identifier, kept] : manager.GetLayouts())
    identifiers.push_back(identifier);
  // The map sorts by identifier; in the file "Zulu One" comes first.
  EXPECT_EQ((std::vector<std::string>{"Alpha Two", "Beta Three", "Zulu One"}), identifiers);
  CKeyboardLayout zulu;
  ASSERT_TRUE(manager.GetLayout("Zulu One", zulu));
  EXPECT_EQ("a", zulu.GetCharAt(0, 0));

  const std::string log = m_log.Text();
  for (const std::string& line : std::vector<std::string>{
           "INFO: CKeyboardLayoutManager: loading keyboard layouts from " + folder + "...",
           "DEBUG: CKeyboardLayoutManager: keyboard layout \"Alpha Two\" successfully loaded",
           "WARNING: CKeyboardLayoutManager: duplicate layout with identifier \"Zulu One\" in " +
               folder + "/b.xml",
           "WARNING: CKeyboardLayoutManager: failed to load " + folder + "/b.xml",
           "WARNING: CKeyboardLayoutManager: unexpected XML root element \"keymap\" in " + folder +
               "/c.xml",
           "WARNING: CKeyboardLayoutManager: unable to open " + folder + "/d.xml"})
    EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;

  // Nothing new from the same folder again.
  EXPECT_FALSE(manager.Load(folder));
}

TEST_F(KeyboardLayoutTest, ManagerFailsOnAMissingOrEmptyFolder)
{
  CKeyboardLayoutManager& manager = CKeyboardLayoutManager::GetInstance();
  EXPECT_FALSE(manager.Load(m_root.Path("none")));
  EXPECT_TRUE(m_log.Has("WARNING: CKeyboardLayoutManager: unable to load keyboard layouts from "
                        "non-existing directory \"" +
                        m_root.Path("none") + "\""));
  std::filesystem::create_directories(m_root / "empty");
  EXPECT_FALSE(manager.Load(m_root.Path("empty")));
  EXPECT_TRUE(m_log.Has("WARNING: CKeyboardLayoutManager: no keyboard layouts found in " +
                        m_root.Path("empty")));
  // The system folder is the default.
  EXPECT_FALSE(manager.Load());
  EXPECT_TRUE(m_log.Has("non-existing directory \"special://vrin/system/keyboardlayouts\""));
}

TEST_F(KeyboardLayoutTest, ShippedLayoutsLoadFromTheSystemFolder)
{
  // With the link in place, Load() without a path reaches the shipped files through the special
  // path.
  std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) /
                                                "keyboardlayouts",
                                            m_root / "vrin/system/keyboardlayouts");
  SetNameFormat("%s %s");
  CKeyboardLayoutManager& manager = CKeyboardLayoutManager::GetInstance();
  ASSERT_TRUE(manager.Load());
  EXPECT_FALSE(m_log.Has("WARNING")) << m_log.Text();

  const struct
  {
    const char* identifier;
    const char* table; // "" none, else its kind
  } layouts[] = {
      {"English QWERTY", ""},
      {"French AZERTY", ""},
      {"Korean 2-set", "conversion"},
      {"Chinese Basic Pinyin", "candidates"},
  };
  for (const auto& expected : layouts)
  {
    CKeyboardLayout layout;
    ASSERT_TRUE(manager.GetLayout(expected.identifier, layout)) << expected.identifier;
    const auto table = layout.GetCodingTable();
    // The table is null for the two plain layouts, so that is tested before its kind is read.
    const std::string kind =
        !table ? "" : (table->GetTableKind() == Conversion ? "conversion" : "candidates");
    EXPECT_EQ(expected.table, kind) << expected.identifier;
    // Row 1, column 0 has to give a key in all four sets. A set may have no rows, since it then
    // shows the plain keys, but it has to be defined.
    for (unsigned set : {0u, 1u, 2u, 3u})
      EXPECT_FALSE(layout.GetCharAt(1, 0, set).empty()) << expected.identifier << " " << set;
  }

  // The option list names every layout, sorted.
  StringSettingOptions options;
  std::string current;
  CKeyboardLayoutManager::SettingOptionsKeyboardLayoutsFiller(nullptr, options, current, nullptr);
  const StringSettingOptions names = {{"Chinese Basic Pinyin", "Chinese Basic Pinyin"},
                                      {"English QWERTY", "English QWERTY"},
                                      {"French AZERTY", "French AZERTY"},
                                      {"Korean 2-set", "Korean 2-set"}};
  EXPECT_EQ(names, options);

  SetNameFormat("%s (%s)");
  options.clear();
  CKeyboardLayoutManager::SettingOptionsKeyboardLayoutsFiller(nullptr, options, current, nullptr);
  // The names are built anew on each call, so the new format shows without loading the layouts
  // again.
  ASSERT_EQ(4u, options.size());
  EXPECT_EQ("English (QWERTY)", options[1].first);
}

// The keyboard dialog has a key for rows 0 to 3 and columns 0 to 19 only:
// every character of a shipped layout sits there, or no one could type it.
TEST_F(KeyboardLayoutTest, ShippedLayoutsFitTheKeyboardDialog)
{
  SetNameFormat("%s %s");
  ASSERT_TRUE(CKeyboardLayoutManager::GetInstance().Load(std::string(PEMTAR_DATA_DIR) +
                                                         "/keyboardlayouts"));
  for (const auto& [identifier, layout] : CKeyboardLayoutManager::GetInstance().GetLayouts())
  {
    // Looks at what lies outside the dialog's 4 by 20 keys, within 12 rows and 40 columns: rows 0
    // to 3 from column 20 on, rows 4 to 11 from column 0.
    for (unsigned set : {0u, 1u, 2u, 3u})
      for (unsigned row = 0; row < 12; ++row)
        for (unsigned column = row < 4 ? 20 : 0; column < 40; ++column)
          EXPECT_EQ("", layout.GetCharAt(row, column, set))
              << identifier << " set " << set << " row " << row << " column " << column;
  }

  // French types its accented letters from the dialog.
  CKeyboardLayout french;
  ASSERT_TRUE(CKeyboardLayoutManager::GetInstance().GetLayout("French AZERTY", french));
  std::string keys;
  for (unsigned set : {0u, 1u})
    for (unsigned row = 0; row < 4; ++row)
      for (unsigned column = 0; column < 20; ++column)
        keys += french.GetCharAt(row, column, set);
  // The letters é, à, ç and É in UTF-8. The keys of the plain and the shift set were joined into
  // one text, so it does not matter which of the two holds a letter.
  for (const char* letter : {"\xc3\xa9", "\xc3\xa0", "\xc3\xa7", "\xc3\x89"})
    EXPECT_NE(std::string::npos, keys.find(letter)) << letter;
}

} // namespace
