/*
 * Links the program to the TV and amplifier on the CEC bus through libcec. InitialiseFeature loads
 * libcec and starts the processor thread; its Process opens the port, starts the update thread,
 * then sends the volume steps, source activations and standby requests that other threads queued.
 * The update thread runs the start-up exchange and passes on changed settings, while libcec's
 * callbacks bring keys, commands and alerts back in. The adapter's m_lock guards the shared state
 * and has to be recursive, since methods holding it call others that take it. It is released
 * before the processor or update thread is joined, because both take it while ending.
 */
#include "peripherals/PeripheralCecAdapter.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/Event.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "peripherals/DllLibCEC.h"
#include "peripherals/PeripheralsServices.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <libcec/cec.h>

namespace PERIPHERALS
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr uint32_t MinimumVersion = 0x30000;
constexpr unsigned OpenTimeoutMs = 10000;
constexpr unsigned RetryMs = 10000;
constexpr uint32_t MsgMediaStop = 0x2000000D;
constexpr uint32_t MsgMediaTogglePause = 0x2000000E;
constexpr uint32_t MsgSetLanguage = 0x40000012;
// Values of the "pause_or_stop_playback_on_deactivate" setting, compared in OnSourceActivated;
// they must match the ids the setting stores.
constexpr int DeactivateNothing = 231;
constexpr int DeactivateStop = 36044;
constexpr int DeactivatePause = 36045;

std::string Text(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

void Toast(uint32_t text)
{
  GetServices<PeripheralsServices>()->notify(Text(36000), Text(text));
}

void ToastText(const std::string& text)
{
  GetServices<PeripheralsServices>()->notify(Text(36000), text);
}

void ErrorToast(const std::string& text)
{
  GetServices<PeripheralsServices>()->notifyError(Text(36000), text);
}

// Only the first "%s" is replaced: "no %s found" with "libCEC" gives "no libCEC found". The text
// comes from the translations, so it is never handed to printf as a format.
std::string Format(const std::string& format, const std::string& argument)
{
  // Our own format texts take one "%s"; anything else shows as it is.
  const size_t at = format.find("%s");
  if (at == std::string::npos)
    return format;
  return format.substr(0, at) + argument + format.substr(at + 2);
}

// Fills one placeholder per value, found first. "have %i, need %i" with -1 and 0x30000 becomes
// "have -1, need 196608": the versions show as plain decimals. A text that has run out of
// placeholders gets the remaining values appended, so neither number is lost.
std::string FormatVersions(const std::string& format, long found, long wanted)
{
  std::string text = format;
  for (long value : {found, wanted})
  {
    const size_t at = text.find("%i") != std::string::npos ? text.find("%i") : text.find("%d");
    const std::string number = std::to_string(value);
    if (at == std::string::npos)
      text += " " + number;
    else
      text = text.substr(0, at) + number + text.substr(at + 2);
  }
  return text;
}

// Carries over the flags only; the set's own primary is not passed on, and libcec derives one from
// the addresses as they are set, in rising order.
CEC::cec_logical_addresses ToLibCec(const CecAddressSet& set)
{
  CEC::cec_logical_addresses addresses;
  addresses.Clear();
  for (int i = 0; i < 16; ++i)
  {
    if (set.flags.test(static_cast<size_t>(i)))
      addresses.Set(static_cast<CEC::cec_logical_address>(i));
  }
  return addresses;
}

CecAddressSet FromLibCec(const CEC::cec_logical_addresses& addresses)
{
  CecAddressSet set;
  for (int i = 0; i < 16; ++i)
  {
    if (addresses.addresses[i])
      set.Set(i);
  }
  // The reported primary is taken only within 0 to 14 and only when its own flag is set, so the
  // primary never names a device outside the set. Otherwise the one left by the Set calls stays.
  if (addresses.primary >= 0 && addresses.primary < 15 && set.flags.test(addresses.primary))
    set.primary = addresses.primary;
  return set;
}

// The record's fields in libcec's configuration; what libcec 6 no longer
// carries stays in the record.
void ToLibCec(const CecConfigurationRecord& record, CEC::libcec_configuration& configuration)
{
  configuration.clientVersion = record.clientVersion;
  // The name is cut to 12 characters, and the "%s" keeps a percent sign in a user's device name
  // from being read as a format.
  std::snprintf(configuration.strDeviceName, sizeof(configuration.strDeviceName), "%s",
                record.deviceName.substr(0, 12).c_str());
  for (int i = 0; i < 5; ++i)
    configuration.deviceTypes.types[i] = static_cast<CEC::cec_device_type>(record.deviceTypes[i]);
  configuration.bAutodetectAddress = record.autodetectAddress ? 1 : 0;
  configuration.iPhysicalAddress = record.physicalAddress;
  configuration.baseDevice = static_cast<CEC::cec_logical_address>(record.baseDevice);
  configuration.iHDMIPort = static_cast<uint8_t>(record.hdmiPort);
  // Zero means no vendor is known here, and then the value already in libcec's configuration
  // stays.
  if (record.tvVendor != 0)
    configuration.tvVendor = record.tvVendor;
  configuration.wakeDevices = ToLibCec(record.wakeDevices);
  configuration.powerOffDevices = ToLibCec(record.powerOffDevices);
  configuration.bActivateSource = record.activateSource ? 1 : 0;
  configuration.bPowerOffOnStandby = record.powerOffOnStandby ? 1 : 0;
  // The record counts in steps of 50 ms: 4 units become 200 ms.
  configuration.iDoubleTapTimeoutMs = record.doubleTapTimeoutUnits * 50;
}

// Writes only what libcec reports. Callers therefore start from a copy of the current record, so
// that settings libcec doesn't carry, such as the menu language choice, survive the round trip.
void FromLibCec(const CEC::libcec_configuration& configuration, CecConfigurationRecord& record)
{
  record.serverVersion = configuration.serverVersion;
  record.deviceTypes[0] = configuration.deviceTypes.types[0];
  record.autodetectAddress = configuration.bAutodetectAddress == 1;
  record.physicalAddress = configuration.iPhysicalAddress;
  record.baseDevice = configuration.baseDevice;
  record.hdmiPort = configuration.iHDMIPort;
  record.wakeDevices = FromLibCec(configuration.wakeDevices);
  record.powerOffDevices = FromLibCec(configuration.powerOffDevices);
  record.activateSource = configuration.bActivateSource == 1;
  record.powerOffOnStandby = configuration.bPowerOffOnStandby == 1;
  record.firmwareVersion = configuration.iFirmwareVersion;
  record.firmwareBuildDate = configuration.iFirmwareBuildDate;
  // The language is a fixed field of three characters with no terminator to rely on, hence the
  // explicit length.
  record.deviceLanguage.assign(configuration.strDeviceLanguage, 3);
}
} // namespace

