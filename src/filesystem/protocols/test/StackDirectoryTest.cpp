#include "filesystem/protocols/StackDirectory.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/StackDirectoryServices.h"
#include "filesystem/protocols/StackFile.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using XFILE::CStackDirectory;

namespace
{

class StackDirectoryTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }
  testsupport::CScopedServices<StackDirectoryServices> m_services;

  // Returns the listed paths in listing order, so callers check the order of the parts as well.
  // The expected result is checked without stopping: after a listing that should fail, the caller
  // still gets whatever was put in the list and can require it to be empty.
  static std::vector<std::string> List(const std::string& stackPath, bool expected = true)
  {
    CStackDirectory dir;
    CFileItemList items;
    EXPECT_EQ(dir.GetDirectory(CURL(stackPath), items), expected) << stackPath;
    std::vector<std::string> paths;
    for (int i = 0; i < items.Size(); ++i)
    {
      // An entry's label is its full path, not the bare file name.
      EXPECT_EQ(items[i]->GetLabel(), items[i]->GetPath());
      EXPECT_FALSE(items[i]->m_bIsFolder);
      paths.push_back(items[i]->GetPath());
    }
    return paths;
  }
};

// Only these names reach the expressions of the last case.
std::vector<std::string> ThreeGroupsThenDefault()
{
  // The first expression has three captures and must be refused; the second has the four needed,
  // since its inner groups are all non-capturing. On "Film cd1.avi" the second gives "Film", "
  // cd1", an empty third part and ".avi".
  return {R"((.*?)(cd[0-9])(\.[^.]+)$)",
          R"re((.*?)([ _.-]*(?:cd|dvd|p(?:(?:ar)?t)|dis[ck])[ _.-]*[0-9]+)(.*?)(\.[^.]+)$)re"};
}

std::vector<std::string> Unbalanced()
{
  // The second group is never closed, so this does not compile as an expression.
  return {"(.*?)(cd[0-9]"};
}

} // namespace

TEST_F(StackDirectoryTest, BuildsAndSplitsStackPaths)
{
  struct Case
  {
    std::vector<std::string> members;
    const char* stackPath;
  };
  // Members are joined by a comma with a space on each side, and doubling the commas inside names
  // keeps them apart from that separator. From the second member on the folder is doubled too:
  // "/movies/a, b/" becomes "/movies/a,, b/".
  const Case cases[] = {
      {{"/movies/Film cd1.avi", "/movies/Film cd2.avi"},
       "stack:///movies/Film cd1.avi , /movies/Film cd2.avi"},
      // Commas are doubled in the file names, never in the first member's folder.
      {{"/movies/a, b/a,b cd1.avi", "/movies/a, b/a,b cd2.avi", "/movies/a, b/a,b cd3.avi"},
       "stack:///movies/a, b/a,,b cd1.avi , /movies/a,, b/a,,b cd2.avi , /movies/a,, b/a,,b "
       "cd3.avi"},
      {{"smb://host/share/x 1.mkv", "smb://host/share/x 2.mkv"},
       "stack://smb://host/share/x 1.mkv , smb://host/share/x 2.mkv"},
  };
  for (const Case& c : cases)
  {
    std::string built;
    ASSERT_TRUE(CStackDirectory::ConstructStackPath(c.members, built));
    EXPECT_EQ(built, c.stackPath);

    // Starts with an entry of its own to prove that GetPaths replaces the contents and does not
    // append to them.
    std::vector<std::string> split = {"left over"};
    ASSERT_TRUE(CStackDirectory::GetPaths(built, split));
    EXPECT_EQ(split, c.members);
    EXPECT_EQ(List(built), c.members);
    EXPECT_EQ(CStackDirectory::GetFirstStackedFile(built), c.members.front());

    CFileItemList items;
    std::vector<int> order;
    for (const std::string& member : c.members)
    {
      // Each index goes in at the front, so three members give the order 2, 1, 0. The list
      // overload must follow this order and not that of the list, which is why the expected path
      // is built from the reversed names.
      order.insert(order.begin(), items.Size());
      items.Add(std::make_shared<CFileItem>(member, false));
    }
    std::vector<std::string> reversed(c.members.rbegin(), c.members.rend());
    std::string expected;
    ASSERT_TRUE(CStackDirectory::ConstructStackPath(reversed, expected));
    EXPECT_EQ(CStackDirectory::ConstructStackPath(items, order), expected);
  }

  // One file makes no stack: the call fails and leaves the output string as it was.
  std::string untouched = "kept";
  EXPECT_FALSE(CStackDirectory::ConstructStackPath({"/movies/one.avi"}, untouched));
  EXPECT_EQ(untouched, "kept");

  CFileItemList one;
  one.Add(std::make_shared<CFileItem>("/movies/one.avi", false));
  // The list overload has no result flag and reports failure by an empty string, here for an empty
  // order and then for index 3 in a list of one item.
  EXPECT_EQ(CStackDirectory::ConstructStackPath(one, {}), "");
  EXPECT_EQ(CStackDirectory::ConstructStackPath(one, {0, 3}), "");

  // A single member lists as one item; no member at all fails.
  EXPECT_EQ(List("stack:///movies/one.avi"), std::vector<std::string>{"/movies/one.avi"});
  EXPECT_TRUE(List("stack://", false).empty());
}

