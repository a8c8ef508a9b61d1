#pragma once

namespace XFILE
{

// Registers every protocol class built so far with the file and directory
// factories, and fills the seams that lower libraries leave for this one.
// Called once at start-up (and by tests) before other threads use files.
void RegisterBuiltinProtocols();

} // namespace XFILE
