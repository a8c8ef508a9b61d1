/*
 * Runs CPODocument over a prepared file in several line-end styles, over files it must refuse, and
 * over a catalogue installed on the system. LoadFile comes first; then GetNextEntry moves to an
 * entry and ParseEntry reads it, after which the getters describe that entry. Results are compared
 * with fixed lists or with the binary catalogue, and the captured log shows which problems the
 * parser reported. Taking the log text empties it, so each check covers only what came after the
 * previous one.
 */
#include "core/POUtils.h"
#include "testsupport/LogCapture.h"
#include "testsupport/PosixFileAccess.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using testsupport::CountOf;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The search resumes behind the inserted text. With "\n" to "\r\n" the new "\n" would otherwise be
// found again and the loop would never end. from must not be empty, as an empty string matches
// everywhere.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
  for (size_t pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

class POFile : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A fatal failure in SetUp keeps the test body from running, so no test works without its
    // folder or its log.
    ASSERT_TRUE(m_dir.IsValid());
    ASSERT_TRUE(m_log.IsOpen());
  }

  // Everything logged since the last call.
  std::string LogText() { return m_log.TakeText(); }

  // Declared first, so it is built before the folder and the log and destroyed after them.
  testsupport::CScopedPosixFileAccess m_files;
  testsupport::CTempFolder m_dir{"pemtar-po"};
  testsupport::CLogCapture m_log;
};

struct Entry
{
  POEntryType type;
  int id;
  std::string msgctxt;
  std::string msgid;
  std::string msgstr;
  std::vector<std::string> plurals;
};

