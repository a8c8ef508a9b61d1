/*
 * Keeps an ordered listing of shared items, finds them by path, sorts them and stores the whole
 * listing in a cache file. The order lives in m_items; with fast look-up on, m_map finds the same
 * items by path, so code that adds or removes items has to bring the map along. Methods call each
 * other while holding m_lock, as Load does with LoadArchive and that with ClearItems, so one
 * thread must be able to take the lock again. Save writes through Archive and Load reads through
 * LoadArchive, so the two must agree field by field.
 */
#include "items/FileItemList.h"

#include "core/Archive.h"
#include "core/Log.h"
#include "core/MD5.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "items/FileItemListServices.h"
#include "items/MusicTagServices.h"
#include "items/SortUtils.h"
#include "paths/PathUtils.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <typeinfo>
#include <utility>

namespace
{

// Listings too large for any folder are damage, not data.
constexpr int kMaxArchivedItems = 1 << 24;

// The name only has to be stable and well spread; the first four digest
// bytes of the exact path (paths differ by case on this system).
uint32_t PathHash(const std::string& path)
{
  CMD5 md5;
  md5.Append(path.data(), path.size());
  unsigned char digest[16];
  md5.Finalize(digest);
  // The first byte ends up highest: bytes 12 34 56 78 (hex) give 0x12345678, so the %08x of the
  // cache names prints the digest's first eight hex digits. The casts come before the shifts
  // because a byte of 0x80 or more, promoted to int, would not fit when shifted by 24.
  return (static_cast<uint32_t>(digest[0]) << 24) | (static_cast<uint32_t>(digest[1]) << 16) |
         (static_cast<uint32_t>(digest[2]) << 8) | static_cast<uint32_t>(digest[3]);
}

// Sort adds SortAttributeIgnoreFolders for these keys, whatever attributes the caller passed.
bool NeedsFolderIgnore(SortBy sortBy)
{
  switch (sortBy)
  {
    case SortByFile:
    case SortByYear:
    case SortByRating:
    case SortByPlaylist:
    case SortBySortTitle:
    case SortByDateAdded:
    case SortByLastPlayed:
    case SortByPlaycount:
      return true;
    default:
      return false;
  }
}

// One function serves both directions so that the five values keep one order in the file. The
// enums travel as int; a value added or moved on one side only would shift everything read after
// it.
void ArchiveSortDescription(CArchive& ar, SortDescription& description)
{
  if (ar.IsStoring())
  {
    ar << static_cast<int>(description.sortBy);
    ar << static_cast<int>(description.sortOrder);
    ar << static_cast<int>(description.sortAttributes);
    ar << description.limitStart;
    ar << description.limitEnd;
    return;
  }
  int sortBy = 0;
  int sortOrder = 0;
  int attributes = 0;
  ar >> sortBy;
  ar >> sortOrder;
  ar >> attributes;
  ar >> description.limitStart;
  ar >> description.limitEnd;
  description.sortBy = static_cast<SortBy>(sortBy);
  description.sortOrder = static_cast<SortOrder>(sortOrder);
  description.sortAttributes = static_cast<SortAttribute>(attributes);
}

// Copying and freeing a whole listing go from item to item, each in a block
// of its own and all of it touched: fetching the blocks a few items ahead
// keeps the pass from waiting on memory one item at a time.
constexpr size_t PrefetchDistance = 12;

// An index past the end or an emptied slot is accepted, so loops can pass i + PrefetchDistance
// without a check. In a list of 20 items the last useful call is at i = 7, which asks for item 19.
void PrefetchItem(const std::vector<CFileItemPtr>& items, size_t index, bool forWriting)
{
  if (index >= items.size() || !items[index])
    return;
  const char* item = reinterpret_cast<const char*>(items[index].get());
  // One request for every 64 bytes of the item: a size of 200 would give offsets 0, 64, 128 and
  // 192.
  for (size_t offset = 0; offset < sizeof(CFileItem); offset += 64)
  {
    // The read or write argument of the builtin has to be a compile-time constant, hence two calls
    // and not one that passes forWriting on.
    if (forWriting)
      __builtin_prefetch(item + offset, 1);
    else
      __builtin_prefetch(item + offset, 0);
  }
}

} // namespace

