/*
 * Turns a texture into an animated slide. Setting a texture lays down a timetable in frames (fade
 * in, stay, fade out) and a movement effect; Process then normally advances it by one frame per
 * call, works out opacity and corner positions, and reports the changed areas. Render draws only
 * what Process stored. Rotate, Zoom, Pause and StartTransition draw nothing themselves: they
 * change the timetable or values that the next Process reads. Once the fade-out begins,
 * m_showingUpcoming makes the slide refuse turning, zooming and pausing; when it has run out,
 * m_finished is set.
 */
#include "pictures/windows/SlidePicture.h"

#include "gui/GraphicContext.h"
#include "gui/lib/Geometry.h"
#include "rendering/D3DResource.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/Texture.h"
#include "rendering/TextureDX.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

constexpr float FadeTime = 0.2f;
constexpr float MaxFadeTime = 3.0f;
// Share of the stay time given to a fade: a stay of 5 seconds gives 1 second, and from 15 seconds
// on MaxFadeTime caps it at 3.
constexpr float FadeTimeFactor = 0.2f;
constexpr double PanoramaRatio = 1.9;
constexpr double Pi = 3.14159265358979323846;

// Read afresh on each call, so a changed display area or setting reaches the geometry on the next
// Process, while frame counts already laid down by SetTextureLocked are kept.
SlideEnvironment SystemEnvironment()
{
  SlideEnvironment env;
  CGraphicContext& context = CGraphicContext::GetInstance();
  const CDisplayResolution res = context.GetResInfo();
  env.framesPerSecond = context.GetFPS();
  env.left = static_cast<float>(res.overscan.left);
  env.top = static_cast<float>(res.overscan.top);
  env.right = static_cast<float>(res.overscan.right);
  env.bottom = static_cast<float>(res.overscan.bottom);
  env.pixelRatio = res.pixelRatio;
  env.stayTime = CSettings::Get().GetInt(CSettings::SETTING_SLIDESHOW_STAYTIME);
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  env.panAmount = advanced.slideshowPanAmount;
  env.zoomAmount = advanced.slideshowZoomAmount;
  env.blackBarCompensation = advanced.slideshowBlackBarCompensation;
  return env;
}

void Bounds(const float* x, const float* y, CRect& rect)
{
  rect.x1 = *std::min_element(x, x + 4);
  rect.x2 = *std::max_element(x, x + 4);
  rect.y1 = *std::min_element(y, y + 4);
  rect.y2 = *std::max_element(y, y + 4);
}

} // namespace

CSlidePicture::CSlidePicture() : CSlidePicture(EnvironmentSource(SystemEnvironment)) {}

CSlidePicture::CSlidePicture(EnvironmentSource environment) : m_environment(std::move(environment))
{}

CSlidePicture::~CSlidePicture()
{
  Close();
}

SlideEnvironment CSlidePicture::Environment() const
{
  SlideEnvironment env = m_environment ? m_environment() : SlideEnvironment();
  // A mode that reports no rate would leave every length at 0 frames.
  if (!(env.framesPerSecond > 0.0f))
    env.framesPerSecond = FallbackFramesPerSecond;
  // An empty or inverted area becomes 1 by 1, because the layout divides by both its width and its
  // height.
  if (env.right <= env.left || env.bottom <= env.top)
  {
    env.right = env.left + 1.0f;
    env.bottom = env.top + 1.0f;
  }
  // The negated comparison catches NaN as well as zero and negative values.
  if (!(env.pixelRatio > 0.0f))
    env.pixelRatio = 1.0f;
  return env;
}

// Takes ownership on every path: the texture is stored, or deleted when a side is zero, since
// Process divides by both sides. Null empties the slot and returns false. Close takes
// m_textureLock a second time, so the lock has to be re-entrant.
bool CSlidePicture::SetTexture(int slideNumber, CBaseTexture* texture, DisplayEffect effect)
{
  CScopedLock lock(m_textureLock);
  Close();
  if (texture == nullptr)
    return false;
  if (texture->GetWidth() == 0 || texture->GetHeight() == 0)
  {
    delete texture;
    return false;
  }
  SetTextureLocked(slideNumber, texture, effect);
  return true;
}

