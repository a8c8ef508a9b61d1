#pragma once

#include "addons/binary/AddonInterface.h"

#include <memory>

class IAEStream;

namespace ADDON
{

class CAddonDllBase;

// The audio engine group of one root: an add-on opens streams of its own on
// the engine and drives them. The engine answers through streams only the
// callbacks handed out: a pointer the program did not make, or one already
// freed, is refused. Making and freeing a stream carry no handle, so a stream
// belongs to the first group whose entry uses it; the streams a group owns
// are freed when it goes (the add-on unloads), freed or not by the add-on.
class CAddonCallbacksAudioEngine
{
public:
  explicit CAddonCallbacksAudioEngine(CAddonDllBase* addon);
  ~CAddonCallbacksAudioEngine();
  CAddonCallbacksAudioEngine(const CAddonCallbacksAudioEngine&) = delete;
  CAddonCallbacksAudioEngine& operator=(const CAddonCallbacksAudioEngine&) = delete;

  CB_AudioEngineLib* GetCallbacks() { return m_callbacks.get(); }
  CAddonDllBase* GetAddon() const { return m_addon; }

  static AEStreamHandle AudioEngine_MakeStream(int32_t dataFormat, uint32_t sampleRate,
                                               uint32_t encodedRate, const int32_t* channels,
                                               uint32_t options);
  static void AudioEngine_FreeStream(AEStreamHandle stream);
  static bool AudioEngine_GetCurrentSinkFormat(void* addonData, AddonSinkFormat* format);
  static uint32_t AEStream_GetSpace(void* addonData, AEStreamHandle stream);
  static uint32_t AEStream_AddData(void* addonData, AEStreamHandle stream, uint8_t* const* data,
                                   uint32_t offset, uint32_t frames);
  static double AEStream_GetDelay(void* addonData, AEStreamHandle stream);
  static bool AEStream_IsBuffering(void* addonData, AEStreamHandle stream);
  static double AEStream_GetCacheTime(void* addonData, AEStreamHandle stream);
  static double AEStream_GetCacheTotal(void* addonData, AEStreamHandle stream);
  static void AEStream_Pause(void* addonData, AEStreamHandle stream);
  static void AEStream_Resume(void* addonData, AEStreamHandle stream);
  static void AEStream_Drain(void* addonData, AEStreamHandle stream, bool wait);
  static bool AEStream_IsDraining(void* addonData, AEStreamHandle stream);
  static bool AEStream_IsDrained(void* addonData, AEStreamHandle stream);
  static void AEStream_Flush(void* addonData, AEStreamHandle stream);
  static float AEStream_GetVolume(void* addonData, AEStreamHandle stream);
  static void AEStream_SetVolume(void* addonData, AEStreamHandle stream, float volume);
  static float AEStream_GetAmplification(void* addonData, AEStreamHandle stream);
  static void AEStream_SetAmplification(void* addonData, AEStreamHandle stream, float amplify);
  static uint32_t AEStream_GetFrameSize(void* addonData, AEStreamHandle stream);
  static uint32_t AEStream_GetChannelCount(void* addonData, AEStreamHandle stream);
  static uint32_t AEStream_GetSampleRate(void* addonData, AEStreamHandle stream);
  static uint32_t AEStream_GetEncodedSampleRate(void* addonData, AEStreamHandle stream);
  static int32_t AEStream_GetDataFormat(void* addonData, AEStreamHandle stream);
  static double AEStream_GetResampleRatio(void* addonData, AEStreamHandle stream);
  static bool AEStream_SetResampleRatio(void* addonData, AEStreamHandle stream, double ratio);
  static void AEStream_Discontinuity(void* addonData, AEStreamHandle stream);

private:
  std::unique_ptr<CB_AudioEngineLib> m_callbacks;
  CAddonDllBase* m_addon;
};

} // namespace ADDON
