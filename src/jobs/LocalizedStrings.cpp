#include "jobs/LocalizedStrings.h"

#include <atomic>

namespace
{
std::atomic<const ILocalizedStrings*> g_strings{nullptr};
}

void JOBS::SetLocalizedStrings(const ILocalizedStrings* strings)
{
  g_strings.store(strings);
}

std::string JOBS::GetLocalizedString(uint32_t id)
{
  const ILocalizedStrings* strings = g_strings.load();
  return strings ? strings->Get(id) : std::string();
}
