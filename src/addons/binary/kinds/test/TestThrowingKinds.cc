// A library whose entries throw, for the guards: a visualisation whose
// render throws, or with PEMTAR_TEST_THROWING_KIND=encoder an encoder whose
// create, encode or finish throws (the rest of the variable names which:
// "encoder-create", "encoder-encode", "encoder-finish").
#include "addons/binary/AddonInterface.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace
{
// The variable is read on each call, not once at load, so a change to it takes effect at the next
// entry.
std::string Kind()
{
  const char* kind = std::getenv("PEMTAR_TEST_THROWING_KIND");
  return kind != nullptr ? kind : "";
}

void Start(int, int, int, const char*) {}
void AudioData(const float*, int, float*, int) {}
void Render()
{
  throw std::runtime_error("render failed");
}
// Sets both fields, so the caller never reads them uninitialised.
void GetInfo(VIS_INFO* info)
{
  info->bWantsFreq = 0;
  info->iSyncDelay = 0;
}

// Only its address is used, as a non-null encoder context. Being static, it leaves Free with
// nothing to release.
int context;
void* Create(void*)
{
  if (Kind() == "encoder-create")
    throw std::runtime_error("create failed");
  return &context;
}
bool StartEncoder(void*, int, int, int, const char*, const char*, const char*, const char*,
                  const char*, const char*, const char*, const char*, int)
{
  return true;
}
int Encode(void*, int bytes, uint8_t*)
{
  if (Kind() == "encoder-encode")
    throw std::runtime_error("encode failed");
  // Reports the whole block as taken, so that Encode fails only by throwing.
  return bytes;
}
bool Finish(void*)
{
  if (Kind() == "encoder-finish")
    throw std::runtime_error("finish failed");
  return true;
}
void Free(void*) {}
} // namespace

// C linkage keeps the names unmangled, so they can be looked up by name in the loaded library.
#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void get_addon(void* raw)
{
  // A prefix test: "encoder" and "encoder-encode" both choose the encoder table. The record behind
  // raw must be of the same kind, since the cast cannot check it.
  if (Kind().rfind("encoder", 0) == 0)
  {
    auto* table = static_cast<AudioEncoder*>(raw);
    table->Create = Create;
    table->Start = StartEncoder;
    table->Encode = Encode;
    table->Finish = Finish;
    table->Free = Free;
    return;
  }
  auto* table = static_cast<Visualisation*>(raw);
  table->Start = Start;
  table->AudioData = AudioData;
  table->Render = Render;
  table->GetInfo = GetInfo;
}
EXPORT ADDON_STATUS ADDON_Create(void*, void*)
{
  // Creation succeeds, so the failures come from the table's entries.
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
