/*
 * Connects service slots used by other parts of the program to the protocol classes, so that
 * callers reach path translation, stacks, multipaths, list caches and Shoutcast files without
 * including their headers. The lambdas capture nothing and call static functions or create a new
 * object, so they depend on no object's lifetime.
 */
#include "filesystem/protocols/ProtocolsWiring.h"

#include "filesystem/CurlServices.h"
#include "filesystem/protocols/FileItemListCacheFiles.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "filesystem/protocols/ShoutcastFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/StackDirectory.h"
#include "items/FileItemListServices.h"
#include "paths/PathServices.h"

#include <string>
#include <vector>

void WireProtocols()
{
  // The callback assigns just the slots named in it and leaves the other members of the struct
  // alone.
  CServiceStore<PathServices>::Update([](PathServices& paths) {
    paths.translatePath = [](const std::string& path) {
      return CSpecialPaths::TranslatePath(path);
    };
    paths.getFirstStackedFile = [](const std::string& path) {
      return XFILE::CStackDirectory::GetFirstStackedFile(path);
    };
    // The caller's vector is passed on by reference, so GetPaths works on it directly and its
    // return value goes back unchanged.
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
    lists.stackFiles = [](CFileItemList& items) { XFILE::CStackDirectory::StackFiles(items); };
  });
  CServiceStore<CurlServices>::Update([](CurlServices& curl) {
    // Each call allocates a new object that nothing here deletes, so it is left to the caller.
    curl.createShoutcastFile = []() -> XFILE::IFile* { return new XFILE::CShoutcastFile(); };
  });
}
