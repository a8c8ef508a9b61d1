/*
 * Owns one C heap block through m_data, which Resize replaces and the destructor frees; free
 * accepts null.
 */
#include "core/RawBuffer.h"

#include <cstdlib>

CRawBuffer::~CRawBuffer()
{
  std::free(m_data);
}

bool CRawBuffer::Resize(size_t size)
{
  if (size == 0)
  {
    if (m_data == nullptr)
      return false;
    std::free(m_data);
    m_data = nullptr;
    return true;
  }
  void* data = std::realloc(m_data, size);
  if (data == nullptr)
    return false;
  m_data = data;
  return true;
}
