/*
 * Packs recognised gestures into window event records and queues them; CInputManager::OnEvent
 * turns the touch records into actions. The gesture calls fill a touch record through SendTouch,
 * while a single touch start builds a focus record itself, and both end in Push. What the four
 * values of a touch record mean depends on the action id, so a changed order here must be matched
 * where the action's amounts are read. No state is kept between calls.
 */
#include "input/manager/GenericTouchActionHandler.h"

#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "platform/win32/WinEvent.h"
#include "platform/win32/WinEventsWin32.h"

#include <cstring>

namespace
{
// Positions of taps and focus records travel as 16-bit values.
float Low16(float value)
{
  // Converting a negative or too large float straight to uint16_t is undefined, so it goes through
  // int64_t, which drops the fraction, and then wraps: 300.7 gives 300 and 65537 gives 1.
  return static_cast<float>(static_cast<uint16_t>(static_cast<int64_t>(value)));
}

// Guards the calls that pass on a finger count from outside; the others send a fixed 1.
bool ValidPointers(int32_t pointers)
{
  return pointers > 0 && pointers <= 10;
}
} // namespace

CGenericTouchActionHandler& CGenericTouchActionHandler::GetInstance()
{
  static CGenericTouchActionHandler instance;
  return instance;
}

bool CGenericTouchActionHandler::OnSingleTouchStart(float x, float y)
{
  WinEvent event;
  // Zeroes the whole union, so that bytes the focus record does not set hold no leftovers.
  std::memset(&event, 0, sizeof(event));
  event.focus.type = WinEventSetFocus;
  event.focus.x = static_cast<uint16_t>(static_cast<int64_t>(x));
  event.focus.y = static_cast<uint16_t>(static_cast<int64_t>(y));
  Push(event);
  return true;
}

bool CGenericTouchActionHandler::OnTouchGestureStart(float x, float y)
{
  SendTouch(ActionGestureBegin, x, y, 0.0f, 0.0f, 1);
  return true;
}

bool CGenericTouchActionHandler::OnTouchGesturePan(float x, float y, float offsetX, float offsetY,
                                                   float /*velocityX*/, float /*velocityY*/)
{
  // The offsets travel in the second pair of values, from which the list learns how far to move;
  // the velocity is dropped.
  SendTouch(ActionGesturePan, x, y, offsetX, offsetY, 1);
  return true;
}

// CInertialPanHandler reads amounts 0 and 1 as the velocity and 2 and 3 as the position, so this
// order must stay in step with it.
bool CGenericTouchActionHandler::OnTouchGestureEnd(float x, float y, float /*offsetX*/,
                                                   float /*offsetY*/, float velocityX,
                                                   float velocityY)
{
  // The release velocity comes first: it decides whether the pan goes on.
  SendTouch(ActionGestureEnd, velocityX, velocityY, x, y, 1);
  return true;
}

void CGenericTouchActionHandler::OnTap(float x, float y, int32_t pointers)
{
  if (ValidPointers(pointers))
    SendTouch(ActionTouchTap, Low16(x), Low16(y), 0.0f, 0.0f, pointers);
}

void CGenericTouchActionHandler::OnLongPress(float x, float y, int32_t pointers)
{
  if (ValidPointers(pointers))
    SendTouch(ActionTouchLongpress, Low16(x), Low16(y), 0.0f, 0.0f, pointers);
}

void CGenericTouchActionHandler::OnSwipe(unsigned int direction, float /*xDown*/, float /*yDown*/,
                                         float xUp, float yUp, float velocityX, float velocityY,
                                         int32_t pointers)
{
  if (!ValidPointers(pointers))
    return;
  int actionId = 0;
  // The direction is a set of bits, matched as a whole: Left with Up is 1 + 4 = 5, fits no case,
  // and sends nothing.
  switch (direction)
  {
    case TouchMoveDirectionLeft:
      actionId = ActionGestureSwipeLeft;
      break;
    case TouchMoveDirectionRight:
      actionId = ActionGestureSwipeRight;
      break;
    case TouchMoveDirectionUp:
      actionId = ActionGestureSwipeUp;
      break;
    case TouchMoveDirectionDown:
      actionId = ActionGestureSwipeDown;
      break;
    default:
      return;
  }
  // The point of release and the velocity go on; the point of the first touch does not.
  SendTouch(actionId, xUp, yUp, velocityX, velocityY, pointers);
}

void CGenericTouchActionHandler::OnZoomPinch(float centerX, float centerY, float zoomFactor)
{
  // The factor takes the third value and the fourth stays 0, as for the angle of a rotation.
  SendTouch(ActionGestureZoom, centerX, centerY, zoomFactor, 0.0f, 1);
}

void CGenericTouchActionHandler::OnRotate(float centerX, float centerY, float angle)
{
  SendTouch(ActionGestureRotate, centerX, centerY, angle, 0.0f, 1);
}

int CGenericTouchActionHandler::QuerySupportedGestures(float x, float y)
{
  int answer = 0;
  // The answer is written through a pointer to this local variable, so the message has to be sent
  // and finished here, not posted.
  CGUIMessage message(GuiMsgGestureNotify, 0, 0, static_cast<int>(x), static_cast<int>(y), &answer);
  if (!CGUIWindowManager::GetInstance().SendMessage(message))
    return 0;
  return answer;
}

void CGenericTouchActionHandler::SendTouch(int actionId, float x, float y, float x2, float y2,
                                           int32_t pointers)
{
  WinEvent event;
  std::memset(&event, 0, sizeof(event));
  event.touch.type = WinEventTouch;
  event.touch.action = actionId;
  event.touch.x = x;
  event.touch.y = y;
  event.touch.x2 = x2;
  event.touch.y2 = y2;
  event.touch.pointers = pointers;
  Push(event);
}

void CGenericTouchActionHandler::Push(WinEvent& event)
{
  CWinEventsWin32::RegisterPeripheralsObserver();
  CWinEventsWin32::Get().PushEvent(event);
}