// Restarts the current picture from frame 0 with another effect. The pointer is released before it
// is passed on, because SetTextureLocked resets m_pictureTexture to that same texture and would
// otherwise delete it.
void CSlidePicture::Reset(DisplayEffect effect)
{
  CScopedLock lock(m_textureLock);
  if (m_pictureTexture)
    SetTextureLocked(m_slideIndex, m_pictureTexture.release(), effect);
  else
    Close();
}

// Needs m_textureLock held and a non-null texture with non-zero sides. Times become frame counts
// here, using the frame rate of this moment.
void CSlidePicture::SetTextureLocked(int slideNumber, CBaseTexture* texture, DisplayEffect effect)
{
  const SlideEnvironment env = Environment();
  m_slideIndex = slideNumber;
  m_held = false;
  m_effectsHeld = false;
  m_leaveNow = false;
  m_needsRedraw = true;
  m_pictureTexture.reset(texture);
  m_picWidth = static_cast<float>(texture->GetWidth());
  m_picHeight = static_cast<float>(texture->GetHeight());
  m_frameCount = 0;
  m_fadeIn = {TransitionFadeInFadeOut, 0, 0};

  float fadeTime = FadeTime;
  if (m_effect != EffectNoTimeout)
    fadeTime = std::min(FadeTimeFactor * static_cast<float>(env.stayTime), MaxFadeTime);
  m_fadeIn.length = static_cast<int>(env.framesPerSecond * fadeTime);
  m_fadeOut = {TransitionFadeInFadeOut, 0, m_fadeIn.length};
  m_animation = {TransitionNone, 0, 0};
  m_rotateStep = 0.0f;
  m_zoomStep = 0.0f;
  m_rotation = 0.0f;

  switch (texture->GetOrientation())
  {
    case 7:
      m_rotation = 270.0f;
      break;
    case 2:
      m_rotation = 180.0f;
      break;
    case 5:
      m_rotation = 90.0f;
      break;
    default:
      break;
  }

  m_picZoom = 1.0f;
  m_viewLeft = 0.0f;
  m_viewTop = 0.0f;

  const double width = m_picWidth;
  const double height = m_picHeight;
  // A picture longer than 1.9 to 1 either way, such as 4000x1000, is panned along its length;
  // others get effect value 1 or 2 at random. EffectRandom itself is therefore never stored in
  // m_effect.
  if (effect == EffectRandom)
  {
    if (width / height > PanoramaRatio || height / width > PanoramaRatio)
      m_effect = EffectPanorama;
    else
      m_effect = static_cast<DisplayEffect>(std::rand() % 2 + 1);
  }
  else
    m_effect = effect;

  m_offsetX = 0.0f;
  m_offsetY = 0.0f;
  m_offsetZ = 1.0f;
  m_driftX = 0.0f;
  m_driftY = 0.0f;
  m_driftZ = 0.0f;

  // At least one frame of stay keeps m_framesTotal above zero even when both fades have length 0;
  // the float effect divides by it. At 60 fps, 5 seconds give 300 frames, and with fades of 60 the
  // total is 420.
  const int stayFrames = std::max(1, static_cast<int>(env.framesPerSecond * env.stayTime));
  const float screenWidth = env.right - env.left;
  const float screenHeight = env.bottom - env.top;
  if (m_effect == EffectPanorama)
  {
    int panFrames = 0;
    if (m_picWidth > m_picHeight)
    {
      // Pan time grows with the part that sticks out: 4000x1000 with 300 stay frames pans for 3000
      // * 300 / 1000 = 900 frames.
      panFrames = static_cast<int>((m_picWidth - m_picHeight) * stayFrames / m_picHeight);
      m_framesTotal = m_fadeIn.length + m_fadeOut.length + panFrames;
      // Offsets are fractions of the picture's drawn size. For 4000x1000 on 1920x1080 this is 0.5
      // - 0.25 * 1.778 * 0.5 = 0.278; drawn 4320 wide, the picture shifts by 1200 pixels, which
      // puts its edge exactly on the screen's edge. The coin toss picks the end to start from.
      m_offsetX = 0.5f - (m_picHeight / m_picWidth) * (screenWidth / screenHeight) * 0.5f;
      if (std::rand() % 2)
        m_offsetX = -m_offsetX;
      // Twice the offset, in the opposite direction, spread over all frames: the pan ends at the
      // mirrored position.
      m_driftX = m_offsetX * -2.0f / static_cast<float>(std::max(1, m_framesTotal));
    }
    else
    {
      panFrames = static_cast<int>((m_picHeight - 0.5f * m_picWidth) * stayFrames / m_picWidth);
      m_framesTotal = m_fadeIn.length + m_fadeOut.length + panFrames;
      m_offsetY = 0.5f - (m_picWidth / m_picHeight) * (screenHeight / screenWidth) * 0.5f;
      if (std::rand() % 2)
        m_offsetY = -m_offsetY;
      m_driftY = m_offsetY * -2.0f / static_cast<float>(std::max(1, m_framesTotal));
    }
    m_fadeOut.start = m_fadeIn.length + panFrames;
  }
  else
  {
    m_framesTotal = m_fadeIn.length + m_fadeOut.length + stayFrames;
    m_fadeOut.start = m_fadeIn.length + stayFrames;
    if (m_effect == EffectFloat)
    {
      // A random direction gives the starting point, and the drift leads from there through the
      // centre to the opposite point. With 420 frames and a panAmount of 2.5 the start lies 0.0525
      // of the picture's size from the centre.
      const double angle = (std::rand() % 1000) / 1000.0 * 2.0 * Pi;
      m_offsetX = static_cast<float>(env.panAmount * std::cos(angle) * m_framesTotal * 0.00005);
      m_offsetY = static_cast<float>(env.panAmount * std::sin(angle) * m_framesTotal * 0.00005);
      m_driftX = m_offsetX * -2.0f / static_cast<float>(m_framesTotal);
      m_driftY = m_offsetY * -2.0f / static_cast<float>(m_framesTotal);
    }
    else if (m_effect == EffectZoom)
    {
      m_offsetZ = 1.0f;
      // Growth per frame: a zoomAmount of 5 adds 0.0005, so 420 frames enlarge the picture by
      // about 21 percent.
      m_driftZ = env.zoomAmount * 0.0001f;
    }
  }
  m_finished = false;
  m_showingUpcoming = false;
  m_loaded = true;
}

