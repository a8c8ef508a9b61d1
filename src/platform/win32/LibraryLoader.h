#pragma once

#include <cstdint>
#include <string>

// One dynamic library brought into the process. The module registry
// (LoadedLibraryRegistry) owns loaders, counts their users and deletes them; a
// loader itself only loads, resolves and unloads.
class LibraryLoader
{
public:
  explicit LibraryLoader(const std::string& libraryFile);
  virtual ~LibraryLoader();
  LibraryLoader(const LibraryLoader&) = delete;
  LibraryLoader& operator=(const LibraryLoader&) = delete;

  virtual bool Load() = 0;
  virtual void Unload() = 0;
  // 1 and *function set when found, else 0 with *function untouched.
  virtual int ResolveExport(const char* symbol, void** function, bool logging = true) = 0;
  // Libraries here export by name only: always 0, *function untouched.
  virtual int ResolveOrdinal(uint32_t ordinal, void** function);
  // A library the process shares with the system, which the registry never releases.
  virtual bool IsSystemDll() = 0;
  // The platform's handle of the loaded library; null while not loaded.
  virtual void* ModuleHandle() = 0;
  virtual bool HasSymbols() = 0;

  // From the last "/" on, that "/" included; the whole file name without one.
  std::string GetName() const;
  // As the loader was created, possibly a special path.
  const std::string& GetFileName() const { return m_fileName; }
  // Up to the last "/" or "\\", without it; "" without one.
  const std::string& GetPath() const { return m_path; }

  int IncrRef() { return ++m_refCount; }
  int DecrRef() { return --m_refCount; }
  int GetRef() const { return m_refCount; }

private:
  std::string m_fileName;
  std::string m_path;
  int32_t m_refCount = 1;
};
