/*
 * Moves a value to a target over a fixed duration. ScrollTo notes the start and the distance, and
 * Update computes the value from the time passed since. A scroll starts at the time of the last
 * Update, so Update needs calling while idle too.
 */
#include "gui/SmoothScroller.h"

#include "gui/Tweener.h"

#include <utility>

CSmoothScroller::CSmoothScroller(unsigned int duration, std::shared_ptr<Tweener> tweener)
    : m_duration(duration > 0 ? duration : 1), m_tweener(std::move(tweener))
{}

void CSmoothScroller::ScrollTo(float endPos)
{
  const float delta = endPos - m_scrollValue;
  // Going on in the same direction with an in-out curve starts at its
  // steepest point instead of accelerating again.
  m_hasResumePoint = m_delta != 0.0f && m_delta * delta > 0.0f && m_tweener &&
                     m_tweener->HasResumePoint();
  m_delta = delta;
  m_startPosition = m_scrollValue;
  m_startTime = m_lastTime;
}

bool CSmoothScroller::Update(unsigned int time)
{
  m_lastTime = time;
  if (m_delta == 0.0f)
    return false;
  // Unsigned subtraction stays right when the clock wraps past its maximum.
  const unsigned int elapsed = time - m_startTime;
  if (elapsed >= m_duration)
  {
    m_scrollValue = m_startPosition + m_delta;
    m_startTime = 0;
    m_hasResumePoint = false;
    m_delta = 0.0f;
    m_startPosition = 0.0f;
    return true;
  }
  m_scrollValue = m_startPosition +
                  Tween(static_cast<float>(elapsed) / static_cast<float>(m_duration)) * m_delta;
  return true;
}

float CSmoothScroller::Tween(float progress) const
{
  if (!m_tweener)
    return progress;
  // Runs the second half of the curve, stretched to the full range: a curve value of 0.5 gives 0,
  // and 1 gives 1.
  if (m_hasResumePoint)
    return 2.0f * m_tweener->Tween(progress * 0.5f + 0.5f, 0.0f, 1.0f, 1.0f) - 1.0f;
  return m_tweener->Tween(progress, 0.0f, 1.0f, 1.0f);
}
