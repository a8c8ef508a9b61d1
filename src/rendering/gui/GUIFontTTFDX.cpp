/*
 * Draws a font's text quads on the render device and owns the device objects this takes.
 * UploadGlyph writes glyph pixels into the texture and GrowGlyphTexture makes that texture taller;
 * FlushBatch then draws the collected batch, loose vertices first and translated runs after them.
 * The quad index buffer is file-level state shared between fonts, and a flush that finds it gone
 * builds it again. Vertices hold texture coordinates, so cached and joined runs are dropped when
 * the texture grows. BeginBatch has to select the font shader before FlushBatch draws.
 */
#include "rendering/gui/GUIFontTTFDX.h"

#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/RenderThreadWork.h"
#include "rendering/TextureDX.h"

#include <algorithm>
#include <cstring>

namespace
{

// Pointer and flag change together: the flag is set after a successful create and cleared on
// release, so FlushBatch may use the pointer once EnsureQuadIndexBuffer has returned true.
CD3DBuffer* g_quadIndexBuffer = nullptr;
bool g_quadIndexBufferCreated = false;

bool HasContext()
{
  const CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  return renderSystem && renderSystem->GetD3DContext();
}

// Rows 0 to rows - 1 of one R8 texture into another of the same width.
void CopyRows(unsigned int from, unsigned int to, unsigned int width, unsigned int rows)
{
  OnDeviceThread([&] {
    GLint readFramebuffer = 0;
    GLint boundTexture = 0;
    // The current bindings are saved here and put back at the end, because other drawing shares
    // this GL state.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // glCopyTexSubImage2D reads from the bound read framebuffer, so the source texture has to be
    // attached to one first. If that framebuffer is incomplete, no rows are copied and the caller
    // is not told.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
      glBindTexture(GL_TEXTURE_2D, to);
      glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(rows));
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glDeleteFramebuffers(1, &framebuffer);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
  });
}

} // namespace

CGUIFontTTFDX::CGUIFontTTFDX(const std::string& key) : CGUIFontTTFBase(key)
{
  Register();
}

// The shared index buffer goes too, even while other fonts live on; their next flush makes a new
// one. Buffers still in m_buffers belong to the font and are deleted here, so handles to them must
// not be used afterwards.
CGUIFontTTFDX::~CGUIFontTTFDX()
{
  Unregister();
  m_speedupTexture.reset();
  m_vertexBuffer.reset();
  m_vertexWidth = 0;
  m_joinedRuns.clear();
  ReleaseQuadIndexBuffer();
  for (CD3DBuffer* buffer : m_buffers)
    delete buffer;
  m_buffers.clear();
}

bool CGUIFontTTFDX::HasQuadIndexBuffer()
{
  return g_quadIndexBufferCreated;
}

// Returns at once when the buffer exists. A failed create leaves the flag false, so the next flush
// tries again.
bool CGUIFontTTFDX::EnsureQuadIndexBuffer()
{
  if (g_quadIndexBufferCreated)
    return true;
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  if (!renderSystem || !renderSystem->GetD3DDevice())
    return false;

  std::vector<std::uint16_t> indices(kQuadsPerDraw * 6);
  for (unsigned int i = 0; i < kQuadsPerDraw; ++i)
  {
    // Four vertices make a quad and six indices its two triangles. Quad 1 has corner 4 and gets 4,
    // 5, 6, 6, 7, 4. The last quad, 1999, starts at 7996, so the highest index is 7999 and fits 16
    // bits.
    const std::uint16_t corner = static_cast<std::uint16_t>(4 * i);
    std::uint16_t* quad = &indices[6 * i];
    quad[0] = corner;
    quad[1] = corner + 1;
    quad[2] = corner + 2;
    quad[3] = corner + 2;
    quad[4] = corner + 3;
    quad[5] = corner;
  }
  auto* buffer = new CD3DBuffer();
  if (!buffer->Create(D3D11_BIND_INDEX_BUFFER, static_cast<unsigned int>(indices.size()),
                      sizeof(std::uint16_t), DXGI_FORMAT_UNKNOWN, D3D11_USAGE_IMMUTABLE,
                      indices.data()))
  {
    delete buffer;
    return false;
  }
  g_quadIndexBuffer = buffer;
  g_quadIndexBufferCreated = true;
  return true;
}

