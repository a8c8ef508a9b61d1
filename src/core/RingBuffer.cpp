/*
 * Passes bytes through a circular block. Both positions are equal when the block is empty and also
 * when it is full, so m_fillCount tells the two apart and decides what fits. Each public method
 * holds the lock for its whole run, so a transfer happens completely or not at all.
 */
#include "core/RingBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

CRingBuffer::~CRingBuffer()
{
  Destroy();
}

bool CRingBuffer::Create(unsigned int size)
{
  CScopedLock lock(m_critSection);
  // Allocated before the old block is touched, so a failure leaves the buffer and its contents as
  // they were.
  char* storage = new (std::nothrow) char[size];
  if (!storage)
    return false;
  // A second Create replaces the storage; the old positions would point
  // past the end of a smaller block, so the new buffer starts empty.
  if (m_buffer)
  {
    delete[] m_buffer;
    m_readPtr = 0;
    m_writePtr = 0;
    m_fillCount = 0;
  }
  m_buffer = storage;
  m_size = size;
  return true;
}

void CRingBuffer::Destroy()
{
  CScopedLock lock(m_critSection);
  delete[] m_buffer;
  m_buffer = nullptr;
  m_size = 0;
  m_readPtr = 0;
  m_writePtr = 0;
  m_fillCount = 0;
}

void CRingBuffer::Clear()
{
  CScopedLock lock(m_critSection);
  m_readPtr = 0;
  m_writePtr = 0;
  m_fillCount = 0;
}

bool CRingBuffer::ReadData(char* buf, unsigned int size)
{
  CScopedLock lock(m_critSection);
  if (size > m_fillCount)
    return false;
  if (size == 0)
    return true;

  // With 10 bytes, the position at 8 and 5 to read, 2 come from the end and 3 from the front, and
  // the new position is 3.
  const unsigned int first = std::min(size, m_size - m_readPtr);
  std::memcpy(buf, m_buffer + m_readPtr, first);
  std::memcpy(buf + first, m_buffer, size - first);
  m_readPtr = (first < size) ? size - first : m_readPtr + size;
  if (m_readPtr == m_size)
    m_readPtr = 0;
  m_fillCount -= size;
  return true;
}

bool CRingBuffer::WriteData(const char* buf, unsigned int size)
{
  CScopedLock lock(m_critSection);
  // The fill count never exceeds the size, so this cannot underflow; before Create both are 0 and
  // any nonempty write fails.
  if (size > m_size - m_fillCount)
    return false;
  if (size == 0)
    return true;

  const unsigned int first = std::min(size, m_size - m_writePtr);
  std::memcpy(m_buffer + m_writePtr, buf, first);
  std::memcpy(m_buffer, buf + first, size - first);
  m_writePtr = (first < size) ? size - first : m_writePtr + size;
  if (m_writePtr == m_size)
    m_writePtr = 0;
  m_fillCount += size;
  return true;
}

bool CRingBuffer::SkipBytes(int skipSize)
{
  CScopedLock lock(m_critSection);
  if (skipSize < 0 || static_cast<unsigned int>(skipSize) > m_fillCount)
    return false;

  const unsigned int skip = static_cast<unsigned int>(skipSize);
  const unsigned int toEnd = m_size - m_readPtr;
  // Reaching the end exactly gives 0, so the position stays inside the block.
  m_readPtr = (skip >= toEnd) ? skip - toEnd : m_readPtr + skip;
  m_fillCount -= skip;
  return true;
}

unsigned int CRingBuffer::GetSize()
{
  CScopedLock lock(m_critSection);
  return m_size;
}

unsigned int CRingBuffer::GetMaxReadSize()
{
  CScopedLock lock(m_critSection);
  return m_fillCount;
}

unsigned int CRingBuffer::GetMaxWriteSize()
{
  CScopedLock lock(m_critSection);
  return m_size - m_fillCount;
}
