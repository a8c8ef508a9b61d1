#pragma once

#include <cstdint>

// The writable image of one renderer buffer, as the plane copies see it.
struct RenderBufferImage
{
  uint8_t* plane[3] = {};
  int stride[3] = {}; // bytes per row
  int planesize[3] = {}; // bytes of each plane; 0 when not known
  unsigned width = 0; // pixels
  unsigned height = 0;
  unsigned flags = 0;
  int cshift_x = 0; // log2 of the chroma subsampling
  int cshift_y = 0;
  int bpp = 1; // bytes per sample
};
