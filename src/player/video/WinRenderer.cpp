/*
 * Draws decoded video pictures, either through shaders or by software conversion. Configure stores
 * the stream's size and format and picks the render method; RenderUpdate then creates the buffers
 * on demand and Render builds the scaling and colour shaders when they are first needed. A frame
 * is filled between GetImage and ReleaseImage, made current by FlipPage and drawn by Render. The
 * shader method converts to RGB in Stage1 and, for a convolution scaler, resizes in Stage2, while
 * the software method converts with swscale and stretches the result as a quad. The render method,
 * m_format and the buffers depend on each other, so a change of method must also discard the
 * buffers.
 */
#include "player/video/WinRenderer.h"

#include "player/video/RenderCapture.h"

#include "compat/render/GLES.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "jobs/services/CPUInfo.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/codecs/SurfaceContext.h"
#include "player/video/ProcessorHD.h"
#include "player/video/RenderFlags.h"
#include "player/video/VideoBuffer.h"
#include "player/video/VideoRenderServices.h"
#include "player/video/VideoShaders.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <cmath>
#include <cstdint>

extern "C"
{
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace
{
CRenderSystemDX* RenderSystem()
{
  return GetServices<D3DResourceServices>()->getRenderSystem();
}

std::string Localized(std::uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

const char* RenderMethodName(RenderMethod method)
{
  switch (method)
  {
    case RENDER_PS:
      return "Pixel Shaders";
    case RENDER_SW:
      return "Software";
    case RENDER_DXVA:
      return "DXVA";
    default:
      return "unknown";
  }
}

bool UseLimitedColor()
{
  return CSettings::Get().GetBool(CSettings::SETTING_VIDEOSCREEN_LIMITEDRANGE);
}

void FillRenderMethods(const CSetting* setting, IntegerSettingOptions& list, int& current,
                       void* data)
{
  (void)setting;
  (void)current;
  (void)data;
  list.emplace_back(Localized(13416), RENDER_METHOD_AUTO);
  list.emplace_back(Localized(16319), RENDER_METHOD_DXVA);
  list.emplace_back(Localized(13431), RENDER_METHOD_D3D_PS);
  list.emplace_back(Localized(13419), RENDER_METHOD_SOFTWARE);
}

// Maps a buffer format to the layout swscale must read. DXVA pictures are treated as NV12, and an
// unlisted format gives AV_PIX_FMT_NONE, from which no scaling context can be made.
AVPixelFormat SoftwareFormat(int format)
{
  switch (format)
  {
    case RENDER_FMT_YUV420P:
      return AV_PIX_FMT_YUV420P;
    case RENDER_FMT_YUV420P10:
      return AV_PIX_FMT_YUV420P10LE;
    case RENDER_FMT_YUV420P16:
      return AV_PIX_FMT_YUV420P16LE;
    case RENDER_FMT_NV12:
    case RENDER_FMT_DXVA:
      return AV_PIX_FMT_NV12;
    case RENDER_FMT_UYVY422:
      return AV_PIX_FMT_UYVY422;
    case RENDER_FMT_YUYV422:
      return AV_PIX_FMT_YUYV422;
    default:
      return AV_PIX_FMT_NONE;
  }
}

CVideoSettings VideoSettings()
{
  return CMediaSettings::Get().GetCurrentVideoSettings();
}
} // namespace

CWinRenderer::CWinRenderer() = default;

CWinRenderer::~CWinRenderer()
{
  UnInit();
  m_swTarget.Release();
  m_intermediateTarget.Release();
}

void CWinRenderer::AddToComponents(SettingsComponents& components)
{
  components.integerFillers["rendermethods"] = FillRenderMethods;
}

// Gives null both for an index outside the array and for an empty slot. Callers pass the result
// straight to dynamic_cast, which keeps null as null, so one test after the cast covers a bad
// index, an empty slot and a buffer of the other kind.
SVideoBuffer* CWinRenderer::GetBuffer(int index) const
{
  return index >= 0 && index < MaxVideoBuffers ? m_videoBuffers[index] : nullptr;
}

// Translates the CPU feature bits into the flag bits that RenderSW combines with the swscale
// algorithm flag. No detected feature gives 0, which leaves the algorithm flag unchanged.
unsigned int CWinRenderer::SwScaleCPUFlags()
{
  const unsigned int features = g_cpuInfo.GetCPUFeatures();
  unsigned int flags = 0;
  if (features & CPU_FEATURE_MMX)
    flags |= 0x80000000u;
  if (features & CPU_FEATURE_MMX2)
    flags |= 0x20000000u;
  if (features & CPU_FEATURE_3DNOW)
    flags |= 0x40000000u;
  if (features & 0x400)
    flags |= 0x10000000u;
  return flags;
}

// Resets the renderer and works out which formats it can take. FlushRenderer also calls it in
// mid-playback, so it leaves the source size and m_format alone for the method selection that
// follows.
bool CWinRenderer::PreInit()
{
  // UnInit takes the same lock again while it is held here, and Render does so under RenderUpdate,
  // so this lock has to be recursive.
  CScopedLock lock(CGraphicContext::GetInstance());
  m_configured = false;
  // Must run before the processor is created below, because it deletes m_processor along with the
  // shaders and buffers.
  UnInit();
  m_resolution = CDisplaySettings::Get().GetCurrentResolution();
  if (m_resolution == ResWindow)
    m_resolution = ResDesktop;

  // Planar 8-bit 4:2:0 is offered whatever the method; the assignment also drops the formats
  // gathered by an earlier call.
  m_formats = {RENDER_FMT_YUV420P};
  m_requestedMethod = CSettings::Get().GetInt(CSettings::SETTING_VIDEOPLAYER_RENDERMETHOD);
  if (CAdvancedSettings::GetInstance().DXVAForceProcessorRenderer ||
      m_requestedMethod == RENDER_METHOD_DXVA)
  {
    m_processor = new DXVA::CProcessorHD();
    if (m_processor->PreInit())
      m_processor->ProbeHighDepthFormats(m_formats);
    else
    {
      CLog::Log(LOGNOTICE, "CWinRenderer::Preinit - could not init DXVA processor - skipping");
      delete m_processor;
      m_processor = nullptr;
    }
  }
  // The wider list is left out only when the user asked for DXVA and the processor initialised;
  // then the list holds YUV420P and whatever ProbeHighDepthFormats added. A processor created only
  // because of the advanced setting still gets the full list, since the shader or software method
  // may end up drawing.
  if (!m_processor || m_requestedMethod != RENDER_METHOD_DXVA)
  {
    // 16-bit planes work on every device: without normalised 16-bit
    // textures the buffers carry byte pairs.
    m_formats.push_back(RENDER_FMT_YUV420P10);
    m_formats.push_back(RENDER_FMT_YUV420P16);
    m_formats.push_back(RENDER_FMT_NV12);
    m_formats.push_back(RENDER_FMT_YUYV422);
    m_formats.push_back(RENDER_FMT_UYVY422);
  }
  return true;
}

// Frees all that depends on the stream or the render method, and leaves pointers null and flags
// cleared so that it can be called repeatedly. PreInit and the destructor both rely on that.
void CWinRenderer::UnInit()
{
  CScopedLock lock(CGraphicContext::GetInstance());
  m_swTarget.Release();
  m_intermediateTarget.Release();
  delete m_colorShader;
  m_colorShader = nullptr;
  delete m_scalerShader;
  m_scalerShader = nullptr;
  m_configured = false;
  // Makes the next UpdateVideoFilter rebuild the shaders just deleted, even if the scaling setting
  // has not changed.
  m_filterInitialized = false;
  for (int i = 0; i < MaxVideoBuffers; ++i)
    DeleteYV12Texture(i);
  m_bufferCount = 0;
  if (m_swScaleContext)
  {
    sws_freeContext(m_swScaleContext);
    m_swScaleContext = nullptr;
  }
  if (m_processor)
  {
    m_processor->UnInit();
    delete m_processor;
    m_processor = nullptr;
  }
}

// Takes over a new stream description. Only the render method and the software target are set up
// here; buffers wait for ManageTextures and shaders for UpdateVideoFilter, both reached from
// RenderUpdate.
bool CWinRenderer::Configure(unsigned int width, unsigned int height, unsigned int d_width,
                             unsigned int d_height, float fps, unsigned int flags, int format,
                             unsigned int extended_format, unsigned int orientation)
{
  // With the same size and format the existing buffers still fit, so they are kept and only the
  // current one is moved back to slot 0. SelectRenderMethod may have turned m_format from DXVA
  // into NV12; a further call with the DXVA format then differs and takes the rebuilding branch.
  if (m_sourceWidth == width && m_sourceHeight == height && m_format == format)
  {
    // The outgoing buffer goes back to decoding before slot 0 starts rendering. When both are the
    // same buffer this order leaves it in the rendering state.
    if (SVideoBuffer* current = GetBuffer(m_currentBuffer))
      current->StartDecode();
    m_currentBuffer = 0;
    if (SVideoBuffer* first = GetBuffer(0))
      first->StartRender();
  }
  else
  {
    m_sourceWidth = width;
    m_sourceHeight = height;
    m_bufferCount = 0;
    m_currentBuffer = 0;
    m_filterInitialized = false;
    // Buffers of the old size or format must not be handed out again.
    CScopedLock lock(CGraphicContext::GetInstance());
    for (int i = 0; i < MaxVideoBuffers; ++i)
      DeleteYV12Texture(i);
  }
  m_flags = flags;
  m_format = format;
  m_extendedFormat = extended_format;
  m_fps = fps;
  m_renderOrientation = static_cast<int>(orientation);
  if ((flags & RenderFlagYuvCoefMask) == RenderFlagYuvCoefBt2020)
    CLog::Log(LOGNOTICE,
              "CWinRenderer::Configure - BT.2020 colours are shown without HDR tone mapping");

  CalculateFrameAspectRatio(d_width, d_height);
  ChooseBestResolution(fps);
  const CDisplayResolution info = CGraphicContext::GetInstance().GetResInfo(m_resolution);
  m_destWidth = static_cast<unsigned int>(info.width);
  m_destHeight = static_cast<unsigned int>(info.height);
  SetViewMode(VideoSettings().viewMode);
  ManageRenderArea();
  m_configured = true;

  // The method has to be chosen before UpdateRenderMethod, which allocates the software target
  // only if the method is RENDER_SW.
  SelectRenderMethod();
  UpdateRenderMethod();
  return true;
}

// Sets m_renderMethod from the requested method and from what can actually be opened. DXVA falls
// back to shaders, and shaders fall back to software. The forced processor has no fallback: if it
// cannot open, the method becomes RENDER_INVALID and Render draws nothing.
void CWinRenderer::SelectRenderMethod()
{
  const auto notifications = GetServices<VideoRenderServices>();
  if (CAdvancedSettings::GetInstance().DXVAForceProcessorRenderer && m_format == RENDER_FMT_DXVA)
  {
    CLog::Log(LOGNOTICE, "D3D: rendering method forced to DXVA processor");
    m_renderMethod = RENDER_DXVA;
    if (!m_processor || !m_processor->Open(m_sourceWidth, m_sourceHeight, m_flags,
                                           static_cast<unsigned int>(m_format), m_extendedFormat))
    {
      CLog::Log(LOGNOTICE, "D3D: unable to open DXVA processor");
      if (m_processor)
        m_processor->Close();
      m_renderMethod = RENDER_INVALID;
    }
  }
  else
  {
    CLog::Log(LOGDEBUG, "CWinRenderer::SelectRenderMethod: Requested render method: %d",
              m_requestedMethod);
    // The automatic choice means shaders; the processor is tried only when it is asked for by
    // name.
    bool tryShaders = m_requestedMethod == RENDER_METHOD_AUTO ||
                      m_requestedMethod == RENDER_METHOD_D3D_PS;
    if (m_requestedMethod == RENDER_METHOD_DXVA)
    {
      if (m_processor && m_processor->Open(m_sourceWidth, m_sourceHeight, m_flags,
                                           static_cast<unsigned int>(m_format), m_extendedFormat))
      {
        m_renderMethod = RENDER_DXVA;
      }
      else
      {
        CLog::Log(LOGNOTICE, "D3D: unable to open DXVA processor");
        if (m_processor)
          m_processor->Close();
        // An unopened processor leads on to the shader test below, so a DXVA request can still end
        // as RENDER_PS or RENDER_SW.
        tryShaders = true;
      }
    }
    if (tryShaders)
    {
      // A throwaway effect that proves the device can load one before the shader method is chosen.
      // It is destroyed at the end of this block, and the real shaders are built later by
      // UpdatePSVideoFilter.
      CTestShader shader;
      if (shader.Create())
      {
        m_renderMethod = RENDER_PS;
        // YUV buffers and the colour shader are created from m_format, so it has to name a plane
        // layout from here on instead of a processor surface.
        if (m_format == RENDER_FMT_DXVA)
          m_format = RENDER_FMT_NV12;
      }
      else
      {
        CLog::Log(LOGNOTICE,
                  "D3D: unable to load test shader - D3D installation is most likely incomplete");
        notifications->queueNotification(2, "DirectX", Localized(2101), 5000, true, 1000);
        CLog::Log(LOGNOTICE, "D3D: falling back to SW mode");
        m_renderMethod = RENDER_SW;
      }
    }
    else if (m_requestedMethod != RENDER_METHOD_DXVA)
      m_renderMethod = RENDER_SW;
  }
  CLog::Log(LOGDEBUG, "CWinRenderer::SelectRenderMethod: Selected render method %d: %s",
            m_renderMethod, RenderMethodName(m_renderMethod));
  m_frameIdx = 0;
}

// Brings the software target in line with the current method. Other methods only lose an old
// target and succeed; the software method gets a new one of source size, because swscale converts
// without resizing.
bool CWinRenderer::UpdateRenderMethod()
{
  m_swTarget.Release();
  if (m_renderMethod != RENDER_SW)
    return true;
  if (!m_swTarget.Create(m_sourceWidth, m_sourceHeight, 1, D3D11_USAGE_DYNAMIC,
                         DXGI_FORMAT_B8G8R8X8_UNORM))
  {
    CLog::Log(LOGNOTICE, "CWinRenderer::UpdateRenderMethod: Failed to create sw render target.");
    return false;
  }
  return true;
}

CRendererCaps CWinRenderer::GetRenderInfo()
{
  CRendererCaps caps;
  caps.formats = m_formats;
  caps.max_buffer_size = MaxVideoBuffers;
  caps.optimal_buffer_size = m_renderMethod == RENDER_DXVA && m_processor
                                 ? static_cast<int>(m_processor->SurfaceCount())
                                 : 3;
  return caps;
}

// Brings the number of buffers to m_neededBuffers, capped at MaxVideoBuffers. It runs on every
// RenderUpdate, so buffers dropped by Configure or by a fallback to software reappear on the next
// frame.
void CWinRenderer::ManageTextures()
{
  if (m_neededBuffers > MaxVideoBuffers)
    m_neededBuffers = MaxVideoBuffers;
  if (m_bufferCount < m_neededBuffers)
  {
    for (int i = m_bufferCount; i < m_neededBuffers; ++i)
      CreateYV12Texture(i);
    // Set only after the loop, because CreateYV12Texture calls DeleteYV12Texture, which resets the
    // count to 0 each time. A slot whose creation failed stays null but is still counted, so users
    // of GetBuffer must test for null.
    m_bufferCount = m_neededBuffers;
  }
  else if (m_bufferCount > m_neededBuffers)
  {
    const int old = m_bufferCount;
    m_bufferCount = m_neededBuffers;
    // Keeps the current index inside the smaller ring before buffers go: shrinking from 5 to 3
    // with buffer 4 current gives 4 % 3 = 1. With no buffers wanted it becomes 0, which avoids a
    // division by zero.
    m_currentBuffer = m_neededBuffers > 0 ? m_currentBuffer % m_neededBuffers : 0;
    for (int i = m_neededBuffers; i < old; ++i)
      DeleteYV12Texture(i);
    // Repeats the assignment above because every DeleteYV12Texture call in the loop has set the
    // count to 0.
    m_bufferCount = m_neededBuffers;
  }
}

// Replaces the buffer in one slot with a new one of the kind the render method needs. On failure
// the slot stays null, since the old buffer is already deleted and the new one is stored only once
// its Create has succeeded.
bool CWinRenderer::CreateYV12Texture(int index)
{
  CScopedLock lock(CGraphicContext::GetInstance());
  DeleteYV12Texture(index);
  SVideoBuffer* buffer = nullptr;
  if (m_renderMethod == RENDER_DXVA)
    buffer = new DXVABuffer();
  else
  {
    auto* yuv = new YUVBuffer();
    // The last argument tells the buffer whether shaders will read it. Buffers made for the shader
    // method are therefore not reused for software rendering; UpdatePSVideoFilter deletes them
    // when it switches.
    if (!yuv->Create(m_format, m_sourceWidth, m_sourceHeight, m_renderMethod == RENDER_PS))
    {
      CLog::Log(LOGERROR,
                "CWinRenderer::CreateYV12Texture - Unable to create YV12 video texture %i", index);
      delete yuv;
      return false;
    }
    buffer = yuv;
  }
  m_videoBuffers[index] = buffer;
  buffer->StartDecode();
  buffer->Clear();
  CLog::Log(LOGDEBUG, "created video buffer %i", index);
  return true;
}

// Empties one slot and also sets the count of the whole ring to 0. A caller that keeps other
// buffers must restore m_bufferCount afterwards, as ManageTextures does; the rest rely on the zero
// to have the ring rebuilt.
void CWinRenderer::DeleteYV12Texture(int index)
{
  CScopedLock lock(CGraphicContext::GetInstance());
  delete m_videoBuffers[index];
  m_videoBuffers[index] = nullptr;
  m_bufferCount = 0;
}

// The slot after the current one, wrapping round: with 3 buffers and buffer 2 current it is (2 +
// 1) % 3 = 0. Without buffers it is -1, which GetImage passes on as failure.
int CWinRenderer::NextYV12Texture() const
{
  return m_bufferCount > 0 ? (m_currentBuffer + 1) % m_bufferCount : -1;
}

// Stores a picture by reference for the DXVA method. In other cases it returns false, and the
// picture has to be copied through GetImage and ReleaseImage.
bool CWinRenderer::AddVideoPicture(DecodedPicture* picture, int index)
{
  if (m_bufferCount == 0 || !picture)
    return false;
  if (m_renderMethod == RENDER_DXVA && index >= 0)
  {
    auto* buffer = dynamic_cast<DXVABuffer*>(GetBuffer(index));
    if (!buffer)
      return false;
    // Each DXVABuffer holds one reference to its picture, so the old one is given up before the
    // pointer is overwritten.
    if (buffer->pic)
      buffer->pic->Release();
    if (picture->format == RENDER_FMT_DXVA)
    {
      auto* pic = static_cast<DXVA::CRenderPicture*>(static_cast<void*>(picture->data[3]));
      buffer->pic = pic ? pic->AddRef() : nullptr;
    }
    else
      buffer->pic = m_processor ? m_processor->Convert(picture) : nullptr;
    buffer->frameIdx = m_frameIdx;
    // Indices advance by two per picture; NeedBufferForRef multiplies the number of past frames by
    // the same two, so both must change together.
    m_frameIdx += 2;
    return true;
  }
  // Decoder surfaces would be copied here; no hardware decoder hands out
  // surfaces on this platform, so the render manager copies through GetImage.
  return false;
}

// Hands out the planes of a buffer for the decoder to fill and returns its index, or -1 if there
// is none. A source of -1 picks the slot after the current one. A buffer that reports itself ready
// to render is refused, so a picture on show is not overwritten. The caller passes the returned
// index to ReleaseImage when the copy is done.
int CWinRenderer::GetImage(RenderBufferImage* image, int source, bool readonly)
{
  (void)readonly;
  if (source == -1)
    source = NextYV12Texture();
  if (source < 0 || m_bufferCount == 0 || !image)
    return -1;
  auto* buffer = dynamic_cast<YUVBuffer*>(GetBuffer(source));
  if (!buffer || buffer->IsReadyToRender())
    return -1;
  buffer->FillImage(*image);
  image->width = m_sourceWidth;
  image->height = m_sourceHeight;
  return source;
}

void CWinRenderer::ReleaseImage(int source, bool preserve)
{
  (void)preserve;
  if (auto* buffer = dynamic_cast<YUVBuffer*>(GetBuffer(source)))
    buffer->FinishDecode();
}

// Makes another buffer the current one: -1 means the next in the ring, and an index outside the
// ring falls back to 0. The old buffer returns to decoding first, so flipping to the same buffer
// still leaves it in the rendering state.
void CWinRenderer::FlipPage(int source)
{
  if (source == -1)
    source = NextYV12Texture();
  if (SVideoBuffer* current = GetBuffer(m_currentBuffer))
    current->StartDecode();
  m_currentBuffer = source >= 0 && source < m_bufferCount ? source : 0;
  if (SVideoBuffer* next = GetBuffer(m_currentBuffer))
    next->StartRender();
}

// Drops the picture reference of one DXVA buffer and clears the pointer, so that AddVideoPicture
// does not release the same picture twice. YUV buffers own their planes and need nothing here.
void CWinRenderer::ReleaseBuffer(int idx)
{
  if (m_renderMethod != RENDER_DXVA)
    return;
  if (auto* buffer = dynamic_cast<DXVABuffer*>(GetBuffer(idx)); buffer && buffer->pic)
  {
    buffer->pic->Release();
    buffer->pic = nullptr;
  }
}

// Tells whether the processor still needs this picture as a past reference for the current one.
// With 2 past frames and the current index at 10, a buffer with index 6 is kept (6 + 4 >= 10) and
// one with index 4 can be reused.
bool CWinRenderer::NeedBufferForRef(int idx)
{
  if (m_renderMethod != RENDER_DXVA || !m_processor)
    return false;
  auto* buffer = dynamic_cast<DXVABuffer*>(GetBuffer(idx));
  auto* current = dynamic_cast<DXVABuffer*>(GetBuffer(m_currentBuffer));
  if (!buffer || !buffer->pic || !current)
    return false;
  return buffer->frameIdx + m_processor->PastFrameCount() * 2 >= current->frameIdx;
}

bool CWinRenderer::Supports(ERENDERFEATURE feature)
{
  switch (feature)
  {
    case RENDERFEATURE_BRIGHTNESS:
    case RENDERFEATURE_CONTRAST:
    case RENDERFEATURE_NONLINSTRETCH:
    case RENDERFEATURE_ROTATION:
    case RENDERFEATURE_STRETCH:
    case RENDERFEATURE_ZOOM:
    case RENDERFEATURE_VERTICAL_SHIFT:
    case RENDERFEATURE_PIXEL_RATIO:
    case RENDERFEATURE_POSTPROCESS:
      return true;
    default:
      return false;
  }
}

bool CWinRenderer::SupportsInterlaceMethod(int method)
{
  if (method == 1)
    return true;
  if (m_renderMethod == RENDER_DXVA || m_format == RENDER_FMT_DXVA)
    return false;
  return method == 7 || method == 16 || method == 20;
}

int CWinRenderer::AutoInterlaceMethod()
{
  return m_renderMethod == RENDER_DXVA ? 17 : 16;
}

// Answers for the render method in force, so the result may change after a fallback or a new
// destination rectangle. UpdateVideoFilter uses it to turn an unsupported choice into the
// automatic one.
bool CWinRenderer::Supports(int scalingMethod)
{
  // Convolution scaling is allowed only for unrotated video on a sufficient feature level, and
  // only if the size changes by at least the percentage in the settings on one axis. A width of
  // 1280 shown at 1920 gives |1280 - 1920| / 1280 = 50 percent, which passes a threshold of 20.
  // Shrinking counts like enlarging, and unscaled video gives 0.
  auto hqAllowed = [this]() {
    CRenderSystemDX* system = RenderSystem();
    if (!system || system->GetFeatureLevel() < D3D_FEATURE_LEVEL_9_3 || m_renderOrientation != 0)
      return false;
    const float threshold = static_cast<float>(
        CSettings::Get().GetInt(CSettings::SETTING_VIDEOPLAYER_HQSCALERS));
    const float sw = static_cast<float>(m_sourceWidth), sh = static_cast<float>(m_sourceHeight);
    const float scaleX = std::fabs((sw - m_destRect.Width()) / sw) * 100.0f;
    const float scaleY = std::fabs((sh - m_destRect.Height()) / sh) * 100.0f;
    return scaleX >= threshold || scaleY >= threshold;
  };
  switch (m_renderMethod)
  {
    case RENDER_SW:
      return scalingMethod == VS_SCALINGMETHOD_NEAREST ||
             scalingMethod == VS_SCALINGMETHOD_LINEAR || scalingMethod == VS_SCALINGMETHOD_AUTO;
    case RENDER_DXVA:
      if (scalingMethod == VS_SCALINGMETHOD_DXVA_HARDWARE || scalingMethod == VS_SCALINGMETHOD_AUTO)
        return true;
      return CAdvancedSettings::GetInstance().DXVAAllowHqScaling && m_renderOrientation == 0 &&
             IsConvolutionMethod(scalingMethod) && hqAllowed();
    case RENDER_PS:
      if (scalingMethod == VS_SCALINGMETHOD_AUTO || scalingMethod == VS_SCALINGMETHOD_LINEAR)
        return true;
      return IsConvolutionMethod(scalingMethod) && hqAllowed();
    default:
      return false;
  }
}

void CWinRenderer::Update()
{
  if (m_configured)
    ManageRenderArea();
}

// Entry point for one frame. Clearing and blending are done even before Configure, while buffers,
// layout and drawing wait until m_configured is set.
void CWinRenderer::RenderUpdate(bool clear, unsigned int flags, unsigned int alpha)
{
  CRenderSystemDX* system = RenderSystem();
  // Black in limited range is level 16, hence 0x10 in each colour channel; full range clears to 0.
  if (clear && system)
    system->ClearBuffers(UseLimitedColor() ? 0x00101010 : 0);
  if (system && system->Created())
    system->EnableBlending(alpha < 255);
  if (!m_configured)
    return;
  // Has to come before Render, which looks up the current buffer and draws nothing if the slot is
  // empty.
  ManageTextures();
  CScopedLock lock(CGraphicContext::GetInstance());
  ManageRenderArea();
  Render(flags);
}

// Draws the current buffer with the selected method. RenderUpdate calls it for the screen, and
// RenderCapture calls it with the destination rectangle and corners swapped for those of the
// capture.
void CWinRenderer::Render(unsigned int flags)
{
  CRenderSystemDX* system = RenderSystem();
  if (m_renderMethod == RENDER_DXVA)
  {
    UpdateVideoFilter();
    RenderProcessor(flags);
    if (m_useHQScaler && system)
      system->ApplyStateBlock();
    return;
  }
  SVideoBuffer* current = GetBuffer(m_currentBuffer);
  if (!current || !current->IsReadyToRender())
    return;
  // This can switch the method to software and delete all buffers, so current must not be used
  // after it. The method is therefore tested only below, and RenderSW and Stage1 look the buffer
  // up again. After such a switch this frame shows no picture, and the next RenderUpdate recreates
  // the buffers.
  UpdateVideoFilter();
  CScopedLock lock(CGraphicContext::GetInstance());
  if (m_renderMethod == RENDER_SW)
    RenderSW();
  else if (m_renderMethod == RENDER_PS)
  {
    Stage1();
    if (m_useHQScaler)
      Stage2();
  }
  if (system)
    system->ApplyStateBlock();
}

// Rebuilds the scaling setup when the setting changes or m_filterInitialized has been cleared;
// otherwise it returns at once, as it runs on every frame.
void CWinRenderer::UpdateVideoFilter()
{
  const int wanted = VideoSettings().scalingMethod;
  if (m_scalingMethodGui == wanted && m_filterInitialized)
    return;
  m_filterInitialized = true;
  // The user's choice is kept apart from the method actually used. The latter may be replaced
  // below, and comparing the setting with it would rebuild the shaders on every frame.
  m_scalingMethodGui = wanted;
  m_scalingMethod = wanted;
  if (!Supports(m_scalingMethod))
  {
    CLog::Log(LOGWARNING,
              "CWinRenderer::UpdateVideoFilter - chosen scaling method %d is not supported by "
              "renderer",
              m_scalingMethod);
    m_scalingMethod = VS_SCALINGMETHOD_AUTO;
  }
  if (m_renderMethod == RENDER_SW)
  {
    SelectSWVideoFilter();
    return;
  }
  SelectPSVideoFilter();
  UpdatePSVideoFilter();
}

void CWinRenderer::SelectSWVideoFilter()
{
  m_textureFilter = m_scalingMethod == VS_SCALINGMETHOD_LINEAR ||
                            m_scalingMethod == VS_SCALINGMETHOD_AUTO
                        ? 1
                        : 2;
}

// Settles the method actually used and whether a second, convolution stage is needed. Automatic
// scaling takes the fast Lanczos kernel only for small sources shown in a larger area at a
// moderate frame rate; otherwise the colour stage does the resizing itself.
void CWinRenderer::SelectPSVideoFilter()
{
  m_useHQScaler = IsConvolutionMethod(m_scalingMethod);
  if (m_scalingMethod == VS_SCALINGMETHOD_AUTO)
  {
    if (m_renderMethod == RENDER_DXVA)
    {
      m_scalingMethod = VS_SCALINGMETHOD_DXVA_HARDWARE;
      m_useHQScaler = false;
    }
    else
    {
      const CGraphicContext& context = CGraphicContext::GetInstance();
      const bool small = m_sourceWidth < 1280 && m_sourceHeight < 720 &&
                         static_cast<int>(m_sourceWidth) < context.GetWidth() &&
                         static_cast<int>(m_sourceHeight) < context.GetHeight();
      // The 0.01 lets a stream at exactly the limit through: with a limit of 30, a rate of 30.0 is
      // below 30.01 and passes.
      if (small && m_fps < CAdvancedSettings::GetInstance().videoAutoScaleMaxFps + 0.01f &&
          Supports(VS_SCALINGMETHOD_LANCZOS3_FAST))
      {
        m_scalingMethod = VS_SCALINGMETHOD_LANCZOS3_FAST;
        m_useHQScaler = true;
      }
    }
  }
  // The convolution stage takes an upright rectangle only, so rotated video is drawn directly by
  // the colour stage, which accepts four free corners.
  if (m_renderOrientation != 0)
    m_useHQScaler = false;
}

// Builds the shaders for the choice made by SelectPSVideoFilter and gives up quality step by step:
// two-pass scaler, one-pass scaler, colour shader alone, and finally the software method. After
// each failure m_useHQScaler is brought back in line, because Stage1 and Render decide by it where
// to draw.
void CWinRenderer::UpdatePSVideoFilter()
{
  delete m_scalerShader;
  m_scalerShader = nullptr;
  if (m_useHQScaler)
  {
    m_scalerShader = new CConvolutionShaderSeparable();
    if (!m_scalerShader->Create(m_scalingMethod))
    {
      delete m_scalerShader;
      m_scalerShader = nullptr;
      CLog::Log(LOGNOTICE, "CWinRenderer::UpdatePSVideoFilter: two pass convolution shader init "
                           "problem, falling back to one pass.");
    }
    if (!m_scalerShader)
    {
      m_scalerShader = new CConvolutionShader1Pass();
      if (!m_scalerShader->Create(m_scalingMethod))
      {
        delete m_scalerShader;
        m_scalerShader = nullptr;
        GetServices<VideoRenderServices>()->queueNotification(3, Localized(34400), Localized(34401),
                                                              5000, true, 1000);
        m_useHQScaler = false;
      }
    }
  }
  // The intermediate target has the size of the source, because Stage1 only converts colours when
  // a scaler follows and leaves the resizing to Stage2.
  if (m_useHQScaler && !CreateIntermediateRenderTarget(m_sourceWidth, m_sourceHeight))
  {
    delete m_scalerShader;
    m_scalerShader = nullptr;
    m_useHQScaler = false;
  }

  delete m_colorShader;
  m_colorShader = nullptr;
  if (m_renderMethod == RENDER_DXVA)
  {
    if (!m_useHQScaler)
      CreateIntermediateRenderTarget(m_destWidth, m_destHeight);
    return;
  }
  if (m_useHQScaler)
  {
    m_colorShader = new CYUV2RGBShader();
    if (m_colorShader->Create(m_sourceWidth, m_sourceHeight, m_format))
      return;
    // The colour shader failed next to a scaler, so the scaler and its target are freed before the
    // colour shader is tried once more alone.
    m_intermediateTarget.Release();
    delete m_scalerShader;
    m_scalerShader = nullptr;
    delete m_colorShader;
    m_colorShader = nullptr;
    m_useHQScaler = false;
  }
  m_colorShader = new CYUV2RGBShader();
  if (m_colorShader->Create(m_sourceWidth, m_sourceHeight, m_format))
    return;
  delete m_colorShader;
  m_colorShader = nullptr;

  // Without a colour stage the shader method would draw nothing at all:
  // convert in software instead, from buffers it can read.
  CLog::Log(LOGERROR, "CWinRenderer::UpdatePSVideoFilter: no colour shader, falling back to "
                      "the software method");
  // Must be set before UpdateRenderMethod, which creates the software target only for this method.
  // The buffers are deleted because they were created for shaders, and clearing the ring also sets
  // m_bufferCount to 0, so ManageTextures makes new ones.
  m_renderMethod = RENDER_SW;
  UpdateRenderMethod();
  for (int i = 0; i < MaxVideoBuffers; ++i)
    DeleteYV12Texture(i);
  m_currentBuffer = 0;
  SelectSWVideoFilter();
}

// Ensures a render target of the given size, keeping the existing one if size and format already
// match. It prefers the format with alpha outside the DXVA method if the device can both render to
// it and sample it, since Stage1 writes it and Stage2 reads it. A texture without a framebuffer
// counts as failure.
bool CWinRenderer::CreateIntermediateRenderTarget(unsigned int width, unsigned int height)
{
  DXGI_FORMAT format = DXGI_FORMAT_B8G8R8X8_UNORM;
  if (m_renderMethod != RENDER_DXVA)
  {
    CRenderSystemDX* system = RenderSystem();
    if (system && system->IsFormatSupported(DXGI_FORMAT_B8G8R8A8_UNORM,
                                            D3D11_FORMAT_SUPPORT_RENDER_TARGET |
                                                D3D11_FORMAT_SUPPORT_SHADER_SAMPLE))
      format = DXGI_FORMAT_B8G8R8A8_UNORM;
  }
  if (m_intermediateTarget.Get() && m_intermediateTarget.GetFormat() == format &&
      m_intermediateTarget.GetWidth() == width && m_intermediateTarget.GetHeight() == height)
    return true;
  m_intermediateTarget.Release();
  CLog::Log(LOGDEBUG, "CWinRenderer::CreateIntermediateRenderTarget: format %i",
            static_cast<int>(format));
  if (!m_intermediateTarget.Create(width, height, 1, D3D11_USAGE_DEFAULT, format) ||
      !m_intermediateTarget.GetRenderTarget())
  {
    CLog::Log(LOGERROR, "CWinRenderer::CreateIntermediateRenderTarget: intermediate render "
                        "target creation failed.");
    return false;
  }
  return true;
}

// Converts the current YUV buffer to RGB. With a scaler it draws at source size into the
// intermediate target; otherwise it draws straight to the screen or capture and resizes on the
// way. Framebuffer, viewport and scissor state are put back so that Stage2 and later drawing find
// them as before.
void CWinRenderer::Stage1()
{
  CRenderSystemDX* system = RenderSystem();
  auto* buffer = dynamic_cast<YUVBuffer*>(GetBuffer(m_currentBuffer));
  if (!m_colorShader || !system || !buffer)
    return;
  CRect oldViewPort;
  system->GetViewPort(oldViewPort);
  GLint oldTarget = 0;
  if (m_useHQScaler)
  {
    // The bound framebuffer is remembered instead of assuming the screen, because during a capture
    // it is the capture's target.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldTarget);
    glBindFramebuffer(GL_FRAMEBUFFER, m_intermediateTarget.GetRenderTarget());
    glViewport(0, 0, static_cast<GLsizei>(m_intermediateTarget.GetWidth()),
               static_cast<GLsizei>(m_intermediateTarget.GetHeight()));
    // The scissor rectangle belongs to the screen and would cut off parts of the offscreen
    // picture.
    glDisable(GL_SCISSOR_TEST);
  }
  else if (m_capture)
  {
    ApplyCaptureViewport();
  }
  else
  {
    system->SetViewPort(CRect(0, 0, static_cast<float>(system->GetBackBufferWidth()),
                              static_cast<float>(system->GetBackBufferHeight())));
  }

  CPoint dest[4];
  if (m_renderOrientation != 0)
  {
    for (int i = 0; i < 4; ++i)
      dest[i] = m_rotatedDestCoords[i];
  }
  else
  {
    // For the intermediate target source and destination rectangles are equal, so each source
    // pixel lands on the same position. Stereo correction is skipped in that case because Stage2
    // applies it when drawing to the final position; doing it here too would shift the picture
    // twice.
    CRect rect = m_useHQScaler ? m_sourceRect : m_destRect;
    if (!m_useHQScaler)
    {
      const CGraphicContext& context = CGraphicContext::GetInstance();
      const CPoint a = context.StereoCorrection(CPoint(rect.x1, rect.y1));
      const CPoint b = context.StereoCorrection(CPoint(rect.x2, rect.y2));
      rect = CRect(a.x, a.y, b.x, b.y);
    }
    // Corners run clockwise from the top left, the same order RenderCapture uses for
    // m_rotatedDestCoords.
    dest[0] = CPoint(rect.x1, rect.y1);
    dest[1] = CPoint(rect.x2, rect.y1);
    dest[2] = CPoint(rect.x2, rect.y2);
    dest[3] = CPoint(rect.x1, rect.y2);
  }
  const CVideoSettings video = VideoSettings();
  m_colorShader->Render(m_sourceRect, dest, video.contrast, video.brightness, m_flags, buffer);

  if (m_useHQScaler)
  {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldTarget));
    system->RestoreViewPort();
    if (system->ScissorsEnabled())
      glEnable(GL_SCISSOR_TEST);
  }
  else
    system->SetViewPort(oldViewPort);
}

