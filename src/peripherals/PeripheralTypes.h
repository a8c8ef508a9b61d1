#pragma once

#include <string>
#include <vector>

namespace PERIPHERALS
{

enum PeripheralType
{
  PERIPHERAL_UNKNOWN = 0,
  PERIPHERAL_HID = 1,
  PERIPHERAL_NIC = 2,
  PERIPHERAL_DISK = 3,
  PERIPHERAL_NYXBOARD = 4,
  PERIPHERAL_CEC = 5,
  PERIPHERAL_BLUETOOTH = 6,
  PERIPHERAL_TUNER = 7,
  PERIPHERAL_IMON = 8,
};

enum PeripheralBusType
{
  PERIPHERAL_BUS_UNKNOWN = 0,
  PERIPHERAL_BUS_USB = 1,
  PERIPHERAL_BUS_PCI = 2,
  PERIPHERAL_BUS_RPI = 3,
  PERIPHERAL_BUS_CEC = 4,
};

// The numbers are those of PeripheralType.
enum PeripheralFeature
{
  FEATURE_UNKNOWN = 0,
  FEATURE_HID = 1,
  FEATURE_NIC = 2,
  FEATURE_DISK = 3,
  FEATURE_NYXBOARD = 4,
  FEATURE_CEC = 5,
  FEATURE_BLUETOOTH = 6,
  FEATURE_TUNER = 7,
  FEATURE_IMON = 8,
};

// Values outside the tables give "unknown".
std::string TypeToString(int type);
std::string BusTypeToString(int type);
// ASCII case ignored; anything else gives 0.
PeripheralType TypeFromString(const std::string& text);
PeripheralBusType BusTypeFromString(const std::string& text);

// Four or five upper-case hexadecimal digits: clamped to 0..0x10000, so the
// text names only hexadecimal digits whatever a device reports.
std::string IdToHexText(int id);
// Hexadecimal text as a USB id; 0 when it starts with no hexadecimal digit.
int HexTextToInt(const std::string& text);

struct DeviceScanResult
{
  explicit DeviceScanResult(PeripheralBusType bus = PERIPHERAL_BUS_UNKNOWN)
      : busType(bus), mappedBusType(bus)
  {}

  // Type, ids and bus, and the location ignoring ASCII case.
  bool operator==(const DeviceScanResult& other) const;

  PeripheralType type = PERIPHERAL_UNKNOWN;
  std::string location;
  int vendorId = 0;
  int productId = 0;
  PeripheralType mappedType = PERIPHERAL_UNKNOWN;
  std::string deviceName;
  PeripheralBusType busType;
  // Names the settings file.
  PeripheralBusType mappedBusType;
  // Devices of the same ids already registered on the bus when it was found.
  int sequence = 0;
};

struct DeviceScanResults
{
  // The first result at exactly that location.
  bool GetDeviceOnLocation(const std::string& location, DeviceScanResult& result) const;
  bool ContainsResult(const DeviceScanResult& result) const;

  std::vector<DeviceScanResult> results;
};

} // namespace PERIPHERALS
