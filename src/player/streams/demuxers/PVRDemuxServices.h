#pragma once

#include "core/ServiceStore.h"

struct DemuxPacket;
struct PVRStreamProperties;

// What the PVR client demuxer asks of the client that plays the current
// channel or recording. Called on the player thread, no lock held.
struct PVRDemuxServices
{
  // Waits for: the PVR manager.
  // Clients: the playing client exists and is ready. Empty: false.
  CServiceSlot<bool()> playingClientReady;
  // Waits for: the PVR manager.
  // Clients: the playing client delivers demuxed packets itself. Empty:
  // false (the byte stream goes to FFmpeg).
  CServiceSlot<bool()> clientHandlesDemuxing;
  // Waits for: the PVR manager.
  // Client: the next packet (the caller frees it with
  // CDVDDemuxUtils::FreeDemuxPacket); null at the end. Empty: null.
  CServiceSlot<DemuxPacket*()> demuxRead;
  // Waits for: the PVR manager.
  // Client: fills the stream list; false when it did not. Empty: false.
  CServiceSlot<bool(PVRStreamProperties& properties)> getStreamProperties;
  // Waits for: the PVR manager.
  // Client: resets, aborts, flushes its demuxing. Empty: nothing.
  CServiceSlot<void()> demuxReset;
  // Waits for: the PVR manager.
  CServiceSlot<void()> demuxAbort;
  // Waits for: the PVR manager.
  CServiceSlot<void()> demuxFlush;
  // Waits for: the PVR manager.
  // Client: seeks to ms; startPts (may be null) gets the start in µs.
  // Empty: false.
  CServiceSlot<bool(int ms, bool backwards, double* startPts)> seekTime;
  // Waits for: the PVR manager.
  CServiceSlot<void(int speed)> setSpeed;
};
