/*
 * Runs small scraper documents through the parser and compares the text that a named function
 * returns. The fixture writes each document to a temporary folder, loads it, and answers the
 * parser's questions about settings and strings from the scraper object given to Parse. A test
 * loads first, then fills the parser's numbered buffers, then calls Parse, whose steps read and
 * write those buffers. Most rules of the step language are rows of one table; the later tests
 * cover loading, added libraries, XSLT steps and the limits on work.
 */
#include "items/ScraperParser.h"

#include "core/Log.h"
#include "core/LogLevels.h"
#include "core/VRINTinyXML.h"
#include "items/ScraperParserServices.h"
#include "testsupport/LogCapture.h"
#include "testsupport/PosixFileAccess.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ADDON
{
// Stands in for the scraper add-on of the add-on system, which is not there
// yet: settings and strings as the add-on's files would give them.
class CScraper
{
public:
  // When false, the parser must treat every setting as empty, even if the map below has entries.
  bool hasSettings = true;
  std::map<std::string, std::string> settings;
  std::map<uint32_t, std::string> strings;
};
} // namespace ADDON

namespace
{

using testsupport::CLogCapture;

// Serves both maps, with text and with number keys. A missing key gives an empty string and,
// unlike operator[], adds no entry, so it works on the const scraper.
std::string Lookup(const auto& map, const auto& key)
{
  const auto it = map.find(key);
  return it != map.end() ? it->second : std::string();
}

// Each test gets a new folder and a new service table, so no document or setting carries over from
// one test to the next.
class ScraperParserTest : public ::testing::Test
{
protected:
  ScraperParserTest()
  {
    // The lambdas capture nothing and read the scraper they are handed, so a test can change its
    // scraper at any time before Parse.
    m_services.Update([](ScraperParserServices& services) {
      services.hasSettings = [](const ADDON::CScraper& scraper) { return scraper.hasSettings; };
      services.getSetting = [](const ADDON::CScraper& scraper, const std::string& id) {
        return Lookup(scraper.settings, id);
      };
      services.getString = [](const ADDON::CScraper& scraper, uint32_t number) {
        return Lookup(scraper.strings, number);
      };
    });
  }

  // A document of the given functions, loaded.
  bool Load(CScraperParser& parser, const std::string& functions, const std::string& name = "a")
  {
    // Adds the root element, so callers pass functions only. The name picks the file: loading
    // twice under the default name writes the same "a.xml" again.
    return parser.Load(m_folder.Write(name + ".xml", "<scraper>" + functions + "</scraper>"));
  }

