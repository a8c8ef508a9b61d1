#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <string>

class ISplashImage;

// What the splash asks of the GUI controls. Called on the main (GUI) thread
// when the splash is first shown.
struct SplashServices
{
  // Filled by: gui/controls (WireGuiControls).
  // A full-screen picture control of the texture at the screen's size. Empty:
  // none, and the splash frame stays black.
  CServiceSlot<std::unique_ptr<ISplashImage>(const std::string& texture, float width, float height)>
      createImage;
};
