#pragma once

#include "addons/binary/AddonInterface.h"
#include "platform/win32/DynamicDll.h"

#include <string>

namespace ADDON
{

// The ten exports of a binary add-on library, resolved in the order the
// loader looks them up; the first missing one fails the load, so the names
// after it are not looked up. Unloaded at once when released.
class CDllAddonExports : public DllDynamic
{
public:
  explicit CDllAddonExports(const std::string& file);

  // IsLoaded without the virtual call, for the calls made most often.
  bool Loaded() const { return m_dll != nullptr; }

  void GetAddonRaw(void* table) { m_getAddon(table); }
  ADDON_STATUS CreateRaw(void* callbacks, void* props) { return m_create(callbacks, props); }
  void Stop() { m_stop(); }
  void Destroy() { m_destroy(); }
  ADDON_STATUS GetStatus() { return m_getStatus(); }
  bool HasSettings() { return m_hasSettings(); }
  unsigned int GetSettings(ADDON_StructSetting*** settings) { return m_getSettings(settings); }
  void FreeSettings() { m_freeSettings(); }
  ADDON_STATUS SetSetting(const char* id, const void* value) { return m_setSetting(id, value); }
  void Announce(const char* flag, const char* sender, const char* message, const void* data)
  {
    m_announce(flag, sender, message, data);
  }

protected:
  bool ResolveExports() override;

private:
  ADDON_GetAddonFn m_getAddon = nullptr;
  ADDON_CreateFn m_create = nullptr;
  ADDON_StopFn m_stop = nullptr;
  ADDON_DestroyFn m_destroy = nullptr;
  ADDON_GetStatusFn m_getStatus = nullptr;
  ADDON_HasSettingsFn m_hasSettings = nullptr;
  ADDON_GetSettingsFn m_getSettings = nullptr;
  ADDON_FreeSettingsFn m_freeSettings = nullptr;
  ADDON_SetSettingFn m_setSetting = nullptr;
  ADDON_AnnounceFn m_announce = nullptr;
};

// The exports typed for one kind's function table and props record.
template<class TTable, class TProps>
class DllAddon : public CDllAddonExports
{
public:
  using CDllAddonExports::CDllAddonExports;
  void GetAddon(TTable* table) { GetAddonRaw(table); }
  ADDON_STATUS Create(void* callbacks, TProps* props) { return CreateRaw(callbacks, props); }
};

} // namespace ADDON
