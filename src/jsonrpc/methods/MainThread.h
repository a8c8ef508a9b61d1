#pragma once

#include <functional>

namespace JSONRPC
{

// Runs the work on the application's main thread and waits for it: windows,
// dialogs and the info manager are the main thread's. False when the work
// did not run because the application is stopping. Never called from the
// main thread itself: a handler runs on its transport's thread.
bool RunOnMainThread(const std::function<void()>& work);

// Starts the work on the main thread and waits until it has ended, or until
// it waits in a modal loop: a method whose work opens a dialog (or asks for
// a PIN, or refuses with a message box) answers once that is on screen,
// never when the user closes it. The work owns what it uses (copies, shared
// state): it may go on after the call returns. NotRun: the application is
// stopping and the work never ran.
enum class StartOutcome
{
  NotRun,
  Ended,
  WaitsForUser,
};
StartOutcome StartOnMainThread(std::function<void()> work);

} // namespace JSONRPC
