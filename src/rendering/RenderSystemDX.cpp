/*
 * Draws through an OpenGL ES device while speaking in Direct3D 11 terms such as swap chains, blend
 * states and DXGI status codes. CreateDevice makes the device, its states, the GUI shader and the
 * targets; each frame then goes through BeginRender, EndRender and PresentRender.
 * ResetRenderSystem takes new sizes and modes and either remakes the targets or replaces the whole
 * device by OnDeviceLost and OnDeviceReset. Other threads hand their GL work over with
 * RunOnRenderThread. The state lives in Impl: m_resourceSection guards the resource list,
 * m_callMutex the queue of calls.
 */
#include "rendering/RenderSystemDX.h"

#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "core/CriticalSection.h"
#include "core/Log.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/GraphicContextLink.h"
#include "rendering/D3DResource.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemServices.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace
{

constexpr const char* kSizeDependentPrefix = "CRenderSystemDX::CreateWindowSizeDependentResources";

// The mode the graphic context holds, as opposed to m_stereoMode, which SetStereoMode stored last.
// The targets are made for the former, the drawing follows the latter.
RenderStereoMode ContextStereoMode()
{
  return static_cast<RenderStereoMode>(GetServices<GraphicContextLink>()->getStereoMode());
}

// Just passes a wish to the graphic context; m_stereoMode and the targets stay as they are here.
void RequestStereoMode(RenderStereoMode mode)
{
  GetServices<GraphicContextLink>()->setNextStereoMode(mode);
}

// Each byte becomes one wide character without any decoding, so ASCII text is what comes out
// unchanged.
std::wstring Widen(const std::string& text)
{
  return std::wstring(text.begin(), text.end());
}

// Nearest integer with halves upwards: round-to-even of 2v + 0.5, halved.
int RoundScissorEdge(float value)
{
  // 10.5 gives 21.5, rounds to 22 and halves to 11; 10.4 gives 21.3, then 21, then 10. The shift
  // rounds downwards for negative values too: -1.6 gives -2.7, then -3, then -2.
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

// 24000/1001 gives 23.976. A zero denominator means no rate is known and gives 0 instead of a
// division by zero.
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

// Copies row to row and column to column without transposing, so the shader receives matrices
// meant for row vectors.
GuiMatrix ToGuiMatrix(const Matrix4& m)
{
  GuiMatrix matrix;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      matrix.m[r][c] = m[r][c];
  return matrix;
}

// Takes the pointer by reference and clears it, so a second call does nothing and the null checks
// elsewhere hold.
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
  // glClear obeys the scissor and the write masks, so these are opened first. The scissor test
  // stays off afterwards: callers have to apply the rasterizer state again.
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

// Holds just what differs between states; the blend factors are the same for all and are set in
// ApplyBlendState.
struct CRenderSystemDX::BlendState
{
  bool enable = false;
  // One bit per channel: red 1, green 2, blue 4, alpha 8. The anaglyph modes use it to let each
  // eye write its own colours.
  unsigned int writeMask = D3D11_COLOR_WRITE_ENABLE_ALL;
};

struct CRenderSystemDX::RasterizerState
{
  bool scissorEnable = false;
};

struct CRenderSystemDX::DepthStencilState
{
  bool depthEnable = false;
  bool stencilEnable = false;
};

// One call waiting for the render thread. Waiter and queue share it by shared_ptr, so it outlives
// whichever side lets go first; mutex guards the two flags.
struct CRenderSystemDX::PendingCall
{
  std::function<void()> call;
  std::mutex mutex;
  std::condition_variable done;
  // Ends the wait, whether the call was made or cancelled.
  bool finished = false;
  // Tells the two endings apart and becomes the result of RunOnRenderThread.
  bool ran = false;
};

struct CRenderSystemDX::Impl
{
  // The presentation asked for (window system, ResetRenderSystem).
  HWND m_hWnd = nullptr;
  HWND m_hFocusWnd = nullptr;
  // The size wished for. The device knows the size it really has, and a difference between them
  // makes BackBufferNeedsRemaking true.
  unsigned int m_nBackBufferWidth = 0;
  unsigned int m_nBackBufferHeight = 0;
  bool m_bFullScreenDevice = false;
  float m_refreshRate = 0.0f;
  bool m_interlaced = false;
  bool m_useWindowedDX = false;

  // Set when the adapter changes or the device is reported lost. It makes OnDeviceLost delete the
  // device and OnDeviceReset create one, and a successful CreateDevice clears it.
  bool m_needsRecreation = false;
  // True while the targets are being replaced. It refuses a nested rebuild, presenting and
  // clearing, and it lets SetViewPort and SetCameraPosition work before the device counts as
  // created.
  bool m_rebuilding = false;
  // Changes whenever the back buffer's content is lost; 0 is kept free to mean that no frame can
  // be relied on.
  unsigned int m_backBufferGeneration = 1;
  // The result of the presentation test in BeginRender, which EndRender and PresentRenderImpl rely
  // on for the rest of the frame.
  HRESULT m_deviceStatus = S_OK;
  D3D11_USAGE m_defaultD3DUsage = D3D11_USAGE_DEFAULT;
  // Guards m_resources. OnDeviceLost and OnDeviceReset hold it while DeleteDevice and CreateDevice
  // take it again, so it has to be recursive.
  CCriticalSection m_resourceSection;
  std::vector<ID3DResource*> m_resources;
  bool m_inScene = false;
  D3D_FEATURE_LEVEL m_featureLevel = D3D_FEATURE_LEVEL_11_1;

  bool m_factory = false;
  std::unique_ptr<CGLESDevice> m_device;
  bool m_adapterSelected = false;
  // Index of the chosen output, -1 for none. SetMonitor takes this index plus one as its handle.
  int m_output = -1;
  RenderAdapterDesc m_adapterDesc;

  // Back buffer views: the device's framebuffer once made, and the depth
  // renderbuffer; 0 when released.
  unsigned int m_renderTarget = 0;
  unsigned int m_depthStencilView = 0;
  // The framebuffer last set through BindRenderTargets. Code that binds another one directly for a
  // moment has to put the old binding back.
  unsigned int m_boundTarget = 0;
  std::unique_ptr<DepthStencilState> m_depthStencilState;
  D3D11_VIEWPORT m_viewPort{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  // The rectangle as it was asked for, unrounded; ClearBuffers compares it with the whole back
  // buffer.
  CRect m_scissor;
  // Left, top, right and bottom in whole pixels, counted from the top left corner.
  // ApplyDeviceScissor turns them over for GL.
  int m_deviceScissor[4] = {0, 0, 0, 0};
  CGUIShaderDX* m_pGUIShader = nullptr;
  std::unique_ptr<BlendState> m_BlendEnableState;
  std::unique_ptr<BlendState> m_BlendDisableState;
  bool m_BlendEnabled = false;
  std::unique_ptr<RasterizerState> m_RSScissorDisable;
  std::unique_ptr<RasterizerState> m_RSScissorEnable;
  bool m_ScissorsEnabled = false;

  // The right eye draws into m_rightEyeTexture through m_rightEyeTarget. GL
  // targets are stored bottom-up; m_rightEyeView holds the same picture top
  // row first, as textures are sampled, and is filled at composition.
  unsigned int m_rightEyeTexture = 0;
  unsigned int m_rightEyeTarget = 0;
  unsigned int m_rightEyeView = 0;
  unsigned int m_rightEyeViewTarget = 0;

  // Just a flag, with no object of its own behind it: it decides whether the targets are made for
  // the first time or resized.
  bool m_swapChain = false;
  unsigned int m_maxFrameLatency = 0;
  std::deque<void*> m_frameFences; // GL fence syncs of the frames in flight
  bool m_bResizeRequired = false; // mode switched
  bool m_bHWStereoEnabled = false; // swap chain is stereo
  DXGI_MODE_DESC m_cachedMode;
  DXGI_MODE_DESC m_requestedMode;

  // A failed swap-chain creation took the created state away; the next
  // successful one gives it back.
  bool m_swapChainFailed = false;

  // Follows the thread on which the context is current. Atomic, because IsRenderThread reads it
  // without the mutex.
  std::atomic<std::thread::id> m_renderThread{};
  // Changed under m_callMutex, so a call cannot enter the queue between the switch to false and
  // the cancelling of the queue.
  std::atomic<bool> m_acceptCalls{false};
  std::mutex m_callMutex;
  std::deque<std::shared_ptr<PendingCall>> m_calls;
};

CRenderSystemDX::CRenderSystemDX() : m_impl(std::make_unique<Impl>()) {}

// Wakes threads that still wait in RunOnRenderThread; without this they would wait for a queue
// that nobody serves any more.
CRenderSystemDX::~CRenderSystemDX()
{
  CancelRenderThreadCalls();
}

// Searches the table from the front and falls back to "Unknown" for a code that is not in it. S_OK
// gives "0 - S_OK (The operation completed successfully.)".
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

// ------------------------------------------------------------- accessors

CGLESDevice* CRenderSystemDX::GetD3DDevice() const
{
  // One object plays the parts of device, context and immediate context, so the three getters
  // return the same pointer. It is null before CreateDevice and after DeleteDevice.
  return m_impl->m_device.get();
}

CGLESDevice* CRenderSystemDX::GetD3DContext() const
{
  return m_impl->m_device.get();
}

CGLESDevice* CRenderSystemDX::GetImmediateContext() const
{
  return m_impl->m_device.get();
}

const RenderAdapterDesc& CRenderSystemDX::GetAdapterDesc() const
{
  return m_impl->m_adapterDesc;
}

D3D_FEATURE_LEVEL CRenderSystemDX::GetFeatureLevel() const
{
  return m_impl->m_featureLevel;
}

D3D11_USAGE CRenderSystemDX::DefaultD3DUsage() const
{
  return m_impl->m_defaultD3DUsage;
}

CGUIShaderDX* CRenderSystemDX::GetGUIShader() const
{
  return m_impl->m_pGUIShader;
}

unsigned int CRenderSystemDX::GetRenderTarget() const
{
  return m_impl->m_renderTarget;
}

unsigned int CRenderSystemDX::GetDepthStencil() const
{
  return m_impl->m_depthStencilView;
}

unsigned int CRenderSystemDX::GetRightEyeRenderTarget() const
{
  return m_impl->m_rightEyeTarget;
}

unsigned int CRenderSystemDX::GetRightEyeShaderResource() const
{
  return m_impl->m_rightEyeView;
}

// Lets a caller find out whether what it drew earlier is still in the back buffer: the same
// non-zero number twice means that the buffer was not replaced in between. 0 promises nothing, and
// it is also the answer during a rebuild and in any stereo mode.
unsigned int CRenderSystemDX::KeptFrameGeneration() const
{
  const bool kept = m_bRenderCreated && !m_impl->m_rebuilding && m_impl->m_device &&
                    m_impl->m_device->HasBackBuffer() && m_stereoMode == RenderStereoModeOff;
  return kept ? m_impl->m_backBufferGeneration : 0;
}

// After 4294967295 the counter wraps to 0, which KeptFrameGeneration uses for "nothing kept", so
// it goes on to 1.
void CRenderSystemDX::NextBackBufferGeneration()
{
  if (++m_impl->m_backBufferGeneration == 0)
    m_impl->m_backBufferGeneration = 1;
}

bool CRenderSystemDX::IsRebuilding() const
{
  return m_impl->m_rebuilding;
}

bool CRenderSystemDX::NeedsRecreation() const
{
  return m_impl->m_needsRecreation;
}

HRESULT CRenderSystemDX::DeviceStatus() const
{
  return m_impl->m_deviceStatus;
}

bool CRenderSystemDX::BlendingEnabled() const
{
  return m_impl->m_BlendEnabled;
}

bool CRenderSystemDX::ScissorsEnabled() const
{
  return m_impl->m_ScissorsEnabled;
}

const DXGI_MODE_DESC& CRenderSystemDX::GetRequestedOutputMode() const
{
  return m_impl->m_requestedMode;
}

unsigned int CRenderSystemDX::GetMaximumFrameLatency() const
{
  return m_impl->m_maxFrameLatency;
}

void CRenderSystemDX::SetWindow(HWND window, HWND focusWindow)
{
  m_impl->m_hWnd = window;
  m_impl->m_hFocusWnd = focusWindow;
}

HWND CRenderSystemDX::GetWindow() const
{
  return m_impl->m_hWnd;
}

HWND CRenderSystemDX::GetFocusWindow() const
{
  return m_impl->m_hFocusWnd;
}

void CRenderSystemDX::SetBackBufferSize(unsigned int width, unsigned int height)
{
  m_impl->m_nBackBufferWidth = width;
  m_impl->m_nBackBufferHeight = height;
}

unsigned int CRenderSystemDX::GetBackBufferWidth() const
{
  return m_impl->m_nBackBufferWidth;
}

unsigned int CRenderSystemDX::GetBackBufferHeight() const
{
  return m_impl->m_nBackBufferHeight;
}

void CRenderSystemDX::SetFullScreenDevice(bool fullScreen)
{
  m_impl->m_bFullScreenDevice = fullScreen;
}

bool CRenderSystemDX::IsFullScreenDevice() const
{
  return m_impl->m_bFullScreenDevice;
}

void CRenderSystemDX::SetRefreshRate(float refreshRate)
{
  m_impl->m_refreshRate = refreshRate;
}

float CRenderSystemDX::GetRefreshRate() const
{
  return m_impl->m_refreshRate;
}

void CRenderSystemDX::SetInterlaced(bool interlaced)
{
  m_impl->m_interlaced = interlaced;
}

bool CRenderSystemDX::IsInterlaced() const
{
  return m_impl->m_interlaced;
}

void CRenderSystemDX::SetWindowedDX(bool windowed)
{
  m_impl->m_useWindowedDX = windowed;
}

bool CRenderSystemDX::IsWindowedDX() const
{
  return m_impl->m_useWindowedDX;
}

// ---------------------------------------------------------------- device

void CRenderSystemDX::PrepareDevice()
{
  CGLESDevice::PrepareWindowDisplay();
}

bool CRenderSystemDX::InitRenderSystem()
{
  CLog::Log(LOGDEBUG, "CRenderSystemDX::InitRenderSystem - Initializing D3D11 Factory...");
  // EGL is linked in; its displays are opened per device.
  m_impl->m_factory = true;
  UpdateMonitor();
  // CreateDevice chooses an output through SetMonitor, which does nothing until the factory flag
  // above is set.
  return CreateDevice();
}

void CRenderSystemDX::UpdateMonitor() {}

// Handles are output indices plus one, so handle 1 is output 0 and a null handle becomes -1. An
// index that no output has changes nothing.
void CRenderSystemDX::SetMonitor(HMONITOR monitor)
{
  if (!m_impl->m_factory)
    return;
  const int index = static_cast<int>(monitor) - 1;
  if (m_impl->m_output >= 0 && m_impl->m_output == index)
    return;

  for (const CGLESDevice::Output& output : CGLESDevice::Outputs(m_impl->m_hWnd))
  {
    if (output.index != index)
      continue;
    CLog::Log(LOGDEBUG, "CRenderSystemDX::SetMonitor - Selected %s output. ", output.name.c_str());
    m_impl->m_output = output.index;
    // Every output hangs off the one GLES driver.
    constexpr std::uint64_t driverLuid = 1;
    // CreateDevice stores the same identifier, so moving to another output afterwards keeps the
    // device. A recreation is asked for just when the description does not carry it yet.
    if (m_impl->m_adapterDesc.luid != driverLuid)
    {
      m_impl->m_adapterSelected = true;
      m_impl->m_adapterDesc.luid = driverLuid;
      if (m_impl->m_adapterDesc.description.empty())
        m_impl->m_adapterDesc.description = L"EGL";
      CLog::Log(LOGDEBUG, "CRenderSystemDX::SetMonitor - Selected %ls adapter. ",
                m_impl->m_adapterDesc.description.c_str());
      m_impl->m_needsRecreation = true;
    }
    return;
  }
}

// Builds everything in order of dependence: device, limits and capabilities, states, shader,
// targets, and at last the registered resources, which can count on all of it. On an early failure
// it returns false with m_needsRecreation as it was.
bool CRenderSystemDX::CreateDevice()
{
  CScopedLock lock(m_impl->m_resourceSection);
  const char* prefix = "CRenderSystemDX::CreateDevice";

  // The fences belong to the old context, so they go before its device does.
  for (void* fence : m_impl->m_frameFences)
    glDeleteSync(static_cast<GLsync>(fence));
  m_impl->m_frameFences.clear();
  m_impl->m_device.reset();
  // Whatever the old back buffer held is gone with its device.
  NextBackBufferGeneration();

  std::string error;
  m_impl->m_device = CGLESDevice::Create(m_impl->m_hWnd, error);
  if (!m_impl->m_device)
  {
    CLog::Log(LOGERROR, "%s - D3D11 device creation failure with error %s.", prefix, error.c_str());
    return false;
  }
  // GLES 3.1 and later count as feature level 11.0, anything below as 10.0.
  m_impl->m_featureLevel = (m_impl->m_device->VersionMajor() > 3 ||
                            (m_impl->m_device->VersionMajor() == 3 &&
                             m_impl->m_device->VersionMinor() >= 1))
                               ? D3D_FEATURE_LEVEL_11_0
                               : D3D_FEATURE_LEVEL_10_0;

  m_impl->m_adapterDesc.description = Widen(m_impl->m_device->Renderer());
  m_impl->m_adapterDesc.luid = 1;
  if (!m_impl->m_adapterSelected)
  {
    m_impl->m_adapterSelected = true;
    CLog::Log(LOGDEBUG, "CRenderSystemDX::CreateDevice - Selected %ls adapter. ",
              m_impl->m_adapterDesc.description.c_str());
  }

  // The output is chosen once, by the focus window if there is one, and otherwise by the drawing
  // window; later changes come from ResetRenderSystem and OnMove.
  if (m_impl->m_output < 0)
    SetMonitor(
        CGLESDevice::OutputOfWindow(m_impl->m_hFocusWnd ? m_impl->m_hFocusWnd : m_impl->m_hWnd) +
        1);

  // GLES has no deferred contexts: the drawing context is the immediate one,
  // whatever "allowdeferredrendering" says.

  if (m_impl->m_featureLevel < D3D_FEATURE_LEVEL_9_3)
    m_maxTextureSize = 2048;
  else if (m_impl->m_featureLevel < D3D_FEATURE_LEVEL_10_0)
    m_maxTextureSize = 4096;
  else
    m_maxTextureSize = 8192;
  // The limit by feature level is an upper bound; a driver with a maximum of 4096 lowers 8192 to
  // 4096.
  m_maxTextureSize = std::min(m_maxTextureSize, m_impl->m_device->MaxTextureSize());

  // One frame ahead in a window, two otherwise. PresentRenderImpl enforces the number with fences.
  SetMaximumFrameLatency(2 - (m_impl->m_useWindowedDX ? 1 : 0));

  CLog::Log(LOGDEBUG, "%s - on adapter %ls (VendorId: %#x DeviceId: %#x) with feature level %#x.",
            prefix, m_impl->m_adapterDesc.description.c_str(), m_impl->m_adapterDesc.vendorId,
            m_impl->m_adapterDesc.deviceId, static_cast<unsigned int>(m_impl->m_featureLevel));
  m_renderRenderer = m_impl->m_device->Renderer();
  char version[256];
  // The feature level keeps its numbers in the top two hex digits: 0xB000 prints as 11.0 and
  // 0xA000 as 10.0.
  std::snprintf(version, sizeof(version), "%s (FL %d.%d)", m_impl->m_device->Version().c_str(),
                (m_impl->m_featureLevel >> 12) & 0xF, (m_impl->m_featureLevel >> 8) & 0xF);
  m_renderVersion = version;

  m_renderCaps = 0;
  constexpr unsigned int blockUsage = D3D11_FORMAT_SUPPORT_TEXTURE2D |
                                      D3D11_FORMAT_SUPPORT_SHADER_SAMPLE;
  // DXT is announced when all three block formats pass, since users of the flag do not ask for
  // each format.
  if (IsFormatSupported(DXGI_FORMAT_BC1_UNORM, blockUsage) &&
      IsFormatSupported(DXGI_FORMAT_BC2_UNORM, blockUsage) &&
      IsFormatSupported(DXGI_FORMAT_BC3_UNORM, blockUsage))
    m_renderCaps |= RENDER_CAPS_DXT;
  m_renderCaps |= RENDER_CAPS_NPOT;
  if (m_renderCaps & RENDER_CAPS_DXT)
    m_renderCaps |= RENDER_CAPS_DXT_NPOT;
  // The setting takes capabilities away bit by bit: from 7, a mask of 1 leaves 6, so the DXT_NPOT
  // bit remains although DXT is gone.
  m_renderCaps &= ~CAdvancedSettings::GetInstance().restrictCapsMask;
  if (m_renderCaps & RENDER_CAPS_DXT)
    CLog::Log(LOGDEBUG, "%s - RENDER_CAPS_DXT", prefix);
  if (m_renderCaps & RENDER_CAPS_NPOT)
    CLog::Log(LOGDEBUG, "%s - RENDER_CAPS_NPOT", prefix);
  if (m_renderCaps & RENDER_CAPS_DXT_NPOT)
    CLog::Log(LOGDEBUG, "%s - RENDER_CAPS_DXT_NPOT", prefix);

  // The shader comes before the targets because FitViewToBackBuffer hands it the viewport and the
  // camera.
  if (!CreateStates() || !InitGUIShader() || !CreateWindowSizeDependentResources())
    return false;

  m_bRenderCreated = true;
  m_impl->m_needsRecreation = false;
  {
    // From here on other threads may queue calls. The flag and the thread change together under
    // the lock that RunOnRenderThread takes for its check.
    std::lock_guard<std::mutex> lock(m_impl->m_callMutex);
    m_impl->m_acceptCalls = true;
    m_impl->m_renderThread = std::this_thread::get_id();
  }
  // A callback may register or unregister resources, so the loop runs over a copy. Each pointer is
  // looked up in the live list first, because an earlier callback may have removed it and its
  // object may be gone.
  for (ID3DResource* resource : std::vector<ID3DResource*>(m_impl->m_resources))
    if (std::find(m_impl->m_resources.begin(), m_impl->m_resources.end(), resource) !=
        m_impl->m_resources.end())
      resource->OnCreateDevice();
  // Works just now that m_bRenderCreated is set, and puts the stored viewport back after the
  // resources' callbacks.
  RestoreViewPort();
  return true;
}

// Brings GL to a known start: no culling, no depth or stencil test, scissor off, blending on. The
// flags m_ScissorsEnabled and m_BlendEnabled are set to match, since later code restores GL from
// them and does not ask GL.
bool CRenderSystemDX::CreateStates()
{
  if (!m_impl->m_device)
    return false;
  m_impl->m_depthStencilState = std::make_unique<DepthStencilState>();
  ApplyDepthStencilState(m_impl->m_depthStencilState.get());

  m_impl->m_RSScissorDisable = std::make_unique<RasterizerState>();
  m_impl->m_RSScissorEnable = std::make_unique<RasterizerState>();
  m_impl->m_RSScissorEnable->scissorEnable = true;
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  ApplyRasterizerState(m_impl->m_RSScissorDisable.get());
  m_impl->m_ScissorsEnabled = false;

  CreateBlendStates(D3D11_COLOR_WRITE_ENABLE_ALL);
  ApplyBlendState(m_impl->m_BlendEnableState.get());
  m_impl->m_BlendEnabled = true;
  return true;
}

// Both states carry the same mask, so switching blending on or off leaves the writable channels
// alone. The former objects are destroyed, and GL does not change until the caller applies one of
// the new ones.
void CRenderSystemDX::CreateBlendStates(unsigned int writeMask)
{
  m_impl->m_BlendEnableState = std::make_unique<BlendState>(BlendState{true, writeMask});
  m_impl->m_BlendDisableState = std::make_unique<BlendState>(BlendState{false, writeMask});
}

void CRenderSystemDX::ApplyBlendState(const BlendState* state)
{
  if (!state)
    return;
  SetCapability(GL_BLEND, state->enable);
  // Colours mix by source alpha, but alpha itself adds up as coverage: 0.5 drawn over 0.5 gives
  // 0.5 + 0.5 × 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  glColorMask((state->writeMask & D3D11_COLOR_WRITE_ENABLE_RED) != 0,
              (state->writeMask & D3D11_COLOR_WRITE_ENABLE_GREEN) != 0,
              (state->writeMask & D3D11_COLOR_WRITE_ENABLE_BLUE) != 0,
              (state->writeMask & D3D11_COLOR_WRITE_ENABLE_ALPHA) != 0);
}

// Switches the scissor test alone; the rectangle is set separately by ApplyDeviceScissor. A null
// state changes nothing.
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
  // Both write masks stay open because they limit glClear as well, not just drawing.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_NEVER);
  glStencilMask(0xFF);
  glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, 0, 0xFF);
  glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_INCR, GL_KEEP);
  glStencilOpSeparate(GL_BACK, GL_KEEP, GL_DECR, GL_KEEP);
}

