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
#include <mutex>
#include <string>
#include <vector>

struct GUIInfoPVRServices;

namespace EPG
{
class CEpgInfoTag;
}

namespace PVR
{

class CPVRChannel;

// The readers' side of the GUI info's snapshot: the skins' labels,
// conditions and numbers. Each publish replaces the whole snapshot; a reader
// takes only the info lock, and only to copy the new snapshot's pointer
// once the generation shows it changed, then reads its own copy. It lives
// as long as the program, so a reader holds nothing of the GUI info, which
// comes and goes with each start, nor of the manager.
class CPVRGUIInfoBoard
{
public:
  struct LabelText
  {
    bool isLabel = false;
    std::string text;
  };
  struct Values
  {
    // By id, from 1200 and from 1100.
    std::array<LabelText, 43> labels;
    std::array<bool, 13> conditions{};
    int signal = 0;
    int snr = 0;
    int diskProgress = 255;
    int timeshiftProgress = 0;
    // "pvr.progress" follows the clock between passes: the playing
    // broadcast's start in seconds since 1970 (0 without one), its duration
    // in ms and the back-end's playing time as last read.
    int64_t broadcastStart = 0;
    int duration = 0;
    time_t playTime = 0;
  };

  // The program's one board, made on first use and never destroyed.
  static CPVRGUIInfoBoard& Get();
  // The info manager's "pvr." slots, answered by the board itself so a
  // read is one call.
  static void FillSlots(GUIInfoPVRServices& info);

  void Publish(Values values);
  // Off while the manager is not started: no labels, false and 0.
  void SetLive(bool live) { m_live.store(live); }

  bool TextInfo(int info, std::string& text) const;
  bool BoolInfo(int info) const;
  int IntInfo(int info) const;

  // Set by a reader of a back-end label, so the thread asks the back-ends.
  void RequestBackendInfo(bool requested) { m_backendInfoRequested.store(requested); }
  bool BackendInfoRequested() const { return m_backendInfoRequested.load(); }

private:
  // The calling thread's copy of the latest snapshot; valid until this
  // thread reads the board again.
  struct Held;
  static thread_local Held t_held;
  const Values& Latest() const;
  [[gnu::noinline]] void TakeLatest() const;

  CPVRGUIInfoBoard();

  // The info lock: guards the snapshot pointer and its generation's moves.
  mutable std::mutex m_lock;
  std::shared_ptr<const Values> m_values;
  std::atomic<unsigned long> m_generation;
  std::atomic<bool> m_live{false};
  mutable std::atomic<bool> m_backendInfoRequested{false};
};

// The skins' view of live TV: a snapshot of the labels, conditions and
// numbers that the thread "PVRGUIInfo" refreshes about once a second from the
// clients, timers and channel groups. Readers on the GUI thread only copy
// from it under the info lock; the thread gathers each step's data without
// that lock and stores it under it, so a slow back-end never holds up a
// frame.
class CPVRGUIInfo : private CThread, public Observer
{
public:
  explicit CPVRGUIInfo(CPVRGUIInfoBoard& board);
  ~CPVRGUIInfo() override;

  void Start();
  void Stop();
  // Stop in two steps, for a caller that must not block while it waits.
  void RequestStop() { StopThread(false); }
  bool WaitForStop(unsigned milliseconds) { return WaitForThreadExit(milliseconds); }

  void Notify(const Observable& observable, const ObservableMessage msg) override;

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
  // The broadcast read for the channel that plays now, else null.
  std::shared_ptr<EPG::CEpgInfoTag> CurrentChannelsBroadcast() const;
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
  // The label texts are made when the snapshot changes and handed to the
  // board, so a reader only copies one.
  bool FormatLabel(int info, std::string& text) const;
  bool Condition(int info) const;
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
  CPVRGUIInfoBoard& m_board;
};

} // namespace PVR
