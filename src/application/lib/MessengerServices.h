#pragma once

#include "core/ServiceStore.h"

class CGUIMessage;

namespace MIVO
{
namespace MESSAGING
{

struct AppMessage;

// What the messenger asks of the layers above it. Called on any sending
// thread and on the main thread while it drains the queues, never under the
// messenger's queue lock. Empty means "not there yet".
struct MessengerServices
{
  // Filled by: application (WireApplication).
  // Application, once its Create stage has run: the calling thread is the
  // application (main) thread. Empty: no thread is, so every send waits for
  // the queues to be drained.
  CServiceSlot<bool()> isApplicationThread;
  // Filled by: application (WireApplication).
  // Application, once its Create stage has run: its stop flag is set. Empty:
  // not stopping. Asked under the queue lock, so it reads flags and nothing
  // else.
  CServiceSlot<bool()> isStopping;
  // Filled by: gui/info (WireGuiInfo).
  // A heap copy of a GUI message, for AppMsgGuiMessage. Empty: null, so GUI
  // messages cannot be carried and SendGUIMessage answers -1.
  CServiceSlot<void*(const CGUIMessage& message)> copyGuiMessage;
  // Filled by: gui/info (WireGuiInfo).
  // Frees the payload of a message that never reached its receiver (dropped,
  // discarded by Cleanup, or without receiver), for the ids whose payload the
  // receiver owns (AppMsgGuiMessage, AppMsgGuiAction, the info manager's
  // current item); every other payload belongs to its sender. Empty: nothing
  // is freed.
  CServiceSlot<void(const AppMessage& message)> discardPayload;
};

} // namespace MESSAGING
} // namespace MIVO
