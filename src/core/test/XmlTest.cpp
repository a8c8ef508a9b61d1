/*
 * Exercises XML parsing, charset choice, loading and saving, and the typed element helpers, on
 * small documents written inline. The document tests share a scratch folder and a captured log,
 * because a charset fallback shows as a warning line as well as in the parsed text. Files are
 * reached through services that a test registers for its own scope, so the same load call can be
 * tried with and without them. The helper tests need neither folder nor log: their fixture keeps
 * one parsed document alive and they read elements out of it.
 */
#include "core/CharsetConverter.h"
#include "core/DateTime.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "testsupport/LogCapture.h"
#include "testsupport/PosixFileAccess.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using testsupport::CountOf;
using testsupport::CScopedPosixFileAccess;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The result holds a zero byte for each ASCII character, so it has to travel as a std::string and
// not as a C string. A failed conversion is only an EXPECT, since ASSERT cannot be used in a
// function that returns a value.
std::string Utf16Le(const std::string& utf8)
{
  std::string out;
  EXPECT_TRUE(CCharsetConverter::FromUtf8("UTF-16LE", utf8, out));
  return out;
}

// Big-endian counterpart. A caller that wants a byte order mark puts U+FEFF in front of the text
// itself: EF BB BF in UTF-8 becomes FE FF here.
std::string Utf16Be(const std::string& utf8)
{
  std::string out;
  EXPECT_TRUE(CCharsetConverter::FromUtf8("UTF-16BE", utf8, out));
  return out;
}

// A scratch folder, and the process log of the test.
class XmlDocument : public ::testing::Test
{
protected:
  // A fatal failure here keeps gtest from running the test body. The GUI charset is the last guess
  // for bytes that are not UTF-8, so it is pinned: the expected warnings and texts below name and
  // assume CP1252.
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.IsValid());
    ASSERT_TRUE(m_log.IsOpen());
    CCharsetConverter::SetGuiCharset("CP1252");
  }

  // Everything logged since the last call.
  std::string LogText() { return m_log.TakeText(); }

  testsupport::CTempFolder m_dir{"pemtar-xml"};
  testsupport::CLogCapture m_log;
};

// One document and what its parse must report. The data is a std::string because UTF-16 text
// contains zero bytes, at which a C string would end.
struct CharsetCase
{
  const char* name;
  std::string data;
  const char* suggested; // Parse(data, suggested); null: Parse(data)
  // Empty when no guess fitted and the bytes were read as they are.
  const char* used; // expected used charset
  const char* text; // expected text of the root element (UTF-8)
  const char* warning; // expected warning line, "" for none
};

