/*
 * Tests the item list: lookup by index and path, changes, copies, sorting and the disc cache. Most
 * tests build lists with Item() and compare the order through Labels(). Where a loop runs with
 * fast lookup off and on, both modes have to give the same answers, since the fast one keeps an
 * index that each change must update. The cache tests use a fixture that points the open and
 * delete services at real files in a temporary folder, so Save and Load pass through an actual
 * archive; the other tests run without those services.
 */
#include "items/FileItemList.h"

#include "core/Archive.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "items/FileItemListServices.h"
#include "items/SortUtilsServices.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <typeinfo>

namespace fs = std::filesystem;

namespace
{

// Owns the open descriptor it is given and closes it when destroyed. Copying is deleted because
// two owners would close the same descriptor twice.
class CPosixFile : public IArchiveFile
{
public:
  explicit CPosixFile(int fd) : m_fd(fd) {}
  ~CPosixFile() override { ::close(m_fd); }
  CPosixFile(const CPosixFile&) = delete;
  CPosixFile& operator=(const CPosixFile&) = delete;

  // Repeats only a read that a signal interrupted. A short count, 0 at the end of the file and
  // other errors go to the archive as they are.
  ssize_t Read(void* buffer, size_t size) override
  {
    ssize_t done;
    do
      done = ::read(m_fd, buffer, size);
    while (done < 0 && errno == EINTR);
    return done;
  }

  // As with Read, a short write is reported and not completed here, so the caller has to look at
  // the count.
  ssize_t Write(const void* buffer, size_t size) override
  {
    ssize_t done;
    do
      done = ::write(m_fd, buffer, size);
    while (done < 0 && errno == EINTR);
    return done;
  }

private:
  int m_fd;
};

// Real files in a temporary folder standing for special://temp/.
class CTempCacheFiles
{
public:
  fs::path RealPath(const std::string& path) const
  {
    const std::string prefix = "special://temp/";
    EXPECT_TRUE(TextUtils::StartsWith(path, prefix)) << path;
    return folder / path.substr(prefix.size());
  }

  std::unique_ptr<IArchiveFile> OpenForRead(const std::string& path) const
  {
    const int fd = ::open(RealPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened gives null, which is what a Load meets when nothing was saved.
    return fd < 0 ? nullptr : std::make_unique<CPosixFile>(fd);
  }

  std::unique_ptr<IArchiveFile> OpenForWrite(const std::string& path) const
  {
    // O_TRUNC empties an earlier cache, so a shorter listing leaves no old bytes behind its end.
    const int fd = ::open(RealPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return fd < 0 ? nullptr : std::make_unique<CPosixFile>(fd);
  }

  bool Delete(const std::string& path) const
  {
    // With the error code argument, remove reports failure by its result and does not throw.
    // Removing a missing file gives false.
    std::error_code ignored;
    return fs::remove(RealPath(path), ignored);
  }

  testsupport::CTempFolder folder{"itemlist"};
};

// Installs the three cache services for one test. The lambdas hold this, so they may be called
// only while the fixture lives.
class FileItemListCacheTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_files.folder.IsValid());
    m_installed.Update([this](FileItemListServices& lists) {
      lists.openCacheForRead = [this](const std::string& path) {
        return m_files.OpenForRead(path);
      };
      lists.openCacheForWrite = [this](const std::string& path) {
        return m_files.OpenForWrite(path);
      };
      lists.deleteCache = [this](const std::string& path) { return m_files.Delete(path); };
    });
  }

  CTempCacheFiles m_files;
  // Declared after m_files and so destroyed before it; the installed lambdas use m_files.
  testsupport::CScopedServices<FileItemListServices> m_installed;
};

// Without a label the path becomes the label, so Labels() can tell the items apart.
CFileItemPtr Item(const std::string& path, bool folder = false, const std::string& label = "")
{
  auto item = std::make_shared<CFileItem>(path, folder);
  item->SetLabel(label.empty() ? path : label);
  return item;
}

std::vector<std::string> Labels(const CFileItemList& list)
{
  std::vector<std::string> labels;
  for (int i = 0; i < list.Size(); ++i)
    labels.push_back(list[i]->GetLabel());
  return labels;
}

