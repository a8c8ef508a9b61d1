#pragma once

#include "jsonrpc/lib/JSONRPCTypes.h"

#include <string>

class CVariant;

namespace JSONRPC
{

// The Input namespace: a client pressing the remote's keys, running a named
// action or typing into the keyboard dialog or the focused edit control. A
// press behaves as one on the device: it first wakes the screensaver, and
// is then used up.
class InputMethods
{
public:
  static CallStatus SendText(const std::string& method, ITransportLayer* transport, IClient* client,
                             const CVariant& parameterObject, CVariant& result);
  static CallStatus ExecuteAction(const std::string& method, ITransportLayer* transport,
                                  IClient* client, const CVariant& parameterObject,
                                  CVariant& result);
  static CallStatus Left(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus Right(const std::string& method, ITransportLayer* transport, IClient* client,
                          const CVariant& parameterObject, CVariant& result);
  static CallStatus Down(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus Up(const std::string& method, ITransportLayer* transport, IClient* client,
                       const CVariant& parameterObject, CVariant& result);
  static CallStatus Select(const std::string& method, ITransportLayer* transport, IClient* client,
                           const CVariant& parameterObject, CVariant& result);
  static CallStatus Back(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus ContextMenu(const std::string& method, ITransportLayer* transport,
                                IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus Info(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus Home(const std::string& method, ITransportLayer* transport, IClient* client,
                         const CVariant& parameterObject, CVariant& result);
  static CallStatus ShowCodec(const std::string& method, ITransportLayer* transport,
                              IClient* client, const CVariant& parameterObject, CVariant& result);
  static CallStatus ShowOSD(const std::string& method, ITransportLayer* transport, IClient* client,
                            const CVariant& parameterObject, CVariant& result);

  // The action to the application, as a key press gives it: with wake, a
  // press that only woke the screen stops there; with wait, it returns once
  // the main thread handled the action. Always Acknowledged.
  static CallStatus SendAction(int actionId, bool wakeScreensaver = true, bool waitResult = false);
  // True when the screensaver or display power saving was woken.
  static bool WakeScreensaver();
  static CallStatus ActivateHome();
};

} // namespace JSONRPC
