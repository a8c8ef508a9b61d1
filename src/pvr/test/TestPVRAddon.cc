// A back-end add-on library for the tests, in C++ with unwind tables so its
// throws reach the program's guard. It reads switches when it is loaded
// (the versions are asked before creation) from the file that
// PEMTAR_TEST_PVR_SWITCH names, and again at creation from "switch" in its
// user folder where there is one; one "key=value" a line:
//   pvr=, gui=      the API versions it reports (4.1.0 and 5.10.0)
//   caps=           capability offsets that are set, comma separated
//   name=, conn=, version=, host=   its texts; host=null answers a null
//   types=          list (the default), none (-2), error (-3), id0, many
//   throw=          the call that throws: create, caps, name, conn,
//                   version, host, types, channels
//   channels=       what GetChannelsAmount answers
//   notimeshift     leaves IsTimeshifting empty
//   result=         what the data calls answer (0)
//   calls=          a file each data call appends its name (and arguments) to
//   list=           how many entries a list call hands back (1)
//   edl=            how many cut marks it claims (2)
//   status=         what creation answers (0)
//   hook=           the categories of the menu hooks it adds at creation
//   late            GetTimersAmount hands a channel back with the handle of
//                   the last list call, after that call returned
//   open=fail       OpenLiveStream and SwitchChannel answer false
//   delay=          what GetChannelSwitchDelay answers (0)
//   playtime=       what GetPlayingTime answers (0)
//   slow=           a file: while it exists every data call first sleeps 2 s
//   nodisk          GetDriveSpace reports no disk total
//   recording       the timers record now: state recording, "Recording N"
//   Stream calls append their name (and the channel's unique id) to calls=
//   (HurryLiveStream too, whatever version it reports);
//   a live read fills the buffer with 'x' and answers its size.
#include "pvr/addons/lib/PVRClientInterface.h"

#include "addons/binary/AddonInterface.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

std::map<std::string, std::string> g_switch;

std::string Switch(const std::string& key, const std::string& fallback = "")
{
  const auto found = g_switch.find(key);
  return found == g_switch.end() ? fallback : found->second;
}

void MaybeThrow(const char* call)
{
  if (Switch("throw") == call)
    throw std::runtime_error(std::string("the back-end failed in ") + call);
}

std::string g_texts[6];
int32_t g_channels = 0;
bool g_throwChannels = false;

const char* Text(int slot, const char* key, const char* fallback, const char* call)
{
  MaybeThrow(call);
  const std::string value = Switch(key, fallback);
  if (value == "null")
    return nullptr;
  g_texts[slot] = value;
  return g_texts[slot].c_str();
}

void Describe(PVR_TIMER_KIND_INFO& type, uint32_t id, uint32_t attributes, const char* text)
{
  std::memset(&type, 0, sizeof(type));
  type.iId = id;
  type.iAttributes = attributes;
  std::snprintf(type.strDescription, sizeof(type.strDescription), "%s", text);
}

PVR_RESULT TimerTypes(PVR_TIMER_KIND_INFO* types, int32_t* count)
{
  MaybeThrow("types");
  const std::string mode = Switch("types", "list");
  if (mode == "none")
    return PVR_RESULT_NOT_IMPLEMENTED;
  if (mode == "error")
    return PVR_RESULT_SERVER_ERROR;
  if (mode == "id0")
  {
    Describe(types[0], 0, PVR_TIMER_KIND_IS_MANUAL, "broken");
    Describe(types[1], 5, PVR_TIMER_KIND_IS_MANUAL, "kept");
    *count = 2;
    return PVR_RESULT_OK;
  }
  if (mode == "many")
  {
    // Fills what it was given and then claims one more.
    for (int i = 0; i < *count; ++i)
      Describe(types[i], i + 1, PVR_TIMER_KIND_IS_MANUAL, "");
    *count += 1;
    return PVR_RESULT_OK;
  }
  // A priority bit without a list; a recording group list whose entry has no
  // text; an empty description; a text that fills its field without a
  // terminator.
  Describe(types[0], 1, PVR_TIMER_KIND_IS_MANUAL | PVR_TIMER_KIND_SUPPORTS_PRIORITY, "");
  Describe(types[1], 2, PVR_TIMER_KIND_SUPPORTS_RECORDING_GROUP, "Guide once");
  types[1].iRecordingGroupSize = 2;
  types[1].recordingGroup[0].iValue = 7;
  types[1].recordingGroup[1].iValue = 9;
  std::snprintf(types[1].recordingGroup[1].strDescription, PVR_ADDON_TIMERTYPE_STRING_LENGTH, "%s",
                "Nine");
  types[1].iRecordingGroupDefault = 9;
  Describe(types[2], 3, PVR_TIMER_KIND_IS_REPEATING | PVR_TIMER_KIND_IS_READONLY, "");
  std::memset(types[2].strDescription, 'x', sizeof(types[2].strDescription));
  *count = 3;
  return PVR_RESULT_OK;
}

