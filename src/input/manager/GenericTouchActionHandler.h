#pragma once

#include "input/lib/ITouchActionHandler.h"

union WinEvent;

// Turns recognised gestures into touch records (18) and focus records (19)
// for the application's event handler, where the key maps' touch section
// makes actions of them; answers which gestures the control under a point
// supports. Main (GUI) thread only.
class CGenericTouchActionHandler : public ITouchActionHandler
{
public:
  static CGenericTouchActionHandler& GetInstance();

  bool OnSingleTouchStart(float x, float y) override;
  bool OnTouchGestureStart(float x, float y) override;
  bool OnTouchGesturePan(float x, float y, float offsetX, float offsetY, float velocityX,
                         float velocityY) override;
  bool OnTouchGestureEnd(float x, float y, float offsetX, float offsetY, float velocityX,
                         float velocityY) override;
  void OnTap(float x, float y, int32_t pointers) override;
  void OnLongPress(float x, float y, int32_t pointers) override;
  void OnSwipe(unsigned int direction, float xDown, float yDown, float xUp, float yUp,
               float velocityX, float velocityY, int32_t pointers) override;
  void OnZoomPinch(float centerX, float centerY, float zoomFactor) override;
  void OnRotate(float centerX, float centerY, float angle) override;

  // The gesture bits of the control at the point; 0 when no window knows it.
  int QuerySupportedGestures(float x, float y);

private:
  void SendTouch(int actionId, float x, float y, float x2, float y2, int32_t pointers);
  static void Push(WinEvent& event);
};
