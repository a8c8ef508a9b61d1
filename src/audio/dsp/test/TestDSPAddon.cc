// A small DSP add-on for the tests: a gain, a channel-swap and an identity
// master mode,
// a pre-process mode that delays by one frame, and an input resampler that
// copies its input and reports 48000 Hz. Sizes and delays differ per entry,
// so a slot mixed up shows. Environment switches change its
// answers: PEMTAR_TEST_DSP_API and PEMTAR_TEST_GUI_API the interface
// versions ("null" for a null text), PEMTAR_TEST_DSP_NO_CAPS fails the
// capabilities, PEMTAR_TEST_DSP_THROW names an entry that throws, and
// PEMTAR_TEST_DSP_RESULT is what the result-answering stream entries return,
// PEMTAR_TEST_DSP_RATE the resampler's rate, PEMTAR_TEST_DSP_MASTER_DELAY the
// master modes' delay in seconds (a whole multiple of the input
// rate repeats each frame), PEMTAR_TEST_DSP_STATUS what its creation
// answers and PEMTAR_TEST_DSP_SETTING_STATUS what each setting handed to it
// answers. The counters at the end let a test see that
// every stream opened was closed.
#include "audio/dsp/AudioDSPTypes.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace
{

struct Stream
{
  unsigned int masterMode = 0;
  unsigned int inRate = 0;
  float last[AE_DSP_CH_MAX] = {};
};

std::map<uint32_t, Stream> streams;
uint32_t nextStream = 1;
std::string userPath;
std::string infoString;
int lastMenuHook = -1;
int lastMenuStream = -1;
int streamCreates = 0;
int streamDestroys = 0;

const char* Env(const char* name)
{
  return std::getenv(name);
}

void MaybeThrow(const char* entry)
{
  const char* name = Env("PEMTAR_TEST_DSP_THROW");
  if (name != nullptr && std::strcmp(name, entry) == 0)
    throw std::runtime_error(entry);
}

int32_t Result(const char* entry)
{
  MaybeThrow(entry);
  const char* value = Env("PEMTAR_TEST_DSP_RESULT");
  return value != nullptr ? std::atoi(value) : AE_DSP_ERROR_NO_ERROR;
}

const char* Version(const char* name, const char* fallback)
{
  const char* value = Env(name);
  if (value == nullptr)
    return fallback;
  return std::strcmp(value, "null") == 0 ? nullptr : value;
}

Stream* Find(const AEDSPStreamHandle* handle)
{
  const auto it = streams.find(handle->data[0]);
  return it != streams.end() ? &it->second : nullptr;
}

uint32_t Copy(float** in, float** out, uint32_t frames)
{
  for (int ch = 0; ch < AE_DSP_CH_MAX; ++ch)
    if (in[ch] != nullptr && out[ch] != nullptr)
      std::memcpy(out[ch], in[ch], frames * sizeof(float));
  return frames;
}

const char* GetAudioDSPAPIVersion()
{
  MaybeThrow("GetAudioDSPAPIVersion");
  return Version("PEMTAR_TEST_DSP_API", "0.1.8");
}
const char* GetGUIAPIVersion()
{
  MaybeThrow("GetGUIAPIVersion");
  return Version("PEMTAR_TEST_GUI_API", "5.10.0");
}
const char* Reserved()
{
  return "";
}
int32_t GetAddonCapabilities(AEDSPAddonFeatures* features)
{
  MaybeThrow("GetAddonCapabilities");
  if (Env("PEMTAR_TEST_DSP_NO_CAPS") != nullptr)
    return AE_DSP_ERROR_FAILED;
  features->inputResample = 1;
  features->preProcess = 1;
  features->masterProcess = 1;
  return AE_DSP_ERROR_NO_ERROR;
}
const char* GetDSPName()
{
  MaybeThrow("GetDSPName");
  return "Test DSP";
}
const char* GetDSPVersion()
{
  MaybeThrow("GetDSPVersion");
  return "1.2.3";
}
int32_t CallMenuHook(const AEDSPMenuHook* menu, const AEDSPMenuCallData* item)
{
  MaybeThrow("CallMenuHook");
  infoString = "menu " + std::to_string(menu->hookId) + " " + std::to_string(item->streamId);
  lastMenuHook = menu->hookId;
  lastMenuStream = static_cast<int>(item->streamId);
  return AE_DSP_ERROR_NO_ERROR;
}

int32_t StreamCreate(const AEDSPStreamSetup* setup, const AEDSPStreamInfo*,
                     AEDSPStreamHandle* handle)
{
  const int32_t result = Result("StreamCreate");
  if (result != AE_DSP_ERROR_NO_ERROR)
    return result;
  handle->data[0] = nextStream++;
  handle->data[1] = setup->streamId;
  handle->data[2] = 0;
  streams[handle->data[0]] = Stream();
  streams[handle->data[0]].inRate = setup->inSampleRate;
  ++streamCreates;
  return AE_DSP_ERROR_NO_ERROR;
}
int32_t StreamDestroy(const AEDSPStreamHandle* handle)
{
  MaybeThrow("StreamDestroy");
  if (streams.erase(handle->data[0]) > 0)
    ++streamDestroys;
  return AE_DSP_ERROR_NO_ERROR;
}
int32_t StreamIsModeSupported(const AEDSPStreamHandle* handle, int32_t type, uint32_t mode, int32_t)
{
  const int32_t result = Result("StreamIsModeSupported");
  if (result != AE_DSP_ERROR_NO_ERROR || Find(handle) == nullptr)
    return result != AE_DSP_ERROR_NO_ERROR ? result : AE_DSP_ERROR_INVALID_PARAMETERS;
  const bool known = (type == AE_DSP_MODE_TYPE_MASTER_PROCESS && mode >= 1 && mode <= 3) ||
                     (type == AE_DSP_MODE_TYPE_PRE_PROCESS && mode == 10) ||
                     (type == AE_DSP_MODE_TYPE_INPUT_RESAMPLE && mode == 20);
  return known ? AE_DSP_ERROR_NO_ERROR : AE_DSP_ERROR_IGNORE_ME;
}
int32_t StreamInitialize(const AEDSPStreamHandle*, const AEDSPStreamSetup*)
{
  return Result("StreamInitialize");
}

uint8_t InputProcess(const AEDSPStreamHandle*, const float**, uint32_t)
{
  MaybeThrow("InputProcess");
  return 1;
}
uint32_t InputResampleProcessNeededSamplesize(const AEDSPStreamHandle*)
{
  MaybeThrow("InputResampleProcessNeededSamplesize");
  return 1001;
}
int32_t ResampleRate()
{
  const char* rate = Env("PEMTAR_TEST_DSP_RATE");
  return rate != nullptr ? std::atoi(rate) : 48000;
}
uint32_t InputResampleProcess(const AEDSPStreamHandle* handle, float** in, float** out,
                              uint32_t frames)
{
  MaybeThrow("InputResampleProcess");
  const Stream* stream = Find(handle);
  const int32_t rate = ResampleRate();
  if (stream == nullptr || stream->inRate == 0 || rate <= static_cast<int32_t>(stream->inRate) ||
      rate % stream->inRate != 0)
    return Copy(in, out, frames);
  const uint32_t factor = static_cast<uint32_t>(rate) / stream->inRate;
  for (int ch = 0; ch < AE_DSP_CH_MAX; ++ch)
    if (in[ch] != nullptr && out[ch] != nullptr)
      for (uint32_t i = 0; i < frames * factor; ++i)
        out[ch][i] = in[ch][i / factor];
  return frames * factor;
}
float InputResampleGetDelay(const AEDSPStreamHandle*)
{
  MaybeThrow("InputResampleGetDelay");
  return 0.25f;
}
int32_t InputResampleSampleRate(const AEDSPStreamHandle*)
{
  MaybeThrow("InputResampleSampleRate");
  return ResampleRate();
}

uint32_t PreProcessNeededSamplesize(const AEDSPStreamHandle*, uint32_t)
{
  MaybeThrow("PreProcessNeededSamplesize");
  return 1002;
}
float PreProcessGetDelay(const AEDSPStreamHandle*, uint32_t)
{
  MaybeThrow("PreProcessGetDelay");
  return 0.001f;
}
// Delays every plane by one frame.
uint32_t PreProcess(const AEDSPStreamHandle* handle, uint32_t, float** in, float** out,
                    uint32_t frames)
{
  MaybeThrow("PreProcess");
  Stream* stream = Find(handle);
  if (stream == nullptr || frames == 0)
    return 0;
  for (int ch = 0; ch < AE_DSP_CH_MAX; ++ch)
  {
    if (in[ch] == nullptr || out[ch] == nullptr)
      continue;
    const float next = in[ch][frames - 1];
    std::memmove(out[ch] + 1, in[ch], (frames - 1) * sizeof(float));
    out[ch][0] = stream->last[ch];
    stream->last[ch] = next;
  }
  return frames;
}

int32_t MasterProcessSetMode(const AEDSPStreamHandle* handle, int32_t, uint32_t mode, int32_t)
{
  const int32_t result = Result("MasterProcessSetMode");
  Stream* stream = Find(handle);
  if (result != AE_DSP_ERROR_NO_ERROR || stream == nullptr)
    return result != AE_DSP_ERROR_NO_ERROR ? result : AE_DSP_ERROR_INVALID_PARAMETERS;
  if (mode < 1 || mode > 3)
    return AE_DSP_ERROR_INVALID_PARAMETERS;
  stream->masterMode = mode;
  return AE_DSP_ERROR_NO_ERROR;
}
uint32_t MasterProcessNeededSamplesize(const AEDSPStreamHandle*)
{
  MaybeThrow("MasterProcessNeededSamplesize");
  return 1003;
}
float MasterProcessGetDelay(const AEDSPStreamHandle*)
{
  MaybeThrow("MasterProcessGetDelay");
  const char* delay = Env("PEMTAR_TEST_DSP_MASTER_DELAY");
  return delay != nullptr ? static_cast<float>(std::atof(delay)) : 0.5f;
}
int32_t MasterProcessGetOutChannels(const AEDSPStreamHandle*, uint32_t* flags)
{
  MaybeThrow("MasterProcessGetOutChannels");
  *flags = (1u << AE_DSP_CH_FL) | (1u << AE_DSP_CH_FR);
  return 2;
}
// Mode 1 halves every sample; mode 2 swaps the front left and right planes;
// mode 3 copies.
uint32_t MasterProcess(const AEDSPStreamHandle* handle, float** in, float** out, uint32_t frames)
{
  MaybeThrow("MasterProcess");
  Stream* stream = Find(handle);
  if (stream == nullptr || stream->masterMode == 0)
    return 0;
  if (stream->masterMode == 3)
    return Copy(in, out, frames);
  if (stream->masterMode == 2)
  {
    std::memcpy(out[AE_DSP_CH_FL], in[AE_DSP_CH_FR], frames * sizeof(float));
    std::memcpy(out[AE_DSP_CH_FR], in[AE_DSP_CH_FL], frames * sizeof(float));
    return frames;
  }
  for (int ch = 0; ch < AE_DSP_CH_MAX; ++ch)
    if (in[ch] != nullptr && out[ch] != nullptr)
      for (uint32_t i = 0; i < frames; ++i)
        out[ch][i] = in[ch][i] * 0.5f;
  return frames;
}
const char* MasterProcessGetStreamInfoString(const AEDSPStreamHandle* handle)
{
  MaybeThrow("MasterProcessGetStreamInfoString");
  Stream* stream = Find(handle);
  infoString = "mode " + std::to_string(stream != nullptr ? stream->masterMode : 0) + " in " +
               userPath;
  return infoString.c_str();
}

uint32_t PostProcessNeededSamplesize(const AEDSPStreamHandle*, uint32_t)
{
  MaybeThrow("PostProcessNeededSamplesize");
  return 1004;
}
float PostProcessGetDelay(const AEDSPStreamHandle*, uint32_t)
{
  MaybeThrow("PostProcessGetDelay");
  return 0.125f;
}
uint32_t PostProcess(const AEDSPStreamHandle*, uint32_t, float** in, float** out, uint32_t frames)
{
  MaybeThrow("PostProcess");
  return Copy(in, out, frames);
}
uint32_t OutputResampleProcessNeededSamplesize(const AEDSPStreamHandle*)
{
  MaybeThrow("OutputResampleProcessNeededSamplesize");
  return 1005;
}
uint32_t OutputResampleProcess(const AEDSPStreamHandle*, float** in, float** out, uint32_t frames)
{
  MaybeThrow("OutputResampleProcess");
  return Copy(in, out, frames);
}
float OutputResampleGetDelay(const AEDSPStreamHandle*)
{
  MaybeThrow("OutputResampleGetDelay");
  return 0.0625f;
}
int32_t OutputResampleSampleRate(const AEDSPStreamHandle*)
{
  MaybeThrow("OutputResampleSampleRate");
  return 44100;
}

} // namespace

