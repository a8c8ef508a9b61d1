/*
 * Checks how PathUtils takes paths apart and compares them: names and extensions, folder and file
 * parts, parents, slashes at the end, and containment. Tables of input and expected text run
 * through small helpers, one for functions that return a new string and one for those that edit
 * the string they are given. Extension lists, stacks, multipaths and special roots come from a
 * ScopedPathServices object that a test fills first and may change between calls; tests without
 * one show the behaviour when nothing is set.
 */
#include "paths/PathUtils.h"

#include "paths/URL.h"
#include "testsupport/ScopedPathServices.h"

#include <thread>

#include <gtest/gtest.h>

namespace
{
struct PathCase
{
  const char* path;
  const char* expected;
};

using StringOp = std::string (*)(const std::string&);
using InPlaceOp = void (*)(std::string&);

void ExpectEach(StringOp op, std::initializer_list<PathCase> cases)
{
  for (const PathCase& c : cases)
    EXPECT_EQ(c.expected, op(c.path)) << "input: " << c.path;
}

// For functions that change their argument. Each row is copied into a fresh string first, since
// the table holds constant text that must not be written to.
void ExpectEachInPlace(InPlaceOp op, std::initializer_list<PathCase> cases)
{
  for (const PathCase& c : cases)
  {
    std::string path = c.path;
    op(path);
    EXPECT_EQ(c.expected, path) << "input: " << c.path;
  }
}
} // namespace

TEST(PathUtilsNames, FileNameAndExtensionIgnoreFoldersAndUrlOptions)
{
  // URL options are left out before the name is taken, and an archive URL yields the inner file's
  // name. A path ending in a slash has no file name.
  ExpectEach(&PathUtils::GetFileName, {{"C:\\Movies\\Alien.avi", "Alien.avi"},
                                       {"/home/user/Music/track01.flac", "track01.flac"},
                                       {"smb://nas/share/dir/clip.avi?x=1", "clip.avi"},
                                       {"zip://%2fmedia%2fa.zip/inner/x.txt", "x.txt"},
                                       {"/home/user/Music/", ""},
                                       {"bare", "bare"}});

  // Dots in folder names or URL options do not count, and only the part from the last dot is
  // returned. A name that merely starts with a dot is all extension: ".bashrc".
  ExpectEach(&PathUtils::GetExtension, {{"dir.d/file", ""},
                                        {"C:\\dir.d\\file", ""},
                                        {"a.tar.gz", ".gz"},
                                        {".bashrc", ".bashrc"},
                                        {"http://h/a.mp3?x=1", ".mp3"},
                                        {"http://h/dir.d/?q=a.b", ""},
                                        {"noext", ""}});

  // The same answers have to come from the overloads that take a parsed URL.
  const CURL url("http://h/a.mp3?x=1");
  EXPECT_EQ("a.mp3", PathUtils::GetFileName(url));
  EXPECT_EQ(".mp3", PathUtils::GetExtension(url));
  EXPECT_TRUE(PathUtils::HasExtension("a.tar.gz"));
  EXPECT_FALSE(PathUtils::HasExtension("dir.d/file"));
}

TEST(PathUtilsNames, ExtensionListMatchesLowerCasedPathAgainstEachEntry)
{
  struct Case
  {
    const char* path;
    const char* list;
    bool expected;
  };
  // An entry is compared with the end of the path, not with its last extension alone, so ".tar.gz"
  // can match as one entry. Empty entries between bars are skipped. URL options are cut off first,
  // which is why ".mp3" is not found in "a.zip?f=b.mp3".
  const Case cases[] = {
      {"A.ZIP", ".zip|.cbz", true},
      {"comic.cbz", ".zip|.cbz", true},
      {"a.zip", ".ZIP", false}, // only the path side is lower-cased
      {"azip", ".zip|zip", false}, // an entry without a dot never matches
      {"a.zip", "", false},
      {"a.zip", "||.zip||", true},
      {"a.tar.gz", ".tar.gz|.rar", true},
      {"gz", ".gz", false}, // path used up before the dot
      {"x.ogg", ".mp3|.ogg|", true},
      {"http://h/a.zip?f=b.mp3", ".mp3", false},
      {"http://h/a.zip?f=b.mp3", ".zip", true},
      {"archive.zip/inner", ".zip", false},
  };
  // Long lists (the settings' lists) are searched through what each thread
  // kept of them: the same answers, with entries no path here matches.
  const std::string filler =
      ".f00|.f01|.f02|.f03|.f04|.f05|.f06|.f07|.f08|.f09|.f10|.f11|.f12|.f13|.f14|.f15";
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.expected, PathUtils::HasExtension(c.path, c.list)) << c.path << " in " << c.list;
    // The filler goes in front, so the entries that matter come last and the search has to get
    // past sixteen others. An empty list leaves a bar at the end, which must not match either.
    const std::string longList = filler + "|" + c.list;
    EXPECT_EQ(c.expected, PathUtils::HasExtension(c.path, longList))
        << c.path << " in long " << c.list;
  }
}

