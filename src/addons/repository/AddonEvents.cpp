/*
 * Reports how an add-on install or update went to the event hook, or to the log when that hook is
 * empty, and can show a toast as well. The success path raises its toast here whether or not the
 * hook is filled. The two failure paths hand notify to the hook and stop there, so their own
 * toasts belong to the log branch alone.
 */
#include "addons/repository/AddonEvents.h"

#include "addons/AddonLifecycleServices.h"
#include "addons/AddonVersion.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "dialogs/GUIDialogKaiToast.h"

namespace ADDON
{

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

void AddManagementEvent(const AddonPtr& addon, int textId, bool notify)
{
  // Without an add-on there is no name or icon to show, so the call does nothing.
  if (!addon)
    return;
  const auto lifecycle = GetServices<AddonLifecycleServices>();
  if (lifecycle->addManagementEvent.IsFilled())
    lifecycle->addManagementEvent(addon, textId);
  else
    CLog::Log(LOGINFO, "Event: %s: %s", addon->Name().c_str(), Localized(textId).c_str());
  // The toast names the version too: an install or an update is of one.
  if (notify)
    CGUIDialogKaiToast::QueueNotification(addon->Icon(), CGUIDialogKaiToast::Info,
                                          addon->Name() + " " + addon->Version().asString(),
                                          Localized(textId), 5000, false);
}

void AddManagementFailure(const AddonPtr& addon, const std::string& message, bool notify)
{
  if (!addon)
    return;
  const auto lifecycle = GetServices<AddonLifecycleServices>();
  if (lifecycle->addManagementFailure.IsFilled())
  {
    // The hook gets notify and takes over from here; going on could show a second toast.
    lifecycle->addManagementFailure(addon, message, notify);
    return;
  }
  CLog::Log(LOGINFO, "Event (error): %s: %s", addon->Name().c_str(), message.c_str());
  if (notify)
    CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, addon->Name(), message, 5000,
                                          false);
}

void AddNotificationFailure(const std::string& label, const std::string& description, bool notify,
                            bool sound, const std::string& icon)
{
  const auto lifecycle = GetServices<AddonLifecycleServices>();
  if (lifecycle->addNotificationFailure.IsFilled())
  {
    // The hook takes icon before notify and sound, unlike this function, and two swapped bools
    // would still compile.
    lifecycle->addNotificationFailure(label, description, icon, notify, sound);
    return;
  }
  CLog::Log(LOGINFO, "Event (error): %s: %s", label.c_str(), description.c_str());
  if (!notify)
    return;
  if (icon.empty())
    CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, label, description, 5000,
                                          sound);
  else
    CGUIDialogKaiToast::QueueNotification(icon, CGUIDialogKaiToast::Error, label, description, 5000,
                                          sound);
}

} // namespace ADDON