CFileItemList::CFileItemList() : CFileItem("", true) {}

CFileItemList::CFileItemList(const std::string& path) : CFileItem(path, true) {}

// Clear also runs FreeMemory on items that others still hold. An owner that wants them left as
// they are empties the list with ReleaseItems first.
CFileItemList::~CFileItemList()
{
  Clear();
}

int CFileItemList::Size() const
{
  CScopedLock lock(m_lock);
  return static_cast<int>(m_items.size());
}

bool CFileItemList::IsEmpty() const
{
  CScopedLock lock(m_lock);
  return m_items.empty();
}

// An index outside the list gives a null pointer. The result shares ownership, so the item stays
// alive even if it is removed from the list right after.
CFileItemPtr CFileItemList::Get(int index) const
{
  CScopedLock lock(m_lock);
  if (index < 0 || static_cast<size_t>(index) >= m_items.size())
    return {};
  return m_items[static_cast<size_t>(index)];
}

// Takes no lock itself: callers hold m_lock for as long as the search runs. With fast look-up the
// map needs the exact key; without it IsPath decides, from the front of the list. No match gives
// null.
CFileItemPtr CFileItemList::FindByPath(const std::string& path) const
{
  if (m_fastLookup)
  {
    const auto it = m_map.find(path);
    return it != m_map.end() ? it->second : CFileItemPtr();
  }
  for (const CFileItemPtr& item : m_items)
  {
    if (item->IsPath(path))
      return item;
  }
  return {};
}

CFileItemPtr CFileItemList::Get(const std::string& path) const
{
  CScopedLock lock(m_lock);
  return FindByPath(path);
}

bool CFileItemList::Contains(const std::string& path) const
{
  CScopedLock lock(m_lock);
  return FindByPath(path) != nullptr;
}

// The vector is a copy, so it can be walked without the lock while the list changes; the items in
// it are the same objects the list holds.
std::vector<CFileItemPtr> CFileItemList::GetList() const
{
  CScopedLock lock(m_lock);
  return m_items;
}

void CFileItemList::AddToLookup(const CFileItemPtr& item)
{
  // The first item with a path is the one a linear search would find.
  if (m_fastLookup)
    m_map.try_emplace(item->GetPath(), item);
}

// Called after the item has left m_items, with the caller keeping it alive, since its path is read
// here. If A and B share a path and A is the entry, removing B changes nothing, while removing A
// makes B the entry.
void CFileItemList::RemoveFromLookup(const CFileItem* item)
{
  if (!m_fastLookup)
    return;
  const auto it = m_map.find(item->GetPath());
  // The path may be mapped to another item with the same path; that entry has to stay.
  if (it == m_map.end() || it->second.get() != item)
    return;
  m_map.erase(it);
  for (const CFileItemPtr& other : m_items)
  {
    if (other.get() != item && other->IsPath(item->GetPath()))
    {
      m_map.emplace(other->GetPath(), other);
      return;
    }
  }
}

// The map is emptied even when fast look-up is off, which is how SetFastLookup(false) lets go of
// the references held there. Going front to back with try_emplace keeps the first item of each
// path.
void CFileItemList::RebuildLookup()
{
  m_map.clear();
  if (!m_fastLookup)
    return;
  for (const CFileItemPtr& item : m_items)
    m_map.try_emplace(item->GetPath(), item);
}

void CFileItemList::Add(CFileItemPtr item)
{
  if (!item)
    return;
  CScopedLock lock(m_lock);
  m_items.push_back(std::move(item));
  // The parameter was emptied by the move, so the item is read back from the list.
  AddToLookup(m_items.back());
}

// Takes the items over and leaves the batch empty for reuse. Null entries are dropped.
void CFileItemList::AddItems(std::vector<CFileItemPtr>& batch)
{
  CScopedLock lock(m_lock);
  // Grown as push_back would: a listing adds batch after batch.
  const size_t needed = m_items.size() + batch.size();
  // Reserving just what is needed would reallocate on nearly every batch. With 100 items in a
  // capacity of 100 and a batch of 10, this reserves 200 and not 110.
  if (needed > m_items.capacity())
    m_items.reserve(std::max(needed, 2 * m_items.capacity()));
  // Moved as one block rather than pushed one by one.
  const auto end = std::remove(batch.begin(), batch.end(), nullptr);
  // Remembers where the new items begin, so that only they are added to the map.
  const size_t first = m_items.size();
  m_items.insert(m_items.end(), std::make_move_iterator(batch.begin()),
                 std::make_move_iterator(end));
  if (m_fastLookup)
  {
    for (size_t i = first; i < m_items.size(); ++i)
      AddToLookup(m_items[i]);
  }
  batch.clear();
}

