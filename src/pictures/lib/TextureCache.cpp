/*
 * Finds or makes the local copy of an image. A lookup unwraps the URL, hands a direct image
 * straight back, asks the database about the rest and turns the stored name into a full path.
 * Caching, on the caller's thread or as a queued job, first claims the URL in m_processing so that
 * one thread at a time works on it. OnCachingComplete then writes the row before it releases the
 * claim and wakes the waiters. The database, the claims and the pending use counts have a lock
 * each, and jobs are queued with none of the three held.
 */
#include "pictures/lib/TextureCache.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/LocalLinks.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/Picture.h"
#include "pictures/lib/TextureCacheJob.h"
#include "pictures/lib/TextureDetails.h"
#include "settings/AdvancedSettings.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{
constexpr size_t UseCountBatch = 100;
constexpr auto WaitSlice = std::chrono::milliseconds(1000);

std::atomic<CTextureCache*> g_instance{nullptr};

// CRC-32/MPEG-2: polynomial 0x04C11DB7, not reflected, no final XOR.
uint32_t Crc32Mpeg2(const std::string& text)
{
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : text)
  {
    // The register is not reflected, so each byte enters at the top eight bits and the loop below
    // shifts it out to the left.
    crc ^= static_cast<uint32_t>(static_cast<unsigned char>(c)) << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

std::string ThumbnailsFolder()
{
  return CSpecialPaths::TranslatePath("special://thumbnails/");
}

// The cached file's path when it lies inside the thumbnails folder once
// "..", "." and links are resolved; "" otherwise. The name comes from the
// database, which other programs may have edited, and the file is deleted.
std::string ConfinedCachedPath(const std::string& file)
{
  const std::string folder = ThumbnailsFolder();
  if (folder.empty() || file.empty())
    return {};
  namespace fs = std::filesystem;
  std::error_code error;
  // Both sides are resolved the same way before they are compared. The weak form accepts a path
  // whose last parts do not exist, so a row whose file is already gone still gives a path.
  fs::path root = fs::weakly_canonical(fs::path(folder), error);
  if (error)
    return {};
  // A folder ending in a slash has an empty last part, which would upset the comparison: "/t/"
  // becomes "/t".
  if (!root.has_filename())
    root = root.parent_path();
  const fs::path target = fs::weakly_canonical(fs::path(folder) / file, error);
  if (error)
    return {};
  // With root "/t", the name "a/x.jpg" gives "a/x.jpg" and passes, "../x.jpg" gives "../x.jpg" and
  // is refused, and a name that resolves to the folder itself gives "." and is refused too. An
  // empty result means the two paths have no common root.
  const fs::path inside = target.lexically_relative(root);
  if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".")
    return {};
  return target.string();
}

bool UseDDSFanart()
{
  return CAdvancedSettings::GetInstance().useDDSFanart;
}

// Copied beside the destination and renamed, so a failed copy leaves nothing.
// Through a sibling renamed into place; never written through a link in
// the place of either name.
bool CopyAtomically(const std::string& source, const std::string& destination)
{
  // The temporary name lies in the same folder, "cover.jpg.part" for "cover.jpg", so the final
  // step is a rename there and not a second copy.
  const std::string temporary = destination + ".part";
  if (XFILE::IsLocalLink(destination) || XFILE::IsLocalLink(temporary))
  {
    CLog::Log(LOGERROR, "CTextureCache::Export: %s is a link: nothing is written through it",
              destination.c_str());
    return false;
  }
  if (XFILE::CFile::Copy(source, temporary))
    return CPicture::MoveIntoPlace(temporary, destination);
  XFILE::CFile::Delete(temporary);
  return false;
}
} // namespace

CTextureCache& CTextureCache::GetInstance()
{
  static CTextureCache cache;
  return cache;
}

CTextureCache* CTextureCache::GetIfExists()
{
  return g_instance.load();
}

CTextureCache::CTextureCache() : CJobQueue(false, 1, JobPriority::LowPausable)
{
  // The constructor is public, so the pointer follows the instance made last, which need not be
  // the one inside GetInstance.
  g_instance.store(this);
}

CTextureCache::~CTextureCache()
{
  // Jobs go first: a claimed job destroyed here reaches this object through GetIfExists and
  // ReleaseClaim, and needs both the pointer and the claim members intact.
  CancelJobs();
  CTextureCache* self = this;
  // The pointer is cleared only if it still names this instance; one made later keeps its place.
  g_instance.compare_exchange_strong(self, nullptr);
}

