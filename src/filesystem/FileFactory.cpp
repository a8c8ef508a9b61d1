/*
 * Picks a file implementation from a URL's protocol and returns a new object. A call passes
 * through fixed stages: the shortcut for a URL without a protocol, the host wake-up, the names
 * answered in code, and last the registry with the two protocol tables. The registered creators
 * are the state these calls share, and Register changes them.
 */
#include "filesystem/FileFactory.h"

#include "filesystem/FileReaderFile.h"
#include "filesystem/IFile.h"
#include "filesystem/ProtocolFactoryServices.h"
#include "filesystem/ProtocolRegistry.h"
#include "paths/URL.h"

namespace XFILE
{

namespace
{
using Registry = CProtocolRegistry<FileImplementation, IFile>;
// Constant-initialised, so a Register call made from another source file's static initialiser
// already finds it built.
constinit Registry g_registry;

// In the order in which they are tested.
constexpr Registry::Entry LocalProtocols[] = {
    {"zip", FileImplementation::Zip},
    {"rar", FileImplementation::Rar},
    {"tpk", FileImplementation::Tpk},
    {"musicdb", FileImplementation::MusicDatabase},
    {"special", FileImplementation::SpecialProtocol},
    {"multipath", FileImplementation::MultiPath},
    {"stack", FileImplementation::Stack},
    {"image", FileImplementation::Image},
    {"file", FileImplementation::Win32},
    {"", FileImplementation::Win32},
    {"cdda", FileImplementation::CDDA},
    {"iso9660", FileImplementation::ISO},
    {"udf", FileImplementation::UDF},
    {"pipe", FileImplementation::Pipe},
    {"bluray", FileImplementation::Bluray},
    {"resource", FileImplementation::Resource},
};

constexpr Registry::Entry NetworkProtocols[] = {
    {"ftp", FileImplementation::Curl},     {"ftps", FileImplementation::Curl},
    {"rss", FileImplementation::Curl},     {"http", FileImplementation::HTTP},
    {"https", FileImplementation::HTTP},   {"dav", FileImplementation::DAV},
    {"davs", FileImplementation::DAV},     {"sftp", FileImplementation::SFTP},
    {"ssh", FileImplementation::SFTP},     {"shout", FileImplementation::Shoutcast},
    {"smb", FileImplementation::Win32SMB}, {"sap", FileImplementation::SAP},
    {"pvr", FileImplementation::PVR},      {"nfs", FileImplementation::NFS},
    {"upnp", FileImplementation::UPnP},
};

} // namespace

IFile* CFileFactory::CreateLoader(const std::string& strFileName)
{
  return CreateLoader(CURL(strFileName));
}

IFile* CFileFactory::CreateLoader(const CURL& url)
{
  // A path without a protocol is a local file, with no host to wake; the
  // table would reach the same loader after every other protocol.
  if (url.GetProtocol().empty())
  {
    // With no creator registered for Win32 this falls through, and the URL goes on to the table
    // look-up, where the "" row names Win32 again.
    if (IFile* local = g_registry.Create(FileImplementation::Win32))
      return local;
  }
  // Comes before any loader is created on this path, so a refused wake-up returns null with
  // nothing to free.
  if (!::GetServices<ProtocolFactoryServices>()->wakeUpHost(url))
    return nullptr;

  if (url.IsProtocol("videodb"))
    return nullptr;
  // Built directly, so this protocol needs neither a table row nor a registered creator.
  if (url.IsProtocol("filereader"))
    return new CFileReaderFile();

  return g_registry.CreateFor(url, LocalProtocols, NetworkProtocols,
                              "XFILE::CFileFactory::CreateLoader");
}

FileCreator CFileFactory::Register(FileImplementation implementation, FileCreator creator)
{
  return g_registry.Register(implementation, creator);
}

} // namespace XFILE
