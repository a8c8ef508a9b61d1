#include "pvr/addons/PVRClient.h"

#include "addons/AddonMgr.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/LocalizeStrings.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>

namespace PVR
{

namespace
{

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

int32_t Clamped(int64_t value)
{
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int64_t Correction()
{
  return CAdvancedSettings::GetInstance().iPVRTimeCorrection;
}

// A text the add-on answered; null is no text.
std::string Answer(const char* text)
{
  return text != nullptr ? std::string(text) : std::string();
}

// The default types of an add-on that has none of its own: manual once,
// manual repeating, and guide-based once where it has a guide.
constexpr unsigned int ManualOnce = 0x2E071;
constexpr unsigned int ManualRepeating = 0x2E673;
constexpr unsigned int GuideOnce = 0x22E070;

} // namespace

const char* PVRResultText(int result)
{
  if (result <= 0 && result >= PVR_RESULT_FAILED)
    return ResultTexts[-result];
  return "unknown error";
}

int32_t FromAddonTime(int32_t addonTime)
{
  return Clamped(static_cast<int64_t>(addonTime) + Correction());
}

int32_t ToAddonTime(int64_t programTime)
{
  return Clamped(programTime - Correction());
}

int32_t ToAddonRequestTime(int64_t programTime)
{
  return programTime == 0 ? 0 : ToAddonTime(programTime);
}

CPVRClient::CPVRClient(const ADDON::AddonProps& props) : PVRClientBase(props)
{
  ResetProperties(INVALID_CLIENT_ID);
}

CPVRClient::CPVRClient(const ADDON::CPluginExtension* ext) : PVRClientBase(ext)
{
  ResetProperties(INVALID_CLIENT_ID);
  if (ext == nullptr)
    return;
  const ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  m_strAvahiType = manager.GetExtValue(&ext->configuration, "@avahi_type");
  m_strAvahiIpSetting = manager.GetExtValue(&ext->configuration, "@avahi_ip_setting");
  m_strAvahiPortSetting = manager.GetExtValue(&ext->configuration, "@avahi_port_setting");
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
  ResetProperties(INVALID_CLIENT_ID);
}

CPVRClient::~CPVRClient()
{
  Destroy();
}

void CPVRClient::ResetProperties(int clientId)
{
  m_strUserPath = CSpecialPaths::TranslatePath(Profile());
  m_strClientPath = CSpecialPaths::TranslatePath(Path());
  m_props.strUserPath = m_strUserPath.c_str();
  m_props.strClientPath = m_strClientPath.c_str();
  SetProps(&m_props);

  m_menuhooks.clear();
  m_timertypes.clear();
  m_bReadyToUse = false;
  m_iClientId = clientId;
  m_strBackendName = "unknown";
  m_strBackendVersion = "unknown";
  m_strConnectionString = "unknown";
  m_strFriendlyName = "unknown";
  m_strBackendHostname.clear();
  m_addonCapabilities = PVR_CAPABILITIES{};
  m_apiVersion = ADDON::AddonVersion("0.0.0");
}

ADDON_STATUS CPVRClient::Create(int clientId)
{
  if (clientId < -1)
    return ADDON_STATUS_UNKNOWN;

  ResetProperties(clientId);
  CLog::Log(LOGDEBUG, "PVR - %s - creating PVR add-on instance '%s'", "PVR::CPVRClient::Create",
            Name().c_str());

  ADDON_STATUS status = ADDON_STATUS_UNKNOWN;
  try
  {
    status = PVRClientBase::Create();
    if (status == ADDON_STATUS_OK)
      m_bReadyToUse = GetAddonProperties();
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

void CPVRClient::Destroy()
{
  if (!m_bReadyToUse)
    return;
  m_bReadyToUse = false;
  CLog::Log(LOGDEBUG, "PVR - %s - destroying PVR add-on '%s'", "PVR::CPVRClient::Destroy",
            m_strFriendlyName.c_str());
  Guarded("PVR::CPVRClient::Destroy", [&] { PVRClientBase::Destroy(); });
  ResetProperties(INVALID_CLIENT_ID);
}

bool CPVRClient::DllLoaded() const
{
  bool loaded = false;
  Guarded("PVR::CPVRClient::DllLoaded", [&] { loaded = IsDllLoaded(); });
  return loaded;
}

void CPVRClient::LogException(const char* what, const char* call) const
{
  CLog::Log(LOGERROR,
            "PVR - exception '%s' caught while trying to call '%s' on add-on '%s'. Please "
            "contact the developer of this add-on: %s",
            what, call, m_strFriendlyName.c_str(), Author().c_str());
}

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

bool CPVRClient::CheckAPIVersion()
{
  PVRClient* table = Table();
  if (table == nullptr || table->GetPVRAPIVersion == nullptr || table->GetGUIAPIVersion == nullptr)
    return false;

  std::string text;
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
              m_strFriendlyName.c_str(), Author().c_str());
    return false;
  }

  std::string backendName, connection, version, host;
  auto text = [](const char* (*slot)(), std::string& into) {
    into = slot != nullptr ? Answer(slot()) : std::string();
  };
  if (!Guarded("GetBackendName()", [&] { text(table->GetBackendName, backendName); }) ||
      !Guarded("GetConnectionString()", [&] { text(table->GetConnectionString, connection); }))
    return false;
  const std::string friendlyName = TextUtils::Format("%s:%s", backendName.c_str(),
                                                     connection.c_str());
  if (!Guarded("GetBackendVersion()", [&] { text(table->GetBackendVersion, version); }) ||
      !Guarded("GetBackendHostname()", [&] { text(table->GetBackendHostname, host); }))
    return false;

  std::vector<CPVRTimerTypePtr> types;
  if (capabilities.bSupportsTimers)
  {
    std::vector<PVR_TIMER_KIND_INFO> records(PVR_ADDON_TIMERTYPE_ARRAY_SIZE);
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
      std::fill(records.begin(), records.end(), PVR_TIMER_KIND_INFO{});
      records[0].iAttributes = ManualOnce;
      records[1].iAttributes = ManualRepeating;
      count = 2;
      if (capabilities.bSupportsEPG)
        records[count++].iAttributes = GuideOnce;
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
      if (record.iId == 0)
      {
        CLog::Log(LOGERROR,
                  "PVR - invalid timer type supplied by add-on '%s'. Please contact the developer "
                  "of this add-on: %s",
                  friendlyName.c_str(), Author().c_str());
        continue;
      }
      if (strnlen(record.strDescription, sizeof(record.strDescription)) == 0)
      {
        const uint32_t id = 820 + ((record.iAttributes & PVR_TIMER_KIND_IS_REPEATING) ? 2 : 0) +
                            ((record.iAttributes & PVR_TIMER_KIND_IS_MANUAL) ? 0 : 1);
        const std::string description = CLocalizeStrings::GetApplicationStrings().Get(id);
        std::snprintf(record.strDescription, sizeof(record.strDescription), "%s",
                      description.c_str());
      }
      types.push_back(std::make_shared<CPVRTimerType>(record, m_iClientId));
    }
  }

  m_strBackendName = backendName;
  m_strConnectionString = connection;
  m_strFriendlyName = friendlyName;
  m_strBackendVersion = version;
  m_addonCapabilities = capabilities;
  m_strBackendHostname = host;
  m_timertypes = std::move(types);
  return true;
}

void CPVRClient::AddMenuHook(const PVR_MENU_ENTRY& hook)
{
  m_menuhooks.push_back(hook);
}

bool CPVRClient::OffersMenuHooks(int category) const
{
  if (!m_bReadyToUse)
    return false;
  return std::any_of(m_menuhooks.begin(), m_menuhooks.end(), [&](const PVR_MENU_ENTRY& hook) {
    return hook.category == category || hook.category == PVR_MENUHOOK_ALL;
  });
}

bool CPVRClient::IsTimeshifting()
{
  PVRClient* table = Table();
  if (!m_bReadyToUse || table == nullptr || table->IsTimeshifting == nullptr)
    return false;
  bool timeshifting = false;
  Guarded("IsTimeshifting()", [&] { timeshifting = table->IsTimeshifting(); });
  return timeshifting;
}

} // namespace PVR
