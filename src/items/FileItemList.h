#pragma once

#include "core/CriticalSection.h"
#include "items/FileItem.h"
#include "items/SortUtils.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IArchiveFile;

// The four label format strings of a sort method: file label, file second
// label, folder label, folder second label. They live beside the list
// because the list keeps its views' sort methods.
class CItemLabelMasks
{
public:
  CItemLabelMasks() = default;
  CItemLabelMasks(const std::string& labelFile, const std::string& label2File,
                  const std::string& labelFolder = "", const std::string& label2Folder = "")
      : m_strLabelFile(labelFile), m_strLabel2File(label2File), m_strLabelFolder(labelFolder),
        m_strLabel2Folder(label2Folder)
  {}
  bool operator==(const CItemLabelMasks& other) const = default;

  std::string m_strLabelFile;
  std::string m_strLabel2File;
  std::string m_strLabelFolder;
  std::string m_strLabel2Folder;
};

// One sort method a list's views offer.
struct ViewSortEntry
{
  SortDescription sortDescription;
  int buttonLabel = 0; // localized string id
  CItemLabelMasks labelMasks;
};

// An ordered list of shared items with its own path, content kind, sort
// state and optional fast look-up by path. Every operation runs under the
// list's lock, which callers may take too (GetLock) to keep a sequence of
// calls consistent.
class CFileItemList : public CFileItem
{
public:
  enum class CacheType : int
  {
    Never = 0,
    IfSlow = 1, // media windows store a listing that took more than 1000 ms
    Always = 2,
  };

  // A list is a folder's listing: with no path it is the root of the sources.
  CFileItemList();
  explicit CFileItemList(const std::string& path);
  ~CFileItemList() override;
  CFileItemList(const CFileItemList&) = delete;
  CFileItemList& operator=(const CFileItemList&) = delete;

  CCriticalSection& GetLock() const { return m_lock; }

  int Size() const;
  bool IsEmpty() const;
  // Empty when out of range.
  CFileItemPtr Get(int index) const;
  CFileItemPtr operator[](int index) const { return Get(index); }
  // Empty when no item has the path.
  CFileItemPtr Get(const std::string& path) const;
  bool Contains(const std::string& path) const;
  std::vector<CFileItemPtr> GetList() const;

  void Add(CFileItemPtr item);
  // Adds the batch's items (nulls skipped) under one lock and empties it.
  void AddItems(std::vector<CFileItemPtr>& batch);
  // At 0 to Size(); a negative position counts from the end (-1 is before the
  // last item); positions beyond either end are clamped.
  void AddFront(CFileItemPtr item, int position);
  // The other list's items, shared.
  void Append(const CFileItemList& other);
  // The items (shared), path, label, sort methods, content, properties and
  // flags of the other list; the current items go first unless appending.
  void Assign(const CFileItemList& other, bool append = false);
  // The same, taking the other list's items; it is left without items.
  void Assign(CFileItemList&& other);
  // The list state and properties, and with copyItems a copy of every item.
  bool Copy(const CFileItemList& other, bool copyItems = true);
  // Copy, writing the copies over the donor's items where nothing else holds
  // them rather than allocating new ones. The donor is left without items.
  // `copied`, when set, sees each item of the other list in order, right
  // after its copy is made.
  bool Copy(const CFileItemList& other, CFileItemList& donor,
            const std::function<void(const CFileItem&)>& copied = nullptr);
  // Ignored out of range.
  void Remove(int index);
  // Drops every item the test picks in one pass, the rest keeping their order.
  // The test sees each item once, in order, so it may count the ones it keeps.
  void RemoveIf(const std::function<bool(const CFileItem&)>& remove);
  // The positions of the items the test picks, in order; one lock for all.
  std::vector<int> FindIndices(const std::function<bool(const CFileItem&)>& pick) const;
  void Remove(const CFileItem* item);
  // The item with the same path takes the item's content (its own path
  // stays); false when there is none. The listed object stays, so whoever
  // shows it (a view) sees the change.
  bool ReplaceItem(CFileItemPtr item);
  // Ignored when equal or out of range.
  void Swap(int index1, int index2);
  void Reserve(size_t count);
  void ClearItems();
  // Drops the items without freeing their layouts: for a list let go on
  // another thread than the GUI's while its items may still be shown.
  void ReleaseItems();
  // Items, sort state, sort methods, content and the replace-listing flag;
  // the path stays.
  void Clear();

