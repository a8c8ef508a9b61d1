#pragma once

#include "audio/streams/AEAudioFormat.h"
#include "audio/streams/AEChannelInfo.h"

#include <cstdint>

class CDVDStreamHints;
struct CDVDDecoderOptions;
struct DecodedAudioFrame;

// The player's audio decoder: demux packets in, engine frames out. Used from
// one thread: the audio stream player's, or the thread that opens it through
// the codec factory. Output stays valid until the next call into it.
class CDVDAudioCodec
{
public:
  virtual ~CDVDAudioCodec() = default;

  virtual bool Open(CDVDStreamHints& hints, CDVDDecoderOptions& options) = 0;
  virtual void Dispose() = 0;
  // Bytes consumed, or negative on error.
  virtual int Decode(uint8_t* data, int size) = 0;
  // The waiting output as one record; frameCount 0 when there is none.
  virtual void GetData(DecodedAudioFrame& frame);
  // Bytes of output waiting over all planes, 0 when none; planes must hold
  // MaxPlanes entries. Taking the data clears it.
  virtual int GetData(uint8_t** planes) = 0;
  virtual void Reset() = 0;
  // Output samples the next packet's decode drops at its start and end (the
  // encoder's delay and padding); codecs that cannot trim ignore it.
  virtual void TrimNextPacket(uint32_t /*skipStart*/, uint32_t /*skipEnd*/) {}
  virtual int GetChannels() = 0;
  virtual int GetEncodedChannels() { return GetChannels(); }
  virtual CAEChannelInfo GetChannelMap() = 0;
  virtual int GetSampleRate() = 0;
  virtual int GetEncodedSampleRate() { return GetSampleRate(); }
  virtual AEDataFormat GetDataFormat() = 0;
  virtual int GetBitRate() { return 0; }
  virtual bool NeedPassthrough() { return false; }
  virtual const char* GetName() = 0;
  // Bytes held inside the decoder, not yet output.
  virtual int GetBufferSize() { return 0; }
  virtual int GetMatrixEncoding() { return 0; }
  virtual int GetAudioServiceType() { return 0; }
  virtual int GetProfile() { return 0; }

  // The plane pointers a decoded frame record holds.
  static constexpr int MaxPlanes = 16;
};
