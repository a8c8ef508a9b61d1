/*
 * Fits an image into a control's box and draws it, split into work done ahead and drawing. Process
 * loads the frames while the image is visible, moves the animation on and refits the image when
 * the layout is marked invalid; Render then reads what Process left behind. Setters store a value
 * and, where it affects the geometry, set m_invalid. m_isAllocated records the route by which the
 * frames came, since FreeResources has to give them back the same way and under the same file
 * name. Render cuts the image along its borders, and RenderPiece clips, orients and transforms
 * each piece before the derived class draws it.
 */
#include "rendering/gui/GUITexture.h"

#include "core/TextUtils.h"
#include "gui/GraphicContext.h"
#include "rendering/Texture.h"
#include "rendering/gui/GUITextureServices.h"

#include <algorithm>
#include <cmath>

namespace
{
// Row: description orientation; column: texture orientation.
constexpr int kOrientations[8][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7}, {1, 0, 3, 2, 5, 4, 7, 6}, {2, 3, 0, 1, 6, 7, 4, 5},
    {3, 2, 1, 0, 7, 6, 5, 4}, {4, 7, 6, 5, 0, 3, 2, 1}, {5, 6, 7, 4, 1, 2, 3, 0},
    {6, 5, 4, 7, 2, 1, 0, 3}, {7, 4, 5, 6, 3, 0, 1, 2},
};

// Halves go up, so that neighbouring quads share their edge pixels.
float RoundToPixel(float value)
{
  // Doubling keeps the half in an integer and the shift floors it: 2.5 gives 5.5, rounded to 6 and
  // halved to 3, while 2.4 gives 5.3, rounded to 5 and halved to 2.
  return static_cast<float>(static_cast<int>(std::lrintf(2.0f * value + 0.5f)) >> 1);
}

// The low two bits mirror x (1), both axes (2) or y (3), and bit 4 then swaps the axes. The width
// and height are the full extents in the units of the rectangle. Mirroring leaves the edges
// reversed: with a width of 100, x from 0 to 10 becomes 100 to 90.
void Orient(CRect& rect, int orientation, float width, float height)
{
  switch (orientation & 3)
  {
    case 1:
      rect.x1 = width - rect.x1;
      rect.x2 = width - rect.x2;
      break;
    case 2:
      rect.x1 = width - rect.x1;
      rect.x2 = width - rect.x2;
      rect.y1 = height - rect.y1;
      rect.y2 = height - rect.y2;
      break;
    case 3:
      rect.y1 = height - rect.y1;
      rect.y2 = height - rect.y2;
      break;
    default:
      break;
  }
  // An empty frame has no axes to swap.
  if ((orientation & 4) == 0 || width == 0.0f || height == 0.0f)
    return;
  // The copy is needed because x1 is overwritten before y1 is computed from it. Coordinates are
  // rescaled to the other axis: with width 200 and height 100, a y1 of 50 becomes an x1 of 100.
  const CRect old = rect;
  rect.x1 = old.y1 * width / height;
  rect.y1 = old.x1 * height / width;
  rect.x2 = old.y2 * width / height;
  rect.y2 = old.x2 * height / width;
}
} // namespace

// The masks keep any value inside the table. The order of the arguments matters: description 1
// over texture 4 gives 5, description 4 over texture 1 gives 7.
int CGUITextureBase::CombineOrientation(int descriptionOrientation, int textureOrientation)
{
  return kOrientations[descriptionOrientation & 7][textureOrientation & 7];
}

CGUITextureBase::CGUITextureBase(float posX, float posY, float width, float height,
                                 const CTextureInfo& texture)
    : m_posX(posX), m_posY(posY), m_width(width), m_height(height),
      m_vertex(posX, posY, posX + width, posY + height), m_info(texture)
{}

