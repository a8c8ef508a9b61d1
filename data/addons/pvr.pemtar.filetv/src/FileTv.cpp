// File TV: a live-TV back-end over a folder (or an http://127.0.0.1:PORT/
// base) holding guide.xml, lineup.xml and recordings/. This is its frame:
// the table with every entry filled, creation with its settings, the
// capabilities, names and timer types; the list and stream entries answer
// "not implemented" until the back-end reads them.
#include "addons/binary/AddonInterface.h"
#include "pvr/addons/lib/PVRClientInterface.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

std::string g_source;
std::string g_profile;
std::string g_connection;
std::string g_host;

PVR_RESULT NotYet()
{
  return PVR_RESULT_NOT_IMPLEMENTED;
}

bool IsUrl()
{
  return g_source.rfind("http://", 0) == 0;
}

// The host of an http:// source, loopback only; "" for a folder.
std::string HostOf(const std::string& source)
{
  const std::string prefix = "http://";
  if (source.rfind(prefix, 0) != 0)
    return "";
  const size_t end = source.find_first_of(":/", prefix.size());
  return source.substr(prefix.size(), end == std::string::npos ? end : end - prefix.size());
}

int32_t ChannelCount()
{
  if (g_source.empty() || IsUrl())
    return -1;
  std::ifstream in(g_source + "/lineup.xml", std::ios::binary);
  if (!in)
    return -1;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int32_t count = 0;
  for (size_t at = text.find("<channel "); at != std::string::npos;
       at = text.find("<channel ", at + 1))
    ++count;
  return count;
}

void Entry(PVR_VALUE_ENTRY& entry, int value, const char* text)
{
  entry.iValue = value;
  std::snprintf(entry.strDescription, sizeof(entry.strDescription), "%s", text);
}

void Lists(PVR_TIMER_KIND_INFO& type)
{
  type.iPrioritiesSize = 3;
  Entry(type.priorities[0], 25, "Low");
  Entry(type.priorities[1], 50, "Normal");
  Entry(type.priorities[2], 75, "High");
  type.iPrioritiesDefault = 50;
  type.iLifetimesSize = 3;
  Entry(type.lifetimes[0], 7, "");
  Entry(type.lifetimes[1], 30, "");
  Entry(type.lifetimes[2], 365, "");
  type.iLifetimesDefault = 30;
}

void Type(PVR_TIMER_KIND_INFO& type, uint32_t id, uint32_t attributes, const char* text)
{
  std::memset(&type, 0, sizeof(type));
  type.iId = id;
  type.iAttributes = attributes;
  std::snprintf(type.strDescription, sizeof(type.strDescription), "%s", text);
  if (attributes & PVR_TIMER_KIND_SUPPORTS_PRIORITY)
    Lists(type);
}

PVR_RESULT TimerTypes(PVR_TIMER_KIND_INFO* types, int32_t* count)
{
  constexpr uint32_t Common = PVR_TIMER_KIND_SUPPORTS_ENABLE_DISABLE |
                              PVR_TIMER_KIND_SUPPORTS_CHANNELS | PVR_TIMER_KIND_SUPPORTS_PRIORITY |
                              PVR_TIMER_KIND_SUPPORTS_LIFETIME;
  constexpr uint32_t Times = PVR_TIMER_KIND_SUPPORTS_START_TIME | PVR_TIMER_KIND_SUPPORTS_END_TIME;
  if (*count < 5)
    return PVR_RESULT_INVALID_PARAMETERS;
  Type(types[0], 1, PVR_TIMER_KIND_IS_MANUAL | Common | Times, "Once");
  Type(types[1], 2, PVR_TIMER_KIND_REQUIRES_EPG_TAG | Common, "Once from the guide");
  Type(types[2], 3,
       PVR_TIMER_KIND_IS_MANUAL | PVR_TIMER_KIND_IS_REPEATING | PVR_TIMER_KIND_SUPPORTS_WEEKDAYS |
           PVR_TIMER_KIND_SUPPORTS_FIRST_DAY | Common | Times,
       "Weekdays");
  Type(types[3], 4,
       PVR_TIMER_KIND_IS_REPEATING | PVR_TIMER_KIND_SUPPORTS_TITLE_EPG_MATCH |
           PVR_TIMER_KIND_SUPPORTS_NEW_EPISODES_ONLY | PVR_TIMER_KIND_REQUIRES_EPG_TAG | Common,
       "Every showing of a title");
  PVR_TIMER_KIND_INFO& rule = types[3];
  rule.iPreventDuplicateEpisodesSize = 2;
  Entry(rule.preventDuplicateEpisodes[0], 0, "All episodes");
  Entry(rule.preventDuplicateEpisodes[1], 1, "New episodes only");
  rule.iPreventDuplicateEpisodesDefault = 1;
  // The recordings a title rule schedules: shown, never edited or made.
  Type(types[4], 5, PVR_TIMER_KIND_IS_READONLY | PVR_TIMER_KIND_FORBIDS_NEW_INSTANCES,
       "Scheduled by a rule");
  *count = 5;
  return PVR_RESULT_OK;
}

} // namespace

