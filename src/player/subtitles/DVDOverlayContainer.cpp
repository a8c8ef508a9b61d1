/*
 * Keeps the list of pending overlays and settles how long they stay in it. Add ends earlier
 * overlays that a new one takes over from, CleanUp drops those that playback has passed, and
 * UpdateOverlayInfo refreshes the button highlight of forced subpictures. Dropped overlays are
 * gathered under the lock and released after it.
 */
#include "player/subtitles/DVDOverlayContainer.h"

#include "player/subtitles/DVDOverlaySpu.h"
#include "player/subtitles/Overlay.h"
#include "player/subtitles/SubtitlesServices.h"

CDVDOverlayContainer::~CDVDOverlayContainer()
{
  Clear();
}

void CDVDOverlayContainer::Add(CDVDOverlay* overlay)
{
  overlay->Acquire();
  CScopedLock lock(m_section);
  // Walks back from the newest overlay and stops at the first that has a fixed end and is not to
  // be replaced. One running from 1000 with stop time 0 gets stop time 3000 when the new one
  // starts at 3000. Overlays with the same start keep their times, so they can be shown together.
  for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it)
  {
    CDVDOverlay* older = *it;
    const bool open = older->stopTime == 0;
    const bool replaced = older->replace && older->stopTime > overlay->startTime;
    if (!open && !replaced)
      break;
    if (older->startTime != overlay->startTime)
      older->stopTime = overlay->startTime;
  }
  m_overlays.push_back(overlay);
}

void CDVDOverlayContainer::CleanUp(double pts)
{
  std::vector<CDVDOverlay*> dropped;
  {
    CScopedLock lock(m_section);
    std::vector<CDVDOverlay*> kept;
    for (size_t i = 0; i < m_overlays.size(); ++i)
    {
      CDVDOverlay* overlay = m_overlays[i];
      bool drop = false;
      // An unforced overlay with stop time 0 is open and stays until Add gives it an end. A forced
      // one ignores its own stop time and stays until a later forced one in the list has started.
      if (!overlay->forced)
        drop = overlay->stopTime != 0 && pts >= overlay->stopTime;
      else
        for (size_t j = i + 1; j < m_overlays.size() && !drop; ++j)
          drop = m_overlays[j]->forced && pts >= m_overlays[j]->startTime;
      (drop ? dropped : kept).push_back(overlay);
    }
    m_overlays.swap(kept);
  }
  for (CDVDOverlay* overlay : dropped)
    overlay->Release();
}

void CDVDOverlayContainer::Remove(size_t position)
{
  CDVDOverlay* overlay = nullptr;
  {
    CScopedLock lock(m_section);
    // Checked under the lock, as the list may have shrunk since the caller read its size.
    if (position >= m_overlays.size())
      return;
    overlay = m_overlays[position];
    m_overlays.erase(m_overlays.begin() + static_cast<ptrdiff_t>(position));
  }
  overlay->Release();
}

void CDVDOverlayContainer::Clear()
{
  std::vector<CDVDOverlay*> dropped;
  {
    CScopedLock lock(m_section);
    dropped.swap(m_overlays);
  }
  for (CDVDOverlay* overlay : dropped)
    overlay->Release();
}

bool CDVDOverlayContainer::ContainsOverlayType(OverlayType type)
{
  CScopedLock lock(m_section);
  for (const CDVDOverlay* overlay : m_overlays)
    if (overlay->IsOverlayType(type))
      return true;
  return false;
}

void CDVDOverlayContainer::UpdateOverlayInfo(CDVDInputStreamNavigator* navigator,
                                             CDVDDemuxSPU* demuxer, int state)
{
  const auto services = CServiceStore<SubtitlesServices>::Get();
  std::vector<CDVDOverlay*> shared;
  {
    CScopedLock lock(m_section);
    services->checkButton(navigator);
    for (CDVDOverlay*& entry : m_overlays)
    {
      if (!entry->IsOverlayType(OverlayType::Spu) || !entry->forced)
        continue;
      auto* spu = static_cast<CDVDOverlaySpu*>(entry);
      // The renderer may be reading the shared one: write the highlight into a copy.
      if (spu->References() > 1)
      {
        // The list's reference to the old overlay is only noted here and dropped after the lock;
        // the copy takes its place in the list.
        shared.push_back(spu);
        spu = new CDVDOverlaySpu(*spu);
        entry = spu;
      }
      if (services->buttonHighlight(navigator, demuxer, spu, state))
        spu->SetRenderOverlay(nullptr);
    }
  }
  for (CDVDOverlay* overlay : shared)
    overlay->Release();
}
