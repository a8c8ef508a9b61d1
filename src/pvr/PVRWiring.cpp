#include "pvr/PVRWiring.h"

#include "addons/AddonMgr.h"
#include "database/DatabaseServices.h"
#include "filesystem/protocols/PVRServices.h"
#include "items/FileItem.h"
#include "pvr/PVRDatabase.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/AddonCallbacksPVR.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/channels/PVRChannelsServices.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgDatabase.h"
#include "video/windows/VideoWindowsServices.h"
#include "windows/FileManagerServices.h"

#include <memory>

namespace
{

// The manager's container while it is started, kept alive for the caller.
std::shared_ptr<PVR::CPVRChannelGroupsContainer> StartedGroups()
{
  PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
  if (manager == nullptr || !manager->IsStarted())
    return nullptr;
  return manager->ChannelGroupsRef();
}

bool ManagerStarted()
{
  const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
  return manager != nullptr && manager->IsStarted();
}

// The programme guide: the database manager brings "Epg" up at start-up, and
// channels reach their guide tables in the container.
void WireGuide()
{
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createEpgDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<EPG::CEpgDatabase>();
    };
  });
  CServiceStore<PVRChannelsServices>::Update([](PVRChannelsServices& channels) {
    channels.deleteGuide = [](int guideId) {
      EPG::CEpgContainer& container = EPG::CEpgContainer::GetInstance();
      const EPG::GuideRef guide = container.GetById(guideId);
      return guide != nullptr && container.DeleteEpg(*guide, true);
    };
    channels.isGuideStarted = [] { return EPG::CEpgContainer::GetInstance().IsStarted(); };
  });
}

} // namespace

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
  WireGuide();

  // The database manager creates or upgrades "TV" at start-up with the
  // other stores.
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createPVRDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<PVR::CPVRDatabase>();
    };
  });

  // Channels and groups reach the model of the manager that owns them.
  CServiceStore<PVRChannelsServices>::Update([](PVRChannelsServices& channels) {
    channels.database = []() -> std::shared_ptr<PVR::CPVRDatabase> {
      PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      return manager != nullptr ? manager->Database() : nullptr;
    };
    channels.clients = []() -> PVR::CPVRClients* {
      PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      return manager != nullptr ? manager->Clients() : nullptr;
    };
    channels.isStarted = [] { return ManagerStarted(); };
    channels.allChannelsGroup = [](bool radio) -> std::shared_ptr<PVR::CPVRChannelGroupInternal> {
      PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
      return groups != nullptr ? groups->AllChannelsGroup(radio) : nullptr;
    };
    channels.removeFromOtherGroups = [](const PVR::CPVRChannel& channel) {
      PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      if (const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr)
        groups->Get(channel.IsRadio())->RemoveFromAllGroups(channel);
    };
  });

  // pvr:// lists the channel folders and finds channels while started.
  CServiceStore<PVRServices>::Update([](PVRServices& pvr) {
    pvr.isStarted = [] { return ManagerStarted(); };
    pvr.getChannelsDirectory = [](const std::string& url, CFileItemList& items) {
      const auto groups = StartedGroups();
      return groups != nullptr && groups->GetDirectory(url, items);
    };
    pvr.findChannel = [](const std::string& path) -> std::optional<PVRChannelRecord> {
      const auto groups = StartedGroups();
      if (groups == nullptr)
        return std::nullopt;
      const std::shared_ptr<CFileItem> item = groups->GetByPath(path);
      if (item == nullptr || !item->HasPVRChannelInfoTag())
        return std::nullopt;
      const auto& channel = item->GetPVRChannelInfoTag();
      return PVRChannelRecord{channel->Path(), channel->StreamURL()};
    };
  });

  CServiceStore<FileManagerServices>::Update([](FileManagerServices& files) {
    files.getPvrManagerState = [] {
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      return manager != nullptr ? static_cast<int>(manager->GetState()) : 0;
    };
  });
  CServiceStore<VideoWindowsServices>::Update(
      [](VideoWindowsServices& video) { video.isPvrStarted = [] { return ManagerStarted(); }; });
}
