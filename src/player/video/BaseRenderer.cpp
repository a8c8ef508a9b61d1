/*
 * Works out which display mode suits a video's frame rate and where on the screen the picture
 * goes. ChooseBestResolution tries the configured overrides first and then matches refresh rates,
 * leaving its choice in m_resolution. SetViewMode turns a view mode into zoom, pixel ratio and
 * vertical shift and stores them in the display settings. ManageRenderArea reads them back, picks
 * the part of the frame to show and computes the target rectangle, from which the four corner
 * points for drawing follow.
 */
#include "player/video/BaseRenderer.h"

#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/video/RenderFlags.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>

namespace
{
// Going through floor keeps the rounding right below zero as well: -2.7 becomes -2.2 and then -3,
// where a bare cast would stop at -2.
int MathRound(float x)
{
  // Half-way values go up.
  return static_cast<int>(std::floor(x + 0.5f));
}

CDisplayResolution ResInfo(int resolution)
{
  return CGraphicContext::GetInstance().GetResInfo(resolution);
}

int TableSize()
{
  return static_cast<int>(CDisplaySettings::Get().ResolutionInfoSize());
}

// Two modes count as the same when size, screen and the masked flag bits agree. The refresh rate
// is left out on purpose, since the searches use this to find modes that differ in nothing but
// their rate.
bool SameScreenMode(const CDisplayResolution& a, const CDisplayResolution& b)
{
  constexpr unsigned int modeBits = 0x19;
  return a.screenWidth == b.screenWidth && a.screenHeight == b.screenHeight &&
         a.screen == b.screen && (a.flags & modeBits) == (b.flags & modeBits);
}

// The flag half of SameScreenMode, with the same mask, for the case where a mode of another size
// is acceptable. The two masks have to stay equal.
bool FlagsAgree(const CDisplayResolution& a, const CDisplayResolution& b)
{
  return (a.flags & 0x19) == (b.flags & 0x19);
}
} // namespace

CBaseRenderer::CBaseRenderer() : m_resolution(ResDesktop)
{
  for (CPoint& point : m_rotatedDestCoords)
    point = CPoint();
  for (CPoint& point : m_savedRotatedDestCoords)
    point = CPoint();
}

CBaseRenderer::~CBaseRenderer() = default;

// Holds a single context and function; registering again replaces the earlier pair.
void CBaseRenderer::RegisterRenderUpdateCallBack(const void* ctx, RenderUpdateCallback fn)
{
  m_renderUpdateCallbackCtx = ctx;
  m_renderUpdateCallbackFn = fn;
}

void CBaseRenderer::RegisterRenderFeaturesCallBack(const void* ctx, RenderFeaturesCallback fn)
{
  m_renderFeaturesCallbackCtx = ctx;
  m_renderFeaturesCallbackFn = fn;
}

// Tells how far a refresh rate is from a whole multiple of the frame rate, with 0 for a perfect
// fit. 50 Hz for 25 fps gives 0; 60 Hz for 24 fps is 2.5 times, rounded to 3, and gives |2.5 / 3 -
// 1| = 0.167. A rate below half of fps rounds to 0 and would divide by zero, so the relative
// shortfall is returned instead: 24 Hz for 60 fps gives 0.6. fps must not be 0.
float CBaseRenderer::RefreshWeight(float refresh, float fps)
{
  const float div = refresh / fps;
  const int round = MathRound(div);
  if (round < 1)
    return (fps - refresh) / fps;
  return std::fabs(div / static_cast<float>(round) - 1.0f);
}

void CBaseRenderer::ChooseBestResolution(float fps)
{
  // An unknown rate of 0 would end up as a divisor in RefreshWeight, so the mode is left as it is.
  if (fps == 0.0f)
    return;
  if (CSettings::Get().GetInt(CSettings::SETTING_VIDEOPLAYER_ADJUSTREFRESHRATE) != 0)
  {
    float weight = 0.0f;
    // The order matters: rules for this frame rate come first, then the fallback rules, and the
    // general match runs only if neither finds a mode. A search that fails leaves m_resolution and
    // weight alone.
    if (!FindResolutionFromOverride(fps, weight, false) &&
        !FindResolutionFromOverride(fps, weight, true))
      FindResolutionFromFpsMatch(fps, weight);
    CLog::Log(LOGNOTICE, "Display resolution ADJUST : %s (%d) (weight: %.3f)",
              ResInfo(m_resolution).mode.c_str(), m_resolution, weight);
    return;
  }
  CLog::Log(LOGNOTICE, "Display resolution %s : %s (%d)",
            m_resolution == ResDesktop ? "DESKTOP" : "USER", ResInfo(m_resolution).mode.c_str(),
            m_resolution);
}

