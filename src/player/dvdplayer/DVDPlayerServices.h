#pragma once

#include "core/ServiceStore.h"

#include <string>

class CDVDClock;
class CDVDDemux;
class CDVDMessageQueue;
class CEvent;
struct StreamPlayerSet;

// What the demux player reaches of subsystems not built yet.
struct DVDPlayerServices
{
  // Filled by: player/videoplayer (WireVideoPlayer).
  // Fills the set with the five stream players over the player's clock and
  // queue, on the constructing thread; only the video player exists yet.
  // Empty: the set stays empty, so no stream opens and every packet is
  // discarded.
  CServiceSlot<void(StreamPlayerSet& set, CDVDClock& clock, CDVDMessageQueue& playerQueue)>
      createStreamPlayers;
  // Waits for: the common dialogs.
  // Waits for `ready` behind the busy dialog, shown after delayMs, on the
  // caller's thread: 1 ready, 0 the user cancelled. Empty: -1, no dialog
  // (the player waits itself).
  CServiceSlot<int(CEvent& ready, unsigned int delayMs)> waitBusy{
      [](CEvent&, unsigned int) { return -1; }};
  // Waits for: the VobSub demuxer.
  // Opens the picture-subtitle pair as a demuxer whose streams carry
  // `source`; the caller owns it. Player thread. Empty: nullptr (the pair is
  // not offered).
  CServiceSlot<CDVDDemux*(const std::string& indexFile, int source, const std::string& subFile)>
      openVobsub;
};
