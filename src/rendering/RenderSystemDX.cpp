#include "rendering/RenderSystemDX.h"

#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "core/Log.h"
#include "gui/lib/GraphicContextLink.h"
#include "rendering/D3DResource.h"
#include "rendering/GUIShaderDX.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>

namespace
{

constexpr int GuiMsgRendererLost = 35;
constexpr int GuiMsgRendererReset = 36;

RenderSystemServices& Services()
{
  static RenderSystemServices services;
  return services;
}

RenderStereoMode ContextStereoMode()
{
  return static_cast<RenderStereoMode>(GetServices<GraphicContextLink>()->getStereoMode());
}

void RequestStereoMode(RenderStereoMode mode)
{
  GetServices<GraphicContextLink>()->setNextStereoMode(mode);
}

void NotifyAllWindows(int message)
{
  if (Services().notifyAllWindows)
    Services().notifyAllWindows(message);
}

std::wstring Widen(const std::string& text)
{
  return std::wstring(text.begin(), text.end());
}

// Nearest integer with halves upwards: round-to-even of 2v + 0.5, halved.
int RoundScissorEdge(float value)
{
  return static_cast<int>(std::lrint(2.0f * value + 0.5f)) >> 1;
}

struct ErrorName
{
  HRESULT hr;
  const char* name;
  const char* description;
};

constexpr ErrorName kErrorNames[] = {
    {S_OK, "S_OK", "The operation completed successfully."},
    {S_FALSE, "S_FALSE", "The operation completed without error but did nothing."},
    {E_FAIL, "E_FAIL", "Unspecified failure."},
    {E_INVALIDARG, "E_INVALIDARG", "An invalid argument was passed."},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "Not enough memory to complete the call."},
    {DXGI_STATUS_OCCLUDED, "DXGI_STATUS_OCCLUDED", "The window content is not visible."},
    {DXGI_ERROR_INVALID_CALL, "DXGI_ERROR_INVALID_CALL",
     "The call is invalid for the current state of the presentation."},
    {DXGI_ERROR_NOT_FOUND, "DXGI_ERROR_NOT_FOUND", "The object was not found."},
    {DXGI_ERROR_UNSUPPORTED, "DXGI_ERROR_UNSUPPORTED",
     "The requested functionality is not supported by the device or the driver."},
    {DXGI_ERROR_DEVICE_REMOVED, "DXGI_ERROR_DEVICE_REMOVED",
     "The GPU device instance has been lost."},
    {DXGI_ERROR_DEVICE_RESET, "DXGI_ERROR_DEVICE_RESET",
     "The GPU device has been reset because of a badly formed command."},
};

double RateOf(const DXGI_MODE_DESC& mode)
{
  return mode.RefreshDenominator ? double(mode.RefreshNumerator) / mode.RefreshDenominator : 0.0;
}

using Matrix4 = float[4][4];

void SetIdentity(Matrix4& m)
{
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      m[r][c] = r == c ? 1.0f : 0.0f;
}

GuiMatrix ToGuiMatrix(const Matrix4& m)
{
  GuiMatrix matrix;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      matrix.m[r][c] = m[r][c];
  return matrix;
}

void FreeShader(CGUIShaderDX*& shader)
{
  if (!shader)
    return;
  shader->Release();
  delete shader;
  shader = nullptr;
}

// The whole depth and stencil buffers, whatever the scissor.
void ClearDepthStencil()
{
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearDepthf(1.0f);
  glClearStencil(0);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void SetCapability(GLenum capability, bool enable)
{
  if (enable)
    glEnable(capability);
  else
    glDisable(capability);
}

} // namespace

struct CRenderSystemDX::PendingCall
{
  std::function<void()> call;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool ran = false;
};

CRenderSystemDX::CRenderSystemDX()
{
  // Resources reach their render system through this for as long as the
  // object lives, so that they can always unregister.
  SetD3DRenderSystem(this);
}

CRenderSystemDX::~CRenderSystemDX()
{
  CancelRenderThreadCalls();
  if (GetD3DRenderSystem() == this)
    SetD3DRenderSystem(nullptr);
}

void CRenderSystemDX::SetServices(const RenderSystemServices& services)
{
  Services() = services;
}

std::string CRenderSystemDX::FormatErrorText(HRESULT hr)
{
  const char* name = "Unknown";
  const char* description = "Unknown error.";
  for (const ErrorName& entry : kErrorNames)
  {
    if (entry.hr != hr)
      continue;
    name = entry.name;
    description = entry.description;
    break;
  }
  char text[1100];
  std::snprintf(text, sizeof(text), "%X - %s (%s)", static_cast<unsigned int>(hr), name,
                description);
  return text;
}

// ---------------------------------------------------------------- device

bool CRenderSystemDX::InitRenderSystem()
{
  CLog::Log(LOGDEBUG, "CRenderSystemDX::InitRenderSystem - Initializing D3D11 Factory...");
  // EGL is linked in; its displays are opened per device.
  m_factory = true;
  UpdateMonitor();
  return CreateDevice();
}

void CRenderSystemDX::UpdateMonitor() {}

void CRenderSystemDX::SetMonitor(HMONITOR monitor)
{
  if (!m_factory)
    return;
  const int index = static_cast<int>(monitor) - 1;
  if (m_output >= 0 && m_output == index)
    return;

  for (const CGLESDevice::Output& output : CGLESDevice::Outputs(m_hWnd))
  {
    if (output.index != index)
      continue;
    CLog::Log(LOGDEBUG, "CRenderSystemDX::SetMonitor - Selected %s output. ", output.name.c_str());
    m_output = output.index;
    // Every output hangs off the one GLES driver.
    constexpr std::uint64_t driverLuid = 1;
    if (m_adapterDesc.luid != driverLuid)
    {
      m_adapterSelected = true;
      m_adapterDesc.luid = driverLuid;
      if (m_adapterDesc.description.empty())
        m_adapterDesc.description = L"EGL";
      CLog::Log(LOGDEBUG, "CRenderSystemDX::SetMonitor - Selected %ls adapter. ",
                m_adapterDesc.description.c_str());
      m_needsRecreation = true;
    }
    return;
  }
}

