/*
 * Loads big images on background jobs and shares each one among its users by path and reference
 * count. A first request puts an entry in m_queued, OnJobComplete moves it to m_allocated, and
 * later GetImage calls hand out its texture. ReleaseImage gives references back; unless released
 * immediately, a loaded image lingers until PurgeUnreferencedImages finds its delay has passed.
 * Both lists are guarded by m_listSection.
 */
#include "pictures/lib/GUILargeTextureManager.h"

#include "core/FrameClock.h"
#include "jobs/JobManager.h"
#include "pictures/lib/ImageLoader.h"
#include "rendering/Texture.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<CGUILargeTextureManager*> g_instance{nullptr};
} // namespace

CGUILargeTextureManager::CLargeTexture::~CLargeTexture()
{
  m_texture.Free();
}

// True tells the caller to delete the image now. Otherwise the last release only sets the time
// after which a purge may take it.
bool CGUILargeTextureManager::CLargeTexture::DecrRef(bool deleteImmediately, unsigned int now)
{
  --m_refCount;
  if (m_refCount != 0)
    return false;
  if (deleteImmediately)
    return true;
  m_timeToDelete = now + DeleteDelayMillis;
  return false;
}

bool CGUILargeTextureManager::CLargeTexture::DeleteIfRequired(bool deleteImmediately,
                                                              unsigned int now) const
{
  // The comparison is strict: with a delete time of 5000 the image survives a purge at 5000 and
  // goes at 5001.
  return m_refCount == 0 && (deleteImmediately || m_timeToDelete < now);
}

// After a failed load the texture is null and the array stays empty, which GetImage reports as
// false.
void CGUILargeTextureManager::CLargeTexture::SetTexture(CBaseTexture* texture)
{
  if (texture != nullptr)
    m_texture.Set(texture, static_cast<int>(texture->GetWidth()),
                  static_cast<int>(texture->GetHeight()));
}

CGUILargeTextureManager& CGUILargeTextureManager::GetInstance()
{
  static CGUILargeTextureManager manager;
  return manager;
}

CGUILargeTextureManager* CGUILargeTextureManager::GetIfExists()
{
  return g_instance.load();
}

CGUILargeTextureManager::CGUILargeTextureManager()
{
  CGUILargeTextureManager* none = nullptr;
  // Only the first manager publishes itself here, and the destructor withdraws the pointer only if
  // it is its own.
  g_instance.compare_exchange_strong(none, this);
}

CGUILargeTextureManager::~CGUILargeTextureManager()
{
  // Ids are collected under the lock but cancelled after it is released, because a completion in
  // progress needs that lock. Waiting for callbacks then keeps a late OnJobComplete from reaching
  // a destroyed object.
  std::vector<unsigned int> jobs;
  {
    CScopedLock lock(m_listSection);
    for (auto& [id, image] : m_queued)
    {
      jobs.push_back(id);
      delete image;
    }
    m_queued.clear();
    for (CLargeTexture* image : m_allocated)
      delete image;
    m_allocated.clear();
  }
  for (const unsigned int id : jobs)
    CJobManager::GetInstance().CancelJob(id);
  CJobManager::GetInstance().WaitForCallbacks(this);
  CGUILargeTextureManager* self = this;
  g_instance.compare_exchange_strong(self, nullptr);
}

unsigned int CGUILargeTextureManager::Now() const
{
  return m_clock ? m_clock() : CFrameClock::GetFrameTime();
}

// Pass firstRequest once per user: it takes the reference that ReleaseImage gives back. Later
// polls pass false.
bool CGUILargeTextureManager::GetImage(const std::string& path, CTextureArray& texture,
                                       bool firstRequest, bool useCache)
{
  CScopedLock lock(m_listSection);
  for (CLargeTexture* image : m_allocated)
  {
    if (image->GetPath() != path)
      continue;
    if (firstRequest)
      image->AddRef();
    texture = image->GetTexture();
    return texture.size() > 0;
  }
  if (firstRequest)
    QueueImage(path, useCache);
  // True with the texture untouched means not loaded yet; false is kept for a finished load that
  // produced no image.
  return true;
}

