#pragma once

#include <cstdint>

// How an image fits its box.
class CTextureAspect
{
public:
  enum Kind
  {
    AspectStretch = 0,
    AspectScale = 1,
    AspectKeep = 2,
    AspectCentre = 3,
  };
  // No horizontal bit centres horizontally, no vertical bit vertically.
  enum Align : uint32_t
  {
    AlignLeft = 1,
    AlignRight = 2,
    AlignTop = 4,
    AlignBottom = 8,
  };

  int ratio = AspectStretch;
  uint32_t align = 0;
  // Whether the diffuse texture is scaled with the image.
  bool scaleDiffuse = true;
};