void CFileItemList::AddFront(CFileItemPtr item, int position)
{
  if (!item)
    return;
  CScopedLock lock(m_lock);
  const long size = static_cast<long>(m_items.size());
  // A negative position counts from the end. In a list of 5, -1 gives 4, just before the last
  // item; -9 gives -4 and is clamped to 0; 8 is clamped to 5, which appends.
  long at = position >= 0 ? position : size + position;
  at = std::clamp(at, 0L, size);
  m_items.insert(m_items.begin() + at, item);
  // An item placed before another with its path becomes the one found.
  if (m_fastLookup)
    RebuildLookup();
}

void CFileItemList::Append(const CFileItemList& other)
{
  // Both locks are taken in one step, so two threads appending two lists to each other cannot
  // block one another for good.
  std::scoped_lock lock(m_lock, other.m_lock);
  // A copy first: the other list may be this one.
  const std::vector<CFileItemPtr> items = other.m_items;
  m_items.reserve(m_items.size() + items.size());
  for (const CFileItemPtr& item : items)
  {
    m_items.push_back(item);
    AddToLookup(item);
  }
}

// Shares the items with the other list and does not copy them; Copy is the one that makes new
// items. Whether this list uses fast look-up stays its own choice. With append set, the present
// items stay in front, but path, label and sort settings are still replaced.
void CFileItemList::Assign(const CFileItemList& other, bool append)
{
  if (&other == this)
    return;
  std::scoped_lock lock(m_lock, other.m_lock);
  if (!append)
    Clear();
  Append(other);
  SetPath(other.GetPath());
  SetLabel(other.GetLabel());
  m_sortDetails = other.m_sortDetails;
  m_sortDescription = other.m_sortDescription;
  m_sortIgnoreFolders = other.m_sortIgnoreFolders;
  m_replaceListing = other.m_replaceListing;
  m_content = other.m_content;
  m_mapProperties = other.m_mapProperties;
  m_cacheToDisc = other.m_cacheToDisc;
}

void CFileItemList::Assign(CFileItemList&& other)
{
  if (&other == this)
    return;
  std::scoped_lock lock(m_lock, other.m_lock);
  Clear();
  // The items change hands without a reference taken and dropped on each,
  // and the emptied list frees nothing of theirs when it goes.
  m_items = std::move(other.m_items);
  // A moved-from vector need not be empty by the standard, and the step below appends it again.
  // The other list's map is cleared too, since it would still hold references to the items.
  other.m_items.clear();
  other.m_map.clear();
  for (const CFileItemPtr& item : m_items)
    AddToLookup(item);
  // The rest as a copy takes it: appending the emptied list adds no item.
  Assign(other, true);
}

// Makes a new item for each one in the other list, so later changes to one list's items do not
// show in the other's. Without copyItems the list takes over the settings and ends up empty.
bool CFileItemList::Copy(const CFileItemList& other, bool copyItems)
{
  if (&other == this)
    return true;
  std::scoped_lock lock(m_lock, other.m_lock);
  Clear();
  CFileItem::operator=(other);
  // Set after Clear has emptied the old map and before items come in, because AddToLookup goes by
  // this flag.
  m_fastLookup = other.m_fastLookup;
  m_sortDescription = other.m_sortDescription;
  m_sortIgnoreFolders = other.m_sortIgnoreFolders;
  m_replaceListing = other.m_replaceListing;
  m_content = other.m_content;
  m_cacheToDisc = other.m_cacheToDisc;
  m_sortDetails = other.m_sortDetails;
  if (!copyItems)
    return true;
  m_items.reserve(other.m_items.size());
  for (const CFileItemPtr& item : other.m_items)
  {
    m_items.push_back(CFileItem::MakeShared(*item));
    AddToLookup(m_items.back());
  }
  return true;
}

