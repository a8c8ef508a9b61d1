#include "filesystem/FileFactory.h"

#include "core/Log.h"
#include "filesystem/FileReaderFile.h"
#include "filesystem/IFile.h"
#include "paths/URL.h"

#include <array>
#include <atomic>

namespace XFILE
{

namespace
{
std::array<std::atomic<FileCreator>, static_cast<size_t>(FileImplementation::Count)> g_creators{};
std::atomic<bool (*)(const CURL&)> g_wakeUpHost{nullptr};
std::atomic<bool (*)()> g_isNetworkAvailable{nullptr};

struct ProtocolEntry
{
  const char* protocol;
  FileImplementation implementation;
};

// In the order in which they are tested.
constexpr ProtocolEntry LocalProtocols[] = {
    {"zip", FileImplementation::Zip},
    {"rar", FileImplementation::Rar},
    {"tpk", FileImplementation::Tpk},
    {"musicdb", FileImplementation::MusicDatabase},
    {"special", FileImplementation::SpecialProtocol},
    {"multipath", FileImplementation::MultiPath},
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

constexpr ProtocolEntry NetworkProtocols[] = {
    {"ftp", FileImplementation::Curl},       {"ftps", FileImplementation::Curl},
    {"rss", FileImplementation::Curl},       {"http", FileImplementation::HTTP},
    {"https", FileImplementation::HTTP},     {"dav", FileImplementation::DAV},
    {"davs", FileImplementation::DAV},       {"sftp", FileImplementation::SFTP},
    {"ssh", FileImplementation::SFTP},       {"shout", FileImplementation::Shoutcast},
    {"smb", FileImplementation::Win32SMB},   {"sap", FileImplementation::SAP},
    {"pvr", FileImplementation::PVR},        {"nfs", FileImplementation::NFS},
    {"upnp", FileImplementation::UPnP},
};

IFile* CreateRegistered(FileImplementation implementation)
{
  const FileCreator creator = g_creators[static_cast<size_t>(implementation)].load();
  return creator ? creator() : nullptr;
}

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

void LogUnsupported(const char* function, bool networkDown, const CURL& url)
{
  CLog::Log(LOGWARNING, "%s - %sunsupported protocol(%s) in %s", function,
            networkDown ? "Network down or " : "", url.GetProtocol().c_str(),
            url.GetRedacted().c_str());
}
} // namespace

IFile* CFileFactory::CreateLoader(const std::string& strFileName)
{
  return CreateLoader(CURL(strFileName));
}

IFile* CFileFactory::CreateLoader(const CURL& url)
{
  if (!WakeUpHost(url))
    return nullptr;

  if (url.IsProtocol("videodb"))
    return nullptr;
  if (url.IsProtocol("filereader"))
    return new CFileReaderFile();

  if (const ProtocolEntry* entry = Find(LocalProtocols, url))
  {
    if (IFile* file = CreateRegistered(entry->implementation))
      return file;
  }
  else if (const ProtocolEntry* entry = Find(NetworkProtocols, url))
  {
    if (!IsNetworkAvailable())
    {
      LogUnsupported("XFILE::CFileFactory::CreateLoader", true, url);
      return nullptr;
    }
    if (IFile* file = CreateRegistered(entry->implementation))
      return file;
  }

  LogUnsupported("XFILE::CFileFactory::CreateLoader", false, url);
  return nullptr;
}

FileCreator CFileFactory::Register(FileImplementation implementation, FileCreator creator)
{
  if (implementation >= FileImplementation::Count)
    return nullptr;
  return g_creators[static_cast<size_t>(implementation)].exchange(creator);
}

void CFileFactory::SetServices(const ProtocolFactoryServices& services)
{
  g_wakeUpHost = services.wakeUpHost;
  g_isNetworkAvailable = services.isNetworkAvailable;
}

ProtocolFactoryServices CFileFactory::GetServices()
{
  ProtocolFactoryServices services;
  services.wakeUpHost = g_wakeUpHost.load();
  services.isNetworkAvailable = g_isNetworkAvailable.load();
  return services;
}

bool CFileFactory::WakeUpHost(const CURL& url)
{
  const auto wakeUpHost = g_wakeUpHost.load();
  return !wakeUpHost || wakeUpHost(url);
}

bool CFileFactory::IsNetworkAvailable()
{
  const auto isNetworkAvailable = g_isNetworkAvailable.load();
  return !isNetworkAvailable || isNetworkAvailable();
}

} // namespace XFILE
