/*
 * Counts the hidden entries alive now; Active holds while the count is above zero.
 */
#include "input/lib/HiddenEntry.h"

#include <atomic>

namespace
{
std::atomic<int> s_entries{0};
} // namespace

CHiddenEntry::CHiddenEntry()
{
  ++s_entries;
}

CHiddenEntry::~CHiddenEntry()
{
  --s_entries;
}

bool CHiddenEntry::Active()
{
  return s_entries.load() > 0;
}