// Everything that belongs to one libcec instance. It lives on the heap for as long as the
// peripheral does, so the addresses of callbacks and configuration given to libcec stay put.
struct CPeripheralCecAdapter::LibCec
{
  std::unique_ptr<DllLibCEC> dll;
  // Made by CECInitialise and given back with CECDestroy of the same dll, so dll must not be
  // released first. Null while there is no instance, which the users of the pointer test for.
  CEC::ICECAdapter* adapter = nullptr;
  CEC::ICECCallbacks callbacks;
  CEC::libcec_configuration configuration;
};

// libcec's callbacks: they queue or hand over, never wait for the program.
struct CecCallbacks
{
  // Errors and warnings keep their level, while notices, traffic and debug lines all go to the
  // debug log. A level outside these five is dropped.
  static void Log(void* param, const CEC::cec_log_message* message)
  {
    if (param == nullptr || message == nullptr || message->message == nullptr)
      return;
    int level = -1;
    switch (message->level)
    {
      case CEC::CEC_LOG_ERROR:
        level = LOGERROR;
        break;
      case CEC::CEC_LOG_WARNING:
        level = LOGWARNING;
        break;
      case CEC::CEC_LOG_NOTICE:
      case CEC::CEC_LOG_TRAFFIC:
      case CEC::CEC_LOG_DEBUG:
        level = LOGDEBUG;
        break;
      default:
        return;
    }
    CLog::Log(level, "%s - %s", "CecLogMessage", message->message);
  }

  static void Key(void* param, const CEC::cec_keypress* key)
  {
    if (param == nullptr || key == nullptr)
      return;
    static_cast<CPeripheralCecAdapter*>(param)->m_keys.PushCecCode(key->keycode, key->duration);
  }

  static void Command(void* param, const CEC::cec_command* command)
  {
    if (param == nullptr || command == nullptr)
      return;
    static_cast<CPeripheralCecAdapter*>(param)->OnCommand(
        command->initiator, command->opcode, command->parameters.data, command->parameters.size);
  }

  static void Configuration(void* param, const CEC::libcec_configuration* configuration)
  {
    if (param == nullptr || configuration == nullptr)
      return;
    auto* adapter = static_cast<CPeripheralCecAdapter*>(param);
    // Held across the whole merge, so that no settings change falls between copying the record and
    // writing it back. RefreshVersionInfo takes the same lock again on this thread.
    std::lock_guard lock(adapter->m_lock);
    CecConfigurationRecord fromLibCec = adapter->m_configuration;
    FromLibCec(*configuration, fromLibCec);
    SetConfigurationFromLibCEC(*adapter, fromLibCec, adapter->m_configuration);
    adapter->RefreshVersionInfo();
  }

  static void Alert(void* param, const CEC::libcec_alert alert, const CEC::libcec_parameter data)
  {
    if (param == nullptr)
      return;
    std::string text;
    // The parameter is an untyped pointer, so it is read as text only when its type says string;
    // otherwise the alert goes on with an empty text.
    if (data.paramType == CEC::CEC_PARAMETER_TYPE_STRING && data.paramData != nullptr)
      text = static_cast<const char*>(data.paramData);
    static_cast<CPeripheralCecAdapter*>(param)->OnAlert(alert, text);
  }

  static void Source(void* param, const CEC::cec_logical_address address, const uint8_t activated)
  {
    if (param == nullptr)
      return;
    static_cast<CPeripheralCecAdapter*>(param)->OnSourceActivated(address, activated == 1);
  }
};

// Runs the start-up sequence with the TV and then hands each configuration
// change to libcec, one at a time.
class CPeripheralCecAdapterUpdateThread : public CThread
{
public:
  CPeripheralCecAdapterUpdateThread(CPeripheralCecAdapter& adapter,
                                    const CecConfigurationRecord& configuration)
      : CThread("CECAdapterUpdate"), m_adapter(adapter), m_configuration(configuration)
  {}

  // The thread is joined here, not in the base class, because Process uses members that are gone
  // once this destructor has finished. m_bStop is set before the event: should Process reset the
  // event just afterwards, its loop still sees the flag.
  ~CPeripheralCecAdapterUpdateThread() override
  {
    m_bStop = true;
    m_event.Set();
    StopThread(true);
  }

  // Hands over a configuration without waiting for it to be sent. While a send or the start-up is
  // under way it is parked in m_nextConfiguration, where a later one replaces it: of three changes
  // made during one send, only the last goes out. OnSettingChanged calls this holding the
  // adapter's lock, so this class must never take that lock while holding its own.
  bool UpdateConfiguration(const CecConfigurationRecord& configuration)
  {
    std::lock_guard lock(m_lock);
    if (m_updating)
    {
      m_nextConfiguration = configuration;
      m_nextScheduled = true;
    }
    else
    {
      m_configuration = configuration;
      m_event.Set();
    }
    return true;
  }

  // A wait of zero only asks whether the thread has ended. It also ends by itself when the
  // start-up fails.
  bool IsAlive() { return !WaitForThreadExit(0); }

protected:
  void Process() override
  {
    // True when a configuration arrived during the start-up or the last send. No event was set for
    // it, so the loop must skip its wait.
    bool due = false;
    if (!SetInitialConfiguration(due))
      return;
    while (!m_bStop)
    {
      if (!due && !m_event.WaitMSec(500))
        continue;
      if (m_bStop)
        break;
      due = false;
      CecConfigurationRecord configuration;
      {
        // Copying the record and raising m_updating happen in one step. Between the two, an update
        // could otherwise overwrite m_configuration after it was read and count as sent.
        std::lock_guard lock(m_lock);
        configuration = m_configuration;
        // Updates during the send wait behind it.
        m_updating = true;
      }
      CLog::Log(LOGDEBUG, "%s - updating the configuration",
                "PERIPHERALS::CPeripheralCecAdapterUpdateThread::Process");
      bool sent = false;
      if (CEC::ICECAdapter* cec = Cec())
      {
        CEC::libcec_configuration record;
        {
          // Starts from libcec's last known configuration, so fields the record doesn't cover, the
          // callback pointers among them, go back unchanged. The lock ends before
          // SetConfiguration, since libcec may call back into Configuration, which needs it.
          std::lock_guard lock(m_adapter.m_lock);
          record = m_adapter.m_libCec->configuration;
        }
        ToLibCec(configuration, record);
        sent = cec->SetConfiguration(&record);
      }
      if (sent)
      {
        UpdateMenuLanguage(configuration);
        UpdateAudioSystemStatus();
      }
      else
        CLog::Log(LOGERROR, "%s - libCEC couldn't set the new configuration",
                  "PERIPHERALS::CPeripheralCecAdapterUpdateThread::Process");
      Toast(sent ? 36023 : 36024);
      // With a parked configuration m_updating stays true and the loop sends again at once.
      // Without one the event is cleared under the lock; no update is lost by that, because
      // UpdateConfiguration sets the event only while m_updating is false.
      std::lock_guard lock(m_lock);
      if (TakeScheduled())
        due = true;
      else
        m_event.Reset();
    }
  }

private:
  // The pointer is used after the lock is gone. It stays valid because ResetMembers and the
  // adapter's destructor join this thread before they destroy the libcec instance.
  CEC::ICECAdapter* Cec()
  {
    std::lock_guard lock(m_adapter.m_lock);
    return m_adapter.m_libCec ? m_adapter.m_libCec->adapter : nullptr;
  }

