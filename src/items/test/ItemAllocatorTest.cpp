#include "items/ItemAllocator.h"

#include "items/FileItem.h"
#include "items/FileItemList.h"

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// The runs are checked by the sanitizers: a run given back while one of its
// blocks is still held reads as a use after free, one never given back as a
// leak at exit.
namespace
{

constexpr int Rows = 3000;

std::string PathOf(int row)
{
  return "videodb://movies/titles/" + std::to_string(row);
}

void FillListing(CFileItemList& list)
{
  for (int row = 0; row < Rows; ++row)
  {
    auto item = CFileItem::MakeShared("Film " + std::to_string(row));
    item->SetPath(PathOf(row));
    list.Add(std::move(item));
  }
}

void ExpectRow(const CFileItem& item, int row)
{
  EXPECT_EQ("Film " + std::to_string(row), item.GetLabel());
  EXPECT_EQ(PathOf(row), item.GetPath());
}

TEST(ItemAllocatorTest, KeptItemsOutliveTheirListAndItsThread)
{
  // Kept from the first and the last run and from the middle of one, and
  // taken to another list, while the listing and its thread go.
  const std::vector<int> keptRows = {0, 1, Rows / 2, Rows - 1};
  std::vector<CFileItemPtr> kept;
  CFileItemList other;
  std::thread maker([&] {
    CFileItemList list;
    FillListing(list);
    for (int row : keptRows)
      kept.push_back(list.Get(row));
    other.Append(list);
  });
  maker.join();
  other.ClearItems();
  ASSERT_EQ(keptRows.size(), kept.size());
  for (size_t i = 0; i < kept.size(); ++i)
    ExpectRow(*kept[i], keptRows[i]);
}

TEST(ItemAllocatorTest, ListingsFreedOnOtherThreads)
{
  // The maker keeps its run open while the items go on two other threads.
  std::vector<CFileItemPtr> items;
  for (int row = 0; row < Rows; ++row)
    items.push_back(CFileItem::MakeShared("Film " + std::to_string(row)));
  std::vector<CFileItemPtr> firstHalf(items.begin(), items.begin() + Rows / 2);
  std::vector<CFileItemPtr> secondHalf(items.begin() + Rows / 2, items.end());
  items.clear();
  std::thread first([&] { firstHalf.clear(); });
  std::thread second([&] { secondHalf.clear(); });
  first.join();
  second.join();
  // The open run still hands out blocks after its others went.
  auto next = CFileItem::MakeShared(std::string("next"));
  EXPECT_EQ("next", next->GetLabel());
}

TEST(ItemAllocatorTest, CopiesAndWeakHoldersKeepTheirBlocks)
{
  std::weak_ptr<CFileItem> watcher;
  CFileItem copy;
  {
    CFileItemList list;
    FillListing(list);
    watcher = list.Get(7);
    copy = *list.Get(8);
  }
  EXPECT_TRUE(watcher.expired());
  ExpectRow(copy, 8);
}

TEST(ItemAllocatorTest, BlocksOfEverySize)
{
  // Beyond the largest run block the heap serves; a run's last bytes are
  // handed out before a new run starts.
  CItemAllocator<std::array<char, ItemBlocks::MaxBlock + 8>> large;
  auto* block = large.allocate(1);
  block->fill('x');
  large.deallocate(block, 1);
  CItemAllocator<std::array<char, 24>> small;
  std::vector<std::array<char, 24>*> blocks;
  for (size_t i = 0; i < 2 * ItemBlocks::RunSize / 24; ++i)
  {
    blocks.push_back(small.allocate(1));
    blocks.back()->fill(static_cast<char>(i));
  }
  for (size_t i = 0; i < blocks.size(); ++i)
  {
    EXPECT_EQ(static_cast<char>(i), blocks[i]->back());
    small.deallocate(blocks[i], 1);
  }
}

} // namespace