// A guess wins only if the bytes convert under it. A suggestion comes first, then what the
// document declares or its bytes show, then UTF-8, then the GUI charset. The row with valid UTF-8
// and a bad suggestion pins part of that order, since its bytes would also convert as CP1252. A
// warning is due when the winner differs from the suggested or detected charset; plain ASCII
// without any hint passes silently as UTF-8.
TEST_F(XmlDocument, GoesThroughTheCharsetGuessesWithTheRightWarning)
{
  // A two-byte and a three-byte sequence, so reading the bytes in a single-byte charset would give
  // a different text.
  const std::string cafe = "caf\xC3\xA9 \xE6\x97\xA5";
  // E9 is an accented e in Latin-1 and CP1252. In UTF-8 it opens a three-byte sequence, which the
  // following "<" does not continue, so that reading fails and the next guess gets its turn.
  const std::string latin = "caf\xE9";
  const std::vector<CharsetCase> cases = {
      {"utf-16le without mark",
       Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>" + cafe + "</a>"), nullptr,
       "UTF-16LE", "caf\xC3\xA9 \xE6\x97\xA5", ""},
      {"utf-16be with mark", Utf16Be("\xEF\xBB\xBF<?xml version=\"1.0\"?><a>" + cafe + "</a>"),
       nullptr, "UTF-16BE", "caf\xC3\xA9 \xE6\x97\xA5", ""},
      {"utf-8 with mark", "\xEF\xBB\xBF<a>" + cafe + "</a>", nullptr, "UTF-8",
       "caf\xC3\xA9 \xE6\x97\xA5", ""},
      {"latin-1 that declares utf-8",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>" + latin + "</a>", nullptr, "CP1252",
       "caf\xC3\xA9",
       "CVRINTinyXML::Parse: \"CP1252\" charset was used instead of detected charset \"UTF-8\" "
       "for XML data"},
      {"declared latin-1", "<?xml version='1.0' encoding='iso-8859-1'?><a>" + latin + "</a>",
       nullptr, "ISO-8859-1", "caf\xC3\xA9", ""},
      {"unknown suggestion, known declaration",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>" + latin + "</a>", "no-such-charset",
       "ISO-8859-1", "caf\xC3\xA9",
       "CVRINTinyXML::Parse: \"ISO-8859-1\" charset was used instead of suggested charset "
       "\"NO-SUCH-CHARSET\" for XML data"},
      {"suggestion that fits", "<a>" + latin + "</a>", "iso-8859-15", "ISO-8859-15", "caf\xC3\xA9",
       ""},
      {"ascii without declaration", "<a>plain</a>", nullptr, "UTF-8", "plain", ""},
      {"valid utf-8 suggested wrongly", "<a>" + cafe + "</a>", "no-such-charset", "UTF-8",
       "caf\xC3\xA9 \xE6\x97\xA5",
       "CVRINTinyXML::Parse: \"UTF-8\" charset was used instead of suggested charset "
       "\"NO-SUCH-CHARSET\" for XML data"},
      // 0x81 is neither UTF-8 nor CP1252: only TinyXML's own reading is left.
      {"nothing fits, suggested", "<a>x\x81</a>", "no-such-charset", "", "x\x81",
       "CVRINTinyXML::Parse: Processed XML data as unknown encoding instead of suggested "
       "\"NO-SUCH-CHARSET\""},
      {"nothing fits, detected", "<?xml version=\"1.0\" encoding=\"x-unknown\"?><a>x\x81</a>",
       nullptr, "", "x\x81",
       "CVRINTinyXML::Parse: Processed XML data as unknown encoding instead of detected "
       "\"X-UNKNOWN\""},
  };

  for (const CharsetCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    LogText(); // each case starts with an empty log

    CVRINTinyXML doc;
    // A std::string as second argument selects the overload with a suggestion. Null has to be
    // sorted out first, because a std::string must not be built from a null pointer.
    const bool ok = c.suggested != nullptr ? doc.Parse(c.data, std::string(c.suggested))
                                           : doc.Parse(c.data);
    // ASSERT leaves the whole test, so the rows after a failed one are not tried.
    ASSERT_TRUE(ok) << doc.ErrorDesc();
    EXPECT_EQ(c.used, doc.GetUsedCharset());
    ASSERT_NE(doc.RootElement(), nullptr);
    ASSERT_NE(doc.RootElement()->GetText(), nullptr);
    EXPECT_EQ(c.text, std::string(doc.RootElement()->GetText()));

    // Taken once and kept: a second LogText() would find the log already emptied.
    const std::string log = LogText();
    if (*c.warning != '\0')
    {
      EXPECT_EQ(1u, CountOf(log, c.warning)) << log;
    }
    // Counts all warnings, not just the expected one. A row with an empty warning thus proves
    // silence, and the others prove that nothing else was reported.
    EXPECT_EQ(*c.warning != '\0' ? 1u : 0u, CountOf(log, "WARNING")) << log;
  }
}

// The type of the second argument decides. A std::string is a suggestion and is remembered; a
// TinyXML encoding constant settles the matter and leaves the suggestion empty. UTF-8 is then
// reported as used, while the legacy encoding stands for no particular charset and gives an empty
// string.
TEST_F(XmlDocument, KnownEncodingSkipsTheGuesses)
{
  CVRINTinyXML doc;
  ASSERT_TRUE(doc.Parse("<a>b</a>", std::string("ISO-8859-1")));
  EXPECT_EQ("ISO-8859-1", doc.GetSuggestedCharset());

  CVRINTinyXML utf8;
  ASSERT_TRUE(utf8.Parse("<a>\xC3\xA9</a>", TIXML_ENCODING_UTF8));
  EXPECT_EQ("UTF-8", utf8.GetUsedCharset());
  EXPECT_EQ("", utf8.GetSuggestedCharset());

  CVRINTinyXML legacy;
  ASSERT_TRUE(legacy.Parse("<a>b</a>", TIXML_ENCODING_LEGACY));
  EXPECT_EQ("", legacy.GetUsedCharset());
}

