#pragma once

#include "platform/win32/WinEvent.h"

#include <cstdint>

// Turns mouse events into a pointer position and a mouse button code
// (click, double click, long click, drag and wheel), and tells when the
// mouse counts as active. Main thread only.
class CMouseStat
{
public:
  using Clock = unsigned int (*)();

  static constexpr int MaxButtons = 7;

  enum DragState
  {
    DragNone = 0,
    DragStart = 4,
    Dragging = 5,
    DragEnd = 6,
  };

  enum PointerState
  {
    PointerNormal = 1,
    PointerFocus = 2,
  };

  CMouseStat();
  CMouseStat(const CMouseStat&) = delete;
  CMouseStat& operator=(const CMouseStat&) = delete;
  virtual ~CMouseStat() = default;

  void HandleEvent(const WinEvent& event);
  void SetResolution(int maxX, int maxY);

  int GetX() const { return m_x; }
  int GetY() const { return m_y; }
  int16_t GetDX() const { return m_dx; }
  int16_t GetDY() const { return m_dy; }
  uint32_t GetAction() const { return m_action; }
  int GetDrag() const { return m_drag[0]; }
  int GetState() const { return m_pointerState; }
  void SetState(int state) { m_pointerState = state; }
  bool IsActive() const { return m_active; }
  bool IsEnabled() const { return m_enabled; }
  unsigned int GetLastActiveTime() const { return m_lastActiveTime; }
  void SetActive(bool active) { m_active = active; }
  void SetEnabled(bool enabled) { m_enabled = enabled; }
  void SetLastActiveTime(unsigned int time) { m_lastActiveTime = time; }

  // The frame clock unless a test sets its own.
  void SetClock(Clock clock) { m_clock = clock; }
  unsigned int Now() const { return m_clock(); }

  // The window system's cursor over the window; nothing before it exists.
  static void ShowSystemCursor(bool show);
  static bool IsFullScreen();

private:
  struct MouseButtonState
  {
    enum Result
    {
      None = 0,
      Click = 1,
      LongClick = 2,
      DoubleClick = 3,
      DragStart = 4,
      Drag = 5,
      DragEnd = 6,
    };
    Result Update(unsigned int time, int x, int y, bool down);
    bool Near(int x, int y) const;

    int state = 0;
    unsigned int time = 0;
    int x = 0;
    int y = 0;
  };

  int m_pointerState = PointerNormal;
  int m_x = 0;
  int m_y = 0;
  int16_t m_dx = 0;
  int16_t m_dy = 0;
  int8_t m_wheel = 0;
  bool m_buttonDown[MaxButtons] = {};
  bool m_active = false;
  bool m_enabled = true;
  MouseButtonState m_buttonState[MaxButtons];
  int m_maxX = 0;
  int m_maxY = 0;
  unsigned int m_lastActiveTime = 0;
  bool m_click[MaxButtons] = {};
  bool m_doubleClick[MaxButtons] = {};
  bool m_longClick[MaxButtons] = {};
  int m_drag[MaxButtons] = {};
  uint32_t m_action;
  Clock m_clock;
};
