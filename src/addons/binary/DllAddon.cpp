#include "addons/binary/DllAddon.h"

namespace ADDON
{

CDllAddonExports::CDllAddonExports(const std::string& file) : DllDynamic(file)
{
  // Unloading must release the library at once: a restarted add-on loads it
  // anew, and a child's private copy is deleted right after.
  EnableDelayedUnload(false);
}

bool CDllAddonExports::ResolveExports()
{
  return ResolveExport("get_addon", m_getAddon) && ResolveExport("ADDON_Create", m_create) &&
         ResolveExport("ADDON_Stop", m_stop) && ResolveExport("ADDON_Destroy", m_destroy) &&
         ResolveExport("ADDON_GetStatus", m_getStatus) &&
         ResolveExport("ADDON_HasSettings", m_hasSettings) &&
         ResolveExport("ADDON_SetSetting", m_setSetting) &&
         ResolveExport("ADDON_GetSettings", m_getSettings) &&
         ResolveExport("ADDON_FreeSettings", m_freeSettings) &&
         ResolveExport("ADDON_Announce", m_announce);
}

} // namespace ADDON
