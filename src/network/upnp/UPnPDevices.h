#pragma once

// The program's renderer device; its services (AVTransport and the others)
// come with the renderer's actions. The media server is the server
// library's (UPnPServices).

#include "compat/upnp/UPnPKit.h"

namespace UPNP
{
class CUPnPRenderer : public PLT_DeviceHost
{
public:
  CUPnPRenderer(const std::string& friendlyName, const std::string& uuid, unsigned int port)
      : PLT_DeviceHost("urn:schemas-upnp-org:device:MediaRenderer:1", friendlyName, uuid, port)
  {}
};
} // namespace UPNP