void CGUILargeTextureManager::ReleaseImage(const std::string& path, bool immediately)
{
  unsigned int cancelled = 0;
  {
    CScopedLock lock(m_listSection);
    for (auto it = m_allocated.begin(); it != m_allocated.end(); ++it)
    {
      CLargeTexture* image = *it;
      if (image->GetPath() != path)
        continue;
      if (image->DecrRef(immediately, Now()) && immediately)
      {
        delete image;
        m_allocated.erase(it);
      }
      // Returning at once also matters because the erase above has invalidated the iterator.
      return;
    }
    for (auto it = m_queued.begin(); it != m_queued.end(); ++it)
    {
      CLargeTexture* image = it->second;
      if (image->GetPath() != path)
        continue;
      // An image still waiting has nothing worth keeping, so its last release drops it at once
      // whatever the caller asked.
      if (image->DecrRef(true, Now()))
      {
        cancelled = it->first;
        delete image;
        m_queued.erase(it);
      }
      break;
    }
  }
  // Outside the list lock: the manager may be reporting a completion into it.
  if (cancelled != 0)
    CJobManager::GetInstance().CancelJob(cancelled);
}

void CGUILargeTextureManager::PurgeUnreferencedImages(bool immediately)
{
  CScopedLock lock(m_listSection);
  // Read once, so that all images are judged against the same moment.
  const unsigned int now = Now();
  for (auto it = m_allocated.begin(); it != m_allocated.end();)
  {
    if ((*it)->DeleteIfRequired(immediately, now))
    {
      delete *it;
      it = m_allocated.erase(it);
    }
    else
      ++it;
  }
}

void CGUILargeTextureManager::QueueImage(const std::string& path, bool useCache)
{
  // GetImage already holds this lock when it calls here, so the section must allow the same thread
  // to enter again.
  CScopedLock lock(m_listSection);
  for (auto& [id, image] : m_queued)
  {
    if (image->GetPath() == path)
    {
      image->AddRef();
      return;
    }
  }
  auto* image = new CLargeTexture(path);
  auto* loader = new CImageLoader(path, useCache);
  // The hook must see the loader before it is queued, since a worker may start on it right away.
  if (m_loaderHook)
    m_loaderHook(*loader);
  // Adding the job under the lock makes a fast completion wait until its id is in m_queued;
  // otherwise OnJobComplete would not find the entry.
  const unsigned int id = CJobManager::GetInstance().AddJob(loader, this, JobPriority::Normal);
  if (id == 0)
    delete loader;
  m_queued.emplace_back(id, image);
}

void CGUILargeTextureManager::OnJobComplete(unsigned int jobID, bool /*success*/, CJob* job)
{
  CScopedLock lock(m_listSection);
  const auto it = std::find_if(m_queued.begin(), m_queued.end(),
                               [jobID](const auto& entry) { return entry.first == jobID; });
  // The image was released while its job ran. The texture is left with the loader.
  if (it == m_queued.end())
    return;
  CLargeTexture* image = it->second;
  auto* loader = static_cast<CImageLoader*>(job);
  // Ownership passes to the image, so the loader's pointer is cleared. A failed load is moved to
  // m_allocated too, which ends the waiting in GetImage.
  image->SetTexture(loader->m_texture);
  loader->m_texture = nullptr;
  m_queued.erase(it);
  m_allocated.push_back(image);
}

// Zero can mean an unknown path or a loaded image that is only waiting to be purged.
int CGUILargeTextureManager::GetRefCount(const std::string& path)
{
  CScopedLock lock(m_listSection);
  for (CLargeTexture* image : m_allocated)
  {
    if (image->GetPath() == path)
      return image->GetRefCount();
  }
  for (const auto& [id, image] : m_queued)
  {
    if (image->GetPath() == path)
      return image->GetRefCount();
  }
  return 0;
}

size_t CGUILargeTextureManager::QueuedCount()
{
  CScopedLock lock(m_listSection);
  return m_queued.size();
}
