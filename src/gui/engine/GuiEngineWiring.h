#pragma once

// The slots of lower libraries that the window manager, the windows and the
// engine's managers answer.
void WireGuiEngine();
