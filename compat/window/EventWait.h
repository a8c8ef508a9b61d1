#pragma once

// The GUI thread's idle wait: until the desktop session sends an event, a
// thread wakes the main loop (VrinThreads::CMainLoopWake) or the time-out
// passes. Main (GUI) thread only.

#include "compat/window/WindowHandle.h"

namespace compatwindow
{
// True when an event or a wake-up ended the wait, false on the time-out.
// Wake-ups taken are drained.
bool WaitForEvents(int timeoutMs);

// Window.cpp: the first window tells which connection the events come on.
void NoteSessionWindow(HWND window);
void ForgetSessionWindows();
} // namespace compatwindow