// May be called again, since the old shader is freed first. After a failure the pointer is null,
// so code that checks it skips the shader.
bool CRenderSystemDX::InitGUIShader()
{
  if (!m_impl->m_device)
    return false;
  FreeShader(m_impl->m_pGUIShader);
  m_impl->m_pGUIShader = new CGUIShaderDX();
  if (!m_impl->m_pGUIShader->Initialize())
  {
    CLog::Log(LOGERROR, "CRenderSystemDX::InitGUIShader - Failed to initialize GUI shader.");
    FreeShader(m_impl->m_pGUIShader);
    return false;
  }
  m_impl->m_pGUIShader->ApplyStateBlock();
  return true;
}

void CRenderSystemDX::SetMaximumFrameLatency(unsigned int frames)
{
  if (!m_impl->m_device)
    return;
  // Kept as a number for the fence loop in PresentRenderImpl, which treats 0 like 1.
  m_impl->m_maxFrameLatency = frames;
}

void CRenderSystemDX::WaitForGpuIdle()
{
  if (m_impl->m_device)
    m_impl->m_device->Finish();
}

void CRenderSystemDX::SubmitDrawing()
{
  if (m_impl->m_device)
    m_impl->m_device->Flush();
}

// The height used to turn top-left coordinates into GL's bottom-left ones. It is the device's
// actual height, not the wished one, because after a failed resize drawing goes on in the old
// buffers.
unsigned int CRenderSystemDX::TargetHeight() const
{
  return m_impl->m_device ? m_impl->m_device->BackBufferHeight() : 0;
}

