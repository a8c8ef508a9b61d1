#include "addons/repository/AddonRepositoryWiring.h"

#include "addons/AddonLifecycleServices.h"
#include "addons/AddonMgr.h"
#include "addons/AddonRecords.h"
#include "addons/repository/AddonInstaller.h"
#include "addons/repository/Repository.h"
#include "addons/repository/RepositoryUpdater.h"
#include "filesystem/addons/AddonsDirectoryServices.h"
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

// The listing's record names the repository; the manager has its object.
bool CheckRepository(const AddonRecord& record, bool showProgress)
{
  ADDON::AddonPtr addon;
  if (!ADDON::CAddonMgr::GetInstance().GetAddon(record.id, addon, ADDON::ADDON_REPOSITORY, true))
    return false;
  const auto repository = std::dynamic_pointer_cast<ADDON::CRepository>(addon);
  return repository != nullptr &&
         ADDON::CRepositoryUpdater::GetInstance().CheckForUpdates(repository, showProgress);
}

} // namespace

void WireAddonRepository()
{
  ADDON::RegisterRepositoryCreator(ADDON::CAddonMgr::GetInstance());
  CServiceStore<PluginDirectoryServices>::Update(
      [](PluginDirectoryServices& plugins) { plugins.installModal = InstallModal; });
  CServiceStore<RssManagerServices>::Update(
      [](RssManagerServices& feeds) { feeds.installModal = InstallModal; });
  CServiceStore<AddonsDirectoryServices>::Update([](AddonsDirectoryServices& folders) {
    folders.checkRepository = CheckRepository;
    folders.waitForRepositoryChecks = [](unsigned int milliseconds) {
      return ADDON::CRepositoryUpdater::GetInstance().WaitForChecks(milliseconds);
    };
  });
  CServiceStore<AddonLifecycleServices>::Update([](AddonLifecycleServices& lifecycle) {
    lifecycle.scheduleRepositoryUpdate = [](const std::shared_ptr<ADDON::IAddon>&) {
      ADDON::CRepositoryUpdater::GetInstance().ScheduleUpdate();
    };
  });
}
