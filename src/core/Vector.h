#pragma once

// A position, movement or velocity on the screen; touch points derive from it.
class CVector
{
public:
  virtual ~CVector() = default;
  virtual void Reset();

  float x = 0.0f;
  float y = 0.0f;
};
