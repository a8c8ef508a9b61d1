#pragma once

// Registers the addons:// view state with the view-state factory.
void WireAddonWindows();
