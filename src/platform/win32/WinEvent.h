#pragma once

// The program's event record: what the window procedure hands to the
// application's event handler. A union of variants that all begin with the
// 8-bit type; producers clear the whole record before filling it.

#include <cstdint>

enum WinEventType : uint8_t
{
  WinEventKeyDown = 2,
  WinEventKeyUp = 3,
  WinEventMouseMotion = 4,
  WinEventMouseButtonDown = 5,
  WinEventMouseButtonUp = 6,
  WinEventQuit = 12,
  WinEventResize = 14,
  WinEventMove = 15,
  WinEventAppCommand = 17,
  WinEventTouch = 18,
  WinEventSetFocus = 19,
  WinEventUser = 20,
};

// Modifier bits of WinKeySym::mod.
enum WinKeyModifier : uint32_t
{
  WinModLShift = 0x0001,
  WinModRShift = 0x0002,
  WinModSuper = 0x0010,
  WinModLCtrl = 0x0040,
  WinModRCtrl = 0x0080,
  WinModLAlt = 0x0100,
  WinModRAlt = 0x0200,
  WinModAltGr = 0x4000,
};

// Mouse buttons of WinMouseButtonEvent::button.
enum WinMouseButton : uint8_t
{
  WinButtonLeft = 1,
  WinButtonMiddle = 2,
  WinButtonRight = 3,
  WinButtonWheelUp = 4,
  WinButtonWheelDown = 5,
};

struct WinKeySym
{
  uint8_t scancode;
  int32_t sym;
  uint32_t mod;
  uint16_t unicode;
};

struct WinKeyboardEvent
{
  uint8_t type;
  WinKeySym keysym;
};

// Motion and button events carry the same fields.
struct WinMouseEvent
{
  uint8_t type;
  uint8_t which;
  uint8_t button;
  uint8_t state;
  uint16_t x;
  uint16_t y;
};
using WinMouseMotionEvent = WinMouseEvent;
using WinMouseButtonEvent = WinMouseEvent;

struct WinResizeEvent
{
  uint8_t type;
  int32_t w;
  int32_t h;
};

// Moves (the window's position) and focus changes (the focus point) carry
// a point.
struct WinPositionEvent
{
  uint8_t type;
  int32_t x;
  int32_t y;
};
using WinMoveEvent = WinPositionEvent;

struct WinAppCommandEvent
{
  uint8_t type;
  int32_t action;
};

struct WinTouchEvent
{
  uint8_t type;
  int32_t action;
  float x;
  float y;
  float x2;
  float y2;
  int32_t pointers;
};

using WinSetFocusEvent = WinPositionEvent;

struct WinUserEvent
{
  uint8_t type;
  int32_t code;
};

union WinEvent
{
  uint8_t type;
  WinKeyboardEvent key;
  WinMouseMotionEvent motion;
  WinMouseButtonEvent button;
  WinResizeEvent resize;
  WinMoveEvent move;
  WinAppCommandEvent appcommand;
  WinTouchEvent touch;
  WinSetFocusEvent focus;
  WinUserEvent user;
};

static_assert(sizeof(WinEvent) == 28, "the event record is 28 bytes");

// The application's handler: called synchronously on the thread that made
// the event; only an application command reads the answer (true: handled).
using WinEventHandler = bool (*)(WinEvent& newEvent);
