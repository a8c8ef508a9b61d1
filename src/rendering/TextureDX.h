#pragma once

#include "rendering/D3DResource.h"
#include "rendering/Texture.h"

// A texture with its GPU copy: the pixel buffer is uploaded on the render
// thread when the texture is first drawn, and dropped once the GPU holds it.
class CDXTexture : public CBaseTexture
{
public:
  CDXTexture(unsigned int width = 0, unsigned int height = 0, unsigned int format = 0);
  ~CDXTexture() override;

  void CreateTextureObject() override;
  void DestroyTextureObject() override;
  void LoadToGPU() override;
  // Shaders take their textures as views here; nothing to bind.
  void BindToUnit(unsigned int unit) override;

  // The device format the texture is uploaded as.
  DXGI_FORMAT GetFormat() const;
  // The GL texture name to sample, 0 before the upload.
  unsigned int GetShaderResource() { return m_texture.GetShaderResource(); }
  CD3DTexture& GetTextureObject() { return m_texture; }

private:
  bool CreateWithPixels(D3D11_USAGE usage);

  CD3DTexture m_texture;
};
