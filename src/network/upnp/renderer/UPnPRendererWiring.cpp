/*
 * Puts a factory into the shared UPnP services; a call to it builds a new renderer device and
 * returns it as its host base class.
 */
#include "network/upnp/renderer/UPnPRendererWiring.h"

#include "network/upnp/UPnPServices.h"
#include "network/upnp/renderer/UPnPRenderer.h"

void WireUPnPRenderer()
{
  CServiceStore<UPnPServices>::Update([](UPnPServices& services) {
    services.createRenderer = [](const std::string& friendlyName, const std::string& uuid,
                                 unsigned int port) -> std::shared_ptr<UPNP::CUPnPRendererHost> {
      return std::make_shared<UPNP::CUPnPRenderer>(friendlyName, uuid, port);
    };
  });
}
