#include "platform/win32/PowerManager.h"

#include "core/Log.h"
#include "jobs/LocalizedStringServices.h"
#include "platform/win32/NullPowerSyscall.h"
#include "platform/win32/Win32PowerSyscall.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <mutex>

namespace
{

constexpr const char* SettingShutdownState = "powermanagement.shutdownstate";

std::mutex& ServicesMutex()
{
  static std::mutex mutex;
  return mutex;
}

PowerManagerServices& ServicesSlot()
{
  static PowerManagerServices services;
  return services;
}

void Announce(const char* message)
{
  if (const auto announce = CPowerManager::GetServices().announce)
    announce(message);
}

bool IsStandAlone()
{
  return CAdvancedSettings::GetInstance().IsStandalone();
}

} // namespace

CPowerManager& CPowerManager::GetInstance()
{
  static CPowerManager manager;
  return manager;
}

void CPowerManager::SetServices(const PowerManagerServices& services)
{
  std::lock_guard<std::mutex> lock(ServicesMutex());
  ServicesSlot() = services;
}

PowerManagerServices CPowerManager::GetServices()
{
  std::lock_guard<std::mutex> lock(ServicesMutex());
  return ServicesSlot();
}

CPowerManager::CPowerManager() = default;

CPowerManager::CPowerManager(std::unique_ptr<IPowerSyscall> instance)
    : m_instance(std::move(instance))
{}

CPowerManager::~CPowerManager() = default;

void CPowerManager::Initialize()
{
  m_instance.reset();
  m_instance = CWin32PowerSyscall::Create();
  if (!m_instance)
    m_instance = std::make_unique<CNullPowerSyscall>();
}

void CPowerManager::AdjustShutdownDefault()
{
  auto* setting = dynamic_cast<CSettingInt*>(CSettings::Get().GetSetting(SettingShutdownState));
  if (!setting)
    return;
  AdjustShutdownDefault(*setting);
}

void CPowerManager::AdjustShutdownDefault(CSettingInt& setting)
{
  int state = setting.GetValue();
  switch (state)
  {
    case IPowerSyscall::POWERSTATE_QUIT:
    case IPowerSyscall::POWERSTATE_MINIMIZE:
      if (IsStandAlone())
        state = IPowerSyscall::POWERSTATE_SHUTDOWN;
      break;
    case IPowerSyscall::POWERSTATE_SHUTDOWN:
      if (!CanPowerdown())
        state = CanSuspend()     ? IPowerSyscall::POWERSTATE_SUSPEND
                : CanHibernate() ? IPowerSyscall::POWERSTATE_HIBERNATE
                                 : IPowerSyscall::POWERSTATE_QUIT;
      break;
    case IPowerSyscall::POWERSTATE_HIBERNATE:
      if (!CanHibernate())
        state = CanSuspend()     ? IPowerSyscall::POWERSTATE_SUSPEND
                : CanPowerdown() ? IPowerSyscall::POWERSTATE_SHUTDOWN
                                 : IPowerSyscall::POWERSTATE_QUIT;
      break;
    case IPowerSyscall::POWERSTATE_SUSPEND:
      if (!CanSuspend())
        state = CanHibernate()   ? IPowerSyscall::POWERSTATE_HIBERNATE
                : CanPowerdown() ? IPowerSyscall::POWERSTATE_SHUTDOWN
                                 : IPowerSyscall::POWERSTATE_QUIT;
      break;
    default:
      break;
  }
  setting.SetDefault(state);
}

bool CPowerManager::Powerdown()
{
  if (!CanPowerdown() || !m_instance->Powerdown())
    return false;
  if (const auto open = GetServices().openBusyDialog)
    open();
  return true;
}

bool CPowerManager::Reboot()
{
  if (!CanReboot())
    return false;
  const bool success = m_instance->Reboot();
  if (success)
  {
    Announce("OnRestart");
    if (const auto open = GetServices().openBusyDialog)
      open();
  }
  return success;
}

bool CPowerManager::Suspend()
{
  return CanSuspend() && m_instance->Suspend();
}

bool CPowerManager::Hibernate()
{
  return CanHibernate() && m_instance->Hibernate();
}