void CGUIFontTTFDX::ReleaseQuadIndexBuffer()
{
  delete g_quadIndexBuffer;
  g_quadIndexBuffer = nullptr;
  g_quadIndexBufferCreated = false;
}

// Setting the width to 0 along with dropping the buffer matters: the next
// UpdateDynamicVertexBuffer then sees its data as too large and creates a buffer instead of
// mapping a null one.
void CGUIFontTTFDX::OnDestroyDevice()
{
  m_joinedRuns.clear();
  ReleaseQuadIndexBuffer();
  m_vertexBuffer.reset();
  m_vertexWidth = 0;
}

// Returns a new texture object that the caller has to keep, as m_texture is left null. On failure
// it returns nullptr with m_textureHeight unchanged, though the vertex caches are already flushed.
CBaseTexture* CGUIFontTTFDX::GrowGlyphTexture(unsigned int& newHeight)
{
  if (m_textureHeight == 0)
  {
    delete m_texture;
    m_texture = nullptr;
    m_speedupTexture.reset();
  }

  // Stored vertices carry texture coordinates for the old height.
  m_staticCache.Flush();
  m_dynamicCache.Flush();
  m_joinedRuns.clear();

  // The glyphs go straight to the device texture below; this one only
  // records the size, so it keeps no pixels of its own.
  auto* newTexture = new CDXTexture(m_textureWidth, newHeight, FMT_A8);
  newTexture->FreePixels();
  auto newSpeedupTexture = std::make_unique<CD3DTexture>();
  // The new device texture is made before the old one is released, so a failed create leaves the
  // old glyphs in place and the row copy below still has its source.
  if (!newSpeedupTexture->Create(m_textureWidth, newHeight, 1, D3D11_USAGE_DEFAULT,
                                 DXGI_FORMAT_R8_UNORM))
  {
    delete newTexture;
    return nullptr;
  }

  // The glyphs cached so far keep their places: their rows are copied on
  // the device instead of being rendered again.
  if (m_speedupTexture && m_speedupTexture->Get() && m_textureHeight > 0)
    CopyRows(m_speedupTexture->Get(), newSpeedupTexture->Get(), m_textureWidth, m_textureHeight);

  delete m_texture;
  m_texture = nullptr;
  m_speedupTexture = std::move(newSpeedupTexture);
  m_textureHeight = newHeight;
  // The scale turns a texture row into a coordinate. Row 64 is at 0.5 in a height of 128 but at
  // 0.25 after growing to 256, which is why vertices made earlier cannot be reused.
  m_textureScaleY = 1.0f / newHeight;
  return newTexture;
}

// False means there is no texture or context to write to. The rectangle from (x1, y1) up to but
// not including (x2, y2) is filled from the glyph's bitmap.
bool CGUIFontTTFDX::UploadGlyph(FT_BitmapGlyph bitmapGlyph, int x1, int y1, int x2, int y2)
{
  if (!m_speedupTexture || !m_speedupTexture->Get() || !HasContext())
    return false;
  int pitch = 0;
  const unsigned char* pixels = GlyphBitmap(bitmapGlyph, pitch);
  // A glyph without pixels, such as a blank, has nothing to upload and counts as done.
  if (x2 <= x1 || y2 <= y1 || pitch <= 0 || !pixels)
    return true;

  const unsigned int texture = m_speedupTexture->Get();
  return OnDeviceThread([&] {
    GLint boundTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows in the bitmap are pitch bytes apart with no further padding. Under GL's default
    // alignment of 4, a pitch of 13 would be read as 16 and the glyph would come out slanted. The
    // row length goes back to 0 afterwards so that later uploads use their own width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x1, y1, x2 - x1, y2 - y1, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
  });
}

