#pragma once

#include "items/MediaSource.h"
#include "platform/win32/IStorageProvider.h"
#include "platform/win32/MediaManager.h"

#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

// A storage provider whose one optical drive holds a disc image (a BIN/CUE
// or ISO file), for media-manager tests without a drive.
class ImageDriveProvider : public IStorageProvider
{
public:
  ImageDriveProvider(CMediaManager& manager, std::string image)
      : m_manager(manager), m_image(std::move(image))
  {}
  void Initialize() override { m_manager.SetHasOpticalDrive(); }
  void Stop() override {}
  void GetLocalDrives(std::vector<CMediaSource>&) override {}
  void GetRemovableDrives(std::vector<CMediaSource>&) override {}
  std::string FirstOpticalDevice() override { return m_image; }
  bool Eject(const std::string&) override { return false; }
  std::vector<std::string> DiskUsage() override { return {}; }
  bool DispatchDriveChanges(IStorageEventsCallback*) override { return false; }

private:
  CMediaManager& m_manager;
  std::string m_image;
};

} // namespace testsupport
