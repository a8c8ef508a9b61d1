#include "pvr/PVRWiring.h"

#include "addons/AddonMgr.h"
#include "database/DatabaseServices.h"
#include "pvr/PVRDatabase.h"
#include "pvr/addons/AddonCallbacksPVR.h"
#include "pvr/addons/PVRClient.h"

#include <memory>

// The manager makes every "vrin.pvrclient" add-on as a client, so the
// record it hands out is the one that loads and drives the library.
void WirePVR()
{
  ADDON::CAddonMgr::GetInstance().RegisterAddonCreator(
      ADDON::ADDON_PVRCLIENT,
      [](const ADDON::CPluginExtension* ext) { return std::make_shared<PVR::CPVRClient>(ext); },
      [](const ADDON::AddonProps& props) { return std::make_shared<PVR::CPVRClient>(props); });
  // Back-ends answer their list calls through the live-TV callback group.
  ADDON::CAddonCallbacksPVR::RegisterGroup();

  // The database manager creates or upgrades "TV" at start-up with the
  // other stores.
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createPVRDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<PVR::CPVRDatabase>();
    };
  });
}
