#pragma once

#include "core/ServiceStore.h"
#include "filesystem/FileCacheServices.h"
#include "testsupport/ScopedServices.h"

#include <cstdint>

namespace testsupport
{

// For the life of the object the file cache uses the memory ring size and
// read-ahead factor given (the settings' defaults unless changed); the table
// found before comes back afterwards.
class CScopedFileCache
{
public:
  explicit CScopedFileCache(uint32_t memoryBytes = 20971520, float readBufferFactor = 4.0f)
      : m_settings(*GetServices<FileCacheServices>())
  {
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
  CScopedServices<FileCacheServices> m_settings;
};

} // namespace testsupport
