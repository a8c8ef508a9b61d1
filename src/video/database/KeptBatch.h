#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class CFileItem;

// A listing's batch of items, its storage kept by the thread for the next
// listing: grown row by row, a long listing's batch would take fresh pages
// at each doubling, and again in every listing.
class CKeptBatch
{
public:
  CKeptBatch() { m_items.swap(Spare()); }
  ~CKeptBatch()
  {
    m_items.clear();
    // A rare huge listing does not hold its storage for the thread's life.
    if (m_items.capacity() <= KeptMost)
      Spare().swap(m_items);
  }
  CKeptBatch(const CKeptBatch&) = delete;
  CKeptBatch& operator=(const CKeptBatch&) = delete;

  std::vector<std::shared_ptr<CFileItem>>& Items() { return m_items; }

private:
  static constexpr size_t KeptMost = size_t{1} << 16;

  static std::vector<std::shared_ptr<CFileItem>>& Spare()
  {
    thread_local std::vector<std::shared_ptr<CFileItem>> spare;
    return spare;
  }

  std::vector<std::shared_ptr<CFileItem>> m_items;
};
