/*
 * Builds label formatters from masks and checks how a mask splits into texts and codes, and which
 * label the codes then give for a file item. FormatterServices puts a settings and title table and
 * a date table in place, so that the expected strings rest on fixed formats. It has to exist
 * before a formatter is built, because the extension setting is read in the formatter's
 * constructor. PartsOf and Format reduce a formatter to plain values, which the tests compare row
 * by row with tables of masks and results.
 */
#include "items/ItemLabelFormatter.h"

#include "core/DateTime.h"
#include "core/DateTimeServices.h"
#include "items/FileItem.h"
#include "items/ItemLabelFormatterServices.h"
#include "testsupport/ScopedPathServices.h"
#include "testsupport/ScopedServices.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Titles that show what they were made of.
class FormatterServices
{
public:
  // The argument is captured by value in both lambdas, so the table entry stays valid after the
  // constructor has returned.
  explicit FormatterServices(bool showExtensions = false)
  {
    m_formatter.Update([showExtensions](ItemLabelFormatterServices& table) {
      table.showFileExtensions = [showExtensions] { return showExtensions; };
      // The title spells out both arguments, so a row shows which path and folder flag reached it:
      // "/music/b/" as a folder reads "title(/music/b/, folder)".
      table.getTitleFromPath = [](const std::string& path, bool isFolder) {
        return "title(" + path + (isFolder ? ", folder)" : ")");
      };
    });
    m_dateTime.Update([](DateTimeServices& table) {
      // The bool is ignored, so whichever date form is asked for comes out as day, month, year.
      table.getDateFormat = [](bool) { return std::string("DD.MM.YYYY"); };
      // The format has seconds, yet "%Q" is expected without them (10:11) and "%d" with them
      // (10:11:12).
      table.getTimeFormat = [] { return std::string("HH:mm:ss"); };
    });
  }

private:
  testsupport::CScopedServices<ItemLabelFormatterServices> m_formatter;
  testsupport::CScopedServices<DateTimeServices> m_dateTime;
};

// A plain copy of one mask part that can be compared and written as a literal. The group "[%N. ]"
// becomes {"", 'N', ". "}.
struct Part
{
  std::string prefix;
  char code;
  std::string postfix;

  // Comparing two vectors of parts with EXPECT_EQ needs this operator; it compares member by
  // member.
  bool operator==(const Part&) const = default;
};

// Copies the parts of one mask in mask order; a mask without codes gives an empty vector.
std::vector<Part> PartsOf(const CItemLabelFormatter& formatter, unsigned int index)
{
  std::vector<Part> parts;
  for (const CMaskPart& part : formatter.GetDynamicContent(index))
    parts.push_back({part.m_prefix, part.m_content, part.m_postfix});
  return parts;
}

// Builds a new formatter on each call, so the extension setting is read each time and the caller
// must already hold its services. The text is put in as mask 0 and the second mask stays empty.
std::string Format(const std::string& mask, const CFileItem& item)
{
  return CItemLabelFormatter(mask, "").GetContent(0, &item);
}

} // namespace

// Flips the setting between two constructions and checks that the first formatter does not follow
// the change.
TEST(ItemLabelFormatterTest, ConstructionReadsTheExtensionSettingOnce)
{
  bool show = true;
  testsupport::CScopedServices<ItemLabelFormatterServices> services;
  services.Update([&show](ItemLabelFormatterServices& table) {
    table.showFileExtensions = [&show] { return show; };
  });

  const CItemLabelFormatter shown("", "");
  EXPECT_FALSE(shown.HidesFileExtensions());
  // The table's lambda holds this variable by reference, so the assignment alone changes the
  // setting for the next constructor.
  show = false;
  const CItemLabelFormatter hidden("%K", "%C");
  EXPECT_TRUE(hidden.HidesFileExtensions());
  EXPECT_FALSE(shown.HidesFileExtensions()) << "a formatter keeps the flag it was built with";

  // An empty mask gives no texts at all, not a single empty one.
  for (unsigned int index : {0u, 1u})
  {
    EXPECT_TRUE(shown.GetStaticContent(index).empty()) << index;
    EXPECT_TRUE(shown.GetDynamicContent(index).empty()) << index;
  }
  EXPECT_EQ(PartsOf(hidden, 0), (std::vector<Part>{{"", 'K', ""}}));
  EXPECT_EQ(PartsOf(hidden, 1), (std::vector<Part>{{"", 'C', ""}}));

  // Without settings, extensions count as not shown.
  testsupport::CScopedServices<ItemLabelFormatterServices> none;
  EXPECT_TRUE(CItemLabelFormatter("", "").HidesFileExtensions());
}

