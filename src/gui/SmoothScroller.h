#pragma once

#include <memory>

class Tweener;

// Moves a value smoothly toward a target over a fixed time, for the scrolling
// of lists and group lists. Copies share the easing curve.
class CSmoothScroller
{
public:
  // A duration of 0 counts as 1 ms; no tweener means linear.
  CSmoothScroller(unsigned int duration, std::shared_ptr<Tweener> tweener);

  void ScrollTo(float endPos);
  // Advances to the time in ms; true while moving, and on the update that
  // lands on the target.
  bool Update(unsigned int time);
  // The share of the distance covered at progress p in [0, 1].
  float Tween(float progress) const;

  float GetValue() const { return m_scrollValue; }
  void SetValue(float value) { m_scrollValue = value; }
  // What is left to travel, signed: positive toward higher values.
  float GetDelta() const { return m_delta; }
  bool IsScrolling() const { return m_delta != 0.0f; }
  unsigned int GetDuration() const { return m_duration; }
  void Stop() { m_delta = 0.0f; }

private:
  float m_scrollValue = 0.0f;
  float m_delta = 0.0f;
  float m_startPosition = 0.0f;
  bool m_hasResumePoint = false;
  unsigned int m_startTime = 0;
  unsigned int m_lastTime = 0;
  unsigned int m_duration;
  std::shared_ptr<Tweener> m_tweener;
};
