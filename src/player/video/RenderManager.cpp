/*
 * Hands decoded pictures from the video thread to the GUI thread and shows them near their due
 * time. Buffer indices go from the free list to the queue, become the present source, then return
 * to free through the discard list. The video thread waits for a buffer, fills it and queues it
 * with FlipPage; the GUI thread runs FrameMove, Render and FrameFinish, which drive the present
 * step. The shared section guards the renderer and comes before the GUI and presentation locks;
 * the latter guards lists, slots and step. Captures have their own lock, taken before the shared
 * section.
 */
#include "player/video/RenderManager.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "gui/GraphicContext.h"
#include "gui/info/GUIInfoManager.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/core/VideoReferenceClock.h"
#include "player/streams/codecs/DVDCodecUtils.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/codecs/RenderBufferImage.h"
#include "player/video/OverlayRenderer.h"
#include "player/video/RenderCapture.h"
#include "player/video/RenderFlags.h"
#include "player/video/VideoRenderServices.h"
#include "player/video/WinRenderer.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{

// Deadlines of the timed waits, on a monotonic millisecond clock.
class CDeadline
{
public:
  explicit CDeadline(int totalMs) : m_start(VrinThreads::SystemClockMillis()), m_total(totalMs) {}
  bool Passed() const
  {
    return m_total >= 0 && static_cast<int>(VrinThreads::SystemClockMillis() - m_start) >= m_total;
  }
  unsigned Remaining() const
  {
    // A negative total means no limit, and Passed() then stays false. The waits still go in slices
    // of one second, so that the caller's loop rechecks its condition.
    if (m_total < 0)
      return 1000;
    const int left = m_total - static_cast<int>(VrinThreads::SystemClockMillis() - m_start);
    return left > 0 ? static_cast<unsigned>(left) : 0;
  }

private:
  unsigned m_start;
  int m_total;
};

CRenderSystemDX* RenderSystem()
{
  return GetServices<D3DResourceServices>()->getRenderSystem();
}

// The renderer's device work belongs to the render thread; from another
// thread it is queued there and waited for. The renderer takes the GUI lock
// inside it, which the render thread can, while this thread holds none.
// Without a device it runs here (the renderer then touches no device).
void OnRenderThread(const std::function<void()>& work)
{
  CRenderSystemDX* renderSystem = RenderSystem();
  // When RunOnRenderThread returns false, the work is run on the calling thread instead. Callers
  // may capture locals by reference, because this returns after the work is done.
  if (renderSystem == nullptr || renderSystem->IsRenderThread() ||
      !renderSystem->RunOnRenderThread(work))
    work();
}

// Exclusive holder of the shared section for a scope (already taken).
struct SExclusiveHeld
{
  explicit SExclusiveHeld(CRenderSharedSection& section) : m_section(section) {}
  ~SExclusiveHeld() { m_section.UnlockExclusive(); }
  CRenderSharedSection& m_section;
};

struct SSharedHeld
{
  explicit SSharedHeld(CRenderSharedSection& section) : m_section(section)
  {
    m_section.LockShared();
  }
  ~SSharedHeld() { m_section.UnlockShared(); }
  CRenderSharedSection& m_section;
};

} // namespace

// ------------------------------------------------------------ shared section

void CRenderSharedSection::WaitSlice(std::unique_lock<std::mutex>& lock)
{
  CRenderSystemDX* renderSystem = RenderSystem();
  // The exclusive holder may be waiting for work it queued to the render thread. If this is that
  // thread, it runs the queue between short waits, or the two would wait for each other. The mutex
  // is let go meanwhile so that other threads can enter and leave the section.
  if (renderSystem != nullptr && renderSystem->IsRenderThread())
  {
    lock.unlock();
    renderSystem->ProcessRenderThreadCalls();
    lock.lock();
    m_cond.wait_for(lock, std::chrono::milliseconds(1));
    return;
  }
  m_cond.wait_for(lock, std::chrono::milliseconds(20));
}

void CRenderSharedSection::LockShared()
{
  std::unique_lock<std::mutex> lock(m_mutex);
  // The exclusive owner passes, as it may take shared holds inside its own. For other threads an
  // exclusive holder counts from the moment it claims the section, even while it still waits for
  // earlier shared holds to go.
  if (m_exclusiveDepth == 0 || m_owner == std::this_thread::get_id())
  {
    ++m_sharedCount;
    return;
  }
  // The exclusive holder may want the GUI lock this thread holds: the GUI
  // lock is taken inside the shared section, never the other way round.
  lock.unlock();
  CScopedExit exit(CGraphicContext::GetInstance());
  lock.lock();
  while (m_exclusiveDepth > 0 && m_owner != std::this_thread::get_id())
    WaitSlice(lock);
  ++m_sharedCount;
  // The mutex goes before the scope ends, because the GUI lock is taken back there and that may
  // block. Other threads must be able to reach UnlockShared meanwhile.
  lock.unlock();
}

void CRenderSharedSection::UnlockShared()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  // LockExclusive waits for the last shared hold to go, so earlier ones wake nobody.
  if (--m_sharedCount == 0)
    m_cond.notify_all();
}

void CRenderSharedSection::LockExclusive()
{
  std::unique_lock<std::mutex> lock(m_mutex);
  const std::thread::id self = std::this_thread::get_id();
  if (m_exclusiveDepth > 0 && m_owner == self)
  {
    ++m_exclusiveDepth;
    return;
  }
  while (m_exclusiveDepth > 0)
    WaitSlice(lock);
  // Claiming the section before the readers have left keeps new ones out, so that a steady stream
  // of them cannot hold off the exclusive side. The count does not tell whose holds it contains: a
  // thread that comes here with a shared hold of its own waits for itself.
  m_owner = self;
  m_exclusiveDepth = 1;
  while (m_sharedCount > 0)
    WaitSlice(lock);
}

void CRenderSharedSection::UnlockExclusive()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  // Nested holds of the owner just count down. The section opens at the last one, so every
  // LockExclusive needs its own unlock.
  if (--m_exclusiveDepth == 0)
  {
    m_owner = std::thread::id();
    m_cond.notify_all();
  }
}

// ------------------------------------------------------------ render manager

CVRINRenderManager& CVRINRenderManager::Get()
{
  // Never destroyed: at exit the service tables its renderer reaches may
  // already be gone, and the process frees its GPU objects anyway.
  static CVRINRenderManager* manager = new CVRINRenderManager();
  return *manager;
}

