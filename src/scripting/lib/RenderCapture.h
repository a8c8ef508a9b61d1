#pragma once

#include "core/Exception.h"
#include "scripting/lib/AddonClass.h"

#include <cstdint>
#include <vector>

class CRenderCapture;

namespace VRINAddon
{
class CLanguageHook;

namespace vrin
{

class RenderCaptureException : public VrinCommons::Exception
{
public:
  explicit RenderCaptureException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// A copy of the video picture at a size the script asks for, filled by the
// render thread. The capture record is the render manager's: handed back on
// destruction, it is deleted there once the GPU is done with it.
class RenderCapture : public AddonClass
{
public:
  // Sizes from a script are bounded before the GPU or the heap sees them.
  static constexpr int MaxSide = 4096;

  RenderCapture();
  ~RenderCapture() override;

  int getWidth() const;
  int getHeight() const;
  int getCaptureState() const;
  float getAspectRatio() const;
  const char* getImageFormat() const { return "BGRA"; }
  // width x height x 4 bytes of a finished capture.
  std::vector<std::uint8_t> getImage() const;
  void capture(int width, int height, int flags = 0);
  // Waits with the interpreter lock released; 0 waits for ever.
  bool waitForCaptureStateChangeEvent(unsigned int msecs = 0);

private:
  CRenderCapture* m_capture;
  CLanguageHook* m_hook;
};

} // namespace vrin
} // namespace VRINAddon
