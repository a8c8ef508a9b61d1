#pragma once

#include <functional>

namespace JSONRPC
{

// Runs the work on the application's main thread and waits for it: windows,
// dialogs and the info manager are the main thread's. False when the work
// did not run because the application is stopping. Never called from the
// main thread itself: a handler runs on its transport's thread.
bool RunOnMainThread(const std::function<void()>& work);

} // namespace JSONRPC
