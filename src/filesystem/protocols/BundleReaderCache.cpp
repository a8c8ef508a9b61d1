/*
 * Keeps one open reader per bundle key and shares it among callers. AcquireReader compares the
 * file's modification time with the stored one and opens or reopens as needed, while FindReader
 * and ReleaseReader work only on what is already held. Every access to the map happens under
 * m_lock; ListMembers gets its reader from AcquireReader and copies the records after that lock is
 * released.
 */
#include "filesystem/protocols/BundleReaderCache.h"

#include "filesystem/protocols/SpecialProtocol.h"
#include "paths/URL.h"
#include "rendering/lib/TPKFReader.h"

#include <sys/stat.h>

namespace
{

// The path's rather than the open file's: a bundle replaced by a rename keeps
// the old file open, whose time never changes. Nanoseconds, so that a bundle
// rewritten within the second it was opened is noticed. 0 when unknown.
int64_t ModificationTime(const std::string& path)
{
  struct stat info
  {};
  if (path.empty() || stat(path.c_str(), &info) != 0)
    return 0;
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

} // namespace

CBundleReaderCache& CBundleReaderCache::GetInstance()
{
  static CBundleReaderCache cache;
  return cache;
}

std::string CBundleReaderCache::BundleKey(const CURL& url)
{
  if (url.IsProtocol("tpk"))
    return url.GetHostName();
  return url.Get();
}

std::shared_ptr<CTPKFReader> CBundleReaderCache::AcquireReader(const CURL& url)
{
  const std::string key = BundleKey(url);
  if (key.empty())
    return nullptr;
  const std::string path = CSpecialPaths::TranslatePath(key);

  // Held through the open below, so that two threads asking for the same bundle do not both open
  // it.
  std::lock_guard lock(m_lock);
  const auto entry = m_entries.find(key);
  if (entry != m_entries.end())
  {
    // A file that has vanished reports time 0, which is not newer, so the reader already held
    // stays in use.
    if (entry->second.modificationTime >= ModificationTime(path))
      return entry->second.reader;
    // Callers that still hold this shared reader find it closed too; only the object lives on.
    entry->second.reader->Close();
    m_entries.erase(entry);
  }

  auto reader = std::make_shared<CTPKFReader>();
  // A failed open leaves no entry, so the next call tries again.
  if (!reader->Open(path))
    return nullptr;
  m_entries[key] = {reader, ModificationTime(path)};
  return reader;
}

std::shared_ptr<CTPKFReader> CBundleReaderCache::FindReader(const CURL& url)
{
  const std::string key = BundleKey(url);
  if (key.empty())
    return nullptr;
  std::lock_guard lock(m_lock);
  const auto entry = m_entries.find(key);
  return entry == m_entries.end() ? nullptr : entry->second.reader;
}

void CBundleReaderCache::ReleaseReader(const CURL& url)
{
  std::lock_guard lock(m_lock);
  const auto entry = m_entries.find(BundleKey(url));
  if (entry == m_entries.end())
    return;
  entry->second.reader->Close();
  m_entries.erase(entry);
}

bool CBundleReaderCache::ListMembers(const CURL& url, std::vector<CTPKFFile>& members)
{
  const std::shared_ptr<CTPKFReader> reader = AcquireReader(url);
  if (!reader)
    return false;
  members = reader->GetFiles();
  return true;
}
