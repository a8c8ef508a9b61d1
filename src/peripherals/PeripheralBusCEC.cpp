#include "peripherals/PeripheralBusCEC.h"

#include "peripherals/DllLibCEC.h"

#include <libcec/cec.h>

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

} // namespace

struct CPeripheralBusCEC::LibCec
{
  std::unique_ptr<DllLibCEC> dll;
  CEC::ICECAdapter* adapter = nullptr;
  CEC::libcec_configuration configuration;
};

CPeripheralBusCEC::CPeripheralBusCEC(IPeripheralBusOwner& owner, std::string deviceFolder,
                                     unsigned rescanIntervalMs)
    : CPeripheralBus("PeripBusCEC", owner, PERIPHERAL_BUS_CEC),
      m_libCec(std::make_unique<LibCec>()), m_deviceFolder(std::move(deviceFolder))
{
  SetRescanInterval(rescanIntervalMs);
  m_libCec->configuration.Clear();
  m_libCec->dll = std::make_unique<DllLibCEC>();
  if (m_libCec->dll->Load() && m_libCec->dll->IsLoaded())
    m_libCec->adapter = m_libCec->dll->CECInitialise(&m_libCec->configuration);
  else
    m_libCec->dll.reset();
}

CPeripheralBusCEC::~CPeripheralBusCEC()
{
  StopBusThread();
  if (m_libCec->dll && m_libCec->adapter)
    m_libCec->dll->CECDestroy(m_libCec->adapter);
  m_libCec->adapter = nullptr;
  m_libCec->dll.reset();
  m_libCec->configuration.Clear();
  Clear();
}

bool CPeripheralBusCEC::PerformDeviceScan(DeviceScanResults& results)
{
  if (!m_libCec->dll || m_libCec->adapter == nullptr)
    return false;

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
