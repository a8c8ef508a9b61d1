/*
 * Turns the pieces cut by the base class into quads for the GUI shader. Begin uploads the textures
 * and keeps the colour, and Draw then builds four vertices per piece and picks the shader method
 * by the textures in use. DrawQuad stands apart from that sequence and needs no texture object.
 */
#include "rendering/gui/GUITextureD3D.h"

#include "rendering/D3DResourceServices.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/TextureDX.h"

namespace
{
// Every texture of this build is a CDXTexture.
unsigned int ViewOf(CBaseTexture* texture)
{
  // The cast is unchecked, so another kind of CBaseTexture must not be passed.
  return static_cast<CDXTexture*>(texture)->GetShaderResource();
}
} // namespace

CGUITextureD3D::CGUITextureD3D(float posX, float posY, float width, float height,
                               const CTextureInfo& texture)
    : CGUITextureBase(posX, posY, width, height, texture)
{}

void CGUITextureD3D::Begin(uint32_t color)
{
  // The upload has to come before Draw asks for the shader view. The diffuse texture is not
  // animated: its first frame serves for all.
  m_texture.m_textures[static_cast<size_t>(m_currentFrame)]->LoadToGPU();
  if (m_diffuse.size() > 0)
    m_diffuse.m_textures[0]->LoadToGPU();
  m_col = color;
  if (CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem())
    renderSystem->EnableBlending(true);
}

// Nothing is left to finish, since Draw hands over each quad at once.
void CGUITextureD3D::End() {}

void CGUITextureD3D::Draw(float* x, float* y, float* z, const CRect& texture, const CRect& diffuse,
                          int orientation)
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  CGUIShaderDX* shader = renderSystem != nullptr ? renderSystem->GetGUIShader() : nullptr;
  if (shader == nullptr)
    return;

  // The colour is packed as alpha, red, green, blue from the top byte down: 0x80FF0000 gives red 1
  // and alpha of about 0.5.
  const float r = ((m_col >> 16) & 0xFF) / 255.0f;
  const float g = ((m_col >> 8) & 0xFF) / 255.0f;
  const float b = (m_col & 0xFF) / 255.0f;
  const float a = ((m_col >> 24) & 0xFF) / 255.0f;

  GuiVertex vertices[4];
  for (int i = 0; i < 4; ++i)
  {
    vertices[i].x = x[i];
    vertices[i].y = y[i];
    vertices[i].z = z[i];
    vertices[i].r = r;
    vertices[i].g = g;
    vertices[i].b = b;
    vertices[i].a = a;
  }
  // Mirroring is already in the reversed edges, so only the axis swap is left. It exchanges the
  // coordinates of corners 1 and 3, while 0 and 2 stay the same.
  const bool swapTexture = (orientation & 4) != 0;
  // Uses the description's orientation alone, matching how RenderPiece oriented the diffuse
  // coordinates.
  const bool swapDiffuse = (m_info.orientation & 4) != 0;
  vertices[0].u = texture.x1;
  vertices[0].v = texture.y1;
  vertices[0].u2 = diffuse.x1;
  vertices[0].v2 = diffuse.y1;
  vertices[1].u = swapTexture ? texture.x1 : texture.x2;
  vertices[1].v = swapTexture ? texture.y2 : texture.y1;
  vertices[1].u2 = swapDiffuse ? diffuse.x1 : diffuse.x2;
  vertices[1].v2 = swapDiffuse ? diffuse.y2 : diffuse.y1;
  vertices[2].u = texture.x2;
  vertices[2].v = texture.y2;
  vertices[2].u2 = diffuse.x2;
  vertices[2].v2 = diffuse.y2;
  vertices[3].u = swapTexture ? texture.x2 : texture.x1;
  vertices[3].v = swapTexture ? texture.y1 : texture.y2;
  vertices[3].u2 = swapDiffuse ? diffuse.x2 : diffuse.x1;
  vertices[3].v2 = swapDiffuse ? diffuse.y1 : diffuse.y2;

  const bool hasDiffuse = m_diffuse.size() > 0;
  CBaseTexture* frame = m_texture.m_textures[static_cast<size_t>(m_currentFrame)];
  if (!hasDiffuse && frame->IsOpaqueWhite())
  {
    // A plain panel: sampling white only costs the software renderer.
    shader->Begin(GuiShaderMethod::Default);
    shader->DrawQuad(vertices[0], vertices[1], vertices[2], vertices[3]);
    return;
  }
  shader->Begin(hasDiffuse ? GuiShaderMethod::MultiTextureBlend : GuiShaderMethod::TextureBlend);
  const unsigned int views[2] = {
      ViewOf(frame),
      hasDiffuse ? ViewOf(m_diffuse.m_textures[0]) : 0u,
  };
  // The views fill slots from 0 in the order frame, diffuse; without a diffuse texture only the
  // first is bound.
  if (shader->IsInitialized())
    shader->SetShaderResources(0, hasDiffuse ? 2 : 1, views);
  shader->DrawQuad(vertices[0], vertices[1], vertices[2], vertices[3]);
}

void CGUITextureD3D::DrawQuad(const CRect& coords, uint32_t color, CBaseTexture* texture)
{
  // Stays 0 without a texture, and the count passed below is then 0 as well.
  unsigned int view = 0;
  if (texture != nullptr)
  {
    // Uploads here because no Begin runs before this static call.
    texture->LoadToGPU();
    view = ViewOf(texture);
  }
  CD3DHelper::DrawQuad(coords, color, texture != nullptr ? 1 : 0, &view, nullptr,
                       texture != nullptr ? GuiShaderMethod::TextureBlend
                                          : GuiShaderMethod::Default);
}