CVRINRenderManager::CVRINRenderManager(RendererFactory factory) : m_factory(std::move(factory))
{
  if (!m_factory)
    m_factory = [] { return new CWinRenderer(); };
  // The overlay renderer is called inside this manager's section: it reads
  // the renderer without taking the section again.
  OVERLAY::COverlayRenderer::SView view;
  view.videoRect = [this](CRect& source, CRect& dest, CRect& window) {
    if (m_renderer != nullptr)
      m_renderer->GetVideoRect(source, dest, window);
  };
  view.resolution = [this] {
    CGraphicContext& context = CGraphicContext::GetInstance();
    // Without a renderer, or with a negative resolution from it, the graphic context's own default
    // is used for laying out the overlays.
    const int resolution = m_renderer != nullptr ? m_renderer->GetResolution() : -1;
    return resolution < 0 ? context.GetResInfo()
                          : context.GetResInfo(static_cast<ResolutionIndex>(resolution));
  };
  m_overlays = std::make_unique<OVERLAY::COverlayRenderer>(std::move(view));
}

CVRINRenderManager::~CVRINRenderManager()
{
  // Captures released for the GUI thread to delete, when no frame came.
  for (CRenderCapture* capture : m_captures)
    if (capture->m_state == CAPTURE_STATE_DELETE_PENDING)
      delete capture;
  // reset() clears the pointer before it deletes the object. An overlay released during that
  // deletion therefore finds no overlay renderer in AddCleanup and is deleted there directly.
  m_overlays.reset();
  delete m_renderer;
}

bool CVRINRenderManager::IsApplicationThread()
{
  return GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread();
}

double CVRINRenderManager::Now()
{
  // Seconds on the absolute clock. Slot timestamps are on the same scale, so the two can be
  // compared directly.
  return CDVDClock::AbsoluteTime(false) / TIME_BASE;
}

void CVRINRenderManager::LockExclusiveReleasingGui()
{
  // Every GUI-lock level goes before the exclusive wait: a shared holder
  // may be waiting for the GUI lock.
  CScopedExit exit(CGraphicContext::GetInstance());
  // The end of the scope takes the GUI lock back with the exclusive hold already in place, which
  // keeps the order: section first, GUI lock second.
  m_sharedSection.LockExclusive();
}

bool CVRINRenderManager::Configure(unsigned int width, unsigned int height,
                                   unsigned int displayWidth, unsigned int displayHeight, float fps,
                                   unsigned int flags, int format, unsigned int extendedFormat,
                                   unsigned int orientation, int buffers)
{
  {
    CScopedLock lock(m_presentLock);
    const CDeadline deadline(5000);
    // In the other steps the GUI thread is still busy with the present buffer, whose index is
    // reset below. The wait comes before the exclusive hold, since FrameMove and Render need the
    // shared section to get the frame finished.
    while (m_presentStep != PresentStepIdle && m_presentStep != PresentStepReady)
    {
      if (deadline.Passed())
      {
        CLog::Log(LOGWARNING, "CRenderManager::Configure - timeout waiting for state");
        return false;
      }
      m_presentEvent.Wait(m_presentLock, deadline.Remaining());
    }
  }

  LockExclusiveReleasingGui();
  SExclusiveHeld held(m_sharedSection);
  if (m_renderer == nullptr)
  {
    CLog::Log(LOGERROR, "%s called without a valid Renderer object",
              "CVRINRenderManager::Configure");
    return false;
  }
  bool configured = false;
  OnRenderThread([&] {
    // Makes up the preparation that PreInit put off when it ran away from the render thread. It
    // has to come before the renderer's Configure, and the flag is cleared even if that fails.
    if (m_rendererPreInitPending)
      m_renderer->PreInit();
    m_rendererPreInitPending = false;
    configured = m_renderer->Configure(width, height, displayWidth, displayHeight, fps, flags,
                                       format, extendedFormat, orientation);
  });
  if (!configured)
    return false;

  if (flags & RenderFlagFullScreen)
  {
    // The hold is given up while the message is posted, so threads waiting for the section can get
    // in between. The guard above stays right, as the section is held again when it unlocks at the
    // end.
    m_sharedSection.UnlockExclusive();
    MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgGoFullscreen);
    LockExclusiveReleasingGui();
  }

  const CRendererCaps caps = m_renderer->GetRenderInfo();
  // The renderer's optimum is cut to the caller's wish if that is above 0, to the renderer's
  // maximum and to 6, then raised to at least 2: one buffer on show and one to fill. An optimum of
  // 5, a maximum of 4 and a wish of 3 give 3 buffers.
  int size = caps.optimal_buffer_size;
  if (buffers > 0)
    size = std::min(size, buffers);
  size = std::min(size, caps.max_buffer_size);
  size = std::min(size, 6);
  if (size < 2)
  {
    size = 2;
    CLog::Log(LOGWARNING, "CVRINRenderManager::Configure - queue size too small (%d, %d, %d)", size,
              caps.optimal_buffer_size, buffers);
  }
  m_renderer->SetBufferSize(size);
  // Before the presentation lock: the GUI thread takes that lock without
  // running queued render calls.
  OnRenderThread([this] { m_renderer->Update(); });

  CScopedLock lock(m_presentLock);
  m_format = format;
  m_queueSize = size;
  m_queued.clear();
  m_discard.clear();
  m_free.clear();
  // Buffer 0 starts as the one on show and the rest are free: a size of 4 gives the free list 1,
  // 2, 3. From here on an index is in one place at a time: present source, free, queued or
  // discarded.
  m_presentSource = 0;
  for (int i = 1; i < m_queueSize; ++i)
    m_free.push_back(i);

  m_started = true;
  m_reconfigured = true;
  m_renderGui = true;
  m_bufferWaitTimeouts = 0;
  m_presentStep = PresentStepIdle;
  m_sleepTime = 1.0;
  m_presentPts = NOPTS_VALUE;
  m_presentEvent.NotifyAll();
  m_renderedOverlay = false;
  CLog::Log(LOGDEBUG, "CVRINRenderManager::Configure - %d", m_queueSize);
  return true;
}

CRendererCaps CVRINRenderManager::GetRenderInfo()
{
  SSharedHeld held(m_sharedSection);
  if (m_renderer == nullptr)
  {
    CLog::Log(LOGERROR, "%s - renderer is NULL", "CVRINRenderManager::GetRenderInfo");
    return {};
  }
  return m_renderer->GetRenderInfo();
}

