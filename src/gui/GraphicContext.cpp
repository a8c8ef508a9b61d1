#include "gui/GraphicContext.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DelayedMessage.h"
#include "application/lib/MessengerServices.h"
#include "gui/GraphicContextServices.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/GraphicContextLink.h"
#include "platform/win32/WinSystemWin32.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "rendering/RenderSystemBase.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

using namespace MIVO::MESSAGING;

namespace
{

// The context once its constructor has run; the lower layers' link answers
// from then on.
std::atomic<CGraphicContext*> g_created{nullptr};

constexpr unsigned int FLAG_SBS = PresentFlagMode3DSbs;
constexpr unsigned int FLAG_TB = PresentFlagMode3DTb;

// The pixel ratios of the legacy standard-definition modes, exactly as
// single-precision values.
const float RATIO_NTSC_4X3 = std::bit_cast<float>(std::uint32_t{0x3F695D9E});
const float RATIO_NTSC_16X9 = std::bit_cast<float>(std::uint32_t{0x3F9B93BF});
const float RATIO_PAL_4X3 = std::bit_cast<float>(std::uint32_t{0x3F8C08C1});
const float RATIO_PAL_16X9 = std::bit_cast<float>(std::uint32_t{0x3FBAB657});

struct LegacyMode
{
  const char* text;
  int width;
  int height;
  unsigned int flags;
  float pixelRatio;
  int subtitles;
};

const LegacyMode& Legacy(ResolutionIndex resolution)
{
  static const LegacyMode modes[] = {
      {"1080i 16:9", 1920, 1080, 0x03, 1.0f, 1042},
      {"720pSBS 16:9", 640, 720, 0x0E, 2.0f, 694},
      {"720pTB 16:9", 1280, 360, 0x16, 0.5f, 694},
      {"1080pSBS 16:9", 960, 1080, 0x0E, 2.0f, 1042},
      {"1080pTB 16:9", 1920, 540, 0x16, 0.5f, 1042},
      {"720p 16:9", 1280, 720, 0x06, 1.0f, 694},
      {"480p 4:3", 720, 480, 0x04, RATIO_NTSC_4X3, 432},
      {"480p 16:9", 720, 480, 0x06, RATIO_NTSC_16X9, 463},
      {"NTSC 4:3", 720, 480, 0x01, RATIO_NTSC_4X3, 432},
      {"NTSC 16:9", 720, 480, 0x03, RATIO_NTSC_16X9, 463},
      {"PAL 4:3", 720, 576, 0x01, RATIO_PAL_4X3, 518},
      {"PAL 16:9", 720, 576, 0x03, RATIO_PAL_16X9, 555},
      {"PAL60 4:3", 720, 480, 0x01, RATIO_NTSC_4X3, 432},
      {"PAL60 16:9", 720, 480, 0x03, RATIO_NTSC_16X9, 463},
  };
  return modes[resolution];
}

bool IsLegacy(ResolutionIndex resolution)
{
  return resolution >= ResHd1080i && resolution <= ResPal60_16x9;
}

bool OnApplicationThread()
{
  return GetServices<MessengerServices>()->isApplicationThread();
}

float Clamp(float value, float low, float high)
{
  if (value < low)
    return low;
  return value > high ? high : value;
}

} // namespace

CGraphicContext& CGraphicContext::GetInstance()
{
  static CGraphicContext* instance = new CGraphicContext();
  return *instance;
}

void CGraphicContext::AddToComponents(SettingsComponents& components)
{
  components.graphicContext = &GetInstance();
}

CGraphicContext::CGraphicContext()
{
  g_created = this;
}

CGraphicContext* CGraphicContext::Created()
{
  return g_created;
}

void CGraphicContext::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  if (setting->GetId() == CSettings::SETTING_VIDEOSCREEN_FAKEFULLSCREEN && m_rootFullScreen)
    SetVideoResolution(m_resolution, true);
}

float CGraphicContext::ScaleFinalXCoord(float x, float y) const
{
  float z = 0.0f;
  ScaleFinalCoords(x, y, z);
  return x;
}

