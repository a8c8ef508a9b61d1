#pragma once

#include "core/CriticalSection.h"
#include "gui/lib/DirtyRegion.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/GraphicContextTypes.h"
#include "gui/lib/Resolution.h"
#include "gui/lib/TransformMatrix.h"
#include "settings/lib/ISettingCallback.h"

#include <string>
#include <vector>

class CSetting;
struct SettingsComponents;

// The screen as the GUI sees it, and the GUI lock: every thread takes it
// before it touches windows, controls or GUI textures. The stack and
// transform operations take no lock of their own: they run inside the
// process and render passes of the thread that holds it.
class CGraphicContext : public CCriticalSection, public ISettingCallback
{
public:
  static CGraphicContext& GetInstance();
  // The context, or null before it has been created; never creates it.
  static CGraphicContext* Created();

  // Registers the context for "videoscreen.fakefullscreen".
  static void AddToComponents(SettingsComponents& components);

  void OnSettingChanged(const CSetting* setting) override;

  int GetWidth() const { return m_iScreenWidth; }
  int GetHeight() const { return m_iScreenHeight; }
  int GetScreenId() const { return m_iScreenId; }
  ResolutionIndex GetVideoResolution() const { return m_resolution; }
  bool IsFullScreenRoot() const { return m_rootFullScreen; }
  bool IsFullScreenVideo() const { return m_videoFullScreen; }
  bool IsCalibrating() const { return m_calibrating; }
  void SetCalibrating(bool calibrating) { m_calibrating = calibrating; }
  const std::string& GetMediaDir() const { return m_mediaFolder; }
  void SetMediaDir(const std::string& folder) { m_mediaFolder = folder; }
  RenderStereoMode GetStereoMode() const { return m_stereoMode; }
  RenderStereoMode GetNextStereoMode() const { return m_nextStereoMode; }
  // Takes effect at the next Flip.
  void SetNextStereoMode(RenderStereoMode mode) { m_nextStereoMode = mode; }
  RenderStereoView GetStereoView() const { return m_stereoView; }

  // Skin units per screen pixel of the final transform.
  float GetGUIScaleX() const { return m_finalTransform.scaleX; }
  float GetGUIScaleY() const { return m_finalTransform.scaleY; }
  const TransformMatrix& GetGUIMatrix() const { return m_finalTransform.matrix; }
  const GuiTransform& GetGUITransform() const { return m_guiTransform; }
  const GuiTransform& GetFinalTransform() const { return m_finalTransform; }
  // Skin coordinates to screen pixels through the final transform.
  void ScaleFinalCoords(float& x, float& y, float& z) const
  {
    m_finalTransform.matrix.TransformPosition(x, y, z);
  }
  float ScaleFinalXCoord(float x, float y) const;
  float ScaleFinalYCoord(float x, float y) const;

  // On the application thread the switch happens at once; any other thread
  // hands it to the application thread and waits.
  void SetVideoResolution(ResolutionIndex resolution, bool forceUpdate);
  void SetVideoResolutionInternal(ResolutionIndex resolution, bool forceUpdate);
  // The table record, adjusted to the stereo layout in force.
  CDisplayResolution GetResInfo() const { return GetResInfo(m_resolution); }
  CDisplayResolution GetResInfo(ResolutionIndex resolution) const;
  // Writes the user-adjustable parts of a record obtained from GetResInfo
  // back into the table, undoing the stereo adjustment.
  void SetResInfo(ResolutionIndex resolution, const CDisplayResolution& info);
  void ResetOverscan(ResolutionIndex resolution, DisplayOverscan& overscan) const;
  void ResetScreenParameters(ResolutionIndex resolution);
  void GetAllowedResolutions(std::vector<ResolutionIndex>& resolutions) const;
  float GetFPS() const;
  void SetFullScreenVideo(bool on);
  // Returns whether the display covers a screen afterwards.
  bool ToggleFullScreenRoot();
  bool ToggleFullScreen() { return ToggleFullScreenRoot(); }
  // The overscan area of the mode while calibrating or showing full-screen
  // video; otherwise the video window's rectangle (empty without one).
  CRect GetViewWindow() const;
  // Where a video window in the GUI shows the picture, in screen pixels.
  void SetViewWindow(const CRect& rect) { m_videoRect = rect; }
  void Flip(const CDirtyRegionList& dirty);
  void CaptureStateBlock();
  void ApplyStateBlock();

  void GetGUIScaling(const CDisplayResolution& skin, float& scaleX, float& scaleY,
                     TransformMatrix* matrix = nullptr) const;
  void SetScalingResolution(const CDisplayResolution& skin, bool needsScaling);
  void SetRenderingResolution(const CDisplayResolution& skin, bool needsScaling);
  float GetScalingPixelRatio() const;
  TransformMatrix AddTransform(const TransformMatrix& transform);
  void SetTransform(const TransformMatrix& transform);
  void AddGUITransform();
  void RemoveTransform();

  // Each Set is paired with its Restore by the caller; a Set that returns
  // false pushed nothing and has no Restore.
  void SetOrigin(float x, float y);
  void RestoreOrigin();
  bool SetClipRegion(float x, float y, float w, float h);
  void RestoreClipRegion();
  CRect GetClipRegion() const;
  // Clips a quad to the clip region, moving its texture rectangles with it.
  void ClipRect(CRect& vertex, CRect& texture, CRect* diffuse = nullptr) const;
  bool SetViewPort(float x, float y, float width, float height);
  void RestoreViewPort();
  void SetScissors(const CRect& rect);
  void ResetScissors();
  const CRect& GetScissors() const { return m_scissors; }
  void SetCameraPosition(const CPoint& camera);
  void RestoreCameraPosition();
  void SetStereoFactor(float factor);
  void RestoreStereoFactor();
  CRect GenerateAABB(const CRect& rect) const;
  CPoint StereoCorrection(const CPoint& point) const;
  CRect StereoCorrection(const CRect& rect) const;
  void SetStereoView(RenderStereoView view);

  // The viewport in force (the whole screen before any is set).
  CRect GetViewPort() const;

private:
  CGraphicContext();
  ~CGraphicContext() override = default;

  bool IsValidResolution(ResolutionIndex resolution) const;
  void UpdateCameraPosition(const CPoint& camera, float factor);
  CPoint TopCamera() const;
  float TopStereoFactor() const;

  std::vector<CRect> m_viewStack;
  int m_iScreenHeight = 576;
  int m_iScreenWidth = 720;
  int m_iScreenId = 0;
  std::string m_mediaFolder;
  bool m_rootFullScreen = false;
  bool m_videoFullScreen = false;
  bool m_calibrating = false;
  ResolutionIndex m_resolution = ResInvalid;
  CDisplayResolution m_windowResolution{0.0f, 1280, 720};
  std::vector<CPoint> m_cameras;
  std::vector<CPoint> m_origins;
  std::vector<CRect> m_clipRegions;
  std::vector<float> m_stereoFactors;
  GuiTransform m_guiTransform;
  GuiTransform m_finalTransform;
  std::vector<GuiTransform> m_transforms;
  RenderStereoView m_stereoView = RenderStereoViewOff;
  RenderStereoMode m_stereoMode = RenderStereoModeOff;
  RenderStereoMode m_nextStereoMode = RenderStereoModeOff;
  CRect m_scissors;
  CRect m_videoRect;
};
