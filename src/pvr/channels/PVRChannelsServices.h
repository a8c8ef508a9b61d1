#pragma once

#include "core/ServiceStore.h"

#include <memory>

namespace PVR
{
class CPVRChannel;
class CPVRChannelGroupInternal;
class CPVRClients;
class CPVRDatabase;
} // namespace PVR

// What channels and groups ask of the live-TV parts that own them: the
// manager with its database, clients and group sets, and the guide. Called
// on the thread that loads, updates or edits a group, with the group's and
// maybe a channel's lock held (the callees take only their own locks).
struct PVRChannelsServices
{
  // Filled by: pvr (WirePVR).
  // The manager's open "TV" database. Empty: null, and every store and load
  // logs that the database is not open and fails.
  CServiceSlot<std::shared_ptr<PVR::CPVRDatabase>()> database;
  // Filled by: pvr (WirePVR).
  // The manager's set of back-end clients. Empty: null, and channels and
  // members cannot be fetched (an error, which keeps what is loaded).
  CServiceSlot<PVR::CPVRClients*()> clients;
  // Filled by: pvr (WirePVR).
  // Whether the manager is in its started state. Empty: false.
  CServiceSlot<bool()> isStarted{[] { return false; }};
  // Filled by: pvr (WirePVR).
  // The all-channels group of a kind, from the manager's group sets. Empty:
  // null, and a group finds no channels to add or load.
  CServiceSlot<std::shared_ptr<PVR::CPVRChannelGroupInternal>(bool radio)> allChannelsGroup;
  // Filled by: pvr (WirePVR).
  // Takes a deleted channel out of every other group of its kind. Empty:
  // nothing, since no other group exists without the group sets.
  CServiceSlot<void(const PVR::CPVRChannel& channel)> removeFromOtherGroups{
      [](const PVR::CPVRChannel&) {}};
  // Filled by: pvr (WirePVR).
  // Whether the channel is the one playing now. Empty: false.
  CServiceSlot<bool(const PVR::CPVRChannel& channel)> isPlayingChannel{
      [](const PVR::CPVRChannel&) { return false; }};
  // Filled by: pvr (WirePVR).
  // Has the timers look their channels up again. Empty: nothing.
  CServiceSlot<void()> updateTimerChannels{[] {}};
  // Filled by: pvr (WirePVR).
  // Deletes a channel's guide table and its rows by id. Empty: false.
  CServiceSlot<bool(int guideId)> deleteGuide{[](int) { return false; }};
  // Filled by: pvr (WirePVR).
  // Whether the guide container runs. Empty: false, and no guide is made.
  CServiceSlot<bool()> isGuideStarted{[] { return false; }};
};
