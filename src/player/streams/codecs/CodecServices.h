#pragma once

#include "core/ServiceStore.h"
#include "player/streams/codecs/DVDVideoCodecFFmpeg.h"

// What the video decoders reach that this system does not build. Called on
// the video stream player's thread during format negotiation, no lock held.
struct CodecServices
{
  // Waits for: DXVA hardware decoding.
  // A new hardware decoder (one reference, the caller's) for the negotiated
  // DXVA format. Empty: null; no hardware decoder exists, so decoding falls
  // back to software.
  CServiceSlot<CDVDVideoCodecFFmpeg::IHardwareDecoder*()> createHardwareDecoder;
};
