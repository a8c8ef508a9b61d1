#pragma once

#include <atomic>

namespace OVERLAY
{

// Where an overlay is drawn, in render-target pixels.
struct OverlayRenderState
{
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// What the overlay renderer builds from an overlay record and leaves attached
// to it, so that a record shown for many frames is converted once. Records
// and renderer share it by reference count across the player and GUI threads.
class COverlay
{
public:
  enum EType
  {
    TypeTexture = 0,
    // Stacked with the other text lines of a frame.
    TypeText = 2,
  };
  enum EAlign
  {
    AlignScreen = 0,
    AlignVideo = 1,
    AlignSubtitle = 2,
  };
  enum EPosition
  {
    PositionAbsolute = 0,
    PositionRelative = 2,
  };

  COverlay() = default;
  COverlay(const COverlay&) = delete;
  COverlay& operator=(const COverlay&) = delete;
  virtual ~COverlay() = default;

  COverlay* Acquire()
  {
    m_refs.fetch_add(1, std::memory_order_relaxed);
    return this;
  }

  // Overlays holding GPU objects decide where their last release may delete.
  virtual long Release()
  {
    const long count = DropReference();
    if (count == 0)
      delete this;
    return count;
  }

  // Kinds without pixels of their own draw nothing.
  virtual void Render(OverlayRenderState&) {}
  virtual void PrepareRender() {}

  EType type = TypeTexture;
  EAlign align = AlignScreen;
  EPosition pos = PositionRelative;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

protected:
  long DropReference() { return m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
  std::atomic<long> m_refs{1};
};

} // namespace OVERLAY
