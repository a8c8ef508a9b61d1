#pragma once

#include "core/CriticalSection.h"
#include "core/Deadline.h"
#include "core/Observer.h"
#include "core/Thread.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/addons/lib/PVRClientInterface.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace EPG
{
class CEpgInfoTag;
}

namespace PVR
{

class CPVRChannel;

// The skins' view of live TV: a snapshot of the labels, conditions and
// numbers that the thread "PVRGUIInfo" refreshes about once a second from the
// clients, timers and channel groups. Readers on the GUI thread only copy
// from it under the info lock; the thread gathers each step's data without
// that lock and stores it under it, so a slow back-end never holds up a
// frame.
class CPVRGUIInfo : private CThread, public Observer
{
public:
  CPVRGUIInfo();
  ~CPVRGUIInfo() override;

  void Start();
  void Stop();
  // Stop in two steps, for a caller that must not block while it waits.
  void RequestStop() { StopThread(false); }
  bool WaitForStop(unsigned milliseconds) { return WaitForThreadExit(milliseconds); }

  void Notify(const Observable& observable, const ObservableMessage msg) override;

  bool TextInfo(int info, std::string& text) const;
  bool BoolInfo(int info) const;
  int IntInfo(int info) const;
  static bool IsIntInfo(int info);

  int GetDuration() const;
  int GetStartTime() const;
  std::shared_ptr<EPG::CEpgInfoTag> PlayingBroadcast() const;
  void ClearPlayingBroadcast();
  void ShowInfoOverlay(int timeoutSeconds);
  std::string PlayingTvGroupName() const;

protected:
  void Process() override;

private:
  // One pass of the thread's steps, reading the back-ends too when asked.
  void RunPass(bool backends);
  void ResetState();
  void ShowInfoTimeout();
  void RefreshSignalData();
  void RefreshPlaybackFlags();
  void RefreshPlayingBroadcast();
  void RefreshTimeshift();
  void RefreshTimerCounts();
  bool RotateTimerInfo();
  void RotateRecordings();
  void RefreshNextTimer();
  void RefreshBackendInfo();
  void ClearPlayingBroadcastLocked();
  // The label texts are made when the snapshot changes, so a reader only
  // copies one.
  bool FormatLabel(int info, std::string& text) const;
  void RebuildLabels();
  // Each step is skipped once a stop is asked.
  bool Stopping() const { return m_bStop; }

  mutable CCriticalSection m_critSection;

  std::string m_nowRecordingTitle;
  std::string m_nowRecordingChannel;
  std::string m_nowRecordingChannelIcon;
  std::string m_nowRecordingDateTime;
  std::string m_nextRecordingTitle;
  std::string m_nextRecordingChannel;
  std::string m_nextRecordingChannelIcon;
  std::string m_nextRecordingDateTime;
  std::string m_nextTimer;
  unsigned m_activeTimers = 0;
  unsigned m_recordingTimers = 0;
  unsigned m_backendIndex = 0;
  std::string m_playingClientName;
  std::string m_backendName;
  std::string m_backendVersion;
  std::string m_backendHost;
  std::string m_backendChannels;
  std::string m_backendTimers;
  std::string m_backendRecordings;
  std::string m_backendDeletedRecordings;
  int64_t m_diskTotal = 0;
  int64_t m_diskUsed = 0;
  int m_duration = 0;
  bool m_hasNonRecordingTimers = false;
  bool m_isPlayingTV = false;
  bool m_isPlayingRadio = false;
  bool m_isPlayingRecording = false;
  bool m_isPlayingEncrypted = false;
  bool m_hasTVChannels = false;
  bool m_hasRadioChannels = false;
  std::string m_playingTvGroupName;
  PVR_SIGNAL_INFO m_signal{};
  unsigned m_toggleStart = 0;
  unsigned m_togglePosition = 0;
  CDeadline m_showInfoDeadline;
  std::shared_ptr<EPG::CEpgInfoTag> m_playingTag;
  // What the playing item was last refreshed with; this thread's only.
  std::shared_ptr<CPVRChannel> m_refreshedChannel;
  std::shared_ptr<EPG::CEpgInfoTag> m_refreshedTag;
  std::vector<BackendInfo> m_backends;
  bool m_isTimeshifting = false;
  time_t m_timeshiftStart = 0;
  time_t m_timeshiftEnd = 0;
  time_t m_timeshiftPlayTime = 0;
  // The elapsed time the labels were last built with (ms).
  int m_labelStartTime = 0;
  std::string m_timeshiftStartText;
  std::string m_timeshiftEndText;
  std::string m_timeshiftPlayTimeText;
  std::string m_encryptionName;
  struct LabelText
  {
    bool isLabel = false;
    std::string text;
  };
  // By id, from 1200.
  std::array<LabelText, 43> m_labels;
  mutable std::atomic<bool> m_backendInfoRequested{false};
};

} // namespace PVR
