#pragma once

#include "core/ServiceStore.h"

#include <optional>
#include <string>
#include <vector>

// Where the SAP listener listens: the address it binds (empty: every
// address), its UDP port and the multicast groups it joins on the default
// interface.
struct SAPListenerSettings
{
  std::string address;
  int port = 9875;
  std::vector<std::string> groups = {"224.2.127.254", "239.195.255.255", "239.255.255.255",
                                     "224.0.0.255"};
};

// What the SAP sessions ask of the layers above them. Called on the
// "SAPSessions" thread or a listing thread, with the session list's lock held.
struct SAPServices
{
  // Filled by: gui/engine (WireGuiEngine).
  // Queues GuiMsgNotifyAll with GuiMsgUpdatePath and the path for every window,
  // under the window manager's own lock. Empty: no window is told.
  CServiceSlot<void(const std::string& path)> notifyPathUpdated;
  // Waits for: SAP listener entries in the advanced settings.
  // The listener's settings, read when the listener starts. Empty: none, the
  // defaults above.
  CServiceSlot<std::optional<SAPListenerSettings>()> getListenerSettings;
};
