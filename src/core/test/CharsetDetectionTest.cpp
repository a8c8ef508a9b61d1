/*
 * Checks how CCharsetDetection finds the charset of raw bytes, XML text and HTML pages, and how it
 * turns pages and plain texts into UTF-8. Apart from the last test, which makes its calls one by
 * one, the tests walk local tables of inputs and expected answers. Two helpers build inputs that a
 * literal can't hold easily: one from byte values, one by converting UTF-8 text into a wide or
 * EBCDIC charset. The rows double as a record of precedence, showing which source wins when mark,
 * server, declaration and content disagree.
 */
#include "core/CharsetDetection.h"
#include "core/CharsetConverter.h"

#include <string>

#include <gtest/gtest.h>

namespace
{

// The length comes from the list, so zero bytes survive: {0xFF, 0xFE, 0x00, 0x00} gives a string
// of size 4, where one built from a plain literal would end at the first zero.
std::string Bytes(std::initializer_list<unsigned char> bytes)
{
  return std::string(bytes.begin(), bytes.end());
}

// The text in a 16- or 32-bit charset, without byte-order mark.
std::string Encode(const char* charset, const std::string& utf8)
{
  std::string encoded;
  // A failed conversion is reported with the charset's name but does not stop the test. The ASSERT
  // form can't be used here because it returns without a value.
  EXPECT_TRUE(CCharsetConverter::FromUtf8(charset, utf8, encoded)) << charset;
  return encoded;
}

} // namespace

// Marks that share a beginning must be told apart by length. FF FE 00 00 is UTF-32LE, but FF FE 00
// is one byte short of that and falls back to UTF-16LE. The UTF-7 mark depends on its fourth byte:
// 0x38 and 0x2F are accepted, 0x41 is not. A mark that is cut off counts as none.
TEST(CharsetDetection, ByteOrderMarks)
{
  const struct
  {
    std::string content;
    const char* charset;
  } cases[] = {
      {Bytes({0xEF, 0xBB, 0xBF}) + "<a/>", "UTF-8"},
      {Bytes({0xFE, 0xFF}), "UTF-16BE"},
      {Bytes({0xFF, 0xFE, 0x41, 0x00}), "UTF-16LE"},
      {Bytes({0xFF, 0xFE, 0x00}), "UTF-16LE"},
      {Bytes({0xFF, 0xFE, 0x00, 0x00}), "UTF-32LE"},
      {Bytes({0x00, 0x00, 0xFE, 0xFF}), "UTF-32BE"},
      {Bytes({0x2B, 0x2F, 0x76, 0x38}), "UTF-7"},
      {Bytes({0x2B, 0x2F, 0x76, 0x2F}), "UTF-7"},
      {Bytes({0x2B, 0x2F, 0x76, 0x41}), ""},
      {Bytes({0x84, 0x31, 0x95, 0x33}), "GB18030"},
      {Bytes({0xEF, 0xBB}), ""},
      {Bytes({0xFE}), ""},
      {"", ""},
      {"<?xml", ""},
  };
  for (const auto& c : cases)
  {
    // PrintToString escapes the unprintable bytes, so a failure shows which row it came from.
    SCOPED_TRACE(testing::PrintToString(c.content));
    EXPECT_EQ(c.charset, CCharsetDetection::DetectBomCharset(c.content));
  }
  // The length alone would allow a four-byte mark, so the null pointer itself has to lead to the
  // empty answer.
  EXPECT_EQ("", CCharsetDetection::DetectBomCharset(nullptr, 4));
}

