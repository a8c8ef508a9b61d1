/*
 * Runs CEnvironment against the real environment of the test process and compares its answers with
 * the plain C calls and with what a child process sees. The tests that change the environment
 * share one variable, kName, which the fixture removes after each of them, so none inherits a
 * value from another. The UTF-8 conversion test touches no variable and needs no fixture.
 */
#include "core/Environment.h"
#include "testsupport/ToolRunner.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace
{
const char* const kName = "PEMTAR_ENVIRONMENT_TEST";

// Reads past CEnvironment, whose getenv gives "" for both an unset and an empty variable; nullopt
// keeps the two apart here.
std::optional<std::string> Raw(const char* name)
{
  const char* value = ::getenv(name);
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

void SetRaw(const std::optional<std::string>& value)
{
  if (value)
    ::setenv(kName, value->c_str(), 1);
  else
    ::unsetenv(kName);
}

// What a child started now finds in its environment for kName; nullopt when
// the variable is not set there.
std::optional<std::string> SeenByChild()
{
  std::string output;
  // A negative code means that the tool gave no usable answer. It is returned as a text, so that
  // it cannot pass for an unset variable.
  const int exitCode = testsupport::RunToolForOutput({"printenv", kName}, output);
  if (exitCode < 0)
    return "printenv failed";
  // printenv exits 1 for an unset variable.
  if (exitCode != 0)
    return std::nullopt;
  // Removes just the newline printenv adds, so line ends within the value would stay.
  if (!output.empty() && output.back() == '\n')
    output.pop_back();
  return output;
}

class EnvironmentTest : public ::testing::Test
{
protected:
  void TearDown() override { ::unsetenv(kName); }
};
} // namespace

TEST_F(EnvironmentTest, ModesSetKeepOrRemove)
{
  using E = CEnvironment;
  struct Case
  {
    std::optional<std::string> before;
    const char* value;
    int mode;
    int result;
    std::optional<std::string> after;
  };
  // An empty value is refused by AddOrReplace and AddIfMissing, removes the variable under Auto,
  // and is ignored by Remove. AddIfMissing treats a variable that is set but empty as missing, so
  // "" becomes "new".
  const Case cases[] = {
      {std::nullopt, "v", E::AddOrReplace, 0, "v"},
      {"old", "new", E::AddOrReplace, 0, "new"},
      {"old", "", E::AddOrReplace, -1, "old"},
      {"old", "ignored", E::Remove, 0, std::nullopt},
      {std::nullopt, "", E::Remove, 0, std::nullopt},
      {std::nullopt, "v", E::AddIfMissing, 0, "v"},
      {"old", "new", E::AddIfMissing, 0, "old"},
      {"", "new", E::AddIfMissing, 0, "new"},
      {"old", "", E::AddIfMissing, -1, "old"},
      {"old", "new", E::Auto, 0, "new"},
      {"old", "", E::Auto, 0, std::nullopt},
      {std::nullopt, "\xC3\xA9t\xC3\xA9", E::Auto, 0, "\xC3\xA9t\xC3\xA9"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.before.value_or("(unset)")) + " <- '" + c.value + "' mode " +
                 std::to_string(c.mode));
    SetRaw(c.before);
    EXPECT_EQ(c.result, CEnvironment::SetVariable(kName, c.value, c.mode));
    EXPECT_EQ(c.after, Raw(kName));
    EXPECT_EQ(c.after.value_or(""), CEnvironment::getenv(kName));
  }
}

TEST_F(EnvironmentTest, RefusedRequestsChangeNothing)
{
  ::setenv(kName, "kept", 1);
  // A C call would stop at the NUL and see plain kName, so a missing check would change or read
  // the real variable.
  const std::string withNul = std::string(kName) + '\0' + "X";
  struct Case
  {
    std::string name;
    std::string value;
  };
  // The explicit length of 3 keeps the NUL and the b in the last value; from the bare literal the
  // string would end after a.
  const Case cases[] = {
      {"", "v"},
      {std::string(kName) + "=X", "v"},
      {withNul, "v"},
      {"\xFF", "v"},
      {kName, "bad\xC3"},
      {kName, "\xED\xA0\x80"}, // an encoded surrogate
      {kName, std::string("a\0b", 3)},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(-1, CEnvironment::SetVariable(c.name, c.value, CEnvironment::Auto));
    EXPECT_EQ("kept", Raw(kName).value_or("(unset)"));
  }
  EXPECT_EQ(-1, CEnvironment::unsetenv(""));
  EXPECT_EQ(-1, CEnvironment::unsetenv(std::string(kName) + "=X"));
  EXPECT_EQ("kept", Raw(kName).value_or("(unset)"));

  // Names that are not plain names never read another variable.
  EXPECT_EQ("", CEnvironment::getenv(""));
  EXPECT_EQ("", CEnvironment::getenv(withNul));
  ::setenv(kName, "a=b", 1);
  // The environment entry is now the name followed by "=a=b". A lookup that merely compared
  // prefixes would take "=a" as part of the name and return "b".
  EXPECT_EQ("", CEnvironment::getenv(std::string(kName) + "=a"));
}

