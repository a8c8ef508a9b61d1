#pragma once

#include "audio/streams/AEAudioFormat.h"

#include <string>
#include <utility>
#include <vector>

class IAEStream;
class IAESound;
class IAudioCallback;

// (label, device string) pairs for the output-device settings.
using AEDeviceLabels = std::vector<std::pair<std::string, std::string>>;

enum AEStreamOption : unsigned
{
  AESTREAM_FORCE_RESAMPLE = 1 << 0,
  AESTREAM_PAUSED = 1 << 1,
  AESTREAM_BYPASS_ADSP = 1 << 3,
};

// The process-wide audio engine as every other subsystem reaches it.
class IAE
{
public:
  virtual ~IAE() = default;

  virtual bool CanInit() { return true; }
  virtual bool Initialize() = 0;
  // Initialize in two halves, so that the caller works while the engine
  // starts: Begin starts it (what the engine is told afterwards waits behind
  // the start), Finish waits for its answer. False from Finish: not started.
  virtual bool BeginInitialize() { return true; }
  virtual bool FinishInitialize() { return Initialize(); }
  virtual void Shutdown() {}
  virtual bool Suspend() = 0;
  virtual bool Resume() = 0;
  virtual bool IsSuspended() { return true; }
  virtual void OnSettingsChange(const std::string&) {}
  virtual float GetVolume() = 0;
  virtual void SetVolume(float volume) = 0;
  virtual void SetMute(bool enabled) = 0;
  virtual bool IsMuted() = 0;
  virtual void SetSoundMode(int mode) = 0;
  virtual IAEStream* MakeStream(AEDataFormat dataFormat, unsigned int sampleRate,
                                unsigned int encodedSampleRate, const CAEChannelInfo& channelLayout,
                                unsigned int options = 0) = 0;
  virtual IAEStream* FreeStream(IAEStream* stream) = 0;
  virtual IAESound* MakeSound(const std::string& file) = 0;
  virtual void FreeSound(IAESound* sound) = 0;
  virtual void PeriodicMaintenance() = 0;
  virtual void EnumerateOutputDevices(AEDeviceLabels& devices, bool passthrough) = 0;
  virtual std::string GetDefaultDevice(bool) { return "default"; }
  virtual bool SupportsRaw(AEDataFormat, int) { return false; }
  virtual bool SupportsSilenceTimeout() { return false; }
  virtual bool HasStereoAudioChannelCount() { return false; }
  virtual bool HasHDAudioChannelCount() { return true; }
  virtual void RegisterAudioCallback(IAudioCallback*) {}
  virtual void UnregisterAudioCallback() {}
  virtual bool SupportsQualityLevel(int) { return false; }
  virtual bool IsSettingVisible(const std::string&) { return false; }
  virtual void KeepConfiguration(unsigned int) {}
  virtual void DeviceChange() {}
  virtual bool HasDSP() { return false; }
  virtual bool GetCurrentSinkFormat(AEAudioFormat&) { return false; }
};
