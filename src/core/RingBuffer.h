#pragma once

#include "core/CriticalSection.h"

// A fixed-size circular byte buffer that one thread fills and another drains.
// Nothing waits: a read or write that does not fit fails at once and the
// caller tries again later.
class CRingBuffer
{
public:
  CRingBuffer() = default;
  ~CRingBuffer();
  CRingBuffer(const CRingBuffer&) = delete;
  CRingBuffer& operator=(const CRingBuffer&) = delete;

  bool Create(unsigned int size);
  void Destroy();
  void Clear();
  bool ReadData(char* buf, unsigned int size);
  bool WriteData(const char* buf, unsigned int size);
  bool SkipBytes(int skipSize);
  unsigned int GetSize();
  unsigned int GetMaxReadSize();
  unsigned int GetMaxWriteSize();

private:
  CCriticalSection m_critSection;
  char* m_buffer = nullptr;
  unsigned int m_size = 0;
  unsigned int m_readPtr = 0;
  unsigned int m_writePtr = 0;
  unsigned int m_fillCount = 0;
};