// Goes through the rules in their configured order and takes the first mode, in table order, that
// has the current size and a rate within the rule's range. An earlier rule therefore wins even if
// a later one would fit the frame rate better.
bool CBaseRenderer::FindResolutionFromOverride(float fps, float& weight, bool fallback)
{
  const CDisplayResolution current = ResInfo(m_resolution);
  for (const RefreshOverride& rule : CAdvancedSettings::GetInstance().videoAdjustRefreshOverrides)
  {
    if (rule.fallback != fallback)
      continue;
    // Fallback rules apply to any frame rate, so their fps range is not looked at.
    if (!fallback && (fps < rule.fpsMin || fps > rule.fpsMax))
      continue;
    for (int i = ResDesktop; i < TableSize(); ++i)
    {
      const CDisplayResolution info = ResInfo(i);
      if (!SameScreenMode(info, current) || info.refreshRate < rule.refreshMin ||
          info.refreshRate > rule.refreshMax)
        continue;
      m_resolution = i;
      if (fallback)
        CLog::Log(LOGDEBUG,
                  "Found Resolution %s (%d) from fallback (refreshmin:%.3f refreshmax:%.3f)",
                  info.mode.c_str(), i, rule.refreshMin, rule.refreshMax);
      else
        CLog::Log(LOGDEBUG,
                  "Found Resolution %s (%d) from override of fps %.3f (fpsmin:%.3f fpsmax:%.3f "
                  "refreshmin:%.3f refreshmax:%.3f)",
                  info.mode.c_str(), i, fps, rule.fpsMin, rule.fpsMax, rule.refreshMin,
                  rule.refreshMax);
      weight = RefreshWeight(info.refreshRate, fps);
      return true;
    }
  }
  return false;
}

void CBaseRenderer::FindResolutionFromFpsMatch(float fps, float& weight)
{
  // Accepts the small gap between NTSC and whole rates: 24 Hz for 23.976 fps weighs about 0.001.
  // 50 Hz for 24 fps weighs about 0.042 and sends the search on.
  constexpr float maxWeight = 0.0021f;
  m_resolution = FindClosestResolution(fps, 1.0f, m_resolution, weight);
  if (weight < maxWeight)
    return;
  CLog::Log(LOGDEBUG,
            "Resolution %s (%d) not a very good match for fps %.3f (weight: %.3f), trying 2:3 "
            "cadence",
            ResInfo(m_resolution).mode.c_str(), m_resolution, fps, weight);
  // At 2.5 times the frame rate, 24 fps matches 60 Hz, with frames shown for two and three
  // refreshes in turn. The search goes on from the mode the first one chose.
  m_resolution = FindClosestResolution(fps, 2.5f, m_resolution, weight);
  if (weight < maxWeight)
    return;

  CLog::Log(LOGDEBUG,
            "Resolution %s (%d) not a very good match for fps %.3f with 2:3 cadence (weight: "
            "%.3f), choosing 60 hertz",
            ResInfo(m_resolution).mode.c_str(), m_resolution, fps, weight);
  for (int i = ResDesktop; i < TableSize(); ++i)
  {
    // The chosen mode is read again on each pass because m_resolution changes within the loop.
    // Starting from 50 Hz, a 59.94 Hz mode is taken first and then gives way to one of exactly 60.
    const CDisplayResolution info = ResInfo(i);
    const CDisplayResolution chosen = ResInfo(m_resolution);
    if (MathRound(info.refreshRate) == 60 && SameScreenMode(info, chosen) &&
        std::fabs(info.refreshRate - 60.0f) < std::fabs(chosen.refreshRate - 60.0f))
      m_resolution = i;
  }
  if (MathRound(ResInfo(m_resolution).refreshRate) != 60)
  {
    CLog::Log(LOGDEBUG, "60 hertz refreshrate not available, choosing highest");
    for (int i = ResDesktop; i < TableSize(); ++i)
    {
      const CDisplayResolution info = ResInfo(i);
      const CDisplayResolution chosen = ResInfo(m_resolution);
      if (SameScreenMode(info, chosen) && info.refreshRate > chosen.refreshRate)
        m_resolution = i;
    }
  }
  // Measured against the plain frame rate again, whereas the weight left by the second search
  // referred to 2.5 times that rate.
  weight = RefreshWeight(ResInfo(m_resolution).refreshRate, fps);
}