// GL_FRAMEBUFFER sets the draw and the read binding together. Lasting changes of target go through
// here so that m_boundTarget stays true.
void CRenderSystemDX::BindRenderTargets(unsigned int framebuffer)
{
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  m_impl->m_boundTarget = framebuffer;
}

void CRenderSystemDX::ReleaseRightEye()
{
  // Deleting the bound framebuffer would make GL fall back to framebuffer 0 while m_boundTarget
  // still held the deleted name.
  if (m_impl->m_boundTarget && m_impl->m_boundTarget == m_impl->m_rightEyeTarget)
    BindRenderTargets(m_impl->m_renderTarget);
  // The framebuffers go before the textures attached to them. Clearing the names makes a second
  // release harmless and tells CheckInterlasedStereoView that they have to be made again.
  for (unsigned int* framebuffer : {&m_impl->m_rightEyeTarget, &m_impl->m_rightEyeViewTarget})
  {
    if (*framebuffer)
      glDeleteFramebuffers(1, framebuffer);
    *framebuffer = 0;
  }
  for (unsigned int* texture : {&m_impl->m_rightEyeTexture, &m_impl->m_rightEyeView})
  {
    if (*texture)
      glDeleteTextures(1, texture);
    *texture = 0;
  }
}

// The render target belongs to the device, so it is just forgotten here; the depth buffer and the
// right eye are this class's own and are deleted.
void CRenderSystemDX::ReleaseSizeDependent()
{
  NextBackBufferGeneration();
  m_impl->m_renderTarget = 0;
  if (m_impl->m_depthStencilView)
    glDeleteRenderbuffers(1, &m_impl->m_depthStencilView);
  m_impl->m_depthStencilView = 0;
  ReleaseRightEye();
}

// Brings the targets in line with the wished size, mode and stereo mode. If nothing differs it
// merely checks the right eye, so callers may use it freely. On failure m_bResizeRequired keeps
// its value and the size still differs, so a later call tries again.
bool CRenderSystemDX::CreateWindowSizeDependentResources()
{
  if (m_impl->m_rebuilding || !m_impl->m_device)
    return false;

  const bool hwStereo = ContextStereoMode() == RenderStereoModeHardwareBased;
  // CreateSwapChain does not yield a stereo chain, so a wish for hardware stereo ends here in a
  // new mono chain and a request for the split mode.
  const bool destroySwapChain = m_impl->m_swapChain && m_impl->m_bHWStereoEnabled != hwStereo;
  if (!destroySwapChain && !BackBufferNeedsRemaking())
  {
    CheckInterlasedStereoView();
    return true;
  }

  const bool wasBound = StartSizeDependentRebuild();
  if (destroySwapChain)
    DestroySwapChain(hwStereo);
  const bool swapChainReady = m_impl->m_swapChain ? ResizeSwapChain() : CreateSwapChain(hwStereo);
  // No depth buffer: every state keeps the depth test off, so the GUI and
  // the video never read one, and at 1080p it would hold 8 MB.
  if (!swapChainReady)
  {
    // Leave the rebuild, so that the next request can try again instead of
    // refusing every later frame.
    m_impl->m_rebuilding = false;
    return false;
  }

  // Has to run while m_rebuilding is still set: on the first pass m_bRenderCreated is false, and
  // SetViewPort and SetCameraPosition would refuse.
  FitViewToBackBuffer();
  if (wasBound)
    BindRenderTargets(m_impl->m_renderTarget);
  else
    ApplyViewport();

  m_impl->m_rebuilding = false;
  m_impl->m_bResizeRequired = false;
  return true;
}

