#pragma once

#include "core/ServiceStore.h"

#include <string>
#include <vector>

// What the stereoscopics manager asks of the dialogs, which are built above
// the GUI engine. Called on the application thread.
struct StereoscopicsServices
{
  // Filled by: dialogs (WireDialogs).
  // Queues an information notification. Empty: none is shown.
  CServiceSlot<void(const std::string& heading, const std::string& text, unsigned int displayMs,
                    bool withSound, unsigned int messageMs)>
      queueNotification;
  // Filled by: dialogs (WireDialogs).
  // Resets it, shows the entries under the heading with `selected` marked (-1:
  // none), runs it modally. Returns the index chosen when confirmed; -1 when
  // cancelled. Empty: -1, there is no dialog to choose from.
  CServiceSlot<int(const std::string& heading, const std::vector<std::string>& entries,
                   int selected)>
      selectEntry{[](const std::string&, const std::vector<std::string>&, int) { return -1; }};
};
