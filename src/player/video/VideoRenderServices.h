#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the video renderer asks of the layers above it.
struct VideoRenderServices
{
  // Filled by: dialogs (WireDialogs).
  // Toast notification: type (1 info, 2 warning, 3 error), caption,
  // description, display time and message time in milliseconds, with sound.
  // Called on the render thread under the GUI lock. Empty: nothing is shown
  // (the renderer logs the same failure).
  CServiceSlot<void(int type, const std::string& caption, const std::string& description,
                    unsigned int displayTime, bool withSound, unsigned int messageTime)>
      queueNotification;
};