// Walks the mode table and keeps the best candidate so far, beginning with current, which is
// returned when nothing beats it. The weight of the result is measured against fps times
// multiplier. Candidates are compared with the best so far and not with the starting mode, so once
// a mode of another size is taken, the size that later modes must match changes with it.
int CBaseRenderer::FindClosestResolution(float fps, float multiplier, int current, float& weight)
{
  CDisplayResolution best = ResInfo(current);
  int result = current;
  const int gui = CDisplaySettings::Get().GetCurrentResolution();
  // If the GUI runs in a mode numbered below ResCustom, the desktop mode gives the minimum size
  // instead.
  const CDisplayResolution base = ResInfo(gui < ResCustom ? static_cast<int>(ResDesktop) : gui);
  float lastDiff = fps;
  const bool stereo = (m_flags & RenderFlagStereoModeMask) != 0;
  const int sourceWidth = static_cast<int>(m_sourceWidth);

  for (int i = ResDesktop; i < TableSize(); ++i)
  {
    const CDisplayResolution info = ResInfo(i);
    // Same size and fast enough. The division by 1.001 lets NTSC rates through: for 24 fps the
    // limit is about 23.975, so a 23.976 Hz mode still qualifies.
    const bool candidateA = SameScreenMode(info, best) &&
                            info.refreshRate >=
                                static_cast<double>(fps) * multiplier / 1.001 - 0.001;
    // If the video is at least as wide as the base mode, modes of at least the base size may
    // compete too. This branch has no lower limit for the refresh rate, so slow modes are held
    // back by their weight alone.
    const bool candidateB = !candidateA && sourceWidth >= base.screenWidth &&
                            info.screenWidth >= base.screenWidth &&
                            info.screenHeight >= base.screenHeight && FlagsAgree(info, best);
    if (!candidateA && !candidateB)
      continue;
    // Both distances are taken before best can change further down, so the tie-break compares with
    // the earlier best.
    const int widthDiff = std::abs(sourceWidth - info.screenWidth);
    const int bestWidthDiff = std::abs(sourceWidth - best.screenWidth);

    if (stereo)
    {
      // For stereo video the plain distance to fps decides and the multiplier plays no part. The
      // weight is reported as 0, so FindResolutionFromFpsMatch accepts the result without a second
      // search.
      if (std::fabs(info.refreshRate - fps) < lastDiff)
      {
        lastDiff = std::fabs(info.refreshRate - fps);
        best = info;
        result = i;
      }
      continue;
    }
    // Weights are compared as whole thousandths, so tiny differences count as a tie. 24 Hz and 48
    // Hz both give 0 for 24 fps.
    const int b = MathRound(RefreshWeight(best.refreshRate, fps * multiplier) * 1000.0f);
    const int c = MathRound(RefreshWeight(info.refreshRate, fps * multiplier) * 1000.0f);
    if (c < b)
    {
      best = info;
      result = i;
    }
    else if (c == b)
    {
      // On a tie the higher refresh rate is taken provisionally, then the width has the last word:
      // a mode closer to the source width wins even at a lower rate, and one further away is
      // undone. The earlier best is saved because the first step may already have replaced it.
      const CDisplayResolution before = best;
      const int beforeResult = result;
      if (info.refreshRate > best.refreshRate)
      {
        best = info;
        result = i;
      }
      if (widthDiff < bestWidthDiff)
      {
        best = info;
        result = i;
      }
      else if (widthDiff > bestWidthDiff)
      {
        best = before;
        result = beforeResult;
      }
    }
  }
  weight = stereo ? 0.0f : RefreshWeight(best.refreshRate, fps * multiplier);
  return result;
}

// The mode chosen for the video counts only while the full-screen root shows video or calibration;
// otherwise the context's own mode does.
int CBaseRenderer::GetResolution() const
{
  const CGraphicContext& context = CGraphicContext::GetInstance();
  if (context.IsFullScreenRoot() && (context.IsFullScreenVideo() || context.IsCalibrating()))
    return m_resolution;
  return context.GetVideoResolution();
}