extern "C"
{

  __attribute__((visibility("default"))) void get_addon(AudioDSP* table)
  {
    table->GetAudioDSPAPIVersion = GetAudioDSPAPIVersion;
    table->Reserved1 = Reserved;
    table->GetGUIAPIVersion = GetGUIAPIVersion;
    table->Reserved3 = Reserved;
    table->GetAddonCapabilities = GetAddonCapabilities;
    table->GetDSPName = GetDSPName;
    table->GetDSPVersion = GetDSPVersion;
    table->CallMenuHook = CallMenuHook;
    table->StreamCreate = StreamCreate;
    table->StreamDestroy = StreamDestroy;
    table->StreamIsModeSupported = StreamIsModeSupported;
    table->StreamInitialize = StreamInitialize;
    table->InputProcess = InputProcess;
    table->InputResampleProcessNeededSamplesize = InputResampleProcessNeededSamplesize;
    table->InputResampleProcess = InputResampleProcess;
    table->InputResampleGetDelay = InputResampleGetDelay;
    table->InputResampleSampleRate = InputResampleSampleRate;
    table->PreProcessNeededSamplesize = PreProcessNeededSamplesize;
    table->PreProcessGetDelay = PreProcessGetDelay;
    table->PreProcess = PreProcess;
    table->MasterProcessSetMode = MasterProcessSetMode;
    table->MasterProcessNeededSamplesize = MasterProcessNeededSamplesize;
    table->MasterProcessGetDelay = MasterProcessGetDelay;
    table->MasterProcessGetOutChannels = MasterProcessGetOutChannels;
    table->MasterProcess = MasterProcess;
    table->MasterProcessGetStreamInfoString = MasterProcessGetStreamInfoString;
    table->PostProcessNeededSamplesize = PostProcessNeededSamplesize;
    table->PostProcessGetDelay = PostProcessGetDelay;
    table->PostProcess = PostProcess;
    table->OutputResampleProcessNeededSamplesize = OutputResampleProcessNeededSamplesize;
    table->OutputResampleProcess = OutputResampleProcess;
    table->OutputResampleGetDelay = OutputResampleGetDelay;
    table->OutputResampleSampleRate = OutputResampleSampleRate;
  }

  __attribute__((visibility("default"))) int32_t ADDON_Create(void*, void* props)
  {
    const auto* properties = static_cast<const AE_DSP_PROPERTIES*>(props);
    if (properties == nullptr || properties->strUserPath == nullptr)
      return 4;
    userPath = properties->strUserPath;
    const char* status = Env("PEMTAR_TEST_DSP_STATUS");
    return status != nullptr ? std::atoi(status) : 0;
  }
  __attribute__((visibility("default"))) void ADDON_Stop() {}
  // For the tests, not part of the add-on interface.
  __attribute__((visibility("default"))) int pemtar_test_dsp_stream_creates()
  {
    return streamCreates;
  }
  __attribute__((visibility("default"))) int pemtar_test_dsp_stream_destroys()
  {
    return streamDestroys;
  }
  // The hook id and stream id of the last menu called, -1 before any.
  __attribute__((visibility("default"))) int pemtar_test_dsp_last_menu_hook()
  {
    return lastMenuHook;
  }
  __attribute__((visibility("default"))) int pemtar_test_dsp_last_menu_stream()
  {
    return lastMenuStream;
  }
  __attribute__((visibility("default"))) void ADDON_Destroy()
  {
    streams.clear();
    userPath.clear();
  }
  __attribute__((visibility("default"))) int32_t ADDON_GetStatus()
  {
    return 0;
  }
  __attribute__((visibility("default"))) uint8_t ADDON_HasSettings()
  {
    return 0;
  }
  __attribute__((visibility("default"))) uint32_t ADDON_GetSettings(void***)
  {
    return 0;
  }
  __attribute__((visibility("default"))) void ADDON_FreeSettings() {}
  __attribute__((visibility("default"))) int32_t ADDON_SetSetting(const char*, const void*)
  {
    const char* status = Env("PEMTAR_TEST_DSP_SETTING_STATUS");
    return status != nullptr ? std::atoi(status) : 0;
  }
  __attribute__((visibility("default"))) void ADDON_Announce(const char*, const char*, const char*,
                                                             const void*)
  {}

} // extern "C"
