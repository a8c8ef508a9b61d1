#pragma once

#include "core/ServiceStore.h"

#include <cstdint>

class CDVDInputStreamNavigator;
class CDVDDemuxSPU;
class CDVDOverlaySpu;

// What the overlays ask of the disc navigator, the teletext decoder and the
// render manager. Called on the player thread holding the overlay
// container's lock (navigator) or on the video stream player's thread.
struct SubtitlesServices
{
  // Filled by: player/subtitles (WireSubtitles).
  // Validates the navigator's current menu button, switching to the first
  // valid one. Empty or no navigator: nothing is checked.
  CServiceSlot<void(CDVDInputStreamNavigator* navigator)> checkButton;

  // Filled by: player/subtitles (WireSubtitles).
  // Writes the current button's highlight for the state (0 normal, 1
  // activated) into the overlay, colours from the demuxer's colour table.
  // Empty, no navigator or no current button: false, nothing written.
  CServiceSlot<bool(CDVDInputStreamNavigator* navigator, CDVDDemuxSPU* demuxer,
                    CDVDOverlaySpu* overlay, int state)>
      buttonHighlight;

  // Filled by: video/teletext (WireTeletext).
  // Entry index of the shown teletext decoder's palette (37 entries) as
  // alpha, red, green and blue. Empty, or no decoder showing a page: false,
  // the colour is transparent.
  CServiceSlot<bool(int index, uint16_t (&argb)[4])> teletextPalette;

  // Filled by: player/video (WireVideoRender).
  // Horizontal subtitle offset of the eye being drawn ("subtitles.
  // stereoscopicdepth" signed by the eye), 0 without stereoscopic output.
  // Empty: 0.
  CServiceSlot<int()> stereoscopicSubtitleOffset;
};
