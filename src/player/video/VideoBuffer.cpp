/*
 * Holds the picture buffers a decoder fills in system or mapped memory and the GPU then samples as
 * textures. Create picks the textures for a pixel format, StartDecode exposes writable plane
 * pointers, FillImage hands these to the writer, and StartRender takes them back and makes the
 * textures ready to sample. The lock flag separates the two phases, and a second flag records that
 * separately written U and V still have to be interleaved. FinishDecode may do that interleaving
 * early; otherwise StartRender does it before the upload.
 */
#include "player/video/VideoBuffer.h"

#include "core/Log.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/codecs/SurfaceContext.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"

#include <cstring>

namespace
{
// Without a render system every format counts as unsupported, so callers take their fallback
// layout.
bool FormatUsable(DXGI_FORMAT format, unsigned int usage)
{
  CRenderSystemDX* system = GetServices<D3DResourceServices>()->getRenderSystem();
  return system && system->IsFormatSupported(format, usage);
}

// Writes whole words only: with 5 bytes it fills offsets 0 to 3 and leaves the last byte alone.
// The memcpy keeps the store valid at any alignment.
void FillWords(std::uint8_t* data, std::size_t bytes, std::uint16_t word)
{
  for (std::size_t i = 0; i + 1 < bytes; i += 2)
    std::memcpy(data + i, &word, 2);
}
} // namespace

DXVABuffer::~DXVABuffer()
{
  if (pic)
    pic->Release();
}

YUVBuffer::~YUVBuffer()
{
  Release();
}

bool YUVBuffer::PairsChroma(int format)
{
  return format == RENDER_FMT_YUV420P &&
         FormatUsable(DXGI_FORMAT_R8G8_UNORM, D3D11_FORMAT_SUPPORT_SHADER_SAMPLE);
}

CD3DTexture& YUVBuffer::PlaneTexture(unsigned int p)
{
  return m_pairedChroma && (p == 1 || p == 2) ? m_chroma : planes[p].texture;
}

// With paired chroma, plane 1 already yields the pair texture, so plane 2 is left out: three
// active planes give two views instead of three.
std::vector<unsigned int> YUVBuffer::ShaderViews()
{
  std::vector<unsigned int> views;
  for (unsigned int i = 0; i < m_activePlanes; ++i)
    if (!(m_pairedChroma && i == 2))
      views.push_back(PlaneTexture(i).GetShaderResource());
  return views;
}

bool YUVBuffer::Create(int format, unsigned int width, unsigned int height, bool dynamic)
{
  // Must come before the new size is stored: releasing a buffer still in decode uploads its
  // chroma, and the row pitch for that comes from the old m_width.
  Release();
  m_format = format;
  m_width = width;
  m_height = height;
  // The map type has to match the usage: dynamic textures take a discarding map, staging ones a
  // plain write. After a discard the old texels are undefined, so each fill must write the whole
  // picture.
  m_mapType = dynamic ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE;
  const D3D11_USAGE usage = dynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_STAGING;

  switch (format)
  {
    case RENDER_FMT_YUV420P10:
    case RENDER_FMT_YUV420P16:
    {
      // Without normalised 16-bit textures the same bytes go up as RG8 pairs.
      m_splitWords = !FormatUsable(DXGI_FORMAT_R16_UNORM, D3D11_FORMAT_SUPPORT_SHADER_SAMPLE);
      const DXGI_FORMAT plane = m_splitWords ? DXGI_FORMAT_R8G8_UNORM : DXGI_FORMAT_R16_UNORM;
      // Both candidate formats take two bytes per texel, so the dimensions are the same whether or
      // not the words are split.
      if (!planes[0].texture.Create(width, height, 1, usage, plane) ||
          !planes[1].texture.Create(width / 2, height / 2, 1, usage, plane) ||
          !planes[2].texture.Create(width / 2, height / 2, 1, usage, plane))
        return false;
      m_activePlanes = 3;
      break;
    }
    case RENDER_FMT_YUV420P:
      m_pairedChroma = dynamic && PairsChroma(format);
      if (!planes[0].texture.Create(width, height, 1, usage, DXGI_FORMAT_R8_UNORM))
        return false;
      if (m_pairedChroma)
      {
        // Written from memory when the buffer goes to render.
        if (!m_chroma.Create(width / 2, height / 2, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_R8G8_UNORM))
          return false;
        const std::size_t texels = static_cast<std::size_t>(width / 2) * (height / 2);
        for (std::vector<std::uint8_t>& plane : m_chromaPlanes)
          plane.assign(texels, 0);
        m_pairs.assign(texels * 2, 0);
      }
      else if (!planes[1].texture.Create(width / 2, height / 2, 1, usage, DXGI_FORMAT_R8_UNORM) ||
               !planes[2].texture.Create(width / 2, height / 2, 1, usage, DXGI_FORMAT_R8_UNORM))
        return false;
      m_activePlanes = 3;
      break;
    case RENDER_FMT_NV12:
    case RENDER_FMT_DXVA:
      if (!planes[0].texture.Create(width, height, 1, usage, DXGI_FORMAT_R8_UNORM) ||
          !planes[1].texture.Create(width / 2, height / 2, 1, usage, DXGI_FORMAT_R8G8_UNORM))
        return false;
      m_activePlanes = 2;
      break;
    case RENDER_FMT_UYVY422:
    case RENDER_FMT_YUYV422:
      // One four-byte texel carries two packed 4:2:2 pixels, so a picture 1920 wide needs 960
      // texels per row.
      if (!planes[0].texture.Create(width / 2, height, 1, usage, DXGI_FORMAT_B8G8R8A8_UNORM))
        return false;
      m_activePlanes = 1;
      break;
    default:
      m_activePlanes = 0;
      return false;
  }
  return true;
}

