#pragma once

#include "core/CriticalSection.h"
#include "player/subtitles/DVDOverlay.h"

#include <vector>

class CDVDInputStreamNavigator;
class CDVDDemuxSPU;

// The player's overlays waiting to be shown, in arrival order, one reference
// each. Shared by the player thread and the subtitle and video stream players;
// every operation takes the lock and drops references outside it.
class CDVDOverlayContainer
{
public:
  CDVDOverlayContainer() = default;
  CDVDOverlayContainer(const CDVDOverlayContainer&) = delete;
  CDVDOverlayContainer& operator=(const CDVDOverlayContainer&) = delete;
  virtual ~CDVDOverlayContainer();

  // Takes a reference of its own.
  void Add(CDVDOverlay* overlay);
  void CleanUp(double pts);
  void Remove(size_t position);
  void Clear();
  bool ContainsOverlayType(OverlayType type);
  // Button state 0 normal, 1 activated.
  void UpdateOverlayInfo(CDVDInputStreamNavigator* navigator, CDVDDemuxSPU* demuxer, int state);

  // Read without the lock by the subtitle stream player.
  size_t GetSize() const { return m_overlays.size(); }
  // The list may only be walked under this lock.
  CCriticalSection& Section() { return m_section; }
  const std::vector<CDVDOverlay*>& Overlays() const { return m_overlays; }

private:
  CCriticalSection m_section;
  std::vector<CDVDOverlay*> m_overlays;
};
