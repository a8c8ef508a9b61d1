/*
 * Takes streams and interface sounds from client threads, mixes them on one engine thread and
 * passes the result on to a sink thread. Requests are expressed as signals on two ports, one for
 * control and one for data, with the small message structs as their payloads. Process and
 * StateMachine form the receiving side, with HandleTop and HandleConfigured as handlers for groups
 * of states. Starting can be done in two halves, BeginInitialize first and FinishInitialize after
 * it. Buffer pools that are no longer wanted go to a discard list instead of being deleted on the
 * spot.
 */
#pragma once

#include "audio/engine/EngineStats.h"
#include "audio/engine/IAE.h"
#include "audio/sinks/ActiveAESink.h"
#include "audio/streams/AEAudioFormat.h"
#include "audio/streams/ActiveAEBufferPoolResample.h"
#include "audio/streams/IAEEncoder.h"
#include "core/Actor.h"
#include "core/CriticalSection.h"
#include "core/Deadline.h"
#include "core/Event.h"
#include "core/Thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace ActiveAE
{

class CActiveAEBufferPool;
class CActiveAEBufferPoolResample;
class CActiveAEStream;
class CActiveAESound;
struct AESampleBuffer;

class CActiveAEControlProtocol : public Actor::Protocol
{
public:
  CActiveAEControlProtocol(std::string name, CEvent* inEvent, CEvent* outEvent)
      : Protocol(std::move(name), inEvent, outEvent)
  {}
  // Signal numbers are unique only within one enum: INIT here and NEWSOUND on the data port are
  // both 0. A handler must therefore look at the port as well as the number, which is why
  // StateMachine takes both.
  enum OutSignal
  {
    INIT = 0,
    RECONFIGURE,
    SUSPEND,
    DEVICECHANGE,
    MUTE,
    VOLUME,
    PAUSESTREAM,
    RESUMESTREAM,
    FLUSHSTREAM,
    STREAMRGAIN,
    STREAMVOLUME,
    STREAMAMP,
    STREAMRESAMPLERATIO,
    STREAMFADE,
    STREAMCODECINFO,
    STOPSOUND,
    GETSTATE,
    DISPLAYLOST,
    DISPLAYRESET,
    APPFOCUSED,
    KEEPCONFIG,
    TIMEOUT,
  };
  enum InSignal
  {
    ACC = 0,
    ERR,
  };
};

class CActiveAEDataProtocol : public Actor::Protocol
{
public:
  CActiveAEDataProtocol(std::string name, CEvent* inEvent, CEvent* outEvent)
      : Protocol(std::move(name), inEvent, outEvent)
  {}
  enum OutSignal
  {
    NEWSOUND = 0,
    PLAYSOUND,
    FREESOUND,
    NEWSTREAM,
    FREESTREAM,
    STREAMSAMPLE,
    DRAINSTREAM,
  };
  // ACC and ERR have the same values as in the control protocol, 0 and 1, but they are separate
  // enumerators. Keep the two enums in step if code is ever to treat replies from both ports
  // alike.
  enum InSignal
  {
    ACC = 0,
    ERR,
    STREAMBUFFER,
    STREAMDRAINED,
  };
};

// Holds the format by value, so the sender's own format object need not outlive the request. The
// zero default for options matches the default argument of MakeStream.
struct MsgStreamNew
{
  AEAudioFormat format;
  unsigned int options = 0;
};

// Carries two addresses and no ownership, so the buffer and the stream must both stay alive until
// the receiver has dealt with the message.
struct MsgStreamSample
{
  AESampleBuffer* buffer = nullptr;
  CActiveAEStream* stream = nullptr;
};

struct MsgStreamParameter
{
  CActiveAEStream* stream = nullptr;
  // Only one member is meaningful at a time, and nothing in the struct records which. Sender and
  // receiver have to agree on it through the signal: a volume is one float, a resample ratio a
  // double, and the three codec values of SetStreamCodecInfo fit int_par[0] to int_par[2] in an
  // agreed order.
  union
  {
    float float_par;
    double double_par;
    int int_par[3];
  } parameter{};
};

// A fade needs two floats and a duration together, which the one-value union above cannot hold.
// For example, from 1.0, target 0.0 and millis 500 describes a fade to silence over half a second.
struct MsgStreamFade
{
  CActiveAEStream* stream = nullptr;
  float from = 0.0f;
  float target = 0.0f;
  unsigned int millis = 0;
};

enum AEMode
{
  MODE_RAW = 0,
  MODE_TRANSCODE,
  MODE_PCM,
};

// Plain values with defaults, so a whole set can be copied or kept as a snapshot. ApplySettings
// receives a set as an argument, and so can be run against one other than m_settings.
struct EngineSettings
{
  std::string device;
  std::string driver;
  std::string passthroughdevice;
  int channels = 0;
  bool ac3passthrough = false;
  bool ac3transcode = false;
  bool eac3passthrough = false;
  bool dtspassthrough = false;
  bool truehdpassthrough = false;
  bool dtshdpassthrough = false;
  bool stereoupmix = false;
  bool normalizelevels = true;
  bool passthrough = false;
  bool dspaddonsenabled = false;
  int config = 0;
  int guisoundmode = 0;
  unsigned int samplerate = 0;
  int resampleQuality = 0;
};

// The sink thread with the driver list readable by the engine's device
// queries.
class CEngineSink : public CActiveAESink
{
public:
  using CActiveAESink::CActiveAESink;
  AESinkInfoList GetSinkList()
  {
    // The returned list is copied before the lock is released, so the caller can walk its copy
    // without holding the lock. Returning a reference instead would let the list change under the
    // reader.
    CScopedLock lock(m_sinkInfoListLock);
    return m_sinkInfoList;
  }
};

// The engine: one thread, "ActiveAE", owns every piece of its state and is
// reached only through its ports; the sink thread runs beside it.
class CActiveAE : public IAE, protected CThread
{
public:
  enum EngineState
  {
    ENGINE_TOP = 0,
    ENGINE_ERROR,
    ENGINE_UNCONFIGURED,
    ENGINE_RECONFIGURING,
    ENGINE_CONFIGURED,
    ENGINE_SUSPENDED,
    ENGINE_IDLE,
    ENGINE_PLAYING,
  };

  CActiveAE();
  ~CActiveAE() override;

  bool Initialize() override;
  bool BeginInitialize() override;
  bool FinishInitialize() override;
  void Shutdown() override;
  bool Suspend() override;
  bool Resume() override;
  bool IsSuspended() override;
  void OnSettingsChange(const std::string& key) override;
  float GetVolume() override;
  void SetVolume(float volume) override;
  void SetMute(bool enabled) override;
  bool IsMuted() override;
  void SetSoundMode(int) override {}
  IAEStream* MakeStream(AEDataFormat dataFormat, unsigned int sampleRate,
                        unsigned int encodedSampleRate, const CAEChannelInfo& channelLayout,
                        unsigned int options = 0) override;
  IAEStream* FreeStream(IAEStream* stream) override;
  IAESound* MakeSound(const std::string& file) override;
  void FreeSound(IAESound* sound) override;
  void PeriodicMaintenance() override {}
  void EnumerateOutputDevices(AEDeviceLabels& devices, bool passthrough) override;
  std::string GetDefaultDevice(bool passthrough) override;
  bool SupportsRaw(AEDataFormat format, int sampleRate) override;
  bool SupportsSilenceTimeout() override { return true; }
  bool HasStereoAudioChannelCount() override;
  bool HasHDAudioChannelCount() override;
  void RegisterAudioCallback(IAudioCallback* callback) override;
  void UnregisterAudioCallback() override;
  bool SupportsQualityLevel(int level) override;
  bool IsSettingVisible(const std::string& key) override;
  void KeepConfiguration(unsigned int millis) override;
  void DeviceChange() override;
  bool HasDSP() override;
  bool GetCurrentSinkFormat(AEAudioFormat& sinkFormat) override;

  void OnLostDevice();
  void OnResetDevice();
  void OnAppFocusChange(bool focus);

  // Called by the streams on their client threads.
  void FlushStream(CActiveAEStream* stream);
  void PauseStream(CActiveAEStream* stream, bool pause);
  void SetStreamAmplification(CActiveAEStream* stream, float amplify);
  void SetStreamReplayGain(CActiveAEStream* stream, float rgain);
  void SetStreamVolume(CActiveAEStream* stream, float volume);
  void SetStreamResampleRatio(CActiveAEStream* stream, double ratio);
  void SetStreamFade(CActiveAEStream* stream, float from, float target, unsigned int millis);
  void SetStreamCodecInfo(CActiveAEStream* stream, int profile, int matrixEncoding,
                          int audioServiceType);
  // Points into the engine object itself: the caller must not delete it or use it after the engine
  // is gone.
  CEngineStats* GetStats() { return &m_stats; }

  // Called by the sounds on any thread.
  void PlaySound(CActiveAESound* sound);
  void StopSound(CActiveAESound* sound);

  CActiveAEControlProtocol m_controlPort;
  // The start queued by BeginInitialize, until FinishInitialize has its answer.
  Actor::Message* m_pendingInit = nullptr;
  // Whether the last start was answered: FinishInitialize asked again.
  bool m_initAnswered = false;
  CActiveAEDataProtocol m_dataPort;

protected:
  void Process() override;
  void StateMachine(int signal, Actor::Protocol* port, Actor::Message* msg);
  bool HandleTop(int signal, Actor::Protocol* port, Actor::Message* msg);
  bool HandleConfigured(int signal, Actor::Protocol* port, Actor::Message* msg);
  void AfterConfigure(int nextState);
  void StopEngineThread();

  // Output configuration.
  void Configure(const AEAudioFormat* desiredFmt = nullptr);
  bool InitSink();
  void DrainSink();
  void UnconfigureSink();
  void FlushEngine();
  // Moves a pool to the discard list, leaving the caller's pointer null. An empty pointer is
  // skipped, so retiring the same member twice adds one entry, not two. The pool outlives the
  // call, so addresses of it held elsewhere do not dangle yet.
  template<class Pool>
  void Retire(std::unique_ptr<Pool>& pool)
  {
    if (pool)
      m_discardBufferPools.emplace_back(pool.release());
  }
  // Takes the raw pointer by reference, so the caller's own variable can be changed; Retire
  // accepts only unique_ptr members.
  void RetireStage(CActiveAEBufferPoolResample*& stage);

  // Output format rules.
  void LoadSettings();
  // A null desiredFmt is a normal call, meaning that no particular format is requested, and must
  // be tested for before use.
  AEAudioFormat GetInputFormat(const AEAudioFormat* desiredFmt = nullptr);
  // Changes format in place. The mode result is optional and null by default, so it may be written
  // only after a check.
  void ApplySettings(AEAudioFormat& format, const EngineSettings& settings, int* mode = nullptr);
  bool NeedReconfigureBuffers();
  bool NeedReconfigureSink();
  void ChangeResamplers();
  static bool FormatsMatch(const AEAudioFormat& fmt1, const AEAudioFormat& fmt2);

  // Mixing and buffer stages.
  bool RunStages();
  bool HasWork();
  // Both out and clipped are references, so one call can pass a buffer and the clipping result on
  // to the call for the next stream.
  void MixStream(CActiveAEStream* stream, AESampleBuffer*& out, bool& clipped, bool first);
  void VisualisationStep(AESampleBuffer* out);
  void Deamplify(AESampleBuffer* buffer);

  // Interface sounds.
  bool SoundsMayPlay() const;
  // Whether the idle tick has sounds to convert or pools to free.
  bool HasIdleWork() const;
  void PlaySoundRequest(CActiveAESound* sound);
  void StopSoundRequest(CActiveAESound* sound);
  void FreeSoundRequest(CActiveAESound* sound);
  void ResampleSounds();
  bool ResampleSound(CActiveAESound* sound);
  void MixSounds(AESampleBuffer* out);
  CActiveAEStream* CreateStream(const MsgStreamNew& streamMsg);
  void DiscardStream(CActiveAEStream* stream);
  void SFlushStream(CActiveAEStream* stream);
  void SignalDrained(CActiveAEStream* stream);
  void ClearDiscardedBuffers();
  // The list is a fresh copy but its elements are plain pointers, valid only while the objects
  // behind them exist.
  std::list<AEStreamTimes*> StreamTimes() const;
  bool IsKnownStream(const CActiveAEStream* stream) const;

  // Both events are declared after the two ports and so are constructed later. A port may store an
  // event's address in its constructor but must not use the event there.
  CEvent m_inMsgEvent;
  CEvent m_outMsgEvent;
  CEngineStats m_stats;
  CEngineSink m_sink;

  int m_state = ENGINE_UNCONFIGURED;
  unsigned int m_waitTimeout = 1000;
  bool m_stateError = false;
  bool m_drainPending = false;
  CDeadline m_drainTimer;
  unsigned int m_keepConfigMs = 0;
  bool m_deferData = false;
  std::deque<int64_t> m_deviceChangeTimes;
  int m_mode = MODE_PCM;
  bool m_muted = false;
  float m_volume = 1.0f;
  float m_volumeScaled = 1.0f;
  bool m_sinkHasVolume = false;

  // Read and written by callers on any thread.
  std::atomic<float> m_aeVolume{1.0f};
  std::atomic<bool> m_aeMuted{false};

  EngineSettings m_settings;
  AEAudioFormat m_sinkRequestFormat;
  AEAudioFormat m_sinkFormat;
  AEAudioFormat m_internalFormat;
  AEAudioFormat m_encoderFormat;
  AEAudioFormat m_inputFormat;
  std::string m_currDevice;
  std::string m_sinkDeviceRequest;
  std::unique_ptr<CActiveAEBufferPoolResample> m_sinkBuffers;
  std::unique_ptr<CActiveAEBufferPool> m_silenceBuffers;
  std::unique_ptr<IAEEncoder> m_encoder;
  std::unique_ptr<CActiveAEBufferPool> m_encoderBuffers;
  std::unique_ptr<CActiveAEBufferPool> m_vizBuffersInput;
  std::unique_ptr<CActiveAEBufferPoolResample> m_vizBuffers;
  // Holds both kinds of pool through the base type, so deleting an entry relies on
  // CActiveAEBufferPool having a virtual destructor.
  std::list<std::unique_ptr<CActiveAEBufferPool>> m_discardBufferPools;
  // Plain pointers: removing an entry does not delete the stream, and a deleted stream must not
  // remain listed.
  std::list<CActiveAEStream*> m_streams;

  // Progress is kept per entry and not in the sound, so one sound can be listed twice at different
  // positions, say 0 and 4800 samples.
  struct SoundState
  {
    CActiveAESound* sound;
    int samplesPlayed;
  };
  // A sound can be referenced here and in m_soundsPlaying at once, so both must be cleared of it
  // before it is deleted.
  std::vector<CActiveAESound*> m_sounds;
  std::list<SoundState> m_soundsPlaying;
  bool m_soundForced = false;

  CCriticalSection m_vizLock;
  // Null while no callback is set, so it has to be checked before each use.
  IAudioCallback* m_audioCallback = nullptr;
  bool m_vizInitialized = false;
};

} // namespace ActiveAE
