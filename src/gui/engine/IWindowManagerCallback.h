#pragma once

// The frame driver: the application runs one frame of the GUI through it,
// and the window manager runs nested frames through it inside modal loops.
// GUI thread.
class IWindowManagerCallback
{
public:
  virtual ~IWindowManagerCallback() = default;
  virtual void FrameMove(bool processEvents, bool processGUI = true) = 0;
  virtual void Render() = 0;
  virtual void Process() = 0;
};
