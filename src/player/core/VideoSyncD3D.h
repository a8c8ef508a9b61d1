#pragma once

#include "compat/render/DrmVBlank.h"
#include "core/Event.h"
#include "player/core/VideoSync.h"
#include "rendering/D3DResource.h"

#include <atomic>
#include <cstdint>

class CVideoReferenceClock;

// The display's blanks through the kernel's DRM interface. As a device
// resource it leaves its counting run when the render device goes or is
// reset, so that the clock starts a new one on the new device.
class CVideoSyncD3D : public CVideoSync, public ID3DResource
{
public:
  explicit CVideoSyncD3D(CVideoReferenceClock& clock);
  ~CVideoSyncD3D() override;

  bool Prepare(UpdateClock callback) override;
  void RunLoop(const std::atomic<bool>& stop) override;
  void Teardown() override;
  float DisplayFps() override;
  void NoteRefreshChange() override { m_displayReset = true; }

  // Raises the calling thread to time-critical; a refusal (no privilege) is
  // logged once in the process and is no failure.
  static bool RaiseThreadPriority();

  // Render thread, under the render system's resource lock.
  void OnDestroyDevice() override;
  void OnResetDevice() override { m_displayReset = true; }

private:
  CVideoReferenceClock& m_clock;
  CDrmVBlank m_vblank;
  std::atomic<bool> m_displayLost{false};
  std::atomic<bool> m_displayReset{false};
  CEvent m_lostEvent;
  int64_t m_lastCheckTicks = 0;
};
