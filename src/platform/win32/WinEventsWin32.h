#pragma once

#include "compat/window/WindowHandle.h"
#include "core/CriticalSection.h"
#include "platform/win32/WinEvents.h"

#include <cstdint>
#include <string>

namespace compatwindow
{
struct Event;
}

class CWinSystemWin32;
class ITouchActionHandler;

// The window procedure and message pump of the application window. One
// process-wide object; every call on the main (GUI) thread, except
// RegisterPeripheralsObserver.
class CWinEventsWin32 : public IWinEvents
{
public:
  static CWinEventsWin32& Get();

  bool PumpMessages() override;
  bool HasPendingMessages() override;
  void PushEvent(WinEvent& event) override;
  // The idle main loop's sleep: until an event comes, another thread wakes
  // the loop, or `timeoutMs` passes. True when the time-out did not end it.
  bool WaitForMessages(unsigned int timeoutMs);

  // What creating the window does: the window becomes the main window, its
  // handler is kept with it and the key symbol table is built. The window
  // system is told about focus, activation and the cursor.
  static void OnWindowCreated(HWND window, WinEventHandler handler, CWinSystemWin32* winSystem);
  // The window is gone: no handler for it any more.
  static void OnWindowDestroyed(HWND window);
  static HWND GetMainWindow();
  static WinEventHandler GetCurrentHandler();

  // Handles one message of a window; the answer for the window layer (1 when
  // an application command was handled, else 0).
  static intptr_t WndProc(const compatwindow::Event& message);

  // Where recognised touch gestures go; null drops them.
  static void RegisterTouchHandler(ITouchActionHandler* handler);

  static void RegisterPeripheralsObserver();
  static bool IsPeripheralsObserverRegistered();

  // Key translation. keyData: scan code in bits 0-7, extended flag in bit 8,
  // previous state in bit 14, transition in bit 15.
  static void BuildKeySymbolTable();
  static int MapScanCodeToVirtualKey(uint32_t keyData, int virtualKey);
  static void TranslateKey(int virtualKey, uint32_t keyData, uint16_t unicode, WinKeySym& keysym);
  static int KeySymbol(int virtualKey);
  // Modifier bits of a key state array (0x80 down).
  static uint32_t ModifiersFromState(const uint8_t state[256]);

private:
  CWinEventsWin32() = default;

  static CCriticalSection s_peripheralsLock;
};
