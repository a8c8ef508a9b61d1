#pragma once

/* The binary interface between the program and an audio DSP add-on: the
 * function table the library fills, and the records that cross it. Plain C,
 * so that add-ons built by other compilers share it; the layouts are those of
 * the 64-bit platform and are fixed by the asserts at the end. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

  /* Results of most entries. */
  typedef enum
  {
    AE_DSP_ERROR_NO_ERROR = 0,
    AE_DSP_ERROR_UNKNOWN = -1,
    AE_DSP_ERROR_IGNORE_ME = -2, /* declined without error: never logged */
    AE_DSP_ERROR_NOT_IMPLEMENTED = -3,
    AE_DSP_ERROR_REJECTED = -4,
    AE_DSP_ERROR_INVALID_PARAMETERS = -5,
    AE_DSP_ERROR_INVALID_SAMPLERATE = -6,
    AE_DSP_ERROR_INVALID_IN_CHANNELS = -7,
    AE_DSP_ERROR_INVALID_OUT_CHANNELS = -8,
    AE_DSP_ERROR_FAILED = -9
  } AEDSPResult;

  typedef enum
  {
    AE_DSP_ASTREAM_INVALID = -1,
    AE_DSP_ASTREAM_BASIC = 0,
    AE_DSP_ASTREAM_MUSIC = 1,
    AE_DSP_ASTREAM_MOVIE = 2,
    AE_DSP_ASTREAM_GAME = 3,
    AE_DSP_ASTREAM_APP = 4,
    AE_DSP_ASTREAM_PHONE = 5,
    AE_DSP_ASTREAM_MESSAGE = 6,
    AE_DSP_ASTREAM_AUTO = 7
  } AEDSPStreamType;

/* Stream types as bits of a mode's stream-type flags: Phone and Message
 * swap places against their numbers. */
