#pragma once

#include "core/CriticalSection.h"
#include "items/MediaSource.h"
#include "jobs/Job.h"
#include "platform/win32/IStorageProvider.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MEDIA_DETECT
{
class CDiscInfo;
}

// The machine's drives and the user's network locations as media sources,
// the per-drive disc analyses and the automatic sources of inserted media.
class CMediaManager : public IStorageEventsCallback, public IJobCallback
{
public:
  struct Location
  {
    int id = 0;
    std::string path;
  };

  // Drive states of GetDriveStatus.
  enum DriveState : int
  {
    DRIVE_OPEN = 0,
    DRIVE_NOT_READY = 1,
    DRIVE_CLOSED_NO_MEDIA = 3,
    DRIVE_CLOSED_MEDIA_PRESENT = 4,
  };

  static CMediaManager& GetInstance();

  CMediaManager();
  ~CMediaManager() override;
  CMediaManager(const CMediaManager&) = delete;
  CMediaManager& operator=(const CMediaManager&) = delete;

  // Before Initialize, a provider of one's own; Initialize then uses it.
  void SetStorageProvider(std::unique_ptr<IStorageProvider> provider);
  void Initialize();
  // Stops and drops the provider.
  void Stop();

  bool LoadSources();
  bool SaveSources();

  void GetLocalDrives(std::vector<CMediaSource>& localDrives);
  void GetRemovableDrives(std::vector<CMediaSource>& removableDrives);
  void GetNetworkLocations(std::vector<CMediaSource>& locations, bool withAutomatic = true);

  bool AddNetworkLocation(const std::string& path);
  bool HasLocation(const std::string& path) const;
  bool RemoveLocation(const std::string& path);
  bool SetLocationPath(const std::string& oldPath, const std::string& newPath);
  std::vector<Location> GetLocations() const { return m_locations; }

  void AddAutoSource(const CMediaSource& source, bool autorun = false);
  void RemoveAutoSource(const CMediaSource& source);

  // Between a drive's device form (its device node) and its drive form (its
  // mount point while the disc is mounted, else the device node).
  std::string TranslateDevicePath(const std::string& devicePath, bool asDevice = false);
  bool HasCdInfo(const std::string& devicePath = "");
  int GetDriveStatus(const std::string& devicePath = "");
  // Shared, so that a record in use survives its removal from the cache.
  std::shared_ptr<MEDIA_DETECT::CDiscInfo> GetCdInfo(const std::string& devicePath = "");
  bool RemoveCdInfo(const std::string& devicePath = "");
  std::string GetDiskLabel(const std::string& devicePath = "");
  std::string GetDiskUniqueId(const std::string& devicePath = "");
  // Where the disc's files are listed: "cdda://local/" for an audio disc;
  // for an ISO 9660 disc the drive's mount point while it is mounted, else
  // "iso9660://", which reads the disc through the drive layer; any other
  // disc at its own path (the drive's path when that is empty).
  std::string GetDiscMediaPath(const std::string& devicePath, const MEDIA_DETECT::CDiscInfo& info);
  std::string GetDiscPath();
  void SetHasOpticalDrive();
  bool HasOpticalDrive() const;

  bool Eject(const std::string& path);
  std::vector<std::string> GetDiskUsage();

  void ProcessDriveEvents();

  void OnStorageAdded(const std::string& label, const std::string& path) override;
  void OnStorageSafelyRemoved(const std::string& label) override;
  void OnStorageUnsafelyRemoved(const std::string& label) override;

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override
  {
    (void)jobID;
    (void)success;
    (void)job;
  }

private:
  static std::string SourcesFile();
  std::string TranslateDevicePathLocked(const std::string& devicePath, bool asDevice) const;

  std::vector<Location> m_locations;
  bool m_unreadableSources = false; // the last load found a file it could not read
  mutable CCriticalSection m_autoSourceLock;
  CCriticalSection m_providerLock;
  std::map<std::string, std::shared_ptr<MEDIA_DETECT::CDiscInfo>> m_discInfoCache;
  bool m_hasOpticalDrive = false;
  std::string m_firstOpticalDrive;
  std::unique_ptr<IStorageProvider> m_storageProvider;
};
