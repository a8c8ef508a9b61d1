#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/Thread.h"

#include <cstdint>
#include <functional>
#include <memory>

class CVideoSync;

// The process's display clock. It counts host-counter ticks, but while its
// thread runs a blank detector it advances by whole refresh periods (times a
// speed factor) at each vertical blank, so that playback follows the
// display's real rate; reads between blanks are interpolated. Without a
// detector it follows the host counter.
class CVideoReferenceClock : public CThread
{
public:
  using Counter = std::function<int64_t()>;
  using SyncFactory = std::function<std::unique_ptr<CVideoSync>(CVideoReferenceClock& clock)>;

  // On CLOCK_MONOTONIC, with the DRM detector.
  CVideoReferenceClock();
  // On a counter and detector of the caller's (tests).
  CVideoReferenceClock(Counter counter, int64_t frequency, SyncFactory factory);
  ~CVideoReferenceClock() override;

  // The process's clock, made on first use; the other form never makes it.
  static CVideoReferenceClock& Get();
  static CVideoReferenceClock* GetCreated();

  int64_t CurrentTicks(bool interpolated = true);
  // Blocks until the clock reaches target; returns the ticks reached.
  int64_t WaitForTicks(int64_t target);
  // 1.0 unless blanks are counted.
  double SpeedFactor();
  // Kept only while blanks are counted.
  void SetSpeedFactor(double factor);
  // The display's rate while blanks are counted (and the tick interval of a
  // period, speed factor / rate), else -1.
  double RefreshRate(double* interval = nullptr);
  // The graphic context's news of a display-mode change.
  void RefreshRateChanged();
  // Starts counting blanks when "videoplayer.usedisplayasclock" is on; the
  // GUI lock is given up meanwhile, since the thread takes it.
  void StartClock();
  void StopClock();
  void SetFineAdjust(double fineAdjust);

  int64_t Frequency() const { return m_frequency; }
  int64_t HostCounter() const { return m_counter(); }
  // For the full-screen video's info line.
  bool UsingVBlank();
  int TotalMissedVBlanks();

protected:
  void Process() override;

private:
  void OnBlank(int numBlanks, int64_t time);
  // Under m_section.
  void UpdateClock(int numBlanks, bool checkMissed);
  int64_t MissedDeadline() const;
  void CountMissedBlanks(int64_t now);

  const Counter m_counter;
  const int64_t m_frequency;
  const SyncFactory m_factory;

  int64_t m_currentTicks = 0;
  int64_t m_lastIntTime = 0;
  double m_fraction = 0.0;
  double m_speedFactor = 1.0;
  int64_t m_clockOffset = 0;
  double m_fineAdjust = 1.0;
  bool m_usingVBlank = false;
  double m_refreshRate = 0.0;
  int m_missedVBlanks = 0;
  int m_totalMissedVBlanks = 0;
  int64_t m_vblankTime = 0;
  CEvent m_vblankEvent;
  CCriticalSection m_section;
  CVideoSync* m_videoSync = nullptr;
};