void CTextureCache::Initialize()
{
  CScopedLock lock(m_databaseSection);
  // Repeated calls do nothing once the database is open. After a failed open the flag stays false,
  // so the next call tries again.
  if (!m_databaseOpen)
    m_databaseOpen = m_database.Open();
}

void CTextureCache::Deinitialize()
{
  // Cancelled before the lock is taken, because a completing job needs the same lock to record its
  // result.
  CancelJobs();
  CScopedLock lock(m_databaseSection);
  m_database.Close();
  m_databaseOpen = false;
}

void CTextureCache::SetClock(CTextureDatabase::Clock clock)
{
  // Lookups read the clock under this lock, so it is replaced under it as well.
  CScopedLock lock(m_databaseSection);
  m_database.SetClock(std::move(clock));
}

bool CTextureCache::IsDirectImage(const std::string& url)
{
  // A relative name is direct, with "-" as the one exception: it goes on to the prefix tests
  // below.
  if (url != "-" && !CURL::IsFullPath(url))
    return true;
  // A root that translates to nothing still holds its own special paths.
  for (const char* root : {"special://skin/", "special://temp/", "special://thumbnails/",
                           "resource://", "androidapp://"})
  {
    if (TextUtils::StartsWith(url, root))
      return true;
  }
  // Every lookup passes here: each path is translated once.
  const std::string translated = CSpecialPaths::TranslatePath(url);
  // This second pass catches a plain file path that points into one of these folders. An
  // untranslatable root gives an empty string, which every path starts with, hence the test for
  // empty.
  for (const char* root : {"special://skin/", "special://temp/", "special://thumbnails/"})
  {
    const std::string folder = CSpecialPaths::TranslatePath(root);
    if (!folder.empty() && TextUtils::StartsWith(translated, folder))
      return true;
  }
  return false;
}

std::string CTextureCache::GetCachedImage(const std::string& image, CTextureDetails& details,
                                          bool trackUsage)
{
  const std::string url = CImageUrlUtils::UnwrapImageURL(image);
  if (IsDirectImage(url))
    return url;
  bool found = false;
  {
    CScopedLock lock(m_databaseSection);
    // details.hash is filled only when the source is due for another check, so callers read a
    // non-empty hash as "cached, but look again".
    found = m_database.GetCachedTexture(url, details);
  }
  if (!found)
    return "";
  if (trackUsage)
    IncrementUseCount(details);
  return GetCachedPath(details.file);
}

bool CTextureCache::HasCachedImage(const std::string& url)
{
  CTextureDetails details;
  const std::string cached = GetCachedImage(url, details, false);
  // A direct image comes back as its own URL, so a result equal to the input means used in place
  // and not cached.
  return !cached.empty() && cached != url;
}

std::string CTextureCache::CheckCachedImage(const std::string& url, bool returnDDS,
                                            bool& needsRecaching)
{
  CTextureDetails details;
  const std::string path = GetCachedImage(url, details, true);
  // A stale copy is still returned, so there is something to show while the caller arranges the
  // recaching.
  needsRecaching = !details.hash.empty();
  if (path.empty())
    return "";
  // A stale image gets no ".dds" twin, since the file it would be made from may be about to
  // change.
  if (!needsRecaching && returnDDS && !PathUtils::IsInPath(url, "special://skin/"))
  {
    const std::string dds = PathUtils::ReplaceExtension(path, ".dds");
    if (XFILE::CFile::Exists(dds))
      return dds;
    if (UseDDSFanart())
      AddJob(new CTextureDDSJob(path));
  }
  return path;
}

void CTextureCache::BackgroundCacheImage(const std::string& url)
{
  CTextureDetails details;
  const std::string cached = GetCachedImage(url, details, false);
  // The old hash travels with the job. If the source still has that hash, the job only renews the
  // check time and does not load the image again.
  if (cached.empty() || !details.hash.empty())
    AddJob(new CTextureCacheJob(CImageUrlUtils::UnwrapImageURL(url), details.hash));
}

bool CTextureCache::Claim(const std::string& url)
{
  std::lock_guard<std::mutex> lock(m_processingSection);
  // insert reports false when the URL is already in the set, so testing and claiming are one step
  // under the lock.
  return m_processing.insert(url).second;
}

