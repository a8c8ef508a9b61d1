/*
 * Checks the string helpers of TextUtils, the natural order of CNaturalOrder and the codec
 * ranking, mostly by walking tables of inputs and expected results. In the tables, helpers that
 * edit their argument get a fresh copy of the row's input. The natural order is tested twice: by
 * value, with NaturalCompare and CNaturalOrder held against each other, and by its integer codes,
 * which must sort as the comparison does. For the codes, CTestCollate provides unusual collations,
 * and each is made the global locale before the CNaturalOrder that is to use it is built.
 */
#include "core/TextUtils.h"
#include "core/NaturalOrder.h"

#include "testsupport/ScopedGlobalLocale.h"

#include <algorithm>
#include <climits>
#include <cwctype>
#include <locale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Turns a variadic call into the va_list that FormatV takes, so that a test can hand it a null
// format directly.
std::string CallFormatV(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  // The result waits in a local because va_end has to run before the function returns.
  std::string result = TextUtils::FormatV(format, args);
  va_end(args);
  return result;
}
} // namespace

TEST(TextUtils, FormatRetriesPastFirstBufferAndGivesEmptyForEmptyFormat)
{
  // The result is 702 characters long and is compared whole, so a retry that cut the tail or read
  // a used-up argument list would show.
  const std::string longText(700, 'x');
  EXPECT_EQ("[" + longText + "]", TextUtils::Format("[%s]", longText.c_str()));
  EXPECT_EQ("", TextUtils::Format("%s", ""));
  EXPECT_EQ("", CallFormatV(nullptr));
  EXPECT_EQ("", CallFormatV(""));
  EXPECT_EQ("7 of 9: 3.50", TextUtils::Format("%d of %u: %.2f", 7, 9u, 3.5));

  // In wide standard formats %s means a narrow string, hence %ls here. The number behind the long
  // text shows that later arguments are still read correctly once the text has needed more room.
  const std::wstring longWide(1500, L'\u0436');
  EXPECT_EQ(L"<" + longWide + L"> 42", TextUtils::Format(L"<%ls> %d", longWide.c_str(), 42));
}

TEST(TextUtils, NarrowCaseFoldingTouchesAsciiOnly)
{
  // The bytes of Ä, ü and ß lie above 127 and pass unchanged, so the UTF-8 sequences stay whole.
  // ToLower then works on the upper-cased text, which is why "MAß" ends as "maß" and not as it
  // began.
  std::string text = "Ärger über MAß, straße 9";
  TextUtils::ToUpper(text);
  EXPECT_EQ("ÄRGER üBER MAß, STRAßE 9", text);
  TextUtils::ToLower(text);
  EXPECT_EQ("Ärger über maß, straße 9", text);

  struct Case
  {
    const char* a;
    const char* b;
    int sign;
  };
  // "Z" against "a" gives 1 because z follows a once both are folded; by raw codes, 90 against 97,
  // it would give -1. É and é share their first byte and differ in the second, 0x89 against 0xA9,
  // so they compare unequal.
  const Case cases[] = {
      {"Movies", "MOVIES", 0}, {"abc", "abd", -1}, {"abc", "ab", 1}, {"", "", 0},
      {"ab", "abc", -1},       {"Z", "a", 1},      {"É", "é", -1}, // multi-byte letters are not
                                                                   // folded
  };
  for (const Case& c : cases)
  {
    const int result = TextUtils::CompareNoCase(c.a, c.b);
    // The size of the result is free here, so it is reduced to -1, 0 or 1 before the check.
    EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a << " vs " << c.b;
    EXPECT_EQ(c.sign == 0, TextUtils::EqualsNoCase(c.a, c.b)) << c.a << " vs " << c.b;
    // The same pairs go through the std::string overload, which must agree with the one for C
    // strings.
    EXPECT_EQ(c.sign == 0, TextUtils::EqualsNoCase(std::string(c.a), std::string(c.b)));
  }
  // Both texts start with x after folding, so the second characters decide: c minus a is 2. The
  // result is therefore a difference of folded characters and not a bare sign.
  EXPECT_EQ('c' - 'a', TextUtils::CompareNoCase("xC", "Xa"));
}

