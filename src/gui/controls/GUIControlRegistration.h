#pragma once

// Registers the creator of every control type this library builds with the
// control factory; the process entry calls it once, before any window loads.
void RegisterGUIControls();
