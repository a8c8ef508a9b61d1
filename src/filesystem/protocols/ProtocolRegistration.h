#pragma once

namespace XFILE
{

// Registers every protocol class built so far with the file and directory
// factories. Called once at start-up (and by tests) before other threads use
// files.
void RegisterBuiltinProtocols();

} // namespace XFILE
