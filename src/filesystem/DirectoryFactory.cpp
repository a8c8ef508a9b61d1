/*
 * Chooses the class that lists a URL and returns a new object of it. Create works in a fixed
 * order: wake the host, offer the URL as a file that opens as a folder, unwrap "filereader", and
 * only then consult the two protocol tables. The tables map protocol names to enum values, while
 * the creators behind those values come from Register. CreateImplementation reaches the same
 * creators without a URL.
 */
#include "filesystem/DirectoryFactory.h"

#include "filesystem/FileDirectoryFactory.h"
#include "filesystem/FileFactory.h"
#include "filesystem/IDirectory.h"
#include "filesystem/ProtocolFactoryServices.h"
#include "filesystem/ProtocolRegistry.h"
#include "items/FileItem.h"
#include "paths/URL.h"

namespace XFILE
{

namespace
{
using Registry = CProtocolRegistry<DirectoryImplementation, IDirectory>;
// Initialised at compile time, so a creator registered from another file's static initialiser
// cannot arrive before the table exists.
constinit Registry g_registry;

// In the order in which they are tested; "filereader" is handled apart.
constexpr Registry::Entry LocalProtocols[] = {
    {"", DirectoryImplementation::Win32},
    {"file", DirectoryImplementation::Win32},
    {"special", DirectoryImplementation::SpecialProtocol},
    {"sources", DirectoryImplementation::Sources},
    {"addons", DirectoryImplementation::Addons},
    {"cdda", DirectoryImplementation::CDDA},
    {"iso9660", DirectoryImplementation::ISO9660},
    {"udf", DirectoryImplementation::UDF},
    {"plugin", DirectoryImplementation::Plugin},
    {"zip", DirectoryImplementation::Zip},
    {"rar", DirectoryImplementation::Rar},
    {"tpk", DirectoryImplementation::Tpk},
    {"multipath", DirectoryImplementation::MultiPath},
    {"stack", DirectoryImplementation::Stack},
    {"playlistmusic", DirectoryImplementation::Playlist},
    {"playlistvideo", DirectoryImplementation::Playlist},
    {"musicdb", DirectoryImplementation::MusicDatabase},
    {"musicsearch", DirectoryImplementation::MusicSearch},
    {"videodb", DirectoryImplementation::VideoDatabase},
    {"library", DirectoryImplementation::Library},
    {"favourites", DirectoryImplementation::Favourites},
    {"bluray", DirectoryImplementation::Bluray},
    {"resource", DirectoryImplementation::Resource},
    {"events", DirectoryImplementation::Events},
};

// Names may share an implementation: "ftp" and "ftps" both lead to FTP.
constexpr Registry::Entry NetworkProtocols[] = {
    {"ftp", DirectoryImplementation::FTP},      {"ftps", DirectoryImplementation::FTP},
    {"http", DirectoryImplementation::HTTP},    {"https", DirectoryImplementation::HTTP},
    {"dav", DirectoryImplementation::DAV},      {"davs", DirectoryImplementation::DAV},
    {"sftp", DirectoryImplementation::SFTP},    {"ssh", DirectoryImplementation::SFTP},
    {"smb", DirectoryImplementation::Win32SMB}, {"upnp", DirectoryImplementation::UPnP},
    {"rss", DirectoryImplementation::RSS},      {"sap", DirectoryImplementation::SAP},
    {"pvr", DirectoryImplementation::PVR},      {"zeroconf", DirectoryImplementation::Zeroconf},
    {"nfs", DirectoryImplementation::NFS},
};

} // namespace

IDirectory* CDirectoryFactory::Create(const CURL& url)
{
  // Comes first because the steps below may already need the host; a failure ends the call with
  // null.
  if (!::GetServices<ProtocolFactoryServices>()->wakeUpHost(url))
    return nullptr;

  // A local path ending in a separator names no file: no file folder to
  // look for, and no item to make for every folder listed.
  const std::string& name = url.GetFileName();
  const bool localFolder = (url.GetProtocol().empty() || url.IsProtocol("file")) && !name.empty() &&
                           name.back() == '/';
  if (!localFolder)
  {
    CFileItem item(url.Get(), false);
    // Asked before the protocol tables, so that a ZIP file on an smb share can open as an archive
    // instead of going to the smb directory. Null only means that the protocol decides.
    if (IFileDirectory* folder = CFileDirectoryFactory::Create(url, &item, ""))
      return folder;
  }

  // The inner URL takes the whole path again, including the host wake-up and the file-folder
  // lookup.
  if (url.IsProtocol("filereader"))
    return Create(CURL(url.GetFileName()));

  return g_registry.CreateFor(url, LocalProtocols, NetworkProtocols,
                              "XFILE::CDirectoryFactory::Create");
}

DirectoryCreator CDirectoryFactory::Register(DirectoryImplementation implementation,
                                             DirectoryCreator creator)
{
  // With the former creator in hand, a caller can replace one for a while and register the old one
  // again.
  return g_registry.Register(implementation, creator);
}

IDirectory* CDirectoryFactory::CreateImplementation(DirectoryImplementation implementation)
{
  // Skips the host wake-up and the file-folder lookup, which need a URL.
  return g_registry.Create(implementation);
}

bool CDirectoryFactory::IsRegistered(DirectoryImplementation implementation)
{
  return g_registry.Get(implementation) != nullptr;
}

} // namespace XFILE
