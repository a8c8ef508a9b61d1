#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <string>

class CVariant;

namespace JSONRPC
{

// The GUI namespace: what the screen shows, and window switches, toasts,
// full screen and stereo modes asked for by a client. Windows are read and
// changed on the main thread only.
class GUIMethods
{
public:
  static CallStatus GetProperties(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
  static CallStatus ActivateWindow(const std::string& method, ITransportLayer* transport,
                                   IClient* client, const CVariant& parameterObject,
                                   CVariant& result);
  static CallStatus ShowNotification(const std::string& method, ITransportLayer* transport,
                                     IClient* client, const CVariant& parameterObject,
                                     CVariant& result);
  static CallStatus SetFullscreen(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
  static CallStatus SetStereoscopicMode(const std::string& method, ITransportLayer* transport,
                                        IClient* client, const CVariant& parameterObject,
                                        CVariant& result);
  static CallStatus GetStereoscopicModes(const std::string& method, ITransportLayer* transport,
                                         IClient* client, const CVariant& parameterObject,
                                         CVariant& result);

  // Main thread: the value of one property.
  static CallStatus GetPropertyValue(const std::string& property, CVariant& result);
  // The built-in command ActivateWindow runs: each parameter quoted as the
  // command parser unquotes it, so client text stays one parameter.
  static std::string ActivateWindowCommand(const CVariant& parameterObject);
};

} // namespace JSONRPC