// Copies like the other overload, but writes into the donor's old items where it can, to save
// allocations. The donor ends up without items. The callback gets each source item in list order
// and runs while the locks are held.
bool CFileItemList::Copy(const CFileItemList& other, CFileItemList& donor,
                         const std::function<void(const CFileItem&)>& copied)
{
  // Reuse needs three separate lists: if the donor were the source, its items would be taken away
  // before they were read. Here a plain copy is made and the callback runs in a pass of its own.
  if (&other == this || &donor == this || &donor == &other)
  {
    Copy(other);
    if (copied)
    {
      CScopedLock lock(other.m_lock);
      for (const CFileItemPtr& item : other.m_items)
        copied(*item);
    }
    return true;
  }
  std::scoped_lock lock(m_lock, other.m_lock, donor.m_lock);
  std::vector<CFileItemPtr> spare;
  spare.swap(donor.m_items);
  // Needed before the use counts are tested: with fast look-up on, the donor's map holds a second
  // reference to its items, and none would count as unshared.
  donor.m_map.clear();
  Copy(other, false);
  m_items.reserve(other.m_items.size());
  for (size_t i = 0; i < other.m_items.size(); ++i)
  {
    PrefetchItem(other.m_items, i + PrefetchDistance, false);
    PrefetchItem(spare, i + PrefetchDistance, true);
    const CFileItem& source = *other.m_items[i];
    // A derived item would keep its own part; the copies are plain items.
    const bool unshared = i < spare.size() && spare[i].use_count() == 1;
    if (unshared && typeid(*spare[i]) == typeid(CFileItem))
    {
      *spare[i] = source;
      m_items.push_back(std::move(spare[i]));
    }
    else
    {
      m_items.push_back(CFileItem::MakeShared(source));
    }
    if (m_fastLookup)
      AddToLookup(m_items.back());
    if (copied)
      copied(source);
  }
  return true;
}

void CFileItemList::Remove(int index)
{
  CScopedLock lock(m_lock);
  if (index < 0 || static_cast<size_t>(index) >= m_items.size())
    return;
  // Keeps the item alive past the erase, since RemoveFromLookup still reads its path.
  const CFileItemPtr item = m_items[static_cast<size_t>(index)];
  m_items.erase(m_items.begin() + index);
  RemoveFromLookup(item.get());
}

// Closes the gaps in a single pass and keeps the order. With A B C D and B removed, C moves to
// slot 1, D to slot 2, and the tail from slot 3 is erased. The predicate must not change this
// list: the iterators would no longer hold.
void CFileItemList::RemoveIf(const std::function<bool(const CFileItem&)>& remove)
{
  CScopedLock lock(m_lock);
  auto kept = m_items.begin();
  for (auto it = m_items.begin(); it != m_items.end(); ++it)
  {
    if (remove(**it))
      continue;
    if (kept != it)
      *kept = std::move(*it);
    ++kept;
  }
  if (kept == m_items.end())
    return;
  m_items.erase(kept, m_items.end());
  if (m_fastLookup)
    RebuildLookup();
}

// The positions are in ascending order and hold only until the list next changes.
std::vector<int> CFileItemList::FindIndices(const std::function<bool(const CFileItem&)>& pick) const
{
  CScopedLock lock(m_lock);
  std::vector<int> indices;
  for (size_t i = 0; i < m_items.size(); ++i)
  {
    if (pick(*m_items[i]))
      indices.push_back(static_cast<int>(i));
  }
  return indices;
}

// Looks for this very object, not for an equal path, so another item with the same path is left in
// place.
void CFileItemList::Remove(const CFileItem* item)
{
  CScopedLock lock(m_lock);
  const auto it = std::find_if(m_items.begin(), m_items.end(),
                               [item](const CFileItemPtr& entry) { return entry.get() == item; });
  if (it == m_items.end())
    return;
  const CFileItemPtr removed = *it;
  m_items.erase(it);
  RemoveFromLookup(removed.get());
}

