#pragma once

#include "core/CriticalSection.h"
#include "jobs/JobQueue.h"
#include "pictures/lib/TextureDatabase.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CBaseTexture;
class CTextureCacheJob;
class CTextureDetails;

// The local copy, in the profile's thumbnails folder, of every image the
// interface shows from outside the skin: maps an image URL to its cached
// file, caches in the background (one job at a time, lowest pausable
// priority) or at once for a caller that must show the image now, checks
// updateable sources again once a day and counts uses. Any thread.
class CTextureCache : public CJobQueue
{
public:
  static CTextureCache& GetInstance();
  // Null until GetInstance has made it; slots use this, so they never create it.
  static CTextureCache* GetIfExists();

  CTextureCache();
  ~CTextureCache() override;

  // At skin load and unload.
  void Initialize();
  void Deinitialize();

  // Used in place and never cached: skin textures, temporary files, thumbnails.
  static bool IsDirectImage(const std::string& url);

  std::string GetCachedImage(const std::string& image, CTextureDetails& details,
                             bool trackUsage = false);
  bool HasCachedImage(const std::string& url);
  std::string CheckCachedImage(const std::string& url, bool returnDDS, bool& needsRecaching);
  void BackgroundCacheImage(const std::string& url);
  // Caches on the calling thread, or waits for the thread caching it.
  std::string CacheImage(const std::string& image, CBaseTexture** texture = nullptr,
                         CTextureDetails* details = nullptr);
  bool CacheImage(const std::string& image, CTextureDetails& details);

  void ClearCachedImage(const std::string& url);
  bool ClearCachedImage(int textureID);
  bool AddCachedTexture(const std::string& url, const CTextureDetails& details);
  bool SetCachedTextureValid(const std::string& url, bool updateable);
  void IncrementUseCount(const CTextureDetails& details);

  // Copies the cached copy of the image to destination (with the copy's
  // extension; `written` gets that path), an existing file only with
  // overwrite. Never through a link: a destination, or its temporary name,
  // that is one is refused.
  bool Export(const std::string& image, const std::string& destination, bool overwrite,
              std::string* written = nullptr);
  // The same to destination as named, over whatever file is there.
  bool Export(const std::string& image, const std::string& destination);

  // The cached file name without extension, and its full path.
  static std::string GetCacheFile(const std::string& url);
  static std::string GetCachedPath(const std::string& file);

  void OnCachingComplete(bool success, CTextureCacheJob& job);
  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;
  void OnJobProgress(unsigned int jobID, unsigned int progress, unsigned int total,
                     const CJob* job) override;

  // Gives a job's URL back without recording anything: the job ended with no
  // completion report (cancelled while it ran).
  void ReleaseClaim(CTextureCacheJob& job);

  // Tests pin the local time of the hash checks.
  void SetClock(CTextureDatabase::Clock clock);

private:
  bool Claim(const std::string& url);
  void Release(const std::string& url);

  CCriticalSection m_databaseSection;
  CTextureDatabase m_database;
  bool m_databaseOpen = false;

  std::mutex m_processingSection;
  std::condition_variable m_completeEvent;
  std::set<std::string> m_processing;

  std::mutex m_useCountSection;
  std::vector<CTextureDetails> m_useCounts;
};
