#include "paths/UrlOptions.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::string Value(const CUrlOptions& options, const std::string& key)
{
  CVariant value;
  EXPECT_TRUE(options.GetOption(key, value)) << key;
  return value.asString("<not a string>");
}

TEST(UrlOptionsTest, ParsesTextAndWritesItBackInKeyOrder)
{
  struct Case
  {
    const char* text;
    const char* lead;
    const char* written;
  };
  const Case cases[] = {
      {"?b=2&a=1&c", "?", "?a=1&b=2&c"},
      {"a=1&a=2", "", "?a=2"},
      {"=v&&x", "", "?x"},
      {"k%20y=a+b", "", "?k%20y=a%20b"},
      {"|User-Agent=x%2fy", "|", "|User-Agent=x%2fy"},
      {";x=1&", ";", ";x=1"},
      {"", "", ""},
      {"?", "?", ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    const CUrlOptions options(c.text);
    EXPECT_EQ(c.lead, options.GetLeadingSeparator());
    EXPECT_EQ(c.written, options.GetOptionsString(true));
  }

  const CUrlOptions parsed("?b=2&a=1&c&k%20y=a+b");
  EXPECT_EQ("1", Value(parsed, "a"));
  EXPECT_EQ("2", Value(parsed, "b"));
  EXPECT_EQ("", Value(parsed, "c"));
  EXPECT_EQ("a b", Value(parsed, "k y"));
  EXPECT_EQ("a=1&b=2&c&k%20y=a%20b", parsed.GetOptionsString());
}

TEST(UrlOptionsTest, TypedValues)
{
  CUrlOptions options;
  options.AddOption("flag", false);
  options.AddOption("count", 42);
  options.AddOption("ratio", 0.5f);
  options.AddOption("scale", 2.25);
  options.AddOption("name", std::string("a&b"));
  options.AddOption("none", static_cast<const char*>(nullptr));
  options.AddOption("empty", "");
  options.AddOption("", 1);

  const CUrlOptions::UrlOptions& map = options.GetOptions();
  ASSERT_EQ(6u, map.size());
  EXPECT_EQ(CVariant::VariantTypeBoolean, map.at("flag").type());
  EXPECT_EQ(CVariant::VariantTypeInteger, map.at("count").type());
  EXPECT_EQ(CVariant::VariantTypeDouble, map.at("ratio").type());
  EXPECT_DOUBLE_EQ(0.5, map.at("ratio").asDouble());
  EXPECT_EQ(CVariant::VariantTypeDouble, map.at("scale").type());
  EXPECT_EQ(CVariant::VariantTypeString, map.at("name").type());
  EXPECT_FALSE(options.HasOption("none"));

  const std::string written = options.GetOptionsString();
  EXPECT_NE(std::string::npos, written.find("count=42"));
  EXPECT_NE(std::string::npos, written.find("flag=false"));
  EXPECT_NE(std::string::npos, written.find("name=a%26b"));
  EXPECT_EQ(0u, written.find("count=42&empty&flag=false&name=a%26b&ratio="));
}

TEST(UrlOptionsTest, EmptyKeysAreIgnoredEverywhere)
{
  CUrlOptions options("?a=1");
  CVariant value("untouched");
  EXPECT_FALSE(options.HasOption(""));
  EXPECT_FALSE(options.GetOption("", value));
  EXPECT_FALSE(options.GetOption("missing", value));
  EXPECT_EQ("untouched", value.asString());
  options.RemoveOption("");
  options.RemoveOption("missing");
  EXPECT_EQ("?a=1", options.GetOptionsString(true));
  options.RemoveOption("a");
  EXPECT_EQ("", options.GetOptionsString(true));
  EXPECT_EQ("?", options.GetLeadingSeparator());
  options.Clear();
  EXPECT_EQ("", options.GetLeadingSeparator());
}

TEST(UrlOptionsTest, MergingKeepsPresentValuesAndOwnSeparator)
{
  CUrlOptions target("#a=2");
  const CUrlOptions other("?a=1&b=3");
  target.AddOptions(other);
  EXPECT_EQ("#a=2&b=3", target.GetOptionsString(true));
}

TEST(UrlOptionsTest, LeadingSeparatorSwitchIsLogged)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());

  CUrlOptions options("?x=1");
  options.AddOptions("?y=2");
  EXPECT_EQ("?", options.GetLeadingSeparator());
  options.AddOptions("#z=3");
  EXPECT_EQ("#", options.GetLeadingSeparator());
  EXPECT_EQ("#x=1&y=2&z=3", options.GetOptionsString(true));

  const std::string text = log.Text();
  EXPECT_NE(std::string::npos,
            text.find("CUrlOptions::AddOptions: original leading str ? overrided by #"));
  EXPECT_EQ(text.find("overrided"), text.rfind("overrided"));
}

// Records what reaches the string slot.
class CRecordingOptions : public CUrlOptions
{
public:
  using CUrlOptions::AddOption;
  void AddOption(const std::string& key, const std::string& value) override
  {
    m_seen.push_back(key + "=" + value);
    CUrlOptions::AddOption(key, value);
  }
  std::vector<std::string> m_seen;
};

TEST(UrlOptionsTest, TextAndCStringsGoThroughTheStringSlot)
{
  CRecordingOptions options;
  options.AddOption("c", "x");
  options.AddOptions("?a=1&b");
  EXPECT_EQ((std::vector<std::string>{"c=x", "a=1", "b="}), options.m_seen);
}

} // namespace
