#pragma once

#include "core/ServiceStore.h"
#include "filesystem/FileCache.h"
#include "filesystem/FileCacheServices.h"
#include "filesystem/FileServices.h"
#include "testsupport/ScopedServices.h"

#include <cstdint>

namespace testsupport
{

// Cached opens go through the real file cache for the life of the object,
// with the memory ring size and read-ahead factor given (the settings'
// defaults unless changed); the tables found before come back afterwards.
class CScopedFileCache
{
public:
  explicit CScopedFileCache(uint32_t memoryBytes = 20971520, float readBufferFactor = 4.0f)
      : m_files(*GetServices<FileServices>()), m_settings(*GetServices<FileCacheServices>())
  {
    m_files.Update([](FileServices& files) {
      files.createFileCache = [](uint32_t flags) -> XFILE::IFile* {
        return new XFILE::CFileCache(flags);
      };
    });
    SetMemoryBytes(memoryBytes);
    m_settings.Update([readBufferFactor](FileCacheServices& cache) {
      cache.getReadBufferFactor = [readBufferFactor] { return readBufferFactor; };
    });
  }

  // 0: the temporary-file strategy.
  void SetMemoryBytes(uint32_t bytes)
  {
    m_settings.Update([bytes](FileCacheServices& cache) {
      cache.getCacheMemBufferSize = [bytes] { return bytes; };
    });
  }

private:
  CScopedServices<FileServices> m_files;
  CScopedServices<FileCacheServices> m_settings;
};

} // namespace testsupport