// Empty input gives a result with no device buffer or vertices. Otherwise the result also keeps a
// shared copy of the vertices, which JoinedRun needs to move runs on the CPU.
CFontVertexBuffer CGUIFontTTFDX::CreateVertexBuffer(const std::vector<SVertex>& vertices)
{
  CFontVertexBuffer result;
  result.font = this;
  if (vertices.empty())
    return result;

  auto* buffer = new CD3DBuffer();
  if (!buffer->Create(D3D11_BIND_VERTEX_BUFFER, static_cast<unsigned int>(vertices.size()),
                      sizeof(SVertex), DXGI_FORMAT_UNKNOWN, D3D11_USAGE_IMMUTABLE, vertices.data()))
  {
    CLog::Log(LOGERROR, "%s - Failed to create vertex buffer.",
              "CGUIFontTTFDX::CreateVertexBuffer");
  }
  // Kept in the list even without a device buffer, so that it goes with the
  // font should its cache entry outlive the device side.
  m_buffers.push_back(buffer);
  result.bufferHandle = buffer;
  result.glyphCount = static_cast<int>(vertices.size() / 4);
  result.vertices = std::make_shared<const std::vector<SVertex>>(vertices);
  return result;
}

// The buffer leaves m_buffers before it is deleted; otherwise the destructor would delete it a
// second time. Clearing the handle makes a repeated call on the same object harmless.
void CGUIFontTTFDX::FreeVertexBuffer(CFontVertexBuffer& buffer)
{
  if (!buffer.bufferHandle)
    return;
  auto* d3dBuffer = static_cast<CD3DBuffer*>(buffer.bufferHandle);
  m_buffers.remove(d3dBuffer);
  delete d3dBuffer;
  buffer.bufferHandle = nullptr;
  buffer.vertices.reset();
}

// Copies the loose vertices into the streaming buffer, replacing it when they do not fit. With
// room for 400 vertices, 300 reuse it and 500 make a new one. FlushBatch calls this with at least
// one vertex, so a buffer exists whenever the mapping below is reached.
bool CGUIFontTTFDX::UpdateDynamicVertexBuffer(const SVertex* vertices, unsigned int count)
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  if (!renderSystem || !renderSystem->GetD3DDevice() || !renderSystem->GetD3DContext())
    return false;

  const unsigned int bytes = count * static_cast<unsigned int>(sizeof(SVertex));
  if (bytes > m_vertexWidth)
  {
    m_vertexBuffer.reset();
    m_vertexWidth = 0;
    auto buffer = std::make_unique<CD3DBuffer>();
    if (!buffer->Create(D3D11_BIND_VERTEX_BUFFER, count, sizeof(SVertex), DXGI_FORMAT_UNKNOWN,
                        D3D11_USAGE_DYNAMIC, vertices))
    {
      CLog::Log(LOGERROR,
                "CGUIFontTTFDX::UpdateDynamicVertexBuffer - Failed to create the vertex buffer.");
      return false;
    }
    m_vertexBuffer = std::move(buffer);
    m_vertexWidth = bytes;
    return true;
  }

  D3D11_MAPPED_SUBRESOURCE mapped;
  // Discarding the old contents lets the driver hand out fresh memory while the device may still
  // be drawing from the previous batch.
  if (!m_vertexBuffer->Map(D3D11_MAP_WRITE_DISCARD, &mapped) || !mapped.pData)
  {
    CLog::Log(LOGERROR,
              "CGUIFontTTFDX::UpdateDynamicVertexBuffer - Failed to update the vertex buffer.");
    return false;
  }
  std::memcpy(mapped.pData, vertices, bytes);
  m_vertexBuffer->Unmap();
  return true;
}

bool CGUIFontTTFDX::BeginBatch()
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  if (!renderSystem || !renderSystem->GetD3DContext() || !renderSystem->GetGUIShader())
    return false;
  renderSystem->GetGUIShader()->Begin(GuiShaderMethod::Font);
  return true;
}

