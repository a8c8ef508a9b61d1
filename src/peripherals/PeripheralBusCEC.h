#pragma once

#include "peripherals/PeripheralBus.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace PERIPHERALS
{

class DllLibCEC;

// The HDMI-CEC adapters libcec detects. Without libcec the first scan fails
// and the manager drops the bus.
class CPeripheralBusCEC : public CPeripheralBus
{
public:
  // Adapters are device nodes in `deviceFolder`: a timed rescan asks libcec
  // again only once a node came or went there.
  explicit CPeripheralBusCEC(IPeripheralBusOwner& owner, std::string deviceFolder = "/dev",
                             unsigned rescanIntervalMs = 5000);
  ~CPeripheralBusCEC() override;

protected:
  bool PerformDeviceScan(DeviceScanResults& results) override;

private:
  struct LibCec;
  std::unique_ptr<LibCec> m_libCec;
  const std::string m_deviceFolder;
  // The device folder as it was before the last detection, and what it
  // found; the device notices scan on their own threads.
  std::mutex m_detectedLock;
  std::string m_detectedStamp;
  std::vector<DeviceScanResult> m_detected;
};

} // namespace PERIPHERALS
