#include "network/NetworkWiring.h"

#include "network/DNSNameCache.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "paths/PathServices.h"
#include "paths/URLServices.h"

#include <string>

void WireNetwork()
{
  CServiceStore<PathServices>::Update([](PathServices& paths) {
    paths.lookupHost = [](const std::string& hostName) {
      std::string address;
      if (!CDNSNameCache::Lookup(hostName, address))
        address.clear();
      return address;
    };
    paths.hasInterfaceForAddress = [](uint32_t address) {
      const auto network = NETWORK::GetNetwork();
      return network && network->HasInterfaceForIP(address);
    };
  });
  CServiceStore<URLServices>::Update([](URLServices& urls) {
    urls.isLocalHost = [](const std::string& hostName) {
      const auto network = NETWORK::GetNetwork();
      return network && network->IsLocalHost(hostName);
    };
  });
}
