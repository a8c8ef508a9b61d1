/*
 * Turns drives, inserted discs and stored network locations into media sources. The storage
 * provider reports drive changes through ProcessDriveEvents, and an added medium becomes either a
 * toast or an autorun job. Disc queries first translate their path to the device node, which is
 * also the key of the cache of disc analyses, so a mount point and its node share one record.
 * m_providerLock guards the provider, m_autoSourceLock the automatic sources, the cache and the
 * optical drive's state; Initialize takes the second inside the first, so they must not be nested
 * the other way round.
 */
#include "platform/win32/MediaManager.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/File.h"
#include "jobs/JobManager.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "platform/win32/AutorunMediaJob.h"
#include "platform/win32/CdIoSupport.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/MediaManagerServices.h"
#include "platform/win32/Win32StorageProvider.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// An automatic source is entered under each of these types, and removal walks the same table, so
// both stay in step.
constexpr const char* kSourceTypes[] = {"files", "video", "pictures", "music", "programs"};

void QueueToast(int type, uint32_t caption, const std::string& description, bool withSound)
{
  GetServices<MediaManagerServices>()->queueToast(
      type, GetServices<LocalizedStringServices>()->getLocalizedString(caption), description, 5000,
      withSound, 1000);
}

// A language file is outside input: its text fills one "%s" and is never
// handed to printf as a format.
std::string FillText(const std::string& text, const std::string& value)
{
  std::string result = text;
  const size_t at = result.find("%s");
  // Just the first "%s" is filled: "%s devices" with "UPnP" gives "UPnP devices". A text without
  // one comes back unchanged.
  if (at != std::string::npos)
    result.replace(at, 2, value);
  return result;
}

// Symbolic links (/dev/cdrom) and their targets name the same drive.
std::string Canonical(const std::string& path)
{
  char resolved[PATH_MAX];
  // A path that cannot be resolved, such as one that does not exist, is compared as written.
  if (realpath(path.c_str(), resolved) == nullptr)
    return path;
  return resolved;
}

bool SamePath(const std::string& a, const std::string& b)
{
  return a == b || Canonical(a) == Canonical(b);
}

// The drive state as the kernel reports it; a disc image stands for a
// closed drive with its disc in it.
int ReadDriveStatus(const std::string& device)
{
  struct stat info;
  if (device.empty() || stat(device.c_str(), &info) != 0)
    return CMediaManager::DRIVE_NOT_READY;
  if (S_ISREG(info.st_mode))
    return CMediaManager::DRIVE_CLOSED_MEDIA_PRESENT;

  // Without O_NONBLOCK, Linux refuses to open a drive that has no disc in it, and an empty or open
  // drive could not be told from a missing one.
  const int fd = open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return CMediaManager::DRIVE_NOT_READY;
  const int status = ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
  close(fd);
  switch (status)
  {
    case CDS_NO_DISC:
      return CMediaManager::DRIVE_CLOSED_NO_MEDIA;
    case CDS_TRAY_OPEN:
      return CMediaManager::DRIVE_OPEN;
    case CDS_DISC_OK:
      return CMediaManager::DRIVE_CLOSED_MEDIA_PRESENT;
    // Also takes the -1 of a failed ioctl, as from a device that is no CD drive.
    default:
      return CMediaManager::DRIVE_NOT_READY;
  }
}

// The ignore flag has to be set as well, so a source the user added under the same name and path
// is not overwritten. The result points into the list and holds only until the list changes;
// AddAutoSource uses it under m_autoSourceLock.
CMediaSource* FindAutoSource(MediaSourceList* list, const CMediaSource& source)
{
  if (list == nullptr)
    return nullptr;
  for (CMediaSource& entry : *list)
  {
    if (entry.ignore && entry.name == source.name && entry.path == source.path)
      return &entry;
  }
  return nullptr;
}

} // namespace

CMediaManager& CMediaManager::GetInstance()
{
  static CMediaManager instance;
  return instance;
}

CMediaManager::CMediaManager() = default;

CMediaManager::~CMediaManager() = default;

void CMediaManager::SetStorageProvider(std::unique_ptr<IStorageProvider> provider)
{
  CScopedLock lock(m_providerLock);
  m_storageProvider = std::move(provider);
}