float CGraphicContext::ScaleFinalYCoord(float x, float y) const
{
  float z = 0.0f;
  ScaleFinalCoords(x, y, z);
  return y;
}

bool CGraphicContext::IsValidResolution(ResolutionIndex resolution) const
{
  return resolution >= ResWindow &&
         static_cast<size_t>(resolution) < CDisplaySettings::Get().ResolutionInfoSize();
}

void CGraphicContext::SetVideoResolution(ResolutionIndex resolution, bool forceUpdate)
{
  if (OnApplicationThread())
  {
    SetVideoResolutionInternal(resolution, forceUpdate);
    return;
  }
  CAppMessenger::Get().SendMsg(AppMsgSetDisplayMode, resolution, forceUpdate ? 1 : 0);
}

void CGraphicContext::SetVideoResolutionInternal(ResolutionIndex resolution, bool forceUpdate)
{
  const ResolutionIndex lastRes = m_resolution;
  if (resolution == ResAutomatic || !IsValidResolution(resolution))
    resolution = ResDesktop;

  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  if (!forceUpdate && resolution == lastRes && m_rootFullScreen == advanced.startFullScreen)
    return;

  const auto services = GetServices<GraphicContextServices>();
  CSettings& settings = CSettings::Get();

  // A refresh-rate change makes the display go dark for a while: hold the
  // video meanwhile.
  const auto isDesktopOrWindow = [](ResolutionIndex r) {
    return r == ResWindow || r == ResDesktop;
  };
  if (!isDesktopOrWindow(resolution) || !isDesktopOrWindow(lastRes))
  {
    const int delay = settings.GetInt(CSettings::SETTING_VIDEOPLAYER_PAUSEAFTERREFRESHCHANGE);
    const bool playing = services->isPlayingVideo();
    const bool paused = services->isPausedPlayback();
    if (delay > 0 && settings.GetInt(CSettings::SETTING_VIDEOPLAYER_ADJUSTREFRESHRATE) != 0 &&
        playing && !paused && services->pausePlayback.IsFilled())
    {
      services->pausePlayback();
      auto* resume = new CDelayedMessage(AppMessage(AppMsgMediaUnpause),
                                         static_cast<unsigned>(delay) * 100);
      resume->Create(true);
    }
  }

  const bool fullScreen = resolution >= ResDesktop;
  advanced.startFullScreen = fullScreen;
  m_rootFullScreen = fullScreen;

  CScopedLock lock(*this);

  const CDisplaySettings& display = CDisplaySettings::Get();
  const CDisplayResolution newInfo = display.GetResolutionInfo(resolution);
  const CDisplayResolution oldInfo = display.GetResolutionInfo(lastRes);

  RenderStereoMode stereoMode = m_stereoMode;
  if (newInfo.flags & FLAG_TB)
    stereoMode = RenderStereoModeSplitHorizontal;
  else if (newInfo.flags & FLAG_SBS)
    stereoMode = RenderStereoModeSplitVertical;
  else if (((oldInfo.flags & FLAG_TB) && m_stereoMode == RenderStereoModeSplitHorizontal) ||
           ((oldInfo.flags & FLAG_SBS) && m_stereoMode == RenderStereoModeSplitVertical))
    stereoMode = RenderStereoModeOff;
  if (stereoMode != m_stereoMode)
  {
    m_stereoView = RenderStereoViewOff;
    m_stereoMode = stereoMode;
    m_nextStereoMode = stereoMode;
    settings.SetInt(CSettings::SETTING_VIDEOSCREEN_STEREOSCOPICMODE, stereoMode);
  }

  const CDisplayResolution info = GetResInfo(resolution);
  m_iScreenWidth = info.width;
  m_iScreenHeight = info.height;
  m_iScreenId = info.screen;
  m_scissors = CRect(0.0f, 0.0f, static_cast<float>(m_iScreenWidth),
                     static_cast<float>(m_iScreenHeight));
  m_resolution = resolution;

  if (CWinSystemWin32* winSystem = services->getWinSystem())
  {
    if (advanced.startFullScreen)
      winSystem->SetFullScreen(true, newInfo,
                               settings.GetBool(CSettings::SETTING_VIDEOSCREEN_BLANKDISPLAYS));
    else if (lastRes >= ResDesktop)
      winSystem->SetFullScreen(false, newInfo, false);
    else
      winSystem->ResizeWindow(newInfo.width, newInfo.height, -1, -1);
  }

  services->refreshRateChanged();
  SetStereoView(RenderStereoViewOff);
  services->updateDisplayLatency();
  services->setMouseResolution(newInfo.width, newInfo.height, 1.0f, 1.0f);
  services->notifyAllWindows(GuiMsgInvalidate);
}

