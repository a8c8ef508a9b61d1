/*
 * Checks the conversions between two-letter codes, three-letter codes and names, and the
 * per-instance user codes that are looked up ahead of the built-in ones. The two table tests walk
 * all 676 two-letter strings against Debian's installed iso-codes JSON, so they need that package
 * on the machine; the others compare with rows written here. Output strings mostly start as
 * "untouched", so that a conversion which fails but still writes its result is caught. The
 * user-code tests load an XML fragment into the fixture's own instance.
 */
#include "core/LanguageCodes.h"

#include "core/JsonParser.h"
#include "core/Variant.h"

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{
// Code -> value of Debian's iso-codes table, for the entries that carry `key`.
std::map<std::string, std::string> IsoCodes(const char* file, const char* table, const char* key,
                                            const char* preferred, const char* fallback)
{
  // A file that cannot be opened raises nothing here: text just stays empty, and it is the
  // callers' check of the entry count that stops the test.
  std::ifstream in(std::string("/usr/share/iso-codes/json/") + file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const CVariant root = CJsonParser::Parse(text.data(), text.size());
  std::map<std::string, std::string> codes;
  const CVariant& entries = root[table];
  for (auto it = entries.arrayBegin(); it != entries.arrayEnd(); ++it)
  {
    const CVariant& entry = *it;
    if (!entry.isMember(key))
      continue;
    // German carries both "ger" (bibliographic) and "deu" (alpha_3), so de maps to ger; English
    // has no bibliographic member and falls back to eng.
    std::string value = entry.isMember(preferred) ? entry[preferred].asString()
                                                  : entry[fallback].asString();
    std::string code = entry[key].asString();
    // The country table is in upper case, DE and DEU, while the tests look up lower-case codes.
    // tolower is undefined for negative values, hence the cast through unsigned char.
    for (std::string* s : {&code, &value})
      for (char& c : *s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    codes[code] = value;
  }
  return codes;
}

// From "aa" to "zz" in order, 26 * 26 = 676 strings, so that codes outside the tables are tried as
// well as those in them.
std::vector<std::string> AllTwoLetterCodes()
{
  std::vector<std::string> codes;
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; ++b)
      codes.push_back({a, b});
  return codes;
}

// Fills a fresh instance from an advancedsettings.xml fragment.
class LanguageCodesUser : public ::testing::Test
{
protected:
  // ASSERT_FALSE returns from Load only: after a parse error the test body goes on with m_codes as
  // it was.
  void Load(const char* xml)
  {
    TiXmlDocument doc;
    doc.Parse(xml);
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    m_codes.LoadUserCodes(doc.RootElement());
  }

  CLanguageCodes m_codes;
};

// One upper-case short code, one entry with no long name, and one short code given twice. Two
// names come out of it: kli as Klingon and qya as Quenya, the later of its two.
const char* const kKlingon = "<languagecodes>"
                             "<code><short>KLI</short><long>Klingon</long></code>"
                             "<code><short>elv</short></code>"
                             "<code><short>qya</short><long>Elvish</long></code>"
                             "<code><short>qya</short><long>Quenya</long></code>"
                             "</languagecodes>";
} // namespace

// The second column is Debian's bibliographic code for every ISO 639-1 code;
// rows beyond ISO 639-1 are the table's own.
TEST(LanguageCodes, TwoLetterCodesGiveDebiansBibliographicCodes)
{
  const auto debian = IsoCodes("iso_639-2.json", "639-2", "alpha_2", "bibliographic", "alpha_3");
  // Settles the size of the installed table first, so that a changed or unread table fails here
  // once and not in row after row below.
  ASSERT_EQ(184u, debian.size());
  const std::map<std::string, std::string> ownRows = {
      {"sh", "scr"}, {"zv", "und"}, {"zx", "zxx"}, {"zy", "mis"}, {"zz", "mul"},
  };
  for (const std::string& code : AllTwoLetterCodes())
  {
    // Stays empty for a code in neither table, which below means that the conversion has to fail.
    std::string expected;
    if (auto own = ownRows.find(code); own != ownRows.end())
      expected = own->second;
    else if (auto deb = debian.find(code); deb != debian.end())
      expected = deb->second;

    std::string got = "untouched";
    const bool found = CLanguageCodes::ConvertISO6391ToISO6392(code, got);
    EXPECT_EQ(!expected.empty(), found) << code;
    EXPECT_EQ(expected.empty() ? "untouched" : expected, got) << code;
  }
}

// The table of 2007 to 2010: the Netherlands Antilles still there, the
// countries made since not yet, and no Cocos Islands.
TEST(LanguageCodes, CountryCodesFollowDebianBut2007To2010)
{
  const auto debian = IsoCodes("iso_3166-1.json", "3166-1", "alpha_2", "alpha_3", "alpha_3");
  ASSERT_EQ(249u, debian.size());
  const std::map<std::string, std::string> ownRows = {{"an", "ant"}};
  const std::set<std::string> absent = {"bq", "cc", "cw", "ss", "sx"};
  for (const std::string& code : AllTwoLetterCodes())
  {
    std::string expected;
    // an comes from ownRows; a code in absent, such as cw, keeps expected empty although Debian
    // has it, and so must fail.
    if (auto own = ownRows.find(code); own != ownRows.end())
      expected = own->second;
    else if (auto deb = debian.find(code); deb != debian.end() && !absent.count(code))
      expected = deb->second;

    std::string got = "untouched";
    EXPECT_EQ(!expected.empty(), CLanguageCodes::ConvertCountryAlpha2ToAlpha3(code, got)) << code;
    EXPECT_EQ(expected.empty() ? "untouched" : expected, got) << code;
  }
  // Case is ignored but blanks are not trimmed, unlike the name lookups below that accept " german
  // ".
  std::string got;
  EXPECT_TRUE(CLanguageCodes::ConvertCountryAlpha2ToAlpha3("DE", got));
  EXPECT_EQ("deu", got);
  EXPECT_FALSE(CLanguageCodes::ConvertCountryAlpha2ToAlpha3(" de", got));
}

TEST(LanguageCodes, Conversions)
{
  const CLanguageCodes codes;
  enum Operation
  {
    To6392,
    To6391,
    Alternative,
    AlternativeTo6392,
    ByName,
  };
  struct Case
  {
    Operation operation;
    const char* input;
    const char* expected; // null: fails
  };
  // A To6391 input of two letters comes back as it is, "DE" staying in upper case, but "zz" is
  // refused although the two-letter table maps it to mul. ByName gives whichever code the matching
  // name has: Dutch gives nl, flemish gives dut.
  const Case cases[] = {
      {To6392, "de", "ger"},
      {To6392, "DE", "ger"},
      {To6392, "German", "ger"},
      {To6392, "flemish", "dut"},
      {To6392, "eng", "eng"},
      {To6392, "usa", "usa"}, // a country's alpha-3 code is accepted
      {To6392, "haw", nullptr},
      {To6392, "xyz", nullptr},
      {To6392, "x", nullptr},
      {To6392, "", nullptr},
      {To6391, "ger", "de"},
      {To6391, "deu", "de"},
      {To6391, "German", "de"},
      {To6391, " german ", "de"},
      {To6391, "Flemish", "nl"}, // by ISO 639-2 name, then its code
      {To6391, "scr", "sh"},
      {To6391, "usa", "us"},
      {To6391, "DE", "DE"},
      {To6391, "xyz", nullptr},
      {To6391, "zz", nullptr},
      {To6391, "Fon", nullptr}, // a name that is its own code
      {To6391, "", nullptr},
      {Alternative, "de", "deu"},
      {Alternative, "pl", "plk"},
      {Alternative, "en", "eng"},
      {Alternative, "zh", "zho"},
      {Alternative, "deu", nullptr},
      {AlternativeTo6392, "deu", "ger"},
      {AlternativeTo6392, "PLK", "pol"},
      {AlternativeTo6392, "ger", "ger"},
      {AlternativeTo6392, "xyz", nullptr},
      {AlternativeTo6392, "de", nullptr},
      {ByName, "flemish", "dut"},
      {ByName, " Dutch ", "nl"},
      {ByName, "Castilian", "spa"},
      {ByName, "Abkhaz", "abk"},
      {ByName, "Albanian", "sq"},
      {ByName, "Serbian", "sr"},
      {ByName, "Gallegan", "glg"},
      {ByName, "Galician", "gl"},
      {ByName, "Klingon", "tlh"},
      {ByName, "Elvish", nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.input) + " operation " + std::to_string(c.operation));
    std::string out = "untouched";
    bool found = false;
    switch (c.operation)
    {
      case To6392:
        found = codes.ConvertToISO6392(c.input, out);
        break;
      case To6391:
        found = codes.ConvertToISO6391(c.input, out);
        break;
      case Alternative:
        // The third argument asks for the alternative three-letter code: de gives deu here,
        // against ger without it.
        found = CLanguageCodes::ConvertISO6391ToISO6392(c.input, out, true);
        break;
      case AlternativeTo6392:
        found = CLanguageCodes::ConvertAlternativeCodeToISO6392(c.input, out);
        break;
      case ByName:
        found = codes.LookupCodeByName(c.input, out);
        break;
    }
    EXPECT_EQ(c.expected != nullptr, found);
    EXPECT_EQ(c.expected != nullptr ? c.expected : "untouched", out);
  }

  // The string form goes through the two-letter code.
  const std::pair<const char*, const char*> texts[] = {
      {"", ""}, {"deu", "ger"}, {"German", "ger"}, {"en", "eng"}, {"xyz", "xyz"}, {"Fon", "Fon"},
  };
  // deu becomes de and then ger. Text with no two-letter code, such as xyz, is returned unchanged,
  // case included.
  for (const auto& [text, expected] : texts)
    EXPECT_EQ(expected, codes.ConvertToISO6392(text)) << text;
}

