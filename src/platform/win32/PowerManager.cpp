/*
 * Passes power requests down to the platform's syscall and turns its events into steps for the
 * rest of the program. A request first asks the matching Can method, which is false while there is
 * no syscall, and only then reaches the syscall. In the other direction ProcessPowerEvents hands
 * this object to the syscall as the callback, and OnSleep, OnWake and OnLowBattery work through
 * the slots of PowerManagerServices.
 */
#include "platform/win32/PowerManager.h"

#include "commands/AnnouncementManager.h"
#include "commands/Builtins.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "platform/win32/NullPowerSyscall.h"
#include "platform/win32/PowerManagerServices.h"
#include "platform/win32/Win32PowerSyscall.h"
#include "platform/win32/WinSystemWin32.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

namespace
{

constexpr const char* SettingShutdownState = "powermanagement.shutdownstate";

bool IsStandAlone()
{
  return CAdvancedSettings::GetInstance().IsStandalone();
}

// The IR remote's commands, which it registers once it exists.
void RunRemoteCommand(const std::string& command)
{
  // A command that is not registered is logged and skipped, so sleep and wake carry on without a
  // remote.
  CBuiltins& builtins = CBuiltins::GetInstance();
  if (!builtins.IsKnownCommand(command))
  {
    CLog::Log(LOGDEBUG, "%s: no such command yet", command.c_str());
    return;
  }
  builtins.Execute(command);
}

void Announce(const std::string& message)
{
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::System, "vrin", message);
}

} // namespace

CPowerManager& CPowerManager::GetInstance()
{
  static CPowerManager manager;
  return manager;
}

CPowerManager::CPowerManager() = default;

CPowerManager::CPowerManager(std::unique_ptr<IPowerSyscall> instance)
    : m_instance(std::move(instance))
{}

CPowerManager::~CPowerManager() = default;

void CPowerManager::Initialize()
{
  // The old syscall is destroyed before the new one is created. Assigning alone would have both
  // alive for a moment.
  m_instance.reset();
  m_instance = CWin32PowerSyscall::Create();
  if (!m_instance)
    m_instance = std::make_unique<CNullPowerSyscall>();
}

void CPowerManager::AdjustShutdownDefault()
{
  // The cast gives null for a missing setting as well as for one that is not an integer; the
  // default then stays as it is.
  auto* setting = dynamic_cast<CSettingInt*>(CSettings::Get().GetSetting(SettingShutdownState));
  if (!setting)
    return;
  AdjustShutdownDefault(*setting);
}

void CPowerManager::AdjustShutdownDefault(CSettingInt& setting)
{
  // Reads the current value and stores the result as the default, so it must run while the value
  // still is the default. After loading, the user's own choice would become the default.
  int state = setting.GetValue();
  // A state the machine cannot reach is replaced by the first one it can, with quit as the last
  // resort. If the default is hibernate and the machine can only suspend and power down, the
  // result is suspend; if it can only power down, shutdown.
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
  // The busy dialog opens only after the syscall has accepted the request. With CNullPowerSyscall,
  // CanPowerdown is true but Powerdown fails, so the result is false and no dialog appears.
  if (!CanPowerdown() || !m_instance->Powerdown())
    return false;
  GetServices<PowerManagerServices>()->openBusyDialog();
  return true;
}

bool CPowerManager::Reboot()
{
  if (!CanReboot())
    return false;
  const bool success = m_instance->Reboot();
  if (success)
  {
    const auto s = GetServices<PowerManagerServices>();
    Announce("OnRestart");
    s->openBusyDialog();
  }
  return success;
}

bool CPowerManager::Suspend()
{
  // Opens no dialog itself; OnSleep does that when the sleep event arrives.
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
  // The cast is unchecked, so data must be null or point to a CPowerManager.
  CPowerManager& manager = data ? *static_cast<CPowerManager*>(data) : GetInstance();
  if (manager.CanPowerdown())
    list.emplace_back(strings->getLocalizedString(13005), IPowerSyscall::POWERSTATE_SHUTDOWN);
  if (manager.CanHibernate())
    list.emplace_back(strings->getLocalizedString(13010), IPowerSyscall::POWERSTATE_HIBERNATE);
  if (manager.CanSuspend())
    list.emplace_back(strings->getLocalizedString(13011), IPowerSyscall::POWERSTATE_SUSPEND);
  // Standalone leaves quit and minimize out, in step with AdjustShutdownDefault, which turns both
  // into shutdown there.
  if (!IsStandAlone())
  {
    list.emplace_back(strings->getLocalizedString(13009), IPowerSyscall::POWERSTATE_QUIT);
    list.emplace_back(strings->getLocalizedString(13014), IPowerSyscall::POWERSTATE_MINIMIZE);
  }
}

void CPowerManager::OnSleep()
{
  const auto s = GetServices<PowerManagerServices>();
  // Announced ahead of the steps below, so listeners hear of the sleep while playback and audio
  // are still up.
  Announce("OnSleep");
  s->openBusyDialog();
  CLog::Log(LOGNOTICE, "%s: Running sleep jobs", "CPowerManager::OnSleep");
  CLog::Log(LOGNOTICE, "%s: Stopping lirc", "CPowerManager::OnSleep");
  RunRemoteCommand("LIRC.Stop");
  s->pvrSetWakeupCommand();
  // The file state is saved before playback stops, and the audio engine is suspended last, when
  // nothing should be playing any more.
  s->saveFileState(true);
  s->stopPlaying();
  s->stopScreenSaverTimer();
  s->stopIdleTimer();
  s->closeNetworkShares();
  s->suspendAudioEngine();
}

void CPowerManager::OnWake()
{
  const auto s = GetServices<PowerManagerServices>();
  CLog::Log(LOGNOTICE, "%s: Running resume jobs", "CPowerManager::OnWake");
  s->startScreenSaverTimer();
  s->stopShutdownTimer();
  s->closeBusyDialog();
  const CWinSystemWin32* system = CWinSystemWin32::Registered();
  // Only a full-screen window is restored and raised; a windowed one stays as the user left it.
  if (system != nullptr && system->IsFullScreen())
    s->restoreAndRaiseWindow();
  s->resetScreenSaver();
  CLog::Log(LOGNOTICE, "%s: Restarting lirc", "CPowerManager::OnWake");
  RunRemoteCommand("LIRC.Start");
  s->resumeAudioEngine();
  s->updateLibraries();
  s->refreshWeather();
  // Announced last, unlike OnSleep, so listeners hear of the wake after the audio engine has been
  // told to resume.
  Announce("OnWake");
}

void CPowerManager::OnLowBattery()
{
  CLog::Log(LOGNOTICE, "%s: Running low battery jobs", "CPowerManager::OnLowBattery");
  const auto s = GetServices<PowerManagerServices>();
  // The toast stays for 5000 ms with sound, and its message time is 1000 ms.
  s->queueToast(2, GetServices<LocalizedStringServices>()->getLocalizedString(13050), "", 5000,
                true, 1000);
  Announce("OnLowBattery");
}
