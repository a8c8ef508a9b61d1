#pragma once

// Display power levels of the X server's DPMS extension, on the display
// named by DISPLAY. Each call opens its own connection, so any thread may
// call; none takes a lock.

namespace compatwindow
{

enum class DpmsLevel : int
{
  On = 0,
  Standby = 1,
  Suspend = 2,
  Off = 3
};

// Whether the server has the extension and the display can save power.
bool DpmsCapable();
// Enables the extension's power saving and forces the level; false without
// the extension or the server.
bool DpmsForceLevel(DpmsLevel level);

} // namespace compatwindow
