#pragma once

// Fills the slots the windows' library answers: the lock checks of the
// window manager and of the settings' conditions. Fills only; it creates no
// object, and a second call leaves the same tables.
void WireWindowsLib();
