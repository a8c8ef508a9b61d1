// The command Addons.ExecuteAddon hands to "RunAddon", and what the
// built-in parser makes of it: the add-on's arguments, whole.

#include "jsonrpc/methods/AddonsMethods.h"
#include "core/JsonParser.h"
#include "core/Util.h"
#include "core/Variant.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Each case is checked both ways: the parameters must give exactly the command text, and splitting
// that text must give the arguments back. A change to the quoting or to the splitter that the
// other side does not follow fails here.
TEST(AddonsMethodsTest, ParamsBecomeTheArgumentsTheParserGivesBack)
{
  const struct
  {
    const char* params;
    const char* command;
    // What follows the add-on id, with the quotes and backslashes of the command removed again.
    std::vector<std::string> arguments;
  } cases[] = {
      {R"({"b":"2","a":"1"})", "RunAddon(script.x, a=1,b=2)", {"a=1", "b=2"}},
      {R"(["x","y\"z"])", R"(RunAddon(script.x, "x","y\"z"))", {"x", "y\"z"}},
      {R"("one, two")", R"(RunAddon(script.x, "one, two"))", {"one, two"}},
      {R"("")", "RunAddon(script.x)", {}},
      {"[]", "RunAddon(script.x)", {}},
      {"{}", "RunAddon(script.x)", {}},
      {"null", "RunAddon(script.x)", {}},
      // A value that would end the command or add one stays one argument.
      {R"({"a":"1),Quit("})", R"(RunAddon(script.x, a="1),Quit("))", {"a=1),Quit("}},
      {R"({"a":"x,y","b":"q\"\\"})",
       R"(RunAddon(script.x, a="x,y",b="q\"\\"))",
       {"a=x,y", "b=q\"\\"}},
      {R"({"k,(":"v"})", R"(RunAddon(script.x, "k,(=v"))", {"k,(=v"}},
      {R"({"a":" padded "})", R"(RunAddon(script.x, a=" padded "))", {"a= padded "}},
  };
  // Object members come out in key order, not in the order sent: b then a still gives "a=1,b=2".
  for (const auto& c : cases)
  {
    const std::string text = c.params;
    const CVariant params = CJsonParser::Parse(text.data(), text.size());
    const std::string command = JSONRPC::AddonsMethods::RunAddonCommand("script.x", params);
    EXPECT_EQ(c.command, command) << c.params;
    std::string name;
    std::vector<std::string> parsed;
    CUtil::SplitExecFunction(command, name, parsed);
    EXPECT_EQ("RunAddon", name);
    // Stops the test on an empty list, where front() and begin() + 1 would be undefined.
    ASSERT_FALSE(parsed.empty()) << c.params;
    EXPECT_EQ("script.x", parsed.front());
    // The first parameter is the add-on id checked above, so the comparison starts one after it.
    EXPECT_EQ(c.arguments, std::vector<std::string>(parsed.begin() + 1, parsed.end())) << c.params;
  }
}

} // namespace