// Gives a distinct path for each number: 1234 is in folder 13, as 1234 = 33 * 37 + 13, and ends in
// file 01234.mkv.
std::string ItemPath(int i)
{
  return TextUtils::Format("/media/library/folder %d/file %05d.mkv", i % 37, i);
}

} // namespace

TEST(FileItemListTest, IndexAccessAndPathLookup)
{
  for (bool fast : {false, true})
  {
    CFileItemList list("/media/");
    list.SetFastLookup(fast);
    list.Add(Item("/media/a"));
    list.Add(Item("/media/b"));
    list.Add(Item("/media/a", false, "duplicate"));
    // A null item is not added, while the second item with the path /media/a is, hence the size of
    // 3.
    list.Add(nullptr);
    EXPECT_EQ(3, list.Size());
    // An index outside the list gives null on either side and is no error.
    EXPECT_EQ(nullptr, list[-1]);
    EXPECT_EQ(nullptr, list.Get(3));
    EXPECT_EQ("/media/b", list[1]->GetPath());

    EXPECT_TRUE(list.Contains("/media/b"));
    EXPECT_FALSE(list.Contains("/media/B"));
    EXPECT_EQ("/media/a", list.Get("/media/a")->GetLabel()) << fast;

    // Among items of equal path the lookup answers the first. Once that is removed it must find
    // the later duplicate, so the fast index cannot just drop the path.
    list.Remove(0);
    EXPECT_EQ("duplicate", list.Get("/media/a")->GetLabel()) << fast;
    list.Remove(list.Get("/media/a").get());
    EXPECT_FALSE(list.Contains("/media/a")) << fast;
    // Removing at an index past the end changes nothing.
    list.Remove(7);
    EXPECT_EQ(1, list.Size());
  }
}

TEST(FileItemListTest, AddItemsAppendsABatchAfterTheItems)
{
  for (bool fast : {false, true})
  {
    CFileItemList list;
    list.SetFastLookup(fast);
    list.Add(Item("/a"));
    std::vector<CFileItemPtr> batch{Item("/b"), nullptr, Item("/a", false, "second a")};
    list.AddItems(batch);
    // The batch is handed over and left empty, so the same vector can be filled again below.
    EXPECT_TRUE(batch.empty());
    // A second, larger batch grows the list past what the first reserved.
    for (int i = 0; i < 100; ++i)
      batch.push_back(Item(ItemPath(i)));
    list.AddItems(batch);

    // One item from Add, two from the first batch, whose null is skipped, and 100 from the second
    // make 103, so the last index is 102.
    ASSERT_EQ(103, list.Size());
    const std::vector<std::string> labels = Labels(list);
    EXPECT_EQ((std::vector<std::string>{"/a", "/b", "second a"}),
              std::vector<std::string>(labels.begin(), labels.begin() + 3));
    EXPECT_EQ("/a", list.Get("/a")->GetLabel()) << fast;
    EXPECT_EQ(ItemPath(99), list[102]->GetPath());
    EXPECT_TRUE(list.Contains(ItemPath(50))) << fast;
  }
}

TEST(FileItemListTest, FastLookupFollowsEveryChange)
{
  CFileItemList list;
  list.SetFastLookup(true);
  EXPECT_TRUE(list.GetFastLookup());
  list.Add(Item("/x"));
  // Inserting at the front moves the items behind it, and the lookup must still find them.
  list.AddFront(Item("/y"), 0);

  CFileItemList other;
  other.Add(Item("/z"));
  list.Append(other);
  EXPECT_TRUE(list.Contains("/z"));

  // The replacement is matched by path. Where no item has that path the call answers false.
  EXPECT_TRUE(list.ReplaceItem(Item("/z", false, "new z")));
  EXPECT_EQ("new z", list.Get("/z")->GetLabel());
  EXPECT_FALSE(list.ReplaceItem(Item("/missing")));

  list.Randomize();
  EXPECT_TRUE(list.Contains("/x") && list.Contains("/y") && list.Contains("/z"));

  // Clearing must empty the lookup as well, or it would still find items that have left the list.
  list.ClearItems();
  EXPECT_FALSE(list.Contains("/x"));
  list.SetFastLookup(false);
  list.Add(Item("/x"));
  EXPECT_TRUE(list.Contains("/x"));
}