  // Wakes the devices, waits for the power state, then asks for language and names, which a
  // sleeping TV might not answer. False ends the thread, and the keys then never become ready. due
  // tells Process that a settings change came in meanwhile.
  bool SetInitialConfiguration(bool& due)
  {
    CEC::ICECAdapter* cec = Cec();
    if (cec == nullptr)
      return false;
    CecConfigurationRecord configuration;
    {
      std::lock_guard lock(m_lock);
      configuration = m_configuration;
    }
    if (configuration.activateSource)
      cec->SetActiveSource(CEC::CEC_DEVICE_TYPE_RESERVED);
    // A wake set equal to this one needs no extra power-on once the source has been activated
    // above. Any other non-empty set does, and so does this one when activateSource is off.
    const bool onlyTv = configuration.wakeDevices.flags == CecAddressSet{0, 1}.flags;
    if (!configuration.wakeDevices.Empty() && (!onlyTv || !configuration.activateSource))
      cec->PowerOnDevices(CEC::CECDEVICE_BROADCAST);

    if (!WaitReady(*cec, configuration))
      return false;
    UpdateMenuLanguage(configuration);

    std::string text = Text(36016) + ": " + cec->GetDeviceOSDName(CEC::CECDEVICE_TV);
    const std::string amplifier = UpdateAudioSystemStatus();
    if (!amplifier.empty())
      text += " - " + amplifier;
    // Opens the gate: until now OnCommand ignored the TV, and Announce ignored quitting and the
    // screensaver, since both test IsReady.
    m_adapter.m_keys.SetReady(true);
    ToastText(text);

    // A settings change made during the start-up was parked, as m_updating begins as true. It is
    // picked up here, or updates are let through directly from now on.
    std::lock_guard lock(m_lock);
    if (TakeScheduled())
      due = true;
    return true;
  }

  // The configuration that waited behind a send becomes due; without one,
  // updates go straight in again. Under m_lock.
  bool TakeScheduled()
  {
    if (!m_nextScheduled)
    {
      m_updating = false;
      return false;
    }
    m_nextScheduled = false;
    m_configuration = m_nextConfiguration;
    return true;
  }

  // Asks for the power state about once a second until the device is on. There is no time limit: a
  // device that never reports being on keeps this waiting until a stop. With nothing to wake and
  // no source to activate it returns true at once.
  bool WaitReady(CEC::ICECAdapter& cec, const CecConfigurationRecord& configuration)
  {
    if (configuration.wakeDevices.Empty() && !configuration.activateSource)
      return true;
    // The TV, address 0, is asked when the source is activated, otherwise the primary of the wake
    // set.
    const auto address = static_cast<CEC::cec_logical_address>(
        configuration.activateSource ? 0 : configuration.wakeDevices.primary);
    CEC::cec_power_status status = CEC::CEC_POWER_STATUS_UNKNOWN;
    while (!m_bStop && !m_adapter.m_bStop && status != CEC::CEC_POWER_STATUS_ON)
    {
      status = cec.GetDevicePowerStatus(address);
      // Updates are parked during the start-up and set no event, so an event here can only come
      // from the destructor and means stop.
      if (status != CEC::CEC_POWER_STATUS_ON && m_event.WaitMSec(1000))
        break;
    }
    return status == CEC::CEC_POWER_STATUS_ON;
  }

  void UpdateMenuLanguage(const CecConfigurationRecord& configuration)
  {
    const char* name = "PERIPHERALS::CPeripheralCecAdapterUpdateThread::UpdateMenuLanguage";
    if (!configuration.useTvMenuLanguage)
    {
      CLog::Log(LOGDEBUG, "%s - using TV menu language is disabled", name);
      return;
    }
    CLog::Log(LOGDEBUG, "%s - requesting the menu language of the TV", name);
    CEC::ICECAdapter* cec = Cec();
    const std::string language = cec ? cec->GetDeviceMenuLanguage(CEC::CECDEVICE_TV) : "";
    // Language codes have exactly three characters. Anything else, including the empty text when
    // there is no adapter, leaves the language as it is.
    if (language.size() == 3)
      m_adapter.SetMenuLanguage(language);
    else
      CLog::Log(LOGDEBUG, "%s - unknown menu language", name);
  }

  // Returns the amplifier's name, or an empty text when there is none. Runs at start-up and after
  // each successful send, so an amplifier that was switched on or off in between is noticed then.
  std::string UpdateAudioSystemStatus()
  {
    const char* name = "PERIPHERALS::CPeripheralCecAdapterUpdateThread::UpdateAudioSystemStatus";
    CEC::ICECAdapter* cec = Cec();
    if (cec != nullptr && cec->IsActiveDeviceType(CEC::CEC_DEVICE_TYPE_AUDIO_SYSTEM))
    {
      const std::string amplifier = cec->GetDeviceOSDName(CEC::CECDEVICE_AUDIOSYSTEM);
      CLog::Log(LOGDEBUG,
                "%s - CEC capable amplifier found (%s). volume will be controlled on the amp", name,
                amplifier.c_str());
      {
        std::lock_guard lock(m_adapter.m_lock);
        m_adapter.m_hasAudioControl = true;
      }
      // Called after the lock is released, so the service may call back into this adapter from
      // another thread without blocking.
      GetServices<PeripheralsServices>()->handOverVolume();
      return amplifier;
    }
    CLog::Log(LOGDEBUG, "%s - no CEC capable amplifier found", name);
    std::lock_guard lock(m_adapter.m_lock);
    // From here on VolumeUp, VolumeDown and ToggleMute drop their steps, and IsMuted answers
    // false.
    m_adapter.m_hasAudioControl = false;
    return {};
  }

