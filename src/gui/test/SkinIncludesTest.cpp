/*
 * Exercises skin include handling end to end: definitions are loaded, a window is resolved against
 * them, and the resulting element tree, log lines, file reads and evaluated conditions are
 * compared with expected ones. The fixture puts counting callbacks in place of file access and
 * condition evaluation, and tests reset the read counts where several rounds share them. Skin
 * paths are looked up against the current media folder, so a test that brings its own skin sets
 * that folder before asking for a path. Parameter and constant tests need no skin folder and run
 * without the fixture.
 */
#include "gui/SkinIncludes.h"
#include "core/FileAccessServices.h"
#include "core/LogLevels.h"
#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/SkinIncludeServices.h"
#include "paths/PathUtils.h"
#include "testsupport/LogCapture.h"
#include "testsupport/PosixFileAccess.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{

// Callbacks installed here capture the fixture itself, so the maps they fill belong to one test
// and start empty for each.
class SkinIncludesTest : public ::testing::Test
{
protected:
  // Saves the media folder before changing it, because the graphics context is one shared instance
  // and TearDown has to put the old folder back.
  void SetUp() override
  {
    m_savedMediaDir = CGraphicContext::GetInstance().GetMediaDir();
    SetSkinFolder(std::string(PEMTAR_TEST_DATA) + "/skin/");
    m_files.Update([this](FileAccessServices& files) {
      files.readFile = [this](const std::string& path, std::string& bytes, std::string& charset,
                              size_t maxBytes) {
        // Counts before reading, so an attempt on a missing file is recorded too.
        // FailedFilesAreNotRecorded and FileNamesStayInsideTheSkinFolder depend on that.
        ++m_reads[path];
        return m_posix.ReadFile(path, bytes, charset, maxBytes);
      };
    });
    m_info.Update([this](GUIInfoManagerServices& services) {
      services.evaluateBool = [this](const std::string& condition, int context,
                                     const CGUIListItem* item) {
        // Conditions have to arrive with context 0 and no list item; any other call fails the
        // running test from inside the callback.
        EXPECT_EQ(context, 0);
        EXPECT_EQ(item, nullptr);
        ++m_evaluated[condition];
        // A condition holds only if its exact text is in m_true, so an unknown one such as
        // Skin.HasSetting(never) is false.
        return m_true.count(condition) != 0;
      };
    });
    m_true = {"Skin.HasSetting(more)"};
  }

  void TearDown() override { CGraphicContext::GetInstance().SetMediaDir(m_savedMediaDir); }

  static void SetSkinFolder(const std::string& folder)
  {
    CGraphicContext::GetInstance().SetMediaDir(folder);
  }
  // Where the includes look a skin file up.
  static std::string SkinPath(const std::string& file)
  {
    // Goes through the same service the includes use, so the strings can serve as keys into
    // m_reads and for IsFileLoaded.
    return GetServices<SkinIncludeServices>()->getSkinPath(file);
  }

  // Reads a document; the test fails when it is not well-formed.
  static void Parse(CVRINTinyXML& document, const std::string& xml)
  {
    // ASSERT_TRUE can only be used in a function returning void, which is why the document is
    // handed in by reference instead of being returned.
    ASSERT_TRUE(document.Parse(xml)) << xml;
  }

  // The reads of files whose path contains part.
  int ReadsOf(const std::string& part) const
  {
    int reads = 0;
    for (const auto& [path, count] : m_reads)
    {
      // Matches any part of the path, so a read is noticed whatever folder the name was resolved
      // to.
      if (path.find(part) != std::string::npos)
        reads += count;
    }
    return reads;
  }

  // Attempts by full path, failed ones included. Looking up a path with [] adds it with 0, so use
  // count() or ReadsOf when absence matters.
  std::map<std::string, int> m_reads;
  std::set<std::string> m_true;
  // How often each condition text was asked for, whether it came out true or false.
  std::map<std::string, int> m_evaluated;

private:
  std::string m_savedMediaDir;
  // Does the real reading behind the counting callback. It is declared before m_files and m_info,
  // so it and the maps above outlive both of them.
  testsupport::CPosixFileAccess m_posix;
  testsupport::CScopedServices<FileAccessServices> m_files;
  testsupport::CScopedServices<SkinIncludeServices> m_services;
  testsupport::CScopedServices<GUIInfoManagerServices> m_info;
};

