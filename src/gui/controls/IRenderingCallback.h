#pragma once

// Foreign drawing code (a visualisation or an add-on window's renderer) that
// a rendering control hosts. Every call comes on the GUI thread, with the
// GL context current, under the control's lock.
class IRenderingCallback
{
public:
  virtual ~IRenderingCallback() = default;
  // Prepares to draw into that screen rectangle (pixels from the top left);
  // device is the render system's CGLESDevice, whose EGL context is current.
  virtual bool Create(int x, int y, int w, int h, void* device) = 0;
  // Draws one frame inside the control's viewport.
  virtual void Render() = 0;
  // Stops drawing and releases what Create made.
  virtual void Stop() = 0;
  // Whether a new frame must be drawn.
  virtual bool IsDirty() { return true; }
};