TEST(LanguageCodes, LookupDescribesCodes)
{
  const CLanguageCodes codes;
  // Both halves of a code with a hyphen are looked up as languages, so the br of pt-br is Breton,
  // not Brazil. One unknown half is repeated as it stands; with two unknown halves the lookup
  // fails.
  const std::pair<const char*, const char*> cases[] = {
      {"en", "English"},
      {" EN ", "English"},
      {"eng", "English"},
      {"pt-br", "Portuguese - Breton"},
      {"pt-xx", "Portuguese - xx"},
      {"xx-pt", "xx - Portuguese"},
      {"spa", "Spanish"},
      {"kal", "Greenlandic"},
      {"mic", "Micmac"},
      {"nld", "Dutch"},
      {"glg", "Gallegan"},
      {"scc", "Serbian"},
      {"mol", "Moldavian"},
      {"cpe", "English-based (Other)"},
      {"sh", "Serbo-Croatian"},
      {"zz", nullptr}, // in the conversion table only
      {"-x", nullptr},
      {"xx-yy", nullptr},
      {"", nullptr},
      {"engl", nullptr},
  };
  for (const auto& [code, expected] : cases)
  {
    std::string description = "untouched";
    EXPECT_EQ(expected != nullptr, codes.Lookup(code, description)) << code;
    EXPECT_EQ(expected != nullptr ? expected : "untouched", description) << code;
  }

  // Codes compare equal when they describe the same language, as en and eng do; codes without a
  // description still match when they differ only in case.
  EXPECT_TRUE(codes.CompareLanguageCodes("en", "eng"));
  EXPECT_TRUE(codes.CompareLanguageCodes("de", "GER"));
  EXPECT_TRUE(codes.CompareLanguageCodes("xx", "XX"));
  EXPECT_FALSE(codes.CompareLanguageCodes("de", "fr"));
  EXPECT_FALSE(codes.CompareLanguageCodes("xx", "yy"));
}