// Copies the settings but not the frames, the allocation state or the animation position. The copy
// starts as NotAllocated and loads for itself, so it gives back only references it took.
CGUITextureBase::CGUITextureBase(const CGUITextureBase& left)
    : m_visible(left.m_visible), m_diffuseColor(left.m_diffuseColor), m_posX(left.m_posX),
      m_posY(left.m_posY), m_width(left.m_width), m_height(left.m_height),
      m_vertex(left.m_posX, left.m_posY, left.m_posX + left.m_width, left.m_posY + left.m_height),
      m_use_cache(left.m_use_cache), m_alpha(left.m_alpha),
      m_allocateDynamically(left.m_allocateDynamically), m_info(left.m_info),
      m_aspect(left.m_aspect)
{}

CGUITextureBase::~CGUITextureBase() = default;

int CGUITextureBase::CombinedOrientation() const
{
  return CombineOrientation(m_info.orientation, m_texture.m_orientation);
}

// Loading comes first because both later steps need frames. Without frames ComputeLayout fails and
// m_invalid stays set, so the layout is tried again on the next call. True means that the picture
// may look different.
bool CGUITextureBase::Process(unsigned int currentTime)
{
  bool changed = AllocateIfNeeded();
  if (m_texture.size() > 1)
    changed |= AdvanceFrame(currentTime);
  if (m_invalid)
    changed |= ComputeLayout();
  return changed;
}

bool CGUITextureBase::AllocateIfNeeded()
{
  if (m_visible)
  {
    // LoadedLarge without frames is a request still waiting for its image, so it is asked again on
    // each call. The two failed states are not retried until FreeResources resets them.
    if (m_isAllocated == NotAllocated || (m_isAllocated == LoadedLarge && m_texture.size() == 0))
      return AllocResources();
    return false;
  }
  if (m_allocateDynamically && m_isAllocated != NotAllocated)
  {
    FreeResources(false);
    m_currentLoop = 0;
    m_currentFrame = 0;
    m_lasttime = 0;
  }
  return false;
}

// True only when this call brought in frames. A waiting or failed load returns false, and
// m_isAllocated tells which it was.
bool CGUITextureBase::AllocResources()
{
  if (m_info.filename.empty() || m_texture.size() > 0)
    return false;

  m_currentLoop = 0;
  m_currentFrame = 0;
  m_lasttime = 0;

  CGUITextureManager& manager = CGUITextureManager::GetInstance();
  bool result = false;
  if (m_info.useLarge || !CGUITextureManager::CanLoad(m_info.filename))
  {
    if (m_isAllocated == NotAllocated)
    {
      // The texture manager is tried before the large image service. Frames found here count as
      // Loaded, so they are later released through the manager.
      const CTextureArray& frames = manager.Load(m_info.filename, true);
      if (frames.size() > 0)
      {
        m_isAllocated = Loaded;
        m_texture = frames;
        result = true;
      }
    }
    if (m_isAllocated != Loaded)
    {
      CTextureArray frames;
      // Read before the state changes below: true for the first request, false when a waiting one
      // is repeated.
      const bool firstRequest = m_isAllocated == NotAllocated;
      const bool answered = GetServices<GUITextureServices>()->requestImage(
          m_info.filename, frames, firstRequest, m_use_cache);
      if (answered)
      {
        m_isAllocated = LoadedLarge;
        // Answered but without frames means not ready yet. LoadedLarge is already set, so
        // AllocateIfNeeded asks again and FreeResources knows to drop the request.
        if (frames.size() == 0)
          return false;
        m_texture = frames;
        result = true;
      }
      else
        m_isAllocated = LargeLoadFailed;
    }
  }
  else if (m_isAllocated == NotAllocated)
  {
    const CTextureArray& frames = manager.Load(m_info.filename, false);
    if (frames.size() == 0)
    {
      // Remembering the failure keeps a missing file from being loaded again on every Process.
      m_isAllocated = LoadFailed;
      return false;
    }
    m_isAllocated = Loaded;
    m_texture = frames;
    result = true;
  }

  // Must be set before ComputeLayout, which takes the aspect ratio and the size of an unsized box
  // from it.
  m_frameWidth = static_cast<float>(m_texture.m_width);
  m_frameHeight = static_cast<float>(m_texture.m_height);

  // Once per allocation: each load holds a reference that FreeResources gives back.
  if (!m_info.diffuse.empty() && m_diffuse.size() == 0)
    m_diffuse = manager.Load(m_info.diffuse, false);

  ComputeLayout();
  // The hook also runs after a failed large request, so an override can't count on having frames.
  OnAllocate();
  return result;
}

