/*
 * Defines the calls through which recognised touch input is reported, and a forwarding base that
 * passes them on to one registered handler. A handler overrides just the calls it needs, since
 * each has a default body. ITouchInputHandling overrides them all and hands each to m_handler with
 * its arguments unchanged, so a class derived from it can call its own methods and reach whichever
 * handler is registered at that moment.
 */
#pragma once

#include <cstdint>

// Move-direction bits of a swipe.
enum TouchMoveDirection : unsigned int
{
  // Each direction has its own bit, so a set narrows by masking: All (15) without Left and Right
  // (1 + 2) leaves 12, which is up or down.
  TouchMoveDirectionNone = 0,
  TouchMoveDirectionLeft = 1,
  TouchMoveDirectionRight = 2,
  TouchMoveDirectionUp = 4,
  TouchMoveDirectionDown = 8,
  TouchMoveDirectionAll = 15,
};

// Receives recognised touch gestures. Coordinates are client-area pixels.
// The defaults take every gesture and do nothing with it.
class ITouchActionHandler
{
public:
  // Virtual, so that a handler can be deleted through a pointer to this interface.
  virtual ~ITouchActionHandler() = default;

  // Has no answer to give: an abort cannot be refused.
  virtual void OnTouchAbort() {}

  // The bool calls answer true by default, so a handler that leaves one out counts as having
  // accepted it.
  virtual bool OnSingleTouchStart(float /*x*/, float /*y*/) { return true; }
  virtual bool OnSingleTouchHold(float /*x*/, float /*y*/) { return true; }
  virtual bool OnSingleTouchMove(float /*x*/, float /*y*/, float /*offsetX*/, float /*offsetY*/,
                                 float /*velocityX*/, float /*velocityY*/)
  {
    return true;
  }
  virtual bool OnSingleTouchEnd(float /*x*/, float /*y*/) { return true; }

  virtual bool OnMultiTouchDown(float /*x*/, float /*y*/, int32_t /*pointer*/) { return true; }
  virtual bool OnMultiTouchHold(float /*x*/, float /*y*/, int32_t /*pointers*/) { return true; }
  virtual bool OnMultiTouchMove(float /*x*/, float /*y*/, float /*offsetX*/, float /*offsetY*/,
                                float /*velocityX*/, float /*velocityY*/, int32_t /*pointer*/)
  {
    return true;
  }
  virtual bool OnMultiTouchUp(float /*x*/, float /*y*/, int32_t /*pointer*/) { return true; }

  virtual bool OnTouchGestureStart(float /*x*/, float /*y*/) { return true; }
  virtual bool OnTouchGesturePan(float /*x*/, float /*y*/, float /*offsetX*/, float /*offsetY*/,
                                 float /*velocityX*/, float /*velocityY*/)
  {
    return true;
  }
  // CGenericTouchActionHandler uses the position and the velocity of this call and drops the
  // offsets; for a pan it keeps the offsets and drops the velocity.
  virtual bool OnTouchGestureEnd(float /*x*/, float /*y*/, float /*offsetX*/, float /*offsetY*/,
                                 float /*velocityX*/, float /*velocityY*/)
  {
    return true;
  }

  // The last argument is a number of fingers; CGenericTouchActionHandler ignores taps, long
  // presses and swipes outside 1 to 10.
  virtual void OnTap(float /*x*/, float /*y*/, int32_t /*pointers*/) {}
  virtual void OnLongPress(float /*x*/, float /*y*/, int32_t /*pointers*/) {}
  // The direction is made of TouchMoveDirection bits; CGenericTouchActionHandler acts on it when
  // exactly one is set.
  virtual void OnSwipe(unsigned int /*direction*/, float /*xDown*/, float /*yDown*/, float /*xUp*/,
                       float /*yUp*/, float /*velocityX*/, float /*velocityY*/,
                       int32_t /*pointers*/)
  {}
  virtual void OnZoomPinch(float /*centerX*/, float /*centerY*/, float /*zoomFactor*/) {}
  virtual void OnRotate(float /*centerX*/, float /*centerY*/, float /*angle*/) {}
};

