#pragma once

#include "core/ServiceStore.h"

// What the render system asks of the layers above it. Called on the render
// thread, under the GUI lock and the render system's resource lock, while a
// device is lost or reset.
struct RenderSystemServices
{
  // Filled by: gui/engine (WireGuiEngine).
  // Window manager: sends GuiMsgNotifyAll with param1 = message
  // (GuiMsgRendererLost 35, GuiMsgRendererReset 36) to every window,
  // synchronously.
  CServiceSlot<void(int message)> notifyAllWindows;
  // Filled by: player/video (WireVideoRender).
  // Video render manager: flushes the renderer and its queued frames after a
  // device reset.
  CServiceSlot<void()> flushVideoRenderer;
};
