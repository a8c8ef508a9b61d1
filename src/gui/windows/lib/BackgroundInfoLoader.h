#pragma once

#include "core/CriticalSection.h"
#include "core/Thread.h"

#include <atomic>
#include <memory>
#include <vector>

class CFileItem;
class CFileItemList;
class IProgressCallback;

class IBackgroundLoaderObserver
{
public:
  virtual ~IBackgroundLoaderObserver() = default;
  // On the loader's thread.
  virtual void OnItemLoaded(CFileItem* item) = 0;
};

// Loads the details of a list's items on a thread of its own: every item
// from cached data first, then every item by look-up. Derived loaders supply
// the per-item work; the owner (on its own thread) starts and stops them.
class CBackgroundInfoLoader : public IRunnable
{
public:
  CBackgroundInfoLoader() = default;
  ~CBackgroundInfoLoader() override;
  CBackgroundInfoLoader(const CBackgroundInfoLoader&) = delete;
  CBackgroundInfoLoader& operator=(const CBackgroundInfoLoader&) = delete;

  void Run() override;

  void Load(CFileItemList& items);
  bool IsLoading() const { return m_bIsLoading; }
  void SetObserver(IBackgroundLoaderObserver* observer) { m_pObserver = observer; }
  void SetProgressCallback(IProgressCallback* callback) { m_pProgressCallback = callback; }
  // Waits for the thread; not from the loader's own thread.
  void StopThread();

  // A whole load of one item, outside the loader thread.
  virtual bool LoadItem(CFileItem*) { return false; }
  virtual bool LoadItemCached(CFileItem*) { return false; }
  virtual bool LoadItemLookup(CFileItem*) { return false; }

protected:
  virtual void OnLoaderStart() {}
  virtual void OnLoaderFinish() {}

  CFileItemList* m_pVecItems = nullptr;
  std::vector<std::shared_ptr<CFileItem>> m_vecItems;
  CCriticalSection m_lock;
  std::atomic<bool> m_bIsLoading{false};
  std::atomic<bool> m_bStop{true};
  std::unique_ptr<CThread> m_thread;
  IBackgroundLoaderObserver* m_pObserver = nullptr;
  IProgressCallback* m_pProgressCallback = nullptr;

private:
  // One pass; false when it stopped early.
  bool Pass(bool lookup);
};
