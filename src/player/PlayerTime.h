#pragma once

// Player times are doubles in microseconds.
constexpr double TIME_BASE = 1000000.0;

// No timestamp: -2^52, bit pattern 0xC330000000000000. Shared with binary
// add-ons through the packet record, so its value is fixed.
constexpr double NOPTS_VALUE = -4503599627370496.0;