CDisplayResolution CGraphicContext::GetResInfo(ResolutionIndex resolution) const
{
  CDisplayResolution info = CDisplaySettings::Get().GetResolutionInfo(resolution);
  if (m_stereoMode == RenderStereoModeSplitHorizontal)
  {
    if ((info.flags & FLAG_TB) == 0)
    {
      info.blanking = 0;
      info.flags |= FLAG_TB;
      info.pixelRatio /= 2.0f;
    }
    info.height = (info.height - info.blanking) / 2;
    info.overscan.top /= 2;
    info.overscan.bottom = (info.overscan.bottom - info.blanking) / 2;
    info.subtitles = (info.subtitles - info.blanking) / 2;
  }
  else if (m_stereoMode == RenderStereoModeSplitVertical)
  {
    if ((info.flags & FLAG_SBS) == 0)
    {
      info.blanking = 0;
      info.flags |= FLAG_SBS;
      info.pixelRatio *= 2.0f;
    }
    info.width = (info.width - info.blanking) / 2;
    info.overscan.left /= 2;
    info.overscan.right = (info.overscan.right - info.blanking) / 2;
  }
  return info;
}

void CGraphicContext::SetResInfo(ResolutionIndex resolution, const CDisplayResolution& info)
{
  CDisplaySettings& display = CDisplaySettings::Get();
  CDisplayResolution record = display.GetResolutionInfo(resolution);
  record.overscan = info.overscan;
  record.subtitles = info.subtitles;
  record.pixelRatio = info.pixelRatio;
  // The left and top edges were halved for the eye as well; restoring only
  // the far edges would shrink the calibration on every round trip.
  if (info.flags & FLAG_SBS)
  {
    record.overscan.left = info.overscan.left * 2;
    record.overscan.right = info.overscan.right * 2 + info.blanking;
    if ((record.flags & FLAG_SBS) == 0)
      record.pixelRatio /= 2.0f;
  }
  if (info.flags & FLAG_TB)
  {
    record.overscan.top = info.overscan.top * 2;
    record.overscan.bottom = info.overscan.bottom * 2 + info.blanking;
    record.subtitles = info.subtitles * 2 + info.blanking;
    if ((record.flags & FLAG_TB) == 0)
      record.pixelRatio *= 2.0f;
  }
  display.SetResolutionInfo(resolution, record);
}

void CGraphicContext::ResetOverscan(ResolutionIndex resolution, DisplayOverscan& overscan) const
{
  overscan.left = 0;
  overscan.top = 0;
  if (IsLegacy(resolution))
  {
    overscan.right = Legacy(resolution).width;
    overscan.bottom = Legacy(resolution).height;
    return;
  }
  const CDisplayResolution info = GetResInfo(resolution);
  overscan.right = info.width;
  overscan.bottom = info.height;
}

