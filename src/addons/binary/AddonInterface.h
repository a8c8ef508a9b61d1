/* The binary add-on C interface, shared by the program and the add-on
 * libraries: the ten exports, the status codes, the setting record, the
 * function tables of the audio decoder, audio encoder, visualisation and
 * screensaver kinds, and the callback tables the program hands over (the
 * audio DSP group lives with the DSP records in audio/dsp/AudioDSPTypes.h).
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
/* C linkage lets an add-on written in C and the C++ program agree on the declarations below. */
extern "C"
{
#endif

  /* The numbers are part of the interface: built libraries return them as plain integers, so a
     value may be added but not renumbered. */
  typedef enum
  {
    /* From ADDON_Create this marks the add-on as running and signs it up for announcements. */
    ADDON_STATUS_OK = 0,
    ADDON_STATUS_LOST_CONNECTION = 1,
    /* As the answer to ADDON_SetSetting this makes the program start a status handler once the
       settings are transferred. It takes precedence over other answers of the same transfer. */
    ADDON_STATUS_NEED_RESTART = 2,
    /* From ADDON_Create this is not a failure: the program sends the settings and then treats the
       add-on as running. */
    ADDON_STATUS_NEED_SETTINGS = 3,
    /* The program also uses this itself, when the library is not loaded or a status call throws.
       As the answer to a saved-settings request it ends the exchange. */
    ADDON_STATUS_UNKNOWN = 4,
    /* Handled like ADDON_STATUS_NEED_SETTINGS, and in addition the program reads the library's
       settings back and saves them before it stops the library. */
    ADDON_STATUS_NEED_SAVED_SETTINGS = 5,
    /* The program's Create answers this without calling ADDON_Create when the library cannot be
       loaded or its API version is refused. */
    ADDON_STATUS_PERMANENT_FAILURE = 6
  } ADDON_STATUS;

  /* One setting of "ADDON_GetSettings": type 1 a boolean, 2 an enumeration
   * of entry_elements choices. The library keeps ownership. */
  typedef struct ADDON_StructSetting
  {
    /* Four bytes of padding follow, since the next field is a pointer: type lies at 0, id at 8,
       label at 16, current at 24, entry at 32 and entry_elements at 40, and the tail is padded to
       48. */
    int32_t type;
    /* Null is accepted for id and label; the program then writes an empty attribute. */
    char* id;
    char* label;
    int32_t current;
    /* Read for type 2 only. The list may be null, and null pointers within it are skipped. */
    char** entry;
    unsigned int entry_elements;
  } ADDON_StructSetting;

  /* The saved-settings exchange through "ADDON_SetSetting": the id buffer
   * holds ADDON_SAVED_SETTINGS_ID and the value buffer the index; the
   * library writes a setting id (at most 63 bytes and the terminator) and
   * its value (at most 1023 bytes and the terminator), or ADDON_SAVED_END
   * into the id buffer when no setting is left. */
#define ADDON_SAVED_SETTINGS_ID "###GetSavedSettings"
/* Compared as a whole string, so the library must write it with its terminator and nothing behind
   it. */
#define ADDON_SAVED_END "###End"
#define ADDON_SAVED_ID_SIZE 64
/* The program hands over buffers of exactly these sizes and puts a terminator into the last byte
   after the call, so a text that fills the buffer loses its last character. */
#define ADDON_SAVED_VALUE_SIZE 1024

  /* The exports. */
  typedef void (*ADDON_GetAddonFn)(void* table);
  /* callbacks points to the root table AddonCB. props points to the record of the add-on's kind,
     such as VIS_PROPS, and is null when the kind has set none. */
  typedef ADDON_STATUS (*ADDON_CreateFn)(void* callbacks, void* props);
  /* Called while the library is still loaded and before ADDON_Destroy; a library that asked for
     saved settings is questioned about them just before. */
  typedef void (*ADDON_StopFn)(void);
  /* The library is unloaded right after this returns, so threads it started must have ended and
     nothing may call into it any more. */
  typedef void (*ADDON_DestroyFn)(void);
  /* Asked often while the add-on runs, so the answer should not block. */
  typedef ADDON_STATUS (*ADDON_GetStatusFn)(void);
  typedef bool (*ADDON_HasSettingsFn)(void);
  /* The library stores the address of its array of record pointers through settings and returns
     their number. The records must stay valid until ADDON_FreeSettings; a null array or a count of
     0 means no settings. */
  typedef unsigned int (*ADDON_GetSettingsFn)(ADDON_StructSetting*** settings);
  /* Called once after each ADDON_GetSettings that returned, even if it reported no settings, so it
     has to cope with nothing to free. */
  typedef void (*ADDON_FreeSettingsFn)(void);
  /* What value points to depends on the setting: a C string for texts, an int32_t for "enum",
     "integer" and "rangeofnum", a bool for "bool", and a float for "slider" and "number" unless
     their option is "int", which sends an int32_t. In the saved-settings exchange both pointers
     lead to writable buffers despite the const. */
  typedef ADDON_STATUS (*ADDON_SetSettingFn)(const char* id, const void* value);
  /* data points to a CVariant of the program, a C++ object, so a plain C library can only ignore
     it. The texts and data belong to the caller; copy what is needed after the call. */
  typedef void (*ADDON_AnnounceFn)(const char* flag, const char* sender, const char* message,
                                   const void* data);

  /* ---- function tables of the kinds ---- */

  typedef struct AudioDecoder
  {
    /* The returned pointer is the context that ReadPCM, Seek and DeInit take. The parameters from
       channels on are pointers through which the library describes the stream it opened. */
    void* (*Init)(const char* file, unsigned int filecache, int* channels, int* samplerate,
                  int* bitspersample, int64_t* totaltime, int* bitrate, int* format,
                  const int** channelinfo);
    /* size is the room in buffer, and the amount delivered comes back through actualsize, so a
       short read can be told from a full one. */
    int (*ReadPCM)(void* context, uint8_t* buffer, int size, int* actualsize);
    int64_t (*Seek)(void* context, int64_t time);
    /* ReadTag and TrackCount take a file name instead of a context, so they need no Init before
       them. */
    bool (*ReadTag)(const char* file, char* title, char* artist, int* length);
    int (*TrackCount)(const char* file);
    bool (*DeInit)(void* context);
  } AudioDecoder;

  typedef struct AUDIODEC_PROPS
  {
    /* Standard C allows no struct without members, so one int keeps the record the same size in C
       and C++. */
    int dummy;
  } AUDIODEC_PROPS;

  typedef struct AudioEncoder
  {
    /* callbacks points to an AUDIOENC_CALLBACKS record. The returned pointer is the context of the
       other four entries. */
    void* (*Create)(void* callbacks);
    bool (*Start)(void* context, int channels, int rate, int bits, const char* title,
                  const char* artist, const char* albumartist, const char* album, const char* year,
                  const char* track, const char* genre, const char* comment, int tracklength);
    int (*Encode)(void* context, int bytes, uint8_t* data);
    bool (*Finish)(void* context);
    /* Ends the life of the context from Create; it must not be passed to an entry afterwards. */
    void (*Free)(void* context);
  } AudioEncoder;

  /* Handed by the caller to the encoder's Create: the library writes the
   * encoded file through write and moves in it through seek (SEEK_SET,
   * SEEK_CUR, SEEK_END), passing opaque back. */
  typedef struct AUDIOENC_CALLBACKS
  {
    /* The library does not interpret this. It lets the caller find its own state in write and seek
       without globals. */
    void* opaque;
    int (*write)(void* opaque, uint8_t* data, int length);
    /* 64-bit, so positions past 2 GB can be reached; an encoder can go back with SEEK_SET to
       complete a header once the length is known. */
    int64_t (*seek)(void* opaque, int64_t position, int whence);
  } AUDIOENC_CALLBACKS;

  /* The encoder's library receives no props record. */
  typedef struct AUDIOENC_PROPS
  {
    int dummy;
  } AUDIOENC_PROPS;

  typedef struct VIS_INFO
  {
    /* Filled in by the library through the GetInfo entry. Both fields are plain ints, which gives
       a size of 8 bytes in C and C++ alike. */
    int bWantsFreq;
    int iSyncDelay;
  } VIS_INFO;

  typedef struct Visualisation
  {
    void (*Start)(int channels, int samplesPerSec, int bitsPerSample, const char* songName);
    /* The two arrays have lengths of their own, so neither may be read with the other's count. */
    void (*AudioData)(const float* audioData, int audioDataLength, float* freqData,
                      int freqDataLength);
    void (*Render)(void);
    void (*GetInfo)(VIS_INFO* info);
    bool (*OnAction)(long flags, const void* param);
    int (*HasPresets)(void);
    /* Same pattern as ADDON_GetSettings: the array's address goes out through the pointer and the
       number of texts is the return value. GetSubModules works alike. */
    unsigned int (*GetPresets)(char*** presets);
    unsigned (*GetPreset)(void);
    unsigned int (*GetSubModules)(char*** modules);
    bool (*IsLocked)(void);
  } Visualisation;

  typedef struct VIS_PROPS
  {
    /* Offsets: device 0, the four ints 8 to 23, pixelRatio 24, then 4 bytes of padding so that
       name starts at 32. presets, profile and submodule follow at 40, 48 and 56, which makes 64
       bytes. */
    void* device;
    int x;
    int y;
    int width;
    int height;
    float pixelRatio;
    /* The texts are borrowed pointers of the program; a library that needs them after its creation
       should copy them. */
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
    /* The fields match VIS_PROPS up to profile, at the same offsets. Without submodule the record
       ends at 56 bytes. */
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

  /* A library finds each entry by its position, 8 bytes apart, not by its name. Moving or removing
     one would make libraries already built call the wrong function, with the wrong arguments. */
  typedef struct CB_AddOnLib
  {
    /* addonData is the opaque pointer from the root table, handed back so that the program can
       tell which add-on is calling. */
    void (*AddOnLog)(void* addonData, const int32_t loglevel, const char* msg);
    void (*QueueNotification)(void* addonData, const int32_t type, const char* msg);
    bool (*WakeOnLan)(const char* mac);
    bool (*GetAddonSetting)(void* addonData, const char* settingName, void* settingValue);
    /* Takes no addonData, yet its result is a C-heap copy like the other texts, and FreeString,
       which gives it back, does take one. */
    char* (*UnknownToUTF8)(const char* sourceDest);
    char* (*GetLocalizedString)(const void* addonData, long dwCode);
    char* (*GetRegionLanguageCode)(const void* addonData);
    /* Giving texts back here keeps allocation and release on the program's side, whichever C
       runtime the library was linked with. */
    void (*FreeString)(const void* addonData, char* str);
    /* The returned pointer is an opaque file handle for the entries below that take file. It is
       given back through CloseFile, and a null must be checked for first. */
    void* (*OpenFile)(const void* addonData, const char* strFileName, unsigned int flags);
    void* (*OpenFileForWrite)(const void* addonData, const char* strFileName, bool bOverWrite);
    /* The size is unsigned but the result is signed, so a count above 2147483647 could not be
       reported; larger reads have to be split. WriteFile has the same shape. */
    int32_t (*ReadFile)(const void* addonData, void* file, void* lpBuf, uint32_t uiBufSize);
    bool (*ReadFileString)(const void* addonData, void* file, char* szLine, int32_t iLineLength);
    int32_t (*WriteFile)(const void* addonData, void* file, const void* lpBuf, uint32_t uiBufSize);
    void (*FlushFile)(const void* addonData, void* file);
    /* Position and result are 64-bit, and iWhence says what the position is relative to, as with
       lseek. */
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
    /* Opaque to the library, which passes it as the first argument to the register entries and to
       the group entries that ask for it. */
    void* addonData;
    /* Alone among the register entries this one has a typed result. The others return void*, so
       the library casts to the group's type itself, and a wrong cast goes unnoticed by the
       compiler. */
    CB_AddOnLib* (*AddOnLib_RegisterMe)(void* addonData);
    void (*AddOnLib_UnRegisterMe)(void* addonData);
    /* The result is used as a CB_AudioEngineLib*. */
    void* (*AudioEngineLib_RegisterMe)(void* addonData);
    void (*AudioEngineLib_UnRegisterMe)(void* addonData);
    /* The result is used as a CB_CODECLib*. */
    void* (*CODECLib_RegisterMe)(void* addonData);
    void (*CODECLib_UnRegisterMe)(void* addonData);
    /* The result is used as a CB_GUILib*. */
    void* (*GUILib_RegisterMe)(void* addonData);
    void (*GUILib_UnRegisterMe)(void* addonData);
    /* Null as long as the live-TV library has not registered its maker, so a back-end has to check
       the result before using it. */
    void* (*PVRLib_RegisterMe)(void* addonData);
    void (*PVRLib_UnRegisterMe)(void* addonData);
    /* Its records are declared in audio/dsp/AudioDSPTypes.h, not here. */
    void* (*ADSPLib_RegisterMe)(void* addonData);
    void (*ADSPLib_UnRegisterMe)(void* addonData);
  } AddonCB;

  /* The audio engine group, 27 entries. A stream is the opaque engine
   * stream AudioEngine_MakeStream answered; the add-on frees it through
   * AudioEngine_FreeStream, and the program frees what is left when the
   * add-on is destroyed. Channel lists end with -1. */
#define ADDON_SINK_CHANNELS 85

  /* The engine's current sink format, laid out as the engine's own record. */
  typedef struct AddonSinkFormat
  {
    /* Every field is 4 bytes wide, so there is no padding: four fields take 16 bytes, the 85
       channels 340, which puts frames at 356, frameSamples at 360 and frameSize at 364, 368 bytes
       in all. */
    int32_t dataFormat;
    uint32_t sampleRate;
    uint32_t encodedRate;
    uint32_t channelCount;
    /* A fixed array inside the record, so the whole format is filled in one call and there is
       nothing to free. */
    int32_t channels[ADDON_SINK_CHANNELS];
    uint32_t frames;
    uint32_t frameSamples;
    uint32_t frameSize;
  } AddonSinkFormat;

  /* A void pointer, so the compiler accepts an unrelated pointer as well. The program refuses
     handles it did not make or has already freed. */
  typedef void* AEStreamHandle;

  typedef struct CB_AudioEngineLib
  {
    /* Takes no addonData, so the program cannot tell here who asked. The stream is assigned to an
       add-on at the first stream entry that is called with it and an addonData. */
    AEStreamHandle (*MakeStream)(int32_t dataFormat, uint32_t sampleRate, uint32_t encodedRate,
                                 const int32_t* channels, uint32_t options);
    /* The handle is dead afterwards, and further entries called with it are refused. */
    void (*FreeStream)(AEStreamHandle stream);
    /* format is memory of the caller, and its contents count only when the result is true. */
    bool (*GetCurrentSinkFormat)(void* addonData, AddonSinkFormat* format);
    uint32_t (*AEStream_GetSpace)(void* addonData, AEStreamHandle stream);
    /* data is an array of pointers, not one buffer: a caller with a single block passes the
       address of a pointer to it. The return value can be below frames, so the caller should go on
       from what was taken. */
    uint32_t (*AEStream_AddData)(void* addonData, AEStreamHandle stream, uint8_t* const* data,
                                 uint32_t offset, uint32_t frames);
    double (*AEStream_GetDelay)(void* addonData, AEStreamHandle stream);
    bool (*AEStream_IsBuffering)(void* addonData, AEStreamHandle stream);
    double (*AEStream_GetCacheTime)(void* addonData, AEStreamHandle stream);
    double (*AEStream_GetCacheTotal)(void* addonData, AEStreamHandle stream);
    void (*AEStream_Pause)(void* addonData, AEStreamHandle stream);
    void (*AEStream_Resume)(void* addonData, AEStreamHandle stream);
    void (*AEStream_Drain)(void* addonData, AEStreamHandle stream, bool wait);
    bool (*AEStream_IsDraining)(void* addonData, AEStreamHandle stream);
    bool (*AEStream_IsDrained)(void* addonData, AEStreamHandle stream);
    void (*AEStream_Flush)(void* addonData, AEStreamHandle stream);
    float (*AEStream_GetVolume)(void* addonData, AEStreamHandle stream);
    void (*AEStream_SetVolume)(void* addonData, AEStreamHandle stream, float volume);
    float (*AEStream_GetAmplification)(void* addonData, AEStreamHandle stream);
    void (*AEStream_SetAmplification)(void* addonData, AEStreamHandle stream, float amplify);
    uint32_t (*AEStream_GetFrameSize)(void* addonData, AEStreamHandle stream);
    uint32_t (*AEStream_GetChannelCount)(void* addonData, AEStreamHandle stream);
    uint32_t (*AEStream_GetSampleRate)(void* addonData, AEStreamHandle stream);
    uint32_t (*AEStream_GetEncodedSampleRate)(void* addonData, AEStreamHandle stream);
    int32_t (*AEStream_GetDataFormat)(void* addonData, AEStreamHandle stream);
    double (*AEStream_GetResampleRatio)(void* addonData, AEStreamHandle stream);
    bool (*AEStream_SetResampleRatio)(void* addonData, AEStreamHandle stream, double ratio);
    void (*AEStream_Discontinuity)(void* addonData, AEStreamHandle stream);
  } CB_AudioEngineLib;

  /* The codec group: a codec name (any case) to FFmpeg's media type
   * (-1 unknown, 0 video, 1 audio, 2 data, 3 subtitle, 4 radio data) and
   * codec id (0 none), answered by value. */
  typedef struct AddonCodec
  {
    /* Test this for -1 to detect an unknown codec, not codecId for 0: "RDS" is a known name and is
       answered with type 4 and id 0. */
    int32_t codecType;
    uint32_t codecId;
  } AddonCodec;

  typedef struct CB_CODECLib
  {
    /* The pair is returned by value, so there is nothing to free. A null or empty name gives -1
       and 0, like an unknown one. */
    AddonCodec (*LookupCodecByName)(const void* addonData, const char* name);
  } CB_CODECLib;

  /* The GUI group, 120 entries in a fixed order. Handles are the program's
   * objects: a window, a control, a list item or a rendering proxy. Entries
   * 0 to 4 and 94 to 119 take no addonData. Texts handed out are C-heap
   * copies given back through FreeString of the add-on library group. The
   * dialogs copy a text result into the caller's buffer of the given size,
   * cut to size - 1 bytes and always terminated. */
  typedef void* GUIHANDLE;

  /* In this callback type and the seven below, client is the pointer the library gave when it
     registered them, so a static function can find the library's own object. */
  typedef bool (*GUI_OnInit)(GUIHANDLE client);
  typedef bool (*GUI_OnClick)(GUIHANDLE client, int controlId);
  typedef bool (*GUI_OnFocus)(GUIHANDLE client, int controlId);
  typedef bool (*GUI_OnAction)(GUIHANDLE client, int actionId);
  /* Registered together with the three types below through RenderAddon_SetCallbacks; the four
     types above go to Window_SetCallbacks. */
  typedef bool (*GUI_RenderCreate)(GUIHANDLE client, int x, int y, int w, int h, void* device);
  typedef void (*GUI_RenderRender)(GUIHANDLE client);
  typedef void (*GUI_RenderStop)(GUIHANDLE client);
  typedef bool (*GUI_RenderDirty)(GUIHANDLE client);

  /* Declared here because a struct first named inside a parameter list would be local to that one
     declaration in C. Only pointers to it are used, so time.h is needed just by callers of the
     time and date dialogs. */
  struct tm;

  typedef struct CB_GUILib
  {
    /* Each Lock needs its Unlock on every path, early returns included, or the lock stays held. */
    void (*Lock)(void);
    void (*Unlock)(void);
    int (*GetScreenHeight)(void);
    int (*GetScreenWidth)(void);
    int (*GetVideoResolution)(void);
    /* Entry 5, the first that takes addonData. The returned handle is the window argument of the
       Window entries and is given back through Window_Delete. */
    GUIHANDLE(*Window_New)
    (void* addonData, const char* xmlFilename, const char* defaultSkin, bool forceFallback,
     bool asDialog);
    void (*Window_Delete)(void* addonData, GUIHANDLE window);
    /* client comes back as the first argument of each of the four callbacks, so the object behind
       it has to live as long as the window can still call them. */
    void (*Window_SetCallbacks)(void* addonData, GUIHANDLE window, GUIHANDLE client,
                                GUI_OnInit initCB, GUI_OnClick clickCB, GUI_OnFocus focusCB,
                                GUI_OnAction actionCB);
    bool (*Window_Show)(void* addonData, GUIHANDLE window);
    bool (*Window_Close)(void* addonData, GUIHANDLE window);
    bool (*Window_DoModal)(void* addonData, GUIHANDLE window);
    bool (*Window_SetFocusId)(void* addonData, GUIHANDLE window, int controlId);
    int (*Window_GetFocusId)(void* addonData, GUIHANDLE window);
    bool (*SetCoordinateResolution)(void* addonData, GUIHANDLE window, int res);
    void (*Window_SetProperty)(void* addonData, GUIHANDLE window, const char* key,
                               const char* value);
    void (*Window_SetPropertyInt)(void* addonData, GUIHANDLE window, const char* key, int value);
    void (*Window_SetPropertyBool)(void* addonData, GUIHANDLE window, const char* key, bool value);
    void (*Window_SetPropertyDouble)(void* addonData, GUIHANDLE window, const char* key,
                                     double value);
    /* This variant alone returns memory that must go back through FreeString; the int, bool and
       double variants answer by value. */
    char* (*Window_GetProperty)(void* addonData, GUIHANDLE window, const char* key);
    int (*Window_GetPropertyInt)(void* addonData, GUIHANDLE window, const char* key);
    bool (*Window_GetPropertyBool)(void* addonData, GUIHANDLE window, const char* key);
    double (*Window_GetPropertyDouble)(void* addonData, GUIHANDLE window, const char* key);
    void (*Window_ClearProperties)(void* addonData, GUIHANDLE window);
    int (*Window_GetListSize)(void* addonData, GUIHANDLE window);
    void (*Window_ClearList)(void* addonData, GUIHANDLE window);
    /* Adds an item the library already has a handle for, whereas AddStringItem below starts from a
       label and hands back the handle of the new item. */
    GUIHANDLE (*Window_AddItem)(void* addonData, GUIHANDLE window, GUIHANDLE item, int position);
    GUIHANDLE(*Window_AddStringItem)
    (void* addonData, GUIHANDLE window, const char* label, int position);
    void (*Window_RemoveItem)(void* addonData, GUIHANDLE window, int position);
    GUIHANDLE (*Window_GetListItem)(void* addonData, GUIHANDLE window, int position);
    void (*Window_SetCurrentListPosition)(void* addonData, GUIHANDLE window, int position);
    int (*Window_GetCurrentListPosition)(void* addonData, GUIHANDLE window);
    /* Each kind of control has its own getter, but the handles are all void pointers. Only the
       caller can see to it that a spin handle does not end up in a radio-button entry. */
    GUIHANDLE (*Window_GetControl_Spin)(void* addonData, GUIHANDLE window, int controlId);
    GUIHANDLE (*Window_GetControl_Button)(void* addonData, GUIHANDLE window, int controlId);
    GUIHANDLE (*Window_GetControl_RadioButton)(void* addonData, GUIHANDLE window, int controlId);
    GUIHANDLE (*Window_GetControl_Edit)(void* addonData, GUIHANDLE window, int controlId);
    GUIHANDLE (*Window_GetControl_Progress)(void* addonData, GUIHANDLE window, int controlId);
    GUIHANDLE (*Window_GetControl_RenderAddon)(void* addonData, GUIHANDLE window, int controlId);
    void (*Window_SetControlLabel)(void* addonData, GUIHANDLE window, int controlId,
                                   const char* label);
    void (*Window_MarkDirtyRegion)(void* addonData, GUIHANDLE window);
    /* Entry 39, where the control entries begin: spin 39 to 44, radio button 45 to 48, progress 49
       to 53. */
    void (*Control_Spin_SetVisible)(void* addonData, GUIHANDLE control, bool visible);
    void (*Control_Spin_SetText)(void* addonData, GUIHANDLE control, const char* text);
    void (*Control_Spin_Clear)(void* addonData, GUIHANDLE control);
    void (*Control_Spin_AddLabel)(void* addonData, GUIHANDLE control, const char* label, int value);
    int (*Control_Spin_GetValue)(void* addonData, GUIHANDLE control);
    void (*Control_Spin_SetValue)(void* addonData, GUIHANDLE control, int value);
    void (*Control_RadioButton_SetVisible)(void* addonData, GUIHANDLE control, bool visible);
    void (*Control_RadioButton_SetText)(void* addonData, GUIHANDLE control, const char* text);
    void (*Control_RadioButton_SetSelected)(void* addonData, GUIHANDLE control, bool selected);
    bool (*Control_RadioButton_IsSelected)(void* addonData, GUIHANDLE control);
    void (*Control_Progress_SetPercentage)(void* addonData, GUIHANDLE control, float percent);
    float (*Control_Progress_GetPercentage)(void* addonData, GUIHANDLE control);
    void (*Control_Progress_SetInfo)(void* addonData, GUIHANDLE control, int info);
    int (*Control_Progress_GetInfo)(void* addonData, GUIHANDLE control);
    /* The description is a C-heap copy, to be given back through FreeString. */
    char* (*Control_Progress_GetDescription)(void* addonData, GUIHANDLE control);
    /* Entry 54. The returned handle is the item argument of the ListItem entries and of
       Window_AddItem. */
    GUIHANDLE(*ListItem_Create)
    (void* addonData, const char* label, const char* label2, const char* iconImage,
     const char* thumbnailImage, const char* path);
    char* (*ListItem_GetLabel)(void* addonData, GUIHANDLE item);
    void (*ListItem_SetLabel)(void* addonData, GUIHANDLE item, const char* label);
    char* (*ListItem_GetLabel2)(void* addonData, GUIHANDLE item);
    void (*ListItem_SetLabel2)(void* addonData, GUIHANDLE item, const char* label);
    void (*ListItem_SetIconImage)(void* addonData, GUIHANDLE item, const char* image);
    void (*ListItem_SetThumbnailImage)(void* addonData, GUIHANDLE item, const char* image);
    void (*ListItem_SetInfo)(void* addonData, GUIHANDLE item, const char* info);
    void (*ListItem_SetProperty)(void* addonData, GUIHANDLE item, const char* key,
                                 const char* value);
    char* (*ListItem_GetProperty)(void* addonData, GUIHANDLE item, const char* key);
    void (*ListItem_SetPath)(void* addonData, GUIHANDLE item, const char* path);
    /* handle is the proxy answered by Window_GetControl_RenderAddon, while client is the library's
       own pointer; the two are easily swapped because both are void pointers. */
    void (*RenderAddon_SetCallbacks)(void* addonData, GUIHANDLE handle, GUIHANDLE client,
                                     GUI_RenderCreate createCB, GUI_RenderRender renderCB,
                                     GUI_RenderStop stopCB, GUI_RenderDirty dirtyCB);
    /* Entry 66; the proxy's handle must not be used after this. */
    void (*RenderAddon_Delete)(void* addonData, GUIHANDLE handle);
    /* Entry 67, far from the other control getters at 31 to 36. The fixed order is what libraries
       rely on, so it cannot be moved up to them. */
    GUIHANDLE (*Window_GetControl_Slider)(void* addonData, GUIHANDLE window, int controlId);
    void (*Control_Slider_SetVisible)(void* addonData, GUIHANDLE control, bool visible);
    char* (*Control_Slider_GetDescription)(void* addonData, GUIHANDLE control);
    /* A slider can be driven as whole numbers, as a percentage or as floats, each with its own
       setter and getter. Range, value and interval should be used from the same family. */
    void (*Control_Slider_SetIntRange)(void* addonData, GUIHANDLE control, int start, int end);
    void (*Control_Slider_SetIntValue)(void* addonData, GUIHANDLE control, int value);
    int (*Control_Slider_GetIntValue)(void* addonData, GUIHANDLE control);
    void (*Control_Slider_SetIntInterval)(void* addonData, GUIHANDLE control, int interval);
    void (*Control_Slider_SetPercentage)(void* addonData, GUIHANDLE control, float percent);
    float (*Control_Slider_GetPercentage)(void* addonData, GUIHANDLE control);
    void (*Control_Slider_SetFloatRange)(void* addonData, GUIHANDLE control, float start,
                                         float end);
    void (*Control_Slider_SetFloatValue)(void* addonData, GUIHANDLE control, float value);
    float (*Control_Slider_GetFloatValue)(void* addonData, GUIHANDLE control);
    void (*Control_Slider_SetFloatInterval)(void* addonData, GUIHANDLE control, float interval);
    /* Entry 80. The settings slider repeats the slider's entries and adds a SetText, so from there
       on the two blocks are not parallel by offset. */
    GUIHANDLE (*Window_GetControl_SettingsSlider)(void* addonData, GUIHANDLE window, int controlId);
    void (*Control_SettingsSlider_SetVisible)(void* addonData, GUIHANDLE control, bool visible);
    void (*Control_SettingsSlider_SetText)(void* addonData, GUIHANDLE control, const char* text);
    char* (*Control_SettingsSlider_GetDescription)(void* addonData, GUIHANDLE control);
    void (*Control_SettingsSlider_SetIntRange)(void* addonData, GUIHANDLE control, int start,
                                               int end);
    void (*Control_SettingsSlider_SetIntValue)(void* addonData, GUIHANDLE control, int value);
    int (*Control_SettingsSlider_GetIntValue)(void* addonData, GUIHANDLE control);
    void (*Control_SettingsSlider_SetIntInterval)(void* addonData, GUIHANDLE control, int interval);
    void (*Control_SettingsSlider_SetPercentage)(void* addonData, GUIHANDLE control, float percent);
    float (*Control_SettingsSlider_GetPercentage)(void* addonData, GUIHANDLE control);
    void (*Control_SettingsSlider_SetFloatRange)(void* addonData, GUIHANDLE control, float start,
                                                 float end);
    void (*Control_SettingsSlider_SetFloatValue)(void* addonData, GUIHANDLE control, float value);
    float (*Control_SettingsSlider_GetFloatValue)(void* addonData, GUIHANDLE control);
    void (*Control_SettingsSlider_SetFloatInterval)(void* addonData, GUIHANDLE control,
                                                    float interval);
    /* Entry 94; from here on no entry takes addonData. With size 16, a text of 20 bytes comes back
       as its first 15 bytes and a terminator, so size is the whole buffer, not the room for
       characters. */
    bool (*Dialog_Keyboard_ShowAndGetInputWithHead)(char* text, unsigned int size,
                                                    const char* heading, bool allowEmpty,
                                                    bool hiddenInput, unsigned int autoCloseMs);
    bool (*Dialog_Keyboard_ShowAndGetInput)(char* text, unsigned int size, bool allowEmpty,
                                            unsigned int autoCloseMs);
    bool (*Dialog_Keyboard_ShowAndGetNewPasswordWithHead)(char* text, unsigned int size,
                                                          const char* heading, bool allowEmpty,
                                                          unsigned int autoCloseMs);
    bool (*Dialog_Keyboard_ShowAndGetNewPassword)(char* text, unsigned int size,
                                                  unsigned int autoCloseMs);
    bool (*Dialog_Keyboard_ShowAndVerifyNewPasswordWithHead)(char* text, unsigned int size,
                                                             const char* heading, bool allowEmpty,
                                                             unsigned int autoCloseMs);
    bool (*Dialog_Keyboard_ShowAndVerifyNewPassword)(char* text, unsigned int size,
                                                     unsigned int autoCloseMs);
    int (*Dialog_Keyboard_ShowAndVerifyPassword)(char* text, unsigned int size, const char* heading,
                                                 int retries, unsigned int autoCloseMs);
    bool (*Dialog_Keyboard_ShowAndGetFilter)(char* text, unsigned int size, bool searching,
                                             unsigned int autoCloseMs);
    /* Here text is input only, which is why it is const and comes without a size. */
    bool (*Dialog_Keyboard_SendTextToActiveKeyboard)(const char* text, bool closeKeyboard);
    bool (*Dialog_Keyboard_IsKeyboardActive)(void);
    bool (*Dialog_Numeric_ShowAndVerifyNewPassword)(char* text, unsigned int size);
    int (*Dialog_Numeric_ShowAndVerifyPassword)(char* text, unsigned int size, const char* heading,
                                                int retries);
    bool (*Dialog_Numeric_ShowAndVerifyInput)(char* text, unsigned int size, const char* heading,
                                              bool verifyInput);
    /* The result is written into the caller's struct tm, not into a text buffer, so there is no
       size to pass. */
    bool (*Dialog_Numeric_ShowAndGetTime)(struct tm* time, const char* heading);
    bool (*Dialog_Numeric_ShowAndGetDate)(struct tm* date, const char* heading);
    bool (*Dialog_Numeric_ShowAndGetIPAddress)(char* text, unsigned int size, const char* heading);
    bool (*Dialog_Numeric_ShowAndGetNumber)(char* text, unsigned int size, const char* heading,
                                            unsigned int autoCloseMs);
    bool (*Dialog_Numeric_ShowAndGetSeconds)(char* text, unsigned int size, const char* heading);
    /* The chosen file goes into path, and size is the size of that buffer; directory, mask and
       heading are only read. */
    bool (*Dialog_FileBrowser_ShowAndGetFile)(const char* directory, const char* mask,
                                              const char* heading, char* path, unsigned int size,
                                              bool useThumbs, bool useFileDirectories,
                                              bool singleList);
    void (*Dialog_OK_ShowAndGetInputSingleText)(const char* heading, const char* text);
    void (*Dialog_OK_ShowAndGetInputLineText)(const char* heading, const char* line0,
                                              const char* line1, const char* line2);
    /* A false result alone cannot tell a "no" from a dismissed dialog; cancelled carries that
       difference. The line-text variant below has no such parameter, so its caller cannot tell the
       two apart. */
    bool (*Dialog_YesNo_ShowAndGetInputSingleText)(const char* heading, const char* text,
                                                   bool* cancelled, const char* noLabel,
                                                   const char* yesLabel);
    bool (*Dialog_YesNo_ShowAndGetInputLineText)(const char* heading, const char* line0,
                                                 const char* line1, const char* line2,
                                                 const char* noLabel, const char* yesLabel);
    bool (*Dialog_YesNo_ShowAndGetInputLineButtonText)(const char* heading, const char* line0,
                                                       const char* line1, const char* line2,
                                                       bool* cancelled, const char* noLabel,
                                                       const char* yesLabel);
    void (*Dialog_TextViewer)(const char* heading, const char* text);
    /* size is the number of entries, not a byte count as in the text dialogs. */
    int (*Dialog_Select)(const char* heading, const char* entries[], unsigned int size,
                         int selected);
  } CB_GUILib;

#ifdef __cplusplus
/* C++ has the keyword static_assert, while C11 offers _Static_assert without a further header; the
   macro lets both languages check the same lines. */
#define ADDON_ASSERT(cond, text) static_assert(cond, text)
#else
#define ADDON_ASSERT(cond, text) _Static_assert(cond, text)
#endif

  /* These checks run wherever the header is compiled, so a changed layout stops the build of the
     program or the add-on instead of shifting entries at run time. */
  ADDON_ASSERT(sizeof(void*) == 8, "the interface is laid out for 64-bit pointers");
  /* The compiler picks the size of an enum, so this pins the one the exports return. */
  ADDON_ASSERT(sizeof(ADDON_STATUS) == 4, "status is 32-bit");
  ADDON_ASSERT(sizeof(ADDON_StructSetting) == 48, "setting record");
  ADDON_ASSERT(offsetof(ADDON_StructSetting, entry) == 32, "setting choices");
  ADDON_ASSERT(offsetof(ADDON_StructSetting, entry_elements) == 40, "setting choice count");
  /* A table's size is its number of entries times 8, here 6 entries and 48 bytes; whoever adds an
     entry has to raise the count as well. */
  ADDON_ASSERT(sizeof(AudioDecoder) == 6 * 8, "audio decoder table");
  ADDON_ASSERT(sizeof(AudioEncoder) == 5 * 8, "audio encoder table");
  ADDON_ASSERT(sizeof(AUDIOENC_CALLBACKS) == 3 * 8, "encoder callback record");
  ADDON_ASSERT(sizeof(Visualisation) == 10 * 8, "visualisation table");
  ADDON_ASSERT(sizeof(ScreenSaver) == 3 * 8, "screensaver table");
  ADDON_ASSERT(sizeof(VIS_PROPS) == 64, "visualisation props");
  ADDON_ASSERT(sizeof(SCR_PROPS) == 56, "screensaver props");
  ADDON_ASSERT(sizeof(CB_AddOnLib) == 27 * 8, "add-on library group");
  ADDON_ASSERT(sizeof(AddonCB) == 14 * 8, "root callback table");
  /* 92 fields of 4 bytes: 7 single ones and the 85 channels. */
  ADDON_ASSERT(sizeof(AddonSinkFormat) == 368, "sink format");
  ADDON_ASSERT(offsetof(AddonSinkFormat, channels) == 16, "sink format channels");
  ADDON_ASSERT(offsetof(AddonSinkFormat, frames) == 356, "sink format frames");
  ADDON_ASSERT(offsetof(AddonSinkFormat, frameSize) == 364, "sink format frame size");
  ADDON_ASSERT(sizeof(CB_AudioEngineLib) == 27 * 8, "audio engine group");
  /* The size check cannot notice two entries that changed places, so chosen offsets are pinned as
     well. The three entries before this one are the engine's own, and the stream entries start at
     byte 24. */
  ADDON_ASSERT(offsetof(CB_AudioEngineLib, AEStream_GetSpace) == 3 * 8, "stream entries");
  ADDON_ASSERT(offsetof(CB_AudioEngineLib, AEStream_Discontinuity) == 26 * 8, "last stream entry");
  ADDON_ASSERT(sizeof(AddonCodec) == 8, "codec pair");
  ADDON_ASSERT(sizeof(CB_CODECLib) == 8, "codec group");
  /* 120 entries make 960 bytes. The offsets below pin the start of each block, so a misplaced
     entry shows up near the block where it slipped in. */
  ADDON_ASSERT(sizeof(CB_GUILib) == 120 * 8, "GUI group");
  ADDON_ASSERT(offsetof(CB_GUILib, Window_New) == 5 * 8, "GUI windows");
  ADDON_ASSERT(offsetof(CB_GUILib, Control_Spin_SetVisible) == 39 * 8, "GUI controls");
  ADDON_ASSERT(offsetof(CB_GUILib, ListItem_Create) == 54 * 8, "GUI list items");
  ADDON_ASSERT(offsetof(CB_GUILib, RenderAddon_Delete) == 66 * 8, "GUI rendering");
  ADDON_ASSERT(offsetof(CB_GUILib, Window_GetControl_SettingsSlider) == 80 * 8, "GUI sliders");
  ADDON_ASSERT(offsetof(CB_GUILib, Dialog_Keyboard_ShowAndGetInputWithHead) == 94 * 8,
               "GUI dialogs");
  /* The last entry starts at 952 and ends at 960, the size of the whole table. */
  ADDON_ASSERT(offsetof(CB_GUILib, Dialog_Select) == 119 * 8, "GUI select dialog");

#ifdef __cplusplus
}
#endif

#endif
