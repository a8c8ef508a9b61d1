#include "filesystem/DirectoryCache.h"
#include "filesystem/IDirectory.h"
#include "items/FileItemList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using XFILE::CDirectoryCache;

namespace
{

std::string Folder(int i)
{
  return "smb://host/folder" + std::to_string(i) + "/";
}

void Store(CDirectoryCache& cache, const std::string& path, int type,
           const std::string& file = "a.avi")
{
  CFileItemList items;
  items.SetPath(path);
  items.Add(std::make_shared<CFileItem>(path + file, false));
  cache.SetDirectory(path, items, type);
}

bool Has(CDirectoryCache& cache, const std::string& path)
{
  CFileItemList items;
  return cache.GetDirectory(path, items, true);
}

} // namespace

TEST(DirectoryCache, HandsOutByTypeAndRequest)
{
  CDirectoryCache cache;
  Store(cache, "smb://host/none/", XFILE::LISTING_CACHE_NONE);
  Store(cache, "smb://host/once/", XFILE::LISTING_CACHE_ON_REQUEST);
  Store(cache, "smb://host/always/", XFILE::LISTING_CACHE_ALWAYS);

  CFileItemList items;
  EXPECT_FALSE(cache.GetDirectory("smb://host/none/", items, true));
  EXPECT_FALSE(cache.GetDirectory("smb://host/once/", items, false));
  EXPECT_EQ(items.Size(), 0) << "a refused request leaves the items alone";
  EXPECT_TRUE(cache.GetDirectory("smb://host/once/", items, true));
  EXPECT_EQ(items.Size(), 1);
  EXPECT_TRUE(cache.GetDirectory("smb://host/always/", items, false));
  ASSERT_EQ(items.Size(), 1);

  // Items handed out are copies: changing them leaves the stored listing.
  items[0]->SetPath("changed");
  CFileItemList again;
  ASSERT_TRUE(cache.GetDirectory("smb://host/always/", again));
  EXPECT_EQ(again[0]->GetPath(), "smb://host/always/a.avi");

  // Storing with type 0 neither stores nor drops an existing entry.
  Store(cache, "smb://host/once/", XFILE::LISTING_CACHE_NONE, "other.avi");
  ASSERT_TRUE(cache.GetDirectory("smb://host/once/", items, true));
  EXPECT_EQ(items[0]->GetPath(), "smb://host/once/a.avi");
}

TEST(DirectoryCache, StoredPathIgnoresOptionsAndTrailingSlashButNotCase)
{
  CDirectoryCache cache;
  Store(cache, "smb://host/a/", XFILE::LISTING_CACHE_ON_REQUEST);
  EXPECT_TRUE(Has(cache, "smb://host/a?opt=1"));
  EXPECT_TRUE(Has(cache, "smb://host/a"));
  EXPECT_FALSE(Has(cache, "smb://host/A"));
}

TEST(DirectoryCache, EvictsTheLeastRecentlyUsedEvictableEntry)
{
  CDirectoryCache cache;
  for (int i = 0; i < 50; ++i)
    Store(cache, Folder(i), XFILE::LISTING_CACHE_ON_REQUEST);

  // A hit and an existence test both count as use.
  ASSERT_TRUE(Has(cache, Folder(0)));
  bool inCache = false;
  cache.FileExists(Folder(1) + "x.avi", inCache);
  ASSERT_TRUE(inCache);

  Store(cache, Folder(50), XFILE::LISTING_CACHE_ON_REQUEST);
  int kept = 0;
  for (int i = 0; i <= 50; ++i)
    kept += Has(cache, Folder(i)) ? 1 : 0;
  EXPECT_EQ(kept, 50);
  EXPECT_FALSE(Has(cache, Folder(2)));
  EXPECT_TRUE(Has(cache, Folder(0)));
  EXPECT_TRUE(Has(cache, Folder(1)));
  EXPECT_TRUE(Has(cache, Folder(50)));
}

TEST(DirectoryCache, PermanentEntriesAreNeitherCountedNorEvicted)
{
  CDirectoryCache cache;
  for (int i = 0; i < 100; ++i)
    Store(cache, Folder(1000 + i), XFILE::LISTING_CACHE_ALWAYS);
  for (int i = 0; i < 50; ++i)
    Store(cache, Folder(i), XFILE::LISTING_CACHE_ON_REQUEST);

  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(Has(cache, Folder(i))) << i;

  Store(cache, Folder(50), XFILE::LISTING_CACHE_ON_REQUEST);
  EXPECT_FALSE(Has(cache, Folder(0)));
  for (int i = 0; i < 100; ++i)
    EXPECT_TRUE(Has(cache, Folder(1000 + i))) << i;
}

