/* An audio DSP add-on library for the tests, in C, that drives the audio
 * callback groups itself. At creation it registers a master and a
 * post-process mode ("Tone Master" 1, "Tone Post" 2) and the menu hooks 7,
 * 7 and 8, then removes hook 7 once. It plays a tone (test_audio_tone) or
 * the caller's samples (test_audio_feed) on an engine stream of its own;
 * the tests reach the groups through the handle test_audio_root hands out. When the environment
 * holds PEMTAR_TEST_AUDIO_FORGET, a tone's stream is left open at the end. It processes no audio:
 * every DSP stream is declined. */
#define _GNU_SOURCE
#include "addons/binary/AddonInterface.h"
#include "audio/dsp/AudioDSPTypes.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define EXPORT __attribute__((visibility("default")))

static AddonCB* root;
static CB_ADSPLib* dsp;
static AEDSPModeInfo modes[2];

static const char* DspApi(void)
{
  return "0.1.8";
}
static const char* GuiApi(void)
{
  return "5.10.0";
}
static const char* NoText(void)
{
  return "";
}
static int32_t Capabilities(AEDSPAddonFeatures* features)
{
  memset(features, 0, sizeof(*features));
  features->masterProcess = 1;
  features->postProcess = 1;
  return AE_DSP_ERROR_NO_ERROR;
}
static const char* DspName(void)
{
  return "Tone DSP";
}
static const char* DspVersion(void)
{
  return "1.0.0";
}
static int32_t MenuHook(const AEDSPMenuHook* menu, const AEDSPMenuCallData* item)
{
  (void)menu;
  (void)item;
  return AE_DSP_ERROR_NO_ERROR;
}
static int32_t StreamCreate(const AEDSPStreamSetup* setup, const AEDSPStreamInfo* info,
                            AEDSPStreamHandle* handle)
{
  (void)setup;
  (void)info;
  (void)handle;
  return AE_DSP_ERROR_IGNORE_ME;
}

static void Mode(AEDSPModeInfo* mode, int type, unsigned int number, const char* name)
{
  memset(mode, 0, sizeof(*mode));
  mode->modeId = -1;
  mode->modeType = type;
  strncpy(mode->modeName, name, sizeof(mode->modeName) - 1);
  mode->modeNumber = number;
  mode->streamTypeFlags = AE_DSP_PRSNT_ASTREAM_BASIC | AE_DSP_PRSNT_ASTREAM_MUSIC;
  mode->modeNameId = 30010 + number;
  mode->setupNameId = 30020 + number;
  strncpy(mode->ownIconPath, "tone.png", sizeof(mode->ownIconPath) - 1);
}

static void Hook(AEDSPMenuHook* hook, int id)
{
  memset(hook, 0, sizeof(*hook));
  hook->hookId = id;
  hook->labelId = 30100 + (uint32_t)id;
  hook->category = 7;
}

EXPORT void get_addon(void* pointer)
{
  AudioDSP* functions = (AudioDSP*)pointer;
  functions->GetAudioDSPAPIVersion = DspApi;
  functions->Reserved1 = NoText;
  functions->GetGUIAPIVersion = GuiApi;
  functions->Reserved3 = NoText;
  functions->GetAddonCapabilities = Capabilities;
  functions->GetDSPName = DspName;
  functions->GetDSPVersion = DspVersion;
  functions->CallMenuHook = MenuHook;
  functions->StreamCreate = StreamCreate;
}

EXPORT ADDON_STATUS ADDON_Create(void* callbacks, void* props)
{
  AEDSPMenuHook hook;
  int i;
  (void)props;
  root = (AddonCB*)callbacks;
  if (root == NULL)
    return ADDON_STATUS_UNKNOWN;
  dsp = (CB_ADSPLib*)root->ADSPLib_RegisterMe(root->addonData);
  if (dsp == NULL)
    return ADDON_STATUS_PERMANENT_FAILURE;
  Mode(&modes[0], AE_DSP_MODE_TYPE_MASTER_PROCESS, 1, "Tone Master");
  Mode(&modes[1], AE_DSP_MODE_TYPE_POST_PROCESS, 2, "Tone Post");
  for (i = 0; i < 2; ++i)
    dsp->RegisterMode(root->addonData, &modes[i]);
  Hook(&hook, 7);
  dsp->AddMenuHook(root->addonData, &hook);
  hook.flag = 1;
  dsp->AddMenuHook(root->addonData, &hook);
  Hook(&hook, 8);
  dsp->AddMenuHook(root->addonData, &hook);
  Hook(&hook, 7);
  dsp->RemoveMenuHook(root->addonData, &hook);
  return ADDON_STATUS_OK;
}

