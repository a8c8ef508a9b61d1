#pragma once

// Registers the live-TV windows' view states and fills the slots through
// which the PVR manager reaches the windows.
// Also registers the guide grid control for the skins.
void WirePVRWindows();
