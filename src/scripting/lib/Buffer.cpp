#include "scripting/lib/Buffer.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>

namespace VrinCommons
{

BufferException::BufferException(const char* format, ...) : Exception("BufferException")
{
  va_list args;
  va_start(args, format);
  SetMessage(format, args);
  va_end(args);
}

namespace
{
std::shared_ptr<char[]> Storage(size_t size)
{
  if (size == 0)
    return nullptr;
  // No object is larger, a script's byte string included.
  if (size > static_cast<size_t>(PTRDIFF_MAX))
    throw BufferException("Buffer cannot hold %zu bytes", size);
  char* bytes = new (std::nothrow) char[size];
  if (!bytes)
    throw BufferException("Buffer cannot hold %zu bytes: not enough memory", size);
  return std::shared_ptr<char[]>(bytes);
}
} // namespace

void Buffer::allocate(size_t size)
{
  m_bytes = Storage(size);
  m_position = 0;
  m_capacity = size;
  m_limit = size;
}

void Buffer::grow(size_t size)
{
  if (size <= m_capacity)
    return;
  std::shared_ptr<char[]> bytes = Storage(size);
  if (m_position)
    std::memcpy(bytes.get(), m_bytes.get(), m_position);
  m_bytes = std::move(bytes);
  m_capacity = size;
  m_limit = size;
}

// Compared as n > limit - position: position + n may wrap.
void Buffer::Check(size_t n) const
{
  if (n > m_limit - m_position)
    throw BufferException("Buffer buffer overflow: Cannot add more data to the Buffer's buffer.");
}

void Buffer::put(const void* bytes, size_t n)
{
  Check(n);
  if (n)
    std::memcpy(curPosition(), bytes, n);
  m_position += n;
}

std::string Buffer::getText(size_t n)
{
  Check(n);
  if (n == 0)
    return {};
  std::string text(curPosition(), n);
  m_position += n;
  return text;
}

void Buffer::advance(size_t n)
{
  Check(n);
  m_position += n;
}

} // namespace VrinCommons
