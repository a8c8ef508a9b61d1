#pragma once

#include "core/CriticalSection.h"
#include "jobs/Job.h"
#include "rendering/gui/TextureManager.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CImageLoader;

// Loads the big pictures of image controls (fan art, posters) on job
// workers, shares one texture among the controls showing the same path, and
// frees it a while after its last user let go. GetImage and ReleaseImage on
// the GUI thread, the purge on the main thread, completions on workers.
class CGUILargeTextureManager : public IJobCallback
{
public:
  using Clock = std::function<unsigned int()>;

  // Released images wait this long (GUI frame time) before a purge frees them.
  static constexpr unsigned int DeleteDelayMillis = 2000;

  static CGUILargeTextureManager& GetInstance();
  // Null until GetInstance has made it.
  static CGUILargeTextureManager* GetIfExists();

  CGUILargeTextureManager();
  ~CGUILargeTextureManager() override;

  // True while loading or loaded; false once loading failed.
  bool GetImage(const std::string& path, CTextureArray& texture, bool firstRequest,
                bool useCache = true);
  void ReleaseImage(const std::string& path, bool immediately = false);
  void PurgeUnreferencedImages(bool immediately);

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;
  void OnJobProgress(unsigned int, unsigned int, unsigned int, const CJob*) override {}

  // Tests pin the frame clock and see the loaders before they are queued.
  void SetClock(Clock clock) { m_clock = std::move(clock); }
  void SetLoaderHook(std::function<void(CImageLoader&)> hook) { m_loaderHook = std::move(hook); }

  class CLargeTexture
  {
  public:
    explicit CLargeTexture(const std::string& path) : m_path(path) {}
    virtual ~CLargeTexture();
    CLargeTexture(const CLargeTexture&) = delete;
    CLargeTexture& operator=(const CLargeTexture&) = delete;

    void AddRef() { ++m_refCount; }
    // Whether the last reference went.
    bool DecrRef(bool deleteImmediately, unsigned int now);
    bool DeleteIfRequired(bool deleteImmediately, unsigned int now) const;
    void SetTexture(CBaseTexture* texture);

    const std::string& GetPath() const { return m_path; }
    const CTextureArray& GetTexture() const { return m_texture; }
    int GetRefCount() const { return m_refCount; }
    unsigned int GetTimeToDelete() const { return m_timeToDelete; }

  private:
    int m_refCount = 1;
    std::string m_path;
    CTextureArray m_texture;
    unsigned int m_timeToDelete = 0;
  };

  // For tests: the reference count of a queued or allocated path, 0 if none.
  int GetRefCount(const std::string& path);
  size_t QueuedCount();

private:
  void QueueImage(const std::string& path, bool useCache);
  unsigned int Now() const;

  std::vector<std::pair<unsigned int, CLargeTexture*>> m_queued;
  std::vector<CLargeTexture*> m_allocated;
  CCriticalSection m_listSection;
  Clock m_clock;
  std::function<void(CImageLoader&)> m_loaderHook;
};