void CMediaManager::Initialize()
{
  CScopedLock lock(m_providerLock);
  // A provider set beforehand is kept; after Stop the pointer is null, so a new Initialize builds
  // a fresh one.
  if (!m_storageProvider)
    m_storageProvider = std::make_unique<CWin32StorageProvider>(*this);
  const std::string firstOptical = m_storageProvider->FirstOpticalDevice();
  {
    // Path translation reads this member under m_autoSourceLock, not under the provider lock. The
    // inner block lets that lock go before the provider starts.
    CScopedLock autoSourceLock(m_autoSourceLock);
    m_firstOpticalDrive = firstOptical;
  }
  m_storageProvider->Initialize();
}

// Afterwards the drive lists stay as the caller passed them, Eject returns false and the disk
// usage is empty, since these check for a null provider.
void CMediaManager::Stop()
{
  CScopedLock lock(m_providerLock);
  if (!m_storageProvider)
    return;
  m_storageProvider->Stop();
  m_storageProvider.reset();
}

std::string CMediaManager::SourcesFile()
{
  return "special://profile/mediasources.xml";
}

bool CMediaManager::LoadSources()
{
  m_locations.clear();
  m_unreadableSources = false;

  const std::string file = SourcesFile();
  CVRINTinyXML document;
  if (!document.LoadFile(file))
  {
    // A missing file is normal and may simply be created by the next save; one that exists but
    // does not parse must be set aside first, which this flag tells SaveSources.
    m_unreadableSources = XFILE::CFile::Exists(file, false);
    return false;
  }

  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || !TextUtils::EqualsNoCase(root->Value(), "mediasources"))
  {
    // TinyXML counts rows from 1 already.
    CLog::Log(LOGERROR, "Error loading %s, Line %d (%s)", file.c_str(), document.ErrorRow(),
              document.ErrorDesc());
    m_unreadableSources = true;
    return false;
  }

  const TiXmlElement* network = root->FirstChildElement("network");
  // A file without a network element is a valid, empty list.
  if (network == nullptr)
    return true;
  for (const TiXmlElement* location = network->FirstChildElement("location"); location != nullptr;
       location = location->NextSiblingElement("location"))
  {
    const TiXmlNode* text = location->FirstChild();
    if (text == nullptr)
      continue;
    Location entry;
    // An id that is absent or not a number leaves the default 0; the lookups here go by path, so
    // the entry still works.
    if (const char* id = location->Attribute("id"))
      std::sscanf(id, "%d", &entry.id);
    entry.path = text->ValueStr();
    m_locations.push_back(entry);
  }
  return true;
}

bool CMediaManager::SaveSources()
{
  CVRINTinyXML document;
  TiXmlNode* root = document.InsertEndChild(TiXmlElement("mediasources"));
  if (root == nullptr)
    return false;

  if (TiXmlNode* network = root->InsertEndChild(TiXmlElement("network")))
  {
    for (const Location& entry : m_locations)
    {
      TiXmlElement location("location");
      location.SetAttribute("id", entry.id);
      location.InsertEndChild(TiXmlText(entry.path));
      network->InsertEndChild(location);
    }
  }

  // The list came from a file that did not read: saving it alone would lose
  // the locations that file still holds.
  if (m_unreadableSources)
  {
    // If the unreadable file cannot be kept, the save is given up, and the flag stays set so that
    // the next save tries again.
    if (!XFILE::CAtomicFileWriter::KeepUnreadable(SourcesFile(), "CMediaManager",
                                                  "network locations"))
      return false;
    m_unreadableSources = false;
  }

  TiXmlPrinter printer;
  document.Accept(&printer);
  return XFILE::CAtomicFileWriter::WriteSecretFile(SourcesFile(), printer.Str());
}

void CMediaManager::GetLocalDrives(std::vector<CMediaSource>& localDrives)
{
  CScopedLock lock(m_providerLock);
  if (m_storageProvider)
    m_storageProvider->GetLocalDrives(localDrives);
}

void CMediaManager::GetRemovableDrives(std::vector<CMediaSource>& removableDrives)
{
  CScopedLock lock(m_providerLock);
  if (m_storageProvider)
    m_storageProvider->GetRemovableDrives(removableDrives);
}