// Overwrites the first item with that path in place, so everyone holding a pointer to it sees the
// new content. Returns false if the path is not listed; nothing is added then.
bool CFileItemList::ReplaceItem(CFileItemPtr item)
{
  if (!item)
    return false;
  CScopedLock lock(m_lock);
  for (const CFileItemPtr& entry : m_items)
  {
    if (!entry->IsPath(item->GetPath()))
      continue;
    if (entry != item)
    {
      // The listed path stays, and with it the fast look-up's key.
      const std::string path = entry->GetPath();
      *entry = *item;
      entry->SetPath(path);
      entry->SetInvalid();
    }
    return true;
  }
  return false;
}

void CFileItemList::Swap(int index1, int index2)
{
  CScopedLock lock(m_lock);
  const int size = static_cast<int>(m_items.size());
  if (index1 == index2 || index1 < 0 || index2 < 0 || index1 >= size || index2 >= size)
    return;
  std::swap(m_items[static_cast<size_t>(index1)], m_items[static_cast<size_t>(index2)]);
  // If the two items share a path, the other one now comes first and has to become the map's
  // entry.
  if (m_fastLookup)
    RebuildLookup();
}

void CFileItemList::Reserve(size_t count)
{
  CScopedLock lock(m_lock);
  m_items.reserve(count);
}

void CFileItemList::ClearItems()
{
  CScopedLock lock(m_lock);
  // The layouts of the items go with the screen they were made for. One
  // pass: a large listing does not fit the caches twice.
  for (size_t i = 0; i < m_items.size(); ++i)
  {
    PrefetchItem(m_items, i + PrefetchDistance, true);
    m_items[i]->FreeMemory();
    // With fast look-up on, the map still holds a reference, so the item itself goes only when the
    // map is cleared below.
    m_items[i].reset();
  }
  m_items.clear();
  m_map.clear();
}

// Drops the references without calling FreeMemory, for items that live on elsewhere and should
// keep what they have.
void CFileItemList::ReleaseItems()
{
  CScopedLock lock(m_lock);
  m_items.clear();
  m_map.clear();
}

// Path, label, properties, the fast look-up flag, m_sortIgnoreFolders and m_cacheToDisc are left
// as they are.
void CFileItemList::Clear()
{
  CScopedLock lock(m_lock);
  ClearItems();
  m_sortDescription = SortDescription();
  m_sortDetails.clear();
  m_replaceListing = false;
  m_content.clear();
}

void CFileItemList::SetFastLookup(bool fastLookup)
{
  CScopedLock lock(m_lock);
  if (fastLookup == m_fastLookup)
    return;
  m_fastLookup = fastLookup;
  RebuildLookup();
}

bool CFileItemList::GetFastLookup() const
{
  CScopedLock lock(m_lock);
  return m_fastLookup;
}

void CFileItemList::Sort(SortBy sortBy, SortOrder sortOrder, SortAttribute attributes)
{
  SortDescription description(sortBy, sortOrder);
  description.sortAttributes = attributes;
  Sort(description);
}

void CFileItemList::Stack()
{
  CScopedLock lock(m_lock);
  GetServices<FileItemListServices>()->stackFiles(*this);
}