std::string g_callsFile;
std::string g_slowFile;
PVR_RESULT g_result = PVR_RESULT_OK;
int g_list = 1;
int g_edl = 2;
bool g_late = false;
void* g_root = nullptr;
CB_PVRLib* g_pvr = nullptr;
const PVR_CALL_HANDLE* g_lastHandle = nullptr;

void Called(const std::string& what)
{
  if (!g_callsFile.empty())
    std::ofstream(g_callsFile, std::ios::app) << what << "\n";
  if (!g_slowFile.empty() && std::ifstream(g_slowFile).good())
    std::this_thread::sleep_for(std::chrono::seconds(2));
}

PVR_RESULT Data(const std::string& what)
{
  Called(what);
  MaybeThrow("data");
  return g_result;
}

void Channel(PVR_CHANNEL_INFO& channel, uint32_t uid, bool radio)
{
  std::memset(&channel, 0, sizeof(channel));
  channel.iUniqueId = uid;
  channel.bIsRadio = radio;
  channel.iChannelNumber = uid;
  std::snprintf(channel.strChannelName, sizeof(channel.strChannelName), "channel %u", uid);
}

// Hands list entries back, as a back-end answers a list call.
PVR_RESULT List(const std::string& what, const PVR_CALL_HANDLE* handle, bool radio)
{
  g_lastHandle = handle;
  const PVR_RESULT result = Data(what);
  if (g_pvr == nullptr)
    return result;
  for (int i = 0; i < g_list; ++i)
  {
    if (what.rfind("GetChannels ", 0) == 0)
    {
      PVR_CHANNEL_INFO channel;
      Channel(channel, static_cast<uint32_t>(i + 1), radio);
      g_pvr->TransferChannelEntry(g_root, handle, &channel);
    }
    else if (what.rfind("GetChannelGroups", 0) == 0)
    {
      PVR_GROUP_INFO group{};
      std::snprintf(group.strGroupName, sizeof(group.strGroupName), "group %d", i);
      group.bIsRadio = radio;
      g_pvr->TransferChannelGroup(g_root, handle, &group);
    }
    else if (what.rfind("GetChannelGroupMembers", 0) == 0)
    {
      PVR_GROUP_MEMBER_INFO member{};
      std::snprintf(member.strGroupName, sizeof(member.strGroupName), "group");
      member.iChannelUniqueId = static_cast<uint32_t>(i + 1);
      g_pvr->TransferChannelGroupMember(g_root, handle, &member);
    }
    else if (what.rfind("GetEPGForChannel", 0) == 0)
    {
      PVR_BROADCAST_INFO entry{};
      entry.iUniqueBroadcastId = static_cast<uint32_t>(i + 1);
      entry.strTitle = "title";
      entry.startTime = 1000 + i * 100;
      entry.endTime = 1100 + i * 100;
      g_pvr->TransferEpgEntry(g_root, handle, &entry);
    }
    else if (what.rfind("GetRecordings", 0) == 0)
    {
      static PVR_RECORDING_INFO recording;
      std::memset(&recording, 0, sizeof(recording));
      std::snprintf(recording.strRecordingId, sizeof(recording.strRecordingId), "r%d", i);
      recording.recordingTime = 5000;
      g_pvr->TransferRecordingEntry(g_root, handle, &recording);
    }
    else if (what.rfind("GetTimers", 0) == 0)
    {
      PVR_TIMER_INFO timer{};
      timer.iClientIndex = static_cast<uint32_t>(i + 1);
      timer.startTime = 7000;
      timer.endTime = 8000;
      if (!Switch("recording").empty())
      {
        // Fixed from the first fetch: a later one finds nothing changed.
        static const time_t now = std::time(nullptr);
        timer.state = PVR_TIMER_STATE_RECORDING;
        timer.iTimerType = 1;
        timer.startTime = now - 60;
        timer.endTime = now + 3600;
        std::snprintf(timer.strTitle, sizeof(timer.strTitle), "Recording %d", i + 1);
      }
      g_pvr->TransferTimerEntry(g_root, handle, &timer);
    }
  }
  return result;
}

} // namespace

