#include "peripherals/PeripheralBusCEC.h"

#include "peripherals/DllLibCEC.h"

#include <libcec/cec.h>

namespace PERIPHERALS
{

struct CPeripheralBusCEC::LibCec
{
  std::unique_ptr<DllLibCEC> dll;
  CEC::ICECAdapter* adapter = nullptr;
  CEC::libcec_configuration configuration;
};

CPeripheralBusCEC::CPeripheralBusCEC(IPeripheralBusOwner& owner)
    : CPeripheralBus("PeripBusCEC", owner, PERIPHERAL_BUS_CEC), m_libCec(std::make_unique<LibCec>())
{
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
  return true;
}

} // namespace PERIPHERALS
