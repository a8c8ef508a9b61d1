#pragma once

// Offers binary add-ons the GUI group and has the window manager show and
// hide their dialogs.
void WireBinaryAddonsGUI();