TEST_F(StackDirectoryTest, PathHelpersSeeThroughStacks)
{
  const std::string stack = "stack:///movies/Film cd1.avi , /movies/Film cd2.avi";
  EXPECT_EQ(PathUtils::GetParentPath(stack), "/movies/");
  EXPECT_TRUE(PathUtils::IsHD(stack));
  EXPECT_FALSE(PathUtils::IsHD("stack://smb://host/a.avi , smb://host/b.avi"));
}

TEST_F(StackDirectoryTest, TitlePathOfAStack)
{
  struct Case
  {
    const char* first;
    const char* second;
    const char* title;
  };
  // The volume must differ while the text around it and the extension agree; the title is then the
  // name with the volume cut out. For "Film cd1.avi" and "Film cd2.avi" that leaves "Film" and
  // ".avi". An empty title stands for two files that do not belong together.
  const Case cases[] = {
      {"/movies/Film cd1.avi", "/movies/Film cd2.avi", "/movies/Film.avi"},
      {"/movies/Film.part1.mkv", "/movies/Film.part2.mkv", "/movies/Film.mkv"},
      {"/movies/Film-a.avi", "/movies/Film-b.avi", "/movies/Film.avi"},
      // The same marker earlier in both names: searched again behind it.
      {"/movies/Show cd1 Part cd1.avi", "/movies/Show cd1 Part cd2.avi",
       "/movies/Show cd1 Part.avi"},
      // Other extensions: no stack, and no later expression is tried.
      {"/movies/Film cd1.avi", "/movies/Film cd2.mkv", ""},
      {"/movies/Alpha cd1.avi", "/movies/Beta cd2.avi", ""},
      // Web names are matched decoded and given back encoded.
      {"http://host/Film%20cd1.avi", "http://host/Film%20cd2.avi", "http://host/Film.avi"},
      {"http://host/My%20Film%20cd1.avi", "http://host/My%20Film%20cd2.avi",
       "http://host/My%20Film.avi"},
  };
  for (const Case& c : cases)
  {
    std::string stack;
    ASSERT_TRUE(CStackDirectory::ConstructStackPath({c.first, c.second}, stack));
    EXPECT_EQ(CStackDirectory::GetStackedTitlePath(stack), c.title) << stack;
  }
  EXPECT_EQ(CStackDirectory::GetStackedTitlePath("stack:///movies/Film cd1.avi"), "");
}

