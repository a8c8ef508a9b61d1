#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace PVR
{
class CPVRChannel;
}

// Two-letter codes, or empty.
struct DvdLanguages
{
  std::string menu;
  std::string audio;
  std::string subtitle;
};

// What the input streams reach above them or not built yet. Called on the
// player thread, no lock held.
struct InputStreamServices
{
  // Filled by: platform/win32 (WirePlatform).
  // The root path of the default optical drive; empty: "" (no drive).
  CServiceSlot<std::string()> getOpticalDriveRoot;
  // Filled by: application (WireApplication).
  // The language information's DVD menu, audio and subtitle languages (the
  // region locale's, the audio and the subtitle language). Empty: all empty,
  // which the navigator plays as "en".
  CServiceSlot<DvdLanguages()> getDvdLanguages;

  // Filled by: pvr (WirePVR).
  // Clients: the playing client is ready and handles the input stream
  // itself (switches channels without a reopen). Empty: false.
  CServiceSlot<bool()> clientHandlesInputStream;
  // Filled by: pvr (WirePVR).
  // Clients: the playing stream can pause (true while a recording plays).
  // Empty: false.
  CServiceSlot<bool()> canPauseStream;
  // Filled by: pvr (WirePVR).
  // Clients: pauses or resumes the playing client's stream. Empty: nothing.
  CServiceSlot<void(bool pause)> pauseStream;
  // Filled by: pvr (WirePVR).
  // Clients: a channel switch is queued; the playing client's live read
  // stops waiting for its time, so that the player reaches the switch.
  // Empty: nothing.
  CServiceSlot<void()> hurryLiveStream;
  // Filled by: pvr (WirePVR).
  // Channel groups: the path of the channel that many steps after
  // (positive) or before the playing one in the selected group of its kind,
  // once its parental lock passes. Empty: "" (none).
  CServiceSlot<std::string(int steps)> channelPathAfter;
  // Filled by: pvr (WirePVR).
  // Channel groups: the path and database id of the channel, once its
  // parental lock passes. Empty: nullopt (none).
  CServiceSlot<std::optional<std::pair<std::string, unsigned int>>(
      const std::shared_ptr<PVR::CPVRChannel>& channel)>
      channelPath;
  // Filled by: pvr (WirePVR).
  // Channel groups: the path and database id of that channel number in the
  // selected group. Empty: nullopt (none).
  CServiceSlot<std::optional<std::pair<std::string, unsigned int>>(unsigned int number)>
      channelByNumber;
};