TEST(TextUtils, WideCaseFoldingUsesItsOwnTable)
{
  struct Case
  {
    std::wstring in;
    std::wstring upper;
    std::wstring lower;
  };
  // Several letters may share a capital: both ı and i become I, so "Iıi" turns into "III".
  const Case cases[] = {
      {L"Ёжик Я", L"ЁЖИК Я", L"ёжик я"},
      {L"Iıi", L"III", L"iıi"}, // I lowers to i, never to the dotless one
      {L"ÿŸ", L"ŸŸ", L"ÿÿ"},
      {L"ǅ", L"ǅ", L"ǅ"}, // title case has no row
      {L"\u10A0\u10D0", L"\u10A0\u10A0",
       L"\u10D0\u10D0"}, // Georgian capitals pair with ordinary letters
      {L"\u018E\u0258\u01DD", L"\u018E\u018E\u01DD", L"\u0258\u0258\u01DD"},
      {L"Ⓐⓩ", L"ⒶⓏ", L"ⓐⓩ"},
      {L"Ａｚ", L"ＡＺ", L"ａｚ"},
      {L"ᾈ", L"ᾈ", L"ᾀ"},
      {L"\U00010400\U00010428", L"\U00010400\U00010428",
       L"\U00010400\U00010428"}, // outside the BMP
  };
  for (const Case& c : cases)
  {
    // Both directions start from the row's input, since case mapping cannot be undone: lowering
    // "III" would give "iii" and not the expected "iıi".
    std::wstring upper = c.in;
    TextUtils::ToUpper(upper);
    EXPECT_EQ(c.upper, upper);
    std::wstring lower = c.in;
    TextUtils::ToLower(lower);
    EXPECT_EQ(c.lower, lower);
  }
}

TEST(TextUtils, CapitalizeWordsUpperCasesAfterSeparatorsButNotAfterApostrophe)
{
  struct Case
  {
    std::wstring in;
    std::wstring out;
  };
  // Just the first letter of a word is changed and the rest keeps its case, so "mIxEd" becomes
  // "MIxEd". Blank, tab, hyphen and opening bracket begin a new word; the apostrophe does not, or
  // "it's" would become "It'S".
  const Case cases[] = {
      {L"it's a dog-eat-dog world", L"It's A Dog-Eat-Dog World"},
      {L"  mIxEd\tcase(live)", L"  MIxEd\tCase(Live)"},
      {L"", L""},
  };
  for (const Case& c : cases)
  {
    std::wstring text = c.in;
    TextUtils::CapitalizeWords(text);
    EXPECT_EQ(c.out, text);
  }
}

TEST(TextUtils, LeftAndMidCutAtTheEnd)
{
  // Counts past the end are cut to what is there. A start equal to the length gives an empty text,
  // and so does one beyond it, 7 in a text of 6, where std::string::substr would throw.
  EXPECT_EQ("Mov", TextUtils::Left("Movies", 3));
  EXPECT_EQ("Movies", TextUtils::Left("Movies", 30));
  EXPECT_EQ("vie", TextUtils::Mid("Movies", 2, 3));
  EXPECT_EQ("vies", TextUtils::Mid("Movies", 2));
  EXPECT_EQ("", TextUtils::Mid("Movies", 6));
  EXPECT_EQ("", TextUtils::Mid("Movies", 7, 2));
}

