#pragma once

#include "core/ServiceStore.h"

#include <string>

// What a screenshot asks of the layers above; an empty slot leaves its step
// out. The two render slots are called on the render thread under the GUI
// lock, the folder prompt on the thread taking the screenshot.
struct ScreenshotServices
{
  // Filled by: application (WireApplication).
  // Video player: when a video is playing, renders its current frame into the
  // back buffer.
  CServiceSlot<void()> renderVideoFrame;
  // Filled by: gui/engine (WireGuiEngine).
  // Application: renders the GUI once without presenting it.
  CServiceSlot<void()> renderGui;
  // Filled by: dialogs (WireDialogs).
  // Folder browser: lets the user choose a writable folder for a path
  // setting and stores it; false when cancelled.
  CServiceSlot<bool(const std::string& settingId)> browseForPath;
};