// Reads the device without a check, so the caller has to make sure that there is one. A mode
// switch counts even when the size stays the same.
bool CRenderSystemDX::BackBufferNeedsRemaking() const
{
  const CGLESDevice& device = *m_impl->m_device;
  return !m_impl->m_swapChain || m_impl->m_bResizeRequired ||
         device.BackBufferWidth() != m_impl->m_nBackBufferWidth ||
         device.BackBufferHeight() != m_impl->m_nBackBufferHeight;
}

bool CRenderSystemDX::StartSizeDependentRebuild()
{
  m_impl->m_rebuilding = true;
  CLog::Log(LOGDEBUG, "%s - (Re)Create window size (%dx%d) dependent resources.",
            kSizeDependentPrefix, m_impl->m_nBackBufferWidth, m_impl->m_nBackBufferHeight);

  const bool wasBound = m_impl->m_boundTarget != 0;
  // Unbound before the release, so that no deleted framebuffer stays bound. Whether something was
  // bound is remembered for the caller, who binds the new target in that case.
  BindRenderTargets(0);
  FinishCommandList(false);
  ReleaseSizeDependent();
  return wasBound;
}

void CRenderSystemDX::DestroySwapChain(bool toHardwareStereo)
{
  int output = -1;
  // Leaves full screen before the chain is given up; CreateSwapChain enters it again unless a
  // window is wanted.
  if (m_impl->m_device->GetFullscreenState(output))
    m_impl->m_device->SetFullscreenState(false, -1);
  CLog::Log(LOGDEBUG, "%s - Destroying swapchain in order to switch %s stereoscopic 3D.",
            kSizeDependentPrefix, toHardwareStereo ? "to" : "from");
  m_impl->m_swapChain = false;
  m_impl->m_bHWStereoEnabled = false;
  WaitForGpuIdle();
}

// Makes the back buffer at the wished size and records the chain as mono. A wish for stereo is not
// an error: it is logged, answered with a request for the split mode, and a mono chain is made all
// the same.
bool CRenderSystemDX::CreateSwapChain(bool hwStereo)
{
  const char* prefix = kSizeDependentPrefix;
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
  if (!m_impl->m_device->ResizeBuffers(m_impl->m_nBackBufferWidth, m_impl->m_nBackBufferHeight))
  {
    CLog::Log(LOGERROR, "%s - Creating swap chain failed with error: %s.", prefix,
              FormatErrorText(DXGI_ERROR_INVALID_CALL).c_str());
    // Remembers that the system counted as created, also across repeated failures: the first sets
    // the flag from m_bRenderCreated, the second keeps it although m_bRenderCreated is false by
    // then. During a first CreateDevice both are false, and CreateDevice sets the created state
    // itself.
    m_impl->m_swapChainFailed = m_impl->m_swapChainFailed || m_bRenderCreated;
    m_bRenderCreated = false;
    return false;
  }
  m_impl->m_swapChain = true;
  if (m_impl->m_swapChainFailed)
  {
    m_impl->m_swapChainFailed = false;
    m_bRenderCreated = true;
  }
  m_impl->m_bHWStereoEnabled = false;
  // A new swap chain starts in the presentation asked for.
  if (!m_impl->m_useWindowedDX)
    m_impl->m_device->SetFullscreenState(true, m_impl->m_output);
  m_impl->m_renderTarget = m_impl->m_device->BackBufferFramebuffer();
  return true;
}

// The target is fetched again in either case, because ReleaseSizeDependent has set it to 0.
bool CRenderSystemDX::ResizeSwapChain()
{
  const bool resized = m_impl->m_device->ResizeBuffers(m_impl->m_nBackBufferWidth,
                                                       m_impl->m_nBackBufferHeight);
  if (!resized)
    CLog::Log(LOGERROR, "%s - Failed to resize buffers (%s).", kSizeDependentPrefix,
              FormatErrorText(DXGI_ERROR_INVALID_CALL).c_str());
  // After a failure the old buffers stay: keep drawing into them until a
  // size fits.
  m_impl->m_renderTarget = m_impl->m_device->BackBufferFramebuffer();
  return resized;
}

void CRenderSystemDX::FitViewToBackBuffer()
{
  const unsigned int width = m_impl->m_nBackBufferWidth;
  const unsigned int height = m_impl->m_nBackBufferHeight;
  // A viewport that is already set survives a resize; just an empty one, as at the start, becomes
  // the whole buffer.
  if (m_impl->m_viewPort.Width == 0.0f || m_impl->m_viewPort.Height == 0.0f)
    SetViewPort(CRect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
  // A camera in the middle of the screen, (960, 540) at 1920 × 1080, makes both offsets in
  // SetCameraPosition zero.
  SetCameraPosition(CPoint(width * 0.5f, height * 0.5f), static_cast<int>(width),
                    static_cast<int>(height), 0.0f);
  CheckInterlasedStereoView();
}

// Keeps the right-eye targets just as long as a mode needs them. They are not resized: a rebuild
// drops them in ReleaseSizeDependent, and this method makes new ones at the new size.
void CRenderSystemDX::CheckInterlasedStereoView()
{
  const char* prefix = "CRenderSystemDX::CheckInterlasedStereoView";
  const RenderStereoMode mode = ContextStereoMode();
  const bool interleaved = mode == RenderStereoModeRowInterleaved ||
                           mode == RenderStereoModeCheckerboard;

  if (m_impl->m_rightEyeTarget && !interleaved && mode != RenderStereoModeHardwareBased)
    ReleaseRightEye();

  if (m_impl->m_rightEyeTarget || !interleaved || !m_impl->m_device)
    return;

  const bool targetMade = MakeRightEyeTexture(m_impl->m_rightEyeTexture, m_impl->m_rightEyeTarget,
                                              true);
  if (!targetMade)
    CLog::Log(LOGERROR, "%s - Failed to create right view render target.", prefix);
  // The second texture is not tried when the first failed, so the log names the step that really
  // went wrong.
  const bool viewMade = targetMade && MakeRightEyeTexture(m_impl->m_rightEyeView,
                                                          m_impl->m_rightEyeViewTarget, false);
  if (targetMade && !viewMade)
    CLog::Log(LOGERROR, "%s - Failed to create right view shader resource.", prefix);
  if (targetMade && viewMade)
    return;

  // Either texture may be half made, so both are dropped before stereo is given up.
  ReleaseRightEye();
  CLog::Log(LOGERROR, "%s - Failed to create right eye buffer.", prefix);
  RequestStereoMode(RenderStereoModeOff);
}

// On failure the names created so far stay in texture and framebuffer; the caller has to release
// them.
bool CRenderSystemDX::MakeRightEyeTexture(unsigned int& texture, unsigned int& framebuffer,
                                          bool withDepth)
{
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // This storage cannot change its size later, which is why a new size needs a new texture.
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, static_cast<GLsizei>(m_impl->m_nBackBufferWidth),
                 static_cast<GLsizei>(m_impl->m_nBackBufferHeight));
  // Nearest sampling keeps rows and cells apart; filtering would mix neighbouring lines into each
  // other.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (glGetError() != GL_NO_ERROR)
    return false;

  GLint previous = 0;
  // The old binding is put back at the end, because m_boundTarget is not updated here.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  if (withDepth && m_impl->m_depthStencilView)
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              m_impl->m_depthStencilView);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return complete;
}

