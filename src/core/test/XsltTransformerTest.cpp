/*
 * Runs stylesheets over XML texts and compares the outcome with xsltproc, the command line tool of
 * the same libxslt library. A transformer takes an input and a stylesheet in either order and then
 * transforms into a string; refusals show as a false return, in several cases with a log line. The
 * tests about local files plant the word TOPSECRET in a scratch folder and check that it stays out
 * of the result. Where xsltproc is given the same texts, it must print the word, which proves that
 * they would reach the file if allowed to.
 */
#include "core/XsltTransformer.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using testsupport::WriteFile;

// What xsltproc prints for the stylesheet and input files; its errors are dropped.
std::string RunXsltproc(const fs::path& stylesheet, const fs::path& input)
{
  // Only a negative result counts as failure; with any other the output is returned as it is. The
  // marker text keeps a failed run from passing for an empty transformation, and it does not
  // contain the word that the file tests look for.
  std::string output;
  if (testsupport::RunToolForOutput({"xsltproc", stylesheet, input}, output, true) < 0)
    return "<xsltproc failed>";
  return output;
}

class XsltTransformerTest : public testing::Test
{
protected:
  // The same word in three forms: bare text for an external entity, a document for document(), and
  // a DTD that declares the entity x.
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.IsValid());
    WriteFile(m_dir / "secret.txt", "TOPSECRET");
    WriteFile(m_dir / "secret.xml", "<s>TOPSECRET</s>");
    WriteFile(m_dir / "secret.dtd", "<!ENTITY x \"TOPSECRET\">");
  }

  std::string Url(const char* name) const { return "file://" + m_dir.Path(name); }
  std::string LogText() const { return m_log.Text(); }
  bool LogHas(const std::string& text) const { return m_log.Has(text); }
  // xsltproc's output on the same texts, which it reads with entities
  // substituted and files allowed.
  std::string Reference(const std::string& stylesheet, const std::string& input) const
  {
    // Both files are overwritten on each call, so the output belongs to the latest pair of texts.
    WriteFile(m_dir / "style.xsl", stylesheet);
    WriteFile(m_dir / "input.xml", input);
    return RunXsltproc(m_dir / "style.xsl", m_dir / "input.xml");
  }

  testsupport::CTempFolder m_dir{"xslt"};
  testsupport::CLogCapture m_log;
};

// Prints the text of the root element r between brackets. An entity that was expanded from the
// secret file would show as [TOPSECRET].
const char* const ValueOfRoot =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\"/>"
    "<xsl:template match=\"/\">[<xsl:value-of select=\"/r\"/>]</xsl:template>"
    "</xsl:stylesheet>";

} // namespace

// Compares byte for byte across XML, text and HTML output. The accented letter in the input makes
// the encoding matter: it is C3 A9 in UTF-8 but the single byte E9 in ISO-8859-1 output.
TEST_F(XsltTransformerTest, OutputEqualsXsltproc)
{
  const std::string input =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<movies><movie year=\"1999\"><name> The  Matrix </name></movie>"
      "<movie year=\"1984\"><name>Brazil &amp; &lt;more&gt;</name></movie>"
      "<movie year=\"2001\"><name>Am\xC3\xA9lie</name><!-- note --></movie></movies>";
  const std::string head =
      "<?xml version=\"1.0\"?>\n"
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
  // The input lists 1999, 1984 and 2001, so the sort has something to reorder, and normalize-space
  // has to turn " The  Matrix " into "The Matrix".
  const std::string body =
      "<xsl:template match=\"/\"><details>"
      "<xsl:for-each select=\"movies/movie\"><xsl:sort select=\"@year\" data-type=\"number\"/>"
      "<title year=\"{@year}\"><xsl:value-of select=\"normalize-space(name)\"/></title>"
      "</xsl:for-each><count><xsl:value-of select=\"count(movies/movie)\"/></count>"
      "</details></xsl:template></xsl:stylesheet>";
  const std::vector<std::string> outputs = {
      "<xsl:output method=\"xml\" indent=\"yes\" encoding=\"UTF-8\"/>",
      "<xsl:output method=\"xml\" encoding=\"ISO-8859-1\" omit-xml-declaration=\"no\"/>",
      "<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/>",
      "<xsl:output method=\"html\"/>",
  };
  for (const std::string& output : outputs)
  {
    SCOPED_TRACE(output);
    const std::string stylesheet = head + output + body;
    CXsltTransformer transformer;
    ASSERT_TRUE(transformer.SetInput(input));
    ASSERT_TRUE(transformer.SetStylesheet(stylesheet));
    // Transform appends to the string, and the prefix would be lost if it assigned instead.
    std::string result = "kept:";
    ASSERT_TRUE(transformer.Transform(result));
    EXPECT_EQ("kept:" + Reference(stylesheet, input), result);
  }
}