  CPeripheralCecAdapter& m_adapter;
  CEvent m_event{false, false};
  // Guards the four members below. It is a plain mutex, so TakeScheduled expects it to be held and
  // must not lock it again.
  std::mutex m_lock;
  CecConfigurationRecord m_configuration;
  CecConfigurationRecord m_nextConfiguration;
  bool m_nextScheduled = false;
  // Starts as true so that changes made during the start-up are parked; the end of
  // SetInitialConfiguration clears it.
  bool m_updating = true;
};

// Only remembers the port and sets the members to their start values; libcec is loaded later, in
// InitialiseFeature. m_libCec must exist before ResetMembers runs, which writes through it.
CPeripheralCecAdapter::CPeripheralCecAdapter(const CPeripheralMappings* mappings,
                                             const DeviceScanResult& scanResult)
    : CPeripheralHID(mappings, scanResult), CThread("CECAdapter"),
      m_libCec(std::make_unique<LibCec>()), m_port(scanResult.location)
{
  AddFeature(FEATURE_CEC);
  ResetMembers();
}

// The order matters. The reconnecting thread goes first, as it could start the processor anew;
// then the processor, which could start an update thread; then the update thread. Only when none
// of them can use libcec any more is the instance destroyed, and the library that holds its code
// last.
CPeripheralCecAdapter::~CPeripheralCecAdapter()
{
  if (m_reconnector.joinable())
    m_reconnector.join();
  {
    std::lock_guard lock(m_lock);
    m_bStop = true;
  }
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  StopThread(true);
  m_updateThread.reset();
  if (m_libCec->dll && m_libCec->adapter)
    m_libCec->dll->CECDestroy(m_libCec->adapter);
  m_libCec->adapter = nullptr;
  m_libCec->dll.reset();
}

// Takes the threads and the library out under the lock but ends them outside it: the update thread
// and libcec's callbacks take m_lock, and joining them while holding it would deadlock. The
// processor must have been stopped before. m_reconnecting is left alone, because a reconnection
// runs this method itself.
void CPeripheralCecAdapter::ResetMembers()
{
  std::unique_ptr<CPeripheralCecAdapterUpdateThread> updateThread;
  CEC::ICECAdapter* adapter = nullptr;
  std::unique_ptr<DllLibCEC> dll;
  {
    std::lock_guard lock(m_lock);
    adapter = m_libCec->adapter;
    m_libCec->adapter = nullptr;
    dll = std::move(m_libCec->dll);
    updateThread = std::move(m_updateThread);
    m_started = m_running = m_hasAudioControl = m_muted = false;
    m_goingToStandby = m_deviceRemoved = false;
    m_activateSourcePending = m_standbyPending = false;
    m_activeSourceBeforeStandby = m_playReceived = m_pausedByCec = false;
    m_exitCode = 0;
    m_standbySent.reset();
    m_preventActivateOnPlay.reset();
    m_configuration = CecConfigurationRecord{};
    m_libCec->configuration.Clear();
  }
  m_keys.Clear();
  m_volume.Clear();
  // The update thread ends before libcec goes away under it; libcec joins
  // its own callback threads in CECDestroy.
  updateThread.reset();
  if (dll && adapter)
    dll->CECDestroy(adapter);
}

// Connects only for the CEC feature, when enabled and not yet started; other cases go to the base
// class. The lock is released before StartConnection, which joins an old processor thread that
// needs the lock to finish.
bool CPeripheralCecAdapter::InitialiseFeature(PeripheralFeature feature)
{
  {
    std::lock_guard lock(m_lock);
    if (feature != FEATURE_CEC || m_started || !GetSettingBool("enabled"))
      return CPeripheralHID::InitialiseFeature(feature);
  }
  return StartConnection();
}

void CPeripheralCecAdapter::SetConfigurationFromSettingsLocked()
{
  std::lock_guard lock(m_lock);
  SetConfigurationFromSettings(*this, m_configuration);
}

bool CPeripheralCecAdapter::StartConnection()
{
  const char* name = "PERIPHERALS::CPeripheralCecAdapter::InitialiseFeature";
  // A list typed into the advanced setting makes the simple choice pointless, so the simple one is
  // hidden.
  if (!GetSettingString("wake_devices_advanced").empty())
    SetSettingVisible("wake_devices", false);
  if (!GetSettingString("standby_devices_advanced").empty())
    SetSettingVisible("standby_devices", false);
  SetConfigurationFromSettingsLocked();
  // A processor thread that ended by itself is joined before the next one.
  StopThread(true);

  std::lock_guard lock(m_lock);
  LibCec& cec = *m_libCec;
  cec.callbacks.Clear();
  cec.callbacks.logMessage = &CecCallbacks::Log;
  cec.callbacks.keyPress = &CecCallbacks::Key;
  cec.callbacks.commandReceived = &CecCallbacks::Command;
  cec.callbacks.configurationChanged = &CecCallbacks::Configuration;
  cec.callbacks.alert = &CecCallbacks::Alert;
  cec.callbacks.sourceActivated = &CecCallbacks::Source;
  cec.configuration.Clear();
  ToLibCec(m_configuration, cec.configuration);
  // libcec keeps these pointers and may call from its own threads, so they must be in place before
  // CECInitialise.
  cec.configuration.callbacks = &cec.callbacks;
  cec.configuration.callbackParam = this;

  cec.dll = std::make_unique<DllLibCEC>();
  if (!cec.dll->Load() || !cec.dll->IsLoaded())
  {
    const std::string text = Format(Text(36017), "libCEC");
    CLog::Log(LOGERROR, "%s - %s", name, text.c_str());
    ErrorToast(text);
    cec.dll.reset();
    // Kept without the feature: a rescan must not make it, and toast, again.
    ClearFeatures();
    SetError();
    return true;
  }

  // Null when no instance could be made. On success libcec has filled in serverVersion, which is
  // compared as a plain number; a lower one is refused below.
  cec.adapter = cec.dll->CECInitialise(&cec.configuration);
  if (cec.adapter != nullptr && cec.configuration.serverVersion >= MinimumVersion)
  {
    m_configuration.serverVersion = cec.configuration.serverVersion;
    CLog::Log(LOGDEBUG, "%s - using libCEC v%s", name,
              cec.adapter->VersionToString(cec.configuration.serverVersion).c_str());
    RefreshVersionInfo();
    // Set before the thread exists, so a second InitialiseFeature doesn't start another. It covers
    // the time in which the port is still being opened, whereas m_running is set only once the
    // connection is open.
    m_started = true;
    Create();
    return true;
  }

  // A found version of -1 in the message means that no instance could be created.
  const long found = cec.adapter != nullptr ? static_cast<long>(cec.configuration.serverVersion)
                                            : -1;
  const std::string text = FormatVersions(Text(36040), found, MinimumVersion);
  CLog::Log(LOGERROR, "%s - %s", name, text.c_str());
  ErrorToast(text);
  SetError();
  if (cec.adapter != nullptr)
    cec.dll->CECDestroy(cec.adapter);
  cec.adapter = nullptr;
  // Kept without the feature: a rescan must not make it, and toast, again.
  ClearFeatures();
  return true;
}