TEST(TextUtils, TrimmingAndBlankCollapsing)
{
  struct Case
  {
    std::string in;
    std::string left;
    std::string right;
    std::string both;
  };
  // The first row holds the six ASCII blanks: space, tab, carriage return, line feed, vertical tab
  // and form feed. The second holds the UTF-8 no-break space, which is not trimmed; taking its
  // bytes one by one could leave half a character behind.
  const Case cases[] = {
      {" \t\r\n\v\fa b \n", "a b \n", " \t\r\n\v\fa b", "a b"},
      {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
      {"   ", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases)
  {
    // The trimming functions change their argument as well as returning it, so three copies are
    // needed.
    std::string left = c.in, right = c.in, both = c.in;
    EXPECT_EQ(c.left, TextUtils::TrimLeft(left));
    EXPECT_EQ(c.right, TextUtils::TrimRight(right));
    EXPECT_EQ(c.both, TextUtils::Trim(both));
  }

  // The second argument is a set of characters, not a prefix: TrimLeft removes the double and the
  // single quote in one go. TrimRight carries on with the text that TrimLeft has already
  // shortened.
  std::string quoted = "\"'title'\"";
  EXPECT_EQ("title'\"", TextUtils::TrimLeft(quoted, "\"'"));
  EXPECT_EQ("title", TextUtils::TrimRight(quoted, "\"'"));
  std::string only = "//";
  // With nothing but trimmed characters there is no last character to keep, and the whole text has
  // to go.
  EXPECT_EQ("", TextUtils::TrimRight(only, "/"));

  // A run of blanks and tabs shrinks to one space, at the ends too, so the result keeps one
  // leading and one trailing space.
  std::string blanks = "\t two  \t words \t";
  EXPECT_EQ(" two words ", TextUtils::CollapseBlanks(blanks));
}

TEST(TextUtils, ReplaceNeverSearchesInsertedText)
{
  struct Case
  {
    std::string in;
    std::string oldStr;
    std::string newStr;
    int count;
    std::string out;
  };
  // The search resumes behind the inserted text: "aaa" with "a" to "aa" takes three steps and
  // gives six letters, where searching again from the insertion would not end. An empty search
  // text would match everywhere, so it counts 0 and changes nothing.
  const Case cases[] = {
      {"aaa", "a", "aa", 3, "aaaaaa"},
      {"aaa", "", "x", 0, "aaa"},
      {"a.b.c", ".", "", 2, "abc"},
      {"abab", "ab", "b", 2, "bb"},
      {"smb://host/share", "/", "\\", 3, "smb:\\\\host\\share"},
  };
  for (const Case& c : cases)
  {
    std::string text = c.in;
    EXPECT_EQ(c.count, TextUtils::Replace(text, c.oldStr, c.newStr)) << c.in;
    EXPECT_EQ(c.out, text);
  }

  std::string path = "a/b/c";
  EXPECT_EQ(2, TextUtils::Replace(path, '/', '\\'));
  EXPECT_EQ("a\\b\\c", path);

  // The new text "ЁЁж" contains the old "Ёж" from its second letter on, so a count of 2 proves
  // that the insertion is skipped in the wide overload as well.
  std::wstring wide = L"Ёж Ёж";
  EXPECT_EQ(2, TextUtils::Replace(wide, std::wstring(L"Ёж"), std::wstring(L"ЁЁж")));
  EXPECT_EQ(L"ЁЁж ЁЁж", wide);
}

TEST(TextUtils, PrefixAndSuffixTests)
{
  // An empty prefix or suffix fits any text.
  EXPECT_TRUE(TextUtils::StartsWith("special://temp", ""));
  EXPECT_TRUE(TextUtils::StartsWith("special://temp", std::string("special://")));
  EXPECT_FALSE(TextUtils::StartsWith("special://temp", "Special"));
  EXPECT_FALSE(TextUtils::StartsWith("sp", "special"));
  EXPECT_TRUE(TextUtils::StartsWithNoCase("SMB://server", "smb://"));
  EXPECT_TRUE(TextUtils::StartsWithNoCase(std::string("Sm"), ""));
  EXPECT_FALSE(TextUtils::StartsWithNoCase("sm", "smb"));

  EXPECT_TRUE(TextUtils::EndsWith("movie.mkv", ".mkv"));
  EXPECT_TRUE(TextUtils::EndsWith("movie.mkv", std::string()));
  // A suffix longer than the text has to be refused before its position is worked out, since the
  // unsigned difference of 3 and 5 would wrap around.
  EXPECT_FALSE(TextUtils::EndsWith("mkv", "a.mkv"));
  EXPECT_FALSE(TextUtils::EndsWith("movie.MKV", ".mkv"));
  EXPECT_TRUE(TextUtils::EndsWithNoCase("movie.MKV", ".mkv"));
  EXPECT_TRUE(TextUtils::EndsWithNoCase("movie.MKV", std::string(".Mkv")));
  EXPECT_FALSE(TextUtils::EndsWithNoCase("kv", ".mkv"));
}

TEST(TextUtils, SplitKeepsEmptyElementsAndHonoursMaxStrings)
{
  using V = std::vector<std::string>;
  struct Case
  {
    std::string input;
    std::string delimiter;
    unsigned maxStrings;
    V out;
  };
  // A limit of 0 means no limit. With a limit the last element takes the uncut rest: "a,b,c" with
  // 2 gives "a" and "b,c". Empty input gives no element at all, while delimiters at the ends and
  // side by side give empty ones, so ",a,,b," yields five. An empty delimiter returns the input as
  // one element.
  const Case cases[] = {
      {"", ",", 0, {}},
      {"abc", "", 0, {"abc"}},
      {"a,b,c", ",", 2, {"a", "b,c"}},
      {"a,b,c", ",", 1, {"a,b,c"}},
      {"a,b,c", ",", 9, {"a", "b", "c"}},
      {",a,,b,", ",", 0, {"", "a", "", "b", ""}},
      {"a,b,", ",", 0, {"a", "b", ""}},
      {"Action / Comedy / Drama", " / ", 0, {"Action", "Comedy", "Drama"}},
      {"abc", "x", 0, {"abc"}},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.out, TextUtils::Split(c.input, c.delimiter, c.maxStrings)) << c.input;
    // The overload for a single character can stand in just where the delimiter is one character
    // long, which leaves out the rows with "" and " / ".
    if (c.delimiter.size() != 1)
      continue;
    EXPECT_EQ(c.out, TextUtils::Split(c.input, c.delimiter[0], c.maxStrings)) << c.input;
  }

  EXPECT_EQ("Action / Comedy", TextUtils::Join({"Action", "Comedy"}, " / "));
  EXPECT_EQ("", TextUtils::Join({}, ","));
}

TEST(TextUtils, TokenizeDropsEmptyTokensAndClearsOutput)
{
  using V = std::vector<std::string>;
  // Unlike Split, which looks for the delimiter as a whole, Tokenize cuts at any character of the
  // set, so " ;" parts at a blank as well as at a semicolon.
  EXPECT_EQ((V{"a", "b"}), TextUtils::Tokenize(",,a,,b,,", ","));
  EXPECT_EQ((V{"a", "b", "c"}), TextUtils::Tokenize(" a;b ;;c", " ;"));
  EXPECT_EQ((V{"a", "b"}), TextUtils::Tokenize("a|b|", '|'));
  EXPECT_EQ(V{}, TextUtils::Tokenize(",,,", ","));

  // The old content has to vanish even when the text is empty and adds no token of its own.
  V tokens{"old"};
  TextUtils::Tokenize("x y", tokens, ' ');
  EXPECT_EQ((V{"x", "y"}), tokens);
  TextUtils::Tokenize("", tokens, std::string(" "));
  EXPECT_EQ(V{}, tokens);
}

TEST(TextUtils, NumberTests)
{
  struct Case
  {
    const char* text;
    bool natural;
    bool integer;
  };
  // Blanks around the number are accepted, blanks inside are not. IsInteger also takes one minus
  // directly before the digits, and a plus is refused by both. The last row is the UTF-8 form of
  // an Arabic-Indic digit, which shows that ASCII digits alone count.
  const Case cases[] = {
      {"42", true, true},    {" 42\t", true, true}, {" -12 ", false, true},
      {"+12", false, false}, {"", false, false},    {" ", false, false},
      {"-", false, false},   {"1 2", false, false}, {"12a", false, false},
      {"--1", false, false}, {"- 1", false, false}, {"\xD9\xA3", false, false},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.natural, TextUtils::IsNaturalNumber(c.text)) << '"' << c.text << '"';
    EXPECT_EQ(c.integer, TextUtils::IsInteger(c.text)) << '"' << c.text << '"';
  }
}