void CGraphicContext::ResetScreenParameters(ResolutionIndex resolution)
{
  CDisplaySettings& display = CDisplaySettings::Get();
  CDisplayResolution info = display.GetResolutionInfo(resolution);
  info.screen = 0;
  if (IsLegacy(resolution))
  {
    const LegacyMode& mode = Legacy(resolution);
    info.width = mode.width;
    info.height = mode.height;
    info.flags = mode.flags;
    info.pixelRatio = mode.pixelRatio;
    info.mode = mode.text;
    info.subtitles = mode.subtitles;
  }
  else if (resolution == ResWindow)
  {
    info.subtitles = static_cast<int>(info.height * 0.965);
    info.pixelRatio = 1.0f;
  }
  info.screenWidth = info.width;
  info.screenHeight = info.height;
  // The overscan of the other modes follows the size in the table, so the
  // record goes in first.
  display.SetResolutionInfo(resolution, info);
  ResetOverscan(resolution, info.overscan);
  display.SetResolutionInfo(resolution, info);
}

void CGraphicContext::GetAllowedResolutions(std::vector<ResolutionIndex>& resolutions) const
{
  resolutions.clear();
  resolutions.push_back(ResWindow);
  resolutions.push_back(ResDesktop);
  const size_t size = CDisplaySettings::Get().ResolutionInfoSize();
  for (size_t index = ResCustom; index < size; ++index)
    resolutions.push_back(static_cast<ResolutionIndex>(index));
}

float CGraphicContext::GetFPS() const
{
  if (m_resolution == ResInvalid)
    return 60.0f;
  const float rate = CDisplaySettings::Get().GetResolutionInfo(m_resolution).refreshRate;
  if (rate > 0.0f)
    return rate;
  if (m_resolution == ResHd1080i)
    return 30.0f;
  if (m_resolution == ResPal4x3 || m_resolution == ResPal16x9)
    return 50.0f;
  return 60.0f;
}

void CGraphicContext::SetFullScreenVideo(bool on)
{
  CScopedLock lock(*this);
  m_videoFullScreen = on;

  const auto services = GetServices<GraphicContextServices>();

  ResolutionIndex target = ResWindow;
  if (m_rootFullScreen)
  {
    const bool playing = services->isPlayingVideo();
    if (on ||
        (CSettings::Get().GetInt(CSettings::SETTING_VIDEOPLAYER_ADJUSTREFRESHRATE) != 1 && playing))
    {
      target = services->videoRendererResolution();
    }
    else
    {
      const ResolutionIndex current = CDisplaySettings::Get().GetCurrentResolution();
      target = current > ResDesktop ? current : ResDesktop;
    }
  }
  SetVideoResolution(target, false);
}

bool CGraphicContext::ToggleFullScreenRoot()
{
  const auto services = GetServices<GraphicContextServices>();
  ResolutionIndex uiResolution = ResWindow;
  ResolutionIndex videoResolution = ResInvalid;
  bool switchVideo = false;

  if (!m_rootFullScreen)
  {
    const ResolutionIndex current = CDisplaySettings::Get().GetCurrentResolution();
    if (current > ResDesktop)
      uiResolution = current;
    else if (CWinSystemWin32* winSystem = services->getWinSystem())
      uiResolution = winSystem->DesktopResolution(winSystem->GetCurrentScreen());
    else
      uiResolution = ResDesktop;

    // The renderer answers for the full-screen display it is about to get.
    if (services->videoRendererResolution.IsFilled() && (m_calibrating || m_videoFullScreen))
    {
      m_rootFullScreen = true;
      const ResolutionIndex rendererResolution = services->videoRendererResolution();
      m_rootFullScreen = false;
      if (m_calibrating)
        uiResolution = rendererResolution;
      if (m_videoFullScreen)
      {
        videoResolution = rendererResolution;
        switchVideo = true;
      }
    }
  }

  CDisplaySettings::Get().SetCurrentResolution(uiResolution, true);
  if (switchVideo)
    SetVideoResolution(videoResolution, false);
  return m_rootFullScreen;
}

CRect CGraphicContext::GetViewWindow() const
{
  if (!m_calibrating && !m_videoFullScreen)
    return m_videoRect;
  const CDisplayResolution info = GetResInfo(m_resolution);
  return CRect(static_cast<float>(info.overscan.left), static_cast<float>(info.overscan.top),
               static_cast<float>(info.overscan.right), static_cast<float>(info.overscan.bottom));
}