// Moves the device to the presentation wished for: out of full screen, or into it on the right
// output and then to the closest display mode. It does not touch the buffers itself. A successful
// switch sets m_bResizeRequired, and callers follow up with CreateWindowSizeDependentResources.
void CRenderSystemDX::SetFullScreenInternal()
{
  const char* prefix = "CRenderSystemDX::SetFullScreenInternal";
  if (!m_bRenderCreated || !m_impl->m_device)
    return;

  int fullScreenOutput = -1;
  const bool isFullScreen = m_impl->m_device->GetFullscreenState(fullScreenOutput);

  // The wish for a window wins over m_bFullScreenDevice and ends the method here.
  if (isFullScreen && m_impl->m_useWindowedDX)
  {
    CLog::Log(LOGDEBUG, "%s - Switching swap chain to windowed mode.", prefix);
    const HRESULT hr = m_impl->m_device->SetFullscreenState(false, -1);
    m_impl->m_bResizeRequired = SUCCEEDED(hr);
    if (FAILED(hr))
      CLog::Log(LOGERROR, "%s - Failed switch full screen state: %s.", prefix,
                FormatErrorText(hr).c_str());
    WaitForGpuIdle();
    return;
  }

  if (m_impl->m_bFullScreenDevice && !m_impl->m_useWindowedDX)
  {
    // Being in full screen on another output counts as not being there.
    if (!isFullScreen || fullScreenOutput != m_impl->m_output)
    {
      CLog::Log(LOGDEBUG, "%s - Switching swap chain to fullscreen state.", prefix);
      const HRESULT hr = m_impl->m_device->SetFullscreenState(true, m_impl->m_output);
      m_impl->m_bResizeRequired = SUCCEEDED(hr);
      if (FAILED(hr))
        CLog::Log(LOGERROR, "%s - Failed switch full screen state: %s.", prefix,
                  FormatErrorText(hr).c_str());
    }

    if (!m_impl->m_bHWStereoEnabled)
    {
      DXGI_MODE_DESC current;
      // Asks anew instead of using the cached mode. If the output is unknown, current keeps its
      // initial values.
      FindClosestOutputMode(m_impl->m_output, current, false);
      CLog::Log(LOGDEBUG, "%s - Current display mode is: %dx%d@%0.3f", prefix, current.Width,
                current.Height, RateOf(current));

      DXGI_MODE_DESC wanted;
      wanted.Width = m_impl->m_nBackBufferWidth;
      wanted.Height = m_impl->m_nBackBufferHeight;
      // The fraction is dropped, so 59.94 asks for 59/1 and leaves the exact rate to the closest
      // match. A rate of 0 leaves the fields at their defaults.
      if (m_impl->m_refreshRate != 0.0f)
      {
        wanted.RefreshNumerator = static_cast<unsigned int>(m_impl->m_refreshRate);
        wanted.RefreshDenominator = 1;
      }
      wanted.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
      wanted.Interlaced = m_impl->m_interlaced;
      // Hardware stereo is tied to 24000/1001, about 23.976 Hz, progressive. The stored refresh
      // rate is overwritten too, so later calls start from it.
      if (ContextStereoMode() == RenderStereoModeHardwareBased)
      {
        wanted.RefreshNumerator = 24000;
        wanted.RefreshDenominator = 1001;
        wanted.Interlaced = false;
        m_impl->m_refreshRate = 24000.0f / 1001.0f;
      }
      m_impl->m_requestedMode = wanted;

      DXGI_MODE_DESC found;
      if (CGLESDevice::FindClosestMatchingMode(m_impl->m_hWnd, m_impl->m_output, wanted, found))
      {
        CLog::Log(LOGDEBUG, "%s - Found matched mode: %dx%d@%0.3f", prefix, found.Width,
                  found.Height, RateOf(found));
        // An equal mode is not set again. The rates are compared as fractions, so 60/1 and
        // 60000/1000 count as different, and interlacing is not compared.
        if (found.Width != current.Width || found.Height != current.Height ||
            found.RefreshNumerator != current.RefreshNumerator ||
            found.RefreshDenominator != current.RefreshDenominator)
        {
          CLog::Log(LOGDEBUG, "%s - Switching mode to %dx%d@%0.3f.", prefix, found.Width,
                    found.Height, RateOf(found));
          const HRESULT hr = m_impl->m_device->ResizeTarget(found);
          m_impl->m_bResizeRequired = SUCCEEDED(hr);
          if (FAILED(hr))
            CLog::Log(LOGERROR, "%s - Failed to switch output mode: %s", prefix,
                      FormatErrorText(hr).c_str());
        }
      }
    }
    WaitForGpuIdle();
  }

  SetMaximumFrameLatency(2 - (m_impl->m_useWindowedDX ? 1 : 0));
}

// Looks up the full mode that matches the output's desktop size and rate. It returns false and
// leaves mode untouched when the output is unknown or nothing matches.
bool CRenderSystemDX::FindClosestOutputMode(int output, DXGI_MODE_DESC& mode, bool reuseCached)
{
  DXGI_MODE_DESC desktop;
  bool known = false;
  for (const CGLESDevice::Output& candidate : CGLESDevice::Outputs(m_impl->m_hWnd))
  {
    if (candidate.index != output)
      continue;
    desktop = candidate.desktop;
    known = true;
  }
  // Here so that the values below do not come from an empty description.
  if (!known)
    return false;
  // A rate of 0 or 1 Hz stands for the hardware default.
  const unsigned int frequency = desktop.RefreshDenominator
                                     ? desktop.RefreshNumerator / desktop.RefreshDenominator
                                     : 0;
  // The division drops fractions, so 60000/1001 counts as 59.
  const bool defaultRate = frequency <= 1;

  const unsigned int cachedRate = m_impl->m_cachedMode.RefreshDenominator
                                      ? m_impl->m_cachedMode.RefreshNumerator /
                                            m_impl->m_cachedMode.RefreshDenominator
                                      : 0;
  // The cached answer serves again just while size and whole-number rate still fit the desktop.
  if (!(reuseCached && m_impl->m_cachedMode.Width == desktop.Width &&
        m_impl->m_cachedMode.Height == desktop.Height && cachedRate == frequency))
  {
    DXGI_MODE_DESC wanted;
    wanted.Width = desktop.Width;
    wanted.Height = desktop.Height;
    // 0/0 leaves the rate open to the matching.
    wanted.RefreshNumerator = defaultRate ? 0 : frequency;
    wanted.RefreshDenominator = defaultRate ? 0 : 1;
    wanted.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    wanted.Interlaced = m_impl->m_interlaced;
    if (!CGLESDevice::FindClosestMatchingMode(m_impl->m_hWnd, output, wanted, m_impl->m_cachedMode))
      return false;
  }
  mode = m_impl->m_cachedMode;
  return true;
}

// Stores the wishes first and then acts on them, since the methods below read them from Impl. A
// missing device is the one case that returns false; a failed rebuild shows in m_bRenderCreated or
// is tried again later.
bool CRenderSystemDX::ResetRenderSystem(int width, int height, bool fullScreen, float refreshRate)
{
  if (!m_impl->m_device)
    return false;
  SetMonitor(CGLESDevice::OutputOfWindow(m_impl->m_hWnd) + 1);
  // A negative size becomes 0; cast directly, -1 would be over four thousand million.
  m_impl->m_nBackBufferWidth = static_cast<unsigned int>(std::max(width, 0));
  m_impl->m_nBackBufferHeight = static_cast<unsigned int>(std::max(height, 0));
  m_impl->m_bFullScreenDevice = fullScreen;
  m_impl->m_refreshRate = refreshRate;
  SetViewPort(CRect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));

  if (m_impl->m_needsRecreation)
  {
    // Both read m_needsRecreation: the first deletes the device because of it, the second creates
    // one and thereby clears it.
    OnDeviceLost();
    OnDeviceReset();
  }
  else
  {
    // The mode switch comes first, as it decides through m_bResizeRequired whether the buffers
    // have to be remade.
    SetFullScreenInternal();
    CreateWindowSizeDependentResources();
  }
  return true;
}

// Follows the window to another output. The render system is reset with its present values just
// when SetMonitor asks for a new device.
void CRenderSystemDX::OnMove()
{
  if (!m_bRenderCreated)
    return;
  const int output = CGLESDevice::OutputOfWindow(m_impl->m_hWnd);
  if (output != m_impl->m_output)
    SetMonitor(output + 1);
  if (!m_impl->m_needsRecreation)
    return;
  CLog::Log(LOGDEBUG, "CRenderSystemDX::OnMove - Adapter changed, reseting render system.");
  ResetRenderSystem(static_cast<int>(m_impl->m_nBackBufferWidth),
                    static_cast<int>(m_impl->m_nBackBufferHeight), m_impl->m_bFullScreenDevice,
                    m_impl->m_refreshRate);
}

// Knows two degrees of loss. If the device must be recreated, DeleteDevice tears everything down
// and resources get OnDestroyDevice; otherwise the device stays and they get OnLostDevice. The
// windows hear of it first, while the resources still exist.
void CRenderSystemDX::OnDeviceLost()
{
  CScopedLock lock(m_impl->m_resourceSection);
  GetServices<RenderSystemServices>()->notifyAllWindows(GuiMsgRendererLost);
  if (m_impl->m_needsRecreation)
  {
    DeleteDevice();
    return;
  }
  for (ID3DResource* resource : std::vector<ID3DResource*>(m_impl->m_resources))
    if (std::find(m_impl->m_resources.begin(), m_impl->m_resources.end(), resource) !=
        m_impl->m_resources.end())
      resource->OnLostDevice();
}

// The counterpart of OnDeviceLost. After a recreation the resources get OnCreateDevice from
// CreateDevice and then OnResetDevice here.
void CRenderSystemDX::OnDeviceReset()
{
  CScopedLock lock(m_impl->m_resourceSection);
  if (m_impl->m_needsRecreation)
    CreateDevice();
  // If the device could not be made, neither resources nor windows are told of a reset.
  if (!m_bRenderCreated)
    return;
  for (ID3DResource* resource : std::vector<ID3DResource*>(m_impl->m_resources))
    if (std::find(m_impl->m_resources.begin(), m_impl->m_resources.end(), resource) !=
        m_impl->m_resources.end())
      resource->OnResetDevice();
  const auto services = GetServices<RenderSystemServices>();
  // Video renderer and windows come last, when the resources have been through their own reset.
  services->flushVideoRenderer();
  services->notifyAllWindows(GuiMsgRendererReset);
}

// Takes things down in reverse order of dependence: resources, full screen, shader, targets and
// fences, waiting calls, and the device at the end. Each step copes with parts that are already
// gone, so it may run twice.
void CRenderSystemDX::DeleteDevice()
{
  CScopedLock lock(m_impl->m_resourceSection);
  for (ID3DResource* resource : std::vector<ID3DResource*>(m_impl->m_resources))
    if (std::find(m_impl->m_resources.begin(), m_impl->m_resources.end(), resource) !=
        m_impl->m_resources.end())
      resource->OnDestroyDevice();

  // GL deletes objects in the current context, so the device's own has to be current for the
  // releases below.
  if (m_impl->m_device && !m_impl->m_device->MakeCurrent())
    CLog::Log(LOGERROR, "CRenderSystemDX::DeleteDevice - the context cannot be made current.");

  if (m_impl->m_device && m_impl->m_swapChain)
  {
    int output = -1;
    if (m_impl->m_device->GetFullscreenState(output))
      m_impl->m_device->SetFullscreenState(false, -1);
  }

  FreeShader(m_impl->m_pGUIShader);

  if (m_impl->m_device)
  {
    ReleaseSizeDependent();
    BindRenderTargets(0);
    for (void* fence : m_impl->m_frameFences)
      glDeleteSync(static_cast<GLsync>(fence));
  }
  m_impl->m_frameFences.clear();
  m_impl->m_BlendEnableState.reset();
  m_impl->m_BlendDisableState.reset();
  m_impl->m_RSScissorDisable.reset();
  m_impl->m_RSScissorEnable.reset();
  m_impl->m_depthStencilState.reset();

  {
    // New calls are refused before the queue is emptied. The other way round, a call queued in
    // between would wait for ever.
    std::lock_guard<std::mutex> lock(m_impl->m_callMutex);
    m_impl->m_acceptCalls = false;
  }
  CancelRenderThreadCalls();
  m_impl->m_device.reset();
  m_impl->m_swapChain = false;
  m_impl->m_swapChainFailed = false;
  m_impl->m_bResizeRequired = false;
  m_impl->m_bHWStereoEnabled = false;
  m_bRenderCreated = false;
  m_impl->m_inScene = false;
}

