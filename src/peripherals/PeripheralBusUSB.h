#pragma once

#include "peripherals/HotPlugWatcher.h"
#include "peripherals/PeripheralBus.h"
#include "peripherals/PeripheralTypes.h"

#include <functional>
#include <memory>
#include <string>

class IUsbDeviceSource;
struct UsbDeviceRecord;

namespace PERIPHERALS
{

// The hardware id text of a USB device, "USB\VID_046D&PID_C52B&REV_1201".
std::string UsbHardwareId(const UsbDeviceRecord& device);
// The ids after the vid_ and pid_ markers, found ignoring case; false when
// either marker is missing.
bool ParseUsbHardwareId(const std::string& hardwareId, int& vendorId, int& productId);

// One scan of the present USB devices: a result per device, hid when an
// interface is of the HID class or has a hidraw node, located at its sysfs path.
class CUsbDeviceScan
{
public:
  // registeredWithId: peripherals of those ids already on the bus.
  CUsbDeviceScan(std::unique_ptr<IUsbDeviceSource> source,
                 std::function<int(int vendorId, int productId)> registeredWithId);
  ~CUsbDeviceScan();

  // False when the devices cannot be asked for.
  bool PerformDeviceScan(DeviceScanResults& results);
  IUsbDeviceSource* Source() const { return m_source.get(); }

private:
  std::unique_ptr<IUsbDeviceSource> m_source;
  std::function<int(int, int)> m_registeredWithId;
};

// The USB bus: rescans at once when udev's monitor reports a USB device
// coming or going, and otherwise once a minute; without a monitor every few
// seconds.
class CPeripheralBusUSB : public CPeripheralBus
{
public:
  // source: null opens udev's.
  CPeripheralBusUSB(IPeripheralBusOwner& owner, std::unique_ptr<IUsbDeviceSource> source = nullptr);
  ~CPeripheralBusUSB() override;

  bool Initialise() override;
  void Clear() override;

protected:
  bool PerformDeviceScan(DeviceScanResults& results) override;

private:
  CUsbDeviceScan m_scan;
  CHotPlugWatcher m_watcher;
};

} // namespace PERIPHERALS