// If the wanted size equals the stored size, the pixels are square and the plain ratio stands.
// Otherwise some well-known disc sizes are computed from their pixel shape: 720x480 shown as 16:9
// gives 1.5 * 0.8889 * 1.3333 = 1.7778. Other sizes keep the wanted ratio, and for the two sizes
// 352 wide the wanted shape has no influence.
void CBaseRenderer::CalculateFrameAspectRatio(unsigned int desiredWidth, unsigned int desiredHeight)
{
  m_sourceFrameRatio = static_cast<float>(desiredWidth) / static_cast<float>(desiredHeight);
  if (desiredWidth == m_sourceWidth && desiredHeight == m_sourceHeight)
    return;
  const float image = static_cast<float>(m_sourceWidth) / static_cast<float>(m_sourceHeight);
  const float correction = m_sourceFrameRatio / (4.0f / 3.0f);
  constexpr float ntsc = 0.8888889f;
  constexpr float pal = 1.0666667f;
  struct Size
  {
    unsigned int w, h;
  };
  const Size size{m_sourceWidth, m_sourceHeight};
  if (size.w == 352 && size.h == 240)
    m_sourceFrameRatio = image * ntsc;
  else if (size.w == 352 && size.h == 288)
    m_sourceFrameRatio = image * pal;
  else if (size.w == 480 && size.h == 480)
    m_sourceFrameRatio = image * 3.0f * 0.5f * ntsc * correction;
  else if (size.w == 480 && size.h == 576)
    m_sourceFrameRatio = image * 3.0f * 0.5f * pal * correction;
  else if (size.w == 720 && size.h == 480)
    m_sourceFrameRatio = image * ntsc * correction;
  else if (size.w == 720 && size.h == 576)
    m_sourceFrameRatio = image * pal * correction;
}

void CBaseRenderer::ManageRenderArea()
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  m_viewRect = context.GetViewWindow();
  // Rebuilt from the full frame on each call, since the stereo halving and the clipping below
  // change it in place and would otherwise add up.
  m_sourceRect = CRect(0.0f, 0.0f, static_cast<float>(m_sourceWidth),
                       static_cast<float>(m_sourceHeight));

  // When the right eye comes first in the stream, the two views trade places before a half is
  // chosen. With stereo off there is nothing to swap.
  int view = context.GetStereoView();
  if (m_flags & RenderFlagStereoCadenceRightLeft)
  {
    if (view == RenderStereoViewLeft)
      view = RenderStereoViewRight;
    else if (view == RenderStereoViewRight)
      view = RenderStereoViewLeft;
  }
  switch (m_flags & RenderFlagStereoModeMask)
  {
    case RenderFlagStereoModeSbs:
      // In a frame 1920 wide the left view gets 0 to 960 and the right view 960 to 1920; with no
      // eye selected the whole width stays.
      if (view == RenderStereoViewLeft)
        m_sourceRect.x2 *= 0.5f;
      else if (view == RenderStereoViewRight)
        m_sourceRect.x1 += m_sourceRect.x2 * 0.5f;
      break;
    case RenderFlagStereoModeTab:
    {
      // In these two formats the left view takes the lower half of the frame and the right view
      // the upper one, the reverse of the others.
      const bool bottomFirst = m_format == RENDER_FMT_CVBREF || m_format == RENDER_FMT_MEDIACODEC;
      if ((view == RenderStereoViewLeft) != bottomFirst && view != RenderStereoViewOff)
        m_sourceRect.y2 *= 0.5f;
      else if (view != RenderStereoViewOff)
        m_sourceRect.y1 += m_sourceRect.y2 * 0.5f;
      break;
    }
    default:
      break;
  }

  const CDisplaySettings& display = CDisplaySettings::Get();
  CalcNormalDisplayRect(m_viewRect.x1, m_viewRect.y1, m_viewRect.Width(), m_viewRect.Height(),
                        GetAspectRatio() * display.GetPixelRatio(), display.GetZoomAmount(),
                        display.GetVerticalShift());
}

