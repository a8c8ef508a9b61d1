#pragma once

#include "compat/render/D3DTypes.h"
#include "player/streams/codecs/RenderBufferImage.h"
#include "rendering/D3DResource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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
// RG8 texels of the same bytes that the shader joins again. The decoding
// side writes 8-bit 4:2:0 chroma as two planes in memory; the GPU samples
// them as one RG8 texture of U, V pairs (one filtered sample a pixel, not
// two), filled once the picture is written.
struct YUVBuffer : SVideoBuffer
{
  ~YUVBuffer() override;
  bool Create(int format, unsigned int width, unsigned int height, bool dynamic);
  void Release() override;
  void StartDecode() override;
  void StartRender() override;
  // The decoding side has written the picture: paired chroma is filled now,
  // on its thread, rather than when the buffer goes to render.
  void FinishDecode();
  void Clear() override;
  bool IsReadyToRender() override { return !m_locked; }

  unsigned int GetActivePlanes() const { return m_activePlanes; }
  // Whether dynamic buffers of the format sample their chroma as pairs.
  static bool PairsChroma(int format);
  bool HasPairedChroma() const { return m_pairedChroma; }
  // The texture the GPU samples plane p from: the pair texture for both
  // chroma planes when they are paired.
  CD3DTexture& PlaneTexture(unsigned int p);
  // The textures to sample, in the shader's order.
  std::vector<unsigned int> ShaderViews();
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
  void PairChroma();

  bool m_pairedChroma = false;
  bool m_chromaPending = false; // the planes were written since they were paired
  CD3DTexture m_chroma; // U, V pairs
  std::vector<std::uint8_t> m_pairs; // its texels, tightly packed
  std::vector<std::uint8_t> m_chromaPlanes[2]; // U and V as the decoder writes them
};