TEST(PathUtilsNames, LongExtensionListsAreReadAfresh)
{
  const std::string filler =
      ".f00|.f01|.f02|.f03|.f04|.f05|.f06|.f07|.f08|.f09|.f10|.f11|.f12|.f13|.f14|.f15";
  // More long lists than a thread keeps, each asked twice in turn.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 12; ++i)
    {
      // The lists differ in their last entry alone, so an answer taken from the wrong remembered
      // list would show.
      const std::string list = filler + "|.only" + std::to_string(i);
      EXPECT_TRUE(PathUtils::HasExtension("a.only" + std::to_string(i), list)) << i;
      // Asks for the next list's entry: with i = 3 the list ends in ".only3" and the path in
      // ".only4".
      EXPECT_FALSE(PathUtils::HasExtension("a.only" + std::to_string(i + 1), list)) << i;
    }

  // A thread's lists go with it (the leak check sees any left behind).
  bool found = false;
  // A new thread starts with nothing remembered. The join must come before found is read, since
  // the thread writes to it.
  std::thread([&] { found = PathUtils::HasExtension("a.only3", filler + "|.only3"); }).join();
  EXPECT_TRUE(found);

  // A settings list that changes is seen at once.
  ScopedPathServices services;
  services->video = filler + "|.mkv";
  std::string path = "Film.mkv";
  PathUtils::RemoveExtension(path);
  EXPECT_EQ("Film", path);
  // The new list has the same length as the old one and differs just in its last entry, so a check
  // by size would miss the change.
  services->video = filler + "|.avi";
  path = "Film.mkv";
  PathUtils::RemoveExtension(path);
  // ".mkv" is no longer listed, so the name stays whole.
  EXPECT_EQ("Film.mkv", path);
}

TEST(PathUtilsNames, RemoveExtensionCutsOnlyKnownExtensions)
{
  ScopedPathServices services;
  // Each list is given one or two entries, so the rows below can show that all four are consulted.
  services->pictures = ".jpg|.png";
  services->music = ".mp3|.flac";
  services->video = ".mkv|.avi";
  services->subtitles = ".srt";

  // An ending in none of the lists stays, which keeps the year in "Movie.2016". ".milk" is cut
  // although no list here names it. Case is ignored, as "song.MP3" shows. With URL options the cut
  // is made in the file name and the options are put back, even when they end in ".mp3"
  // themselves.
  ExpectEachInPlace(&PathUtils::RemoveExtension,
                    {{"Movie.2016", "Movie.2016"},
                     {"notes.unknown", "notes.unknown"},
                     {"song.MP3", "song"},
                     {"/m/Film.mkv", "/m/Film"},
                     {"cover.jpg", "cover"},
                     {"subs.srt", "subs"},
                     {"visual.milk", "visual"},
                     {"dir.mkv/file", "dir.mkv/file"},
                     {"smb://nas/share/Film.avi", "smb://nas/share/Film"},
                     {"http://h/a.mp3?x=1", "http://h/a?x=1"},
                     {"http://h/a.mp3?x=.mp3", "http://h/a?x=.mp3"},
                     {"clip.mkv|.avi", "clip.mkv|"},
                     {"clip.tar.avi", "clip.tar"}});

  // A '|' after the dot reaches over the joined lists, here past an empty one.
  services->subtitles = "";
  // The joined text now has a bar right after ".avi", so the ending ".avi|" is found in it.
  // ".mkv|x" is not, because ".avi" follows the bar after ".mkv".
  ExpectEachInPlace(&PathUtils::RemoveExtension,
                    {{"clip.avi|", "clip"}, {"clip.mkv|x", "clip.mkv|x"}});
}