// Undoes AllocResources by the route kept in m_isAllocated; LoadFailed holds nothing to give back.
// The releases use the names in m_info, so those must still be the ones that were loaded.
void CGUITextureBase::FreeResources(bool immediately)
{
  CGUITextureManager& manager = CGUITextureManager::GetInstance();
  if (m_isAllocated == Loaded && m_texture.size() > 0)
    manager.ReleaseTexture(m_info.filename, immediately);
  else if (m_isAllocated == LoadedLarge || m_isAllocated == LargeLoadFailed)
  {
    // A waiting request is dropped here too, and a failed one is dropped at once whatever the
    // caller asked for.
    GetServices<GUITextureServices>()->dropImage(m_info.filename,
                                                 immediately || m_isAllocated == LargeLoadFailed);
  }
  if (m_diffuse.size() > 0)
    manager.ReleaseTexture(m_info.diffuse, immediately);

  m_texture.Reset();
  m_diffuse.Reset();
  m_currentLoop = 0;
  m_currentFrame = 0;
  m_lasttime = 0;
  // ComputeLayout sets these only for a positive texture size, so the old scale would otherwise
  // carry over to the next image.
  m_texCoordsScaleU = 1.0f;
  m_texCoordsScaleV = 1.0f;

  // Runs with the frames already gone but the old allocation state still in place.
  OnFree();
  m_isAllocated = NotAllocated;
}

bool CGUITextureBase::SetFileName(const std::string& filename)
{
  if (m_info.filename == filename)
    return false;
  // Has to come before the new name is stored, because the release looks the frames up by the old
  // one. The new image is loaded by the next Process while visible.
  FreeResources(false);
  m_info.filename = filename;
  // Animations always come through the texture manager.
  if (TextUtils::EndsWithNoCase(filename, ".gif"))
  {
    m_info.useLarge = false;
    m_use_cache = false;
  }
  return true;
}

// Moves on by at most one frame per call, and time beyond the delay is not carried over. True when
// another frame is to be shown.
bool CGUITextureBase::AdvanceFrame(unsigned int currentTime)
{
  // Zero means that the clock has not started: the first call only notes the time, so the first
  // frame gets its full delay.
  if (m_lasttime == 0)
  {
    m_lasttime = currentTime;
    return false;
  }
  const size_t frame = static_cast<size_t>(m_currentFrame);
  const int delay = frame < m_texture.m_delays.size() ? m_texture.m_delays[frame] : 0;
  // The unsigned difference stays right when the clock wraps around. A missing or negative delay
  // counts as 0 and moves on at every call.
  if (currentTime - m_lasttime < static_cast<unsigned int>(std::max(delay, 0)))
    return false;
  // After the last frame a positive m_loops limits the passes: with 3, m_currentLoop reaches 2 and
  // the animation then stays on its last frame. Zero repeats it endlessly.
  if (frame + 1 < m_texture.size())
    ++m_currentFrame;
  else if (m_texture.m_loops > 0 && m_currentLoop + 1 >= m_texture.m_loops)
    return false;
  else
  {
    ++m_currentLoop;
    m_currentFrame = 0;
  }
  m_lasttime = currentTime;
  return true;
}

