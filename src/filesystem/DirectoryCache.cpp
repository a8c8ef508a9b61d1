/*
 * Keeps folder listings in one map and answers listing and existence queries from it.
 * GetDirectory, SetDirectory, AddFile and FileExists stamp the entry they use from a shared
 * counter, and EvictOne compares those stamps to choose what to drop. A caller about to list a
 * folder again can detach its old entry first and pass it to SetDirectory, which reuses the items.
 * Freeing a detached or replaced listing is kept outside the lock, as it touches every item.
 */
#include "filesystem/DirectoryCache.h"

#include "filesystem/IDirectory.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

namespace XFILE
{

CDirectoryCache::CDir::CDir(int cacheType)
    : m_Items(std::make_unique<CFileItemList>()), m_cacheType(cacheType)
{
  m_Items->SetFastLookup(false);
}

CDirectoryCache::CDir::~CDir() = default;

// The counter is shared by all entries, so the cache's lock must be held. With the counter at 7
// the entry takes 7 and the next one stamped takes 8: a smaller stamp means used longer ago.
void CDirectoryCache::CDir::SetLastAccess(uint32_t& accessCounter)
{
  m_lastAccess = accessCounter++;
}

CDirectoryCache& CDirectoryCache::GetInstance()
{
  static CDirectoryCache cache;
  return cache;
}

CDirectoryCache::CDirectoryCache() = default;

CDirectoryCache::~CDirectoryCache() = default;

std::string CDirectoryCache::StoredPath(const std::string& path)
{
  // Options go first: a separator standing before them ends the string only once they are gone.
  std::string stored = CURL(path).GetWithoutOptions();
  PathUtils::RemoveSlashAtEnd(stored);
  return stored;
}

std::string CDirectoryCache::FolderOfFile(const std::string& path)
{
  // May end in a separator, so callers pass the result through StoredPath before using it as a
  // key.
  return PathUtils::GetDirectory(CURL(path).GetWithoutOptions());
}

bool CDirectoryCache::GetDirectory(const std::string& path, CFileItemList& items, bool retrieveAll)
{
  CScopedLock lock(m_cs);
  const auto it = m_cache.find(StoredPath(path));
  if (it == m_cache.end())
    return false;

  CDir& dir = *it->second;
  const int type = dir.GetCacheType();
  // Any other stored type counts as a miss here and keeps its old stamp, yet its listing still
  // answers FileExists.
  if (type != LISTING_CACHE_ALWAYS && !(type == LISTING_CACHE_ON_REQUEST && retrieveAll))
    return false;

  // Copied under the lock, since another thread could otherwise replace or free the listing
  // midway.
  items.Copy(*dir.m_Items);
  dir.SetLastAccess(m_accessCounter);
  return true;
}

bool CDirectoryCache::SetDirectory(const std::string& path, const CFileItemList& items,
                                   int cacheType, std::unique_ptr<CDir> replacedEntry,
                                   const std::function<void(const CFileItem&)>& copied)
{
  if (cacheType == LISTING_CACHE_NONE)
    return false;

  const std::string stored = StoredPath(path);
  // Built, and the replaced listing freed, outside the lock: both touch
  // every item. A folder listed again mostly has the same entries, so the
  // items of its old listing take the copies with their strings still fitting.
  auto dir = std::make_unique<CDir>(cacheType);
  if (replacedEntry)
  {
    dir->m_Items->Copy(items, *replacedEntry->m_Items, copied);
  }
  else
  {
    CFileItemList noDonor;
    dir->m_Items->Copy(items, noDonor, copied);
  }
  replacedEntry.reset();
  // Declared before the lock, so it is destroyed after the lock is released.
  std::unique_ptr<CDir> replaced;

  CScopedLock lock(m_cs);
  const auto it = m_cache.find(stored);
  if (it != m_cache.end())
  {
    replaced = std::move(it->second);
    // Erased before EvictOne counts, so that storing a folder again does not push out another one;
    // emplace would also leave an existing key unchanged.
    m_cache.erase(it);
  }
  // Runs before the insertion, so the new entry cannot be the victim: with 50 evictable entries
  // one goes, and an evictable newcomer makes it 50 again.
  EvictOne();
  dir->SetLastAccess(m_accessCounter);
  m_cache.emplace(stored, std::move(dir));
  return true;
}

// Removes at most one entry per store: the least recently used evictable one,
// once the evictable entries have reached the limit.
void CDirectoryCache::EvictOne()
{
  size_t evictable = 0;
  auto oldest = m_cache.end();
  for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
  {
    if (it->second->GetCacheType() == LISTING_CACHE_ALWAYS)
      continue;
    ++evictable;
    if (oldest == m_cache.end() || it->second->GetLastAccess() < oldest->second->GetLastAccess())
      oldest = it;
  }
  // MaxEntries is above zero, so reaching it means that oldest points at an entry.
  if (evictable >= MaxEntries)
    m_cache.erase(oldest);
}

void CDirectoryCache::ClearDirectory(const std::string& path)
{
  // The returned listing is dropped here, after DetachDirectory has released the lock.
  DetachDirectory(path);
}

std::unique_ptr<CDirectoryCache::CDir> CDirectoryCache::DetachDirectory(const std::string& path)
{
  // A scan clears each folder it lists, mostly from an empty cache: the
  // path is worked out only where there is something to find.
  {
    CScopedLock lock(m_cs);
    if (m_cache.empty())
      return nullptr;
  }
  const std::string stored = StoredPath(path);
  // The lock was free in between, so the earlier check proves nothing now and the search decides.
  CScopedLock lock(m_cs);
  const auto it = m_cache.find(stored);
  if (it == m_cache.end())
    return nullptr;
  std::unique_ptr<CDir> dir = std::move(it->second);
  m_cache.erase(it);
  return dir;
}

void CDirectoryCache::ClearFile(const std::string& path)
{
  ClearDirectory(FolderOfFile(path));
}

void CDirectoryCache::ClearSubPaths(const std::string& path)
{
  const std::string stored = StoredPath(path);
  CScopedLock lock(m_cs);
  for (auto it = m_cache.begin(); it != m_cache.end();)
  {
    // Matches the folder itself too; a key shorter than the prefix never matches.
    if (it->first.compare(0, stored.size(), stored) == 0)
      it = m_cache.erase(it);
    else
      ++it;
  }
}

void CDirectoryCache::AddFile(const std::string& path)
{
  const std::string stored = StoredPath(FolderOfFile(path));
  CScopedLock lock(m_cs);
  const auto it = m_cache.find(stored);
  // An unlisted folder gets no entry: a listing with just this file would make FileExists deny its
  // neighbours.
  if (it == m_cache.end())
    return;

  it->second->m_Items->Add(std::make_shared<CFileItem>(path, false));
  it->second->SetLastAccess(m_accessCounter);
}

bool CDirectoryCache::FileExists(const std::string& path, bool& inCache)
{
  inCache = false;
  {
    CScopedLock lock(m_cs);
    if (m_cache.empty())
      return false;
  }
  const std::string file = StoredPath(path);
  std::string folder = PathUtils::GetDirectory(file);
  PathUtils::RemoveSlashAtEnd(folder);

  CScopedLock lock(m_cs);
  const auto it = m_cache.find(folder);
  if (it == m_cache.end())
    return false;

  inCache = true;
  it->second->SetLastAccess(m_accessCounter);
  // A path that is its own folder would not be among the items, so the stored listing is proof
  // enough.
  if (PathUtils::PathEquals(file, folder))
    return true;
  return it->second->m_Items->Contains(path);
}

void CDirectoryCache::Clear()
{
  CScopedLock lock(m_cs);
  // Drops LISTING_CACHE_ALWAYS entries as well, which eviction spares.
  m_cache.clear();
}

} // namespace XFILE