TEST_F(EnvironmentTest, GetenvGivesEmptyForUnsetOrNonUtf8Values)
{
  EXPECT_EQ("", CEnvironment::getenv(kName));
  ::setenv(kName, "caf\xE9", 1); // Latin-1, not UTF-8
  EXPECT_EQ("", CEnvironment::getenv(kName));
  ::setenv(kName, "", 1);
  EXPECT_EQ("", CEnvironment::getenv(kName));
}

TEST_F(EnvironmentTest, PutenvParsesNameValueStrings)
{
  const std::string name = kName;
  struct Case
  {
    std::string envString;
    int result;
    std::optional<std::string> after; // starting from "old"
  };
  // The first equals sign ends the name, so later ones belong to the value. A name with nothing
  // after the sign, or with no sign, removes the variable; an empty string succeeds without
  // effect.
  const Case cases[] = {
      {name + "=new", 0, "new"},
      {name + "=a=b", 0, "a=b"},
      {name + "=", 0, std::nullopt},
      {name, 0, std::nullopt},
      {"", 0, "old"},
      {"=" + name, -1, "old"},
      {name + "=bad\xC3", -1, "old"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.envString);
    ::setenv(kName, "old", 1);
    EXPECT_EQ(c.result, CEnvironment::putenv(c.envString));
    EXPECT_EQ(c.after, Raw(kName));
  }
}

TEST_F(EnvironmentTest, ChildProcessesSeeChanges)
{
  ASSERT_EQ(0, CEnvironment::SetVariable(kName, "for the child \xC3\xA9", CEnvironment::Auto));
  EXPECT_EQ("for the child \xC3\xA9", SeenByChild().value_or("(unset)"));
  ASSERT_EQ(0, CEnvironment::SetVariable(kName, "", CEnvironment::Auto));
  // Unset, not empty: the child must not find the variable at all.
  EXPECT_EQ(std::nullopt, SeenByChild());
}

TEST(EnvironmentConversion, StrictUtf8AndBack)
{
  struct Case
  {
    std::string utf8;
    bool ok;
    std::wstring wide;
  };
  const Case cases[] = {
      {"", true, L""},
      {"plain", true, L"plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", true, L"\u00E9\u20AC\U0001F3B5"},
      {std::string("a\0b", 3), true, std::wstring(L"a\0b", 3)},
      {"\xC0\xAF", false, L""}, // overlong
      {"\xE0\x80\xAF", false, L""}, // overlong
      {"\xED\xA0\x80", false, L""}, // surrogate
      {"\xF4\x90\x80\x80", false, L""}, // above U+10FFFF
      {"ab\xE2\x82", false, L""}, // truncated
      {"\x80", false, L""}, // stray continuation
  };
  for (const Case& c : cases)
  {
    // Starts as the opposite of what is expected, so the check fails if the call never writes the
    // flag.
    bool ok = !c.ok;
    // One bad sequence empties the whole result: "ab" before a truncated character is not kept.
    EXPECT_EQ(c.wide, CEnvironment::Utf8ToWide(c.utf8, &ok));
    EXPECT_EQ(c.ok, ok);
    if (c.ok)
    {
      EXPECT_EQ(c.utf8, CEnvironment::WideToUtf8(c.wide));
    }
  }

  // A lone surrogate and a value above U+10FFFF have no UTF-8 form. The valid "a" in front of the
  // second is dropped too.
  EXPECT_EQ("", CEnvironment::WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))));
  EXPECT_EQ("", CEnvironment::WideToUtf8(L"a" + std::wstring(1, static_cast<wchar_t>(0x110000))));
}
