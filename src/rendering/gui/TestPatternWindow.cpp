/*
 * Draws display test patterns, such as line gratings, checkers, a bouncing square and a contrast
 * picture, through the GUI shader. The pattern methods build vertex lists and pass them to
 * DrawVertices, which uploads them into one reused buffer and draws them. BeginPattern clears the
 * target before a pattern, and EndPattern has the shader rebind its vertex buffer afterwards. The
 * direct GL work is done on the render thread only and is skipped elsewhere.
 */
#include "rendering/gui/TestPatternWindow.h"

#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "rendering/D3DResource.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/RenderThreadWork.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr float PatternDepth = 0.5f;
// Lines and points sit on pixel centres: on the pixel edges, rounding in the
// projection would light the column on one side of the screen centre and its
// neighbour on the other, doubling a line of the grating there.
constexpr float PixelCentre = 0.5f;

CGUIShaderDX* GuiShader()
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  return renderSystem ? renderSystem->GetGUIShader() : nullptr;
}

// Also false while there is no render system or device, so a true result means the device can be
// used.
bool OnRenderThread()
{
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  return renderSystem && renderSystem->GetD3DDevice() &&
         renderSystem->GetD3DDevice()->IsCurrentThread();
}

GuiVertex Vertex(float x, float y, float r, float g, float b, float a)
{
  GuiVertex vertex;
  vertex.x = x;
  vertex.y = y;
  vertex.z = PatternDepth;
  vertex.r = r;
  vertex.g = g;
  vertex.b = b;
  vertex.a = a;
  return vertex;
}

GuiVertex GreyVertex(float x, float y, float level)
{
  return Vertex(x, y, level, level, level, 1.0f);
}

// The colour is 0xAARRGGBB: 0xFF0C0C0C gives 12 / 255, about 0.047, for red, green and blue, and
// an alpha of 1.
GuiVertex ColorVertex(float x, float y, unsigned int color)
{
  return Vertex(x, y, static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                static_cast<float>(color & 0xFF) / 255.0f,
                static_cast<float>((color >> 24) & 0xFF) / 255.0f);
}

// Opaque grey; levels a little outside 0..1 (the circles' +-0.05) stay in
// their byte instead of carrying into the next channel.
unsigned int Grey(float level)
{
  // A level of 1.05 gives 267, which is cut to 255; a level of -0.05 gives -12, which becomes 0.
  // The value passes through int because converting a negative float to unsigned is undefined.
  const auto byte = static_cast<unsigned int>(std::clamp(static_cast<int>(level * 255.0f), 0, 255));
  return 0xFF000000u | (byte << 16) | (byte << 8) | byte;
}
} // namespace

// A GL buffer can be deleted only where its context is current, hence the thread check.
CGUIWindowTestPatternDX::~CGUIWindowTestPatternDX()
{
  if (m_vb && OnRenderThread())
    glDeleteBuffers(1, &m_vb);
  m_vb = 0;
  m_bufferWidth = 0;
}

// The vertices are copied into the buffer before this returns, so callers may pass local arrays.
// An empty list draws nothing.
void CGUIWindowTestPatternDX::DrawVertices(const GuiVertex* vertices, unsigned int count,
                                           unsigned int topology)
{
  CGUIShaderDX* shader = GuiShader();
  if (!shader || count == 0)
    return;
  // The upload may replace m_vb with a larger buffer, so it has to come before the binding below.
  UpdateVertexBuffer(vertices, count);
  shader->Begin(GuiShaderMethod::Default);
  if (!m_vb)
    return;
  shader->BindVertexBuffer(m_vb, sizeof(GuiVertex), 0);
  shader->SetTopology(static_cast<D3D11_PRIMITIVE_TOPOLOGY>(topology));
  shader->ApplyChanges();
  if (shader->IsInitialized())
    shader->Draw(count, 0);
}

