// Arbitrary bytes as a DDS file: a file that reads must hold its whole
// picture, which the software decoder then decodes.

#include "filesystem/protocols/ProtocolRegistration.h"
#include "rendering/DDSImage.h"
#include "rendering/lib/TextureFormat.h"
#include "testsupport/VfsWiring.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool registered = (XFILE::RegisterBuiltinProtocols(), true);
  (void)registered;
  static const std::string path = "/tmp/pemtar-fuzz-dds-" + std::to_string(getpid()) + ".dds";
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr)
    return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  CDDSImage image;
  if (image.ReadFile(path))
  {
    const unsigned int format = image.GetFormat();
    if (image.GetSize() < TextureFormat::ImageSize(format, image.GetWidth(), image.GetHeight()))
      __builtin_trap();
    if (TextureFormat::IsBlockCompressed(format))
    {
      // Whole blocks: libsquish writes the full 4 x 4 of each.
      const uint64_t width = (uint64_t{image.GetWidth()} + 3) / 4 * 4;
      const uint64_t height = (uint64_t{image.GetHeight()} + 3) / 4 * 4;
      std::vector<uint8_t> pixels(width * height * 4);
      CDDSImage::Decompress(pixels.data(), image.GetWidth(), image.GetHeight(),
                            static_cast<unsigned int>(width * 4), image.GetData(), format);
    }
  }
  unlink(path.c_str());
  return 0;
}
