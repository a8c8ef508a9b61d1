#include "filesystem/DirectoryFactory.h"

#include "core/Log.h"
#include "filesystem/FileDirectoryFactory.h"
#include "filesystem/FileFactory.h"
#include "filesystem/IDirectory.h"
#include "items/FileItem.h"
#include "paths/URL.h"

#include <array>
#include <atomic>

namespace XFILE
{

namespace
{
std::array<std::atomic<DirectoryCreator>, static_cast<size_t>(DirectoryImplementation::Count)>
    g_creators{};

struct ProtocolEntry
{
  const char* protocol;
  DirectoryImplementation implementation;
};

// In the order in which they are tested; "filereader" is handled apart.
constexpr ProtocolEntry LocalProtocols[] = {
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

constexpr ProtocolEntry NetworkProtocols[] = {
    {"ftp", DirectoryImplementation::FTP},       {"ftps", DirectoryImplementation::FTP},
    {"http", DirectoryImplementation::HTTP},     {"https", DirectoryImplementation::HTTP},
    {"dav", DirectoryImplementation::DAV},       {"davs", DirectoryImplementation::DAV},
    {"sftp", DirectoryImplementation::SFTP},     {"ssh", DirectoryImplementation::SFTP},
    {"smb", DirectoryImplementation::Win32SMB},  {"upnp", DirectoryImplementation::UPnP},
    {"rss", DirectoryImplementation::RSS},       {"sap", DirectoryImplementation::SAP},
    {"pvr", DirectoryImplementation::PVR},       {"zeroconf", DirectoryImplementation::Zeroconf},
    {"nfs", DirectoryImplementation::NFS},
};

template<size_t N>
const ProtocolEntry* Find(const ProtocolEntry (&table)[N], const CURL& url)
{
  for (const ProtocolEntry& entry : table)
  {
    if (url.IsProtocol(entry.protocol))
      return &entry;
  }
  return nullptr;
}

void LogUnsupported(bool networkDown, const CURL& url)
{
  CLog::Log(LOGWARNING, "%s - %sunsupported protocol(%s) in %s", "XFILE::CDirectoryFactory::Create",
            networkDown ? "Network down or " : "", url.GetProtocol().c_str(),
            url.GetRedacted().c_str());
}
} // namespace

IDirectory* CDirectoryFactory::Create(const CURL& url)
{
  if (!CFileFactory::WakeUpHost(url))
    return nullptr;

  CFileItem item(url.Get(), false);
  if (IFileDirectory* folder = CFileDirectoryFactory::Create(url, &item, ""))
    return folder;

  if (url.IsProtocol("filereader"))
    return Create(CURL(url.GetFileName()));

  if (const ProtocolEntry* entry = Find(LocalProtocols, url))
  {
    if (IDirectory* directory = CreateImplementation(entry->implementation))
      return directory;
  }
  else if (const ProtocolEntry* entry = Find(NetworkProtocols, url))
  {
    if (!CFileFactory::IsNetworkAvailable())
    {
      LogUnsupported(true, url);
      return nullptr;
    }
    if (IDirectory* directory = CreateImplementation(entry->implementation))
      return directory;
  }

  LogUnsupported(false, url);
  return nullptr;
}

DirectoryCreator CDirectoryFactory::Register(DirectoryImplementation implementation,
                                             DirectoryCreator creator)
{
  if (implementation >= DirectoryImplementation::Count)
    return nullptr;
  return g_creators[static_cast<size_t>(implementation)].exchange(creator);
}

IDirectory* CDirectoryFactory::CreateImplementation(DirectoryImplementation implementation)
{
  if (implementation >= DirectoryImplementation::Count)
    return nullptr;
  const DirectoryCreator creator = g_creators[static_cast<size_t>(implementation)].load();
  return creator ? creator() : nullptr;
}

bool CDirectoryFactory::IsRegistered(DirectoryImplementation implementation)
{
  if (implementation >= DirectoryImplementation::Count)
    return false;
  return g_creators[static_cast<size_t>(implementation)].load() != nullptr;
}

} // namespace XFILE
