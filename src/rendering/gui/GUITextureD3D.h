#pragma once

#include "rendering/gui/GUITexture.h"

#include <cstdint>

class CBaseTexture;

// A GUI texture drawn as quads of the GUI shader.
class CGUITextureD3D : public CGUITextureBase
{
public:
  CGUITextureD3D(float posX, float posY, float width, float height, const CTextureInfo& texture);

  // An untransformed rectangle in one colour, textured when a texture is given.
  static void DrawQuad(const CRect& coords, uint32_t color, CBaseTexture* texture = nullptr);

protected:
  void Begin(uint32_t color) override;
  void Draw(float* x, float* y, float* z, const CRect& texture, const CRect& diffuse,
            int orientation) override;
  void End() override;

private:
  uint32_t m_col = 0;
};
