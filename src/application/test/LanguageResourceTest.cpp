// The English language resource against the code: every localized string
// the program looks up has its text in strings.po, and langinfo.xml gives
// the regional formats of its regions.

#include "application/LangInfo.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "gui/LocalizeStrings.h"
#include "testsupport/VfsWiring.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;

const std::string kLanguage = std::string(PEMTAR_DATA_DIR) + "/addons/resource.language.en_gb";
const std::string kSkin = std::string(PEMTAR_DATA_DIR) + "/addons/skin.pemtar";

// A file that cannot be opened gives an empty text and no error, so a scan simply finds nothing in
// it.
std::string ReadFile(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cast is needed because a byte above 127 may be a negative char, for which isalnum is not
// defined.
bool IsIdentifierChar(char c)
{
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Only spaces, tabs and newlines are removed. A text made of nothing else gives an empty string.
std::string Trimmed(const std::string& text)
{
  const size_t start = text.find_first_not_of(" \t\n");
  if (start == std::string::npos)
    return "";
  return text.substr(start, text.find_last_not_of(" \t\n") - start + 1);
}

// Digits only: a sign, a suffix as in "115u" or an empty text makes it no number. The empty text
// needs its own check, because all_of is true for an empty range.
bool IsNumber(const std::string& text)
{
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The arguments of the call whose "(" is at open, split at the commas of
// its own level; empty when the call does not close.
std::vector<std::string> Arguments(const std::string& code, size_t open)
{
  // Starts with one empty argument, so a call with nothing between its parentheses returns one
  // empty string, while a call that never closes returns no argument at all. For "(a, g(b, c))"
  // the result is "a" and "g(b, c)". Only parentheses count as levels; a comma inside braces or
  // angle brackets splits as well.
  std::vector<std::string> arguments(1);
  int depth = 0;
  for (size_t i = open; i < code.size(); ++i)
  {
    const char c = code[i];
    // The depth is raised at every opening parenthesis, but only the outermost one is skipped;
    // inner ones are kept as part of the argument. The closing test below works the same way.
    if (c == '(' && depth++ == 0)
      continue;
    if (c == ')' && --depth == 0)
    {
      for (std::string& argument : arguments)
        argument = Trimmed(argument);
      return arguments;
    }
    if (c == ',' && depth == 1)
      arguments.emplace_back();
    else
      arguments.back() += c;
  }
  return {};
}

// The value of `constexpr ... NAME = 123;` in the file; 0 when there is none.
unsigned long NamedConstant(const std::string& code, const std::string& name)
{
  for (size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1))
  {
    // The name must stand alone, so "NoNet" is not found inside "NoNetwork". Reading one position
    // past the last character is allowed for a string and gives a null character.
    if ((at > 0 && IsIdentifierChar(code[at - 1])) || IsIdentifierChar(code[at + name.size()]))
      continue;
    size_t i = code.find_first_not_of(" ", at + name.size());
    // A comparison with "==" is passed over, as is any use of the name without an assignment. The
    // search then goes on to the next place.
    if (i == std::string::npos || code[i] != '=' || code[i + 1] == '=')
      continue;
    const std::string value = Trimmed(code.substr(i + 1, code.find(';', i) - i - 1));
    if (IsNumber(value))
      return std::strtoul(value.c_str(), nullptr, 10);
  }
  return 0;
}

// The string ids an argument names: a number, both numbers of a choice
// between two ("x ? 1 : 2"), or a constant of the file.
std::vector<unsigned long> IdsOf(const std::string& argument, const std::string& code)
{
  // The order of the checks matters. A sum is refused before the choice is looked at, so "(c ==
  // 'D' ? 10 : 40) + weekDay" does not report 10 and 40 as ids.
  if (IsNumber(argument))
    return {std::strtoul(argument.c_str(), nullptr, 10)};
  // A sum is an id computed from a base; those are listed by hand below.
  if (argument.find_first_of("+-*") != std::string::npos)
    return {};
  const size_t question = argument.find('?');
  // Without a question mark the search starts past the end and finds nothing, so a lone colon is
  // not taken for a choice.
  const size_t colon = argument.find(':', question);
  if (question != std::string::npos && colon != std::string::npos)
  {
    std::vector<unsigned long> ids;
    // Each side goes through the same function again, so it may be a number or a named constant:
    // "a ? 12384 : 12383" gives both ids.
    for (const std::string& choice : {Trimmed(argument.substr(question + 1, colon - question - 1)),
                                      Trimmed(argument.substr(colon + 1))})
      for (unsigned long id : IdsOf(choice, code))
        ids.push_back(id);
    return ids;
  }
  const bool identifier = !argument.empty() &&
                          std::all_of(argument.begin(), argument.end(), IsIdentifierChar) &&
                          !std::isdigit(static_cast<unsigned char>(argument[0]));
  // A value of 0 means that the file defines no such constant, so string 0 cannot be reported this
  // way.
  if (identifier)
    if (const unsigned long value = NamedConstant(code, argument))
      return {value};
  return {};
}

// The look-ups of the code, by the call's name and the argument that holds
// the string id: the service slots that answer from the language files, the
// files' own helpers around them, and a variant that a dialog localizes.
struct LookUp
{
  const char* name;
  size_t argument;
};
const LookUp kLookUps[] = {
    {"getLocalizedString", 0},
    {"localizedString", 0},
    {"localize", 0},
    {"GetLocalizedString", 0},
    {"Localized", 0},
    {"LocalizedString", 0},
    {"L", 0},
    {"GetApplicationStrings().Get", 0},
    {"CVariant", 0},
    {"MakeFolder", 1},
    {"AddRootFolder", 2},
    {"QueueToast", 1},
    {"CLocalizedFormat::Format", 0},
};

struct Found
{
  unsigned long id;
  std::string where;
};

// Works on plain text and not on parsed code: every name of the table that is directly followed by
// an opening parenthesis counts as a call. The same function serves C++ sources and skin files,
// since the patterns of one rarely matter to the other.
void ScanCode(const std::string& code, const std::string& where, std::vector<Found>& found)
{
  for (const LookUp& lookUp : kLookUps)
  {
    const std::string name = lookUp.name;
    for (size_t at = code.find(name + "("); at != std::string::npos;
         at = code.find(name + "(", at + 1))
    {
      // Skips a match that is only the end of a longer name, such as the L in "XL(5)", and an L
      // that follows a colon. It also keeps "GetLocalizedString(" from being counted again as
      // "LocalizedString(".
      if (at > 0 && (IsIdentifierChar(code[at - 1]) || (name == "L" && code[at - 1] == ':')))
        continue;
      const std::vector<std::string> arguments = Arguments(code, at + name.size());
      // Also covers a call that does not close, for which the list of arguments is empty.
      if (arguments.size() <= lookUp.argument)
        continue;
      // A variant of a small number is a value, not a string.
      const std::vector<unsigned long> ids = IdsOf(arguments[lookUp.argument], code);
      // The limit of 100 applies to variants alone: CVariant(24991) is reported and CVariant(1) is
      // not, while a look-up by one of the other names may use any id.
      for (unsigned long id : ids)
        if (name != "CVariant" || id >= 100)
          found.push_back({id, where});
    }
  }
  // Skin text: $LOCALIZE[n] in labels, and the labels an include passes on.
  for (const std::string keyword : {"$LOCALIZE[", "<param name=\"label\" value=\""})
    for (size_t at = code.find(keyword); at != std::string::npos; at = code.find(keyword, at + 1))
      if (std::isdigit(static_cast<unsigned char>(code[at + keyword.size()])))
        found.push_back({std::strtoul(code.c_str() + at + keyword.size(), nullptr, 10), where});
}

// Ids the code computes from a base and an index, which no scan can read
// off a call: each range with the code that forms it.
struct Range
{
  unsigned long first;
  unsigned long last;
  const char* where;
};
// Both ends belong to the range, and a single id is written as its own first and last. The rows
// are kept by hand: when the code gains another unit or operator, its row has to grow with it,
// because the scan cannot notice the new id.
const Range kComputed[] = {
    {11, 17, "core/DateTime.cpp: weekday names, 10 + day"},
    {21, 32, "core/DateTime.cpp: month names, 20 + month"},
    {41, 47, "core/DateTime.cpp: short weekday names, 40 + day"},
    {51, 62, "core/DateTime.cpp: short month names, 50 + month"},
    {20027, 20034, "application/LangInfo.cpp: temperature units, 20027 + unit"},
    {20200, 20211, "application/LangInfo.cpp: speed units, 20200 + unit"},
    {13208, 13208, "jobs/services/AlarmClock.cpp: alarm label"},
    {13210, 13210, "jobs/services/AlarmClock.cpp: alarm label + 2"},
    {20144, 20144, "jobs/services/AlarmClock.cpp: shutdown timer label"},
    {20146, 20146, "jobs/services/AlarmClock.cpp: shutdown timer label + 2"},
    {36502, 36511, "gui/engine/StereoscopicsManager.cpp: stereo mode names"},
    {25004, 25005, "filesystem/protocols/BlurayDirectory.cpp: title and playlist labels"},
    {24993, 24993, "filesystem/addons/AddonsDirectory.cpp: category table"},
    {24997, 24997, "filesystem/addons/AddonsDirectory.cpp: category table"},
    {21400, 21411, "database/DatabaseQueryRule.cpp: operator table"},
    {20122, 20122, "database/DatabaseQueryRule.cpp: operator table"},
    {20424, 20424, "database/DatabaseQueryRule.cpp: operator table"},
    {21456, 21456, "database/DatabaseQueryRule.cpp: operator table"},
    {669, 670, "settings/AdvancedSettings.cpp: logging components"},
    {672, 673, "settings/AdvancedSettings.cpp: logging components"},
    {675, 680, "settings/AdvancedSettings.cpp: logging components"},
    {12391, 12393, "jobs/services/SysInfo.cpp: uptime units"},
    {29927, 29979, "player/videoplayer/RadioDataTables.cpp: programme types"},
};

// Gathers ids from three sources: the C++ files, the skin's XML files and the table of computed
// ranges. An id appears once for every place that uses it, so the result holds duplicates.
std::vector<Found> StringsTheProgramAsksFor()
{
  std::vector<Found> found;
  const fs::path source = fs::path(PEMTAR_SOURCE_DIR) / "src";
  for (const auto& entry : fs::recursive_directory_iterator(source))
  {
    const fs::path& path = entry.path();
    const std::string folder = path.parent_path().filename().string();
    // Test code is left out because it looks up invented ids, as the cases further down do. Only
    // the name of the folder directly above a file is compared.
    if (!entry.is_regular_file() || folder == "test" || folder == "fuzz" ||
        folder == "testsupport" || (path.extension() != ".cpp" && path.extension() != ".h"))
      continue;
    ScanCode(ReadFile(path), fs::relative(path, source).string(), found);
  }
  // The skin's numeric labels are looked up by the control factory.
  for (const auto& entry : fs::recursive_directory_iterator(kSkin))
  {
    if (entry.path().extension() != ".xml")
      continue;
    const std::string text = ReadFile(entry.path());
    ScanCode(text, entry.path().filename().string(), found);
    for (const std::string tag : {"<label>", "<label2>", "<altlabel>"})
      for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1))
      {
        const size_t start = at + tag.size();
        // A label counts only when its whole text is a number. Mixed texts with $LOCALIZE in them
        // have already been read by ScanCode.
        const std::string value = text.substr(start, text.find('<', start) - start);
        if (IsNumber(value))
          found.push_back(
              {std::strtoul(value.c_str(), nullptr, 10), entry.path().filename().string()});
      }
  }
  for (const Range& range : kComputed)
    for (unsigned long id = range.first; id <= range.last; ++id)
      found.push_back({id, range.where});
  return found;
}

class LanguageResourceTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }
};

TEST_F(LanguageResourceTest, StringsPoHasEveryStringTheProgramAsksFor)
{
  CLocalizeStrings strings;
  ASSERT_TRUE(strings.LoadPoFile(kLanguage + "/resources/strings.po", true));
  // The skin files are scanned too, and their ids may have their text in the skin's own language
  // folder, so those strings are merged in before anything is looked up.
  ASSERT_TRUE(strings.MergeSkinStrings(kSkin + "/language/", "resource.language.en_gb"));

  const std::vector<Found> found = StringsTheProgramAsksFor();
  // The scan itself: a literal, a named constant, a choice and a helper's
  // argument are all seen.
  std::set<unsigned long> ids;
  for (const Found& f : found)
    ids.insert(f.id);
  // If a change made the scan miss a whole form of look-up, fewer ids would be checked and the
  // test would still pass. These known ids make such a loss visible.
  for (unsigned long known : {115ul, 15301ul, 19262ul, 12384ul, 24996ul, 19019ul, 13021ul, 3ul})
    EXPECT_EQ(1u, ids.count(known)) << known << " not found by the scan";

  // Sorted by id and with one place each: emplace keeps the first place found and ignores the
  // later ones.
  std::map<unsigned long, std::string> missing;
  for (const Found& f : found)
    if (strings.Get(static_cast<uint32_t>(f.id)).empty())
      missing.emplace(f.id, f.where);
  std::string report;
  for (const auto& [id, where] : missing)
    report += std::to_string(id) + " (" + where + ")\n";
  EXPECT_EQ("", report) << "string ids without an English text in strings.po";
}

