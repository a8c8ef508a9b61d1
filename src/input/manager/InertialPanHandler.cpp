/*
 * Continues a fast pan by sending pan actions of its own. ConsumeAction starts the motion from a
 * gesture end whose velocity is high enough, and keeps that end from the windows. Step then moves,
 * brakes and, once the motion is over, sends the end that was held back. Both work on the same
 * velocity, position and flags, m_active for a running motion and m_finishing for an end still to
 * be sent.
 */
#include "input/manager/InertialPanHandler.h"

#include "core/FrameClock.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/manager/InputManagerServices.h"
#include "platform/win32/WinSystemWin32DX.h"

#include <cmath>

namespace
{
constexpr float MinimumReleaseVelocity = 100.0f;
constexpr float MaximumSeconds = 1.5f;
// Answers of a horizontal and a vertical list to the gesture query.
constexpr int HorizontalListAnswer = 2;
constexpr int VerticalListAnswer = 4;

bool WindowSystemHasInertia()
{
  CWinSystemWin32DX* winSystem = CWinSystemWin32DX::GetCreatedInstance();
  return winSystem != nullptr && winSystem->HasPlatformInertia();
}
} // namespace

bool CInertialPanHandler::ConsumeAction(const CAction& action)
{
  if (WindowSystemHasInertia())
    return false;

  const auto services = GetServices<InputManagerServices>();
  // Real pans and those sent by Step pass through to the windows; they just keep the screen saver
  // away.
  if (action.GetID() == ActionGesturePan)
  {
    services->resetScreenSaverTimer();
    return false;
  }

  bool result = false;
  // A click during the motion is used up to stop it; the next Step sends the end.
  if (m_active && action.GetID() == ActionMouseLeftClick)
  {
    result = true;
    m_finishing = true;
  }

  // A new touch ends the running motion: with m_active cleared, Step moves nothing more. The
  // windows still get the begin.
  if (action.GetID() == ActionGestureBegin)
  {
    CGUIMessage release(GuiMsgExclusiveMouse, 0, 0, 0, 0);
    CGUIWindowManager::GetInstance().SendMessage(release);
    m_active = false;
    services->resetScreenSaverTimer();
    services->wakeUpScreenSaverAndDPMS(false);
    return false;
  }

  if (action.GetID() == ActionGestureEnd &&
      (std::fabs(action.GetAmount(0)) > MinimumReleaseVelocity ||
       std::fabs(action.GetAmount(1)) > MinimumReleaseVelocity))
  {
    int answer = 0;
    CGUIMessage query(GuiMsgGestureNotify, 0, 0, static_cast<int>(action.GetAmount(2)),
                      static_cast<int>(action.GetAmount(3)), &answer);
    // The answer must equal one of the two values; a control answering with both bits, 6, starts
    // no motion.
    if (CGUIWindowManager::GetInstance().SendMessage(query) &&
        (answer == HorizontalListAnswer || answer == VerticalListAnswer))
    {
      // Starts at half the release velocity, with a deceleration that would stop it in one second:
      // a release at 800 starts at 400 and loses 400 per second.
      m_velocityX = action.GetAmount(0) * 0.5f;
      m_velocityY = action.GetAmount(1) * 0.5f;
      m_positionX = action.GetAmount(2);
      m_positionY = action.GetAmount(3);
      m_decelerationX = -m_velocityX;
      m_decelerationY = -m_velocityY;
      m_startTime = CFrameClock::GetFrameTime();
      m_active = true;
      result = true;
    }
  }
  return result;
}

bool CInertialPanHandler::Step(float frameTime)
{
  const auto services = GetServices<InputManagerServices>();
  if (m_active)
  {
    // Frame times are in milliseconds.
    const float elapsed = static_cast<float>(CFrameClock::GetFrameTime() - m_startTime) / 1000.0f;
    if (elapsed >= MaximumSeconds)
    {
      m_finishing = true;
    }
    else
    {
      // Taken before braking: at 400 and a frame of 0.016 s the step is 6.4 and the velocity then
      // falls to 393.6.
      const float stepX = m_velocityX * frameTime;
      const float stepY = m_velocityY * frameTime;

      const auto brake = [frameTime](float& velocity, float deceleration) {
        velocity += deceleration * frameTime;
        // Crossing zero ends the axis' motion instead of reversing it.
        if ((velocity < 0.0f) == (deceleration < 0.0f))
          velocity = 0.0f;
      };
      brake(m_velocityX, m_decelerationX);
      brake(m_velocityY, m_decelerationY);

      // Past half a second the braking weakens by a tenth per frame, so the motion runs out
      // softly; MaximumSeconds bounds it.
      if (elapsed > 0.5f)
      {
        m_decelerationX *= 0.9f;
        m_decelerationY *= 0.9f;
      }

      if (stepX != 0.0f || stepY != 0.0f)
      {
        services->onAction(CAction(ActionGesturePan, 0u, m_positionX, m_positionY, stepX, stepY));
        m_positionX += stepX;
        m_positionY += stepY;
      }
      else
      {
        m_finishing = true;
      }
    }
  }

  if (m_finishing)
  {
    // The zero velocity stays under the release threshold, so this end cannot start another motion
    // in ConsumeAction.
    services->onAction(CAction(ActionGestureEnd, 0u, 0.0f, 0.0f, 0.0f, 0.0f));
    m_active = false;
    m_finishing = false;
    m_velocityX = 0.0f;
    m_velocityY = 0.0f;
  }
  return true;
}
