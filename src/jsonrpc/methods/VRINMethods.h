#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <string>

class CVariant;

namespace JSONRPC
{

// The VRIN namespace: info labels and conditions in the skins' own names,
// read by the info manager on the main thread, one message per request; the
// power conditions answered from the power system and the client's
// permission.
class CVRINMethods
{
public:
  static CallStatus GetInfoLabels(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
  static CallStatus GetInfoBooleans(const std::string& method, ITransportLayer* transport,
                                    IClient* client, const CVariant& parameterObject,
                                    CVariant& result);
};

} // namespace JSONRPC
