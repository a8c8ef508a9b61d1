#pragma once

#include "core/Exception.h"

#include <cstddef>
#include <memory>
#include <string>

namespace VrinCommons
{

// A put or get past the usable region, or storage that cannot be had.
class BufferException : public Exception
{
public:
  explicit BufferException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Raw bytes between a script and a file. Copies share the storage. Sizes
// are full width: a count that a 32-bit field would wrap is refused, never
// cut short.
class Buffer
{
public:
  Buffer() = default;
  explicit Buffer(size_t size) { allocate(size); }

  // New storage of size bytes; position 0, limit and capacity size.
  // BufferException when it cannot be allocated.
  void allocate(size_t size);
  // Keeps the bytes before the position; the new capacity is size (never
  // below the limit). For readers that learn the length as they go.
  void grow(size_t size);

  void put(const void* bytes, size_t n);
  std::string getText(size_t n);
  // Moves the position on by n bytes written into curPosition().
  void advance(size_t n);
  void flip()
  {
    m_limit = m_position;
    m_position = 0;
  }

  size_t remaining() const { return m_limit - m_position; }
  size_t position() const { return m_position; }
  size_t capacity() const { return m_capacity; }
  size_t limit() const { return m_limit; }
  char* curPosition() const { return m_bytes.get() + m_position; }

private:
  void Check(size_t n) const;

  std::shared_ptr<char[]> m_bytes;
  size_t m_position = 0;
  size_t m_capacity = 0;
  size_t m_limit = 0;
};

} // namespace VrinCommons
