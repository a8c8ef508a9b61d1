#pragma once

#include <cstddef>

// An owned block from the C heap with its size, e.g. a whole file read at once.
class CAutoBuffer
{
public:
  CAutoBuffer() = default;
  // Throws std::bad_alloc when the block cannot be had.
  explicit CAutoBuffer(size_t size);
  ~CAutoBuffer();
  CAutoBuffer(const CAutoBuffer&) = delete;
  CAutoBuffer& operator=(const CAutoBuffer&) = delete;

  // Drops the old contents; throws std::bad_alloc and stays empty on failure.
  void Allocate(size_t size);
  // Keeps the contents up to the smaller size; throws std::bad_alloc and keeps the old block on
  // failure.
  void Resize(size_t size);
  void Clear();

  char* get() { return static_cast<char*>(m_data); }
  const char* get() const { return static_cast<const char*>(m_data); }
  size_t size() const { return m_size; }

private:
  void* m_data = nullptr;
  size_t m_size = 0;
};
