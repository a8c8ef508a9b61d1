#include "filesystem/CircularCache.h"

#include "core/Deadline.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>

namespace XFILE
{

namespace
{
// A seek this far beyond the written end waits for the data to arrive.
constexpr int64_t SeekAheadLimit = 100000;
constexpr uint32_t AwaitSlice = 50;
} // namespace

CCircularCache::CCircularCache(uint32_t front, uint32_t back)
    : m_size(front + back), m_size_back(back)
{}

CCircularCache::~CCircularCache()
{
  Close();
}

int CCircularCache::Open()
{
  if (m_size == 0)
    return CacheResult::Error;
  void* ring = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (ring == MAP_FAILED)
    return CacheResult::Error;
  m_buf = static_cast<char*>(ring);
  m_beg = 0;
  m_end = 0;
  m_cur = 0;
  m_reserved = 0;
  return CacheResult::Ok;
}

void CCircularCache::Close()
{
  if (m_buf)
    munmap(m_buf, m_size);
  m_buf = nullptr;
}

uint32_t CCircularCache::WriteLimit() const
{
  const uint32_t back = static_cast<uint32_t>(m_cur - m_beg);
  const uint32_t front = static_cast<uint32_t>(m_end - m_cur);
  return m_size - std::min(back, m_size_back) - front;
}

uint32_t CCircularCache::WriteRoom(uint32_t requested)
{
  CScopedLock lock(m_sync);
  return std::min(requested, WriteLimit());
}

char* CCircularCache::ReserveWrite(uint32_t requested, uint32_t& length)
{
  CScopedLock lock(m_sync);
  length = 0;
  if (!m_buf)
    return nullptr;

  const uint32_t position = static_cast<uint32_t>(m_end % m_size);
  // A reservation never wraps: the writer asks again for the rest.
  length = std::min({requested, WriteLimit(), m_size - position});
  m_reserved = length;
  return m_buf + position;
}

int CCircularCache::CommitWrite(uint32_t length)
{
  {
    CScopedLock lock(m_sync);
    m_reserved = 0;
    if (!m_buf)
      return CacheResult::Error;
    length = std::min(length, m_size);
    m_end += length;
    if (m_end - m_beg > m_size)
      m_beg = m_end - m_size;
  }
  if (length > 0)
    m_written.Set();
  return static_cast<int>(length);
}

int64_t CCircularCache::Begin() const
{
  // History that a reservation is about to overwrite is no longer held.
  return std::max(m_beg, m_end + m_reserved - m_size);
}

int CCircularCache::WriteToCache(const char* buffer, uint32_t size)
{
  uint32_t length = 0;
  char* const target = ReserveWrite(size, length);
  if (!target)
    return CacheResult::Error;
  if (length == 0)
    return 0;
  std::memcpy(target, buffer, length);
  return CommitWrite(length);
}

int CCircularCache::ReadFromCache(char* buffer, uint32_t maximum)
{
  uint32_t length = 0;
  const char* source = nullptr;
  {
    CScopedLock lock(m_sync);
    if (!m_buf)
      return CacheResult::Error;

    const uint32_t position = static_cast<uint32_t>(m_cur % m_size);
    const uint32_t available = static_cast<uint32_t>(
        std::min<int64_t>(m_end - m_cur, m_size - position));
    if (available == 0)
      return IsInputEnded() ? 0 : CacheResult::WouldBlock;
    length = std::min(maximum, available);
    if (length == 0)
      return 0;
    source = m_buf + position;
  }
  // The writer's room ends where the reader is, so these bytes stay put.
  std::memcpy(buffer, source, length);
  {
    CScopedLock lock(m_sync);
    m_cur += length;
  }
  m_space.Set();
  return static_cast<int>(length);
}

int64_t CCircularCache::AwaitData(uint32_t minimum, uint32_t milliseconds)
{
  CScopedLock lock(m_sync);
  int64_t available = m_end - m_cur;
  if (milliseconds == 0 || IsInputEnded())
    return available;

  // No more than the front area can ever be ahead of the reader.
  minimum = std::min(minimum, m_size - m_size_back);
  const CDeadline deadline(milliseconds);
  while (available < static_cast<int64_t>(minimum))
  {
    if (deadline.IsTimePast())
    {
      // Nothing at all by the deadline is a time-out, not the end of the input.
      return available > 0 ? available : CacheResult::TimedOut;
    }
    {
      CScopedExit unlocked(m_sync);
      m_written.WaitMSec(std::min(AwaitSlice, deadline.MillisLeft()));
    }
    available = m_end - m_cur;
    if (IsInputEnded())
      break;
  }
  return available;
}

int64_t CCircularCache::Seek(int64_t position)
{
  CScopedLock lock(m_sync);
  const int64_t previous = m_cur;
  if (position >= m_end && position < m_end + SeekAheadLimit)
  {
    // All held data becomes back data while the wait lets the writer go on.
    m_cur = m_end;
    const uint32_t wanted = static_cast<uint32_t>(position - m_cur);
    CScopedExit unlocked(m_sync);
    AwaitData(wanted, 5000);
  }
  if (position >= Begin() && position <= m_end)
  {
    m_cur = position;
    return position;
  }
  // A failed seek leaves the reader where it was, so that its next read
  // matches the position its file reports (as far as the ring still holds it).
  m_cur = std::max(previous, Begin());
  return CacheResult::Error;
}

bool CCircularCache::Rebase(int64_t sourcePosition, bool clearAlways)
{
  CScopedLock lock(m_sync);
  m_reserved = 0;
  if (!clearAlways && sourcePosition >= m_beg && sourcePosition <= m_end)
  {
    m_cur = sourcePosition;
    return false;
  }
  m_beg = sourcePosition;
  m_end = sourcePosition;
  m_cur = sourcePosition;
  return true;
}

int64_t CCircularCache::CachedEndAfterSeek(int64_t position)
{
  CScopedLock lock(m_sync);
  return position >= Begin() && position <= m_end ? m_end : position;
}

int64_t CCircularCache::CachedEnd()
{
  CScopedLock lock(m_sync);
  return m_end;
}

bool CCircularCache::HoldsPosition(int64_t position)
{
  CScopedLock lock(m_sync);
  return position >= Begin() && position <= m_end;
}

CCacheStrategy* CCircularCache::CloneEmpty()
{
  return new CCircularCache(m_size - m_size_back, m_size_back);
}

} // namespace XFILE
