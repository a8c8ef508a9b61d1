#pragma once

// The program's two root devices. Their services (ContentDirectory,
// AVTransport and the others) come with the server's and the renderer's
// actions.

#include "compat/upnp/UPnPKit.h"

namespace UPNP
{
class CUPnPServer : public PLT_DeviceHost
{
public:
  CUPnPServer(const std::string& friendlyName, const std::string& uuid, unsigned int port)
      : PLT_DeviceHost("urn:schemas-upnp-org:device:MediaServer:1", friendlyName, uuid, port)
  {}
};

class CUPnPRenderer : public PLT_DeviceHost
{
public:
  CUPnPRenderer(const std::string& friendlyName, const std::string& uuid, unsigned int port)
      : PLT_DeviceHost("urn:schemas-upnp-org:device:MediaRenderer:1", friendlyName, uuid, port)
  {}
};
} // namespace UPNP