bool CVRINRenderManager::IsConfigured() const
{
  // A renderer waiting for its preparation still holds the last file's
  // configuration: the next file must configure it again.
  return m_renderer != nullptr && !m_rendererPreInitPending && m_renderer->IsConfigured();
}

void CVRINRenderManager::WakeBufferWait()
{
  CScopedLock lock(m_presentLock);
  m_presentEvent.NotifyAll();
}

// Called before a picture is filled. Gives the number of buffers queued or discarded, or -1 when
// none came free before the time-out or the stop. A negative time-out waits until a buffer is free
// or stop is set.
int CVRINRenderManager::WaitForBuffer(const std::atomic<bool>& stop, int timeoutMs)
{
  {
    // Buffers discarded by a flush are not shown again: the first picture
    // after it need not wait for the GUI thread's next frame to free them.
    SSharedHeld held(m_sharedSection);
    CScopedLock lock(m_presentLock);
    if (m_free.empty() && m_renderer != nullptr)
      ReleaseDiscarded();
  }
  {
    CScopedLock lock(m_presentLock);
    if (m_renderGui)
    {
      const CDeadline deadline(timeoutMs);
      bool success = !m_free.empty();
      const bool waiting = !success;
      if (waiting)
      {
        // After a discard the buffers wait for the GUI thread's FrameMove;
        // a GUI thread in FrameWait would otherwise sleep through its whole
        // time-out, with no frame coming to wake it.
        ++m_bufferWaiters;
        m_presentEvent.NotifyAll();
      }
      while (!success)
      {
        // Setting the stop flag alone wakes nobody, so the wait goes in slices of at most 50 ms.
        // With a time-out of 120 ms and no wake-up, the loop looks again after about 50, 100 and
        // 120 ms.
        const unsigned slice = timeoutMs < 0 ? 50u
                                             : std::min(50u, static_cast<unsigned>(timeoutMs));
        m_presentEvent.Wait(m_presentLock, std::min(slice, deadline.Remaining()));
        if (!m_free.empty())
          success = true;
        else if (deadline.Passed() || stop)
          break;
      }
      if (waiting)
        --m_bufferWaiters;
      if (!success)
      {
        if (timeoutMs != 0 && !stop)
        {
          CLog::Log(LOGWARNING, "CRenderManager::WaitForBuffer - timeout waiting for buffer");
          // After the third time-out in a row the GUI thread is taken to have stopped drawing.
          // Later calls use the branch below, which drops pictures so that playback goes on, until
          // FrameMove sets the flag again. Polls with a time-out of 0 do not count.
          if (++m_bufferWaitTimeouts > 2)
            m_renderGui = false;
        }
        return -1;
      }
      m_bufferWaitTimeouts = 0;
      // The front of the free list is the buffer the next picture goes into. Overlays left from
      // its last use go now, before AddOverlay attaches new ones to it.
      m_overlays->Release(m_free.front());
      return static_cast<int>(m_queued.size() + m_discard.size());
    }

    m_renderGui = false;
    const double now = Now();
    // With no GUI thread drawing, nobody takes pictures off the queue. The wait lasts until the
    // oldest one is due, between 0 and 20 ms, and then the whole queue is discarded. That keeps
    // the decoder near real time instead of letting it run freely.
    const double next = m_queued.empty() ? now + 0.02 : m_slots[m_queued.front()].timestamp;
    const int waitMs = std::clamp(static_cast<int>((next - now) * 1000.0), 0, 20);
    if (waitMs > 0)
      m_presentEvent.Wait(m_presentLock, static_cast<unsigned>(waitMs));
  }
  // The shared section comes before the presentation lock.
  DiscardBuffer();
  return 0;
}

void CVRINRenderManager::AddOverlay(CDVDOverlay* overlay, double pts)
{
  SSharedHeld held(m_sharedSection);
  CScopedLock lock(m_presentLock);
  // The overlay is tied to the front of the free list, the buffer FlipPage queues next. It must
  // come after WaitForBuffer, which empties that buffer's overlays, and before FlipPage, which
  // takes the buffer off the list.
  if (m_free.empty())
    return;
  m_overlays->AddOverlay(overlay, pts, m_free.front());
}

// Gives -1 without a renderer, a free buffer or an image, 1 when the renderer takes the picture
// itself, and the buffer index when the copy is made here. The buffer stays at the front of the
// free list until FlipPage queues it.
int CVRINRenderManager::AddVideoPicture(DecodedPicture& picture)
{
  SSharedHeld held(m_sharedSection);
  if (m_renderer == nullptr)
    return -1;
  int index = -1;
  {
    CScopedLock lock(m_presentLock);
    if (m_free.empty())
      return -1;
    index = m_free.front();
  }
  // Only this thread takes buffers off the free list, and the GUI thread
  // touches none while it is free: the picture is copied without the
  // presentation lock, so that the GUI's step never waits for the copy.
  if (m_renderer->AddVideoPicture(&picture, index))
    return 1;

  RenderBufferImage image;
  if (m_renderer->GetImage(&image, index) < 0)
    return -1;
  switch (m_format)
  {
    case RENDER_FMT_YUV420P:
    case RENDER_FMT_YUV420P10:
    case RENDER_FMT_YUV420P16:
      CDVDCodecUtils::CopyPlanarToImage(&image, &picture);
      break;
    case RENDER_FMT_NV12:
      CDVDCodecUtils::CopyNV12ToImage(&image, &picture);
      break;
    case RENDER_FMT_UYVY422:
    case RENDER_FMT_YUYV422:
      CDVDCodecUtils::CopyPackedToImage(&image, &picture);
      break;
    default:
      break;
  }
  m_renderer->ReleaseImage(index, false);
  return index;
}

// The caller holds the shared section and has checked the renderer. Method 0 is kept, an
// unsupported one becomes 1, and 1 is replaced by the renderer's own choice. If 5 is not
// supported, the result is therefore whatever the renderer's AutoInterlaceMethod() gives.
int CVRINRenderManager::AutoInterlaceMethodInternal(int method)
{
  if (method == 0)
    return 0;
  if (!m_renderer->SupportsInterlaceMethod(method))
    method = 1;
  if (method == 1)
    method = m_renderer->AutoInterlaceMethod();
  return method;
}

