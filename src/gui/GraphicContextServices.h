#pragma once

#include "core/ServiceStore.h"
#include "gui/lib/GraphicContextTypes.h"

class CRenderSystemBase;
class CWinSystemWin32;

// What the graphic context asks of the components around it. Called on the
// application (GUI) thread, mostly under the GUI lock.
struct GraphicContextServices
{
  // Window system: the render system (its device), from the moment the
  // window system exists. Empty: null, nothing is drawn.
  CServiceSlot<CRenderSystemBase*()> getRenderSystem;
  // Window system: itself, from the moment it exists. Empty: null; no window
  // is sized or switched, and the desktop of every screen is the first one.
  CServiceSlot<CWinSystemWin32*()> getWinSystem;
  // Application player: whether a video plays, whether playback is paused,
  // and pausing it. Nobody yet: the application player. Empty: no video.
  CServiceSlot<bool()> isPlayingVideo;
  CServiceSlot<bool()> isPausedPlayback;
  CServiceSlot<void()> pausePlayback;
  // Video renderer: the resolution it would show the video in. Nobody yet:
  // the video renderer. Empty: ResInvalid.
  CServiceSlot<ResolutionIndex()> videoRendererResolution{
      []() -> ResolutionIndex { return ResInvalid; }};
  // Video renderer: the display latency may have changed. Nobody yet: the
  // video renderer.
  CServiceSlot<void()> updateDisplayLatency;
  // Video reference clock: the refresh rate may have changed. Nobody yet:
  // the reference clock.
  CServiceSlot<void()> refreshRateChanged;
  // Input manager: the range and speed of the mouse. Nobody yet: the input
  // manager.
  CServiceSlot<void(int maxX, int maxY, float speedX, float speedY)> setMouseResolution;
  // Window manager: GuiMsgNotifyAll with param1, sender and control 0.
  // Nobody yet: the window manager. Empty: no window is told.
  CServiceSlot<void(int param1)> notifyAllWindows;
};