bool CPowerManager::CanPowerdown()
{
  return m_instance && m_instance->CanPowerdown();
}

bool CPowerManager::CanSuspend()
{
  return m_instance && m_instance->CanSuspend();
}

bool CPowerManager::CanHibernate()
{
  return m_instance && m_instance->CanHibernate();
}

bool CPowerManager::CanReboot()
{
  return m_instance && m_instance->CanReboot();
}

int CPowerManager::BatteryLevel()
{
  return m_instance ? m_instance->BatteryLevel() : 0;
}

void CPowerManager::ProcessPowerEvents()
{
  if (m_instance)
    m_instance->DispatchPowerEvents(this);
}

void CPowerManager::SettingOptionsShutdownStatesFiller(const CSetting* /*setting*/,
                                                       IntegerSettingOptions& list,
                                                       int& /*current*/, void* data)
{
  const auto strings = ::GetServices<LocalizedStringServices>();
  CPowerManager& manager = data ? *static_cast<CPowerManager*>(data) : GetInstance();
  if (manager.CanPowerdown())
    list.emplace_back(strings->getLocalizedString(13005), IPowerSyscall::POWERSTATE_SHUTDOWN);
  if (manager.CanHibernate())
    list.emplace_back(strings->getLocalizedString(13010), IPowerSyscall::POWERSTATE_HIBERNATE);
  if (manager.CanSuspend())
    list.emplace_back(strings->getLocalizedString(13011), IPowerSyscall::POWERSTATE_SUSPEND);
  if (!IsStandAlone())
  {
    list.emplace_back(strings->getLocalizedString(13009), IPowerSyscall::POWERSTATE_QUIT);
    list.emplace_back(strings->getLocalizedString(13014), IPowerSyscall::POWERSTATE_MINIMIZE);
  }
}

void CPowerManager::OnSleep()
{
  const PowerManagerServices s = GetServices();
  Announce("OnSleep");
  if (s.openBusyDialog)
    s.openBusyDialog();
  CLog::Log(LOGNOTICE, "%s: Running sleep jobs", "CPowerManager::OnSleep");
  CLog::Log(LOGNOTICE, "%s: Stopping lirc", "CPowerManager::OnSleep");
  if (s.executeBuiltIn)
    s.executeBuiltIn("LIRC.Stop");
  if (s.pvrSetWakeupCommand)
    s.pvrSetWakeupCommand();
  if (s.saveFileState)
    s.saveFileState(true);
  if (s.stopPlaying)
    s.stopPlaying();
  if (s.stopScreenSaverTimer)
    s.stopScreenSaverTimer();
  if (s.stopIdleTimer)
    s.stopIdleTimer();
  if (s.closeNetworkShares)
    s.closeNetworkShares();
  if (s.suspendAudioEngine)
    s.suspendAudioEngine();
}

void CPowerManager::OnWake()
{
  const PowerManagerServices s = GetServices();
  CLog::Log(LOGNOTICE, "%s: Running resume jobs", "CPowerManager::OnWake");
  if (s.startScreenSaverTimer)
    s.startScreenSaverTimer();
  if (s.stopShutdownTimer)
    s.stopShutdownTimer();
  if (s.closeBusyDialog)
    s.closeBusyDialog();
  if (s.isFullScreen && s.isFullScreen() && s.restoreAndRaiseWindow)
    s.restoreAndRaiseWindow();
  if (s.resetScreenSaver)
    s.resetScreenSaver();
  CLog::Log(LOGNOTICE, "%s: Restarting lirc", "CPowerManager::OnWake");
  if (s.executeBuiltIn)
    s.executeBuiltIn("LIRC.Start");
  if (s.resumeAudioEngine)
    s.resumeAudioEngine();
  if (s.updateLibraries)
    s.updateLibraries();
  if (s.refreshWeather)
    s.refreshWeather();
  Announce("OnWake");
}

void CPowerManager::OnLowBattery()
{
  CLog::Log(LOGNOTICE, "%s: Running low battery jobs", "CPowerManager::OnLowBattery");
  if (const auto toast = GetServices().queueToast)
    toast(2, ::GetServices<LocalizedStringServices>()->getLocalizedString(13050), "", 5000, true,
          1000);
  Announce("OnLowBattery");
}
