#pragma once

#include "core/FileAccessServices.h"
#include "filesystem/FileAccess.h"
#include "filesystem/protocols/FileItemListCacheFiles.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/StackDirectory.h"
#include "items/FileItemListServices.h"
#include "paths/PathServices.h"

#include <string>
#include <vector>

namespace testsupport
{

// The built-in protocols, the core file access, the item-list cache files,
// and the path slots the program wires to the special-path translator and the
// stack and multi-path directories, for the whole test run (as the program keeps them for its
// whole run).
inline void WireVfs()
{
  XFILE::RegisterBuiltinProtocols();
  CServiceStore<FileAccessServices>::Update([](FileAccessServices& files) {
    files.readFile = [](const std::string& path, std::string& bytes, std::string& contentCharset) {
      return XFILE::CFileAccess::ReadFile(path, bytes, contentCharset);
    };
    files.writeFile = [](const std::string& path, const std::string& bytes) {
      return XFILE::CFileAccess::WriteFile(path, bytes);
    };
  });
  CServiceStore<FileItemListServices>::Update([](FileItemListServices& lists) {
    lists.openCacheForRead = [](const std::string& path) {
      return XFILE::CFileItemListCacheFiles::OpenForRead(path);
    };
    lists.openCacheForWrite = [](const std::string& path) {
      return XFILE::CFileItemListCacheFiles::OpenForWrite(path);
    };
    lists.deleteCache = [](const std::string& path) {
      return XFILE::CFileItemListCacheFiles::Delete(path);
    };
  });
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
    paths.getFirstMultiPath = [](const std::string& path) {
      return XFILE::CMultiPathDirectory::GetFirstPath(path);
    };
    paths.getMultiPaths = [](const std::string& path, std::vector<std::string>& members) {
      return XFILE::CMultiPathDirectory::GetPaths(path, members);
    };
  });
}

} // namespace testsupport
