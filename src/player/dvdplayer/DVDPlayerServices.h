#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDVDClock;
class CDVDDemux;
class CDVDMessageQueue;
class CDVDOverlayContainer;
class CEvent;
struct BlurayOverlayGroup;
struct StreamPlayerSet;

namespace PVR
{
class CPVRChannel;
}

// What the demux player reaches of subsystems not built yet.
struct DVDPlayerServices
{
  // Filled by: player/videoplayer (WireVideoPlayer).
  // Fills the set with the five stream players over the player's clock and
  // queue, on the constructing thread.
  // Empty: the set stays empty, so no stream opens and every packet is
  // discarded.
  CServiceSlot<void(StreamPlayerSet& set, CDVDClock& clock, CDVDMessageQueue& playerQueue)>
      createStreamPlayers;
  // Filled by: dialogs (WireDialogs).
  // Waits for `ready` behind the busy dialog, shown after delayMs, on the
  // caller's thread (off the GUI thread the dialog opens through the
  // application messenger): 1 ready, 0 the user cancelled (Back or Stop)
  // or the application stops. Empty: -1 (the player waits itself).
  CServiceSlot<int(CEvent& ready, unsigned int delayMs)> waitBusy{
      [](CEvent&, unsigned int) { return -1; }};
  // Filled by: player/streams/demuxers/vobsub (WireVobsub).
  // Opens the picture-subtitle pair as a demuxer whose streams carry
  // `source`; the caller owns it. Player thread. Empty: nullptr (the pair is
  // not offered).
  CServiceSlot<CDVDDemux*(const std::string& indexFile, int source, const std::string& subFile)>
      openVobsub;
  // Filled by: dialogs (WireDialogs).
  // A notification toast with a caption and a text. Empty: nothing shows.
  CServiceSlot<void(const std::string& caption, const std::string& text)> queueToast;
  // Filled by: application (WireApplicationPVR).
  // The PVR manager plays a recording, not live TV. Empty: false.
  CServiceSlot<bool()> isPlayingRecording;
  // Filled by: pvr (WirePVR).
  // Shows the playing channel's information for that many seconds. Empty:
  // nothing shows.
  CServiceSlot<void(int seconds)> showChannelInfo;
  // Filled by: pvr (WirePVR).
  // Before a switch to the channel: true when live TV plays another channel,
  // the channel's parental lock passes (asking for the PIN, so the GUI
  // thread) and the manager takes it as the playing item ahead of its
  // stream. Empty: false (the player does not switch).
  CServiceSlot<bool(const std::shared_ptr<PVR::CPVRChannel>& channel)> previewChannelSwitch;
  // Filled by: pvr (WirePVR).
  // The first picture of the channel a switch went to is out (its first
  // sound, for a channel without pictures): the playing item becomes that
  // channel's. Player thread; it does not wait. Empty: nothing.
  CServiceSlot<void()> switchedChannelShows;
  // Filled by: application (WireApplication).
  // The current item is a stack: seeks it by that many seconds from the
  // application's time (this player may be replaced meanwhile) and true.
  // Empty: false, the player seeks within its own file.
  CServiceSlot<bool(double offsetSeconds)> seekStack;
  // Filled by: player/video (WireVideoRender).
  // The render manager's display latency, seconds. Any thread. Empty: 0.
  CServiceSlot<double()> displayLatency{[] { return 0.0; }};
  // Filled by: player/videoplayer (WireVideoPlayer).
  // Adds the images of a Blu-ray input's graphics group to the player's
  // overlays as one forced group, on the player thread inside the input's
  // read; the images are copied. Empty: the menu is not shown.
  CServiceSlot<void(CDVDOverlayContainer& overlays, const BlurayOverlayGroup& group)> addOverlay;
  // Filled by: video/thumbs (WireVideoThumbs).
  // The cached picture's path for a file. Empty: "" (nothing is stored).
  CServiceSlot<std::string(const std::string& file)> cachedPathOf;
  // Filled by: video/thumbs (WireVideoThumbs).
  // Stores width x height BGRA pixels with an EXIF orientation at path.
  // Empty: false (no thumbnail).
  CServiceSlot<bool(const std::vector<uint8_t>& pixels, int width, int height, int orientation,
                    const std::string& path)>
      storeCachedImage;
  // Filled by: player/videoplayer (WireVideoPlayer).
  // Drops every overlay of the player's, forced ones included. Player
  // thread. Empty: nothing is dropped.
  CServiceSlot<void(CDVDOverlayContainer& overlays)> clearOverlays;
};