// The canonical form of an XML file, blank text between elements dropped.
std::string Canonical(const std::string& path)
{
  // Canonical XML sorts attributes and writes empty elements as a start and end tag, so two files
  // that differ only in such spelling compare equal. A failed run is reported here but still
  // returns whatever output there was; the caller has to check for an empty result.
  std::string output;
  EXPECT_EQ(testsupport::RunToolForOutput({"xmllint", "--noblanks", "--c14n", path}, output), 0)
      << path;
  return output;
}

// Follows the first child named name down; the depth reached and the
// innermost element.
int ChainDepth(const TiXmlElement* element, const char* name, const TiXmlElement** innermost)
{
  // Only the first matching child is followed at each level, so siblings do not add to the depth.
  // With no match the result is 0 and innermost is left as the caller set it, so it needs a
  // starting value.
  int depth = 0;
  for (const TiXmlElement* next = element->FirstChildElement(name); next != nullptr;
       next = next->FirstChildElement(name))
  {
    ++depth;
    *innermost = next;
  }
  return depth;
}

// Counts direct children only; matches deeper in the tree are ignored.
int ChildCount(const TiXmlElement* element, const char* name)
{
  int count = 0;
  for (const TiXmlElement* child = element->FirstChildElement(name); child != nullptr;
       child = child->NextSiblingElement(name))
    ++count;
  return count;
}

// Compares a resolved window with a hand-written expansion, both brought to canonical form first.
TEST_F(SkinIncludesTest, ExpandsASkinWindowAsWrittenByHand)
{
  CSkinIncludes includes;
  ASSERT_TRUE(includes.LoadFile(SkinPath("includes.xml")));
  CVRINTinyXML window;
  ASSERT_TRUE(window.LoadFile(SkinPath("window.xml")));
  IncludeConditions conditions;
  // Resolve rewrites the window tree in place and fills conditions along the way.
  includes.Resolve(window.RootElement(), &conditions);

  TiXmlPrinter printer;
  window.Accept(&printer);
  const testsupport::CTempFolder scratch("pemtar-includes");
  // The expanded tree goes through a file because the canonical form is made by an external tool
  // that takes a path.
  const std::string expanded = scratch.Write("expanded.xml", printer.Str());
  const std::string expected = Canonical(SkinPath("window-expanded.xml"));
  // Without this check two failed tool runs would give two empty strings, and the comparison below
  // would pass on nothing.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Canonical(expanded), expected);

  // Only the conditions of calls are kept for the window.
  EXPECT_EQ(conditions, (IncludeConditions{{"Skin.HasSetting(never)", false}}));
}

