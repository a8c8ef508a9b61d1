#pragma once

#include "core/Archive.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

// An archive file in memory; reads come in chunks of at most maxRead bytes,
// writes are refused once `capacity` bytes were taken.
class CMemoryArchiveFile : public IArchiveFile
{
public:
  explicit CMemoryArchiveFile(std::string content = {},
                              size_t maxRead = std::numeric_limits<size_t>::max())
      : data(std::move(content)), m_maxRead(maxRead)
  {}

  ssize_t Read(void* buffer, size_t size) override
  {
    const size_t count = std::min({size, m_maxRead, data.size() - m_readPos});
    std::memcpy(buffer, data.data() + m_readPos, count);
    m_readPos += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t Write(const void* buffer, size_t size) override
  {
    writes.push_back(size);
    const size_t count = std::min(size, capacity - std::min(capacity, data.size()));
    data.append(static_cast<const char*>(buffer), count);
    return count == 0 ? -1 : static_cast<ssize_t>(count);
  }

  std::string data;
  // The size of each write asked for.
  std::vector<size_t> writes;
  size_t capacity = std::numeric_limits<size_t>::max();

private:
  size_t m_maxRead;
  size_t m_readPos = 0;
};

} // namespace testsupport
