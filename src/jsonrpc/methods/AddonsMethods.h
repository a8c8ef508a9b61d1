#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <memory>
#include <string>

class CVariant;

namespace ADDON
{
class IAddon;
}

namespace JSONRPC
{

// The Addons namespace over the add-on manager: the installed add-ons by
// type and content, one add-on's details, enabling and disabling, and
// running one through the built-in "RunAddon".
class AddonsMethods
{
public:
  static CallStatus GetAddons(const std::string& method, ITransportLayer* transport,
                              IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus GetAddonDetails(const std::string& method, ITransportLayer* transport,
                                    IClient* client, const CVariant& parameterObject,
                                    CVariant& result);
  static CallStatus SetAddonEnabled(const std::string& method, ITransportLayer* transport,
                                    IClient* client, const CVariant& parameterObject,
                                    CVariant& result);
  static CallStatus ExecuteAddon(const std::string& method, ITransportLayer* transport,
                                 IClient* client, const CVariant& parameterObject,
                                 CVariant& result);

  // "addonid", "type", "label" and the requested fields; appended to target or
  // replacing it. A null add-on writes nothing.
  static void FillAddonDetails(const std::shared_ptr<ADDON::IAddon>& addon, const CVariant& fields,
                               CVariant& target, bool append);
  // The built-in command that runs the add-on with the request's "params".
  static std::string RunAddonCommand(const std::string& id, const CVariant& params);
};

} // namespace JSONRPC
