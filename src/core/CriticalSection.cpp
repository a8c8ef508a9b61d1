/*
 * Implements the compare-and-exchange that CSpinLock uses to take its lock word.
 */
#include "core/CriticalSection.h"

long AtomicCompareSwap(volatile long* address, long expected, long swap)
{
  __atomic_compare_exchange_n(address, &expected, swap, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
  return expected;
}