TEST(FileItemListTest, RemoveIfKeepsOrderAndLookupAndFindIndicesPicks)
{
  for (bool fast : {false, true})
  {
    CFileItemList list;
    list.SetFastLookup(fast);
    // Each label is the path plus the size before the add, so the two /a.mkv items read /a.mkv0
    // and /a.mkv3 and show which one the lookup found.
    for (const char* path : {"/a.mkv", "/b.txt", "/c.mkv", "/a.mkv", "/d.txt"})
      list.Add(Item(path, false, std::string(path) + std::to_string(list.Size())));
    const auto isText = [](const CFileItem& item) { return item.IsType(".txt"); };
    EXPECT_EQ((std::vector<int>{1, 4}), list.FindIndices(isText));

    list.RemoveIf(isText);
    EXPECT_EQ((std::vector<std::string>{"/a.mkv0", "/c.mkv2", "/a.mkv3"}), Labels(list)) << fast;
    EXPECT_FALSE(list.Contains("/b.txt")) << fast;
    EXPECT_EQ("/a.mkv0", list.Get("/a.mkv")->GetLabel()) << fast;
    EXPECT_TRUE(list.FindIndices(isText).empty());

    // The test sees each item once, in order.
    std::vector<std::string> seen;
    // The predicate records its calls, so it also proves that items are tested before any of them
    // is moved or skipped. Removing /a.mkv0 passes the lookup on to /a.mkv3.
    list.RemoveIf([&seen](const CFileItem& item) {
      seen.push_back(item.GetLabel());
      return item.GetLabel() == "/a.mkv0";
    });
    EXPECT_EQ((std::vector<std::string>{"/a.mkv0", "/c.mkv2", "/a.mkv3"}), seen) << fast;
    EXPECT_EQ((std::vector<std::string>{"/c.mkv2", "/a.mkv3"}), Labels(list)) << fast;
    EXPECT_EQ("/a.mkv3", list.Get("/a.mkv")->GetLabel()) << fast;
  }
}

// A negative position counts from the end: with three items, -1 means index 2, so the new item
// lands before the last. Positions beyond either end are held to it, 9 to the back and -9 to the
// front.
TEST(FileItemListTest, AddFrontPositions)
{
  struct Case
  {
    int position;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {0, {"new", "a", "b", "c"}},  {1, {"a", "new", "b", "c"}},  {3, {"a", "b", "c", "new"}},
      {-1, {"a", "b", "new", "c"}}, {-3, {"new", "a", "b", "c"}}, {9, {"a", "b", "c", "new"}},
      {-9, {"new", "a", "b", "c"}},
  };
  for (const Case& c : cases)
  {
    CFileItemList list;
    for (const char* label : {"a", "b", "c"})
      list.Add(Item(label));
    list.AddFront(Item("new"), c.position);
    EXPECT_EQ(c.labels, Labels(list)) << c.position;
  }
}

TEST(FileItemListTest, SwapAppendSelfAndCounts)
{
  CFileItemList list;
  list.Add(Item(".."));
  list.Add(Item("/f1/", true));
  list.Add(Item("/a"));
  list.Add(Item("/b"));
  list[2]->Select(true);

  // Selection belongs to the item and moves with it. Swapping an item with itself or with an index
  // past the end has no effect.
  list.Swap(2, 3);
  list.Swap(1, 1);
  list.Swap(0, 9);
  EXPECT_EQ((std::vector<std::string>{"..", "/f1/", "/b", "/a"}), Labels(list));

  // The parent item ".." counts as a folder although it was built without the folder flag, but not
  // as an object: two files and two folders give three objects.
  EXPECT_EQ(2, list.GetFileCount());
  EXPECT_EQ(2, list.GetFolderCount());
  EXPECT_EQ(3, list.GetObjectCount());
  EXPECT_EQ(1, list.GetMarkedCount());

  // Appending a list to itself must stop at the size it had at the start, giving 8 from 4.
  list.Append(list);
  EXPECT_EQ(8, list.Size());
  EXPECT_EQ(list[0], list[4]); // shared, not copied
  EXPECT_EQ(8u, list.GetList().size());
}