TEST(DirectoryCache, FileExistsAndAddFile)
{
  CDirectoryCache cache;
  Store(cache, "/media/films/", XFILE::LISTING_CACHE_ON_REQUEST);

  struct Case
  {
    const char* path;
    bool exists;
    bool inCache;
  };
  const Case cases[] = {
      {"/media/films/a.avi", true, true},
      {"/media/films/b.avi", false, true},
      {"/media/other/a.avi", false, false},
  };
  for (const Case& c : cases)
  {
    bool inCache = !c.inCache;
    EXPECT_EQ(cache.FileExists(c.path, inCache), c.exists) << c.path;
    EXPECT_EQ(inCache, c.inCache) << c.path;
  }

  cache.AddFile("/media/films/b.avi");
  cache.AddFile("/media/other/a.avi");
  bool inCache = false;
  EXPECT_TRUE(cache.FileExists("/media/films/b.avi", inCache));
  EXPECT_FALSE(cache.FileExists("/media/other/a.avi", inCache));
  EXPECT_FALSE(inCache) << "adding to an unstored folder stores nothing";
}

TEST(DirectoryCache, ClearingFilesFoldersAndSubtrees)
{
  CDirectoryCache cache;
  for (const char* path :
       {"smb://host/share/", "smb://host/share/sub/", "smb://host/share2/", "smb://host/other/"})
    Store(cache, path, XFILE::LISTING_CACHE_ALWAYS);

  cache.ClearFile("smb://host/other/a.avi");
  EXPECT_FALSE(Has(cache, "smb://host/other/"));

  // A plain prefix test: the sibling share2 goes too.
  cache.ClearSubPaths("smb://host/share/");
  EXPECT_FALSE(Has(cache, "smb://host/share/"));
  EXPECT_FALSE(Has(cache, "smb://host/share/sub/"));
  EXPECT_FALSE(Has(cache, "smb://host/share2/"));

  Store(cache, "smb://host/x/", XFILE::LISTING_CACHE_ALWAYS);
  cache.ClearDirectory("smb://host/x");
  EXPECT_FALSE(Has(cache, "smb://host/x/"));

  Store(cache, "smb://host/x/", XFILE::LISTING_CACHE_ALWAYS);
  cache.Clear();
  EXPECT_FALSE(Has(cache, "smb://host/x/"));
}

TEST(DirectoryCache, ADetachedListingLendsItsItemsToTheNextCopy)
{
  const std::string folder = "smb://host/films/";
  const auto listing = [&](const std::vector<std::string>& names) {
    auto items = std::make_unique<CFileItemList>(folder);
    items->SetContent("movies");
    for (const std::string& name : names)
    {
      auto item = std::make_shared<CFileItem>(folder + name, false);
      item->SetLabel(name);
      item->m_dwSize = static_cast<int64_t>(name.size());
      items->Add(item);
    }
    return items;
  };

  // Shorter, as long and longer than the replaced listing.
  for (const std::vector<std::string>& names : {std::vector<std::string>{"long name one.mkv"},
                                                {"b.avi", "c.avi", "d.avi"},
                                                {"e.avi", "f.avi", "g.avi", "h.avi", "i.avi"}})
  {
    CDirectoryCache cache;
    cache.SetDirectory(folder, *listing({"a.avi", "b.avi", "c.avi"}), XFILE::LISTING_CACHE_ALWAYS);
    EXPECT_EQ(cache.DetachDirectory(folder + "x/"), nullptr);
    std::unique_ptr<CDirectoryCache::CDir> detached = cache.DetachDirectory(folder);
    ASSERT_NE(detached, nullptr);
    EXPECT_FALSE(Has(cache, folder));
    // A stored item somebody still holds must not be written over.
    const CFileItemPtr held = detached->m_Items->Get(0);

    const auto fresh = listing(names);
    cache.SetDirectory(folder, *fresh, XFILE::LISTING_CACHE_ALWAYS, std::move(detached));
    EXPECT_EQ(held->GetLabel(), "a.avi");
    // The caller's copy is its own: editing it leaves the stored listing.
    (*fresh)[0]->SetLabel("edited");
    (*fresh)[0]->m_dwSize = -1;

    CFileItemList stored;
    ASSERT_TRUE(cache.GetDirectory(folder, stored));
    EXPECT_EQ(stored.GetContent(), "movies");
    ASSERT_EQ(stored.Size(), static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
    {
      const CFileItem& item = *stored[static_cast<int>(i)];
      EXPECT_EQ(item.GetPath(), folder + names[i]);
      EXPECT_EQ(item.GetLabel(), names[i]);
      EXPECT_EQ(item.GetSortLabel(), std::wstring(names[i].begin(), names[i].end()));
      EXPECT_EQ(item.m_dwSize, static_cast<int64_t>(names[i].size()));
    }
  }
}