/* The root table the program handed over, null while not created. */
EXPORT AddonCB* test_audio_root(void)
{
  return root;
}

/* The audio DSP group it registered. */
EXPORT CB_ADSPLib* test_audio_dsp(void)
{
  return dsp;
}

/* The mode ids the program wrote back at registration. */
EXPORT int test_audio_mode_id(int index)
{
  return index >= 0 && index < 2 ? modes[index].modeId : -1;
}

/* Feeds interleaved stereo float frames at the rate to a stream of its
 * own in 20 ms blocks, retrying a block the engine has no room for after
 * 1 ms, then drains and frees the stream. The frames the engine took, or
 * -1 when no stream opened. */
EXPORT long test_audio_feed(const float* samples, unsigned long total, unsigned int rate)
{
  const int32_t layout[3] = {1, 2, -1}; /* front left, front right */
  const unsigned int block = rate / 50;
  const struct timespec pause = {0, 1000000};
  CB_AudioEngineLib* engine;
  void* stream;
  unsigned long done = 0;
  int idle = 0;
  if (root == NULL)
    return -1;
  engine = (CB_AudioEngineLib*)root->AudioEngineLib_RegisterMe(root->addonData);
  if (engine == NULL)
    return -1;
  stream = engine->MakeStream(15 /* float */, rate, 0, layout, 0);
  if (stream == NULL)
    return -1;
  while (done < total && idle < 20000)
  {
    const unsigned int frames = (unsigned int)(total - done < block ? total - done : block);
    unsigned int offset = 0;
    while (offset < frames && idle < 20000)
    {
      uint8_t* planes[1];
      unsigned int taken;
      planes[0] = (uint8_t*)(samples + 2 * (done + offset));
      taken = engine->AEStream_AddData(root->addonData, stream, planes, 0, frames - offset);
      offset += taken;
      if (taken == 0)
      {
        ++idle;
        nanosleep(&pause, NULL);
      }
    }
    done += offset;
  }
  engine->AEStream_Drain(root->addonData, stream, true);
  if (getenv("PEMTAR_TEST_AUDIO_FORGET") == NULL)
    engine->FreeStream(stream);
  return (long)done;
}

/* The same with a sine of the frequency (half scale) for the seconds. */
EXPORT long test_audio_tone(double frequency, double seconds, unsigned int rate)
{
  const unsigned long total = (unsigned long)(seconds * rate);
  float* samples = (float*)malloc(sizeof(float) * 2 * (total + 1));
  unsigned long i;
  long result;
  if (samples == NULL)
    return -1;
  for (i = 0; i < total; ++i)
  {
    const float value = (float)(0.5 * sin(2.0 * M_PI * frequency * (double)i / rate));
    samples[2 * i] = value;
    samples[2 * i + 1] = value;
  }
  result = test_audio_feed(samples, total, rate);
  free(samples);
  return result;
}

EXPORT void ADDON_Stop(void) {}

EXPORT void ADDON_Destroy(void)
{
  if (root != NULL && dsp != NULL)
    root->ADSPLib_UnRegisterMe(root->addonData);
  dsp = NULL;
  root = NULL;
}

EXPORT ADDON_STATUS ADDON_GetStatus(void)
{
  return ADDON_STATUS_OK;
}

EXPORT bool ADDON_HasSettings(void)
{
  return false;
}

EXPORT unsigned int ADDON_GetSettings(ADDON_StructSetting*** settings)
{
  (void)settings;
  return 0;
}

EXPORT void ADDON_FreeSettings(void) {}

EXPORT ADDON_STATUS ADDON_SetSetting(const char* id, const void* value)
{
  (void)id;
  (void)value;
  return ADDON_STATUS_OK;
}

EXPORT void ADDON_Announce(const char* flag, const char* sender, const char* message,
                           const void* data)
{
  (void)flag;
  (void)sender;
  (void)message;
  (void)data;
}