#define AE_DSP_PRSNT_ASTREAM_BASIC 0x01
#define AE_DSP_PRSNT_ASTREAM_MUSIC 0x02
#define AE_DSP_PRSNT_ASTREAM_MOVIE 0x04
#define AE_DSP_PRSNT_ASTREAM_GAME 0x08
#define AE_DSP_PRSNT_ASTREAM_APP 0x10
#define AE_DSP_PRSNT_ASTREAM_MESSAGE 0x20
#define AE_DSP_PRSNT_ASTREAM_PHONE 0x40

  typedef enum
  {
    AE_DSP_ABASE_STEREO = 0,
    AE_DSP_ABASE_MONO = 1,
    AE_DSP_ABASE_MULTICHANNEL = 2,
    AE_DSP_ABASE_AC3 = 3,
    AE_DSP_ABASE_EAC3 = 4,
    AE_DSP_ABASE_DTS = 5,
    AE_DSP_ABASE_DTSHD_MA = 6,
    AE_DSP_ABASE_DTSHD_HRA = 7,
    AE_DSP_ABASE_TRUEHD = 8,
    AE_DSP_ABASE_MLP = 9,
    AE_DSP_ABASE_FLAC = 10,
    AE_DSP_ABASE_MAX = 11
  } AEDSPBaseType;

  typedef enum
  {
    AE_DSP_MODE_TYPE_UNDEFINED = -1,
    AE_DSP_MODE_TYPE_INPUT_RESAMPLE = 0,
    AE_DSP_MODE_TYPE_PRE_PROCESS = 1,
    AE_DSP_MODE_TYPE_MASTER_PROCESS = 2,
    AE_DSP_MODE_TYPE_POST_PROCESS = 3,
    AE_DSP_MODE_TYPE_OUTPUT_RESAMPLE = 4,
    AE_DSP_MODE_TYPE_MAX = 5
  } AEDSPModeType;

  /* Plane index of each channel; its flag bit is 1 << index. Planes 18 and 19
   * exist in every plane array but carry no channel. */
  enum
  {
    AE_DSP_CH_FL = 0,
    AE_DSP_CH_FR,
    AE_DSP_CH_FC,
    AE_DSP_CH_LFE,
    AE_DSP_CH_BL,
    AE_DSP_CH_BR,
    AE_DSP_CH_FLOC,
    AE_DSP_CH_FROC,
    AE_DSP_CH_BC,
    AE_DSP_CH_SL,
    AE_DSP_CH_SR,
    AE_DSP_CH_TFL,
    AE_DSP_CH_TFR,
    AE_DSP_CH_TFC,
    AE_DSP_CH_TC,
    AE_DSP_CH_TBL,
    AE_DSP_CH_TBR,
    AE_DSP_CH_TBC,
    AE_DSP_CH_MAX = 20
  };

  /* Handed to "ADDON_Create"; the program keeps the texts alive while the
   * add-on is created. */
  typedef struct AE_DSP_PROPERTIES
  {
    const char* strUserPath;
    const char* strAddonPath;
  } AE_DSP_PROPERTIES;

  /* One byte per stage, 0 = not offered. */
  typedef struct AEDSPAddonFeatures
  {
    uint8_t inputProcess;
    uint8_t inputResample;
    uint8_t preProcess;
    uint8_t masterProcess;
    uint8_t postProcess;
    uint8_t outputResample;
  } AEDSPAddonFeatures;

  /* Filled by the add-on in StreamCreate; the program never reads it. */
  typedef struct AEDSPStreamHandle
  {
    uint32_t data[3];
  } AEDSPStreamHandle;

  typedef struct AEDSPStreamSetup
  {
    uint32_t streamId;
    int32_t streamType; /* AEDSPStreamType */
    int32_t inChannels;
    uint32_t inChannelFlags;
    int32_t inFrames;
    uint32_t inSampleRate;
    int32_t processFrames;
    uint32_t processSampleRate;
    int32_t outChannels;
    uint32_t outChannelFlags;
    int32_t outFrames;
    uint32_t outSampleRate;
    uint8_t inputResampling;
    uint8_t stereoUpmix;
    uint8_t padding[2];
    int32_t quality;
  } AEDSPStreamSetup;

  /* Codec-dependent part of the stream information; zero where not named. */
  typedef union AEDSPCodecProfile
  {
    struct
    {
      uint32_t surroundMatrix;
      uint32_t serviceType;
    } ac3; /* AC-3, E-AC-3; TrueHD and MLP use surroundMatrix alone */
    struct
    {
      uint32_t profile;
      uint8_t surroundMatrix;
    } dts;
    uint8_t raw[12];
  } AEDSPCodecProfile;

  typedef struct AEDSPStreamInfo
  {
    uint32_t streamId;
    int32_t streamType; /* AEDSPStreamType */
    int32_t baseType; /* AEDSPBaseType */
    const char* name;
    const char* codecId;
    const char* language;
    uint32_t identifier;
    int32_t channels;
    uint32_t sampleRate;
    AEDSPCodecProfile profile;
  } AEDSPStreamInfo;

  /* A menu entry the add-on registered. */
  typedef struct AEDSPMenuHook
  {
    int32_t hookId;
    uint32_t labelId;
    int32_t category; /* 0 matches every category */
    uint32_t modeNumber;
    uint8_t flag;
    uint8_t padding[3];
  } AEDSPMenuHook;

  /* The call record of a menu entry; a category of -1 means none. The rest is
   * what the settings dialogs hand over. */
  typedef struct AEDSPMenuCallData
  {
    int32_t category;
    uint32_t streamId;
  } AEDSPMenuCallData;

  /* A processing mode as the add-on declares it. */
  typedef struct AEDSPModeInfo
  {
    int32_t modeId;
    int32_t modeType; /* AEDSPModeType */
    char modeName[1024];
    uint32_t modeNumber;
    uint32_t streamTypeFlags;
    uint8_t hasSettingsDialog;
    uint8_t disabled;
    uint8_t padding[2];
    uint32_t modeNameId;
    uint32_t setupNameId;
    uint32_t descriptionId;
    uint32_t helpId;
    char ownIconPath[1024];
    char overrideIconPath[1024];
  } AEDSPModeInfo;

  typedef float* AEDSPPlanes[AE_DSP_CH_MAX];

  /* The function table, slot by slot. */
  typedef struct AudioDSP
  {
    const char* (*GetAudioDSPAPIVersion)(void);
    const char* (*Reserved1)(void);
    const char* (*GetGUIAPIVersion)(void);
    const char* (*Reserved3)(void);
    int32_t (*GetAddonCapabilities)(AEDSPAddonFeatures* features);
    const char* (*GetDSPName)(void);
    const char* (*GetDSPVersion)(void);
    int32_t (*CallMenuHook)(const AEDSPMenuHook* menu, const AEDSPMenuCallData* item);

    int32_t (*StreamCreate)(const AEDSPStreamSetup* setup, const AEDSPStreamInfo* info,
                            AEDSPStreamHandle* handle);
    int32_t (*StreamDestroy)(const AEDSPStreamHandle* handle);
    int32_t (*StreamIsModeSupported)(const AEDSPStreamHandle* handle, int32_t type,
                                     uint32_t modeNumber, int32_t uniqueModeId);
    int32_t (*StreamInitialize)(const AEDSPStreamHandle* handle, const AEDSPStreamSetup* setup);

    uint8_t (*InputProcess)(const AEDSPStreamHandle* handle, const float** in, uint32_t frames);

    uint32_t (*InputResampleProcessNeededSamplesize)(const AEDSPStreamHandle* handle);
    uint32_t (*InputResampleProcess)(const AEDSPStreamHandle* handle, float** in, float** out,
                                     uint32_t frames);
    float (*InputResampleGetDelay)(const AEDSPStreamHandle* handle);
    int32_t (*InputResampleSampleRate)(const AEDSPStreamHandle* handle);

    uint32_t (*PreProcessNeededSamplesize)(const AEDSPStreamHandle* handle, uint32_t modeNumber);
    float (*PreProcessGetDelay)(const AEDSPStreamHandle* handle, uint32_t modeNumber);
    uint32_t (*PreProcess)(const AEDSPStreamHandle* handle, uint32_t modeNumber, float** in,
                           float** out, uint32_t frames);

    int32_t (*MasterProcessSetMode)(const AEDSPStreamHandle* handle, int32_t streamType,
                                    uint32_t modeNumber, int32_t uniqueModeId);
    uint32_t (*MasterProcessNeededSamplesize)(const AEDSPStreamHandle* handle);
    float (*MasterProcessGetDelay)(const AEDSPStreamHandle* handle);
    int32_t (*MasterProcessGetOutChannels)(const AEDSPStreamHandle* handle, uint32_t* outFlags);
    uint32_t (*MasterProcess)(const AEDSPStreamHandle* handle, float** in, float** out,
                              uint32_t frames);
    const char* (*MasterProcessGetStreamInfoString)(const AEDSPStreamHandle* handle);

    uint32_t (*PostProcessNeededSamplesize)(const AEDSPStreamHandle* handle, uint32_t modeNumber);
    float (*PostProcessGetDelay)(const AEDSPStreamHandle* handle, uint32_t modeNumber);
    uint32_t (*PostProcess)(const AEDSPStreamHandle* handle, uint32_t modeNumber, float** in,
                            float** out, uint32_t frames);

    uint32_t (*OutputResampleProcessNeededSamplesize)(const AEDSPStreamHandle* handle);
    uint32_t (*OutputResampleProcess)(const AEDSPStreamHandle* handle, float** in, float** out,
                                      uint32_t frames);
    float (*OutputResampleGetDelay)(const AEDSPStreamHandle* handle);
    int32_t (*OutputResampleSampleRate)(const AEDSPStreamHandle* handle);
  } AudioDSP;

  /* The callbacks a DSP add-on gets from the root table's
   * "ADSPLib_RegisterMe", handle first: menu entries, its modes (written to
   * the database; RegisterMode writes the stored id into modeId) and
   * interface sounds from files in its own folders. */
  typedef struct CB_ADSPLib
  {
    void (*AddMenuHook)(void* addonData, AEDSPMenuHook* hook);
    void (*RemoveMenuHook)(void* addonData, AEDSPMenuHook* hook);
    void (*RegisterMode)(void* addonData, AEDSPModeInfo* mode);
    void (*UnregisterMode)(void* addonData, AEDSPModeInfo* mode);
    void* (*SoundPlay_GetHandle)(void* addonData, const char* filename);
    void (*SoundPlay_ReleaseHandle)(void* addonData, void* sound);
    void (*SoundPlay_Play)(void* addonData, void* sound);
    void (*SoundPlay_Stop)(void* addonData, void* sound);
    uint8_t (*SoundPlay_IsPlaying)(void* addonData, void* sound);
    void (*SoundPlay_SetChannel)(void* addonData, void* sound, int32_t channel);
    int32_t (*SoundPlay_GetChannel)(void* addonData, void* sound);
    void (*SoundPlay_SetVolume)(void* addonData, void* sound, float volume);
    float (*SoundPlay_GetVolume)(void* addonData, void* sound);
  } CB_ADSPLib;

