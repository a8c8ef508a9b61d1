#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// A detector of vertical blanks for the video reference clock. It runs on the
// clock's thread: Prepare, then RunLoop until it returns, then Teardown.
class CVideoSync
{
public:
  // Called from RunLoop for every wake: the blanks since the last call and
  // the host-counter time of the last one.
  using UpdateClock = std::function<void(int numBlanks, int64_t time)>;

  virtual ~CVideoSync() = default;
  virtual bool Prepare(UpdateClock callback) = 0;
  // Returns on stop, on a lost or reset display, or when the refresh rate
  // changed.
  virtual void RunLoop(const std::atomic<bool>& stop) = 0;
  virtual void Teardown() = 0;
  virtual float DisplayFps() = 0;
  // The display mode may have changed; any thread, under the clock's lock.
  virtual void NoteRefreshChange() {}

  // What a detector reports is read through this: no answer (0, or below
  // 1 Hz) counts as 60, and the whole-number rates of the 1000/1001 modes
  // as the rates they stand for.
  static float NormalizedFps(float fps);

protected:
  UpdateClock m_callback;
  float m_fps = 0.0f;
};
