// Arbitrary bytes for the image library, once with no type and once as a
// TGA (which goes by its name): whatever decodes lays out whole rows of
// the size it reports.

#include "rendering/ImageLib.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0 || size > (1u << 20))
    return 0;
  std::vector<uint8_t> copy(data, data + size);
  DllImageLib library;
  for (const char* type : {"", "tga"})
  {
    ImageInfo info;
    if (!library.LoadImageFromMemory(copy.data(), static_cast<unsigned int>(copy.size()), type, 64,
                                     64, &info))
      continue;
    if (info.width == 0 || info.height == 0 || info.width > 64 || info.height > 64 ||
        info.texture == nullptr)
      __builtin_trap();
    const size_t pitch = (size_t{info.width} * 3 + 3) & ~size_t{3};
    volatile uint8_t last = info.texture[pitch * info.height - 1];
    (void)last;
    if (info.alpha != nullptr)
    {
      volatile uint8_t alpha = info.alpha[size_t{info.width} * info.height - 1];
      (void)alpha;
    }
    library.ReleaseImage(&info);
  }
  return 0;
}
