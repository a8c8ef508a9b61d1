#include "player/video/VideoBuffer.h"

#include "core/Log.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/codecs/SurfaceContext.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"

#include <cstring>

namespace
{
bool FormatUsable(DXGI_FORMAT format, unsigned int usage)
{
  CRenderSystemDX* system = GetServices<D3DResourceServices>()->getRenderSystem();
  return system && system->IsFormatSupported(format, usage);
}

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

bool YUVBuffer::Create(int format, unsigned int width, unsigned int height, bool dynamic)
{
  m_format = format;
  m_width = width;
  m_height = height;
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
      if (!planes[0].texture.Create(width, height, 1, usage, plane) ||
          !planes[1].texture.Create(width / 2, height / 2, 1, usage, plane) ||
          !planes[2].texture.Create(width / 2, height / 2, 1, usage, plane))
        return false;
      m_activePlanes = 3;
      break;
    }
    case RENDER_FMT_YUV420P:
      if (!planes[0].texture.Create(width, height, 1, usage, DXGI_FORMAT_R8_UNORM) ||
          !planes[1].texture.Create(width / 2, height / 2, 1, usage, DXGI_FORMAT_R8_UNORM) ||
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
  StartRender();
  for (SVideoPlane& plane : planes)
  {
    plane.texture.Release();
    plane.rect = {};
  }
}

void YUVBuffer::StartDecode()
{
  if (m_locked)
    return;
  m_locked = true;
  for (unsigned int i = 0; i < m_activePlanes; ++i)
  {
    SVideoPlane& plane = planes[i];
    if (!plane.texture.Get())
      continue;
    if (!plane.texture.Lock(0, &plane.rect, m_mapType))
    {
      plane.rect = {};
      CLog::Log(LOGERROR, "YUVBuffer::StartDecode - failed to lock texture %d into memory", i);
      m_locked = false;
    }
  }
}

void YUVBuffer::StartRender()
{
  if (!m_locked)
    return;
  m_locked = false;
  for (unsigned int i = 0; i < m_activePlanes; ++i)
  {
    SVideoPlane& plane = planes[i];
    if (plane.texture.Get() && plane.rect.pData)
      plane.texture.Unlock(0);
    plane.rect = {};
  }
}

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
      fill(0, m_height, words(0x0080));
      break;
    case RENDER_FMT_YUYV422:
      fill(0, m_height, words(0x8000));
      break;
    default:
      break;
  }
}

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
  if (((reinterpret_cast<std::uintptr_t>(dst) | reinterpret_cast<std::uintptr_t>(src)) & 15) == 0)
  {
    for (; done + 16 <= size; done += 16)
      std::memcpy(dst + done, src + done, 16);
  }
  std::memcpy(dst + done, src + done, size - done);
}
