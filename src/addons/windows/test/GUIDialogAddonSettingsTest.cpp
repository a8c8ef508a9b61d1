// The texts an add-on's settings definition gives the dialog to run: the
// folder and id put into an action's built-in, and condition terms.
#include "addons/windows/GUIDialogAddonSettings.h"
#include "core/Util.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

// Calls the dialog's static text helpers directly, with no dialog created. The text from
// SubstituteAction() goes on through CUtil::SplitExecFunction(), so what counts is the parameters
// that come out, not how the values were quoted in between. The other tests cover actions that
// give an empty text and the splitting done by ParseConditionTerm().
TEST(AddonSettingsActionTest, TheFolderAndIdArriveAsWholeParameters)
{
  struct Case
  {
    const char* action;
    const char* path;
    const char* id;
    const char* function;
    std::vector<std::string> parameters;
  };
  // The values hold characters that also separate parameters: "/addons/a,b)c/" put in bare would
  // split at its comma, yet two parameters must arrive. Its closing slash and the one in
  // "$CWD/run.py" both stay, hence "//run.py". In the third case the id itself contains $CWD and
  // must arrive unexpanded.
  const Case cases[] = {
      {"RunScript($CWD/run.py,$ID)",
       "/addons/a,b)c/",
       "script.x",
       "RunScript",
       {"/addons/a,b)c//run.py", "script.x"}},
      {"RunScript($CWD)", "/addons/say \"hi\"\\/", "id", "RunScript", {"/addons/say \"hi\"\\/"}},
      {"Notify(\"a, b\",$ID)", "/p/", "x$CWD)", "Notify", {"a, b", "x$CWD)"}},
      {"SetProperty(dir=$CWD,1)", "/p(q/", "id", "SetProperty", {"dir=/p(q/", "1"}},
  };
  for (const Case& c : cases)
  {
    const std::string text = CGUIDialogAddonSettings::SubstituteAction(c.action, c.path, c.id);
    std::string function;
    std::vector<std::string> parameters;
    CUtil::SplitExecFunction(text, function, parameters);
    EXPECT_EQ(c.function, function) << c.action << " -> " << text;
    EXPECT_EQ(c.parameters, parameters) << c.action << " -> " << text;
  }
}

TEST(AddonSettingsActionTest, AValueThatWouldBeTheCommandIsRefused)
{
  // An action without a value to put in stays as written.
  const std::pair<const char*, const char*> cases[] = {
      {"$CWD/run", ""}, {"Run$ID(1)", ""}, {"RunScript", "RunScript"}};
  for (const auto& [action, expected] : cases)
    EXPECT_EQ(expected, CGUIDialogAddonSettings::SubstituteAction(action, "/p/", "id")) << action;
}

TEST(AddonSettingsConditionTest, TermsSplitIntoOperatorOffsetAndOperand)
{
  struct Case
  {
    const char* term;
    bool parsed;
    const char* op;
    const char* offset;
    const char* operand;
  };
  // Outer blanks are dropped and letters lowered, so " EQ(-1,True) " gives eq, -1 and true. Only
  // the first comma after the bracket divides: "gt(3,a,b)" keeps "a,b" as operand. An empty
  // operand is accepted, a missing bracket is not.
  const Case cases[] = {
      {" EQ(-1,True) ", true, "eq", "-1", "true"}, {"!eq(-2,)", true, "!eq", "-2", ""},
      {"gt(3,a,b)", true, "gt", "3", "a,b"},       {"eq(-1,true", false, "", "", ""},
      {"eq-1,true)", false, "", "", ""},           {"System.HasAddon(x)", false, "", "", ""},
  };
  for (const Case& c : cases)
  {
    std::string op, offset, operand;
    EXPECT_EQ(c.parsed, CGUIDialogAddonSettings::ParseConditionTerm(c.term, op, offset, operand))
        << c.term;
    // For a refused term only the result is checked; the output strings are left open.
    if (!c.parsed)
      continue;
    EXPECT_EQ(c.op, op) << c.term;
    EXPECT_EQ(c.offset, offset) << c.term;
    EXPECT_EQ(c.operand, operand) << c.term;
  }
}

} // namespace