bool CRenderSystemDX::CreateDevice()
{
  CScopedLock lock(m_resourceSection);
  const char* prefix = "CRenderSystemDX::CreateDevice";

  for (void* fence : m_frameFences)
    glDeleteSync(static_cast<GLsync>(fence));
  m_frameFences.clear();
  m_device.reset();

  std::string error;
  m_device = CGLESDevice::Create(m_hWnd, error);
  if (!m_device)
  {
    CLog::Log(LOGERROR, "%s - D3D11 device creation failure with error %s.", prefix, error.c_str());
    return false;
  }
  m_featureLevel = (m_device->VersionMajor() > 3 ||
                    (m_device->VersionMajor() == 3 && m_device->VersionMinor() >= 1))
                       ? D3D_FEATURE_LEVEL_11_0
                       : D3D_FEATURE_LEVEL_10_0;

  m_adapterDesc.description = Widen(m_device->Renderer());
  m_adapterDesc.luid = 1;
  if (!m_adapterSelected)
  {
    m_adapterSelected = true;
    CLog::Log(LOGDEBUG, "CRenderSystemDX::CreateDevice - Selected %ls adapter. ",
              m_adapterDesc.description.c_str());
  }

  if (m_output < 0)
    SetMonitor(CGLESDevice::OutputOfWindow(m_hFocusWnd ? m_hFocusWnd : m_hWnd) + 1);

  // GLES has no deferred contexts: the drawing context is the immediate one,
  // whatever "allowdeferredrendering" says.

  if (m_featureLevel < D3D_FEATURE_LEVEL_9_3)
    m_maxTextureSize = 2048;
  else if (m_featureLevel < D3D_FEATURE_LEVEL_10_0)
    m_maxTextureSize = 4096;
  else
    m_maxTextureSize = 8192;
  m_maxTextureSize = std::min(m_maxTextureSize, m_device->MaxTextureSize());

  SetMaximumFrameLatency(2 - (m_useWindowedDX ? 1 : 0));

  CLog::Log(LOGDEBUG, "%s - on adapter %ls (VendorId: %#x DeviceId: %#x) with feature level %#x.",
            prefix, m_adapterDesc.description.c_str(), m_adapterDesc.vendorId,
            m_adapterDesc.deviceId, static_cast<unsigned int>(m_featureLevel));
  m_renderRenderer = m_device->Renderer();
  char version[256];
  std::snprintf(version, sizeof(version), "%s (FL %d.%d)", m_device->Version().c_str(),
                (m_featureLevel >> 12) & 0xF, (m_featureLevel >> 8) & 0xF);
  m_renderVersion = version;

  m_renderCaps = 0;
  constexpr unsigned int blockUsage = D3D11_FORMAT_SUPPORT_TEXTURE2D |
                                      D3D11_FORMAT_SUPPORT_SHADER_SAMPLE;
  if (IsFormatSupported(DXGI_FORMAT_BC1_UNORM, blockUsage) &&
      IsFormatSupported(DXGI_FORMAT_BC2_UNORM, blockUsage) &&
      IsFormatSupported(DXGI_FORMAT_BC3_UNORM, blockUsage))
    m_renderCaps |= RENDER_CAPS_DXT;
  m_renderCaps |= RENDER_CAPS_NPOT;
  if (m_renderCaps & RENDER_CAPS_DXT)
    m_renderCaps |= RENDER_CAPS_DXT_NPOT;
  m_renderCaps &= ~CAdvancedSettings::GetInstance().restrictCapsMask;
  if (m_renderCaps & RENDER_CAPS_DXT)
    CLog::Log(LOGDEBUG, "%s - RENDER_CAPS_DXT", prefix);
  if (m_renderCaps & RENDER_CAPS_NPOT)
    CLog::Log(LOGDEBUG, "%s - RENDER_CAPS_NPOT", prefix);
  if (m_renderCaps & RENDER_CAPS_DXT_NPOT)
    CLog::Log(LOGDEBUG, "%s - RENDER_CAPS_DXT_NPOT", prefix);

  if (!CreateStates() || !InitGUIShader() || !CreateWindowSizeDependentResources())
    return false;

  m_bRenderCreated = true;
  m_needsRecreation = false;
  {
    std::lock_guard<std::mutex> lock(m_callMutex);
    m_acceptCalls = true;
    m_renderThread = std::this_thread::get_id();
  }
  for (ID3DResource* resource : std::vector<ID3DResource*>(m_resources))
    if (std::find(m_resources.begin(), m_resources.end(), resource) != m_resources.end())
      resource->OnCreateDevice();
  RestoreViewPort();
  return true;
}

bool CRenderSystemDX::CreateStates()
{
  if (!m_device)
    return false;
  m_depthStencilState = std::make_unique<DepthStencilState>();
  ApplyDepthStencilState(m_depthStencilState.get());

  m_RSScissorDisable = std::make_unique<RasterizerState>();
  m_RSScissorEnable = std::make_unique<RasterizerState>();
  m_RSScissorEnable->scissorEnable = true;
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  ApplyRasterizerState(m_RSScissorDisable.get());
  m_ScissorsEnabled = false;

  CreateBlendStates(D3D11_COLOR_WRITE_ENABLE_ALL);
  ApplyBlendState(m_BlendEnableState.get());
  m_BlendEnabled = true;
  return true;
}

void CRenderSystemDX::CreateBlendStates(unsigned int writeMask)
{
  m_BlendEnableState = std::make_unique<BlendState>(BlendState{true, writeMask});
  m_BlendDisableState = std::make_unique<BlendState>(BlendState{false, writeMask});
}

void CRenderSystemDX::ApplyBlendState(const BlendState* state)
{
  if (!state)
    return;
  SetCapability(GL_BLEND, state->enable);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  glColorMask((state->writeMask & D3D11_COLOR_WRITE_ENABLE_RED) != 0,
              (state->writeMask & D3D11_COLOR_WRITE_ENABLE_GREEN) != 0,
              (state->writeMask & D3D11_COLOR_WRITE_ENABLE_BLUE) != 0,
              (state->writeMask & D3D11_COLOR_WRITE_ENABLE_ALPHA) != 0);
}

void CRenderSystemDX::ApplyRasterizerState(const RasterizerState* state)
{
  if (!state)
    return;
  SetCapability(GL_SCISSOR_TEST, state->scissorEnable);
}

void CRenderSystemDX::ApplyDepthStencilState(const DepthStencilState* state)
{
  if (!state)
    return;
  // Depth and stencil tests are off; with the test off GL writes no depth,
  // as the state's depth write mask does without its test.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_NEVER);
  glStencilMask(0xFF);
  glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, 0, 0xFF);
  glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_INCR, GL_KEEP);
  glStencilOpSeparate(GL_BACK, GL_KEEP, GL_DECR, GL_KEEP);
}

