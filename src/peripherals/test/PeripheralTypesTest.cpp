/*
 * Checks the plain helpers of the peripheral types: the texts for types and buses in both
 * directions, the hexadecimal texts for ids, and how scan results are compared and looked up.
 * Nothing is loaded or shared, so each test stands alone.
 */
#include "peripherals/PeripheralTypes.h"

#include <gtest/gtest.h>

using namespace PERIPHERALS;

TEST(PeripheralTypes, TextsBothWays)
{
  EXPECT_EQ("imon", TypeToString(PERIPHERAL_IMON));
  // Numbers out of range, on either side, give unknown.
  EXPECT_EQ("unknown", TypeToString(9));
  EXPECT_EQ("unknown", TypeToString(-1));
  EXPECT_EQ("cec", BusTypeToString(PERIPHERAL_BUS_CEC));
  EXPECT_EQ("unknown", BusTypeToString(5));

  EXPECT_EQ(PERIPHERAL_HID, TypeFromString("HID"));
  EXPECT_EQ(PERIPHERAL_UNKNOWN, TypeFromString("keyboard"));
  EXPECT_EQ(PERIPHERAL_UNKNOWN, TypeFromString("unknown"));
  EXPECT_EQ(PERIPHERAL_NYXBOARD, TypeFromString("NyxBoard"));
  EXPECT_EQ(PERIPHERAL_BUS_UNKNOWN, BusTypeFromString(""));
  EXPECT_EQ(PERIPHERAL_BUS_RPI, BusTypeFromString("RPi"));
  // Letter case does not matter, but a trailing space does.
  EXPECT_EQ(PERIPHERAL_BUS_UNKNOWN, BusTypeFromString("usb "));
}

TEST(PeripheralTypes, IdTextsAreClampedHexadecimal)
{
  // Ids are clamped to 0 through 0x10000, which is one above 0xFFFF: 70000 comes out as 10000, the
  // hexadecimal for 65536, in five digits. Smaller ids are padded to four, so 10 becomes 000A.
  const struct
  {
    int id;
    const char* text;
  } cases[] = {{0x2548, "2548"}, {10, "000A"},     {-1, "0000"},      {-70000, "0000"},
               {70000, "10000"}, {0xFFFF, "FFFF"}, {0x10000, "10000"}};
  for (const auto& c : cases)
    EXPECT_EQ(c.text, IdToHexText(c.id)) << c.id;

  EXPECT_EQ(0x046D, HexTextToInt("046d"));
  EXPECT_EQ(0xC52B, HexTextToInt("C52B"));
  EXPECT_EQ(0, HexTextToInt("zz"));
}

TEST(PeripheralTypes, ScanResultsCompareIdentityNotMapping)
{
  DeviceScanResult first(PERIPHERAL_BUS_USB);
  first.type = PERIPHERAL_HID;
  first.location = "/sys/devices/usb1/1-1";
  first.vendorId = 0x046D;
  first.productId = 0xC52B;
  EXPECT_EQ(PERIPHERAL_BUS_USB, first.mappedBusType);

  // Everything changed here must not count: the letter case of the location, the mapping, the name
  // and the sequence. Bus and product below do count.
  DeviceScanResult same = first;
  same.location = "/SYS/devices/USB1/1-1";
  same.mappedType = PERIPHERAL_IMON;
  same.deviceName = "other";
  same.mappedBusType = PERIPHERAL_BUS_RPI;
  same.sequence = 3;
  EXPECT_TRUE(first == same);

  DeviceScanResult otherBus = first;
  otherBus.busType = PERIPHERAL_BUS_CEC;
  DeviceScanResult otherProduct = first;
  otherProduct.productId = 1;
  EXPECT_FALSE(first == otherBus);
  EXPECT_FALSE(first == otherProduct);

  DeviceScanResults results;
  results.results.push_back(first);
  EXPECT_TRUE(results.ContainsResult(same));
  EXPECT_FALSE(results.ContainsResult(otherProduct));

  DeviceScanResult found;
  EXPECT_TRUE(results.GetDeviceOnLocation("/sys/devices/usb1/1-1", found));
  EXPECT_EQ(0xC52B, found.productId);
  // The location look-up is exact, unlike the comparison.
  EXPECT_FALSE(results.GetDeviceOnLocation("/SYS/devices/USB1/1-1", found));
}
