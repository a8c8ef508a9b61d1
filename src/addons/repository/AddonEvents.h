#pragma once

#include "addons/Addon.h"

#include <string>

namespace ADDON
{

// Entries go to the event log through the add-on manager's hook when it is
// filled, else to the log at INFO. With notify a toast shows the entry too.
void AddManagementEvent(const AddonPtr& addon, int textId, bool notify);
void AddManagementFailure(const AddonPtr& addon, const std::string& message, bool notify);
void AddNotificationFailure(const std::string& label, const std::string& description, bool notify,
                            bool sound, const std::string& icon = "");

std::string Localized(int id);

} // namespace ADDON
