#pragma once

class CAction;

// Keeps a list scrolling after a fast pan, slowing it down until it stops,
// where the window system gives pans no inertia of its own. The application
// offers it each action before the windows and steps it once per frame.
// Main (GUI) thread only.
class CInertialPanHandler
{
public:
  // True when the handler took the action (the windows must not see it).
  bool ConsumeAction(const CAction& action);
  bool Step(float frameTime);

  bool IsActive() const { return m_active; }

private:
  bool m_active = false;
  bool m_finishing = false;
  float m_velocityX = 0.0f;
  float m_velocityY = 0.0f;
  float m_positionX = 0.0f;
  float m_positionY = 0.0f;
  float m_decelerationX = 0.0f;
  float m_decelerationY = 0.0f;
  unsigned int m_startTime = 0;
};
