/*
 * Checks the charset converter, the UTF-8 helpers and the charset label table. Conversions are
 * compared with the output of the system's iconv tool where a reference is useful, and with fixed
 * bytes elsewhere. The converter keeps its charsets and open converters for the whole process, so
 * a changed setting shows only after a reset, and the fixture puts the regional charsets back
 * after each test. Other cases cover bad input, logging of unknown charsets, right-to-left
 * reordering and use from several threads.
 */
#include "core/CharsetConverter.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <atomic>
#include <clocale>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using testsupport::CLogCapture;

// The system's iconv tool as the reference.
std::optional<std::string> RunIconv(const std::string& from, const std::string& to,
                                    const std::string& input)
{
  const testsupport::CTempFolder scratch("charset");
  if (!scratch.IsValid())
    return std::nullopt;
  const std::string path = scratch.Write("input", input);
  std::string output;
  // A non-zero exit gives nullopt, which compares unequal to any string, so a failed tool run can
  // never pass as a match.
  if (testsupport::RunToolForOutput({"iconv", "-f", from, "-t", to, path}, output) != 0)
    return std::nullopt;
  return output;
}

// The converter is process-wide: every test leaves the regional charsets as
// they start.
class CharsetConverterTest : public ::testing::Test
{
protected:
  // Runs even when an ASSERT has left the test early, so a bogus charset cannot leak into the next
  // test.
  void TearDown() override { UseCharsets("CP1252", "CP1252"); }

  static void UseCharsets(const std::string& gui, const std::string& subtitle)
  {
    CCharsetConverter::SetGuiCharset(gui);
    CCharsetConverter::SetSubtitleCharset(subtitle);
    // The setters alone leave open converters on their old charset. This one reset covers the
    // subtitle charset too, as CharsetChangesTakeEffectAfterReset relies on.
    CCharsetConverter::ResetGuiCharset();
  }
};

// Western fits both ISO-8859-15 and CP1252. Windows has curly quotes and dashes that ISO-8859-15
// lacks, and Astral has characters that need surrogate pairs in UTF-16, so the tables below may
// pair each text only with charsets that hold it.
const std::string Western = "Grüße aus Köln: 5 € für Œuvres, Šárka, Žižek, Ÿ, ß";
const std::string Windows = "“Quotes” – dash… ‰ † ƒ";
const std::string Astral = "Clef 𝄞, smile 😀, 日本語, ✓";

std::string AsBytes(const std::wstring& wide)
{
  // Takes the units in the machine's own byte order, so comparing with the tool's LE output needs
  // a little-endian machine.
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

std::u16string AsUnits(const std::string& bytes)
{
  // Bytes are copied without swapping: big-endian text yields units that look swapped on a
  // little-endian machine, which is the form handed to Utf16BeToUtf8. An odd last byte would be
  // dropped.
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  return units;
}

} // namespace

TEST_F(CharsetConverterTest, NamedCharsetsMatchTheIconvTool)
{
  struct Case
  {
    const char* from;
    const char* to;
    const std::string& text; // UTF-8, representable in both charsets
  };
  const Case cases[] = {
      {"UTF-8", "ISO-8859-15", Western},    {"UTF-8", "CP1252", Western},
      {"UTF-8", "CP1252", Windows},         {"UTF-8", "UTF-16LE", Astral},
      {"ISO-8859-15", "UTF-8", Western},    {"CP1252", "UTF-8", Windows},
      {"UTF-16LE", "UTF-8", Astral},        {"ISO-8859-15", "CP1252", Western},
      {"CP1252", "ISO-8859-15", Western},   {"CP1252", "UTF-16LE", Windows},
      {"UTF-16LE", "ISO-8859-15", Western},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    const std::optional<std::string> source = RunIconv("UTF-8", c.from, c.text);
    ASSERT_TRUE(source.has_value());
    // The tool converts directly from one charset to the other, while the converter goes through
    // UTF-8 in two steps; both routes must end in the same bytes.
    const std::optional<std::string> expected = RunIconv(c.from, c.to, *source);
    ASSERT_TRUE(expected.has_value());

    std::string utf8;
    std::string result;
    EXPECT_TRUE(CCharsetConverter::ToUtf8(c.from, *source, utf8, true));
    EXPECT_EQ(c.text, utf8);
    EXPECT_TRUE(CCharsetConverter::FromUtf8(c.to, utf8, result));
    EXPECT_EQ(*expected, result);
  }
}

