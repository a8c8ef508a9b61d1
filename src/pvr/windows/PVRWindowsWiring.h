#pragma once

// Registers the live-TV windows' view states and fills the slots through
// which the PVR manager reaches the windows.
void WirePVRWindows();
