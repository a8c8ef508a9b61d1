#pragma once

#include <cstdint>

// A stopwatch on the monotonic clock, or in frame-time mode on the GUI frame
// clock so that everything drawn in one frame measures the same instant.
// A new stopwatch is stopped and reads 0.
class CElapsedTimer
{
public:
  explicit CElapsedTimer(bool useFrameTime = false);

  void Start();
  void Stop();
  // Restarts the measurement: a running stopwatch keeps running from now, a
  // stopped one reads 0.
  void Reset();
  float GetElapsedSeconds() const;
  float GetElapsedMilliseconds() const;
  bool IsRunning() const { return m_isRunning; }

private:
  int64_t GetTicks() const;

  float m_timerScale;
  int64_t m_startTick = 0;
  int64_t m_stopTick = 0;
  bool m_isRunning = false;
  bool m_useFrameTime;
};
