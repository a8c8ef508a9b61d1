#include "network/upnp/UPnPClientWiring.h"

#include "compat/upnp/Didl.h"
#include "core/Log.h"
#include "filesystem/protocols/UPnPDirectory.h"
#include "filesystem/protocols/UPnPDirectoryServices.h"
#include "filesystem/util/UtilServices.h"
#include "items/FileItem.h"
#include "network/upnp/MediaBrowser.h"
#include "network/upnp/UPnP.h"
#include "network/upnp/UPnPFileItems.h"
#include "paths/URL.h"
#include "video/Bookmark.h"
#include "video/jobs/VideoLibraryJobsServices.h"

#include <chrono>
#include <thread>

using UPNP::CUPnP;

namespace
{
UPnPServerEntry EntryOf(const PLT_DeviceData& device)
{
  return {device.uuid, device.friendlyName, device.modelName, device.iconUrl};
}

// IsInstantiated is asked first because GetInstance would create the service, and a write-back
// must not bring it up. A non-null result also means that GetMediaBrowser is not null.
CUPnP* RunningClient()
{
  if (!CUPnP::IsInstantiated())
    return nullptr;
  CUPnP* upnp = CUPnP::GetInstance();
  return upnp->IsClientStarted() ? upnp : nullptr;
}

// Right after the client starts the servers still answer the search, so a
// look-up then waits a little; a running client knows its servers.
PLT_DeviceDataReference WaitForServer(const std::string& uuid)
{
  CUPnP* upnp = CUPnP::GetInstance();
  // Remembered before StartClient changes the answer, since it decides below between a single look
  // and repeated ones.
  const bool running = upnp->IsClientStarted();
  if (!running)
    upnp->StartClient();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;)
  {
    if (UPNP::CMediaBrowser* browser = upnp->GetMediaBrowser())
    {
      if (PLT_DeviceDataReference device = browser->FindServer(uuid))
        return device;
    }
    // A client that was already running gets one look. A fresh one is asked about once a second,
    // at 0, 1, 2, 3, 4 and 5 seconds, so an unknown UUID blocks the caller for some five seconds
    // before null comes back.
    if (running || std::chrono::steady_clock::now() >= deadline)
      return nullptr;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}
} // namespace

namespace UPNP
{
bool SaveRemoteFileState(const CFileItem& item, const CBookmark& bookmark, bool updatePlayCount)
{
  CUPnP* upnp = RunningClient();
  return upnp && upnp->GetMediaBrowser()->SaveFileState(item, bookmark, updatePlayCount);
}
} // namespace UPNP

void WireUPnPClient()
{
  CServiceStore<UPnPDirectoryServices>::Update([](UPnPDirectoryServices& services) {
    services.listServers = [] {
      CUPnP* upnp = CUPnP::GetInstance();
      if (!upnp->IsClientStarted())
        upnp->StartClient();
      // There is no wait here, so just after a fresh start the list can be empty or partial;
      // OnDeviceAdded tells the windows as servers turn up.
      std::vector<UPnPServerEntry> servers;
      if (UPNP::CMediaBrowser* browser = upnp->GetMediaBrowser())
      {
        for (const PLT_DeviceDataReference& device : browser->GetMediaServers())
          servers.push_back(EntryOf(*device));
      }
      return servers;
    };
    services.waitForServer = [](const std::string& uuid) -> std::optional<UPnPServerEntry> {
      const PLT_DeviceDataReference device = WaitForServer(uuid);
      if (!device)
        return std::nullopt;
      return EntryOf(*device);
    };
    services.browseChildren = [](const std::string& uuid, const std::string& objectId,
                                 std::vector<UPnPListedObject>& listed) {
      UPNP::CMediaBrowser* browser = CUPnP::GetInstance()->GetMediaBrowser();
      // Without a browser the server is null too, and the test below then stops before browser is
      // used.
      const PLT_DeviceDataReference server = browser ? browser->FindServer(uuid) : nullptr;
      PLT_MediaObjectListReference objects;
      if (!server || !browser->BrowseSync(server, objectId, false, objects))
        return false;
      for (const auto& object : *objects)
      {
        UPnPListedObject entry;
        entry.classType = object->classType;
        entry.container = object->IsContainer();
        // The cast is valid only behind IsContainer; for other objects childCount keeps its
        // default.
        if (entry.container)
          entry.childCount = static_cast<const PLT_MediaContainer&>(*object).childCount;
        // A reference is listed under the id of the object it points to, so an object and a
        // reference to it share one id.
        entry.id = object->refId.empty() ? object->objectId : object->refId;
        entry.item = UPNP::MakeFileItem(*object);
        listed.push_back(std::move(entry));
      }
      return true;
    };
    services.objectTitle = [](const std::string& uuid,
                              const std::string& objectId) -> std::optional<std::string> {
      UPNP::CMediaBrowser* browser = CUPnP::GetInstance()->GetMediaBrowser();
      const PLT_DeviceDataReference server = browser ? browser->FindServer(uuid) : nullptr;
      PLT_MediaObjectListReference objects;
      // A browse can succeed with no objects, so the empty list is tested before front is called.
      if (!server || !browser->BrowseSync(server, objectId, true, objects) || objects->empty())
        return std::nullopt;
      const std::shared_ptr<CFileItem> made = UPNP::MakeFileItem(*objects->front());
      if (!made)
        return std::nullopt;
      return made->GetLabel();
    };
    services.resolveObject = [](const std::string& uuid, const std::string& objectId,
                                CFileItem& item) {
      UPNP::CMediaBrowser* browser = CUPnP::GetInstance()->GetMediaBrowser();
      const PLT_DeviceDataReference server = browser ? browser->FindServer(uuid) : nullptr;
      PLT_MediaObjectListReference objects;
      if (!server || !browser->BrowseSync(server, objectId, true, objects))
      {
        CLog::Log(LOGERROR, "CUPnPDirectory::GetResource - unable to find object %s",
                  objectId.c_str());
        return false;
      }
      if (objects->empty())
      {
        CLog::Log(LOGERROR, "CUPnPDirectory::GetResource - no items returned for object %s",
                  objectId.c_str());
        return false;
      }
      std::shared_ptr<CFileItem> made = UPNP::MakeFileItem(*objects->front());
      // The whole item is overwritten below, so the caller's path is carried over first; otherwise
      // it would be lost.
      made->SetPath(item.GetPath());
      const bool chosen = UPNP::GetResource(*objects->front(), *made);
      // The item is filled even when GetResource returns false, and the return value tells the two
      // cases apart. After the earlier failures it is left untouched.
      item = *made;
      return chosen;
    };
  });
  CServiceStore<UtilServices>::Update([](UtilServices& util) {
    util.getUPnPFriendlyName = [](const CURL& url) -> std::optional<std::string> {
      std::string name = XFILE::CUPnPDirectory::GetServerDisplayName(url);
      // An empty name becomes nullopt, so the caller can tell a missing name from a real one.
      if (name.empty())
        return std::nullopt;
      return name;
    };
  });
  CServiceStore<VideoLibraryJobsServices>::Update([](VideoLibraryJobsServices& jobs) {
    jobs.setUpnpWatchedState = [](const CFileItem& item, bool watched) {
      // With the client off this returns false and sends nothing to the server.
      CUPnP* upnp = RunningClient();
      return upnp && upnp->GetMediaBrowser()->MarkWatched(item, watched);
    };
  });
}
