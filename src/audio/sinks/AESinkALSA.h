#pragma once

#include "audio/sinks/IAESink.h"
#include "audio/streams/AEDeviceInfo.h"

#include <memory>

namespace compataudio
{
class CAlsaPcm;
}

// Exclusive output through an ALSA PCM (hw, plughw, iec958, hdmi): the
// format is negotiated with the device in the order the exclusive sinks
// try formats, rates and layouts, and pass-through goes out as 16-bit
// words with the IEC958 non-audio bits set. Only PCMs the name hints list,
// and "default", are opened: names carry plugin arguments.
class CAESinkALSA : public IAESink
{
public:
  CAESinkALSA();
  ~CAESinkALSA() override;

  const char* GetName() override { return "ALSA"; }
  bool Initialize(AEAudioFormat& format, std::string& device) override;
  void Deinitialize() override;
  double GetCacheTotal() override;
  unsigned int AddPackets(uint8_t** data, unsigned int frames, unsigned int offset) override;
  void GetDelay(AEDelayInfo& status) override;
  void Drain() override;

  static void EnumerateDevicesEx(AEDeviceList& list);

private:
  bool InitializePassthrough(AEAudioFormat& format, const std::string& device);
  bool InitializePcm(AEAudioFormat& format, const std::string& device);
  bool Start(AEAudioFormat& format, int alsaFormat, unsigned channels);

  std::unique_ptr<compataudio::CAlsaPcm> m_pcm;
  AEAudioFormat m_format;
  unsigned int m_bufferFrames = 0;
};
