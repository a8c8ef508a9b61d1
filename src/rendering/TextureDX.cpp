/*
 * Moves a texture's pixels from main memory into a Direct3D 11 texture. LoadToGPU does the work:
 * it creates the device texture with its pixels, or maps an existing one and refills it, then
 * drops the memory copies. The presence of m_pixels is what marks work to do, so calls without new
 * pixels return at once. If creation fails the pixels are kept, and a later call can try again.
 */
#include "rendering/TextureDX.h"

#include "core/Log.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"

#include <algorithm>
#include <cstring>

namespace
{
// Falls back to the plain default usage while there is no render system; the services object
// itself must already exist.
D3D11_USAGE DefaultUsage()
{
  const CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  return renderSystem != nullptr ? renderSystem->DefaultD3DUsage() : D3D11_USAGE_DEFAULT;
}

// Every texel, padding included (filtering at the edges reads it), is
// 0xFFFFFFFF; stops at the first that is not.
bool AllOpaqueWhite(const unsigned char* pixels, size_t pitch, unsigned int width,
                    unsigned int height)
{
  for (unsigned int row = 0; row < height; ++row)
  {
    const unsigned char* texel = pixels + row * pitch;
    for (size_t i = 0; i < size_t{width} * 4; ++i)
      if (texel[i] != 0xFF)
        return false;
  }
  // An empty picture passes the loop without a comparison, so it is ruled out here.
  return width > 0 && height > 0;
}
} // namespace

CDXTexture::CDXTexture(unsigned int width, unsigned int height, unsigned int format)
    : CBaseTexture(width, height, format)
{}

CDXTexture::~CDXTexture()
{
  DestroyTextureObject();
}

DXGI_FORMAT CDXTexture::GetFormat() const
{
  switch (m_format)
  {
    case FMT_DXT1:
      return DXGI_FORMAT_BC1_UNORM;
    case FMT_DXT3:
      return DXGI_FORMAT_BC2_UNORM;
    // Both kinds are stored as the same block format; the YCoCg meaning of the channels is not
    // visible to the device.
    case FMT_DXT5:
    case FMT_DXT5_YCOCG:
      return DXGI_FORMAT_BC3_UNORM;
    // 24-bit RGB shares the 32-bit format because LoadToGPU widens its rows while copying.
    case FMT_A8R8G8B8:
    case FMT_RGB8:
      return DXGI_FORMAT_B8G8R8A8_UNORM;
    case FMT_A8:
      return DXGI_FORMAT_R8_UNORM;
    default:
      return DXGI_FORMAT_UNKNOWN;
  }
}

// Makes the device texture without pixels; a later LoadToGPU refills or replaces it.
void CDXTexture::CreateTextureObject()
{
  m_texture.Create(m_textureWidth, m_textureHeight, 1, DefaultUsage(), GetFormat());
}

void CDXTexture::DestroyTextureObject()
{
  m_texture.Release();
}

void CDXTexture::BindToUnit(unsigned int /*unit*/) {}

// m_deviceOrder is used only here. Refilling in place copies from m_pixels, so m_pixels must be
// present even when the other buffer is set.
bool CDXTexture::CreateWithPixels(D3D11_USAGE usage)
{
  // RGB rows are converted on the way in, so they start as an empty texture.
  // Texels already in the device's order go as they are.
  const bool made = m_format == FMT_RGB8
                        ? m_texture.Create(m_textureWidth, m_textureHeight, 1, usage, GetFormat())
                    : m_deviceOrder && m_format == FMT_A8R8G8B8
                        ? m_texture.Create(m_textureWidth, m_textureHeight, 1, usage,
                                           DXGI_FORMAT_R8G8B8A8_UNORM, m_deviceOrder.get(),
                                           GetPitch())
                        : m_texture.Create(m_textureWidth, m_textureHeight, 1, usage, GetFormat(),
                                           m_pixels.get(), GetPitch());
  if (!made)
    CLog::Log(LOGDEBUG, "CDXTexture::CDXTexture: Error creating new texture for size %d x %d.",
              m_textureWidth, m_textureHeight);
  return made;
}