// Forwards every gesture to the registered handler; with none, the
// defaults' answers.
class ITouchInputHandling : public ITouchActionHandler
{
public:
  // The pointer is borrowed: nothing here deletes it, so the handler must outlive its
  // registration. A second call replaces the first handler, and null has the same effect as
  // UnregisterHandler.
  void RegisterHandler(ITouchActionHandler* handler) { m_handler = handler; }
  void UnregisterHandler() { m_handler = nullptr; }

  void OnTouchAbort() override
  {
    if (m_handler)
      m_handler->OnTouchAbort();
  }
  bool OnSingleTouchStart(float x, float y) override
  {
    // With no handler the left side is already true and the right side is not evaluated, so the
    // null pointer is not followed. Otherwise the handler's own answer comes back. The other bool
    // calls work the same way.
    return !m_handler || m_handler->OnSingleTouchStart(x, y);
  }
  bool OnSingleTouchHold(float x, float y) override
  {
    return !m_handler || m_handler->OnSingleTouchHold(x, y);
  }
  bool OnSingleTouchMove(float x, float y, float offsetX, float offsetY, float velocityX,
                         float velocityY) override
  {
    return !m_handler || m_handler->OnSingleTouchMove(x, y, offsetX, offsetY, velocityX, velocityY);
  }
  bool OnSingleTouchEnd(float x, float y) override
  {
    return !m_handler || m_handler->OnSingleTouchEnd(x, y);
  }
  bool OnMultiTouchDown(float x, float y, int32_t pointer) override
  {
    return !m_handler || m_handler->OnMultiTouchDown(x, y, pointer);
  }
  bool OnMultiTouchHold(float x, float y, int32_t pointers) override
  {
    return !m_handler || m_handler->OnMultiTouchHold(x, y, pointers);
  }
  bool OnMultiTouchMove(float x, float y, float offsetX, float offsetY, float velocityX,
                        float velocityY, int32_t pointer) override
  {
    return !m_handler ||
           m_handler->OnMultiTouchMove(x, y, offsetX, offsetY, velocityX, velocityY, pointer);
  }
  bool OnMultiTouchUp(float x, float y, int32_t pointer) override
  {
    return !m_handler || m_handler->OnMultiTouchUp(x, y, pointer);
  }
  bool OnTouchGestureStart(float x, float y) override
  {
    return !m_handler || m_handler->OnTouchGestureStart(x, y);
  }
  bool OnTouchGesturePan(float x, float y, float offsetX, float offsetY, float velocityX,
                         float velocityY) override
  {
    return !m_handler || m_handler->OnTouchGesturePan(x, y, offsetX, offsetY, velocityX, velocityY);
  }
  bool OnTouchGestureEnd(float x, float y, float offsetX, float offsetY, float velocityX,
                         float velocityY) override
  {
    return !m_handler || m_handler->OnTouchGestureEnd(x, y, offsetX, offsetY, velocityX, velocityY);
  }
  // A tap that arrives with no handler is dropped, not kept for one registered later; the same
  // goes for the other void calls.
  void OnTap(float x, float y, int32_t pointers) override
  {
    if (m_handler)
      m_handler->OnTap(x, y, pointers);
  }
  void OnLongPress(float x, float y, int32_t pointers) override
  {
    if (m_handler)
      m_handler->OnLongPress(x, y, pointers);
  }
  void OnSwipe(unsigned int direction, float xDown, float yDown, float xUp, float yUp,
               float velocityX, float velocityY, int32_t pointers) override
  {
    if (m_handler)
      m_handler->OnSwipe(direction, xDown, yDown, xUp, yUp, velocityX, velocityY, pointers);
  }
  void OnZoomPinch(float centerX, float centerY, float zoomFactor) override
  {
    if (m_handler)
      m_handler->OnZoomPinch(centerX, centerY, zoomFactor);
  }
  void OnRotate(float centerX, float centerY, float angle) override
  {
    if (m_handler)
      m_handler->OnRotate(centerX, centerY, angle);
  }

private:
  // Read and written without a lock, so registering and forwarding must not run on different
  // threads at once.
  ITouchActionHandler* m_handler = nullptr;
};
