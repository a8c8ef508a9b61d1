/*
 * Checks how version texts are split, ordered and cut out of package file names. Order() reduces
 * the comparison operators to one sign, which is compared first with a fixed table and then with
 * what dpkg says about random pairs. The random texts stay within the forms that both sides read
 * alike, so a difference points to the ordering itself. The comparison with dpkg is skipped where
 * the tool is not installed.
 */
#include "addons/AddonVersion.h"

#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

using ADDON::AddonVersion;

namespace
{

// -1, 0 or +1 by the version order.
int Order(const std::string& a, const std::string& b)
{
  const AddonVersion va(a);
  const AddonVersion vb(b);
  if (va < vb)
    return -1;
  return va == vb ? 0 : 1;
}

TEST(AddonVersionTest, ParsesEpochUpstreamAndRevision)
{
  // The first colon ends the epoch and the first dash after it starts the revision:
  // "2:1.4.0-beta-3" gives 2, "1.4.0" and "beta-3". The epoch is read as a leading number, so "
  // 3x" is 3 and "abc" is 0. A zero epoch and an empty revision are left out when the version is
  // printed, and empty text becomes "0.0.0".
  struct Case
  {
    const char* text;
    int epoch;
    const char* upstream;
    const char* revision;
    const char* asString;
  } cases[] = {
      {"", 0, "0.0.0", "", "0.0.0"},
      {"1.0", 0, "1.0", "", "1.0"},
      {"2:1.4.0-beta-3", 2, "1.4.0", "beta-3", "2:1.4.0-beta-3"},
      {"abc:1.0", 0, "1.0", "", "1.0"},
      {"0:1.0", 0, "1.0", "", "1.0"},
      {" 3x:1.0", 3, "1.0", "", "3:1.0"},
      {"1.0-", 0, "1.0", "", "1.0"},
      {"1:2:3", 1, "2:3", "", "1:2:3"},
  };
  for (const Case& c : cases)
  {
    const AddonVersion version(c.text);
    EXPECT_EQ(c.epoch, version.Epoch()) << c.text;
    EXPECT_EQ(c.upstream, version.Upstream()) << c.text;
    EXPECT_EQ(c.revision, version.Revision()) << c.text;
    EXPECT_EQ(c.asString, version.asString()) << c.text;
  }
}

TEST(AddonVersionTest, OrdersVersions)
{
  // Digit runs compare as numbers, so 2 is below 10 and "01" equals "1". Runs too large for a
  // 32-bit int are capped at 2147483647, which makes 4294967296 and 9999999999 equal to it. A
  // tilde sorts before even the end of the text, so "1.0~" is below "1.0".
  struct Case
  {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"", "0.0.0", 0},
      {"1.0-2", "1.0-10", -1},
      {"1.0", "1.0-1", -1},
      {"1.0", "1.0-a", -1},
      {"1.0~beta", "1.0", -1},
      {"1.0~beta", "1.0~beta1", -1},
      {"1.0~rc1", "1.0", -1},
      {"1.10", "1.9", 1},
      {"1.01", "1.1", 0},
      {"1.0a", "1.0", 1},
      {"1:0.1", "9.9", 1},
      {"1.4294967296", "1.2147483647", 0},
      {"1.9999999999", "1.2147483647", 0},
      {"1.0.0", "1.0", 1},
      {"1.0a", "1.0b", -1},
      {"1.0", "1.0.0~", -1},
      {"1.0", "1.0~", 1},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.order, Order(c.a, c.b)) << c.a << " vs " << c.b;
    // The swapped pair has to give the opposite sign, which catches an ordering that is right in
    // one direction only.
    EXPECT_EQ(-c.order, Order(c.b, c.a)) << c.b << " vs " << c.a;
    // operator> is neither less nor equal, so false for equal versions.
    EXPECT_EQ(c.order > 0, AddonVersion(c.a) > AddonVersion(c.b)) << c.a << " vs " << c.b;
  }
}