void CFileItemList::Sort(SortDescription sortDescription)
{
  CScopedLock lock(m_lock);
  // No sort key means the present order stays, and so does the record of the last sort.
  if (sortDescription.sortBy == SortByNone)
    return;
  // A repeat of the last request returns at once, even if items were added since; ClearSortState
  // makes the next call sort again.
  if (sortDescription.sortBy == m_sortDescription.sortBy &&
      sortDescription.sortOrder == m_sortDescription.sortOrder &&
      sortDescription.sortAttributes == m_sortDescription.sortAttributes)
    return;

  SortAttribute attributes = sortDescription.sortAttributes;
  if (NeedsFolderIgnore(sortDescription.sortBy) || m_sortIgnoreFolders)
    attributes = static_cast<SortAttribute>(attributes | SortAttributeIgnoreFolders);

  std::vector<SortUtils::Ordered> order;
  if (sortDescription.sortBy == SortByLabel)
  {
    // The label order reads three things of an item: no field map each.
    order = SortUtils::OrderByLabel(
        sortDescription.sortOrder, attributes, m_items.size(),
        [this](size_t i, SortUtils::LabelKey& key) { m_items[i]->ToLabelKey(key); },
        SortUtils::LabelTexts::FromLabel);
  }
  else if (sortDescription.sortBy == SortByTitle)
  {
    // The same order as by the field maps, from one field an item.
    SortItem scratch;
    // The scratch item is shared by all the calls, so its storage is reused from item to item.
    order = SortUtils::OrderByLabel(sortDescription.sortOrder, attributes, m_items.size(),
                                    [this, &scratch](size_t i, SortUtils::LabelKey& key) {
                                      m_items[i]->ToTitleKey(key, scratch);
                                    });
  }
  else if (sortDescription.sortBy == SortBySortTitle)
  {
    SortItem scratch;
    order = SortUtils::OrderByLabel(sortDescription.sortOrder, attributes, m_items.size(),
                                    [this, &scratch](size_t i, SortUtils::LabelKey& key) {
                                      m_items[i]->ToSortTitleKey(key, scratch);
                                    });
  }
  else
  {
    const Fields& fields = SortUtils::GetFieldsForSorting(sortDescription.sortBy);
    // Items write different entries, so each starts from an empty one.
    SortUtils::OrderEach(
        sortDescription.sortBy, sortDescription.sortOrder, attributes, m_items.size(),
        [this, &fields](size_t i, SortItem& sortable) {
          sortable.clear();
          m_items[i]->ToSortable(sortable, fields);
          // Written after ToSortable, so that the position in m_items is what this field holds,
          // whatever the item put there.
          sortable[FieldId] = static_cast<unsigned long long>(i);
          return true;
        },
        order);
  }

  std::vector<CFileItemPtr> sorted;
  sorted.reserve(m_items.size());
  for (SortUtils::Ordered& place : order)
  {
    // Each pointer is moved out of its old slot, so every index has to appear exactly once in the
    // order: a missing one would lose its item, a repeated one would find a null pointer. With the
    // label "The Wall" and an article of 4, the sort label becomes "Wall".
    CFileItemPtr& item = m_items[place.index];
    if (place.textIsLabel)
      item->SetAsciiSortLabel(std::string_view(item->GetLabel()).substr(place.article));
    else
      item->SetSortLabel(std::move(place.text));
    sorted.push_back(std::move(item));
  }
  m_items.swap(sorted);
  // Stores the request as the caller made it, without the folder attribute added above; otherwise
  // the same request would not match the test at the top next time.
  m_sortDescription = sortDescription;
}

void CFileItemList::ClearSortState()
{
  CScopedLock lock(m_lock);
  m_sortDescription = SortDescription();
}

void CFileItemList::Randomize()
{
  CScopedLock lock(m_lock);
  std::random_device seed;
  std::mt19937 generator(seed());
  std::shuffle(m_items.begin(), m_items.end(), generator);
  if (m_fastLookup)
    RebuildLookup();
}

void CFileItemList::AddSortMethod(SortBy sortBy, int buttonLabel, const CItemLabelMasks& labelMasks,
                                  SortAttribute attributes)
{
  SortDescription description(sortBy);
  description.sortAttributes = attributes;
  AddSortMethod(description, buttonLabel, labelMasks);
}

void CFileItemList::AddSortMethod(SortBy sortBy, SortAttribute attributes, int buttonLabel,
                                  const CItemLabelMasks& labelMasks)
{
  AddSortMethod(sortBy, buttonLabel, labelMasks, attributes);
}

// Only the sort key and the attributes are taken over; the order and limits of the given
// description are not.
void CFileItemList::AddSortMethod(SortDescription sortDescription, int buttonLabel,
                                  const CItemLabelMasks& labelMasks)
{
  ViewSortEntry entry;
  entry.sortDescription.sortBy = sortDescription.sortBy;
  entry.sortDescription.sortAttributes = sortDescription.sortAttributes;
  entry.buttonLabel = buttonLabel;
  entry.labelMasks = labelMasks;
  CScopedLock lock(m_lock);
  m_sortDetails.push_back(entry);
}

void CFileItemList::ClearSortMethods()
{
  CScopedLock lock(m_lock);
  m_sortDetails.clear();
}

std::vector<ViewSortEntry> CFileItemList::GetSortDetails() const
{
  CScopedLock lock(m_lock);
  return m_sortDetails;
}