// Follows one includes object through loading, repeated resolving and clearing, with the read
// counts showing when a file is taken from memory.
TEST_F(SkinIncludesTest, ReadsEachFileOnceBetweenClearsAndSaysWhatItSkipped)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  CSkinIncludes includes;
  ASSERT_TRUE(includes.LoadFile(SkinPath("includes.xml")));
  // Loading a file already held succeeds without another read; the count of 1 below covers both
  // calls.
  EXPECT_TRUE(includes.LoadFile(SkinPath("includes.xml")));
  for (int i = 0; i < 2; ++i)
  {
    // The window is parsed anew in each round because the previous Resolve has changed its tree.
    // The includes object stays the same, so the second round must not read any includes file
    // again.
    CVRINTinyXML window;
    ASSERT_TRUE(window.LoadFile(SkinPath("window.xml")));
    includes.Resolve(window.RootElement());
  }
  EXPECT_EQ(m_reads[SkinPath("includes.xml")], 1);
  EXPECT_EQ(m_reads[SkinPath("more.xml")], 1);
  EXPECT_EQ(m_reads[SkinPath("late.xml")], 1);
  // Neither file may even be attempted: a refused or skipped reference has to be dropped before
  // file access is reached.
  EXPECT_EQ(ReadsOf("never.xml"), 0);
  EXPECT_EQ(ReadsOf("outside.xml"), 0);
  for (const char* file : {"includes.xml", "more.xml", "late.xml"})
    EXPECT_TRUE(includes.IsFileLoaded(SkinPath(file))) << file;

  // Takes the log once, after both rounds, so each expected line may come from loading or from
  // resolving.
  const std::string text = log.Text();
  for (const std::string& line : std::vector<std::string>{
           "WARNING: Skin has invalid include definition: Broken",
           "WARNING: Skin has invalid include: Broken",
           "WARNING: Skin has invalid include: Outside",
           "WARNING: Skin includes file " + SkinPath("includes.xml") +
               " refers back to itself; reference skipped",
           "WARNING: Skin includes file ../outside.xml lies outside the skin folder; refused",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line;

  // The variable of the file read through a reference wins.
  const TiXmlElement* colour = includes.GetVariable("Colour");
  // Fatal checks, as the pointers are used right after them.
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(colour->FirstChildElement("value"), nullptr);
  EXPECT_STREQ(colour->FirstChildElement("value")->GetText(), "black");
  // Variable names are matched with case, so the lower-case spelling finds nothing.
  EXPECT_EQ(includes.GetVariable("colour"), nullptr);

  // Clear drops files, variables and constants together. Afterwards gap expands to itself, and
  // only a second read of the file brings back its value of 10.
  includes.Clear();
  EXPECT_FALSE(includes.IsFileLoaded(SkinPath("includes.xml")));
  EXPECT_EQ(includes.GetVariable("Colour"), nullptr);
  EXPECT_EQ(includes.ExpandConstant("gap"), "gap");
  ASSERT_TRUE(includes.LoadFile(SkinPath("includes.xml")));
  EXPECT_EQ(m_reads[SkinPath("includes.xml")], 2);
  EXPECT_EQ(includes.ExpandConstant("gap"), "10");
}

// Reference cycles of one file and of three (a to b to c and back to a) must end, with every file
// read once and its definitions kept.
TEST_F(SkinIncludesTest, FilesThatReferBackAreReadOnce)
{
  struct Case
  {
    const char* what;
    // A map is sorted by name, so a.xml is the first entry and the start of both cycles.
    std::map<std::string, std::string> files; // the first is loaded
  };
  const Case cases[] = {
      {"itself",
       {{"a.xml",
         R"(<includes><include file="a.xml"/><constant name="a">1</constant></includes>)"}}},
      {"through others",
       {{"a.xml", R"(<includes><include file="b.xml"/><constant name="a">1</constant></includes>)"},
        {"b.xml", R"(<includes><include file="c.xml"/><constant name="b">2</constant></includes>)"},
        {"c.xml",
         R"(<includes><include file="a.xml"/><constant name="c">3</constant></includes>)"}}},
  };
  for (const Case& c : cases)
  {
    const testsupport::CTempFolder skin("pemtar-skin");
    for (const auto& [name, content] : c.files)
      skin.Write(name, content);
    // Has to come before the SkinPath calls below, since they resolve names against the folder set
    // here.
    SetSkinFolder(skin.Folder());
    // The cases share the fixture, so earlier counts are dropped.
    m_reads.clear();
    testsupport::CLogCapture log;
    ASSERT_TRUE(log.IsOpen());

    CSkinIncludes includes;
    EXPECT_TRUE(includes.LoadFile(SkinPath("a.xml"))) << c.what;
    for (const auto& [name, content] : c.files)
    {
      EXPECT_EQ(m_reads[SkinPath(name)], 1) << c.what << " " << name;
      EXPECT_TRUE(includes.IsFileLoaded(SkinPath(name))) << c.what << " " << name;
    }
    // Constants show which files took effect: with a.xml alone, b and c have no definition and
    // stay, giving 1,b,c; with all three files the result is 1,2,3.
    EXPECT_EQ(includes.ExpandConstant("a,b,c"), c.files.size() == 1 ? "1,b,c" : "1,2,3") << c.what;
    // The warning names a.xml in both cases because that is where each cycle closes.
    EXPECT_TRUE(log.Has("Skin includes file " + SkinPath("a.xml") + " refers back to itself"))
        << c.what;
  }
}

// Each case recurses without end in its own way, and the resulting nesting shows exactly how many
// expansions were allowed.
TEST_F(SkinIncludesTest, ExpansionStopsAtItsDepthBound)
{
  struct Case
  {
    const char* what;
    const char* includes;
    const char* window;
    // Null when the body adds siblings instead of nesting; depth is then not looked at and the
    // description children are counted.
    const char* chained; // element followed down from the root
    int depth;
    const char* warning;
  };
  // The depths follow from what one expansion adds. Nest adds a control each time, so 32
  // expansions give 32 levels. A and B take turns and only A adds a control, so 32 expansions give
  // 16 levels and the call left over is to A. With the default, the window's own control comes on
  // top of 32 nested ones, making 33.
  const Case cases[] = {
      {"a body that calls itself at its own level",
       R"(<includes><include name="Loop"><description/><include>Loop</include></include></includes>)",
       "<window><include>Loop</include></window>", nullptr, 0,
       "Skin include Loop nests deeper than 32 expansions; left unexpanded"},
      {"a body that calls itself from inside",
       R"(<includes><include name="Nest"><control type="group"><include>Nest</include></control></include></includes>)",
       "<window><include>Nest</include></window>", "control", 32,
       "Skin include Nest nests deeper than 32 expansions; left unexpanded"},
      {"two includes that call each other",
       R"(<includes>
            <include name="A"><control type="group"><include>B</include></control></include>
            <include name="B"><include>A</include></include>
          </includes>)",
       "<window><include>A</include></window>", "control", 16,
       "Skin include A nests deeper than 32 expansions; left unexpanded"},
      {"a default that holds a control of its own type",
       R"(<includes><default type="group"><control type="group"/></default></includes>)",
       R"(<window><control type="group"/></window>)", "control", 33,
       "Skin default of control type group nests too deep; not applied"},
  };
  for (const Case& c : cases)
  {
    testsupport::CLogCapture log;
    ASSERT_TRUE(log.IsOpen());
    CVRINTinyXML definitions;
    Parse(definitions, c.includes);
    CSkinIncludes includes;
    ASSERT_TRUE(includes.LoadDefinitions(definitions.RootElement())) << c.what;
    CVRINTinyXML window;
    Parse(window, c.window);
    includes.Resolve(window.RootElement());

    EXPECT_TRUE(log.Has(c.warning)) << c.what;
    // Starting at the root suits the first case, where every expansion lands directly below it and
    // the leftover call is found there too.
    const TiXmlElement* innermost = window.RootElement();
    if (c.chained == nullptr)
    {
      // Each expansion of Loop leaves one description behind at the same level, so their number is
      // the number of expansions.
      EXPECT_EQ(ChildCount(innermost, "description"), CSkinIncludes::MaxExpansionDepth) << c.what;
    }
    else
    {
      EXPECT_EQ(ChainDepth(window.RootElement(), c.chained, &innermost), c.depth) << c.what;
    }
    // What was left unexpanded is still there, once.
    const bool viaDefault = std::string(c.includes).find("<default") != std::string::npos;
    // A default is applied without any include element, so none can be left in that case; the
    // other cases keep the one call that was refused.
    EXPECT_EQ(ChildCount(innermost, "include"), viaDefault ? 0 : 1) << c.what;
  }
}