TEST(TextUtils, SmallConversions)
{
  // Code points are counted, not bytes: four letters, a blank, a letter, a blank and the emoji
  // make 8, while the text takes 16 bytes.
  EXPECT_EQ(8, TextUtils::Utf8Length("Ёжик в 🌫"));
  EXPECT_EQ(0, TextUtils::Utf8Length(""));

  // Quotes and backslashes inside the text get a backslash in front, so that a reader can tell
  // them from the closing quote.
  EXPECT_EQ("\"a\\\"b\\\\c\"", TextUtils::QuoteParameter("a\"b\\c"));
  EXPECT_EQ("\"\"", TextUtils::QuoteParameter(""));

  struct Date
  {
    const char* text;
    int number;
  };
  // The parts are joined in steps of a hundred: 2016 * 100 + 10 is 201610, and that * 100 + 28 is
  // 20161028. An empty or non-numeric part counts as 0, no part or more than three give -1, and a
  // value too large stops at INT_MAX.
  const Date dates[] = {
      {"2016-10-28", 20161028},
      {"2016-10", 201610},
      {"2016", 2016},
      {"1-2-3-4", -1},
      {"2016--28", 20160028},
      {"", -1},
      {"abc", 0},
      {"99999999999-1-1", INT_MAX},
  };
  for (const Date& d : dates)
    EXPECT_EQ(d.number, TextUtils::DateTextToNumber(d.text)) << d.text;
}

