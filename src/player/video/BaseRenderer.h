/*
 * Gives video renderers a common base: virtual hooks with do-nothing or negative defaults, beside
 * non-virtual functions that pick a display mode and place the picture. A derived renderer
 * overrides just the hooks it supports and works directly on the protected state. Outside code
 * reads the rectangles as copies, but the rotated corners through a pointer into the object.
 */
#pragma once

#include "gui/lib/Geometry.h"
#include "player/video/RenderInfo.h"

struct DecodedPicture;

// What the video settings dialog asks the renderer about.
enum ERENDERFEATURE : int
{
  // The values count up from 0, so inserting an entry in the middle renumbers those after it.
  RENDERFEATURE_GAMMA = 0,
  RENDERFEATURE_BRIGHTNESS,
  RENDERFEATURE_CONTRAST,
  RENDERFEATURE_NOISE,
  RENDERFEATURE_SHARPNESS,
  RENDERFEATURE_NONLINSTRETCH,
  RENDERFEATURE_ROTATION,
  RENDERFEATURE_STRETCH,
  RENDERFEATURE_ZOOM,
  RENDERFEATURE_VERTICAL_SHIFT,
  RENDERFEATURE_PIXEL_RATIO,
  RENDERFEATURE_POSTPROCESS,
};

enum ViewMode : int
{
  ViewModeNormal = 0,
  ViewModeZoom,
  ViewModeStretch4x3,
  ViewModeWideZoom,
  ViewModeStretch16x9,
  ViewModeOriginal,
  ViewModeCustom,
  ViewModeStretch16x9Nonlin,
};

using RenderUpdateCallback = void (*)(const void* ctx, const CRect& source, const CRect& dest);
using RenderFeaturesCallback = void (*)(const void* ctx, int* features, int& count);

// The geometry of the video that does not depend on how it is drawn: the
// display mode for the frame rate, the aspect ratio, the view mode and the
// source, destination and view rectangles with the rotated corners.
class CBaseRenderer
{
public:
  CBaseRenderer();
  // Virtual, so that deleting a derived renderer through a base pointer runs its own destructor.
  virtual ~CBaseRenderer();

  // The default takes no picture and answers false; a renderer that keeps buffers has to override
  // it.
  virtual bool AddVideoPicture(DecodedPicture* picture, int index)
  {
    (void)picture;
    (void)index;
    return false;
  }
  virtual void Flush() {}
  virtual void SetBufferSize(int numBuffers) { (void)numBuffers; }
  virtual void ReleaseBuffer(int idx) { (void)idx; }
  virtual bool NeedBufferForRef(int idx)
  {
    (void)idx;
    return false;
  }
  // Unlike the other yes-or-no hooks, this one defaults to true.
  virtual bool IsGuiLayer() { return true; }
  virtual bool Supports(ERENDERFEATURE feature)
  {
    (void)feature;
    return false;
  }
  virtual CRendererCaps GetRenderInfo() { return {}; }
  virtual void RegisterRenderUpdateCallBack(const void* ctx, RenderUpdateCallback fn);
  virtual void RegisterRenderFeaturesCallBack(const void* ctx, RenderFeaturesCallback fn);
  virtual void ReorderDrawPoints();

  void ChooseBestResolution(float fps);
  bool FindResolutionFromOverride(float fps, float& weight, bool fallback);
  void FindResolutionFromFpsMatch(float fps, float& weight);
  int FindClosestResolution(float fps, float multiplier, int current, float& weight);
  // Static: the result depends on the two rates and not on a renderer's state.
  static float RefreshWeight(float refresh, float fps);

  int GetResolution() const;
  float GetAspectRatio() const { return m_sourceFrameRatio; }
  void CalculateFrameAspectRatio(unsigned int desiredWidth, unsigned int desiredHeight);
  void ManageRenderArea();
  void CalcNormalDisplayRect(float offsetX, float offsetY, float screenWidth, float screenHeight,
                             float inputFrameRatio, float zoomAmount, float verticalShift);
  void SetViewMode(int viewMode);

  // Copies all three rectangles at once; later changes to the renderer do not reach the caller's
  // copies.
  void GetVideoRect(CRect& source, CRect& dest, CRect& view) const
  {
    source = m_sourceRect;
    dest = m_destRect;
    view = m_viewRect;
  }
  // Points at the member array of four corners, so it is valid only while the renderer lives and
  // shows later changes.
  const CPoint* GetRotatedDestCoords() const { return m_rotatedDestCoords; }
  int GetRenderOrientation() const { return m_renderOrientation; }

protected:
  // Has no initializer here, unlike the other numeric fields, so a constructor has to give it its
  // first value.
  int m_resolution;
  unsigned int m_sourceWidth = 0;
  unsigned int m_sourceHeight = 0;
  float m_sourceFrameRatio = 0.0f;
  float m_fps = 0.0f;
  int m_renderOrientation = 0;
  int m_oldRenderOrientation = 0;
  CPoint m_rotatedDestCoords[4];
  CPoint m_savedRotatedDestCoords[4];
  CRect m_destRect;
  CRect m_oldDestRect;
  CRect m_sourceRect;
  CRect m_viewRect;
  unsigned int m_flags = 0;
  int m_format = 0;
  const void* m_renderUpdateCallbackCtx = nullptr;
  // Null until a callback is registered; the context beside it is an opaque pointer matching the
  // callback's first parameter.
  RenderUpdateCallback m_renderUpdateCallbackFn = nullptr;
  const void* m_renderFeaturesCallbackCtx = nullptr;
  RenderFeaturesCallback m_renderFeaturesCallbackFn = nullptr;
};
