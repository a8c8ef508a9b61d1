#pragma once

// Registers the addons:// view state with the view-state factory and fills
// the slots that open an add-on's settings or choose add-ons.
void WireAddonWindows();
