#pragma once

#include "peripherals/PeripheralBus.h"

#include <memory>

namespace PERIPHERALS
{

class DllLibCEC;

// The HDMI-CEC adapters libcec detects. Without libcec the first scan fails
// and the manager drops the bus.
class CPeripheralBusCEC : public CPeripheralBus
{
public:
  explicit CPeripheralBusCEC(IPeripheralBusOwner& owner);
  ~CPeripheralBusCEC() override;

protected:
  bool PerformDeviceScan(DeviceScanResults& results) override;

private:
  struct LibCec;
  std::unique_ptr<LibCec> m_libCec;
};

} // namespace PERIPHERALS