// A body that calls itself twice doubles at every level: the total bound ends
// it long before the depth bound would.
TEST_F(SkinIncludesTest, ExpansionStopsAtItsTotalBound)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  CVRINTinyXML definitions;
  // Doubling through all 32 levels would need 1 + 2 + 4 and so on up to 2^31 bodies, or 2^32 - 1
  // in all.
  Parse(definitions, R"(<includes><include name="Twice"><control type="group">)"
                     R"(<include>Twice</include><include>Twice</include></control>)"
                     R"(</include></includes>)");
  CSkinIncludes includes;
  // Loading the self-calling definition succeeds; recursion only matters once a window calls it.
  ASSERT_TRUE(includes.LoadDefinitions(definitions.RootElement()));
  CVRINTinyXML window;
  Parse(window, "<window><include>Twice</include></window>");
  includes.Resolve(window.RootElement());
  // One message for the whole Resolve, however many calls are still waiting when the budget runs
  // out.
  EXPECT_EQ(log.Count("expand to more than 100000 elements"), 1u);

  // The next window starts with a whole budget again.
  CVRINTinyXML small;
  Parse(small, R"(<window><control type="label"/></window>)");
  // Uses the same includes object on purpose: were the spent budget carried over, this small
  // window would log a second message.
  includes.Resolve(small.RootElement());
  EXPECT_EQ(log.Count("expand to more than"), 1u);
}

