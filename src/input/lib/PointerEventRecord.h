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
  // For a drag: 1 at its start, 3 at its end, anything else while moving.
  unsigned int m_state;
};
