// Arbitrary bytes as a texture bundle: the table is read, and every frame it
// names is unpacked. Frames handed out must hold the whole picture.

#include "rendering/TextureBundleTPK.h"
#include "rendering/lib/TPKFReader.h"
#include "rendering/lib/TextureFormat.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path = "/tmp/pemtar-fuzz-tpk-" + std::to_string(getpid()) + ".tpk";
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr)
    return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  CTPKFReader reader;
  if (reader.Open(path))
  {
    for (const CTPKFFile& entry : reader.GetFiles())
    {
      for (const CTPKFFrame& frame : entry.frames)
      {
        const std::unique_ptr<uint8_t[]> pixels = CTextureBundleTPK::UnpackFrame(reader, frame);
        if (!pixels)
          continue;
        const uint64_t picture = TextureFormat::ImageSize(frame.GetFormat(), frame.width,
                                                          frame.height);
        if (picture != frame.unpackedSize)
          __builtin_trap();
        // Touch the last byte the texture would read.
        if (picture > 0)
          (void)*static_cast<volatile uint8_t*>(&pixels[picture - 1]);
      }
    }
  }
  unlink(path.c_str());
  return 0;
}