int CVRINRenderManager::AutoInterlaceMethod(int method)
{
  SSharedHeld held(m_sharedSection);
  if (m_renderer == nullptr)
    return method == 0 ? 0 : 1;
  return AutoInterlaceMethodInternal(method);
}

void CVRINRenderManager::FlipPage(const std::atomic<bool>& stop, double timestamp, double pts,
                                  int source, FieldSync sync)
{
  (void)source;
  SSharedHeld held(m_sharedSection);
  if (stop || m_renderer == nullptr)
    return;

  const CVideoSettings video = CMediaSettings::Get().GetCurrentVideoSettings();
  int mode = video.deinterlaceMode;
  const int method = AutoInterlaceMethodInternal(video.interlaceMethod);
  if (CAdvancedSettings::GetInstance().videoDisableBackgroundDeinterlace &&
      !CGraphicContext::GetInstance().IsFullScreenVideo())
    mode = 0;

  PresentMethod presentMethod = PresentMethodSingle;
  // Mode 0 shows the whole picture and forgets its field order. Mode 1 does so too for a picture
  // without field order, and deinterlaces the others by the method.
  if (mode == 0)
  {
    sync = FieldNone;
  }
  else if (!(mode == 1 && sync == FieldNone))
  {
    bool invert = false;
    switch (method)
    {
      case 2:
        presentMethod = PresentMethodBlend;
        break;
      case 3:
        presentMethod = PresentMethodWeave;
        invert = true;
        break;
      case 4:
        presentMethod = PresentMethodWeave;
        break;
      case 5:
        presentMethod = PresentMethodBob;
        invert = true;
        break;
      case 6:
      case 17:
      case 18:
      case 30:
        presentMethod = PresentMethodBob;
        break;
      default:
        break;
    }
    // Mode 2 deinterlaces pictures without field order as well, starting from the top field. The
    // inverting methods then swap the field: method 3 with FieldNone becomes FieldTop here and
    // ends as a weave with FieldBottom.
    if (mode == 2 && sync == FieldNone)
      sync = FieldTop;
    if (invert)
      sync = sync == FieldBottom ? FieldTop : FieldBottom;
  }

  // FrameFinish holds the GUI thread until the timestamp in full screen. The limit keeps a
  // timestamp far in the future from stalling it for longer than about five seconds.
  const double limit = Now() + 5.0;
  if (timestamp > limit)
    timestamp = limit;

  CScopedLock lock(m_presentLock);
  if (m_free.empty())
    return;
  const int index = m_free.front();
  m_slots[index] = {pts, timestamp, sync, presentMethod};
  m_queued.push_back(index);
  m_free.pop_front();
  // The step is changed just when the GUI side is idle. In the middle of a frame it is left alone,
  // and FrameFinish sets it to ready when it finds something queued.
  if (m_presentStep == PresentStepIdle)
  {
    m_presentStep = PresentStepReady;
    m_presentEvent.NotifyAll();
  }
}

void CVRINRenderManager::DiscardBuffer()
{
  SSharedHeld held(m_sharedSection);
  CScopedLock lock(m_presentLock);
  while (!m_queued.empty())
  {
    // Not straight to the free list: the renderer may still need the buffer as a reference, which
    // ReleaseDiscarded checks.
    m_discard.push_back(m_queued.front());
    m_queued.pop_front();
  }
  // Makes the picture on show due at once. FrameFinish reads this timestamp again when the
  // notification below wakes it, and stops waiting.
  m_slots[m_presentSource].timestamp = Now();
  if (m_presentStep == PresentStepReady)
    m_presentStep = PresentStepIdle;
  m_presentEvent.NotifyAll();
}

bool CVRINRenderManager::GetStats(double& sleepTime, double& pts, int& queued, int& discard)
{
  CScopedLock lock(m_presentLock);
  // Measured when the picture was chosen: the seconds left until it was due, negative when it was
  // late.
  sleepTime = m_sleepTime;
  pts = m_presentPts;
  queued = static_cast<int>(m_queued.size());
  discard = static_cast<int>(m_discard.size());
  return true;
}

bool CVRINRenderManager::Supports(ERENDERFEATURE feature)
{
  SSharedHeld held(m_sharedSection);
  return m_renderer != nullptr && m_renderer->Supports(feature);
}

bool CVRINRenderManager::SupportsDeinterlaceMode(int mode)
{
  SSharedHeld held(m_sharedSection);
  return m_renderer != nullptr && m_renderer->SupportsDeinterlaceMode(mode);
}

bool CVRINRenderManager::SupportsInterlaceMethod(int method)
{
  SSharedHeld held(m_sharedSection);
  return m_renderer != nullptr && m_renderer->SupportsInterlaceMethod(method);
}

bool CVRINRenderManager::SupportsScalingMethod(int method)
{
  SSharedHeld held(m_sharedSection);
  return m_renderer != nullptr && m_renderer->Supports(method);
}

void CVRINRenderManager::GetVideoRect(CRect& source, CRect& dest, CRect& view)
{
  SSharedHeld held(m_sharedSection);
  if (m_renderer != nullptr)
    m_renderer->GetVideoRect(source, dest, view);
}

float CVRINRenderManager::GetAspectRatio()
{
  SSharedHeld held(m_sharedSection);
  return m_renderer != nullptr ? m_renderer->GetAspectRatio() : 1.0f;
}

int CVRINRenderManager::GetResolution()
{
  SSharedHeld held(m_sharedSection);
  return m_renderer != nullptr ? m_renderer->GetResolution() : -1;
}

// ----------------------------------------------------------- player thread

void CVRINRenderManager::PreInit()
{
  LockExclusiveReleasingGui();
  SExclusiveHeld held(m_sharedSection);
  // The refresh control starts afresh. The zeros in the history count as measurements, so the
  // average builds up slowly over the first thirty frames.
  m_presentCorrection = 0.0;
  m_presentError = 0.0;
  m_errorIndex = 0;
  std::fill(std::begin(m_errorHistory), std::end(m_errorHistory), 0.0);
  m_started = false;
  // The renderer object outlives UnInit and is used again for the next file, so the factory runs
  // just when there is none.
  if (m_renderer == nullptr)
    m_renderer = m_factory();
  UpdateDisplayLatency();
  // A provisional size until Configure works out the real one. Flush rebuilds the free list from
  // this value.
  m_queueSize = 2;
  m_lateFramesSkipped = 0;
  // The player thread opens a file while the application thread waits for
  // it: the renderer's own preparation, device work, waits for the first
  // configuration unless this is the render thread.
  CRenderSystemDX* renderSystem = RenderSystem();
  m_rendererPreInitPending = renderSystem != nullptr && !renderSystem->IsRenderThread();
  if (!m_rendererPreInitPending)
    m_renderer->PreInit();
}

