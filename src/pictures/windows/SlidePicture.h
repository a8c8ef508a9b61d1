#pragma once

#include "core/CriticalSection.h"
#include "gui/lib/DirtyRegion.h"

#include <cstdint>
#include <functional>
#include <memory>

class CBaseTexture;

// How a slide is shown over its life; also what the slideshow asks for.
enum DisplayEffect : int
{
  EffectNone = 0,
  EffectFloat = 1,
  EffectZoom = 2,
  EffectRandom = 3,
  EffectPanorama = 4,
  EffectNoTimeout = 5,
};

enum TransitionType : int
{
  TransitionNone = 0,
  TransitionFadeInFadeOut = 1,
  TransitionCrossfade = 2,
  TransitionZoom = 3,
  TransitionRotate = 4,
};

struct SlideTransition
{
  TransitionType type = TransitionNone;
  int start = 0;
  int length = 0;
};

// What a slide reads of the display and the settings each time it is set
// or stepped. The default reads the graphic context and the settings;
// tests give their own.
struct SlideEnvironment
{
  float framesPerSecond = 60.0f;
  // The screen area in pixels (the overscan rectangle of the mode).
  float left = 0.0f;
  float top = 0.0f;
  float right = 1920.0f;
  float bottom = 1080.0f;
  float pixelRatio = 1.0f;
  int stayTime = 5;
  float panAmount = 2.5f;
  float zoomAmount = 5.0f;
  float blackBarCompensation = 20.0f;
};

// One picture slot of the slideshow: the decoded texture of one slide and,
// frame by frame, its fades, display effect, the user's zoom, pan and
// rotation, and the screen quad that shows it. Time is counted in frames.
// SetTexture, Reset, Close and Render take the texture lock; the rest runs
// on the GUI thread (the window steps it under its slide lock).
class CSlidePicture
{
public:
  using EnvironmentSource = std::function<SlideEnvironment()>;

  static constexpr float ZoomAmounts[10] = {1.0f, 1.2f, 1.5f, 2.0f,  2.8f,
                                            4.0f, 6.0f, 9.0f, 13.5f, 20.0f};
  static constexpr int AnimationFrames = 20;
  // Without a rate (a mode that reports 0 Hz) frames are counted at this.
  static constexpr float FallbackFramesPerSecond = 60.0f;

  CSlidePicture();
  explicit CSlidePicture(EnvironmentSource environment);
  ~CSlidePicture();
  CSlidePicture(const CSlidePicture&) = delete;
  CSlidePicture& operator=(const CSlidePicture&) = delete;

  void SetEnvironment(EnvironmentSource environment) { m_environment = std::move(environment); }

  // Takes the texture over. False (and the texture freed) for a picture
  // without width or height, which cannot be shown.
  bool SetTexture(int slideNumber, CBaseTexture* texture, DisplayEffect effect = EffectRandom);
  void Reset(DisplayEffect effect = EffectRandom);
  bool DisplayEffectNeedsChange(DisplayEffect effect) const;
  void Close();

  void Process(CDirtyRegionList& dirtyregions);
  void Render();

  void Rotate(float angle, bool immediate = false);
  void Zoom(float amount, bool immediate = false);
  void Pause(bool pause);
  void Keep();
  void StartTransition();
  void SetTransitionTime(int length) { m_fadeIn.length = length; }
  void SetOriginalSize(int width, int height);
  void Move(float dx, float dy);

  bool IsLoaded() const { return m_loaded; }
  void UnLoad() { m_loaded = false; }
  bool IsFinished() const { return m_finished; }
  bool DrawNextImage() const { return m_showingUpcoming; }
  bool HasTexture() const { return m_pictureTexture != nullptr; }
  bool CanMoveHorizontally() const { return m_pannableX; }
  bool CanMoveVertically() const { return m_pannableY; }
  bool IsStarted() const { return m_frameCount > 0; }
  int SlideNumber() const { return m_slideIndex; }
  int GetTransitionTime(bool end) const { return end ? m_fadeOut.length : m_fadeIn.length; }
  int GetEndStart() const { return m_fadeOut.start; }
  int GetFrameCount() const { return m_frameCount; }
  int GetFramesTotal() const { return m_framesTotal; }
  int GetOpacity() const { return m_opacity; }
  DisplayEffect DisplayEffectNow() const { return m_effect; }
  float GetZoom() const { return m_picZoom; }
  float GetRotation() const { return m_rotation; }
  float GetOffsetX() const { return m_offsetX; }
  float GetOffsetY() const { return m_offsetY; }
  float GetViewLeft() const { return m_viewLeft; }
  float GetViewTop() const { return m_viewTop; }
  int GetOriginalWidth() const { return m_fileWidth; }
  int GetOriginalHeight() const { return m_fileHeight; }
  void SetComicMode(bool comic) { m_comicMode = comic; }
  bool IsComicMode() const { return m_comicMode; }
  bool HasOverview() const { return m_overviewX[1] != 0.0f || m_overviewX[0] != 0.0f; }
  const float* QuadX() const { return m_picX; }
  const float* QuadY() const { return m_picY; }

private:
  void SetTextureLocked(int slideNumber, CBaseTexture* texture, DisplayEffect effect);
  void UpdateQuad(const float* x, const float* y, float* storedX, float* storedY,
                  CDirtyRegionList& dirtyregions);
  void DrawQuad(const float* x, const float* y, uint32_t color, CBaseTexture* texture);
  void DrawOutline(const float* x, const float* y, uint32_t color);
  SlideEnvironment Environment() const;

  EnvironmentSource m_environment;
  CCriticalSection m_textureLock;
  std::unique_ptr<CBaseTexture> m_pictureTexture;

  bool m_comicMode = false;
  bool m_pannableX = false;
  bool m_pannableY = false;
  int m_fileWidth = 0;
  int m_fileHeight = 0;
  int m_slideIndex = 0;
  bool m_loaded = false;
  bool m_finished = false;
  bool m_showingUpcoming = false;
  bool m_needsRedraw = true;
  float m_picWidth = 0.0f;
  float m_picHeight = 0.0f;
  int m_opacity = 0;
  float m_offsetX = 0.0f;
  float m_offsetY = 0.0f;
  float m_offsetZ = 1.0f;
  float m_driftX = 0.0f;
  float m_driftY = 0.0f;
  float m_driftZ = 0.0f;
  float m_picZoom = 1.0f;
  float m_viewLeft = 0.0f;
  float m_viewTop = 0.0f;
  float m_picX[4] = {};
  float m_picY[4] = {};
  float m_overviewX[4] = {};
  float m_overviewY[4] = {};
  float m_borderX[4] = {};
  float m_borderY[4] = {};
  float m_frameX[4] = {};
  float m_frameY[4] = {};
  DisplayEffect m_effect = EffectNone;
  SlideTransition m_fadeIn;
  SlideTransition m_fadeOut;
  SlideTransition m_animation;
  float m_rotation = 0.0f;
  float m_rotateStep = 0.0f;
  float m_zoomStep = 0.0f;
  int m_frameCount = 0;
  int m_framesTotal = 0;
  bool m_held = false;
  bool m_effectsHeld = false;
  bool m_leaveNow = false;
};
