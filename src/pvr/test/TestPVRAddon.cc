// A back-end add-on library for the tests, in C++ with unwind tables so its
// throws reach the program's guard. It reads switches when it is loaded
// (the versions are asked before creation) from the file that
// PEMTAR_TEST_PVR_SWITCH names, one "key=value" a line:
//   pvr=, gui=      the API versions it reports (4.1.0 and 5.10.0)
//   caps=           capability offsets that are set, comma separated
//   name=, conn=, version=, host=   its texts; host=null answers a null
//   types=          list (the default), none (-2), error (-3), id0, many
//   throw=          the call that throws: create, caps, name, conn,
//                   version, host, types, channels
//   channels=       what GetChannelsAmount answers
//   notimeshift     leaves the last table entry empty
#include "pvr/addons/lib/PVRClientInterface.h"

#include "addons/binary/AddonInterface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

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

} // namespace

void ReadSwitches()
{
  g_switch.clear();
  const char* file = std::getenv("PEMTAR_TEST_PVR_SWITCH");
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

EXPORT void get_addon(void* raw)
{
  ReadSwitches();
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
  g_channels = std::stoi(Switch("channels", "0"));
  g_throwChannels = Switch("throw") == "channels";
  table->GetChannelsAmount = []() -> int32_t {
    if (g_throwChannels)
      MaybeThrow("channels");
    return g_channels;
  };
  if (Switch("notimeshift").empty())
    table->IsTimeshifting = [] { return true; };
}

EXPORT ADDON_STATUS ADDON_Create(void*, void* raw)
{
  const auto* props = static_cast<const PVR_PROPERTIES*>(raw);
  if (props == nullptr || props->strUserPath == nullptr || props->strClientPath == nullptr)
    return ADDON_STATUS_UNKNOWN;
  MaybeThrow("create");
  return ADDON_STATUS_OK;
}

EXPORT void ADDON_Stop() {}
EXPORT void ADDON_Destroy() {}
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