TEST(TextUtils, NaturalCompareOrdersNumbersByValue)
{
  struct Case
  {
    const wchar_t* left;
    const wchar_t* right;
    int64_t result; // exact where the rule gives a value, else only its sign counts
    bool exact;
  };
  // Where two numbers differ, the result is their difference: "file2" against "file10" gives 2 -
  // 10 = -8. The row with fifteen nines needs the 64-bit result, since 999999999999998 does not
  // fit an int.
  const Case cases[] = {
      {L"file2", L"file10", -8, true},
      {L"a", L"A", 0, true},
      {L"abc", L"ab", 1, true},
      {L"", L"x", -1, true},
      {L"", L"", 0, true},
      {L"Episode 007", L"episode 7", 0, true},
      {L"999999999999999", L"1", 999999999999998, true},
      {L"1234567890123456", L"1234567890123457", -1, true}, // 16th digit starts a new number
      {L"Track 10b", L"Track 10a", 1, false},
      {L"a1", L"ab", -1, false},
      {L"Zulu", L"alpha", 1, false},
      // An equal digit still starts a number: 15 against 1.
      {L"x15", L"x1a", 14, true},
      {L"ab", L"abc", -1, true},
  };
  // A sort's order with its collation looked up once compares the same.
  const CNaturalOrder order;
  for (const Case& c : cases)
  {
    const int64_t result = TextUtils::NaturalCompare(c.left, c.right);
    const int64_t seen = c.exact ? result : (result > 0) - (result < 0);
    EXPECT_EQ(c.result, seen) << "'" << c.left << "' vs '" << c.right << "'";
    // The prepared order must return the same value, not merely the same sign.
    EXPECT_EQ(result, order.Compare(c.left, c.right))
        << "'" << c.left << "' vs '" << c.right << "'";
  }
}