bool CRenderSystemDX::InitGUIShader()
{
  if (!m_device)
    return false;
  FreeShader(m_pGUIShader);
  m_pGUIShader = new CGUIShaderDX();
  if (!m_pGUIShader->Initialize())
  {
    CLog::Log(LOGERROR, "CRenderSystemDX::InitGUIShader - Failed to initialize GUI shader.");
    FreeShader(m_pGUIShader);
    return false;
  }
  m_pGUIShader->ApplyStateBlock();
  return true;
}

void CRenderSystemDX::SetMaximumFrameLatency(unsigned int frames)
{
  if (!m_device)
    return;
  m_maxFrameLatency = frames;
}

void CRenderSystemDX::WaitForGpuIdle()
{
  if (m_device)
    m_device->Finish();
}

unsigned int CRenderSystemDX::TargetHeight() const
{
  return m_device ? m_device->BackBufferHeight() : 0;
}

void CRenderSystemDX::BindRenderTargets(unsigned int framebuffer)
{
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  m_boundTarget = framebuffer;
}

void CRenderSystemDX::ReleaseRightEye()
{
  if (m_boundTarget && m_boundTarget == m_rightEyeTarget)
    BindRenderTargets(m_renderTarget);
  for (unsigned int* framebuffer : {&m_rightEyeTarget, &m_rightEyeViewTarget})
  {
    if (*framebuffer)
      glDeleteFramebuffers(1, framebuffer);
    *framebuffer = 0;
  }
  for (unsigned int* texture : {&m_rightEyeTexture, &m_rightEyeView})
  {
    if (*texture)
      glDeleteTextures(1, texture);
    *texture = 0;
  }
}

void CRenderSystemDX::ReleaseSizeDependent()
{
  m_renderTarget = 0;
  if (m_depthStencilView)
    glDeleteRenderbuffers(1, &m_depthStencilView);
  m_depthStencilView = 0;
  ReleaseRightEye();
}

bool CRenderSystemDX::CreateWindowSizeDependentResources()
{
  const char* prefix = "CRenderSystemDX::CreateWindowSizeDependentResources";
  if (m_rebuilding || !m_device)
    return false;

  const bool hwStereo = ContextStereoMode() == RenderStereoModeHardwareBased;
  const bool destroySwapChain = m_swapChain && m_bHWStereoEnabled != hwStereo;
  const bool remake = !m_swapChain || m_bResizeRequired ||
                      m_device->BackBufferWidth() != m_nBackBufferWidth ||
                      m_device->BackBufferHeight() != m_nBackBufferHeight;
  if (!destroySwapChain && !remake)
  {
    CheckInterlasedStereoView();
    return true;
  }

  m_rebuilding = true;
  CLog::Log(LOGDEBUG, "%s - (Re)Create window size (%dx%d) dependent resources.", prefix,
            m_nBackBufferWidth, m_nBackBufferHeight);

  const bool wasBound = m_boundTarget != 0;
  BindRenderTargets(0);
  FinishCommandList(false);
  ReleaseSizeDependent();

  // Every failure below leaves the rebuild, so that the next request can
  // try again instead of refusing every later frame.
  auto fail = [this]() {
    m_rebuilding = false;
    return false;
  };

  if (destroySwapChain)
  {
    int output = -1;
    if (m_device->GetFullscreenState(output))
      m_device->SetFullscreenState(false, -1);
    CLog::Log(LOGDEBUG, "%s - Destroying swapchain in order to switch %s stereoscopic 3D.", prefix,
              hwStereo ? "to" : "from");
    m_swapChain = false;
    m_bHWStereoEnabled = false;
    WaitForGpuIdle();
  }

  if (!m_swapChain)
  {
    CLog::Log(LOGDEBUG, "%s - Creating swapchain in %s mode.", prefix,
              hwStereo ? "Stereoscopic 3D" : "Mono");
    if (hwStereo)
    {
      // EGL surfaces have no second (right) back buffer.
      CLog::Log(LOGERROR, "%s - Creating stereo swap chain failed with error: %s.", prefix,
                FormatErrorText(DXGI_ERROR_UNSUPPORTED).c_str());
      CLog::Log(LOGNOTICE, "%s - Fallback to monoscopic mode.", prefix);
      RequestStereoMode(RenderStereoModeSplitHorizontal);
    }
    if (!m_device->ResizeBuffers(m_nBackBufferWidth, m_nBackBufferHeight))
    {
      CLog::Log(LOGERROR, "%s - Creating swap chain failed with error: %s.", prefix,
                FormatErrorText(DXGI_ERROR_INVALID_CALL).c_str());
      m_swapChainFailed = m_swapChainFailed || m_bRenderCreated;
      m_bRenderCreated = false;
      return fail();
    }
    m_swapChain = true;
    if (m_swapChainFailed)
    {
      m_swapChainFailed = false;
      m_bRenderCreated = true;
    }
    m_bHWStereoEnabled = false;
    // A new swap chain starts in the presentation asked for.
    if (!m_useWindowedDX)
      m_device->SetFullscreenState(true, m_output);
  }
  else if (!m_device->ResizeBuffers(m_nBackBufferWidth, m_nBackBufferHeight))
  {
    CLog::Log(LOGERROR, "%s - Failed to resize buffers (%s).", prefix,
              FormatErrorText(DXGI_ERROR_INVALID_CALL).c_str());
    // The old buffers stay: keep drawing into them until a size fits.
    m_renderTarget = m_device->BackBufferFramebuffer();
    return fail();
  }

  m_renderTarget = m_device->BackBufferFramebuffer();

  glGenRenderbuffers(1, &m_depthStencilView);
  glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencilView);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F,
                        static_cast<GLsizei>(m_nBackBufferWidth),
                        static_cast<GLsizei>(m_nBackBufferHeight));
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, m_renderTarget);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                            m_depthStencilView);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete)
  {
    CLog::Log(LOGERROR, "%s - Failed to create depth stencil buffer (%s).", prefix,
              FormatErrorText(E_FAIL).c_str());
    glDeleteRenderbuffers(1, &m_depthStencilView);
    m_depthStencilView = 0;
    return fail();
  }

  if (m_viewPort.Width == 0.0f || m_viewPort.Height == 0.0f)
    SetViewPort(CRect(0.0f, 0.0f, static_cast<float>(m_nBackBufferWidth),
                      static_cast<float>(m_nBackBufferHeight)));
  SetCameraPosition(CPoint(m_nBackBufferWidth * 0.5f, m_nBackBufferHeight * 0.5f),
                    static_cast<int>(m_nBackBufferWidth), static_cast<int>(m_nBackBufferHeight),
                    0.0f);
  CheckInterlasedStereoView();

  if (wasBound)
    BindRenderTargets(m_renderTarget);
  else
    ApplyViewport();

  m_rebuilding = false;
  m_bResizeRequired = false;
  return true;
}

