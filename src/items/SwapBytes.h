#pragma once

#include <cstdint>

// Copies `count` 16-bit values with their two bytes exchanged. Values are
// read and written one at a time in increasing order, so `target` may equal
// `source`. A count of 0 or less does nothing.
uint16_t* SwapBytes16(uint16_t* target, const uint16_t* source, int count);
