/*
 * Converts device classes, bus kinds and ids to and from text, and compares scan results. One
 * table per enum serves both directions, so a name written by one function is read back to the
 * same value by its counterpart.
 */
#include "peripherals/PeripheralTypes.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace PERIPHERALS
{
namespace
{
// The position of a text is its enum value: "cec" stands at 5, which is PERIPHERAL_CEC. A new
// class must take the same place in both, or it is written and read under another one's name.
constexpr std::array<const char*, 9> TypeTexts = {
    "unknown", "hid", "nic", "disk", "nyxboard", "cec", "bluetooth", "tuner", "imon"};
constexpr std::array<const char*, 5> BusTexts = {"unknown", "usb", "pci", "rpi", "cec"};

template<size_t N>
int IndexOf(const std::array<const char*, N>& texts, const std::string& text)
{
  // Only the input is lowered, so the table texts must stay lower case: "USB" becomes "usb" and
  // gives 1.
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  // Index 0 is skipped because it is also the answer for no match; "unknown" falls through to it.
  for (size_t i = 1; i < N; ++i)
  {
    if (lower == texts[i])
      return static_cast<int>(i);
  }
  return 0;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}
} // namespace

std::string TypeToString(int type)
{
  return type >= 0 && type < static_cast<int>(TypeTexts.size()) ? TypeTexts[type] : "unknown";
}

std::string BusTypeToString(int type)
{
  return type >= 0 && type < static_cast<int>(BusTexts.size()) ? BusTexts[type] : "unknown";
}

PeripheralType TypeFromString(const std::string& text)
{
  return static_cast<PeripheralType>(IndexOf(TypeTexts, text));
}

PeripheralBusType BusTypeFromString(const std::string& text)
{
  return static_cast<PeripheralBusType>(IndexOf(BusTexts, text));
}

std::string IdToHexText(int id)
{
  char text[8];
  // Five digits and the terminator fit the buffer: 0x46D gives "046D", a negative id "0000", and
  // anything above 0x10000 gives "10000".
  std::snprintf(text, sizeof(text), "%04X", std::clamp(id, 0, 0x10000));
  return text;
}

int HexTextToInt(const std::string& text)
{
  // Reading stops at the first character that is not hexadecimal, so "12zz" gives 0x12, which is
  // 18.
  unsigned int value = 0;
  if (std::sscanf(text.c_str(), "%x", &value) != 1)
    return 0;
  return static_cast<int>(value);
}

bool DeviceScanResult::operator==(const DeviceScanResult& other) const
{
  // Mapped type, device name and sequence are left out, so filling them in does not make a result
  // a different device.
  return type == other.type && vendorId == other.vendorId && productId == other.productId &&
         busType == other.busType && EqualsNoCase(location, other.location);
}

bool DeviceScanResults::GetDeviceOnLocation(const std::string& location,
                                            DeviceScanResult& result) const
{
  for (const DeviceScanResult& candidate : results)
  {
    if (candidate.location == location)
    {
      result = candidate;
      return true;
    }
  }
  return false;
}

bool DeviceScanResults::ContainsResult(const DeviceScanResult& result) const
{
  return std::find(results.begin(), results.end(), result) != results.end();
}

} // namespace PERIPHERALS