void CPeripheralCecAdapter::RefreshVersionInfo()
{
  std::lock_guard lock(m_lock);
  if (m_libCec->adapter == nullptr)
    return;
  std::string text = "libCEC " + m_libCec->adapter->VersionToString(m_configuration.serverVersion) +
                     " - firmware v" + std::to_string(m_configuration.firmwareVersion);
  // A build date of zero means unknown and is left out. Others are seconds since 1970, shown as a
  // UTC day: 86400 gives " (1970-01-02)".
  if (m_configuration.firmwareBuildDate != 0)
  {
    const std::time_t seconds = m_configuration.firmwareBuildDate;
    std::tm date{};
    gmtime_r(&seconds, &date);
    char buffer[24];
    std::snprintf(buffer, sizeof(buffer), " (%04i-%02i-%02i)", date.tm_year + 1900, date.tm_mon + 1,
                  date.tm_mday);
    text += buffer;
  }
  SetVersionInfo(text);
}

// Runs on the processor thread and tries until the port opens or a stop is requested. False means
// not connected, and Process then ends.
bool CPeripheralCecAdapter::OpenConnection()
{
  const char* name = "PERIPHERALS::CPeripheralCecAdapter::OpenConnection";
  if (!GetSettingBool("enabled"))
  {
    CLog::Log(LOGDEBUG, "%s - CEC adapter is disabled in peripheral settings", name);
    std::lock_guard lock(m_lock);
    // Cleared so that enabling the adapter later can start it again.
    m_started = false;
    return false;
  }
  CLog::Log(LOGDEBUG, "%s - opening a connection to the CEC adapter: %s", name, m_port.c_str());
  ToastText(Format(Text(21336), Text(36000)));

  CEC::ICECAdapter* cec = nullptr;
  {
    std::lock_guard lock(m_lock);
    cec = m_libCec->adapter;
  }
  if (cec == nullptr)
    return false;
  bool open = false;
  // One toast covers a whole series of failures. A new try may come every ten seconds, and each of
  // them would otherwise show its own.
  bool toasted = false;
  while (!m_bStop && !open)
  {
    // Can block for the full timeout, so m_lock is not held; callbacks and settings changes go on
    // meanwhile.
    open = cec->Open(m_port.c_str(), OpenTimeoutMs);
    if (open)
      break;
    CLog::Log(LOGERROR, "%s - could not opening a connection to the CEC adapter", name);
    if (!toasted)
      ErrorToast(Text(36012));
    toasted = true;
    // A stop request ends the wait at once.
    m_StopEvent.WaitMSec(RetryMs);
  }
  if (!open)
    return false;

  CLog::Log(LOGDEBUG, "%s - connection to the CEC adapter opened", name);
  std::lock_guard lock(m_lock);
  CEC::libcec_configuration current;
  if (cec->GetCurrentConfiguration(&current))
  {
    // Copying what libcec reports overwrites the callback fields too, so they are set again. The
    // update thread later sends this configuration back and would otherwise pass on the wrong
    // pointers.
    m_libCec->configuration = current;
    m_libCec->configuration.callbacks = &m_libCec->callbacks;
    m_libCec->configuration.callbackParam = this;
    CecConfigurationRecord fromLibCec = m_configuration;
    FromLibCec(current, fromLibCec);
    SetConfigurationFromLibCEC(*this, fromLibCec, m_configuration);
    RefreshVersionInfo();
  }
  return true;
}

void CPeripheralCecAdapter::Process()
{
  const char* name = "PERIPHERALS::CPeripheralCecAdapter::Process";
  if (!OpenConnection())
  {
    std::lock_guard lock(m_lock);
    m_started = false;
    return;
  }

  CecConfigurationRecord configuration;
  bool announce = false;
  {
    std::lock_guard lock(m_lock);
    m_exitCode = 0;
    m_goingToStandby = false;
    m_running = true;
    m_activeSourceBeforeStandby = false;
    configuration = m_configuration;
    // After OnSleep the adapter stays subscribed, so a new processor thread must not subscribe a
    // second time and hear each announcement twice.
    announce = !m_announcing;
    m_announcing = true;
  }
  if (announce)
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this);

  auto updateThread = std::make_unique<CPeripheralCecAdapterUpdateThread>(*this, configuration);
  updateThread->Create();
  // An update thread left from before is swapped out under the lock and joined outside it, as it
  // takes the lock itself.
  std::unique_ptr<CPeripheralCecAdapterUpdateThread> previous;
  {
    std::lock_guard lock(m_lock);
    previous = std::move(m_updateThread);
    m_updateThread = std::move(updateThread);
  }
  previous.reset();

  CEC::ICECAdapter* cec = nullptr;
  {
    std::lock_guard lock(m_lock);
    cec = m_libCec->adapter;
  }
  // Each pass sends what is due, about every 5 ms. The methods called from other threads only
  // queue steps or raise flags, so they never wait for the bus.
  while (!m_bStop)
  {
    ProcessVolumeChange();
    if (m_bStop)
      break;
    bool activate = false;
    {
      std::lock_guard lock(m_lock);
      activate = m_activateSourcePending;
      m_activateSourcePending = false;
    }
    if (activate)
      cec->SetActiveSource(CEC::CEC_DEVICE_TYPE_RESERVED);
    if (m_bStop)
      break;
    ProcessStandbyDevices();
    if (!m_bStop)
      m_StopEvent.WaitMSec(5);
  }

  {
    // The update thread ends before the standby commands, so that no late configuration or wake-up
    // follows them.
    std::unique_ptr<CPeripheralCecAdapterUpdateThread> ending;
    {
      std::lock_guard lock(m_lock);
      ending = std::move(m_updateThread);
    }
    ending.reset();
  }

  bool sendStandby = false;
  bool goingToStandby = false;
  {
    std::lock_guard lock(m_lock);
    // Exit codes 65 and 66, a removed device and a disabled adapter each rule the commands out.
    // When the system goes to standby, its own setting must allow them too: with exit code 0 and
    // "standby_tv_on_pc_standby" off, nothing is sent.
    goingToStandby = m_goingToStandby;
    sendStandby = m_exitCode != 65 && m_exitCode != 66 && !m_deviceRemoved &&
                  (!goingToStandby || GetSettingBool("standby_tv_on_pc_standby")) &&
                  GetSettingBool("enabled");
    configuration = m_configuration;
  }
  // Asked before anything is sent or closed, since standby and inactive view would change the
  // answer. OnWake uses the stored value to decide whether to take the TV back.
  const bool active = cec->IsLibCECActiveSource();
  if (goingToStandby)
  {
    std::lock_guard lock(m_lock);
    m_activeSourceBeforeStandby = active;
  }
  if (sendStandby)
  {
    if (!active)
      CLog::Log(LOGDEBUG, "%s - VRIN is not the active source, not sending any standby commands",
                name);
    else if (!configuration.powerOffDevices.Empty())
    {
      CLog::Log(LOGDEBUG, "%s - sending standby commands", name);
      {
        std::lock_guard lock(m_lock);
        // Noted before sending, as the TV's echo may arrive on a callback thread at once.
        // OnCommand ignores a standby that follows within 20 seconds.
        m_standbySent = Clock::now();
      }
      cec->StandbyDevices(CEC::CECDEVICE_BROADCAST);
    }
    else if (configuration.sendInactiveSource)
    {
      CLog::Log(LOGDEBUG, "%s - sending inactive source commands", name);
      cec->SetInactiveView();
    }
  }

  cec->Close();
  CLog::Log(LOGDEBUG, "%s - CEC adapter processor thread ended", name);
  std::lock_guard lock(m_lock);
  // From here InitialiseFeature may start a new connection; it joins this thread first.
  m_started = false;
  m_running = false;
}

