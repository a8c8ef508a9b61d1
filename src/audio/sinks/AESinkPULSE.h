#pragma once

#include "audio/sinks/AESinkFactory.h"
#include "audio/sinks/IAESink.h"

#include <memory>

namespace compataudio
{
class CPulseOutput;
}

// Shared output through the PulseAudio server: float samples at the
// requested rate and layout, the server mixing and resampling. Pass-through
// is never offered here: a raw request is refused, not turned into PCM.
class CAESinkPULSE : public IAESink
{
public:
  CAESinkPULSE();
  ~CAESinkPULSE() override;

  const char* GetName() override { return "PULSE"; }
  bool Initialize(AEAudioFormat& format, std::string& device) override;
  void Deinitialize() override;
  double GetCacheTotal() override;
  unsigned int AddPackets(uint8_t** data, unsigned int frames, unsigned int offset) override;
  void GetDelay(AEDelayInfo& status) override;
  void Drain() override;

  // The server's sinks; nothing when no server answers.
  static void EnumerateDevicesEx(AEDeviceList& list);

private:
  std::unique_ptr<compataudio::CPulseOutput> m_output;
  AEAudioFormat m_format;
  unsigned int m_bufferFrames = 0;
};