// A syntax error has to stay distinguishable from the error for a file that cannot be opened, and
// no charset counts as used when no guess led to a document.
TEST_F(XmlDocument, BrokenDocumentKeepsTinyXmlsError)
{
  CVRINTinyXML doc;
  EXPECT_FALSE(doc.Parse("<a><b></a>"));
  EXPECT_TRUE(doc.Error());
  EXPECT_NE(TiXmlBase::TIXML_ERROR_OPENING_FILE, doc.ErrorId());
  EXPECT_EQ("", doc.GetUsedCharset());

  // The same refusal when the encoding is given and no guesses are made.
  CVRINTinyXML unclosed;
  EXPECT_FALSE(unclosed.Parse("<a>", TIXML_ENCODING_UTF8));

  // A UTF-8 lead byte right before the end must not lead the parser past it.
  for (const char* tail : {"\xF2", "\xF2>", "\xEF", "\xEF\xBB", "&\xF0"})
  {
    // F2, for example, announces four bytes when at most one more character follows. Neither
    // result is checked: an overrun would show as a crash or in a memory checker. The first
    // document goes through the charset guesses, the second is told that it is UTF-8.
    SCOPED_TRACE(tail);
    CVRINTinyXML cut;
    cut.Parse(std::string("<?xml version=\"1.0\"?><r><n>x</n>") + tail);
    CVRINTinyXML told;
    told.Parse(std::string("<r>") + tail, TIXML_ENCODING_UTF8);
  }

  CVRINTinyXML empty;
  // Empty text has an error code of its own here, whereas LoadFile reports an empty file as one it
  // could not open.
  EXPECT_FALSE(empty.Parse(""));
  EXPECT_EQ(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, empty.ErrorId());
}

// The five predefined names in lower case and short character references are decoded. Any other
// ampersand stays as text, so &nbsp; and &AMP; come back letter for letter instead of failing the
// parse.
TEST_F(XmlDocument, BareAmpersandsAreEscapedAndEntitiesKept)
{
  // Decimal 12345 is hex 3039, in UTF-8 the bytes E3 80 B9. Five digits are thus accepted in the
  // decimal form, but not in the hex form, where &#x12345; stays text.
  struct
  {
    const char* xml;
    const char* text;
  } const cases[] = {
      {"<a>AT&T</a>", "AT&T"},
      {"<a>&amp;&#x41;&#66;&lt;&gt;&quot;&apos;</a>", "&AB<>\"'"},
      {"<a>&#12345;</a>", "\xE3\x80\xB9"},
      // Longer than the entity forms allow: a bare ampersand.
      {"<a>&#x12345;</a>", "&#x12345;"},
      {"<a>&nbsp; &AMP; & &</a>", "&nbsp; &AMP; & &"},
      {"<a>x&</a>", "x&"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.xml);
    CVRINTinyXML doc;
    ASSERT_TRUE(doc.Parse(c.xml, TIXML_ENCODING_UTF8)) << doc.ErrorDesc();
    ASSERT_NE(nullptr, doc.RootElement()->GetText());
    EXPECT_EQ(c.text, std::string(doc.RootElement()->GetText()));
  }

  CVRINTinyXML doc;
  // Attribute values get the same treatment: the ampersand before b is no entity, so the value
  // keeps its second parameter.
  ASSERT_TRUE(doc.Parse("<a href=\"x?a=1&b=2\"/>"));
  EXPECT_EQ("x?a=1&b=2", XmlHelpers::GetAttribute(doc.RootElement(), "href"));
}