void CGraphicContext::Flip(const CDirtyRegionList& dirty)
{
  const auto services = GetServices<GraphicContextServices>();
  if (CRenderSystemBase* renderSystem = services->getRenderSystem())
    renderSystem->PresentRender(dirty);

  if (m_nextStereoMode == m_stereoMode)
    return;
  m_stereoMode = m_nextStereoMode;
  SetVideoResolution(m_resolution, true);
  services->notifyAllWindows(GuiMsgRendererReset);
}

void CGraphicContext::CaptureStateBlock()
{
  if (CRenderSystemBase* renderSystem = GetServices<GraphicContextServices>()->getRenderSystem())
    renderSystem->CaptureStateBlock();
}

void CGraphicContext::ApplyStateBlock()
{
  if (CRenderSystemBase* renderSystem = GetServices<GraphicContextServices>()->getRenderSystem())
    renderSystem->ApplyStateBlock();
}

void CGraphicContext::GetGUIScaling(const CDisplayResolution& skin, float& scaleX, float& scaleY,
                                    TransformMatrix* matrix) const
{
  if (m_resolution == ResInvalid)
  {
    scaleX = 1.0f;
    scaleY = 1.0f;
    if (matrix != nullptr)
      matrix->Reset();
    return;
  }

  const CDisplayResolution info = GetResInfo();
  const float fromWidth = static_cast<float>(skin.width);
  const float fromHeight = static_cast<float>(skin.height);
  float toX = static_cast<float>(info.overscan.left);
  float toY = static_cast<float>(info.overscan.top);
  float toWidth = static_cast<float>(info.overscan.right - info.overscan.left);
  float toHeight = static_cast<float>(info.overscan.bottom - info.overscan.top);

  // Looked up on every call: a setting object kept across a re-initialised
  // settings tree would dangle.
  float zoom = 1.0f;
  const CSetting* skinZoom = CSettings::Get().GetSetting(CSettings::SETTING_LOOKANDFEEL_SKINZOOM);
  if (skinZoom != nullptr && skinZoom->GetType() == SettingTypeInteger)
    zoom = (static_cast<const CSettingInt*>(skinZoom)->GetValue() + 100) * 0.01f;
  zoom -= 1.0f;

  toX -= toWidth * zoom * 0.5f;
  toWidth *= zoom + 1.0f;

  // The zoom is given for the vertical direction.
  zoom /= info.pixelRatio;
  toY -= toHeight * zoom * 0.5f;
  toHeight *= zoom + 1.0f;

  scaleX = fromWidth / toWidth;
  scaleY = fromHeight / toHeight;

  if (matrix != nullptr)
  {
    *matrix = TransformMatrix::CreateTranslation(toX, toY) *
              TransformMatrix::CreateScaler(toWidth / fromWidth, toHeight / fromHeight,
                                            toHeight / fromHeight);
  }
}

void CGraphicContext::SetScalingResolution(const CDisplayResolution& skin, bool needsScaling)
{
  CScopedLock lock(*this);
  m_windowResolution = skin;
  if (needsScaling && m_resolution != ResInvalid)
    GetGUIScaling(skin, m_guiTransform.scaleX, m_guiTransform.scaleY, &m_guiTransform.matrix);
  else
    m_guiTransform.Reset();

  m_origins.assign(1, CPoint(0.0f, 0.0f));
  m_cameras.assign(1, CPoint(m_iScreenWidth * 0.5f, m_iScreenHeight * 0.5f));
  m_stereoFactors.assign(1, 0.0f);
  m_finalTransform = m_guiTransform;
}

void CGraphicContext::SetRenderingResolution(const CDisplayResolution& skin, bool needsScaling)
{
  CScopedLock lock(*this);
  SetScalingResolution(skin, needsScaling);
  UpdateCameraPosition(TopCamera(), TopStereoFactor());
}

float CGraphicContext::GetScalingPixelRatio() const
{
  return GetResInfo().pixelRatio * m_finalTransform.scaleY / m_finalTransform.scaleX;
}

