#pragma once

#include "core/CriticalSection.h"
#include "player/subtitles/Overlay.h"

#include <functional>
#include <vector>

class CDVDOverlay;
class CDVDOverlaySSA;
class CRect;
class CDisplayResolution;

namespace OVERLAY
{

// An overlay holding GPU objects: its last release deletes it on the main
// thread only; elsewhere it waits in the render manager's cleanup list.
class COverlayMainThread : public COverlay
{
public:
  long Release() override;
};

// The overlay records of each render buffer slot, turned into renderable
// overlays and drawn over the video of that slot.
class COverlayRenderer
{
public:
  static constexpr int NumBuffers = 6;

  // What the render manager knows of the picture: the source, destination
  // and view rectangles and the display mode, read while it holds its
  // section around each call.
  struct SView
  {
    std::function<void(CRect& source, CRect& dest, CRect& view)> videoRect;
    std::function<CDisplayResolution()> resolution;
  };

  explicit COverlayRenderer(SView view);
  ~COverlayRenderer();
  COverlayRenderer(const COverlayRenderer&) = delete;
  COverlayRenderer& operator=(const COverlayRenderer&) = delete;

  // Takes a reference to the record.
  void AddOverlay(CDVDOverlay* record, double pts, int index);
  void Release(int index);
  void Flush();
  bool HasOverlay(int index);
  // Main thread.
  void Render(int index);
  void ReleaseCleanup();
  // Takes a new reference.
  void AddCleanup(COverlay* overlay);

  // One reference for the caller, or null.
  COverlay* Convert(CDVDOverlay* record, double pts);
  COverlay* ConvertLibass(CDVDOverlaySSA* record, double pts);
  int GetSubtitleStereoDepth();
  // "subtitles.align" 0 with "assfixedworks": percent from the bottom.
  static int FixedLinePosition(int subtitleLine, int topOverscan, int height);

  // The vertical adjustment of each overlay, given their heights and types.
  static std::vector<float> StackAdjustments(const std::vector<COverlay*>& overlays, int align);

protected:
  void RenderOverlay(COverlay* overlay, float adjustment);

private:
  struct SElement
  {
    double pts = 0.0;
    CDVDOverlay* overlay = nullptr;
  };
  using SElements = std::vector<SElement>;

  static void ReleaseElements(SElements& elements);

  SView m_view;
  CCriticalSection m_section;
  SElements m_buffers[NumBuffers];
  std::vector<COverlay*> m_cleanup;
};

} // namespace OVERLAY
