#pragma once

// Fills the UPnP service's renderer slot with the program's renderer.
void WireUPnPRenderer();
