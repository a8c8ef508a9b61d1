/* The binary add-on C interface, shared by the program and the add-on
 * libraries: the ten exports, the status codes, the setting record, the
 * function tables of the audio decoder, audio encoder, visualisation and
 * screensaver kinds, and the callback tables the program hands over.
 * x86_64 layouts: every table entry is one pointer of 8 bytes.
 *
 * Failures: the program guards its calls into a library against C++
 * exceptions only, and only a library built with unwind tables lets one
 * reach the guard. A fault inside a library (a bad pointer, SIGSEGV) is not
 * caught; it ends in the program's crash report. */
#ifndef PEMTAR_ADDON_INTERFACE_H
#define PEMTAR_ADDON_INTERFACE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

  typedef enum
  {
    ADDON_STATUS_OK = 0,
    ADDON_STATUS_LOST_CONNECTION = 1,
    ADDON_STATUS_NEED_RESTART = 2,
    ADDON_STATUS_NEED_SETTINGS = 3,
    ADDON_STATUS_UNKNOWN = 4,
    ADDON_STATUS_NEED_SAVED_SETTINGS = 5,
    ADDON_STATUS_PERMANENT_FAILURE = 6
  } ADDON_STATUS;

  /* One setting of "ADDON_GetSettings": type 1 a boolean, 2 an enumeration
   * of entry_elements choices. The library keeps ownership. */
  typedef struct ADDON_StructSetting
  {
    int32_t type;
    char* id;
    char* label;
    int32_t current;
    char** entry;
    unsigned int entry_elements;
  } ADDON_StructSetting;

  /* The saved-settings exchange through "ADDON_SetSetting": the id buffer
   * holds ADDON_SAVED_SETTINGS_ID and the value buffer the index; the
   * library writes a setting id (at most 63 bytes and the terminator) and
   * its value (at most 1023 bytes and the terminator), or ADDON_SAVED_END
   * into the id buffer when no setting is left. */