// A mark beats the declaration, and the byte layout beats a declared name that contradicts it:
// little-endian text declaring UTF-16BE is UTF-16LE. A declared name of the right width is kept
// and given the byte order, so UCS-2 becomes UCS-2LE. Single-byte text that declares UTF-16 or
// ucs-4 contradicts itself and gives no result. With 250 blanks in front, the declaration starts
// at offset 250, just past the bytes searched.
TEST(CharsetDetection, XmlCharset)
{
  // Ends inside the open quote of the encoding value, so a row appends the name, the closing quote
  // and the rest of the document.
  const std::string decl16 = "<?xml version=\"1.0\" encoding=\"";
  const struct
  {
    const char* name;
    std::string content;
    bool found;
    const char* charset;
  } cases[] = {
      {"byte-order mark wins",
       Bytes({0xEF, 0xBB, 0xBF}) + "<?xml version='1.0' encoding='KOI8-R'?>", true, "UTF-8"},
      {"declared, upper-cased", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a/>", true,
       "ISO-8859-1"},
      {"single quotes and blanks", "<?xml version='1.0'\n  encoding = 'windows-1251' ?>", true,
       "WINDOWS-1251"},
      {"UTF-8 declared", "<?xml version='1.0' encoding='utf-8'?><a/>", true, "UTF-8"},
      {"UTF-7 declared", "<?xml version='1.0' encoding='UTF-7'?><a/>", true, "UTF-7"},
      {"UTF-16 declared but read as single bytes", "<?xml version='1.0' encoding='UTF-16'?><a/>",
       false, ""},
      {"UCS-4 declared but read as single bytes", "<?xml version='1.0' encoding='ucs-4'?><a/>",
       false, ""},
      {"no encoding", "<?xml version='1.0'?><a/>", false, ""},
      {"no declaration", "<root/>", false, ""},
      {"declaration after another tag", "<a><?xml version='1.0' encoding='KOI8-R'?></a>", false,
       ""},
      {"declaration beyond the first 250 bytes",
       std::string(250, ' ') + "<?xml version='1.0' encoding='KOI8-R'?>", false, ""},
      {"UTF-16LE without mark, UTF-16", Encode("UTF-16LE", decl16 + "UTF-16\"?><a/>"), true,
       "UTF-16LE"},
      {"UTF-16LE without mark, UTF-16BE", Encode("UTF-16LE", decl16 + "UTF-16BE\"?><a/>"), true,
       "UTF-16LE"},
      {"UTF-16LE without mark, UTF-16LE", Encode("UTF-16LE", decl16 + "utf-16le\"?><a/>"), true,
       "UTF-16LE"},
      {"UTF-16LE without mark, ISO-8859-1", Encode("UTF-16LE", decl16 + "ISO-8859-1\"?><a/>"), true,
       "UTF-16LE"},
      {"UTF-16LE without mark, UCS-2", Encode("UTF-16LE", decl16 + "UCS-2\"?><a/>"), true,
       "UCS-2LE"},
      {"UTF-16LE without mark or encoding", Encode("UTF-16LE", "<?xml version='1.0'?><a/>"), true,
       "UTF-16LE"},
      {"UTF-16BE without mark, UTF-16LE", Encode("UTF-16BE", decl16 + "UTF-16LE\"?><a/>"), true,
       "UTF-16BE"},
      {"UCS-4LE without mark, UTF-32", Encode("UCS-4LE", decl16 + "UTF-32\"?><a/>"), true,
       "UTF-32LE"},
      {"UCS-4BE without mark, UTF-16", Encode("UCS-4BE", decl16 + "UTF-16\"?><a/>"), true,
       "UCS-4BE"},
      {"EBCDIC", Encode("EBCDIC-CP-US", "<?xml version='1.0' encoding='ebcdic-cp-us'?><a/>"), true,
       "EBCDIC-CP-US"},
      {"EBCDIC declaring another charset",
       Encode("EBCDIC-CP-US", "<?xml version='1.0' encoding='IBM037'?>"), true, "EBCDIC-CP-US"},
      {"one byte", "<", false, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Rows without a result expect an empty string, so a call that returned false and left its
    // output alone would fail here.
    std::string charset = "stale";
    // The size is passed explicitly because the wide rows contain zero bytes, at which strlen
    // would stop.
    EXPECT_EQ(c.found,
              CCharsetDetection::DetectXmlCharset(c.content.data(), c.content.size(), charset));
    EXPECT_EQ(c.charset, charset);
  }
}

// The name comes back as written, so koi8-r stays in lower case, unlike the upper-cased answer of
// DetectXmlCharset. An encoding without an equals sign, with an unquoted value or with a longer
// name such as encodingx is passed over and the search goes on to KOI8-R. An empty value, or one
// closed by the other kind of quote, gives no result.
TEST(CharsetDetection, XmlDeclarationSkipsMalformedEncodings)
{
  const struct
  {
    const char* content;
    bool found;
    const char* charset;
  } cases[] = {
      {"<?xml version='1.0' encoding='koi8-r'?>", true, "koi8-r"},
      {"<?xml version='1.0' encoding utf-8 encoding='KOI8-R'?>", true, "KOI8-R"},
      {"<?xml version='1.0' encoding=utf-8 encoding='KOI8-R'?>", true, "KOI8-R"},
      {"<?xml version='1.0' encodingx='utf-8' encoding=\"KOI8-R\"?>", true, "KOI8-R"},
      {"<?xml version='1.0' encoding='utf-8\"?>", false, ""},
      {"<?xml version='1.0' encoding=''?>", false, ""},
      {"<?xml encoding='x'?>", true, "x"},
      {"<?xml e='x'?>", false, ""},
      {"<?xml", false, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.content);
    std::string charset = "stale";
    EXPECT_EQ(c.found,
              CCharsetDetection::ReadXmlDeclarationCharset(c.content, strlen(c.content), charset));
    EXPECT_EQ(c.charset, charset);
  }
}

// Answers are trimmed and upper-cased. A meta tag is ignored inside a comment or another tag's
// quoted attribute, and a content attribute counts only beside an http-equiv of content-type, in
// either order. The tag must lie within the first 2048 bytes: after 2020 blanks the 20-byte tag
// ends at 2040 and is found, after 2048 blanks it is not.
TEST(CharsetDetection, HtmlHeadCharset)
{
  const struct
  {
    const char* name;
    std::string html;
    const char* charset;
  } cases[] = {
      {"charset attribute", "<html><head><meta charset=\" windows-1251 \"></head>", "WINDOWS-1251"},
      {"unquoted, self-closing", "<META CHARSET=koi8-r />", "KOI8-R"},
      {"pragma with content",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">", "KOI8-R"},
      {"pragma after content",
       "<meta content='text/html; charset=koi8-r' http-equiv='content-type'>", "KOI8-R"},
      {"content without pragma", "<meta content=\"text/html; charset=koi8-r\">", ""},
      {"content with more parameters",
       "<meta http-equiv=content-type content='text/html; charset=utf-8; x=y'>", "UTF-8"},
      {"quoted charset in content",
       "<meta http-equiv=content-type content='text/html; charset=\"big5\"'>", "BIG5"},
      {"inside a comment", "<!-- <meta charset=koi8-r> --><p>", ""},
      {"after a comment", "<!-- <meta charset=koi8-r> --><meta charset=utf-8>", "UTF-8"},
      {"shortest comment", "<!--><meta charset=utf-8>", "UTF-8"},
      {"unclosed comment", "<!-- <meta charset=koi8-r>", ""},
      {"inside another tag's attribute",
       "<div title=\"<meta charset=koi8-r>\"><meta charset=utf-8>", "UTF-8"},
      {"after doctype and processing instruction",
       "<!DOCTYPE html><?php x ?></p><meta charset=gbk>", "GBK"},
      {"a tag named like meta", "<metadata charset=koi8-r><meta charset=gbk>", "GBK"},
      {"empty charset goes on to the pragma",
       "<meta charset=\" \" http-equiv=content-type content='charset=gbk'>", "GBK"},
      {"cut inside an attribute", "<meta charset=\"koi8-r", ""},
      {"beyond the first 2048 bytes", std::string(2048, ' ') + "<meta charset=utf-8>", ""},
      {"within the first 2048 bytes", std::string(2020, ' ') + "<meta charset=utf-8>", "UTF-8"},
      {"none", "<html><body>text</body></html>", ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.charset, CCharsetDetection::ReadHtmlHeadCharset(c.html));
  }
}

TEST(CharsetDetection, HtmlAttributesAndMetaContent)
{
  const struct
  {
    const char* text;
    // Where reading may go on. For the quoted value, 18 is just past the closing quote; for the
    // unquoted one, 9 is the closing bracket itself. In "checked x=1" the blank is skipped in
    // search of an equals sign, which leads to 8. npos means the text ran out before the attribute
    // was surely complete.
    size_t end;
    const char* name;
    const char* value;
  } attributes[] = {
      {" Charset = \"Utf-8\" x", 18, "CHARSET", "UTF-8"},
      {"/ lang=en>", 9, "LANG", "EN"},
      {"checked>", 7, "CHECKED", ""},
      {"checked x=1", 8, "CHECKED", ""},
      {"a=>", 2, "A", ""},
      {"  >", 2, "", ""},
      {"a='x", std::string::npos, "", ""},
      {"a=x", std::string::npos, "", ""},
      {"name", std::string::npos, "", ""},
      {"   ", std::string::npos, "", ""},
  };
  for (const auto& a : attributes)
  {
    SCOPED_TRACE(a.text);
    std::string name = "stale";
    std::string value = "stale";
    const size_t end = CCharsetDetection::ReadHtmlAttribute(a.text, 0, name, value);
    EXPECT_EQ(a.end, end);
    // For unfinished attributes only the position is checked; the contents of name and value are
    // left open.
    if (end == std::string::npos)
      continue;
    EXPECT_EQ(a.name, name);
    EXPECT_EQ(a.value, value);
  }

  // An unquoted value ends at the semicolon, and CHARSETX is not mistaken for CHARSET. An unclosed
  // quote or a blank value gives an empty answer.
  const struct
  {
    const char* content;
    const char* charset;
  } contents[] = {
      {"TEXT/HTML; CHARSET=KOI8-R", "KOI8-R"}, {"TEXT/HTML; CHARSET = 'KOI8-R' ", "KOI8-R"},
      {"CHARSETX; CHARSET=GBK;X=Y", "GBK"},    {"TEXT/HTML; CHARSET=\"BIG5", ""},
      {"TEXT/HTML; CHARSET=  ", ""},           {"TEXT/HTML", ""},
      {"text/html; charset=gbk", ""}, // values arrive upper-cased
  };
  for (const auto& c : contents)
    EXPECT_EQ(c.charset, CCharsetDetection::ReadMetaContentCharset(c.content)) << c.content;
  // The second argument equals the length of the text, 7 + 1 + 3 = 11, and the answer is empty
  // although the text names a charset.
  EXPECT_EQ("", CCharsetDetection::ReadMetaContentCharset("CHARSET=GBK", 11));
}

// The rows give the order of trust: mark, server charset, head charset, then UTF-8 and CP1252 as
// guesses. A candidate is passed over when the bytes don't fit it. If nothing fits, the page is
// still converted and the bad bytes are dropped: C3 81 81 as CP1252 keeps only the first byte.
TEST(CharsetDetection, HtmlToUtf8)
{
  // Not valid UTF-8, since 0xD2 can't continue the sequence that 0xF0 opens. That makes the
  // server's UTF-8 fail in one of the rows.
  const std::string koi8 = Bytes({0xF0, 0xD2, 0xC9, 0xD7, 0xC5, 0xD4}); // "Привет"
  const struct
  {
    const char* name;
    std::string html;
    const char* server;
    // False for a guess, even a fitting one: undeclared but valid UTF-8 is converted correctly and
    // still counts as uncertain.
    bool certain;
    const char* used;
    // Always UTF-8, with a mark carried over in its UTF-8 form. The page's own meta tag is left as
    // it was, so it may name the old charset.
    std::string converted;
  } cases[] = {
      {"empty", "", "", false, "UTF-8", ""},
      {"UTF-8 mark is kept", "\xEF\xBB\xBF<p>\xC3\xA9", "KOI8-R", true, "UTF-8",
       "\xEF\xBB\xBF<p>\xC3\xA9"},
      {"UTF-16LE mark is kept", Bytes({0xFF, 0xFE, 'h', 0, 'i', 0}), "", true, "UTF-16LE",
       "\xEF\xBB\xBFhi"},
      {"server charset", "<p>\xA4", "ISO-8859-15", true, "ISO-8859-15", "<p>\xE2\x82\xAC"},
      {"server charset that does not fit", "<meta charset=koi8-r><p>" + koi8, "UTF-8", true,
       "KOI8-R", "<meta charset=koi8-r><p>Привет"},
      {"head charset", "<meta charset=koi8-r><p>" + koi8, "", true, "KOI8-R",
       "<meta charset=koi8-r><p>Привет"},
      {"ASCII page declaring UTF-16", "<meta charset=utf-16><p>hi", "", true, "UTF-8",
       "<meta charset=utf-16><p>hi"},
      {"undeclared UTF-8", "<p>caf\xC3\xA9", "", false, "UTF-8", "<p>caf\xC3\xA9"},
      {"declared UTF-8 that is not", "<meta charset=utf-8><p>caf\xE9", "", false, "CP1252",
       "<meta charset=utf-8><p>caf\xC3\xA9"},
      {"nothing fits: the head charset, bad bytes skipped", "<meta charset=iso-8859-8>\xBF\x81", "",
       false, "ISO-8859-8", "<meta charset=iso-8859-8>\xC2\x81"},
      {"nothing fits and nothing declared", "\xC3\x81\x81", "", false, "CP1252", "\xC3\x83"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string converted = "stale";
    std::string used = "stale";
    EXPECT_EQ(c.certain, CCharsetDetection::ConvertHtmlToUtf8(c.html, converted, c.server, used));
    EXPECT_EQ(c.used, used);
    EXPECT_EQ(c.converted, converted);
  }
}

// Here the result tells whether some charset fitted, so undeclared UTF-8 gives true, unlike in the
// HTML test. An unknown server charset is passed over. If nothing fits, the server charset is
// used, or CP1252 without one, and the bytes it can't convert are dropped.
TEST(CharsetDetection, PlainTextToUtf8)
{
  const struct
  {
    const char* name;
    std::string text;
    const char* server;
    bool found;
    const char* used;
    std::string converted;
  } cases[] = {
      {"empty", "", "", true, "UTF-8", ""},
      {"UTF-8", "caf\xC3\xA9", "", true, "UTF-8", "caf\xC3\xA9"},
      {"UTF-16BE mark is kept", Bytes({0xFE, 0xFF, 0, 'h'}), "", true, "UTF-16BE", "\xEF\xBB\xBFh"},
      {"server charset", Bytes({0xF6}), "KOI8-R", true, "KOI8-R", "Ж"},
      {"unknown server charset", "abc", "NO-SUCH-CHARSET", true, "UTF-8", "abc"},
      {"GUI charset", "caf\xE9", "", true, "CP1252", "caf\xC3\xA9"},
      {"nothing fits: the server charset", "a\x81\xFF", "UTF-8", false, "UTF-8", "a"},
      {"nothing fits: the GUI charset", "a\x81", "", false, "CP1252", "a"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string converted = "stale";
    std::string used = "stale";
    EXPECT_EQ(c.found,
              CCharsetDetection::ConvertPlainTextToUtf8(c.text, converted, c.server, used));
    EXPECT_EQ(c.used, used);
    EXPECT_EQ(c.converted, converted);
  }
}

TEST(CharsetDetection, TryConvert)
{
  std::string out = "stale";
  // An empty charset name is a failure, not a request for a default, and the old output must be
  // cleared.
  EXPECT_FALSE(CCharsetDetection::TryConvert("", "abc", out));
  EXPECT_TRUE(out.empty());
  // 0xE9 opens a three-byte UTF-8 sequence, which the end of the text cuts off. Strict conversion
  // has to refuse it instead of dropping the byte.
  EXPECT_FALSE(CCharsetDetection::TryConvert("UTF-8", "caf\xE9", out));
  EXPECT_TRUE(CCharsetDetection::TryConvert("UTF-8", "caf\xC3\xA9", out));
  EXPECT_EQ("caf\xC3\xA9", out);
  EXPECT_FALSE(CCharsetDetection::TryConvert("utf-8", "caf\xE9", out)); // through iconv, strict
  EXPECT_TRUE(CCharsetDetection::TryConvert("ISO-8859-15", "\xA4", out));
  EXPECT_EQ("\xE2\x82\xAC", out);
}
