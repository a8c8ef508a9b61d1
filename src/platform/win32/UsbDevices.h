#pragma once

#include <memory>
#include <string>
#include <vector>

// One present USB device as udev reports it: the sysfs attribute texts as
// they stand, and what its interfaces say.
struct UsbDeviceRecord
{
  std::string sysPath;
  std::string idVendor; // "046d"
  std::string idProduct;
  std::string bcdDevice; // "1201"
  std::string product; // the device's own name; may be empty or hostile
  std::vector<std::string> interfaceClasses; // bInterfaceClass of each interface, "03"
  bool hasHidraw = false; // a hidraw node hangs below one of its interfaces
};

// The USB devices present, and a descriptor that becomes readable when one
// comes or goes. The one place that asks libudev about USB devices.
class IUsbDeviceSource
{
public:
  virtual ~IUsbDeviceSource() = default;
  // False when udev cannot be asked at all.
  virtual bool Enumerate(std::vector<UsbDeviceRecord>& devices) = 0;
  // -1 when there is no hot-plug monitor.
  virtual int MonitorFd() const = 0;
  // Takes the pending events off the monitor; true when one was for USB.
  virtual bool ReceiveChanges() = 0;
};

// Over libudev; null when no udev context can be made.
std::unique_ptr<IUsbDeviceSource> OpenUdevUsbSource();