// A request for a random effect is already met by any timed effect in use, so the slide isn't
// restarted merely to draw lots again.
bool CSlidePicture::DisplayEffectNeedsChange(DisplayEffect effect) const
{
  if (effect == m_effect)
    return false;
  if (effect == EffectRandom && m_effect != EffectNone && m_effect != EffectNoTimeout)
    return false;
  return true;
}

void CSlidePicture::Close()
{
  CScopedLock lock(m_textureLock);
  m_pictureTexture.reset();
  m_loaded = false;
  m_finished = false;
  m_showingUpcoming = false;
  m_needsRedraw = true;
  m_leaveNow = false;
}

void CSlidePicture::Process(CDirtyRegionList& dirtyregions)
{
  if (!m_pictureTexture || !m_loaded || m_finished)
    return;
  const SlideEnvironment env = Environment();

  // A fade of 0 frames switches at once.
  auto ratio = [](int part, int length) {
    return length > 0 ? static_cast<float>(part) / static_cast<float>(length) : 1.0f;
  };

  // Between the fades the last opacity carries over, as neither branch below assigns a new one.
  int alpha = m_opacity;
  if (m_frameCount <= m_fadeIn.length)
  {
    if (m_fadeIn.type == TransitionCrossfade)
      alpha = static_cast<int>(ratio(m_frameCount, m_fadeIn.length) * 255.0f);
    else if (m_fadeIn.type == TransitionFadeInFadeOut)
      alpha = std::min(255, static_cast<int>(ratio(m_frameCount, m_fadeIn.length) * 255.0f * 2));
    else
      alpha = 255;
  }

  // A picture at any zoom other than exactly 1 counts as held, so it neither drifts nor times out
  // while the user looks at it.
  bool held = m_held || m_picZoom != 1.0f;
  if (m_animation.type != TransitionNone)
  {
    held = true;
    if (m_frameCount >= m_animation.start)
    {
      if (m_frameCount >= m_animation.start + m_animation.length)
      {
        if (m_animation.type == TransitionZoom)
        {
          // Added steps leave rounding errors, yet other code compares m_picZoom with 1.0f
          // exactly. A result within 1 percent of a listed level is set to that level, so 0.9999
          // becomes 1 where 1 is listed, and the effect can resume.
          for (float value : ZoomAmounts)
          {
            if (std::fabs(m_picZoom - value) < 0.01f * value)
            {
              m_picZoom = value;
              break;
            }
          }
          m_effectsHeld = m_picZoom != 1.0f;
        }
        m_animation.type = TransitionNone;
      }
      else if (m_animation.type == TransitionRotate)
        m_rotation += m_rotateStep;
      else if (m_animation.type == TransitionZoom)
        m_picZoom += m_zoomStep;
    }
  }

  if (!m_effectsHeld && !held)
  {
    if (m_effect == EffectPanorama)
    {
      m_offsetX += m_driftX;
      m_offsetY += m_driftY;
    }
    else if (m_effect == EffectFloat)
    {
      m_offsetX += m_driftX;
      m_offsetY += m_driftY;
      // The limit equals the share by which the float effect enlarges the picture further down; on
      // reaching it the drift turns back.
      const float limit = m_framesTotal * env.panAmount * 0.0001f;
      auto bounce = [limit](float& offset, float& drift) {
        if (offset > limit)
        {
          offset = limit;
          drift = -drift;
        }
        else if (offset < -limit)
        {
          offset = -limit;
          drift = -drift;
        }
      };
      bounce(m_offsetX, m_driftX);
      bounce(m_offsetY, m_driftY);
    }
    else if (m_effect == EffectZoom)
      m_offsetZ += m_driftZ;
  }

  // Moving the fade-out along with the frame counter keeps the remaining stay time unchanged while
  // held. m_leaveNow turns this off, or a paused or zoomed picture could not leave after
  // StartTransition.
  if (held && m_effect != EffectNoTimeout && !m_leaveNow)
    m_fadeOut.start++;

  if (m_frameCount >= m_fadeOut.start)
  {
    m_showingUpcoming = true;
    const int into = m_frameCount - m_fadeOut.start;
    if (m_fadeOut.type == TransitionCrossfade)
      alpha = 255 - static_cast<int>(ratio(into, m_fadeOut.length) * 255.0f);
    else if (m_fadeOut.type == TransitionFadeInFadeOut)
      alpha = std::min(
          255, static_cast<int>(ratio(m_fadeOut.length - into, m_fadeOut.length) * 255.0f * 2));
    else
      alpha = 255;
  }
  if (alpha != m_opacity)
  {
    m_opacity = alpha;
    m_needsRedraw = true;
  }

  const bool inAnimation = m_animation.type != TransitionNone &&
                           m_frameCount >= m_animation.start &&
                           m_frameCount < m_animation.start + m_animation.length;
  // Without a timeout the counter stops between the fades, so the slide stays until its fade-out
  // is moved to the current frame. It must still run during an animation, whose end is measured in
  // frames.
  if (!(m_effect == EffectNoTimeout && m_frameCount >= m_fadeIn.length &&
        m_frameCount < m_fadeOut.start && !inAnimation))
    m_frameCount++;
  if (m_frameCount > m_fadeOut.start + m_fadeOut.length)
    m_finished = true;

  // ---- geometry ----
  const float offsetX = env.left;
  const float offsetY = env.top;
  const float screenWidth = env.right - env.left;
  const float screenHeight = env.bottom - env.top;
  const float p = env.pixelRatio;
  const double angle = m_rotation / 180.0 * Pi;
  const float si = static_cast<float>(std::sin(angle));
  const float co = static_cast<float>(std::cos(angle));
  const float w = m_picWidth;
  const float h = m_picHeight;
  // Corners run top left, top right, bottom right, bottom left for an unturned picture. They span
  // twice the picture's size around the origin, which is why later steps multiply by 0.5.
  float x[4] = {-w * co + h * si, w * co + h * si, w * co - h * si, -w * co - h * si};
  float y[4] = {-w * si - h * co, w * si - h * co, w * si + h * co, -w * si + h * co};
  const float ox[4] = {x[0], x[1], x[2], x[3]};
  const float oy[4] = {y[0], y[1], y[2], y[3]};

  const float aspect = w / h;
  const float inverse = 1.0f / aspect;
  // The squared sine is 0 when upright and 1 at a quarter turn, so blending by it changes aspect
  // and scale smoothly during a turn. At 90 degrees 16:9 becomes 9:16.
  const float s2 = si * si;
  const float rotatedAspect = s2 * (inverse - aspect) + aspect;
  float scaleUpright = screenWidth / w;
  float scaleTurned = screenWidth / h;
  const float compensation = 1.0f + 0.01f * env.blackBarCompensation;
  const float screenRatio = screenWidth / screenHeight * p;
  // Cropping instead of black bars is allowed when the two shapes are close enough. With a
  // compensation of 20 the factor is 1.2: on a 16:9 screen a 3:2 picture passes, as 1.5 * 1.2 =
  // 1.8 exceeds 1.778, but 4:3 reaches only 1.6 and keeps its bars.
  const bool fill = m_effect != EffectNoTimeout && screenRatio < aspect * compensation &&
                    aspect < screenRatio * compensation;
  // The scale starts from the screen's width and changes to its height where needed. 4000x3000 on
  // 1920x1080 would be 1440 high at 0.48, so it becomes 0.36 and is drawn 1440x1080.
  if ((!fill && screenWidth * p > screenHeight * aspect) ||
      (fill && screenWidth * p < screenHeight * aspect))
    scaleUpright = screenHeight / (h * p);
  const bool fillTurned = m_effect != EffectNoTimeout && screenRatio < inverse * compensation &&
                          inverse < screenRatio * compensation;
  if ((!fillTurned && screenWidth * p > screenHeight * inverse) ||
      (fillTurned && screenWidth * p < screenHeight * inverse))
    scaleTurned = screenHeight / (w * p);
  float scale = s2 * (scaleTurned - scaleUpright) + scaleUpright;
  if (m_effect == EffectPanorama)
  {
    // Undoes the fit along the long side and fits the short one: 4000x1000 goes from 0.48 to 1.08
    // and fills a height of 1080, leaving the length to pan over.
    if (w > h)
      scale *= w / screenWidth * screenHeight / h;
    else
      scale *= h / screenHeight * screenWidth / w;
  }
  else if (m_effect == EffectFloat)
    scale *= 1.0f + m_framesTotal * env.panAmount * 0.0001f;
  else if (m_effect == EffectZoom)
    scale *= m_offsetZ;
  scale *= m_picZoom;

  for (int i = 0; i < 4; ++i)
  {
    x[i] = x[i] * scale * 0.5f + 0.5f * screenWidth + offsetX;
    y[i] = y[i] * scale * p * 0.5f + 0.5f * screenHeight + offsetY;
  }

  if (m_picZoom > 1.0f)
  {
    CRect box;
    Bounds(x, y, box);
    const float zw = box.x2 - box.x1;
    const float zh = box.y2 - box.y1;
    m_pannableX = zw >= screenWidth;
    m_pannableY = zh >= screenHeight;
    if (zw >= screenWidth)
    {
      // m_viewLeft is a fraction of the zoomed width, clamped so that no gap opens at either edge.
      // At 3840 wide on a 1920 screen the centred left edge is at -960, so a value of 0.5 is cut
      // to 960 / 3840 = 0.25.
      if (box.x1 + m_viewLeft * zw > offsetX)
        m_viewLeft = (offsetX - box.x1) / zw;
      if (box.x2 + m_viewLeft * zw < offsetX + screenWidth)
        m_viewLeft = (offsetX + screenWidth - box.x2) / zw;
      for (float& value : x)
        value += m_viewLeft * zw;
    }
    if (zh >= screenHeight)
    {
      if (box.y1 + m_viewTop * zh > offsetY)
        m_viewTop = (offsetY - box.y1) / zh;
      if (box.y2 + m_viewTop * zh < offsetY + screenHeight)
        m_viewTop = (offsetY + screenHeight - box.y2) / zh;
      for (float& value : y)
        value += m_viewTop * zh;
    }
  }
  else
  {
    m_pannableX = false;
    m_pannableY = false;
  }

  for (int i = 0; i < 4; ++i)
  {
    x[i] += m_offsetX * w * scale;
    y[i] += m_offsetY * h * scale;
  }
  UpdateQuad(x, y, m_picX, m_picY, dirtyregions);

  if (m_picZoom == 1.0f || m_comicMode)
  {
    // Collapsing the overview's quads to a point marks their former area dirty, which removes them
    // from the screen when zooming ends.
    const float zero[4] = {};
    UpdateQuad(zero, zero, m_borderX, m_borderY, dirtyregions);
    UpdateQuad(zero, zero, m_overviewX, m_overviewY, dirtyregions);
    UpdateQuad(zero, zero, m_frameX, m_frameY, dirtyregions);
    m_needsRedraw = false;
    return;
  }

  // The overview covers a fiftieth of the screen whatever the picture's shape: on 1920x1080 a 16:9
  // picture gets about 272x153, set 5 percent in from the top and right edges.
  const float area = screenWidth * screenHeight / 50.0f;
  const float overviewWidth = static_cast<float>(std::sqrt(area * rotatedAspect / p));
  const float overviewHeight = area / overviewWidth;
  const float centreX = offsetX + screenWidth * 0.95f - overviewWidth * 0.5f;
  const float centreY = offsetY + screenHeight * 0.05f + overviewHeight * 0.5f;
  const float overviewScale = overviewWidth / w + s2 * (overviewWidth / h - overviewWidth / w);
  float vx[4], vy[4], bx[4], by[4];
  for (int i = 0; i < 4; ++i)
  {
    vx[i] = ox[i] * overviewScale * 0.5f;
    vy[i] = oy[i] * overviewScale * p * 0.5f;
    // The border is pushed one pixel outwards before the centre is added, while the sign still
    // tells which side a corner is on.
    bx[i] = (vx[i] > 0 ? vx[i] + 1 : vx[i] - 1) + centreX;
    by[i] = (vy[i] > 0 ? vy[i] + 1 : vy[i] - 1) + centreY;
    vx[i] += centreX;
    vy[i] += centreY;
  }
  const float overviewLeft = centreX - overviewWidth * 0.5f;
  const float overviewTop = centreY - overviewHeight * 0.5f;
  UpdateQuad(bx, by, m_borderX, m_borderY, dirtyregions);
  UpdateQuad(vx, vy, m_overviewX, m_overviewY, dirtyregions);

  float frameRatio = 0.0f;
  // Both quads are turned alike, so one edge gives the ratio between them. The edge with the
  // larger horizontal extent is used because the other can be nearly vertical, as at 90 degrees,
  // and would divide by almost zero.
  if (std::fabs(x[1] - x[0]) > std::fabs(x[3] - x[0]))
    frameRatio = (vx[1] - vx[0]) / (x[1] - x[0]);
  else
    frameRatio = (vx[3] - vx[0]) / (x[3] - x[0]);
  float fx[4], fy[4];
  // Maps the screen's corners into the overview to outline the visible part: with 3840 pixels
  // shown as 272, a 1920 wide screen becomes a frame 136 wide.
  fx[0] = (offsetX - x[0]) * frameRatio + vx[0];
  fy[0] = (offsetY - y[0]) * frameRatio + vy[0];
  fx[1] = (offsetX + screenWidth - x[0]) * frameRatio + vx[0];
  fy[1] = fy[0];
  fx[2] = fx[1];
  fy[2] = (offsetY + screenHeight - y[0]) * frameRatio + vy[0];
  fx[3] = fx[0];
  fy[3] = fy[2];
  for (int i = 0; i < 4; ++i)
  {
    // Along an axis where the picture is smaller than the screen, the mapped corners fall outside
    // the overview and are pulled back to its edge.
    fx[i] = std::clamp(fx[i], overviewLeft, overviewLeft + overviewWidth);
    fy[i] = std::clamp(fy[i], overviewTop, overviewTop + overviewHeight);
  }
  UpdateQuad(fx, fy, m_frameX, m_frameY, dirtyregions);
  m_needsRedraw = false;
}