TEST(FileItemListTest, CopyAssignAndClear)
{
  CFileItemList source("/src/");
  source.SetLabel("Source");
  source.SetContent("movies");
  source.SetProperty("path.db", "videodb://movies/");
  source.SetReplaceListing(true);
  source.SetCacheToDisc(CFileItemList::CacheType::Always);
  source.AddSortMethod(SortByLabel, 551, CItemLabelMasks("%L", "%I", "%L", ""));
  source.Add(Item("/src/a"));

  CFileItemList copy;
  copy.Copy(source);
  EXPECT_EQ("/src/", copy.GetPath());
  EXPECT_EQ("movies", copy.GetContent());
  EXPECT_EQ("videodb://movies/", copy.GetProperty("path.db").asString());
  EXPECT_TRUE(copy.GetReplaceListing());
  EXPECT_TRUE(copy.CacheToDiscAlways());
  ASSERT_EQ(1, copy.Size());
  // Copy makes new items, so a change to one list's item does not reach the other's.
  EXPECT_NE(source[0], copy[0]);
  EXPECT_EQ("/src/a", copy[0]->GetPath());

  CFileItemList shallow;
  // With false only the list's own settings are copied, no items.
  shallow.Copy(source, false);
  EXPECT_EQ(0, shallow.Size());
  EXPECT_EQ("movies", shallow.GetContent());

  // Copying over a donor's items: the free one is reused, a held one is not.
  source.Add(Item("/src/b"));
  source.SetFastLookup(true);
  CFileItemList donor;
  donor.Add(Item("/old/free"));
  donor.Add(Item("/old/held"));
  donor.Add(std::make_shared<CFileItemList>("/old/list/"));
  source.Add(Item("/src/c"));
  // A raw pointer on purpose: a shared one would count as a holder, and the item could then not be
  // reused.
  const CFileItem* freeItem = donor[0].get();
  const CFileItemPtr held = donor[1];
  CFileItemList reused;
  reused.Copy(source, donor);
  // The donor gives up all its items, those that could not be reused as well.
  EXPECT_EQ(0, donor.Size());
  ASSERT_EQ(3, reused.Size());
  EXPECT_TRUE(typeid(*reused[2]) == typeid(CFileItem)) << "a derived item is no plain copy";
  EXPECT_EQ(freeItem, reused[0].get());
  EXPECT_EQ("/src/a", reused[0]->GetPath());
  // The held item must keep its old path. Overwriting it would change an item that someone else
  // still uses.
  EXPECT_EQ("/old/held", held->GetPath());
  EXPECT_NE(held, reused[1]);
  EXPECT_NE(source[1], reused[1]);
  EXPECT_EQ(reused[1], reused.Get("/src/b"));
  EXPECT_EQ("movies", reused.GetContent());
  // The higher index goes first, so that 1 still names /src/b. This brings the source back to its
  // single item.
  source.Remove(2);
  source.Remove(1);
  source.SetFastLookup(false);

  CFileItemList assigned;
  assigned.Add(Item("/old"));
  // With true the earlier items stay and the source's follow, here at index 1. Unlike Copy, Assign
  // shares the item objects.
  assigned.Assign(source, true);
  ASSERT_EQ(2, assigned.Size());
  EXPECT_EQ(source[0], assigned[1]);
  EXPECT_EQ("Source", assigned.GetLabel());
  ASSERT_EQ(1u, assigned.GetSortDetails().size());
  EXPECT_EQ(551, assigned.GetSortDetails()[0].buttonLabel);
  // Without the flag the earlier items are replaced, so the size drops from 2 to 1.
  assigned.Assign(source);
  EXPECT_EQ(1, assigned.Size());

  // Taking the items: the same objects, found by path, the giver emptied.
  const CFileItemPtr first = source[0];
  CFileItemList taken;
  taken.SetFastLookup(true);
  taken.Add(Item("/old"));
  // Moving also has to rebuild the fast lookup: the old path must go and the taken one be found.
  // The source is read again below because a list that gave its items away has to remain a usable,
  // empty one.
  taken.Assign(std::move(source));
  ASSERT_EQ(1, taken.Size());
  EXPECT_EQ(first, taken[0]);
  EXPECT_EQ(first, taken.Get("/src/a"));
  EXPECT_FALSE(taken.Contains("/old"));
  EXPECT_EQ("Source", taken.GetLabel());
  EXPECT_EQ("movies", taken.GetContent());
  EXPECT_EQ("videodb://movies/", taken.GetProperty("path.db").asString());
  EXPECT_EQ(1u, taken.GetSortDetails().size());
  EXPECT_EQ(0, source.Size());
  EXPECT_FALSE(source.Contains("/src/a"));

  // Sorting first gives the list a sort description, so the last check shows that Clear resets it.
  // The path is the one setting checked here that survives.
  copy.Sort(SortByLabel, SortOrderAscending);
  copy.Clear();
  EXPECT_EQ(0, copy.Size());
  EXPECT_EQ("/src/", copy.GetPath());
  EXPECT_EQ("", copy.GetContent());
  EXPECT_FALSE(copy.GetReplaceListing());
  EXPECT_TRUE(copy.GetSortDetails().empty());
  EXPECT_EQ(SortByNone, copy.GetSortDescription().sortBy);
}