// The bound counts every node a copy brings: a body of 200 labels that calls
// itself twice reaches it after a few levels, not after 100,000 bodies.
TEST_F(SkinIncludesTest, TheTotalBoundCountsEveryCopiedNode)
{
  // Each entry brings three nodes: the control, its label and the text. With the group and the two
  // calls and their text, one body has 600 + 1 + 4 = 605 nodes, so about 165 bodies fill a bound
  // of 100,000.
  std::string labels;
  for (int i = 0; i < 200; ++i)
    labels += "<control type=\"label\"><label>x</label></control>";
  CVRINTinyXML definitions;
  Parse(definitions, "<includes><include name=\"Big\"><control type=\"group\">" + labels +
                         "<include>Big</include><include>Big</include></control>"
                         "</include></includes>");
  CSkinIncludes includes;
  ASSERT_TRUE(includes.LoadDefinitions(definitions.RootElement()));
  testsupport::CLogCapture log;
  CVRINTinyXML window;
  Parse(window, "<window><include>Big</include></window>");
  includes.Resolve(window.RootElement());
  // No other error may appear beside the one for the total bound.
  EXPECT_EQ(log.Count("ERROR"), 1u);
  EXPECT_EQ(log.Count("expand to more than 100000 elements"), 1u);
  // Counts a node and everything below it, text included. It is a std::function because the lambda
  // has to call itself by name.
  std::function<int(const TiXmlNode*)> count = [&](const TiXmlNode* node) {
    int nodes = 1;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling())
      nodes += count(child);
    return nodes;
  };
  // The extra 100 leaves room for nodes no copy brought in, such as the window root.
  EXPECT_LE(count(window.RootElement()), CSkinIncludes::MaxExpandedElements + 100);
}

// Each call is looked at once: calls that are skipped are not met again
// after the calls that follow them are expanded.
TEST_F(SkinIncludesTest, EachCallIsLookedAtOnce)
{
  CVRINTinyXML definitions;
  Parse(definitions, R"(<includes><include name="One"><control type="label"/>)"
                     R"(<include>Two</include></include>)"
                     R"(<include name="Two"><control type="image"/></include></includes>)");
  CSkinIncludes includes;
  ASSERT_TRUE(includes.LoadDefinitions(definitions.RootElement()));
  CVRINTinyXML window;
  Parse(window, R"x(<window><include condition="Skin.HasSetting(never)">One</include>)x"
                "<include>One</include><include>One</include><include>One</include></window>");
  includes.Resolve(window.RootElement());
  // The skipped call stands first among its siblings, so starting over from the first child after
  // an expansion would evaluate its condition again.
  EXPECT_EQ(m_evaluated["Skin.HasSetting(never)"], 1);
  // Three calls to One are expanded, and each yields a label and, through Two, an image: 3 * 2 =
  // 6.
  EXPECT_EQ(ChildCount(window.RootElement(), "control"), 6);
  EXPECT_EQ(ChildCount(window.RootElement(), "include"), 1) << "the skipped call stays";
}

// Checks a file name in both places it can be written, using the attempted reads as evidence of
// what was accepted.
TEST_F(SkinIncludesTest, FileNamesStayInsideTheSkinFolder)
{
  struct Case
  {
    const char* file;
    bool refused;
  };
  // Refused are parent steps with either slash, also after a subfolder, absolute and network
  // paths, drive letters even without a slash, and URLs. Two dots inside a longer name, as in
  // x..y.xml or ..x.xml, are no parent step and pass.
  const Case cases[] = {
      {"../x.xml", true},
      {"sub/../../x.xml", true},
      {"..\\x.xml", true},
      {"..", true},
      {"/etc/hosts", true},
      {"\\\\server\\share\\x.xml", true},
      {"C:\\x.xml", true},
      {"c:x.xml", true},
      {"special://home/x.xml", true},
      {"http://127.0.0.1/x.xml", true},
      {"sub/x.xml", false},
      {"x..y.xml", false},
      {"..x.xml", false},
  };
  const testsupport::CTempFolder skin("pemtar-skin");
  SetSkinFolder(skin.Folder());
  for (const Case& c : cases)
  {
    // Both places a file is named: a reference in an includes file, and a call.
    const std::string reference = std::string(R"(<includes><include file=")") + c.file +
                                  R"("/></includes>)";
    const std::string call = std::string(R"(<window><include file=")") + c.file +
                             R"(">X</include></window>)";
    for (const std::string& xml : {reference, call})
    {
      // Both documents name the same file, so the count of the first must not stand in for the
      // second.
      m_reads.clear();
      testsupport::CLogCapture log;
      ASSERT_TRUE(log.IsOpen());
      // A new object for each document, so nothing loaded for the reference is remembered when the
      // call is resolved.
      CSkinIncludes includes;
      CVRINTinyXML document;
      Parse(document, xml);
      // A reference is handled while definitions load, a call while a window is resolved. Loading
      // returns true even if the reference is refused or its file is missing.
      if (xml == reference)
        EXPECT_TRUE(includes.LoadDefinitions(document.RootElement()));
      else
        includes.Resolve(document.RootElement());

      // The skin folder is empty, so accepted files cannot be loaded either; an attempted read is
      // what tells accepted from refused.
      EXPECT_EQ(m_reads.empty(), c.refused) << xml;
      if (!c.refused)
      {
        EXPECT_EQ(m_reads.count(SkinPath(c.file)), 1u) << xml;
      }
      // Checked in both directions: the message must appear for a refused name and must be absent
      // for an accepted one.
      EXPECT_EQ(log.Has(std::string("Skin includes file ") + c.file +
                        " lies outside the skin folder; refused"),
                c.refused)
          << xml;
    }
  }
}

