#pragma once

#include "compat/render/D3DTypes.h"
#include "compat/window/WindowHandle.h"
#include "core/CriticalSection.h"
#include "rendering/RenderSystemBase.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CGLESDevice;
class CGUIShaderDX;
class ID3DResource;

// The adapter the device runs on. One GLES driver is one adapter; its
// identity (luid) stays the same for the life of the process.
struct RenderAdapterDesc
{
  std::wstring description;
  unsigned int vendorId = 0;
  unsigned int deviceId = 0;
  std::uint64_t luid = 0;
};

// The render system on OpenGL ES 3 over EGL. The window system derives from
// it, so the one window-system object is also the render system.
//
// Device objects map onto GL like this: the device, its immediate context and
// the swap chain are one CGLESDevice (GLES has no deferred contexts, so the
// drawing context is the immediate one); render target views are framebuffer
// objects, the depth-stencil view a renderbuffer attached to them, and the
// blend, rasterizer and depth-stencil states small records applied as GL
// state. Viewport, scissor and read-back are given from the top-left as on
// the other platforms and flipped to GL's bottom-left origin here.
class CRenderSystemDX : public CRenderSystemBase
{
public:
  struct BlendState
  {
    bool enable = false;
    unsigned int writeMask = D3D11_COLOR_WRITE_ENABLE_ALL;
  };
  struct RasterizerState
  {
    bool scissorEnable = false;
  };
  struct DepthStencilState
  {
    bool depthEnable = false;
    bool stencilEnable = false;
  };

  CRenderSystemDX();
  ~CRenderSystemDX() override;

  bool InitRenderSystem() override;
  bool DestroyRenderSystem() override;
  bool ResetRenderSystem(int width, int height, bool fullScreen, float refreshRate) override;

  bool BeginRender() override;
  bool EndRender() override;
  bool PresentRender(const CDirtyRegionList& dirty) override;
  bool ClearBuffers(std::uint32_t color) override;
  bool Reserved9(const void* argument) override;
  void SetVSync(bool vsync) override;

  void SetViewPort(const CRect& viewPort) override;
  void GetViewPort(CRect& viewPort) override;
  void RestoreViewPort() override;

  bool ScissorsCanEffectClipping() override;
  CRect ClipRectToScissorRect(const CRect& rect) override;
  void SetScissors(const CRect& rect) override;
  void ResetScissors() override;

  void CaptureStateBlock() override;
  void ApplyStateBlock() override;

  void SetCameraPosition(const CPoint& camera, int screenWidth, int screenHeight,
                         float stereoFactor = 0.0f) override;
  void Reserved21(const void* argument) override;
  void Reserved22() override;

  void SetStereoMode(RenderStereoMode mode, RenderStereoView view) override;
  bool Reserved24() override;

  void Project(float& x, float& y, float& z) override;

  // DXGI_FORMAT + D3D11_FORMAT_SUPPORT bits; needs a device.
  virtual bool IsFormatSupported(DXGI_FORMAT format, unsigned int usage);
  virtual bool SupportsStereo(RenderStereoMode mode) const;
  virtual CRect GetBackBufferRect();
  // The window system overrides it to select the output of its screen.
  virtual void UpdateMonitor();

  void SetMonitor(HMONITOR monitor);
  void OnMove();
  void SetFullScreenInternal();
  bool CreateWindowSizeDependentResources();
  void CheckInterlasedStereoView();
  void RegisterResource(ID3DResource* resource);
  void UnregisterResource(ID3DResource* resource);
  bool FindClosestOutputMode(int output, DXGI_MODE_DESC& mode, bool reuseCached);
  void FinishCommandList(bool execute = true);
  void EnableBlending(bool on);
  static std::string FormatErrorText(HRESULT hr);

