#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <string>

class CVariant;

namespace JSONRPC
{

// The System namespace: what the machine's power handling can do, the
// optical drive's tray, and the power actions, which are posted to the
// application so that it stops in order before the machine goes down.
class SystemMethods
{
public:
  static CallStatus GetProperties(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
  static CallStatus EjectOpticalDrive(const std::string& method, ITransportLayer* transport,
                                      IClient* client, const CVariant& parameterObject,
                                      CVariant& result);
  static CallStatus Shutdown(const std::string& method, ITransportLayer* transport, IClient* client,
                             const CVariant& parameterObject, CVariant& result);
  static CallStatus Suspend(const std::string& method, ITransportLayer* transport, IClient* client,
                            const CVariant& parameterObject, CVariant& result);
  static CallStatus Hibernate(const std::string& method, ITransportLayer* transport,
                              IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus Reboot(const std::string& method, ITransportLayer* transport, IClient* client,
                           const CVariant& parameterObject, CVariant& result);

  // One property's answer: true only when the power system can and the
  // client holds ControlPower. InvalidParams for a name outside the four.
  static CallStatus ReadProperty(int permissions, const std::string& property, CVariant& result);
};

} // namespace JSONRPC
