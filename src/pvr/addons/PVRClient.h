#pragma once

#include "addons/AddonVersion.h"
#include "addons/binary/AddonDll.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/timers/PVRTimerType.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct PVRStreamProperties;
struct DemuxPacket;

namespace PVR
{

class CPVRChannel;
class IPVRListTarget;

using PVRClientBase =
    ADDON::CAddonDll<ADDON::DllAddon<PVRClient, PVR_PROPERTIES>, PVRClient, PVR_PROPERTIES>;

// The log text of a result code; "unknown error" for a code outside the list.
const char* PVRResultText(int result);

// The time correction of the advanced settings, in both directions. Times
// cross the boundary as int32 seconds: a corrected value that leaves that
// range is held at its end rather than wrapped.
int32_t FromAddonTime(int32_t addonTime);
int32_t ToAddonTime(int64_t programTime);
// A guide request's bound: 0 stays 0 (no bound), any other is corrected.
int32_t ToAddonRequestTime(int64_t programTime);

// The program's object for one back-end add-on: creates it through the
// binary add-on loader with its API version checks, reads its names,
// capabilities and timer types, and guards each call into it (created and
// its properties read, the capability the call needs, C++ exceptions
// logged with the add-on's author). Unlike a throw during creation, a throw
// in a guarded call leaves the library loaded and the client ready.
// The clients collection creates and destroys it; the calls are made from
// several threads on state that only creation changes, but for the
// back-end's texts, which a change of its settings reads again under a lock
// of their own.
class CPVRClient : public PVRClientBase
{
public:
  static constexpr const char* PVR_API_VERSION = "4.2.0";
  // A back-end of the minimum fills the first 70 entries of the table.
  static constexpr const char* PVR_MIN_API_VERSION = "4.1.0";
  // From this one on, the 71st: HurryLiveStream.
  static constexpr const char* PVR_HURRY_API_VERSION = "4.2.0";
  static constexpr const char* GUI_API_VERSION = "5.10.0";
  static constexpr const char* GUI_MIN_API_VERSION = "5.10.0";
  static constexpr int INVALID_CLIENT_ID = -2;

  explicit CPVRClient(const ADDON::AddonProps& props);
  explicit CPVRClient(const ADDON::CPluginExtension* ext);
  CPVRClient(const CPVRClient& other);
  ~CPVRClient() override;

  ADDON::AddonPtr Clone() const override { return std::make_shared<CPVRClient>(*this); }

  // The loader's status; 4 at once for an id below -1, 6 when the library
  // is missing or its API versions are refused.
  ADDON_STATUS Create(int clientId);
  void Destroy();
  // Settings saved through another record of the add-on: read again and
  // handed to the running library, which may ask for a restart or tell the
  // program through its callbacks what changed. Nothing while not running.
  void TakeSettings();
  // Each handover to a running library reads its texts again: the
  // connection and host follow the folder or server just set.
  ADDON_STATUS TransferSettings() override;
  bool DllLoaded() const;
  bool CheckAPIVersion() override;
  // Refused while live TV uses the add-on; the manager then installs the
  // update itself once nothing does.
  bool CanInstall() override;
  // Enabling a back-end switches live TV on when it is off, else the
  // manager starts again with it; disabling the last one switches live TV
  // off. Called on the thread that changed the add-on.
  void OnEnabled() override;
  void OnDisabled() override;

  bool IsReady() const { return m_bReadyToUse; }
  int GetID() const { return m_iClientId; }
  // The back-end's texts, copies: another folder or server given in its
  // settings changes them while other threads read them.
  std::string GetBackendName() const;
  std::string GetBackendVersion() const;
  std::string GetConnectionString() const;
  std::string GetFriendlyName() const;
  std::string GetBackendHostname() const;
  const PVR_CAPABILITIES& GetAddonCapabilities() const { return m_addonCapabilities; }
  const ADDON::AddonVersion& GetAPIVersion() const { return m_apiVersion; }
  const std::vector<CPVRTimerTypePtr>& GetTimerTypes() const { return m_timertypes; }

  // Menu hooks as the add-on registers them through its callbacks.
  void AddMenuHook(const PVR_MENU_ENTRY& hook);
  const std::vector<PVR_MENU_ENTRY>& GetMenuHooks() const { return m_menuhooks; }
  // A hook of category 0 is offered for every category.
  bool OffersMenuHooks(int category) const;