// dpkg's exit code for "a op b": 0 true, 1 false.
int Dpkg(const std::string& a, const char* op, const std::string& b)
{
  // Passed straight to the program with no shell between, so a tilde arrives as written. The
  // pointers in argv lead into these strings, so args must not change before the spawn.
  std::vector<std::string> args = {"dpkg", "--compare-versions", a, op, b};
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  // The argument list has to end with a null pointer.
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "dpkg", nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  // A child ended by a signal has no exit code, so it gives -1 like a failed spawn.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

int DpkgOrder(const std::string& a, const std::string& b)
{
  // Asks dpkg once or twice: what is neither less nor equal counts as greater.
  if (Dpkg(a, "lt", b) == 0)
    return -1;
  return Dpkg(a, "eq", b) == 0 ? 0 : 1;
}

// Digit runs joined by '.' or '~'. dpkg reads a revision of zeros as no
// revision, so a revision starts with a non-zero digit.
std::string RandomVersion(std::mt19937& random)
{
  // A run has one to nine digits, so it is at most 999999999 and stays below the cap on large
  // numbers, which dpkg need not share.
  auto digits = [&](bool nonZeroFirst) {
    std::string run;
    const int length = 1 + static_cast<int>(random() % 9);
    for (int i = 0; i < length; ++i)
    {
      const bool first = i == 0 && nonZeroFirst;
      // The first digit of a non-zero run is '1' plus 0 to 8, any other is '0' plus 0 to 9.
      run += static_cast<char>((first ? '1' : '0') + random() % (first ? 9 : 10));
    }
    return run;
  };
  auto part = [&](bool nonZeroFirst) {
    std::string text = digits(nonZeroFirst);
    const int runs = static_cast<int>(random() % 4);
    for (int i = 0; i < runs; ++i)
      text += (random() % 4 == 0 ? "~" : ".") + digits(false);
    return text;
  };
  std::string version;
  if (random() % 4 == 0)
    version = digits(false) + ":";
  version += part(false);
  // At most one dash goes into a text, so it does not matter that dpkg splits at the last dash and
  // AddonVersion at the first.
  if (random() % 3 == 0)
    version += "-" + part(true);
  return version;
}

TEST(AddonVersionTest, OrdersAsDpkgDoes)
{
  if (!testsupport::HaveTool("dpkg"))
    GTEST_SKIP() << "dpkg is not installed";
  // The fixed seed gives the same pairs on each run of a build, so a failure can be repeated.
  std::mt19937 random(145);
  std::vector<std::string> pool;
  for (int i = 0; i < 2000; ++i)
  {
    // Close pairs too: the same text with one run changed or extended.
    std::string a = RandomVersion(random);
    // About a third of the pairs extend a by ".0", ".1" or ".2", a third are unrelated, and a
    // third start out identical.
    std::string b = random() % 3 == 0   ? a + "." + std::to_string(random() % 3)
                    : random() % 2 == 0 ? RandomVersion(random)
                                        : a;
    // An identical pair with a tilde has its first one turned into a dot, as "1~2" against "1.2".
    // Without a tilde it stays identical and tests equality.
    if (b == a && a.find('~') != std::string::npos)
      b.replace(a.find('~'), 1, ".");
    ASSERT_EQ(DpkgOrder(a, b), Order(a, b)) << a << " vs " << b;
  }
}

TEST(AddonVersionTest, SplitsPackageFileNames)
{
  // The last dash splits, so an id may contain dashes, and a ".zip" ending is dropped. The version
  // part is not checked: it may be "abc" or empty.
  struct Case
  {
    const char* fileName;
    bool split;
    const char* id;
    const char* version;
  } cases[] = {
      {"plugin.video.foo-1.2.3.zip", true, "plugin.video.foo", "1.2.3"},
      {"plugin-video-foo-2.0.zip", true, "plugin-video-foo", "2.0"},
      {"nodash.zip", false, "old", "old"},
      {"foo-1", true, "foo", "1"},
      {"foo-", true, "foo", ""},
      {"foo-abc", true, "foo", "abc"},
      {"foo-.zip", true, "foo", ""},
      {"-1.0.zip", true, "", "1.0"},
  };
  for (const Case& c : cases)
  {
    // Preset so that the row without a dash can show that a failed split leaves both outputs
    // untouched.
    std::string id = "old";
    std::string version = "old";
    EXPECT_EQ(c.split, AddonVersion::SplitFileName(id, version, c.fileName)) << c.fileName;
    EXPECT_EQ(c.id, id) << c.fileName;
    EXPECT_EQ(c.version, version) << c.fileName;
  }
}

} // namespace
