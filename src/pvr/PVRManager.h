#pragma once

#include "commands/AnnouncementManager.h"
#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/Observer.h"
#include "core/Thread.h"
#include "pvr/PVRLastWatchedQueue.h"
#include "settings/lib/ISettingCallback.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CDateTime;
class CFileItem;
class CFileItemList;
class CGUIDialogProgressBarHandle;
class CJob;
struct SettingsComponents;

namespace PVR
{

class CPVRChannel;
class CPVRChannelGroup;
class CPVRChannelGroupsContainer;
class CPVRClients;
class CPVRDatabase;
class CPVRGUIInfo;
class CPVRGUIInfoBoard;
class CPVRRecordings;
class CPVRTimerInfoTag;
class CPVRTimers;

enum class PVRManagerState : int
{
  Stopped = 1,
  Starting = 2,
  Stopping = 3,
  Interrupted = 4,
  Started = 5,
};

// What StartPlayback by type starts with the last played channel.
enum class PlaybackType : int
{
  Any = 0,
  TV = 1,
  Radio = 2,
};

// The observable message of a state change.
constexpr int ObservableManagerState = 12;

// The owner of live TV: it makes and deletes the model (back-end clients,
// channel groups, the "TV" database), loads it on its thread "PVRManager"
// once a client is created, and then runs the queued update jobs there. A
// small state machine tells every other part whether the model may be used.
//
// Locks: the manager lock (model pointers, flags, progress handle), then the
// jobs lock, then the state lock, which is a leaf. Observers hear of a state
// change after the state lock is released. The manager lock is given up
// completely around anything that may wait for the GUI thread. Start and
// Stop are kept apart by a lock of their own, which the manager thread never
// takes.
class CPVRManager : public ISettingCallback,
                    public ANNOUNCEMENT::IAnnouncer,
                    private CThread,
                    public Observable
{
public:
  static CPVRManager& GetInstance();
  // The manager when it has been made, else null; never makes it.
  static CPVRManager* Existing();
  // Takes part in the application's settings: its switch and actions.
  static void AddToComponents(SettingsComponents& components);

  ~CPVRManager() override;

  // Asynchronous: on a job worker. Synchronous: stops what runs and, with
  // "pvrmanager.enabled" on, starts again.
  void Start(bool bAsync = false);
  void Stop();

  PVRManagerState GetState() const;
  // Why the last load failed, while the manager still tries to start; empty
  // once it started, and before any load failed.
  std::string StartFailure() const;
  bool IsStarted() const { return GetState() == PVRManagerState::Started; }
  bool IsStarting() const { return GetState() == PVRManagerState::Starting; }
  bool RestartsOnAddonChange() const;

  // Null while the model does not exist. The shared forms keep the object
  // alive for a caller that uses it while the manager stops.
  CPVRClients* Clients() const;
  CPVRChannelGroupsContainer* ChannelGroups() const;
  std::shared_ptr<CPVRClients> ClientsRef() const;
  std::shared_ptr<CPVRChannelGroupsContainer> ChannelGroupsRef() const;
  std::shared_ptr<CPVRDatabase> Database() const;

  // Runs the job on the manager thread, at most one of a type waiting; the
  // manager takes it.
  void QueueJob(CJob* job);

  // ---- the programme guide ----
  // Queues the job that makes every channel's guide ("pvr-create-epgs").
  void QueueCreateGuidesJob();
  // Radio, then TV; set once both succeeded, until the model is cleaned up.
  bool CreateGuidesForChannels();
  bool GuidesCreated() const;

  // ---- timers and recordings ----
  // Null while the model does not exist.
  CPVRTimers* Timers() const;
  CPVRRecordings* Recordings() const;
  std::shared_ptr<CPVRTimers> TimersRef() const;
  std::shared_ptr<CPVRRecordings> RecordingsRef() const;
  // Queue "pvr-update-timers" and "pvr-update-recordings".
  void QueueTimersUpdate();
  void QueueRecordingsUpdate();
  // The playing channel's instant recording: on starts it, off deletes the
  // timers recording it.
  bool CanRecordOnPlayingChannel() const;
  bool IsRecordingOnPlayingChannel() const;
  bool SetRecordingOnPlayingChannel(bool on);

  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingAction(const CSetting* setting) override;

  // ---- live playback (PVRManagerPlayback.cpp) ----
  // For the pvr:// file: a locked channel is refused without asking.
  bool OpenLiveStream(const CFileItem& item);
  void CloseStream();
  // Started, and the channel plays; false for an empty one.
  bool IsPlayingChannel(const std::shared_ptr<CPVRChannel>& channel) const;
  std::shared_ptr<CPVRChannel> GetCurrentChannel() const;
  bool IsPlaying() const;
  bool IsPlayingTV() const;
  bool IsPlayingRadio() const;
  // One switch at a time: a second request while one runs is refused.
  bool PerformChannelSwitch(const std::shared_ptr<CPVRChannel>& channel, bool preview);
  bool ChannelSwitchById(unsigned int channelId);
  bool StepChannel(unsigned int& number, bool preview, bool up);
  bool ContinueLastChannel();
  bool StartPlayback(const std::shared_ptr<CPVRChannel>& channel, bool minimised);
  // The last played channel of the kind, else the playing group's first;
  // true at once when that kind plays already.
  bool StartPlayback(PlaybackType type);
  // A channel or recording item (tags found by its path), through the
  // application; a locked channel asks for the PIN first.
  bool PlayMedia(const CFileItem& item);
  // Fills the channel item's tags from the broadcast running now and brings
  // the application's item to the current file; always false.
  bool UpdateItem(CFileItem& item);
  // The current file's tags from the broadcast running now, handed to the
  // application. The GUI info's thread, no manager lock held.
  void RefreshCurrentFile();
  // The current file back on the channel the clients play (after a preview).
  void RefreshCurrentChannel();
  // The first picture of the channel a switch went to is out: the
  // application's item becomes the channel's at once, its programme
  // following from a job worker. Any thread; it waits for no guide.
  void SwitchedChannelShows();
  // The playing channel's guide into the list: its count, -1 without a
  // playing channel.
  int GetCurrentEpg(CFileItemList& results) const;
  std::shared_ptr<CPVRChannelGroup> GetPlayingGroup(bool radio) const;
  void SelectPlayingGroup(const std::shared_ptr<CPVRChannel>& channel);
  void TouchLastWatched(const std::shared_ptr<CPVRChannel>& channel);
  // True when the channel may be played, asking for the PIN if it must.
  bool CheckParentalLock(const std::shared_ptr<CPVRChannel>& channel);
  bool HasParentalLock(const std::shared_ptr<CPVRChannel>& channel) const;
  bool HasParentalLock(const CPVRChannel& channel) const;
  bool VerifyParentalPin(const std::string& heading = "");
  // A right PIN unlocks locked channels for "pvrparental.duration" from now.
  void RestartParentalTimer();
  // The lock switched on without a PIN: one typed twice, or the lock off.
  void AskForNewParentalPin();
  // The item of a preview or of the playing channel; a copy.
  std::shared_ptr<CFileItem> CurrentFile() const;
  // Milliseconds since the last right PIN; the tests move it.
  void SetParentalClock(std::function<int64_t()> clock) { m_parentalClock = std::move(clock); }

  // ---- the skins' view (PVRManagerMaintenance.cpp) ----
  // Answered from the GUI info's snapshot while the manager is started;
  // else false, 0 or empty.
  bool TextInfo(int info, std::string& text) const;
  bool BoolInfo(int info) const;
  int IntInfo(int info) const;
  // What those read, for the skins' readers of every frame.
  const CPVRGUIInfoBoard& GUIInfoBoard() const { return m_guiInfoBoard; }
  // Milliseconds into and length of the broadcast on the playing channel.
  int GetStartTime() const;
  int GetTotalTime() const;
  void ShowInfoOverlay(int timeoutSeconds);
  std::string PlayingTvGroupName() const;
  // The guide of the playing channel changed: its broadcast is read again.
  void ClearPlayingGuideEntry();
  std::shared_ptr<CPVRGUIInfo> GUIInfo() const;

  // ---- update jobs, power and maintenance (PVRManagerMaintenance.cpp) ----
  bool HasQueuedJob(const std::string& type) const;
  // Queue "pvr-update-channels", "pvr-update-channelgroups" and
  // "pvr-search-missing-channel-icons".
  void QueueChannelsUpdate();
  void QueueGroupsUpdate();
  void QueueIconSearch();
  // Whether an add-on may be installed over now: not while a known client
  // of it plays or a live-TV window shows.
  bool MayReplaceAddon(const std::string& addonId) const;
  // Remembers a refused update for a later pass of the manager's thread
  // (only while started, and only with automatic updates).
  void FlagOutdated(const std::string& addonId);
  // "OnWake" of the system: the model is fetched again from the back-ends.
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override;
  // Runs "pvrpowermanagement.setwakeupcmd" with the next wake-up time.
  bool SetWakeupCommand();
  // The shell line for a wake-up (UTC): the command, a space and the epoch
  // seconds.
  static std::string WakeupCommandLine(const std::string& command, const CDateTime& wakeup);
  // When a power-down question's event is due, from now: "in N minutes", or
  // "in a moment" within two minutes or once it is past.
  static std::string DueText(const CDateTime& when, const CDateTime& now);
  // False while a local back-end records or is due soon, unless the user,
  // asked, says yes; the question names quitting when that is what the user
  // chose.
  bool MayPowerDown(bool askUser, bool quitting = false);
  bool LocalBackendsIdle(std::shared_ptr<CPVRTimerInfoTag>& cause) const;
  bool IsLocalBackendEvent(const CFileItem& item) const;
  bool NextEventWithinIdleTime() const;
  bool ChannelScanRunning() const;
  // Empties the "Epg" store and, unless epgOnly, the channels and groups of
  // the "TV" store, then starts again when live TV is on. GUI thread.
  void ResetDatabase(bool epgOnly);
  // The recording margins the timer settings offer: (label, minutes).
  static void FillMarginTimeChoices(std::vector<std::pair<std::string, int>>& list);

protected:
  void Process() override;

private:
  CPVRManager();

  // False with the reason the user is told.
  bool Load(std::string& failure);
  // Loads again after each failure, a fresh model each time, until a load
  // succeeds or the manager leaves the starting state; true when it is
  // still starting.
  bool LoadRetrying(const char* function);
  void SetState(PVRManagerState state);
  void Cleanup();
  void ResetState();
  // The model objects (and with the database, its handle) taken out and
  // deleted, and new ones made.
  void ReleaseModel(bool database);
  void MakeModel();
  // Forgets the playing item and the last right PIN.
  void ResetPlayback();
  bool StartThread();
  void StopWorkerThreads();
  void StopClientsThread();
  void StopGUIInfo();
  void RunQueuedJobs();
  // Installs the remembered updates once nothing uses the clients and
  // loads live TV again; false when that reload failed.
  bool UpgradeOutdatedAddons();
  static bool PVRWindowShown();
  void ShowProgressDialog(const std::string& strText, int iProgress);
  void HideProgressDialog();
  // Waits for a thread to end (ended: a wait of so many ms, true once it
  // has), without the manager lock; on the GUI thread it keeps the
  // application messages flowing meanwhile, which the thread may wait for.
  void Join(const std::function<bool(unsigned)>& ended);
  // Takes m_startStop; on the GUI thread without blocking its messages.
  void LockStartStop();

  mutable CCriticalSection m_critSection;
  mutable CCriticalSection m_critSectionJobs;
  mutable CCriticalSection m_critSectionState;
  // Start and Stop one at a time.
  std::recursive_mutex m_startStop;
  CCriticalSection m_notifySection;
  CEvent m_triggerEvent{true, false};

  std::shared_ptr<CPVRClients> m_addons;
  std::shared_ptr<CPVRChannelGroupsContainer> m_channelGroups;
  std::shared_ptr<CPVRDatabase> m_database;
  // Flushed before m_database closes.
  CPVRLastWatchedQueue m_lastWatched;
  std::shared_ptr<CPVRTimers> m_timers;
  std::shared_ptr<CPVRRecordings> m_recordings;
  std::shared_ptr<CPVRGUIInfo> m_guiInfo;
  // The GUI info while started, for the readers of every frame without the
  // manager's locks.
  std::atomic<std::shared_ptr<CPVRGUIInfo>> m_startedGuiInfo;
  // What each GUI info publishes for the skins' labels, read under its own
  // lock alone; the program's one, so a reader holds nothing.
  CPVRGUIInfoBoard& m_guiInfoBoard;
  std::vector<CJob*> m_pendingUpdates;
  // Guarded by m_critSection.
  std::string m_loadFailure;
  // Ids of add-ons whose update waits; guarded by m_critSection.
  std::vector<std::string> m_outdatedAddons;
  CGUIDialogProgressBarHandle* m_progressHandle = nullptr;
  bool m_bFirstStart = true;
  bool m_bEpgsCreated = false;
  PVRManagerState m_managerState = PVRManagerState::Stopped;

  // The playing (or previewed) channel's item; guarded by m_critSection.
  std::unique_ptr<CFileItem> m_currentFile;
  bool m_bIsSwitchingChannels = false;
  // When the last right PIN was entered (ms of m_parentalClock); none
  // until then, and none again after a restart.
  bool m_parentalTimerRunning = false;
  int64_t m_parentalStart = 0;
  std::function<int64_t()> m_parentalClock;
};

} // namespace PVR
