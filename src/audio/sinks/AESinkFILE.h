#pragma once

#include "audio/sinks/IAESink.h"

#include <chrono>
#include <cstdio>
#include <string>

// Writes the output to a WAV (".wav") or raw file inside the folder the
// advanced setting "audio/filesinkfolder" names, never over an existing
// file: "FILE:<name>" is paced at the real-time rate like a device,
// "FILE:<name>?free" takes everything at once.
class CAESinkFILE : public IAESink
{
public:
  CAESinkFILE() = default;
  ~CAESinkFILE() override;

  const char* GetName() override { return "FILE"; }
  bool Initialize(AEAudioFormat& format, std::string& device) override;
  void Deinitialize() override;
  double GetCacheTotal() override;
  unsigned int AddPackets(uint8_t** data, unsigned int frames, unsigned int offset) override;
  void GetDelay(AEDelayInfo& status) override;
  void Drain() override;

  // The file a device identifier names, or empty when it names none the
  // sink may write.
  static std::string PathOf(const std::string& device, bool& freeRunning);

private:
  using Clock = std::chrono::steady_clock;

  double QueuedFrames() const;
  void FinishWav();

  std::FILE* m_file = nullptr;
  bool m_wav = false;
  bool m_free = false;
  bool m_failed = false;
  AEAudioFormat m_format;
  uint64_t m_dataBytes = 0;
  uint64_t m_framesWritten = 0;
  // The simulated device plays from m_start on, m_playedBase frames in.
  Clock::time_point m_start;
  uint64_t m_playedBase = 0;
  unsigned int m_cacheFrames = 0;
};