#define ADDON_SAVED_SETTINGS_ID "###GetSavedSettings"
#define ADDON_SAVED_END "###End"
#define ADDON_SAVED_ID_SIZE 64
#define ADDON_SAVED_VALUE_SIZE 1024

  /* The exports. */
  typedef void (*ADDON_GetAddonFn)(void* table);
  typedef ADDON_STATUS (*ADDON_CreateFn)(void* callbacks, void* props);
  typedef void (*ADDON_StopFn)(void);
  typedef void (*ADDON_DestroyFn)(void);
  typedef ADDON_STATUS (*ADDON_GetStatusFn)(void);
  typedef bool (*ADDON_HasSettingsFn)(void);
  typedef unsigned int (*ADDON_GetSettingsFn)(ADDON_StructSetting*** settings);
  typedef void (*ADDON_FreeSettingsFn)(void);
  typedef ADDON_STATUS (*ADDON_SetSettingFn)(const char* id, const void* value);
  typedef void (*ADDON_AnnounceFn)(const char* flag, const char* sender, const char* message,
                                   const void* data);

  /* ---- function tables of the kinds ---- */

  typedef struct AudioDecoder
  {
    void* (*Init)(const char* file, unsigned int filecache, int* channels, int* samplerate,
                  int* bitspersample, int64_t* totaltime, int* bitrate, int* format,
                  const int** channelinfo);
    int (*ReadPCM)(void* context, uint8_t* buffer, int size, int* actualsize);
    int64_t (*Seek)(void* context, int64_t time);
    bool (*ReadTag)(const char* file, char* title, char* artist, int* length);
    int (*TrackCount)(const char* file);
    bool (*DeInit)(void* context);
  } AudioDecoder;

  typedef struct AUDIODEC_PROPS
  {
    int dummy;
  } AUDIODEC_PROPS;

  typedef struct AudioEncoder
  {
    void* (*Create)(void* callbacks);
    bool (*Start)(void* context, int channels, int rate, int bits, const char* title,
                  const char* artist, const char* albumartist, const char* album, const char* year,
                  const char* track, const char* genre, const char* comment, int tracklength);
    int (*Encode)(void* context, int bytes, uint8_t* data);
    bool (*Finish)(void* context);
    void (*Free)(void* context);
  } AudioEncoder;

  /* Handed by the caller to the encoder's Create: the library writes the
   * encoded file through write and moves in it through seek (SEEK_SET,
   * SEEK_CUR, SEEK_END), passing opaque back. */
  typedef struct AUDIOENC_CALLBACKS
  {
    void* opaque;
    int (*write)(void* opaque, uint8_t* data, int length);
    int64_t (*seek)(void* opaque, int64_t position, int whence);
  } AUDIOENC_CALLBACKS;

  /* The encoder's library receives no props record. */
  typedef struct AUDIOENC_PROPS
  {
    int dummy;
  } AUDIOENC_PROPS;

  typedef struct VIS_INFO
  {
    int bWantsFreq;
    int iSyncDelay;
  } VIS_INFO;

  typedef struct Visualisation
  {
    void (*Start)(int channels, int samplesPerSec, int bitsPerSample, const char* songName);
    void (*AudioData)(const float* audioData, int audioDataLength, float* freqData,
                      int freqDataLength);
    void (*Render)(void);
    void (*GetInfo)(VIS_INFO* info);
    bool (*OnAction)(long flags, const void* param);
    int (*HasPresets)(void);
    unsigned int (*GetPresets)(char*** presets);
    unsigned (*GetPreset)(void);
    unsigned int (*GetSubModules)(char*** modules);
    bool (*IsLocked)(void);
  } Visualisation;

  typedef struct VIS_PROPS
  {
    void* device;
    int x;
    int y;
    int width;
    int height;
    float pixelRatio;
    const char* name;
    const char* presets;
    const char* profile;
    const char* submodule;
  } VIS_PROPS;

  typedef struct ScreenSaver
  {
    void (*Start)(void);
    void (*Render)(void);
    void (*GetInfo)(void* info);
  } ScreenSaver;

  typedef struct SCR_PROPS
  {
    void* device;
    int x;
    int y;
    int width;
    int height;
    float pixelRatio;
    const char* name;
    const char* presets;
    const char* profile;
  } SCR_PROPS;

  /* ---- callbacks ---- */

  /* The add-on library group, 27 entries. Texts handed out are copies from
   * the C heap, given back through FreeString. GetAddonSetting's buffer has
   * no size: the program writes at most ADDON_SETTING_TEXT_MAX bytes for a
   * text (the terminator included; longer values are cut), 4 bytes for a
   * number or float and 1 byte for a boolean. */
