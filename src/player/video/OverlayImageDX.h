#pragma once

#include "compat/render/D3DTypes.h"
#include "player/video/OverlayRenderer.h"
#include "rendering/D3DResource.h"

#include <cstdint>

class CDVDOverlayImage;
class CDVDOverlaySpu;
struct ass_image;

namespace OVERLAY
{

// An immutable texture of the pixels; u and v are the share of the created
// texture that the picture covers.
bool LoadTexture(int width, int height, int pitch, DXGI_FORMAT format, const void* pixels, float* u,
                 float* v, CD3DTexture& texture);

// All libass bitmaps of one frame in one single-channel atlas, drawn as one
// coloured quad each in one draw call.
class COverlayQuadsDX : public COverlayMainThread
{
public:
  COverlayQuadsDX(const ass_image* images, int frameWidth, int frameHeight);
  ~COverlayQuadsDX() override;

  void Render(OverlayRenderState& state) override;

  int GetCount() const { return m_count; }

private:
  CD3DTexture m_texture;
  int m_count = 0;
  CD3DBuffer m_vertex;
};

// A bitmap subtitle or a DVD sub-picture as one 32-bit texture.
class COverlayImageDX : public COverlayMainThread
{
public:
  explicit COverlayImageDX(const CDVDOverlayImage* image);
  explicit COverlayImageDX(const CDVDOverlaySpu* spu);
  ~COverlayImageDX() override;

  void Render(OverlayRenderState& state) override;
  void Load(const uint32_t* pixels, int width, int height, int pitch);

  bool IsLoaded() const { return m_vertex.Get() != 0; }

private:
  CD3DTexture m_texture;
  CD3DBuffer m_vertex;
};

} // namespace OVERLAY
