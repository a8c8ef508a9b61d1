/*
 * Keeps one entry with a use count for each loaded library, under one lock. LoadDLL adds a use and
 * UnloadDLL takes one away; at zero the library is either released at once or stamped with the
 * time and left for UnloadDelayed. Each successful LoadDLL needs one UnloadDLL.
 */
#include "platform/win32/SectionLoader.h"

#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "platform/win32/LoadedLibraryRegistry.h"

std::shared_ptr<CSectionLoader> CSectionLoader::GetSharedInstance()
{
  static const std::shared_ptr<CSectionLoader> instance(new CSectionLoader);
  return instance;
}

CSectionLoader& CSectionLoader::GetInstance()
{
  return *GetSharedInstance();
}

CSectionLoader::~CSectionLoader()
{
  UnloadAll();
}

LibraryLoader* CSectionLoader::LoadDLL(const std::string& dllName, bool delayUnload,
                                       bool loadSymbols)
{
  CScopedLock lock(m_critSection);
  if (dllName.empty())
    return nullptr;

  for (CDll& dll : m_vecLoadedDLLs)
  {
    // A hit also revives a library that waits for its delayed unload, as its count goes from 0
    // back to 1. The delay and symbol choices of the first load stay in force.
    if (TextUtils::EqualsNoCase(dll.m_strDllName, dllName))
    {
      ++dll.m_lReferenceCount;
      return dll.m_pDll;
    }
  }

  CLog::Log(LOGDEBUG, "SECTION:LoadDLL(%s)\n", dllName.c_str());
  LibraryLoader* loader = DllLoaderContainer::Acquire(dllName, nullptr, loadSymbols);
  // A failed load leaves no entry, so the next call tries again.
  if (!loader)
    return nullptr;

  CDll dll;
  dll.m_strDllName = dllName;
  dll.m_lReferenceCount = 1;
  dll.m_pDll = loader;
  dll.m_unloadDelayStartTick = 0;
  dll.m_bDelayUnload = delayUnload;
  m_vecLoadedDLLs.push_back(dll);
  return loader;
}

void CSectionLoader::UnloadDLL(const std::string& dllName)
{
  CScopedLock lock(m_critSection);
  if (dllName.empty())
    return;

  for (auto it = m_vecLoadedDLLs.begin(); it != m_vecLoadedDLLs.end(); ++it)
  {
    if (!TextUtils::EqualsNoCase(it->m_strDllName, dllName))
      continue;
    if (--it->m_lReferenceCount > 0)
      return;
    if (it->m_bDelayUnload)
    {
      it->m_unloadDelayStartTick = VrinThreads::SystemClockMillis();
      return;
    }
    CLog::Log(LOGDEBUG, "SECTION:UnloadDll(%s)", dllName.c_str());
    LibraryLoader* loader = it->m_pDll;
    m_vecLoadedDLLs.erase(it);
    DllLoaderContainer::Release(loader);
    return;
  }
}

void CSectionLoader::UnloadDelayed()
{
  CScopedLock lock(m_critSection);
  const unsigned int now = VrinThreads::SystemClockMillis();
  for (auto it = m_vecLoadedDLLs.begin(); it != m_vecLoadedDLLs.end(); ++it)
  {
    // Unsigned subtraction stays right when the clock wraps: from 4294967000 to 704 is 1000 ms. At
    // exactly 30000 ms the library still waits.
    if (it->m_lReferenceCount != 0 || now - it->m_unloadDelayStartTick <= UnloadDelayMs)
      continue;
    CLog::Log(LOGDEBUG, "SECTION:UnloadDelayed(DLL: %s)", it->m_strDllName.c_str());
    LibraryLoader* loader = it->m_pDll;
    // Erasing invalidates the iterator, so the loader is copied first and the loop ends here.
    m_vecLoadedDLLs.erase(it);
    DllLoaderContainer::Release(loader);
    return;
  }
}

void CSectionLoader::UnloadAll()
{
  CScopedLock lock(m_critSection);
  // Releases each library whatever its use count, so pointers from LoadDLL are no longer valid
  // afterwards.
  for (CDll& dll : m_vecLoadedDLLs)
    DllLoaderContainer::Release(dll.m_pDll);
  m_vecLoadedDLLs.clear();
}