void CRenderSystemDX::CheckInterlasedStereoView()
{
  const char* prefix = "CRenderSystemDX::CheckInterlasedStereoView";
  const RenderStereoMode mode = ContextStereoMode();
  const bool interleaved = mode == RenderStereoModeRowInterleaved ||
                           mode == RenderStereoModeCheckerboard;

  if (m_rightEyeTarget && !interleaved && mode != RenderStereoModeHardwareBased)
    ReleaseRightEye();

  if (m_rightEyeTarget || !interleaved || !m_device)
    return;

  const bool targetMade = MakeRightEyeTexture(m_rightEyeTexture, m_rightEyeTarget, true);
  if (!targetMade)
    CLog::Log(LOGERROR, "%s - Failed to create right view render target.", prefix);
  const bool viewMade = targetMade &&
                        MakeRightEyeTexture(m_rightEyeView, m_rightEyeViewTarget, false);
  if (targetMade && !viewMade)
    CLog::Log(LOGERROR, "%s - Failed to create right view shader resource.", prefix);
  if (targetMade && viewMade)
    return;

  ReleaseRightEye();
  CLog::Log(LOGERROR, "%s - Failed to create right eye buffer.", prefix);
  RequestStereoMode(RenderStereoModeOff);
}

bool CRenderSystemDX::MakeRightEyeTexture(unsigned int& texture, unsigned int& framebuffer,
                                          bool withDepth)
{
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, static_cast<GLsizei>(m_nBackBufferWidth),
                 static_cast<GLsizei>(m_nBackBufferHeight));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (glGetError() != GL_NO_ERROR)
    return false;

  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  if (withDepth && m_depthStencilView)
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              m_depthStencilView);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return complete;
}

void CRenderSystemDX::SetFullScreenInternal()
{
  const char* prefix = "CRenderSystemDX::SetFullScreenInternal";
  if (!m_bRenderCreated || !m_device)
    return;

  int fullScreenOutput = -1;
  const bool isFullScreen = m_device->GetFullscreenState(fullScreenOutput);

  if (isFullScreen && m_useWindowedDX)
  {
    CLog::Log(LOGDEBUG, "%s - Switching swap chain to windowed mode.", prefix);
    const HRESULT hr = m_device->SetFullscreenState(false, -1);
    m_bResizeRequired = SUCCEEDED(hr);
    if (FAILED(hr))
      CLog::Log(LOGERROR, "%s - Failed switch full screen state: %s.", prefix,
                FormatErrorText(hr).c_str());
    WaitForGpuIdle();
    return;
  }

  if (m_bFullScreenDevice && !m_useWindowedDX)
  {
    if (!isFullScreen || fullScreenOutput != m_output)
    {
      CLog::Log(LOGDEBUG, "%s - Switching swap chain to fullscreen state.", prefix);
      const HRESULT hr = m_device->SetFullscreenState(true, m_output);
      m_bResizeRequired = SUCCEEDED(hr);
      if (FAILED(hr))
        CLog::Log(LOGERROR, "%s - Failed switch full screen state: %s.", prefix,
                  FormatErrorText(hr).c_str());
    }

    if (!m_bHWStereoEnabled)
    {
      DXGI_MODE_DESC current;
      FindClosestOutputMode(m_output, current, false);
      CLog::Log(LOGDEBUG, "%s - Current display mode is: %dx%d@%0.3f", prefix, current.Width,
                current.Height, RateOf(current));

      DXGI_MODE_DESC wanted;
      wanted.Width = m_nBackBufferWidth;
      wanted.Height = m_nBackBufferHeight;
      if (m_refreshRate != 0.0f)
      {
        wanted.RefreshNumerator = static_cast<unsigned int>(m_refreshRate);
        wanted.RefreshDenominator = 1;
      }
      wanted.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
      wanted.Interlaced = m_interlaced;
      if (ContextStereoMode() == RenderStereoModeHardwareBased)
      {
        wanted.RefreshNumerator = 24000;
        wanted.RefreshDenominator = 1001;
        wanted.Interlaced = false;
        m_refreshRate = 24000.0f / 1001.0f;
      }
      m_requestedMode = wanted;

      DXGI_MODE_DESC found;
      if (CGLESDevice::FindClosestMatchingMode(m_hWnd, m_output, wanted, found))
      {
        CLog::Log(LOGDEBUG, "%s - Found matched mode: %dx%d@%0.3f", prefix, found.Width,
                  found.Height, RateOf(found));
        if (found.Width != current.Width || found.Height != current.Height ||
            found.RefreshNumerator != current.RefreshNumerator ||
            found.RefreshDenominator != current.RefreshDenominator)
        {
          CLog::Log(LOGDEBUG, "%s - Switching mode to %dx%d@%0.3f.", prefix, found.Width,
                    found.Height, RateOf(found));
          const HRESULT hr = m_device->ResizeTarget(found);
          m_bResizeRequired = SUCCEEDED(hr);
          if (FAILED(hr))
            CLog::Log(LOGERROR, "%s - Failed to switch output mode: %s", prefix,
                      FormatErrorText(hr).c_str());
        }
      }
    }
    WaitForGpuIdle();
  }

  SetMaximumFrameLatency(2 - (m_useWindowedDX ? 1 : 0));
}