// A file that fails to load must leave no trace, so that a later attempt reads it again.
TEST_F(SkinIncludesTest, FailedFilesAreNotRecorded)
{
  struct Case
  {
    const char* what;
    const char* content; // null: no file
    // Lines starting with INFO are only the beginning and are completed with the path in the check
    // below; the ERROR line is used as it stands.
    const char* logLine;
  };
  const Case cases[] = {
      {"missing", nullptr, "INFO: Error loading includes.xml file ("},
      {"not well-formed", "<includes>\n  <include name=\"a\">\n</includes>",
       "INFO: Error loading includes.xml file ("},
      {"another root", "<include name=\"a\"><label/></include>",
       "ERROR: Skin includes must start with the <includes> tag"},
  };
  for (const Case& c : cases)
  {
    const testsupport::CTempFolder skin("pemtar-skin");
    if (c.content != nullptr)
      skin.Write("includes.xml", c.content);
    const std::string path = skin.Path("includes.xml");
    m_reads.clear();
    testsupport::CLogCapture log;
    ASSERT_TRUE(log.IsOpen());
    // Two of the expected messages have INFO level, so the log level is lowered to let them
    // through.
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);

    CSkinIncludes includes;
    EXPECT_FALSE(includes.LoadFile(path)) << c.what;
    EXPECT_FALSE(includes.IsFileLoaded(path)) << c.what;
    EXPECT_FALSE(includes.LoadFile(path)) << c.what;
    EXPECT_EQ(m_reads[path], 2) << c.what; // tried again
    EXPECT_TRUE(log.Has(c.logLine + (c.logLine[0] == 'I' ? path + "): " : ""))) << c.what;
  }

  // The parser's place of the error, counted from 1.
  const testsupport::CTempFolder skin("pemtar-skin");
  const std::string path = skin.Write("includes.xml", cases[1].content);
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  CSkinIncludes includes;
  includes.LoadFile(path);
  // The include opened in the second line is still open when the closing includes tag comes in the
  // third, hence row 3. The column is left out of the check.
  EXPECT_TRUE(log.Has("(row=3, col=")) << log.Text();
}

