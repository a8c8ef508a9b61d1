#pragma once

// A skin folder in a private temporary folder for the texture bundle tests,
// with the byte writers and the LZO packer their hand-made bundles need.

#include "filesystem/protocols/SpecialPathServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "rendering/Texture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <lzo/lzo1x.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bundletest
{

// A texel of the texture's pixel buffer, as 0xAARRGGBB.
inline uint32_t PixelAt(const CBaseTexture& texture, unsigned int x, unsigned int y)
{
  uint32_t value = 0;
  std::memcpy(&value, texture.GetPixels() + size_t{y} * texture.GetPitch() + x * 4, 4);
  return value;
}

inline void Put32(std::string& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>(v >> (8 * i));
}

inline std::string Lzo(const std::string& raw)
{
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  std::string out(raw.size() + raw.size() / 16 + 64 + 3, '\0');
  lzo_uint length = out.size();
  lzo1x_1_compress(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(),
                   reinterpret_cast<uint8_t*>(out.data()), &length, work.data());
  out.resize(length);
  return out;
}

// The skin's media folder is "skin/media" in m_temp.
class BundleTestFixture : public ::testing::Test
{
protected:
  explicit BundleTestFixture(const std::string& prefix) : m_temp(prefix) {}

  void SetUp() override
  {
    ASSERT_EQ(lzo_init(), LZO_E_OK);
    m_paths.Update(
        [](SpecialPathServices& paths) { paths.getMediaDir = [] { return MediaDir(); }; });
    MediaDir() = m_temp.Folder() + "skin/";
  }

  // Read by the media-folder slot, which cannot hold a fixture.
  static std::string& MediaDir()
  {
    static std::string mediaDir;
    return mediaDir;
  }

  testsupport::CTempFolder m_temp;
  testsupport::CScopedServices<SpecialPathServices> m_paths{*GetServices<SpecialPathServices>()};
};

} // namespace bundletest
