/*
 * Turns each mouse event into at most one action code. HandleEvent updates the position and the
 * raw button states, then runs the click state machine of every button, even on plain motion,
 * because drags begin and pending double clicks expire there. The results are ranked into
 * m_action: clicks first, then left drag, right drag, wheel and movement. Whatever counts as real
 * activity also refreshes the active time and the system cursor.
 */
#include "input/manager/MouseStat.h"

#include "core/FrameClock.h"
#include "input/lib/Key.h"
#include "platform/win32/WinSystemWin32DX.h"

#include <algorithm>

namespace
{
constexpr unsigned int LongClickMs = 1000;
constexpr unsigned int DoubleClickMs = 500;
constexpr int NearSquared = 25;
constexpr int ActiveMoveSquared = 4;

// Window-procedure button numbers to button indices; -1 for the wheel.
int ButtonIndex(uint8_t button)
{
  switch (button)
  {
    case WinButtonLeft:
      return 0;
    case WinButtonRight:
      return 1;
    case WinButtonMiddle:
      return 2;
    default:
      // Buttons 6 to 9 become indices 3 to 6, the last one that fits into MaxButtons.
      return button >= 6 && button <= 9 ? button - 3 : -1;
  }
}
} // namespace

CMouseStat::CMouseStat() : m_action(KeyMouseNoop), m_clock(&CFrameClock::GetFrameTime)
{
  m_lastActiveTime = m_clock();
  ShowSystemCursor(false);
}

void CMouseStat::ShowSystemCursor(bool show)
{
  if (auto* winSystem = CWinSystemWin32DX::GetCreatedInstance())
    winSystem->ShowOSMouse(show);
}

bool CMouseStat::IsFullScreen()
{
  auto* winSystem = CWinSystemWin32DX::GetCreatedInstance();
  return winSystem && winSystem->IsFullScreen();
}

void CMouseStat::SetResolution(int maxX, int maxY)
{
  // Negative sizes become 0, since std::clamp needs an upper bound not below the lower one. Until
  // the first call both limits are 0 and the pointer stays at 0, 0.
  m_maxX = std::max(maxX, 0);
  m_maxY = std::max(maxY, 0);
  m_x = std::clamp(m_x, 0, m_maxX);
  m_y = std::clamp(m_y, 0, m_maxY);
}