TEST_F(LanguageResourceTest, TheScanReadsEachFormOfLookUp)
{
  struct Case
  {
    std::string code;
    std::vector<unsigned long> ids;
  };
  // The rows without ids are as important as the others: they hold sums, plain variables and
  // longer names that end in L, none of which may be reported.
  const Case cases[] = {
      {"x = strings->getLocalizedString(115);", {115}},
      {"Localized(a ? 12384 : 12383)", {12384, 12383}},
      {"constexpr uint32_t NoNet = 15301;\nGetServices<S>()->getLocalizedString(NoNet)", {15301}},
      {"items.Add(MakeFolder(\"addons://x/\", 24996));", {24996}},
      {"CVariant(24991) CVariant(1)", {24991}},
      {"<label>$LOCALIZE[31021] x</label> $LOCALIZE[number]", {31021}},
      {"<param name=\"label\" value=\"3\"/><param name=\"label\" value=\"Text\"/>", {3}},
      {"LocalizedString((c == 'D' ? 10 : 40) + weekDay)", {}},
      {"GetLocalizedString(id) Localized(first + i) XL(5) CL(7)", {}},
  };
  for (const Case& c : cases)
  {
    std::vector<Found> found;
    ScanCode(c.code, "case", found);
    std::vector<unsigned long> ids;
    for (const Found& f : found)
      ids.push_back(f.id);
    // The scan goes through the table of names and not through the text from left to right, so the
    // ids are sorted before they are compared.
    std::sort(ids.begin(), ids.end());
    std::vector<unsigned long> expected = c.ids;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, ids) << c.code;
  }
}