// In each row there is one text more than there are codes, empty ones included, because texts
// stand before, between and after the codes. Text inside a bracket group goes to the code's prefix
// and postfix instead, so "[%N. ]%T" leaves three empty texts.
TEST(ItemLabelFormatterTest, MasksSplitIntoTextsAndCodes)
{
  struct Case
  {
    const char* mask;
    std::vector<std::string> texts;
    std::vector<Part> parts;
  };
  // "%x" is no code and stays text. In "A[ (%K%]) ]B" the bracket after the second "%" does not
  // close the group, so the postfix is "%]) " and only the last bracket ends it. Brackets without
  // a code inside stay text as well.
  const Case cases[] = {
      {"%N. %T", {"", ". ", ""}, {{"", 'N', ""}, {"", 'T', ""}}},
      {"[%N. ]%T", {"", "", ""}, {{"", 'N', ". "}, {"", 'T', ""}}},
      {"Hello", {"Hello"}, {}},
      {"%x%K 100%%", {"%x", " 100%%"}, {{"", 'K', ""}}},
      {"A[ (%K%]) ]B", {"A", "B"}, {{" (", 'K', "%]) "}}},
      {"[%K] - [%C]", {"", " - ", ""}, {{"", 'K', ""}, {"", 'C', ""}}},
      // A bracket after "%" opens no group.
      {"%%[%K]", {"%%[", "]"}, {{"", 'K', ""}}},
      {"[no code]%d", {"[no code]", ""}, {{"", 'd', ""}}},
      {"%A - %B%Y", {"", " - ", "", ""}, {{"", 'A', ""}, {"", 'B', ""}, {"", 'Y', ""}}},
  };
  FormatterServices services;
  for (const Case& c : cases)
  {
    // The mask under test is the second one, so the check of index 0 below also shows that the two
    // masks are kept apart.
    CItemLabelFormatter formatter("", c.mask);
    EXPECT_EQ(formatter.GetStaticContent(1), c.texts) << c.mask;
    EXPECT_EQ(PartsOf(formatter, 1), c.parts) << c.mask;
    EXPECT_TRUE(formatter.GetStaticContent(0).empty());

    // Assembling again must replace the earlier texts; if it appended, the old ones would still be
    // here.
    formatter.AssembleMask(1, "");
    EXPECT_TRUE(formatter.GetStaticContent(1).empty()) << "reassembled: " << c.mask;
  }
}

// Text between two codes appears only if both sides have something to show, so labels get no stray
// separators.
TEST(ItemLabelFormatterTest, TextsStandOnlyBetweenCodesWithContent)
{
  FormatterServices services;
  CFileItem song("song.mp3");
  song.SetTitle("Song");

  struct Case
  {
    const char* mask;
    int64_t size;
    const char* label;
  };
  // In "<%K|%X|%J>" with size 0, "%K" gives "<Song". "%X" is empty and takes its "|" along, and
  // "%J" is empty too because the song has no date, so the closing ">" goes as well.
  const Case cases[] = {
      {"%K. %X", 0, "Song"},
      {"%K. %X", 128, "Song. 128 kbps"},
      {"[%X. ]%K", 0, "Song"},
      {"[%X. ]%K", 128, "128 kbps. Song"},
      {"%X - %K", 0, "Song"},
      {"<%X>", 0, ""},
      {"<%X>", 64, "<64 kbps>"},
      {"<%K|%X|%J>", 0, "<Song"}, // the text after a code without content goes too
      {"Hello", 128, ""},
      // The tag codes have no content while items carry no tags.
      {"%N. %T", 128, ""},
      {"%A%B%G%Y%R%M%E%P%H%Z%O%U%V%W%a%p%r%t%S", 128, ""},
  };
  for (const Case& c : cases)
  {
    // One item serves all rows, so each row has to set the size again. "%X" shows this field as a
    // rate: 128 gives "128 kbps".
    song.m_dwSize = c.size;
    EXPECT_EQ(Format(c.mask, song), c.label) << c.mask << " " << c.size;
  }

  // A null item, an empty mask and an index past the two masks each give empty content.
  const CItemLabelFormatter formatter("%K", "");
  EXPECT_EQ(formatter.GetContent(0, nullptr), "");
  EXPECT_EQ(formatter.GetContent(1, &song), "");
  EXPECT_EQ(formatter.GetContent(2, &song), "");
  EXPECT_TRUE(formatter.GetStaticContent(2).empty());
}

