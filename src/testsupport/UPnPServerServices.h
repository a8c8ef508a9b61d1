#pragma once

// What the media server runs on, brought up as the process entry and the
// program's wiring do: the settings with the network services' and the
// UPnP sections, the services, the extensions, the library protocols, the
// network and the databases. The special roots must be set first, with
// vrin/system/settings pointing at the shipped settings.

#include "application/ServiceWiring.h"
#include "database/DatabaseManager.h"
#include "filesystem/library/LibraryDirectory.h"
#include "filesystem/sources/SourcesDirectory.h"
#include "network/NetworkInstance.h"
#include "network/services/NetworkServices.h"
#include "network/upnp/UPnP.h"
#include "network/upnp/UPnPSettings.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "video/database/VideoDatabaseDirectory.h"

namespace testsupport
{

// False when the settings do not load.
inline bool StartUPnPServerServices()
{
  SettingsComponents components;
  CNetworkServices::AddToComponents(components);
  CUPnPSettings::AddToComponents(components);
  CSettings::SetComponents(components);
  if (!CSettings::Get().Initialize())
    return false;
  CSettings::Get().SetLoaded();
  WireServices();
  CAdvancedSettings::GetInstance().Initialize();
  XFILE::CSourcesDirectory::Register();
  XFILE::CLibraryDirectory::Register();
  XFILE::CVideoDatabaseDirectory::Register();
  NETWORK::CreateNetwork();
  CDatabaseManager::GetInstance().Initialize(false);
  return true;
}

// Stops the network services (the server with them) and takes the rest
// down again.
inline void StopUPnPServerServices()
{
  if (CSettings::Get().IsInitialized())
  {
    CNetworkServices::GetInstance().Stop(true);
    UPNP::CUPnP::ReleaseInstance(true);
    CDatabaseManager::GetInstance().Deinitialize();
    NETWORK::DeleteNetwork();
    CSettings::Get().Uninitialize();
  }
  CSettings::SetComponents({});
}

} // namespace testsupport