TEST_F(CharsetConverterTest, StandardRowsMatchTheIconvTool)
{
  // The width of wchar_t differs by platform: 4 bytes hold a whole code point, 2 bytes a UTF-16
  // unit.
  const std::string wideCharset = sizeof(wchar_t) == 4 ? "UTF-32LE" : "UTF-16LE";
  for (const std::string* text : {&Western, &Windows, &Astral})
  {
    SCOPED_TRACE(*text);
    std::wstring wide;
    ASSERT_TRUE(CCharsetConverter::Utf8ToWide(*text, wide, true));
    EXPECT_EQ(RunIconv("UTF-8", wideCharset, *text), AsBytes(wide));
    std::string back;
    EXPECT_TRUE(CCharsetConverter::WideToUtf8(wide, back, true));
    EXPECT_EQ(*text, back);

    const std::u32string utf32 = CCharsetConverter::Utf8ToUtf32(*text);
    EXPECT_EQ(*text, CCharsetConverter::Utf32ToUtf8(utf32));

    const std::optional<std::string> le = RunIconv("UTF-8", "UTF-16LE", *text);
    const std::optional<std::string> be = RunIconv("UTF-8", "UTF-16BE", *text);
    ASSERT_TRUE(le.has_value() && be.has_value());
    std::string fromLe;
    std::string fromBe;
    EXPECT_TRUE(
        CCharsetConverter::ConvertByType(StandardConversion::Utf16LeToUtf8, AsUnits(*le), fromLe));
    EXPECT_TRUE(
        CCharsetConverter::ConvertByType(StandardConversion::Utf16BeToUtf8, AsUnits(*be), fromBe));
    EXPECT_EQ(*text, fromLe);
    EXPECT_EQ(*text, fromBe);
  }
  // A code point per unit, astral planes included.
  EXPECT_EQ(U"\U0001D11E\u65E5", CCharsetConverter::Utf8ToUtf32("\xF0\x9D\x84\x9E\xE6\x97\xA5"));
}

TEST_F(CharsetConverterTest, EveryCodePointToWideAsTheIconvTool)
{
  // A BOM and a NUL first: neither may be dropped or end the text.
  std::string text("\xEF\xBB\xBF"
                   "a",
                   4);
  // Added here since the loop starts at 1. The string carries its length, so the NUL is ordinary
  // content.
  text.push_back('\0');
  for (char32_t code = 1; code <= 0x10FFFF; ++code)
  {
    // Surrogates have no valid UTF-8 form and would make the strict conversion below fail.
    if (code >= 0xD800 && code <= 0xDFFF)
      continue;
    if (code < 0x80)
    {
      text.push_back(static_cast<char>(code));
      continue;
    }
    // Indexed by the number of continuation bytes. For U+20AC tail is 2: the lead is 0xE0 | 0x2 =
    // 0xE2, then the loop adds 0x80 | 0x02 = 0x82 and 0x80 | 0x2C = 0xAC.
    static const unsigned lead[] = {0, 0xC0, 0xE0, 0xF0};
    const int tail = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    text.push_back(static_cast<char>(lead[tail] | (code >> (6 * tail))));
    for (int i = tail - 1; i >= 0; --i)
      text.push_back(static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F)));
  }
  std::wstring wide;
  ASSERT_TRUE(CCharsetConverter::Utf8ToWide(text, wide, true));
  const std::optional<std::string> expected = RunIconv("UTF-8", "UTF-32LE", text);
  ASSERT_TRUE(expected.has_value());
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print several megabytes on a mismatch. The
  // reference is UTF-32, so the bytes can agree only where wchar_t has 4 bytes.
  EXPECT_TRUE(*expected == AsBytes(wide));

  // A bad byte after other text still skips only itself.
  ASSERT_TRUE(CCharsetConverter::Utf8ToWide("\xC3\xA9\xED\xA0\x80z\xFF", wide, false));
  EXPECT_EQ(L"\u00E9z", wide);
  // F4 90 80 80 would be U+110000, just past the last code point. In strict mode the good
  // character before it is discarded as well.
  EXPECT_FALSE(CCharsetConverter::Utf8ToWide("\xC3\xA9\xF4\x90\x80\x80", wide, true));
  EXPECT_TRUE(wide.empty());
}