// Resizes the intermediate picture into the destination rectangle. It depends on Stage1 having
// filled the target and bound the previous framebuffer again, since it draws into whatever is
// bound.
void CWinRenderer::Stage2()
{
  if (!m_scalerShader)
    return;
  const bool limited = m_renderMethod == RENDER_DXVA && UseLimitedColor();
  ApplyCaptureViewport();
  const CGraphicContext& context = CGraphicContext::GetInstance();
  const CPoint a = context.StereoCorrection(CPoint(m_destRect.x1, m_destRect.y1));
  const CPoint b = context.StereoCorrection(CPoint(m_destRect.x2, m_destRect.y2));
  m_scalerShader->Render(m_intermediateTarget, m_sourceWidth, m_sourceHeight, m_destWidth,
                         m_destHeight, m_sourceRect, CRect(a.x, a.y, b.x, b.y), limited);
}

// Converts the current buffer to BGRA on the CPU and has ScaleFixedPipeline draw it. Source planes
// and target are locked for the conversion, and whatever was locked is unlocked again even if the
// conversion has to be skipped.
void CWinRenderer::RenderSW()
{
  auto* buffer = dynamic_cast<YUVBuffer*>(GetBuffer(m_currentBuffer));
  if (!buffer)
    return;
  const AVPixelFormat format = SoftwareFormat(m_format);
  // Returns the old context if the parameters are unchanged and otherwise frees it and makes a new
  // one, so the result must replace the member. Input and output sizes are equal: only the pixel
  // format changes here, and the resizing is left to the quad.
  m_swScaleContext = sws_getCachedContext(
      m_swScaleContext, static_cast<int>(m_sourceWidth), static_cast<int>(m_sourceHeight), format,
      static_cast<int>(m_sourceWidth), static_cast<int>(m_sourceHeight), AV_PIX_FMT_BGRA,
      SWS_FAST_BILINEAR | static_cast<int>(SwScaleCPUFlags()), nullptr, nullptr, nullptr);
  if (m_swScaleContext)
  {
    // The stream's matrix and range, as the shader method applies them;
    // swscale's default would show every stream as limited-range BT.601.
    int space = SWS_CS_DEFAULT;
    switch (m_flags & RenderFlagYuvCoefMask)
    {
      case RenderFlagYuvCoefBt709:
        space = SWS_CS_ITU709;
        break;
      case RenderFlagYuvCoefSmpte240m:
        space = SWS_CS_SMPTE240M;
        break;
      case RenderFlagYuvCoefBt2020:
        space = SWS_CS_BT2020;
        break;
      default:
        break;
    }
    const int fullRange = (m_flags & RenderFlagYuvFullRange) ? 1 : 0;
    // The output is full-range RGB. Brightness 0 and the two values 1 << 16, which are 1.0 in
    // 16.16 fixed point for contrast and saturation, leave the picture unadjusted; the user's
    // settings are applied later in ScaleFixedPipeline.
    sws_setColorspaceDetails(m_swScaleContext, sws_getCoefficients(space), fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  }

  std::uint8_t* src[4] = {};
  int srcStride[4] = {};
  D3D11_MAPPED_SUBRESOURCE planes[3] = {};
  for (unsigned int i = 0; i < buffer->GetActivePlanes(); ++i)
  {
    CD3DTexture& texture = buffer->planes[i].texture;
    // Planes with default or dynamic usage are not mapped for reading and count as a failed lock.
    // The entry is zeroed, so the null pointer stops the conversion below and prevents an unlock
    // without a lock.
    if (texture.GetUsage() == D3D11_USAGE_DEFAULT || texture.GetUsage() == D3D11_USAGE_DYNAMIC ||
        !texture.Lock(0, &planes[i], D3D11_MAP_READ))
    {
      CLog::Log(LOGERROR, "CWinRenderer::RenderSW - failed to lock yuv textures into memory");
      planes[i] = {};
    }
    src[i] = static_cast<std::uint8_t*>(planes[i].pData);
    srcStride[i] = static_cast<int>(planes[i].RowPitch);
  }
  D3D11_MAPPED_SUBRESOURCE target{};
  if (!m_swTarget.Lock(0, &target, D3D11_MAP_WRITE_DISCARD))
    CLog::Log(LOGERROR, "CWinRenderer::RenderSW - failed to lock swtarget texture into memory");

  // swscale would read or write through a null pointer, so one missing plane, target or context
  // skips the whole conversion.
  bool planesReady = m_swScaleContext && target.pData;
  for (unsigned int i = 0; i < buffer->GetActivePlanes(); ++i)
    planesReady = planesReady && src[i];
  if (planesReady)
  {
    std::uint8_t* dst[4] = {static_cast<std::uint8_t*>(target.pData)};
    int dstStride[4] = {static_cast<int>(target.RowPitch)};
    sws_scale(m_swScaleContext, src, srcStride, 0, static_cast<int>(m_sourceHeight), dst,
              dstStride);
  }

  for (unsigned int i = 0; i < buffer->GetActivePlanes(); ++i)
  {
    if (!buffer->planes[i].texture.Get())
      CLog::Log(LOGERROR, "CWinRenderer::RenderSW - failed to unlock yuv textures");
    else if (planes[i].pData)
      buffer->planes[i].texture.Unlock(0);
  }
  if (!m_swTarget.Get())
    CLog::Log(LOGERROR, "CWinRenderer::RenderSW - failed to unlock swtarget texture");
  else if (target.pData)
    m_swTarget.Unlock(0);

  // Both edges on the negative side mean the picture lies wholly left of or above the visible
  // area, for instance x from -300 to -20, so nothing needs drawing.
  if ((m_destRect.x1 < 0 && m_destRect.x2 < 0) || (m_destRect.y1 < 0 && m_destRect.y2 < 0))
    return;
  ScaleFixedPipeline();
}

// Draws the software target as a textured quad over m_rotatedDestCoords, which covers both
// rotation and captures. This is where resizing, contrast and brightness happen for the software
// method.
void CWinRenderer::ScaleFixedPipeline()
{
  CRenderSystemDX* system = RenderSystem();
  const float width = static_cast<float>(m_swTarget.GetWidth());
  const float height = static_cast<float>(m_swTarget.GetHeight());
  if (!system || width == 0.0f || height == 0.0f)
    return;
  if (CGUIShaderDX* shader = system->GetGUIShader())
  {
    (void)shader;
    // The filter is stored in the texture object, so it can be set through texture unit 1 and the
    // texture unbound again before the quad is drawn. Unit 0 is made active again at the end, as
    // it is the usual default.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_swTarget.GetShaderResource());
    const GLint filter = m_textureFilter == 1 ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
  }
  const CVideoSettings video = VideoSettings();
  // Contrast and brightness travel to the shader in the red and green bytes of the quad's colour.
  // A setting of 50 gives 0.5 * 255 = 127.5, cut to 127, so both at 50 make 0xFF7F7FFF. Settings
  // up to 100 stay within a byte; a larger one would spill into the neighbouring channel.
  const auto red = static_cast<std::uint32_t>(video.contrast * 0.01f * 255.0f);
  const auto green = static_cast<std::uint32_t>(video.brightness * 0.01f * 255.0f);
  const std::uint32_t color = 0xFF000000u | (red << 16) | (green << 8) | 0xFFu;
  const unsigned int view = m_swTarget.GetShaderResource();
  // Texture coordinates run from 0 to 1, so the source rectangle in pixels is divided by the size
  // of the target.
  const CRect coords(m_sourceRect.x1 / width, m_sourceRect.y1 / height, m_sourceRect.x2 / width,
                     m_sourceRect.y2 / height);
  // 50 is the neutral value of both settings; then the plain texture shader is enough.
  const bool adjusted = video.brightness != 50.0f || video.contrast != 50.0f;
  CD3DHelper::DrawQuad(m_rotatedDestCoords, color, 1, &view, &coords,
                       adjusted ? GuiShaderMethod::VideoContrastBrightness
                                : GuiShaderMethod::VideoTexture);
}

void CWinRenderer::RenderProcessor(unsigned int flags)
{
  // The video processor never opens on this platform (see CProcessorHD), so
  // the DXVA method is never selected and nothing reaches here with a
  // picture to draw.
  (void)flags;
}

// Draws the current picture into a capture by pointing the destination at it for one Render call.
// False means nothing was attempted; after true, the state of the capture tells whether it worked.
bool CWinRenderer::RenderCapture(CRenderCapture* capture)
{
  if (!m_configured || m_bufferCount == 0 || !capture)
    return false;
  const CRect savedDest = m_destRect;
  for (int i = 0; i < 4; ++i)
    m_savedRotatedDestCoords[i] = m_rotatedDestCoords[i];
  const auto width = static_cast<float>(capture->GetWidth());
  const auto height = static_cast<float>(capture->GetHeight());
  // Both forms of the destination are replaced, because Stage1 and Stage2 read m_destRect for
  // upright video while ScaleFixedPipeline reads the corner points.
  m_destRect = CRect(0.0f, 0.0f, width, height);
  m_rotatedDestCoords[0] = CPoint(0.0f, 0.0f);
  m_rotatedDestCoords[1] = CPoint(width, 0.0f);
  m_rotatedDestCoords[2] = CPoint(width, height);
  m_rotatedDestCoords[3] = CPoint(0.0f, height);

  // Framebuffer and viewport are read before BeginRender, which may change them, and restored on
  // the failure path as well.
  GLint previousTarget = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousTarget);
  GLint previousViewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, previousViewport);
  capture->BeginRender();
  if (capture->GetState() != CAPTURE_STATE_FAILED)
  {
    // While m_capture is set, the stages use the capture's size as viewport. It must be null again
    // before the next screen frame, or that frame would be drawn with the wrong viewport.
    m_capture = capture;
    Render(0);
    m_capture = nullptr;
    capture->EndRender();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousTarget));
  glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);

  m_destRect = savedDest;
  for (int i = 0; i < 4; ++i)
    m_rotatedDestCoords[i] = m_savedRotatedDestCoords[i];
  return true;
}

// A capture's target can be larger than the back buffer, whose viewport
// would clip it.
void CWinRenderer::ApplyCaptureViewport()
{
  if (m_capture)
    glViewport(0, 0, static_cast<GLsizei>(m_capture->GetWidth()),
               static_cast<GLsizei>(m_capture->GetHeight()));
}

// Rebuilds the renderer for the stream already configured, for example after the requested method
// has changed. PreInit discards everything and clears m_configured, so the end of Configure is
// repeated here with the stored size and format. Buffers and shaders follow on the next
// RenderUpdate; the result is false only if the software target cannot be created.
bool CWinRenderer::FlushRenderer()
{
  PreInit();
  SetViewMode(VideoSettings().viewMode);
  ManageRenderArea();
  m_configured = true;
  SelectRenderMethod();
  return UpdateRenderMethod();
}