// Covers the three results of substitution, the output string and the error for a missing bracket.
TEST(SkinIncludesParamsTest, SubstitutesReferencesInText)
{
  struct Case
  {
    const char* text;
    IncludeParams params;
    ParamSubstitution result;
    const char* out; // when substituted
    bool logsError;
  };
  // A text that is nothing but one undefined reference is reported as such; with any other text or
  // a second reference, undefined ones just become empty. A parameter defined as empty counts as
  // defined. Brackets inside a name are paired, so $PARAM[x[1]] looks up x[1]. Inserted values are
  // not scanned again, and names are case-sensitive. After an unclosed reference the rest is kept
  // as written: 1-$PARAM[b.
  const Case cases[] = {
      {"plain", {{"a", "1"}}, NoParams, nullptr, false},
      {"$PARAM[a]", {{"a", "1"}}, ParamsSubstituted, "1", false},
      {"x$PARAM[a]y$PARAM[b]z", {{"a", "1"}, {"b", "2"}}, ParamsSubstituted, "x1y2z", false},
      {"$PARAM[a]", {}, SingleUndefinedParam, "", false},
      {"$PARAM[a] wide", {}, ParamsSubstituted, " wide", false},
      {"$PARAM[a]$PARAM[b]", {}, ParamsSubstituted, "", false},
      {"$PARAM[a]", {{"a", ""}}, ParamsSubstituted, "", false},
      {"$PARAM[]", {}, SingleUndefinedParam, "", false},
      {"$PARAM[x[1]]!", {{"x[1]", "n"}}, ParamsSubstituted, "n!", false},
      {"$PARAM[a]", {{"a", "$PARAM[b]"}, {"b", "2"}}, ParamsSubstituted, "$PARAM[b]", false},
      {"$param[a]", {{"a", "1"}}, NoParams, nullptr, false},
      {"x$PARAM[a", {{"a", "1"}}, NoParams, nullptr, true},
      {"$PARAM[", {{"a", "1"}}, NoParams, nullptr, true},
      {"$PARAM[a]-$PARAM[b", {{"a", "1"}}, ParamsSubstituted, "1-$PARAM[b", true},
  };
  for (const Case& c : cases)
  {
    testsupport::CLogCapture log;
    ASSERT_TRUE(log.IsOpen());
    // A marker value that shows whether the output was written; with NoParams it has to survive.
    std::string out = "untouched";
    EXPECT_EQ(CSkinIncludes::SubstituteParamsInText(c.params, c.text, out), c.result) << c.text;
    EXPECT_EQ(out, c.out != nullptr ? c.out : "untouched") << c.text;
    EXPECT_EQ(
        log.Has(std::string("ERROR: Error parsing value - missing ']' in \"") + c.text + "\""),
        c.logsError)
        << c.text;
  }
}

// The second argument names the attribute that holds the value, so one reader serves both calls
// and definitions.
TEST(SkinIncludesParamsTest, ReadsParamsOfDefinitionsAndCalls)
{
  CVRINTinyXML document;
  ASSERT_TRUE(document.Parse(R"(<include>
      <param name="a" value="attribute">text</param>
      <param name="b">text</param>
      <param name="c" value=""/>
      <param name="a" value="second"/>
      <param name="" value="nameless"/>
      <param value="nameless"/>
      <param name="d"><label/></param>
    </include>)"));
  IncludeParams params;
  EXPECT_TRUE(CSkinIncludes::ReadParams(document.RootElement(), "value", params));
  // The attribute outranks the text, the first of two equal names wins, and entries with an empty
  // or absent name are skipped. An element as content gives an empty value, as for d.
  EXPECT_EQ(params, (IncludeParams{{"a", "attribute"}, {"b", "text"}, {"c", ""}, {"d", ""}}));

  params.clear();
  EXPECT_TRUE(CSkinIncludes::ReadParams(document.RootElement(), "default", params));
  // None of the entries has this attribute, so the text of the first a is used instead.
  EXPECT_EQ(params.at("a"), "text");

  CVRINTinyXML none;
  ASSERT_TRUE(none.Parse("<include><label/></include>"));
  // False means that no parameter was found; a null element gives the same answer.
  EXPECT_FALSE(CSkinIncludes::ReadParams(none.RootElement(), "value", params));
  EXPECT_FALSE(CSkinIncludes::ReadParams(nullptr, "value", params));
}

// A value is split at commas and a piece is replaced only when it equals a constant's name
// exactly.
TEST(SkinIncludesConstantsTest, ReplacesWholePiecesOnly)
{
  CVRINTinyXML document;
  ASSERT_TRUE(document.Parse(R"(<includes>
      <constant name="w1">100</constant>
      <constant name="w2">200</constant>
      <constant name="empty"/>
    </includes>)"));
  CSkinIncludes includes;
  ASSERT_TRUE(includes.LoadDefinitions(document.RootElement()));
  // Empty pieces are kept, so a leading or trailing comma survives. Blanks belong to the piece, so
  // a blank before w1 prevents the match, as does upper case. A constant without text acts as
  // undefined and its name stays.
  const std::pair<const char*, const char*> cases[] = {
      {"w1,w2", "100,200"}, {"w1", "100"},         {"", ""},
      {"w1,", "100,"},      {",w1", ",100"},       {" w1", " w1"},
      {"W1", "W1"},         {"a,w2,b", "a,200,b"}, {"empty", "empty"},
  };
  for (const auto& [value, expanded] : cases)
    EXPECT_EQ(includes.ExpandConstant(value), expanded) << value;
}

} // namespace