// wait joins the thread and so must not be used while holding m_lock, which Process takes on its
// way out. leaveBus also ends the announcements; without it the adapter still hears them. The flag
// is set before the event, so a woken thread sees it.
void CPeripheralCecAdapter::StopProcessor(bool wait, bool leaveBus)
{
  bool announcing = false;
  {
    std::lock_guard lock(m_lock);
    announcing = leaveBus && m_announcing;
    if (leaveBus)
      m_announcing = false;
    m_bStop = true;
  }
  m_StopEvent.Set();
  if (announcing)
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  if (wait)
    StopThread(true);
}

// The order is fixed: stop the processor, destroy the old instance, then start anew. True doesn't
// mean connected, because the port is opened later on the new processor thread.
bool CPeripheralCecAdapter::ReopenConnection()
{
  {
    std::lock_guard lock(m_lock);
    // The old thread sends no standby on its way out.
    m_exitCode = 65;
  }
  StopProcessor(true, true);
  ResetMembers();
  return InitialiseFeature(FEATURE_CEC);
}

void CPeripheralCecAdapter::OnSettingChanged(const std::string& key)
{
  const char* name = "PERIPHERALS::CPeripheralCecAdapter::OnSettingChanged";
  // Switching off keeps the adapter subscribed to announcements. Process sends no standby commands
  // then, because it reads "enabled" again while ending.
  if (key == "enabled" || key == "ENABLED" || key == "Enabled")
  {
    const bool enabled = GetSettingBool("enabled");
    if (enabled && !IsRunning())
    {
      CLog::Log(LOGDEBUG, "%s - starting the CEC connection", name);
      SetConfigurationFromSettingsLocked();
      InitialiseFeature(FEATURE_CEC);
    }
    else if (!enabled && IsRunning())
    {
      CLog::Log(LOGDEBUG, "%s - closing the CEC connection", name);
      StopProcessor(true, false);
    }
    return;
  }

  CecConfigurationRecord configuration;
  CPeripheralCecAdapterUpdateThread* updateThread = nullptr;
  {
    std::lock_guard lock(m_lock);
    if (m_running)
    {
      // Once the update thread has ended, a change made while running is not passed on.
      if (!m_updateThread || !m_updateThread->IsAlive())
        return;
      CLog::Log(LOGDEBUG, "%s - sending the updated configuration to libCEC", name);
      SetConfigurationFromSettings(*this, m_configuration);
      configuration = m_configuration;
      updateThread = m_updateThread.get();
      // Called with the lock held, so Process cannot take the update thread away and destroy it in
      // the middle of the call.
      updateThread->UpdateConfiguration(configuration);
      return;
    }
  }
  CLog::Log(LOGDEBUG, "%s - restarting the CEC connection", name);
  SetConfigurationFromSettingsLocked();
  InitialiseFeature(FEATURE_CEC);
}

void CPeripheralCecAdapter::OnDeviceRemoved()
{
  std::lock_guard lock(m_lock);
  // Process reads this when it ends and then sends no standby commands through the missing
  // adapter.
  m_deviceRemoved = true;
}

bool CPeripheralCecAdapter::IsRunning() const
{
  std::lock_guard lock(m_lock);
  return m_running;
}

bool CPeripheralCecAdapter::HasAudioControl()
{
  std::lock_guard lock(m_lock);
  return m_hasAudioControl;
}

// Only queues a step, which ProcessVolumeChange sends from the processor thread. Without an
// amplifier the step is dropped, so none piles up for one found later.
void CPeripheralCecAdapter::VolumeUp()
{
  if (HasAudioControl())
    m_volume.Add(CecVolumeStep::Up);
}

void CPeripheralCecAdapter::VolumeDown()
{
  if (HasAudioControl())
    m_volume.Add(CecVolumeStep::Down);
}

void CPeripheralCecAdapter::ToggleMute()
{
  if (HasAudioControl())
    m_volume.Add(CecVolumeStep::Mute);
}

// Not read from the amplifier: the state starts as false and flips with each mute key sent, so
// muting with the amplifier's own remote isn't seen here.
bool CPeripheralCecAdapter::IsMuted()
{
  std::lock_guard lock(m_lock);
  return m_hasAudioControl && m_muted;
}

uint32_t CPeripheralCecAdapter::GetButton()
{
  return static_cast<uint32_t>(m_keys.GetButton());
}

uint32_t CPeripheralCecAdapter::GetHoldTime()
{
  return m_keys.GetHoldTime();
}

void CPeripheralCecAdapter::ResetButton()
{
  m_keys.ResetButton();
}