bool CRenderSystemDX::DestroyRenderSystem()
{
  DeleteDevice();
  // Forgets the output and the adapter as well, which DeleteDevice keeps, so that the next
  // InitRenderSystem chooses them anew.
  m_impl->m_output = -1;
  m_impl->m_adapterSelected = false;
  m_impl->m_adapterDesc = RenderAdapterDesc();
  m_impl->m_factory = false;
  return true;
}

// The list does not own its entries: a resource has to unregister before it is destroyed.
// Registering calls nothing back, so one that arrives after CreateDevice gets no OnCreateDevice
// for the present device.
void CRenderSystemDX::RegisterResource(ID3DResource* resource)
{
  CScopedLock lock(m_impl->m_resourceSection);
  m_impl->m_resources.push_back(resource);
}

// An unknown pointer is ignored. It may be called from within a device callback, since those loops
// run over a copy.
void CRenderSystemDX::UnregisterResource(ID3DResource* resource)
{
  CScopedLock lock(m_impl->m_resourceSection);
  auto it = std::find(m_impl->m_resources.begin(), m_impl->m_resources.end(), resource);
  if (it != m_impl->m_resources.end())
    m_impl->m_resources.erase(it);
}

bool CRenderSystemDX::IsFormatSupported(DXGI_FORMAT format, unsigned int usage)
{
  if (!m_impl->m_device)
    return false;
  return (m_impl->m_device->FormatSupport(format) & usage) != 0;
}

bool CRenderSystemDX::SupportsStereo(RenderStereoMode mode) const
{
  // The interleaved modes count as supported although they need textures of their own; if these
  // cannot be made, CheckInterlasedStereoView asks for stereo to be turned off.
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
  return CRect(0.0f, 0.0f, static_cast<float>(m_impl->m_nBackBufferWidth),
               static_cast<float>(m_impl->m_nBackBufferHeight));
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
  if (!m_bRenderCreated || !m_impl->m_device)
    return false;
  // When another thread starts drawing it takes the context over and becomes the render thread, so
  // that queued calls run where GL works.
  if (!m_impl->m_device->IsCurrentThread() && m_impl->m_device->MakeCurrent())
  {
    std::lock_guard<std::mutex> lock(m_impl->m_callMutex);
    m_impl->m_renderThread = std::this_thread::get_id();
  }
  // Served before the device test, so that waiting threads get on even in a frame that is then
  // refused.
  ProcessRenderThreadCalls();

  const HRESULT previous = m_impl->m_deviceStatus;
  // A test presents nothing; it just asks what state the presentation is in.
  m_impl->m_deviceStatus = m_impl->m_device->Present(0, DXGI_PRESENT_TEST);
  switch (m_impl->m_deviceStatus)
  {
    case DXGI_ERROR_DEVICE_RESET:
      CLog::Log(LOGERROR, "DXGI_ERROR_DEVICE_RESET");
      // Treated as a removal, so that the one recovery branch below serves both.
      m_impl->m_deviceStatus = DXGI_ERROR_DEVICE_REMOVED;
      m_impl->m_needsRecreation = true;
      break;
    case DXGI_ERROR_INVALID_CALL:
      CLog::Log(LOGERROR, "DXGI_ERROR_INVALID_CALL");
      // Window and buffers no longer fit together. They are put right in place, and the frame goes
      // on with the new targets.
      SetFullScreenInternal();
      CreateWindowSizeDependentResources();
      m_impl->m_deviceStatus = S_OK;
      break;
    case DXGI_ERROR_DEVICE_REMOVED:
      CLog::Log(LOGERROR, "DXGI_ERROR_DEVICE_REMOVED");
      m_impl->m_needsRecreation = true;
      break;
    case DXGI_STATUS_OCCLUDED:
      // Logged on the change alone, or a hidden window would fill the log with one line per frame.
      if (previous != m_impl->m_deviceStatus)
        CLog::Log(LOGDEBUG, "DXGI_STATUS_OCCLUDED");
      break;
    default:
      break;
  }

  // DXGI_STATUS_OCCLUDED is a success code and does not end up here: the frame begins, but
  // EndRender and PresentRenderImpl then return false.
  if (FAILED(m_impl->m_deviceStatus))
  {
    if (m_impl->m_deviceStatus == DXGI_ERROR_DEVICE_REMOVED)
    {
      // The device is replaced at once, but this frame is dropped and the next call starts with
      // the new one.
      OnDeviceLost();
      OnDeviceReset();
    }
    return false;
  }

  BindRenderTargets(m_impl->m_renderTarget);
  m_impl->m_inScene = true;
  return true;
}

bool CRenderSystemDX::EndRender()
{
  m_impl->m_inScene = false;
  return m_bRenderCreated && m_impl->m_deviceStatus == S_OK;
}

bool CRenderSystemDX::PresentRender(const CDirtyRegionList& dirty)
{
  if (!m_bRenderCreated || m_impl->m_rebuilding)
    return false;
  return PresentRenderImpl(dirty);
}

// Composes the right eye if there is one, serves waiting calls, presents, binds the target for the
// next frame and then holds the CPU back.
bool CRenderSystemDX::PresentRenderImpl(const CDirtyRegionList& dirty)
{
  const char* prefix = "CRenderSystemDX::PresentRenderImpl";
  if (!m_bRenderCreated || !m_impl->m_device)
    return false;
  if (m_impl->m_deviceStatus != S_OK)
  {
    if (m_impl->m_deviceStatus == DXGI_STATUS_OCCLUDED)
      FinishCommandList(false);
    return false;
  }

  // Both eyes are put together here for the interleaved modes: the left one is already in the back
  // buffer, the right one is drawn over it by a shader that picks rows or cells.
  if ((m_stereoMode == RenderStereoModeRowInterleaved ||
       m_stereoMode == RenderStereoModeCheckerboard) &&
      m_impl->m_rightEyeView)
  {
    BindRenderTargets(m_impl->m_renderTarget);
    EnableBlending(true);
    const float w = static_cast<float>(m_impl->m_nBackBufferWidth);
    const float h = static_cast<float>(m_impl->m_nBackBufferHeight);
    const CPoint points[4] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
    // Turn the right eye top row first, as textures are sampled, so that
    // rows and cells count from the top as on every other platform.
    const GLint right = static_cast<GLint>(m_impl->m_nBackBufferWidth);
    const GLint bottom = static_cast<GLint>(m_impl->m_nBackBufferHeight);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_impl->m_rightEyeTarget);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_impl->m_rightEyeViewTarget);
    // The exchanged vertical edges of the destination turn the picture over: with 1080 rows, row 0
    // lands in row 1079.
    glBlitFramebuffer(0, 0, right, bottom, 0, bottom, right, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindRenderTargets(m_impl->m_renderTarget);
    // The scissor test was off because it cuts glBlitFramebuffer too. Now the state the GUI had
    // set applies again.
    ApplyRasterizerState(m_impl->m_ScissorsEnabled ? m_impl->m_RSScissorEnable.get()
                                                   : m_impl->m_RSScissorDisable.get());
    if (m_impl->m_pGUIShader)
      CD3DHelper::DrawQuad(points, 0, 1, &m_impl->m_rightEyeView, nullptr,
                           m_stereoMode == RenderStereoModeRowInterleaved
                               ? GuiShaderMethod::InterlacedOdd
                               : GuiShaderMethod::CheckerboardOdd);
    // Takes the right-eye view and anything else off the first four units, and leaves unit 0
    // active, since glBindTexture works on the active unit.
    for (GLuint unit = 0; unit < 4; ++unit)
    {
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
  }

  FinishCommandList(true);

  // The second round of the frame, ahead of a present that may wait for the display.
  ProcessRenderThreadCalls();
  // What the frame drew, in back-buffer pixels, so that the present can
  // send only that; a stereo frame goes whole.
  std::vector<RECT> rects;
  if (m_stereoMode == RenderStereoModeOff)
  {
    // Rounded outwards so that partly covered pixels are included: 10.4 to 20.2 becomes 10 to 21.
    for (const CDirtyRegion& region : dirty)
      rects.push_back(
          {static_cast<long>(std::floor(region.x1)), static_cast<long>(std::floor(region.y1)),
           static_cast<long>(std::ceil(region.x2)), static_cast<long>(std::ceil(region.y2))});
  }
  DXGI_PRESENT_PARAMETERS parameters;
  // A count of 0 stands for the whole frame. The pointer leads into rects, which has to live until
  // Present1 returns.
  parameters.DirtyRectsCount = static_cast<unsigned int>(rects.size());
  parameters.pDirtyRects = rects.data();
  HRESULT hr = m_impl->m_device->Present1(m_bVSync ? 1 : 0, 0, parameters);
  // Not repaired here; the test at the next BeginRender is where recreation starts.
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
  BindRenderTargets(m_impl->m_renderTarget);

  // Keep the CPU at most the frame latency ahead of the GPU.
  m_impl->m_frameFences.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
  // With a latency of 2, the fence of the third frame makes three, so the CPU waits for the first.
  // The lower bound of 1 lets the newest frame remain in flight.
  while (m_impl->m_frameFences.size() > std::max(m_impl->m_maxFrameLatency, 1u))
  {
    GLsync oldest = static_cast<GLsync>(m_impl->m_frameFences.front());
    m_impl->m_frameFences.pop_front();
    // The flush bit sends the fence to the GPU; without it the wait might be for something never
    // submitted. The limit is one second in nanoseconds, so a hung GPU cannot hold the thread for
    // ever.
    glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
    glDeleteSync(oldest);
  }
  return true;
}

