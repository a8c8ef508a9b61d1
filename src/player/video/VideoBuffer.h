#pragma once

#include "compat/render/D3DTypes.h"
#include "player/streams/codecs/RenderBufferImage.h"
#include "rendering/D3DResource.h"

#include <cstddef>
#include <cstdint>

namespace DXVA
{
class CRenderPicture;
}

// One buffer slot of the video renderer.
struct SVideoBuffer
{
  virtual ~SVideoBuffer() = default;
  virtual void Release() {}
  virtual void StartDecode() {}
  virtual void StartRender() {}
  virtual void Clear() {}
  virtual bool IsReadyToRender() { return true; }
};

// A hardware-decoder surface held for the video processor.
struct DXVABuffer : SVideoBuffer
{
  ~DXVABuffer() override;
  DXVA::CRenderPicture* pic = nullptr;
  unsigned int frameIdx = 0;
};

struct SVideoPlane
{
  CD3DTexture texture;
  D3D11_MAPPED_SUBRESOURCE rect{};
};

// The planes of one picture as textures the decoding side writes while the
// buffer is in decode (mapped) and the GPU samples once it is in render.
// 16-bit planes are R16 where the driver has normalised 16-bit textures, else
// RG8 texels of the same bytes that the shader joins again.
struct YUVBuffer : SVideoBuffer
{
  ~YUVBuffer() override;
  bool Create(int format, unsigned int width, unsigned int height, bool dynamic);
  void Release() override;
  void StartDecode() override;
  void StartRender() override;
  void Clear() override;
  bool IsReadyToRender() override { return !m_locked; }

  unsigned int GetActivePlanes() const { return m_activePlanes; }
  // The 16-bit planes are RG8 byte pairs.
  bool HasSplitWords() const { return m_splitWords; }
  void FillImage(RenderBufferImage& image) const;

  // A copy from memory that may be uncached: 16-byte blocks where the
  // alignment allows, the rest byte by byte.
  static void CopyFromUncachedMemory(std::uint8_t* dst, const std::uint8_t* src, std::size_t size);

  SVideoPlane planes[3];
  unsigned int m_width = 0;
  unsigned int m_height = 0;
  int m_format = 0;
  unsigned int m_activePlanes = 0;
  bool m_locked = false;
  D3D11_MAP m_mapType = D3D11_MAP_WRITE_DISCARD;
  bool m_splitWords = false;
};
