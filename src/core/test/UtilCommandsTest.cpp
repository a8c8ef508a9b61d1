#include "core/Log.h"
#include "core/Util.h"
#include "testsupport/LogCapture.h"

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using Params = std::vector<std::string>;

Params Split(const std::string& text)
{
  Params params = {"stale"};
  CUtil::SplitParams(text, params);
  return params;
}

using CapturedLog = testsupport::CLogCapture;

const char* const kWarning = "end of string while searching for ) or \"";
} // namespace

TEST(SplitParams, SplitsTrimsAndUnquotes)
{
  struct Case
  {
    const char* text;
    Params params;
  };
  const Case cases[] = {
      {"a, b ,c", {"a", "b", "c"}},
      {"", {}},
      {"   ", {}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {"a,,b", {"a", "", "b"}},
      {"  a b  ", {"a b"}},
      {R"("a, b",c)", {"a, b", "c"}},
      {R"(" a ",b)", {" a ", "b"}},
      {R"("")", {}}, // unquoted to nothing, and nothing came before it
      {R"("",a)", {"", "a"}},
      {"f(a,b), c", {"f(a,b)", "c"}},
      {"f(g(a,b),c),d", {"f(g(a,b),c)", "d"}},
      {"a),b", {"a)", "b"}}, // a ")" at depth 0 is text
      {R"(name="a value")", {"name=a value"}},
      {R"(name="a, b",x)", {"name=a, b", "x"}},
      {R"(="a")", {R"(="a")"}}, // no name before the equals sign
      {R"(n="")", {"n="}},
      {R"(a"b")", {R"(a"b")"}}, // quotes not after "="
      {R"(c:\path)", {R"(c:\path)"}},
      {R"(a\\b)", {R"(a\b)"}},
      {R"(a\"b,c)", {R"(a"b)", "c"}},
      {R"("say \"hi\", then",x)", {R"(say "hi", then)", "x"}},
      {R"(a\\"b,c")", {R"(a\"b,c")"}}, // the escaped backslash does not escape the quote
      {R"(\\\\)", {R"(\\)"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.params, Split(c.text)) << c.text;
}

TEST(SplitParams, WarnsAboutUnclosedQuotesOrBrackets)
{
  struct Case
  {
    const char* text;
    Params params;
    bool warns;
  };
  const Case cases[] = {
      {R"("a,b)", {R"("a,b)"}, true},
      {"f(a,b", {"f(a,b"}, true},
      {"x,f(a", {"x", "f(a"}, true},
      {"f(a),b", {"f(a)", "b"}, false},
  };
  for (const Case& c : cases)
  {
    CapturedLog log;
    EXPECT_EQ(c.params, Split(c.text)) << c.text;
    const std::string text = log.Text();
    EXPECT_EQ(c.warns, text.find(kWarning) != std::string::npos) << text;
    if (c.warns)
    {
      EXPECT_NE(std::string::npos, text.find(std::string("CUtil::SplitParams(") + c.text + ")"));
    }
  }
}

TEST(SplitExecFunction, SplitsNameAndParameters)
{
  struct Case
  {
    const char* text;
    const char* function;
    Params params;
  };
  const Case cases[] = {
      {"Vrin.ActivateWindow(Home)", "ActivateWindow", {"Home"}},
      {"VRIN.Notification(a, \"b, c\", 5000)", "Notification", {"a", "b, c", "5000"}},
      {"  PlayerControl ( Play ) ", "PlayerControl", {"Play"}},
      {"Reboot", "Reboot", {}},
      {"Reboot()", "Reboot", {}},
      {"Skin.SetString(a,f(x)),y)", "Skin.SetString", {"a", "f(x))", "y"}},
      {"vrinAction(x)", "vrinAction", {"x"}},
      {"odd)(", "odd)(", {}}, // the ")" closes nothing
      {"Open(", "Open(", {}},
  };
  for (const Case& c : cases)
  {
    std::string function = "stale";
    Params params = {"stale"};
    CUtil::SplitExecFunction(c.text, function, params);
    EXPECT_EQ(c.function, function) << c.text;
    EXPECT_EQ(c.params, params) << c.text;
  }
}
