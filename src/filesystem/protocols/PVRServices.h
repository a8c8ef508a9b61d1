#pragma once

#include "core/ServiceStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CFileItem;
class CFileItemList;

// A channel as the channel-groups container finds it by its pvr:// path.
struct PVRChannelRecord
{
  std::string path;
  // The back-end's stream URL; may be empty.
  std::string streamURL;
};

// A recording as the recordings collection finds it by its pvr:// path.
struct PVRRecordingRecord
{
  std::string path;
  std::string iconPath;
  std::string title{};
};

// One entry of a recording's edit list as its back-end gives it; type 0 cut,
// 1 mute, 2 scene marker, 3 commercial break, others unknown.
struct PVREdlEntry
{
  int64_t start = 0; // ms
  int64_t end = 0;
  int type = 0;
};

// What the pvr:// folder and file ask of the PVR manager, its clients, channel
// groups, recordings and timers. Called on the listing thread, on the player's
// input thread (reads, seeks, the side interfaces) and on the GUI thread
// (channel switches, file operations), with no lock held; the PVR services lock
// their collections themselves. Empty, the manager is not started: every caller
// asks isStarted first and answers as its "not started" case does; the other
// slots find nothing, list nothing and fail.
struct PVRServices
{
  // Filled by: pvr (WirePVR).
  // Manager: its state, read under its lock, is "started". Empty: false.
  CServiceSlot<bool()> isStarted;
  // Filled by: pvr (WirePVR).
  // Manager: with live TV switched on, waits up to that many ms for it to
  // have started (a channel given at start-up comes before it); true once
  // started. Empty: false.
  CServiceSlot<bool(unsigned int ms)> waitUntilStarted;

  // Filled by: pvr (WirePVR).
  // Recordings, channel-groups container, timers: list a pvr://recordings/,
  // pvr://channels/ or pvr://timers/ URL text into items. Empty: false.
  CServiceSlot<bool(const std::string& url, CFileItemList& items)> getRecordingsDirectory;
  // Filled by: pvr (WirePVR).
  CServiceSlot<bool(const std::string& url, CFileItemList& items)> getChannelsDirectory;
  // Filled by: pvr (WirePVR).
  CServiceSlot<bool(const std::string& url, CFileItemList& items)> getTimersDirectory;
  // Filled by: pvr (WirePVR).
  // Recordings: how many there are, and whether some are in a back-end's
  // trash. Empty: none.
  CServiceSlot<int()> getRecordingsCount;
  // Filled by: pvr (WirePVR).
  CServiceSlot<bool()> hasDeletedRecordings;

  // Filled by: pvr (WirePVR).
  // Channel-groups container, recordings: the item with that path when it
  // carries a channel (recording) tag. Empty: nullopt.
  CServiceSlot<std::optional<PVRChannelRecord>(const std::string& path)> findChannel;
  // Filled by: pvr (WirePVR).
  CServiceSlot<std::optional<PVRRecordingRecord>(const std::string& path)> findRecording;
  // Filled by: pvr (WirePVR).
  // Recordings: moves the recording to the back-end's trash or removes it;
  // renames it. Empty: false.
  CServiceSlot<bool(const PVRRecordingRecord& recording)> deleteRecording;
  // Filled by: pvr (WirePVR).
  CServiceSlot<bool(const PVRRecordingRecord& recording, const std::string& newName)>
      renameRecording;
  // Filled by: pvr (WirePVR).
  // Clients: the recording's edit list from its client. Empty: none (also
  // when the client offers no edit lists).
  CServiceSlot<std::vector<PVREdlEntry>(const PVRRecordingRecord& recording)> getRecordingEdl;

  // Filled by: pvr (WirePVR).
  // Manager: opens the channel's live stream, or the recording (and
  // remembers the playing item), on its client; closes whatever the clients
  // play. Empty: nothing opens.
  CServiceSlot<bool(const PVRChannelRecord& channel)> openLiveStream;
  // Filled by: pvr (WirePVR).
  CServiceSlot<bool(const PVRRecordingRecord& recording)> openRecordedStream;
  // Filled by: pvr (WirePVR).
  CServiceSlot<void()> closeStream;

  // Filled by: pvr (WirePVR).
  // Clients, on the playing client: read, length, seek, position; -22 when
  // no client plays or it is not ready. Empty: -22.
  CServiceSlot<int(void* buffer, size_t size)> readStream{[](void*, size_t) { return -22; }};
  // Filled by: pvr (WirePVR).
  CServiceSlot<int64_t()> getStreamLength{[] { return int64_t{-22}; }};
  // Filled by: pvr (WirePVR).
  CServiceSlot<int64_t(int64_t position, int whence)> seekStream{
      [](int64_t, int) { return int64_t{-22}; }};
  // Filled by: pvr (WirePVR).
  CServiceSlot<int64_t()> getStreamPosition{[] { return int64_t{-22}; }};
  // Filled by: pvr (WirePVR).
  // Clients: the playing stream can seek; the playing channel can be
  // recorded at once; a timer records the playing channel. Empty: false.
  CServiceSlot<bool()> canSeekStream;
  // Filled by: pvr (WirePVR).
  CServiceSlot<bool()> canRecordInstantly;
  // Filled by: pvr (WirePVR).
  CServiceSlot<bool()> isRecordingOnPlayingChannel;
  // Filled by: pvr (WirePVR).
  // Clients: the stream URL the channel's client gives. Empty: "".
  CServiceSlot<std::string(const PVRChannelRecord& channel)> getClientStreamURL;

  // Filled by: pvr (WirePVR).
  // Manager: channel up or down, switch by channel id; false when nothing
  // was switched. Empty: false.
  CServiceSlot<bool(bool up, bool preview)> channelUpDown;
  // Filled by: pvr (WirePVR).
  CServiceSlot<bool(unsigned int channelId)> channelSwitchById;
  // Filled by: pvr (WirePVR).
  // Manager: length of and position in the broadcast running on the
  // playing channel, in ms, from the GUI info's snapshot; 0 when not known.
  CServiceSlot<int()> getTotalTime;
  // Filled by: pvr (WirePVR).
  CServiceSlot<int()> getStartTime;
  // Filled by: pvr (WirePVR).
  // Manager: fills the channel item's tags from the broadcast running now
  // and brings the application's item to the current file; always false.
  // Empty: false.
  CServiceSlot<bool(CFileItem& item)> updateItem;
  // Filled by: pvr (WirePVR).
  // Manager: starts (on) an instant timer on the playing channel, or (off)
  // deletes the timers recording it. Empty: false.
  CServiceSlot<bool(bool on)> setRecordingOnPlayingChannel;
};