// Fits the picture into the given area, applies zoom and shift, and sets m_destRect. Outside full
// screen it also trims m_sourceRect, which ManageRenderArea must have set before. A zero-sized
// area yields an empty target and returns early, before the divisions, leaving the corner points
// as they were.
void CBaseRenderer::CalcNormalDisplayRect(float offsetX, float offsetY, float screenWidth,
                                          float screenHeight, float inputFrameRatio,
                                          float zoomAmount, float verticalShift)
{
  if (screenWidth == 0.0f || screenHeight == 0.0f)
  {
    m_destRect = CRect(0, 0, 0, 0);
    return;
  }
  float ratio = inputFrameRatio / ResInfo(GetResolution()).pixelRatio;
  const float allowed = static_cast<float>(
                            CSettings::Get().GetInt(CSettings::SETTING_VIDEOPLAYER_ERRORINASPECT)) *
                        0.01f;
  // Bends the ratio towards the screen's, within the configured percentage, to shrink the black
  // bars. On a 1.778 screen a 1.7 picture needs 4.6 percent: with 5 allowed it fills the screen,
  // with 3 it stops at 1.751.
  const float correction = std::clamp(screenWidth / screenHeight / ratio - 1.0f, -allowed, allowed);
  ratio *= 1.0f + correction;

  // Tries the full width first and goes by the height if that is too tall. A 4:3 picture on
  // 1920x1080 would need 1440 rows, so it becomes 1440x1080.
  float newWidth = screenWidth;
  float newHeight = newWidth / ratio;
  if (newHeight > screenHeight)
  {
    newHeight = screenHeight;
    newWidth = newHeight * ratio;
  }
  newWidth *= zoomAmount;
  newHeight *= zoomAmount;
  // A gap of less than a pixel comes from rounding and would show as a thin line at the edge, so
  // the size snaps to the screen's.
  if (std::fabs(newWidth - screenWidth) < 1.0f)
    newWidth = screenWidth;
  if (std::fabs(newHeight - screenHeight) < 1.0f)
    newHeight = screenHeight;

  const float posX = (screenWidth - newWidth) * 0.5f;
  float posY = (screenHeight - newHeight) * 0.5f;
  // Up to 1 either way the shift moves the picture within its black bars: with bars of 140 rows, a
  // shift of 1 puts it at row 280, touching the bottom. Without bars this part does nothing.
  // Beyond 1 the excess pushes the picture off the screen, and range is chosen so that a shift of
  // 2 takes it just out of view.
  posY += std::max(posY, 0.0f) * std::clamp(verticalShift, -1.0f, 1.0f);
  const float range = std::min(newHeight, newHeight - (newHeight - screenHeight) * 0.5f);
  if (verticalShift > 1.0f)
    posY += range * (verticalShift - 1.0f);
  else if (verticalShift < -1.0f)
    posY += range * (verticalShift + 1.0f);

  // Position and size are rounded separately, so the picture keeps the same pixel size wherever
  // the offset puts it.
  const CRect unclipped(static_cast<float>(MathRound(posX + offsetX)),
                        static_cast<float>(MathRound(posY + offsetY)),
                        static_cast<float>(MathRound(posX + offsetX) + MathRound(newWidth)),
                        static_cast<float>(MathRound(posY + offsetY) + MathRound(newHeight)));
  m_destRect = unclipped;

  const CGraphicContext& context = CGraphicContext::GetInstance();
  // In a window the picture must not spill over the GUI around it, so the target is cut to the
  // area and the source by the same share. If 100 of 2000 target columns fall off the left and the
  // source is 1000 wide, its left edge moves in by 50. In full screen the rectangle may reach past
  // the edges.
  if (!context.IsFullScreenVideo() && !context.IsCalibrating())
  {
    m_destRect.x1 = std::clamp(m_destRect.x1, offsetX, offsetX + screenWidth);
    m_destRect.x2 = std::clamp(m_destRect.x2, offsetX, offsetX + screenWidth);
    m_destRect.y1 = std::clamp(m_destRect.y1, offsetY, offsetY + screenHeight);
    m_destRect.y2 = std::clamp(m_destRect.y2, offsetY, offsetY + screenHeight);
    if (!(m_destRect == unclipped))
    {
      const CRect source = m_sourceRect;
      const float sw = source.Width() / unclipped.Width();
      const float sh = source.Height() / unclipped.Height();
      m_sourceRect.x1 += (m_destRect.x1 - unclipped.x1) * sw;
      m_sourceRect.x2 += (m_destRect.x2 - unclipped.x2) * sw;
      m_sourceRect.y1 += (m_destRect.y1 - unclipped.y1) * sh;
      m_sourceRect.y2 += (m_destRect.y2 - unclipped.y2) * sh;
    }
  }

  if (!(m_destRect == m_oldDestRect) || m_renderOrientation != m_oldRenderOrientation)
  {
    ReorderDrawPoints();
    m_oldDestRect = m_destRect;
    m_oldRenderOrientation = m_renderOrientation;
  }
}