void CVRINRenderManager::UnInit()
{
  LockExclusiveReleasingGui();
  SExclusiveHeld held(m_sharedSection);
  m_started = false;
  m_overlays->Flush();
  // The fonts' glyph textures are device objects too.
  OnRenderThread([this] {
    GetServices<VideoRenderServices>()->unloadSubtitleFonts();
    if (m_renderer != nullptr)
      m_renderer->UnInit();
  });
}

void CVRINRenderManager::SetViewMode(int mode)
{
  {
    SSharedHeld held(m_sharedSection);
    if (m_renderer != nullptr)
      m_renderer->SetViewMode(mode);
  }
  // Sent after the shared hold is gone, so that nothing it sets off runs inside the section.
  CGUIInfoManager::SetAVInfoChanged();
}

// -------------------------------------------------------------- GUI thread

void CVRINRenderManager::FrameMove()
{
  SSharedHeld held(m_sharedSection);
  if (m_renderer == nullptr)
    return;
  CScopedLock lock(m_presentLock);
  // A second field that comes too late is skipped in favour of the next picture. With the current
  // one due at 10.00 s and the next at 10.04 s, this happens once the clock has passed 10.02 s.
  if (m_presentStep == PresentStepSecondField && !m_queued.empty())
  {
    const double now = Now();
    const double current = m_slots[m_presentSource].timestamp;
    const double next = m_slots[m_queued.front()].timestamp;
    if (now > current + (next - current) * 0.5)
    {
      m_presentStep = PresentStepReady;
      m_presentEvent.NotifyAll();
    }
  }
  // Separate tests let one call go from ready through flip to frame. When the next picture is
  // still too early the step stays ready, and the next call tries again.
  if (m_presentStep == PresentStepReady)
    PrepareNextRender();
  if (m_presentStep == PresentStepFlip)
  {
    m_renderer->FlipPage(m_presentSource);
    m_presentStep = PresentStepFrame;
    m_presentEvent.NotifyAll();
  }
  ReleaseDiscarded();
  m_renderGui = true;
}

void CVRINRenderManager::ReleaseDiscarded()
{
  for (auto it = m_discard.begin(); it != m_discard.end();)
  {
    // Needs the shared section, the presentation lock and a renderer. A buffer still needed as a
    // reference stays listed while the GUI draws; once drawing has stopped it is released all the
    // same, since otherwise the decoder could run out of buffers.
    if (m_renderer->NeedBufferForRef(*it) && m_renderGui)
    {
      ++it;
      continue;
    }
    m_renderer->ReleaseBuffer(*it);
    m_overlays->Release(*it);
    m_free.push_back(*it);
    it = m_discard.erase(it);
  }
}

void CVRINRenderManager::PrepareNextRender()
{
  // Flush empties the queue without changing the step, so ready can meet an empty queue here.
  // Going back to idle lets the next FlipPage set ready again.
  if (m_queued.empty())
  {
    CLog::Log(LOGERROR,
              "CRenderManager::PrepareNextRender - asked to prepare with nothing available");
    m_presentStep = PresentStepIdle;
    m_presentEvent.NotifyAll();
    return;
  }
  const double clock = Now();
  const double frametime = 1.0 / GetMaximumFPS();
  const bool fullScreen = CGraphicContext::GetInstance().IsFullScreenVideo();
  double correction = 0.0;
  CVideoReferenceClock* reference = CVideoReferenceClock::GetCreated();
  // In full screen with a running reference clock a picture is given one more frame time before it
  // counts as late, unless the clock still reads the same as at the last FrameFinish.
  if (reference != nullptr && static_cast<int>(reference->RefreshRate()) > 0 && fullScreen &&
      clock != m_frameFinishClock)
    correction = frametime;

  // Looks from the newest picture back to the first whose predecessor is past its time and which
  // is itself due within a frame time. At clock 10.05, frame time 0.02, no correction and pictures
  // at 10.00, 10.04 and 10.08, the last is too early (10.05 is not above 10.06), so the 10.04 one
  // is taken.
  std::size_t candidate = m_queued.size() - 1;
  while (candidate > 0)
  {
    const std::size_t older = candidate - 1;
    if (clock > m_slots[m_queued[older]].timestamp + correction &&
        clock > m_slots[m_queued[candidate]].timestamp - frametime + correction)
      break;
    candidate = older;
  }

  // In full screen FrameFinish waits for the picture's exact time, so it may be taken up to half a
  // second early. In a window nothing waits there, so it may be one frame time early at most.
  const double limit = fullScreen ? clock + 0.5 : clock + frametime;
  if (m_slots[m_queued[candidate]].timestamp > limit)
    return;

  // The candidate's position is also the number of older pictures in front of it. These were never
  // shown and are counted as skipped.
  for (; candidate > 0; --candidate)
  {
    m_discard.push_back(m_queued.front());
    m_queued.pop_front();
    ++m_lateFramesSkipped;
  }
  m_presentStep = PresentStepFlip;
  // The old picture gives way before its index is overwritten, or that buffer would be lost to all
  // the lists.
  m_discard.push_back(m_presentSource);
  m_presentSource = m_queued.front();
  m_queued.pop_front();
  m_sleepTime = m_slots[m_presentSource].timestamp - clock;
  m_presentPts = m_slots[m_presentSource].pts;
  m_presentEvent.NotifyAll();
}

