#include "addons/repository/AddonRepositoryWiring.h"

#include "addons/AddonMgr.h"
#include "addons/AddonRecords.h"
#include "addons/repository/AddonInstaller.h"
#include "addons/repository/Repository.h"
#include "filesystem/protocols/PluginDirectoryServices.h"
#include "jobs/services/RssManagerServices.h"

#include <string>

namespace
{

// On the caller's thread (the GUI thread), with the progress dialog; the
// installer asks first when prompt is set and refuses a locked profile.
AddonRecordPtr InstallModal(const std::string& addonId, bool prompt)
{
  ADDON::AddonPtr addon;
  if (!CAddonInstaller::GetInstance().InstallWithPrompt(addonId, addon, prompt) || !addon)
    return nullptr;
  return AddonRecordOf(addon);
}

} // namespace

void WireAddonRepository()
{
  ADDON::RegisterRepositoryCreator(ADDON::CAddonMgr::GetInstance());
  CServiceStore<PluginDirectoryServices>::Update(
      [](PluginDirectoryServices& plugins) { plugins.installModal = InstallModal; });
  CServiceStore<RssManagerServices>::Update(
      [](RssManagerServices& feeds) { feeds.installModal = InstallModal; });
}