TEST(LanguageCodes, NamesAndRadioDataTable)
{
  const std::vector<std::string> names = CLanguageCodes().GetLanguageNames();
  ASSERT_EQ(185u, names.size());
  EXPECT_EQ("Afar", names.front());
  EXPECT_EQ("Zulu", names.back());

  const std::pair<unsigned, const char*> radio[] = {
      {0, "___"},    {1, "alb"},   {43, "wln"},   {0x30, "___"}, {0x44, "___"},
      {0x45, "zul"}, {100, "_?_"}, {0x60, "mol"}, {127, "amh"},
  };
  // STREQ compares the characters; EXPECT_EQ would compare the two pointers.
  for (const auto& [code, expected] : radio)
    EXPECT_STREQ(expected, CLanguageCodes::GetRadioDataLanguage(code)) << code;
  // 127 is the last code with an entry; one past it gives null rather than a placeholder string.
  EXPECT_EQ(nullptr, CLanguageCodes::GetRadioDataLanguage(128));
}

TEST_F(LanguageCodesUser, UserCodesComeFirst)
{
  Load(kKlingon);
  std::string out;
  EXPECT_TRUE(m_codes.LookupUserCode("KLI", out));
  EXPECT_EQ("Klingon", out);
  EXPECT_TRUE(m_codes.LookupUserCode(" qya ", out));
  EXPECT_EQ("Quenya", out); // the later entry of a short code wins
  EXPECT_FALSE(m_codes.LookupUserCode("elv", out)); // no long name
  EXPECT_FALSE(m_codes.LookupUserCode("", out));

  // Names match whatever their case, and the short code comes back in lower case although the XML
  // has KLI.
  EXPECT_TRUE(m_codes.ConvertToISO6391("klingon", out));
  EXPECT_EQ("kli", out);
  EXPECT_TRUE(m_codes.ConvertToISO6392("Klingon", out));
  EXPECT_EQ("kli", out);
  EXPECT_TRUE(m_codes.LookupCodeByName("quenya", out));
  EXPECT_EQ("qya", out);
  EXPECT_TRUE(m_codes.Lookup("kli", out));
  EXPECT_EQ("Klingon", out);
  EXPECT_TRUE(m_codes.Lookup("en-kli", out));
  EXPECT_EQ("English - Klingon", out);

  // 185 built-in names, then two user names: elv has no long name, and qya counts once.
  const std::vector<std::string> names = m_codes.GetLanguageNames();
  ASSERT_EQ(187u, names.size());
  EXPECT_EQ("Klingon", names[185]);
  EXPECT_EQ("Quenya", names[186]);
}

TEST_F(LanguageCodesUser, ReloadReplacesAndClearEmpties)
{
  Load(kKlingon);
  m_codes.LoadUserCodes(nullptr); // no element: nothing changes
  std::string out;
  EXPECT_TRUE(m_codes.LookupUserCode("kli", out));

  Load("<languagecodes><code><short>tlh</short><long>Klingon (user)</long></code></languagecodes>");
  // The second load dropped kli instead of adding to it, and tlh, which has a built-in name too,
  // now gives the user's.
  EXPECT_FALSE(m_codes.LookupUserCode("kli", out));
  EXPECT_TRUE(m_codes.Lookup("tlh", out));
  EXPECT_EQ("Klingon (user)", out);

  // With the user codes gone the built-in name of tlh shows again.
  m_codes.ClearUserCodes();
  EXPECT_TRUE(m_codes.Lookup("tlh", out));
  EXPECT_EQ("Klingon", out);
  EXPECT_EQ(185u, m_codes.GetLanguageNames().size());
}
