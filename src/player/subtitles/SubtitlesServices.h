#pragma once

#include "core/ServiceStore.h"

#include <cstdint>

class CDVDInputStreamNavigator;
class CDVDDemuxSPU;
class CDVDOverlaySpu;

// What the overlays ask of the disc navigator, the teletext decoder and the
// render manager, all built above them. Called on the thread that holds the
// overlay container's lock (navigator) or on the video stream player's thread.
struct SubtitlesServices
{
  // Waits for: DVD navigator input stream.
  // Validates the navigator's current menu button, switching to the first
  // valid one. Empty: nothing is checked.
  CServiceSlot<void(CDVDInputStreamNavigator* navigator)> checkButton;

  // Waits for: DVD navigator input stream.
  // Writes the current button's highlight for the state (0 normal, 1
  // activated) into the overlay, colours from the demuxer's colour table.
  // Empty: false, no button to highlight.
  CServiceSlot<bool(CDVDInputStreamNavigator* navigator, CDVDDemuxSPU* demuxer,
                    CDVDOverlaySpu* overlay, int state)>
      buttonHighlight;

  // Waits for: teletext decoder.
  // Entry index of the decoder's four palette tables (alpha, red, green,
  // blue; 37 entries each). Empty: false, the colour is transparent.
  CServiceSlot<bool(int index, uint16_t (&argb)[4])> teletextPalette;

  // Waits for: video rendering.
  // Horizontal subtitle offset of the eye being drawn ("subtitles.
  // stereoscopicdepth" signed by the eye). Empty: 0, no stereoscopic output.
  CServiceSlot<int()> stereoscopicSubtitleOffset;
};
