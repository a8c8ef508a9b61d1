#pragma once

#include <vector>

// What the renderer tells the render manager and the decoders: the render
// formats it takes, in order of preference, and its buffer counts.
struct CRendererCaps
{
  std::vector<int> formats;
  int max_buffer_size = 0;
  int optimal_buffer_size = 0;
};