TEST_F(CharsetConverterTest, EmptyInputSucceedsWithoutOpeningAConverter)
{
  // With a charset that cannot be opened, any attempt to open a converter would leave a log line,
  // so the zero count at the end proves that none was made.
  UseCharsets("NO-SUCH-CHARSET", "NO-SUCH-CHARSET");
  CLogCapture log;
  std::string text;
  // The outputs start out filled to show that empty input clears them instead of leaving old text
  // behind.
  std::string out = "stale";
  std::wstring wide = L"stale";
  std::u32string utf32 = U"stale";

  EXPECT_TRUE(CCharsetConverter::Utf8ToGuiCharset(text));
  EXPECT_TRUE(CCharsetConverter::UnknownToUtf8("", out));
  EXPECT_TRUE(out.empty());
  out = "stale";
  EXPECT_TRUE(CCharsetConverter::ConvertByType(StandardConversion::SubtitleToUtf8, "", out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(CCharsetConverter::Utf8ToWide("", wide, true, false, true));
  EXPECT_TRUE(wide.empty());
  EXPECT_TRUE(CCharsetConverter::Utf8ToUtf32("", utf32));
  EXPECT_TRUE(utf32.empty());
  out = "stale";
  EXPECT_TRUE(CCharsetConverter::ToUtf8("NO-SUCH-CHARSET", "", out));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(0u, log.Count("iconv_open()"));
}

TEST_F(CharsetConverterTest, TypeOutsideTheTableFails)
{
  // Both overloads, for bytes and for UTF-16 units, must reject the type and still clear the
  // output.
  for (int type : {-1, 16, 1000})
  {
    std::string out = "stale";
    EXPECT_FALSE(CCharsetConverter::ConvertByType(type, "abc", out));
    EXPECT_TRUE(out.empty());
    out = "stale";
    EXPECT_FALSE(CCharsetConverter::ConvertByType(type, std::u16string(u"abc"), out));
    EXPECT_TRUE(out.empty());
  }
}

TEST_F(CharsetConverterTest, BadCharactersAreSkippedOrFail)
{
  struct Case
  {
    const char* name;
    // Lambdas without captures convert to this plain pointer. Each one returns its result as
    // UTF-8, or as bytes that are equally ASCII, so one expected column serves different
    // conversions.
    std::string (*convert)(bool failOnBadChar, bool& ok);
    std::string skipped; // the result without failing
  };
  const Case cases[] = {
      {"invalid UTF-8 byte",
       [](bool fail, bool& ok) {
         std::wstring wide;
         // The literal is split because a hex escape takes every hex digit that follows: "\xFFb"
         // would be read as a single escape. The same holds for other split literals here.
         ok = CCharsetConverter::Utf8ToWide("a\xFF"
                                            "b\xC0\x80"
                                            "c",
                                            wide, fail);
         std::string back;
         CCharsetConverter::WideToUtf8(wide, back);
         return back;
       },
       "abc"},
      {"incomplete sequence at the end",
       [](bool fail, bool& ok) {
         std::u32string utf32;
         ok = CCharsetConverter::Utf8ToUtf32("ab\xE2\x82", utf32, fail);
         return CCharsetConverter::Utf32ToUtf8(utf32);
       },
       "ab"},
      {"lone surrogate in wide text",
       [](bool fail, bool& ok) {
         std::string out;
         ok = CCharsetConverter::WideToUtf8(std::wstring(L"a") + wchar_t(0xD800) + L"b", out, fail);
         return out;
       },
       "ab"},
      {"code point beyond Unicode",
       [](bool fail, bool& ok) {
         std::string out;
         // 0x110000 needs a 4-byte wchar_t to reach the converter unchanged.
         ok = CCharsetConverter::WideToUtf8(std::wstring(L"x") + wchar_t(0x110000) + L"y", out,
                                            fail);
         return out;
       },
       "xy"},
      {"lone surrogate in UTF-16 bytes keeps the units aligned",
       [](bool fail, bool& ok) {
         std::string out;
         // The units are 0x0061, 0xD800 and 0x0062, with the length given because of the NULs.
         // Skipping one byte instead of two after the surrogate's start would misalign the rest
         // and lose the 'b'.
         ok = CCharsetConverter::ToUtf8("UTF-16LE",
                                        std::string("a\0\0\xD8"
                                                    "b\0",
                                                    6),
                                        out, fail);
         return out;
       },
       "ab"},
      {"character the target cannot hold",
       [](bool fail, bool& ok) {
         std::string out;
         // Relies on the GUI charset being CP1252, which has no place for U+65E5.
         ok = CCharsetConverter::ConvertByType(StandardConversion::Utf8ToGui,
                                               "a\xE6\x97\xA5"
                                               "b",
                                               out, fail);
         return out;
       },
       "ab"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    bool ok = false;
    // Lenient mode drops the bad character and reports success; strict mode reports failure and
    // returns nothing, not even the good text before the bad spot.
    EXPECT_EQ(c.skipped, c.convert(false, ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ("", c.convert(true, ok));
    EXPECT_FALSE(ok);
  }

  std::string latin;
  EXPECT_TRUE(CCharsetConverter::FromUtf8("ISO-8859-15",
                                          "a\xE6\x97\xA5"
                                          "b",
                                          latin));
  EXPECT_EQ("ab", latin);
}

TEST_F(CharsetConverterTest, UnknownCharsetFailsAndIsLoggedEachTime)
{
  CLogCapture log;
  std::string out;
  EXPECT_FALSE(CCharsetConverter::ToUtf8("NO-SUCH-CHARSET", "abc", out));
  EXPECT_FALSE(CCharsetConverter::FromUtf8("NO-SUCH-CHARSET", "abc", out));
  EXPECT_TRUE(out.empty());
  // Two failed calls, two lines: a failed open is tried and reported again on the next call.
  EXPECT_EQ(2u,
            log.Count("CCharsetConverter::CInnerConverter::customConvert: iconv_open() for \""));

  UseCharsets("NO-SUCH-CHARSET", "CP1252");
  std::string text = "abc";
  EXPECT_FALSE(CCharsetConverter::Utf8ToGuiCharset(text));
  // A different line between them, as the log folds repeats.
  EXPECT_FALSE(CCharsetConverter::ToUtf8("NO-SUCH-CHARSET", "abc", out));
  // The failed call emptied the text. Without refilling it, the next call would succeed on empty
  // input and open nothing.
  text = "abc";
  EXPECT_FALSE(CCharsetConverter::Utf8ToGuiCharset(text));
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(2u, log.Count("CConverterType::GetConverter: iconv_open() for \"UTF-8\" -> "
                          "\"NO-SUCH-CHARSET\" failed, errno = "));
}

TEST_F(CharsetConverterTest, CharsetChangesTakeEffectAfterReset)
{
  // Taken by value because the converter rewrites its argument in place.
  auto toGui = [](std::string text) {
    CCharsetConverter::Utf8ToGuiCharset(text);
    return text;
  };
  auto subtitle = [](const std::string& text) {
    std::string out;
    CCharsetConverter::ConvertByType(StandardConversion::SubtitleToUtf8, text, out);
    return out;
  };

  // The euro sign is 0x80 in CP1252 and 0xA4 in ISO-8859-15, so the byte tells which charset is in
  // use. These calls also open the converters that must later keep their old charset.
  EXPECT_EQ("\x80", toGui("€"));
  EXPECT_EQ("€", subtitle("\x80"));

  // Open converters keep their charset until reset.
  CCharsetConverter::SetGuiCharset("ISO-8859-15");
  CCharsetConverter::SetSubtitleCharset("ISO-8859-15");
  EXPECT_EQ("\x80", toGui("€"));
  EXPECT_EQ("€", subtitle("\x80"));

  // One reset renews the GUI, subtitle and unknown-text conversions, and the one from UTF-32 to
  // the GUI charset.
  CCharsetConverter::ResetGuiCharset();
  EXPECT_EQ("\xA4", toGui("€"));
  EXPECT_EQ("€", subtitle("\xA4"));
  std::string unknown;
  EXPECT_TRUE(CCharsetConverter::UnknownToUtf8("\xA4", unknown));
  EXPECT_EQ("€", unknown);
  std::u32string utf32 = U"\u20AC";
  std::string gui;
  EXPECT_TRUE(CCharsetConverter::ConvertByType(
      StandardConversion::Utf32ToGui, std::string(reinterpret_cast<const char*>(utf32.data()), 4),
      gui));
  EXPECT_EQ("\xA4", gui);

  CCharsetConverter::SetSubtitleCharset("KOI8-R");
  // Resetting the subtitle charset leaves the GUI on ISO-8859-15, so the euro sign stays 0xA4
  // while 0xF6 is now read as KOI8-R.
  CCharsetConverter::ResetSubtitleCharset();
  EXPECT_EQ("\xA4", toGui("€"));
  EXPECT_EQ("Ж", subtitle("\xF6"));
}

TEST_F(CharsetConverterTest, UnknownTextIsKeptWhenItIsUtf8)
{
  const struct
  {
    const char* in;
    const char* out;
  } cases[] = {
      {"abc", "abc"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"caf\xE9", "caf\xC3\xA9"}, // CP1252
      {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
  };
  for (const auto& c : cases)
  {
    std::string text = c.in;
    // Valid UTF-8 passes unchanged. In "caf\xE9" the last byte is a lead without continuation
    // bytes, so the text is taken as CP1252, where 0xE9 is é.
    EXPECT_TRUE(CCharsetConverter::UnknownToUtf8(text));
    EXPECT_EQ(c.out, text);
  }
}

TEST_F(CharsetConverterTest, SystemCharsetFollowsTheProcessLocaleAfterReset)
{
  // Copied into a string, as later setlocale calls may overwrite the buffer behind the returned
  // pointer.
  const std::string previous = setlocale(LC_ALL, nullptr);
  std::string text = "caf\xC3\xA9";
  ASSERT_NE(nullptr, setlocale(LC_ALL, "C.UTF-8"));
  // The order matters: the reset has to follow setlocale, or a converter opened under the earlier
  // locale could stay in use.
  CCharsetConverter::ResetSystemCharset();
  EXPECT_TRUE(CCharsetConverter::Utf8ToSystem(text));
  EXPECT_EQ("caf\xC3\xA9", text);
  std::string back;
  EXPECT_TRUE(CCharsetConverter::ConvertByType(StandardConversion::SystemToUtf8, text, back, true));
  EXPECT_EQ(text, back);

  setlocale(LC_ALL, "C");
  CCharsetConverter::ResetSystemCharset();
  // Unlike the lenient conversions above, Utf8ToSystem fails on a character the target lacks and
  // clears the text.
  EXPECT_FALSE(CCharsetConverter::Utf8ToSystem(text)); // ASCII cannot hold it
  EXPECT_TRUE(text.empty());
  text = "plain";
  EXPECT_TRUE(CCharsetConverter::Utf8ToSystem(text));
  EXPECT_EQ("plain", text);

  setlocale(LC_ALL, previous.c_str());
  CCharsetConverter::ResetSystemCharset();
}

TEST_F(CharsetConverterTest, RightToLeftLinesAreReorderedOneByOne)
{
  // shin lamed vav mem: "shalom"; alef bet
  const struct
  {
    const char* name;
    const char* logical;
    bool forceLTR;
    // Characters in display order from left to right. In a right-to-left line the first word
    // stands at the right end, so "שלום abc" shows Latin first; forcing left-to-right keeps the
    // word order and reverses just the Hebrew letters.
    const wchar_t* visual;
  } cases[] = {
      {"Hebrew alone", "שלום", false, L"םולש"},
      {"Hebrew in a left-to-right line", "abc שלום def", true, L"abc םולש def"},
      {"right-to-left line puts Latin first", "שלום abc", false, L"abc םולש"},
      {"forced left-to-right", "שלום abc", true, L"םולש abc"},
      {"each line finds its own direction", "abc שלום\nשלום abc", false, L"abc םולש\nabc םולש"},
      {"numbers keep their order", "אב 123", false, L"123 בא"},
      // FriBidi also shapes Arabic: alef, beh, hah, reh, meem in their joined forms.
      {"Arabic with Latin", "abc مرحبا", true, L"abc \uFE8E\uFE92\uFEA3\uFEAE\uFEE3"},
      {"bidirectional marks are removed", "a\u200Fb\u200E", true, L"ab"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::wstring visual;
    // In this overload the flags are reordering, forced left-to-right and failing on bad
    // characters, in that order. In the three-argument form used elsewhere the single flag means
    // failing.
    EXPECT_TRUE(CCharsetConverter::Utf8ToWide(c.logical, visual, true, c.forceLTR, false));
    EXPECT_EQ(c.visual, visual);
  }

  std::wstring logical;
  // With reordering off the letters stay in logical order.
  EXPECT_TRUE(CCharsetConverter::Utf8ToWide("שלום", logical, false, false, false));
  EXPECT_EQ(L"שלום", logical);
  std::wstring marks;
  // Text made up of marks alone has nothing left once they are removed, and that counts as failure
  // even in lenient mode.
  EXPECT_FALSE(CCharsetConverter::Utf8ToWide("\u200F\u200E\u202B", marks, true, false, false));
  EXPECT_TRUE(marks.empty());
  EXPECT_FALSE(CCharsetConverter::Utf8ToWide("a\xFF", marks, true, false, true));
}

TEST(Utf8Utils, WellFormedSequencesOnly)
{
  const struct
  {
    const char* text;
    // -1 means pure ASCII, 1 well-formed with at least one multi-byte character, 0 malformed.
    int check;
    // Bytes in the first character, or 0 if that one is malformed. Later bytes do not matter:
    // "ok\xC3" fails the check yet gives 1, and so does the empty string, whose terminator is
    // examined.
    size_t firstSize;
  } cases[] = {
      {"", -1, 1},
      {"plain ascii", -1, 1},
      {"caf\xC3\xA9", 1, 1},
      {"\xC3\xA9", 1, 2},
      {"\xE2\x82\xAC", 1, 3},
      {"\xF0\x9F\x98\x80", 1, 4},
      {"\xF0\xA0\x80\x80", 1, 4},
      {"\xF4\x8F\xBF\xBF", 1, 4}, // U+10FFFF
      {"\xC0\x80", 0, 0}, // overlong NUL
      {"\xC1\xBF", 0, 0}, // overlong
      {"\xE0\x9F\xBF", 0, 0}, // overlong three bytes
      {"\xED\xA0\x80", 0, 0}, // surrogate
      {"\xF0\x80\x90\x80", 0, 0}, // overlong four bytes
      {"\xF4\x90\x80\x80", 0, 0}, // beyond U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\x80", 0, 0}, // continuation without lead
      {"\xE2\x82", 0, 0}, // cut short by the terminator
      {"ok\xC3", 0, 1},
      // Eight bytes and more go by words, the last one overlapping.
      {"eight ok", -1, 1},
      {"seventeen bytes!!", -1, 1},
      {"nine byte\xC3\xA9", 1, 1},
      {"fifteen bytes \x80", 0, 1},
      {"eight by\xE2\x82\xAC and more", 1, 1},
      {"sixteen bytes \xC3", 0, 1},
  };
  for (const auto& c : cases)
  {
    // PrintToString escapes the bytes, so malformed text stays readable in a failure message.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(c.check, CUtf8Utils::CheckUtf8(c.text));
    EXPECT_EQ(c.firstSize, CUtf8Utils::Utf8CharSize(c.text));
  }
  EXPECT_EQ(0u, CUtf8Utils::Utf8CharSize(nullptr));
  // The check must go on past the embedded NUL; stopping there would see only "a" and return -1.
  EXPECT_EQ(0, CUtf8Utils::CheckUtf8(std::string("a\0\x80", 3)));
}

TEST(Utf8Utils, FindsTheStartOfACharacterBackward)
{
  // 'a' is at 0, the euro sign at 1 to 3, 'b' at 4. Starting at 3 steps back over two continuation
  // bytes to 1, and a start beyond the end, such as 100, begins at the last byte.
  const std::string text = "a\xE2\x82\xAC"
                           "b"; // a € b
  const struct
  {
    size_t start;
    size_t found;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 4}, {100, 4}};
  for (const auto& c : cases)
    EXPECT_EQ(c.found, CUtf8Utils::FindValidUtf8CharBackward(text, c.start)) << c.start;
  EXPECT_EQ(std::string::npos, CUtf8Utils::FindValidUtf8CharBackward("", 0));
  // Continuation bytes alone offer no start of a character, so the search runs off the front.
  EXPECT_EQ(std::string::npos, CUtf8Utils::FindValidUtf8CharBackward("\x82\xAC", 5));
}

TEST(CharsetLabels, TableOrderAndLookupIgnoringCase)
{
  const std::vector<std::string> labels = CCharsetConverter::GetCharsetLabels();
  // The order is checked as well as the count, at the first, last and one middle position.
  ASSERT_EQ(24u, labels.size());
  EXPECT_EQ("Western Europe (ISO)", labels.front());
  EXPECT_EQ("Vietnamesse (Windows)", labels[17]);
  EXPECT_EQ("Hong Kong (Big5-HKSCS)", labels.back());

  EXPECT_EQ("CP949", CCharsetConverter::GetCharsetNameByLabel("korean"));
  EXPECT_EQ("CP1252", CCharsetConverter::GetCharsetNameByLabel("WESTERN EUROPE (windows)"));
  EXPECT_EQ("ISO-8859-1", CCharsetConverter::GetCharsetNameByLabel(labels.front()));
  // An unknown label gives an empty name.
  EXPECT_EQ("", CCharsetConverter::GetCharsetNameByLabel("Klingon"));
  EXPECT_EQ("", CCharsetConverter::GetCharsetNameByLabel(""));
}

TEST_F(CharsetConverterTest, ThreadsConvertWhileTheGuiCharsetIsReset)
{
  // Workers only raise this flag, and the main thread reports once they are done. It is captured
  // by reference, so it must outlive them, which the joins ensure.
  std::atomic<bool> wrong{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
  {
    threads.emplace_back([&wrong] {
      for (int i = 0; i < 200; ++i)
      {
        std::string text = "Grüße";
        std::wstring wide;
        std::string back;
        if (!CCharsetConverter::Utf8ToGuiCharset(text) ||
            text != "Gr\xFC\xDF"
                    "e" ||
            !CCharsetConverter::Utf8ToWide("Grüße", wide, false) || wide != L"Grüße" ||
            !CCharsetConverter::WideToUtf8(wide, back) || back != "Grüße")
          wrong = true;
      }
    });
  }
  // Resets run while workers may be in the middle of a conversion. The charset itself does not
  // change, so every result must stay the same.
  for (int i = 0; i < 100; ++i)
    CCharsetConverter::ResetGuiCharset();
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_FALSE(wrong);
}