void YUVBuffer::Release()
{
  // Ends a decode in progress, so mapped planes are unlocked before their textures go away.
  StartRender();
  for (SVideoPlane& plane : planes)
  {
    plane.texture.Release();
    plane.rect = {};
  }
  m_chroma.Release();
  for (std::vector<std::uint8_t>& plane : m_chromaPlanes)
    plane = {};
  m_pairs = {};
  m_pairedChroma = false;
  m_chromaPending = false;
}

void YUVBuffer::StartDecode()
{
  // A second call keeps the existing mapping and the pointers already handed out.
  if (m_locked)
    return;
  m_locked = true;
  for (unsigned int i = 0; i < m_activePlanes; ++i)
  {
    SVideoPlane& plane = planes[i];
    if (m_pairedChroma && (i == 1 || i == 2))
    {
      std::vector<std::uint8_t>& memory = m_chromaPlanes[i - 1];
      plane.rect.pData = memory.data();
      plane.rect.RowPitch = m_width / 2;
      plane.rect.DepthPitch = static_cast<unsigned int>(memory.size());
      continue;
    }
    // The active plane count survives Release, so a plane may be counted here without having a
    // texture.
    if (!plane.texture.Get())
      continue;
    if (!plane.texture.Lock(0, &plane.rect, m_mapType))
    {
      plane.rect = {};
      CLog::Log(LOGERROR, "YUVBuffer::StartDecode - failed to lock texture %d into memory", i);
      m_locked = false;
    }
  }
  // Assumes new chroma will be written, so StartRender still pairs it if FinishDecode is never
  // called.
  m_chromaPending = m_pairedChroma;
}

void YUVBuffer::FinishDecode()
{
  // Every fill pairs its own chroma: a buffer filled again without being
  // shown in between (its picture dropped by a flush) would otherwise show
  // the new picture's brightness in the old one's colours.
  if (m_locked && m_pairedChroma)
    PairChroma();
}

void YUVBuffer::StartRender()
{
  if (!m_locked)
    return;
  m_locked = false;
  if (m_chromaPending)
    PairChroma();
  // Each row holds width / 2 texels of two bytes, with the division first: a width of 1919 gives
  // 959 texels and a pitch of 1918.
  if (m_pairedChroma && m_chroma.Get() &&
      !m_chroma.UpdateSubresource(nullptr, m_pairs.data(), m_width / 2 * 2))
    CLog::Log(LOGERROR, "YUVBuffer::StartRender - failed to update the chroma texture");
  for (unsigned int i = 0; i < m_activePlanes; ++i)
  {
    SVideoPlane& plane = planes[i];
    // Paired chroma planes have a pointer into memory but no texture of their own, so there is
    // nothing to unlock for them.
    if (plane.texture.Get() && plane.rect.pData)
      plane.texture.Unlock(0);
    plane.rect = {};
  }
}

