/*
 * Answers requests for the application's name, version, volume and mute state, and changes the
 * last two or quits. Reads go through GetPropertyValue, which asks RemoteControlServices or
 * CSysInfo. GetProperties calls it for each requested name, while SetVolume and SetMute call it at
 * the end, so their reply is the state read back and not the value asked for. Changes go out as a
 * direct service call, an input action or an application message.
 */
#include "jsonrpc/methods/ApplicationMethods.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "jobs/services/SysInfo.h"
#include "jsonrpc/methods/InputMethods.h"
#include "jsonrpc/methods/RemoteControlServices.h"

#include <cstdlib>

namespace JSONRPC
{
namespace
{

// The build's version tag: empty for a stable build.
constexpr const char* VersionTag = "";

int VolumePercent()
{
  // The service's level is a fraction, and the cast drops whatever is left after the percent:
  // 0.755 gives 75.
  return static_cast<int>(GetServices<RemoteControlServices>()->getVolume() * 100.0f);
}

} // namespace

// Cuts the version by position: "17.6 Git:abc" gives major 17, minor 6 and revision "abc". The tag
// is matched by its prefix in any case, and the rest becomes "tagversion": "RC2" gives
// "releasecandidate" and "2".
CVariant ApplicationMethods::VersionObject(const std::string& version, const std::string& tag)
{
  CVariant object(CVariant::VariantTypeObject);
  const size_t dot = version.find('.');
  const size_t git = version.find(" Git:");
  object["major"] = static_cast<int64_t>(std::atoi(version.substr(0, dot).c_str()));
  // atoi stops at the first character that is no digit, so the " Git:" part behind the minor
  // number is ignored. A text without a dot has minor 0.
  object["minor"] = dot == std::string::npos
                        ? int64_t{0}
                        : static_cast<int64_t>(std::atoi(version.substr(dot + 1).c_str()));
  object["revision"] = git == std::string::npos ? std::string() : version.substr(git + 5);
  if (TextUtils::StartsWithNoCase(tag, "alpha"))
  {
    object["tag"] = "alpha";
    object["tagversion"] = tag.substr(5);
  }
  else if (TextUtils::StartsWithNoCase(tag, "beta"))
  {
    object["tag"] = "beta";
    object["tagversion"] = tag.substr(4);
  }
  else if (TextUtils::StartsWithNoCase(tag, "rc"))
  {
    object["tag"] = "releasecandidate";
    object["tagversion"] = tag.substr(2);
  }
  else
  {
    // No "tagversion" in these two cases; a tag with none of the known prefixes counts as
    // "prealpha".
    object["tag"] = tag.empty() ? "stable" : "prealpha";
  }
  return object;
}

// An unknown name gives InvalidParams and leaves result as it was.
CallStatus ApplicationMethods::GetPropertyValue(const std::string& property, CVariant& result)
{
  if (property == "volume")
    result = VolumePercent();
  else if (property == "muted")
    result = GetServices<RemoteControlServices>()->isMuted();
  else if (property == "name")
    result = CSysInfo::GetAppName();
  else if (property == "version")
    result = VersionObject(CSysInfo::GetVersion(), VersionTag);
  else
    return InvalidParams;
  return Success;
}

CallStatus ApplicationMethods::GetProperties(const std::string& /*method*/,
                                             ITransportLayer* /*transport*/, IClient* /*client*/,
                                             const CVariant& parameterObject, CVariant& result)
{
  // Collected apart from result, so a name that fails ends the call without a half-filled reply. A
  // name given twice just writes its key again.
  CVariant properties(CVariant::VariantTypeObject);
  for (auto it = parameterObject["properties"].arrayBegin();
       it != parameterObject["properties"].arrayEnd(); ++it)
  {
    const std::string name = it->asString();
    CVariant value;
    const CallStatus status = GetPropertyValue(name, value);
    if (status != Success)
      return status;
    properties[name] = value;
  }
  result = properties;
  return Success;
}

CallStatus ApplicationMethods::SetVolume(const std::string& /*method*/,
                                         ITransportLayer* /*transport*/, IClient* /*client*/,
                                         const CVariant& parameterObject, CVariant& result)
{
  const CVariant& volume = parameterObject["volume"];
  bool up = false;
  if (volume.type() == CVariant::VariantTypeInteger ||
      volume.type() == CVariant::VariantTypeUnsignedInteger)
  {
    // Has to be read before the level changes, since the direction shown on the volume bar comes
    // from comparing the two.
    const int old = VolumePercent();
    const int64_t wanted = volume.asInteger();
    // The application limits the level; a value far outside never reaches
    // it as a float that lost its meaning.
    const int64_t limited = wanted < 0 ? 0 : (wanted > 100 ? 100 : wanted);
    GetServices<RemoteControlServices>()->setVolume(static_cast<float>(limited));
    up = old < wanted;
  }
  else if (!volume.isString())
  {
    return InvalidParams;
  }
  else
  {
    const std::string step = volume.asString();
    int action = ActionNone;
    if (step == "increment")
    {
      action = ActionVolumeUp;
      up = true;
    }
    else if (step == "decrement")
    {
      action = ActionVolumeDown;
    }
    else
    {
      return InvalidParams;
    }
    // Both Acknowledged and Success count as done; another status is returned before the volume
    // bar is shown.
    const CallStatus status = InputMethods::SendAction(action, false, true);
    if (status != Acknowledged && status != Success)
      return status;
  }

  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgShowVolumeBar,
                                                up ? ActionVolumeUp : ActionVolumeDown, -1);
  return GetPropertyValue("volume", result);
}

CallStatus ApplicationMethods::SetMute(const std::string& /*method*/,
                                       ITransportLayer* /*transport*/, IClient* /*client*/,
                                       const CVariant& parameterObject, CVariant& result)
{
  const CVariant& mute = parameterObject["mute"];
  const bool isBoolean = mute.type() == CVariant::VariantTypeBoolean;
  if (!isBoolean && !mute.isString())
    return InvalidParams;
  // A boolean names the wanted state but the action only flips it, so it is sent when the two
  // differ: true while already muted sends nothing. A text other than "toggle" changes nothing and
  // gets the current state back.
  const bool toggle = isBoolean
                          ? mute.asBoolean() != GetServices<RemoteControlServices>()->isMuted()
                          : mute.asString() == "toggle";
  if (toggle)
  {
    // The window manager frees the action once the application handled it.
    MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgGuiAction, WindowInvalid,
                                                  -1, new CAction(ActionMute));
  }
  return GetPropertyValue("muted", result);
}

CallStatus ApplicationMethods::Quit(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                    IClient* /*client*/, const CVariant& /*parameterObject*/,
                                    CVariant& /*result*/)
{
  // The reply says that the message was posted, not that the application has ended.
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgQuit);
  return Acknowledged;
}

} // namespace JSONRPC