// Take decides by the time whether a key is to be pressed, released or both. When both are due in
// one pass, the press goes out first.
void CPeripheralCecAdapter::ProcessVolumeChange()
{
  const CCecVolumeSteps::Due due = m_volume.Take(VrinThreads::SystemClockMillis());
  if (due.press == CecVolumeStep::None && !due.release)
    return;
  CEC::ICECAdapter* cec = nullptr;
  {
    std::lock_guard lock(m_lock);
    cec = m_libCec->adapter;
  }
  if (cec == nullptr)
    return;
  if (due.press != CecVolumeStep::None)
  {
    const auto code = due.press == CecVolumeStep::Up     ? CEC::CEC_USER_CONTROL_CODE_VOLUME_UP
                      : due.press == CecVolumeStep::Down ? CEC::CEC_USER_CONTROL_CODE_VOLUME_DOWN
                                                         : CEC::CEC_USER_CONTROL_CODE_MUTE;
    // The last argument tells libcec not to wait for the reply, which would hold up the processor
    // loop.
    cec->SendKeypress(CEC::CECDEVICE_AUDIOSYSTEM, code, false);
    if (due.press == CecVolumeStep::Mute)
    {
      std::lock_guard lock(m_lock);
      m_muted = !m_muted;
    }
  }
  if (due.release)
    cec->SendKeyRelease(CEC::CECDEVICE_AUDIOSYSTEM, false);
}

// Several requests before the next pass become one. A request made while the port is still being
// opened is kept until the loop starts, which OnWake relies on.
void CPeripheralCecAdapter::ActivateSource()
{
  std::lock_guard lock(m_lock);
  m_activateSourcePending = true;
}

void CPeripheralCecAdapter::StandbyDevices()
{
  std::lock_guard lock(m_lock);
  m_standbyPending = true;
}

void CPeripheralCecAdapter::ProcessStandbyDevices()
{
  CEC::ICECAdapter* cec = nullptr;
  CecConfigurationRecord configuration;
  {
    std::lock_guard lock(m_lock);
    if (!m_standbyPending)
      return;
    m_standbyPending = false;
    // If the connection ends after this, Process treats it as a system standby and follows
    // "standby_tv_on_pc_standby".
    m_goingToStandby = true;
    cec = m_libCec->adapter;
    configuration = m_configuration;
    if (!configuration.powerOffDevices.Empty())
      m_standbySent = Clock::now();
  }
  if (cec == nullptr)
    return;
  if (!configuration.powerOffDevices.Empty())
    cec->StandbyDevices(CEC::CECDEVICE_BROADCAST);
  else if (configuration.sendInactiveSource)
  {
    CLog::Log(LOGDEBUG, "%s - sending inactive source commands",
              "PERIPHERALS::CPeripheralCecAdapter::ProcessStandbyDevices");
    cec->SetInactiveView();
  }
}

// Mode 0 toggles, 1 only wakes and 2 only puts to standby, judged by whether libcec is the active
// source. Mode 2 while not active does nothing. True is returned only when a wake-up was
// requested; the command itself follows on the processor thread.
bool CPeripheralCecAdapter::ToggleDeviceState(int mode)
{
  const char* name = "PERIPHERALS::CPeripheralCecAdapter::ToggleDeviceState";
  CEC::ICECAdapter* cec = nullptr;
  {
    std::lock_guard lock(m_lock);
    if (!m_running)
      return false;
    cec = m_libCec->adapter;
  }
  if (cec == nullptr)
    return false;
  if (cec->IsLibCECActiveSource() && (mode == 0 || mode == 2))
  {
    CLog::Log(LOGDEBUG, "%s - putting CEC device on standby...", name);
    StandbyDevices();
    return false;
  }
  if (mode == 0 || mode == 1)
  {
    CLog::Log(LOGDEBUG, "%s - waking up CEC device...", name);
    ActivateSource();
    return true;
  }
  return false;
}

void CPeripheralCecAdapter::SetMenuLanguage(const std::string& code)
{
  const char* name = "PERIPHERALS::CPeripheralCecAdapter::SetMenuLanguage";
  // Only the table's ids ever reach the language setting.
  const std::string addon = CecLanguageAddon(code);
  if (addon.empty())
  {
    CLog::Log(LOGWARNING, "%s - TV menu language set to unknown value '%s'", name, code.c_str());
    return;
  }
  CLog::Log(LOGDEBUG, "%s - language set to '%s'", name, addon.c_str());
  // Posted, so neither libcec's callback nor the update thread waits for the language to load.
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MsgSetLanguage, -1, -1, nullptr, addon);
}

void CPeripheralCecAdapter::Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                                     const std::string& message, const CVariant& data)
{
  const char* name = "PERIPHERALS::CPeripheralCecAdapter::Announce";
  if (sender != "vrin")
    return;
  const bool ready = m_keys.IsReady();
  if (flag == ANNOUNCEMENT::System && message == "OnQuit" && ready)
  {
    {
      std::lock_guard lock(m_lock);
      // Stored before the stop, because Process reads it right after its loop. This stop doesn't
      // wait for the thread.
      m_exitCode = static_cast<int>(data["exitcode"].asInteger());
    }
    StopProcessor(false, true);
  }
  else if (flag == ANNOUNCEMENT::System && message == "OnSleep")
  {
    {
      std::lock_guard lock(m_lock);
      // Must be set before the stop, as Process looks at it while ending. Waiting for the thread
      // lets the standby commands out before this handler returns.
      m_goingToStandby = true;
    }
    // Stays on the bus to hear "OnWake".
    StopProcessor(true, false);
  }
  else if (flag == ANNOUNCEMENT::System && message == "OnWake")
  {
    CLog::Log(LOGDEBUG, "%s - reconnecting to the CEC adapter after standby mode", name);
    bool activate = false;
    {
      std::lock_guard lock(m_lock);
      // Read before ReopenConnection, whose ResetMembers clears it.
      activate = m_activeSourceBeforeStandby;
      m_activeSourceBeforeStandby = false;
    }
    if (ReopenConnection() && activate)
      ActivateSource();
  }
  else if (flag == ANNOUNCEMENT::GUI && message == "OnScreensaverDeactivated" && ready)
  {
    // The screensaver also ends when a power action starts. Waking the TV then would be wrong, so
    // a true "shuttingdown" stops here; the type is checked because the data may hold anything.
    if (data.isMember("shuttingdown") &&
        data["shuttingdown"].type() == CVariant::VariantTypeBoolean &&
        data["shuttingdown"].asBoolean())
    {
      CLog::Log(LOGDEBUG, "%s - ignoring OnScreensaverDeactivated for power action", name);
      return;
    }
    bool activate = false;
    {
      std::lock_guard lock(m_lock);
      activate = m_configuration.powerOnOnScreensaver && m_configuration.activateSource;
    }
    if (activate)
      ActivateSource();
  }
  else if (flag == ANNOUNCEMENT::GUI && message == "OnScreensaverActivated" && ready)
  {
    CEC::ICECAdapter* cec = nullptr;
    bool powerOff = false;
    {
      std::lock_guard lock(m_lock);
      cec = m_libCec->adapter;
      powerOff = m_configuration.powerOffOnScreensaver;
    }
    const int playback = GetServices<PeripheralsServices>()->playbackState();
    if (playback == 0 && powerOff && cec != nullptr && cec->IsLibCECActiveSource())
      StandbyDevices();
  }
  else if (flag == ANNOUNCEMENT::Player && message == "OnStop")
  {
    std::lock_guard lock(m_lock);
    // Starts the two seconds in which a new playback doesn't switch the TV over.
    m_preventActivateOnPlay = Clock::now();
    m_playReceived = false;
  }
  else if (flag == ANNOUNCEMENT::Player && message == "OnPlay")
  {
    CEC::ICECAdapter* cec = nullptr;
    {
      std::lock_guard lock(m_lock);
      cec = m_libCec->adapter;
    }
    // libcec is asked outside the lock, before the decision under it.
    const bool active = cec != nullptr && cec->IsLibCECActiveSource();
    bool activate = false;
    {
      std::lock_guard lock(m_lock);
      // Only the first play after a stop can activate the source. Stop at 10.0 s and play at 11.5
      // s: nothing, as 1.5 s have passed. Play at 12.5 s instead: activated. m_playReceived is set
      // in both cases, so later plays do nothing until the next stop.
      if (m_configuration.activateSource && !m_playReceived && !active)
        activate = !m_preventActivateOnPlay ||
                   Clock::now() - *m_preventActivateOnPlay > std::chrono::seconds(2);
      m_playReceived = true;
    }
    if (activate)
      ActivateSource();
  }
}

