#pragma once

// The audio DSP manager loads its add-ons' libraries through this library.
void WireBinaryAddons();
