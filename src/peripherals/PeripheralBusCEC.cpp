#include "peripherals/PeripheralBusCEC.h"

#include "peripherals/DllLibCEC.h"
#include "platform/win32/UsbDevices.h"

#include <libcec/cec.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

#include <sys/stat.h>

namespace PERIPHERALS
{

namespace
{

// Changes whenever an entry of the folder is made, removed or renamed; empty
// when the folder cannot be read.
std::string FolderStamp(const std::string& folder)
{
  struct stat info;
  if (stat(folder.c_str(), &info) != 0)
    return {};
  return std::to_string(info.st_ino) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_ctim.tv_sec) + "." +
         std::to_string(info.st_ctim.tv_nsec);
}

// Pulse-Eight's USB adapters, as udev names their ids.
bool IsPulseEightAdapter(const UsbDeviceRecord& device)
{
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  const std::string product = lower(device.idProduct);
  return lower(device.idVendor) == "2548" && (product == "1001" || product == "1002");
}

// A node of the kernel's CEC framework: "cec" and its number.
bool HasCecNode(const std::string& folder)
{
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
  {
    const std::string name = entry.path().filename().string();
    if (name.size() > 3 && name.compare(0, 3, "cec") == 0 &&
        std::all_of(name.begin() + 3, name.end(),
                    [](unsigned char c) { return std::isdigit(c) != 0; }))
      return true;
  }
  return false;
}

} // namespace

struct CPeripheralBusCEC::LibCec
{
  std::unique_ptr<DllLibCEC> dll;
  CEC::ICECAdapter* adapter = nullptr;
  CEC::libcec_configuration configuration;
};

CPeripheralBusCEC::CPeripheralBusCEC(IPeripheralBusOwner& owner, std::string deviceFolder,
                                     unsigned rescanIntervalMs,
                                     std::unique_ptr<IUsbDeviceSource> devices, bool watchFolder)
    : CPeripheralBus("PeripBusCEC", owner, PERIPHERAL_BUS_CEC),
      m_libCec(std::make_unique<LibCec>()), m_deviceFolder(std::move(deviceFolder)),
      m_devices(devices ? std::move(devices) : OpenUdevUsbSource())
{
  // Every adapter libcec finds is a node of the device folder (a
  // Pulse-Eight's serial port too) but the Raspberry Pi's, which never goes:
  // with the folder watched no timed rescan is needed. Else udev's monitor
  // tells of USB adapters, and nodes of the kernel's own come to light only
  // at a timed rescan.
  const bool monitored = m_devices != nullptr && m_devices->MonitorFd() >= 0;
  if (watchFolder && m_watcher.WatchFolder(m_deviceFolder))
    SetRescanInterval(RescanOnlyWhenWoken);
  else
    SetRescanInterval(monitored ? HotPlugRescanIntervalMs : rescanIntervalMs);
  m_libCec->configuration.Clear();
  m_libCec->dll = std::make_unique<DllLibCEC>();
  if (!m_libCec->dll->Load() || !m_libCec->dll->IsLoaded())
    m_libCec->dll.reset();
}

CPeripheralBusCEC::~CPeripheralBusCEC()
{
  m_watcher.Stop();
  StopBusThread();
  {
    std::lock_guard client(m_clientLock);
    DestroyClient();
  }
  m_libCec->dll.reset();
  m_libCec->configuration.Clear();
  Clear();
}

bool CPeripheralBusCEC::Initialise()
{
  const bool started = CPeripheralBus::Initialise();
  if (started)
    m_watcher.Start(m_devices.get(), [this] { TriggerDeviceScan(); });
  return started;
}

void CPeripheralBusCEC::Clear()
{
  m_watcher.Stop();
  CPeripheralBus::Clear();
}

void CPeripheralBusCEC::DestroyClient()
{
  if (m_libCec->dll && m_libCec->adapter)
    m_libCec->dll->CECDestroy(m_libCec->adapter);
  m_libCec->adapter = nullptr;
}

bool CPeripheralBusCEC::AdapterMayBePresent() const
{
  std::vector<UsbDeviceRecord> present;
  if (m_devices == nullptr || !m_devices->Enumerate(present))
    return true;
  return std::any_of(present.begin(), present.end(), IsPulseEightAdapter) ||
         HasCecNode(m_deviceFolder);
}

bool CPeripheralBusCEC::PerformDeviceScan(DeviceScanResults& results)
{
  if (!m_libCec->dll)
    return false;
  // Scans come from the bus thread and the device notices' threads; the
  // client is made and destroyed here.
  std::lock_guard client(m_clientLock);
  // libcec's client runs a thread that wakes a few times a second: without
  // a device that can be an adapter there is none.
  if (!AdapterMayBePresent())
  {
    DestroyClient();
    std::lock_guard lock(m_detectedLock);
    m_detectedStamp.clear();
    m_detected.clear();
    return true;
  }
  if (m_libCec->adapter == nullptr)
  {
    m_libCec->adapter = m_libCec->dll->CECInitialise(&m_libCec->configuration);
    if (m_libCec->adapter == nullptr)
      return false;
    std::lock_guard lock(m_detectedLock);
    m_detectedStamp.clear();
  }

  // libcec's detection walks every device the system knows, about 16 ms of
  // a core each time: an idle program paid it every few seconds for nothing.
  const std::string stamp = FolderStamp(m_deviceFolder);
  if (IsTimedRescan() && !stamp.empty())
  {
    std::lock_guard lock(m_detectedLock);
    if (stamp == m_detectedStamp)
    {
      results.results = m_detected;
      return true;
    }
  }

  CEC::cec_adapter_descriptor adapters[10];
  const int8_t count = m_libCec->adapter->DetectAdapters(adapters, 10, nullptr, true);
  for (int i = 0; i < count; ++i)
  {
    DeviceScanResult result(PERIPHERAL_BUS_CEC);
    result.type = PERIPHERAL_CEC;
    result.location = adapters[i].strComName;
    result.vendorId = adapters[i].iVendorId;
    result.productId = adapters[i].iProductId;
    switch (adapters[i].adapterType)
    {
      case CEC::ADAPTERTYPE_P8_EXTERNAL:
      case CEC::ADAPTERTYPE_P8_DAUGHTERBOARD:
        result.mappedBusType = PERIPHERAL_BUS_USB;
        break;
      case CEC::ADAPTERTYPE_RPI:
        result.mappedBusType = PERIPHERAL_BUS_RPI;
        // The Raspberry Pi's adapter never goes away: no polling.
        SetNeedsPolling(false);
        break;
      default:
        break;
    }
    result.sequence = GetNumberOfPeripheralsWithId(result.vendorId, result.productId);
    if (!results.ContainsResult(result))
      results.results.push_back(result);
  }
  std::lock_guard lock(m_detectedLock);
  m_detectedStamp = stamp;
  m_detected = results.results;
  return true;
}

} // namespace PERIPHERALS