// Reports the old area as well as the new one, since the old place has to be repainted too.
// m_needsRedraw forces this for unmoved quads, so Process clears it only after its last call here.
void CSlidePicture::UpdateQuad(const float* x, const float* y, float* storedX, float* storedY,
                               CDirtyRegionList& dirtyregions)
{
  if (std::equal(x, x + 4, storedX) && std::equal(y, y + 4, storedY) && !m_needsRedraw)
    return;
  CRect before;
  CRect after;
  Bounds(storedX, storedY, before);
  Bounds(x, y, after);
  dirtyregions.emplace_back(before);
  dirtyregions.emplace_back(after);
  std::copy(x, x + 4, storedX);
  std::copy(y, y + 4, storedY);
}

void CSlidePicture::Render()
{
  // Held for the whole drawing, so SetTexture or Close on another thread can't free the texture
  // meanwhile.
  CScopedLock lock(m_textureLock);
  if (!m_pictureTexture)
    return;
  DrawQuad(m_picX, m_picY, (static_cast<uint32_t>(m_opacity) << 24) | 0xFFFFFF,
           m_pictureTexture.get());
  if (m_picZoom != 1.0f && !m_comicMode)
  {
    DrawOutline(m_borderX, m_borderY, 0xFF000000);
    DrawQuad(m_overviewX, m_overviewY, 0xFFFFFFFF, m_pictureTexture.get());
    DrawOutline(m_frameX, m_frameY, 0xFFFFFF00);
  }
}