// Works out where the image lies (m_vertex) and how the diffuse texture maps onto it. Returns
// false without a current frame and leaves m_invalid set.
bool CGUITextureBase::ComputeLayout()
{
  if (static_cast<unsigned int>(m_currentFrame) >= m_texture.size())
    return false;

  if (m_texture.m_texWidth > 0)
    m_texCoordsScaleU = 1.0f / static_cast<float>(m_texture.m_texWidth);
  if (m_texture.m_texHeight > 0)
    m_texCoordsScaleV = 1.0f / static_cast<float>(m_texture.m_texHeight);

  // A box without a size takes that of the frame and keeps it, so a later image is fitted into the
  // same box.
  if (m_width == 0.0f)
    m_width = m_frameWidth;
  if (m_height == 0.0f)
    m_height = m_frameHeight;

  float width = m_width;
  float height = m_height;
  float x = m_posX;
  float y = m_posY;
  if (m_aspect.ratio != CTextureAspect::AspectStretch && m_frameWidth != 0.0f &&
      m_frameHeight != 0.0f)
  {
    const float pixelRatio = CGraphicContext::GetInstance().GetScalingPixelRatio();
    // Bit 4 turns the image on its side, so its ratio is inverted: a 200 by 100 frame is then
    // drawn as 1 to 2.
    float sourceRatio = (CombinedOrientation() & 4) != 0 ? m_frameHeight / m_frameWidth
                                                         : m_frameWidth / m_frameHeight;
    sourceRatio /= pixelRatio;
    const float fullWidthHeight = m_width / sourceRatio;
    // Scale covers the box and keep stays inside it. For a square frame in a 200 by 100 box at
    // pixel ratio 1, fullWidthHeight is 200: scale draws 200 by 200, keep 100 by 100.
    if (m_aspect.ratio == CTextureAspect::AspectScale)
    {
      if (fullWidthHeight < m_height)
        width = sourceRatio * m_height;
      else
        height = fullWidthHeight;
    }
    else if (m_aspect.ratio == CTextureAspect::AspectKeep)
    {
      if (fullWidthHeight > m_height)
        width = sourceRatio * m_height;
      else
        height = fullWidthHeight;
    }
    else if (m_aspect.ratio == CTextureAspect::AspectCentre)
    {
      // Splits the pixel ratio over both axes, so the image keeps its area while its shape is
      // corrected.
      const float s = std::sqrt(pixelRatio);
      width = m_frameWidth / s;
      height = m_frameHeight * s;
    }

    // Without an align bit the image is centred. An image larger than the box gets a negative
    // offset and sticks out equally on both sides, for Render to clip.
    if (m_aspect.align & CTextureAspect::AlignLeft)
      x = m_posX;
    else if (m_aspect.align & CTextureAspect::AlignRight)
      x = m_posX + m_width - width;
    else
      x = m_posX + (m_width - width) * 0.5f;
    if (m_aspect.align & CTextureAspect::AlignTop)
      y = m_posY;
    else if (m_aspect.align & CTextureAspect::AlignBottom)
      y = m_posY + m_height - height;
    else
      y = m_posY + (m_height - height) * 0.5f;
  }
  m_vertex = CRect(x, y, x + width, y + height);

  if (m_diffuse.size() > 0)
  {
    if (m_diffuse.m_texCoordsArePixels)
    {
      // The far edge of the used part in the texture's own units: an image 100 wide in a texture
      // 128 wide ends at 100 in pixels, or else at 0.78125.
      m_diffuseU = static_cast<float>(m_diffuse.m_width);
      m_diffuseV = static_cast<float>(m_diffuse.m_height);
    }
    else
    {
      m_diffuseU = m_diffuse.m_texWidth > 0
                       ? static_cast<float>(m_diffuse.m_width) / m_diffuse.m_texWidth
                       : 1.0f;
      m_diffuseV = m_diffuse.m_texHeight > 0
                       ? static_cast<float>(m_diffuse.m_height) / m_diffuse.m_texHeight
                       : 1.0f;
    }
    // The diffuse texture spans either the drawn image or the whole box. In the second case an
    // image 100 wide, centred in a box of 200 with m_diffuseU 1, gets scale 0.5 and offset 0.25
    // and so samples 0.25 to 0.75.
    if (m_aspect.scaleDiffuse)
    {
      m_diffuseScaleU = m_diffuseU;
      m_diffuseScaleV = m_diffuseV;
      m_diffuseOffsetU = 0.0f;
      m_diffuseOffsetV = 0.0f;
    }
    else
    {
      m_diffuseScaleU = m_vertex.Width() * m_diffuseU / m_width;
      m_diffuseScaleV = m_vertex.Height() * m_diffuseV / m_height;
      m_diffuseOffsetU = (m_vertex.x1 - m_posX) / m_vertex.Width() * m_diffuseScaleU;
      m_diffuseOffsetV = (m_vertex.y1 - m_posY) / m_vertex.Height() * m_diffuseScaleV;
    }
  }

  m_invalid = false;
  return true;
}

