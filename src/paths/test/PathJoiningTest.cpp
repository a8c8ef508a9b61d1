/*
 * Checks the PathUtils functions that join, rebase, substitute, encode and tidy paths, and those
 * that decide whether a path stays within a folder. The expected texts pin down two things that
 * change together when a path moves between local and URL form: the direction of the slashes and
 * the percent-encoding of names. Substitution reads its pairs from a ScopedPathServices object,
 * which must be filled before the calls; the other functions are tested without one.
 */
#include "paths/PathUtils.h"

#include "paths/URL.h"
#include "testsupport/ScopedPathServices.h"

#include <gtest/gtest.h>

namespace
{
struct PathCase
{
  const char* path;
  const char* expected;
};

// Takes a plain function pointer, so a lambda passed here must not capture anything.
void ExpectEach(std::string (*op)(const std::string&), std::initializer_list<PathCase> cases)
{
  for (const PathCase& c : cases)
    EXPECT_EQ(c.expected, op(c.path)) << "input: " << c.path;
}
} // namespace

TEST(PathJoining, AddFileToFolderUsesTheFolderSeparator)
{
  struct Case
  {
    const char* folder;
    const char* file;
    const char* expected;
  };
  // The folder decides the separator, and slashes leading the file name are dropped so that none
  // is doubled. An empty folder adds no separator. URL options move behind the new name: "a/?x=1"
  // plus "b.mp3" gives "a/b.mp3?x=1".
  const Case cases[] = {
      {"C:\\a", "/b/c.txt", "C:\\a\\b\\c.txt"},
      {"", "\\x", "x"},
      {"", "", ""},
      {"/m/a", "b/c.mkv", "/m/a/b/c.mkv"},
      {"/m/a/", "\\b\\c.mkv", "/m/a/b/c.mkv"},
      {"\\\\srv\\share", "d/e.avi", "\\\\srv\\share\\d\\e.avi"},
      {"smb://h/s/", "d/e.avi", "smb://h/s/d/e.avi"},
      {"smb://h/s", "e.avi", "smb://h/s/e.avi"},
      {"smb://h/", "s\\e.avi", "smb://h/s/e.avi"},
      {"http://h/a/?x=1", "b.mp3", "http://h/a/b.mp3?x=1"},
      {"zip://%2fm%2fa.zip/", "dir/x.txt", "zip://%2fm%2fa.zip/dir/x.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, PathUtils::AddFileToFolder(c.folder, c.file))
        << c.folder << " + " << c.file;
}

TEST(PathJoining, ChangeBasePathFixesEncodingAndSlashDirection)
{
  // From HTTP to a drive the name is decoded and its slashes turned; the next call does the
  // reverse.
  EXPECT_EQ("C:\\x\\a b\\c.avi", PathUtils::ChangeBasePath("http://h/", "a%20b/c.avi", "C:\\x\\"));
  EXPECT_EQ("http://h/a%20b/c.avi", PathUtils::ChangeBasePath("C:\\x\\", "a b/c.avi", "http://h/"));
  EXPECT_EQ("/m/a/b.avi", PathUtils::ChangeBasePath("C:\\x\\", "a\\b.avi", "/m/"));
  // SMB names are not encoded, so "%20" here is part of the name and must survive.
  EXPECT_EQ("smb://nas/s/a%20b.avi",
            PathUtils::ChangeBasePath("smb://old/", "a%20b.avi", "smb://nas/s/"));
  // With false as the last argument the converted name comes back without the new base in front.
  EXPECT_EQ("a\\b c.avi", PathUtils::ChangeBasePath("dav://h/", "a/b%20c.avi", "C:\\", false));
}

TEST(PathJoining, IsInsideFolderSeesThroughDecodedPieces)
{
  struct
  {
    const char* path;
    const char* folder;
    bool inside;
  } const cases[] = {
      {"/dst/a.txt", "/dst", true},
      {"/dst/a/b.txt", "/dst/", true},
      {"/a.txt", "/", true},
      {"/dst/x%2f..%2fy", "/dst", true}, // a local name is taken as it stands
      {"http://h/dst/a%20b.txt", "http://h/dst/", true},
      {"/dst", "/dst", false},
      {"/dst/", "/dst", false},
      {"/dstx/a.txt", "/dst", false},
      {"/other/a.txt", "/dst", false},
      {"/dst/../a.txt", "/dst", false},
      {"/dst/a/../../b", "/dst", false},
      {"/dst/./a", "/dst", false},
      {"C:\\dst\\..\\a", "C:\\dst", false},
      {"http://h/dst/x%2f..%2f..%2fevil.txt", "http://h/dst", false},
      {"http://h/dst/%2e%2e/evil.txt", "http://h/dst/", false},
      {"http://h/dst/a%5cb", "http://h/dst/", false},
      {"/a.txt", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.inside, PathUtils::IsInsideFolder(c.path, c.folder))
        << c.path << " in " << c.folder;
}

TEST(PathJoining, ContainedRelativePathsCannotLeaveTheirFolder)
{
  struct
  {
    const char* name;
    bool contained;
  } const cases[] = {
      {"", true},      {"a/b.png", true}, {"a\\b.png", true},     {"..a/b..", true},
      {"a/./b", true}, {"../x", false},   {"a/../../x", false},   {"a\\..\\x", false},
      {"..", false},   {"a/..", false},   {"/etc/passwd", false}, {"\\share\\x", false},
      {"C:/x", false}, {"c:x", false},    {"http://h/x", false},  {"a/special://x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.contained, PathUtils::IsContainedRelativePath(c.name)) << c.name;
}

TEST(PathJoining, SubstitutePathReplacesTheFirstMatchingSource)
{
  EXPECT_EQ("smb://a/b/x", PathUtils::SubstitutePath("smb://a/b/x"));

  ScopedPathServices services;
  // Pairs of source and replacement. The empty source must match nothing, or "/other/x" below
  // would turn into a path under "/never/".
  services->substitutions = {
      {"smb://a/b/", "C:\\x\\"},
      {"/mnt/nas/", "smb://nas/share/"},
      {"/srv/www/", "http://h/files/"},
      {"", "/never/"},
  };
  ExpectEach([](const std::string& p) { return PathUtils::SubstitutePath(p); },
             {{"smb://a/b/c%20d.avi", "C:\\x\\c%20d.avi"}, // smb keeps plain names: no decoding
              {"smb://a/b", "C:\\x\\"},
              {"smb://a/b/", "C:\\x\\"},
              {"smb://a/b/d/e.avi", "C:\\x\\d\\e.avi"},
              {"smb://a/bc/d.avi", "smb://a/bc/d.avi"}, // another folder with the same start
              {"SMB://a/b/x", "SMB://a/b/x"}, // compared with case
              {"/mnt/nas/a b.mkv", "smb://nas/share/a b.mkv"},
              {"/srv/www/a b.mp3", "http://h/files/a%20b.mp3"},
              {"/other/x", "/other/x"}});

  // The second argument swaps the roles of each pair, so encoding is undone on the way back from
  // HTTP.
  ExpectEach([](const std::string& p) { return PathUtils::SubstitutePath(p, true); },
             {{"C:\\x\\d\\e.avi", "smb://a/b/d/e.avi"},
              {"http://h/files/a%20b.mp3", "/srv/www/a b.mp3"},
              {"smb://a/b/x", "smb://a/b/x"}});

  EXPECT_EQ("C:\\x\\e.avi", PathUtils::SubstitutePath(CURL("smb://a/b/e.avi")).Get());
}

TEST(PathJoining, UrlEncodingWorksPieceByPiece)
{
  // Slashes stay because each piece between them is encoded by itself.
  ExpectEach(&PathUtils::URLEncodePath,
             {{"a b/c&d/", "a%20b/c%26d/"}, {"/x y", "/x%20y"}, {"", ""}, {"//", "//"}});
  // Decoding is no exact inverse: a '+' becomes a space, and a '%' without digits is left alone.
  ExpectEach(&PathUtils::URLDecodePath,
             {{"a%20b/c%26d/", "a b/c&d/"}, {"100%/x+y", "100%/x y"}, {"", ""}});
}

TEST(PathJoining, CanonicalizePathResolvesDotPieces)
{
  // A ".." with nothing left to remove is dropped, so "../a" becomes "a". The leading slashes
  // survive.
  ExpectEach(&PathUtils::CanonicalizePath, {{"a/b/../c/./d/", "a/c/d/"},
                                            {"//x/../y", "//y"},
                                            {"a/../", ""},
                                            {"", ""},
                                            {"/", "/"},
                                            {"../a", "a"},
                                            {"/a/b/../../..", "/"},
                                            {"C:\\a\\..\\b\\.\\c", "C:\\b\\c"},
                                            {"\\\\srv\\s\\.\\x\\", "\\\\srv\\s\\x\\"},
                                            {"x", "x"}});

  // This variant keeps a ".." it cannot resolve: in "..\a\..\..\b" the first later ".." cancels
  // "a" and the next one stays, giving "..\..\b".
  ExpectEach(&PathUtils::CanonicalizeWin32Path, {{"..\\a\\..\\..\\b", "..\\..\\b"},
                                                 {"\\a\\.\\b\\", "\\a\\b\\"},
                                                 {"C:\\a\\\\b\\..\\c", "C:\\a\\c"},
                                                 {"a\\..\\", ""},
                                                 {"", ""}});
}

TEST(PathJoining, CollapseSlashesWritesOneSeparatorPerRun)
{
  EXPECT_EQ("C:\\a\\b\\c", PathUtils::CollapseSlashes("C:/a//b\\\\c", '\\'));
  // A run may mix both slashes, and even a leading pair is cut to one.
  EXPECT_EQ("/srv/s/", PathUtils::CollapseSlashes("//srv\\/s///", '/'));
  EXPECT_EQ("", PathUtils::CollapseSlashes("", '/'));
}

TEST(PathJoining, RealPathResolvesHostAndFileName)
{
  // In the zip row both parts are resolved: the archive path in the host is decoded, tidied and
  // encoded again, and the inner name is tidied separately.
  ExpectEach(&PathUtils::GetRealPath,
             {{"/m/a/../b/./c.mkv", "/m/b/c.mkv"},
              {"smb://h/s/a/../b.avi", "smb://h/s/b.avi"},
              {"zip://%2fm%2fx%2f..%2fa.zip/d/../e.txt", "zip://%2fm%2fa.zip/e.txt"},
              {"", ""}});
}

TEST(PathJoining, CreateArchivePathNestsTheArchiveUrl)
{
  // The type is lower-cased, and the inner name loses its leading slash and gets forward slashes.
  const CURL url = PathUtils::CreateArchivePath("ZIP", CURL("/m/a b.zip"), "\\dir\\x.txt");
  EXPECT_EQ("zip", url.GetProtocol());
  EXPECT_EQ("/m/a b.zip", url.GetHostName());
  EXPECT_EQ("dir/x.txt", url.GetFileName());
  EXPECT_EQ("", url.GetUserName());
  // The host is held decoded; its encoding appears when the URL is written out.
  EXPECT_EQ("zip://%2fm%2fa%20b.zip/dir/x.txt", url.Get());

  // The optional last argument ends up as the URL's user name.
  const CURL nested = PathUtils::CreateArchivePath("rar", CURL("smb://nas/s/a.rar"),
                                                   "//inner/y.avi", "secret");
  EXPECT_EQ("secret", nested.GetUserName());
  EXPECT_EQ("smb://nas/s/a.rar", nested.GetHostName());
  EXPECT_EQ("inner/y.avi", nested.GetFileName());
  EXPECT_TRUE(PathUtils::IsSmb(nested.Get()));
  EXPECT_TRUE(PathUtils::IsInRAR(nested.Get()));

  // An inner path of nothing but slashes leaves an empty file name.
  EXPECT_EQ("", PathUtils::CreateArchivePath("zip", CURL("/m/a.zip"), "///").GetFileName());
}
