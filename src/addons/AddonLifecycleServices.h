#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <string>

namespace ADDON
{
class IAddon;
}

// What the add-on manager tells the libraries above it when an add-on is
// enabled, disabled, installed or removed, or its settings are saved. Called
// on the thread that changed the add-on, without the manager's lock, so a
// filler may call the manager back from any thread. Empty: nothing happens.
struct AddonLifecycleServices
{
  // Filled by: addons/kinds (WireAddonKinds).
  // Starts the enabled service add-on.
  CServiceSlot<void(const std::shared_ptr<ADDON::IAddon>& addon)> startService;
  // Filled by: addons/kinds (WireAddonKinds).
  // Stops the service add-on.
  CServiceSlot<void(const std::shared_ptr<ADDON::IAddon>& addon)> stopService;
  // Filled by: addons/kinds (WireAddonKinds).
  // Adds the enabled context-menu add-on's entries to the context menus.
  CServiceSlot<void(const std::shared_ptr<ADDON::IAddon>& addon)> registerContextItem;
  // Filled by: addons/kinds (WireAddonKinds).
  // Takes its entries out of the context menus.
  CServiceSlot<void(const std::shared_ptr<ADDON::IAddon>& addon)> unregisterContextItem;
  // Filled by: addons/repository (WireAddonRepository).
  // Schedules a check of the enabled repository.
  CServiceSlot<void(const std::shared_ptr<ADDON::IAddon>& addon)> scheduleRepositoryUpdate;
  // Filled by: eventlog (WireEventLog).
  // An add-on management entry with the localized text (24141 disabled,
  // 24064 enabled).
  CServiceSlot<void(const std::shared_ptr<ADDON::IAddon>& addon, int textId)> addManagementEvent;
  // Filled by: eventlog (WireEventLog).
  // An add-on management entry of the error level with its message; with
  // notify also a toast without sound.
  CServiceSlot<void(const std::shared_ptr<ADDON::IAddon>& addon, const std::string& message,
                    bool notify)>
      addManagementFailure;
  // Filled by: eventlog (WireEventLog).
  // A notification entry of the error level about no add-on in particular;
  // with notify also a toast, with or without sound.
  CServiceSlot<void(const std::string& label, const std::string& description,
                    const std::string& icon, bool notify, bool sound)>
      addNotificationFailure;
  // Filled by: pvr (WirePVR).
  // The settings of an add-on were saved through that record: a running
  // live-TV back-end of the add-on (another record) takes them. Empty: a
  // running back-end keeps the settings it had until it is started again.
  CServiceSlot<void(const ADDON::IAddon& saved)> settingsSaved;
};