void ReadSwitches(const char* file)
{
  g_switch.clear();
  std::ifstream in(file != nullptr ? file : "");
  std::string line;
  while (std::getline(in, line))
  {
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
      g_switch[line] = "1";
    else
      g_switch[line.substr(0, eq)] = line.substr(eq + 1);
  }
}

// The values the data calls answer, from the switches read last.
void Apply()
{
  g_channels = std::stoi(Switch("channels", "0"));
  g_throwChannels = Switch("throw") == "channels";
  g_callsFile = Switch("calls");
  g_slowFile = Switch("slow");
  g_result = static_cast<PVR_RESULT>(std::stoi(Switch("result", "0")));
  g_list = std::stoi(Switch("list", "1"));
  g_edl = std::stoi(Switch("edl", "2"));
  g_late = !Switch("late").empty();
}

std::string UidOf(const PVR_CHANNEL_INFO* channel)
{
  return std::to_string(channel->iUniqueId);
}

// The stream entries: none allocate on the read path.
void StreamEntries(PVRClient* table)
{
  table->OpenLiveStream = [](const PVR_CHANNEL_INFO* channel) {
    Called("OpenLiveStream " + UidOf(channel));
    MaybeThrow("open");
    return Switch("open") != "fail";
  };
  table->CloseLiveStream = [] { Called("CloseLiveStream"); };
  table->ReadLiveStream = [](unsigned char* buffer, uint32_t size) -> int32_t {
    std::memset(buffer, 'x', size);
    return static_cast<int32_t>(size);
  };
  table->SwitchChannel = [](const PVR_CHANNEL_INFO* channel) {
    Called("SwitchChannel " + UidOf(channel));
    return Switch("open") != "fail";
  };
  table->GetChannelSwitchDelay = []() -> uint32_t {
    Called("GetChannelSwitchDelay");
    return static_cast<uint32_t>(std::stoul(Switch("delay", "0")));
  };
  table->GetLiveStreamURL = [](const PVR_CHANNEL_INFO* channel) -> const char* {
    static std::string url;
    url = "http://127.0.0.1/" + UidOf(channel) + ".ts";
    return url.c_str();
  };
  table->SignalStatus = [](PVR_SIGNAL_INFO* signal) {
    std::snprintf(signal->strAdapterName, sizeof(signal->strAdapterName), "test adapter");
    signal->iSignal = 65535;
    return PVR_RESULT_OK;
  };
  table->GetPlayingTime = []() -> int32_t { return std::stoi(Switch("playtime", "0")); };
  table->GetBufferTimeStart = []() -> int32_t { return 100; };
  table->GetBufferTimeEnd = []() -> int32_t { return 200; };
  table->HurryLiveStream = [] { Called("HurryLiveStream"); };
}