#define ADDON_SETTING_TEXT_MAX 1024

  typedef struct CB_AddOnLib
  {
    void (*AddOnLog)(void* addonData, const int32_t loglevel, const char* msg);
    void (*QueueNotification)(void* addonData, const int32_t type, const char* msg);
    bool (*WakeOnLan)(const char* mac);
    bool (*GetAddonSetting)(void* addonData, const char* settingName, void* settingValue);
    char* (*UnknownToUTF8)(const char* sourceDest);
    char* (*GetLocalizedString)(const void* addonData, long dwCode);
    char* (*GetRegionLanguageCode)(const void* addonData);
    void (*FreeString)(const void* addonData, char* str);
    void* (*OpenFile)(const void* addonData, const char* strFileName, unsigned int flags);
    void* (*OpenFileForWrite)(const void* addonData, const char* strFileName, bool bOverWrite);
    int32_t (*ReadFile)(const void* addonData, void* file, void* lpBuf, uint32_t uiBufSize);
    bool (*ReadFileString)(const void* addonData, void* file, char* szLine, int32_t iLineLength);
    int32_t (*WriteFile)(const void* addonData, void* file, const void* lpBuf, uint32_t uiBufSize);
    void (*FlushFile)(const void* addonData, void* file);
    int64_t (*SeekFile)(const void* addonData, void* file, int64_t iFilePosition, int32_t iWhence);
    int32_t (*TruncateFile)(const void* addonData, void* file, int64_t iSize);
    int64_t (*GetFilePosition)(const void* addonData, void* file);
    int64_t (*GetFileLength)(const void* addonData, void* file);
    void (*CloseFile)(const void* addonData, void* file);
    int32_t (*GetFileChunkSize)(const void* addonData, void* file);
    bool (*FileExists)(const void* addonData, const char* strFileName, bool bUseCache);
    int32_t (*StatFile)(const void* addonData, const char* strFileName, void* buffer);
    bool (*DeleteFile)(const void* addonData, const char* strFileName);
    bool (*CanOpenDirectory)(const void* addonData, const char* strURL);
    bool (*CreateDirectory)(const void* addonData, const char* strPath);
    bool (*DirectoryExists)(const void* addonData, const char* strPath);
    bool (*RemoveDirectory)(const void* addonData, const char* strPath);
  } CB_AddOnLib;

  /* The root table handed to "ADDON_Create". Groups this program does not
   * offer register as null. */
  typedef struct AddonCB
  {
    const char* libBasePath;
    void* addonData;
    CB_AddOnLib* (*AddOnLib_RegisterMe)(void* addonData);
    void (*AddOnLib_UnRegisterMe)(void* addonData);
    void* (*AudioEngineLib_RegisterMe)(void* addonData);
    void (*AudioEngineLib_UnRegisterMe)(void* addonData);
    void* (*CODECLib_RegisterMe)(void* addonData);
    void (*CODECLib_UnRegisterMe)(void* addonData);
    void* (*GUILib_RegisterMe)(void* addonData);
    void (*GUILib_UnRegisterMe)(void* addonData);
    void* (*PVRLib_RegisterMe)(void* addonData);
    void (*PVRLib_UnRegisterMe)(void* addonData);
    void* (*ADSPLib_RegisterMe)(void* addonData);
    void (*ADSPLib_UnRegisterMe)(void* addonData);
  } AddonCB;

#ifdef __cplusplus
#define ADDON_ASSERT(cond, text) static_assert(cond, text)
#else
#define ADDON_ASSERT(cond, text) _Static_assert(cond, text)
#endif

  ADDON_ASSERT(sizeof(void*) == 8, "the interface is laid out for 64-bit pointers");
  ADDON_ASSERT(sizeof(ADDON_STATUS) == 4, "status is 32-bit");
  ADDON_ASSERT(sizeof(ADDON_StructSetting) == 48, "setting record");
  ADDON_ASSERT(offsetof(ADDON_StructSetting, entry) == 32, "setting choices");
  ADDON_ASSERT(offsetof(ADDON_StructSetting, entry_elements) == 40, "setting choice count");
  ADDON_ASSERT(sizeof(AudioDecoder) == 6 * 8, "audio decoder table");
  ADDON_ASSERT(sizeof(AudioEncoder) == 5 * 8, "audio encoder table");
  ADDON_ASSERT(sizeof(AUDIOENC_CALLBACKS) == 3 * 8, "encoder callback record");
  ADDON_ASSERT(sizeof(Visualisation) == 10 * 8, "visualisation table");
  ADDON_ASSERT(sizeof(ScreenSaver) == 3 * 8, "screensaver table");
  ADDON_ASSERT(sizeof(VIS_PROPS) == 64, "visualisation props");
  ADDON_ASSERT(sizeof(SCR_PROPS) == 56, "screensaver props");
  ADDON_ASSERT(sizeof(CB_AddOnLib) == 27 * 8, "add-on library group");
  ADDON_ASSERT(sizeof(AddonCB) == 14 * 8, "root callback table");

#ifdef __cplusplus
}
#endif

#endif
