#pragma once

#include "core/Condition.h"
#include "core/CriticalSection.h"
#include "core/Event.h"
#include "player/video/RenderInfo.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CDVDOverlay;
class CRect;
class CRenderCapture;
class CWinRenderer;
namespace OVERLAY
{
class COverlay;
class COverlayRenderer;
} // namespace OVERLAY
struct DecodedPicture;
enum ERENDERFEATURE : int;

// Shared holders for every use of the renderer, one exclusive holder for
// configuration and flush. A holder waiting on the render thread runs the
// render calls other threads queued meanwhile: the exclusive holder's
// renderer work may be one of them.
class CRenderSharedSection
{
public:
  void LockShared();
  void UnlockShared();
  void LockExclusive();
  void UnlockExclusive();

private:
  void WaitSlice(std::unique_lock<std::mutex>& lock);

  std::mutex m_mutex;
  std::condition_variable m_cond;
  std::thread::id m_owner;
  unsigned m_exclusiveDepth = 0;
  unsigned m_sharedCount = 0;
};

// The hand-over of decoded pictures between the video stream player's
// thread and the GUI thread: six presentation slots in three lists, the
// presentation steps the GUI thread advances once per frame, and the armed
// render captures.
class CVRINRenderManager
{
public:
  enum PresentStep
  {
    PresentStepIdle = 0,
    PresentStepFlip,
    PresentStepFrame,
    PresentStepSecondField,
    PresentStepReady,
  };
  enum PresentMethod
  {
    PresentMethodSingle = 0,
    PresentMethodBlend,
    PresentMethodWeave,
    PresentMethodBob,
  };
  enum FieldSync
  {
    FieldNone = 0,
    FieldTop,
    FieldBottom,
  };
  struct SPresentSlot
  {
    double pts = 0.0;
    double timestamp = 0.0;
    FieldSync presentField = FieldNone;
    PresentMethod presentMethod = PresentMethodSingle;
  };

  using RendererFactory = std::function<CWinRenderer*()>;

  // The process's instance; it makes a CWinRenderer on PreInit.
  static CVRINRenderManager& Get();

  explicit CVRINRenderManager(RendererFactory factory = {});
  ~CVRINRenderManager();
  CVRINRenderManager(const CVRINRenderManager&) = delete;
  CVRINRenderManager& operator=(const CVRINRenderManager&) = delete;

  // Producer side (video stream player thread).
  bool Configure(unsigned int width, unsigned int height, unsigned int displayWidth,
                 unsigned int displayHeight, float fps, unsigned int flags, int format,
                 unsigned int extendedFormat, unsigned int orientation, int buffers = 0);
  CRendererCaps GetRenderInfo();
  int WaitForBuffer(const std::atomic<bool>& stop, int timeoutMs);
  // From any thread: a wait for a buffer looks at its stop flag now.
  void WakeBufferWait();
  int AddVideoPicture(DecodedPicture& picture);
  // The overlay belongs to the picture queued next; nothing without a free
  // buffer. Takes a reference to the record.
  void AddOverlay(CDVDOverlay* overlay, double pts);
  void FlipPage(const std::atomic<bool>& stop, double timestamp, double pts, int source = -1,
                FieldSync sync = FieldNone);
  void DiscardBuffer();
  bool GetStats(double& sleepTime, double& pts, int& queued, int& discard);
  bool Supports(ERENDERFEATURE feature);
  bool SupportsDeinterlaceMode(int mode);
  bool SupportsInterlaceMethod(int method);
  bool SupportsScalingMethod(int method);
  int AutoInterlaceMethod(int method);
  void GetVideoRect(CRect& source, CRect& dest, CRect& view);
  float GetAspectRatio();
  int GetResolution();
  bool IsConfigured() const;
  bool IsStarted() const { return m_started; }
  double GetDisplayLatency() const { return m_displayLatency; }
  int GetSkippedFrames() const { return m_lateFramesSkipped; }