TEST(PathUtilsNames, RemoveExtensionWithoutSettingsKnowsOnlyProgramFiles)
{
  // With no lists set ".mp3" is unknown, while ".xml" and ".tpk" are still cut, in either case.
  ExpectEachInPlace(&PathUtils::RemoveExtension,
                    {{"song.mp3", "song.mp3"}, {"skin.XML", "skin"}, {"Textures.tpk", "Textures"}});
}

TEST(PathUtilsNames, ReplaceExtensionKeepsFoldersAndOptions)
{
  struct Case
  {
    const char* path;
    const char* extension;
    const char* expected;
  };
  // No lists are set, yet ".avi" and ".gz" are replaced: unlike RemoveExtension, this takes
  // whatever follows the last dot. A name without an extension gets the new one appended, and an
  // empty one just removes the old.
  const Case cases[] = {
      {"/m/Film.avi", ".srt", "/m/Film.srt"},
      {"C:\\m\\Film", ".nfo", "C:\\m\\Film.nfo"},
      {"dir.d/file", ".x", "dir.d/file.x"},
      {"http://h/a.mp3?x=1", ".jpg", "http://h/a.jpg?x=1"},
      {"a.tar.gz", "", "a.tar"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, PathUtils::ReplaceExtension(c.path, c.extension)) << c.path;
}

TEST(PathUtilsParts, GetDirectoryKeepsTheProtocolOptionsTail)
{
  // Options after a '|' are set aside before the last slash is looked for, then added back to the
  // folder. Without a folder nothing is returned, not even the options.
  ExpectEach(&PathUtils::GetDirectory,
             {{"C:\\a\\b.avi", "C:\\a\\"},
              {"/m/a/b.mkv", "/m/a/"},
              {"file", ""},
              {"/m/a/", "/m/a/"},
              {"http://h/a/b.mp3|Referer=x", "http://h/a/|Referer=x"},
              // a slash inside the options does not move the folder
              {"http://h/a/b.mp3|User-Agent=App/1.0", "http://h/a/|User-Agent=App/1.0"},
              {"b.mp3|x=1", ""}});
}

TEST(PathUtilsParts, SplitStopsAtSeparatorOrDriveColon)
{
  struct Case
  {
    const char* full;
    const char* path;
    const char* file;
  };
  // The separator or drive colon stays with the path, so path and file joined always give the
  // input back. A slash at the very start is no place to split: "/file" comes back whole as the
  // file.
  const Case cases[] = {
      {"C:file", "C:", "file"},
      {"/file", "", "/file"},
      {"a/b/", "a/b/", ""},
      {"C:\\a\\b.avi", "C:\\a\\", "b.avi"},
      {"x", "", "x"},
      {"", "", ""},
      {"smb://h/s/f.avi", "smb://h/s/", "f.avi"},
  };
  for (const Case& c : cases)
  {
    // Both outputs start with old text to show that they are overwritten, also when the result is
    // empty.
    std::string path = "stale";
    std::string file = "stale";
    PathUtils::Split(c.full, path, file);
    EXPECT_EQ(c.path, path) << c.full;
    EXPECT_EQ(c.file, file) << c.full;
  }
}

TEST(PathUtilsParts, SplitPathPutsTheRootFirst)
{
  using Parts = std::vector<std::string>;
  // The root of a URL is its protocol and host together, ending in a slash. A slash at the end of
  // the path adds no empty piece.
  EXPECT_EQ((Parts{"smb://host/", "share", "dir"}), PathUtils::SplitPath("smb://host/share/dir/"));
  EXPECT_EQ((Parts{"C:", "a", "b"}), PathUtils::SplitPath("C:\\a\\b"));
  // The leading slash of a local path shows up as an empty first piece, which marks it as
  // absolute.
  EXPECT_EQ((Parts{"", "home", "user", "a.mkv"}), PathUtils::SplitPath("/home/user/a.mkv"));
  EXPECT_EQ((Parts{"smb://host/"}), PathUtils::SplitPath("smb://host/"));
  // For pvr the root is the protocol alone, and "recordings" is a piece of its own.
  EXPECT_EQ((Parts{"pvr://", "recordings", "tv"}), PathUtils::SplitPath("pvr://recordings/tv/"));
  // An empty path gives no pieces at all, not one empty piece.
  EXPECT_EQ((Parts{}), PathUtils::SplitPath(""));
}

TEST(PathUtilsParents, ParentOfUrlsAndLocalPaths)
{
  struct Case
  {
    const char* path;
    const char* parent;
    bool found;
  };
  // Options are treated differently by protocol. An http URL keeps them while going up a folder;
  // for a plugin URL with options, dropping them is the whole step, so "dir/?page=2" leads to
  // "dir/". At the root of an archive the parent is the folder that holds the archive file. A
  // special path one level below its root has no parent.
  const Case cases[] = {
      {"smb://server/share/dir/", "smb://server/share/", true},
      {"smb://server/share/", "smb://server/", true},
      {"smb://server/", "smb://", true},
      {"smb://", "", false},
      {"C:\\Movies\\", "C:\\", true},
      {"C:\\", "", true},
      {"/home/user/", "/home/", true},
      {"/home", "/", true},
      {"", "", false},
      {"http://h/a/b.mp3?x=1", "http://h/a/?x=1", true},
      {"plugin://plugin.x/dir/?page=2", "plugin://plugin.x/dir/", true},
      {"plugin://plugin.x/dir/", "plugin://plugin.x/", true},
      {"plugin://plugin.x/", "plugin://", true},
      {"plugin://", "", true},
      {"special://profile/foo/", "", false},
      {"special://profile/", "", false},
      {"special://profile/a/b/", "special://profile/a/", true},
      {"zip://%2fmedia%2fa.zip/", "/media/", true},
      {"zip://%2fmedia%2fa.zip/dir/x.txt", "zip://%2fmedia%2fa.zip/dir/", true},
      {"stack:///m/a.avi , /m/b.avi", "", false}, // no stack directory to list it
      {"multipath://%2fm%2fa%2f/", "", false},
  };
  for (const Case& c : cases)
  {
    // A failed call has to clear the output, not leave the old text in it.
    std::string parent = "stale";
    EXPECT_EQ(c.found, PathUtils::GetParentPath(c.path, parent)) << c.path;
    EXPECT_EQ(c.parent, parent) << c.path;
    // The short form returns the same text but loses the flag, so a caller cannot tell "C:\" from
    // a path without a parent.
    EXPECT_EQ(c.parent, PathUtils::GetParentPath(c.path)) << c.path;
  }
}

TEST(PathUtilsParents, StacksAndMultiPathsGoUpFromTheirMembers)
{
  ScopedPathServices services;
  const std::string stack = "stack:///m/Film/CD1/a.avi , /m/Film/CD2/b.avi";
  // The members lie in sibling folders, CD1 and CD2, so the stack's parent is what they share:
  // "/m/Film/".
  services->stacks[stack] = {"/m/Film/CD1/a.avi", "/m/Film/CD2/b.avi"};
  const std::string rarStack = "stack://rar://%2fm%2fa.rar/a.avi , rar://%2fm%2fb.rar/b.avi";
  services->stacks[rarStack] = {"rar://%2fm%2fa.rar/a.avi", "rar://%2fm%2fb.rar/b.avi"};
  // The members have nothing in common, and the expected parent is that of the first one.
  services->multiPaths["multipath://x/"] = {"smb://nas/share/a/", "/m/b/"};

  std::string parent;
  EXPECT_TRUE(PathUtils::GetParentPath(stack, parent));
  EXPECT_EQ("/m/Film/", parent);
  EXPECT_TRUE(PathUtils::GetParentPath(rarStack, parent));
  EXPECT_EQ("/m/", parent); // each member's archive is left for the folder holding it
  EXPECT_TRUE(PathUtils::GetParentPath("multipath://x/", parent));
  EXPECT_EQ("smb://nas/share/", parent);
  // A stack without registered members has nothing to go up from, so the call fails and clears the
  // parent.
  EXPECT_FALSE(PathUtils::GetParentPath("stack://unknown , other", parent));
  EXPECT_EQ("", parent);
}

TEST(PathUtilsParents, BasePathLeavesDiscFoldersAndArchives)
{
  ScopedPathServices services;
  // Disc folders are recognised by "CD" and one more character, in either case: CD1, cd2 and Cdx
  // are left for the folder above, but CD10 is one character too long and stays.
  services->stacks["stack://cd"] = {"/m/Film/CD1/a.avi", "/m/Film/CD2/b.avi"};
  services->stacks["stack://lower"] = {"/m/Film/cd2/a.avi"};
  services->stacks["stack://long"] = {"/m/Film/CD10/a.avi"};
  services->stacks["stack://smb"] = {"smb://nas/s/Film/Cdx/a.avi"};

  // The disc rule applies to the stacks; the plain path keeps its CD1 folder. For an archive the
  // base is its root, so the inner folder "x" is dropped.
  ExpectEach(&PathUtils::GetBasePath, {{"stack://cd", "/m/Film/"},
                                       {"stack://lower", "/m/Film/"},
                                       {"stack://long", "/m/Film/CD10/"},
                                       {"stack://smb", "smb://nas/s/Film/"},
                                       {"stack://unknown", ""},
                                       {"/m/Film/CD1/a.avi", "/m/Film/CD1/"},
                                       {"rar://%2fm%2fa.rar/x/a.avi", "rar://%2fm%2fa.rar/"}});
}

TEST(PathUtilsParents, CommonPathIsCaseBlindAndEndsAtAFolder)
{
  struct Case
  {
    const char* a;
    const char* b;
    const char* expected;
  };
  // Matching letters are not enough, since the result must end at a separator: "Alien/" and
  // "Aliens/" agree on five letters but are cut back to "/m/Movies/". The spelling comes from the
  // first path. With nothing in common the result is "/".
  const Case cases[] = {
      {"/m/Movies/Alien/", "/m/movies/Aliens/", "/m/Movies/"},
      {"smb://h/s/a/", "smb://h/s/b/", "smb://h/s/"},
      {"C:\\Film\\CD1\\", "C:\\Film\\CD2\\", "C:\\Film\\"},
      {"/m/a/", "/m/a/", "/m/a/"},
      {"C:\\a\\", "D:\\b\\", "/"},
  };
  for (const Case& c : cases)
  {
    // The first argument is both input and result.
    std::string path = c.a;
    PathUtils::GetCommonPath(path, c.b);
    EXPECT_EQ(c.expected, path) << c.a << " / " << c.b;
  }
}

TEST(PathUtilsSlashes, HasSlashAtEndOptionallyLooksAtTheUrlFileName)
{
  struct Case
  {
    const char* path;
    bool plain;
    bool checkURL;
  };
  // The plain test looks at the last character of the text. With the flag set, the URL's file name
  // is examined instead, so options no longer hide the slash in "a/?x=1".
  const Case cases[] = {
      {"", false, false},
      {"a/", true, true},
      {"C:\\a\\", true, true},
      {"smb://h/s", false, false},
      {"smb://h", false, true}, // no file name: the URL names a folder
      {"http://h/a/?x=1", false, true},
      {"http://h/a?x=1", false, false},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.plain, PathUtils::HasSlashAtEnd(c.path)) << c.path;
    EXPECT_EQ(c.checkURL, PathUtils::HasSlashAtEnd(c.path, true)) << c.path;
  }
}