// A null texture draws a plain coloured quad; any other must be a CDXTexture, as the cast below is
// unchecked. For a picture 1000 wide in a surface of 1024, the right texture coordinate is 0.977.
void CSlidePicture::DrawQuad(const float* x, const float* y, uint32_t color, CBaseTexture* texture)
{
  const CPoint points[4] = {CPoint(x[0], y[0]), CPoint(x[1], y[1]), CPoint(x[2], y[2]),
                            CPoint(x[3], y[3])};
  if (texture == nullptr)
  {
    CD3DHelper::DrawQuad(points, color, 0, nullptr, nullptr, GuiShaderMethod::Default);
    return;
  }
  texture->LoadToGPU();
  const unsigned int view = static_cast<CDXTexture*>(texture)->GetShaderResource();
  // The stored surface may be larger than the picture.
  const CRect coords(0.0f, 0.0f,
                     static_cast<float>(texture->GetWidth()) /
                         static_cast<float>(std::max(1u, texture->GetTextureWidth())),
                     static_cast<float>(texture->GetHeight()) /
                         static_cast<float>(std::max(1u, texture->GetTextureHeight())));
  CD3DHelper::DrawQuad(points, color, 1, &view, &coords, GuiShaderMethod::TextureBlend);
}

void CSlidePicture::DrawOutline(const float* x, const float* y, uint32_t color)
{
  // One-pixel edges as thin quads; the outlined quads here are axis-aligned
  // or nearly so, which the edge's own normal handles either way.
  for (int i = 0; i < 4; ++i)
  {
    const int j = (i + 1) % 4;
    const float dx = x[j] - x[i];
    const float dy = y[j] - y[i];
    const float length = std::sqrt(dx * dx + dy * dy);
    // A collapsed edge has no direction, and its normal would divide by zero.
    if (length <= 0.0f)
      continue;
    const float nx = -dy / length;
    const float ny = dx / length;
    const float ex[4] = {x[i], x[j], x[j] + nx, x[i] + nx};
    const float ey[4] = {y[i], y[j], y[j] + ny, y[i] + ny};
    DrawQuad(ex, ey, color, nullptr);
  }
}

