/*
 * Fills the slot through which the settings windows stop the network services, by sending them the
 * ServicesDown network message.
 */
#include "network/services/NetworkServicesWiring.h"

#include "network/Network.h"
#include "network/services/NetworkServices.h"
#include "settings/windows/SettingsWindowsServices.h"

void WireNetworkServices()
{
  CServiceStore<SettingsWindowsServices>::Update([](SettingsWindowsServices& windows) {
    windows.stopNetworkServices = [] { CNetworkServices::NetworkMessage(CNetwork::ServicesDown); };
  });
}