// Whatever order or limits a method is added with, the stored entry is ascending with limits 0 and
// -1. The description passed in is descending with an end of 5 to show that both are dropped.
TEST(FileItemListTest, SortMethodsAreAscendingWithoutLimits)
{
  CFileItemList list;
  const CItemLabelMasks masks("%L", "%D");
  list.AddSortMethod(SortByFile, 561, masks, SortAttributeIgnoreFolders);
  list.AddSortMethod(SortByTitle, SortAttributeIgnoreArticle, 556, masks);
  SortDescription description(SortBySize, SortOrderDescending);
  description.limitEnd = 5;
  list.AddSortChoice(SortByDate, 552, masks);
  list.AddSortMethod(description, 553, masks);
  const std::vector<ViewSortEntry> entries = list.GetSortDetails();
  ASSERT_EQ(4u, entries.size());
  EXPECT_EQ(SortByFile, entries[0].sortDescription.sortBy);
  EXPECT_EQ(SortAttributeIgnoreFolders, entries[0].sortDescription.sortAttributes);
  EXPECT_EQ(SortAttributeIgnoreArticle, entries[1].sortDescription.sortAttributes);
  EXPECT_EQ(556, entries[1].buttonLabel);
  EXPECT_EQ(SortByDate, entries[2].sortDescription.sortBy);
  for (const ViewSortEntry& entry : entries)
  {
    EXPECT_EQ(SortOrderAscending, entry.sortDescription.sortOrder);
    EXPECT_EQ(0, entry.sortDescription.limitStart);
    EXPECT_EQ(-1, entry.sortDescription.limitEnd);
    EXPECT_EQ(masks, entry.labelMasks);
  }
}

