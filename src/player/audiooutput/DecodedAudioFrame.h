#pragma once

#include "audio/streams/AEChannelInfo.h"

#include <cstdint>

// One decoded piece of audio as an audio decoder fills it and the audio
// output front hands it to the engine.
struct DecodedAudioFrame
{
  // One start a plane: a plane a channel for planar formats, else only the first.
  uint8_t* data[16] = {};
  double pts = 0.0;
  double duration = 0.0;
  uint32_t frameCount = 0;
  // Bytes of one sample frame over all channels.
  uint32_t frameSize = 0;
  uint32_t planes = 0;
  uint32_t channelCount = 0;
  uint32_t encodedChannelCount = 0;
  CAEChannelInfo channelLayout;
  int32_t dataFormat = -1;
  uint32_t bitsPerSample = 0;
  uint32_t sampleRate = 0;
  uint32_t encodedSampleRate = 0;
  bool passthrough = false;
  int32_t audioServiceType = 0;
  int32_t matrixEncoding = 0;
  int32_t profile = 0;
};
