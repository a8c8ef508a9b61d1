#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <string>

class CFileItem;

namespace PVR
{
class CPVRChannel;
class CPVRRadioRDSInfoTag;
} // namespace PVR

// What the live-TV windows ask of the application above them. GUI thread,
// GUI lock held.
struct PVRWindowsServices
{
  // Filled by: application (WireApplicationPVR).
  // The path of the file the application plays now. Empty: "", nothing
  // plays.
  CServiceSlot<std::string()> playingFilePath;
  // Filled by: application (WireApplicationPVR).
  // The player switches to the channel without being restarted; false when
  // nothing plays or the player cannot. Empty: false, and the channel is
  // started anew.
  CServiceSlot<bool(const std::shared_ptr<PVR::CPVRChannel>& channel)> switchChannel;
  // Filled by: application (WireApplicationPVR).
  // The radio data tag of the item the application plays. Empty: null, as
  // when nothing plays or the item has none.
  CServiceSlot<std::shared_ptr<PVR::CPVRRadioRDSInfoTag>()> playingRadioRDSTag;
};