void CVRINRenderManager::Render(bool clear, unsigned int flags, unsigned int alpha, bool gui)
{
  (void)flags;
  SSharedHeld held(m_sharedSection);
  if (m_renderer == nullptr)
    return;
  // A renderer in the GUI layer draws its picture in the gui call, any other in the call without
  // gui. The overlays are drawn in the gui call in both cases, after the picture when both fall
  // into it.
  const bool guiLayer = m_renderer->IsGuiLayer();
  if (!gui && guiLayer)
    return;
  PresentMethod method;
  {
    CScopedLock lock(m_presentLock);
    // Copied under the lock, which is let go before drawing. The video thread can then go on
    // queueing pictures while this one is drawn.
    method = m_slots[m_presentSource].presentMethod;
  }
  if (!gui || guiLayer)
  {
    if (method == PresentMethodBob)
      PresentFields(clear, 0, alpha);
    else if (method == PresentMethodWeave)
      PresentFields(clear, 0x200, alpha);
    else if (method == PresentMethodBlend)
      PresentBlend(clear, alpha);
    else
      PresentSingle(clear, alpha);
  }
  if (gui)
  {
    if (!guiLayer)
      m_renderer->Update();
    int source;
    {
      CScopedLock lock(m_presentLock);
      source = m_presentSource;
    }
    m_renderedOverlay = m_overlays->HasOverlay(source);
    CScopedLock gui(CGraphicContext::GetInstance());
    m_overlays->Render(source);
  }
}

void CVRINRenderManager::PresentSingle(bool clear, unsigned int alpha)
{
  FieldSync field;
  {
    CScopedLock lock(m_presentLock);
    field = m_slots[m_presentSource].presentField;
  }
  const unsigned int flags = field == FieldTop ? 0x02 : field == FieldBottom ? 0x01 : 0;
  CScopedLock gui(CGraphicContext::GetInstance());
  m_renderer->RenderUpdate(clear, flags, alpha);
}

void CVRINRenderManager::PresentFields(bool clear, unsigned int flags, unsigned int alpha)
{
  FieldSync field;
  PresentStep step;
  {
    CScopedLock lock(m_presentLock);
    field = m_slots[m_presentSource].presentField;
    step = m_presentStep;
  }
  // The low bits swap between the two steps, so that the other field follows. FieldTop gives 0x82
  // in the first step and 0x101 in the second; FieldBottom gives 0x81 and 0x102. A weave adds
  // 0x200 to each.
  if (step == PresentStepSecondField)
    flags |= field == FieldTop ? 0x101 : 0x102;
  else
    flags |= field == FieldBottom ? 0x81 : 0x82;
  CScopedLock gui(CGraphicContext::GetInstance());
  m_renderer->RenderUpdate(clear, flags, alpha);
}

void CVRINRenderManager::PresentBlend(bool clear, unsigned int alpha)
{
  FieldSync field;
  {
    CScopedLock lock(m_presentLock);
    field = m_slots[m_presentSource].presentField;
  }
  CScopedLock gui(CGraphicContext::GetInstance());
  // Two draws are laid over each other, the second at half the alpha: 255 becomes 127. It must not
  // clear, or the first draw would be lost.
  if (field == FieldBottom)
  {
    m_renderer->RenderUpdate(clear, 0x05, alpha);
    m_renderer->RenderUpdate(false, 0x02, alpha >> 1);
  }
  else
  {
    m_renderer->RenderUpdate(clear, 0x06, alpha);
    m_renderer->RenderUpdate(false, 0x01, alpha >> 1);
  }
}

void CVRINRenderManager::FrameFinish()
{
  double timestamp;
  PresentMethod method;
  {
    CScopedLock lock(m_presentLock);
    timestamp = m_slots[m_presentSource].timestamp;
    method = m_slots[m_presentSource].presentMethod;
  }
  if (CGraphicContext::GetInstance().IsFullScreenVideo())
  {
    CScopedExit exit(CGraphicContext::GetInstance());
    // The frame is drawn while it waits for its time, not after it at the
    // present: a software rasteriser's frame is then ready when it is due.
    // Outside the locks, which other threads take meanwhile.
    CRenderSystemDX* renderSystem = RenderSystem();
    if (renderSystem != nullptr && timestamp > Now())
      renderSystem->SubmitDrawing();
    {
      // A flush makes the frame shown due at once: the next one, of what
      // comes after the flush, is not held behind this one's time.
      CScopedLock lock(m_presentLock);
      for (;;)
      {
        // Read again after every wake-up, because DiscardBuffer may have set it to now. The last 2
        // to 3 ms are left to WaitPresentTime for a finer wait: with 20 ms to go this one lasts 18
        // ms.
        timestamp = m_slots[m_presentSource].timestamp;
        const double leftMs = (timestamp - Now()) * 1000.0 - 2.0;
        if (leftMs < 1.0)
          break;
        m_presentEvent.Wait(m_presentLock, static_cast<unsigned>(leftMs));
      }
    }
    WaitPresentTime(timestamp);
  }
  // Kept for PrepareNextRender, which compares it with the clock when it judges lateness.
  m_frameFinishClock = Now();

  CScopedLock lock(m_presentLock);
  // Bob and weave show one buffer in two passes, so the first leads to the second field and not to
  // idle. The present source stays the same for both.
  if (m_presentStep == PresentStepFrame)
  {
    m_presentStep = (method == PresentMethodBob || method == PresentMethodWeave)
                        ? PresentStepSecondField
                        : PresentStepIdle;
  }
  else if (m_presentStep == PresentStepSecondField)
  {
    m_presentStep = PresentStepIdle;
  }
  // Pictures queued during this frame found the step busy, so FlipPage did not set ready. Without
  // this line they would wait until another picture is queued while idle.
  if (m_presentStep == PresentStepIdle && !m_queued.empty())
    m_presentStep = PresentStepReady;
  m_presentEvent.NotifyAll();
}