// Lights every second column: left 0 and right 4 give lines at 0, 2 and 4, which are the six
// vertices reserved. With right less than left the list stays empty and nothing is drawn.
void CGUIWindowTestPatternDX::DrawVerticalLines(int top, int left, int bottom, int right)
{
  std::vector<GuiVertex> vertices;
  vertices.reserve(static_cast<std::size_t>(std::max(right - left + 2, 0)));
  for (int x = left; x <= right; x += 2)
  {
    vertices.push_back(
        GreyVertex(static_cast<float>(x) + PixelCentre, static_cast<float>(top), m_white));
    vertices.push_back(
        GreyVertex(static_cast<float>(x) + PixelCentre, static_cast<float>(bottom), m_white));
  }
  DrawVertices(vertices.data(), static_cast<unsigned int>(vertices.size()),
               D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
}

// The same grating turned by 90 degrees, with lines on every second row counted from top.
void CGUIWindowTestPatternDX::DrawHorizontalLines(int top, int left, int bottom, int right)
{
  std::vector<GuiVertex> vertices;
  vertices.reserve(static_cast<std::size_t>(std::max(bottom - top + 2, 0)));
  for (int y = top; y <= bottom; y += 2)
  {
    vertices.push_back(
        GreyVertex(static_cast<float>(left), static_cast<float>(y) + PixelCentre, m_white));
    vertices.push_back(
        GreyVertex(static_cast<float>(right), static_cast<float>(y) + PixelCentre, m_white));
  }
  DrawVertices(vertices.data(), static_cast<unsigned int>(vertices.size()),
               D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
}

void CGUIWindowTestPatternDX::DrawCheckers(int top, int left, int bottom, int right)
{
  const int rows = bottom - top + 1;
  const int perRow = (right - left) / 2 + 1;
  if (rows < 1 || perRow < 1)
    return;
  std::vector<GuiVertex> vertices;
  vertices.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(perRow));
  for (int y = top; y <= bottom; ++y)
  {
    // Rows with an odd y start one pixel further right, which makes the checkers: left 0 and right
    // 3 light columns 0 and 2 in even rows, 1 and 3 in odd ones. The parity is that of y itself,
    // not of the distance from top.
    const int start = left + ((y % 2 != 0) ? 1 : 0);
    for (int i = 0; i < perRow; ++i)
      vertices.push_back(GreyVertex(static_cast<float>(start + 2 * i) + PixelCentre,
                                    static_cast<float>(y) + PixelCentre, m_white));
  }
  DrawVertices(vertices.data(), static_cast<unsigned int>(vertices.size()),
               D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
}

// Moves the 100-pixel square by one pixel on both axes per call, so its speed depends on how often
// it is drawn.
void CGUIWindowTestPatternDX::DrawBouncingRectangle(int top, int left, int bottom, int right)
{
  m_bounceX += m_bounceDirectionX;
  m_bounceY += m_bounceDirectionY;
  // Comparing for equality relies on the one-pixel steps: with right at 720 the square turns at x
  // 620, and the next call draws it at 619. Checking the direction as well keeps the edge it is
  // leaving from turning it back.
  if ((m_bounceDirectionX == 1 && m_bounceX + 100 == right) ||
      (m_bounceDirectionX == -1 && m_bounceX == left))
    m_bounceDirectionX = -m_bounceDirectionX;
  if ((m_bounceDirectionY == 1 && m_bounceY + 100 == bottom) ||
      (m_bounceDirectionY == -1 && m_bounceY == top))
    m_bounceDirectionY = -m_bounceDirectionY;
  DrawRectangle(static_cast<float>(m_bounceX), static_cast<float>(m_bounceY),
                static_cast<float>(m_bounceX + 100), static_cast<float>(m_bounceY + 100),
                Grey(m_white));
}

// Paints only the top right and bottom left quadrants white; the other two keep what BeginPattern
// cleared. Later shapes cover earlier ones, so the order is quadrants, lines, squares, circles.
void CGUIWindowTestPatternDX::DrawContrastBrightnessPattern(int top, int left, int bottom,
                                                            int right)
{
  const float width = static_cast<float>(right - left);
  const float height = static_cast<float>(bottom - top);
  const float cx = static_cast<float>(left + (right - left) / 2);
  const float cy = static_cast<float>(top + (bottom - top) / 2);
  // X and Y turn fractions of the area into pixels: with left 0 and a width of 1280, X(0.125) is
  // 160.
  auto X = [&](float f) { return static_cast<float>(left) + f * width; };
  auto Y = [&](float f) { return static_cast<float>(top) + f * height; };
  const float l = static_cast<float>(left);
  const float t = static_cast<float>(top);
  const float r = static_cast<float>(right);
  const float b = static_cast<float>(bottom);
  const unsigned int white = Grey(m_white);
  const unsigned int black = Grey(m_black);

  // A blink cycle is 100 calls, with the circles shown in 50 of them.
  m_blinkFrame = (m_blinkFrame + 1) % 100;

  DrawRectangle(cx, t, r, cy, white);
  DrawRectangle(l, cy, cx, b, white);

  // Each line runs through a quadrant of the other colour.
  const GuiVertex lines[] = {
      GreyVertex(l, Y(0.05f), m_white),  GreyVertex(cx, Y(0.05f), m_white),
      GreyVertex(X(0.05f), t, m_white),  GreyVertex(X(0.05f), cy, m_white),
      GreyVertex(cx, Y(0.95f), m_white), GreyVertex(r, Y(0.95f), m_white),
      GreyVertex(X(0.95f), cy, m_white), GreyVertex(X(0.95f), b, m_white),
      GreyVertex(cx, Y(0.05f), m_black), GreyVertex(r, Y(0.05f), m_black),
      GreyVertex(X(0.05f), cy, m_black), GreyVertex(X(0.05f), b, m_black),
      GreyVertex(l, Y(0.95f), m_black),  GreyVertex(cx, Y(0.95f), m_black),
      GreyVertex(X(0.95f), t, m_black),  GreyVertex(X(0.95f), cy, m_black),
  };
  DrawVertices(lines, static_cast<unsigned int>(std::size(lines)),
               D3D11_PRIMITIVE_TOPOLOGY_LINELIST);

  // Each square is half as wide and high as its quadrant, centred in it and of the other colour.
  DrawRectangle(X(0.125f), Y(0.125f), X(0.375f), Y(0.375f), white);
  DrawRectangle(X(0.625f), Y(0.625f), X(0.875f), Y(0.875f), white);
  DrawRectangle(X(0.625f), Y(0.125f), X(0.875f), Y(0.375f), black);
  DrawRectangle(X(0.125f), Y(0.625f), X(0.375f), Y(0.875f), black);

  // A third of the square's height: an area 720 high has squares of 180 and circles of radius 60.
  const float radius = (Y(0.375f) - Y(0.125f)) / 3.0f;
  // With the default levels, the circles are grey 12 on black and 242 on white while shown, which
  // tells whether the display separates near-black and near-white. In the other half they take the
  // colour of their square and vanish.
  const bool shown = m_blinkFrame < 50;
  const unsigned int inBlack = shown ? Grey(m_black + 0.05f) : 0xFF000000u;
  const unsigned int inWhite = shown ? Grey(m_white - 0.05f) : 0xFFFFFFFFu;
  DrawCircleEx(X(0.75f), Y(0.25f), radius, inBlack);
  DrawCircleEx(X(0.25f), Y(0.75f), radius, inBlack);
  DrawCircleEx(X(0.25f), Y(0.25f), radius, inWhite);
  DrawCircleEx(X(0.75f), Y(0.75f), radius, inWhite);
}

void CGUIWindowTestPatternDX::DrawCircle(int originX, int originY, int radius)
{
  DrawCircleEx(static_cast<float>(originX), static_cast<float>(originY), static_cast<float>(radius),
               Grey(m_white));
}

// Builds the disc from one-degree wedges as a single strip of centre, previous and rim points. The
// strip also forms triangles across neighbouring groups; these repeat a wedge or have no area, so
// an opaque colour shows no difference. The first group has no area either, because previous
// starts at the centre.
void CGUIWindowTestPatternDX::DrawCircleEx(float originX, float originY, float radius,
                                           unsigned int color)
{
  std::vector<GuiVertex> vertices;
  vertices.reserve(361 * 3 + 1);
  const GuiVertex centre = ColorVertex(originX, originY, color);
  GuiVertex previous = centre;
  for (int i = 0; i <= 360; ++i)
  {
    // The divisor is the number of degrees in a radian. Step 360 returns to the angle of step 0
    // and closes the circle.
    const double angle = i / 57.29577957795135;
    const GuiVertex rim = ColorVertex(originX + radius * static_cast<float>(std::sin(angle)),
                                      originY + radius * static_cast<float>(std::cos(angle)),
                                      color);
    vertices.push_back(centre);
    vertices.push_back(previous);
    vertices.push_back(rim);
    previous = rim;
  }
  vertices.push_back(vertices.front());
  DrawVertices(vertices.data(), static_cast<unsigned int>(vertices.size()),
               D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
}

// Two triangles share the diagonal from (x, y) to (x2, y2) and have the same winding, so culling
// treats both alike.
void CGUIWindowTestPatternDX::DrawRectangle(float x, float y, float x2, float y2,
                                            unsigned int color)
{
  const GuiVertex vertices[6] = {
      ColorVertex(x, y, color), ColorVertex(x2, y, color),  ColorVertex(x2, y2, color),
      ColorVertex(x, y, color), ColorVertex(x2, y2, color), ColorVertex(x, y2, color),
  };
  DrawVertices(vertices, 6, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

void CGUIWindowTestPatternDX::BeginPattern()
{
  if (!OnRenderThread())
    return;
  // A target clear ignores scissor and write mask.
  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLfloat clear[4] = {};
  // glClear obeys the scissor and the write mask, so both are lifted for the clear. They and the
  // clear colour are read first and put back afterwards, leaving later drawing unaffected.
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glColorMask(mask[0], mask[1], mask[2], mask[3]);
  if (scissor)
    glEnable(GL_SCISSOR_TEST);
}

void CGUIWindowTestPatternDX::EndPattern()
{
  // DrawVertices left the pattern's own buffer bound for the shader's drawing.
  if (CGUIShaderDX* shader = GuiShader())
    shader->RebindVertexBuffer();
}

void CGUIWindowTestPatternDX::UpdateVertexBuffer(const GuiVertex* vertices, unsigned int count)
{
  if (!OnRenderThread())
    return;
  // Both width and m_bufferWidth are in bytes. A list that fits overwrites the start of the
  // buffer, and a larger one gets a new buffer of exactly its size.
  const unsigned int width = static_cast<unsigned int>(sizeof(GuiVertex)) * count;
  if (m_vb && width <= m_bufferWidth)
  {
    // The copy-write target is used so that the array buffer binding stays as it is.
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_vb);
    // Several lists go through this buffer during one pattern. Invalidating the old contents lets
    // the driver supply fresh memory instead of waiting for draws that still read them.
    if (void* mapped = glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, width,
                                        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT))
    {
      std::memcpy(mapped, vertices, width);
      glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return;
  }
  if (m_vb)
    glDeleteBuffers(1, &m_vb);
  // Cleared before the creation, so that a failure leaves no deleted name behind and the next call
  // tries again.
  m_vb = 0;
  m_bufferWidth = 0;
  const GLuint buffer = CreateGLBuffer(width, vertices, GL_DYNAMIC_DRAW);
  if (!buffer)
    return;
  m_vb = buffer;
  m_bufferWidth = width;
}