void CMouseStat::HandleEvent(const WinEvent& event)
{
  if (event.type != WinEventMouseMotion && event.type != WinEventMouseButtonDown &&
      event.type != WinEventMouseButtonUp)
    return;

  const WinMouseEvent& mouse = event.button;
  // Taken before clamping, so a push against the edge still counts as movement: with m_x and
  // m_maxX at 100, an x of 103 gives m_dx 3 while m_x stays 100.
  m_dx = static_cast<int16_t>(mouse.x - m_x);
  m_dy = static_cast<int16_t>(mouse.y - m_y);
  m_x = std::clamp(static_cast<int>(mouse.x), 0, m_maxX);
  m_y = std::clamp(static_cast<int>(mouse.y), 0, m_maxY);

  if (event.type != WinEventMouseMotion)
  {
    const bool down = event.type == WinEventMouseButtonDown;
    const int index = ButtonIndex(mouse.button);
    if (index >= 0)
      m_buttonDown[index] = down;
    else if (mouse.button == WinButtonWheelUp || mouse.button == WinButtonWheelDown)
      m_wheel = down ? (mouse.button == WinButtonWheelUp ? 1 : -1) : 0;
  }

  const unsigned int now = m_clock();
  bool anyResult = false;
  for (int i = 0; i < MaxButtons; ++i)
  {
    m_click[i] = m_doubleClick[i] = m_longClick[i] = false;
    m_drag[i] = DragNone;
    const auto result = m_buttonState[i].Update(now, m_x, m_y, m_buttonDown[i]);
    switch (result)
    {
      case MouseButtonState::Click:
        m_click[i] = true;
        break;
      case MouseButtonState::LongClick:
        m_longClick[i] = true;
        break;
      case MouseButtonState::DoubleClick:
        m_doubleClick[i] = true;
        break;
      case MouseButtonState::DragStart:
      case MouseButtonState::Drag:
      case MouseButtonState::DragEnd:
        m_drag[i] = result;
        break;
      case MouseButtonState::None:
        break;
    }
    anyResult |= result != MouseButtonState::None;
  }

  m_action = KeyMouseNoop;
  // The lowest button index with a click wins; the others' results are not reported in m_action.
  for (int i = 0; i < MaxButtons && m_action == KeyMouseNoop; ++i)
  {
    if (m_click[i])
      m_action = KeyMouseClick + i;
    else if (m_doubleClick[i])
      m_action = KeyMouseDoubleClick + i;
    else if (m_longClick[i])
      m_action = KeyMouseLongClick + i;
  }
  if (m_action == KeyMouseNoop)
  {
    static constexpr uint32_t LeftDrag[] = {KeyMouseDragStart, KeyMouseDrag, KeyMouseDragEnd};
    static constexpr uint32_t RightDrag[] = {KeyMouseRightDragStart, KeyMouseRightDrag,
                                             KeyMouseRightDragEnd};
    // m_drag holds 4, 5 or 6, the same numbers in both enums, so subtracting DragStart gives table
    // index 0, 1 or 2. Changing either enum breaks this.
    if (m_drag[0] != DragNone)
      m_action = LeftDrag[m_drag[0] - DragStart];
    else if (m_drag[1] != DragNone)
      m_action = RightDrag[m_drag[1] - DragStart];
    else if (m_wheel == 1)
      m_action = KeyMouseWheelUp;
    else if (m_wheel == -1)
      m_action = KeyMouseWheelDown;
    else if (event.type == WinEventMouseMotion && (m_dx != 0 || m_dy != 0))
      m_action = KeyMouseMove;
  }

  // A jitter of one pixel each way (1 + 1 = 2) does not wake the mouse, two pixels along one axis
  // (4) do.
  const bool bigMove = m_action == KeyMouseMove && m_dx * m_dx + m_dy * m_dy >= ActiveMoveSquared;
  if (bigMove || (m_action != KeyMouseNoop && m_action != KeyMouseMove))
  {
    m_lastActiveTime = now;
    m_active = true;
    ShowSystemCursor(!m_enabled && !IsFullScreen());
  }

  // A state set through SetState lasts only while events keep producing a click or drag result.
  if (!anyResult)
    m_pointerState = PointerNormal;
}

bool CMouseStat::MouseButtonState::Near(int px, int py) const
{
  const int ddx = px - x;
  const int ddy = py - y;
  // Squared distances avoid a root: an offset of 3, 4 gives 25 and is still near, 4, 4 gives 32
  // and is not.
  return ddx * ddx + ddy * ddy <= NearSquared;
}

CMouseStat::MouseButtonState::Result CMouseStat::MouseButtonState::Update(unsigned int now, int px,
                                                                          int py, bool down)
{
  // States: 0 idle, 1 pressed, 2 clicked once and waiting for a second press, 3 double click still
  // held, 4 dragging.
  if (state == 4)
  {
    if (down)
      return Drag;
    state = 0;
    return DragEnd;
  }
  // An expired or distant second press falls through to state 0 in the same call, so it begins a
  // new click instead of being lost.
  if (state == 2 && (now - time > DoubleClickMs || !Near(px, py)))
    state = 0;
  switch (state)
  {
    case 0:
      if (down)
      {
        time = now;
        x = px;
        y = py;
        state = 1;
      }
      return None;
    case 1:
      if (down)
      {
        if (Near(px, py))
          return None;
        state = 4;
        return DragStart;
      }
      // A long click is reported on release, not while the button is held.
      if (now - time >= LongClickMs)
      {
        state = 0;
        return LongClick;
      }
      // The 500 ms for a double click count from this release. The single click is reported at
      // once, so a double click always follows a click.
      time = now;
      x = px;
      y = py;
      state = 2;
      return Click;
    case 2:
      if (down)
      {
        state = 3;
        return DoubleClick;
      }
      return None;
    default:
      if (!down)
        state = 0;
      return None;
  }
}
