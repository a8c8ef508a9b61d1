#pragma once

// Fills the slots of the lower tables that the platform layer answers: the
// media manager, the drive layer and libcdio's gate for the disc protocols,
// the drive icons and the sources; the window system for the display
// settings, the setting conditions and the device objects; the render system
// for the stereo modes and the system information. Each answers empty until
// its object exists. Creates nothing; may be called again and leaves the same tables.
void WirePlatform();
