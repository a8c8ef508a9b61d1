#pragma once

#include "player/streams/codecs/RenderBufferImage.h"
#include "player/video/BaseRenderer.h"
#include "rendering/D3DResource.h"

#include <memory>
#include <vector>

class CConvolutionShader;
class CYUV2RGBShader;
class CRenderCapture;
struct SVideoBuffer;
struct SettingsComponents;
struct SwsContext;

namespace DXVA
{
class CProcessorHD;
}

constexpr int MaxVideoBuffers = 6;

enum RenderMethod : int
{
  RENDER_INVALID = 0,
  RENDER_PS = 1,
  RENDER_SW = 2,
  RENDER_DXVA = 3,
};

// The user's choice, "videoplayer.rendermethod".
enum RenderMethodSetting : int
{
  RENDER_METHOD_AUTO = 0,
  RENDER_METHOD_SOFTWARE = 3,
  RENDER_METHOD_D3D_PS = 4,
  RENDER_METHOD_DXVA = 5,
};

// Draws the decoded video into the GUI's back buffer: by the pixel-shader
// method (YUV-to-RGB effect, optionally a convolution scaler through an
// intermediate target), by the software method (swscale to BGRA, drawn
// through the GUI shader) or, where a video processor opens, by it.
class CWinRenderer : public CBaseRenderer
{
public:
  CWinRenderer();
  ~CWinRenderer() override;

  // The "rendermethods" option filler.
  static void AddToComponents(SettingsComponents& components);

  bool AddVideoPicture(DecodedPicture* picture, int index) override;
  void Flush() override { FlushRenderer(); }
  bool FlushRenderer();
  void SetBufferSize(int numBuffers) override { m_neededBuffers = numBuffers; }
  void ReleaseBuffer(int idx) override;
  bool NeedBufferForRef(int idx) override;
  bool IsGuiLayer() override { return true; }
  bool Supports(ERENDERFEATURE feature) override;
  CRendererCaps GetRenderInfo() override;

  virtual void Update();
  virtual void SetupScreenshot() {}
  virtual bool Configure(unsigned int width, unsigned int height, unsigned int d_width,
                         unsigned int d_height, float fps, unsigned int flags, int format,
                         unsigned int extended_format, unsigned int orientation);
  virtual int GetImage(RenderBufferImage* image, int source = -1, bool readonly = false);
  virtual void ReleaseImage(int source, bool preserve = false);
  virtual void FlipPage(int source);
  virtual bool PreInit();
  virtual void UnInit();
  virtual void Reset() {}
  virtual bool IsConfigured() { return m_configured; }
  virtual bool Supports(int scalingMethod);
  virtual bool SupportsInterlaceMethod(int method);
  virtual bool SupportsDeinterlaceMode(int mode) { return mode >= 0 && mode <= 2; }
  virtual int AutoInterlaceMethod();
  virtual void Render(unsigned int flags);
  virtual void ManageTextures();

  void RenderUpdate(bool clear, unsigned int flags, unsigned int alpha);
  bool RenderCapture(CRenderCapture* capture);

  RenderMethod GetRenderMethod() const { return m_renderMethod; }
  bool UsesHQScaler() const { return m_useHQScaler; }
  int GetScalingMethod() const { return m_scalingMethod; }
  int GetBufferCount() const { return m_bufferCount; }
  int GetFormat() const { return m_format; }
  bool HasColorShader() const { return m_colorShader != nullptr; }
  SVideoBuffer* GetBuffer(int index) const;

  static unsigned int SwScaleCPUFlags();

protected:
  void SelectRenderMethod();
  bool UpdateRenderMethod();
  bool CreateYV12Texture(int index);
  void DeleteYV12Texture(int index);
  int NextYV12Texture() const;
  void UpdateVideoFilter();
  void SelectSWVideoFilter();
  void SelectPSVideoFilter();
  void UpdatePSVideoFilter();
  bool CreateIntermediateRenderTarget(unsigned int width, unsigned int height);
  void Stage1();
  void Stage2();
  void RenderSW();
  void ScaleFixedPipeline();
  void RenderProcessor(unsigned int flags);
  void ApplyCaptureViewport();

  int m_currentBuffer = 0;
  int m_bufferCount = 0;
  bool m_configured = false;
  SVideoBuffer* m_videoBuffers[MaxVideoBuffers] = {};
  RenderMethod m_renderMethod = RENDER_PS;
  DXVA::CProcessorHD* m_processor = nullptr;
  std::vector<int> m_formats;
  SwsContext* m_swScaleContext = nullptr;
  int m_textureFilter = 2;
  CD3DTexture m_swTarget;
  bool m_useHQScaler = false;
  CD3DTexture m_intermediateTarget;
  CYUV2RGBShader* m_colorShader = nullptr;
  CConvolutionShader* m_scalerShader = nullptr;
  int m_scalingMethod = 1;
  int m_scalingMethodGui = -1;
  bool m_filterInitialized = false;
  int m_requestedMethod = 0;
  unsigned int m_extendedFormat = 0;
  unsigned int m_destWidth = 0;
  unsigned int m_destHeight = 0;
  int m_neededBuffers = 0;
  unsigned int m_frameIdx = 0;
  CRenderCapture* m_capture = nullptr;
};