namespace
{

// Collations a locale may bring, to hold the code form of the natural
// order against the comparison itself.
class CTestCollate : public std::collate<wchar_t>
{
public:
  enum class Kind
  {
    Reversed, // every character in reverse code order
    Ties, // punctuation and space all collate equal
    DigitAmongLetters, // 'm' sorts between '4' and '5'
    Inconsistent, // every character before every other
  };
  // The zero is the facet's starting reference count. It makes the std::locale that receives the
  // facet its owner, so the objects created with new in the settings below need no delete.
  explicit CTestCollate(Kind kind) : std::collate<wchar_t>(std::size_t{0}), m_kind(kind) {}

protected:
  // Looks at the first character of each range and ignores the end pointers, so both ranges must
  // hold at least one character.
  int do_compare(const wchar_t* l, const wchar_t*, const wchar_t* r, const wchar_t*) const override
  {
    const long a = Key(*l);
    const long b = Key(*r);
    switch (m_kind)
    {
      case Kind::Reversed:
        return a < b ? 1 : (a > b ? -1 : 0);
      case Kind::Inconsistent:
        // Two different characters each come before the other, depending on which is passed first,
        // so no order can be derived from the answers.
        return a == b ? 0 : -1;
      default:
        return a < b ? -1 : (a > b ? 1 : 0);
    }
  }

private:
  // Doubling the codes leaves an odd number free between neighbours: '4' is 104, '5' is 106 and
  // 'm' is put at 105.
  long Key(wchar_t c) const
  {
    if (m_kind == Kind::Ties && c < 128 && !std::iswalnum(static_cast<wint_t>(c)))
      return 0;
    if (m_kind == Kind::DigitAmongLetters && c == L'm')
      return L'4' * 2 + 1;
    return static_cast<long>(c) * 2;
  }

  Kind m_kind;
};

int Sign(int64_t value)
{
  return (value > 0) - (value < 0);
}

} // namespace

// A sort compares texts by their codes where they have them: the codes
// must order every pair as the comparison does, under any collation, or
// be refused.
TEST(TextUtils, NaturalOrderCodesOrderAsTheComparison)
{
  const std::vector<std::wstring> texts = {L"",
                                           L"a",
                                           L"A",
                                           L"b",
                                           L"Song 2",
                                           L"song 10",
                                           L"Song 010",
                                           L"song 9x",
                                           L"x15",
                                           L"x1a",
                                           L"x-1",
                                           L"x_1",
                                           L"x 1",
                                           L"x1",
                                           L"m",
                                           L"5",
                                           L"4",
                                           L"a5b",
                                           L"amb",
                                           L"Zulu",
                                           L"alpha",
                                           L"1234567890123456",
                                           L"1234567890123457",
                                           L"999999999999999",
                                           L"{}",
                                           L"~",
                                           L"!",
                                           L"ab",
                                           L"abc",
                                           L"\u00c4rger",
                                           L"Arger",
                                           L"caf\u00e9"};
  struct Setting
  {
    const char* name;
    std::locale locale;
    // Tells whether ASCII texts get codes under this collation. It is false where a letter splits
    // the block of digits and where the answers contradict each other.
    bool coded;
  };
  const Setting settings[] = {
      {"classic", std::locale::classic(), true},
      {"reversed",
       std::locale(std::locale::classic(), new CTestCollate(CTestCollate::Kind::Reversed)), true},
      {"ties", std::locale(std::locale::classic(), new CTestCollate(CTestCollate::Kind::Ties)),
       true},
      {"digit among letters",
       std::locale(std::locale::classic(), new CTestCollate(CTestCollate::Kind::DigitAmongLetters)),
       false},
      {"inconsistent",
       std::locale(std::locale::classic(), new CTestCollate(CTestCollate::Kind::Inconsistent)),
       false},
  };
  for (const Setting& setting : settings)
  {
    // The locale must be in place before the order is built, because the order looks up its
    // collation once and keeps it.
    const testsupport::CScopedGlobalLocale global(setting.locale);
    const CNaturalOrder order;
    for (const std::wstring& left : texts)
    {
      // The 7 is a marker that shows two things: AppendCodes adds behind what is already there,
      // and a refusal leaves the vector alone.
      std::vector<uint64_t> leftCodes = {7};
      const bool leftCoded = order.AppendCodes(left.c_str(), leftCodes);
      const bool ascii = std::all_of(left.begin(), left.end(), [](wchar_t c) { return c < 128; });
      // Codes need both a suitable collation and a text of ASCII characters, so "Ärger" is refused
      // under any of the settings.
      EXPECT_EQ(setting.coded && ascii, leftCoded) << setting.name;
      if (!leftCoded)
      {
        EXPECT_EQ(std::vector<uint64_t>{7}, leftCodes) << setting.name; // left as it was
        continue;
      }
      for (const std::wstring& right : texts)
      {
        std::vector<uint64_t> rightCodes;
        // A refused right text has nothing to compare; the refusal itself is checked when that
        // text takes its turn on the left.
        if (!order.AppendCodes(right.c_str(), rightCodes))
          continue;
        // The marker is skipped by starting one element in, with the length reduced to match.
        // CompareCodes has to return exactly -1, 0 or 1, as it is held against a sign.
        EXPECT_EQ(Sign(order.Compare(left.c_str(), right.c_str())),
                  CNaturalOrder::CompareCodes(leftCodes.data() + 1, leftCodes.size() - 1,
                                              rightCodes.data(), rightCodes.size()))
            << setting.name << ": '" << left << "' vs '" << right << "'";
      }
    }
  }
}

