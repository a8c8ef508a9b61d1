#pragma once

#include "platform/win32/LibraryLoader.h"

// A library opened with the system's dynamic loader. Its imports are bound
// by the loader itself: ELF offers no import table to redirect, so a library
// reaches the program's file system only through functions it is handed.
// Every library is released by count: the dynamic loader counts its own
// opens and keeps a library mapped while the process still links it.
class Win32DllLoader : public LibraryLoader
{
public:
  // Registers the new loader with the module registry.
  explicit Win32DllLoader(const std::string& dll);
  // Unloads and leaves the module registry.
  ~Win32DllLoader() override;

  bool Load() override;
  void Unload() override;
  int ResolveExport(const char* symbol, void** function, bool logging = true) override;
  bool IsSystemDll() override { return m_systemDll; }
  void* ModuleHandle() override { return m_module; }
  bool HasSymbols() override { return false; }

private:
  void* m_module = nullptr;
  bool m_systemDll = false;
};