// An item's sort label is the text its label was sorted by, whether the
// sort made it or left it as the label, and stays so when the item is
// relabelled.
TEST(FileItemListTest, ALabelSortLeavesEachItemItsSortText)
{
  // Supplies the articles the sort may skip; they are needed before the first Sort with
  // SortAttributeIgnoreArticle.
  testsupport::CScopedServices<SortUtilsServices> sorting;
  sorting.Update([](SortUtilsServices& table) {
    table.getSortTokens = [] { return std::set<std::string>{"the ", "a "}; };
  });
  struct Case
  {
    std::string label;
    std::wstring withoutArticle;
    std::wstring plain;
  };
  // Articles match without regard to case but include their trailing space, so "The Zoo" sorts as
  // "Zoo" while the bare word "the" stays whole.
  const std::vector<Case> cases = {
      {"The Zoo", L"Zoo", L"The Zoo"},
      {"b", L"b", L"b"},
      {"\xc3\x89t\xc3\xa9", L"\u00c9t\u00e9", L"\u00c9t\u00e9"},
      {"the", L"the", L"the"},
      {"A \xc3\xa9", L"\u00e9", L"A \u00e9"},
      {"a title of more than sixteen bytes", L"title of more than sixteen bytes",
       L"a title of more than sixteen bytes"},
  };
  for (const SortAttribute attributes : {SortAttributeIgnoreArticle, SortAttributeNone})
  {
    // Labels set over earlier ones, as a listing's formatting does.
    CFileItemList list;
    for (size_t i = 0; i < cases.size(); ++i)
    {
      // The path carries the index of the case. Sorting moves the items, so the loop below finds
      // each item's case by its path and not by its position.
      list.Add(Item("/" + std::to_string(i), false, "earlier label"));
      list[static_cast<int>(i)]->SetLabel(cases[i].label);
    }
    list.Sort(SortByLabel, SortOrderAscending, attributes);
    ASSERT_EQ(static_cast<int>(cases.size()), list.Size());
    for (int i = 0; i < list.Size(); ++i)
    {
      const CFileItemPtr item = list[i];
      const Case& c = cases[static_cast<size_t>(std::stoi(item->GetPath().substr(1)))];
      const std::wstring& expected = attributes == SortAttributeIgnoreArticle ? c.withoutArticle
                                                                              : c.plain;
      EXPECT_EQ(expected, item->GetSortLabel()) << c.label;
      item->SetLabel("relabelled");
      EXPECT_EQ(expected, item->GetSortLabel()) << c.label << ", relabelled";
    }
  }
}

TEST(FileItemListTest, SortKeepsParentAndFoldersFirstAndSkipsRepeats)
{
  CFileItemList list;
  list.Add(Item("/b file"));
  list.Add(Item("/z folder/", true));
  list.Add(Item("/a file"));
  list.Add(Item(".."));
  list.Add(Item("/c folder/", true));

  // Descending order applies within the folders and within the files. The parent stays on top and
  // folders stay ahead of files.
  list.Sort(SortByLabel, SortOrderDescending);
  EXPECT_EQ((std::vector<std::string>{"..", "/z folder/", "/c folder/", "/b file", "/a file"}),
            Labels(list));
  EXPECT_EQ(L"/z folder/", list[1]->GetSortLabel());
  EXPECT_EQ(SortByLabel, list.GetSortDescription().sortBy);
  EXPECT_EQ(SortOrderDescending, list.GetSortDescription().sortOrder);

  // The same sort again is skipped: a label changed meanwhile does not move.
  list[4]->SetLabel("/zz file");
  list.Sort(SortByLabel, SortOrderDescending);
  EXPECT_EQ("/zz file", list[4]->GetLabel());
  // Forgets the remembered sort, so that the same description runs again. The relabelled item then
  // moves from index 4 to 3, ahead of "/b file".
  list.ClearSortState();
  list.Sort(SortDescription(SortByLabel, SortOrderDescending));
  EXPECT_EQ("/zz file", list[3]->GetLabel());

  // Sorting by file ignores folders.
  list.Sort(SortByFile, SortOrderAscending);
  // This order comes from the paths and not the labels: the item labelled "/zz file" still has the
  // path "/a file" and so comes first after the parent.
  EXPECT_EQ((std::vector<std::string>{"..", "/zz file", "/b file", "/c folder/", "/z folder/"}),
            Labels(list));
}

TEST(FileItemListTest, SortIgnoreFoldersFlagAndSpecialSort)
{
  CFileItemList list;
  list.SetSortIgnoreFolders(true);
  list.Add(Item("/b"));
  list.Add(Item("/a/", true));
  list.Add(Item("/c"));
  // The property overrides the label order: "/c" would come last by its label but goes ahead of
  // both others, the folder included.
  list[2]->SetProperty("specialsort", "top");
  list.Sort(SortByLabel, SortOrderAscending);
  EXPECT_EQ((std::vector<std::string>{"/c", "/a/", "/b"}), Labels(list));
}