TEST(TextUtils, TimeStringToSeconds)
{
  struct Case
  {
    const char* text;
    int seconds;
  };
  // "1:02:03" is 3600 + 120 + 3 = 3723, and a fourth part is ignored. A blank and "min", in any
  // case, turns the number into minutes: 90 * 60 = 5400; without the blank, "90min" is read as 90
  // seconds. Parts that are not numbers count as 0, and results too large stop at INT_MAX.
  const Case cases[] = {
      {"1:02:03", 3723},
      {"02:03", 123},
      {"45", 45},
      {"1:02:03:04", 3723},
      {" 90 MIN ", 5400},
      {"90 min", 5400},
      {"", 0},
      {"1:xx:03", 3603},
      {"90min", 90},
      {"99999999999", INT_MAX},
      {"99999999999:59:59", INT_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.seconds, TextUtils::TimeStringToSeconds(c.text)) << '"' << c.text << '"';
}

TEST(TextUtils, SecondsToTimeString)
{
  struct Case
  {
    long seconds;
    TimeFormat format;
    const char* text;
  };
  const TimeFormat hms = TimeFormat::HoursUnpadded | TimeFormat::Minutes | TimeFormat::Seconds;
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Automatic adds the hours from 3600 on. A
  // part that is not asked for is dropped and not carried over, so minutes and seconds alone give
  // "02:05" and not "62:05". With both hour flags set, the padded form wins.
  const Case cases[] = {
      {3725, TimeFormat::Automatic, "01:02:05"},
      {125, TimeFormat::Automatic, "02:05"},
      {59, TimeFormat::Automatic, "00:59"},
      {3600, TimeFormat::Automatic, "01:00:00"},
      {3725, TimeFormat::Minutes | TimeFormat::Seconds, "02:05"},
      {3725, hms, "1:02:05"},
      {363600, hms, "101:00:00"},
      {3725, TimeFormat::Hours | TimeFormat::Minutes, "01:02"},
      {3725, TimeFormat::Seconds, "05"},
      {3725, TimeFormat::Hours | TimeFormat::HoursUnpadded, "01"},
      {0, TimeFormat::Automatic, "00:00"},
      {363600, TimeFormat::Automatic, "101:00:00"},
      {36000, TimeFormat::Hours | TimeFormat::Minutes | TimeFormat::Seconds, "10:00:00"},
      {-65, TimeFormat::Automatic, "-01:-05"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, TextUtils::SecondsToTimeString(c.seconds, c.format)) << c.seconds;
}

TEST(TextUtils, SizeToStringDividesBy1024AboveAThousand)
{
  struct Case
  {
    int64_t bytes;
    const char* text;
  };
  // The value is divided by 1024 while it is 1000 or more, so no more than three digits stand
  // before the point: 1000 becomes 0.98 kB, and 1048576 passes through 1024 kB to 1.00 MB.
  const Case cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "0.98 kB"},
      {1023, "1.00 kB"},
      {150000, "146.5 kB"},
      {1048576, "1.00 MB"},
      {INT64_C(4700000000), "4.38 GB"},
      {INT64_MAX, "8.00 EB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, TextUtils::SizeToString(c.bytes)) << c.bytes;
}

TEST(TextUtils, FindWordStartMatchesOnlyAtWordStarts)
{
  struct Case
  {
    const char* text;
    const char* word;
    int position;
  };
  // Positions are byte offsets: Ü takes two bytes, so "alles" begins at 6 and not at 5. A change
  // between letters and digits also begins a word, which is why "en" is found at 3 in "Se7en".
  const Case cases[] = {
      {"The Matrix", "mat", 4},
      {"The Matrix", "atrix", -1},
      {"The Matrix", "the matrix", 0},
      {"The Matrix", "matrix reloaded", -1},
      {"Se7en", "en", 3},
      {"Se7en", "7", 2},
      {"", "a", -1},
      {"", "", 0},
      {"abc", "", 0},
      {"Über alles", "all", 6},
      {"aäb", "b", -1}, // ä is a letter, so the word runs on
      {"a×b", "b", 3}, // × is not, so b starts a word
      {"  (Live) Album", "live", 3},
      {"Ninety9 Luftballons", "luft", 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.position, TextUtils::FindWordStart(c.text, c.word)) << c.text << " / " << c.word;

  struct Letter
  {
    const char* text;
    int length;
  };
  // The result is the letter's length in bytes, or -1. The signs × and ÷ are left out although
  // letters surround them, U+02AF is still accepted while U+02B0 is not, and a lead byte without a
  // proper second byte is refused.
  const Letter letters[] = {
      {"z", 1},         {"1", -1},        {"", -1},        {"é", 2},
      {"\xC3\x97", -1}, {"\xC3\xB7", -1}, {"\xC9\xBF", 2}, {"\xCA\xAF", 2},
      {"\xCA\xB0", -1}, {"\xCB\x80", -1}, {"\xC3", -1},    {"\xC4\x41", -1},
  };
  for (const Letter& l : letters)
    EXPECT_EQ(l.length, TextUtils::WordCharLength(l.text)) << l.text;
}

TEST(TextUtils, LettersToKeypadDigits)
{
  std::string text = "The Matrix 2: Ärger!";
  TextUtils::LettersToKeypadDigits(text);
  // Digits stay, and any other byte that is not an ASCII letter becomes a blank. The colon, the
  // blank and the two bytes of Ä thus give four blanks, and the length in bytes is kept.
  EXPECT_EQ("843 628749 2    7437 ", text);
}

TEST(TextUtils, AudioCodecRankIsCaseSensitive)
{
  struct Case
  {
    const char* codec;
    int rank;
  };
  // A higher rank is a better codec; unknown names, including known ones in capitals, fall to 0.
  const Case cases[] = {
      {"flac", 7}, {"truehd", 6}, {"dtshd_ma", 5}, {"dtshd_hra", 4}, {"eac3", 3},
      {"dca", 2},  {"ac3", 1},    {"DTS", 0},      {"FLAC", 0},      {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.rank, AudioCodecRank(c.codec)) << c.codec;
}
