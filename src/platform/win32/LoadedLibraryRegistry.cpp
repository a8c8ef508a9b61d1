/*
 * Finds a library among the registered ones or loads it from disk, and keeps it alive by counting
 * its users. Acquire searches the table first and turns to Locate on a miss; Locate settles on a
 * path and hands it to CreateLoader, whose loader starts with a count of one, while a hit goes
 * through AddUser. Release takes back one such user. Acquire and Locate call other locking methods
 * while they hold the lock themselves, so it has to stay recursive.
 */
#include "platform/win32/LoadedLibraryRegistry.h"

#include "core/CriticalSection.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "paths/URL.h"
#include "platform/win32/Win32DllLoader.h"

#include <new>

namespace
{

// Slots 0 to count - 1 are filled and the rest are null; Unregister keeps it so by closing gaps,
// which lets the searches stop at the first null slot.
struct Registry
{
  CCriticalSection lock;
  LibraryLoader* modules[LoadedLibraryRegistry::MaxModules] = {};
  int count = 0;
};

// Built on first use, as loaders may be created during static initialisation,
// and never destroyed, as others release theirs during static destruction.
Registry& TheRegistry()
{
  static Registry* registry = new Registry;
  return *registry;
}

const char* const kSearchFolders[] = {
    "special://vrinbin/system/",
    "special://vrinbin/system/players/mplayer/",
    "special://vrinbin/system/players/dvdplayer/",
    "special://vrinbin/system/players/paplayer/",
    "special://vrinbin/system/python/",
    "special://vrin/system/",
    "special://vrin/system/players/mplayer/",
    "special://vrin/system/players/dvdplayer/",
    "special://vrin/system/players/paplayer/",
    "special://vrin/system/python/",
};

bool IsFullPath(const std::string& name)
{
  return TextUtils::StartsWith(name, "/") || TextUtils::StartsWith(name, "\\\\") ||
         name.find("://") != std::string::npos || (name.size() > 1 && name[1] == ':');
}

// An archive URL without a file name inside it means the archive itself, so there is nothing to
// copy out.
bool IsArchiveMember(const CURL& url)
{
  const std::string& protocol = url.GetProtocol();
  return (protocol == "zip" || protocol == "rar" || protocol == "apk") &&
         !url.GetFileName().empty();
}

// A loader the caller did not create gets the caller as one more user.
LibraryLoader* AddUser(LibraryLoader* loader)
{
  if (loader && !loader->IsSystemDll())
    loader->IncrRef();
  return loader;
}

} // namespace

LibraryLoader* LoadedLibraryRegistry::FindByName(const std::string& name)
{
  Registry& registry = TheRegistry();
  CScopedLock lock(registry.lock);
  for (int i = 0; i < registry.count && registry.modules[i]; ++i)
  {
    LibraryLoader* loader = registry.modules[i];
    if (TextUtils::EqualsNoCase(loader->GetName(), name))
      return loader;
    // A system library is matched by GetName alone; its whole file name is not compared.
    if (!loader->IsSystemDll() && TextUtils::EqualsNoCase(loader->GetFileName(), name))
      return loader;
  }
  return nullptr;
}

LibraryLoader* LoadedLibraryRegistry::FindByHandle(void* module)
{
  Registry& registry = TheRegistry();
  CScopedLock lock(registry.lock);
  for (int i = 0; i < registry.count && registry.modules[i]; ++i)
  {
    if (registry.modules[i]->ModuleHandle() == module)
      return registry.modules[i];
  }
  return nullptr;
}

bool LoadedLibraryRegistry::IsSystemLibraryName(const std::string& name)
{
  Registry& registry = TheRegistry();
  CScopedLock lock(registry.lock);
  for (int i = 0; i < registry.count && registry.modules[i]; ++i)
  {
    LibraryLoader* loader = registry.modules[i];
    if (loader->IsSystemDll() && TextUtils::EqualsNoCase(loader->GetName(), name))
      return true;
  }
  return false;
}

LibraryLoader* LoadedLibraryRegistry::Acquire(const std::string& name, const char* folder,
                                              bool loadSymbols)
{
  CScopedLock lock(TheRegistry().lock);
  LibraryLoader* loader = nullptr;
  // A registered system library wins over the folder: with folder "x/" and name "a.dll", the
  // system "a.dll" is returned before "x/a.dll" is looked up. For other names the folder's copy
  // comes first and the bare name second.
  if (IsSystemLibraryName(name))
    loader = FindByName(name);
  else if (folder)
    loader = FindByName(std::string(folder) + name);
  if (!loader)
    loader = FindByName(name);
  if (loader)
    return AddUser(loader);
  return Locate(name, folder, loadSymbols);
}