TEST(FileItemListTest, DiscCacheNames)
{
  struct Case
  {
    const char* path;
    int window;
    const char* prefix; // then eight lower-case hexadecimal digits and ".fi"
  };
  const Case cases[] = {
      {"musicdb://albums/", 0, "special://temp/mdb-"},
      {"videodb://movies/titles/", 10025, "special://temp/vdb-"},
      {"special://profile/playlists/video/new.xsp", 0, "special://temp/sp-"},
      {"cdda://local/", 0, "special://temp/r-"},
      {"/media/movies/", 10025, "special://temp/10025-"},
      {"/media/movies/", 0, "special://temp/"},
  };
  for (const Case& c : cases)
  {
    CFileItemList list;
    list.SetPath(c.path);
    const std::string name = list.GetDiscFileCache(c.window);
    const std::string prefix = c.prefix;
    // Eight digits and three characters of extension make the 11. The length is asserted first
    // because the substr calls below count on it.
    ASSERT_EQ(prefix.size() + 11, name.size()) << name;
    EXPECT_EQ(prefix, name.substr(0, prefix.size())) << name;
    EXPECT_EQ(".fi", name.substr(name.size() - 3)) << name;
    // The window number is part of the name only for the plain path in this table; the videodb one
    // is given 10025 as well and does not show it.
    const std::string hash = name.substr(prefix.size(), 8);
    EXPECT_EQ(std::string::npos, hash.find_first_not_of("0123456789abcdef")) << name;
  }
  EXPECT_EQ(CFileItemList("/a/").GetDiscFileCache(), CFileItemList("/a/").GetDiscFileCache());
  // The name depends on the letter case of the path, as folders differing only in case can be
  // different folders.
  EXPECT_NE(CFileItemList("/a/").GetDiscFileCache(), CFileItemList("/A/").GetDiscFileCache());
}

// With no cache services installed, saving and loading fail quietly and removing does nothing.
TEST(FileItemListTest, WithoutCacheFilesNothingIsCached)
{
  CFileItemList list("/media/");
  list.Add(Item("/media/a"));
  EXPECT_FALSE(list.Save());
  EXPECT_FALSE(list.Load());
  list.RemoveDiscCache();
}

// Each Assign involves both lists, so locking them in call order could leave the two threads
// waiting for each other. Such a failure shows as a hang, not as a failed check. Both lists hold
// five items throughout, which is why the sizes are known although the contents depend on timing.
TEST(FileItemListTest, ConcurrentAssignsInBothDirectionsDoNotDeadlock)
{
  CFileItemList a;
  CFileItemList b;
  for (int i = 0; i < 5; ++i)
  {
    a.Add(Item("/a" + std::to_string(i)));
    b.Add(Item("/b" + std::to_string(i)));
  }
  std::thread first([&] {
    for (int i = 0; i < 500; ++i)
      a.Assign(b, false);
  });
  std::thread second([&] {
    for (int i = 0; i < 500; ++i)
      b.Assign(a, false);
  });
  first.join();
  second.join();
  EXPECT_EQ(5, a.Size());
  EXPECT_EQ(5, b.Size());
}