void CGUITextureBase::Render()
{
  if (!m_visible || m_texture.size() == 0)
    return;

  CGraphicContext& context = CGraphicContext::GetInstance();
  const uint32_t described = m_info.diffuseColor;
  // A colour in the description wins over the one set by SetDiffuseColor; zero there means none
  // was given.
  uint32_t color = described != 0 ? described : m_diffuseColor;
  if (m_alpha != 0xFF)
  {
    const uint32_t alpha = (color >> 24) * m_alpha / 255;
    color = (color & 0x00FFFFFF) | (alpha << 24);
  }
  {
    const float scaled = static_cast<float>(color >> 24) * context.GetFinalTransform().matrix.alpha;
    // Limited at both ends: a value over 255 would spill out of the alpha byte, and a negative
    // float has no defined conversion to unsigned.
    const uint32_t alpha = std::min<uint32_t>(255, static_cast<uint32_t>(std::max(scaled, 0.0f)));
    color = (color & 0x00FFFFFF) | (alpha << 24);
  }
  // Blended at no opacity the quads leave every pixel as it was: a window's
  // first frames of a fade-in neither draw nor upload the texture.
  if ((color >> 24) == 0)
    return;

  const bool clipping = m_vertex.Width() > m_width || m_vertex.Height() > m_height;
  // Returning here needs no restore, since only a region that was set is restored at the end.
  if (clipping && !context.SetClipRegion(m_posX, m_posY, m_width, m_height))
    return;
  Begin(color);

  const float fw = m_frameWidth;
  const float fh = m_frameHeight;
  const float l = m_info.border.x1;
  const float t = m_info.border.y1;
  const float r = m_info.border.x2;
  const float b = m_info.border.y2;
  // Borders have the same size in the frame and on screen, so only the middle stretches. A frame
  // 30 wide with borders of 5, drawn 100 wide from 0, is cut at 0, 5, 25, 30 and placed at 0, 5,
  // 95, 100.
  float u[4] = {0.0f, l, fw - r, fw};
  float v[4] = {0.0f, t, fh - b, fh};
  if (!m_texture.m_texCoordsArePixels)
  {
    for (float& value : u)
      value *= m_texCoordsScaleU;
    for (float& value : v)
      value *= m_texCoordsScaleV;
  }
  const float X[4] = {m_vertex.x1, m_vertex.x1 + l, m_vertex.x2 - r, m_vertex.x2};
  const float Y[4] = {m_vertex.y1, m_vertex.y1 + t, m_vertex.y2 - b, m_vertex.y2};
  auto piece = [&](int column, int row) {
    RenderPiece(CRect(X[column], Y[row], X[column + 1], Y[row + 1]),
                CRect(u[column], v[row], u[column + 1], v[row + 1]), u[3], v[3]);
  };

  // A border of zero has no pieces to draw; the middle piece is always drawn.
  if (l != 0.0f)
  {
    if (t != 0.0f)
      piece(0, 0);
    piece(0, 1);
    if (b != 0.0f)
      piece(0, 2);
  }
  if (t != 0.0f)
    piece(1, 0);
  piece(1, 1);
  if (b != 0.0f)
    piece(1, 2);
  if (r != 0.0f)
  {
    if (t != 0.0f)
      piece(2, 0);
    piece(2, 1);
    if (b != 0.0f)
      piece(2, 2);
  }

  End();
  if (clipping)
    context.RestoreClipRegion();
}

