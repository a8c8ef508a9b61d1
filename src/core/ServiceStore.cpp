/*
 * Guards one installed table with a reader-writer lock. Acquire adds its hold under the shared
 * lock, so no writer can swap the table out and have it freed in between. Exchange and Update
 * return the replaced block, and its hold passes to the caller.
 */
#include "core/ServiceStore.h"

#include <mutex>
#include <shared_mutex>

namespace ServiceStoreDetail
{

struct CStoreCore::Impl
{
  mutable std::shared_mutex lock;
  CTableBlock* table = nullptr;
};

CStoreCore::CStoreCore(MakeDefault makeDefault) : m_makeDefault(makeDefault), m_impl(new Impl)
{
  m_impl->table = m_makeDefault();
}

CStoreCore::~CStoreCore()
{
  m_impl->table->Drop();
  delete m_impl;
}

CTableBlock* CStoreCore::Acquire() const
{
  std::shared_lock lock(m_impl->lock);
  m_impl->table->Hold();
  return m_impl->table;
}

CTableBlock* CStoreCore::Exchange(CTableBlock* table)
{
  if (table == nullptr)
    table = m_makeDefault();
  std::unique_lock lock(m_impl->lock);
  std::swap(m_impl->table, table);
  __atomic_fetch_add(&m_generation, 1, __ATOMIC_RELEASE);
  return table;
}

CTableBlock* CStoreCore::Update(Derive derive, void* context)
{
  std::unique_lock lock(m_impl->lock);
  CTableBlock* replaced = m_impl->table;
  // If derive throws, the installed table and the generation stay unchanged.
  m_impl->table = derive(*replaced, context);
  __atomic_fetch_add(&m_generation, 1, __ATOMIC_RELEASE);
  return replaced;
}

} // namespace ServiceStoreDetail