void CDXTexture::LoadToGPU()
{
  if (!m_pixels)
    return;

  D3D11_USAGE usage = DefaultUsage();
  // RGB rows are converted by writing to mapped memory, which a default-usage texture does not
  // allow.
  if (m_format == FMT_RGB8 && usage == D3D11_USAGE_DEFAULT)
    usage = D3D11_USAGE_DYNAMIC;

  // A texture refilled with another size or format cannot take the new
  // pixels in place either.
  const bool sameShape = m_texture.GetWidth() == m_textureWidth &&
                         m_texture.GetHeight() == m_textureHeight &&
                         m_texture.GetFormat() == GetFormat();
  const bool mappable = m_texture.GetUsage() == D3D11_USAGE_DYNAMIC ||
                        m_texture.GetUsage() == D3D11_USAGE_STAGING;
  bool needsFilling = false;
  if (m_texture.Get() == 0)
  {
    if (!CreateWithPixels(usage))
      return;
    needsFilling = m_format == FMT_RGB8;
  }
  else if (!mappable || !sameShape)
  {
    // The replacement is dynamic so that the next refill of the same shape can map it instead of
    // creating it anew.
    m_texture.Release();
    if (!CreateWithPixels(D3D11_USAGE_DYNAMIC))
      return;
    needsFilling = m_format == FMT_RGB8;
  }
  else
    needsFilling = true;

  if (needsFilling)
  {
    D3D11_MAPPED_SUBRESOURCE mapped;
    // Discard is for dynamic textures, while staging ones take a plain write. Discard gives up the
    // old contents, so the copy below has to supply all rows.
    const D3D11_MAP mapType = m_texture.GetUsage() == D3D11_USAGE_STAGING ? D3D11_MAP_WRITE
                                                                          : D3D11_MAP_WRITE_DISCARD;
    if (m_texture.Lock(0, &mapped, mapType))
    {
      const size_t srcPitch = GetPitch();
      const size_t rows = GetRows();
      auto* destination = static_cast<unsigned char*>(mapped.pData);
      const unsigned char* source = m_pixels.get();
      if (m_format == FMT_RGB8)
      {
        // Limited by the shorter row so neither side is overrun: a source pitch of 300 and a
        // mapped pitch of 512 give min(100, 128) = 100 pixels.
        const size_t pixels = std::min<size_t>(srcPitch / 3, mapped.RowPitch / 4);
        for (size_t row = 0; row < rows; ++row)
        {
          const unsigned char* in = source + row * srcPitch;
          unsigned char* out = destination + row * mapped.RowPitch;
          for (size_t x = 0; x < pixels; ++x, in += 3, out += 4)
          {
            // Swaps red and blue to match B8G8R8A8 and adds an opaque alpha.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 0xFF;
          }
        }
      }
      else if (srcPitch == mapped.RowPitch)
        std::memcpy(destination, source, srcPitch * rows);
      else
      {
        // Mapped rows may be padded: with 400 source bytes and a row pitch of 512, 400 are copied
        // and 112 left untouched.
        const size_t copy = std::min<size_t>(srcPitch, mapped.RowPitch);
        for (size_t row = 0; row < rows; ++row)
          std::memcpy(destination + row * mapped.RowPitch, source + row * srcPitch, copy);
      }
    }
    else
      CLog::Log(LOGERROR, "CDXTexture::LoadToGPU - failed to lock texture.");
    m_texture.Unlock(0);
  }

  // Has to run before the reset below, as it reads the pixels in main memory. Formats other than
  // A8R8G8B8 count as not white.
  m_opaqueWhite = m_format == FMT_A8R8G8B8 &&
                  AllOpaqueWhite(m_pixels.get(), GetPitch(), m_textureWidth, m_textureHeight);
  m_pixels.reset();
  m_deviceOrder.reset();
  m_loadedToGPU = true;
}