  // The device (also its immediate and drawing context); null without one.
  CGLESDevice* GetD3DDevice() const { return m_device.get(); }
  CGLESDevice* GetD3DContext() const { return m_device.get(); }
  CGLESDevice* GetImmediateContext() const { return m_device.get(); }
  const RenderAdapterDesc& GetAdapterDesc() const { return m_adapterDesc; }
  D3D_FEATURE_LEVEL GetFeatureLevel() const { return m_featureLevel; }
  D3D11_USAGE DefaultD3DUsage() const { return m_defaultD3DUsage; }
  CGUIShaderDX* GetGUIShader() const { return m_pGUIShader; }
  // Back buffer: its framebuffer (render target) and depth renderbuffer.
  unsigned int GetRenderTarget() const { return m_renderTarget; }
  unsigned int GetDepthStencil() const { return m_depthStencilView; }
  // Right eye of the interleaved modes: framebuffer, and the colour texture
  // that the composition samples.
  unsigned int GetRightEyeRenderTarget() const { return m_rightEyeTarget; }
  unsigned int GetRightEyeShaderResource() const { return m_rightEyeView; }
  bool Created() const { return m_bRenderCreated; }
  bool IsRebuilding() const { return m_rebuilding; }
  bool NeedsRecreation() const { return m_needsRecreation; }
  HRESULT DeviceStatus() const { return m_deviceStatus; }
  bool BlendingEnabled() const { return m_BlendEnabled; }
  bool ScissorsEnabled() const { return m_ScissorsEnabled; }
  unsigned int BlendWriteMask() const;
  // The output mode the last full-screen switch asked for.
  const DXGI_MODE_DESC& GetRequestedOutputMode() const { return m_requestedMode; }
  // Frames the CPU may run ahead of the GPU (2 full screen, 1 windowed).
  unsigned int GetMaximumFrameLatency() const { return m_maxFrameLatency; }
  // The device scissor rectangle (integer pixels from the top-left).
  void GetDeviceScissor(int& left, int& top, int& right, int& bottom) const;

  // Rows of the back buffer (or the right eye) as 0xAARRGGBB from the top;
  // empty without a device. Render thread only.
  std::vector<std::uint32_t> ReadBackBuffer(int x, int y, int width, int height,
                                            bool rightEye = false);

  // Render calls belong to the render thread. Runs `call` there: at once on
  // it, else queued until the render thread's next frame (or
  // ProcessRenderThreadCalls) and waited for. False when it could not run
  // (no device, or the device went away first).
  bool RunOnRenderThread(const std::function<void()>& call);
  bool IsRenderThread() const;
  void ProcessRenderThreadCalls();

  // Presentation requested by the window system (and ResetRenderSystem).
  HWND m_hWnd = nullptr;
  HWND m_hFocusWnd = nullptr;
  unsigned int m_nBackBufferWidth = 0;
  unsigned int m_nBackBufferHeight = 0;
  bool m_bFullScreenDevice = false;
  float m_refreshRate = 0.0f;
  bool m_interlaced = false;
  bool m_useWindowedDX = false;

protected:
  bool CreateDevice();
  void DeleteDevice();
  void OnDeviceLost();
  void OnDeviceReset();
  bool CreateStates();
  bool InitGUIShader();
  void SetMaximumFrameLatency(unsigned int frames);
  void WaitForGpuIdle();
  bool PresentRenderImpl(const CDirtyRegionList& dirty);

private:
  struct PendingCall;

  void BindRenderTargets(unsigned int framebuffer);
  void ApplyBlendState(const BlendState* state);
  void ApplyRasterizerState(const RasterizerState* state);
  void ApplyDepthStencilState(const DepthStencilState* state);
  void ApplyViewport();
  void ApplyDeviceScissor();
  void ReleaseRightEye();
  bool MakeRightEyeTexture(unsigned int& texture, unsigned int& framebuffer, bool withDepth);
  void ReleaseSizeDependent();
  void CreateBlendStates(unsigned int writeMask);
  unsigned int TargetHeight() const;
  void CancelRenderThreadCalls();

  bool m_needsRecreation = false;
  bool m_rebuilding = false;
  HRESULT m_deviceStatus = S_OK;
  D3D11_USAGE m_defaultD3DUsage = D3D11_USAGE_DEFAULT;
  CCriticalSection m_resourceSection;
  std::vector<ID3DResource*> m_resources;
  bool m_inScene = false;
  D3D_FEATURE_LEVEL m_featureLevel = D3D_FEATURE_LEVEL_11_1;

  bool m_factory = false;
  std::unique_ptr<CGLESDevice> m_device;
  bool m_adapterSelected = false;
  int m_output = -1;
  RenderAdapterDesc m_adapterDesc;

  // Back buffer views: the device's framebuffer once made, and the depth
  // renderbuffer; 0 when released.
  unsigned int m_renderTarget = 0;
  unsigned int m_depthStencilView = 0;
  unsigned int m_boundTarget = 0;
  std::unique_ptr<DepthStencilState> m_depthStencilState;
  D3D11_VIEWPORT m_viewPort{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  CRect m_scissor;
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

  std::atomic<std::thread::id> m_renderThread{};
  std::atomic<bool> m_acceptCalls{false};
  std::mutex m_callMutex;
  std::deque<std::shared_ptr<PendingCall>> m_calls;
};