// Clears colour, depth and stencil of the target that the current eye draws into, and leaves
// binding, scissor and blend state as they were. True also when there was nothing to clear.
bool CRenderSystemDX::ClearBuffers(std::uint32_t color)
{
  if (!m_bRenderCreated || m_impl->m_rebuilding || !m_impl->m_device)
    return false;

  // The colour is packed as alpha, red, green, blue from the top byte down: 0xFF204060 is opaque
  // with red 32, green 64 and blue 96.
  const float r = ((color >> 16) & 0xFF) / 255.0f;
  const float g = ((color >> 8) & 0xFF) / 255.0f;
  const float b = (color & 0xFF) / 255.0f;
  const float a = ((color >> 24) & 0xFF) / 255.0f;
  unsigned int target = m_impl->m_renderTarget;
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
        // In anaglyph both eyes share the back buffer; clearing again for the right one would wipe
        // out the left picture.
        hasTarget = false;
        break;
      default:
        // The interleaved modes have a target of their own for the right eye. Without one, the
        // back buffer is cleared.
        if (m_impl->m_rightEyeTarget)
          target = m_impl->m_rightEyeTarget;
        break;
    }
    if (m_stereoMode == RenderStereoModeHardwareBased)
    {
      ClearDepthStencil();
      ApplyRasterizerState(m_impl->m_ScissorsEnabled ? m_impl->m_RSScissorEnable.get()
                                                     : m_impl->m_RSScissorDisable.get());
    }
  }
  if (!hasTarget)
    return true;

  GLint previous = 0;
  // Asked from GL, since the framebuffer cleared need not be the one being drawn into.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  glClearColor(r, g, b, a);

  const CRect whole(0.0f, 0.0f, static_cast<float>(m_impl->m_nBackBufferWidth),
                    static_cast<float>(m_impl->m_nBackBufferHeight));
  if (m_impl->m_ScissorsEnabled && !(m_impl->m_scissor == whole))
  {
    // Only the scissored area, through the write mask, as a quad in the
    // colour with blending off would.
    ApplyDeviceScissor();
    // glClear obeys scissor and colour mask, which gives exactly the limited clear wanted here.
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  else
  {
    // A whole-target clear ignores scissor and write mask.
    glDisable(GL_SCISSOR_TEST);
    // Opened because an anaglyph mask would keep some channels from being cleared; the blend state
    // applied afterwards puts the mask back.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT);
    ApplyBlendState(m_impl->m_BlendEnabled ? m_impl->m_BlendEnableState.get()
                                           : m_impl->m_BlendDisableState.get());
  }

  // Turns the scissor test off, hence the rasterizer state after it.
  ClearDepthStencil();
  ApplyRasterizerState(m_impl->m_ScissorsEnabled ? m_impl->m_RSScissorEnable.get()
                                                 : m_impl->m_RSScissorDisable.get());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previous));
  return true;
}

void CRenderSystemDX::FinishCommandList(bool)
{
  // Only a deferred context records commands, and GLES has none: the
  // immediate context has executed everything already.
}

// Keeps m_BlendEnabled in step with GL, as ClearBuffers, SetStereoMode and ApplyStateBlock choose
// the state to restore by it.
void CRenderSystemDX::EnableBlending(bool on)
{
  if (!m_bRenderCreated)
    return;
  ApplyBlendState(on ? m_impl->m_BlendEnableState.get() : m_impl->m_BlendDisableState.get());
  m_impl->m_BlendEnabled = on;
}

unsigned int CRenderSystemDX::BlendWriteMask() const
{
  return m_impl->m_BlendEnableState ? m_impl->m_BlendEnableState->writeMask : 0u;
}

void CRenderSystemDX::SetVSync(bool vsync)
{
  m_bVSync = vsync;
}

// Nothing to save: the flags and state objects in Impl already describe what ApplyStateBlock has
// to restore.
void CRenderSystemDX::CaptureStateBlock() {}

// Puts rasterizer, depth, blend and shader state back after other code has used GL directly. The
// viewport is not part of it; that is RestoreViewPort's work.
void CRenderSystemDX::ApplyStateBlock()
{
  if (!m_bRenderCreated)
    return;
  ApplyRasterizerState(m_impl->m_ScissorsEnabled ? m_impl->m_RSScissorEnable.get()
                                                 : m_impl->m_RSScissorDisable.get());
  ApplyDepthStencilState(m_impl->m_depthStencilState.get());
  ApplyBlendState(m_impl->m_BlendEnabled ? m_impl->m_BlendEnableState.get()
                                         : m_impl->m_BlendDisableState.get());
  if (m_impl->m_pGUIShader)
    m_impl->m_pGUIShader->ApplyStateBlock();
}

// ------------------------------------------------------ viewport, scissors

void CRenderSystemDX::ApplyViewport()
{
  const int targetHeight = static_cast<int>(TargetHeight());
  const int x = static_cast<int>(m_impl->m_viewPort.TopLeftX);
  const int width = static_cast<int>(m_impl->m_viewPort.Width);
  const int height = static_cast<int>(m_impl->m_viewPort.Height);
  // GL counts from the bottom: with a target 1080 high, a viewport at top 100 with height 200
  // starts at 1080 - 100 - 200 = 780.
  const int y = targetHeight - static_cast<int>(m_impl->m_viewPort.TopLeftY) - height;
  // GL rejects negative sizes, so they become 0.
  glViewport(x, y, std::max(width, 0), std::max(height, 0));
  glDepthRangef(m_impl->m_viewPort.MinDepth, m_impl->m_viewPort.MaxDepth);
}

void CRenderSystemDX::SetViewPort(const CRect& viewPort)
{
  // The first targets are made before the device counts as created; the
  // viewport and camera they set must reach the shader all the same.
  if (!m_bRenderCreated && !m_impl->m_rebuilding)
    return;
  m_impl->m_viewPort.TopLeftX = viewPort.x1;
  m_impl->m_viewPort.TopLeftY = viewPort.y1;
  m_impl->m_viewPort.Width = viewPort.x2 - viewPort.x1;
  m_impl->m_viewPort.Height = viewPort.y2 - viewPort.y1;
  m_impl->m_viewPort.MinDepth = 0.0f;
  m_impl->m_viewPort.MaxDepth = 1.0f;
  ApplyViewport();
  // The shader gets the viewport in top-left coordinates; just the GL call uses the turned ones.
  if (m_impl->m_pGUIShader)
    m_impl->m_pGUIShader->SetViewPort(m_impl->m_viewPort);
}

// Leaves the argument as it was when there is no device yet, so the caller should give it a value
// beforehand.
void CRenderSystemDX::GetViewPort(CRect& viewPort)
{
  if (!m_bRenderCreated && !m_impl->m_rebuilding)
    return;
  viewPort.x1 = m_impl->m_viewPort.TopLeftX;
  viewPort.y1 = m_impl->m_viewPort.TopLeftY;
  viewPort.x2 = m_impl->m_viewPort.TopLeftX + m_impl->m_viewPort.Width;
  viewPort.y2 = m_impl->m_viewPort.TopLeftY + m_impl->m_viewPort.Height;
}

// Sends the stored viewport to GL and the shader once more without changing it.
void CRenderSystemDX::RestoreViewPort()
{
  if (!m_bRenderCreated)
    return;
  ApplyViewport();
  if (m_impl->m_pGUIShader)
    m_impl->m_pGUIShader->SetViewPort(m_impl->m_viewPort);
}

void CRenderSystemDX::ApplyDeviceScissor()
{
  const int targetHeight = static_cast<int>(TargetHeight());
  const int width = std::max(m_impl->m_deviceScissor[2] - m_impl->m_deviceScissor[0], 0);
  // Edges in the wrong order give a size of 0, which clips everything away. Top 10 and bottom 110
  // in a target 1080 high give the GL origin 1080 - 10 - 100 = 970.
  const int height = std::max(m_impl->m_deviceScissor[3] - m_impl->m_deviceScissor[1], 0);
  glScissor(m_impl->m_deviceScissor[0], targetHeight - m_impl->m_deviceScissor[1] - height, width,
            height);
}

void CRenderSystemDX::SetScissors(const CRect& rect)
{
  if (!m_bRenderCreated)
    return;
  m_impl->m_scissor = rect;
  // Each edge is rounded by itself, not the size, so two areas that share an edge meet without gap
  // or overlap.
  m_impl->m_deviceScissor[0] = RoundScissorEdge(rect.x1);
  m_impl->m_deviceScissor[1] = RoundScissorEdge(rect.y1);
  m_impl->m_deviceScissor[2] = RoundScissorEdge(rect.x2);
  m_impl->m_deviceScissor[3] = RoundScissorEdge(rect.y2);
  ApplyDeviceScissor();
  ApplyRasterizerState(m_impl->m_RSScissorEnable.get());
  m_impl->m_ScissorsEnabled = true;
}

void CRenderSystemDX::ResetScissors()
{
  if (!m_bRenderCreated)
    return;
  // Full size, so that ClearBuffers sees no limit. m_deviceScissor keeps the last rectangle set,
  // and GetDeviceScissor goes on returning it.
  m_impl->m_scissor = CRect(0.0f, 0.0f, static_cast<float>(m_impl->m_nBackBufferWidth),
                            static_cast<float>(m_impl->m_nBackBufferHeight));
  ApplyRasterizerState(m_impl->m_RSScissorDisable.get());
  m_impl->m_ScissorsEnabled = false;
}

void CRenderSystemDX::GetDeviceScissor(int& left, int& top, int& right, int& bottom) const
{
  left = m_impl->m_deviceScissor[0];
  top = m_impl->m_deviceScissor[1];
  right = m_impl->m_deviceScissor[2];
  bottom = m_impl->m_deviceScissor[3];
}

