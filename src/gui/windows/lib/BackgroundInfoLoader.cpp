/*
 * Runs a derived loader's per-item hooks over a list on a background thread. Load copies the
 * list's item pointers and starts the thread, Run makes the cached pass and then the look-up pass,
 * and StopThread ends the run. The owner and the thread share m_bStop, which Pass reads before
 * each item, and m_vecItems, whose shared pointers keep the items alive meanwhile.
 */
#include "gui/windows/lib/BackgroundInfoLoader.h"

#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "gui/windows/lib/IProgressCallback.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

CBackgroundInfoLoader::~CBackgroundInfoLoader()
{
  StopThread();
}

void CBackgroundInfoLoader::Load(CFileItemList& items)
{
  StopThread();
  {
    CScopedLock listLock(items.GetLock());
    if (items.Size() == 0)
      return;
  }

  CScopedLock lock(m_lock);
  for (int i = 0;; ++i)
  {
    CScopedLock listLock(items.GetLock());
    if (i >= items.Size())
      break;
    m_vecItems.push_back(items.Get(i));
  }
  m_pVecItems = &items;
  // Must be cleared before the thread starts, or Pass would return false at its first item.
  m_bStop = false;
  m_bIsLoading = true;
  m_thread = std::make_unique<CThread>(this, "BackgroundLoader");
  m_thread->Create();
  m_thread->SetPriority(THREAD_PRIORITY_BELOW_NORMAL);
}

bool CBackgroundInfoLoader::Pass(bool lookup)
{
  for (const std::shared_ptr<CFileItem>& shared : m_vecItems)
  {
    const std::shared_ptr<CFileItem> item = shared;
    if ((m_pProgressCallback != nullptr && m_pProgressCallback->Abort()) || m_bStop)
      return false;
    try
    {
      const bool changed = lookup ? LoadItemLookup(item.get()) : LoadItemCached(item.get());
      if (changed && m_pObserver != nullptr)
        m_pObserver->OnItemLoaded(item.get());
      // The item's new art and labels show on the next pass, even on an idle
      // screen.
      if (changed)
        VrinThreads::CMainLoopWake::Wake();
    }
    catch (...)
    {
      // A failing item is logged and skipped, so the rest of the pass still runs.
      CLog::Log(LOGERROR, "CBackgroundInfoLoader::%s - Unhandled exception for item %s",
                lookup ? "LoadItemLookup" : "LoadItemCached",
                CURL::GetRedacted(item->GetPath()).c_str());
    }
  }
  return true;
}

void CBackgroundInfoLoader::Run()
{
  try
  {
    if (!m_vecItems.empty())
    {
      OnLoaderStart();
      // The look-up pass starts only if the cached pass ran to its end.
      if (Pass(false))
        Pass(true);
    }
    OnLoaderFinish();
    m_bIsLoading = false;
  }
  catch (...)
  {
    m_bIsLoading = false;
    CLog::Log(LOGERROR, "%s - Unhandled exception", "CBackgroundInfoLoader::Run");
  }
}

void CBackgroundInfoLoader::StopThread()
{
  m_bStop = true;
  if (m_thread)
  {
    // The thread is waited for before m_vecItems is cleared, because Pass iterates over it.
    m_thread->StopThread(true);
    m_thread.reset();
  }
  m_vecItems.clear();
  m_pVecItems = nullptr;
  m_bIsLoading = false;
}