void CTextureCache::Release(const std::string& url)
{
  {
    std::lock_guard<std::mutex> lock(m_processingSection);
    m_processing.erase(url);
  }
  // Waiters may be waiting for different URLs, so all are woken and each looks for its own. The
  // lock is dropped first so that they can take it at once.
  m_completeEvent.notify_all();
}

std::string CTextureCache::CacheImage(const std::string& image, CBaseTexture** texture,
                                      CTextureDetails* details)
{
  const std::string url = CImageUrlUtils::UnwrapImageURL(image);
  if (Claim(url))
  {
    // This job runs outside the queue and its m_claimed stays false. The claim is given back by
    // OnCachingComplete, on success and failure alike, and not by the job's destructor.
    CTextureCacheJob job(url);
    const bool success = job.CacheTexture(texture);
    OnCachingComplete(success, job);
    if (!success)
      return "";
    if (details != nullptr)
      *details = job.m_details;
    return GetCachedPath(job.m_details.file);
  }

  // Every claim ends with its job, whether it completed or was cancelled.
  {
    std::unique_lock<std::mutex> lock(m_processingSection);
    // A wake-up may concern another URL, so the set is tested again each time, and at least once
    // per WaitSlice.
    while (m_processing.count(url) != 0)
      m_completeEvent.wait_for(lock, WaitSlice);
  }
  CTextureDetails scratch;
  // The result is empty if the other thread failed. No texture is handed out on this path:
  // *texture stays as the caller set it.
  return GetCachedImage(url, details != nullptr ? *details : scratch, true);
}

bool CTextureCache::CacheImage(const std::string& image, CTextureDetails& details)
{
  std::string path = GetCachedImage(image, details);
  if (path.empty())
    path = CacheImage(image, nullptr, &details);
  return !path.empty();
}

void CTextureCache::ClearCachedImage(const std::string& url)
{
  std::string cachedFile;
  std::string path;
  {
    CScopedLock lock(m_databaseSection);
    // The URL is matched as given, without unwrapping, so it must have the form the row was stored
    // under.
    if (m_database.ClearCachedTexture(url, cachedFile))
      path = ConfinedCachedPath(cachedFile);
  }
  if (path.empty())
    return;
  if (XFILE::CFile::Exists(path))
    XFILE::CFile::Delete(path);
  // The twin has no row of its own, so it has to be removed together with the file it was made
  // from.
  const std::string dds = PathUtils::ReplaceExtension(path, ".dds");
  if (XFILE::CFile::Exists(dds))
    XFILE::CFile::Delete(dds);
}

bool CTextureCache::ClearCachedImage(int textureID)
{
  std::string cachedFile;
  std::string path;
  {
    CScopedLock lock(m_databaseSection);
    if (!m_database.ClearCachedTexture(textureID, cachedFile))
      return false;
    path = ConfinedCachedPath(cachedFile);
  }
  // The row is gone either way; a name leading out of the folder deletes
  // nothing.
  if (path.empty())
    return true;
  if (XFILE::CFile::Exists(path))
    XFILE::CFile::Delete(path);
  const std::string dds = PathUtils::ReplaceExtension(path, ".dds");
  if (XFILE::CFile::Exists(dds))
    XFILE::CFile::Delete(dds);
  return true;
}

bool CTextureCache::AddCachedTexture(const std::string& url, const CTextureDetails& details)
{
  CScopedLock lock(m_databaseSection);
  return m_database.AddCachedTexture(url, details);
}

bool CTextureCache::SetCachedTextureValid(const std::string& url, bool updateable)
{
  CScopedLock lock(m_databaseSection);
  return m_database.SetCachedTextureValid(url, updateable);
}

void CTextureCache::IncrementUseCount(const CTextureDetails& details)
{
  std::vector<CTextureDetails> batch;
  {
    std::lock_guard<std::mutex> lock(m_useCountSection);
    // The swap below leaves the member with the empty vector's storage, so room is reserved again
    // at the start of each batch.
    if (m_useCounts.capacity() < UseCountBatch)
      m_useCounts.reserve(UseCountBatch);
    m_useCounts.push_back(details);
    // Uses 1 to 99 only wait in memory. The hundredth fills the batch, which moves out whole and
    // leaves the list empty for the next one.
    if (m_useCounts.size() < UseCountBatch)
      return;
    batch.swap(m_useCounts);
  }
  // Queued after the lock: the queue's lock is taken by job completions.
  AddJob(new CTextureUseCountJob(batch));
}

