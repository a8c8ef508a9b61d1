#pragma once

#include <cstdint>
#include <string>

namespace StackTrace
{

// Loads the unwinder now, so that Capture may run inside a signal handler later.
void Prepare();

// Program counters of the interrupted stack, starting at pc when the unwinder passes it; the
// frames of the handler itself are dropped. Async-signal-safe after Prepare.
int Capture(uintptr_t pc, void** frames, int maxFrames);

// One "#%2d" line per non-zero frame with the symbol and source line where they are known.
// The first frame is an exact address, the others are return addresses.
std::string Describe(void* const* frames, int count);

} // namespace StackTrace
