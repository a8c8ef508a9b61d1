/*
 * Turns the USB devices a source lists into scan results, and wraps that scan in a bus.
 * CUsbDeviceScan writes each device's ids as a hardware id text, reads the numbers back from it
 * and marks HID devices; the bus supplies the count of registered devices with the same ids. When
 * the source has a monitor the bus rescans only when woken, which the watcher does through
 * TriggerDeviceScan.
 */
#include "peripherals/PeripheralBusUSB.h"

#include "core/Log.h"
#include "platform/win32/UsbDevices.h"

#include <algorithm>
#include <vector>

namespace PERIPHERALS
{
namespace
{
std::string Lower(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
  });
  return text;
}

std::string Upper(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c);
  });
  return text;
}

// The four characters after "\<name>", else after "&<name>".
bool FindMarked(const std::string& text, const std::string& name, std::string& value)
{
  // Text and name must both be in lower case. In "usb\vid_2548&pid_1001" the vendor is found by
  // its backslash and the product by its "&".
  size_t at = text.find("\\" + name);
  if (at == std::string::npos)
    at = text.find("&" + name);
  if (at == std::string::npos)
    return false;
  // Skips the separator and the name: with "\vid_" at 3 the value starts at 3 + 1 + 4 = 8. A text
  // that ends early gives fewer characters.
  value = text.substr(at + 1 + name.size(), 4);
  return true;
}
} // namespace

// Ids "1d6b" and "0002" with device number "0510" give "USB\VID_1D6B&PID_0002&REV_0510".
std::string UsbHardwareId(const UsbDeviceRecord& device)
{
  return "USB\\VID_" + Upper(device.idVendor) + "&PID_" + Upper(device.idProduct) + "&REV_" +
         Upper(device.bcdDevice);
}

// Both ids must be found, in upper or lower case; otherwise the outputs stay as they were.
bool ParseUsbHardwareId(const std::string& hardwareId, int& vendorId, int& productId)
{
  const std::string lower = Lower(hardwareId);
  std::string vendor;
  std::string product;
  if (!FindMarked(lower, "vid_", vendor) || !FindMarked(lower, "pid_", product))
    return false;
  vendorId = HexTextToInt(vendor);
  productId = HexTextToInt(product);
  return true;
}

CUsbDeviceScan::CUsbDeviceScan(std::unique_ptr<IUsbDeviceSource> source,
                               std::function<int(int, int)> registeredWithId)
    : m_source(std::move(source)), m_registeredWithId(std::move(registeredWithId))
{}

CUsbDeviceScan::~CUsbDeviceScan() = default;

bool CUsbDeviceScan::PerformDeviceScan(DeviceScanResults& results)
{
  std::vector<UsbDeviceRecord> devices;
  if (!m_source || !m_source->Enumerate(devices))
  {
    CLog::Log(LOGWARNING, "%s - cannot query USB devices",
              "PERIPHERALS::CPeripheralBusUSB::PerformDeviceScan");
    // False keeps the registered peripherals, but also ends the bus thread's loop.
    return false;
  }
  for (const UsbDeviceRecord& device : devices)
  {
    DeviceScanResult result(PERIPHERAL_BUS_USB);
    if (!ParseUsbHardwareId(UsbHardwareId(device), result.vendorId, result.productId))
      continue;
    DeviceScanResult known;
    // The first record for a path stays.
    if (results.GetDeviceOnLocation(device.sysPath, known))
      continue;
    result.location = device.sysPath;
    // With one such device already registered the sequence is 1; without a callback it is 0.
    result.sequence = m_registeredWithId ? m_registeredWithId(result.vendorId, result.productId)
                                         : 0;
    // A hidraw node or one interface of class "03" is enough. Other devices are still reported, as
    // unknown.
    const bool hid = device.hasHidraw ||
                     std::find(device.interfaceClasses.begin(), device.interfaceClasses.end(),
                               "03") != device.interfaceClasses.end();
    result.type = hid ? PERIPHERAL_HID : PERIPHERAL_UNKNOWN;
    if (!results.ContainsResult(result))
      results.results.push_back(result);
  }
  return true;
}

CPeripheralBusUSB::CPeripheralBusUSB(IPeripheralBusOwner& owner,
                                     std::unique_ptr<IUsbDeviceSource> source)
    : CPeripheralBus("PeripBusUSB", owner, PERIPHERAL_BUS_USB),
      m_scan(source ? std::move(source) : OpenUdevUsbSource(), [this](int vendorId, int productId) {
        // Runs within a scan and takes the bus's recursive lock, which Initialise already holds on
        // this thread during the first scan.
        return GetNumberOfPeripheralsWithId(vendorId, productId);
      })
{
  // The monitor tells of every change: no timed rescan.
  if (m_scan.Source() != nullptr && m_scan.Source()->MonitorFd() >= 0)
    SetRescanInterval(RescanOnlyWhenWoken);
}

CPeripheralBusUSB::~CPeripheralBusUSB()
{
  // The watcher goes first because its callback asks this bus for scans. The thread must end
  // before m_scan is destroyed, as it scans through it.
  m_watcher.Stop();
  StopBusThread();
}

bool CPeripheralBusUSB::Initialise()
{
  const bool started = CPeripheralBus::Initialise();
  // Started only after a successful first scan. The watcher gets a plain pointer to the source,
  // which m_scan owns.
  if (started && m_scan.Source() != nullptr)
    m_watcher.Start(m_scan.Source(), [this] { TriggerDeviceScan(); });
  return started;
}

void CPeripheralBusUSB::Clear()
{
  // Stopped first, so that no notice starts a scan that fills the list again after it was emptied.
  m_watcher.Stop();
  CPeripheralBus::Clear();
}

bool CPeripheralBusUSB::PerformDeviceScan(DeviceScanResults& results)
{
  return m_scan.PerformDeviceScan(results);
}

} // namespace PERIPHERALS