EXPORT void get_addon(void* raw)
{
  auto* t = static_cast<PVRClient*>(raw);
  t->GetPVRAPIVersion = [] { return "4.1.0"; };
  t->GetGUIAPIVersion = [] { return "5.10.0"; };
  t->GetAddonCapabilities = [](PVR_CAPABILITIES* capabilities) {
    capabilities->bSupportsEPG = true;
    capabilities->bSupportsTV = true;
    capabilities->bSupportsRadio = true;
    capabilities->bSupportsRecordings = true;
    capabilities->bSupportsTimers = true;
    capabilities->bSupportsChannelGroups = true;
    return PVR_RESULT_OK;
  };
  t->GetStreamProperties = [](PVRStreamProperties*) { return NotYet(); };
  t->GetBackendName = [] { return "Pemtar File TV"; };
  t->GetBackendVersion = [] { return "0.1.0"; };
  t->GetConnectionString = [] { return g_connection.c_str(); };
  t->GetDriveSpace = [](int64_t*, int64_t*) { return NotYet(); };
  t->CallMenuHook = [](const PVR_MENU_ENTRY*, const PVR_MENU_TARGET*) { return NotYet(); };
  t->GetEPGForChannel = [](PVR_CALL_HANDLE*, const PVR_CHANNEL_INFO*, int32_t, int32_t) {
    return NotYet();
  };
  t->GetChannelGroups = [](PVR_CALL_HANDLE*, bool) { return NotYet(); };
  t->GetChannelGroupMembers = [](PVR_CALL_HANDLE*, const PVR_GROUP_INFO*) { return NotYet(); };
  t->StartChannelScan = [] { return NotYet(); };
  t->GetChannelsAmount = [] { return ChannelCount(); };
  t->GetChannels = [](PVR_CALL_HANDLE*, bool) { return NotYet(); };
  t->DeleteChannel = [](const PVR_CHANNEL_INFO*) { return NotYet(); };
  t->RenameChannel = [](const PVR_CHANNEL_INFO*) { return NotYet(); };
  t->OpenDialogChannelSettings = [](const PVR_CHANNEL_INFO*) { return NotYet(); };
  t->OpenDialogChannelAdd = [](const PVR_CHANNEL_INFO*) { return NotYet(); };
  t->GetRecordingsAmount = [](bool) -> int32_t { return -1; };
  t->GetRecordings = [](PVR_CALL_HANDLE*, bool) { return NotYet(); };
  t->DeleteRecording = [](const PVR_RECORDING_INFO*) { return NotYet(); };
  t->UndeleteRecording = [](const PVR_RECORDING_INFO*) { return NotYet(); };
  t->DeleteAllRecordingsFromTrash = [] { return NotYet(); };
  t->RenameRecording = [](const PVR_RECORDING_INFO*) { return NotYet(); };
  t->SetRecordingPlayCount = [](const PVR_RECORDING_INFO*, int32_t) { return NotYet(); };
  t->SetRecordingLastPlayedPosition = [](const PVR_RECORDING_INFO*, int32_t) { return NotYet(); };
  t->GetRecordingLastPlayedPosition = [](const PVR_RECORDING_INFO*) -> int32_t { return -1; };
  t->GetRecordingEdl = [](const PVR_RECORDING_INFO*, PVR_CUT_MARK*, int32_t*) { return NotYet(); };
  t->GetTimerTypes = TimerTypes;
  t->GetTimersAmount = []() -> int32_t { return -1; };
  t->GetTimers = [](PVR_CALL_HANDLE*) { return NotYet(); };
  t->AddTimer = [](const PVR_TIMER_INFO*) { return NotYet(); };
  t->DeleteTimer = [](const PVR_TIMER_INFO*, bool) { return NotYet(); };
  t->UpdateTimer = [](const PVR_TIMER_INFO*) { return NotYet(); };
  t->OpenLiveStream = [](const PVR_CHANNEL_INFO*) { return false; };
  t->CloseLiveStream = [] {};
  t->ReadLiveStream = [](unsigned char*, uint32_t) -> int32_t { return -1; };
  t->SeekLiveStream = [](int64_t, int32_t) -> int64_t { return -1; };
  t->PositionLiveStream = []() -> int64_t { return -1; };
  t->LengthLiveStream = []() -> int64_t { return -1; };
  t->SwitchChannel = [](const PVR_CHANNEL_INFO*) { return false; };
  t->SignalStatus = [](PVR_SIGNAL_INFO*) { return NotYet(); };
  t->GetLiveStreamURL = [](const PVR_CHANNEL_INFO*) -> const char* { return ""; };
  t->OpenRecordedStream = [](const PVR_RECORDING_INFO*) { return false; };
  t->CloseRecordedStream = [] {};
  t->ReadRecordedStream = [](unsigned char*, uint32_t) -> int32_t { return -1; };
  t->SeekRecordedStream = [](int64_t, int32_t) -> int64_t { return -1; };
  t->PositionRecordedStream = []() -> int64_t { return -1; };
  t->LengthRecordedStream = []() -> int64_t { return -1; };
  t->DemuxReset = [] {};
  t->DemuxAbort = [] {};
  t->DemuxFlush = [] {};
  t->DemuxRead = []() -> DemuxPacket* { return nullptr; };
  t->GetChannelSwitchDelay = []() -> uint32_t { return 0; };
  t->CanPauseStream = [] { return false; };
  t->PauseStream = [](bool) {};
  t->CanSeekStream = [] { return false; };
  t->SeekTime = [](int32_t, bool, double*) { return false; };
  t->SetSpeed = [](int32_t) {};
  t->GetPlayingTime = []() -> int32_t { return 0; };
  t->GetBufferTimeStart = []() -> int32_t { return 0; };
  t->GetBufferTimeEnd = []() -> int32_t { return 0; };
  t->GetBackendHostname = [] { return g_host.c_str(); };
  t->IsTimeshifting = [] { return false; };
}

