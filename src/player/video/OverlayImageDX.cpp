/*
 * Uploads converted subtitle bitmaps as immutable textures with matching vertex buffers, then
 * draws them through the GUI shader. Each constructor converts its input, sets the overlay's
 * position and alignment, and creates the GPU resources, so Render only has to place the finished
 * quads. Vertices are stored as fractions, and the size and position in the render state are
 * applied through the world matrix. A failed load is logged and leaves an overlay that draws
 * nothing.
 */
#include "player/video/OverlayImageDX.h"

#include "core/Log.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlaySpu.h"
#include "player/video/OverlayConversions.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"

#include <ass/ass.h>
#include <vector>

namespace OVERLAY
{

namespace
{

// The render system blends by the source's alpha: colours that carried it
// already would be darkened twice where the subtitle is half transparent.
constexpr bool StraightAlpha = false;

// May be null; the callers here test it before use.
CRenderSystemDX* RenderSystem()
{
  return GetServices<D3DResourceServices>()->getRenderSystem();
}

GuiVertex Vertex(float x, float y, float u, float v, float r, float g, float b, float a)
{
  GuiVertex vertex;
  vertex.x = x;
  vertex.y = y;
  vertex.u = u;
  vertex.v = v;
  vertex.r = r;
  vertex.g = g;
  vertex.b = b;
  vertex.a = a;
  return vertex;
}

// Two triangles in the order top-left, top-right, bottom-left, top-right,
// bottom-right, bottom-left.
void AppendQuad(std::vector<GuiVertex>& out, const GuiVertex& tl, const GuiVertex& tr,
                const GuiVertex& bl, const GuiVertex& br)
{
  out.insert(out.end(), {tl, tr, bl, tr, br, bl});
}

// Scales the stored fractions to width x height and moves them to x, y, so one immutable vertex
// buffer serves every position and size. Without a render system or an initialised shader it
// returns before changing any state.
void Draw(CD3DTexture& texture, CD3DBuffer& vertex, unsigned int vertices, GuiShaderMethod method,
          float x, float y, float width, float height)
{
  CRenderSystemDX* renderSystem = RenderSystem();
  CGUIShaderDX* shader = renderSystem ? renderSystem->GetGUIShader() : nullptr;
  if (shader == nullptr || !shader->IsInitialized())
    return;
  // Kept as a copy, because the overlay's transform replaces the shader's world matrix until the
  // draw is done.
  const GuiMatrix world = shader->GetWorld();
  shader->SetWorld(world * GuiMatrix::Scaling(width, height, 1.0f) *
                   GuiMatrix::Translation(x, y, 0.0f));
  shader->BindVertexBuffer(vertex.Get(), sizeof(GuiVertex), 0);
  shader->SetTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  shader->Begin(method);
  renderSystem->EnableBlending(true);
  const unsigned int view = texture.GetShaderResource();
  shader->SetShaderResources(0, 1, &view);
  shader->ApplyChanges();
  shader->Draw(vertices, 0);

  // The shader is shared with other GUI drawing, so the world matrix, vertex buffer and strip
  // topology are put back; otherwise the next draw would use the overlay's transform and triangle
  // list.
  shader->SetWorld(world);
  shader->RebindVertexBuffer();
  shader->SetTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
}

} // namespace

// The pixels go in at creation, since an immutable texture cannot be filled later. On success u
// and v tell how much of the texture the image covers: 100 columns in a texture 128 wide give u =
// 0.78125. On failure they are left unwritten.
bool LoadTexture(int width, int height, int pitch, DXGI_FORMAT format, const void* pixels, float* u,
                 float* v, CD3DTexture& texture)
{
  if (width <= 0 || height <= 0 ||
      !texture.Create(static_cast<unsigned int>(width), static_cast<unsigned int>(height), 1,
                      D3D11_USAGE_IMMUTABLE, format, pixels, static_cast<unsigned int>(pitch)))
  {
    CLog::Log(LOGERROR, "%s - failed to allocate texture.", "LoadTexture");
    return false;
  }
  if (texture.Get() == 0 || texture.GetWidth() == 0 || texture.GetHeight() == 0)
  {
    CLog::Log(LOGERROR, "%s - failed to get texture description.", "LoadTexture");
    texture.Release();
    return false;
  }
  *u = static_cast<float>(width) / static_cast<float>(texture.GetWidth());
  *v = static_cast<float>(height) / static_cast<float>(texture.GetHeight());
  return true;
}

// ------------------------------------------------------------ libass quads

COverlayQuadsDX::COverlayQuadsDX(const ass_image* images, int frameWidth, int frameHeight)
{
  // The quads are placed as fractions of the whole frame, so the overlay itself spans exactly one
  // frame from its origin.
  width = 1.0f;
  height = 1.0f;
  align = AlignVideo;
  pos = PositionRelative;
  x = 0.0f;
  y = 0.0f;

  CRenderSystemDX* renderSystem = RenderSystem();
  // Without a render system the size is 0, which BuildLibassAtlas takes as no limit.
  const int maxSize = renderSystem ? renderSystem->GetMaxTextureSize() : 0;
  std::optional<SLibassAtlas> atlas = BuildLibassAtlas(images, maxSize);
  if (!atlas || frameWidth <= 0 || frameHeight <= 0)
    return;

  float u = 0.0f, v = 0.0f;
  // The atlas has one byte a texel, so its width is also the pitch.
  if (!LoadTexture(atlas->width, atlas->height, atlas->width, DXGI_FORMAT_R8_UNORM,
                   atlas->texels.data(), &u, &v, m_texture))
    return;
  // Texture distance for one atlas texel, which turns the quads' integer positions into
  // coordinates.
  const float tu = u / static_cast<float>(atlas->width);
  const float tv = v / static_cast<float>(atlas->height);
  const float fw = static_cast<float>(frameWidth);
  const float fh = static_cast<float>(frameHeight);

  std::vector<GuiVertex> vertices;
  vertices.reserve(atlas->quads.size() * 6);
  for (const SAtlasQuad& q : atlas->quads)
  {
    const float r = q.red / 255.0f, g = q.green / 255.0f, b = q.blue / 255.0f, a = q.alpha / 255.0f;
    // In a frame 1920 wide, a bitmap at 480 with width 192 runs from 0.25 to 0.35. The zero frame
    // sizes refused above would divide by zero here.
    const float x1 = q.destX / fw, x2 = (q.destX + q.width) / fw;
    const float y1 = q.destY / fh, y2 = (q.destY + q.height) / fh;
    const float u1 = q.atlasX * tu, u2 = (q.atlasX + q.width) * tu;
    const float v1 = q.atlasY * tv, v2 = (q.atlasY + q.height) * tv;
    AppendQuad(vertices, Vertex(x1, y1, u1, v1, r, g, b, a), Vertex(x2, y1, u2, v1, r, g, b, a),
               Vertex(x1, y2, u1, v2, r, g, b, a), Vertex(x2, y2, u2, v2, r, g, b, a));
  }
  if (!m_vertex.Create(D3D11_BIND_VERTEX_BUFFER, static_cast<unsigned int>(vertices.size()),
                       sizeof(GuiVertex), DXGI_FORMAT_UNKNOWN, D3D11_USAGE_IMMUTABLE,
                       vertices.data()))
  {
    CLog::Log(LOGERROR, "%s - failed to create vertex buffer",
              "OVERLAY::COverlayQuadsDX::COverlayQuadsDX");
    // A texture without its vertices cannot be drawn, so it is given back at once.
    m_texture.Release();
    return;
  }
  // Set last, once both texture and buffer exist, because Render takes a non-zero count as leave
  // to draw.
  m_count = static_cast<int>(atlas->quads.size());
}

COverlayQuadsDX::~COverlayQuadsDX()
{
  m_vertex.Release();
  m_texture.Release();
}

void COverlayQuadsDX::Render(OverlayRenderState& state)
{
  if (m_count == 0)
    return;
  // Six vertices a quad, as AppendQuad writes them. The state's x and y are used as the top-left
  // corner, with no shift by half the size as in COverlayImageDX::Render.
  Draw(m_texture, m_vertex, static_cast<unsigned int>(m_count) * 6, GuiShaderMethod::Font, state.x,
       state.y, state.width, state.height);
}

// ----------------------------------------------------------- image overlay

COverlayImageDX::COverlayImageDX(const CDVDOverlayImage* image)
{
  // Declared outside the branch because pixels may point into it and has to stay valid until Load
  // has run.
  std::unique_ptr<uint32_t[]> converted;
  const uint32_t* pixels = nullptr;
  int pitch = 0;
  if (image->palette)
  {
    converted = ConvertPaletteImage(image, StraightAlpha);
    pixels = converted.get();
    // The converted rows are packed without padding, four bytes a pixel.
    pitch = image->width * 4;
  }
  else if (image->data && image->width > 0 && image->height > 0 &&
           static_cast<long long>(image->width) * 4 <= image->linesize)
  {
    // Four bytes a pixel read at the record's linesize: only when each row
    // lies inside the linesize x height bytes the record holds.
    pixels = reinterpret_cast<const uint32_t*>(image->data);
    pitch = image->linesize;
  }

  // A failed conversion skips only the upload; the position is still set below and the error is
  // logged at the end.
  if (pixels)
    Load(pixels, image->width, image->height, pitch);

  if (image->sourceWidth != 0 && image->sourceHeight != 0)
  {
    pos = PositionRelative;
    align = AlignScreen;
    const float sw = static_cast<float>(image->sourceWidth);
    const float sh = static_cast<float>(image->sourceHeight);
    // Size and centre as fractions of the source: an image 200 wide at x = 100 in a source 800
    // wide gets width 0.25 and x = (100 + 100) / 800 = 0.25. Render counts on x and y being the
    // centre for relative positions.
    width = image->width / sw;
    height = image->height / sh;
    x = (image->x + image->width * 0.5f) / sw;
    y = (image->y + image->height * 0.5f) / sh;
  }
  else
  {
    // With no source size to divide by, the overlay keeps its pixel values and x, y are the
    // top-left corner.
    pos = PositionAbsolute;
    align = AlignVideo;
    x = static_cast<float>(image->x);
    y = static_cast<float>(image->y);
    width = static_cast<float>(image->width);
    height = static_cast<float>(image->height);
  }

  if (!pixels)
    CLog::Log(LOGERROR, "COverlayImageDX::COverlayImageDX - failed to convert overlay to rgb");
}

COverlayImageDX::COverlayImageDX(const CDVDOverlaySpu* spu)
{
  // Starts at zero because ConvertSpuImage leaves the box unwritten when it returns null, and the
  // position below is computed before that check.
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
  std::unique_ptr<uint32_t[]> pixels = ConvertSpuImage(spu, minX, maxX, minY, maxY, StraightAlpha);
  pos = PositionAbsolute;
  align = AlignVideo;
  x = static_cast<float>(minX + spu->x);
  y = static_cast<float>(minY + spu->y);
  width = static_cast<float>(maxX - minX);
  height = static_cast<float>(maxY - minY);
  if (!pixels)
  {
    CLog::Log(LOGERROR, "COverlayImageDX::COverlayImageDX - failed to convert overlay to rgb");
    return;
  }
  // Only the visible box is uploaded, but the pitch stays that of the full row so each step lands
  // on the same column. With width 720 and a box at 100, 400, the first pixel is word 400 * 720 +
  // 100 = 288100 and the pitch 2880 bytes.
  Load(pixels.get() + static_cast<std::size_t>(minY) * spu->width + minX, maxX - minX, maxY - minY,
       spu->width * 4);
}

COverlayImageDX::~COverlayImageDX()
{
  m_vertex.Release();
  m_texture.Release();
}

// The pixels are only needed during the call. The quad spans 0 to 1 and has white vertices, so the
// texture keeps its own colours; the size on screen comes from the render state.
void COverlayImageDX::Load(const uint32_t* pixels, int width, int height, int pitch)
{
  float u = 0.0f, v = 0.0f;
  if (!LoadTexture(width, height, pitch, DXGI_FORMAT_B8G8R8A8_UNORM, pixels, &u, &v, m_texture))
    return;
  std::vector<GuiVertex> vertices;
  AppendQuad(vertices, Vertex(0, 0, 0, 0, 1, 1, 1, 1), Vertex(1, 0, u, 0, 1, 1, 1, 1),
             Vertex(0, 1, 0, v, 1, 1, 1, 1), Vertex(1, 1, u, v, 1, 1, 1, 1));
  if (!m_vertex.Create(D3D11_BIND_VERTEX_BUFFER, 6, sizeof(GuiVertex), DXGI_FORMAT_UNKNOWN,
                       D3D11_USAGE_IMMUTABLE, vertices.data()))
  {
    CLog::Log(LOGERROR, "%s - failed to create vertex buffer", "OVERLAY::COverlayImageDX::Load");
    m_texture.Release();
  }
}

void COverlayImageDX::Render(OverlayRenderState& state)
{
  if (!IsLoaded())
    return;
  float tx = state.x;
  float ty = state.y;
  // Relative overlays carry their centre, so half the size is taken off to get the corner Draw
  // expects: a centre of 960 and a width of 400 start at 760. Absolute ones already hold the
  // corner.
  if (pos == PositionRelative)
  {
    tx -= state.width * 0.5f;
    ty -= state.height * 0.5f;
  }
  Draw(m_texture, m_vertex, 6, GuiShaderMethod::Texture, tx, ty, state.width, state.height);
}

} // namespace OVERLAY
