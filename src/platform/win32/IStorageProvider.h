#pragma once

#include "items/MediaSource.h"

#include <string>
#include <vector>

// Hears of storage that was attached or detached.
class IStorageEventsCallback
{
public:
  virtual ~IStorageEventsCallback() = default;
  virtual void OnStorageAdded(const std::string& label, const std::string& path) = 0;
  virtual void OnStorageSafelyRemoved(const std::string& label) = 0;
  virtual void OnStorageUnsafelyRemoved(const std::string& label) = 0;
};

// The platform's view of drives. The media manager serialises every call.
class IStorageProvider
{
public:
  virtual ~IStorageProvider() = default;

  virtual void Initialize() = 0;
  virtual void Stop() = 0;

  virtual void GetLocalDrives(std::vector<CMediaSource>& localDrives) = 0;
  virtual void GetRemovableDrives(std::vector<CMediaSource>& removableDrives) = 0;

  // The libcdio wrapper's device name unless the platform knows better.
  virtual std::string FirstOpticalDevice();

  virtual bool Eject(const std::string& path) = 0;
  virtual std::vector<std::string> DiskUsage() = 0;

  // Called once per slow tick: true when the drives changed since the last call.
  virtual bool DispatchDriveChanges(IStorageEventsCallback* callback) = 0;
};
