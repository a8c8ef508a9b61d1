#pragma once

#include "input/lib/GenericTouchSwipeDetector.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// Turns raw finger events into the gestures the touch action handler takes:
// tap, long press, one-finger pan with its release velocity, two-finger zoom
// and rotate, and swipes where the control under the finger wants them.
// Main (GUI) thread only, from the window procedure.
class CTouchGestureRecognizer : public ITouchInputHandling
{
public:
  // Supported-gesture bits a control answers (see the gesture query).
  static constexpr int GestureHorizontalPanInertia = 2;
  static constexpr int GestureVerticalPanInertia = 4;
  static constexpr int GestureVerticalPan = 8;
  static constexpr int GestureHorizontalPan = 16;
  static constexpr int GestureSwipe = 128;

  static constexpr int64_t LongPressNs = 500000000;
  static constexpr float DefaultDpi = 160.0f;

  using GestureQuery = std::function<int(float x, float y)>;

  void SetDpi(float dpi) { m_dpi = dpi > 0.0f ? dpi : DefaultDpi; }
  float GetDpi() const { return m_dpi; }
  void SetGestureQuery(GestureQuery query) { m_query = std::move(query); }

  void OnFingerDown(int64_t finger, float x, float y, int64_t timeNs);
  void OnFingerMotion(int64_t finger, float x, float y, int64_t timeNs);
  void OnFingerUp(int64_t finger, float x, float y, int64_t timeNs);
  // Once per frame: a finger held still long enough is a long press.
  void CheckHold(int64_t nowNs);
  // Nanoseconds until a still finger becomes a long press; -1 when none can.
  int64_t HoldDueInNs(int64_t nowNs) const;

private:
  struct Sample
  {
    float x;
    float y;
    int64_t time;
  };

  // Movement beyond this ends a tap and starts a pan.
  float Slop() const { return m_dpi * 0.1f; }
  void StartPan();
  void StartMulti();
  void EndGesture(float x, float y, float velocityX, float velocityY);
  void KeepToAxis(float& x, float& y) const;
  void AddSample(float x, float y, int64_t timeNs);
  bool Velocity(float& velocityX, float& velocityY) const;
  void Centre(float& x, float& y) const;
  float Spread() const;
  float Angle() const;

  float m_dpi = DefaultDpi;
  GestureQuery m_query;

  std::map<int64_t, TouchPointer> m_fingers;
  int m_maxFingers = 0;
  int64_t m_firstFinger = 0;
  bool m_moved = false;
  bool m_longPressed = false;
  bool m_panning = false;
  bool m_multi = false;
  int m_gestures = 0;
  float m_startSpread = 0.0f;
  float m_startAngle = 0.0f;
  // Recent positions of the panning finger, for its release velocity.
  Sample m_samples[8]{};
  int m_sampleCount = 0;
  std::unique_ptr<CGenericTouchSwipeDetector> m_swipe;
};
