/*
 * Opens a shared library with dlopen, looks up its symbols and closes it again, with the handle in
 * m_module marking whether it is loaded. ResolveExport loads on demand, so an explicit Load is
 * optional.
 */
#include "platform/win32/Win32DllLoader.h"

#include "core/Log.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "platform/win32/LoadedLibraryRegistry.h"

#include <cerrno>
#include <dlfcn.h>

Win32DllLoader::Win32DllLoader(const std::string& dll) : LibraryLoader(dll)
{
  LoadedLibraryRegistry::Register(this);
}

Win32DllLoader::~Win32DllLoader()
{
  // Not through the virtual slot: the derived part is gone already.
  Win32DllLoader::Unload();
  LoadedLibraryRegistry::Unregister(this);
}

bool Win32DllLoader::Load()
{
  if (m_module)
    return true;

  const std::string path = CSpecialPaths::TranslatePath(GetFileName());
  // Clears any older error, so that the text and number logged below belong to this dlopen.
  dlerror();
  errno = 0;
  // RTLD_NOW makes missing functions fail here and not at a later call; RTLD_LOCAL keeps the
  // symbols from libraries loaded afterwards.
  m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m_module)
    return true;

  const unsigned long error = static_cast<unsigned long>(errno);
  const char* text = dlerror();
  if (text)
    CLog::Log(LOGERROR, "%s: Failed to load \"%s\" with error %lu: \"%s\"", "Win32DllLoader::Load",
              path.c_str(), error, text);
  else
    CLog::Log(LOGERROR, "%s: Failed to load \"%s\" with error %lu", "Win32DllLoader::Load",
              path.c_str(), error);
  return false;
}

void Win32DllLoader::Unload()
{
  if (m_module && dlclose(m_module) != 0)
    CLog::Log(LOGERROR, "%s Unable to unload %s", "Win32DllLoader::Unload", GetName().c_str());
  // Dropped even when dlclose fails, so a later Load opens afresh.
  m_module = nullptr;
}

int Win32DllLoader::ResolveExport(const char* symbol, void** function, bool logging)
{
  if (!m_module && !Load())
  {
    if (logging)
      CLog::Log(LOGWARNING, "%s - Unable to resolve: %s %s, reason: DLL not loaded",
                "Win32DllLoader::ResolveExport", GetName().c_str(), symbol);
    return 0;
  }

  // A symbol whose address is null counts as unresolved, and *function stays untouched.
  void* address = dlsym(m_module, symbol);
  if (address)
  {
    *function = address;
    return 1;
  }
  if (logging)
    CLog::Log(LOGWARNING, "%s - Unable to resolve: %s %s", "Win32DllLoader::ResolveExport",
              GetName().c_str(), symbol);
  return 0;
}