void CGUIFontTTFDX::DrawQuadGroup(unsigned int indexCount, int baseVertex)
{
  if (CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem())
    if (CGUIShaderDX* shader = renderSystem->GetGUIShader())
      shader->DrawIndexed(indexCount, 0, baseVertex);
}

void CGUIFontTTFDX::DrawGlyphs(unsigned int glyphCount)
{
  for (unsigned int first = 0; first < glyphCount; first += kQuadsPerDraw)
  {
    // The index buffer covers kQuadsPerDraw quads, so longer text moves the base vertex instead.
    // For 4500 glyphs the draws take 2000, 2000 and 500 quads at base vertices 0, 8000 and 16000.
    const unsigned int count = std::min(glyphCount - first, kQuadsPerDraw);
    DrawQuadGroup(count * 6, static_cast<int>(first * 4));
  }
}

// The result points into m_joinedRuns and holds until the next call or clear, since adding or
// erasing a run can move the elements. The runs passed in must have their vertices set; FlushBatch
// checks that.
const CGUIFontTTFDX::CJoinedRun* CGUIFontTTFDX::JoinedRun(std::size_t first, std::size_t end)
{
  m_joinKey.clear();
  for (std::size_t k = first; k < end; ++k)
  {
    const CTranslatedBatch& run = m_vertexTrans[k];
    // Vertices are compared by pointer, not by content. A kept run holds a shared pointer to them,
    // so their address cannot be reused by other vertices while the key exists. The offsets are
    // part of the key, so a label that moves gets a new buffer.
    m_joinKey.push_back(
        {run.vertexBuffer->vertices, run.translateX, run.translateY, run.translateZ});
  }
  ++m_joinUses;
  for (CJoinedRun& kept : m_joinedRuns)
    if (kept.parts == m_joinKey)
    {
      kept.lastUse = m_joinUses;
      return &kept;
    }

  std::size_t count = 0;
  for (const CJoinedRun::Part& part : m_joinKey)
    count += part.vertices->size();
  if (count == 0)
    return nullptr;
  m_joined.resize(count);
  SVertex* out = m_joined.data();
  for (const CJoinedRun::Part& part : m_joinKey)
    for (const SVertex& vertex : *part.vertices)
    {
      *out = vertex;
      out->x += part.x;
      out->y += part.y;
      out->z += part.z;
      ++out;
    }
  // The buffer is created before anything is evicted, so a failure costs no kept run.
  auto buffer = std::make_unique<CD3DBuffer>();
  if (!buffer->Create(D3D11_BIND_VERTEX_BUFFER, static_cast<unsigned int>(count), sizeof(SVertex),
                      DXGI_FORMAT_UNKNOWN, D3D11_USAGE_IMMUTABLE, m_joined.data()) ||
      buffer->Get() == 0)
    return nullptr;

  // The one unused longest makes room.
  if (m_joinedRuns.size() >= kJoinedRuns)
    m_joinedRuns.erase(std::min_element(
        m_joinedRuns.begin(), m_joinedRuns.end(),
        [](const CJoinedRun& a, const CJoinedRun& b) { return a.lastUse < b.lastUse; }));
  CJoinedRun& made = m_joinedRuns.emplace_back();
  made.parts = m_joinKey;
  made.buffer = std::move(buffer);
  made.glyphs = static_cast<unsigned int>(count / 4);
  made.lastUse = m_joinUses;
  return &made;
}