bool CTextureCache::Export(const std::string& image, const std::string& destination, bool overwrite,
                           std::string* written)
{
  CTextureDetails details;
  const std::string cached = GetCachedImage(image, details);
  if (cached.empty())
    return false;
  // A destination of "/out/cover" and a cached "0/0376e6e7.jpg" give "/out/cover.jpg".
  const std::string dest = destination + PathUtils::GetExtension(cached);
  if (!overwrite && XFILE::CFile::Exists(dest))
    return false;
  if (CopyAtomically(cached, dest))
  {
    if (written != nullptr)
      *written = dest;
    return true;
  }
  CLog::Log(LOGERROR, "%s failed exporting '%s' to '%s'", "CTextureCache::Export", cached.c_str(),
            dest.c_str());
  return false;
}

bool CTextureCache::Export(const std::string& image, const std::string& destination)
{
  CTextureDetails details;
  const std::string cached = GetCachedImage(image, details);
  if (cached.empty())
    return false;
  if (CopyAtomically(cached, destination))
    return true;
  CLog::Log(LOGERROR, "%s failed exporting '%s' to '%s'", "CTextureCache::Export", cached.c_str(),
            destination.c_str());
  return false;
}

std::string CTextureCache::GetCacheFile(const std::string& url)
{
  // URLs that differ only in letter case get the same name, and with it the same cached file.
  std::string lower = url;
  TextUtils::ToLower(lower);
  char hex[9];
  std::snprintf(hex, sizeof(hex), "%08x", Crc32Mpeg2(lower));
  char name[16];
  // The first hex digit is also the folder, which spreads the files over sixteen of them. For the
  // text "123456789" the CRC is 0x0376E6E7, so the name is "0/0376e6e7"; the padding to eight
  // digits keeps the leading zero.
  std::snprintf(name, sizeof(name), "%c/%s", hex[0], hex);
  return name;
}

std::string CTextureCache::GetCachedPath(const std::string& file)
{
  // Without a thumbnails folder nothing is cached: a bare relative name
  // would land in the working folder.
  const std::string folder = ThumbnailsFolder();
  return folder.empty() ? std::string() : PathUtils::AddFileToFolder(folder, file);
}

void CTextureCache::OnCachingComplete(bool success, CTextureCacheJob& job)
{
  if (success)
  {
    // Equal hashes mean that CacheTexture stopped early and left m_details.file empty, so only the
    // check time may be written. Adding a row here would replace the good file name with an empty
    // one.
    if (job.m_oldHash == job.m_details.hash)
      SetCachedTextureValid(job.m_url, job.m_details.updateable);
    else
      AddCachedTexture(job.m_url, job.m_details);
  }
  // Cleared before the release. Otherwise the job's destructor would release the URL a second time
  // and could take away a claim that another thread has made since.
  job.m_claimed = false;
  Release(job.m_url);
  if (success && UseDDSFanart() && !job.m_details.file.empty())
    AddJob(new CTextureDDSJob(GetCachedPath(job.m_details.file)));
}

void CTextureCache::ReleaseClaim(CTextureCacheJob& job)
{
  job.m_claimed = false;
  Release(job.m_url);
}

void CTextureCache::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  // Other kinds of job share this queue, so the type is tested before the cast.
  if (job != nullptr && TextUtils::EqualsNoCase(job->GetType(), "cacheimage"))
    OnCachingComplete(success, *static_cast<CTextureCacheJob*>(job));
  CJobQueue::OnJobComplete(jobID, success, job);
}

void CTextureCache::OnJobProgress(unsigned int /*jobID*/, unsigned int progress,
                                  unsigned int /*total*/, const CJob* job)
{
  // Only progress 0, reported first by CTextureCacheJob::DoWork, makes a claim. Later reports pass
  // through, or the job would run into its own claim and be cancelled.
  if (job == nullptr || progress != 0 || std::string(job->GetType()) != "cacheimage")
    return;
  // The job is ours to mark: the queue handed it over and it runs on this call's thread.
  auto* cacheJob = const_cast<CTextureCacheJob*>(static_cast<const CTextureCacheJob*>(job));
  if (Claim(cacheJob->m_url))
  {
    cacheJob->m_claimed = true;
    return;
  }
  // Another thread holds the URL. This job never got the claim, so its end releases nothing.
  CancelJob(job);
}
