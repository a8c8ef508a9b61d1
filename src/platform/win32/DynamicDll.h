#pragma once

#include <memory>
#include <string>

class CSectionLoader;
class LibraryLoader;

// Base of the wrappers of run-time libraries: loads the library through the
// section loader on demand and resolves what the wrapper needs by name. A
// wrapper object is used by one thread at a time.
class DllDynamic
{
public:
  explicit DllDynamic(const std::string& strDllName, bool delayUnload = true);
  virtual ~DllDynamic();
  DllDynamic(const DllDynamic&) = delete;
  DllDynamic& operator=(const DllDynamic&) = delete;

  virtual bool Load();
  virtual void Unload();
  virtual bool IsLoaded() const { return m_dll != nullptr; }
  // Refused while loaded.
  bool EnableDelayedUnload(bool bOnOff);
  const std::string& GetFile() const { return m_strDllName; }

protected:
  // Each wrapper resolves its functions, failing at the first missing one.
  virtual bool ResolveExports() = 0;
  virtual bool LoadSymbols() { return false; }

  // The loaded library's export of that name into function; false (logged
  // by the loader) when missing.
  template<class Function>
  bool ResolveExport(const char* name, Function*& function)
  {
    void* address = nullptr;
    if (!ResolveRaw(name, &address))
      return false;
    function = reinterpret_cast<Function*>(address);
    return true;
  }

  bool m_DelayUnload = true;
  LibraryLoader* m_dll = nullptr;
  std::string m_strDllName;

private:
  std::shared_ptr<CSectionLoader> m_sectionLoader;

  bool ResolveRaw(const char* name, void** address);
};