// A round trip: a Latin-1 file is loaded, its text is held as UTF-8, a value is added, and the
// saved file is loaded again.
TEST_F(XmlDocument, LoadsAndSavesThroughTheFileAccessSlots)
{
  // Has to outlive every LoadFile and SaveFile below, which fail when no file access is
  // registered.
  CScopedPosixFileAccess files;
  const fs::path path = m_dir / "settings.xml";
  WriteFile(
      path,
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<settings><name>caf\xE9</name></settings>");

  CVRINTinyXML doc;
  ASSERT_TRUE(doc.LoadFile(path.string())) << doc.ErrorDesc();
  EXPECT_EQ(path.string(), doc.ValueStr());
  EXPECT_EQ("ISO-8859-1", doc.GetUsedCharset());
  std::string name;
  ASSERT_TRUE(XmlHelpers::GetString(doc.RootElement(), "name", name));
  EXPECT_EQ("caf\xC3\xA9", name);

  // Adds a new child to the loaded tree, so the saved file must differ from the one that was read.
  XmlHelpers::SetInt(doc.RootElement(), "count", 3);
  const fs::path saved = m_dir / "saved.xml";
  ASSERT_TRUE(doc.SaveFile(saved.string()));
  // Printed as TinyXML prints, but the text is UTF-8 now and says so.
  TiXmlPrinter printer;
  // Printing doc after the save still shows the ISO-8859-1 declaration, so saving changes only the
  // written text and not the document. The expected file is therefore the printed text with that
  // one attribute swapped.
  doc.Accept(&printer);
  std::string expected = printer.Str();
  const std::string declared = "encoding=\"ISO-8859-1\"";
  // Must hold before the replace, which throws std::out_of_range when given npos as its position.
  ASSERT_NE(std::string::npos, expected.find(declared));
  expected.replace(expected.find(declared), declared.size(), "encoding=\"UTF-8\"");
  EXPECT_EQ(expected, ReadFile(saved));

  CVRINTinyXML again;
  ASSERT_TRUE(again.LoadFile(saved.string()));
  // With the old declaration kept, C3 A9 would be read as two Latin-1 characters, and the name
  // checked next would come out wrong.
  EXPECT_EQ("UTF-8", again.GetUsedCharset());
  ASSERT_TRUE(XmlHelpers::GetString(again.RootElement(), "name", name));
  EXPECT_EQ("caf\xC3\xA9", name);
  int count = 0;
  EXPECT_TRUE(XmlHelpers::GetInt(again.RootElement(), "count", count));
  EXPECT_EQ(3, count);

  // A document built in memory is printed exactly as TinyXML prints it.
  CVRINTinyXML built;
  // This document did not come from a parse, and its ISO-8859-1 declaration is written unchanged.
  // InsertEndChild stores a clone, so passing temporaries is fine.
  built.InsertEndChild(TiXmlDeclaration("1.0", "ISO-8859-1", ""));
  built.InsertEndChild(TiXmlElement("root"));
  ASSERT_TRUE(built.SaveFile(saved.string()));
  TiXmlPrinter plain;
  built.Accept(&plain);
  EXPECT_EQ(plain.Str(), ReadFile(saved));
}

// The charset reported by the file layer plays the part of the second argument of Parse and is
// kept in upper case. Byte 80 is the euro sign, E2 82 AC in UTF-8. The text alone would not prove
// that the suggestion was used, since the CP1252 fallback reads it the same way; the suggested
// charset does.
TEST_F(XmlDocument, ContentCharsetOfTheFileLayerIsTheSuggestion)
{
  CScopedPosixFileAccess files;
  files.Access().m_contentCharset = "windows-1252";
  const fs::path path = m_dir / "page.xml";
  WriteFile(path, "<a>\x80</a>");

  CVRINTinyXML doc;
  ASSERT_TRUE(doc.LoadFile(path.string()));
  EXPECT_EQ("WINDOWS-1252", doc.GetSuggestedCharset());
  EXPECT_EQ("\xE2\x82\xAC", std::string(doc.RootElement()->GetText()));
}

// For a file the warning ends with its path, where Parse on a text says "for XML data". The lone
// E9 contradicts the declared UTF-8 and brings on the CP1252 fallback.
TEST_F(XmlDocument, WarningsNameTheFile)
{
  CScopedPosixFileAccess files;
  const fs::path path = m_dir / "latin.xml";
  WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>caf\xE9</a>");
  CVRINTinyXML doc;
  ASSERT_TRUE(doc.LoadFile(path.string()));
  EXPECT_EQ(1u, CountOf(LogText(), "\"CP1252\" charset was used instead of detected charset "
                                   "\"UTF-8\" for file \"" +
                                       path.string() + "\""));
}

// Error two is TinyXML's code for a file that cannot be opened. A file without content is treated
// like a missing one, although Parse has a different code for empty text.
TEST_F(XmlDocument, UnreadableFileIsErrorTwo)
{
  CScopedPosixFileAccess files;
  const fs::path empty = m_dir / "empty.xml";
  WriteFile(empty, "");
  for (const fs::path& path : {m_dir / "missing.xml", empty})
  {
    CVRINTinyXML doc;
    EXPECT_FALSE(doc.LoadFile(path.string()));
    EXPECT_EQ(TiXmlBase::TIXML_ERROR_OPENING_FILE, doc.ErrorId());
    EXPECT_STREQ("Failed to open file", doc.ErrorDesc());
    EXPECT_EQ(0, doc.ErrorRow());
    // The path is stored even when loading fails, so a caller can still name the file from the
    // document.
    EXPECT_EQ(path.string(), doc.ValueStr());
  }

  // A document that does not parse keeps the parser's own error.
  const fs::path broken = m_dir / "broken.xml";
  WriteFile(broken, "<a><b></a>");
  CVRINTinyXML doc;
  EXPECT_FALSE(doc.LoadFile(broken.string()));
  EXPECT_NE(TiXmlBase::TIXML_ERROR_OPENING_FILE, doc.ErrorId());
}

TEST_F(XmlDocument, WithoutFileAccessLoadAndSaveFailAndSaySo)
{
  // While this object lives no file access is registered, so both calls must fail.
  const testsupport::CScopedServices<FileAccessServices> noFileAccess;
  const fs::path path = m_dir / "a.xml";
  // Does not go through those services, so the file does exist and the load can fail only for want
  // of file access.
  WriteFile(path, "<a/>");

  CVRINTinyXML doc;
  EXPECT_FALSE(doc.LoadFile(path.string()));
  EXPECT_EQ(TiXmlBase::TIXML_ERROR_OPENING_FILE, doc.ErrorId());
  EXPECT_FALSE(doc.SaveFile((m_dir / "b.xml").string()));
  EXPECT_FALSE(fs::exists(m_dir / "b.xml"));

  const std::string log = LogText();
  EXPECT_EQ(1u, CountOf(log, "CVRINTinyXML::LoadFile: no file access is registered")) << log;
  EXPECT_EQ(1u, CountOf(log, "CVRINTinyXML::SaveFile: no file access is registered")) << log;
}

// XmlHelpers

class XmlHelpersTest : public ::testing::Test
{
protected:
  // Replaces the held document, so elements from an earlier call dangle: fetch the root again
  // after each call. A parse error is noted but does not stop the test, and the returned root may
  // then be null.
  const TiXmlElement* Root(const std::string& xml)
  {
    m_doc = std::make_unique<CVRINTinyXML>();
    EXPECT_TRUE(m_doc->Parse(xml, TIXML_ENCODING_UTF8)) << m_doc->ErrorDesc();
    return m_doc->RootElement();
  }

  // Owns the elements that Root hands out.
  std::unique_ptr<CVRINTinyXML> m_doc;
};

// The return value says whether the word was recognised, not whether it means true. Case does not
// matter. Other text, "1" included, sets true but returns false, while "0" is a recognised false.
TEST_F(XmlHelpersTest, GetBooleanAcceptsTheWordsAndMarksOthers)
{
  struct
  {
    const char* text;
    bool value;
    bool result;
  } const cases[] = {
      {"Yes", true, true},  {"ON", true, true},  {"enabled", true, true},   {"true", true, true},
      {"off", false, true}, {"No", false, true}, {"disabled", false, true}, {"FALSE", false, true},
      {"0", false, true},   {"1", true, false},  {"maybe", true, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    // Starts as the opposite of the expected value, so a getter that writes nothing is noticed.
    bool value = !c.value;
    EXPECT_EQ(c.result, XmlHelpers::GetBoolean(Root(std::string("<r><b>") + c.text + "</b></r>"),
                                               "b", value));
    EXPECT_EQ(c.value, value);
  }

  for (const char* xml : {"<r><b/></r>", "<r/>"})
  {
    // An empty or missing element leaves the variable alone, unlike an unknown word, which sets
    // it.
    bool value = true;
    EXPECT_FALSE(XmlHelpers::GetBoolean(Root(xml), "b", value));
    EXPECT_TRUE(value);
  }
}

// Leading digits are enough and text without any counts as zero: "7x" gives 7 and "abc" gives 0,
// both reported as found. Only an empty or missing element returns false, and then the variable
// keeps its value. Optional bounds clamp the result and do not reject it, so 20 within 0 to 12
// gives 12 and -3 gives 0.
TEST_F(XmlHelpersTest, NumericGettersConvertClampAndLeaveMissingValues)
{
  const TiXmlElement* root = Root(
      "<r><i>20</i><n>-3</n><x>abc</x><f>2.5</f><u>7x</u><e/><big>4294967295</big></r>");

  int value = 99;
  EXPECT_TRUE(XmlHelpers::GetInt(root, "i", value, 0, 12));
  EXPECT_EQ(12, value);
  EXPECT_TRUE(XmlHelpers::GetInt(root, "n", value, 0, 12));
  EXPECT_EQ(0, value);
  EXPECT_TRUE(XmlHelpers::GetInt(root, "x", value));
  EXPECT_EQ(0, value);
  value = 99;
  EXPECT_FALSE(XmlHelpers::GetInt(root, "e", value));
  EXPECT_FALSE(XmlHelpers::GetInt(root, "none", value));
  EXPECT_EQ(99, value);

  uint32_t u = 0;
  EXPECT_TRUE(XmlHelpers::GetUInt(root, "u", u));
  EXPECT_EQ(7u, u);
  // The largest uint32_t, which a signed 32-bit conversion could not hold.
  EXPECT_TRUE(XmlHelpers::GetUInt(root, "big", u));
  EXPECT_EQ(4294967295u, u);
  EXPECT_TRUE(XmlHelpers::GetUInt(root, "i", u, 1, 10));
  EXPECT_EQ(10u, u);

  double d = 0;
  EXPECT_TRUE(XmlHelpers::GetDouble(root, "f", d));
  EXPECT_DOUBLE_EQ(2.5, d);
  float f = 0;
  EXPECT_TRUE(XmlHelpers::GetFloat(root, "f", f, 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(1.0f, f);
  EXPECT_TRUE(XmlHelpers::GetFloat(root, "n", f, 0.5f, 1.0f));
  EXPECT_FLOAT_EQ(0.5f, f);
  // A null parent is allowed and counts as a missing element.
  EXPECT_FALSE(XmlHelpers::GetFloat(nullptr, "f", f));
}

// The two getters treat an empty element differently: both store an empty string, but GetString
// returns true and GetStringValue false. When the element is missing, GetString keeps the old
// value.
TEST_F(XmlHelpersTest, GetStringAndGetStringValueOnEmptyEncodedAndNulValues)
{
  const TiXmlElement* root = Root("<r><e/><u urlencoded=\"YES\">a%20b+c%zz</u><p>x</p></r>");

  std::string value = "old";
  EXPECT_TRUE(XmlHelpers::GetString(root, "e", value));
  EXPECT_EQ("", value);
  value = "old";
  EXPECT_FALSE(XmlHelpers::GetStringValue(root, "e", value));
  EXPECT_EQ("", value);
  value = "old";
  EXPECT_FALSE(XmlHelpers::GetString(root, "none", value));
  EXPECT_EQ("old", value);

  // The urlencoded attribute, accepted here in capitals, turns on decoding: %20 and + become
  // spaces, while %zz is no hex pair and stays as it is.
  EXPECT_TRUE(XmlHelpers::GetString(root, "u", value));
  EXPECT_EQ("a b c%zz", value);
  EXPECT_TRUE(XmlHelpers::GetStringValue(root, "u", value));
  EXPECT_EQ("a b c%zz", value);

  // A text node may hold a zero byte; only GetStringValue stops there.
  TiXmlElement* p = m_doc->RootElement()->FirstChildElement("p");
  // The explicit length 5 keeps the zero byte and what follows; built from the literal alone, the
  // string would end after "ab".
  p->FirstChild()->SetValue(std::string("ab\0cd", 5));
  EXPECT_TRUE(XmlHelpers::GetString(root, "p", value));
  EXPECT_EQ(std::string("ab\0cd", 5), value);
  EXPECT_TRUE(XmlHelpers::GetStringValue(root, "p", value));
  EXPECT_EQ("ab", value);
}

// Elements of the same name are gathered in document order, each split at the separator if one is
// given. The flag drops what the list held before. A child holding nothing but a comment adds no
// entry.
TEST_F(XmlHelpersTest, GetStringArraySplitsClearsAndSkipsEmptyValues)
{
  const TiXmlElement* root = Root("<r><t>a|b</t><other>z</other><t><!----></t><t>c</t></r>");
  std::vector<std::string> values = {"old"};
  EXPECT_TRUE(XmlHelpers::GetStringArray(root, "t", values, true, "|"));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), values);

  // Without flag and separator the old entry stays in front and "a|b" remains one value.
  values = {"old"};
  EXPECT_TRUE(XmlHelpers::GetStringArray(root, "t", values));
  EXPECT_EQ((std::vector<std::string>{"old", "a|b", "c"}), values);

  // A clear attribute drops everything gathered so far, here a, b and c, so only the value of its
  // own element is left.
  root = Root("<r><t>a|b</t><t>c</t><t clear=\"True\">d</t></r>");
  values.clear();
  EXPECT_TRUE(XmlHelpers::GetStringArray(root, "t", values, false, "|"));
  EXPECT_EQ((std::vector<std::string>{"d"}), values);

  root = Root("<r><t/><t/></r>");
  // The flag takes effect only once a value is found: two empty elements return false and leave
  // the old list intact.
  values = {"old"};
  EXPECT_FALSE(XmlHelpers::GetStringArray(root, "t", values, true));
  EXPECT_EQ((std::vector<std::string>{"old"}), values);
  EXPECT_FALSE(XmlHelpers::GetStringArray(root, "none", values));
}

TEST_F(XmlHelpersTest, SettersWriteWhatTheGettersRead)
{
  CVRINTinyXML doc;
  TiXmlElement rootElement("root");
  // InsertEndChild returns the clone that it put into the document. Children have to be added to
  // that one, because rootElement itself is not part of the tree.
  TiXmlNode* root = doc.InsertEndChild(rootElement);

  CDateTime date;
  ASSERT_TRUE(date.SetDateTime(2021, 3, 4, 5, 6, 7));
  XmlHelpers::SetString(root, "s", "a<b");
  XmlHelpers::SetStringArray(root, "arr", {"x", "y"});
  XmlHelpers::SetInt(root, "i", -42);
  XmlHelpers::SetBoolean(root, "b", false);
  XmlHelpers::SetPath(root, "path", "/media/");
  XmlHelpers::SetDate(root, "date", date);
  XmlHelpers::SetDateTime(root, "dateadded", date);
  // A default date still writes its element, with no text, so GetDate can find it further down.
  XmlHelpers::SetDate(root, "nodate", CDateTime());

  TiXmlPrinter printer;
  // Leaves out indentation and line breaks, so the whole document compares as one string.
  printer.SetStreamPrinting();
  doc.Accept(&printer);
  EXPECT_EQ("<root><s>a&lt;b</s><arr>x</arr><arr>y</arr><i>-42</i><b>false</b>"
            "<path pathversion=\"1\">/media/</path><date>2021-03-04</date>"
            "<dateadded>2021-03-04 05:06:07</dateadded><nodate></nodate></root>",
            std::string(printer.CStr()));

  CVRINTinyXML reread;
  ASSERT_TRUE(reread.Parse(printer.Str()));
  const TiXmlElement* r = reread.RootElement();
  std::string s;
  EXPECT_TRUE(XmlHelpers::GetString(r, "s", s));
  EXPECT_EQ("a<b", s);
  std::vector<std::string> arr;
  EXPECT_TRUE(XmlHelpers::GetStringArray(r, "arr", arr));
  EXPECT_EQ((std::vector<std::string>{"x", "y"}), arr);
  bool b = true;
  EXPECT_TRUE(XmlHelpers::GetBoolean(r, "b", b));
  EXPECT_FALSE(b);
  EXPECT_EQ("1", XmlHelpers::GetAttribute(r->FirstChildElement("path"), "pathversion"));
  // A missing attribute and a null element both give an empty string, so callers cannot tell them
  // from an empty attribute.
  EXPECT_EQ("", XmlHelpers::GetAttribute(r->FirstChildElement("path"), "none"));
  EXPECT_EQ("", XmlHelpers::GetAttribute(nullptr, "pathversion"));

  CDateTime readDate;
  EXPECT_TRUE(XmlHelpers::GetDate(r, "date", readDate));
  EXPECT_EQ("2021-03-04", readDate.GetAsDBDate());
  CDateTime readDateTime;
  EXPECT_TRUE(XmlHelpers::GetDateTime(r, "dateadded", readDateTime));
  EXPECT_EQ("2021-03-04 05:06:07", readDateTime.GetAsDBDateTime());
  CDateTime untouched;
  // True means that the element exists; being empty, it leaves the date invalid.
  EXPECT_TRUE(XmlHelpers::GetDate(r, "nodate", untouched));
  EXPECT_FALSE(untouched.IsValid());
  EXPECT_FALSE(XmlHelpers::GetDate(r, "none", untouched));

  // An unreadable date still counts as found.
  ASSERT_TRUE(reread.Parse("<r><date>garbage</date></r>"));
  EXPECT_TRUE(XmlHelpers::GetDate(reread.RootElement(), "date", untouched));
}

} // namespace
