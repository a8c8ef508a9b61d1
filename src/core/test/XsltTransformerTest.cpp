#include "core/Log.h"
#include "core/XsltTransformer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace
{

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const fs::path& path, const std::string& content)
{
  std::ofstream(path, std::ios::binary) << content;
}

// What xsltproc prints for the stylesheet and input files; its errors go to /dev/null.
std::string RunXsltproc(const fs::path& stylesheet, const fs::path& input)
{
  int out[2];
  if (pipe(out) != 0)
    return "<pipe failed>";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "xsltproc";
  std::string styleArg = stylesheet.string();
  std::string inputArg = input.string();
  char* argv[] = {program.data(), styleArg.data(), inputArg.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "xsltproc", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string result;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(out[0], buffer, sizeof(buffer))) > 0)
    result.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  if (spawned != 0)
    return "<xsltproc not started>";
  int status = 0;
  waitpid(pid, &status, 0);
  return result;
}

class XsltTransformerTest : public testing::Test
{
protected:
  void SetUp() override
  {
    std::string pattern = (fs::temp_directory_path() / "xslt-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    m_dir = pattern;
    CLog::Close();
    CLog::Init(m_dir.string() + "/");
    WriteFile(m_dir / "secret.txt", "TOPSECRET");
    WriteFile(m_dir / "secret.xml", "<s>TOPSECRET</s>");
    WriteFile(m_dir / "secret.dtd", "<!ENTITY x \"TOPSECRET\">");
  }
  void TearDown() override
  {
    CLog::Close();
    fs::remove_all(m_dir);
  }

  std::string Url(const char* name) const { return "file://" + (m_dir / name).string(); }
  std::string LogText() const { return ReadFile(m_dir / "pemtar.log"); }
  bool LogHas(const std::string& text) const { return LogText().find(text) != std::string::npos; }
  // xsltproc's output on the same texts, which it reads with entities
  // substituted and files allowed.
  std::string Reference(const std::string& stylesheet, const std::string& input) const
  {
    WriteFile(m_dir / "style.xsl", stylesheet);
    WriteFile(m_dir / "input.xml", input);
    return RunXsltproc(m_dir / "style.xsl", m_dir / "input.xml");
  }

  fs::path m_dir;
};

const char* const ValueOfRoot =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\"/>"
    "<xsl:template match=\"/\">[<xsl:value-of select=\"/r\"/>]</xsl:template>"
    "</xsl:stylesheet>";

} // namespace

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
    std::string result = "kept:";
    ASSERT_TRUE(transformer.Transform(result));
    EXPECT_EQ("kept:" + Reference(stylesheet, input), result);
  }
}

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
  EXPECT_FALSE(transformer.SetStylesheet(
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:template match=\"/\"><xsl:value-of select=\"((\"/></xsl:template></xsl:stylesheet>"));
  EXPECT_TRUE(LogHas("XSLT: ")); // libxslt's own account of the error
  ASSERT_TRUE(transformer.SetInput("<r>x</r>"));
  EXPECT_FALSE(transformer.Transform(result));
  EXPECT_TRUE(LogHas("XSLT: xslt transformation failed"));
  EXPECT_EQ("", result);
}

// Each input would read the secret file into the document if entities were
// substituted or DTDs loaded, as xsltproc shows.
TEST_F(XsltTransformerTest, ExternalEntitiesDoNotReadLocalFiles)
{
  const std::vector<std::string> inputs = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + Url("secret.txt") + "\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + Url("secret.dtd") + "\"> %p;]><r>&x;</r>",
      "<!DOCTYPE r SYSTEM \"" + Url("secret.dtd") + "\"><r>&x;</r>",
  };
  for (const std::string& input : inputs)
  {
    SCOPED_TRACE(input);
    ASSERT_NE(std::string::npos, Reference(ValueOfRoot, input).find("TOPSECRET"));
    CXsltTransformer transformer;
    ASSERT_TRUE(transformer.SetStylesheet(ValueOfRoot));
    std::string result;
    if (transformer.SetInput(input))
      transformer.Transform(result);
    EXPECT_EQ(std::string::npos, result.find("TOPSECRET")) << result;
  }
}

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
    const std::string stylesheet =
        head + "<xsl:template match=\"/\">" + c.templateBody + "</xsl:template></xsl:stylesheet>";
    CXsltTransformer transformer;
    ASSERT_TRUE(transformer.SetInput("<r/>"));
    ASSERT_TRUE(transformer.SetStylesheet(stylesheet));
    std::string result;
    EXPECT_FALSE(transformer.Transform(result));
    EXPECT_EQ(std::string::npos, result.find("TOPSECRET"));
    EXPECT_TRUE(LogHas(c.refused)) << LogText();
    EXPECT_FALSE(fs::exists(m_dir / "written.txt"));
  }

  // Imports are read while compiling.
  WriteFile(m_dir / "imported.xsl",
            head + "<xsl:template match=\"/\">TOPSECRET</xsl:template></xsl:stylesheet>");
  const std::string importing =
      head + "<xsl:import href=\"" + Url("imported.xsl") + "\"/></xsl:stylesheet>";
  ASSERT_NE(std::string::npos, Reference(importing, "<r/>").find("TOPSECRET"));
  CXsltTransformer transformer;
  EXPECT_FALSE(transformer.SetStylesheet(importing));
}
