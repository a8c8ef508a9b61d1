#pragma once

#include "addons/AddonMgr.h"
#include "core/CriticalSection.h"
#include "core/Observer.h"
#include "core/Thread.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/timers/PVRTimerType.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PVR
{

class CPVRChannel;
class IPVRListTarget;

using ClientRef = std::shared_ptr<CPVRClient>;
using ClientRefMap = std::map<int, ClientRef>;

// What the system information pages show of one ready back-end.
struct BackendInfo
{
  std::string name;
  std::string version;
  std::string host;
  int timers = 0;
  int recordings = 0;
  int deletedRecordings = 0;
  int channels = 0;
  int64_t diskUsed = 0;
  int64_t diskTotal = 0;
};

// The set of back-end clients: finds the enabled live-TV add-ons, gives each
// the row id of its "addon" row as client id, creates them on its thread
// "PVRClient" (one pass a second, a failing one retried at most every 5 s),
// disables the ones that cannot work and follows the add-on manager's
// changes. It routes each operation to the client that owns the item, or
// to every ready client, and keeps the playing client.
// One recursive lock guards the members; a client's Create runs outside it,
// and a client's own lock keeps its Create and Destroy apart.
class CPVRClients : public ADDON::IAddonMgrCallback, public Observer, private CThread
{
public:
  static constexpr int NoClient = -1;
  static constexpr int NoPlayingClient = -22;

  // managerActive: whether the PVR manager is starting or started, which
  // lets the passes show their dialogs; unset, they show none.
  explicit CPVRClients(std::function<bool()> managerActive = {});
  ~CPVRClients() override;

  // ---- look-ups ----
  bool GetClient(int clientId, ClientRef& client) const;
  bool GetClient(const std::string& addonId, ADDON::AddonPtr& addon) const;
  int GetClientId(const ADDON::AddonPtr& addon) const;
  int GetClientId(const std::string& addonId) const;
  bool KnowsClient(const ADDON::AddonPtr& addon) const;
  bool KnowsClient(const std::string& addonId) const;
  bool ClientIsCreated(int clientId) const;
  bool ClientIsCreated(const ADDON::AddonPtr& addon) const;
  int CopyCreatedClients(ClientRefMap& clients) const;
  int CreatedClientCount() const;
  bool AnyClientCreated() const;
  int EnabledClientCount() const;
  bool AnyClientEnabled() const;
  int FirstCreatedClientId() const;
  std::string ClientAddonId(int clientId) const;
  bool ClientDisplayName(int clientId, std::string& name) const;

  // ---- life cycle ----
  void Start();
  void Stop();
  // Stop in two steps, for a caller that must not block while it waits.
  void RequestStop() { StopThread(false); }
  bool WaitForStop(unsigned milliseconds) { return WaitForThreadExit(milliseconds); }
  void Unload();
  int RegisterClient(const ADDON::AddonPtr& addon);
  bool UpdateAndInitialiseClients();
  bool UpdateAddons();
  bool AutoconfigureAll();
  void NotifyNoClients();
  bool RestartOrStopClient(const ADDON::AddonPtr& addon, bool restart);
  // The add-on's settings were saved through that record: its running
  // client, another record, takes them on the calling thread.
  void TakeSettings(const ADDON::IAddon& saved);
  bool RequestRestart(ADDON::AddonPtr addon, bool datachanged) override;
  bool RequestRemoval(ADDON::AddonPtr addon) override;
  void Notify(const Observable& observable, const ObservableMessage msg) override;
  // Set after the thread's first pass, for good.
  bool RestartsOnAddonChange() const;
  // Whole seconds; the tests move it.
  void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

  // ---- routed operations ----
  // Lists: every ready client is asked; -2 is tolerated, any other error is
  // logged and the last one is the result; 0 with no ready client.
  int GetChannels(IPVRListTarget& channels, bool radio);
  int GetChannelGroups(IPVRListTarget& groups, bool radio);
  int GetChannelGroupMembers(IPVRListTarget& group, const PVR_GROUP_INFO& info);
  int GetTimers(IPVRListTarget& timers);
  int GetRecordings(IPVRListTarget& recordings, bool deleted);
  // One client: -1 when it is missing or not ready; every failure logged.
  int GetEPGForChannel(int clientId, const PVR_CHANNEL_INFO& channel, IPVRListTarget& epg,
                       time_t start, time_t end);
  int AddTimer(int clientId, const PVR_TIMER_INFO& timer);
  int UpdateTimer(int clientId, const PVR_TIMER_INFO& timer);
  int RenameTimer(int clientId, const PVR_TIMER_INFO& timer);
  int DeleteTimer(int clientId, const PVR_TIMER_INFO& timer, bool force);
  int RenameRecording(int clientId, const PVR_RECORDING_INFO& recording);
  int DeleteRecording(int clientId, const PVR_RECORDING_INFO& recording);
  int UndeleteRecording(int clientId, const PVR_RECORDING_INFO& recording);
  int DeleteAllRecordingsFromTrash();
  int GetTimerTypes(std::vector<CPVRTimerTypePtr>& types) const;
  int GetTimerTypes(std::vector<CPVRTimerTypePtr>& types, int clientId) const;
  // Channel edits: "not implemented" shows the OK dialog 19033 / 19038.
  bool OpenDialogChannelAdd(int clientId, const PVR_CHANNEL_INFO& channel);
  bool OpenDialogChannelSettings(int clientId, const PVR_CHANNEL_INFO& channel);
  bool DeleteChannel(int clientId, const PVR_CHANNEL_INFO& channel);
  bool RenameChannel(int clientId, const PVR_CHANNEL_INFO& channel);

  bool SupportsTimers(int clientId) const;
  bool SupportsTimers() const;
  bool SupportsRecordings(int clientId) const;
  bool SupportsEPG(int clientId) const;
  bool SupportsChannelSettings(int clientId) const;
  bool SupportsChannelScan(int clientId) const;
  std::vector<ClientRef> ClientsWithChannelScan() const;

  // ---- playing state ----
  // The stream calls themselves come with the clients' stream support; a
  // caller that opened one tells the set here.
  void SetPlaying(int clientId, bool channel, bool recording);
  void ClearPlaying();
  int PlayingClientId() const;
  bool GetPlayingClient(ClientRef& client) const;
  std::string PlayingClientName() const;
  bool IsPlaying() const;
  bool IsPlayingRecording() const;
  bool IsPlayingTV() const;
  bool IsPlayingRadio() const;
  // The playing client's channel; empty while no channel plays.
  std::shared_ptr<CPVRChannel> GetPlayingChannel() const;

  // ---- streams, on the channel's or the playing client ----
  // Closes what plays first; the channel's client becomes the playing one.
  bool OpenStream(const std::shared_ptr<CPVRChannel>& channel);
  void CloseStream();
  bool SwitchChannel(const std::shared_ptr<CPVRChannel>& channel);
  std::string GetLiveStreamURL(const std::shared_ptr<CPVRChannel>& channel) const;
  // -22 with no ready playing client.
  int ReadStream(void* buffer, unsigned int size);
  int64_t SeekStream(int64_t position, int whence);
  int64_t GetStreamPosition();
  int64_t GetStreamLength();
  bool HandlesInputStream() const;
  bool HandlesDemuxing() const;
  bool CanPauseStream();
  void PauseStream(bool paused);
  void HurryLiveStream();
  bool CanSeekStream();
  bool SeekTime(int time, bool backwards, double* startpts);
  void SetSpeed(int speed);
  bool IsTimeshifting();
  time_t GetPlayingTime();
  time_t GetBufferTimeStart();
  time_t GetBufferTimeEnd();

  // ---- other operations ----
  std::vector<BackendInfo> CollectBackendInfo() const;
  std::string BackendHostOf(int clientId) const;
  // A negative id means the playing client.
  bool OffersMenuHooks(int clientId, int category) const;
  void RunMenuHook(int clientId, int category, const CPVRClient::MenuHookItem* item);
  void StartChannelScan();
  bool ChannelScanRunning() const;
  // What a channel scan stops and starts again around the scan; unset, the
  // scan only stops and restarts this object's thread.
  void SetUpdateThreads(std::function<void()> stop, std::function<void()> start)
  {
    m_stopUpdates = std::move(stop);
    m_startUpdates = std::move(start);
  }

protected:
  void Process() override;

private:
  bool ManagerActive() const { return m_managerActive && m_managerActive(); }
  template<class Call>
  int ForEachCreated(const char* function, const char* text, Call&& call);
  template<class Call>
  int OnOwner(const char* function, const char* text, int clientId, Call&& call);
  template<class Call>
  bool ChannelEdit(int clientId, bool showNotImplemented, Call&& call);
  void Wait(unsigned milliseconds);
  int64_t Now() const;

  bool m_bChannelScanRunning = false;
  bool m_bIsSwitchingChannels = false;
  int m_playingClientId = NoPlayingClient;
  // The playing client itself, so a read needs no look-up.
  ClientRef m_playingClient;
  bool m_bIsPlayingLiveTV = false;
  bool m_bIsPlayingRecording = false;
  std::string m_strPlayingClientName;
  ADDON::VECADDONS m_addons;
  ClientRefMap m_clientMap;
  bool m_bNoAddonWarningDisplayed = false;
  mutable CCriticalSection m_critSection;
  std::map<int, int64_t> m_connectionAttempts;
  bool m_bRestartManagerOnAddonChanged = false;
  std::map<std::string, int> m_addonNameIds;

  std::function<bool()> m_managerActive;
  std::function<int64_t()> m_clock;
  std::function<void()> m_stopUpdates;
  std::function<void()> m_startUpdates;
};

} // namespace PVR