  testsupport::CTempFolder m_folder{"pemtar-scraper"};
  testsupport::CScopedPosixFileAccess m_files;
  testsupport::CScopedServices<ScraperParserServices> m_services;
};

// One row: a document with a single function, the buffers before the run, and the result. The
// members with defaults come last so that most rows can leave them out.
struct Case
{
  // Names the rule the row stands for and is printed with a failure.
  const char* what;
  // The function "F".
  const char* function;
  // Buffer number and text, before the run.
  std::vector<std::pair<int, std::string>> buffers;
  // What Parse returns, that is, the text of the function's result buffer after the last step.
  const char* result;
  // With no scraper set.
  bool noScraper = false;
  // Text that has to occur somewhere in the log; null if the row does not look at the log.
  const char* logLine = nullptr;
};

// Steps address the buffers as 1 to 20, which are m_param[0] to m_param[19]. The dest of a step
// names the buffer it writes, with "+" to append; the dest of the function names the buffer it
// returns, and that is buffer 1 if none is given.
TEST_F(ScraperParserTest, FunctionsFillTheirResultBuffer)
{
  // In the first row buffer 2 starts as "x"; the digits of "a1b2" append "[1][2]" and the letters
  // "(a)(b)". In the row of nested steps, the inner one puts "bbb" into buffer 2, its parent then
  // writes "<bbb>" to buffer 3, and the sibling matches "<b" there and appends "b!". In the
  // compare row "FOO" is lowered to "foo", which "Foo Bar" and "a foo" contain and "Baz" does not.
  // "\12" is read as group 1 followed by a literal 2, hence "a2".
  const Case cases[] = {
      {"2+ on two steps collects all their matches",
       R"x(<F dest="2">
            <RegExp input="$$1" output="[\1]" dest="2+"><expression repeat="yes">(\d)</expression></RegExp>
            <RegExp input="$$1" output="(\1)" dest="2+"><expression repeat="yes">([a-z])</expression></RegExp>
          </F>)x",
       {{1, "a1b2"}, {2, "x"}},
       "x[1][2](a)(b)"},
      {"2 replaces with each step's first match and appends the further ones",
       R"x(<F dest="2">
            <RegExp input="$$1" output="[\1]" dest="2"><expression repeat="yes">(\d)</expression></RegExp>
            <RegExp input="$$1" output="(\1)" dest="2"><expression>([a-z])</expression></RegExp>
          </F>)x",
       {{1, "a1b2"}, {2, "x"}},
       "(a)"},
      {"an empty input still runs one pass, which empties the destination",
       R"x(<F dest="2"><RegExp input="$$3" output="\1" dest="2"><expression/></RegExp></F>)x",
       {{2, "old"}},
       ""},
      {"an empty input appended adds nothing for group references alone",
       R"x(<F dest="2"><RegExp input="$$3" output="\1" dest="2+"><expression/></RegExp></F>)x",
       {{2, "old"}},
       "old"},
      {"an empty input with repeat ends after one pass",
       R"x(<F dest="2"><RegExp input="$$3" output="&lt;\1&gt;" dest="2+"><expression repeat="yes">(.*)</expression></RegExp></F>)x",
       {{2, "old"}},
       "old<>"},
      {"no match leaves the destination",
       R"x(<F dest="2"><RegExp input="$$1" output="\1" dest="2"><expression>(z+)</expression></RegExp></F>)x",
       {{1, "abc"}, {2, "keep"}},
       "keep"},
      {"no match with clear empties it",
       R"x(<F dest="2"><RegExp input="$$1" output="\1" dest="2"><expression clear="yes">(z+)</expression></RegExp></F>)x",
       {{1, "abc"}, {2, "keep"}},
       ""},
      {"a step without expression leaves the destination",
       R"x(<F dest="2"><RegExp input="$$1" output="\1" dest="2"/></F>)x",
       {{1, "abc"}, {2, "keep"}},
       "keep"},
      {"a pattern that does not compile leaves the destination",
       R"x(<F dest="2"><RegExp input="$$1" output="\1" dest="2"><expression>(a</expression></RegExp></F>)x",
       {{1, "abc"}, {2, "keep"}},
       "keep",
       false,
       "Compilation failed"},
      {"an optional section whose group did not capture goes with its delimiters",
       R"x(<F><RegExp input="$$2" output="A\(-\2-\)B" dest="1"><expression optional="2">(x)(y)?</expression></RegExp></F>)x",
       {{2, "x"}},
       "AB"},
      {"an optional section whose group captured loses only its delimiters",
       R"x(<F><RegExp input="$$2" output="A\(-\2-\)B" dest="1"><expression optional="2">(x)(y)?</expression></RegExp></F>)x",
       {{2, "xy"}},
       "A-y-B"},
      {"a literal & of the template stays one",
       R"x(<F><RegExp input="$$2" output="a&amp;b\1&amp;" dest="1"><expression>(x)</expression></RegExp></F>)x",
       {{2, "xyz"}},
       "a&bx&"},
      {"nested steps run before their parent, chained siblings after it",
       R"x(<F dest="3">
            <RegExp input="$$2" output="&lt;\1&gt;" dest="3">
              <RegExp input="$$1" output="\1" dest="2"><expression>(b+)</expression></RegExp>
              <expression>(.+)</expression>
            </RegExp>
            <RegExp input="$$3" output="\1!" dest="3+"><expression>&lt;(b)</expression></RegExp>
          </F>)x",
       {{1, "abbbc"}},
       "<bbb>b!"},
      {"a clear element runs before its step",
       R"x(<F dest="3">
            <RegExp input="$$1" output="\1" dest="3+">
              <clear input="" output="" dest="3"><expression clear="yes"/></clear>
              <expression>(f\w+)</expression>
            </RegExp>
          </F>)x",
       {{1, "a fresh one"}, {3, "stale "}},
       "fresh"},
      {"compare keeps the results holding the buffer's text, in lower case",
       R"x(<F dest="2"><RegExp input="$$1" output="[\1]" dest="2"><expression repeat="yes" compare="3">&lt;i&gt;([^&lt;]*)&lt;/i&gt;</expression></RegExp></F>)x",
       {{1, "<i>Foo Bar</i><i>Baz</i><i>a foo</i>"}, {3, "FOO"}},
       "[Foo Bar][a foo]"},
      {"case-insensitive unless cs",
       R"x(<F dest="2">
            <RegExp input="$$1" output="\1" dest="2+"><expression>(ab)</expression></RegExp>
            <RegExp input="$$1" output="\1" dest="2+"><expression cs="yes">(ab)</expression></RegExp>
          </F>)x",
       {{1, "xAB"}},
       "AB"},
      {"groups are cleaned of tags and trimmed unless noclean",
       R"x(<F dest="2">
            <RegExp input="$$1" output="[\1]" dest="2+"><expression>(.+)</expression></RegExp>
            <RegExp input="$$1" output="[\1]" dest="2+"><expression noclean="1">(.+)</expression></RegExp>
            <RegExp input="$$1" output="[\1]" dest="2+"><expression noclean="1" trim="1">(.+)</expression></RegExp>
          </F>)x",
       {{1, " <b>x</b> y "}},
       "[x y][ <b>x</b> y ][<b>x</b> y]"},
      {"the group-1 wrapping also splits the reference to group 12",
       R"x(<F><RegExp input="$$2" output="\12" dest="1"><expression>(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)</expression></RegExp></F>)x",
       {{2, "abcdefghijkl"}},
       "a2"},
      {"fixchars decodes entities, then \\u and \\x escapes and quotes",
       R"x(<F><RegExp input="$$2" output="\1" dest="1"><expression fixchars="1">(.+)</expression></RegExp></F>)x",
       {{2, R"x( caf&eacute; &amp;lt; \u00e9 \x26amp; \"q\" )x"}},
       R"x(café < &#x00e9; 38 "q")x"},
      {"encode URL-encodes the group",
       R"x(<F><RegExp input="$$2" output="q=\1" dest="1"><expression encode="1" noclean="1">(.+)</expression></RegExp></F>)x",
       {{2, "a b&c/é"}},
       "q=a%20b%26c%2f%c3%a9"},
      {"buffers, settings and strings are put in; \\n is a newline",
       R"x(<F><RegExp input="$$12|$$2|$INFO[lang]|$LOCALIZE[30001]\n" output="\1" dest="1"><expression noclean="1">(.+)</expression></RegExp></F>)x",
       {{1, "one"}, {2, "two"}, {12, "twelve"}},
       "twelve|two|de|Titel\n"},
      {"without a scraper settings and strings are empty",
       R"x(<F><RegExp input="$$2|$INFO[lang]|$LOCALIZE[30001]|" output="\1" dest="1"><expression noclean="1">(.+)</expression></RegExp></F>)x",
       {{2, "two"}},
       "two|||",
       true},
      {"a reference without its bracket stays",
       R"x(<F><RegExp input="$INFO[lang] $INFO[lang" output="\1" dest="1"><expression noclean="1">(.+)</expression></RegExp></F>)x",
       {},
       "de $INFO[lang"},
      {"a conditional step runs when its setting is true",
       R"x(<F><RegExp input="x" output="on" dest="1"><expression/></RegExp>
             <RegExp conditional="flag" input="x" output="\1" dest="1+"><expression>(x)</expression></RegExp>
             <RegExp conditional="off" input="y" output="\1" dest="1+"><expression>(y)</expression></RegExp></F>)x",
       {},
       "onx"},
      {"! runs the step when the setting is not true",
       R"x(<F><RegExp input="x" output="on" dest="1"><expression/></RegExp>
             <RegExp conditional="!flag" input="x" output="\1" dest="1+"><expression>(x)</expression></RegExp>
             <RegExp conditional="!off" input="y" output="\1" dest="1+"><expression>(y)</expression></RegExp></F>)x",
       {},
       "ony"},
      {"! runs the step when there is no scraper",
       R"x(<F><RegExp input="x" output="on" dest="1"><expression/></RegExp>
             <RegExp conditional="!flag" input="x" output="\1" dest="1+"><expression>(x)</expression></RegExp>
             <RegExp conditional="flag" input="y" output="\1" dest="1+"><expression>(y)</expression></RegExp></F>)x",
       {},
       "onx",
       true},
      {"a function without steps answers what the owner put in",
       R"x(<F dest="3"/>)x",
       {{3, "from the owner"}},
       "from the owner"},
      {"a destination out of 1-20 is skipped and the next step runs",
       R"x(<F dest="2">
            <RegExp input="x" output="lost" dest="21"><expression/></RegExp>
            <RegExp input="x" output="lost" dest="0"><expression/></RegExp>
            <RegExp input="x" output="kept" dest="2"><expression/></RegExp>
          </F>)x",
       {},
       "kept",
       false,
       "CScraperParser::ParseNext: destination buffer out of bounds, skipping expression"},
      {"a result buffer out of 1-20 gives an empty result",
       R"x(<F dest="25"><RegExp input="x" output="lost" dest="2"><expression/></RegExp></F>)x",
       {},
       ""},
      {"a pattern that backtracks past the match limit is no match",
       R"x(<F dest="2"><RegExp input="$$1" output="\1" dest="2"><expression>((a+)+b)</expression></RegExp></F>)x",
       {{1, std::string(4000, 'a') + "c"}, {2, "keep"}},
       "keep",
       false,
       "PCRE: Match limit reached"},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Starts before the document is loaded, so messages from loading and from running are both
    // caught.
    CLogCapture log;
    // A new parser per row keeps the buffers of one row out of the next.
    CScraperParser parser;
    ASSERT_TRUE(Load(parser, c.function));
    // The rows count buffers from 1 and the array from 0. This comes after Load and before Parse,
    // which reads the buffers.
    for (const auto& [number, text] : c.buffers)
      parser.m_param[number - 1] = text;
    ADDON::CScraper scraper;
    // The same values serve all rows: "lang" for references in inputs, "flag" and "off" for steps
    // that depend on a setting.
    scraper.settings = {{"lang", "de"}, {"flag", "true"}, {"off", "false"}};
    scraper.strings = {{30001, "Titel"}};
    // A null scraper is allowed: settings and strings then read as empty, so a step with "!" runs
    // and one without it does not.
    EXPECT_EQ(parser.Parse("F", c.noScraper ? nullptr : &scraper), c.result);
    if (c.logLine != nullptr)
    {
      EXPECT_TRUE(log.Has(c.logLine)) << log.Text();
    }
  }
}