int CFileItemList::GetFileCount() const
{
  CScopedLock lock(m_lock);
  return static_cast<int>(std::count_if(
      m_items.begin(), m_items.end(), [](const CFileItemPtr& item) { return !item->m_bIsFolder; }));
}

int CFileItemList::GetFolderCount() const
{
  CScopedLock lock(m_lock);
  return static_cast<int>(std::count_if(
      m_items.begin(), m_items.end(), [](const CFileItemPtr& item) { return item->m_bIsFolder; }));
}

// The parent folder entry is left out of the count only when it is the first item: a parent entry
// and 7 files give 7.
int CFileItemList::GetObjectCount() const
{
  CScopedLock lock(m_lock);
  const int count = static_cast<int>(m_items.size());
  if (count > 0 && m_items.front()->IsParentFolder())
    return count - 1;
  return count;
}

int CFileItemList::GetMarkedCount() const
{
  CScopedLock lock(m_lock);
  return static_cast<int>(std::count_if(
      m_items.begin(), m_items.end(), [](const CFileItemPtr& item) { return item->IsSelected(); }));
}

void CFileItemList::FillInDefaultIcons()
{
  CScopedLock lock(m_lock);
  for (const CFileItemPtr& item : m_items)
    item->FillInDefaultIcon();
}

std::string CFileItemList::GetDiscFileCache(int windowId) const
{
  const std::string& path = GetPath();
  const unsigned int hash = PathHash(path);
  // Library and removable-media caches are deleted by prefix when their source changes,
  // whichever window stored them.
  if (IsMusicDb())
    return TextUtils::Format("special://temp/mdb-%08x.fi", hash);
  if (IsVideoDb())
    return TextUtils::Format("special://temp/vdb-%08x.fi", hash);
  if (IsSmartPlayList())
    return TextUtils::Format("special://temp/sp-%08x.fi", hash);
  if (IsOnDVD() || PathUtils::IsCDDA(path))
    return TextUtils::Format("special://temp/r-%08x.fi", hash);
  if (windowId != 0)
    return TextUtils::Format("special://temp/%i-%08x.fi", windowId, hash);
  return TextUtils::Format("special://temp/%08x.fi", hash);
}

bool CFileItemList::Save(int windowId)
{
  CScopedLock lock(m_lock);
  // An empty list writes nothing, and a cache file from before stays as it is.
  if (m_items.empty())
    return false;
  const auto files = GetServices<FileItemListServices>();
  const std::string cacheFile = GetDiscFileCache(windowId);
  std::unique_ptr<IArchiveFile> file = files->openCacheForWrite(cacheFile);
  if (!file)
  {
    CLog::Log(LOGDEBUG, "CFileItemList::Save - unable to create %s", cacheFile.c_str());
    return false;
  }
  bool failed = false;
  {
    CArchive ar(file.get(), CArchive::store);
    Archive(ar);
    // Data still in the buffer can fail to be written too, so it is flushed before the failure is
    // read.
    ar.FlushBuffer();
    failed = ar.HasFailed();
  }
  // The file is closed before it may be deleted below; the archive that used it has already gone
  // with its block.
  file.reset();
  if (!failed)
    return true;
  CLog::Log(LOGDEBUG, "CFileItemList::Save - unable to write %s", cacheFile.c_str());
  files->deleteCache(cacheFile);
  return false;
}

bool CFileItemList::Load(int windowId)
{
  CScopedLock lock(m_lock);
  // A copy, because LoadArchive replaces the list's own path with the one from the file.
  const std::string path = GetPath();
  const std::string cacheFile = GetDiscFileCache(windowId);
  std::unique_ptr<IArchiveFile> file = GetServices<FileItemListServices>()->openCacheForRead(
      cacheFile);
  if (!file)
    return false;
  bool failed = false;
  {
    CArchive ar(file.get(), CArchive::load);
    failed = !LoadArchive(ar) || ar.HasFailed();
  }
  // Another path with the same hash is another folder's listing.
  if (!failed && GetPath() == path)
    return true;
  // A damaged file would fail the same way on every later load.
  file.reset();
  // A readable file that belongs to another path is kept, as it is still good for that folder.
  if (failed)
    GetServices<FileItemListServices>()->deleteCache(cacheFile);
  // Drops what was read from the file and puts the asked-for path back, so the caller can fill the
  // list from its source.
  ClearItems();
  SetPath(path);
  return false;
}

