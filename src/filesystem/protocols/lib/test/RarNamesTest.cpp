/*
 * Checks the name helpers of the RAR library: decoding of packed Unicode names, wildcard and
 * mode-based matching, cleaning of archived paths, and text and path conversions. Most tests walk
 * a local table of inputs and expected results, and each failure prints its label or input so the
 * row can be found. Where a helper has both a narrow and a wide form, several tests send the same
 * row through both, so the two must agree. The tests share no state and can run in any order.
 */
#include "filesystem/protocols/lib/RarNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

using namespace RarPort;

TEST(RarNamesTest, DecodesUnicodeNames)
{
  struct Case
  {
    const char* label;
    std::string name8;
    std::vector<uint8_t> encoded;
    std::wstring expected;
  };
  // The first encoded byte is the high page, the next holds four flag pairs read from the top bits
  // down. In the first row 0x18 is 00 01 10 00: 'x' as it stands, 0x42 in page 0x30 giving U+3042,
  // then 0x34 0x12 low byte first giving U+1234. In "correction" 0x81 means 1 + 2 = 3 units with
  // 0x10 added: 'a' 0x61 becomes 0x71, 'b' becomes 0x72, and the place past the name's end counts
  // as 0 and gives 0x10.
  const Case cases[] = {
      // Flag pair 0: one byte; 1: a byte in the high page; 2: two bytes.
      {"modes 0 1 2", "abc", {0x30, 0x18, 'x', 0x42, 0x34, 0x12}, L"x\u3042\u1234"},
      // Pair 3 with a correction: units from the 8-bit name at the same place,
      // corrected, in the high page; one more than the name holds.
      {"correction", "ab", {0x30, 0xC0, 0x81, 0x10}, L"\u3071\u3072\u3010"},
      // Pair 3 without: copied from the 8-bit name.
      {"copy", "hello", {0x00, 0xC0, 0x03}, L"hello"},
      {"surrogate pair", "", {0x00, 0xA0, 0x3D, 0xD8, 0x00, 0xDE}, L"\U0001F600"},
      {"lone surrogate", "", {0x00, 0x80, 0x00, 0xD8}, L"\uFFFD"},
      {"one byte", "abc", {0x30}, L""},
      // A pair-2 unit cut off at the end of the field.
      {"truncated", "", {0x00, 0x20, 'a', 0x01}, L"a"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecodeUnicodeName(c.name8, c.encoded.data(), c.encoded.size()), c.expected)
        << c.label;

  // Flag bytes of four one-byte units each: 3,200 units, cut at 1,023.
  std::vector<uint8_t> longName = {0x00};
  for (int i = 0; i < 800; ++i)
    longName.insert(longName.end(), {0x00, 'z', 'z', 'z', 'z'});
  // A result of exactly 1,023 units shows that the cap cuts the name rather than rejecting it.
  EXPECT_EQ(DecodeUnicodeName("", longName.data(), longName.size()).size(), 1023u);
}

TEST(RarNamesTest, MatchesWildcards)
{
  struct Case
  {
    const char* pattern;
    const char* name;
    bool match;
  };
  // The dot rows hold the special rules: "*.*" also takes a name without a dot, "*." takes only
  // names with no extension, and a final dot in the pattern may be missing from the name. Letter
  // case is ignored, and '?' needs exactly one character, so "a?c" refuses "ac".
  const Case cases[] = {
      {"*.*", "readme", true},
      {"*.", "readme", true},
      {"*.", "readme.", true},
      {"*.", "readme.txt", false},
      {"*.txt", "a.b.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.TXT", "notes.txt", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*", "", true},
      {"abc.", "abc", true},
      {"*b*", "abc", true},
      {"*.t?t", "x.y.txt", true},
      {"movie.avi", "MOVIE.AVI", true},
      {"movie.avi", "movie.av", false},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    EXPECT_EQ(MatchWildcard(Utf8ToWide(c.pattern), Utf8ToWide(c.name)), c.match)
        << "wide " << c.pattern << " " << c.name;
  }

  // Many stars against a long name that nearly matches give up in time.
  const auto start = std::chrono::steady_clock::now();
  // The name has no 'b', so every way of placing the stars fails. A matcher that tried them all
  // would take far too long on 200 letters.
  EXPECT_FALSE(MatchWildcard("*a*a*a*a*a*a*a*a*a*a*a*a*b", std::string(200, 'a')));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(RarNamesTest, MatchesNamesByMode)
{
  struct Case
  {
    const char* pattern;
    const char* name;
    int mode;
    bool match;
  };
  // The modes differ in how much of the folder must agree. MATCH_NAMES looks at the last component
  // alone, so "test.txt" is found inside testdir, while MATCH_WILDSUBPATH refuses the same pair
  // because the folders differ. The "testdirx" row makes sure a folder pattern ends at a separator
  // and is not a mere text prefix.
  const Case cases[] = {
      {"*", "testdir/test.txt", MATCH_WILDSUBPATH, true},
      {"testdir/test.txt", "testdir/test.txt", MATCH_WILDSUBPATH, true},
      {"test.txt", "testdir/test.txt", MATCH_WILDSUBPATH, false},
      {"testdir/*.txt", "testdir/test.txt", MATCH_WILDSUBPATH, true},
      {"other/*.txt", "testdir/test.txt", MATCH_WILDSUBPATH, false},
      // A folder pattern takes everything inside it, subfolders too.
      {"testdir", "testdir/sub/deep.txt", MATCH_SUBPATH, true},
      {"testdir", "testdirx/a.txt", MATCH_SUBPATH, false},
      {"test.txt", "testdir/test.txt", MATCH_NAMES, true},
      {"testdir/test.txt", "testdir/test.txt", MATCH_EXACTPATH, true},
      {"other/test.txt", "testdir/test.txt", MATCH_PATH, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchName(c.pattern, c.name, c.mode), c.match)
        << c.pattern << " " << c.name << " mode " << c.mode;

  // The RAR tools' temporary files never match, whatever the mask.
  for (int mode = MATCH_NAMES; mode <= MATCH_WILDSUBPATH; ++mode)
  {
    EXPECT_FALSE(MatchName("*", "dir/__rar_1234.tmp", mode)) << mode;
    // Even a pattern equal to the name is refused, and the prefix counts in either letter case.
    EXPECT_FALSE(MatchName("dir/__RAR_1234.tmp", "dir/__RAR_1234.tmp", mode)) << mode;
    EXPECT_FALSE(MatchName(L"*", L"__rar_x", mode)) << mode;
  }
}

TEST(RarNamesTest, ArchivedPathsStayBelowTheDestination)
{
  struct Case
  {
    const char* path;
    const char* cleaned;
  };
  // Both slash styles come out as '/', and drive letters, server and share names and leading
  // separators are dropped. A ".." drops all that stands before it, not just one level, so
  // "a/b/../../../c" gives "c", but at the very end it is only removed itself, so "a/.." gives
  // "a". Names that merely begin with dots, such as "..hidden", stay.
  const Case cases[] = {
      {"../../Windows/win.ini", "Windows/win.ini"},
      {"..\\..\\Windows\\win.ini", "Windows/win.ini"},
      {"C:\\temp\\a.txt", "temp/a.txt"},
      {"C:temp.txt", "temp.txt"},
      {"\\\\server\\share\\dir\\f.txt", "dir/f.txt"},
      {"//server/share", ""},
      {"/etc/passwd", "etc/passwd"},
      {"a/b/../../../c", "c"},
      {"a/..", "a"},
      {"..", ""},
      {"./x", "x"},
      {".../x", "x"},
      {"a/./b//c", "a/b/c"},
      {"..hidden", "..hidden"},
      {"dir/.profile", "dir/.profile"},
      {"plain.txt", "plain.txt"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(CleanArchivedPath(std::string(c.path)), c.cleaned) << c.path;
    EXPECT_EQ(CleanArchivedPath(Utf8ToWide(c.path)), Utf8ToWide(c.cleaned)) << "wide " << c.path;
  }
  EXPECT_EQ(CleanArchivedPath(std::string(3000, 'a')).size(), 1023u);
}

TEST(RarNamesTest, ConvertsTexts)
{
  EXPECT_EQ(WideToUtf8(L"a\u00e9\u3042\U0001F600"), "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide("a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80"), L"a\u00e9\u3042\U0001F600");
  // Conversion stops at the first malformed sequence and keeps what came before.
  EXPECT_EQ(Utf8ToWide("ab\xC3"), L"ab");
  EXPECT_EQ(Utf8ToWide("ab\xFFz"), L"ab");
  // The third byte of a three-byte sequence is missing here, and the 'z' after it is not picked up
  // again.
  EXPECT_EQ(Utf8ToWide("ab\xE3\x81z"), L"ab");
  // These two bytes would decode to '/', which must not enter a name in disguise.
  EXPECT_EQ(Utf8ToWide("\xC0\xAF"), L"") << "an overlong form is malformed";

  // The number is the host system of the archive and decides whether the bytes are converted: 0x82
  // is an e with acute accent in the OEM code page.
  EXPECT_EQ(OemToAnsi("caf\x82", 2), "caf\xC3\xA9");
  EXPECT_EQ(OemToAnsi("caf\xC3\xA9", 3), "caf\xC3\xA9") << "Unix names are kept";
  EXPECT_EQ(OemToAnsi("plain", 0), "plain");

  EXPECT_TRUE(IsPortableName(std::string(42, 'a')));
  EXPECT_FALSE(IsPortableName(std::string(43, 'a')));
  // This name has 42 characters but 43 bytes, and it also leaves ASCII.
  EXPECT_FALSE(IsPortableName(std::string(41, 'a') + "\xC3\xA9"));
  for (const char* bad : {"a<b", "a?b", "a;1", "a/b", "a|b", "a*b", "a\"b", "a=b"})
    EXPECT_FALSE(IsPortableName(bad)) << bad;

  std::string name = "file.txt;3";
  std::wstring wide = L"file.txt;3";
  // The version is returned and its suffix is cut from both strings in place, so they stay in
  // step.
  EXPECT_EQ(SplitVersionSuffix(name, wide, true), 3);
  EXPECT_EQ(name, "file.txt");
  EXPECT_EQ(wide, L"file.txt");

  EXPECT_EQ(PathLastComponent("a/b/c.txt"), "c.txt");
  EXPECT_EQ(PathLastComponent("C:c.txt"), "c.txt");
  // Only the last extension is replaced, and a dot in a folder name does not count as one, as the
  // next check shows. A null extension removes the old one together with its dot.
  EXPECT_EQ(ReplaceExtension("dir.x/movie.part1.rar", "*"), "dir.x/movie.part1.*");
  EXPECT_EQ(ReplaceExtension("dir.x/movie", "rar"), "dir.x/movie.rar");
  EXPECT_EQ(ReplaceExtension("movie.rar", nullptr), "movie");
  EXPECT_EQ(PathRoot("C:\\a\\b"), "C:\\");
  // For a network path the root takes in the share and the backslash after it. A relative path has
  // an empty root.
  EXPECT_EQ(PathRoot("\\\\srv\\share\\x"), "\\\\srv\\share\\");
  EXPECT_EQ(PathRoot("a/b"), "");
}
