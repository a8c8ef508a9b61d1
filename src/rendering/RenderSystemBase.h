#pragma once

#include "gui/lib/DirtyRegion.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/GraphicContextTypes.h"

#include <cstdint>
#include <string>
#include <vector>

enum : unsigned int
{
  RENDER_CAPS_DXT = 1, // block-compressed textures BC1-BC3
  RENDER_CAPS_NPOT = 2, // textures of any size
  RENDER_CAPS_DXT_NPOT = 4, // block-compressed textures of any size
};

// What the graphic context, the controls, the fonts and the video renderer
// ask of the graphics device. All operations belong to the render thread (the
// GUI thread) and are called with the GUI lock held.
class CRenderSystemBase
{
public:
  CRenderSystemBase();
  virtual ~CRenderSystemBase();
  CRenderSystemBase(const CRenderSystemBase&) = delete;
  CRenderSystemBase& operator=(const CRenderSystemBase&) = delete;

  virtual bool InitRenderSystem() = 0;
  virtual bool DestroyRenderSystem() = 0;
  virtual bool ResetRenderSystem(int width, int height, bool fullScreen, float refreshRate) = 0;

  virtual bool BeginRender() = 0;
  virtual bool EndRender() = 0;
  // The dirty regions are passed through by the graphic context; the
  // presentation does not look at them.
  virtual bool PresentRender(const CDirtyRegionList& dirty) = 0;
  virtual bool ClearBuffers(std::uint32_t color) = 0;
  // Reserved slot; always false here.
  virtual bool Reserved9(const void* argument) = 0;
  virtual void SetVSync(bool vsync) = 0;

  virtual void SetViewPort(const CRect& viewPort) = 0;
  virtual void GetViewPort(CRect& viewPort) = 0;
  virtual void RestoreViewPort() {}

  virtual bool ScissorsCanEffectClipping() { return false; }
  virtual CRect ClipRectToScissorRect(const CRect& rect);
  virtual void SetScissors(const CRect& rect) = 0;
  virtual void ResetScissors() = 0;

  virtual void CaptureStateBlock() = 0;
  virtual void ApplyStateBlock() = 0;

  virtual void SetCameraPosition(const CPoint& camera, int screenWidth, int screenHeight,
                                 float stereoFactor = 0.0f) = 0;
  // Reserved slots; no effect here.
  virtual void Reserved21(const void* argument) = 0;
  virtual void Reserved22() = 0;

  virtual void SetStereoMode(RenderStereoMode mode, RenderStereoView view);
  // Reserved slot; always true here.
  virtual bool Reserved24() = 0;

  virtual void Project(float& x, float& y, float& z);

  bool IsCreated() const { return m_bRenderCreated; }
  bool GetVSync() const { return m_bVSync; }
  int GetMaxTextureSize() const { return m_maxTextureSize; }
  int GetMinDXTPitch() const { return m_minDXTPitch; }
  unsigned int GetRenderCaps() const { return m_renderCaps; }
  bool SupportsDXT() const { return (m_renderCaps & RENDER_CAPS_DXT) != 0; }
  bool SupportsNPOT(bool dxt) const
  {
    return (m_renderCaps & (dxt ? RENDER_CAPS_DXT_NPOT : RENDER_CAPS_NPOT)) != 0;
  }
  const std::string& GetRenderRenderer() const { return m_renderRenderer; }
  const std::string& GetRenderVendor() const { return m_renderVendor; }
  const std::string& GetRenderVersionString() const { return m_renderVersion; }
  RenderStereoView GetStereoView() const { return m_stereoView; }
  RenderStereoMode GetStereoMode() const { return m_stereoMode; }

protected:
  bool m_bRenderCreated = false;
  bool m_bVSync = true;
  int m_maxTextureSize = 2048;
  int m_minDXTPitch = 0;
  std::string m_renderRenderer;
  std::string m_renderVendor;
  std::string m_renderVersion;
  unsigned int m_renderCaps = 0;
  RenderStereoView m_stereoView = RenderStereoViewOff;
  RenderStereoMode m_stereoMode = RenderStereoModeOff;
};
