#pragma once

#include "audio/sinks/AESinkFactory.h"
#include "audio/streams/AEAudioFormat.h"
#include "core/Actor.h"
#include "core/CriticalSection.h"
#include "core/Deadline.h"
#include "core/Event.h"
#include "core/Thread.h"

#include <atomic>
#include <memory>
#include <string>

class IAESink;

namespace ActiveAE
{

class CEngineStats;
struct AESampleBuffer;

// Payload of CONFIGURE.
struct SinkConfig
{
  AEAudioFormat format;
  CEngineStats* stats = nullptr;
  const std::string* device = nullptr;
};

// Payload of the ACC that answers CONFIGURE.
struct SinkReply
{
  AEAudioFormat format;
  float cacheTotal = 0.0f;
  float latency = 0.0f;
  bool hasVolume = false;
};

class CSinkControlProtocol : public Actor::Protocol
{
public:
  CSinkControlProtocol(std::string name, CEvent* inEvent, CEvent* outEvent)
      : Protocol(std::move(name), inEvent, outEvent)
  {}
  enum OutSignal
  {
    CONFIGURE = 0,
    UNCONFIGURE,
    STREAMING,
    APPFOCUSED,
    VOLUME,
    FLUSH,
    TIMEOUT,
  };
  enum InSignal
  {
    ACC = 0,
    ERR,
  };
};

class CSinkDataProtocol : public Actor::Protocol
{
public:
  CSinkDataProtocol(std::string name, CEvent* inEvent, CEvent* outEvent)
      : Protocol(std::move(name), inEvent, outEvent)
  {}
  enum OutSignal
  {
    SAMPLE = 0,
    DRAIN,
  };
  enum InSignal
  {
    RETURNSAMPLE = 0,
    ACC,
  };
};

// The engine's second thread, "AESink": it owns the open sink and opens,
// feeds with silence, drains, closes and reopens it as the engine's
// messages and its own time-outs say. The engine talks to it only through
// the two ports; the device queries run on their caller's thread.
class CActiveAESink : public CThread
{
public:
  enum State
  {
    TOP = 0,
    UNCONFIGURED,
    CONFIGURED,
    SUSPENDED,
    IDLE,
    PLAYING,
    SILENCE,
  };

  explicit CActiveAESink(CEvent* inMsgEvent);
  ~CActiveAESink() override;

  // Stops the thread, drops what the ports hold and closes the sink.
  void Dispose();

  // Without retryWhenEmpty the list is read once: only the engine thread,
  // at its start and at device changes, waits for devices to appear.
  void EnumerateSinkList(bool force, bool retryWhenEmpty = false);
  void PrintSinks();
  std::string GetDefaultDevice(bool passthrough);
  AEDeviceType GetDeviceType(const std::string& device);
  bool HasPassthroughDevice();
  bool SupportsFormat(const std::string& device, AEDataFormat format, int sampleRate);

  // The state the thread is in, for the engine's diagnostics.
  int GetState() const { return m_state.load(); }
  // How long the thread waits for its next message (CDeadline::Infinite:
  // until one comes).
  unsigned int GetWaitTimeout() const { return m_waitTimeout.load(); }

  CSinkControlProtocol m_controlPort;
  CSinkDataProtocol m_dataPort;

protected:
  void Process() override;
  void StateMachine(int signal, Actor::Protocol* port, Actor::Message* msg);
  void OpenSink();
  unsigned int OutputSamples(AESampleBuffer* samples);
  void GenerateNoise();
  void GetDeviceFriendlyName(const std::string& device);
  void SetSilenceTimer();
  unsigned int SilenceTimeout() const;
  unsigned int SilencePace(unsigned int delayMs, unsigned int elapsedMs) const;
  void ReturnBuffers();
  void CloseSink(bool drain);
  void SleepOnThread(unsigned int milliseconds);
  // Waits that long for room in the device; true when a stop, or a flush
  // the engine waits for, ends the wait first.
  bool WaitForRoom(unsigned int milliseconds);

  CEvent m_outMsgEvent;
  CEvent* m_inMsgEvent;
  std::atomic<int> m_state{UNCONFIGURED};
  bool m_selfTrigger = false;
  std::atomic<unsigned int> m_waitTimeout{1000};
  bool m_stateError = false;
  unsigned int m_silenceTimeout = 0;
  bool m_appFocused = true;
  bool m_streaming = false;
  CDeadline m_silenceTimer;
  AESampleBuffer* m_sampleOfSilence = nullptr;
  int m_swapState = 0;
  std::string m_deviceFriendlyName;
  std::string m_device;
  AESinkInfoList m_sinkInfoList;
  CCriticalSection m_sinkInfoListLock;
  std::unique_ptr<IAESink> m_sink;
  AEAudioFormat m_sinkFormat;
  AEAudioFormat m_requestedFormat;
  CEngineStats* m_stats = nullptr;
  float m_volume = 0.0f;
  int m_sinkLatency = 0;
};

} // namespace ActiveAE