bool CRenderSystemDX::FindClosestOutputMode(int output, DXGI_MODE_DESC& mode, bool reuseCached)
{
  DXGI_MODE_DESC desktop;
  bool known = false;
  for (const CGLESDevice::Output& candidate : CGLESDevice::Outputs(m_hWnd))
  {
    if (candidate.index != output)
      continue;
    desktop = candidate.desktop;
    known = true;
  }
  if (!known)
    return false;
  // A rate of 0 or 1 Hz stands for the hardware default.
  const unsigned int frequency = desktop.RefreshDenominator
                                     ? desktop.RefreshNumerator / desktop.RefreshDenominator
                                     : 0;
  const bool defaultRate = frequency <= 1;

  const unsigned int cachedRate = m_cachedMode.RefreshDenominator
                                      ? m_cachedMode.RefreshNumerator /
                                            m_cachedMode.RefreshDenominator
                                      : 0;
  if (!(reuseCached && m_cachedMode.Width == desktop.Width &&
        m_cachedMode.Height == desktop.Height && cachedRate == frequency))
  {
    DXGI_MODE_DESC wanted;
    wanted.Width = desktop.Width;
    wanted.Height = desktop.Height;
    wanted.RefreshNumerator = defaultRate ? 0 : frequency;
    wanted.RefreshDenominator = defaultRate ? 0 : 1;
    wanted.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    wanted.Interlaced = m_interlaced;
    if (!CGLESDevice::FindClosestMatchingMode(m_hWnd, output, wanted, m_cachedMode))
      return false;
  }
  mode = m_cachedMode;
  return true;
}

bool CRenderSystemDX::ResetRenderSystem(int width, int height, bool fullScreen, float refreshRate)
{
  if (!m_device)
    return false;
  SetMonitor(CGLESDevice::OutputOfWindow(m_hWnd) + 1);
  m_nBackBufferWidth = static_cast<unsigned int>(std::max(width, 0));
  m_nBackBufferHeight = static_cast<unsigned int>(std::max(height, 0));
  m_bFullScreenDevice = fullScreen;
  m_refreshRate = refreshRate;
  SetViewPort(CRect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));

  if (m_needsRecreation)
  {
    OnDeviceLost();
    OnDeviceReset();
  }
  else
  {
    SetFullScreenInternal();
    CreateWindowSizeDependentResources();
  }
  return true;
}

void CRenderSystemDX::OnMove()
{
  if (!m_bRenderCreated)
    return;
  const int output = CGLESDevice::OutputOfWindow(m_hWnd);
  if (output != m_output)
    SetMonitor(output + 1);
  if (!m_needsRecreation)
    return;
  CLog::Log(LOGDEBUG, "CRenderSystemDX::OnMove - Adapter changed, reseting render system.");
  ResetRenderSystem(static_cast<int>(m_nBackBufferWidth), static_cast<int>(m_nBackBufferHeight),
                    m_bFullScreenDevice, m_refreshRate);
}

void CRenderSystemDX::OnDeviceLost()
{
  CScopedLock lock(m_resourceSection);
  NotifyAllWindows(GuiMsgRendererLost);
  if (m_needsRecreation)
  {
    DeleteDevice();
    return;
  }
  for (ID3DResource* resource : std::vector<ID3DResource*>(m_resources))
    if (std::find(m_resources.begin(), m_resources.end(), resource) != m_resources.end())
      resource->OnLostDevice();
}

void CRenderSystemDX::OnDeviceReset()
{
  CScopedLock lock(m_resourceSection);
  if (m_needsRecreation)
    CreateDevice();
  if (!m_bRenderCreated)
    return;
  for (ID3DResource* resource : std::vector<ID3DResource*>(m_resources))
    if (std::find(m_resources.begin(), m_resources.end(), resource) != m_resources.end())
      resource->OnResetDevice();
  if (Services().flushVideoRenderer)
    Services().flushVideoRenderer();
  NotifyAllWindows(GuiMsgRendererReset);
}

void CRenderSystemDX::DeleteDevice()
{
  CScopedLock lock(m_resourceSection);
  for (ID3DResource* resource : std::vector<ID3DResource*>(m_resources))
    if (std::find(m_resources.begin(), m_resources.end(), resource) != m_resources.end())
      resource->OnDestroyDevice();

  if (m_device && !m_device->MakeCurrent())
    CLog::Log(LOGERROR, "CRenderSystemDX::DeleteDevice - the context cannot be made current.");

  if (m_device && m_swapChain)
  {
    int output = -1;
    if (m_device->GetFullscreenState(output))
      m_device->SetFullscreenState(false, -1);
  }

  FreeShader(m_pGUIShader);

  if (m_device)
  {
    ReleaseSizeDependent();
    BindRenderTargets(0);
    for (void* fence : m_frameFences)
      glDeleteSync(static_cast<GLsync>(fence));
  }
  m_frameFences.clear();
  m_BlendEnableState.reset();
  m_BlendDisableState.reset();
  m_RSScissorDisable.reset();
  m_RSScissorEnable.reset();
  m_depthStencilState.reset();

  {
    std::lock_guard<std::mutex> lock(m_callMutex);
    m_acceptCalls = false;
  }
  CancelRenderThreadCalls();
  m_device.reset();
  m_swapChain = false;
  m_swapChainFailed = false;
  m_bResizeRequired = false;
  m_bHWStereoEnabled = false;
  m_bRenderCreated = false;
  m_inScene = false;
}

bool CRenderSystemDX::DestroyRenderSystem()
{
  DeleteDevice();
  m_output = -1;
  m_adapterSelected = false;
  m_adapterDesc = RenderAdapterDesc();
  m_factory = false;
  return true;
}

void CRenderSystemDX::RegisterResource(ID3DResource* resource)
{
  CScopedLock lock(m_resourceSection);
  m_resources.push_back(resource);
}

void CRenderSystemDX::UnregisterResource(ID3DResource* resource)
{
  CScopedLock lock(m_resourceSection);
  auto it = std::find(m_resources.begin(), m_resources.end(), resource);
  if (it != m_resources.end())
    m_resources.erase(it);
}

bool CRenderSystemDX::IsFormatSupported(DXGI_FORMAT format, unsigned int usage)
{
  if (!m_device)
    return false;
  return (m_device->FormatSupport(format) & usage) != 0;
}

bool CRenderSystemDX::SupportsStereo(RenderStereoMode mode) const
{
  switch (mode)
  {
    case RenderStereoModeOff:
    case RenderStereoModeSplitHorizontal:
    case RenderStereoModeSplitVertical:
    case RenderStereoModeAnaglyphCyanRed:
    case RenderStereoModeAnaglyphGreenMagenta:
    case RenderStereoModeAnaglyphYellowBlue:
    case RenderStereoModeRowInterleaved:
    case RenderStereoModeCheckerboard:
    case RenderStereoModeMonoscopic:
      return true;
    case RenderStereoModeHardwareBased:
      // EGL window surfaces are never stereo (no right back buffer).
      return false;
    default:
      return false;
  }
}

