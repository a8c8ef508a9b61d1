#pragma once

// How the process's heap treats large blocks; applied once at the start of
// the program, before any thread runs.
class CHeapPolicy
{
public:
  // Blocks from this size up get a mapping of their own, returned to the
  // system as soon as they are freed.
  static constexpr unsigned int LargeBlockBytes = 128 * 1024;

  // Fixes the large-block size. Left to itself, the allocator raises it to
  // the largest mapped block freed so far (start-up's full-screen pictures,
  // about 8 MB), and every big block after that stays resident in the heap.
  static void Apply();
};
