/*
 * Setting the threshold explicitly also switches off glibc's dynamic adjustment of it.
 */
#include "core/HeapPolicy.h"

#include <malloc.h>

void CHeapPolicy::Apply()
{
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(LargeBlockBytes));
}
