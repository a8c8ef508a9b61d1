// Arbitrary bytes as a GIF: every frame is composed, then the first is
// copied out. Frames must cover the whole canvas.

#include "rendering/Gif.h"
#include "rendering/lib/TextureFormat.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::vector<uint8_t> copy(data, data + size);
  Gif gif;
  if (!gif.LoadImageFromMemory(copy.data(), static_cast<unsigned int>(copy.size()), 1, 1))
    return 0;
  if (gif.GetNumFrames() == 0 || gif.GetFrames().size() != gif.GetNumFrames())
    __builtin_trap();
  const uint64_t canvas = uint64_t{gif.GetPitch()} * gif.GetHeight();
  for (const auto& frame : gif.GetFrames())
    if (frame->m_pImage.size() != canvas)
      __builtin_trap();
  std::vector<uint8_t> pixels(canvas);
  gif.Decode(pixels.data(), gif.GetWidth(), gif.GetHeight(), gif.GetPitch(), FMT_A8R8G8B8);
  return 0;
}
