#pragma once

// The GUI engine's labels and conditions, answered by the info manager.
void WireGuiInfo();