LibraryLoader* LoadedLibraryRegistry::Locate(const std::string& name, const char* folder,
                                             bool /*loadSymbols*/)
{
  CScopedLock lock(TheRegistry().lock);
  const CURL url(name);
  if (IsArchiveMember(url))
  {
    const std::string copy = "special://temp/" + url.GetFileNameWithoutPath();
    // A failed copy ends the search; the folders below are not tried for an archive member.
    if (!XFILE::CFile::Copy(name, copy))
      return nullptr;
    return CreateLoader(copy);
  }

  if (IsFullPath(name))
    return CreateLoader(name);

  if (folder)
  {
    const std::string inFolder = std::string(folder) + name;
    if (XFILE::CFile::Exists(inFolder))
      return CreateLoader(inFolder);
  }

  for (const char* searchFolder : kSearchFolders)
  {
    const std::string path = std::string(searchFolder) + name;
    // Registered under that path, the library has a user more; the count
    // must know, or the first release would delete it under the other.
    if (LibraryLoader* loader = FindByName(path))
      return AddUser(loader);
    if (XFILE::CFile::Exists(path))
      return CreateLoader(path);
  }

  // The bare name goes to the loader as it is, which leaves the search to the system.
  LibraryLoader* loader = CreateLoader(name);
  if (!loader)
    CLog::Log(LOGDEBUG, "Dll %s was not found in path", name.c_str());
  return loader;
}

LibraryLoader* LoadedLibraryRegistry::CreateLoader(const std::string& path)
{
  LibraryLoader* loader = new (std::nothrow) Win32DllLoader(path);
  if (!loader)
  {
    CLog::Log(LOGERROR, "Unable to create dll %s", path.c_str());
    return nullptr;
  }
  if (loader->Load())
    return loader;
  // A loader that failed to load is deleted at once, so callers get either a loaded library or
  // null.
  delete loader;
  return nullptr;
}

void LoadedLibraryRegistry::Release(LibraryLoader*& loader)
{
  if (!loader)
    return;
  // Taken before the count drops, so that Acquire on another thread cannot hand out a loader that
  // is about to be deleted.
  CScopedLock lock(TheRegistry().lock);
  if (loader->IsSystemDll())
  {
    CLog::Log(LOGFATAL, "%s is a system dll and should never be released",
              loader->GetName().c_str());
    return;
  }
  // While other users remain, the caller's pointer is left set, although its share is gone.
  if (loader->DecrRef() > 0)
    return;
  if (loader->HasSymbols())
  {
    CLog::Log(LOGINFO, "%s has symbols loaded and can never be unloaded",
              loader->GetName().c_str());
    return;
  }
  loader->Unload();
  delete loader;
  loader = nullptr;
}

void LoadedLibraryRegistry::Register(LibraryLoader* loader)
{
  Registry& registry = TheRegistry();
  CScopedLock lock(registry.lock);
  // With 64 loaders in the table the next one is skipped silently; it still works for whoever
  // created it, but no lookup finds it.
  if (registry.count >= MaxModules)
    return;
  registry.modules[registry.count++] = loader;
}

void LoadedLibraryRegistry::Unregister(LibraryLoader* loader)
{
  if (!loader)
    return;
  Registry& registry = TheRegistry();
  CScopedLock lock(registry.lock);
  if (loader->IsSystemDll())
  {
    CLog::Log(LOGFATAL, "%s is a system dll and should never be removed",
              loader->GetName().c_str());
    return;
  }
  for (int i = 0; i < registry.count; ++i)
  {
    if (registry.modules[i] != loader)
      continue;
    // Later entries move down one slot and keep their order. With three loaders, removing slot 0
    // moves slots 1 and 2 to 0 and 1, clears slot 2 and leaves a count of 2.
    for (int j = i; j + 1 < registry.count; ++j)
      registry.modules[j] = registry.modules[j + 1];
    registry.modules[--registry.count] = nullptr;
    return;
  }
}

int LoadedLibraryRegistry::GetCount()
{
  Registry& registry = TheRegistry();
  CScopedLock lock(registry.lock);
  return registry.count;
}
