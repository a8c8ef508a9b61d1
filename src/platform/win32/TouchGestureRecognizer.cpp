/*
 * Keeps the fingers that are down in a map and sorts what they do into two paths. One finger that
 * passes the slop becomes a pan, while a second finger switches to the multi-touch path, which
 * lasts until a touch begins on an empty map. Taps are decided on release and long presses by
 * polling CheckHold, with m_moved and m_longPressed keeping a tap from following either. Results
 * leave through the callbacks inherited from ITouchInputHandling. Times must come from one clock,
 * since holds and velocities are differences.
 */
#include "platform/win32/TouchGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// The release velocity is measured over the last tenth of a second.
constexpr int64_t VelocityWindowNs = 100000000;
constexpr float Pi = 3.14159265358979f;
} // namespace

void CTouchGestureRecognizer::OnFingerDown(int64_t finger, float x, float y, int64_t timeNs)
{
  TouchPointer pointer;
  pointer.down = pointer.last = pointer.current = Touch(x, y, timeNs);
  m_fingers[finger] = pointer;
  // Only a touch on an empty map resets the state, so a finger left over from a multi-touch
  // gesture cannot start a pan or tap of its own.
  if (m_fingers.size() == 1)
  {
    m_firstFinger = finger;
    m_maxFingers = 1;
    m_moved = false;
    m_longPressed = false;
    m_panning = false;
    m_multi = false;
    m_sampleCount = 0;
    m_samples[m_sampleCount++] = {x, y, timeNs};
    OnSingleTouchStart(x, y);
    return;
  }
  // The peak is kept because fingers lift one by one: a two-finger tap is reported as 2 although
  // the last release triggers it.
  m_maxFingers = std::max(m_maxFingers, static_cast<int>(m_fingers.size()));
  if (m_panning)
  {
    // A second finger turns the pan into a zoom or rotation: no inertia.
    const TouchPointer& first = m_fingers.begin()->second;
    EndGesture(first.current.x, first.current.y, 0.0f, 0.0f);
  }
  if (m_fingers.size() == 2)
    StartMulti();
}

void CTouchGestureRecognizer::OnFingerMotion(int64_t finger, float x, float y, int64_t timeNs)
{
  const auto found = m_fingers.find(finger);
  if (found == m_fingers.end())
    return;
  TouchPointer& pointer = found->second;
  pointer.last = pointer.current;
  pointer.current = Touch(x, y, timeNs);
  // The slop must be exceeded, not just met: 16 at the default 160 dpi. The flag stays set, so a
  // finger that returns near its start still counts as moving.
  if (!pointer.moving && std::hypot(x - pointer.down.x, y - pointer.down.y) > Slop())
    pointer.moving = true;
  if (!pointer.moving)
    return;
  m_moved = true;

  if (m_multi)
  {
    if (m_fingers.size() < 2)
      return;
    float cx = 0.0f;
    float cy = 0.0f;
    Centre(cx, cy);
    // No gesture bits at all means both zoom and rotation are reported. The scale is relative to
    // the start: fingers 100 apart that are now 150 apart give 1.5. A zero start spread would
    // divide by zero.
    if ((m_gestures == 0 || (m_gestures & 64) != 0) && m_startSpread > 0.0f)
      OnZoomPinch(cx, cy, Spread() / m_startSpread);
    if (m_gestures == 0 || (m_gestures & 32) != 0)
    {
      // Each angle lies within half a turn of zero, so the difference can be off by a full turn:
      // from 170 to -170 degrees is -340, corrected to 20.
      float angle = (Angle() - m_startAngle) * 180.0f / Pi;
      if (angle > 180.0f)
        angle -= 360.0f;
      else if (angle < -180.0f)
        angle += 360.0f;
      OnRotate(cx, cy, angle);
    }
    return;
  }
  if (finger != m_firstFinger)
    return;

  if (!m_panning)
    StartPan();

  float offsetX = pointer.current.x - pointer.last.x;
  float offsetY = pointer.current.y - pointer.last.y;
  AddSample(x, y, timeNs);
  float velocityX = 0.0f;
  float velocityY = 0.0f;
  Velocity(velocityX, velocityY);
  KeepToAxis(offsetX, offsetY);
  KeepToAxis(velocityX, velocityY);
  OnTouchGesturePan(x, y, offsetX, offsetY, velocityX, velocityY);
  if (m_swipe)
    m_swipe->OnTouchMove(0, pointer);
}

void CTouchGestureRecognizer::OnFingerUp(int64_t finger, float x, float y, int64_t timeNs)
{
  const auto found = m_fingers.find(finger);
  if (found == m_fingers.end())
    return;
  // A copy, because the map entry is erased before the callbacks need it.
  TouchPointer pointer = found->second;
  pointer.last = pointer.current;
  pointer.current = Touch(x, y, timeNs);
  m_fingers.erase(found);

  if (m_multi)
  {
    // The gesture ends with the last finger; earlier releases report nothing.
    if (m_fingers.empty())
    {
      float cx = x;
      float cy = y;
      if (!m_moved && !m_longPressed)
        OnTap(x, y, m_maxFingers);
      EndGesture(cx, cy, 0.0f, 0.0f);
    }
    return;
  }

  if (m_panning)
  {
    AddSample(x, y, timeNs);
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    Velocity(velocityX, velocityY);
    KeepToAxis(velocityX, velocityY);
    // The detector must see the release before EndGesture destroys it.
    if (m_swipe)
      m_swipe->OnTouchUp(0, pointer);
    EndGesture(x, y, velocityX, velocityY);
    return;
  }
  if (!m_longPressed)
    OnTap(x, y, 1);
}

