#pragma once

// Fills the slots through which the libraries below ask and tell the user:
// the OK, yes/no, progress, busy, toast and select dialogs, which the
// application registers with the window manager. Fills slots only; a slot
// answers "no dialog" while its window is not registered.
void WireDialogs();