CRect CRenderSystemDX::GetBackBufferRect()
{
  return CRect(0.0f, 0.0f, static_cast<float>(m_nBackBufferWidth),
               static_cast<float>(m_nBackBufferHeight));
}

bool CRenderSystemDX::Reserved9(const void*)
{
  return false;
}

void CRenderSystemDX::Reserved21(const void*) {}

void CRenderSystemDX::Reserved22() {}

bool CRenderSystemDX::Reserved24()
{
  return true;
}

// ---------------------------------------------------------------- frames

bool CRenderSystemDX::BeginRender()
{
  if (!m_bRenderCreated || !m_device)
    return false;
  if (!m_device->IsCurrentThread() && m_device->MakeCurrent())
  {
    std::lock_guard<std::mutex> lock(m_callMutex);
    m_renderThread = std::this_thread::get_id();
  }
  ProcessRenderThreadCalls();

  const HRESULT previous = m_deviceStatus;
  m_deviceStatus = m_device->Present(0, DXGI_PRESENT_TEST);
  switch (m_deviceStatus)
  {
    case DXGI_ERROR_DEVICE_RESET:
      CLog::Log(LOGERROR, "DXGI_ERROR_DEVICE_RESET");
      m_deviceStatus = DXGI_ERROR_DEVICE_REMOVED;
      m_needsRecreation = true;
      break;
    case DXGI_ERROR_INVALID_CALL:
      CLog::Log(LOGERROR, "DXGI_ERROR_INVALID_CALL");
      SetFullScreenInternal();
      CreateWindowSizeDependentResources();
      m_deviceStatus = S_OK;
      break;
    case DXGI_ERROR_DEVICE_REMOVED:
      CLog::Log(LOGERROR, "DXGI_ERROR_DEVICE_REMOVED");
      m_needsRecreation = true;
      break;
    case DXGI_STATUS_OCCLUDED:
      if (previous != m_deviceStatus)
        CLog::Log(LOGDEBUG, "DXGI_STATUS_OCCLUDED");
      break;
    default:
      break;
  }

  if (FAILED(m_deviceStatus))
  {
    if (m_deviceStatus == DXGI_ERROR_DEVICE_REMOVED)
    {
      OnDeviceLost();
      OnDeviceReset();
    }
    return false;
  }

  BindRenderTargets(m_renderTarget);
  m_inScene = true;
  return true;
}

bool CRenderSystemDX::EndRender()
{
  m_inScene = false;
  return m_bRenderCreated && m_deviceStatus == S_OK;
}

bool CRenderSystemDX::PresentRender(const CDirtyRegionList& dirty)
{
  if (!m_bRenderCreated || m_rebuilding)
    return false;
  return PresentRenderImpl(dirty);
}

bool CRenderSystemDX::PresentRenderImpl(const CDirtyRegionList&)
{
  const char* prefix = "CRenderSystemDX::PresentRenderImpl";
  if (!m_bRenderCreated || !m_device)
    return false;
  if (m_deviceStatus != S_OK)
  {
    if (m_deviceStatus == DXGI_STATUS_OCCLUDED)
      FinishCommandList(false);
    return false;
  }

  if ((m_stereoMode == RenderStereoModeRowInterleaved ||
       m_stereoMode == RenderStereoModeCheckerboard) &&
      m_rightEyeView)
  {
    BindRenderTargets(m_renderTarget);
    EnableBlending(true);
    const float w = static_cast<float>(m_nBackBufferWidth);
    const float h = static_cast<float>(m_nBackBufferHeight);
    const CPoint points[4] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
    // Turn the right eye top row first, as textures are sampled, so that
    // rows and cells count from the top as on every other platform.
    const GLint right = static_cast<GLint>(m_nBackBufferWidth);
    const GLint bottom = static_cast<GLint>(m_nBackBufferHeight);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_rightEyeTarget);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_rightEyeViewTarget);
    glBlitFramebuffer(0, 0, right, bottom, 0, bottom, right, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindRenderTargets(m_renderTarget);
    ApplyRasterizerState(m_ScissorsEnabled ? m_RSScissorEnable.get() : m_RSScissorDisable.get());
    if (m_pGUIShader)
      CD3DHelper::DrawQuad(points, 0, 1, &m_rightEyeView, nullptr,
                           m_stereoMode == RenderStereoModeRowInterleaved
                               ? GuiShaderMethod::InterlacedOdd
                               : GuiShaderMethod::CheckerboardOdd);
    for (GLuint unit = 0; unit < 4; ++unit)
    {
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
  }

  FinishCommandList(true);

  ProcessRenderThreadCalls();
  HRESULT hr = m_device->Present(m_bVSync ? 1 : 0, 0);
  if (hr == DXGI_ERROR_DEVICE_REMOVED)
  {
    CLog::Log(LOGDEBUG, "%s - device removed", prefix);
    return false;
  }
  if (hr == DXGI_ERROR_INVALID_CALL)
  {
    SetFullScreenInternal();
    CreateWindowSizeDependentResources();
    hr = S_OK;
  }
  if (FAILED(hr))
  {
    CLog::Log(LOGDEBUG, "%s - Present failed. %s", prefix, FormatErrorText(hr).c_str());
    return false;
  }

  // No deferred context: bind the targets again for the next frame.
  BindRenderTargets(m_renderTarget);

  // Keep the CPU at most the frame latency ahead of the GPU.
  m_frameFences.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
  while (m_frameFences.size() > std::max(m_maxFrameLatency, 1u))
  {
    GLsync oldest = static_cast<GLsync>(m_frameFences.front());
    m_frameFences.pop_front();
    glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
    glDeleteSync(oldest);
  }
  return true;
}