// Runs on libcec's thread. Commands from devices other than the TV, or before the start-up has
// finished, are ignored.
void CPeripheralCecAdapter::OnCommand(int initiator, int opcode, const uint8_t* parameters,
                                      int size)
{
  if (!m_keys.IsReady() || initiator != CEC::CECDEVICE_TV)
    return;
  CecConfigurationRecord configuration;
  {
    std::lock_guard lock(m_lock);
    configuration = m_configuration;
  }
  switch (opcode)
  {
    case CEC::CEC_OPCODE_SET_MENU_LANGUAGE:
      // The bytes carry no terminator, so exactly three are taken, and only when the command has
      // that size.
      if (configuration.useTvMenuLanguage && size == 3)
        SetMenuLanguage(std::string(reinterpret_cast<const char*>(parameters), 3));
      break;
    case CEC::CEC_OPCODE_STANDBY:
    {
      if (!configuration.powerOffOnStandby && !configuration.shutdownOnStandby)
        break;
      {
        std::lock_guard lock(m_lock);
        // Our own standby echoed back by the TV.
        if (m_standbySent && Clock::now() - *m_standbySent <= std::chrono::seconds(20))
          break;
        m_started = false;
      }
      // Suspending wins when both settings are on.
      GetServices<PeripheralsServices>()->executeAction(
          configuration.powerOffOnStandby ? "Suspend" : "Shutdown");
      break;
    }
    case CEC::CEC_OPCODE_PLAY:
      // Deck commands are turned into key presses of 500 ms, so they take the same way through
      // m_keys as the remote's buttons.
      if (size == 1 && parameters[0] == CEC::CEC_PLAY_MODE_PLAY_FORWARD)
        m_keys.PushCecCode(CEC::CEC_USER_CONTROL_CODE_PLAY, 500);
      else if (size == 1 && parameters[0] == CEC::CEC_PLAY_MODE_PLAY_STILL)
        m_keys.PushCecCode(CEC::CEC_USER_CONTROL_CODE_PAUSE, 500);
      break;
    case CEC::CEC_OPCODE_DECK_CONTROL:
      if (size == 1 && parameters[0] == CEC::CEC_DECK_CONTROL_MODE_STOP)
        m_keys.PushCecCode(CEC::CEC_USER_CONTROL_CODE_STOP, 500);
      break;
    default:
      break;
  }
}

// Called by libcec when this program becomes or stops being the active source. The screensaver is
// woken whatever the playback setting says, so that comes before the setting is looked at.
void CPeripheralCecAdapter::OnSourceActivated(int, bool activated)
{
  if (activated)
    GetServices<PeripheralsServices>()->wakeUpScreenSaver();
  const int action = GetSettingInt("pause_or_stop_playback_on_deactivate");
  if (action == DeactivateNothing)
    return;
  const int playback = GetServices<PeripheralsServices>()->playbackState();
  bool pause = false;
  {
    std::lock_guard lock(m_lock);
    if (!activated && playback != 2)
    {
      pause = true;
      m_pausedByCec = true;
    }
    else if (activated && m_pausedByCec && playback == 2)
    {
      pause = true;
      m_pausedByCec = false;
    }
  }
  auto& messenger = MIVO::MESSAGING::CAppMessenger::Get();
  // Posted, not sent: libcec's thread never waits for the main thread.
  if (pause && action == DeactivatePause)
    messenger.PostMsg(MsgMediaTogglePause);
  else if (action == DeactivateStop)
    messenger.PostMsg(MsgMediaStop);
}

void CPeripheralCecAdapter::OnAlert(int alert, const std::string& parameter)
{
  // Only these two alerts are shown; others are ignored, and only a lost connection leads to
  // reconnecting.
  uint32_t id = 0;
  if (alert == CEC::CEC_ALERT_SERVICE_DEVICE)
    id = 36027;
  else if (alert == CEC::CEC_ALERT_CONNECTION_LOST)
    id = 36030;
  else
    return;
  std::string text = Text(id);
  if (!parameter.empty())
    text += " - " + parameter;
  ToastText(text);
  if (alert != CEC::CEC_ALERT_CONNECTION_LOST)
    return;

  // Reconnecting destroys the libcec instance this callback runs in: a
  // thread of the adapter's own does it.
  std::lock_guard lock(m_lock);
  // Further alerts during a reconnection are dropped, so one loss doesn't start several.
  if (m_reconnecting)
    return;
  m_reconnecting = true;
  // A previous reconnection has finished: it cleared the flag last.
  if (m_reconnector.joinable())
    m_reconnector.join();
  // Assigning over a thread that is still joinable would end the program, hence the join above.
  // ReopenConnection runs without m_lock, as it joins threads that need it; the flag is cleared
  // last, so the next alert waits only for this thread to return.
  m_reconnector = std::thread([this] {
    ReopenConnection();
    std::lock_guard done(m_lock);
    m_reconnecting = false;
  });
}

} // namespace PERIPHERALS
