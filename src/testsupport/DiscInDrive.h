#pragma once

#include "filesystem/protocols/OpticalDriveServices.h"
#include "platform/win32/CdIoSupport.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/IoSupport.h"
#include "platform/win32/MediaManager.h"
#include "testsupport/ImageDriveProvider.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace testsupport
{

// The disc protocols' table filled as the program fills it, over the media
// manager, the drive layer and the libcdio gate.
inline OpticalDriveServices RealOpticalDrive()
{
  OpticalDriveServices drive;
  drive.hasCdInfo = [](const std::string& path) {
    return CMediaManager::GetInstance().HasCdInfo(path);
  };
  drive.getCdInfo = [](const std::string& path) -> std::optional<OpticalDiscTracks> {
    const auto info = CMediaManager::GetInstance().GetCdInfo(path);
    if (!info)
      return std::nullopt;
    OpticalDiscTracks tracks;
    tracks.trackCount = info->GetTrackCount();
    for (int track = 1; track <= tracks.trackCount; ++track)
      tracks.fileSystems.push_back(info->GetTrackInformation(track).fileSystem);
    return tracks;
  };
  drive.translateDevicePath = [](const std::string& path) {
    return CMediaManager::GetInstance().TranslateDevicePath(path, true);
  };
  drive.openOpticalDrive = [] { return CIoSupport::OpenOpticalDevice(); };
  drive.closeOpticalDrive = [](int device) { CIoSupport::CloseCDROM(device); };
  drive.readBytes = [](int device, int64_t offset, char* buffer, size_t size) {
    return CIoSupport::ReadBytes(device, offset, buffer, size);
  };
  drive.readSector = [](int device, uint32_t sector, char* buffer) {
    return CIoSupport::ReadSector(device, sector, buffer);
  };
  drive.readXaForm2Sector = [](int device, uint32_t sector, char* buffer) {
    return CIoSupport::ReadRawSector(device, sector, buffer);
  };
  drive.cdioOpen = [](const std::string& device) -> void* {
    return MEDIA_DETECT::CLibcdio::GetInstance()->OpenDrive(device.c_str());
  };
  drive.cdioDestroy = [](void* cdio) {
    MEDIA_DETECT::CLibcdio::GetInstance()->Destroy(static_cast<_CdIo*>(cdio));
  };
  drive.cdioGetLastTrackNum = [](void* cdio) {
    return MEDIA_DETECT::CLibcdio::GetInstance()->GetLastTrackNum(static_cast<_CdIo*>(cdio));
  };
  drive.cdioGetTrackLsn = [](void* cdio, int track) {
    return MEDIA_DETECT::CLibcdio::GetInstance()->GetTrackLsn(static_cast<_CdIo*>(cdio), track);
  };
  drive.cdioGetTrackLastLsn = [](void* cdio, int track) {
    return MEDIA_DETECT::CLibcdio::GetInstance()->GetTrackLastLsn(static_cast<_CdIo*>(cdio), track);
  };
  drive.cdioReadAudioSectors = [](void* cdio, void* buffer, int lsn, int sectors) {
    return MEDIA_DETECT::CLibcdio::GetInstance()->ReadAudioSectors(static_cast<_CdIo*>(cdio),
                                                                   buffer, lsn, sectors);
  };
  drive.cdioWarn = [](const std::string& text) {
    MEDIA_DETECT::CLibcdio::GetInstance()->Warn(text);
  };
  return drive;
}

// For its lifetime the media manager's one optical drive holds a disc image
// (an ISO file, or the .cue of a BIN/CUE image) and the disc protocols reach
// it through the real drive layer. `edit` may change slots of the table
// before it is installed (a failing read, a warning log).
class CDiscInDrive
{
public:
  template<class Edit>
  CDiscInDrive(const std::string& image, Edit edit) : m_services(Table(std::move(edit)))
  {
    Insert(image);
  }
  explicit CDiscInDrive(const std::string& image) : m_services(RealOpticalDrive())
  {
    Insert(image);
  }
  ~CDiscInDrive()
  {
    CMediaManager& manager = CMediaManager::GetInstance();
    manager.RemoveCdInfo();
    manager.Stop();
  }
  CDiscInDrive(const CDiscInDrive&) = delete;
  CDiscInDrive& operator=(const CDiscInDrive&) = delete;

  // Another disc in the same drive, as a drive change shows it.
  void Insert(const std::string& image)
  {
    CMediaManager& manager = CMediaManager::GetInstance();
    manager.Stop();
    manager.SetStorageProvider(std::make_unique<ImageDriveProvider>(manager, image));
    manager.Initialize();
  }

private:
  template<class Edit>
  static OpticalDriveServices Table(Edit edit)
  {
    OpticalDriveServices drive = RealOpticalDrive();
    edit(drive);
    return drive;
  }

  CScopedServices<OpticalDriveServices> m_services;
};

} // namespace testsupport