// Every entry after the header, parsed as a translation.
std::vector<Entry> ReadEntries(CPODocument& po)
{
  std::vector<Entry> entries;
  while (po.GetNextEntry())
  {
    po.ParseEntry(false);
    Entry e{po.GetEntryType(), po.GetEntryID(), po.GetMsgctxt(), po.GetMsgid(), po.GetMsgstr(), {}};
    if (e.type == POEntryType::MsgidPlural)
    {
      // An empty string marks the end of the forms, so an empty form between two others would cut
      // the list short here.
      for (size_t n = 0; !po.GetPlurMsgstr(n).empty(); ++n)
        e.plurals.push_back(po.GetPlurMsgstr(n));
      if (e.plurals.empty())
        e.plurals.push_back(""); // the one empty form
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

TEST_F(POFile, ReadsTheEntriesOfEveryLineEndStyle)
{
  const std::string fixture = ReadFile(PEMTAR_TEST_DATA "/strings.po");
  ASSERT_FALSE(fixture.empty());

  struct
  {
    const char* name;
    std::string bytes;
    const char* lineEndLog; // "" for none
  } const variants[] = {
      {"lf", fixture, ""},
      {"lf, no final line end", fixture.substr(0, fixture.size() - 1), ""},
      {"cr lf", Replaced(fixture, "\n", "\r\n"), "PO file has Win Style Line Endings"},
      {"cr", Replaced(fixture, "\n", "\r"), "PO file has Mac Style Line Endings"},
  };

  using T = POEntryType;
  // Split in two because a hex escape takes in every hex digit that follows: written in one piece,
  // the "ff" would become part of "\x96".
  const std::string openTranslation = std::string("\xC3\x96") + "ffnen";
  // In file order. The "#abc" entry looks like a numeric id but has no number, so it is expected
  // as a plain msgid entry that keeps its context.
  const std::vector<Entry> expected = {
      {T::NumericId, 100, "", "Play", "Abspielen", {}},
      {T::NumericId, 101, "", "Multi", "first second third", {}},
      {T::NumericId, 102, "", "Tab\tand \"quote\" \\ back", "Tab\there  end", {}},
      {T::Msgid, 0, "#abc", "Not numeric", "Kein", {}},
      {T::NumericId, 103, "", "Missing", "", {}},
      {T::NumericId, 104, "", "Line end", "abc", {}},
      {T::MsgidPlural, 0, "", "%d file", "", {"%d Datei", "%d Dateien"}},
      {T::MsgidPlural, 0, "", "no forms", "", {""}},
      {T::Msgid, 0, "menu", "Open", openTranslation, {}},
  };

  for (const auto& variant : variants)
  {
    SCOPED_TRACE(variant.name);
    // Throws away the messages of the previous variant, so the counts below belong to this one.
    LogText();
    const fs::path path = m_dir / "strings.po";
    WriteFile(path, variant.bytes);

    CPODocument po;
    ASSERT_TRUE(po.LoadFile(path.string()));
    const std::vector<Entry> entries = ReadEntries(po);
    ASSERT_EQ(expected.size(), entries.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
      SCOPED_TRACE(i);
      EXPECT_EQ(expected[i].type, entries[i].type);
      // The id is compared only for numeric entries and the context only for the others, so the
      // unused field in the expected list has no effect.
      if (expected[i].type == T::NumericId)
      {
        EXPECT_EQ(expected[i].id, entries[i].id);
      }
      else
      {
        EXPECT_EQ(expected[i].msgctxt, entries[i].msgctxt);
      }
      EXPECT_EQ(expected[i].msgid, entries[i].msgid);
      EXPECT_EQ(expected[i].msgstr, entries[i].msgstr);
      EXPECT_EQ(expected[i].plurals, entries[i].plurals);
    }

    const std::string log = LogText();
    // The two variants with plain LF must log no conversion at all, the others exactly one.
    const bool converted = *variant.lineEndLog != '\0';
    EXPECT_EQ(converted ? 1u : 0u, CountOf(log, "Style Line Endings")) << log;
    if (converted)
    {
      EXPECT_EQ(1u,
                CountOf(log, std::string("POParser: ") + variant.lineEndLog +
                                 ". Converted in memory to Linux LF for file: " + path.string()))
          << log;
    }
    // These problems lie in the entries themselves, so they must be reported once each whatever
    // the line ends are.
    EXPECT_EQ(1u, CountOf(log, "POParser: found numeric id descriptor, but no valid id can be "
                               "read, entry was handled as normal msgid entry"));
    EXPECT_EQ(1u, CountOf(log, "POParser: The problematic entry: "));
    EXPECT_NE(std::string::npos, log.find("msgctxt \"#abc\""));
    // The text after "character" tells this warning from the one at a line end, so neither count
    // includes the other.
    EXPECT_EQ(1u, CountOf(log, "POParser: warning, unhandled escape character. Problematic entry"));
    EXPECT_EQ(1u, CountOf(log, "POParser: warning, unhandled escape character at line-end."));
    EXPECT_EQ(1u, CountOf(log, "POParser: missing msgstr line in entry. Failed entry: "));
    EXPECT_NE(std::string::npos, log.find("msgctxt \"#103\""));
    EXPECT_EQ(1u, CountOf(log, "POParser: msgstr[] plural lines have zero valid strings."));
  }
}

TEST_F(POFile, SourceLanguageReadsOnlyNumericIds)
{
  CPODocument po;
  ASSERT_TRUE(po.LoadFile(PEMTAR_TEST_DATA "/strings.po"));
  std::map<int, std::string> ids;
  size_t others = 0;
  while (po.GetNextEntry())
  {
    po.ParseEntry(true);
    if (po.GetEntryType() == POEntryType::NumericId)
    {
      ids[po.GetEntryID()] = po.GetMsgid();
      // Parsing as the source language leaves the translation out, even for entries that have one
      // in the file.
      EXPECT_EQ("", po.GetMsgstr());
    }
    else
    {
      ++others;
      EXPECT_EQ("", po.GetMsgid());
    }
  }
  EXPECT_EQ((std::map<int, std::string>{{100, "Play"},
                                        {101, "Multi"},
                                        {102, "Tab\tand \"quote\" \\ back"},
                                        {103, "Missing"},
                                        {104, "Line end"}}),
            ids);
  // The "#abc" entry, the two plural entries and the one with context "menu": they are still
  // stepped over one by one, but yield no text.
  EXPECT_EQ(4u, others);
}

TEST_F(POFile, FilesThatCannotBeUsed)
{
  const fs::path small = m_dir / "small.po";
  WriteFile(small, std::string(17, 'x'));
  const fs::path noHeader = m_dir / "noheader.po";
  // At 34 bytes this gets past the size check that stops the 17-byte file, so it is the missing
  // header that makes it fail.
  WriteFile(noHeader, "msgctxt \"#1\"\nmsgid \"a\"\nmsgstr \"b\"\n");
  const fs::path nothing = m_dir / "comments.po";
  WriteFile(nothing, "# only a comment line here\n# and another\n");

  struct
  {
    fs::path path;
    std::string log; // "" for none at all
  } const cases[] = {
      {m_dir / "missing.po", ""},
      {small,
       "CPODocument::LoadFile: can't load file \"" + small.string() + "\" or file is too small"},
      {noHeader, "POParser: unable to read PO file header from file: " + noHeader.string()},
      {nothing, "POParser: unable to read PO file header from file: " + nothing.string()},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.path.string());
    LogText();
    CPODocument po;
    EXPECT_FALSE(po.LoadFile(c.path.string()));
    // A failed load must leave nothing to walk through.
    EXPECT_FALSE(po.GetNextEntry());
    const std::string log = LogText();
    if (c.log.empty())
    {
      // A file that does not exist is refused without an error in the log.
      EXPECT_EQ(std::string::npos, log.find("ERROR")) << log;
    }
    else
    {
      EXPECT_EQ(1u, CountOf(log, c.log)) << log;
    }
  }

  // Stays in force until the test ends, so it comes last. The file loaded below exists and is
  // valid, which leaves the absent file access as the reason for the failure.
  const testsupport::CScopedServices<FileAccessServices> noFileAccess;
  CPODocument po;
  EXPECT_FALSE(po.LoadFile(PEMTAR_TEST_DATA "/strings.po"));
  EXPECT_EQ(1u, CountOf(LogText(), "CPODocument::LoadFile: no file access is registered"));
}

// The entries of a compiled catalogue, read straight from its binary form.
struct MoEntry
{
  bool plural = false;
  std::string msgstr; // the first form
  std::vector<std::string> plurals; // every form
};

// Reads the GNU MO layout without using the parser under test: a magic number, the entry count at
// byte 8, and at 12 and 16 the offsets of the tables for originals and translations. Returns false
// when a number or text would lie past the end; entries read up to then stay in the map.
bool ReadMo(const std::string& bytes, std::map<std::string, MoEntry>& entries)
{
  auto u32 = [&](size_t at, uint32_t& value) {
    if (at + 4 > bytes.size())
      return false;
    // Copied in the byte order of the machine, so a catalogue written in the other order fails the
    // magic number test.
    std::memcpy(&value, bytes.data() + at, 4);
    return true;
  };
  uint32_t magic = 0, count = 0, originals = 0, translations = 0;
  if (!u32(0, magic) || magic != 0x950412deu || !u32(8, count) || !u32(12, originals) ||
      !u32(16, translations))
    return false;
  auto text = [&](uint32_t table, uint32_t i, std::string& out) {
    uint32_t length = 0, offset = 0;
    // A table row is 8 bytes, length then offset: for a table at 28, row 2 has its length at 44
    // and its offset at 48. Widening to size_t first keeps the sum from wrapping at 32 bits where
    // size_t is 64 bits wide.
    if (!u32(table + 8 * i, length) || !u32(table + 8 * i + 4, offset) ||
        size_t(offset) + length > bytes.size())
      return false;
    out.assign(bytes, offset, length);
    return true;
  };
  for (uint32_t i = 0; i < count; ++i)
  {
    std::string original, translation;
    if (!text(originals, i, original) || !text(translations, i, translation))
      return false;
    if (original.empty())
      continue; // the header
    MoEntry entry;
    // A plural original holds singular and plural with a NUL between them. Only the part before it
    // becomes the key, since the test looks entries up by msgid.
    entry.plural = original.find('\0') != std::string::npos;
    original = original.substr(0, original.find('\0')); // the singular of a plural
    // Forms are separated by NUL, so "a\0b" gives "a" and "b". An empty translation gives no form
    // at all, which the line after the loop allows for.
    std::stringstream forms(translation);
    for (std::string form; std::getline(forms, form, '\0');)
      entry.plurals.push_back(form);
    entry.msgstr = entry.plurals.empty() ? "" : entry.plurals.front();
    entries[original] = entry;
  }
  return true;
}

TEST_F(POFile, ReadsACatalogueOfTheSystemAsMsgunfmtWritesIt)
{
  std::string mo;
  for (const char* candidate :
       {"/usr/share/locale/de/LC_MESSAGES/dpkg.mo", "/usr/share/locale/fr/LC_MESSAGES/dpkg.mo",
        "/usr/share/locale/de/LC_MESSAGES/coreutils.mo",
        "/usr/share/locale/fr/LC_MESSAGES/coreutils.mo"})
  {
    if (fs::exists(candidate))
    {
      mo = candidate;
      break;
    }
  }
  if (mo.empty())
    GTEST_SKIP() << "no dpkg or coreutils catalogue installed";

  const fs::path po = m_dir / "catalogue.po";
  // A machine without the tool says nothing about the parser, so the test is skipped, not failed.
  if (testsupport::RunTool({"msgunfmt", mo, "-o", po}) != 0)
    GTEST_SKIP() << "msgunfmt (gettext) is not available";

  std::map<std::string, MoEntry> expected;
  ASSERT_TRUE(ReadMo(ReadFile(mo), expected)) << mo;
  ASSERT_FALSE(expected.empty());

  CPODocument doc;
  ASSERT_TRUE(doc.LoadFile(po.string()));
  size_t read = 0;
  size_t plurals = 0;
  size_t multiLine = 0;
  while (doc.GetNextEntry())
  {
    doc.ParseEntry(false);
    ASSERT_NE(POEntryType::NumericId, doc.GetEntryType());
    // A MO key joins context and msgid with the byte 4, so the same key is built here.
    const std::string key = doc.GetMsgctxt().empty() ? doc.GetMsgid()
                                                     : doc.GetMsgctxt() + "\x04" + doc.GetMsgid();
    const auto found = expected.find(key);
    ASSERT_NE(found, expected.end()) << key;
    ++read;
    // Counts translations with a line break, so the check at the end can make sure the catalogue
    // really exercised them.
    if (found->second.msgstr.find('\n') != std::string::npos)
      ++multiLine;
    if (doc.GetEntryType() != POEntryType::MsgidPlural)
    {
      EXPECT_EQ(found->second.msgstr, doc.GetMsgstr()) << key;
      continue;
    }
    ++plurals;
    for (size_t n = 0; n < found->second.plurals.size(); ++n)
      EXPECT_EQ(found->second.plurals[n], doc.GetPlurMsgstr(n)) << key << " form " << n;
    // Asking for one form more than there are gives an empty string, which ReadEntries relies on
    // to stop.
    EXPECT_EQ("", doc.GetPlurMsgstr(found->second.plurals.size()));
  }
  // The lookups above catch entries that should not be there; the count catches those the parser
  // skipped. The header is in neither number.
  EXPECT_EQ(expected.size(), read);
  size_t expectedPlurals = 0;
  for (const auto& [key, entry] : expected)
    expectedPlurals += entry.plural ? 1 : 0;
  EXPECT_EQ(expectedPlurals, plurals);
  EXPECT_GT(multiLine, 0u);
  // A catalogue written by msgunfmt must pass without a single parser message.
  EXPECT_EQ(std::string::npos, LogText().find("POParser"));
}

} // namespace