bool CRenderSystemDX::ClearBuffers(std::uint32_t color)
{
  if (!m_bRenderCreated || m_rebuilding || !m_device)
    return false;

  const float r = ((color >> 16) & 0xFF) / 255.0f;
  const float g = ((color >> 8) & 0xFF) / 255.0f;
  const float b = (color & 0xFF) / 255.0f;
  const float a = ((color >> 24) & 0xFF) / 255.0f;
  unsigned int target = m_renderTarget;
  bool hasTarget = true;

  if (m_stereoMode != RenderStereoModeOff && m_stereoMode != RenderStereoModeMonoscopic &&
      m_stereoView == RenderStereoViewRight)
  {
    FinishCommandList(true);
    switch (m_stereoMode)
    {
      case RenderStereoModeAnaglyphCyanRed:
      case RenderStereoModeAnaglyphGreenMagenta:
      case RenderStereoModeAnaglyphYellowBlue:
        hasTarget = false;
        break;
      default:
        if (m_rightEyeTarget)
          target = m_rightEyeTarget;
        break;
    }
    if (m_stereoMode == RenderStereoModeHardwareBased)
    {
      ClearDepthStencil();
      ApplyRasterizerState(m_ScissorsEnabled ? m_RSScissorEnable.get() : m_RSScissorDisable.get());
    }
  }
  if (!hasTarget)
    return true;

  GLint previous = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  glClearColor(r, g, b, a);

  const CRect whole(0.0f, 0.0f, static_cast<float>(m_nBackBufferWidth),
                    static_cast<float>(m_nBackBufferHeight));
  if (m_ScissorsEnabled && !(m_scissor == whole))
  {
    // Only the scissored area, through the write mask, as a quad in the
    // colour with blending off would.
    ApplyDeviceScissor();
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  else
  {
    // A whole-target clear ignores scissor and write mask.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT);
    ApplyBlendState(m_BlendEnabled ? m_BlendEnableState.get() : m_BlendDisableState.get());
  }

  ClearDepthStencil();
  ApplyRasterizerState(m_ScissorsEnabled ? m_RSScissorEnable.get() : m_RSScissorDisable.get());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previous));
  return true;
}

void CRenderSystemDX::FinishCommandList(bool)
{
  // Only a deferred context records commands, and GLES has none: the
  // immediate context has executed everything already.
}

void CRenderSystemDX::EnableBlending(bool on)
{
  if (!m_bRenderCreated)
    return;
  ApplyBlendState(on ? m_BlendEnableState.get() : m_BlendDisableState.get());
  m_BlendEnabled = on;
}

unsigned int CRenderSystemDX::BlendWriteMask() const
{
  return m_BlendEnableState ? m_BlendEnableState->writeMask : 0u;
}

void CRenderSystemDX::SetVSync(bool vsync)
{
  m_bVSync = vsync;
}

void CRenderSystemDX::CaptureStateBlock() {}

void CRenderSystemDX::ApplyStateBlock()
{
  if (!m_bRenderCreated)
    return;
  ApplyRasterizerState(m_ScissorsEnabled ? m_RSScissorEnable.get() : m_RSScissorDisable.get());
  ApplyDepthStencilState(m_depthStencilState.get());
  ApplyBlendState(m_BlendEnabled ? m_BlendEnableState.get() : m_BlendDisableState.get());
  if (m_pGUIShader)
    m_pGUIShader->ApplyStateBlock();
}

// ------------------------------------------------------ viewport, scissors

void CRenderSystemDX::ApplyViewport()
{
  const int targetHeight = static_cast<int>(TargetHeight());
  const int x = static_cast<int>(m_viewPort.TopLeftX);
  const int width = static_cast<int>(m_viewPort.Width);
  const int height = static_cast<int>(m_viewPort.Height);
  const int y = targetHeight - static_cast<int>(m_viewPort.TopLeftY) - height;
  glViewport(x, y, std::max(width, 0), std::max(height, 0));
  glDepthRangef(m_viewPort.MinDepth, m_viewPort.MaxDepth);
}

void CRenderSystemDX::SetViewPort(const CRect& viewPort)
{
  // The first targets are made before the device counts as created; the
  // viewport and camera they set must reach the shader all the same.
  if (!m_bRenderCreated && !m_rebuilding)
    return;
  m_viewPort.TopLeftX = viewPort.x1;
  m_viewPort.TopLeftY = viewPort.y1;
  m_viewPort.Width = viewPort.x2 - viewPort.x1;
  m_viewPort.Height = viewPort.y2 - viewPort.y1;
  m_viewPort.MinDepth = 0.0f;
  m_viewPort.MaxDepth = 1.0f;
  ApplyViewport();
  if (m_pGUIShader)
    m_pGUIShader->SetViewPort(m_viewPort);
}

void CRenderSystemDX::GetViewPort(CRect& viewPort)
{
  if (!m_bRenderCreated && !m_rebuilding)
    return;
  viewPort.x1 = m_viewPort.TopLeftX;
  viewPort.y1 = m_viewPort.TopLeftY;
  viewPort.x2 = m_viewPort.TopLeftX + m_viewPort.Width;
  viewPort.y2 = m_viewPort.TopLeftY + m_viewPort.Height;
}

void CRenderSystemDX::RestoreViewPort()
{
  if (!m_bRenderCreated)
    return;
  ApplyViewport();
  if (m_pGUIShader)
    m_pGUIShader->SetViewPort(m_viewPort);
}

void CRenderSystemDX::ApplyDeviceScissor()
{
  const int targetHeight = static_cast<int>(TargetHeight());
  const int width = std::max(m_deviceScissor[2] - m_deviceScissor[0], 0);
  const int height = std::max(m_deviceScissor[3] - m_deviceScissor[1], 0);
  glScissor(m_deviceScissor[0], targetHeight - m_deviceScissor[1] - height, width, height);
}

void CRenderSystemDX::SetScissors(const CRect& rect)
{
  if (!m_bRenderCreated)
    return;
  m_scissor = rect;
  m_deviceScissor[0] = RoundScissorEdge(rect.x1);
  m_deviceScissor[1] = RoundScissorEdge(rect.y1);
  m_deviceScissor[2] = RoundScissorEdge(rect.x2);
  m_deviceScissor[3] = RoundScissorEdge(rect.y2);
  ApplyDeviceScissor();
  ApplyRasterizerState(m_RSScissorEnable.get());
  m_ScissorsEnabled = true;
}

void CRenderSystemDX::ResetScissors()
{
  if (!m_bRenderCreated)
    return;
  m_scissor = CRect(0.0f, 0.0f, static_cast<float>(m_nBackBufferWidth),
                    static_cast<float>(m_nBackBufferHeight));
  ApplyRasterizerState(m_RSScissorDisable.get());
  m_ScissorsEnabled = false;
}

void CRenderSystemDX::GetDeviceScissor(int& left, int& top, int& right, int& bottom) const
{
  left = m_deviceScissor[0];
  top = m_deviceScissor[1];
  right = m_deviceScissor[2];
  bottom = m_deviceScissor[3];
}

