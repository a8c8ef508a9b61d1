#pragma once

#include "core/CriticalSection.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class CFileItem;
class CFileItemList;

namespace XFILE
{

// Copies of recent folder listings, so that revisiting a folder or asking
// whether a file of a listed folder exists does not reach the protocol again.
// Entries are keyed by the folder path without URL options and without a
// trailing separator, compared byte for byte. At most MaxEntries evictable
// entries are kept; entries of type LISTING_CACHE_ALWAYS are neither counted
// nor evicted. Listings are deep-copied in and out, so callers never share
// items with the cache. Every operation is serialised by one recursive lock.
class CDirectoryCache
{
public:
  class CDir
  {
  public:
    explicit CDir(int cacheType);
    virtual ~CDir();
    CDir(const CDir&) = delete;
    CDir& operator=(const CDir&) = delete;

    void SetLastAccess(uint32_t& accessCounter);
    uint32_t GetLastAccess() const { return m_lastAccess; }
    int GetCacheType() const { return m_cacheType; }

    std::unique_ptr<CFileItemList> m_Items;

  private:
    int m_cacheType;
    uint32_t m_lastAccess = 0;
  };

  static constexpr size_t MaxEntries = 50;

  // The process-wide cache.
  static CDirectoryCache& GetInstance();

  CDirectoryCache();
  virtual ~CDirectoryCache();
  CDirectoryCache(const CDirectoryCache&) = delete;
  CDirectoryCache& operator=(const CDirectoryCache&) = delete;

  // A stored listing of type LISTING_CACHE_ALWAYS, or of type
  // LISTING_CACHE_ON_REQUEST with retrieveAll; items are untouched otherwise.
  bool GetDirectory(const std::string& path, CFileItemList& items, bool retrieveAll = false);
  // Type LISTING_CACHE_NONE stores nothing and leaves an existing entry.
  // `replaced`, an entry detached before, lends its items to the copy.
  // `copied` sees each item in order as it is copied, while it is still in
  // the caches; false when nothing was stored (and `copied` saw nothing).
  bool SetDirectory(const std::string& path, const CFileItemList& items, int cacheType,
                    std::unique_ptr<CDir> replaced = nullptr,
                    const std::function<void(const CFileItem&)>& copied = nullptr);
  void ClearDirectory(const std::string& path);
  // ClearDirectory that hands the dropped listing to the caller, who chooses
  // when its items are freed; null when none was stored.
  std::unique_ptr<CDir> DetachDirectory(const std::string& path);
  // Drops the listing of the folder that holds the file.
  void ClearFile(const std::string& path);
  // A plain prefix test: clearing smb://host/share also clears smb://host/share2.
  void ClearSubPaths(const std::string& path);
  // Appends the file to its folder's stored listing, when there is one.
  void AddFile(const std::string& path);
  // True: the file exists. False with inCache: it certainly does not. False
  // without inCache: the cache does not know.
  bool FileExists(const std::string& path, bool& inCache);
  void Clear();

private:
  using Entries = std::map<std::string, std::unique_ptr<CDir>>;

  static std::string StoredPath(const std::string& path);
  static std::string FolderOfFile(const std::string& path);
  void EvictOne();

  Entries m_cache;
  mutable CCriticalSection m_cs;
  uint32_t m_accessCounter = 0;
};

} // namespace XFILE
