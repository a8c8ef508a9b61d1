/*
 * Keeps a malloc block and its size in step, storing a new size only after the allocation has
 * succeeded.
 */
#include "core/AutoBuffer.h"

#include <cstdlib>
#include <new>

namespace
{
class BadAllocation : public std::bad_alloc
{
public:
  const char* what() const noexcept override { return "bad allocation"; }
};
} // namespace

CAutoBuffer::CAutoBuffer(size_t size)
{
  Allocate(size);
}

CAutoBuffer::~CAutoBuffer()
{
  std::free(m_data);
}

void CAutoBuffer::Allocate(size_t size)
{
  Clear();
  if (size == 0)
    return;
  m_data = std::malloc(size);
  if (m_data == nullptr)
    throw BadAllocation();
  m_size = size;
}

void CAutoBuffer::Resize(size_t size)
{
  if (size == 0)
  {
    Clear();
    return;
  }
  // realloc of a null block acts as malloc. The result goes to a local first, since a failed call
  // leaves the old block allocated.
  void* data = std::realloc(m_data, size);
  if (data == nullptr)
    throw BadAllocation();
  m_data = data;
  m_size = size;
}

void CAutoBuffer::Clear()
{
  std::free(m_data);
  m_data = nullptr;
  m_size = 0;
}