TEST_F(FileItemListCacheTest, TenThousandItemsKeepFindSortSaveAndLoad)
{
  constexpr int kCount = 10000;
  CFileItemList list("/media/library/");
  list.SetContent("movies");
  list.SetProperty("sort.order", 2);
  list.AddSortMethod(SortByLabel, 551, CItemLabelMasks("%L", "%I"));
  list.SetFastLookup(true);
  list.Reserve(kCount);
  for (int i = 0; i < kCount; ++i)
  {
    // The titles run against the paths: item 0 is "Title 10000" and item 9999 "Title 1", so the
    // sort has to reverse the whole list.
    auto item = Item(ItemPath(i), false, TextUtils::Format("Title %d", kCount - i));
    item->m_dwSize = int64_t{i} * 1000;
    // Days stop at 28, so every combination is a valid date in any month.
    item->m_dateTime = CDateTime(2000 + i % 20, 1 + i % 12, 1 + i % 28, 0, 0, 0);
    item->SetArt("thumb", ItemPath(i) + ".jpg");
    item->SetProperty("index", i);
    list.Add(item);
  }
  ASSERT_EQ(kCount, list.Size());
  EXPECT_EQ(ItemPath(1234), list.Get(ItemPath(1234))->GetPath());

  list.Sort(SortByLabel, SortOrderAscending);
  EXPECT_EQ("Title 1", list[0]->GetLabel());
  // Numbers within labels compare by value; plain text order would put "Title 10" right after
  // "Title 1".
  EXPECT_EQ("Title 2", list[1]->GetLabel());
  EXPECT_EQ("Title 10000", list[kCount - 1]->GetLabel());
  // The lookup has to survive the sort, which moved this item from the last index to the first.
  EXPECT_EQ(ItemPath(kCount - 1), list.Get(ItemPath(kCount - 1))->GetPath());

  ASSERT_TRUE(list.Save(10025));
  const fs::path cacheFile = m_files.RealPath(list.GetDiscFileCache(10025));
  EXPECT_TRUE(fs::exists(cacheFile));

  // Load finds the file through the list's path and the window number, so both have to equal those
  // used for Save.
  CFileItemList loaded("/media/library/");
  ASSERT_TRUE(loaded.Load(10025));
  ASSERT_EQ(kCount, loaded.Size());
  EXPECT_EQ("movies", loaded.GetContent());
  EXPECT_EQ(2, loaded.GetProperty("sort.order").asInteger());
  EXPECT_TRUE(loaded.GetFastLookup());
  EXPECT_EQ(SortByLabel, loaded.GetSortDescription().sortBy);
  ASSERT_EQ(1u, loaded.GetSortDetails().size());
  EXPECT_EQ("%I", loaded.GetSortDetails()[0].labelMasks.m_strLabel2File);
  // Checks eleven items spread over the list, indexes 0 to 9970, instead of all ten thousand.
  for (int i = 0; i < kCount; i += 997)
  {
    const CFileItemPtr original = list[i];
    const CFileItemPtr copy = loaded[i];
    EXPECT_EQ(original->GetPath(), copy->GetPath());
    EXPECT_EQ(original->GetLabel(), copy->GetLabel());
    EXPECT_EQ(original->GetSortLabel(), copy->GetSortLabel());
    EXPECT_EQ(original->m_dwSize, copy->m_dwSize);
    EXPECT_EQ(original->m_dateTime, copy->m_dateTime);
    EXPECT_EQ(original->GetArt("thumb"), copy->GetArt("thumb"));
    EXPECT_EQ(original->GetProperty("index").asInteger(), copy->GetProperty("index").asInteger());
    // The same object must come back, which shows that the fast lookup was filled for the loaded
    // items.
    EXPECT_EQ(copy, loaded.Get(copy->GetPath()));
  }

  loaded.ClearSortState();
  loaded.Sort(SortBySize, SortOrderDescending);
  // Sizes grow with the item number, so the largest belongs to item 9999.
  EXPECT_EQ(ItemPath(kCount - 1), loaded[0]->GetPath());

  list.RemoveDiscCache(10025);
  EXPECT_FALSE(fs::exists(cacheFile));
  CFileItemList gone("/media/library/");
  EXPECT_FALSE(gone.Load(10025));
}

TEST_F(FileItemListCacheTest, EmptyDamagedAndForeignCachesAreRejected)
{
  CFileItemList empty("/media/empty/");
  // An empty list is not saved even though the services are installed.
  EXPECT_FALSE(empty.Save());

  CFileItemList list("/media/a/");
  for (int i = 0; i < 20; ++i)
    list.Add(Item(ItemPath(i)));
  ASSERT_TRUE(list.Save());
  const fs::path cacheFile = m_files.RealPath(list.GetDiscFileCache());

  // Another folder's listing under this folder's name (a hash collision).
  CFileItemList other("/media/b/");
  // The copy is made before the file is cut below, so it is intact and only the path stored in it
  // is wrong.
  fs::copy_file(cacheFile, m_files.RealPath(other.GetDiscFileCache()));
  EXPECT_FALSE(other.Load());
  EXPECT_EQ(0, other.Size());
  // A rejected cache must not leave its own path or items in the list.
  EXPECT_EQ("/media/b/", other.GetPath());

  // Cutting the last 7 bytes leaves most items readable. Load must still fail and keep none of
  // them, rather than show part of a folder.
  fs::resize_file(cacheFile, fs::file_size(cacheFile) - 7);
  CFileItemList damaged("/media/a/");
  EXPECT_FALSE(damaged.Load());
  EXPECT_EQ(0, damaged.Size());
}
