#pragma once

#include "addons/Addon.h"

#include <string>

namespace ADDON
{

// The event log is not built yet: entries go to the add-on manager's hook
// when something fills it, else to the log at INFO. With notify a toast
// shows the entry too.
void AddManagementEvent(const AddonPtr& addon, int textId, bool notify);
void AddManagementFailure(const AddonPtr& addon, const std::string& message, bool notify);
void AddNotificationFailure(const std::string& label, const std::string& description, bool notify,
                            bool sound, const std::string& icon = "");

std::string Localized(int id);

} // namespace ADDON
