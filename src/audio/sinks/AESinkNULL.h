#pragma once

#include "audio/sinks/IAESink.h"
#include "core/Event.h"
#include "core/Thread.h"

#include <atomic>
#include <cstdint>

// The sink of last resort: takes any format, plays nothing, and lets the
// data go at the real-time rate on a thread of its own ("AESinkNull"), so
// that the engine and its clocks keep running without a device.
class CAESinkNULL : public CThread, public IAESink
{
public:
  CAESinkNULL();
  ~CAESinkNULL() override;

  const char* GetName() override { return "NULL"; }
  bool Initialize(AEAudioFormat& format, std::string& device) override;
  void Deinitialize() override;
  double GetCacheTotal() override;
  unsigned int AddPackets(uint8_t** data, unsigned int frames, unsigned int offset) override;
  void GetDelay(AEDelayInfo& status) override;
  void Drain() override;

protected:
  void Process() override;

private:
  CEvent m_wake;
  CEvent m_inited;
  std::atomic<bool> m_draining{false};
  AEAudioFormat m_format;
  unsigned int m_frameBytes = 0;
  unsigned int m_bufferSize = 0;
  std::atomic<unsigned int> m_bufferLevel{0};
  double m_secondsPerByte = 0.0;
  // When the step being played ends, in steady-clock ticks; 0: none.
  std::atomic<int64_t> m_stepEnd{0};
};