TransformMatrix CGraphicContext::AddTransform(const TransformMatrix& transform)
{
  m_transforms.push_back(m_finalTransform);
  m_finalTransform.matrix *= transform;
  return m_finalTransform.matrix;
}

void CGraphicContext::SetTransform(const TransformMatrix& transform)
{
  m_transforms.push_back(m_finalTransform);
  m_finalTransform.matrix = transform;
}

void CGraphicContext::AddGUITransform()
{
  m_transforms.push_back(m_finalTransform);
  m_finalTransform = m_guiTransform;
}

void CGraphicContext::RemoveTransform()
{
  if (m_transforms.empty())
    return;
  m_finalTransform = m_transforms.back();
  m_transforms.pop_back();
}

void CGraphicContext::SetOrigin(float x, float y)
{
  if (m_origins.empty())
    m_origins.emplace_back(x, y);
  else
    m_origins.push_back(m_origins.back() + CPoint(x, y));
  AddTransform(TransformMatrix::CreateTranslation(x, y));
}

void CGraphicContext::RestoreOrigin()
{
  if (!m_origins.empty())
    m_origins.pop_back();
  RemoveTransform();
}

bool CGraphicContext::SetClipRegion(float x, float y, float w, float h)
{
  const CPoint origin = m_origins.empty() ? CPoint() : m_origins.back();
  CRect rect(origin.x + x, origin.y + y, origin.x + x + w, origin.y + y + h);
  if (!m_clipRegions.empty())
    rect.Intersect(m_clipRegions.back());
  if ((rect.y2 - rect.y1) * (rect.x2 - rect.x1) == 0.0f)
    return false;
  m_clipRegions.push_back(rect);
  return true;
}

void CGraphicContext::RestoreClipRegion()
{
  if (!m_clipRegions.empty())
    m_clipRegions.pop_back();
}

CRect CGraphicContext::GetClipRegion() const
{
  if (m_clipRegions.empty())
    return CRect(0.0f, 0.0f, static_cast<float>(m_iScreenWidth),
                 static_cast<float>(m_iScreenHeight));
  CRect clip = m_clipRegions.back();
  if (!m_origins.empty())
  {
    const CPoint& origin = m_origins.back();
    clip = CRect(clip.x1 - origin.x, clip.y1 - origin.y, clip.x2 - origin.x, clip.y2 - origin.y);
  }
  return clip;
}

void CGraphicContext::ClipRect(CRect& vertex, CRect& texture, CRect* diffuse) const
{
  if (m_clipRegions.empty())
    return;

  const CRect clip = GetClipRegion();
  const CRect original = vertex;
  vertex.Intersect(clip);
  if (vertex == original)
    return;

  // A quad without extent has no texture position to follow.
  const auto follow = [&](CRect& coords) {
    const float scaleX = original.Width() != 0.0f ? coords.Width() / original.Width() : 0.0f;
    const float scaleY = original.Height() != 0.0f ? coords.Height() / original.Height() : 0.0f;
    coords.x1 += (vertex.x1 - original.x1) * scaleX;
    coords.y1 += (vertex.y1 - original.y1) * scaleY;
    coords.x2 += (vertex.x2 - original.x2) * scaleX;
    coords.y2 += (vertex.y2 - original.y2) * scaleY;
  };
  follow(texture);
  if (diffuse != nullptr)
    follow(*diffuse);
}

