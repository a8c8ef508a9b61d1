#pragma once

#include "audio/streams/AEAudioFormat.h"

#include <cstdint>

// Encodes the engine's mix for an output that takes only encoded audio.
class IAEEncoder
{
public:
  virtual ~IAEEncoder() = default;
  virtual bool IsCompatible(const AEAudioFormat& format) = 0;
  // Opens the encoder and completes the format with what it takes.
  virtual bool Initialize(AEAudioFormat& format, bool allowPlanar = false) = 0;
  virtual void Reset() = 0;
  virtual unsigned GetBitRate() = 0;
  // FFmpeg's codec id.
  virtual int GetCodecID() = 0;
  virtual unsigned GetFrames() = 0;
  // One frame straight into the caller's burst buffer; frames consumed.
  virtual int EncodeInto(uint8_t* /*in*/, int /*inSize*/, uint8_t* /*out*/, int /*outSize*/)
  {
    return 0;
  }
  // One frame into the encoder's burst buffer; frames consumed.
  virtual int Encode(uint8_t** in, int frames) = 0;
  // The finished burst, once; its size, 0 when none waits.
  virtual int GetData(uint8_t** data) = 0;
  virtual double GetDelay(unsigned bufferSize) = 0;
};
