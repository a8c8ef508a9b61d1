#pragma once

#include "compat/render/D3DTypes.h"
#include "compat/window/WindowHandle.h"
#include "rendering/RenderSystemBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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
  CRenderSystemDX();
  ~CRenderSystemDX() override;

  bool InitRenderSystem() override;
  // Starts what the device's creation needs no window for (the EGL display
  // and its driver) on a thread of its own, so that it runs while the window
  // is made; InitRenderSystem takes it.
  static void PrepareDevice();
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
  // Hands what was drawn so far to the driver without waiting: a software
  // rasteriser draws it now instead of at the next present.
  virtual void SubmitDrawing();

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
  CGLESDevice* GetD3DDevice() const;
  CGLESDevice* GetD3DContext() const;
  CGLESDevice* GetImmediateContext() const;
  const RenderAdapterDesc& GetAdapterDesc() const;
  D3D_FEATURE_LEVEL GetFeatureLevel() const;
  D3D11_USAGE DefaultD3DUsage() const;
  CGUIShaderDX* GetGUIShader() const;
  // Back buffer: its framebuffer (render target) and depth renderbuffer, 0
  // as the back buffer has none.
  unsigned int GetRenderTarget() const;
  unsigned int GetDepthStencil() const;
  // Right eye of the interleaved modes: framebuffer, and the colour texture
  // that the composition samples.
  unsigned int GetRightEyeRenderTarget() const;
  unsigned int GetRightEyeShaderResource() const;
  bool Created() const { return m_bRenderCreated; }
  // Changes whenever the back buffer is made again; while it holds, the
  // back buffer still has what the last frame drew (the device's own
  // buffer, or a window surface that keeps its pixels). 0 while there is
  // no back buffer or a frame is made of two eyes.
  unsigned int KeptFrameGeneration() const;
  bool IsRebuilding() const;
  bool NeedsRecreation() const;
  HRESULT DeviceStatus() const;
  bool BlendingEnabled() const;
  bool ScissorsEnabled() const;
  unsigned int BlendWriteMask() const;
  // The output mode the last full-screen switch asked for.
  const DXGI_MODE_DESC& GetRequestedOutputMode() const;
  // Frames the CPU may run ahead of the GPU (2 full screen, 1 windowed).
  unsigned int GetMaximumFrameLatency() const;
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
  // On the render thread: runs the calls other threads queue until `done`
  // (a wait of at most sliceMs) answers true, since what it waits for may
  // itself wait for one of them; true. Elsewhere false at once.
  bool ServeCallsUntil(const std::function<bool(unsigned int sliceMs)>& done, unsigned int sliceMs);

  // The presentation the window system asks for; ResetRenderSystem stores
  // size, full screen and refresh rate too. The window is the one the swap
  // chain presents into; the focus window's monitor decides the output while
  // none was chosen.
  void SetWindow(HWND window, HWND focusWindow);
  HWND GetWindow() const;
  HWND GetFocusWindow() const;
  void SetBackBufferSize(unsigned int width, unsigned int height);
  unsigned int GetBackBufferWidth() const;
  unsigned int GetBackBufferHeight() const;
  void SetFullScreenDevice(bool fullScreen);
  bool IsFullScreenDevice() const;
  void SetRefreshRate(float refreshRate);
  float GetRefreshRate() const;
  void SetInterlaced(bool interlaced);
  bool IsInterlaced() const;
  // The swap chain is kept windowed.
  void SetWindowedDX(bool windowed);
  bool IsWindowedDX() const;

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
  struct BlendState;
  struct RasterizerState;
  struct DepthStencilState;
  struct PendingCall;
  struct Impl;

  void BindRenderTargets(unsigned int framebuffer);
  void ApplyBlendState(const BlendState* state);
  void ApplyRasterizerState(const RasterizerState* state);
  void ApplyDepthStencilState(const DepthStencilState* state);
  void ApplyViewport();
  void ApplyDeviceScissor();
  void ReleaseRightEye();
  bool MakeRightEyeTexture(unsigned int& texture, unsigned int& framebuffer, bool withDepth);
  void ReleaseSizeDependent();
  void NextBackBufferGeneration();
  // The steps of CreateWindowSizeDependentResources.
  bool BackBufferNeedsRemaking() const;
  bool StartSizeDependentRebuild();
  void DestroySwapChain(bool toHardwareStereo);
  bool CreateSwapChain(bool hwStereo);
  bool ResizeSwapChain();
  void FitViewToBackBuffer();
  void CreateBlendStates(unsigned int writeMask);
  unsigned int TargetHeight() const;
  void CancelRenderThreadCalls();

  // The presentation asked for, the device with its targets and states, and
  // the render-thread queue (RenderSystemDX.cpp).
  std::unique_ptr<Impl> m_impl;
};