bool CRenderSystemDX::ScissorsCanEffectClipping()
{
  if (!m_bRenderCreated || !m_pGUIShader)
    return false;
  return m_pGUIShader->HardwareClipIsPossible();
}

CRect CRenderSystemDX::ClipRectToScissorRect(const CRect& rect)
{
  if (!m_bRenderCreated || !m_pGUIShader)
    return CRect();
  const float xFactor = m_pGUIShader->GetClipXFactor();
  const float xOffset = m_pGUIShader->GetClipXOffset();
  const float yFactor = m_pGUIShader->GetClipYFactor();
  const float yOffset = m_pGUIShader->GetClipYOffset();
  return CRect(rect.x1 * xFactor + xOffset, rect.y1 * yFactor + yOffset,
               rect.x2 * xFactor + xOffset, rect.y2 * yFactor + yOffset);
}

// ---------------------------------------------------------- camera, stereo

void CRenderSystemDX::SetCameraPosition(const CPoint& camera, int screenWidth, int screenHeight,
                                        float stereoFactor)
{
  if ((!m_bRenderCreated && !m_rebuilding) || !m_pGUIShader)
    return;

  const float offX = camera.x - screenWidth * 0.5f;
  const float offY = camera.y - screenHeight * 0.5f;
  const float w = m_viewPort.Width * 0.5f;
  const float h = m_viewPort.Height * 0.5f;

  Matrix4 world;
  SetIdentity(world);

  // Translation(-(offX + w - stereo), -(offY + h), 2h) then Scale(1, -1, 1),
  // row vectors.
  Matrix4 view;
  SetIdentity(view);
  view[1][1] = -1.0f;
  view[3][0] = -(offX + w - stereoFactor);
  view[3][1] = offY + h;
  view[3][2] = 2.0f * h;

  const float l = (-w - offX) * 0.5f;
  const float r = (w - offX) * 0.5f;
  const float b = (offY - h) * 0.5f;
  const float t = (offY + h) * 0.5f;
  const float n = h;
  const float f = 100.0f * h;
  Matrix4 projection = {};
  projection[0][0] = 2.0f * n / (r - l);
  projection[1][1] = 2.0f * n / (t - b);
  projection[2][0] = (l + r) / (l - r);
  projection[2][1] = (t + b) / (b - t);
  projection[2][2] = f / (f - n);
  projection[2][3] = 1.0f;
  projection[3][2] = -n * f / (f - n);

  m_pGUIShader->SetWorld(ToGuiMatrix(world));
  m_pGUIShader->SetView(ToGuiMatrix(view));
  m_pGUIShader->SetProjection(ToGuiMatrix(projection));
}

void CRenderSystemDX::Project(float& x, float& y, float& z)
{
  if (!m_bRenderCreated || !m_pGUIShader)
    return;
  m_pGUIShader->Project(x, y, z);
}

void CRenderSystemDX::SetStereoMode(RenderStereoMode mode, RenderStereoView view)
{
  CRenderSystemBase::SetStereoMode(mode, view);
  if (!m_bRenderCreated)
    return;

  unsigned int writeMask = D3D11_COLOR_WRITE_ENABLE_ALL;
  const bool left = view == RenderStereoViewLeft;
  const bool right = view == RenderStereoViewRight;
  switch (mode)
  {
    case RenderStereoModeAnaglyphCyanRed:
      writeMask = left ? 1u : right ? 6u : writeMask;
      break;
    case RenderStereoModeAnaglyphGreenMagenta:
      writeMask = left ? 2u : right ? 5u : writeMask;
      break;
    case RenderStereoModeAnaglyphYellowBlue:
      writeMask = left ? 3u : right ? 4u : writeMask;
      break;
    default:
      break;
  }

  if ((mode == RenderStereoModeRowInterleaved || mode == RenderStereoModeCheckerboard ||
       mode == RenderStereoModeHardwareBased) &&
      right && m_rightEyeTarget)
    BindRenderTargets(m_rightEyeTarget);

  if (m_BlendEnableState && m_BlendEnableState->writeMask != writeMask)
  {
    CreateBlendStates(writeMask);
    ApplyBlendState(m_BlendEnabled ? m_BlendEnableState.get() : m_BlendDisableState.get());
  }
}

// ------------------------------------------------------------ read-back

std::vector<std::uint32_t> CRenderSystemDX::ReadBackBuffer(int x, int y, int width, int height,
                                                           bool rightEye)
{
  if (!m_device)
    return {};
  const unsigned int framebuffer = rightEye ? m_rightEyeTarget : m_renderTarget;
  if (!framebuffer)
    return {};
  return m_device->ReadPixels(framebuffer, TargetHeight(), x, y, width, height);
}

// ------------------------------------------------------ render-thread calls

bool CRenderSystemDX::IsRenderThread() const
{
  return m_acceptCalls && std::this_thread::get_id() == m_renderThread.load();
}

bool CRenderSystemDX::RunOnRenderThread(const std::function<void()>& call)
{
  if (IsRenderThread())
  {
    call();
    return true;
  }
  auto pending = std::make_shared<PendingCall>();
  pending->call = call;
  {
    std::lock_guard<std::mutex> lock(m_callMutex);
    if (!m_acceptCalls)
      return false;
    m_calls.push_back(pending);
  }
  std::unique_lock<std::mutex> wait(pending->mutex);
  pending->done.wait(wait, [&] { return pending->finished; });
  return pending->ran;
}

void CRenderSystemDX::ProcessRenderThreadCalls()
{
  if (!IsRenderThread())
    return;
  std::deque<std::shared_ptr<PendingCall>> calls;
  {
    std::lock_guard<std::mutex> lock(m_callMutex);
    calls.swap(m_calls);
  }
  for (const std::shared_ptr<PendingCall>& pending : calls)
  {
    pending->call();
    std::lock_guard<std::mutex> lock(pending->mutex);
    pending->finished = true;
    pending->ran = true;
    pending->done.notify_all();
  }
}

void CRenderSystemDX::CancelRenderThreadCalls()
{
  std::deque<std::shared_ptr<PendingCall>> calls;
  {
    std::lock_guard<std::mutex> lock(m_callMutex);
    calls.swap(m_calls);
  }
  for (const std::shared_ptr<PendingCall>& pending : calls)
  {
    std::lock_guard<std::mutex> lock(pending->mutex);
    pending->finished = true;
    pending->done.notify_all();
  }
}
