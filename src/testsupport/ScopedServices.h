#pragma once

#include "core/ServiceStore.h"

#include <utility>

namespace testsupport
{

// Installs a service table for its lifetime and puts back the one it found.
// Tests edit slots through operator-> before the code under test runs, or
// build the table first and hand it over.
template<class Table>
class CScopedServices
{
public:
  CScopedServices() : CScopedServices(Table()) {}
  explicit CScopedServices(Table table) : m_saved(CServiceStore<Table>::Get())
  {
    CServiceStore<Table>::Install(std::move(table));
  }
  ~CScopedServices() { CServiceStore<Table>::Exchange(std::move(m_saved)); }

  CScopedServices(const CScopedServices&) = delete;
  CScopedServices& operator=(const CScopedServices&) = delete;

  // Changes slots of the installed table.
  template<class Edit>
  void Update(Edit&& edit)
  {
    CServiceStore<Table>::Update(std::forward<Edit>(edit));
  }

private:
  CServiceSnapshot<Table> m_saved;
};

} // namespace testsupport