  // Descriptor attributes of the zeroconf auto-configuration.
  bool NeedsConfiguration() const { return m_bNeedsConfiguration; }
  // A back-end that needs configuration and has no user settings yet needs
  // its first setting without a default (else its first setting); one that
  // has them still needs that setting while it is empty.
  std::string MissingSetting() override;
  const std::string& ZeroconfType() const { return m_strAvahiType; }
  const std::string& ZeroconfAddressSetting() const { return m_strAvahiIpSetting; }
  const std::string& ZeroconfPortSetting() const { return m_strAvahiPortSetting; }
  // Asks the user about each back-end of the zeroconf type found on the
  // network and not declined before; Yes stores its address and port in the
  // add-on's settings. True once one was taken. Waits for the dialogs: not
  // on the GUI thread.
  bool Autoconfigure();
  // The clients collection browses the zeroconf type for this client; the
  // client ends that browse when it goes.
  void SetZeroconfTypeRegistered(bool registered) { m_bZeroconfTypeRegistered |= registered; }

  // -22 when not ready, without TV and radio, or when the call throws.
  // Inline: the count is asked often, and the guard costs nothing until it
  // catches; readiness and the capabilities are folded into one pointer.
  int GetChannelsAmount()
  {
    const auto count = m_channelsAmount.load(std::memory_order_acquire);
    if (count == nullptr)
      return NoCount;
    try
    {
      return count();
    }
    catch (...)
    {
      HandleCallException("GetChannelsAmount()");
    }
    return NoCount;
  }

  // ---- data calls ----
  // Each answers a PVR_RESULT: -5 when not ready and -2 without the
  // capability, both without calling the add-on; -1 when the add-on throws
  // (the client stays ready); the add-on's code otherwise, logged when not 0.
  // List calls hand the entries to the target while they run. Records go out
  // with times less the time correction. The counts answer NoCount where the
  // others answer an error.
  static constexpr int NoCount = -22;

  // Kilobytes.
  PVR_RESULT GetDriveSpace(int64_t& total, int64_t& used);
  PVR_RESULT StartChannelScan();
  PVR_RESULT OpenDialogChannelAdd(const PVR_CHANNEL_INFO& channel);
  PVR_RESULT OpenDialogChannelSettings(const PVR_CHANNEL_INFO& channel);
  PVR_RESULT DeleteChannel(const PVR_CHANNEL_INFO& channel);
  PVR_RESULT RenameChannel(const PVR_CHANNEL_INFO& channel);

  // What a menu hook is run on: the first of these that is set decides the
  // category (broadcast, channel, recording or deleted recording, timer).
  struct MenuHookItem
  {
    const uint32_t* broadcastUid = nullptr;
    const PVR_CHANNEL_INFO* channel = nullptr;
    const PVR_RECORDING_INFO* recording = nullptr;
    const PVR_TIMER_INFO* timer = nullptr;
  };
  // Nothing when not ready; the add-on's answer is not used.
  void CallMenuHook(const PVR_MENU_ENTRY& hook, const MenuHookItem* item);

  // start and end in program time; 0 is no bound.
  PVR_RESULT GetEPGForChannel(const PVR_CHANNEL_INFO& channel, IPVRListTarget& epg, time_t start,
                              time_t end);
  PVR_RESULT GetChannelGroups(IPVRListTarget& groups, bool radio);
  PVR_RESULT GetChannelGroupMembers(IPVRListTarget& group, const PVR_GROUP_INFO& info);
  PVR_RESULT GetChannels(IPVRListTarget& channels, bool radio);

  int GetRecordingsAmount(bool deleted);
  PVR_RESULT GetRecordings(IPVRListTarget& recordings, bool deleted);
  PVR_RESULT DeleteRecording(const PVR_RECORDING_INFO& recording);
  PVR_RESULT UndeleteRecording(const PVR_RECORDING_INFO& recording);
  PVR_RESULT DeleteAllRecordingsFromTrash();
  PVR_RESULT RenameRecording(const PVR_RECORDING_INFO& recording);
  PVR_RESULT SetRecordingPlayCount(const PVR_RECORDING_INFO& recording, int count);
  PVR_RESULT SetRecordingLastPlayedPosition(const PVR_RECORDING_INFO& recording, int position);
  int GetRecordingLastPlayedPosition(const PVR_RECORDING_INFO& recording);
  // The add-on's cut marks in its order; at most the 32 it was handed.
  std::vector<PVR_CUT_MARK> GetRecordingEdl(const PVR_RECORDING_INFO& recording);

  int GetTimersAmount();
  PVR_RESULT GetTimers(IPVRListTarget& timers);
  PVR_RESULT AddTimer(const PVR_TIMER_INFO& timer);
  PVR_RESULT DeleteTimer(const PVR_TIMER_INFO& timer, bool force);
  // The timer carries its new title already.
  PVR_RESULT RenameTimer(const PVR_TIMER_INFO& timer);
  PVR_RESULT UpdateTimer(const PVR_TIMER_INFO& timer);