void CTouchGestureRecognizer::CheckHold(int64_t nowNs)
{
  if (m_fingers.empty() || m_moved || m_longPressed || m_panning)
    return;
  // The map is ordered by id, so the hold is timed from the lowest id still down.
  const TouchPointer& first = m_fingers.begin()->second;
  if (nowNs - first.down.time < LongPressNs)
    return;
  m_longPressed = true;
  OnLongPress(first.current.x, first.current.y, static_cast<int32_t>(m_fingers.size()));
}

// Tests the same conditions as CheckHold, so the two agree: 200 ms after touch-down this gives
// 300000000, and an overdue press gives 0.
int64_t CTouchGestureRecognizer::HoldDueInNs(int64_t nowNs) const
{
  if (m_fingers.empty() || m_moved || m_longPressed || m_panning)
    return -1;
  return std::max<int64_t>(m_fingers.begin()->second.down.time + LongPressNs - nowNs, 0);
}

void CTouchGestureRecognizer::StartPan()
{
  const TouchPointer& pointer = m_fingers[m_firstFinger];
  // Asked at the touch-down point, so the control that was pressed decides, not the one the finger
  // has strayed onto.
  m_gestures = m_query ? m_query(pointer.down.x, pointer.down.y) : 0;
  m_panning = true;
  OnTouchGestureStart(pointer.down.x, pointer.down.y);
  if ((m_gestures & GestureSwipe) != 0)
  {
    m_swipe = std::make_unique<CGenericTouchSwipeDetector>(this, m_dpi);
    m_swipe->OnTouchDown(0, pointer);
  }
}

void CTouchGestureRecognizer::StartMulti()
{
  m_multi = true;
  float cx = 0.0f;
  float cy = 0.0f;
  Centre(cx, cy);
  m_gestures = m_query ? m_query(cx, cy) : 0;
  // The baseline that later motions are measured against.
  m_startSpread = Spread();
  m_startAngle = Angle();
  OnTouchGestureStart(cx, cy);
}

// m_multi is left alone here; only the next first finger clears it.
void CTouchGestureRecognizer::EndGesture(float x, float y, float velocityX, float velocityY)
{
  m_panning = false;
  m_swipe.reset();
  OnTouchGestureEnd(x, y, 0.0f, 0.0f, velocityX, velocityY);
}

// With bits for both axes or for neither, both values pass. With only GestureVerticalPan set, (12,
// 30) becomes (0, 30).
void CTouchGestureRecognizer::KeepToAxis(float& x, float& y) const
{
  // A control that pans along one axis only gets that axis.
  const bool horizontal = (m_gestures & (GestureHorizontalPanInertia | GestureHorizontalPan)) != 0;
  const bool vertical = (m_gestures & (GestureVerticalPanInertia | GestureVerticalPan)) != 0;
  if (horizontal && !vertical)
    y = 0.0f;
  if (vertical && !horizontal)
    x = 0.0f;
}

void CTouchGestureRecognizer::AddSample(float x, float y, int64_t timeNs)
{
  // When full, the oldest sample is shifted out, so the array stays in order of arrival.
  if (m_sampleCount == static_cast<int>(std::size(m_samples)))
  {
    std::move(m_samples + 1, m_samples + m_sampleCount, m_samples);
    --m_sampleCount;
  }
  m_samples[m_sampleCount++] = {x, y, timeNs};
}

bool CTouchGestureRecognizer::Velocity(float& velocityX, float& velocityY) const
{
  if (m_sampleCount < 2)
    return false;
  const Sample& last = m_samples[m_sampleCount - 1];
  int first = m_sampleCount - 2;
  // The previous sample is used however old it is; earlier ones only within the window. With
  // samples at 0, 50, 120 and 140 ms the walk stops at 50, so 45 units of travel over 0.09 s give
  // 500 per second.
  while (first > 0 && last.time - m_samples[first - 1].time <= VelocityWindowNs)
    --first;
  const Sample& from = m_samples[first];
  // Equal or backward times give no velocity, and the caller's zeros stand.
  if (last.time <= from.time)
    return false;
  const float seconds = static_cast<float>(last.time - from.time) / 1e9f;
  velocityX = (last.x - from.x) / seconds;
  velocityY = (last.y - from.y) / seconds;
  return true;
}

void CTouchGestureRecognizer::Centre(float& x, float& y) const
{
  x = y = 0.0f;
  int count = 0;
  for (const auto& [id, pointer] : m_fingers)
  {
    // Only the two lowest ids count, the same pair that Spread and Angle use.
    if (count == 2)
      break;
    x += pointer.current.x;
    y += pointer.current.y;
    ++count;
  }
  if (count > 0)
  {
    x /= static_cast<float>(count);
    y /= static_cast<float>(count);
  }
}

float CTouchGestureRecognizer::Spread() const
{
  if (m_fingers.size() < 2)
    return 0.0f;
  const TouchPointer& a = m_fingers.begin()->second;
  const TouchPointer& b = std::next(m_fingers.begin())->second;
  return std::hypot(b.current.x - a.current.x, b.current.y - a.current.y);
}

float CTouchGestureRecognizer::Angle() const
{
  if (m_fingers.size() < 2)
    return 0.0f;
  // The map's order fixes which finger is the origin; swapping them would turn the angle by 180
  // degrees.
  const TouchPointer& a = m_fingers.begin()->second;
  const TouchPointer& b = std::next(m_fingers.begin())->second;
  return std::atan2(b.current.y - a.current.y, b.current.x - a.current.x);
}
