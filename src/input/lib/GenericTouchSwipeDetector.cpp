/*
 * Follows a touch from the first finger down to the first finger up and reports a swipe through
 * OnSwipe. All four directions start as candidates; each move strikes out those it contradicts,
 * and none comes back until a new first finger lands. Once no direction is left, m_done ends the
 * tracking early.
 */
#include "input/lib/GenericTouchSwipeDetector.h"

#include <cmath>
#include <initializer_list>

namespace
{
// tan(20°): how far off the axis a swipe may stray.
constexpr float SwipeSlope = 0.36397022f;
// Half a second from touch to lift; exactly that long still counts.
constexpr int64_t SwipeMaxNs = 500000000;
} // namespace

bool CGenericTouchSwipeDetector::OnTouchDown(unsigned int index, const TouchPointer& /*pointer*/)
{
  if (index >= MaxPointers)
    return false;
  // Only the first finger resets the state; a second one joins the gesture under way.
  ++m_size;
  if (m_size <= 1)
  {
    m_done = false;
    m_swipeDetected = false;
    m_directions = TouchMoveDirectionAll;
  }
  return true;
}

bool CGenericTouchSwipeDetector::OnTouchMove(unsigned int index, const TouchPointer& pointer)
{
  if (index >= MaxPointers || index >= m_size || m_done || !pointer.moving)
    return false;

  // A single step backwards rules a direction out: a dx of 3 strikes out left, and a later -1
  // strikes out right too.
  const float dx = pointer.current.x - pointer.last.x;
  const float dy = pointer.current.y - pointer.last.y;
  if (dx > 0.0f)
    m_directions &= ~TouchMoveDirectionLeft;
  else if (dx < 0.0f)
    m_directions &= ~TouchMoveDirectionRight;
  if (dy > 0.0f)
    m_directions &= ~TouchMoveDirectionUp;
  else if (dy < 0.0f)
    m_directions &= ~TouchMoveDirectionDown;
  if (m_directions == TouchMoveDirectionNone)
  {
    m_done = true;
    return false;
  }

  const float ax = std::fabs(pointer.current.x - pointer.down.x);
  const float ay = std::fabs(pointer.current.y - pointer.down.y);
  // At 160 dpi the tolerance is 16 and the minimum 80, so a move of 100 along x may stray up to
  // about 52.4 in y.
  const float tolerance = m_dpi * 0.2f * 0.5f;
  const float minimum = m_dpi * 0.5f;

  for (unsigned int direction : {TouchMoveDirectionLeft, TouchMoveDirectionRight})
  {
    if ((m_directions & direction) == 0)
      continue;
    // m_swipeDetected stays set even if the direction is struck out later, which is why OnTouchUp
    // tests both.
    if (ay > ax * SwipeSlope + tolerance)
      m_directions &= ~direction;
    else if (ax > minimum)
      m_swipeDetected = true;
  }
  for (unsigned int direction : {TouchMoveDirectionUp, TouchMoveDirectionDown})
  {
    if ((m_directions & direction) == 0)
      continue;
    if (ax > ay * SwipeSlope + tolerance)
      m_directions &= ~direction;
    else if (ay > minimum)
      m_swipeDetected = true;
  }

  if (m_directions == TouchMoveDirectionNone)
  {
    m_done = true;
    return false;
  }
  return true;
}

bool CGenericTouchSwipeDetector::OnTouchUpdate(unsigned int index, const TouchPointer& pointer)
{
  // Unlike OnTouchMove, a finished gesture answers true here.
  if (m_done)
    return true;
  return OnTouchMove(index, pointer);
}

bool CGenericTouchSwipeDetector::OnTouchUp(unsigned int index, const TouchPointer& pointer)
{
  if (index >= MaxPointers)
    return false;
  // The count is unsigned and would wrap around below 0.
  if (m_size > 0)
    --m_size;
  if (m_done)
    return false;
  m_done = true;
  if (!m_swipeDetected || m_directions == TouchMoveDirectionNone)
    return false;
  if (pointer.current.time - pointer.down.time > SwipeMaxNs)
    return false;

  float velocityX = 0.0f;
  float velocityY = 0.0f;
  // With no time elapsed the velocities stay 0, which avoids a division by zero.
  if (pointer.current.time > pointer.down.time)
  {
    const float seconds = static_cast<float>(pointer.current.time - pointer.down.time) / 1e9f;
    velocityX = (pointer.current.x - pointer.down.x) / seconds;
    velocityY = (pointer.current.y - pointer.down.y) / seconds;
  }
  // The lifted finger has already left m_size, so 1 adds it back: two fingers leave 1 and report
  // 2.
  OnSwipe(m_directions, pointer.down.x, pointer.down.y, pointer.current.x, pointer.current.y,
          velocityX, velocityY, static_cast<int32_t>(m_size + 1));
  return true;
}
