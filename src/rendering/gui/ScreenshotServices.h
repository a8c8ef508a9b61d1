#pragma once

#include "core/ServiceStore.h"

#include <string>

// What a screenshot asks of the layers above; an empty slot leaves its step
// out. The two render slots are called on the render thread under the GUI
// lock, the folder prompt on the thread taking the screenshot.
struct ScreenshotServices
{
  // Video player: when a video is playing, renders its current frame into
  // the back buffer. Nobody yet: the video player.
  CServiceSlot<void()> renderVideoFrame;
  // Application: renders the GUI once without presenting it. Nobody yet:
  // the application's render pass.
  CServiceSlot<void()> renderGui;
  // Dialogs: lets the user choose a folder for a path setting; false when
  // cancelled. Nobody yet: the folder browser.
  CServiceSlot<bool(const std::string& settingId)> browseForPath;
};
