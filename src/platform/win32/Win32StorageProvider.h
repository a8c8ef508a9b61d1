#pragma once

#include "core/CriticalSection.h"
#include "platform/win32/IStorageProvider.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CMediaManager;

// One line of the mount table.
struct MountEntry
{
  std::string device;
  std::string mountPoint;
  std::string type;
};

// What the machine says about a block device.
struct StorageDeviceInfo
{
  enum Kind
  {
    Unknown,
    Fixed,
    Removable,
    Optical,
  };
  Kind kind = Unknown;
  std::string label; // file-system label, "" when none
};

// Where the provider looks at the machine. The defaults read /proc/mounts
// and ask udev; set once at start-up (tests point it at their own data).
struct StorageSystem
{
  std::string mountsFile = "/proc/mounts";
  // By device node.
  std::function<StorageDeviceInfo(const std::string& device)> describeDevice;
  // Device nodes of the optical drives, in the machine's order.
  std::function<std::vector<std::string>()> listOpticalDrives;
};

// Drives through the mount table and udev, drive state and eject through
// the kernel's CD-ROM calls.
class CWin32StorageProvider : public IStorageProvider
{
public:
  static void SetSystem(const StorageSystem& system);
  static StorageSystem GetSystem();

  // The mount table; mount points with their octal escapes decoded.
  static std::vector<MountEntry> ReadMounts(const std::string& mountsFile);
  static std::vector<MountEntry> ReadMounts();

  explicit CWin32StorageProvider(CMediaManager& mediaManager);
  ~CWin32StorageProvider() override;

  void Initialize() override;
  void Stop() override {}

  void GetLocalDrives(std::vector<CMediaSource>& localDrives) override;
  void GetRemovableDrives(std::vector<CMediaSource>& removableDrives) override;
  std::string FirstOpticalDevice() override;
  // The disc image of VRIN_DVD_DEVICE, when it names a file; "" otherwise.
  static std::string ImageStandingIn();

  bool Eject(const std::string& path) override;
  std::vector<std::string> DiskUsage() override;

  bool DispatchDriveChanges(IStorageEventsCallback* callback) override;

private:
  // Kinds 1 (fixed and network), 2 (removable), 3 (optical).
  void ListDrives(std::vector<CMediaSource>& drives, int kind);
  bool DrainDeviceEvents();

  CMediaManager& m_mediaManager;
  std::string m_lastMounts;
  struct udev* m_udev = nullptr;
  struct udev_monitor* m_monitor = nullptr;
  std::map<std::string, bool> m_opticalMedia; // device node -> media seen
};
