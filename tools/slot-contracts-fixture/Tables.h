#pragma once

// Service tables in the forms tools/slot-contracts must read; a fixture of
// SlotContractTest, never compiled.

#include <string>

namespace OUTER
{
namespace INNER
{

struct NestedServices
{
  // Filled by: gui/engine (WireGuiEngine).
  // A signature too long for one line.
  CServiceSlot<bool(const std::string& first, const std::string& second, const std::string& third)>
      longSignature;
  // Waits for: the audio engine.
  // An empty behaviour with braces of its own, one of them in a string.
  CServiceSlot<int(int value)> braced{[](int value) {
    const std::string text = "}{";
    if (value > 0)
    {
      return static_cast<int>(text.size());
    }
    return -1;
  }};
  // Other lines around the marker line.
  // Filled by: application (WireApplication).
  // Called on any thread.
  CServiceSlot<void()> markerInside;
};

} // namespace INNER
} // namespace OUTER

struct OtherServices
{
  // Waits for: the PVR manager (its timers).
  CServiceSlot<std::string()> decoy{[] { return std::string("CServiceSlot<int()> decoy;"); }};
  // Not a slot.
  int counter = 0;
  // Filled by: gui (WireGui).
  CServiceSlot<std::vector<std::pair<int, int>>(const std::map<int, int>& in)> nested;
};
