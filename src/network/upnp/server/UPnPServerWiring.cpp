/*
 * Registers a factory with the UPnP services that makes the media server, so that callers get it
 * as a plain PLT_DeviceHost.
 */
#include "network/upnp/server/UPnPServerWiring.h"

#include "network/upnp/UPnPServices.h"
#include "network/upnp/server/UPnPServer.h"

void WireUPnPServer()
{
  CServiceStore<UPnPServices>::Update([](UPnPServices& services) {
    services.createServer = [](const std::string& friendlyName, const std::string& uuid,
                               unsigned int port) -> std::shared_ptr<PLT_DeviceHost> {
      return std::make_shared<UPNP::CUPnPServer>(friendlyName, uuid, port);
    };
  });
}
