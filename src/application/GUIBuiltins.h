#pragma once

#include "commands/Builtins.h"
#include "gui/lib/IMsgTargetCallback.h"

// The built-in commands of windows and controls: activating, replacing and
// closing windows, actions, focus, clicks, window properties and the GUI's
// stereo mode. They run on the GUI thread.
class CGUIBuiltins
{
public:
  static BuiltinCommandMap GetOperations();
  // Registers them with CBuiltins; the process entry calls it once.
  static void Register();

  // Runs the command text of GuiMsgExecute (20), which controls send; the
  // window manager's wiring adds it as a message listener. Texts that are no
  // command (files to play) wait for the application's action handler.
  static IMsgTargetCallback& ExecuteListener();
};
