#pragma once

#include <cstddef>

// A growable block from the C heap; the owner keeps track of its size.
class CRawBuffer
{
public:
  CRawBuffer() = default;
  ~CRawBuffer();
  CRawBuffer(const CRawBuffer&) = delete;
  CRawBuffer& operator=(const CRawBuffer&) = delete;

  // Keeps the contents and the old block when the reallocation fails (false).
  // Size 0 frees the block; false when there was none.
  bool Resize(size_t size);

  char* get() { return static_cast<char*>(m_data); }
  const char* get() const { return static_cast<const char*>(m_data); }

private:
  void* m_data = nullptr;
};