// Gives the four target corners, clockwise from the top left, in an order that starts at another
// corner for a rotated picture. A quarter turn also needs a new rectangle, because the picture's
// width and height trade places.
void CBaseRenderer::ReorderDrawPoints()
{
  const CPoint corners[4] = {{m_destRect.x1, m_destRect.y1},
                             {m_destRect.x2, m_destRect.y1},
                             {m_destRect.x2, m_destRect.y2},
                             {m_destRect.x1, m_destRect.y2}};
  int offset = 0;
  bool changeAspect = false;
  switch (m_renderOrientation)
  {
    case 90:
      offset = 1;
      changeAspect = true;
      break;
    case 180:
      offset = 2;
      break;
    case 270:
      offset = 3;
      changeAspect = true;
      break;
    default:
      break;
  }
  // A renderer that cannot rotate gets the plain corners, whatever the orientation says.
  if (!Supports(RENDERFEATURE_ROTATION))
  {
    offset = 0;
    changeAspect = false;
  }
  if (!changeAspect)
  {
    for (int i = 0; i < 4; ++i)
      m_rotatedDestCoords[i] = corners[(offset + i) % 4];
    return;
  }

  const int height = static_cast<int>(m_destRect.Height());
  const int width = static_cast<int>(m_destRect.Width());
  int extentX = height;
  int extentY = width;
  // The turned picture has to fit within the shorter side. For a 1920x1080 target and a 16:9
  // source the height stays 1080 and the width becomes 1080 / 1.778 = 607. A square target keeps
  // its size.
  if (height != width)
  {
    const float aspect = GetAspectRatio();
    if (height > width)
    {
      extentX = width;
      extentY = static_cast<int>(static_cast<float>(width) * aspect);
    }
    else
    {
      extentX = static_cast<int>(static_cast<float>(height) / aspect);
      extentY = height;
    }
  }
  // The turned picture is centred in the view and not in m_destRect, so a vertical shift does not
  // move it.
  const int cx = static_cast<int>((m_viewRect.x2 - m_viewRect.x1) * 0.5f + m_viewRect.x1);
  const int cy = static_cast<int>((m_viewRect.y2 - m_viewRect.y1) * 0.5f + m_viewRect.y1);
  const int hx = extentX / 2;
  const int hy = extentY / 2;
  const CPoint centred[4] = {{static_cast<float>(cx - hx), static_cast<float>(cy - hy)},
                             {static_cast<float>(cx + hx), static_cast<float>(cy - hy)},
                             {static_cast<float>(cx + hx), static_cast<float>(cy + hy)},
                             {static_cast<float>(cx - hx), static_cast<float>(cy + hy)}};
  for (int i = 0; i < 4; ++i)
    m_rotatedDestCoords[i] = centred[(offset + i) % 4];
}