EXPORT void get_addon(void* raw)
{
  ReadSwitches(std::getenv("PEMTAR_TEST_PVR_SWITCH"));
  auto* table = static_cast<PVRClient*>(raw);
  table->GetPVRAPIVersion = [] { return Text(0, "pvr", "4.1.0", "pvrapi"); };
  table->GetGUIAPIVersion = [] { return Text(1, "gui", "5.10.0", "guiapi"); };
  table->GetAddonCapabilities = [](PVR_CAPABILITIES* capabilities) {
    MaybeThrow("caps");
    if (Switch("caps") == "fail")
      return PVR_RESULT_SERVER_ERROR;
    const std::string list = Switch("caps", "1,5");
    auto* bytes = reinterpret_cast<bool*>(capabilities);
    size_t start = 0;
    while (start < list.size())
    {
      const size_t end = list.find(',', start);
      const int offset = std::stoi(list.substr(start, end - start));
      if (offset >= 0 && offset < static_cast<int>(sizeof(PVR_CAPABILITIES)))
        bytes[offset] = true;
      start = end == std::string::npos ? list.size() : end + 1;
    }
    return PVR_RESULT_OK;
  };
  table->GetBackendName = [] { return Text(2, "name", "test back-end", "name"); };
  table->GetBackendVersion = [] { return Text(3, "version", "1.2.3", "version"); };
  table->GetConnectionString = [] { return Text(4, "conn", "local", "conn"); };
  table->GetBackendHostname = [] { return Text(5, "host", "127.0.0.1", "host"); };
  table->GetTimerTypes = TimerTypes;
  // Cheap, as a back-end that keeps its lineup in memory answers it.
  Apply();
  table->GetChannelsAmount = []() -> int32_t {
    if (g_throwChannels)
      MaybeThrow("channels");
    return g_channels;
  };
  if (Switch("notimeshift").empty())
    table->IsTimeshifting = [] { return true; };
  StreamEntries(table);

  table->GetDriveSpace = [](int64_t* total, int64_t* used) {
    *total = Switch("nodisk").empty() ? 100 : 0;
    *used = 40;
    return Data("GetDriveSpace");
  };
  table->StartChannelScan = [] { return Data("StartChannelScan"); };
  table->OpenDialogChannelAdd = [](const PVR_CHANNEL_INFO*) {
    return Data("OpenDialogChannelAdd");
  };
  table->OpenDialogChannelSettings = [](const PVR_CHANNEL_INFO*) {
    return Data("OpenDialogChannelSettings");
  };
  table->DeleteChannel = [](const PVR_CHANNEL_INFO*) { return Data("DeleteChannel"); };
  table->RenameChannel = [](const PVR_CHANNEL_INFO* channel) {
    return Data("RenameChannel " + std::string(channel->strChannelName));
  };
  table->CallMenuHook = [](const PVR_MENU_ENTRY* hook, const PVR_MENU_TARGET* target) {
    return Data("CallMenuHook " + std::to_string(hook->iHookId) + " " +
                std::to_string(target->cat));
  };
  table->GetEPGForChannel = [](PVR_CALL_HANDLE* handle, const PVR_CHANNEL_INFO*, int32_t start,
                               int32_t end) {
    return List("GetEPGForChannel " + std::to_string(start) + " " + std::to_string(end), handle,
                false);
  };
  table->GetChannelGroups = [](PVR_CALL_HANDLE* handle, bool radio) {
    return List(std::string("GetChannelGroups ") + (radio ? "radio" : "tv"), handle, radio);
  };
  table->GetChannelGroupMembers = [](PVR_CALL_HANDLE* handle, const PVR_GROUP_INFO*) {
    return List("GetChannelGroupMembers", handle, false);
  };
  table->GetChannels = [](PVR_CALL_HANDLE* handle, bool radio) {
    return List(std::string("GetChannels ") + (radio ? "radio" : "tv"), handle, radio);
  };
  table->GetRecordingsAmount = [](bool deleted) -> int32_t {
    Called(std::string("GetRecordingsAmount ") + (deleted ? "deleted" : "active"));
    MaybeThrow("data");
    return deleted ? 2 : 3;
  };
  table->GetRecordings = [](PVR_CALL_HANDLE* handle, bool deleted) {
    return List(std::string("GetRecordings ") + (deleted ? "deleted" : "active"), handle, false);
  };
  table->DeleteRecording = [](const PVR_RECORDING_INFO*) { return Data("DeleteRecording"); };
  table->UndeleteRecording = [](const PVR_RECORDING_INFO*) { return Data("UndeleteRecording"); };
  table->DeleteAllRecordingsFromTrash = [] { return Data("DeleteAllRecordingsFromTrash"); };
  table->RenameRecording = [](const PVR_RECORDING_INFO*) { return Data("RenameRecording"); };
  table->SetRecordingPlayCount = [](const PVR_RECORDING_INFO*, int32_t count) {
    return Data("SetRecordingPlayCount " + std::to_string(count));
  };
  table->SetRecordingLastPlayedPosition = [](const PVR_RECORDING_INFO* recording,
                                             int32_t position) {
    return Data("SetRecordingLastPlayedPosition " + std::to_string(recording->recordingTime) + " " +
                std::to_string(position));
  };
  table->GetRecordingLastPlayedPosition = [](const PVR_RECORDING_INFO*) -> int32_t {
    Called("GetRecordingLastPlayedPosition");
    MaybeThrow("data");
    return 42;
  };
  table->GetRecordingEdl = [](const PVR_RECORDING_INFO*, PVR_CUT_MARK* marks, int32_t* count) {
    const PVR_RESULT result = Data("GetRecordingEdl " + std::to_string(*count));
    for (int i = 0; i < g_edl && i < *count; ++i)
      marks[i] = PVR_CUT_MARK{i * 10, i * 10 + 5, 0};
    *count = g_edl;
    return result;
  };
  table->GetTimersAmount = []() -> int32_t {
    Called("GetTimersAmount");
    MaybeThrow("data");
    if (g_late && g_pvr != nullptr)
    {
      PVR_CHANNEL_INFO channel;
      Channel(channel, 99, false);
      g_pvr->TransferChannelEntry(g_root, g_lastHandle, &channel);
    }
    return 4;
  };
  table->GetTimers = [](PVR_CALL_HANDLE* handle) { return List("GetTimers", handle, false); };
  table->AddTimer = [](const PVR_TIMER_INFO* timer) {
    return Data("AddTimer " + std::to_string(timer->startTime));
  };
  table->DeleteTimer = [](const PVR_TIMER_INFO*, bool force) {
    return Data(std::string("DeleteTimer ") + (force ? "force" : "keep"));
  };
  table->UpdateTimer = [](const PVR_TIMER_INFO* timer) {
    return Data("UpdateTimer " + std::string(timer->strTitle));
  };
}

