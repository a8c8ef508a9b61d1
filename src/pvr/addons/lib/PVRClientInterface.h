/* The live-TV back-end interface, shared by the program and the back-end
 * add-on libraries: the records that cross the boundary and the table of 70
 * entries the library fills in "get_addon". Plain C, x86_64 layouts: natural
 * alignment, 8-byte pointers, every table entry one pointer. The stream list
 * and the demuxed packet are the player's records, declared once there.
 *
 * Texts in char[N] fields are UTF-8; a library may leave them without a
 * terminator, so the program reads at most N bytes. Text pointers are owned
 * by the writer and valid during the call only; null means no value. Times
 * are int32 seconds since 1970 (UTC). */
#ifndef PEMTAR_PVR_CLIENT_INTERFACE_H
#define PEMTAR_PVR_CLIENT_INTERFACE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* C linkage keeps C++ name mangling out of the boundary, so libraries written in C and in C++ can
   share these declarations. */
extern "C"
{
#endif

  /* Both records appear below only behind pointers, so a declaration is enough and their layout
     does not matter to the sizes checked at the end. */
  struct DemuxPacket;
  struct PVRStreamProperties;

  /* Zero is the only success and the failures are all negative, so a caller can test against 0.
     The numbers cross a binary boundary: renumbering one changes what an already built library
     reports. */
  typedef enum
  {
    PVR_RESULT_OK = 0,
    PVR_RESULT_UNKNOWN = -1,
    PVR_RESULT_NOT_IMPLEMENTED = -2,
    PVR_RESULT_SERVER_ERROR = -3,
    PVR_RESULT_SERVER_TIMEOUT = -4,
    PVR_RESULT_REJECTED = -5,
    PVR_RESULT_ALREADY_PRESENT = -6,
    PVR_RESULT_INVALID_PARAMETERS = -7,
    PVR_RESULT_RECORDING_RUNNING = -8,
    PVR_RESULT_FAILED = -9
  } PVR_RESULT;

/* These lengths count bytes, not characters: a text of three-byte UTF-8 characters fits at most
   341 of them into 1024 bytes. They are part of the record layouts, so changing one moves the
   fields behind it and trips the size checks below. */
#define PVR_ADDON_NAME_STRING_LENGTH 1024
#define PVR_ADDON_URL_STRING_LENGTH 1024
#define PVR_ADDON_DESC_STRING_LENGTH 1024
#define PVR_ADDON_INPUT_FORMAT_STRING_LENGTH 32
#define PVR_ADDON_TIMERTYPE_ARRAY_SIZE 32
#define PVR_ADDON_TIMERTYPE_VALUES_ARRAY_SIZE 512
#define PVR_ADDON_TIMERTYPE_VALUES_ARRAY_SIZE_SMALL 128
/* With the 4-byte value in front, this gives the 68-byte stride of the value lists. */
#define PVR_ADDON_TIMERTYPE_STRING_LENGTH 64
#define PVR_ADDON_EDL_LENGTH 32

  typedef struct PVR_PROPERTIES
  {
    const char* strUserPath;
    const char* strClientPath;
  } PVR_PROPERTIES;

  /* Identifies one running list call: the library receives it as the first argument and passes it
     back with each entry it transfers. Two pointers and an int32 make 20 bytes, padded to 24 for
     the pointers' alignment. */
  typedef struct PVR_CALL_HANDLE
  {
    void* callerAddress;
    void* dataAddress;
    int32_t dataIdentifier;
  } PVR_CALL_HANDLE;

  /* One byte per capability, in this order. */
  typedef struct PVR_CAPABILITIES
  {
    /* The fourteen flags sit at offsets 0 to 13 with no padding. A flag inserted in the middle
       would shift the meaning of those after it without any compiler error in an old library. */
    bool bSupportsEPG;
    bool bSupportsTV;
    bool bSupportsRadio;
    bool bSupportsRecordings;
    bool bSupportsRecordingsUndelete;
    bool bSupportsTimers;
    bool bSupportsChannelGroups;
    bool bSupportsChannelScan;
    bool bSupportsChannelSettings;
    bool bHandlesInputStream;
    bool bHandlesDemuxing;
    bool bSupportsRecordingPlayCount;
    bool bSupportsLastPlayedPosition;
    bool bSupportsRecordingEdl;
  } PVR_CAPABILITIES;

  /* The record holds its texts itself, so it can be copied whole. Offsets: the radio flag at 4 is
     followed by 3 padding bytes, the number is at 8, the name at 16, the input format at 1040, the
     URL at 1072, the encryption system at 2096, the icon at 2100 and the hidden flag at 3124; 3
     more padding bytes end it at 3128. */
  typedef struct PVR_CHANNEL_INFO
  {
    uint32_t iUniqueId;
    bool bIsRadio;
    uint32_t iChannelNumber;
    uint32_t iSubChannelNumber;
    char strChannelName[PVR_ADDON_NAME_STRING_LENGTH];
    char strInputFormat[PVR_ADDON_INPUT_FORMAT_STRING_LENGTH];
    char strStreamURL[PVR_ADDON_URL_STRING_LENGTH];
    uint32_t iEncryptionSystem;
    char strIconPath[PVR_ADDON_URL_STRING_LENGTH];
    bool bIsHidden;
  } PVR_CHANNEL_INFO;

  typedef struct PVR_GROUP_INFO
  {
    char strGroupName[PVR_ADDON_NAME_STRING_LENGTH];
    bool bIsRadio;
    uint32_t iPosition;
  } PVR_GROUP_INFO;

  /* Refers to its group by name and to its channel by unique id, so both must match what the group
     and channel records carry. The channel number here is a field apart from the one in the
     channel record. */
  typedef struct PVR_GROUP_MEMBER_INFO
  {
    char strGroupName[PVR_ADDON_NAME_STRING_LENGTH];
    uint32_t iChannelUniqueId;
    uint32_t iChannelNumber;
  } PVR_GROUP_MEMBER_INFO;

  /* Unlike the channel, recording and timer records, this one points to its texts. A plain copy of
     it copies pointers only, so a receiver that keeps an entry after the call has to copy the
     strings as well. */
  typedef struct PVR_BROADCAST_INFO
  {
    uint32_t iUniqueBroadcastId;
    /* A pointer needs 8-byte alignment, so 4 padding bytes follow the id and the title starts at
       8. The same happens before the plot outline (28 to 32), the IMDB number (84 to 88) and the
       episode name (148 to 152). */
    const char* strTitle;
    uint32_t iChannelNumber;
    int32_t startTime;
    int32_t endTime;
    const char* strPlotOutline;
    const char* strPlot;
    const char* strOriginalTitle;
    const char* strCast;
    const char* strDirector;
    const char* strWriter;
    int32_t iYear;
    const char* strIMDBNumber;
    const char* strIconPath;
    int32_t iGenreType;
    int32_t iGenreSubType;
    const char* strGenreDescription;
    int32_t firstAired;
    int32_t iParentalRating;
    int32_t iStarRating;
    bool bNotify;
    int32_t iSeriesNumber;
    int32_t iEpisodeNumber;
    int32_t iEpisodePartNumber;
    const char* strEpisodeName;
    /* Ends at 164; the record is padded to 168 so that the pointers stay aligned in an array. */
    uint32_t iFlags;
  } PVR_BROADCAST_INFO;

  /* Eleven text fields of 1024 bytes make up 11264 of the 11316 bytes. With no pointers inside,
     the record can be copied whole, but it is large enough to pass by address, as the table's
     entries do. */
  typedef struct PVR_RECORDING_INFO
  {
    char strRecordingId[PVR_ADDON_NAME_STRING_LENGTH];
    char strTitle[PVR_ADDON_NAME_STRING_LENGTH];
    char strEpisodeName[PVR_ADDON_NAME_STRING_LENGTH];
    int32_t iSeriesNumber;
    int32_t iEpisodeNumber;
    int32_t iYear;
    /* Three texts and three int32 values come first: 3 * 1024 + 3 * 4 = 3084, the offset checked
       below. */
    char strStreamURL[PVR_ADDON_URL_STRING_LENGTH];
    char strDirectory[PVR_ADDON_URL_STRING_LENGTH];
    char strPlotOutline[PVR_ADDON_DESC_STRING_LENGTH];
    char strPlot[PVR_ADDON_DESC_STRING_LENGTH];
    char strChannelName[PVR_ADDON_NAME_STRING_LENGTH];
    char strIconPath[PVR_ADDON_URL_STRING_LENGTH];
    char strThumbnailPath[PVR_ADDON_URL_STRING_LENGTH];
    char strFanartPath[PVR_ADDON_URL_STRING_LENGTH];
    int32_t recordingTime;
    int32_t iDuration;
    int32_t iPriority;
    int32_t iLifetime;
    int32_t iGenreType;
    int32_t iGenreSubType;
    int32_t iPlayCount;
    int32_t iLastPlayedPosition;
    /* One byte at 11308; 3 padding bytes then bring the broadcast id to 11312. */
    bool bIsDeleted;
    uint32_t iEpgEventId;
  } PVR_RECORDING_INFO;

  typedef enum
  {
    PVR_TIMER_STATE_NEW = 0,
    PVR_TIMER_STATE_SCHEDULED = 1,
    PVR_TIMER_STATE_RECORDING = 2,
    PVR_TIMER_STATE_COMPLETED = 3,
    PVR_TIMER_STATE_ABORTED = 4,
    PVR_TIMER_STATE_CANCELLED = 5,
    PVR_TIMER_STATE_CONFLICT_OK = 6,
    PVR_TIMER_STATE_CONFLICT_NOK = 7,
    PVR_TIMER_STATE_ERROR = 8,
    PVR_TIMER_STATE_DISABLED = 9
  } PVR_TIMER_STATE;

  /* The order of the fields is the layout, and small flags between wider fields leave gaps that a
     library built from another declaration must reproduce exactly. */
  typedef struct PVR_TIMER_INFO
  {
    uint32_t iClientIndex;
    uint32_t iParentClientIndex;
    int32_t iClientChannelUid;
    int32_t startTime;
    int32_t endTime;
    /* The two flags take bytes 20 and 21; 2 padding bytes put the state at 24. */
    bool bStartAnyTime;
    bool bEndAnyTime;
    /* Carries a PVR_TIMER_STATE value in a field of fixed width, so the record's size does not
       depend on the enum's, and a number outside the enum can arrive here. */
    int32_t state;
    uint32_t iTimerType;
    char strTitle[PVR_ADDON_NAME_STRING_LENGTH];
    char strEpgSearchString[PVR_ADDON_NAME_STRING_LENGTH];
    bool bFullTextEpgSearch;
    /* A char array needs no alignment, so it starts right behind the one-byte flag, at the odd
       offset 2081. The summary follows at 3105 and ends at 4129, and 3 padding bytes bring the
       priority to 4132. */
    char strDirectory[PVR_ADDON_URL_STRING_LENGTH];
    char strSummary[PVR_ADDON_DESC_STRING_LENGTH];
    int32_t iPriority;
    int32_t iLifetime;
    int32_t iMaxRecordings;
    uint32_t iRecordingGroup;
    int32_t firstDay;
    uint32_t iWeekdays;
    uint32_t iPreventDuplicateEpisodes;
    uint32_t iEpgUid;
    uint32_t iMarginStart;
    uint32_t iMarginEnd;
    int32_t iGenreType;
    int32_t iGenreSubType;
  } PVR_TIMER_INFO;

  /* One choice of a timer type's list: the number and the text that describes it, which may fill
     its 64 bytes without a terminator. */
  typedef struct PVR_VALUE_ENTRY
  {
    int32_t iValue;
    char strDescription[PVR_ADDON_TIMERTYPE_STRING_LENGTH];
  } PVR_VALUE_ENTRY;

  /* Attribute bits of a timer type. */
#define PVR_TIMER_KIND_IS_MANUAL 0x00000001u
/* Each constant is one bit, so a type's attributes are an OR of them and a test is an AND. A
   repeating type with channels and weekdays has 0x2 | 0x20 | 0x400 = 0x422. Bits 0 to 23 are
   taken; the suffix keeps the arithmetic unsigned like the field. */
#define PVR_TIMER_KIND_IS_REPEATING 0x00000002u
#define PVR_TIMER_KIND_IS_READONLY 0x00000004u
#define PVR_TIMER_KIND_FORBIDS_NEW_INSTANCES 0x00000008u
#define PVR_TIMER_KIND_SUPPORTS_ENABLE_DISABLE 0x00000010u
#define PVR_TIMER_KIND_SUPPORTS_CHANNELS 0x00000020u
#define PVR_TIMER_KIND_SUPPORTS_START_TIME 0x00000040u
#define PVR_TIMER_KIND_SUPPORTS_TITLE_EPG_MATCH 0x00000080u
#define PVR_TIMER_KIND_SUPPORTS_FULLTEXT_EPG_MATCH 0x00000100u
#define PVR_TIMER_KIND_SUPPORTS_FIRST_DAY 0x00000200u
#define PVR_TIMER_KIND_SUPPORTS_WEEKDAYS 0x00000400u
#define PVR_TIMER_KIND_SUPPORTS_NEW_EPISODES_ONLY 0x00000800u
#define PVR_TIMER_KIND_SUPPORTS_MARGINS 0x00001000u
#define PVR_TIMER_KIND_SUPPORTS_PRIORITY 0x00002000u
#define PVR_TIMER_KIND_SUPPORTS_LIFETIME 0x00004000u
#define PVR_TIMER_KIND_SUPPORTS_FOLDERS 0x00008000u
#define PVR_TIMER_KIND_SUPPORTS_RECORDING_GROUP 0x00010000u
#define PVR_TIMER_KIND_SUPPORTS_END_TIME 0x00020000u
#define PVR_TIMER_KIND_SUPPORTS_START_ANYTIME 0x00040000u
#define PVR_TIMER_KIND_SUPPORTS_END_ANYTIME 0x00080000u
#define PVR_TIMER_KIND_SUPPORTS_MAX_RECORDINGS 0x00100000u
#define PVR_TIMER_KIND_REQUIRES_EPG_TAG 0x00200000u
#define PVR_TIMER_KIND_FORBIDS_EPG_TAG 0x00400000u
#define PVR_TIMER_KIND_REQUIRES_EPG_SERIES 0x00800000u

  /* Five value lists are stored inline at full length, each as count, array and default. That
     makes 148080 bytes per type whatever the counts say, and an array of 32 types takes 4738560
     bytes, which is a lot for a thread's stack. */
  typedef struct PVR_TIMER_KIND_INFO
  {
    uint32_t iId;
    uint32_t iAttributes;
    char strDescription[PVR_ADDON_TIMERTYPE_STRING_LENGTH];
    /* Tells how many entries of the array behind it are in use. It comes from the library, and a
       count above 512 would lead a reader past the array into the default and the next list. */
    uint32_t iPrioritiesSize;
    PVR_VALUE_ENTRY priorities[PVR_ADDON_TIMERTYPE_VALUES_ARRAY_SIZE];
    /* Holds a value, not an array size: the list in front starts at 76 and takes 512 * 68 = 34816
       bytes, which puts this field at 34892. */
    int32_t iPrioritiesDefault;
    uint32_t iLifetimesSize;
    PVR_VALUE_ENTRY lifetimes[PVR_ADDON_TIMERTYPE_VALUES_ARRAY_SIZE];
    int32_t iLifetimesDefault;
    uint32_t iPreventDuplicateEpisodesSize;
    PVR_VALUE_ENTRY preventDuplicateEpisodes[PVR_ADDON_TIMERTYPE_VALUES_ARRAY_SIZE];
    int32_t iPreventDuplicateEpisodesDefault;
    uint32_t iRecordingGroupSize;
    PVR_VALUE_ENTRY recordingGroup[PVR_ADDON_TIMERTYPE_VALUES_ARRAY_SIZE];
    int32_t iRecordingGroupDefault;
    uint32_t iMaxRecordingsSize;
    /* This list is the short one, so its bound is 128 and not 512: 139372 + 128 * 68 = 148076 is
       where its default begins. */
    PVR_VALUE_ENTRY maxRecordings[PVR_ADDON_TIMERTYPE_VALUES_ARRAY_SIZE_SMALL];
    int32_t iMaxRecordingsDefault;
  } PVR_TIMER_KIND_INFO;

  /* Five texts take 5120 bytes and four int32 values 16, so the doubles start at 5136, a multiple
     of 8, and no padding is needed. */
  typedef struct PVR_SIGNAL_INFO
  {
    char strAdapterName[PVR_ADDON_NAME_STRING_LENGTH];
    char strAdapterStatus[PVR_ADDON_NAME_STRING_LENGTH];
    char strServiceName[PVR_ADDON_NAME_STRING_LENGTH];
    char strProviderName[PVR_ADDON_NAME_STRING_LENGTH];
    char strMuxName[PVR_ADDON_NAME_STRING_LENGTH];
    int32_t iSNR;
    int32_t iSignal;
    int32_t iBER;
    int32_t iUNC;
    double dVideoBitrate;
    double dAudioBitrate;
    double dDolbyBitrate;
  } PVR_SIGNAL_INFO;

  /* The records below store a category as int32 rather than as this enum, so their layout stays
     fixed and -1 remains representable. */
  typedef enum
  {
    PVR_MENUHOOK_UNKNOWN = -1,
    PVR_MENUHOOK_ALL = 0,
    PVR_MENUHOOK_CHANNEL = 1,
    PVR_MENUHOOK_TIMER = 2,
    PVR_MENUHOOK_EPG = 3,
    PVR_MENUHOOK_RECORDING = 4,
    PVR_MENUHOOK_DELETED_RECORDING = 5,
    PVR_MENUHOOK_SETTING = 6
  } PVR_MENUHOOK_CAT;

  typedef struct PVR_MENU_ENTRY
  {
    uint32_t iHookId;
    uint32_t iLocalizedStringId;
    int32_t category;
  } PVR_MENU_ENTRY;

  /* What a menu hook was called on. The union cannot tell by itself which member was written; the
     category in front is the only field that can, so it has to be set together with the data. */
  typedef struct PVR_MENU_TARGET
  {
    int32_t cat;
    /* As large as its largest member, the recording (11316). None of the members needs more than
       4-byte alignment, so the union starts at 4 and the target takes 11320 bytes. A pointer added
       to any member would move it to 8. */
    union
    {
      uint32_t iEpgUid;
      PVR_CHANNEL_INFO channel;
      PVR_TIMER_INFO timer;
      PVR_RECORDING_INFO recording;
    } data;
  } PVR_MENU_TARGET;

  /* 8 + 8 + 4 = 20 bytes, padded to 24, so marks in an array lie 24 bytes apart. */
  typedef struct PVR_CUT_MARK
  {
    int64_t start;
    int64_t end;
    int32_t type;
  } PVR_CUT_MARK;

  /* The table "get_addon" fills: 71 entries in this order; the unused
   * entries are never called. A back-end that reports API 4.1.0 fills only
   * the first 70 (the program zeroes the table and never calls the last
   * entry of such a back-end); 4.2.0 adds HurryLiveStream. */
  typedef struct PVRClient
  {
    const char* (*GetPVRAPIVersion)(void);
    /* The number in an unused entry's name is its index in the table, counted from 0. Removing
       such an entry would shift the ones behind it by 8 bytes and make the program call the wrong
       function. */
    void* unused1;
    const char* (*GetGUIAPIVersion)(void);
    void* unused3;
    PVR_RESULT (*GetAddonCapabilities)(PVR_CAPABILITIES* capabilities);
    PVR_RESULT (*GetStreamProperties)(struct PVRStreamProperties* properties);
    /* The returned text belongs to the library: the program may read or copy it but must not free
       it. */
    const char* (*GetBackendName)(void);
    const char* (*GetBackendVersion)(void);
    const char* (*GetConnectionString)(void);
    /* Total comes first, then used. Both have the same type, so swapped arguments would compile
       without a warning. */
    PVR_RESULT (*GetDriveSpace)(int64_t* total, int64_t* used);
    PVR_RESULT (*CallMenuHook)(const PVR_MENU_ENTRY* hook, const PVR_MENU_TARGET* target);
    PVR_RESULT(*GetEPGForChannel)
    (PVR_CALL_HANDLE* handle, const PVR_CHANNEL_INFO* channel, int32_t start, int32_t end);
    void* unused12;
    /* The pattern of the list calls: the return value only tells how the call went, while the
       groups themselves arrive through the transfer callbacks with this handle before the call
       returns. */
    PVR_RESULT (*GetChannelGroups)(PVR_CALL_HANDLE* handle, bool radio);
    PVR_RESULT (*GetChannelGroupMembers)(PVR_CALL_HANDLE* handle, const PVR_GROUP_INFO* group);
    PVR_RESULT (*StartChannelScan)(void);
    /* The amounts come back as a plain number and not as a PVR_RESULT, so 0 here means none rather
       than success. */
    int32_t (*GetChannelsAmount)(void);
    PVR_RESULT (*GetChannels)(PVR_CALL_HANDLE* handle, bool radio);
    PVR_RESULT (*DeleteChannel)(const PVR_CHANNEL_INFO* channel);
    PVR_RESULT (*RenameChannel)(const PVR_CHANNEL_INFO* channel);
    void* unused20;
    PVR_RESULT (*OpenDialogChannelSettings)(const PVR_CHANNEL_INFO* channel);
    PVR_RESULT (*OpenDialogChannelAdd)(const PVR_CHANNEL_INFO* channel);
    int32_t (*GetRecordingsAmount)(bool deleted);
    PVR_RESULT (*GetRecordings)(PVR_CALL_HANDLE* handle, bool deleted);
    PVR_RESULT (*DeleteRecording)(const PVR_RECORDING_INFO* recording);
    PVR_RESULT (*UndeleteRecording)(const PVR_RECORDING_INFO* recording);
    PVR_RESULT (*DeleteAllRecordingsFromTrash)(void);
    PVR_RESULT (*RenameRecording)(const PVR_RECORDING_INFO* recording);
    /* The new count is an argument of its own, apart from the iPlayCount field that the record
       also carries. */
    PVR_RESULT (*SetRecordingPlayCount)(const PVR_RECORDING_INFO* recording, int32_t count);
    PVR_RESULT(*SetRecordingLastPlayedPosition)
    (const PVR_RECORDING_INFO* recording, int32_t position);
    int32_t (*GetRecordingLastPlayedPosition)(const PVR_RECORDING_INFO* recording);
    /* The library writes into an array that the caller owns; count is a pointer, so the number of
       marks can come back through it. */
    PVR_RESULT(*GetRecordingEdl)
    (const PVR_RECORDING_INFO* recording, PVR_CUT_MARK* marks, int32_t* count);
    PVR_RESULT (*GetTimerTypes)(PVR_TIMER_KIND_INFO* types, int32_t* count);
    int32_t (*GetTimersAmount)(void);
    PVR_RESULT (*GetTimers)(PVR_CALL_HANDLE* handle);
    PVR_RESULT (*AddTimer)(const PVR_TIMER_INFO* timer);
    PVR_RESULT (*DeleteTimer)(const PVR_TIMER_INFO* timer, bool force);
    PVR_RESULT (*UpdateTimer)(const PVR_TIMER_INFO* timer);
    /* Answers with a bool and not a PVR_RESULT: true is success here, whereas success is 0 in the
       entries that return a result code. Mixing up the two tests inverts the outcome. */
    bool (*OpenLiveStream)(const PVR_CHANNEL_INFO* channel);
    void (*CloseLiveStream)(void);
    /* The size is unsigned but the result is signed, which leaves negative numbers free for
       failures; a single read can report at most 2147483647 bytes. */
    int32_t (*ReadLiveStream)(unsigned char* buffer, uint32_t size);
    /* Positions and lengths are 64-bit, so a stream may exceed the 2 GB that an int32 could
       address. */
    int64_t (*SeekLiveStream)(int64_t position, int32_t whence);
    int64_t (*PositionLiveStream)(void);
    int64_t (*LengthLiveStream)(void);
    void* unused45;
    bool (*SwitchChannel)(const PVR_CHANNEL_INFO* channel);
    PVR_RESULT (*SignalStatus)(PVR_SIGNAL_INFO* signal);
    const char* (*GetLiveStreamURL)(const PVR_CHANNEL_INFO* channel);
    /* Recorded streams have their own open, close, read, seek, position and length entries,
       separate from the live ones. The signatures of the reads and seeks are identical, so the
       compiler will not notice a call to the wrong set. */
    bool (*OpenRecordedStream)(const PVR_RECORDING_INFO* recording);
    void (*CloseRecordedStream)(void);
    int32_t (*ReadRecordedStream)(unsigned char* buffer, uint32_t size);
    int64_t (*SeekRecordedStream)(int64_t position, int32_t whence);
    int64_t (*PositionRecordedStream)(void);
    int64_t (*LengthRecordedStream)(void);
    void (*DemuxReset)(void);
    void (*DemuxAbort)(void);
    void (*DemuxFlush)(void);
    /* The packet type is opaque here; its memory is handled through AllocateDemuxPacket and
       FreeDemuxPacket in the callback table. */
    struct DemuxPacket* (*DemuxRead)(void);
    uint32_t (*GetChannelSwitchDelay)(void);
    bool (*CanPauseStream)(void);
    void (*PauseStream)(bool paused);
    bool (*CanSeekStream)(void);
    /* The int32 offset and the direction go in; startpts is an output that the library writes
       through the pointer. */
    bool (*SeekTime)(int32_t time, bool backwards, double* startpts);
    void (*SetSpeed)(int32_t speed);
    int32_t (*GetPlayingTime)(void);
    int32_t (*GetBufferTimeStart)(void);
    int32_t (*GetBufferTimeEnd)(void);
    const char* (*GetBackendHostname)(void);
    bool (*IsTimeshifting)(void);
    /* A switch is coming: a live read waiting for the stream's time returns
     * what it has now, and the reads run a moment ahead until the switch.
     * Returns at once; may be called from any thread. */
    void (*HurryLiveStream)(void);
  } PVRClient;

  /* The program's callbacks a back-end registers through the root table's
   * PVR pair: 15 entries, each taking the root handle first. A list call's
   * answers come back through the transfer entries with the handle the
   * call was given, only while that call runs. */
  typedef struct CB_PVRLib
  {
    /* The entry is const and is lent for this call. The broadcast's texts are lent with it, since
       the record only points to them. */
    void (*TransferEpgEntry)(void* addonData, const PVR_CALL_HANDLE* handle,
                             const PVR_BROADCAST_INFO* entry);
    void (*TransferChannelEntry)(void* addonData, const PVR_CALL_HANDLE* handle,
                                 const PVR_CHANNEL_INFO* entry);
    void (*TransferTimerEntry)(void* addonData, const PVR_CALL_HANDLE* handle,
                               const PVR_TIMER_INFO* entry);
    void (*TransferRecordingEntry)(void* addonData, const PVR_CALL_HANDLE* handle,
                                   const PVR_RECORDING_INFO* entry);
    /* Takes no call handle, so a hook is not tied to a running list call as the transferred
       entries are. */
    void (*AddMenuHook)(void* addonData, const PVR_MENU_ENTRY* hook);
    void (*Recording)(void* addonData, const char* name, const char* fileName, bool on);
    /* The triggers report that something changed but carry no entries; the new data has to be
       fetched with the matching list call. */
    void (*TriggerChannelUpdate)(void* addonData);
    void (*TriggerTimerUpdate)(void* addonData);
    void (*TriggerRecordingUpdate)(void* addonData);
    void (*TriggerChannelGroupsUpdate)(void* addonData);
    /* The one trigger with an argument: it names the channel whose guide changed. */
    void (*TriggerEpgUpdate)(void* addonData, uint32_t channelUid);
    /* Counterpart of AllocateDemuxPacket. With both on the program's side, a packet is released by
       the same module that created it, even if the library has its own heap. */
    void (*FreeDemuxPacket)(void* addonData, struct DemuxPacket* packet);
    struct DemuxPacket* (*AllocateDemuxPacket)(void* addonData, int32_t size);
    /* The group transfers are entries 13 and 14, away from the other transfers at 0 to 3. The
       position is the contract, so sorting them by topic would break libraries already built. */
    void (*TransferChannelGroup)(void* addonData, const PVR_CALL_HANDLE* handle,
                                 const PVR_GROUP_INFO* entry);
    void (*TransferChannelGroupMember)(void* addonData, const PVR_CALL_HANDLE* handle,
                                       const PVR_GROUP_MEMBER_INFO* entry);
  } CB_PVRLib;

#ifdef __cplusplus
/* C++ and C spell the compile-time check differently; one macro lets the same list run in both the
   program and a C library. The checks cost nothing at run time. */
#define PVR_ASSERT(cond, text) static_assert(cond, text)
#else
#define PVR_ASSERT(cond, text) _Static_assert(cond, text)
#endif

  /* From here on the layout is pinned. A compiler, a packing option or an edit that moves a field
     stops the build, where it would otherwise show up as garbled data between program and library. */
  PVR_ASSERT(sizeof(void*) == 8, "the interface is laid out for 64-bit pointers");
  /* C and C++ leave the size of an enum to the compiler; the table's return values rely on 32
     bits. */
  PVR_ASSERT(sizeof(PVR_RESULT) == 4, "result codes are 32-bit");
  PVR_ASSERT(sizeof(bool) == 1, "booleans are one byte");
  PVR_ASSERT(sizeof(PVR_PROPERTIES) == 16, "properties record");
  PVR_ASSERT(sizeof(PVR_CALL_HANDLE) == 24, "call handle");
  PVR_ASSERT(offsetof(PVR_CALL_HANDLE, dataIdentifier) == 16, "call handle identifier");
  PVR_ASSERT(sizeof(PVR_CAPABILITIES) == 14, "capabilities");
  PVR_ASSERT(offsetof(PVR_CAPABILITIES, bSupportsRecordingEdl) == 13, "last capability");
  PVR_ASSERT(sizeof(PVR_CHANNEL_INFO) == 3128, "channel record");
  PVR_ASSERT(offsetof(PVR_CHANNEL_INFO, iChannelNumber) == 8, "channel number");
  PVR_ASSERT(offsetof(PVR_CHANNEL_INFO, strInputFormat) == 1040, "channel input format");
  PVR_ASSERT(offsetof(PVR_CHANNEL_INFO, iEncryptionSystem) == 2096, "channel encryption");
  PVR_ASSERT(offsetof(PVR_CHANNEL_INFO, bIsHidden) == 3124, "channel hidden flag");
  PVR_ASSERT(sizeof(PVR_GROUP_INFO) == 1032, "group record");
  PVR_ASSERT(offsetof(PVR_GROUP_INFO, iPosition) == 1028, "group position");
  PVR_ASSERT(sizeof(PVR_GROUP_MEMBER_INFO) == 1032, "group member record");
  PVR_ASSERT(sizeof(PVR_BROADCAST_INFO) == 168, "broadcast record");
  PVR_ASSERT(offsetof(PVR_BROADCAST_INFO, strTitle) == 8, "broadcast title");
  /* Sizes alone could still match after two fields of equal width were swapped or padding moved,
     so fields next to the gaps are checked by offset too. */
  PVR_ASSERT(offsetof(PVR_BROADCAST_INFO, startTime) == 20, "broadcast start");
  PVR_ASSERT(offsetof(PVR_BROADCAST_INFO, strPlotOutline) == 32, "broadcast plot outline");
  PVR_ASSERT(offsetof(PVR_BROADCAST_INFO, iYear) == 80, "broadcast year");
  PVR_ASSERT(offsetof(PVR_BROADCAST_INFO, iGenreType) == 104, "broadcast genre");
  PVR_ASSERT(offsetof(PVR_BROADCAST_INFO, strGenreDescription) == 112, "broadcast genre text");
  PVR_ASSERT(offsetof(PVR_BROADCAST_INFO, bNotify) == 132, "broadcast notify");
  PVR_ASSERT(offsetof(PVR_BROADCAST_INFO, strEpisodeName) == 152, "broadcast episode");
  PVR_ASSERT(offsetof(PVR_BROADCAST_INFO, iFlags) == 160, "broadcast flags");
  PVR_ASSERT(sizeof(PVR_RECORDING_INFO) == 11316, "recording record");
  PVR_ASSERT(offsetof(PVR_RECORDING_INFO, strStreamURL) == 3084, "recording stream URL");
  PVR_ASSERT(offsetof(PVR_RECORDING_INFO, recordingTime) == 11276, "recording time");
  PVR_ASSERT(offsetof(PVR_RECORDING_INFO, bIsDeleted) == 11308, "recording deleted flag");
  PVR_ASSERT(offsetof(PVR_RECORDING_INFO, iEpgEventId) == 11312, "recording broadcast id");
  PVR_ASSERT(sizeof(PVR_TIMER_INFO) == 4180, "timer record");
  PVR_ASSERT(offsetof(PVR_TIMER_INFO, state) == 24, "timer state");
  PVR_ASSERT(offsetof(PVR_TIMER_INFO, strTitle) == 32, "timer title");
  PVR_ASSERT(offsetof(PVR_TIMER_INFO, bFullTextEpgSearch) == 2080, "timer full-text flag");
  PVR_ASSERT(offsetof(PVR_TIMER_INFO, strDirectory) == 2081, "timer directory");
  PVR_ASSERT(offsetof(PVR_TIMER_INFO, strSummary) == 3105, "timer summary");
  PVR_ASSERT(offsetof(PVR_TIMER_INFO, iPriority) == 4132, "timer priority");
  PVR_ASSERT(offsetof(PVR_TIMER_INFO, iGenreSubType) == 4176, "timer genre sub-type");
  PVR_ASSERT(sizeof(PVR_VALUE_ENTRY) == 68, "value entry");
  PVR_ASSERT(sizeof(PVR_TIMER_KIND_INFO) == 148080, "timer type record");
  PVR_ASSERT(offsetof(PVR_TIMER_KIND_INFO, iPrioritiesDefault) == 34892, "default priority");
  PVR_ASSERT(offsetof(PVR_TIMER_KIND_INFO, iLifetimesDefault) == 69716, "default lifetime");
  PVR_ASSERT(offsetof(PVR_TIMER_KIND_INFO, iRecordingGroupDefault) == 139364,
             "default recording group");
  PVR_ASSERT(offsetof(PVR_TIMER_KIND_INFO, maxRecordings) == 139372, "max recordings list");
  PVR_ASSERT(offsetof(PVR_TIMER_KIND_INFO, iMaxRecordingsDefault) == 148076,
             "default max recordings");
  PVR_ASSERT(sizeof(PVR_SIGNAL_INFO) == 5160, "signal record");
  PVR_ASSERT(offsetof(PVR_SIGNAL_INFO, dVideoBitrate) == 5136, "signal video bit rate");
  PVR_ASSERT(sizeof(PVR_MENU_ENTRY) == 12, "menu entry");
  /* 4 bytes of category plus 11316 for the recording, the largest member of the union. */
  PVR_ASSERT(sizeof(PVR_MENU_TARGET) == 11320, "menu target");
  PVR_ASSERT(offsetof(PVR_MENU_TARGET, data) == 4, "menu target item");
  PVR_ASSERT(sizeof(PVR_CUT_MARK) == 24, "cut mark");
  PVR_ASSERT(sizeof(PVRClient) == 71 * 8, "function table");
  PVR_ASSERT(sizeof(CB_PVRLib) == 15 * 8, "callback table");
  PVR_ASSERT(offsetof(CB_PVRLib, TransferChannelGroupMember) == 14 * 8, "last callback");
  /* 33 * 8 = 264. A check in the middle of the table catches an entry added in one place and
     dropped in another, which leaves the total size of 568 unchanged. */
  PVR_ASSERT(offsetof(PVRClient, GetTimerTypes) == 33 * 8, "timer types entry");
  PVR_ASSERT(offsetof(PVRClient, GetBackendHostname) == 68 * 8, "host name entry");
  /* Index 69 is the last of the 70 entries that a 4.1.0 back-end fills; HurryLiveStream follows it
     at 70 * 8 = 560. */
  PVR_ASSERT(offsetof(PVRClient, IsTimeshifting) == 69 * 8, "last entry");

#ifdef __cplusplus
}
#endif

#endif
