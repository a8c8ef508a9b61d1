#pragma once

#include "audio/streams/AEAudioFormat.h"

#include <cstdint>
#include <string>

// One open output device. The sink thread holds exactly one and is its
// only caller.
class IAESink
{
public:
  // The driver name of the device strings ("ALSA", "PULSE", "FILE", "NULL").
  virtual const char* GetName() = 0;
  virtual ~IAESink() = default;

  // Opens device (the part after the driver's colon) and may change every
  // field of format to what the device really takes; m_frames becomes the
  // largest count one AddPackets call is handed. False: nothing is open.
  virtual bool Initialize(AEAudioFormat& format, std::string& device) = 0;
  // Also on a sink that failed or is closed.
  virtual void Deinitialize() = 0;

  virtual double GetCacheTotal() = 0;
  virtual double GetLatency() { return 0.0; }

  // Writes up to frames interleaved frames of plane 0 from frame offset and
  // answers how many it took; it may block for room. 0: try again later;
  // more than frames: a hard error (ErrorFrames).
  virtual unsigned int AddPackets(uint8_t** data, unsigned int frames, unsigned int offset) = 0;
  virtual void GetDelay(AEDelayInfo& status) = 0;
  // Plays out what is queued; nothing on a closed or failed sink.
  virtual void Drain() {}

  virtual bool HasVolume() { return false; }
  virtual void SetVolume(float /*volume*/) {}

  static constexpr unsigned int ErrorFrames = 2147483647;
};
