#pragma once

class CAction;

// A service that sees the actions no window consumed (seek handler, player
// controller, PVR). Called on the main thread with the application's
// listener lock held.
class IActionListener
{
public:
  virtual ~IActionListener() = default;
  // True when the listener consumed the action.
  virtual bool OnAction(const CAction& action) = 0;
};