// Translates a view mode into zoom, pixel ratio, shift and non-linear stretch. An unknown mode
// falls back to normal. No rectangle is touched here; the new values take effect when
// ManageRenderArea next runs.
void CBaseRenderer::SetViewMode(int viewMode)
{
  if (viewMode < ViewModeNormal || viewMode > ViewModeStretch16x9Nonlin)
    viewMode = ViewModeNormal;
  CMediaSettings& media = CMediaSettings::Get();
  CVideoSettings video = media.GetCurrentVideoSettings();
  video.viewMode = viewMode;

  const int res = GetResolution();
  const CDisplayResolution info = ResInfo(m_resolution);
  const float sourceRatio = GetAspectRatio();
  // The limit is about 1.54, the geometric mean of 4:3 and 16:9, so a source counts as 4:3 when it
  // is closer to that shape. Just the normal mode then follows the separate setting for 4:3
  // material.
  const bool is43 = sourceRatio < 8.0f / (3.0f * std::sqrt(3.0f)) && viewMode == ViewModeNormal;

  // Converts the overscan area from the mode's layout units to screen pixels: 1900 of 1920 units
  // on a screen 3840 pixels wide make 3800.
  const float screenWidth = static_cast<float>(info.screenWidth) / static_cast<float>(info.width) *
                            static_cast<float>(info.overscan.right - info.overscan.left);
  const float screenHeight = static_cast<float>(info.screenHeight) /
                             static_cast<float>(info.height) *
                             static_cast<float>(info.overscan.bottom - info.overscan.top);
  const float pixelRatio = info.pixelRatio;
  CDisplaySettings& display = CDisplaySettings::Get();
  // Reset first, so that a shift or stretch from an earlier mode does not linger; the custom
  // branch sets its own shift again.
  display.SetVerticalShift(0.0f);
  display.SetNonLinearStretched(false);

  const int stretch43 = CSettings::Get().GetInt(CSettings::SETTING_VIDEOPLAYER_STRETCH43);
  const bool is43Mode = res == ResPal4x3 || res == ResPal60_4x3 || res == ResNtsc4x3 ||
                        res == ResEdtv480p4x3;
  float zoom = 1.0f;
  float ratio = 1.0f;
  bool nonLinear = false;
  if (viewMode == ViewModeZoom || (is43 && stretch43 == ViewModeZoom))
  {
    // Enlarges until no bars are left. A 4:3 picture on 1920x1080 is 1440 wide when fitted and
    // needs 1.33; a 2.35 picture would be 2538 wide at full height and needs 2538 / 1920 = 1.32.
    const float out = sourceRatio / pixelRatio;
    const float w = screenHeight * out;
    zoom = w / screenWidth;
    if (w < screenWidth)
      zoom = (screenWidth / out) / screenHeight;
  }
  else if (viewMode == ViewModeStretch4x3)
  {
    // The ratio is a factor on the source's own shape: a 16:9 source gets 0.75 to end up as 4:3.
    ratio = is43Mode ? (screenWidth / screenHeight) * pixelRatio / sourceRatio
                     : (4.0f / 3.0f) / sourceRatio;
  }
  else if (viewMode == ViewModeWideZoom || (is43 && stretch43 == ViewModeWideZoom))
  {
    // Splits the mismatch s between cropping and stretching. For 4:3 on a 16:9 screen s is 1.333:
    // zoom takes the cube root, 1.10, and the ratio the rest, 1.21, so the width is filled and
    // about a tenth of the height is lost on zooming. Below 1 the exponent changes sign, so the
    // zoom still enlarges.
    const float s = (screenWidth / screenHeight) * pixelRatio / sourceRatio;
    zoom = s >= 1.0f ? std::pow(s, 1.0f / 3.0f) : std::pow(s, -1.0f / 3.0f);
    ratio = std::pow(s, 2.0f / 3.0f);
    nonLinear = true;
  }
  else if (viewMode == ViewModeStretch16x9 ||
           (is43 && (stretch43 == ViewModeStretch16x9 || stretch43 == ViewModeStretch16x9Nonlin)))
  {
    ratio = is43Mode ? (16.0f / 9.0f) / sourceRatio
                     : (screenWidth / screenHeight) * pixelRatio / sourceRatio;
    nonLinear = is43 && stretch43 == ViewModeStretch16x9Nonlin;
  }
  else if (viewMode == ViewModeOriginal)
  {
    // Undoes the fitting so that one source row covers one screen row: a 720-row video fitted to
    // 1080 rows gets 0.667.
    const float out = sourceRatio / pixelRatio;
    zoom = static_cast<float>(m_sourceHeight) / std::min(screenWidth / out, screenHeight);
  }
  else if (viewMode == ViewModeCustom)
  {
    zoom = video.zoomAmount;
    ratio = video.pixelRatio;
    nonLinear = video.nonLinearStretch;
    display.SetVerticalShift(video.verticalShift);
  }
  display.SetZoomAmount(zoom);
  display.SetPixelRatio(ratio);
  display.SetNonLinearStretched(nonLinear);

  // The mode's values are where Custom starts from.
  video.zoomAmount = display.GetZoomAmount();
  video.pixelRatio = display.GetPixelRatio();
  video.nonLinearStretch = display.IsNonLinearStretched();
  video.verticalShift = display.GetVerticalShift();
  // video is a copy taken at the top, so the changes count only once it is put back.
  media.SetCurrentVideoSettings(video);
}
