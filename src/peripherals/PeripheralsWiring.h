#pragma once

// The peripherals manager behind the settings condition "hasperipherals" and
// the window layer's observer of device changes. Fills only.
void WirePeripherals();