#ifdef __cplusplus
#define AE_DSP_ASSERT(cond, text) static_assert(cond, text)
#else
#define AE_DSP_ASSERT(cond, text) _Static_assert(cond, text)
#endif

  AE_DSP_ASSERT(sizeof(void*) == 8, "the layouts are those of the 64-bit platform");
  AE_DSP_ASSERT(sizeof(AudioDSP) == 264, "33 slots");
  AE_DSP_ASSERT(offsetof(AudioDSP, GetAddonCapabilities) == 4 * 8, "slot 4");
  AE_DSP_ASSERT(offsetof(AudioDSP, StreamCreate) == 8 * 8, "slot 8");
  AE_DSP_ASSERT(offsetof(AudioDSP, InputProcess) == 12 * 8, "slot 12");
  AE_DSP_ASSERT(offsetof(AudioDSP, MasterProcessSetMode) == 20 * 8, "slot 20");
  AE_DSP_ASSERT(offsetof(AudioDSP, OutputResampleSampleRate) == 32 * 8, "slot 32");
  AE_DSP_ASSERT(sizeof(CB_ADSPLib) == 13 * 8, "13 callbacks");
  AE_DSP_ASSERT(sizeof(AE_DSP_PROPERTIES) == 16, "properties");
  AE_DSP_ASSERT(offsetof(AE_DSP_PROPERTIES, strAddonPath) == 8, "properties");
  AE_DSP_ASSERT(sizeof(AEDSPAddonFeatures) == 6, "features");
  AE_DSP_ASSERT(sizeof(AEDSPStreamHandle) == 12, "handle");
  AE_DSP_ASSERT(sizeof(AEDSPStreamSetup) == 56, "setup");
  AE_DSP_ASSERT(offsetof(AEDSPStreamSetup, outFrames) == 40, "setup");
  AE_DSP_ASSERT(offsetof(AEDSPStreamSetup, inputResampling) == 48, "setup");
  AE_DSP_ASSERT(offsetof(AEDSPStreamSetup, quality) == 52, "setup");
  AE_DSP_ASSERT(sizeof(AEDSPStreamInfo) == 64, "stream info");
  AE_DSP_ASSERT(offsetof(AEDSPStreamInfo, name) == 16, "stream info");
  AE_DSP_ASSERT(offsetof(AEDSPStreamInfo, language) == 32, "stream info");
  AE_DSP_ASSERT(offsetof(AEDSPStreamInfo, identifier) == 40, "stream info");
  AE_DSP_ASSERT(offsetof(AEDSPStreamInfo, profile) == 52, "stream info");
  AE_DSP_ASSERT(sizeof(AEDSPCodecProfile) == 12, "codec profile");
  AE_DSP_ASSERT(sizeof(AEDSPMenuHook) == 20, "menu hook");
  AE_DSP_ASSERT(offsetof(AEDSPMenuHook, flag) == 16, "menu hook");
  AE_DSP_ASSERT(sizeof(AEDSPModeInfo) == 3108, "mode info");
  AE_DSP_ASSERT(offsetof(AEDSPModeInfo, modeNumber) == 1032, "mode info");
  AE_DSP_ASSERT(offsetof(AEDSPModeInfo, modeNameId) == 1044, "mode info");
  AE_DSP_ASSERT(offsetof(AEDSPModeInfo, ownIconPath) == 1060, "mode info");
  AE_DSP_ASSERT(offsetof(AEDSPModeInfo, overrideIconPath) == 2084, "mode info");

#undef AE_DSP_ASSERT

  /* The binary add-on exports every DSP library offers. */
  typedef void (*AEDSPGetAddonFn)(AudioDSP* table);
  typedef int32_t (*AEDSPCreateFn)(void* callbacks, void* props);
  typedef void (*AEDSPVoidFn)(void);
  typedef int32_t (*AEDSPStatusFn)(void);

#ifdef __cplusplus
}
#endif
