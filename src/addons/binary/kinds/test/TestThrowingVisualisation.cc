// A visualisation library whose render entry throws, for the guard.
#include "addons/binary/AddonInterface.h"

#include <stdexcept>

namespace
{
void Start(int, int, int, const char*) {}
void AudioData(const float*, int, float*, int) {}
// The exception leaves through the function pointer in the table, so it reaches whoever calls
// Render.
void Render()
{
  throw std::runtime_error("render failed");
}
// Asks for no spectrum data and no delay.
void GetInfo(VIS_INFO* info)
{
  info->bWantsFreq = 0;
  info->iSyncDelay = 0;
}
} // namespace

// Default visibility and unmangled names let the loader find these functions by name.
#define EXPORT extern "C" __attribute__((visibility("default")))

// Fills only these four entries and leaves the rest of the caller's table as it was.
EXPORT void get_addon(void* raw)
{
  auto* table = static_cast<Visualisation*>(raw);
  table->Start = Start;
  table->AudioData = AudioData;
  table->Render = Render;
  table->GetInfo = GetInfo;
}
EXPORT ADDON_STATUS ADDON_Create(void*, void*)
{
  // Creation has to succeed, or the throwing render would never be reached.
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
