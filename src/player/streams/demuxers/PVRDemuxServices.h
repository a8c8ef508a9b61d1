#pragma once

#include "core/ServiceStore.h"

struct DemuxPacket;
struct PVRStreamProperties;

// What the PVR client demuxer asks of the client that plays the current
// channel or recording. Called on the player thread, no lock held.
struct PVRDemuxServices
{
  // Filled by: pvr (WirePVR).
  // Clients: the playing client exists and is ready. Empty: false.
  CServiceSlot<bool()> playingClientReady;
  // Filled by: pvr (WirePVR).
  // Clients: the playing client delivers demuxed packets itself. Empty:
  // false (the byte stream goes to FFmpeg).
  CServiceSlot<bool()> clientHandlesDemuxing;
  // Filled by: pvr (WirePVR).
  // Client: the next packet (the caller frees it with
  // CDVDDemuxUtils::FreeDemuxPacket); null at the end. Empty: null.
  CServiceSlot<DemuxPacket*()> demuxRead;
  // Filled by: pvr (WirePVR).
  // Client: fills the stream list; false when it did not. Empty: false.
  CServiceSlot<bool(PVRStreamProperties& properties)> getStreamProperties;
  // Filled by: pvr (WirePVR).
  // Client: resets, aborts, flushes its demuxing. Empty: nothing.
  CServiceSlot<void()> demuxReset;
  // Filled by: pvr (WirePVR).
  CServiceSlot<void()> demuxAbort;
  // Filled by: pvr (WirePVR).
  CServiceSlot<void()> demuxFlush;
  // Filled by: pvr (WirePVR).
  // Client: seeks to ms; startPts (may be null) gets the start in µs.
  // Empty: false.
  CServiceSlot<bool(int ms, bool backwards, double* startPts)> seekTime;
  // Filled by: pvr (WirePVR).
  CServiceSlot<void(int speed)> setSpeed;
};
