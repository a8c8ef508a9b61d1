#pragma once

#include <string>

class LibraryLoader;

// The process-wide table of loaded libraries: 64 slots, filled from the
// front. Loaders enter it on construction and leave it on destruction; the
// registry counts their users and deletes a loader when the last one is gone.
// The table is guarded by one recursive lock, held while a library loads, so
// that two threads asking for the same file share one loader.
class LoadedLibraryRegistry
{
public:
  LoadedLibraryRegistry() = delete;

  static constexpr int MaxModules = 64;

  // By GetName ignoring case or, for a library that is not a system one, by
  // its whole file name ignoring case. Null when none.
  static LibraryLoader* FindByName(const std::string& name);
  static LibraryLoader* FindByHandle(void* module);
  // Whether a registered system library has that name (GetName, ignoring
  // case).
  static bool IsSystemLibraryName(const std::string& name);
  // A registered library gets one more user; otherwise the file is searched
  // (FindModule) and loaded with one user. folder may be null.
  static LibraryLoader* Acquire(const std::string& name, const char* folder = nullptr,
                                bool loadSymbols = false);
  // A library in an archive is copied to special://temp/ first; a full path
  // is loaded as it is; then the given folder, the program's library folders
  // and last the system's search order are tried.
  static LibraryLoader* Locate(const std::string& name, const char* folder, bool loadSymbols);
  // One user less; the last one unloads and deletes the loader and clears the
  // caller's pointer. System libraries and those with symbols stay.
  static void Release(LibraryLoader*& loader);

  // Called by the loaders themselves. A full table leaves the loader out.
  static void Register(LibraryLoader* loader);
  static void Unregister(LibraryLoader* loader);

  static int GetCount();

private:
  static LibraryLoader* CreateLoader(const std::string& path);
};

// The name the section loader and the dynamic-library wrappers know it by.
using DllLoaderContainer = LoadedLibraryRegistry;