TEST(PathUtilsSlashes, AddAndRemoveUseTheSeparatorOfThePath)
{
  // A drive or a double backslash at the start asks for a backslash, other paths for a slash. An
  // existing one is not doubled, and in a URL it goes before the options.
  ExpectEachInPlace(&PathUtils::AddSlashAtEnd, {{"", "/"},
                                                {"C:\\a", "C:\\a\\"},
                                                {"\\\\srv\\s", "\\\\srv\\s\\"},
                                                {"/a", "/a/"},
                                                {"a/", "a/"},
                                                {"smb://h/s", "smb://h/s/"},
                                                {"smb://h/", "smb://h/"},
                                                {"http://h/a?x=1", "http://h/a/?x=1"}});

  ExpectEachInPlace(&PathUtils::RemoveSlashAtEnd, {{"C:\\a\\\\", "C:\\a"},
                                                   {"/a//", "/a"},
                                                   {"/", ""},
                                                   {"smb://host/", "smb://host"},
                                                   {"smb://h/s/d//", "smb://h/s/d"},
                                                   {"http://h/a/?x=1", "http://h/a?x=1"},
                                                   {"smb://", "smb://"}});
}

TEST(PathUtilsSlashes, ComparisonsDifferInCaseAndOptions)
{
  // This comparison ignores case throughout, in the host and folders as well as the protocol.
  EXPECT_TRUE(PathUtils::CompareWithoutSlashAtEnd("C:\\Movies\\", "c:\\movies"));
  EXPECT_TRUE(PathUtils::CompareWithoutSlashAtEnd("smb://h/S/", "SMB://H/s"));
  EXPECT_FALSE(PathUtils::CompareWithoutSlashAtEnd("/a/b", "/a/c"));

  // PathEquals is strict by default. Its third argument ignores a slash at the end and its fourth
  // ignores URL options; neither relaxes case, as the last line shows.
  EXPECT_FALSE(PathUtils::PathEquals("smb://h/s/", "smb://h/s"));
  EXPECT_TRUE(PathUtils::PathEquals("smb://h/s/", "smb://h/s", true));
  EXPECT_FALSE(PathUtils::PathEquals("http://h/a?x=1", "http://h/a", true));
  EXPECT_TRUE(PathUtils::PathEquals("http://h/a/?x=1", "http://h/a", true, true));
  EXPECT_FALSE(PathUtils::PathEquals("/A", "/a", true, true));
}