// The flag is stored as "true" but must not be read. The first step is therefore skipped, the one
// with "!flag" runs, and the result is "y" alone.
TEST_F(ScraperParserTest, SettingsOfAScraperWithoutSettingsAreEmpty)
{
  CScraperParser parser;
  ASSERT_TRUE(Load(parser, R"x(<F>
      <RegExp conditional="flag" input="x" output="\1" dest="1+"><expression>(x)</expression></RegExp>
      <RegExp conditional="!flag" input="y" output="\1" dest="1+"><expression>(y)</expression></RegExp>
    </F>)x"));
  ADDON::CScraper scraper;
  scraper.hasSettings = false;
  scraper.settings = {{"flag", "true"}};
  EXPECT_EQ(parser.Parse("F", &scraper), "y");
}

// Compares two functions that differ only in clearbuffers. Its value counts in any case, as "NO"
// shows, and without the attribute the buffers are emptied after the run.
TEST_F(ScraperParserTest, BuffersAreEmptiedUnlessTheFunctionKeepsThem)
{
  CScraperParser parser;
  ASSERT_TRUE(Load(
      parser,
      R"x(<Keep clearbuffers="NO" dest="2"><RegExp input="$$1" output="\1" dest="2"><expression>(.+)</expression></RegExp></Keep>
                              <Clear dest="2"><RegExp input="$$1" output="\1" dest="2"><expression>(.+)</expression></RegExp></Clear>)x"));
  parser.m_param[0] = "page";
  // The last buffer, which neither function writes, shows whether the whole range is kept or
  // emptied.
  parser.m_param[19] = "last";
  EXPECT_EQ(parser.Parse("Keep", nullptr), "page");
  EXPECT_EQ(parser.m_param[0], "page");
  EXPECT_EQ(parser.m_param[1], "page");
  EXPECT_EQ(parser.m_param[19], "last");

  // The result is still "page" although its buffer ends up empty, so the text has to be taken
  // before the buffers are cleared.
  EXPECT_EQ(parser.Parse("Clear", nullptr), "page");
  for (const std::string& buffer : parser.m_param)
    EXPECT_EQ(buffer, "");
}

// A document without a search function makes the parser a no-op. The search functions are also the
// place where the encoding of the search string is read.
TEST_F(ScraperParserTest, LoadKnowsTheSearchFunctions)
{
  CScraperParser parser;
  // Before anything is loaded the parser is a no-op and already answers with the default encoding.
  EXPECT_TRUE(parser.IsNoOp());
  EXPECT_STREQ(parser.GetSearchStringEncoding(), "UTF-8");

  ASSERT_TRUE(Load(parser, "<GetDetails/>"));
  EXPECT_TRUE(parser.IsNoOp());

  // The album function comes after the general one and names no encoding, so the default returns
  // in place of "iso-8859-1".
  ASSERT_TRUE(Load(
      parser, R"x(<CreateSearchUrl SearchStringEncoding="iso-8859-1"/><CreateAlbumSearchUrl/>)x"));
  EXPECT_FALSE(parser.IsNoOp());
  // The last of the three decides.
  EXPECT_STREQ(parser.GetSearchStringEncoding(), "UTF-8");

  ASSERT_TRUE(Load(parser, R"x(<CreateArtistSearchUrl SearchStringEncoding="big5"/>)x"));
  EXPECT_STREQ(parser.GetSearchStringEncoding(), "big5");
  EXPECT_EQ(parser.GetFilename(), m_folder.Path("a.xml"));
}

// A failed load must not leave the functions of the earlier document callable.
TEST_F(ScraperParserTest, ALoadThatFailsLeavesTheParserEmpty)
{
  CLogCapture log;
  CScraperParser parser;
  ASSERT_TRUE(
      Load(parser, R"x(<F><RegExp input="x" output="x" dest="1"><expression/></RegExp></F>)x"));
  // Shows that the function works at first, so the empty results below come from the failed loads.
  ASSERT_EQ(parser.Parse("F", nullptr), "x");

  // The file is well-formed XML, but its root "scrapers" is not one that Load accepts.
  EXPECT_FALSE(parser.Load(m_folder.Write("b.xml", "<scrapers><F/></scrapers>")));
  EXPECT_EQ(parser.Parse("F", nullptr), "");
  EXPECT_FALSE(parser.Load(m_folder.Path("missing.xml")));
  EXPECT_EQ(parser.Parse("F", nullptr), "");
  // The file name is that of the last attempt, even though the file does not exist.
  EXPECT_EQ(parser.GetFilename(), m_folder.Path("missing.xml"));
  EXPECT_TRUE(log.Has("CScraperParser::Parse: Could not find scraper function F"));
}

// Adds the functions of a second document, which has a root of its own kind, to a loaded one.
// Functions from both can then be called by name.
TEST_F(ScraperParserTest, AppendDocumentAddsTheFunctionsOfALibrary)
{
  CScraperParser parser;
  ASSERT_TRUE(Load(
      parser,
      R"x(<GetDetails><RegExp input="$$1" output="&lt;details&gt;\1&lt;/details&gt;" dest="1"><expression>(.+)</expression></RegExp></GetDetails>)x"));

  CVRINTinyXML library;
  ASSERT_TRUE(library.Parse(
      R"x(<scraperfunctions><GetCast clearbuffers="no" dest="2"><RegExp input="$$1" output="&lt;actor&gt;\1&lt;/actor&gt;" dest="2"><expression repeat="yes" cs="yes">([A-Z]\w+)</expression></RegExp></GetCast></scraperfunctions>)x"));
  // The function that comes with the library keeps the buffers, which lets the checks below read
  // buffer 2 and use buffer 1 once more.
  parser.AppendDocument(&library);
  // Without a root there is nothing to add.
  CVRINTinyXML empty;
  parser.AppendDocument(&empty);

  parser.m_param[0] = "Anna and Bob";
  // With cs="yes" the pattern finds "Anna" and "Bob". Without it case would be ignored, and "and"
  // would match as well.
  EXPECT_EQ(parser.Parse("GetCast", nullptr), "<actor>Anna</actor><actor>Bob</actor>");
  EXPECT_EQ(parser.m_param[1], "<actor>Anna</actor><actor>Bob</actor>");
  // This function reads and writes buffer 1: the input is expanded before the result replaces it.
  EXPECT_EQ(parser.Parse("GetDetails", nullptr), "<details>Anna and Bob</details>");
}

// Takes the expected text from the xsltproc tool instead of a literal, so the layout of the output
// need not be written out here. The tool has to be installed for the test to pass.
TEST_F(ScraperParserTest, XsltStepsAppendWhatXsltprocGives)
{
  const std::string stylesheet =
      R"x(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)x"
      R"x(<xsl:output method="xml" encoding="UTF-8" indent="yes"/>)x"
      R"x(<xsl:template match="/"><results><xsl:for-each select="//movie[@year &gt; 2000]">)x"
      R"x(<entity><title><xsl:value-of select="normalize-space(title)"/></title>)x"
      R"x(<year><xsl:value-of select="@year"/></year></entity></xsl:for-each></results>)x"
      R"x(</xsl:template></xsl:stylesheet>)x";
  // Only 2004 and 2010 pass the year filter. The title of 2004 has spaces around it, a numeric
  // character reference and an ampersand, so trimming, decoding and escaping are all exercised.
  const std::string input =
      R"x(<?xml version="1.0" encoding="UTF-8"?><list><movie year="1999"><title>Old</title></movie>)x"
      R"x(<movie year="2004"><title>  Caf&#233; &amp; Bar </title></movie>)x"
      R"x(<movie year="2010"><title>Neu</title></movie></list>)x";
  const std::string sheetPath = m_folder.Write("sheet.xsl", stylesheet);
  const std::string inputPath = m_folder.Write("input.xml", input);
  std::string expected;
  ASSERT_EQ(testsupport::RunToolForOutput({"xsltproc", "--nonet", sheetPath, inputPath}, expected),
            0);
  // Guards the comparison: it makes sure that the tool really transformed the input before its
  // output is used as the measure.
  ASSERT_NE(expected.find("<title>Café &amp; Bar</title>"), std::string::npos) << expected;

  CScraperParser parser;
  // The stylesheet is written inline as the child of each XSLT element. The second step has the
  // same stylesheet but an input that is plain text.
  ASSERT_TRUE(Load(parser, R"x(<F dest="2"><XSLT input="$$1" dest="2">)x" + stylesheet +
                               R"x(</XSLT><XSLT input="not xml" dest="2">)x" + stylesheet +
                               R"x(</XSLT></F>)x"));
  parser.m_param[0] = input;
  // Text already in the buffer shows that an XSLT step appends even though its dest has no "+".
  parser.m_param[1] = "before|";
  CLogCapture log;
  // Set to debug so that the messages checked below are logged whatever their level.
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  // Neither step empties the buffer; the one whose input is no XML adds nothing.
  EXPECT_EQ(parser.Parse("F", nullptr), "before|" + expected);
  EXPECT_TRUE(log.Has("could not parse input XML"));
  EXPECT_TRUE(log.Has("XSLT: xslt transformation failed"));
}

// Names the same local file in two ways, as an external entity of the page and through document()
// in the stylesheet, and expects its text in neither place.
TEST_F(ScraperParserTest, XsltStepsLeaveEntitiesOfPagesUnread)
{
  const std::string secret = m_folder.Write("secret.txt", "do not show");
  // The two pairs of brackets keep the two ways apart in the output, which is printed if the check
  // fails.
  const std::string stylesheet =
      R"x(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)x"
      R"x(<xsl:output method="text"/><xsl:template match="/">[<xsl:value-of select="page"/>])x"
      R"x([<xsl:value-of select="document('file://)x" +
      secret + R"x(')"/>]</xsl:template></xsl:stylesheet>)x";
  CScraperParser parser;
  ASSERT_TRUE(
      Load(parser, R"x(<F><XSLT input="$$2" dest="1">)x" + stylesheet + R"x(</XSLT></F>)x"));
  parser.m_param[1] = "<!DOCTYPE page [<!ENTITY e SYSTEM \"file://" + secret +
                      "\">]><page>x&e;y</page>";
  const std::string result = parser.Parse("F", nullptr);
  // Only the absence of the file's text is checked; what stands between the brackets is left open.
  EXPECT_EQ(result.find("do not show"), std::string::npos) << result;
}

} // namespace

