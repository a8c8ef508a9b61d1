#pragma once

#include "input/lib/ITouchActionHandler.h"

#include <cstdint>

class CVector
{
public:
  CVector() = default;
  CVector(float x, float y) : x(x), y(y) {}
  virtual ~CVector() = default;

  float x = 0.0f;
  float y = 0.0f;
};

// A finger position with its time in nanoseconds (-1: not set).
class Touch : public CVector
{
public:
  Touch() = default;
  Touch(float x, float y, int64_t time) : CVector(x, y), time(time) {}
  virtual void reset()
  {
    x = y = 0.0f;
    time = -1;
  }

  int64_t time = -1;
};

struct TouchPointer
{
  Touch down;
  Touch last;
  Touch current;
  bool moving = false;
};

// A detector watching the fingers of one gesture, telling the registered
// handler what it recognised.
class IGenericTouchGestureDetector : public ITouchInputHandling
{
public:
  static constexpr int MaxPointers = 2;

  IGenericTouchGestureDetector(ITouchActionHandler* handler, float dpi) : m_dpi(dpi)
  {
    RegisterHandler(handler);
  }

  virtual bool OnTouchDown(unsigned int index, const TouchPointer& pointer) = 0;
  virtual bool OnTouchUp(unsigned int /*index*/, const TouchPointer& /*pointer*/) { return false; }
  virtual bool OnTouchMove(unsigned int /*index*/, const TouchPointer& /*pointer*/)
  {
    return false;
  }
  virtual bool OnTouchUpdate(unsigned int /*index*/, const TouchPointer& /*pointer*/)
  {
    return false;
  }

protected:
  bool m_done = false;
  float m_dpi;
  TouchPointer m_pointers[MaxPointers];
};

// Reports a swipe when one pan went straight, far and fast enough.
class CGenericTouchSwipeDetector : public IGenericTouchGestureDetector
{
public:
  CGenericTouchSwipeDetector(ITouchActionHandler* handler, float dpi)
      : IGenericTouchGestureDetector(handler, dpi)
  {}

  bool OnTouchDown(unsigned int index, const TouchPointer& pointer) override;
  bool OnTouchUp(unsigned int index, const TouchPointer& pointer) override;
  bool OnTouchMove(unsigned int index, const TouchPointer& pointer) override;
  bool OnTouchUpdate(unsigned int index, const TouchPointer& pointer) override;

private:
  unsigned int m_directions = TouchMoveDirectionAll;
  bool m_swipeDetected = false;
  unsigned int m_size = 0;
};
