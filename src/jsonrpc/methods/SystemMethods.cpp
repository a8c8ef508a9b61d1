/*
 * Answers whether the machine can shut down, suspend, hibernate or reboot, and starts those
 * actions or opens the optical drive's tray. Property reads and power actions share one look-up in
 * the remote control services. A read combines that answer with the client's permissions; an
 * action uses it as a gate before a message is posted to the application. Nothing is kept between
 * calls, so a client that read a property earlier is still checked against the power system's
 * present answer when it asks for the action.
 */
#include "jsonrpc/methods/SystemMethods.h"

#include "application/lib/ApplicationMessenger.h"
#include "commands/Builtins.h"
#include "core/Variant.h"
#include "jsonrpc/lib/IClient.h"
#include "jsonrpc/methods/RemoteControlServices.h"

#include <cstdint>

namespace JSONRPC
{
namespace
{

// Asked whatever the client may do, so that every client costs the power
// system the same question.
bool Can(const std::string& property, bool& known)
{
  const auto remote = GetServices<RemoteControlServices>();
  known = true;
  if (property == "canshutdown")
    return remote->canShutdown();
  if (property == "cansuspend")
    return remote->canSuspend();
  if (property == "canhibernate")
    return remote->canHibernate();
  if (property == "canreboot")
    return remote->canReboot();
  // The flag tells an unknown name from a known one the machine cannot do; both return false.
  known = false;
  return false;
}

// The handler only queues the action: the reply goes out before the
// application starts to stop.
CallStatus PostPowerAction(const char* property, uint32_t message)
{
  bool known = false;
  // The flag is not looked at here, since the four callers pass names the look-up knows. A refusal
  // comes before anything is queued.
  if (!Can(property, known))
    return FailedToExecuteMethod;
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(message, -1, -1);
  return Acknowledged;
}

} // namespace

CallStatus SystemMethods::ReadProperty(int permissions, const std::string& property,
                                       CVariant& result)
{
  bool known = false;
  const bool can = Can(property, known);
  if (!known)
    return InvalidParams;
  // Comparing with the mask itself demands every bit of ControlPower, not just one of several.
  result = can && (permissions & ControlPower) == ControlPower;
  return Success;
}

CallStatus SystemMethods::GetProperties(const std::string& /*method*/,
                                        ITransportLayer* /*transport*/, IClient* client,
                                        const CVariant& parameterObject, CVariant& result)
{
  // A call without a client counts as one without permissions.
  const int permissions = client != nullptr ? client->GetPermissionFlags() : 0;
  CVariant properties(CVariant::VariantTypeObject);
  const CVariant& names = parameterObject["properties"];
  for (auto it = names.arrayBegin(); it != names.arrayEnd(); ++it)
  {
    const std::string name = it->asString();
    CVariant value;
    const CallStatus status = ReadProperty(permissions, name, value);
    // One bad name fails the whole request: for "canreboot" followed by "canfly" the reply is
    // InvalidParams, and result is untouched because it is only assigned after the loop.
    if (status != Success)
      return status;
    properties[name] = value;
  }
  result = properties;
  return Success;
}

CallStatus SystemMethods::EjectOpticalDrive(const std::string& /*method*/,
                                            ITransportLayer* /*transport*/, IClient* /*client*/,
                                            const CVariant& /*parameterObject*/,
                                            CVariant& /*result*/)
{
  // The builtin reports success as 0.
  return CBuiltins::GetInstance().Execute("EjectTray") == 0 ? Acknowledged : FailedToExecuteMethod;
}

CallStatus SystemMethods::Shutdown(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                   IClient* /*client*/, const CVariant& /*parameterObject*/,
                                   CVariant& /*result*/)
{
  return PostPowerAction("canshutdown", MIVO::MESSAGING::AppMsgPowerOff);
}

CallStatus SystemMethods::Suspend(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                  IClient* /*client*/, const CVariant& /*parameterObject*/,
                                  CVariant& /*result*/)
{
  return PostPowerAction("cansuspend", MIVO::MESSAGING::AppMsgSuspend);
}

CallStatus SystemMethods::Hibernate(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                    IClient* /*client*/, const CVariant& /*parameterObject*/,
                                    CVariant& /*result*/)
{
  return PostPowerAction("canhibernate", MIVO::MESSAGING::AppMsgHibernate);
}

CallStatus SystemMethods::Reboot(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                 IClient* /*client*/, const CVariant& /*parameterObject*/,
                                 CVariant& /*result*/)
{
  return PostPowerAction("canreboot", MIVO::MESSAGING::AppMsgReboot);
}

} // namespace JSONRPC
