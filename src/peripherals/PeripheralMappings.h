#pragma once

#include "peripherals/Peripheral.h"
#include "peripherals/PeripheralTypes.h"

#include <map>
#include <string>
#include <vector>

class TiXmlElement;

namespace PERIPHERALS
{

struct VendorProductId
{
  int vendorId = 0;
  int productId = 0;
};

// One entry of the mappings file: which devices it covers, which class it
// makes of them, and the settings they offer.
struct DeviceMapping
{
  // Empty: any ids.
  std::vector<VendorProductId> ids;
  PeripheralBusType bus = PERIPHERAL_BUS_UNKNOWN;
  PeripheralType classFilter = PERIPHERAL_UNKNOWN;
  std::string name;
  // Unknown creates nothing.
  PeripheralType mapTo = PERIPHERAL_UNKNOWN;
  std::map<std::string, OrderedSetting> settings;
};

// The entries of the mappings file, in file order. Read once at start; the
// look-ups take no lock.
class CPeripheralMappings
{
public:
  static constexpr const char* DefaultPath = "special://vrin/system/peripherals.xml";

  // Appends the file's entries. A missing or unreadable file gives none and
  // true; a wrong root element none and false.
  bool LoadMappings(const std::string& path = DefaultPath);
  // Fills the mapped type and name from the first entry covering the device
  // on that bus with its own classification.
  bool GetMappingForDevice(PeripheralBusType bus, DeviceScanResult& result) const;
  // The settings of every entry covering the peripheral as its class.
  void ApplyMappingSettings(CPeripheral& peripheral) const;
  void Clear() { m_mappings.clear(); }

  const std::vector<DeviceMapping>& Mappings() const { return m_mappings; }

  static void ReadMappingSettings(const TiXmlElement& peripheral,
                                  std::map<std::string, OrderedSetting>& settings);

private:
  std::vector<DeviceMapping> m_mappings;
};

} // namespace PERIPHERALS
