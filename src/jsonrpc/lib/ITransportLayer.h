#pragma once

#include <string>

class CVariant;

namespace JSONRPC
{

// A transport that hands requests to the JSON-RPC framework (the web server,
// the TCP server, the scripts' transport).
class ITransportLayer
{
public:
  virtual ~ITransportLayer() = default;
  // True when the transport filled a location from which the client can
  // fetch the file.
  virtual bool PrepareDownload(const char* path, CVariant& details, std::string& protocol) = 0;
  // True when the transport delivered the file itself.
  virtual bool Download(const char* path, CVariant& result) = 0;
  // The TransportCapability flags.
  virtual int GetCapabilities() = 0;
};

} // namespace JSONRPC
