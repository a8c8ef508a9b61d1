#pragma once

#include "core/ServiceStore.h"
#include "gui/lib/GraphicContextTypes.h"

class CRenderSystemBase;
class CWinSystemWin32;

// What the graphic context asks of the components around it. Called on the
// application (GUI) thread, mostly under the GUI lock.
struct GraphicContextServices
{
  // Filled by: gui (WireGui).
  // Window system: the render system (its device), from the moment the
  // window system exists. Empty: null, nothing is drawn.
  CServiceSlot<CRenderSystemBase*()> getRenderSystem;
  // Filled by: gui (WireGui).
  // Window system: itself, from the moment it exists. Empty: null; no window
  // is sized or switched, and the desktop of every screen is the first one.
  CServiceSlot<CWinSystemWin32*()> getWinSystem;
  // Filled by: application (WireApplication).
  // Application player: whether a video plays, whether playback is paused, and
  // pausing it. Empty: no video.
  CServiceSlot<bool()> isPlayingVideo;
  // Filled by: application (WireApplication).
  CServiceSlot<bool()> isPausedPlayback;
  // Filled by: application (WireApplication).
  CServiceSlot<void()> pausePlayback;
  // Filled by: player/video (WireVideoRender).
  // Video renderer: the resolution it would show the video in. Empty:
  // ResInvalid.
  CServiceSlot<ResolutionIndex()> videoRendererResolution{
      []() -> ResolutionIndex { return ResInvalid; }};
  // Filled by: player/video (WireVideoRender).
  // Video renderer: the display latency may have changed.
  CServiceSlot<void()> updateDisplayLatency;
  // Filled by: player/core (WirePlayerCore).
  // Video reference clock, once it exists: the refresh rate may have
  // changed, so its counting run starts over. Empty: nothing.
  CServiceSlot<void()> refreshRateChanged;
  // Filled by: input/manager (WireInputManager).
  // Input manager: the range and speed of the mouse.
  CServiceSlot<void(int maxX, int maxY, float speedX, float speedY)> setMouseResolution;
  // Filled by: gui/engine (WireGuiEngine).
  // Window manager: GuiMsgNotifyAll with param1, sender and control 0. Empty:
  // no window is told.
  CServiceSlot<void(int param1)> notifyAllWindows;
};