  // Player thread.
  void PreInit();
  void UnInit();
  void SetViewMode(int mode);

  // GUI thread.
  void FrameMove();
  void Render(bool clear, unsigned int flags, unsigned int alpha, bool gui = true);
  void FrameFinish();
  // Waits for a frame to present; ends early when the player waits for a
  // buffer that only this thread's FrameMove can free.
  void FrameWait(int ms);
  bool HasFrame();
  void UpdateResolution();
  bool IsGuiLayer();
  bool IsVideoLayer();
  void Update();
  std::string GetVSyncState();

  // Any thread.
  bool Flush();
  void UpdateDisplayLatency();
  void SetupScreenshot();
  float GetMaximumFPS();
  // Keeps a reference to an overlay released on another thread until the
  // next overlay render on the main thread.
  void AddCleanup(OVERLAY::COverlay* overlay);
  OVERLAY::COverlayRenderer& GetOverlayRenderer() { return *m_overlays; }

  // Render captures. Any thread arms and releases them; their GPU work runs
  // on the application's thread, at once for an immediate capture asked
  // there, else in ManageCaptures once per frame after presenting.
  CRenderCapture* AllocRenderCapture();
  void ReleaseRenderCapture(CRenderCapture* capture);
  void Capture(CRenderCapture* capture, unsigned int width, unsigned int height, int flags);
  void ManageCaptures();
  bool HasCaptures() const { return m_hasCaptures; }

  // Flushes and immediate captures happen on the application's thread.
  static bool IsApplicationThread();

  PresentStep GetPresentStep();
  // The i-th queued slot, oldest first (no slot: a default one).
  SPresentSlot QueuedSlot(std::size_t i);
  int GetQueueSize() const { return m_queueSize; }

private:
  void LockExclusiveReleasingGui();
  void PrepareNextRender();
  // Under m_presentLock, a renderer there.
  void ReleaseDiscarded();
  void PresentSingle(bool clear, unsigned int alpha);
  void PresentFields(bool clear, unsigned int flags, unsigned int alpha);
  void PresentBlend(bool clear, unsigned int alpha);
  void WaitPresentTime(double presentTime);
  int AutoInterlaceMethodInternal(int method);
  static double Now();
  void RenderCapture(CRenderCapture* capture);
  void RemoveCapture(CRenderCapture* capture);

  RendererFactory m_factory;
  CWinRenderer* m_renderer = nullptr;
  // Read by IsConfigured without the section.
  std::atomic<bool> m_rendererPreInitPending{false};
  CRenderSharedSection m_sharedSection;
  std::atomic<bool> m_started{false};
  bool m_reconfigured = false;
  std::atomic<bool> m_renderGui{true};
  int m_bufferWaitTimeouts = 0;
  // Player threads in WaitForBuffer, under m_presentLock.
  int m_bufferWaiters = 0;
  std::atomic<double> m_displayLatency{0.0};
  int m_queueSize = 2;
  std::atomic<int> m_lateFramesSkipped{0};
  SPresentSlot m_slots[6];
  std::deque<int> m_free;
  std::deque<int> m_queued;
  std::deque<int> m_discard;
  int m_format = 0;
  double m_sleepTime = 0.0;
  double m_presentPts = 0.0;
  double m_presentCorrection = 0.0;
  double m_presentError = 0.0;
  double m_errorHistory[30] = {};
  int m_errorIndex = 0;
  PresentStep m_presentStep = PresentStepIdle;
  int m_presentSource = 0;
  CConditionVariable m_presentEvent;
  CCriticalSection m_presentLock;
  CEvent m_flushEvent;
  double m_frameFinishClock = 0.0;
  bool m_renderedOverlay = false;
  CCriticalSection m_captCritSect;
  std::list<CRenderCapture*> m_captures;
  std::atomic<bool> m_hasCaptures{false};
  std::unique_ptr<OVERLAY::COverlayRenderer> m_overlays;
};