TEST_F(LanguageResourceTest, LangInfoRegionsUseFormatsTheProgramKnows)
{
  CVRINTinyXML document;
  ASSERT_TRUE(document.LoadFile(kLanguage + "/langinfo.xml"));
  const TiXmlElement* root = document.RootElement();
  ASSERT_EQ("language", root->ValueStr());
  EXPECT_STREQ("en_GB", root->Attribute("locale"));
  const auto known = [](const auto& table, const std::string& value) {
    return std::any_of(table.begin(), table.end(), [&value](const char* entry) {
      return TextUtils::EqualsNoCase(entry, value);
    });
  };
  // A missing element and one without text both give an empty string, so a region that lacks a
  // format fails the checks below with its name in the message.
  const auto text = [](const TiXmlElement* region, const char* name) {
    const TiXmlElement* element = region->FirstChildElement(name);
    return element != nullptr && element->GetText() != nullptr ? std::string(element->GetText())
                                                               : std::string();
  };
  std::vector<std::string> regions;
  for (const TiXmlElement* region = root->FirstChildElement("regions")->FirstChildElement("region");
       region != nullptr; region = region->NextSiblingElement("region"))
  {
    const std::string name = region->Attribute("name");
    regions.push_back(name);
    EXPECT_TRUE(known(ShortDateFormats, text(region, "dateshort"))) << name;
    EXPECT_TRUE(known(LongDateFormats, text(region, "datelong"))) << name;
    EXPECT_TRUE(known(TemperatureUnitKeys, text(region, "tempunit"))) << name;
    EXPECT_TRUE(known(SpeedUnitKeys, text(region, "speedunit"))) << name;
    EXPECT_FALSE(text(region, "time").empty()) << name;
  }
  // Pins the order as well as the names. The first region matters most, since it is the one used
  // when the country setting matches none.
  EXPECT_EQ((std::vector<std::string>{"United Kingdom", "Ireland", "Australia", "USA"}), regions);
}

} // namespace