void CSlidePicture::Rotate(float angle, bool immediate)
{
  if (m_showingUpcoming || m_animation.type == TransitionZoom)
    return;
  if (immediate)
  {
    m_rotation += angle;
    return;
  }
  // The part of a running turn not yet made is added to the new one: a second 90 degrees asked for
  // halfway through the first leaves 45 + 90 = 135 for the new animation.
  if (m_animation.type == TransitionRotate && m_frameCount < m_animation.start + m_animation.length)
    angle += (m_animation.start + m_animation.length - m_frameCount) * m_rotateStep;
  m_animation = {TransitionRotate, m_frameCount, AnimationFrames};
  m_rotateStep = angle / AnimationFrames;
  const SlideEnvironment env = Environment();
  // Grants a full stay again from the current frame, so the slide doesn't leave right after the
  // user has turned it.
  m_fadeOut.start = static_cast<int>(env.framesPerSecond * env.stayTime) + m_fadeIn.length +
                    m_frameCount;
}

// The amount is the absolute zoom to reach, not a factor on the current one. Turning and zooming
// share m_animation, so each is refused while the other runs.
void CSlidePicture::Zoom(float amount, bool immediate)
{
  if (m_showingUpcoming || m_animation.type == TransitionRotate)
    return;
  if (immediate)
  {
    m_picZoom = amount;
    return;
  }
  m_animation = {TransitionZoom, m_frameCount, AnimationFrames};
  m_zoomStep = (amount - m_picZoom) / AnimationFrames;
  m_effectsHeld = true;
  const SlideEnvironment env = Environment();
  m_fadeOut.start = static_cast<int>(env.framesPerSecond * env.stayTime) + m_fadeIn.length +
                    m_frameCount;
}

void CSlidePicture::Pause(bool pause)
{
  if (!m_showingUpcoming)
    m_held = pause;
}

void CSlidePicture::Keep()
{
  // Called once per frame, this pins the slide to the first frame of its fade-out: still opaque,
  // but with m_showingUpcoming set by Process.
  m_fadeOut.start = m_frameCount;
}

// Begins leaving at the current frame with a fade of AnimationFrames, whatever stay time was left.
void CSlidePicture::StartTransition()
{
  m_fadeOut.start = m_frameCount;
  m_fadeOut.length = AnimationFrames;
  m_leaveNow = true;
}

void CSlidePicture::SetOriginalSize(int width, int height)
{
  m_fileWidth = width;
  m_fileHeight = height;
}

// Takes fractions of the zoomed picture's size, unchecked; Process limits them along each axis
// where a zoomed picture covers the screen.
void CSlidePicture::Move(float dx, float dy)
{
  m_viewLeft += dx;
  m_viewTop += dy;
}