bool CGraphicContext::SetViewPort(float x, float y, float width, float height)
{
  const float cornersX[4] = {x, x + width, x, x + width};
  const float cornersY[4] = {y, y, y + height, y + height};
  float minX = static_cast<float>(m_iScreenWidth);
  float maxX = 0.0f;
  float minY = static_cast<float>(m_iScreenHeight);
  float maxY = 0.0f;
  for (int i = 0; i < 4; ++i)
  {
    float cx = cornersX[i];
    float cy = cornersY[i];
    float cz = 0.0f;
    m_finalTransform.matrix.TransformPosition(cx, cy, cz);
    minX = cx < minX ? cx : minX;
    minY = cy < minY ? cy : minY;
    maxX = cx > maxX ? cx : maxX;
    maxY = cy > maxY ? cy : maxY;
  }

  // A degenerate transform gives no area; far outside the screen is clamped
  // before the conversion to whole pixels.
  if (std::isnan(minX) || std::isnan(minY) || std::isnan(maxX) || std::isnan(maxY))
    return false;
  const auto round = [](float v) { return static_cast<int>(Clamp(v, -1.0e9f, 1.0e9f) + 0.5f); };
  int left = round(minX);
  int top = round(minY);
  int right = round(maxX);
  int bottom = round(maxY);

  if (right <= 0 || bottom <= 0 || top >= m_iScreenHeight || left >= m_iScreenWidth ||
      left >= right || top >= bottom)
    return false;

  if (left < 0)
    left = 0;
  if (top < 0)
    top = 0;
  if (right > m_iScreenWidth)
    right = m_iScreenWidth;
  if (bottom > m_iScreenHeight)
    bottom = m_iScreenHeight;

  const CRect viewPort(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                       static_cast<float>(bottom));
  m_viewStack.push_back(viewPort);
  if (CRenderSystemBase* renderSystem = GetServices<GraphicContextServices>()->getRenderSystem())
    renderSystem->SetViewPort(StereoCorrection(viewPort));
  UpdateCameraPosition(TopCamera(), TopStereoFactor());
  return true;
}

void CGraphicContext::RestoreViewPort()
{
  if (m_viewStack.size() <= 1)
    return;
  m_viewStack.pop_back();
  if (CRenderSystemBase* renderSystem = GetServices<GraphicContextServices>()->getRenderSystem())
    renderSystem->SetViewPort(StereoCorrection(m_viewStack.back()));
  UpdateCameraPosition(TopCamera(), TopStereoFactor());
}

CRect CGraphicContext::GetViewPort() const
{
  if (m_viewStack.empty())
    return CRect(0.0f, 0.0f, static_cast<float>(m_iScreenWidth),
                 static_cast<float>(m_iScreenHeight));
  return m_viewStack.back();
}

void CGraphicContext::SetScissors(const CRect& rect)
{
  const float width = static_cast<float>(m_iScreenWidth);
  const float height = static_cast<float>(m_iScreenHeight);
  m_scissors = CRect(Clamp(rect.x1, 0.0f, width), Clamp(rect.y1, 0.0f, height),
                     Clamp(rect.x2, 0.0f, width), Clamp(rect.y2, 0.0f, height));
  if (CRenderSystemBase* renderSystem = GetServices<GraphicContextServices>()->getRenderSystem())
    renderSystem->SetScissors(StereoCorrection(m_scissors));
}

void CGraphicContext::ResetScissors()
{
  m_scissors = CRect(0.0f, 0.0f, static_cast<float>(m_iScreenWidth),
                     static_cast<float>(m_iScreenHeight));
  if (CRenderSystemBase* renderSystem = GetServices<GraphicContextServices>()->getRenderSystem())
    renderSystem->SetScissors(StereoCorrection(m_scissors));
}

CPoint CGraphicContext::TopCamera() const
{
  if (m_cameras.empty())
    return CPoint(m_iScreenWidth * 0.5f, m_iScreenHeight * 0.5f);
  return m_cameras.back();
}

float CGraphicContext::TopStereoFactor() const
{
  return m_stereoFactors.empty() ? 0.0f : m_stereoFactors.back();
}

void CGraphicContext::SetCameraPosition(const CPoint& camera)
{
  CPoint position = camera;
  if (!m_origins.empty())
    position += m_origins.back();
  if (m_windowResolution.width != 0)
    position.x *= static_cast<float>(m_iScreenWidth) / m_windowResolution.width;
  if (m_windowResolution.height != 0)
    position.y *= static_cast<float>(m_iScreenHeight) / m_windowResolution.height;
  m_cameras.push_back(position);
  UpdateCameraPosition(position, TopStereoFactor());
}

void CGraphicContext::RestoreCameraPosition()
{
  if (!m_cameras.empty())
    m_cameras.pop_back();
  UpdateCameraPosition(TopCamera(), TopStereoFactor());
}