void CVRINRenderManager::WaitPresentTime(double presentTime)
{
  CVideoReferenceClock* reference = CVideoReferenceClock::GetCreated();
  double interval = 0.0;
  const double fps = reference != nullptr ? reference->RefreshRate(&interval) : -1.0;
  // Without a running reference clock there is no refresh to steer, so a plain wait has to do.
  if (fps <= 0.0 || interval <= 0.0)
  {
    CDVDClock::WaitUntilAbsolute(presentTime * TIME_BASE);
    return;
  }
  CDVDClock* master = CDVDClock::ActiveClock();
  // The master clock is correcting drift itself. Steering the refresh at the same time would have
  // two controls working against each other, so this one starts again from zero.
  if (master != nullptr && master->DriftCorrection() != 0.0)
  {
    CDVDClock::WaitUntilAbsolute(presentTime * TIME_BASE);
    m_presentCorrection = 0.0;
    m_presentError = 0.0;
    return;
  }
  const double clock = CDVDClock::WaitUntilAbsolute(presentTime * TIME_BASE) / TIME_BASE;
  // The error is in refresh intervals and is 0 when the wait ends half an interval after the due
  // time. Ending 0.8 intervals late gives 0.3.
  double error = (clock - presentTime) / interval - 0.5;
  m_presentError = error;
  if (error < -0.5 || error > 0.5)
  {
    // Whole intervals do not matter to the phase, so the error is wrapped into -0.5 to 0.5. For
    // 0.7, fmod(1.2, 1) - 0.5 gives -0.3. fmod keeps the sign, so -0.8 stays -0.8 and the step
    // below makes it 0.2. m_presentError keeps the unwrapped value.
    error = std::fmod(error + 0.5, 1.0) - 0.5;
    if (error < -0.5)
      error += 1.0;
    else if (error > 0.5)
      error -= 1.0;
  }
  // A ring of the last thirty errors. The wrap here and the divisor of the average belong
  // together, in GetVSyncState too.
  m_errorIndex = (m_errorIndex + 1) % 30;
  m_errorHistory[m_errorIndex] = error;
  double average = 0.0;
  for (double entry : m_errorHistory)
    average += entry;
  average /= 30.0;
  // The average acts directly and also builds up in the correction, which is held within 0.1
  // either way so that a long offset cannot wind it up. Starting from 0, an average of 0.2 makes
  // the correction 0.002 and the factor 1 - 0.002 - 0.00002 = 0.99798.
  m_presentCorrection = std::clamp(m_presentCorrection + average * 0.01, -0.1, 0.1);
  reference->SetFineAdjust(1.0 - average * 0.01 - m_presentCorrection * 0.01);
}

std::string CVRINRenderManager::GetVSyncState()
{
  double average = 0.0;
  for (double entry : m_errorHistory)
    average += entry;
  average /= 30.0;
  // Rounds halves upwards, for negative values too: 2.5 becomes 3 and -1.5 becomes -1. The error
  // is shown without its sign.
  const auto round = [](double x) { return static_cast<int>(std::floor(x + 0.5)); };
  char text[64];
  std::snprintf(text, sizeof(text), "sync:%+3d%% avg:%3d%% error:%2d%%",
                round(m_presentCorrection * 100), round(average * 100),
                std::abs(round(m_presentError * 100)));
  return text;
}

void CVRINRenderManager::FrameWait(int ms)
{
  CScopedLock lock(m_presentLock);
  const CDeadline deadline(ms);
  // Lets the GUI thread rest until there is something to show. It also returns when the video
  // thread waits for a buffer while discarded ones are listed, since the next FrameMove is what
  // gives those back.
  while (m_presentStep == PresentStepIdle && !(m_bufferWaiters > 0 && !m_discard.empty()) &&
         !deadline.Passed())
    m_presentEvent.Wait(m_presentLock, deadline.Remaining());
}

bool CVRINRenderManager::HasFrame()
{
  CScopedLock lock(m_presentLock);
  return m_presentStep == PresentStepFrame || m_presentStep == PresentStepSecondField;
}

CVRINRenderManager::PresentStep CVRINRenderManager::GetPresentStep()
{
  CScopedLock lock(m_presentLock);
  return m_presentStep;
}

CVRINRenderManager::SPresentSlot CVRINRenderManager::QueuedSlot(std::size_t i)
{
  CScopedLock lock(m_presentLock);
  // A copy made under the lock, so it stays valid after the queue moves on. A position past the
  // end gives a default slot.
  return i < m_queued.size() ? m_slots[m_queued[i]] : SPresentSlot();
}

void CVRINRenderManager::UpdateResolution()
{
  // Configure sets the flag, and it is acted on once per configuration. The test comes first so
  // that an ordinary frame does not pay for the exclusive hold.
  if (!m_reconfigured)
    return;
  LockExclusiveReleasingGui();
  SExclusiveHeld held(m_sharedSection);
  CGraphicContext& context = CGraphicContext::GetInstance();
  if (context.IsFullScreenVideo() && context.IsFullScreenRoot() && m_renderer != nullptr)
    context.SetVideoResolution(static_cast<ResolutionIndex>(m_renderer->GetResolution()), false);
  m_reconfigured = false;
  CGUIInfoManager::SetAVInfoChanged();
}

bool CVRINRenderManager::IsGuiLayer()
{
  SSharedHeld held(m_sharedSection);
  if (m_renderer == nullptr)
    return false;
  // m_renderedOverlay tells whether the last gui pass of Render had an overlay. It keeps the
  // answer true after the overlay has gone, until another gui pass finds none.
  if (m_renderer->IsGuiLayer() || m_renderedOverlay)
    return true;
  int source;
  {
    CScopedLock lock(m_presentLock);
    source = m_presentSource;
  }
  return m_overlays->HasOverlay(source);
}

bool CVRINRenderManager::IsVideoLayer()
{
  SSharedHeld held(m_sharedSection);
  return m_renderer != nullptr && !m_renderer->IsGuiLayer();
}

void CVRINRenderManager::Update()
{
  LockExclusiveReleasingGui();
  SExclusiveHeld held(m_sharedSection);
  if (m_renderer != nullptr)
    OnRenderThread([this] { m_renderer->Update(); });
}

// -------------------------------------------------------------- any thread

bool CVRINRenderManager::Flush()
{
  if (m_renderer == nullptr)
    return true;
  // The application thread does the work itself, as it is the one that serves the message posted
  // below. It would otherwise wait for its own answer.
  if (IsApplicationThread())
  {
    CLog::Log(LOGDEBUG, "%s - flushing renderer", "CVRINRenderManager::Flush");
    LockExclusiveReleasingGui();
    SExclusiveHeld held(m_sharedSection);
    m_renderer->Flush();
    m_overlays->Flush();
    CScopedLock lock(m_presentLock);
    m_queued.clear();
    m_discard.clear();
    m_free.clear();
    // The same layout as after Configure: buffer 0 on show, the rest free. The present step is
    // left as it is, and PrepareNextRender copes with a ready step and an empty queue.
    m_presentSource = 0;
    for (int i = 1; i < m_queueSize; ++i)
      m_free.push_back(i);
    m_presentEvent.NotifyAll();
    m_flushEvent.Set();
    return true;
  }
  // Reset before the message goes out; the other way round a quick flush could be wiped out and
  // the wait would run its full second. The caller must hold no shared hold, since the flush takes
  // the section exclusively.
  m_flushEvent.Reset();
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgFlushVideoRenderer);
  if (!m_flushEvent.WaitMSec(1000))
  {
    CLog::Log(LOGERROR, "%s - timed out waiting for renderer to flush",
              "CVRINRenderManager::Flush");
    return false;
  }
  return true;
}