EXPORT ADDON_STATUS ADDON_Create(void* callbacks, void* raw)
{
  const auto* props = static_cast<const PVR_PROPERTIES*>(raw);
  if (props == nullptr || props->strUserPath == nullptr || props->strClientPath == nullptr)
    return ADDON_STATUS_UNKNOWN;
  // A back-end's own switches, where its user folder has them, are for
  // tests that run several back-ends at once.
  const std::string own = std::string(props->strUserPath) + "/switch";
  if (std::ifstream(own))
  {
    ReadSwitches(own.c_str());
    Apply();
  }
  MaybeThrow("create");
  auto* root = static_cast<AddonCB*>(callbacks);
  if (root != nullptr && root->PVRLib_RegisterMe != nullptr)
  {
    g_root = root->addonData;
    g_pvr = static_cast<CB_PVRLib*>(root->PVRLib_RegisterMe(root->addonData));
    // One hook per listed category, ids from 1, labels from 30000.
    const std::string hooks = Switch("hook");
    uint32_t id = 1;
    for (size_t start = 0; g_pvr != nullptr && start < hooks.size(); ++id)
    {
      const size_t end = hooks.find(',', start);
      const PVR_MENU_ENTRY hook{id, 30000 + id - 1, std::stoi(hooks.substr(start, end - start))};
      g_pvr->AddMenuHook(g_root, &hook);
      start = end == std::string::npos ? hooks.size() : end + 1;
    }
  }
  const std::string status = Switch("status");
  return status.empty() ? ADDON_STATUS_OK : static_cast<ADDON_STATUS>(std::stoi(status));
}

EXPORT void ADDON_Stop() {}
EXPORT void ADDON_Destroy()
{
  g_pvr = nullptr;
  g_root = nullptr;
}
EXPORT ADDON_STATUS ADDON_GetStatus()
{
  return ADDON_STATUS_OK;
}
EXPORT bool ADDON_HasSettings()
{
  return false;
}
EXPORT unsigned int ADDON_GetSettings(ADDON_StructSetting***)
{
  return 0;
}
EXPORT void ADDON_FreeSettings() {}
EXPORT ADDON_STATUS ADDON_SetSetting(const char*, const void*)
{
  return ADDON_STATUS_OK;
}
EXPORT void ADDON_Announce(const char*, const char*, const char*, const void*) {}
