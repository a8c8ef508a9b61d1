#pragma once

#include "core/ServiceStore.h"

class CGUIMessage;

// What skin action lists ask of the window manager. Called on the GUI
// thread under the GUI lock.
struct SkinActionServices
{
  // Filled by: gui/engine (WireGuiEngine).
  // The window manager. Routes the message at once (window 0: normal
  // routing, else only that window); true when handled. Empty: false, nobody
  // handles it.
  CServiceSlot<bool(CGUIMessage& message, int window)> sendMessage;
  // Filled by: gui/engine (WireGuiEngine).
  // The window manager. Queues a copy for the GUI thread to route later
  // (window 0: normal routing). Empty: dropped.
  CServiceSlot<void(const CGUIMessage& message, int window)> sendThreadMessage;
};