TEST_F(StackDirectoryTest, InvalidExpressionsAreLoggedAndSkipped)
{
  // Opened before the first title is asked for, because the complaints are logged while a set of
  // expressions is compiled, which happens once per set.
  testsupport::CLogCapture capture;
  ASSERT_TRUE(capture.IsOpen());

  const std::string stack = "stack:///movies/Film cd1.avi , /movies/Film cd2.avi";
  m_services.Update([](StackDirectoryServices& stacks) {
    stacks.getVideoStackRegExps = &ThreeGroupsThenDefault;
  });
  // The refused first expression does not end the search: the title comes from the second one.
  EXPECT_EQ(CStackDirectory::GetStackedTitlePath(stack), "/movies/Film.avi");
  m_services.Update(
      [](StackDirectoryServices& stacks) { stacks.getVideoStackRegExps = &Unbalanced; });
  // With its only expression refused the set is empty, and so is the title.
  EXPECT_EQ(CStackDirectory::GetStackedTitlePath(stack), "");
  // Compiled once per set of rules: the next set is compiled afresh.
  m_services.Update([](StackDirectoryServices& stacks) {
    stacks.getVideoStackRegExps = [] { return XFILE::DefaultVideoStackRegExps(); };
  });
  EXPECT_EQ(CStackDirectory::GetStackedTitlePath(stack), "/movies/Film.avi");

  const std::string log = capture.Text();
  // The message puts its own parentheses around the expression. In the second search the last
  // closing one therefore belongs to the message, not to the unbalanced expression.
  EXPECT_NE(log.find("Invalid video stack RE ((.*?)(cd[0-9])(\\.[^.]+)$). Must have exactly 4 "
                     "captures."),
            std::string::npos);
  EXPECT_NE(log.find("Invalid video stack RE ((.*?)(cd[0-9]). Must have exactly 4 captures."),
            std::string::npos);
}

TEST_F(StackDirectoryTest, ListsThroughTheFrontObjectWhateverTheMask)
{
  CFileItemList items;
  // Neither part matches the ".mkv" mask, yet both come back and in stack order.
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("stack:///movies/Film cd1.avi , /movies/Film cd2.avi",
                                              items, ".mkv", 0));
  ASSERT_EQ(items.Size(), 2);
  EXPECT_EQ(items[1]->GetPath(), "/movies/Film cd2.avi");
}