TEST(ItemLabelFormatterTest, CodesOfTheItemsOwnFields)
{
  FormatterServices services;
  CFileItem file("/music/a.mp3", false);
  file.SetLabel("a.mp3");
  // Day, month and year all differ, so a swapped order would show in the expected strings.
  file.m_dateTime = CDateTime(2001, 2, 3, 10, 11, 12);
  file.m_iprogramCount = 3;
  CFileItem folder("/music/b/", true);
  folder.SetLabel("Bee");

  struct Case
  {
    const char* mask;
    const CFileItem* item;
    int64_t size;
    const char* content;
  };
  // Size 0 separates two codes: "%D" gives nothing, while "%I" gives "0 B" and is empty only for
  // the negative size. 2048 bytes are 2.00 kB, so the unit is 1024.
  const Case cases[] = {
      {"%F", &file, 0, "title(/music/a.mp3)"},
      {"%F", &folder, 0, "title(/music/b/, folder)"},
      {"%L", &file, 0, "title(/music/a.mp3)"}, // the label is the file name
      {"%L", &folder, 0, "Bee"},
      {"%D", &file, 2048, "2.00 kB"},
      {"%D", &file, 0, ""},
      {"%I", &file, 0, "0 B"},
      {"%I", &file, -1, ""},
      {"%I", &file, 5, "5 B"},
      {"%J", &file, 0, "03.02.2001"},
      {"%Q", &file, 0, "10:11"},
      {"%d", &file, 0, "03.02.2001 10:11:12"},
      {"%J%Q%d", &folder, 0, ""}, // no date
      {"%C", &file, 0, "3"},
      {"%C", &folder, 0, "0"},
      {"%X", &file, 320, "320 kbps"},
      {"%X", &folder, 320, ""},
  };
  for (const Case& c : cases)
  {
    // Each row works on a copy, so the size set here does not reach the later rows that use the
    // same file or folder.
    CFileItem item(*c.item);
    item.m_dwSize = c.size;
    EXPECT_EQ(Format(c.mask, item), c.content) << c.mask << " of " << item.GetPath();
  }
}

// A mask with content sets the label. "Hello" has no code and so no content; then the label stays,
// and for a file it loses its extension if extensions are hidden: "song.mp3" becomes "song". The
// folder row keeps the full name.
TEST(ItemLabelFormatterTest, FormatLabelSetsTheLabelOrHidesTheExtension)
{
  struct Case
  {
    bool showExtensions;
    const char* mask;
    bool folder;
    const char* label;
  };
  const Case cases[] = {
      {false, "%K", false, "Song"},
      {false, "Hello", false, "song"},
      {true, "Hello", false, "song.mp3"},
      {false, "Hello", true, "song.mp3"},
  };
  ScopedPathServices paths;
  paths->music = ".mp3";
  for (const Case& c : cases)
  {
    // Must come before the formatters below, which read the extension setting while they are
    // constructed.
    FormatterServices services(c.showExtensions);
    CFileItem item("/music/song.mp3", c.folder);
    item.SetLabel("song.mp3");
    item.SetTitle("Song");
    CItemLabelFormatter(c.mask, "").FormatLabel(&item);
    EXPECT_EQ(item.GetLabel(), c.label) << c.mask << " " << c.showExtensions << " " << c.folder;

    // Both labels in one step: the same first label, the second from mask 1.
    CFileItem both("/music/song.mp3", c.folder);
    both.SetLabel("song.mp3");
    both.SetLabel2("earlier");
    both.SetTitle("Song");
    // For the second label, "[%K ]%C" gives "Song " from the group and "0" from the program count,
    // which nobody set here. It has to replace "earlier".
    CItemLabelFormatter(c.mask, "[%K ]%C").FormatLabels(both);
    EXPECT_EQ(both.GetLabel(), c.label) << c.mask;
    EXPECT_EQ(both.GetLabel2(), "Song 0") << c.mask;
  }
}
