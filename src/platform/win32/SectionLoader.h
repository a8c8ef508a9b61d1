#pragma once

#include "core/CriticalSection.h"

#include <memory>
#include <string>
#include <vector>

class LibraryLoader;

// Shares loaded run-time libraries by file name (ignoring case) and counts
// their users. A library loaded with delayed unloading stays mapped for 30 s
// after its last user has gone, so that bursts of use do not reload it; the
// application's slow pass unloads such libraries one a call.
class CSectionLoader
{
public:
  static CSectionLoader& GetInstance();
  // Static wrappers keep this reference, so that the instance outlives them;
  // the last reference unloads whatever is still loaded.
  static std::shared_ptr<CSectionLoader> GetSharedInstance();

  ~CSectionLoader();
  CSectionLoader(const CSectionLoader&) = delete;
  CSectionLoader& operator=(const CSectionLoader&) = delete;

  // Null when the name is empty or the library cannot be loaded.
  LibraryLoader* LoadDLL(const std::string& dllName, bool delayUnload = true,
                         bool loadSymbols = false);
  void UnloadDLL(const std::string& dllName);
  void UnloadDelayed();
  void UnloadAll();

  static constexpr unsigned int UnloadDelayMs = 30000;

private:
  CSectionLoader() = default;

  struct CDll
  {
    std::string m_strDllName;
    int m_lReferenceCount = 0;
    LibraryLoader* m_pDll = nullptr;
    unsigned int m_unloadDelayStartTick = 0;
    bool m_bDelayUnload = true;
  };

  std::vector<CDll> m_vecLoadedDLLs;
  CCriticalSection m_critSection;
};