// The item list's stacking, as the windows and the scanner call it: each
// case lists files of 10 bytes (a trailing '/' makes a folder) and what the
// list holds afterwards: path, label and size.
TEST_F(StackDirectoryTest, AListJoinsThePartsOfAFilm)
{
  using Entry = std::tuple<std::string, std::string, int64_t>;
  struct Case
  {
    const char* name;
    std::vector<std::string> files;
    std::vector<Entry> expected;
  };
  // A joined film takes the place of its first listed part, which puts "Film.avi" ahead of
  // "Other.avi". Volumes are ordered as numbers: part2 comes before part10, although text order
  // would reverse them. Names that would leave no title, such as "a.avi", stay apart. In "a volume
  // twice" cd1 and CD1 count as the same volume, and then none of the three files is joined.
  const Case cases[] = {
      {"two parts among others",
       {"/m/Extras/", "/m/Film cd1.avi", "/m/Other.avi", "/m/Film cd2.avi"},
       {{"/m/Extras/", "Extras", 10},
        {"stack:///m/Film cd1.avi , /m/Film cd2.avi", "Film.avi", 20},
        {"/m/Other.avi", "Other.avi", 10}}},
      {"volumes in number order",
       {"/m/Film part10.mkv", "/m/Film part2.mkv", "/m/Film part1.mkv"},
       {{"stack:///m/Film part1.mkv , /m/Film part2.mkv , /m/Film part10.mkv", "Film.mkv", 30}}},
      {"letters",
       {"/m/Movie a.avi", "/m/Movie b.avi"},
       {{"stack:///m/Movie a.avi , /m/Movie b.avi", "Movie.avi", 20}}},
      {"names that are all volume",
       {"/m/a.avi", "/m/b.avi"},
       {{"/m/a.avi", "a.avi", 10}, {"/m/b.avi", "b.avi", 10}}},
      {"other extensions",
       {"/m/Film cd1.avi", "/m/Film cd2.mkv"},
       {{"/m/Film cd1.avi", "Film cd1.avi", 10}, {"/m/Film cd2.mkv", "Film cd2.mkv", 10}}},
      {"other folders",
       {"/a/Film cd1.avi", "/b/Film cd2.avi"},
       {{"/a/Film cd1.avi", "Film cd1.avi", 10}, {"/b/Film cd2.avi", "Film cd2.avi", 10}}},
      {"a volume twice",
       {"/m/Film cd1.avi", "/m/film CD1.avi", "/m/Film cd2.avi"},
       {{"/m/Film cd1.avi", "Film cd1.avi", 10},
        {"/m/film CD1.avi", "film CD1.avi", 10},
        {"/m/Film cd2.avi", "Film cd2.avi", 10}}},
      {"one part, a stack and folders alone",
       {"/m/Film cd1.avi", "stack:///m/A cd1.avi , /m/A cd2.avi", "/m/B cd1/", "/m/B cd2/"},
       {{"/m/Film cd1.avi", "Film cd1.avi", 10},
        {"stack:///m/A cd1.avi , /m/A cd2.avi", "A", 10},
        {"/m/B cd1/", "B cd1", 10},
        {"/m/B cd2/", "B cd2", 10}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CFileItemList items;
    for (const std::string& file : c.files)
    {
      const bool folder = file.back() == '/';
      auto item = std::make_shared<CFileItem>(file, folder);
      // The trailing slash is cut off first, so that "/m/Extras/" is labelled "Extras". The
      // ready-made stack gets a fixed label, which shows afterwards that stacking left it alone.
      item->SetLabel(PathUtils::IsStack(file)
                         ? "A"
                         : PathUtils::GetFileName(folder ? file.substr(0, file.size() - 1) : file));
      // With the same size everywhere, the size of a joined entry tells how many parts went in: 30
      // means three.
      item->m_dwSize = 10;
      items.Add(std::move(item));
    }
    // Works on the list in place, so what is collected below is both the joined and the untouched
    // entries.
    items.Stack();
    std::vector<Entry> got;
    for (int i = 0; i < items.Size(); ++i)
      got.emplace_back(items[i]->GetPath(), items[i]->GetLabel(), items[i]->m_dwSize);
    EXPECT_EQ(got, c.expected);
  }
}

// The file layer's checks answer for a film in parts as for its parts: it
// is there while all are, its size is theirs together, and it is gone only
// when none is left.
TEST_F(StackDirectoryTest, AStackIsCheckedAsItsParts)
{
  testsupport::CTempFolder folder("pemtar-stack");
  // The comma in the names takes the escaping through the file layer too, and the unequal sizes
  // let only the sum of both parts give 500.
  const std::vector<std::string> parts = {folder.Write("Film, the cd1.mkv", std::string(300, 'a')),
                                          folder.Write("Film, the cd2.mkv", std::string(200, 'b'))};
  std::string stack;
  ASSERT_TRUE(CStackDirectory::ConstructStackPath(parts, stack));

  struct stat record = {};
  EXPECT_TRUE(XFILE::CFile::Exists(stack, false));
  ASSERT_EQ(0, XFILE::CFile::Stat(stack, &record));
  EXPECT_EQ(500, record.st_size);
  EXPECT_TRUE(XFILE::CStackFile::MissingParts(stack).empty());
  EXPECT_FALSE(XFILE::CStackFile::IsGone(stack));

  std::filesystem::remove(parts[1]);
  EXPECT_FALSE(XFILE::CFile::Exists(stack, false));
  EXPECT_NE(0, XFILE::CFile::Stat(stack, &record));
  // One part short is enough to make Exists and Stat fail, but the film is not gone while the
  // other part is still on disk.
  EXPECT_EQ(XFILE::CStackFile::MissingParts(stack, false), std::vector<std::string>{parts[1]});
  EXPECT_FALSE(XFILE::CStackFile::IsGone(stack));

  std::filesystem::remove(parts[0]);
  EXPECT_EQ(XFILE::CStackFile::MissingParts(stack, false), parts);
  EXPECT_TRUE(XFILE::CStackFile::IsGone(stack));
  // A stack without members has no part left and counts as gone.
  EXPECT_TRUE(XFILE::CStackFile::IsGone("stack://"));
}
