/*
 * Runs one back-end add-on for the live-TV part of the program: it creates and destroys the
 * add-on, checks its versions, reads what it can do and passes requests to the function table it
 * filled. Create resets all state, lets the base load the add-on, then has GetAddonProperties fill
 * in capabilities, texts and timer types before m_bReadyToUse admits other calls. Most requests
 * then go through ResultCall or CountCall, which test readiness and capability and run the slot
 * inside Guarded, so an add-on's exception becomes a log line and an error value. List requests
 * open a call scope around the slot, and the entries come back through the callbacks while it is
 * open. Times are shifted by the configured correction on their way out. A recursive life lock
 * orders creation, destruction and settings changes, while a separate lock covers the back-end's
 * texts.
 */
#include "pvr/addons/PVRClient.h"

#include "addons/AddonMgr.h"
#include "application/lib/DialogHelper.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/ZeroconfDirectoryServices.h"
#include "gui/LocalizeStrings.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/AddonCallbacksPVR.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/addons/PVRListTarget.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>

namespace PVR
{

namespace
{

// Indexed by the negated result code, so the text at index 2 belongs to code -2. The order has to
// follow the codes downward from zero without gaps, and PVR_RESULT_FAILED has to be the last code
// with a text.
const char* const ResultTexts[] = {"no error",
                                   "unknown error",
                                   "not implemented",
                                   "server error",
                                   "server timeout",
                                   "rejected by the backend",
                                   "already present",
                                   "invalid parameters for this method",
                                   "recording already running",
                                   "the command failed"};

// Add-on times are 32 bits wide while the sums are made in 64. A value out of range sticks to the
// nearest end instead of wrapping: 2147483647 plus a correction of 3600 gives 2147487247, which
// comes back as 2147483647.
int32_t Clamped(int64_t value)
{
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Read from the settings at each conversion and widened to 64 bits, so that the sums in
// FromAddonTime and ToAddonTime can't overflow before Clamped sees them.
int64_t Correction()
{
  return CAdvancedSettings::GetInstance().iPVRTimeCorrection;
}

// A text the add-on answered; null is no text.
std::string Answer(const char* text)
{
  // Constructing a std::string from a null pointer is undefined, hence the test. The copy also
  // frees the caller from the add-on's buffer, whose lifetime is the add-on's own affair.
  return text != nullptr ? std::string(text) : std::string();
}

// The add-on's name in the log: its back-end and where that is.
std::string FriendlyName(const std::string& backend, const std::string& connection)
{
  return TextUtils::Format("%s:%s", backend.c_str(), connection.c_str());
}

// Records go out in the add-on's time.
PVR_TIMER_INFO OutgoingTimer(const PVR_TIMER_INFO& timer)
{
  // The caller's record stays in program time; only the copy is shifted. Converting the same
  // record twice would apply the correction twice, so this belongs directly before the call to the
  // add-on.
  PVR_TIMER_INFO copy = timer;
  copy.startTime = ToAddonTime(copy.startTime);
  copy.endTime = ToAddonTime(copy.endTime);
  // A first day of 0 means none is set and has to arrive as 0. With a correction of 3600 the shift
  // would turn it into -3600, which reads as a real date.
  if (copy.firstDay != 0)
    copy.firstDay = ToAddonTime(copy.firstDay);
  return copy;
}

// Returns an owned copy whose recording time is in the add-on's time. Callers pass get() of the
// temporary straight into the slot: the temporary lives until the end of that full expression, so
// the pointer is valid for the length of the call and no longer.
std::unique_ptr<PVR_RECORDING_INFO> OutgoingRecording(const PVR_RECORDING_INFO& recording)
{
  auto copy = std::make_unique<PVR_RECORDING_INFO>(recording);
  copy->recordingTime = ToAddonTime(copy->recordingTime);
  return copy;
}

// The default types of an add-on that has none of its own: manual once,
// manual repeating, and guide-based once where it has a guide.
constexpr unsigned int ManualOnce = 0x2E071;
constexpr unsigned int ManualRepeating = 0x2E673;
constexpr unsigned int GuideOnce = 0x22E070;

} // namespace

// Accepts codes from PVR_RESULT_FAILED up to 0 and negates them into the table. The result comes
// from the add-on and can be any integer, so the range test has to come before the indexing; a
// positive or lower code reads as "unknown error".
const char* PVRResultText(int result)
{
  if (result <= 0 && result >= PVR_RESULT_FAILED)
    return ResultTexts[-result];
  return "unknown error";
}

// With a correction of 3600, the add-on's 1000 becomes 4600 in the program. ToAddonTime undoes it,
// 4600 back to 1000, unless one of the two steps was clamped.
int32_t FromAddonTime(int32_t addonTime)
{
  return Clamped(static_cast<int64_t>(addonTime) + Correction());
}

// Takes 64 bits, so a time_t beyond the add-on's range is clamped after the subtraction rather
// than cut off before it.
int32_t ToAddonTime(int64_t programTime)
{
  return Clamped(programTime - Correction());
}

// For the bounds of a request, where 0 stands for no bound and must reach the add-on unshifted.
// GetEPGForChannel sends both its start and its end through here.
int32_t ToAddonRequestTime(int64_t programTime)
{
  return programTime == 0 ? 0 : ToAddonTime(programTime);
}

// A client made from a props record alone reads no zeroconf attributes here, unlike the one made
// from an extension.
CPVRClient::CPVRClient(const ADDON::AddonProps& props) : PVRClientBase(props)
{
  ResetProperties(INVALID_CLIENT_ID);
}

// The reset comes before the null test, so that a client without an extension still has its paths
// and the placeholder texts.
CPVRClient::CPVRClient(const ADDON::CPluginExtension* ext) : PVRClientBase(ext)
{
  ResetProperties(INVALID_CLIENT_ID);
  if (ext == nullptr)
    return;
  const ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  m_strAvahiType = manager.GetExtValue(&ext->configuration, "@avahi_type");
  m_strAvahiIpSetting = manager.GetExtValue(&ext->configuration, "@avahi_ip_setting");
  m_strAvahiPortSetting = manager.GetExtValue(&ext->configuration, "@avahi_port_setting");
  // Only the exact text "false" turns this off. Any other value, an empty one included, leaves the
  // client needing configuration, which MissingSetting then looks into.
  m_bNeedsConfiguration = manager.GetExtValue(&ext->configuration, "@needs_configuration") !=
                          "false";
}

// A child starts unloaded, with its own props record over its own paths.
CPVRClient::CPVRClient(const CPVRClient& other)
    : PVRClientBase(other), m_strAvahiType(other.m_strAvahiType),
      m_strAvahiIpSetting(other.m_strAvahiIpSetting),
      m_strAvahiPortSetting(other.m_strAvahiPortSetting),
      m_bNeedsConfiguration(other.m_bNeedsConfiguration)
{
  // The other client's hooks, timer types, capabilities and texts are not taken over, nor are the
  // services its user declined. The copy gets them from a Create of its own.
  ResetProperties(INVALID_CLIENT_ID);
}

// Destroy has to run here, while the path strings that the add-on's props point into still exist.
// It does nothing if the client never became ready or was destroyed before.
CPVRClient::~CPVRClient()
{
  Destroy();
  if (m_bZeroconfTypeRegistered)
    GetServices<ZeroconfDirectoryServices>()->removeServiceType(m_strAvahiType);
}

// Offers each matching network service to the user in turn and stores the address and port of the
// first one accepted. Returns true only in that case; with one of the three attributes missing it
// returns at once, as there would be nothing to look for or nowhere to store the answer.
bool CPVRClient::Autoconfigure()
{
  const char* function = "PVR::CPVRClient::Autoconfigure";
  if (m_strAvahiType.empty() || m_strAvahiIpSetting.empty() || m_strAvahiPortSetting.empty())
    return false;
  // The browser writes types with their final dot.
  const auto sameType = [&](const std::string& type) {
    return type == m_strAvahiType || type == m_strAvahiType + ".";
  };
  const auto zeroconf = GetServices<ZeroconfDirectoryServices>();
  for (const ZeroconfServiceRecord& found : zeroconf->foundServices())
  {
    // A service the user has declined is passed over for as long as this object lives. One that
    // couldn't be resolved, or had a bad port, is not remembered and gets another chance at the
    // next call.
    if (!sameType(found.type) || std::find(m_declinedServices.begin(), m_declinedServices.end(),
                                           found.path) != m_declinedServices.end())
      continue;
    ZeroconfServiceRecord service;
    bool resolved = false;
    // An invalid_argument from the resolver leaves resolved false, so this one service is skipped
    // with a warning and the loop goes on to the next.
    try
    {
      resolved = zeroconf->resolveService(found.path, 1.0, service);
    }
    catch (const std::invalid_argument&)
    {}
    if (!resolved || service.ip.empty())
    {
      CLog::Log(LOGWARNING, "%s - %s service found but the host name couldn't be resolved",
                function, found.name.c_str());
      continue;
    }
    // The record comes from any machine on the network.
    if (service.port < 1 || service.port > 65535)
    {
      CLog::Log(LOGWARNING, "%s - %s service found with port %d, which is not a port", function,
                found.name.c_str(), service.port);
      continue;
    }
    // The localized text serves as the format string, so every translation of it has to take
    // exactly two strings, the service's name first and its address second.
    const std::string question = TextUtils::Format(
        CLocalizeStrings::GetApplicationStrings().Get(19689).c_str(), found.name.c_str(),
        service.ip.c_str());
    CLog::Log(LOGDEBUG, "%s - %s", function, question.c_str());
    if (MIVO::MESSAGING::HELPERS::ShowYesNoDialogLines(CVariant{19688}, CVariant{question},
                                                       CVariant{19690}) ==
        MIVO::MESSAGING::HELPERS::DialogResponse::YES)
    {
      // Both settings are updated before the one save, so the address and the port are stored
      // together.
      UpdateSetting(m_strAvahiIpSetting, service.ip);
      UpdateSetting(m_strAvahiPortSetting, TextUtils::Format("%d", service.port));
      SaveSettings();
      CLog::Log(LOGNOTICE, "%s - auto-configured %s using host '%s' and port '%d'", function,
                found.name.c_str(), service.ip.c_str(), service.port);
      return true;
    }
    CLog::Log(LOGDEBUG, "%s - %s service found but not enabled by the user", function,
              found.name.c_str());
    // Any answer other than yes counts as declined, a dismissed dialog too.
    m_declinedServices.push_back(found.path);
  }
  return false;
}

// Names the setting that still has to be filled in, or returns an empty text if none does. Without
// saved user settings it names the first setting lacking a default, or else simply the first one,
// so that the user opens the settings once. With saved settings it names the one lacking a default
// only while its value is empty.
std::string CPVRClient::MissingSetting()
{
  if (!m_bNeedsConfiguration || !HasSettings())
    return "";
  std::string first;
  std::string required;
  // Returning true continues the walk, so it ends at the first setting without a default. For a
  // separator, then "port" with default 80, then "host" without one, first becomes "port" and
  // required becomes "host".
  ADDON::ForEachSetting(GetSettingsXML(), [&](const TiXmlElement& setting) {
    const char* id = setting.Attribute("id");
    const char* type = setting.Attribute("type");
    if (id == nullptr || *id == '\0' || type == nullptr || std::strcmp(type, "lsep") == 0 ||
        std::strcmp(type, "sep") == 0 || std::strcmp(type, "action") == 0)
      return true;
    if (first.empty())
      first = id;
    const char* fallback = setting.Attribute("default");
    if (fallback == nullptr || *fallback == '\0')
      required = id;
    return required.empty();
  });
  if (!HasUserSettings())
    return !required.empty() ? required : first;
  return !required.empty() && GetSetting(required).empty() ? required : "";
}

// Brings the client to its state before creation, under the given id. The constructors, Create and
// Destroy all use it, so a new member that describes the running back-end has to be reset here
// too.
void CPVRClient::ResetProperties(int clientId)
{
  // The props record holds bare pointers into these two strings. Whenever they are assigned the
  // pointers have to be taken again, as here, because an assignment may move the characters.
  m_strUserPath = CSpecialPaths::TranslatePath(Profile());
  m_strClientPath = CSpecialPaths::TranslatePath(Path());
  m_props.strUserPath = m_strUserPath.c_str();
  m_props.strClientPath = m_strClientPath.c_str();
  SetProps(&m_props);

  m_menuhooks.clear();
  m_timertypes.clear();
  m_channelsAmount = nullptr;
  m_bReadyToUse = false;
  m_iClientId = clientId;
  {
    // The inner block releases the texts lock before the stream lock is taken below, so the two
    // are never held together here and no order between them arises.
    std::lock_guard<std::mutex> texts(m_textsLock);
    m_strBackendName = "unknown";
    m_strBackendVersion = "unknown";
    m_strConnectionString = "unknown";
    m_strFriendlyName = "unknown";
    m_strBackendHostname.clear();
  }
  m_addonCapabilities = PVR_CAPABILITIES{};
  m_apiVersion = ADDON::AddonVersion("0.0.0");
  std::lock_guard<std::recursive_mutex> stream(m_streamLock);
  m_bIsPlayingTV = false;
  m_bIsPlayingRecording = false;
}

// Resets, loads and questions the add-on in that order, all under the life lock. The returned
// status is the base's answer alone; whether the back-end may be called is told by m_bReadyToUse,
// which also needs GetAddonProperties to succeed. An id of -1 is accepted, anything lower is
// refused before any state is touched.
ADDON_STATUS CPVRClient::Create(int clientId)
{
  if (clientId < -1)
    return ADDON_STATUS_UNKNOWN;

  std::lock_guard<std::recursive_mutex> life(m_lifeLock);
  // The reset has to come before the add-on is loaded: a menu hook that it registers while being
  // created is appended to the list, and clearing afterwards would lose it.
  ResetProperties(clientId);
  CLog::Log(LOGDEBUG, "PVR - %s - creating PVR add-on instance '%s'", "PVR::CPVRClient::Create",
            Name().c_str());

  ADDON_STATUS status = ADDON_STATUS_UNKNOWN;
  try
  {
    status = PVRClientBase::Create();
    if (status == ADDON_STATUS_OK)
      m_bReadyToUse = GetAddonProperties();
    const PVRClient* table = Table();
    // The slot is published on its own, last, and only for a ready back-end with TV or radio.
    // Until then it is null. The release order makes all that was written before it visible to a
    // thread that loads it with acquire.
    if (m_bReadyToUse && table != nullptr &&
        (m_addonCapabilities.bSupportsTV || m_addonCapabilities.bSupportsRadio))
      m_channelsAmount.store(table->GetChannelsAmount, std::memory_order_release);
  }
  catch (const VrinCommons::UncheckedException&)
  {
    throw;
  }
  catch (const std::exception& e)
  {
    LogException(e.what(), "PVR::CPVRClient::Create");
  }
  catch (...)
  {
    LogException("unknown", "PVR::CPVRClient::Create");
  }
  return status;
}

// Shuts the add-on down under the life lock. A second call, or one for a client that never became
// ready, returns without doing anything.
void CPVRClient::Destroy()
{
  std::lock_guard<std::recursive_mutex> life(m_lifeLock);
  if (!m_bReadyToUse)
    return;
  // Both are withdrawn before the base tears the add-on down, so that calls which test them from
  // now on are refused instead of reaching a table that is going away.
  m_channelsAmount = nullptr;
  m_bReadyToUse = false;
  CLog::Log(LOGDEBUG, "PVR - %s - destroying PVR add-on '%s'", "PVR::CPVRClient::Destroy",
            GetFriendlyName().c_str());
  Guarded("PVR::CPVRClient::Destroy", [&] { PVRClientBase::Destroy(); });
  // Comes last because it puts "unknown" in place of the texts, and the log lines of the shutdown
  // still need the friendly name.
  ResetProperties(INVALID_CLIENT_ID);
}

// New settings may point the add-on at another back-end, so its texts are read again after the
// transfer. If one of them can't be read, all the old ones stay.
ADDON_STATUS CPVRClient::TransferSettings()
{
  const ADDON_STATUS status = PVRClientBase::TransferSettings();
  std::lock_guard<std::recursive_mutex> life(m_lifeLock);
  std::string name, connection, version, host;
  if (m_bReadyToUse && ReadBackendTexts(name, connection, version, host))
    StoreBackendTexts(name, connection, version, host);
  return status;
}

// Takes a reference so that the getters below can name a member without reading it; the characters
// are copied only here, under the lock. The returned string is built before the guard is released.
// The lock isn't recursive, so no caller may already hold it.
std::string CPVRClient::Copied(const std::string& text) const
{
  std::lock_guard<std::mutex> texts(m_textsLock);
  return text;
}

std::string CPVRClient::GetBackendName() const
{
  return Copied(m_strBackendName);
}
std::string CPVRClient::GetBackendVersion() const
{
  return Copied(m_strBackendVersion);
}
std::string CPVRClient::GetConnectionString() const
{
  return Copied(m_strConnectionString);
}
std::string CPVRClient::GetFriendlyName() const
{
  return Copied(m_strFriendlyName);
}
std::string CPVRClient::GetBackendHostname() const
{
  return Copied(m_strBackendHostname);
}

// Reloads first, so that the transfer sends the new values and not those in memory. The life lock
// is recursive because TransferSettings takes it again. A client that isn't ready skips this.
void CPVRClient::TakeSettings()
{
  std::lock_guard<std::recursive_mutex> life(m_lifeLock);
  if (!m_bReadyToUse)
    return;
  CLog::Log(LOGDEBUG, "PVR - %s - the settings of '%s' changed", "PVR::CPVRClient::TakeSettings",
            Name().c_str());
  ReloadSettings();
  TransferSettings();
}

// An exception while asking counts as not loaded.
bool CPVRClient::DllLoaded() const
{
  bool loaded = false;
  Guarded("PVR::CPVRClient::DllLoaded", [&] { loaded = IsDllLoaded(); });
  return loaded;
}

// Reads the friendly name through its getter, which takes the texts lock, so this must not be
// called with that lock held.
void CPVRClient::LogException(const char* what, const char* call) const
{
  CLog::Log(LOGERROR,
            "PVR - exception '%s' caught while trying to call '%s' on add-on '%s'. Please "
            "contact the developer of this add-on: %s",
            what, call, GetFriendlyName().c_str(), Author().c_str());
}

// Rethrows the exception in flight to find out its type, so it may be called only from inside a
// catch block; without an active exception the bare throw ends the program. It sorts exceptions
// just as Guarded does.
void CPVRClient::HandleCallException(const char* call) const
{
  try
  {
    throw;
  }
  catch (const VrinCommons::UncheckedException&)
  {
    throw;
  }
  catch (const std::exception& e)
  {
    LogException(e.what(), call);
  }
  catch (...)
  {
    LogException("unknown", call);
  }
}

// Runs a call into the add-on and returns true only if it came back normally. After false,
// whatever the call had already written stays written, so callers preset their results or discard
// them. UncheckedException is passed on and not logged; its handler has to stay ahead of the one
// for std::exception, in case it derives from that.
template<class Call>
bool CPVRClient::Guarded(const char* name, Call&& call) const
{
  try
  {
    call();
    return true;
  }
  catch (const VrinCommons::UncheckedException&)
  {
    throw;
  }
  catch (const std::exception& e)
  {
    LogException(e.what(), name);
  }
  catch (...)
  {
    LogException("unknown", name);
  }
  return false;
}

// With no manager there, or with its consent, the add-on may be replaced at once. Otherwise the
// manager is told that this add-on is outdated and the installation is refused for now.
bool CPVRClient::CanInstall()
{
  CPVRManager* manager = CPVRManager::Existing();
  if (manager == nullptr || manager->MayReplaceAddon(ID()))
    return true;
  manager->FlagOutdated(ID());
  return false;
}

// With live TV off, turning on the setting is all that's done, and returning there keeps the
// manager from being started twice. With it on, the manager is restarted if it allows that, or
// else its client list is brought up to date.
void CPVRClient::OnEnabled()
{
  CSettings& settings = CSettings::Get();
  if (!settings.GetBool(CSettings::SETTING_PVRMANAGER_ENABLED))
  {
    // The setting's change starts the manager, which finds this back-end.
    CLog::Log(LOGNOTICE, "PVR - %s - back-end '%s' enabled: switching live TV on",
              "PVR::CPVRClient::OnEnabled", ID().c_str());
    settings.SetBool(CSettings::SETTING_PVRMANAGER_ENABLED, true);
    return;
  }
  CPVRManager& manager = CPVRManager::GetInstance();
  if (manager.RestartsOnAddonChange())
    manager.Start(true);
  else if (const std::shared_ptr<CPVRClients> clients = manager.ClientsRef())
    // Still starting: the clients' next pass creates it once they list it.
    clients->UpdateAddons();
}

// Tells the last back-end from one of several by asking which ones remain enabled. If others
// remain, the manager is restarted without this one, but only if it exists, has started and
// restarts on such changes.
void CPVRClient::OnDisabled()
{
  ADDON::VECADDONS enabled;
  ADDON::CAddonMgr::GetInstance().GetAddons(ADDON::ADDON_PVRCLIENT, enabled, true);
  CSettings& settings = CSettings::Get();
  if (enabled.empty())
  {
    // Without a back-end live TV only waits: it is off until one is
    // enabled again, and the TV and radio windows say how.
    if (settings.GetBool(CSettings::SETTING_PVRMANAGER_ENABLED))
    {
      CLog::Log(LOGNOTICE, "PVR - %s - the last back-end '%s' disabled: switching live TV off",
                "PVR::CPVRClient::OnDisabled", ID().c_str());
      settings.SetBool(CSettings::SETTING_PVRMANAGER_ENABLED, false);
    }
    return;
  }
  CPVRManager* manager = CPVRManager::Existing();
  if (manager != nullptr && manager->IsStarted() && manager->RestartsOnAddonChange())
    manager->Start(true);
}

// Requires both the PVR and the GUI interface version to reach the program's minimum. Each check
// also holds the program's own version against that minimum. A missing slot or an exception counts
// as incompatible.
bool CPVRClient::CheckAPIVersion()
{
  PVRClient* table = Table();
  if (table == nullptr || table->GetPVRAPIVersion == nullptr || table->GetGUIAPIVersion == nullptr)
    return false;

  std::string text;
  // The text is copied inside the guarded call, so the add-on's pointer isn't used after it. A
  // null answer becomes an empty text.
  if (!Guarded("GetPVRAPIVersion()", [&] { text = Answer(table->GetPVRAPIVersion()); }))
    return false;
  m_apiVersion = ADDON::AddonVersion(text);
  const ADDON::AddonVersion minimum(PVR_MIN_API_VERSION);
  if (m_apiVersion < minimum || ADDON::AddonVersion(PVR_API_VERSION) < minimum)
  {
    CLog::Log(LOGERROR,
              "PVR - Add-on '%s' is using an incompatible API version. VRIN minimum API version = "
              "'%s', add-on API version '%s'",
              Name().c_str(), minimum.asString().c_str(), m_apiVersion.asString().c_str());
    return false;
  }

  if (!Guarded("GetGUIAPIVersion()", [&] { text = Answer(table->GetGUIAPIVersion()); }))
    return false;
  const ADDON::AddonVersion guiVersion(text);
  const ADDON::AddonVersion guiMinimum(GUI_MIN_API_VERSION);
  if (guiVersion < guiMinimum || ADDON::AddonVersion(GUI_API_VERSION) < guiMinimum)
  {
    CLog::Log(LOGERROR,
              "PVR - Add-on '%s' is using an incompatible GUI API version. VRIN minimum GUI API "
              "version = '%s', add-on GUI API version '%s'",
              Name().c_str(), guiMinimum.asString().c_str(), guiVersion.asString().c_str());
    return false;
  }
  return true;
}

// Asks the add-on for capabilities, texts and timer types, keeping all in locals until every step
// has succeeded, so a failure leaves the reset values in place. It runs from Create before
// m_bReadyToUse is set, when ResultCall would still refuse, and therefore uses the table and
// Guarded directly.
bool CPVRClient::GetAddonProperties()
{
  PVRClient* table = Table();
  if (table == nullptr)
    return false;

  PVR_CAPABILITIES capabilities{};
  PVR_RESULT result = PVR_RESULT_NOT_IMPLEMENTED;
  if (!Guarded("GetAddonCapabilities()", [&] {
        if (table->GetAddonCapabilities != nullptr)
          result = table->GetAddonCapabilities(&capabilities);
      }))
    return false;
  if (result != PVR_RESULT_OK)
  {
    CLog::Log(LOGERROR,
              "PVR - couldn't get the capabilities for add-on '%s'. Please contact the developer "
              "of this add-on: %s",
              GetFriendlyName().c_str(), Author().c_str());
    return false;
  }

  std::string backendName, connection, version, host;
  if (!ReadBackendTexts(backendName, connection, version, host))
    return false;
  const std::string friendlyName = FriendlyName(backendName, connection);

  std::vector<CPVRTimerTypePtr> types;
  if (capabilities.bSupportsTimers)
  {
    std::vector<PVR_TIMER_KIND_INFO> records(PVR_ADDON_TIMERTYPE_ARRAY_SIZE);
    // Goes in as the room in the array and comes back as the number of types the add-on says it
    // wrote.
    int32_t count = PVR_ADDON_TIMERTYPE_ARRAY_SIZE;
    result = PVR_RESULT_NOT_IMPLEMENTED;
    if (!Guarded("GetTimerTypes()", [&] {
          if (table->GetTimerTypes != nullptr)
            result = table->GetTimerTypes(records.data(), &count);
        }))
      return false;

    if (result == PVR_RESULT_NOT_IMPLEMENTED)
    {
      CLog::Log(LOGWARNING,
                "%s - Addon %s does not support timer types. It will work, but not benefit from "
                "the timer features introduced with PVR Addon API 2.0.0",
                "PVR::CPVRClient::GetAddonProperties", friendlyName.c_str());
      // The add-on may have written into the records before answering that it has no types, so
      // they are cleared before the defaults go in.
      std::fill(records.begin(), records.end(), PVR_TIMER_KIND_INFO{});
      records[0].iAttributes = ManualOnce;
      records[1].iAttributes = ManualRepeating;
      count = 2;
      if (capabilities.bSupportsEPG)
        records[count++].iAttributes = GuideOnce;
      // Ids start at 1 because the loop below rejects 0 as invalid. An add-on with a guide gets
      // the ids 1, 2 and 3, one without gets 1 and 2.
      for (int32_t i = 0; i < count; ++i)
        records[i].iId = static_cast<uint32_t>(i + 1);
    }
    else if (result != PVR_RESULT_OK)
    {
      CLog::Log(LOGERROR,
                "PVR - couldn't get the timer types for add-on '%s'. Please contact the developer "
                "of this add-on: %s",
                friendlyName.c_str(), Author().c_str());
      return false;
    }

    // The add-on's count is only a claim: at most what it was handed.
    if (count < 0 || count > PVR_ADDON_TIMERTYPE_ARRAY_SIZE)
    {
      CLog::Log(LOGERROR, "PVR - add-on '%s' returned %d timer types; %d are read",
                friendlyName.c_str(), count, count < 0 ? 0 : PVR_ADDON_TIMERTYPE_ARRAY_SIZE);
      count = std::clamp<int32_t>(count, 0, PVR_ADDON_TIMERTYPE_ARRAY_SIZE);
    }

    for (int32_t i = 0; i < count; ++i)
    {
      PVR_TIMER_KIND_INFO& record = records[i];
      // One bad record costs only itself; the types around it are kept.
      if (record.iId == 0)
      {
        CLog::Log(LOGERROR,
                  "PVR - invalid timer type supplied by add-on '%s'. Please contact the developer "
                  "of this add-on: %s",
                  friendlyName.c_str(), Author().c_str());
        continue;
      }
      // The length is measured within the array's bounds, since an add-on may have filled it
      // without a terminating zero.
      if (strnlen(record.strDescription, sizeof(record.strDescription)) == 0)
      {
        // The two attributes choose one of four neighbouring texts: 820 for manual once, 821 for
        // guide-based once, 822 for manual repeating and 823 for guide-based repeating. These ids
        // have to stay together in this order.
        const uint32_t id = 820 + ((record.iAttributes & PVR_TIMER_KIND_IS_REPEATING) ? 2 : 0) +
                            ((record.iAttributes & PVR_TIMER_KIND_IS_MANUAL) ? 0 : 1);
        const std::string description = CLocalizeStrings::GetApplicationStrings().Get(id);
        // The description goes through "%s" so that a percent sign in a translation isn't taken
        // for a format, and snprintf cuts a long one to fit while still ending it with a zero.
        std::snprintf(record.strDescription, sizeof(record.strDescription), "%s",
                      description.c_str());
      }
      types.push_back(std::make_shared<CPVRTimerType>(record, m_iClientId));
    }
  }

  // Nothing from here on asks the add-on again, so the new values are stored as a set.
  StoreBackendTexts(backendName, connection, version, host);
  m_addonCapabilities = capabilities;
  m_timertypes = std::move(types);
  return true;
}

// An empty slot gives an empty text and isn't a failure; an exception is one, and the remaining
// slots are then not asked. The earlier outputs may be filled by then, so callers pass locals and
// store them only after true.
bool CPVRClient::ReadBackendTexts(std::string& name, std::string& connection, std::string& version,
                                  std::string& host) const
{
  const PVRClient* table = Table();
  if (table == nullptr)
    return false;
  auto text = [](const char* (*slot)(), std::string& into) {
    into = slot != nullptr ? Answer(slot()) : std::string();
  };
  return Guarded("GetBackendName()", [&] { text(table->GetBackendName, name); }) &&
         Guarded("GetConnectionString()", [&] { text(table->GetConnectionString, connection); }) &&
         Guarded("GetBackendVersion()", [&] { text(table->GetBackendVersion, version); }) &&
         Guarded("GetBackendHostname()", [&] { text(table->GetBackendHostname, host); });
}

void CPVRClient::StoreBackendTexts(const std::string& name, const std::string& connection,
                                   const std::string& version, const std::string& host)
{
  std::lock_guard<std::mutex> texts(m_textsLock);
  m_strBackendName = name;
  m_strConnectionString = connection;
  m_strFriendlyName = FriendlyName(name, connection);
  m_strBackendVersion = version;
  m_strBackendHostname = host;
}

void CPVRClient::AddMenuHook(const PVR_MENU_ENTRY& hook)
{
  m_menuhooks.push_back(hook);
}

// A hook registered for all categories matches whichever one is asked for. A client that isn't
// ready offers none, even if hooks are already in its list.
bool CPVRClient::OffersMenuHooks(int category) const
{
  if (!m_bReadyToUse)
    return false;
  return std::any_of(m_menuhooks.begin(), m_menuhooks.end(), [&](const PVR_MENU_ENTRY& hook) {
    return hook.category == category || hook.category == PVR_MENUHOOK_ALL;
  });
}

// The common path of calls that answer with a result code. Not ready gives "rejected", a lacking
// capability gives "not implemented" without calling the add-on, and an exception gives "unknown".
// Whatever else isn't OK is logged and handed on, including "not implemented" from an empty slot.
template<class Call>
PVR_RESULT CPVRClient::ResultCall(const char* function, bool capable, Call&& call)
{
  if (!m_bReadyToUse || Table() == nullptr)
    return PVR_RESULT_REJECTED;
  if (!capable)
    return PVR_RESULT_NOT_IMPLEMENTED;
  PVR_RESULT result = PVR_RESULT_NOT_IMPLEMENTED;
  if (!Guarded(function, [&] { result = call(*Table()); }))
    return PVR_RESULT_UNKNOWN;
  if (result != PVR_RESULT_OK)
    CLog::Log(LOGERROR, "PVR - %s - addon '%s' returned an error: %s", function,
              GetFriendlyName().c_str(), PVRResultText(result));
  return result;
}

// The counterpart of ResultCall for slots that return a number. Not ready, not capable and an
// exception all give NoCount, so callers have to test for it before using the number; the add-on's
// own answer is passed on as it is.
template<class Call>
int CPVRClient::CountCall(const char* function, bool capable, Call&& call)
{
  if (!m_bReadyToUse || Table() == nullptr || !capable)
    return NoCount;
  int count = NoCount;
  if (!Guarded(function, [&] { count = call(*Table()); }))
    return NoCount;
  return count;
}

// A slot the add-on left empty answers "not implemented".
#define PVR_SLOT(table, slot, ...)                                                                 \
  ((table).slot != nullptr ? (table).slot(__VA_ARGS__) : PVR_RESULT_NOT_IMPLEMENTED)

// Calls Guarded directly, so an error code is returned without the log line ResultCall would
// write. Both outputs are set first and are defined whatever the outcome.
PVR_RESULT CPVRClient::GetDriveSpace(int64_t& total, int64_t& used)
{
  total = 0;
  used = 0;
  if (!m_bReadyToUse || Table() == nullptr)
    return PVR_RESULT_REJECTED;
  PVR_RESULT result = PVR_RESULT_NOT_IMPLEMENTED;
  if (!Guarded("PVR::CPVRClient::GetDriveSpace",
               [&] { result = PVR_SLOT(*Table(), GetDriveSpace, &total, &used); }))
  {
    // The add-on may have filled one of the two before it threw; clearing both keeps half an
    // answer from getting out.
    total = 0;
    used = 0;
    return PVR_RESULT_UNKNOWN;
  }
  return result;
}

// Makes the same tests in the same order as ResultCall, but a refusal by the add-on is only
// returned, not logged.
PVR_RESULT CPVRClient::StartChannelScan()
{
  if (!m_bReadyToUse || Table() == nullptr)
    return PVR_RESULT_REJECTED;
  if (!m_addonCapabilities.bSupportsChannelScan)
    return PVR_RESULT_NOT_IMPLEMENTED;
  PVR_RESULT result = PVR_RESULT_NOT_IMPLEMENTED;
  if (!Guarded("PVR::CPVRClient::StartChannelScan",
               [&] { result = PVR_SLOT(*Table(), StartChannelScan); }))
    return PVR_RESULT_UNKNOWN;
  return result;
}

// This and the three channel calls after it all depend on the one channel settings capability. The
// record goes to the add-on by pointer, as the caller gave it, with no times to shift.
PVR_RESULT CPVRClient::OpenDialogChannelAdd(const PVR_CHANNEL_INFO& channel)
{
  return ResultCall("PVR::CPVRClient::OpenDialogChannelAdd",
                    m_addonCapabilities.bSupportsChannelSettings,
                    [&](PVRClient& t) { return PVR_SLOT(t, OpenDialogChannelAdd, &channel); });
}

PVR_RESULT CPVRClient::OpenDialogChannelSettings(const PVR_CHANNEL_INFO& channel)
{
  return ResultCall("PVR::CPVRClient::OpenDialogChannelSettings",
                    m_addonCapabilities.bSupportsChannelSettings,
                    [&](PVRClient& t) { return PVR_SLOT(t, OpenDialogChannelSettings, &channel); });
}

PVR_RESULT CPVRClient::DeleteChannel(const PVR_CHANNEL_INFO& channel)
{
  return ResultCall("PVR::CPVRClient::DeleteChannel", m_addonCapabilities.bSupportsChannelSettings,
                    [&](PVRClient& t) { return PVR_SLOT(t, DeleteChannel, &channel); });
}

PVR_RESULT CPVRClient::RenameChannel(const PVR_CHANNEL_INFO& channel)
{
  return ResultCall("PVR::CPVRClient::RenameChannel", m_addonCapabilities.bSupportsChannelSettings,
                    [&](PVRClient& t) { return PVR_SLOT(t, RenameChannel, &channel); });
}

// Hands the add-on the hook with the item it was chosen on. The category tells the add-on which
// part of the data is filled, so the two have to be set together. Without an item the category
// stays unknown. There is no result: a refusal is silent and an exception is only logged.
void CPVRClient::CallMenuHook(const PVR_MENU_ENTRY& hook, const MenuHookItem* item)
{
  if (!m_bReadyToUse || Table() == nullptr || Table()->CallMenuHook == nullptr)
    return;
  auto target = std::make_unique<PVR_MENU_TARGET>();
  target->cat = PVR_MENUHOOK_UNKNOWN;
  if (item != nullptr)
  {
    // The first pointer that is set decides, in the order broadcast, channel, recording, timer;
    // the others are then ignored. Recordings and timers also go through the conversion to the
    // add-on's time.
    if (item->broadcastUid != nullptr)
    {
      target->cat = PVR_MENUHOOK_EPG;
      target->data.iEpgUid = *item->broadcastUid;
    }
    else if (item->channel != nullptr)
    {
      target->cat = PVR_MENUHOOK_CHANNEL;
      target->data.channel = *item->channel;
    }
    else if (item->recording != nullptr)
    {
      target->cat = item->recording->bIsDeleted ? PVR_MENUHOOK_DELETED_RECORDING
                                                : PVR_MENUHOOK_RECORDING;
      target->data.recording = *OutgoingRecording(*item->recording);
    }
    else if (item->timer != nullptr)
    {
      target->cat = PVR_MENUHOOK_TIMER;
      target->data.timer = OutgoingTimer(*item->timer);
    }
  }
  Guarded("PVR::CPVRClient::CallMenuHook", [&] { Table()->CallMenuHook(&hook, target.get()); });
}

PVR_RESULT CPVRClient::GetEPGForChannel(const PVR_CHANNEL_INFO& channel, IPVRListTarget& epg,
                                        time_t start, time_t end)
{
  return ResultCall("PVR::CPVRClient::GetEPGForChannel", m_addonCapabilities.bSupportsEPG,
                    [&](PVRClient& t) {
                      // The handle is declared before the scope, so the scope is destroyed first
                      // and closes while the handle still exists. The slot's result is computed
                      // before that, and an exception closes the scope as well. The other list
                      // calls below rely on the same order.
                      PVR_CALL_HANDLE handle;
                      CPVRCallScope open(handle, this, &epg, 0);
                      return PVR_SLOT(t, GetEPGForChannel, &handle, &channel,
                                      ToAddonRequestTime(start), ToAddonRequestTime(end));
                    });
}

PVR_RESULT CPVRClient::GetChannelGroups(IPVRListTarget& groups, bool radio)
{
  return ResultCall("PVR::CPVRClient::GetChannelGroups", m_addonCapabilities.bSupportsChannelGroups,
                    [&](PVRClient& t) {
                      PVR_CALL_HANDLE handle;
                      CPVRCallScope open(handle, this, &groups);
                      return PVR_SLOT(t, GetChannelGroups, &handle, radio);
                    });
}

// The log line is inside the callable, so it appears only when the add-on is really about to be
// asked.
PVR_RESULT CPVRClient::GetChannelGroupMembers(IPVRListTarget& group, const PVR_GROUP_INFO& info)
{
  const char* function = "PVR::CPVRClient::GetChannelGroupMembers";
  return ResultCall(function, m_addonCapabilities.bSupportsChannelGroups, [&](PVRClient& t) {
    CLog::Log(LOGDEBUG, "PVR - %s - get group members for group '%s' from add-on '%s'", function,
              RecordText(info.strGroupName).c_str(), GetFriendlyName().c_str());
    PVR_CALL_HANDLE handle;
    CPVRCallScope open(handle, this, &group);
    return PVR_SLOT(t, GetChannelGroupMembers, &handle, &info);
  });
}

PVR_RESULT CPVRClient::GetChannels(IPVRListTarget& channels, bool radio)
{
  // The capability follows the kind asked for: an add-on with TV but no radio answers "not
  // implemented" for radio without being called.
  return ResultCall("PVR::CPVRClient::GetChannels",
                    radio ? m_addonCapabilities.bSupportsRadio : m_addonCapabilities.bSupportsTV,
                    [&](PVRClient& t) {
                      PVR_CALL_HANDLE handle;
                      CPVRCallScope open(handle, this, &channels);
                      return PVR_SLOT(t, GetChannels, &handle, radio);
                    });
}

// Deleted recordings need the undelete capability on top of the one for recordings. GetRecordings
// tests the same condition, so the two have to be changed together.
int CPVRClient::GetRecordingsAmount(bool deleted)
{
  return CountCall("PVR::CPVRClient::GetRecordingsAmount",
                   m_addonCapabilities.bSupportsRecordings &&
                       (!deleted || m_addonCapabilities.bSupportsRecordingsUndelete),
                   [&](PVRClient& t) {
                     return t.GetRecordingsAmount != nullptr ? t.GetRecordingsAmount(deleted)
                                                             : NoCount;
                   });
}

PVR_RESULT CPVRClient::GetRecordings(IPVRListTarget& recordings, bool deleted)
{
  return ResultCall("PVR::CPVRClient::GetRecordings",
                    m_addonCapabilities.bSupportsRecordings &&
                        (!deleted || m_addonCapabilities.bSupportsRecordingsUndelete),
                    [&](PVRClient& t) {
                      PVR_CALL_HANDLE handle;
                      CPVRCallScope open(handle, this, &recordings);
                      return PVR_SLOT(t, GetRecordings, &handle, deleted);
                    });
}

// As in the other recording calls, the add-on gets a temporary copy in its own time, which is
// freed once the slot has returned.
PVR_RESULT CPVRClient::DeleteRecording(const PVR_RECORDING_INFO& recording)
{
  return ResultCall("PVR::CPVRClient::DeleteRecording", m_addonCapabilities.bSupportsRecordings,
                    [&](PVRClient& t) {
                      return PVR_SLOT(t, DeleteRecording, OutgoingRecording(recording).get());
                    });
}

PVR_RESULT CPVRClient::UndeleteRecording(const PVR_RECORDING_INFO& recording)
{
  return ResultCall("PVR::CPVRClient::UndeleteRecording",
                    m_addonCapabilities.bSupportsRecordingsUndelete, [&](PVRClient& t) {
                      return PVR_SLOT(t, UndeleteRecording, OutgoingRecording(recording).get());
                    });
}

PVR_RESULT CPVRClient::DeleteAllRecordingsFromTrash()
{
  return ResultCall("PVR::CPVRClient::DeleteAllRecordingsFromTrash",
                    m_addonCapabilities.bSupportsRecordingsUndelete,
                    [&](PVRClient& t) { return PVR_SLOT(t, DeleteAllRecordingsFromTrash); });
}

PVR_RESULT CPVRClient::RenameRecording(const PVR_RECORDING_INFO& recording)
{
  return ResultCall("PVR::CPVRClient::RenameRecording", m_addonCapabilities.bSupportsRecordings,
                    [&](PVRClient& t) {
                      return PVR_SLOT(t, RenameRecording, OutgoingRecording(recording).get());
                    });
}

PVR_RESULT CPVRClient::SetRecordingPlayCount(const PVR_RECORDING_INFO& recording, int count)
{
  return ResultCall("PVR::CPVRClient::SetRecordingPlayCount",
                    m_addonCapabilities.bSupportsRecordingPlayCount, [&](PVRClient& t) {
                      return PVR_SLOT(t, SetRecordingPlayCount, OutgoingRecording(recording).get(),
                                      count);
                    });
}

PVR_RESULT CPVRClient::SetRecordingLastPlayedPosition(const PVR_RECORDING_INFO& recording,
                                                      int position)
{
  return ResultCall("PVR::CPVRClient::SetRecordingLastPlayedPosition",
                    m_addonCapabilities.bSupportsLastPlayedPosition, [&](PVRClient& t) {
                      return PVR_SLOT(t, SetRecordingLastPlayedPosition,
                                      OutgoingRecording(recording).get(), position);
                    });
}

// A position travels as a count, so NoCount here means that there is no answer, not a place in the
// recording.
int CPVRClient::GetRecordingLastPlayedPosition(const PVR_RECORDING_INFO& recording)
{
  return CountCall("PVR::CPVRClient::GetRecordingLastPlayedPosition",
                   m_addonCapabilities.bSupportsLastPlayedPosition, [&](PVRClient& t) {
                     return t.GetRecordingLastPlayedPosition != nullptr
                                ? t.GetRecordingLastPlayedPosition(
                                      OutgoingRecording(recording).get())
                                : NoCount;
                   });
}

// Returns the cut marks, or an empty list if the client isn't ready, the feature is missing or the
// call fails. It doesn't go through ResultCall, so an error code from the add-on gives the empty
// list without a log line.
std::vector<PVR_CUT_MARK> CPVRClient::GetRecordingEdl(const PVR_RECORDING_INFO& recording)
{
  std::vector<PVR_CUT_MARK> marks;
  PVRClient* table = Table();
  if (!m_bReadyToUse || table == nullptr || !m_addonCapabilities.bSupportsRecordingEdl ||
      table->GetRecordingEdl == nullptr)
    return marks;
  PVR_CUT_MARK entries[PVR_ADDON_EDL_LENGTH] = {};
  int32_t count = PVR_ADDON_EDL_LENGTH;
  // Preset to an error, so that an exception, which leaves it unassigned, ends in the empty list
  // below.
  PVR_RESULT result = PVR_RESULT_UNKNOWN;
  Guarded("PVR::CPVRClient::GetRecordingEdl", [&] {
    result = table->GetRecordingEdl(OutgoingRecording(recording).get(), entries, &count);
  });
  if (result != PVR_RESULT_OK)
    return marks;
  // The count is the add-on's claim: never more than the array it was handed.
  if (count < 0 || count > PVR_ADDON_EDL_LENGTH)
  {
    CLog::Log(LOGERROR, "PVR - %s - add-on '%s' returned %d cut marks; %d are read",
              "PVR::CPVRClient::GetRecordingEdl", GetFriendlyName().c_str(), count,
              count < 0 ? 0 : PVR_ADDON_EDL_LENGTH);
    // A count of -1 becomes 0 and one above the array's length becomes that length, so the copy
    // below stays inside entries.
    count = std::clamp<int32_t>(count, 0, PVR_ADDON_EDL_LENGTH);
  }
  marks.assign(entries, entries + count);
  return marks;
}

int CPVRClient::GetTimersAmount()
{
  return CountCall(
      "PVR::CPVRClient::GetTimersAmount", m_addonCapabilities.bSupportsTimers,
      [&](PVRClient& t) { return t.GetTimersAmount != nullptr ? t.GetTimersAmount() : NoCount; });
}

PVR_RESULT CPVRClient::GetTimers(IPVRListTarget& timers)
{
  return ResultCall("PVR::CPVRClient::GetTimers", m_addonCapabilities.bSupportsTimers,
                    [&](PVRClient& t) {
                      PVR_CALL_HANDLE handle;
                      CPVRCallScope open(handle, this, &timers);
                      return PVR_SLOT(t, GetTimers, &handle);
                    });
}

// The copy is made in this frame, before ResultCall, so it outlives the slot that gets its
// address. The other timer calls do the same.
PVR_RESULT CPVRClient::AddTimer(const PVR_TIMER_INFO& timer)
{
  const PVR_TIMER_INFO out = OutgoingTimer(timer);
  return ResultCall("PVR::CPVRClient::AddTimer", m_addonCapabilities.bSupportsTimers,
                    [&](PVRClient& t) { return PVR_SLOT(t, AddTimer, &out); });
}

PVR_RESULT CPVRClient::DeleteTimer(const PVR_TIMER_INFO& timer, bool force)
{
  const PVR_TIMER_INFO out = OutgoingTimer(timer);
  return ResultCall("PVR::CPVRClient::DeleteTimer", m_addonCapabilities.bSupportsTimers,
                    [&](PVRClient& t) { return PVR_SLOT(t, DeleteTimer, &out, force); });
}

// Uses the add-on's update slot, with the new name carried in the record like any other field. To
// the add-on it is the same as UpdateTimer; only the function name in the log differs.
PVR_RESULT CPVRClient::RenameTimer(const PVR_TIMER_INFO& timer)
{
  const PVR_TIMER_INFO out = OutgoingTimer(timer);
  return ResultCall("PVR::CPVRClient::RenameTimer", m_addonCapabilities.bSupportsTimers,
                    [&](PVRClient& t) { return PVR_SLOT(t, UpdateTimer, &out); });
}

PVR_RESULT CPVRClient::UpdateTimer(const PVR_TIMER_INFO& timer)
{
  const PVR_TIMER_INFO out = OutgoingTimer(timer);
  return ResultCall("PVR::CPVRClient::UpdateTimer", m_addonCapabilities.bSupportsTimers,
                    [&](PVRClient& t) { return PVR_SLOT(t, UpdateTimer, &out); });
}

#undef PVR_SLOT

} // namespace PVR