void CGraphicContext::SetStereoFactor(float factor)
{
  m_stereoFactors.push_back(factor);
  UpdateCameraPosition(TopCamera(), factor);
}

void CGraphicContext::RestoreStereoFactor()
{
  if (!m_stereoFactors.empty())
    m_stereoFactors.pop_back();
  UpdateCameraPosition(TopCamera(), TopStereoFactor());
}

void CGraphicContext::UpdateCameraPosition(const CPoint& camera, float factor)
{
  float offset = 0.0f;
  if (m_stereoMode != RenderStereoModeOff && m_stereoMode != RenderStereoModeMonoscopic &&
      m_stereoView != RenderStereoViewOff)
  {
    const CDisplayResolution current = GetResInfo();
    const CDisplayResolution desktop = GetResInfo(ResDesktop);
    const float scale = desktop.width != 0 ? static_cast<float>(current.width) / desktop.width
                                           : 1.0f;
    const float strength = CSettings::Get().GetInt(CSettings::SETTING_LOOKANDFEEL_STEREOSTRENGTH) *
                           scale;
    offset = factor * (m_stereoView == RenderStereoViewLeft ? strength : -strength);
  }
  if (CRenderSystemBase* renderSystem = GetServices<GraphicContextServices>()->getRenderSystem())
    renderSystem->SetCameraPosition(camera, m_iScreenWidth, m_iScreenHeight, offset);
}

CRect CGraphicContext::GenerateAABB(const CRect& rect) const
{
  const float xs[4] = {rect.x1, rect.x2, rect.x1, rect.x2};
  const float ys[4] = {rect.y1, rect.y1, rect.y2, rect.y2};
  CRenderSystemBase* renderSystem = GetServices<GraphicContextServices>()->getRenderSystem();
  CRect box;
  for (int i = 0; i < 4; ++i)
  {
    float x = xs[i];
    float y = ys[i];
    float z = 0.0f;
    m_finalTransform.matrix.TransformPosition(x, y, z);
    if (renderSystem != nullptr)
      renderSystem->Project(x, y, z);
    if (i == 0)
    {
      box = CRect(x, y, x, y);
      continue;
    }
    box.x1 = x < box.x1 ? x : box.x1;
    box.y1 = y < box.y1 ? y : box.y1;
    box.x2 = x > box.x2 ? x : box.x2;
    box.y2 = y > box.y2 ? y : box.y2;
  }
  return box;
}

CPoint CGraphicContext::StereoCorrection(const CPoint& point) const
{
  if (m_stereoView != RenderStereoViewRight)
    return point;
  CPoint result = point;
  if (m_stereoMode == RenderStereoModeSplitHorizontal)
  {
    const CDisplayResolution info = GetResInfo();
    result.y += static_cast<float>(info.height + info.blanking);
  }
  else if (m_stereoMode == RenderStereoModeSplitVertical)
  {
    const CDisplayResolution info = GetResInfo();
    result.x += static_cast<float>(info.width + info.blanking);
  }
  return result;
}

CRect CGraphicContext::StereoCorrection(const CRect& rect) const
{
  const CPoint topLeft = StereoCorrection(CPoint(rect.x1, rect.y1));
  const CPoint bottomRight = StereoCorrection(CPoint(rect.x2, rect.y2));
  return CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void CGraphicContext::SetStereoView(RenderStereoView view)
{
  m_stereoView = view;
  const CRect screen(0.0f, 0.0f, static_cast<float>(m_iScreenWidth),
                     static_cast<float>(m_iScreenHeight));
  m_viewStack.assign(1, screen);
  CRenderSystemBase* renderSystem = GetServices<GraphicContextServices>()->getRenderSystem();
  if (renderSystem == nullptr)
    return;
  renderSystem->SetStereoMode(m_stereoMode, m_stereoView);
  const CRect corrected = StereoCorrection(screen);
  renderSystem->SetViewPort(corrected);
  renderSystem->SetScissors(corrected);
}
