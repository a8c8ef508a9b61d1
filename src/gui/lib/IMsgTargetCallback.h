#pragma once

class CGUIMessage;

// A listener that sees every GUI message the window manager routes, before
// any window does.
class IMsgTargetCallback
{
public:
  // True when the listener handled the message.
  virtual bool OnMessage(CGUIMessage& message) = 0;
  virtual ~IMsgTargetCallback() = default;
};