bool CRenderSystemDX::ScissorsCanEffectClipping()
{
  // The answer depends on the shader's present transformation, so it has to be asked again after
  // that changes, and before ClipRectToScissorRect is used.
  if (!m_bRenderCreated || !m_impl->m_pGUIShader)
    return false;
  return m_impl->m_pGUIShader->HardwareClipIsPossible();
}

CRect CRenderSystemDX::ClipRectToScissorRect(const CRect& rect)
{
  if (!m_bRenderCreated || !m_impl->m_pGUIShader)
    return CRect();
  const float xFactor = m_impl->m_pGUIShader->GetClipXFactor();
  const float xOffset = m_impl->m_pGUIShader->GetClipXOffset();
  const float yFactor = m_impl->m_pGUIShader->GetClipYFactor();
  const float yOffset = m_impl->m_pGUIShader->GetClipYOffset();
  // Each axis is scaled and moved on its own: with a factor of 1.5 and an offset of 10, the edge
  // 100 becomes 160.
  return CRect(rect.x1 * xFactor + xOffset, rect.y1 * yFactor + yOffset,
               rect.x2 * xFactor + xOffset, rect.y2 * yFactor + yOffset);
}

// ---------------------------------------------------------- camera, stereo

void CRenderSystemDX::SetCameraPosition(const CPoint& camera, int screenWidth, int screenHeight,
                                        float stereoFactor)
{
  // The shader keeps the matrices, so without one there is nothing to set. During a first rebuild
  // the call goes through although the device does not count as created yet.
  if ((!m_bRenderCreated && !m_impl->m_rebuilding) || !m_impl->m_pGUIShader)
    return;

  // How far the camera is from the middle of the screen; 0 for a centred one.
  const float offX = camera.x - screenWidth * 0.5f;
  const float offY = camera.y - screenHeight * 0.5f;
  const float w = m_impl->m_viewPort.Width * 0.5f;
  const float h = m_impl->m_viewPort.Height * 0.5f;

  Matrix4 world;
  SetIdentity(world);

  // Translation(-(offX + w - stereo), -(offY + h), 2h) then Scale(1, -1, 1),
  // row vectors.
  Matrix4 view;
  SetIdentity(view);
  // GUI coordinates grow downwards while clip space grows upwards, hence the flip. The GUI plane
  // ends up at distance 2h.
  view[1][1] = -1.0f;
  // For a centred camera at 1920 × 1080, w is 960 and h is 540: the point (1920, 0) moves to (960,
  // 540) at depth 1080. A positive stereoFactor moves the picture to the right.
  view[3][0] = -(offX + w - stereoFactor);
  view[3][1] = offY + h;
  view[3][2] = 2.0f * h;

  // The edges hold for the near plane, which at distance h is half as far away as the GUI plane,
  // so they are half of its edges.
  const float l = (-w - offX) * 0.5f;
  const float r = (w - offX) * 0.5f;
  const float b = (offY - h) * 0.5f;
  const float t = (offY + h) * 0.5f;
  const float n = h;
  const float f = 100.0f * h;
  Matrix4 projection = {};
  // Continuing the example, l to r is -480 to 480, giving a factor of 1.125: 960 × 1.125 / 1080 =
  // 1, the right border. Vertically 540 × 2 / 1080 = 1, the top, so GUI units are pixels.
  projection[0][0] = 2.0f * n / (r - l);
  projection[1][1] = 2.0f * n / (t - b);
  // These two terms shift an off-centre picture and are 0 for a centred camera.
  projection[2][0] = (l + r) / (l - r);
  projection[2][1] = (t + b) / (b - t);
  // Maps depth h to 0 and 100h to 1, the Direct3D range. The 1 in the last column makes w equal to
  // the depth, by which GL divides.
  projection[2][2] = f / (f - n);
  projection[2][3] = 1.0f;
  projection[3][2] = -n * f / (f - n);

  m_impl->m_pGUIShader->SetWorld(ToGuiMatrix(world));
  m_impl->m_pGUIShader->SetView(ToGuiMatrix(view));
  m_impl->m_pGUIShader->SetProjection(ToGuiMatrix(projection));
}

void CRenderSystemDX::Project(float& x, float& y, float& z)
{
  if (!m_bRenderCreated || !m_impl->m_pGUIShader)
    return;
  m_impl->m_pGUIShader->Project(x, y, z);
}

void CRenderSystemDX::SetStereoMode(RenderStereoMode mode, RenderStereoView view)
{
  // Mode and view are kept even before there is a device; the rest needs its blend states and
  // targets.
  CRenderSystemBase::SetStereoMode(mode, view);
  if (!m_bRenderCreated)
    return;

  unsigned int writeMask = D3D11_COLOR_WRITE_ENABLE_ALL;
  const bool left = view == RenderStereoViewLeft;
  const bool right = view == RenderStereoViewRight;
  switch (mode)
  {
    case RenderStereoModeAnaglyphCyanRed:
      // Bits are red 1, green 2, blue 4: the left eye writes red, the right one green and blue.
      // The two masks of each anaglyph mode share no channel, so the second eye leaves the first
      // one's picture intact.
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

  // From here the right eye draws into its own texture. The way back to the back buffer is in
  // BeginRender and PresentRenderImpl.
  if ((mode == RenderStereoModeRowInterleaved || mode == RenderStereoModeCheckerboard ||
       mode == RenderStereoModeHardwareBased) &&
      right && m_impl->m_rightEyeTarget)
    BindRenderTargets(m_impl->m_rightEyeTarget);

  // New states are made just when the mask changes, and applied at once, because GL still has the
  // old mask. The blend switch stays as it was.
  if (m_impl->m_BlendEnableState && m_impl->m_BlendEnableState->writeMask != writeMask)
  {
    CreateBlendStates(writeMask);
    ApplyBlendState(m_impl->m_BlendEnabled ? m_impl->m_BlendEnableState.get()
                                           : m_impl->m_BlendDisableState.get());
  }
}

// ------------------------------------------------------------ read-back

std::vector<std::uint32_t> CRenderSystemDX::ReadBackBuffer(int x, int y, int width, int height,
                                                           bool rightEye)
{
  // An empty result stands for failure.
  if (!m_impl->m_device)
    return {};
  // The right eye is read from the target it is drawn into, so this does not depend on the
  // composition in PresentRenderImpl.
  const unsigned int framebuffer = rightEye ? m_impl->m_rightEyeTarget : m_impl->m_renderTarget;
  // Framebuffer 0 is the swap chain's only while it draws into the window.
  if (!framebuffer && (rightEye || !m_impl->m_device->DrawsIntoWindow()))
    return {};
  return m_impl->m_device->ReadPixels(framebuffer, TargetHeight(), x, y, width, height);
}

// ------------------------------------------------------ render-thread calls

bool CRenderSystemDX::IsRenderThread() const
{
  // False for every thread while no device accepts calls, even for the one that draws.
  return m_impl->m_acceptCalls && std::this_thread::get_id() == m_impl->m_renderThread.load();
}

// Runs call on the render thread and returns when it is done. False means that it did not run:
// there was no device, or the device went away first. As this blocks, the caller must hold no lock
// that the render thread needs to get to its queue.
bool CRenderSystemDX::RunOnRenderThread(const std::function<void()>& call)
{
  // The render thread runs it directly; queued, it would wait for itself.
  if (IsRenderThread())
  {
    call();
    return true;
  }
  auto pending = std::make_shared<PendingCall>();
  pending->call = call;
  {
    std::lock_guard<std::mutex> lock(m_impl->m_callMutex);
    if (!m_impl->m_acceptCalls)
      return false;
    m_impl->m_calls.push_back(pending);
  }
  std::unique_lock<std::mutex> wait(pending->mutex);
  // The condition is checked before sleeping, so a call that was finished before the wait began is
  // not missed.
  pending->done.wait(wait, [&] { return pending->finished; });
  return pending->ran;
}

void CRenderSystemDX::ProcessRenderThreadCalls()
{
  if (!IsRenderThread())
    return;
  std::deque<std::shared_ptr<PendingCall>> calls;
  {
    std::lock_guard<std::mutex> lock(m_impl->m_callMutex);
    // Taken out in one go, so the calls run without the mutex and other threads can go on
    // queueing. Calls that arrive meanwhile wait for the next round.
    calls.swap(m_impl->m_calls);
  }
  for (const std::shared_ptr<PendingCall>& pending : calls)
  {
    // The flags are set after the call has returned, so the waiting thread can rely on its
    // results.
    pending->call();
    std::lock_guard<std::mutex> lock(pending->mutex);
    pending->finished = true;
    pending->ran = true;
    pending->done.notify_all();
  }
}

// For a render thread that has to wait for work which may itself need RunOnRenderThread: waiting
// without serving would lock both up. done gets the slice in milliseconds and is meant to wait no
// longer than that before it returns. The queue is served at least once; calls arriving after the
// last round stay for the next frame.
bool CRenderSystemDX::ServeCallsUntil(const std::function<bool(unsigned int)>& done,
                                      unsigned int sliceMs)
{
  if (!IsRenderThread())
    return false;
  do
    ProcessRenderThreadCalls();
  while (!done(sliceMs));
  return true;
}

// Wakes the waiting threads without running their calls: ran stays false, so RunOnRenderThread
// returns false. DeleteDevice stops accepting calls first, so that the queue stays empty
// afterwards.
void CRenderSystemDX::CancelRenderThreadCalls()
{
  std::deque<std::shared_ptr<PendingCall>> calls;
  {
    std::lock_guard<std::mutex> lock(m_impl->m_callMutex);
    calls.swap(m_impl->m_calls);
  }
  for (const std::shared_ptr<PendingCall>& pending : calls)
  {
    std::lock_guard<std::mutex> lock(pending->mutex);
    pending->finished = true;
    pending->done.notify_all();
  }
}