TEST(PathUtilsSlashes, IsInPathComparesTranslatedPathsByteForByte)
{
  // No roots are set yet, and two special paths can still be compared with each other.
  EXPECT_TRUE(PathUtils::IsInPath("special://home/addons/x", "special://home/"));

  ScopedPathServices services;
  services->specialRoots["special://home/"] = "/home/u/.pemtar/";
  // Either side may be the special one: here the path is translated, in the next call the base.
  EXPECT_TRUE(PathUtils::IsInPath("special://home/addons/x", "/home/u/.pemtar/"));
  EXPECT_TRUE(PathUtils::IsInPath("/home/u/.pemtar/addons/x", "special://home/addons"));
  EXPECT_FALSE(PathUtils::IsInPath("/home/U/.pemtar/addons/x", "special://home/"));
  // An empty base contains nothing, although every text begins with it.
  EXPECT_FALSE(PathUtils::IsInPath("/home/u/.pemtar/", ""));
}

// A base holds what lies below one of its separators, never a sibling that
// only begins with the same letters.
TEST(PathUtilsSlashes, IsInPathEndsTheBaseOnASeparator)
{
  const struct
  {
    const char* path;
    const char* base;
    bool inside;
  } cases[] = {
      {"/srv/music/a.mp3", "/srv/music", true},
      {"/srv/music/a.mp3", "/srv/music/", true},
      {"/srv/music", "/srv/music", true},
      {"/srv/music-private/x.mp3", "/srv/music", false},
      {"/srv/musicx", "/srv/music", false},
      {"smb://host/share2/a", "smb://host/share", false},
      {"smb://host/share/a", "smb://host/share", true},
      {"C:\\media\\a.avi", "C:\\media", true},
      {"C:\\media2\\a.avi", "C:\\media", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.inside, PathUtils::IsInPath(c.path, c.base)) << c.path << " in " << c.base;
}