  // ---- streams ----
  // At most one stream is open: each open closes the one before. A channel
  // with a stream URL is marked playing without opening the add-on's own
  // stream; the player opens the URL. Refusals and throws answer the
  // neutral value of each call (false, nothing, -22, empty).
  bool OpenStream(const std::shared_ptr<CPVRChannel>& channel);
  bool OpenStream(const PVR_RECORDING_INFO& recording);
  void CloseStream();
  int ReadStream(void* buffer, unsigned int size);
  int64_t SeekStream(int64_t position, int whence);
  int64_t GetStreamPosition();
  int64_t GetStreamLength();
  bool SwitchChannel(const std::shared_ptr<CPVRChannel>& channel);
  bool SignalQuality(PVR_SIGNAL_INFO& signal);
  std::string GetLiveStreamURL(const std::shared_ptr<CPVRChannel>& channel);
  PVR_RESULT GetStreamProperties(PVRStreamProperties* properties);
  // The add-on's own demuxing (capability 10); no lock on this path.
  void DemuxReset();
  void DemuxAbort();
  void DemuxFlush();
  DemuxPacket* DemuxRead();
  bool CanPauseStream();
  void PauseStream(bool paused);
  void HurryLiveStream();
  bool CanSeekStream();
  bool SeekTime(int time, bool backwards, double* startpts);
  void SetSpeed(int speed);
  // Seconds since 1970: the add-on's answer, or now when it has none.
  time_t GetPlayingTime();
  time_t GetBufferTimeStart();
  time_t GetBufferTimeEnd();
  // False while nothing plays or when the add-on left the entry empty.
  bool IsTimeshifting();

  bool IsPlayingLiveStream() const;
  bool IsPlayingLiveTV() const;
  bool IsPlayingLiveRadio() const;
  bool PlayingChannelEncrypted() const;
  bool IsPlayingRecording() const;
  bool IsPlaying() const { return IsPlayingLiveStream() || IsPlayingRecording(); }
  std::shared_ptr<CPVRChannel> GetPlayingChannel() const;

private:
  void ResetProperties(int clientId);
  bool CanPlay(const CPVRChannel& channel) const;
  // The container's object for the add-on's channel, else the one given,
  // so the playing channel is never empty while its flag is set.
  std::shared_ptr<CPVRChannel> ContainerChannel(const std::shared_ptr<CPVRChannel>& channel) const;
  void SetPlayingChannel(const std::shared_ptr<CPVRChannel>& channel);
  bool GetAddonProperties();
  // The name, connection, version and host the add-on answers now; false
  // when one of the calls threw.
  bool ReadBackendTexts(std::string& name, std::string& connection, std::string& version,
                        std::string& host) const;
  void StoreBackendTexts(const std::string& name, const std::string& connection,
                         const std::string& version, const std::string& host);
  // One of the back-end's texts, copied under their lock.
  std::string Copied(const std::string& text) const;
  void LogException(const char* what, const char* call) const;
  // In a catch block: logs the exception of that call; the program's own
  // unchecked exceptions go on.
  void HandleCallException(const char* call) const;
  // Runs call under the exception guard; false when it threw.
  template<class Call>
  bool Guarded(const char* name, Call&& call) const;
  // The common form of the calls that answer a result code: readiness,
  // the capability, the guard and the error line.
  template<class Call>
  PVR_RESULT ResultCall(const char* function, bool capable, Call&& call);
  // The count calls: NoCount when not ready, without the capability or on
  // a throw.
  template<class Call>
  int CountCall(const char* function, bool capable, Call&& call);

  // Keeps a creation and a destruction from different threads apart.
  std::recursive_mutex m_lifeLock;
  std::atomic<bool> m_bReadyToUse{false};
  // The add-on's channel count while ready with TV or radio, else null.
  std::atomic<int32_t (*)()> m_channelsAmount{nullptr};
  std::vector<PVR_MENU_ENTRY> m_menuhooks;
  std::vector<CPVRTimerTypePtr> m_timertypes;
  int m_iClientId = INVALID_CLIENT_ID;
  // Guards the five texts below.
  mutable std::mutex m_textsLock;
  std::string m_strBackendName;
  std::string m_strBackendVersion;
  std::string m_strConnectionString;
  std::string m_strFriendlyName;
  std::string m_strBackendHostname;
  PVR_CAPABILITIES m_addonCapabilities{};
  std::string m_strUserPath;
  std::string m_strClientPath;
  PVR_PROPERTIES m_props{};
  std::string m_strAvahiType;
  std::string m_strAvahiIpSetting;
  std::string m_strAvahiPortSetting;
  bool m_bNeedsConfiguration = true;
  bool m_bZeroconfTypeRegistered = false;
  // Services the user said No to, by name, type and domain.
  std::vector<std::string> m_declinedServices;
  ADDON::AddonVersion m_apiVersion{"0.0.0"};

  // The playing state; add-on calls are made without it.
  mutable std::recursive_mutex m_streamLock;
  bool m_bIsPlayingTV = false;
  std::shared_ptr<CPVRChannel> m_playingChannel;
  bool m_bIsPlayingRecording = false;
};

} // namespace PVR