namespace
{

// A page that repeats "$$1" would put the other page in for each: 200 MiB
// here, and multiplied again by every further buffer that refers on.
TEST_F(ScraperParserTest, PagesCannotMultiplyThemselvesThroughReferences)
{
  // Captured because the last check wants a run without any error in the log.
  CLogCapture log;
  CScraperParser parser;
  // The first step would match only if the references in buffer 2 were expanded to the x's of
  // buffer 1; as it finds nothing, buffer 3 stays empty. The second step copies buffer 4 as it is.
  // The third puts in buffer 6 by its own reference "$$6", then the matched text, and expands
  // nothing inside either.
  ASSERT_TRUE(Load(parser, R"x(<F dest="3">
      <RegExp input="$$2" output="[\1]" dest="3"><expression noclean="1">(x{5})</expression></RegExp>
      <RegExp input="$$4" output="\1" dest="3+"><expression noclean="1">(.+)</expression></RegExp>
      <RegExp input="$$5" output="$$6 \1" dest="3+"><expression noclean="1">(.+)</expression></RegExp>
    </F>)x"));
  // One MiB, so the 200 references below would come to 200 MiB if they were expanded.
  parser.m_param[0] = std::string(1 << 20, 'x');
  std::string page;
  for (int i = 0; i < 200; ++i)
    page += "<td>$$1</td>";
  parser.m_param[1] = page;
  // Also holds numbers outside 1 to 20, which must stay as text like the valid ones.
  parser.m_param[3] = "<td>$$1</td><td>$$12$$21$$0</td>";
  parser.m_param[4] = "$$1 from the page";
  parser.m_param[5] = "$$1 from a buffer";
  // What the page brought is text, also where a buffer is put in.
  EXPECT_EQ(parser.Parse("F", nullptr),
            "<td>$$1</td><td>$$12$$21$$0</td>$$1 from a buffer $$1 from the page");
  EXPECT_FALSE(log.Has("ERROR")) << log.Text();
}

// Outputs of 60 MiB each, expanded for steps that then find nothing.
TEST_F(ScraperParserTest, EachParseHasAWorkBudget)
{
  // Sixty references to a buffer of 1 MiB make 60 MiB for each step.
  std::string output;
  for (int i = 0; i < 60; ++i)
    output += "$$2";
  // Forty such steps would expand 2400 MiB. The pattern looks for "z" in "x", so none of them
  // writes its buffer, and the cost lies in the expansion alone.
  std::string steps;
  for (int i = 0; i < 40; ++i)
    steps += R"x(<RegExp input="$$1" output=")x" + output +
             R"x(" dest="3"><expression>(z)</expression></RegExp>)x";
  CScraperParser parser;
  // The last step is cheap and would match; its "done" is missing from the result only because the
  // run has stopped before it.
  ASSERT_TRUE(Load(
      parser,
      "<F dest=\"4\">" + steps +
          R"x(<RegExp input="$$1" output="done" dest="4"><expression>(x)</expression></RegExp></F>)x"));
  CLogCapture log;
  parser.m_param[0] = "x";
  parser.m_param[1] = std::string(1 << 20, 'y');
  EXPECT_EQ(parser.Parse("F", nullptr), "") << "the steps after the budget are not run";
  // Exactly one message: the stop is logged once, not again for each step left out.
  EXPECT_EQ(log.Count("bytes of work, stopped"), 1u) << log.Text().substr(0, 2000);

  // The next parse starts with a budget of its own.
  ASSERT_TRUE(Load(
      parser,
      R"x(<G dest="4"><RegExp input="$$1" output="done" dest="4"><expression>(x)</expression></RegExp></G>)x",
      "b"));
  parser.m_param[0] = "x";
  EXPECT_EQ(parser.Parse("G", nullptr), "done");
}

} // namespace
