#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <string>

class CFileItem;
class PLT_DeviceHost;
namespace UPNP
{
class CUPnPRendererHost;
}

// What the UPnP service needs of the libraries built above it.
struct UPnPServices
{
  // Filled by: network/upnp/server (WireUPnPServer).
  // The media server device with its friendly name, UUID and port (0: the
  // kit chooses), not yet started; on the thread that starts the server.
  // Empty: nullptr, the server does not start.
  CServiceSlot<std::shared_ptr<PLT_DeviceHost>(const std::string& friendlyName,
                                               const std::string& uuid, unsigned int port)>
      createServer;

  // Filled by: network/upnp/renderer (WireUPnPRenderer).
  // The renderer device with its friendly name, UUID and port (0: the kit
  // chooses), not yet started; on the thread that starts the renderer.
  // Empty: nullptr, the renderer does not start.
  CServiceSlot<std::shared_ptr<UPNP::CUPnPRendererHost>(const std::string& friendlyName,
                                                        const std::string& uuid, unsigned int port)>
      createRenderer;

  // Filled by: application (WireApplicationUPnPRenderer).
  // The application's playing item becomes this one, when a renderer the
  // program plays on moves to another track; on the main thread.
  CServiceSlot<void(const CFileItem& item)> setPlayingItem;
};