  void SetFastLookup(bool fastLookup);
  // The listing's cue files go to the audio files they name, and leave.
  void ApplyCueSheets();
  bool GetFastLookup() const;

  // Nothing when the list already has the sort; SortByNone never reorders.
  void Sort(SortBy sortBy, SortOrder sortOrder, SortAttribute attributes = SortAttributeNone);
  void Sort(SortDescription sortDescription);
  // Joins the parts of multi-part files ("Film cd1.avi", "Film cd2.avi")
  // into single stack items.
  void Stack();
  const SortDescription& GetSortDescription() const { return m_sortDescription; }
  // Forgets the current sort, so that the next Sort runs.
  void ClearSortState();
  void Randomize();

  void SetSortIgnoreFolders(bool ignore) { m_sortIgnoreFolders = ignore; }
  bool GetSortIgnoreFolders() const { return m_sortIgnoreFolders; }

  void AddSortMethod(SortBy sortBy, int buttonLabel, const CItemLabelMasks& labelMasks,
                     SortAttribute attributes = SortAttributeNone);
  void AddSortMethod(SortBy sortBy, SortAttribute attributes, int buttonLabel,
                     const CItemLabelMasks& labelMasks);
  void AddSortMethod(SortDescription sortDescription, int buttonLabel,
                     const CItemLabelMasks& labelMasks);
  void AddSortChoice(SortBy sortBy, int buttonLabel, const CItemLabelMasks& labelMasks,
                     SortAttribute attributes = SortAttributeNone)
  {
    AddSortMethod(sortBy, buttonLabel, labelMasks, attributes);
  }
  void ClearSortMethods();
  std::vector<ViewSortEntry> GetSortDetails() const;

  int GetFileCount() const;
  int GetFolderCount() const;
  // Items less a leading parent-folder item.
  int GetObjectCount() const;
  int GetMarkedCount() const;
  void FillInDefaultIcons();

  void SetContent(const std::string& content) { m_content = content; }
  const std::string& GetContent() const { return m_content; }
  void SetReplaceListing(bool replace) { m_replaceListing = replace; }
  bool GetReplaceListing() const { return m_replaceListing; }

  void SetCacheToDisc(CacheType cacheToDisc) { m_cacheToDisc = cacheToDisc; }
  CacheType GetCacheToDisc() const { return m_cacheToDisc; }
  bool CacheToDiscAlways() const { return m_cacheToDisc == CacheType::Always; }
  bool CacheToDiscIfSlow() const { return m_cacheToDisc == CacheType::IfSlow; }

  // "special://temp/" + a prefix for the kind of listing (or the window id)
  // + the path's 32-bit hash in eight hexadecimal digits + ".fi".
  std::string GetDiscFileCache(int windowId = 0) const;
  // Writes a non-empty list to its cache file.
  bool Save(int windowId = 0);
  // Reads the cache file back; false, with the list emptied, when there is
  // none or it is damaged.
  bool Load(int windowId = 0);
  void RemoveDiscCache(int windowId = 0) const;

  // The list record and then each item as its own record.
  void Archive(CArchive& ar) override;

private:
  // False when the record is damaged.
  bool LoadArchive(CArchive& ar);
  void AddToLookup(const CFileItemPtr& item);
  void RemoveFromLookup(const CFileItem* item);
  void RebuildLookup();
  CFileItemPtr FindByPath(const std::string& path) const;

  mutable CCriticalSection m_lock;
  std::vector<CFileItemPtr> m_items;
  std::map<std::string, CFileItemPtr> m_map;
  bool m_fastLookup = false;
  SortDescription m_sortDescription;
  bool m_sortIgnoreFolders = false;
  CacheType m_cacheToDisc = CacheType::IfSlow;
  std::vector<ViewSortEntry> m_sortDetails;
  bool m_replaceListing = false;
  std::string m_content;
};