// Reads the file again, which replaces m_locations, then appends to the caller's vector without
// clearing it. When the load fails, the automatic roots are still added.
void CMediaManager::GetNetworkLocations(std::vector<CMediaSource>& locations, bool withAutomatic)
{
  const auto strings = ::GetServices<LocalizedStringServices>();
  // The automatic roots are listed whatever the caller asks.
  (void)withAutomatic;
  LoadSources();
  for (const Location& entry : m_locations)
  {
    CMediaSource source;
    source.path = entry.path;
    // The name is what gets displayed, so it leaves out user name and password; the path keeps
    // them for the connection.
    source.name = CURL(entry.path).GetWithoutUserDetails();
    locations.push_back(source);
  }

  const struct
  {
    const char* path;
    std::string name;
  } automatic[] = {
      {"smb://", strings->getLocalizedString(20171)},
      {"nfs://", strings->getLocalizedString(20259)},
      {"upnp://", FillText(strings->getLocalizedString(33040), "UPnP")},
      {"zeroconf://", strings->getLocalizedString(20262)},
  };
  for (const auto& root : automatic)
  {
    CMediaSource source;
    source.path = root.path;
    source.name = root.name;
    source.ignore = true;
    locations.push_back(source);
  }
}

// Extends the list held in memory and writes all of it, without reading the file first.
// LoadSources must therefore have run, or the save would replace the stored locations with this
// one. When saving fails, the entry still stays in memory.
bool CMediaManager::AddNetworkLocation(const std::string& path)
{
  Location location;
  location.id = static_cast<int>(m_locations.size());
  location.path = path;
  m_locations.push_back(location);
  return SaveSources();
}

bool CMediaManager::HasLocation(const std::string& path) const
{
  for (const Location& location : m_locations)
  {
    if (PathUtils::CompareWithoutSlashAtEnd(location.path, path))
      return true;
  }
  return false;
}

bool CMediaManager::RemoveLocation(const std::string& path)
{
  for (auto it = m_locations.begin(); it != m_locations.end(); ++it)
  {
    if (!PathUtils::CompareWithoutSlashAtEnd(it->path, path))
      continue;
    m_locations.erase(it);
    // Returning at once matters, as erase has invalidated the iterator. Just the first match goes,
    // and false can mean either no match or a failed save.
    return SaveSources();
  }
  return false;
}

bool CMediaManager::SetLocationPath(const std::string& oldPath, const std::string& newPath)
{
  for (Location& location : m_locations)
  {
    if (!PathUtils::CompareWithoutSlashAtEnd(location.path, oldPath))
      continue;
    location.path = newPath;
    return SaveSources();
  }
  return false;
}

void CMediaManager::AddAutoSource(const CMediaSource& source, bool autorun)
{
  {
    // Discs are detected on job workers, several at a time.
    CScopedLock lock(m_autoSourceLock);
    CMediaSourceSettings& sources = CMediaSourceSettings::Get();
    for (const char* type : kSourceTypes)
    {
      // A disc detected again (at start-up and on arrival) takes the place of
      // its earlier automatic entry rather than being listed twice.
      if (CMediaSource* earlier = FindAutoSource(sources.GetSources(type), source))
        *earlier = source;
      else
        sources.AddShare(type, source);
    }
  }
  // The lock is released by now, so neither the listeners nor the autorun start while other
  // threads wait for the source lists.
  const auto services = GetServices<MediaManagerServices>();
  services->notifySourcesChanged();

  if (!autorun)
    return;
  services->autorunPath(source.path);
}

void CMediaManager::RemoveAutoSource(const CMediaSource& source)
{
  {
    CScopedLock lock(m_autoSourceLock);
    CMediaSourceSettings& sources = CMediaSourceSettings::Get();
    for (const char* type : kSourceTypes)
      sources.DeleteSource(type, source.name, source.path, true);
  }
  GetServices<MediaManagerServices>()->notifySourcesChanged();
  // Drops the cached analysis, or the next disc in this drive would be described by the old
  // record. RemoveCdInfo takes the lock itself.
  RemoveCdInfo(source.path);
}

std::string CMediaManager::TranslateDevicePath(const std::string& devicePath, bool asDevice)
{
  CScopedLock lock(m_autoSourceLock);
  return TranslateDevicePathLocked(devicePath, asDevice);
}

// The caller holds m_autoSourceLock. With /dev/sr0 mounted on /media/disc, the device form of
// "/media/disc/" is "/dev/sr0" and the drive form of "/dev/sr0" is "/media/disc". A path that
// matches no mount comes back as it was, less a trailing slash, so an unmounted drive yields its
// node in both forms.
std::string CMediaManager::TranslateDevicePathLocked(const std::string& devicePath,
                                                     bool asDevice) const
{
  std::string result = devicePath;
  // An empty path and the audio disc's own path both stand for the first optical drive.
  if (result.empty() || TextUtils::StartsWith(result, "cdda://local"))
    result = m_firstOpticalDrive;
  // Until SetHasOpticalDrive has been called, every path translates to "", even one that names a
  // mounted folder.
  if (!m_hasOpticalDrive)
    return "";

  std::string bare = result;
  // The size check keeps the root "/" from becoming empty.
  if (bare.size() > 1)
    PathUtils::RemoveSlashAtEnd(bare);
  if (!bare.empty() && bare[0] == '/')
  {
    // The mount table is read on each call, so a disc mounted or unmounted since the last one is
    // seen.
    for (const MountEntry& mount : CWin32StorageProvider::ReadMounts())
    {
      if (asDevice && SamePath(mount.mountPoint, bare))
      {
        result = mount.device;
        break;
      }
      if (!asDevice && SamePath(mount.device, bare))
      {
        result = mount.mountPoint;
        break;
      }
    }
  }
  if (result.size() > 1)
    PathUtils::RemoveSlashAtEnd(result);
  return result;
}

