// Outside documents nested far beyond any real one: every parser refuses them
// with one log line before recursive code (parse, copy, print, free) meets
// the depth, and the bound is not so tight that real nesting is refused.

#include "core/Archive.h"
#include "core/JsonParser.h"
#include "core/POUtils.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "testsupport/LogCapture.h"
#include "testsupport/MemoryArchiveFile.h"
#include "testsupport/PosixFileAccess.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using testsupport::CountOf;

constexpr int Deep = 100000;

std::string Repeat(const std::string& piece, int count)
{
  std::string text;
  text.reserve(piece.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    text += piece;
  return text;
}

std::string NestedXml(int depth, const std::string& open = "<a>", const std::string& close = "</a>")
{
  return "<?xml version=\"1.0\"?>" + Repeat(open, depth) + Repeat(close, depth);
}

std::string Int32(int32_t value)
{
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

class DeepDocumentTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_log.IsOpen());
    ASSERT_TRUE(m_dir.IsValid());
  }

  testsupport::CScopedPosixFileAccess m_files;
  testsupport::CTempFolder m_dir{"pemtar-deep"};
  testsupport::CLogCapture m_log;
};

TEST_F(DeepDocumentTest, EveryParserRefusesAHundredThousandLevelsWithOneLine)
{
  struct Case
  {
    const char* name;
    // True when the parser took the document as readable.
    bool (*parse)(const testsupport::CTempFolder& folder);
    const char* line; // logged exactly once
  };
  const Case cases[] = {
      {"XML elements",
       [](const testsupport::CTempFolder&) {
         CVRINTinyXML doc;
         return doc.Parse(NestedXml(Deep));
       },
       "CVRINTinyXML::Parse: XML data nests elements deeper than 256 levels, not read"},
      {"XML read from a file through the charset guesses",
       [](const testsupport::CTempFolder& folder) {
         CVRINTinyXML doc;
         return doc.LoadFile(folder.Write("guisettings.xml", NestedXml(Deep)));
       },
       "nests elements deeper than 256 levels, not read"},
      {"XML with attributes and text on every level",
       [](const testsupport::CTempFolder&) {
         CVRINTinyXML doc;
         return doc.Parse(NestedXml(Deep, "<a x=\"1\">t", "</a>"), TIXML_ENCODING_UTF8);
       },
       "nests elements deeper than 256 levels, not read"},
      {"JSON arrays",
       [](const testsupport::CTempFolder&) {
         const std::string text = Repeat("[", Deep) + Repeat("]", Deep);
         return !CJsonParser::Parse(text.data(), text.size()).isNull();
       },
       "CJsonParser: JSON text nests containers deeper than 512 levels, not read"},
      {"JSON objects",
       [](const testsupport::CTempFolder&) {
         const std::string text = Repeat("{\"k\":", Deep) + "1" + Repeat("}", Deep);
         return !CJsonParser::Parse(text.data(), text.size()).isNull();
       },
       "CJsonParser: JSON text nests containers deeper than 512 levels, not read"},
      {"archived variant",
       [](const testsupport::CTempFolder&) {
         const std::string bytes = Repeat(Int32(CVariant::VariantTypeArray) + Int32(1), Deep) +
                                   Int32(CVariant::VariantTypeNull);
         testsupport::CMemoryArchiveFile file(bytes);
         CArchive ar(&file, CArchive::load);
         CVariant value(CVariant::VariantTypeString);
         ar >> value;
         return !value.isNull();
       },
       "CArchive: variant nested too deeply"},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.parse(m_dir));
    const std::string log = m_log.TakeText();
    EXPECT_EQ(1u, CountOf(log, c.line)) << log.substr(0, 2000);
  }
}

// PO entries do not nest: a string continued over a hundred thousand lines
// is read whole, with no cost beyond its length.
TEST_F(DeepDocumentTest, APoStringOfAHundredThousandLinesIsReadWhole)
{
  const std::string path = m_dir.Write("strings.po",
                                       "msgid \"\"\nmsgstr \"\"\n\nmsgctxt \"#1\"\nmsgid \"\"\n" +
                                           Repeat("\"\\\"<a>\"\n", Deep) + "msgstr \"x\"\n\n");
  CPODocument po;
  ASSERT_TRUE(po.LoadFile(path));
  ASSERT_TRUE(po.GetNextEntry());
  po.ParseEntry(false);
  EXPECT_EQ(po.GetEntryID(), 1);
  EXPECT_EQ(po.GetMsgid(), Repeat("\"<a>", Deep));
  EXPECT_EQ(po.GetMsgstr(), "x");
}

// The scan that guards the XML parser must count what the parser nests, or
// a deep document slips through, and nothing else, or real files are lost.
TEST_F(DeepDocumentTest, XmlDepthIsCountedAsTheParserNests)
{
  constexpr int Limit = CVRINTinyXML::MaxDepth;
  struct Case
  {
    const char* name;
    std::string document;
    bool readable;
  };
  const Case cases[] = {
      {"at the limit", NestedXml(Limit), true},
      {"one beyond", NestedXml(Limit + 1), false},
      {"many siblings", "<r>" + Repeat("<a></a>", 5000) + "</r>", true},
      {"many empty elements", "<r>" + Repeat("<a/>", 5000) + "</r>", true},
      {"empty elements with attributes", "<r>" + Repeat("<a x='1' />", 5000) + "</r>", true},
      {"markup inside comments", "<r>" + Repeat("<!-- <a> -->", 5000) + "</r>", true},
      {"markup inside CDATA", "<r>" + Repeat("<![CDATA[<a>]]>", 5000) + "</r>", true},
      {"markup in declarations and instructions",
       "<!DOCTYPE r><r>" + Repeat("<?p <a> ?>", 5000) + "</r>", true},
      // A quoted "/>" or ">" ends no tag: each of these elements stays open.
      {"quoted tag ends", NestedXml(Limit + 1, "<a x=\"/>\" y='>'>", "</a>"), false},
      {"quoted tag ends after spaces", NestedXml(Limit + 1, "<a x = \"/>\">", "</a>"), false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CVRINTinyXML doc;
    EXPECT_EQ(c.readable, doc.Parse(c.document, TIXML_ENCODING_UTF8)) << doc.ErrorDesc();
  }
}

} // namespace