// Without a context, a shader or the index buffer, nothing is drawn. Loose vertices go out under
// the current scissor and view, while translated runs bring their own clip and offset.
void CGUIFontTTFDX::FlushBatch()
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  if (!renderSystem || !renderSystem->GetD3DContext())
    return;
  CGUIShaderDX* shader = renderSystem->GetGUIShader();
  if (!shader)
    return;

  // An empty list also counts as translatedEmpty, because all_of is true when there is nothing to
  // test.
  const bool translatedEmpty = std::all_of(
      m_vertexTrans.begin(), m_vertexTrans.end(), [](const CTranslatedBatch& batch) {
        return !batch.vertexBuffer || batch.vertexBuffer->glyphCount == 0;
      });
  if (m_vertex.empty() && translatedEmpty)
    return;

  if (!EnsureQuadIndexBuffer())
    return;

  unsigned int view = m_speedupTexture ? m_speedupTexture->GetShaderResource() : 0;
  shader->SetShaderResources(0, 1, &view);
  renderSystem->EnableBlending(true);
  shader->BindIndexBuffer(g_quadIndexBuffer->Get(), sizeof(std::uint16_t), 0);
  shader->SetTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);

  if (!m_vertex.empty())
  {
    if (!UpdateDynamicVertexBuffer(m_vertex.data(), static_cast<unsigned int>(m_vertex.size())))
      return;
    shader->BindVertexBuffer(m_vertexBuffer->Get(), sizeof(SVertex), 0);
    DrawGlyphs(static_cast<unsigned int>(m_vertex.size() / 4));
  }

  if (!translatedEmpty)
  {
    const CGraphicContext& context = CGraphicContext::GetInstance();
    const GuiMatrix savedView = shader->GetView();
    const CRect scissor = context.StereoCorrection(context.GetScissors());
    // A run's clip is cut down to the current scissor, so a run cannot draw outside the area
    // already in force.
    auto clipOf = [&](const CTranslatedBatch& batch) {
      CRect clip = renderSystem->ClipRectToScissorRect(batch.clip);
      clip.Intersect(scissor);
      return clip;
    };
    auto drawable = [](const CTranslatedBatch& batch) {
      const auto* buffer = batch.vertexBuffer
                               ? static_cast<const CD3DBuffer*>(batch.vertexBuffer->bufferHandle)
                               : nullptr;
      return buffer != nullptr && buffer->Get() != 0 && batch.vertexBuffer->glyphCount > 0;
    };

    bool viewMoved = false;
    for (std::size_t i = 0; i < m_vertexTrans.size();)
    {
      const CTranslatedBatch& batch = m_vertexTrans[i];
      // A run that cannot be drawn gets an empty rectangle and is skipped by the same test as one
      // clipped away.
      const CRect clip = drawable(batch) ? clipOf(batch) : CRect();
      if (clip.Width() <= 0.0f || clip.Height() <= 0.0f)
      {
        ++i;
        continue;
      }
      // The runs that follow under the same clip (a label's shadow, then its
      // text) go in one draw, moved here instead of by the view: a draw and
      // its state changes cost the software renderer far more than the
      // copy.
      std::size_t end = i + 1;
      while (end < m_vertexTrans.size() && batch.vertexBuffer->vertices &&
             drawable(m_vertexTrans[end]) && m_vertexTrans[end].vertexBuffer->vertices &&
             clipOf(m_vertexTrans[end]) == clip)
        ++end;

      renderSystem->SetScissors(clip);
      if (end - i > 1)
      {
        // Joined vertices already contain their offsets, so the view must be the saved one or a
        // previous run's offset would be added on top. A shadow and its text of 12 glyphs each
        // become 96 vertices and one draw of 144 indices.
        if (viewMoved)
        {
          shader->SetView(savedView);
          viewMoved = false;
        }
        if (const CJoinedRun* joined = JoinedRun(i, end))
        {
          shader->BindVertexBuffer(joined->buffer->Get(), sizeof(SVertex), 0);
          DrawGlyphs(joined->glyphs);
        }
      }
      else
      {
        const auto* buffer = static_cast<const CD3DBuffer*>(batch.vertexBuffer->bufferHandle);
        // The view is built from savedView for each single run, so offsets do not add up from run
        // to run.
        shader->SetView(
            GuiMatrix::Translation(batch.translateX, batch.translateY, batch.translateZ) *
            savedView);
        viewMoved = true;
        shader->BindVertexBuffer(buffer->Get(), sizeof(SVertex), 0);
        DrawGlyphs(static_cast<unsigned int>(batch.vertexBuffer->glyphCount));
      }
      i = end;
    }

    renderSystem->SetScissors(scissor);
    if (viewMoved)
      shader->SetView(savedView);
  }

  shader->RebindVertexBuffer();
}
