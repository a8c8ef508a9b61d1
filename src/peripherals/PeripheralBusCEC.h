#pragma once

#include "peripherals/HotPlugWatcher.h"
#include "peripherals/PeripheralBus.h"
#include "platform/win32/UsbDevices.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace PERIPHERALS
{

class DllLibCEC;

// The HDMI-CEC adapters libcec detects. Without libcec the first scan fails
// and the manager drops the bus. libcec's client (and its thread) exists
// only while udev shows a device that can be an adapter: a Pulse-Eight USB
// adapter, or a node of the kernel's CEC framework.
class CPeripheralBusCEC : public CPeripheralBus
{
public:
  // Adapters are device nodes in `deviceFolder`: a node's coming or going
  // rescans at once while the folder is watched (`watchFolder`), and then
  // nothing else does. Unwatched, a timed rescan asks libcec again only once
  // a node came or went there. `devices`: null opens udev's; with its
  // monitor a USB device's coming or going rescans at once and timed
  // rescans come once a minute, else every `rescanIntervalMs`.
  explicit CPeripheralBusCEC(IPeripheralBusOwner& owner, std::string deviceFolder = "/dev",
                             unsigned rescanIntervalMs = 5000,
                             std::unique_ptr<IUsbDeviceSource> devices = nullptr,
                             bool watchFolder = true);
  ~CPeripheralBusCEC() override;

  bool Initialise() override;
  void Clear() override;

protected:
  bool PerformDeviceScan(DeviceScanResults& results) override;

private:
  // Whether udev or the device folder shows what can be an adapter; true
  // when neither can tell.
  bool AdapterMayBePresent() const;
  // Under m_clientLock.
  void DestroyClient();

  struct LibCec;
  std::unique_ptr<LibCec> m_libCec;
  const std::string m_deviceFolder;
  std::unique_ptr<IUsbDeviceSource> m_devices;
  CHotPlugWatcher m_watcher;
  std::mutex m_clientLock;
  // The device folder as it was before the last detection, and what it
  // found; the device notices scan on their own threads.
  std::mutex m_detectedLock;
  std::string m_detectedStamp;
  std::vector<DeviceScanResult> m_detected;
};

} // namespace PERIPHERALS