void YUVBuffer::PairChroma()
{
  m_chromaPending = false;
  const std::uint8_t* u = m_chromaPlanes[0].data();
  const std::uint8_t* v = m_chromaPlanes[1].data();
  std::uint8_t* pairs = m_pairs.data();
  // U samples 10, 11 and V samples 20, 21 become 10, 20, 11, 21.
  for (std::size_t i = 0, count = m_chromaPlanes[0].size(); i < count; ++i)
  {
    pairs[2 * i] = u[i];
    pairs[2 * i + 1] = v[i];
  }
}

// Paints black through the mapped pointers, so it only has an effect between StartDecode and
// StartRender; planes without a pointer are skipped. Neutral chroma is the middle of the sample
// range: 128 for 8 bits, 512 for 10, 0x8000 for 16.
void YUVBuffer::Clear()
{
  auto fill = [this](unsigned int index, unsigned int rows, auto&& write) {
    SVideoPlane& plane = planes[index];
    if (plane.rect.pData)
      write(static_cast<std::uint8_t*>(plane.rect.pData),
            static_cast<std::size_t>(plane.rect.RowPitch) * rows);
  };
  const auto bytes = [](std::uint8_t value) {
    return [value](std::uint8_t* data, std::size_t size) { std::memset(data, value, size); };
  };
  const auto words = [](std::uint16_t value) {
    return [value](std::uint8_t* data, std::size_t size) { FillWords(data, size, value); };
  };
  const unsigned int chromaRows = m_height / 2;
  switch (m_format)
  {
    case RENDER_FMT_YUV420P:
      fill(0, m_height, bytes(0));
      fill(1, chromaRows, bytes(128));
      fill(2, chromaRows, bytes(128));
      break;
    case RENDER_FMT_YUV420P10:
      fill(0, m_height, words(0));
      fill(1, chromaRows, words(512));
      fill(2, chromaRows, words(512));
      break;
    case RENDER_FMT_YUV420P16:
      fill(0, m_height, words(0));
      fill(1, chromaRows, words(0x8000));
      fill(2, chromaRows, words(0x8000));
      break;
    case RENDER_FMT_NV12:
    case RENDER_FMT_DXVA:
      fill(0, m_height, bytes(0));
      fill(1, chromaRows, bytes(128));
      break;
    case RENDER_FMT_UYVY422:
      // Stored little-endian, 0x0080 is the bytes 80 00: neutral chroma first, then zero luma.
      // YUYV has luma first, hence the swapped word below.
      fill(0, m_height, words(0x0080));
      break;
    case RENDER_FMT_YUYV422:
      fill(0, m_height, words(0x8000));
      break;
    default:
      break;
  }
  // The fill may have changed chroma that was already paired, so it has to be paired again.
  m_chromaPending = m_pairedChroma;
}

// The pointers are valid only while the buffer is in decode; StartRender resets them to null.
// Strides are the mapped row pitches, which can exceed the visible width.
void YUVBuffer::FillImage(RenderBufferImage& image) const
{
  image = {};
  for (unsigned int i = 0; i < m_activePlanes; ++i)
  {
    image.plane[i] = static_cast<uint8_t*>(planes[i].rect.pData);
    image.stride[i] = static_cast<int>(planes[i].rect.RowPitch);
  }
  image.width = m_width;
  image.height = m_height;
  image.flags = 0;
  image.cshift_x = 1;
  image.cshift_y = 1;
  image.bpp = (m_format == RENDER_FMT_YUV420P10 || m_format == RENDER_FMT_YUV420P16) ? 2 : 1;
}

void YUVBuffer::CopyFromUncachedMemory(std::uint8_t* dst, const std::uint8_t* src, std::size_t size)
{
  std::size_t done = 0;
  // OR-ing the addresses tests both at once: a low bit set in either one skips the block loop, and
  // the final memcpy copies everything. When both are aligned, 40 bytes go as two blocks and a
  // rest of 8.
  if (((reinterpret_cast<std::uintptr_t>(dst) | reinterpret_cast<std::uintptr_t>(src)) & 15) == 0)
  {
    for (; done + 16 <= size; done += 16)
      std::memcpy(dst + done, src + done, 16);
  }
  std::memcpy(dst + done, src + done, size - done);
}
