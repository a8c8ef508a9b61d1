/*
 * Keeps subtitle records in a fixed set of buffer slots and draws those of one slot over the
 * video. AddOverlay stores a referenced record with its time; Render turns the slot's records into
 * drawable overlays, lets them measure themselves, stacks the text ones and draws, and Release or
 * Flush later drops the records. A drawable is cached on its record so that later frames can reuse
 * it. The slots and the cleanup list share m_section, which has to be re-entrant because Render
 * and Flush hold it while ReleaseCleanup takes it again.
 */
#include "player/video/OverlayRenderer.h"

#include "gui/GraphicContext.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/Resolution.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlaySpu.h"
#include "player/subtitles/DVDSubtitlesLibass.h"
#include "player/video/OverlayImageDX.h"
#include "player/video/OverlayText.h"
#include "player/video/RenderManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <cmath>
#include <utility>

namespace OVERLAY
{

// After a non-zero count the object must not be touched, since another holder may already be
// deleting it. Off the application thread the cleanup list takes a fresh reference, so the count
// leaves zero and this method runs again when that reference is dropped.
long COverlayMainThread::Release()
{
  const long count = DropReference();
  if (count != 0)
    return count;
  if (CVRINRenderManager::IsApplicationThread())
    delete this;
  else
    CVRINRenderManager::Get().AddCleanup(this);
  return 0;
}

COverlayRenderer::COverlayRenderer(SView view) : m_view(std::move(view)) {}

COverlayRenderer::~COverlayRenderer()
{
  Flush();
}

// The list is emptied by the swap before the first release, so code reached from a release finds
// an empty slot and not half-released pointers.
void COverlayRenderer::ReleaseElements(SElements& elements)
{
  SElements released;
  released.swap(elements);
  for (SElement& element : released)
    if (element.overlay)
      element.overlay->Release();
}

// The slot owns the reference taken here until ReleaseElements gives it back. A null record or an
// index outside 0 to 5 is ignored.
void COverlayRenderer::AddOverlay(CDVDOverlay* record, double pts, int index)
{
  if (record == nullptr || index < 0 || index >= NumBuffers)
    return;
  CScopedLock lock(m_section);
  m_buffers[index].push_back({pts, record->Acquire()});
}

void COverlayRenderer::Release(int index)
{
  if (index < 0 || index >= NumBuffers)
    return;
  CScopedLock lock(m_section);
  ReleaseElements(m_buffers[index]);
}

void COverlayRenderer::Flush()
{
  CScopedLock lock(m_section);
  for (SElements& buffer : m_buffers)
    ReleaseElements(buffer);
  ReleaseCleanup();
}

bool COverlayRenderer::HasOverlay(int index)
{
  if (index < 0 || index >= NumBuffers)
    return false;
  CScopedLock lock(m_section);
  for (const SElement& element : m_buffers[index])
    if (element.overlay)
      return true;
  return false;
}

void COverlayRenderer::AddCleanup(COverlay* overlay)
{
  CScopedLock lock(m_section);
  m_cleanup.push_back(overlay->Acquire());
}

// The list is swapped out under the lock and released from a local copy, so an overlay queued
// again during a release joins m_cleanup without disturbing this loop.
void COverlayRenderer::ReleaseCleanup()
{
  std::vector<COverlay*> released;
  {
    CScopedLock lock(m_section);
    released.swap(m_cleanup);
  }
  for (COverlay* overlay : released)
    overlay->Release();
}

// Text overlays share one anchor, so each is shifted by the heights of its neighbours. With two
// texts of heights 30 and 20, top alignment (3 or 4) gives 0 and 30, growing downwards; other
// alignments give -20 and 0, so the last text sits on the anchor and earlier ones rise above it.
// Other overlay types get 0, and the result has one entry per overlay, in order.
std::vector<float> COverlayRenderer::StackAdjustments(const std::vector<COverlay*>& overlays,
                                                      int align)
{
  float total = 0.0f;
  for (const COverlay* overlay : overlays)
    total += overlay->height;
  std::vector<float> adjustments;
  adjustments.reserve(overlays.size());
  float above = 0.0f;
  for (const COverlay* overlay : overlays)
  {
    float adjustment = 0.0f;
    if (overlay->type == COverlay::TypeText)
    {
      if (align == 3 || align == 4)
      {
        adjustment = above;
        above += overlay->height;
      }
      else
      {
        total -= overlay->height;
        adjustment = -total;
      }
    }
    adjustments.push_back(adjustment);
  }
  return adjustments;
}

void COverlayRenderer::Render(int index)
{
  if (index < 0 || index >= NumBuffers)
    return;
  CScopedLock lock(m_section);
  ReleaseCleanup();

  // Convert returns one reference per overlay, held until the drawing loop below releases it.
  // Records that give nothing to draw are left out.
  std::vector<COverlay*> overlays;
  for (const SElement& element : m_buffers[index])
    if (COverlay* overlay = Convert(element.overlay, element.pts))
      overlays.push_back(overlay);

  const int align = CSettings::Get().GetInt("subtitles.align");
  // Text learns its height only when it is laid out, so this pass has to finish before the heights
  // are stacked.
  for (COverlay* overlay : overlays)
    overlay->PrepareRender();
  const std::vector<float> adjustments = StackAdjustments(overlays, align);
  for (std::size_t i = 0; i < overlays.size(); ++i)
  {
    RenderOverlay(overlays[i], adjustments[i]);
    overlays[i]->Release();
  }
}

// An SSA record goes through libass each time because its picture depends on pts; other types
// reuse the cached overlay if there is one and otherwise build it from the record. Null means
// there is nothing to draw.
COverlay* COverlayRenderer::Convert(CDVDOverlay* record, double pts)
{
  if (record == nullptr)
    return nullptr;
  COverlay* overlay = nullptr;
  if (record->IsOverlayType(OverlayType::Ssa))
    overlay = ConvertLibass(static_cast<CDVDOverlaySSA*>(record), pts);
  else if (record->renderOverlay)
    overlay = record->renderOverlay->Acquire();

  if (overlay)
    record->SetRenderOverlay(nullptr);
  else if (record->IsOverlayType(OverlayType::Image))
    overlay = new COverlayImageDX(static_cast<CDVDOverlayImage*>(record));
  else if (record->IsOverlayType(OverlayType::Spu))
    overlay = new COverlayImageDX(static_cast<CDVDOverlaySpu*>(record));
  else if (record->IsOverlayType(OverlayType::Text))
    overlay = new COverlayText(static_cast<CDVDOverlayText*>(record));
  else
    return nullptr;

  // Two references are in play here: the record is handed the extra one for its cache, and the
  // caller gets the other.
  record->SetRenderOverlay(overlay->Acquire());
  return overlay;
}

int COverlayRenderer::FixedLinePosition(int subtitleLine, int topOverscan, int height)
{
  if (height <= 0)
    return 0;
  return 100 - (subtitleLine - topOverscan) * 100 / height;
}

COverlay* COverlayRenderer::ConvertLibass(CDVDOverlaySSA* record, double pts)
{
  if (record->libass == nullptr)
    return nullptr;
  CRect source, dest, view;
  m_view.videoRect(source, dest, view);
  const int videoWidth = static_cast<int>(std::lround(dest.Width()));
  const int videoHeight = static_cast<int>(std::lround(dest.Height()));
  const int frameWidth = static_cast<int>(std::lround(view.Width()));
  const int frameHeight = static_cast<int>(std::lround(view.Height()));
  // An empty rectangle gives no frame to render, and the video size is a divisor further down.
  if (videoWidth <= 0 || videoHeight <= 0 || frameWidth <= 0 || frameHeight <= 0)
    return nullptr;

  const int align = CSettings::Get().GetInt("subtitles.align");
  const bool fixedWorks = CAdvancedSettings::GetInstance().videoAssFixedWorks;
  const bool useMargin = align == 2 || align == 4 || (align == 0 && fixedWorks);
  // This is a percentage from the bottom: 100 puts the lines at the top for alignments 3 and 4,
  // and 0 leaves them at the bottom.
  double linePosition = 0.0;
  if (align == 3 || align == 4)
    linePosition = 100.0;
  else if (align == 0 && fixedWorks)
  {
    const CDisplayResolution res = m_view.resolution();
    linePosition = FixedLinePosition(res.subtitles, res.overscan.top, res.height);
  }

  int changes = 0;
  const ass_image* images = record->libass->RenderImage(
      frameWidth, frameHeight, videoWidth, videoHeight, useMargin, &changes, pts, linePosition);
  // libass reports no change since its last frame, so the texture already uploaded is still right
  // and a new atlas is avoided.
  if (record->renderOverlay && changes == 0)
    return record->renderOverlay->Acquire();

  COverlay* overlay = new COverlayQuadsDX(images, frameWidth, frameHeight);
  // Size and offset are fractions of the video rectangle, with the frame centred on it. A
  // 1920x1080 frame over 1920x800 video gives height 1.35 and y -0.175, which is 140 pixels above
  // the video.
  overlay->width = static_cast<float>(frameWidth) / videoWidth;
  overlay->height = static_cast<float>(frameHeight) / videoHeight;
  overlay->x = (videoWidth - frameWidth) * 0.5f / videoWidth;
  overlay->y = (videoHeight - frameHeight) * 0.5f / videoHeight;
  return overlay;
}

// The two eyes are shifted in opposite directions: a depth of 5 gives 5 for the left view and -5
// otherwise. Without stereo output the shift is 0.
int COverlayRenderer::GetSubtitleStereoDepth()
{
  const CGraphicContext& context = CGraphicContext::GetInstance();
  const RenderStereoMode mode = context.GetStereoMode();
  if (mode == RenderStereoModeOff || mode == RenderStereoModeMonoscopic)
    return 0;
  const int depth = CSettings::Get().GetInt("subtitles.stereoscopicdepth");
  return context.GetStereoView() == RenderStereoViewLeft ? depth : -depth;
}

// Works on a copy of the geometry, so the overlay keeps its own values for the next frame.
// Relative positions are first scaled to pixels, then the alignment moves them into the view.
void COverlayRenderer::RenderOverlay(COverlay* overlay, float adjustment)
{
  CRect s, d, v;
  m_view.videoRect(s, d, v);
  OverlayRenderState state;
  state.x = overlay->x;
  state.y = overlay->y;
  state.width = overlay->width;
  state.height = overlay->height;

  if (overlay->pos == COverlay::PositionRelative || overlay->pos == COverlay::PositionAbsolute)
  {
    if (overlay->pos == COverlay::PositionRelative)
    {
      // Video-aligned fractions become source pixels here, because the AlignVideo branch below
      // maps source pixels to the destination.
      const CRect& area = overlay->align == COverlay::AlignVideo ? s : v;
      state.x *= area.Width();
      state.width *= area.Width();
      state.y *= area.Height();
      state.height *= area.Height();
    }
    if (overlay->align == COverlay::AlignScreen)
    {
      state.x += v.x1;
      state.y += v.y1;
    }
    else if (overlay->align == COverlay::AlignSubtitle)
    {
      const CDisplayResolution res = m_view.resolution();
      state.x += v.x1 + (v.x2 - v.x1) * 0.5f;
      state.y += v.y1 + static_cast<float>(res.subtitles - res.overscan.top);
    }
    else if (overlay->align == COverlay::AlignVideo && s.Width() != 0.0f && s.Height() != 0.0f)
    {
      // With a source 1280 wide shown 1920 wide, sx is 1.5, so x 640 lands 960 pixels right of the
      // destination's left edge.
      const float sx = d.Width() / s.Width();
      const float sy = d.Height() / s.Height();
      state.x = d.x1 + state.x * sx;
      state.width *= sx;
      state.y = d.y1 + state.y * sy;
      state.height *= sy;
    }
  }
  state.x += static_cast<float>(GetSubtitleStereoDepth());
  state.y += adjustment;
  overlay->Render(state);
}

} // namespace OVERLAY
