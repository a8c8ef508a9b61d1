#pragma once

// A pointer event as the GUI hands it to controls: a pointer action (100 to
// 109) or a gesture (500 to 599), where it happened and how far it moved.
class CPointerEventRecord
{
public:
  CPointerEventRecord(int id, float x = 0.0f, float y = 0.0f, float offsetX = 0.0f,
                      float offsetY = 0.0f, unsigned int state = 0)
      : m_id(id), m_x(x), m_y(y), m_offsetX(offsetX), m_offsetY(offsetY), m_state(state)
  {}

  int m_id;
  float m_x;
  float m_y;
  // The amounts of a pan gesture.
  float m_offsetX;
  float m_offsetY;
  // For a drag: DragStart, Dragging, DragEnd.
  unsigned int m_state;

  static constexpr unsigned int DragStart = 1;
  static constexpr unsigned int Dragging = 2;
  static constexpr unsigned int DragEnd = 3;

  // The mouse state numbers a drag 4 (start), 5, 6 (end) in the pointer
  // action's hold time; controls see the event's own numbering.
  static unsigned int StateFromHoldTime(unsigned int holdTime)
  {
    return holdTime >= 4 && holdTime <= 6 ? holdTime - 3 : holdTime;
  }
};