// Asks for its settings: the program hands over the source before use.
EXPORT ADDON_STATUS ADDON_Create(void*, void* raw)
{
  const auto* props = static_cast<const PVR_PROPERTIES*>(raw);
  if (props == nullptr || props->strUserPath == nullptr)
    return ADDON_STATUS_UNKNOWN;
  g_profile = props->strUserPath;
  g_source.clear();
  g_connection = "no source";
  g_host.clear();
  return ADDON_STATUS_NEED_SETTINGS;
}

EXPORT void ADDON_Stop() {}
EXPORT void ADDON_Destroy()
{
  g_source.clear();
}
EXPORT ADDON_STATUS ADDON_GetStatus()
{
  return ADDON_STATUS_OK;
}
EXPORT bool ADDON_HasSettings()
{
  return true;
}
EXPORT unsigned int ADDON_GetSettings(ADDON_StructSetting***)
{
  return 0;
}
EXPORT void ADDON_FreeSettings() {}
EXPORT ADDON_STATUS ADDON_SetSetting(const char* id, const void* value)
{
  if (id == nullptr || value == nullptr)
    return ADDON_STATUS_UNKNOWN;
  if (std::strcmp(id, "source") == 0)
  {
    g_source = static_cast<const char*>(value);
    while (g_source.size() > 1 && g_source.back() == '/')
      g_source.pop_back();
    g_connection = g_source.empty() ? "no source" : g_source;
    g_host = HostOf(g_source);
  }
  return ADDON_STATUS_OK;
}
EXPORT void ADDON_Announce(const char*, const char*, const char*, const void*) {}
