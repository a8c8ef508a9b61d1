/*
 * Lets a script request a scaled copy of the video picture, wait for it and read its bytes. The
 * usual order is capture, waitForCaptureStateChangeEvent, then getImage, which throws until the
 * capture is done. The methods share one capture record taken from the render manager at
 * construction.
 */
#include "scripting/lib/RenderCapture.h"

#include "player/video/RenderCapture.h"
#include "player/video/RenderManager.h"
#include "scripting/lib/LanguageHook.h"

#include <cstdarg>

namespace VRINAddon::vrin
{

RenderCaptureException::RenderCaptureException(const char* format, ...)
    : VrinCommons::Exception("RenderCaptureException")
{
  va_list args;
  va_start(args, format);
  SetMessage(format, args);
  va_end(args);
}

RenderCapture::RenderCapture()
    : m_capture(CVRINRenderManager::Get().AllocRenderCapture()), m_hook(ThreadHook())
{}

RenderCapture::~RenderCapture()
{
  CVRINRenderManager::Get().ReleaseRenderCapture(m_capture);
}

int RenderCapture::getWidth() const
{
  return static_cast<int>(m_capture->GetWidth());
}

int RenderCapture::getHeight() const
{
  return static_cast<int>(m_capture->GetHeight());
}

int RenderCapture::getCaptureState() const
{
  return m_capture->GetUserState();
}

float RenderCapture::getAspectRatio() const
{
  return CVRINRenderManager::Get().GetAspectRatio();
}

std::vector<std::uint8_t> RenderCapture::getImage() const
{
  if (m_capture->GetUserState() != CAPTURE_STATE_DONE)
    throw RenderCaptureException("illegal user state");
  // The cast makes the product size_t arithmetic: 1280 x 720 x 4 is 3686400 bytes.
  const size_t size = static_cast<size_t>(m_capture->GetWidth()) * m_capture->GetHeight() * 4;
  const std::uint8_t* pixels = m_capture->GetPixels();
  // A new request may have changed the size before its pixels came.
  if (pixels == nullptr || m_capture->GetBufferSize() < size)
    throw RenderCaptureException("illegal user state");
  return std::vector<std::uint8_t>(pixels, pixels + size);
}

void RenderCapture::capture(int width, int height, int flags)
{
  // Both limits are inclusive, so 1x1 and 4096x4096 pass while 0 or 4097 throws. The check
  // precedes the casts, which would turn a negative side into a huge unsigned one.
  if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
    throw RenderCaptureException("capture size %dx%d is outside 1x1 to %dx%d", width, height,
                                 MaxSide, MaxSide);
  CVRINRenderManager::Get().Capture(m_capture, static_cast<unsigned int>(width),
                                    static_cast<unsigned int>(height), flags);
}

bool RenderCapture::waitForCaptureStateChangeEvent(unsigned int msecs)
{
  // Uses the hook stored at construction, whichever thread calls.
  CBlockingCallGuard guard(m_hook);
  if (msecs == 0)
  {
    m_capture->GetEvent().Wait();
    return true;
  }
  return m_capture->GetEvent().WaitMSec(msecs);
}

} // namespace VRINAddon::vrin
