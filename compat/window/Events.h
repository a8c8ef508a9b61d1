#pragma once

// Events of the desktop session, as messages of the application's windows.
// Keys come with the virtual-key code, the scan code of the key's position
// (PC set 1) and its extended flag, and a key state that follows the events
// as they are handed out, so that a key's modifiers read at its event are
// those of the moment it was pressed. Main (GUI) thread only.

#include "compat/window/WindowHandle.h"

#include <cstdint>

namespace compatwindow
{

enum class EventKind
{
  None,
  KeyDown,
  KeyUp,
  MouseMotion,
  MouseButtonDown,
  MouseButtonUp,
  MouseWheel,
  WindowMoved, // x, y: the client area's new desktop position
  WindowResized, // width, height: the client area's new size
  WindowMinimized,
  WindowRestored, // width, height: the client area's size
  WindowShown,
  WindowHidden,
  WindowExposed,
  FocusGained,
  FocusLost,
  WindowClose, // the user asked to close the window
  Quit, // the session asked the application to end
  DeviceChange, // a game controller was attached or detached
  FingerDown, // touch: finger, touchX/touchY, time
  FingerMotion,
  FingerUp,
  AppCommand, // command: a media key that has no virtual key of its own
};

struct Event
{
  EventKind kind = EventKind::None;
  HWND window = nullptr;

  // Keys.
  int virtualKey = 0;
  uint8_t scanCode = 0;
  bool extended = false;
  bool repeat = false;
  // The first UTF-16 unit of the text that the key typed, 0 when none.
  uint16_t unicode = 0;

  // Mouse: client coordinates; button 1 left, 2 middle, 3 right; wheel
  // greater than 0 away from the user.
  int x = 0;
  int y = 0;
  int button = 0;
  int wheel = 0;

  // The application command of an AppCommand event.
  int command = 0;

  // Window geometry.
  int width = 0;
  int height = 0;

  // Touch: client coordinates in pixels, the event's time in nanoseconds
  // and the finger's id.
  float touchX = 0.0f;
  float touchY = 0.0f;
  int64_t time = 0;
  int64_t finger = 0;
};

// Queues a finger event at a position normalised to the window (0..1), as
// a touch screen would; for machines without one.
bool PushTouchEvent(EventKind kind, HWND window, int64_t finger, float x, float y);

// Now, on the clock of the events' times.
int64_t EventClockNs();

// The dots per inch of the display showing the window; 0 when unknown.
float GetWindowDpi(HWND window);

// Takes the next event; false when none waits. Reads the session first.
bool PollEvent(Event& event);
bool HasPendingEvents();

// State of one key as of the last event handed out: 0x80 down, 0x01 toggled
// (lock keys). Left and right modifiers have codes of their own besides the
// shared one.
uint8_t GetKeyState(int virtualKey);
void GetKeyboardState(uint8_t state[256]);

// The virtual key at a scan-code position in the active layout, not telling
// the keypad from the navigation block (both give the navigation key); 0
// when the position has no key.
int ScanCodeToVirtualKey(uint8_t scanCode);
// The scan code of a virtual key, 0 when unknown.
uint8_t VirtualKeyToScanCode(int virtualKey);

} // namespace compatwindow
