#pragma once

#include "filesystem/FileSystemWiring.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/ProtocolsWiring.h"

namespace testsupport
{

// The built-in protocols and the program's wiring of the file system and the
// protocols (core file access, the item-list cache files, the special-path
// translator and the stack and multi-path directories), for the whole test
// run, as the program keeps them for its whole run.
inline void WireVfs()
{
  XFILE::RegisterBuiltinProtocols();
  WireFileSystem();
  WireProtocols();
}

} // namespace testsupport