void CFileItemList::RemoveDiscCache(int windowId) const
{
  const std::string cacheFile = GetDiscFileCache(windowId);
  CLog::Log(LOGDEBUG, "Clearing cached fileitems [%s]", cacheFile.c_str());
  GetServices<FileItemListServices>()->deleteCache(cacheFile);
}

void CFileItemList::Archive(CArchive& ar)
{
  CScopedLock lock(m_lock);
  if (ar.IsStoring())
  {
    CFileItem::Archive(ar);
    // The count comes well before the items, and LoadArchive reads the fields in exactly this
    // order. A change here needs the same change there, and older cache files would then be
    // misread.
    ar << static_cast<int>(m_items.size());
    ar << m_fastLookup;
    ArchiveSortDescription(ar, m_sortDescription);
    ar << m_sortIgnoreFolders;
    ar << static_cast<int>(m_cacheToDisc);
    ar << static_cast<int>(m_sortDetails.size());
    for (ViewSortEntry& entry : m_sortDetails)
    {
      ArchiveSortDescription(ar, entry.sortDescription);
      ar << entry.buttonLabel;
      ar << entry.labelMasks.m_strLabelFile;
      ar << entry.labelMasks.m_strLabel2File;
      ar << entry.labelMasks.m_strLabelFolder;
      ar << entry.labelMasks.m_strLabel2Folder;
    }
    ar << m_content;
    ar << m_replaceListing;
    for (const CFileItemPtr& item : m_items)
      item->Archive(ar);
    return;
  }
  LoadArchive(ar);
}

bool CFileItemList::LoadArchive(CArchive& ar)
{
  CScopedLock lock(m_lock);
  ClearItems();
  CFileItem::Archive(ar);
  int count = 0;
  bool fastLookup = false;
  ar >> count;
  ar >> fastLookup;
  ArchiveSortDescription(ar, m_sortDescription);
  ar >> m_sortIgnoreFolders;
  int cacheToDisc = 0;
  ar >> cacheToDisc;
  // The number comes from a file, so it is checked against the enum's range before the cast;
  // anything outside becomes IfSlow.
  m_cacheToDisc = cacheToDisc >= 0 && cacheToDisc <= static_cast<int>(CacheType::Always)
                      ? static_cast<CacheType>(cacheToDisc)
                      : CacheType::IfSlow;
  int details = 0;
  ar >> details;
  m_sortDetails.clear();
  // A negative count skips the loop, and one that is too large ends as soon as the archive reports
  // a failure.
  for (int i = 0; i < details && !ar.HasFailed(); ++i)
  {
    ViewSortEntry entry;
    ArchiveSortDescription(ar, entry.sortDescription);
    ar >> entry.buttonLabel;
    ar >> entry.labelMasks.m_strLabelFile;
    ar >> entry.labelMasks.m_strLabel2File;
    ar >> entry.labelMasks.m_strLabelFolder;
    ar >> entry.labelMasks.m_strLabel2Folder;
    m_sortDetails.push_back(std::move(entry));
  }
  ar >> m_content;
  ar >> m_replaceListing;
  m_fastLookup = fastLookup;
  if (count < 0 || count > kMaxArchivedItems)
    return false;
  // Reserves at most 65536 places, so a wrong count cannot claim a large block up front. For a
  // count of 1000000 the vector grows as items are really read.
  m_items.reserve(static_cast<size_t>(std::min(count, 1 << 16)));
  for (int i = 0; i < count && !ar.HasFailed(); ++i)
  {
    auto item = CFileItem::MakeShared();
    item->Archive(ar);
    m_items.push_back(std::move(item));
  }
  // The map is built once at the end, since an item has no path to be listed under until it has
  // been read.
  RebuildLookup();
  // After a failure the items read so far are still in the list; Load clears them.
  return !ar.HasFailed();
}

// The service gets the list itself, so its changes are made in place; unlike Stack, this method
// takes no lock around the call.
void CFileItemList::ApplyCueSheets()
{
  GetServices<MusicTagServices>()->applyCueSheets(*this);
}