// One transformer goes through the failures in turn. None of the refused texts may leave something
// behind that the last Transform could use.
TEST_F(XsltTransformerTest, RefusesTextsThatAreNotXmlOrNoStylesheet)
{
  CXsltTransformer transformer;
  std::string result;
  EXPECT_FALSE(transformer.Transform(result)); // nothing set yet
  EXPECT_FALSE(transformer.SetInput("<a><b></a>"));
  EXPECT_FALSE(transformer.SetStylesheet("<xsl:stylesheet"));
  EXPECT_TRUE(LogHas("could not xmlParseMemory stylesheetdoc"));
  EXPECT_FALSE(transformer.SetStylesheet("<notastylesheet/>"));
  EXPECT_TRUE(LogHas("could not parse stylesheetdoc"));
  // Well-formed XML with the right root element, so it gets past both earlier checks; the select
  // expression "((" is what cannot be compiled.
  EXPECT_FALSE(transformer.SetStylesheet(
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:template match=\"/\"><xsl:value-of select=\"((\"/></xsl:template></xsl:stylesheet>"));
  EXPECT_TRUE(LogHas("XSLT: ")); // libxslt's own account of the error
  // A good input at last, which leaves the missing stylesheet as the only reason for Transform to
  // fail.
  ASSERT_TRUE(transformer.SetInput("<r>x</r>"));
  EXPECT_FALSE(transformer.Transform(result));
  EXPECT_TRUE(LogHas("XSLT: xslt transformation failed"));
  EXPECT_EQ("", result);
}

// Each input would read the secret file into the document if entities were
// substituted or DTDs loaded, as xsltproc shows.
TEST_F(XsltTransformerTest, ExternalEntitiesDoNotReadLocalFiles)
{
  // Three routes to the file: an entity that names it directly, a parameter entity that pulls in
  // the DTD declaring x, and the same DTD as the external subset.
  const std::vector<std::string> inputs = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + Url("secret.txt") + "\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + Url("secret.dtd") + "\"> %p;]><r>&x;</r>",
      "<!DOCTYPE r SYSTEM \"" + Url("secret.dtd") + "\"><r>&x;</r>",
  };
  for (const std::string& input : inputs)
  {
    SCOPED_TRACE(input);
    // Checks the input itself first: if xsltproc did not print the word either, its absence from
    // the result below would prove nothing.
    ASSERT_NE(std::string::npos, Reference(ValueOfRoot, input).find("TOPSECRET"));
    CXsltTransformer transformer;
    ASSERT_TRUE(transformer.SetStylesheet(ValueOfRoot));
    std::string result;
    // Either outcome will do, a refused input or a transformation without the content of the file.
    // In the first case the result stays empty.
    if (transformer.SetInput(input))
      transformer.Transform(result);
    EXPECT_EQ(std::string::npos, result.find("TOPSECRET")) << result;
  }
}

// The first two rows read through document(), the third writes through xsl:document. A refused
// access has to fail the whole transformation and not just leave a gap in its output.
TEST_F(XsltTransformerTest, StylesheetsMayNotReadOrWriteFiles)
{
  const std::string head =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
  const struct
  {
    std::string templateBody;
    std::string refused; // the log line of the refusal
  } cases[] = {
      {"<xsl:value-of select=\"document('" + Url("secret.xml") + "')/s\"/>",
       "Local file read for " + Url("secret.xml") + " refused"},
      {"<xsl:copy-of select=\"document('file:///etc/passwd')\"/>",
       "Local file read for file:///etc/passwd refused"},
      {"<xsl:document href=\"" + Url("written.txt") + "\" method=\"text\">TOPSECRET</xsl:document>",
       "write rights for " + Url("written.txt") + " denied"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.templateBody);
    const std::string stylesheet = head + "<xsl:template match=\"/\">" + c.templateBody +
                                   "</xsl:template></xsl:stylesheet>";
    CXsltTransformer transformer;
    ASSERT_TRUE(transformer.SetInput("<r/>"));
    ASSERT_TRUE(transformer.SetStylesheet(stylesheet));
    std::string result;
    EXPECT_FALSE(transformer.Transform(result));
    EXPECT_EQ(std::string::npos, result.find("TOPSECRET"));
    // Ties the failure to the refused access, since a false return alone could have another cause.
    EXPECT_TRUE(LogHas(c.refused)) << LogText();
    EXPECT_FALSE(fs::exists(m_dir / "written.txt"));
  }

  // Imports are read while compiling.
  WriteFile(m_dir / "imported.xsl",
            head + "<xsl:template match=\"/\">TOPSECRET</xsl:template></xsl:stylesheet>");
  const std::string importing = head + "<xsl:import href=\"" + Url("imported.xsl") +
                                "\"/></xsl:stylesheet>";
  // The import works where files may be read, so the refusal that follows is not due to a faulty
  // stylesheet.
  ASSERT_NE(std::string::npos, Reference(importing, "<r/>").find("TOPSECRET"));
  CXsltTransformer transformer;
  // Refused before any input is set, so no Transform call is needed to see it.
  EXPECT_FALSE(transformer.SetStylesheet(importing));
}