bool CMediaManager::HasCdInfo(const std::string& devicePath)
{
  CScopedLock lock(m_autoSourceLock);
  if (!m_hasOpticalDrive)
    return false;
  // The key must be the device form, as in GetCdInfo, or a lookup by mount point would miss the
  // record.
  return m_discInfoCache.count(TranslateDevicePathLocked(devicePath, true)) != 0;
}

int CMediaManager::GetDriveStatus(const std::string& devicePath)
{
  if (!HasOpticalDrive())
    return DRIVE_NOT_READY;
  return ReadDriveStatus(TranslateDevicePath(devicePath, true));
}

std::shared_ptr<MEDIA_DETECT::CDiscInfo> CMediaManager::GetCdInfo(const std::string& devicePath)
{
  if (!HasOpticalDrive())
    return nullptr;

  const std::string device = TranslateDevicePath(devicePath, true);
  {
    CScopedLock lock(m_autoSourceLock);
    const auto cached = m_discInfoCache.find(device);
    if (cached != m_discInfoCache.end())
      return cached->second;
  }

  // Analysed outside the lock: reading a disc takes a while.
  MEDIA_DETECT::CCdIoSupport cdio;
  std::shared_ptr<MEDIA_DETECT::CDiscInfo> info(cdio.GetCdInfo(device.c_str()));
  // A failed analysis is not cached, so the next call reads the disc again.
  if (!info)
    return nullptr;

  CScopedLock lock(m_autoSourceLock);
  // Two threads may have analysed the same disc at once. emplace keeps the record that came first,
  // and the later thread returns that one and drops its own, so both share one record.
  return m_discInfoCache.emplace(device, std::move(info)).first->second;
}

bool CMediaManager::RemoveCdInfo(const std::string& devicePath)
{
  CScopedLock lock(m_autoSourceLock);
  if (!m_hasOpticalDrive)
    return false;
  return m_discInfoCache.erase(TranslateDevicePathLocked(devicePath, true)) != 0;
}

std::string CMediaManager::GetDiskLabel(const std::string& devicePath)
{
  if (!HasOpticalDrive())
    return "";
  return MEDIA_DETECT::CCdIoSupport::ReadVolumeLabel(TranslateDevicePath(devicePath, true));
}

// Gives an id to DVD video discs alone, recognised by VIDEO_TS/VIDEO_TS.IFO; for any other disc,
// or one that cannot be analysed, the result is "".
std::string CMediaManager::GetDiskUniqueId(const std::string& devicePath)
{
  const std::shared_ptr<MEDIA_DETECT::CDiscInfo> info = GetCdInfo(devicePath);
  if (!info)
    return "";

  std::string mediaPath = GetDiscMediaPath(devicePath, *info);
  PathUtils::AddSlashAtEnd(mediaPath);

  std::string videoFolder = PathUtils::AddFileToFolder(mediaPath, "VIDEO_TS");
  if (!XFILE::CFile::Exists(PathUtils::AddFileToFolder(videoFolder, "VIDEO_TS.IFO"), true))
    return "";

  // These two schemes are no paths of the file system, so the title is read through the drive's
  // mount point or, without one, its device node.
  if (TextUtils::StartsWith(videoFolder, "dvd://") ||
      TextUtils::StartsWith(videoFolder, "iso9660://"))
    videoFolder = TranslateDevicePath("", false);

  CLog::Log(LOGDEBUG, "GetDiskUniqueId: Trying to retrieve ID for path %s", videoFolder.c_str());

  std::string title;
  std::string serial;
  if (!GetServices<MediaManagerServices>()->readDvdTitleAndSerial(videoFolder, title, serial))
  {
    // A failed read may have filled one of the texts; clearing both gives the same disc the same
    // id each time the read fails.
    title.clear();
    serial.clear();
  }

  std::string id = TextUtils::Format("removable://%s_%s", title.c_str(), serial.c_str());
  // Without both texts every such disc would share one id and one set of
  // resume points: the disc's size tells them apart.
  if (title.empty() || serial.empty())
  {
    const int firstData = info->GetFirstDataTrack();
    const int blocks = firstData > 0 ? info->GetTrackInformation(firstData).isoSize : 0;
    id += TextUtils::Format("_%d", blocks);
  }
  CLog::Log(LOGDEBUG, "GetDiskUniqueId: Got ID %s for DVD disk", id.c_str());
  return id;
}

