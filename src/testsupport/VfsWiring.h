#pragma once

#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/StackDirectory.h"
#include "paths/PathServices.h"

#include <string>
#include <vector>

namespace testsupport
{

// The built-in protocols, and the path slots the program wires to the
// special-path translator and the stack directory, for the whole test run
// (as the program keeps them for its whole run).
inline void WireVfs()
{
  XFILE::RegisterBuiltinProtocols();
  CServiceStore<PathServices>::Update([](PathServices& paths) {
    paths.translatePath = [](const std::string& path) {
      return CSpecialPaths::TranslatePath(path);
    };
    paths.getFirstStackedFile = [](const std::string& path) {
      return XFILE::CStackDirectory::GetFirstStackedFile(path);
    };
    paths.getStackedFiles = [](const std::string& path, std::vector<std::string>& files) {
      return XFILE::CStackDirectory::GetPaths(path, files);
    };
  });
}

} // namespace testsupport