void CVRINRenderManager::AddCleanup(OVERLAY::COverlay* overlay)
{
  // Without the shared section: a release inside it (a slot reused on the
  // video thread) would wait on itself behind a pending exclusive holder.
  // The overlay renderer lives as long as this manager; while it goes, at
  // exit, no main thread remains to wait for.
  if (!m_overlays)
  {
    delete overlay;
    return;
  }
  m_overlays->AddCleanup(overlay);
}

void CVRINRenderManager::UpdateDisplayLatency()
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  float refresh = context.GetFPS();
  // In a window the refresh rate is passed as 0, so the latency does not depend on the screen's
  // rate.
  if (context.GetVideoResolution() == ResWindow)
    refresh = 0.0f;
  m_displayLatency = CAdvancedSettings::GetInstance().GetDisplayLatency(refresh);
  CLog::Log(LOGDEBUG, "CRenderManager::UpdateDisplayLatency - Latency set to %1.0f msec",
            m_displayLatency * 1000.0);
}

void CVRINRenderManager::SetupScreenshot()
{
  SSharedHeld held(m_sharedSection);
  if (m_renderer != nullptr)
    m_renderer->SetupScreenshot();
}

CRenderCapture* CVRINRenderManager::AllocRenderCapture()
{
  return new CRenderCapture();
}

void CVRINRenderManager::ReleaseRenderCapture(CRenderCapture* capture)
{
  if (capture == nullptr)
    return;
  CScopedLock lock(m_captCritSect);
  // Off the list first: a continuous or pending capture may still be on it, and ManageCaptures
  // would then touch a deleted object.
  RemoveCapture(capture);
  if (IsApplicationThread())
  {
    delete capture;
    return;
  }
  // The GPU may still be writing into it: the GUI thread deletes it.
  capture->m_state = CAPTURE_STATE_DELETE_PENDING;
  m_captures.push_back(capture);
  m_hasCaptures = true;
}

void CVRINRenderManager::Capture(CRenderCapture* capture, unsigned int width, unsigned int height,
                                 int flags)
{
  if (capture == nullptr)
    return;
  CScopedLock lock(m_captCritSect);
  // A capture may be armed again while still listed. Removing it first keeps it from being on the
  // list, and so handled, twice.
  RemoveCapture(capture);
  capture->m_state = CAPTURE_STATE_RENDER_PENDING;
  capture->m_userState = CAPTURE_STATE_WORKING;
  capture->m_width = width;
  capture->m_height = height;
  capture->m_flags = flags;
  capture->m_event.Reset();

  // On the application thread an immediate capture is drawn within this call, and a single one
  // never enters the list. From another thread the flag cannot skip the queue, because the drawing
  // belongs to the GUI thread, so ManageCaptures takes it up.
  if ((flags & CAPTURE_FLAG_IMMEDIATELY) && IsApplicationThread())
  {
    RenderCapture(capture);
    capture->m_userState = capture->m_state;
    capture->m_event.Set();
    if (!(flags & CAPTURE_FLAG_CONTINUOUS))
      return;
  }
  m_captures.push_back(capture);
  m_hasCaptures = true;
}

void CVRINRenderManager::ManageCaptures()
{
  // Spares a frame without captures the lock. One added just after this test is taken up on the
  // next call.
  if (!m_hasCaptures)
    return;
  CScopedLock lock(m_captCritSect);
  for (auto it = m_captures.begin(); it != m_captures.end();)
  {
    CRenderCapture* capture = *it;
    if (capture->m_state == CAPTURE_STATE_DELETE_PENDING)
    {
      delete capture;
      it = m_captures.erase(it);
      continue;
    }
    if (capture->m_state == CAPTURE_STATE_RENDER_PENDING)
      RenderCapture(capture);
    else if (capture->m_state == CAPTURE_STATE_READOUT_PENDING)
      capture->ReadOut();

    // Reached in the same call that drew or read the capture, so a quick one finishes within one
    // frame. The user state is set before the event, so that a woken requester finds the result.
    if (capture->m_state == CAPTURE_STATE_DONE || capture->m_state == CAPTURE_STATE_FAILED)
    {
      capture->m_userState = capture->m_state;
      capture->m_event.Set();
      if (capture->m_flags & CAPTURE_FLAG_CONTINUOUS)
      {
        // A continuous capture stays listed and is armed again at once. When it can read back
        // asynchronously, the next drawing starts now, so one call publishes the last picture and
        // draws the next instead of taking turns.
        capture->m_state = CAPTURE_STATE_RENDER_PENDING;
        // This frame's drawing overlaps the read-back of the last.
        if (capture->m_asyncSupported && !(capture->m_flags & CAPTURE_FLAG_IMMEDIATELY))
          RenderCapture(capture);
      }
      else
      {
        it = m_captures.erase(it);
        continue;
      }
    }
    ++it;
  }
  // Cleared under the lock, so an entry being added by Capture at the same time is not missed.
  if (m_captures.empty())
    m_hasCaptures = false;
}

void CVRINRenderManager::RenderCapture(CRenderCapture* capture)
{
  SSharedHeld held(m_sharedSection);
  // On success the renderer is left to set the state. Failure is recorded here, so that a
  // requester waiting for the event is told instead of being left pending.
  if (m_renderer == nullptr || !m_renderer->RenderCapture(capture))
    capture->m_state = CAPTURE_STATE_FAILED;
}

void CVRINRenderManager::RemoveCapture(CRenderCapture* capture)
{
  // The caller holds the capture lock. A capture that is not listed is no error, and the object
  // itself is not deleted.
  m_captures.remove(capture);
}

float CVRINRenderManager::GetMaximumFPS()
{
  // PrepareNextRender takes the inverse as its frame time: 1000 gives 1 ms, so that pictures are
  // hardly taken early, while a rate of 50 gives 20 ms. The reference clock's rate is preferred,
  // and the graphic context's stands in when there is none.
  if (CSettings::Get().GetInt("videoscreen.vsync") == 0)
    return 1000.0f;
  CVideoReferenceClock* reference = CVideoReferenceClock::GetCreated();
  float fps = reference != nullptr ? static_cast<float>(reference->RefreshRate()) : -1.0f;
  if (fps <= 0.0f)
    fps = CGraphicContext::GetInstance().GetFPS();
  return fps;
}