std::string CMediaManager::GetDiscMediaPath(const std::string& devicePath,
                                            const MEDIA_DETECT::CDiscInfo& info)
{
  std::string mediaPath;
  // The first track decides: an audio track there makes the whole disc count as audio, even if
  // data tracks follow.
  const int firstTrackSystem = info.GetTrackInformation(1).fileSystem;
  if ((firstTrackSystem & MEDIA_DETECT::FS_MASK) == MEDIA_DETECT::FS_NO_DATA)
    mediaPath = "cdda://local/";
  else if (MEDIA_DETECT::CDiscInfo::IsIsoBased(firstTrackSystem))
    mediaPath = "iso9660://";
  else
    mediaPath = devicePath;
  // Audio discs and other discs with a path of their own are settled here. An ISO 9660 disc goes
  // on, as its mount point is preferred, and so does an empty path.
  if (!mediaPath.empty() && mediaPath != "iso9660://")
    return mediaPath;

  // Unlike a drive letter, a drive's device node is no folder: only a
  // mounted disc can be listed through the drive's own path.
  const std::string drive = TranslateDevicePath("", false);
  std::error_code error;
  // The error_code overload does not throw; a drive that cannot be examined counts as not mounted.
  if (!drive.empty() && std::filesystem::is_directory(drive, error))
    return drive;
  return mediaPath.empty() ? drive : mediaPath;
}

std::string CMediaManager::GetDiscPath()
{
  return TranslateDevicePath("", false);
}

// Nothing in this class resets the flag, so once set it holds for the life of the manager.
void CMediaManager::SetHasOpticalDrive()
{
  CScopedLock lock(m_autoSourceLock);
  m_hasOpticalDrive = true;
}

bool CMediaManager::HasOpticalDrive() const
{
  CScopedLock lock(m_autoSourceLock);
  return m_hasOpticalDrive;
}

bool CMediaManager::Eject(const std::string& path)
{
  CScopedLock lock(m_providerLock);
  return m_storageProvider && m_storageProvider->Eject(path);
}

std::vector<std::string> CMediaManager::GetDiskUsage()
{
  CScopedLock lock(m_providerLock);
  if (!m_storageProvider)
    return {};
  return m_storageProvider->DiskUsage();
}

void CMediaManager::ProcessDriveEvents()
{
  bool changed = false;
  {
    CScopedLock lock(m_providerLock);
    // The provider calls back into this object while m_providerLock is held, so the OnStorage
    // handlers should stay short; the listeners are told after the lock is released.
    changed = m_storageProvider && m_storageProvider->DispatchDriveChanges(this);
  }
  if (changed)
    GetServices<MediaManagerServices>()->notifySourcesChanged();
}

void CMediaManager::OnStorageAdded(const std::string& label, const std::string& path)
{
  const CSettings& settings = CSettings::Get();
  const int autoAction = settings.GetInt(CSettings::SETTING_AUDIOCDS_AUTOACTION);
  // A toast alone is shown when the audio action is 0 and DVD autorun is off. With action 0 and
  // autorun on, a high-priority job is queued; action 2 queues it at low priority whatever the
  // autorun setting.
  if (autoAction == 0 && !settings.GetBool(CSettings::SETTING_DVDS_AUTORUN))
  {
    QueueToast(1, 13021, label, false);
    return;
  }
  auto* job = new CAutorunMediaJob(label, path);
  if (CJobManager::GetInstance().AddJob(
          job, this, autoAction == 2 ? JobPriority::Low : JobPriority::High) == 0)
    delete job; // the manager has stopped
}

void CMediaManager::OnStorageSafelyRemoved(const std::string& label)
{
  QueueToast(1, 13023, label, false);
}

// Differs from the safe removal in its toast type and in playing a sound.
void CMediaManager::OnStorageUnsafelyRemoved(const std::string& label)
{
  QueueToast(2, 13022, label, true);
}