void CGUITextureBase::RenderPiece(CRect screen, CRect texture, float textureWidth,
                                  float textureHeight)
{
  const bool hasDiffuse = m_diffuse.size() > 0;
  // Starts as the frame coordinates so that clipping cuts it in step with the screen rectangle; it
  // is mapped to the diffuse texture below.
  CRect diffuse = texture;
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.ClipRect(screen, texture, hasDiffuse ? &diffuse : nullptr);
  if (screen.IsEmpty())
    return;

  const int orientation = CombinedOrientation();
  // Only after clipping, which pairs the screen edges with texture edges that are not yet mirrored
  // or swapped.
  Orient(texture, orientation, textureWidth, textureHeight);

  if (hasDiffuse)
  {
    // Dividing by the frame's extent gives the position within the image: 50 of 200 is 0.25, which
    // with scale 0.5 and offset 0.25 becomes 0.375.
    diffuse.x1 = m_diffuseOffsetU + m_diffuseScaleU / textureWidth * diffuse.x1;
    diffuse.x2 = m_diffuseOffsetU + m_diffuseScaleU / textureWidth * diffuse.x2;
    diffuse.y1 = m_diffuseOffsetV + m_diffuseScaleV / textureHeight * diffuse.y1;
    diffuse.y2 = m_diffuseOffsetV + m_diffuseScaleV / textureHeight * diffuse.y2;
    // Only the description's orientation applies here; the frame texture's own one concerns the
    // frame alone.
    Orient(diffuse, m_info.orientation, m_diffuseU, m_diffuseV);
  }

  const TransformMatrix& m = context.GetFinalTransform().matrix;
  // Corners run top left, top right, bottom right, bottom left, the order that Draw expects.
  const float cornersX[4] = {screen.x1, screen.x2, screen.x2, screen.x1};
  const float cornersY[4] = {screen.y1, screen.y1, screen.y2, screen.y2};
  float x[4];
  float y[4];
  float z[4];
  for (int i = 0; i < 4; ++i)
  {
    x[i] = RoundToPixel(m.m[0][0] * cornersX[i] + m.m[0][1] * cornersY[i] + m.m[0][3]);
    y[i] = RoundToPixel(m.m[1][0] * cornersX[i] + m.m[1][1] * cornersY[i] + m.m[1][3]);
    z[i] = RoundToPixel(m.m[2][0] * cornersX[i] + m.m[2][1] * cornersY[i] + m.m[2][3]);
  }
  // A quad that rounds to nothing still covers one pixel.
  if (y[2] == y[0])
    y[2] += 1.0f;
  if (x[2] == x[0])
    x[2] += 1.0f;
  if (y[3] == y[1])
    y[3] += 1.0f;
  if (x[3] == x[1])
    x[3] += 1.0f;

  Draw(x, y, z, texture, diffuse, orientation);
}

// Like the other geometry setters, returns true on a change and leaves the new layout to the next
// Process.
bool CGUITextureBase::SetPosition(float x, float y)
{
  if (m_posX == x && m_posY == y)
    return false;
  m_posX = x;
  m_posY = y;
  m_invalid = true;
  return true;
}

bool CGUITextureBase::SetWidth(float width)
{
  // The box never gets narrower than its two side borders: with 5 and 5, a width of 4 becomes 10.
  // Limiting before the comparison makes a repeated small width report no change.
  width = std::max(width, m_info.border.x1 + m_info.border.x2);
  if (m_width == width)
    return false;
  m_width = width;
  m_invalid = true;
  return true;
}

bool CGUITextureBase::SetHeight(float height)
{
  height = std::max(height, m_info.border.y1 + m_info.border.y2);
  if (m_height == height)
    return false;
  m_height = height;
  m_invalid = true;
  return true;
}

// Loads and frees nothing itself; AllocateIfNeeded acts on the flag at the next Process.
bool CGUITextureBase::SetVisible(bool visible)
{
  if (m_visible == visible)
    return false;
  m_visible = visible;
  return true;
}

// Needs no new layout, because Render reads the alpha and the colour each time.
bool CGUITextureBase::SetAlpha(unsigned char alpha)
{
  if (m_alpha == alpha)
    return false;
  m_alpha = alpha;
  return true;
}

bool CGUITextureBase::SetDiffuseColor(uint32_t color)
{
  if (m_diffuseColor == color)
    return false;
  m_diffuseColor = color;
  return true;
}

bool CGUITextureBase::SetAspectRatio(const CTextureAspect& aspect)
{
  if (m_aspect.ratio == aspect.ratio && m_aspect.align == aspect.align &&
      m_aspect.scaleDiffuse == aspect.scaleDiffuse)
    return false;
  m_aspect = aspect;
  m_invalid = true;
  return true;
}
