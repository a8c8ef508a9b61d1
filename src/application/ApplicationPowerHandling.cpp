/*
 * Turns idle time into a screensaver, a powered-down display or a shutdown, and ends the first two
 * when someone comes back. ProcessSlow is the recurring entry: it compares two stopwatches with
 * settings given in minutes, one shared by screensaver and display, the other for the shutdown.
 * ResetScreenSaver and ResetShutdownTimers restart the counting, while WakeUpScreenSaverAndDPMS
 * ends what has already begun. The methods are tied together by m_screensaverActive, m_dpmsActive
 * and m_iScreenSaveLock, where 2 marks a profile check under way. MillisUntilDue tells how long it
 * is until the earliest limit.
 */
#include "application/ApplicationPowerHandling.h"

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPowerServices.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "input/lib/Action.h"
#include "jobs/services/AlarmClock.h"
#include "platform/win32/DPMSSupport.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace
{
constexpr const char* Dim = "screensaver.vrin.builtin.dim";
constexpr const char* Black = "screensaver.vrin.builtin.black";

CServiceSnapshot<ApplicationPowerServices> Services()
{
  return GetServices<ApplicationPowerServices>();
}

// Without settings a number reads 0, which the callers take as switched off: no display power
// saving and no shutdown. The matching empty string means no screensaver.
int SettingInt(const char* id)
{
  return CSettings::HasBeenInitialized() ? CSettings::Get().GetInt(id) : 0;
}

bool SettingBool(const char* id)
{
  return CSettings::HasBeenInitialized() && CSettings::Get().GetBool(id);
}

std::string SettingString(const char* id)
{
  return CSettings::HasBeenInitialized() ? CSettings::Get().GetString(id) : std::string();
}

void Announce(const char* message, const CVariant& data = CVariant())
{
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::GUI, "vrin", message,
                                                             data);
}

// The application's player wrapper, once the application is made; before,
// nothing plays.
const CApplicationPlayer* Player()
{
  CApplication* application = CApplication::GetCreatedInstance();
  return application != nullptr ? &application->GetAppPlayer() : nullptr;
}

bool IsPlaying()
{
  return Player() != nullptr && Player()->IsPlaying();
}

bool IsPlayingVideo()
{
  return Player() != nullptr && Player()->IsPlayingVideo();
}

bool IsPlayingAudio()
{
  return Player() != nullptr && Player()->IsPlayingAudio();
}

bool PlayingVideoUnpaused()
{
  return IsPlayingVideo() && !Player()->IsPaused();
}

// Before the application is made there is no GUI to stop drawing.
bool IsRenderingGui()
{
  const CApplication* application = CApplication::GetCreatedInstance();
  return application == nullptr || application->m_renderGUI.load();
}

void SetRenderGui(bool render)
{
  if (CApplication* application = CApplication::GetCreatedInstance())
    application->SetRenderGUI(render);
}

// The flag AppMsgIdleShutdownInhibit sets, on the instance the messages reach.
bool IsIdleShutdownInhibited()
{
  const CApplication* application = CApplication::GetCreatedInstance();
  return application != nullptr && application->IsIdleShutdownInhibited();
}

bool ProfileLocked(int index)
{
  ProfileLocks locks;
  std::string lastLogin;
  return GetServices<GUIPasswordServices>()->getProfile(index, locks, lastLogin) &&
         locks.lockMode != 0;
}
} // namespace

CApplicationPowerHandling::CApplicationPowerHandling(std::function<unsigned int()> clock)
    : m_clock(clock ? std::move(clock)
                    : std::function<unsigned int()>(VrinThreads::SystemClockMillis))
{}

CApplicationPowerHandling::~CApplicationPowerHandling() = default;

CApplicationPowerHandling& CApplicationPowerHandling::GetInstance()
{
  static CApplicationPowerHandling instance;
  return instance;
}

void CApplicationPowerHandling::InitializeDPMS()
{
  InitializeDPMS(std::make_unique<CDPMSSupport>());
}

void CApplicationPowerHandling::InitializeDPMS(std::unique_ptr<CDPMSSupport> support)
{
  m_dpms = std::move(support);
  // Without a mode the setting has nothing to offer, and is hidden.
  if (!CSettings::HasBeenInitialized())
    return;
  if (CSetting* setting = CSettings::Get().GetSetting(
          CSettings::SETTING_POWERMANAGEMENT_DISPLAYSOFF))
    setting->SetRequirementsMet(HasDPMSModes());
}

bool CApplicationPowerHandling::HasDPMSModes() const
{
  return m_dpms && m_dpms->IsActive();
}

void CApplicationPowerHandling::Start(Stopwatch& watch) const
{
  watch.running = true;
  watch.start = Now();
}

float CApplicationPowerHandling::Seconds(const Stopwatch& watch) const
{
  // A stopped watch reads 0 and so passes no limit; CheckShutdown relies on this after it has
  // posted its message.
  return watch.running ? static_cast<float>(Now() - watch.start) / 1000.0f : 0.0f;
}

bool CApplicationPowerHandling::IsBuiltInOrEmpty() const
{
  return m_screensaverId.empty() || m_screensaverId == Dim || m_screensaverId == Black;
}

void CApplicationPowerHandling::ResetIdleTimer()
{
  Start(m_idleTimer);
}

int CApplicationPowerHandling::GlobalIdleTime()
{
  if (!m_idleTimer.running)
    Start(m_idleTimer);
  return static_cast<int>(Seconds(m_idleTimer));
}

void CApplicationPowerHandling::ResetScreenSaver()
{
  Start(m_shutdownTimer);
  // While a screensaver, its lock or display power saving is active the timer is left alone, since
  // the wake-up restarts it. The shutdown count starts over in any case.
  if (!m_screensaverActive && m_iScreenSaveLock == 0 && !m_dpmsActive)
    Start(m_screenSaverTimer);
}

void CApplicationPowerHandling::ResetShutdownTimers()
{
  Start(m_shutdownTimer);
  CAlarmClock& alarms = CAlarmClock::GetInstance();
  if (alarms.HasAlarm("shutdowntimer"))
    alarms.Stop("shutdowntimer", true);
}

// The stored level is turned round: "20" dims by 80, and "100" dims by 0, which shows nothing. An
// empty level dims fully, and so does text that is no number, as atof then gives 0. Add-on
// screensavers get 0.
float CApplicationPowerHandling::GetDimScreenSaverLevel() const
{
  if (!m_screensaverActive || !m_hasScreensaver || !IsBuiltInOrEmpty())
    return 0.0f;
  if (m_screensaverLevel.empty())
    return 100.0f;
  return 100.0f - static_cast<float>(std::atof(m_screensaverLevel.c_str()));
}

bool CApplicationPowerHandling::ToggleDPMS(bool manual)
{
  // A display put to sleep by a manual call wakes only through another manual call; automatic ones
  // are turned away here.
  if (!manual && m_dpmsManual)
    return false;
  if (m_dpmsActive)
  {
    // State and drawing are restored before the display is asked, so a failure there returns false
    // but the GUI draws again.
    m_dpmsActive = false;
    m_dpmsManual = false;
    SetRenderGui(true);
    Announce("OnDPMSDeactivated");
    if (!m_dpms || !m_dpms->DisablePowerSaving())
      return false;
    CLog::Log(LOGINFO, "DPMS: disabled power-saving");
    return true;
  }
  if (!HasDPMSModes() || !m_dpms->EnablePowerSaving(m_dpms->GetSupportedModes()[0]))
    return false;
  // Changed only after the display has taken the mode, so a refusal leaves the state as it was and
  // the GUI drawing.
  m_dpmsActive = true;
  m_dpmsManual = manual;
  SetRenderGui(false);
  Announce("OnDPMSActivated");
  return true;
}

void CApplicationPowerHandling::ActivateScreenSaver(bool forceType)
{
  const auto services = Services();
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  // The visualisation stands in for the screensaver without setting m_screensaverActive, so there
  // is nothing to wake from; CheckScreenSaverAndDPMS keeps restarting the timer while it shows.
  if (IsPlayingAudio() && SettingBool(CSettings::SETTING_SCREENSAVER_USEMUSICVISINSTEAD) &&
      !SettingString("musicplayer.visualisation").empty())
  {
    windows.ActivateWindow(WindowVisualisation);
    return;
  }

  m_screensaverActive = true;
  m_hasScreensaver = true;
  // Whoever comes back to the screen gives the master code again.
  g_passwordManager.EndSitting();
  m_screensaverId = SettingString(CSettings::SETTING_SCREENSAVER_MODE);
  // An id that is not found is emptied, and IsBuiltInOrEmpty then treats it like a built-in one:
  // no window, and a dim level of 100.
  if (!services->findScreensaver(m_screensaverId, m_screensaverLevel))
  {
    m_screensaverId.clear();
    m_screensaverLevel.clear();
  }
  Announce("OnScreensaverActivated");

  // On the login screen the lock is 1 instead of 0, so WakeUpScreenSaver skips its profile check.
  m_iScreenSaveLock = windows.IsWindowActive(WindowLoginScreen) ? 1 : 0;

  // An open dialog, a video with the dim-on-pause setting or a running channel scan replaces the
  // chosen screensaver with the dim one, which opens no window over them. With forceType the
  // choice stands.
  if (!forceType &&
      (windows.HasModalDialog() ||
       (IsPlayingVideo() && SettingBool(CSettings::SETTING_SCREENSAVER_USEDIMONPAUSE)) ||
       services->isPvrScanning()))
  {
    m_screensaverId = Dim;
    if (!services->findScreensaver(m_screensaverId, m_screensaverLevel))
    {
      m_screensaverId.clear();
      m_screensaverLevel.clear();
    }
  }

  if (IsBuiltInOrEmpty())
    return;
  // Add-on screensavers draw in their own window, which comes with the
  // add-on system.
  if (windows.GetWindow(WindowScreensaver) == nullptr)
    CLog::Log(LOGINFO, "screensaver %s waits for the screensaver window", m_screensaverId.c_str());
  windows.ActivateWindow(WindowScreensaver);
}

bool CApplicationPowerHandling::WakeUpScreenSaver()
{
  if (!m_screensaverActive || !m_hasScreensaver)
    return false;

  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  const bool realAddon = !IsBuiltInOrEmpty() && m_screensaverId != "visualization";
  // Asks for the code only after an add-on screensaver, when profile 0 and the current profile are
  // both locked and the login screen or the startup lock is in use. The lock becomes 2 before the
  // message goes out, so that WakeUpScreenSaverAndDPMS does not end the screensaver during the
  // check.
  if (m_iScreenSaveLock == 0 && realAddon && ProfileLocked(0) &&
      (Services()->usesLoginScreen() || SettingBool(CSettings::SETTING_MASTERLOCK_STARTUPLOCK)) &&
      ProfileLocked(GetServices<GUIPasswordServices>()->getCurrentProfileIndex()))
  {
    m_iScreenSaveLock = 2;
    CGUIMessage check(GuiMsgCheckLock, 0, 0);
    windows.SendMessage(check, WindowScreensaver);
  }

  // Read after the message and cleared on every path, so no lock is left over for the next
  // screensaver. With -1 the screensaver stays active and its timer is not restarted, yet the call
  // returns true.
  const int lock = m_iScreenSaveLock;
  m_iScreenSaveLock = 0;
  if (lock == -1)
    return true;

  m_screensaverActive = false;
  Start(m_screenSaverTimer);
  if (m_screensaverId == "visualization")
    return false;
  if (IsBuiltInOrEmpty())
    return true;
  if (windows.IsWindowActive(WindowScreensaver))
    windows.PreviousWindow();
  if (windows.IsWindowActive(WindowSlideshow))
    MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgGuiAction, WindowSlideshow,
                                                  -1, new CAction(ActionStop, 1.0f));
  return true;
}

bool CApplicationPowerHandling::WakeUpScreenSaverAndDPMS(bool powerKeyPressed)
{
  bool result = false;
  bool shown = true;
  if (m_dpmsActive)
  {
    if (m_dpmsManual)
      return false;
    ToggleDPMS(false);
    Start(m_screenSaverTimer);
    result = true;
    if (m_screensaverActive && (m_iScreenSaveLock == 2 || !WakeUpScreenSaver()))
      return false;
  }
  else
  {
    if (m_iScreenSaveLock == 2)
      return false;
    // A built-in screensaver at level 0 showed nothing: the key that ends
    // it is the user's, not a wake-up.
    shown = !m_screensaverActive || !IsBuiltInOrEmpty() || GetDimScreenSaverLevel() > 0.0f;
    // The value of shown has to be worked out before this call, which clears m_screensaverActive
    // and with it the dim level.
    result = WakeUpScreenSaver();
    if (!result)
      return false;
  }
  CVariant data(CVariant::VariantTypeObject);
  data["shuttingdown"] = powerKeyPressed;
  Announce("OnScreensaverDeactivated", data);
  return result && shown;
}

void CApplicationPowerHandling::CheckScreenSaverAndDPMS()
{
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  bool screensaverCandidate = !m_dpmsActive && !m_screensaverActive &&
                              !SettingString(CSettings::SETTING_SCREENSAVER_MODE).empty();
  const bool dpmsCandidate = !m_dpmsActive && HasDPMSModes() &&
                             SettingInt(CSettings::SETTING_POWERMANAGEMENT_DISPLAYSOFF) > 0;

  if (screensaverCandidate && windows.IsWindowActive(WindowScreensaver))
  {
    m_screensaverActive = true;
    screensaverCandidate = false;
  }
  if (m_screensaverActive && PlayingVideoUnpaused())
  {
    WakeUpScreenSaverAndDPMS(false);
    return;
  }
  if (!screensaverCandidate && !dpmsCandidate)
    return;

  const bool visualising = IsPlayingAudio() && windows.IsWindowActive(WindowVisualisation) &&
                           !SettingString("musicplayer.visualisation").empty();
  if (PlayingVideoUnpaused() || visualising)
  {
    Start(m_screenSaverTimer);
    return;
  }

  const float elapsed = Seconds(m_screenSaverTimer);
  // The limit is strict: 10 minutes mean more than 600 seconds. Display power saving is tested
  // first and wins when both limits have passed. Starting a screensaver does not restart the
  // timer, so with limits of 3 and 10 minutes the display goes off about 7 minutes after the
  // screensaver began.
  if (dpmsCandidate && elapsed > SettingInt(CSettings::SETTING_POWERMANAGEMENT_DISPLAYSOFF) * 60.0f)
  {
    ToggleDPMS(false);
    // A screensaver has no use on a dark display and is ended, unless a profile check is still
    // under way.
    if (m_iScreenSaveLock != 2)
      WakeUpScreenSaver();
    return;
  }
  if (screensaverCandidate && elapsed > SettingInt(CSettings::SETTING_SCREENSAVER_TIME) * 60.0f)
    ActivateScreenSaver(false);
}

void CApplicationPowerHandling::CheckShutdown()
{
  const auto services = Services();
  // One busy condition is enough to restart the count, so the full time must pass again after the
  // last of them ends.
  const bool idle = !IsIdleShutdownInhibited() && !IsPlaying() && !services->isMusicScanning() &&
                    !services->hasVideoLibraryJobs() &&
                    !CGUIWindowManager::GetInstance().IsWindowActive(WindowDialogProgress) &&
                    services->pvrCanPowerDown();
  if (!idle)
  {
    Start(m_shutdownTimer);
    return;
  }
  if (Seconds(m_shutdownTimer) >
      SettingInt(CSettings::SETTING_POWERMANAGEMENT_SHUTDOWNTIME) * 60.0f)
  {
    // Stopping the watch keeps later passes from posting the shutdown again; user activity or a
    // busy pass starts it anew.
    m_shutdownTimer.running = false;
    MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgShutdown);
  }
}

unsigned int CApplicationPowerHandling::MillisUntilDue() const
{
  const auto until = [this](const Stopwatch& watch, int minutes) {
    if (!watch.running || minutes <= 0)
      return std::numeric_limits<unsigned int>::max();
    const unsigned int limit = static_cast<unsigned int>(minutes) * 60000u;
    // Unsigned subtraction stays right when the millisecond clock wraps: from 4294967000 to 704 is
    // 1000 ms. With a limit of 3 minutes and 170000 ms gone, 10000 remain; a passed limit gives 0,
    // as subtracting would wrap to a huge wait.
    const unsigned int elapsed = Now() - watch.start;
    return elapsed >= limit ? 0u : limit - elapsed;
  };
  unsigned int due = std::numeric_limits<unsigned int>::max();
  if (m_dpmsActive)
    return due;
  if (!m_screensaverActive && !SettingString(CSettings::SETTING_SCREENSAVER_MODE).empty())
    due = std::min(due, until(m_screenSaverTimer, SettingInt(CSettings::SETTING_SCREENSAVER_TIME)));
  if (HasDPMSModes())
    due = std::min(
        due, until(m_screenSaverTimer, SettingInt(CSettings::SETTING_POWERMANAGEMENT_DISPLAYSOFF)));
  due = std::min(
      due, until(m_shutdownTimer, SettingInt(CSettings::SETTING_POWERMANAGEMENT_SHUTDOWNTIME)));
  return due;
}

void CApplicationPowerHandling::ProcessSlow()
{
  CheckScreenSaverAndDPMS();
  // Zero switches the idle shutdown off; without this test nearly any elapsed time would exceed
  // the limit and post it.
  if (SettingInt(CSettings::SETTING_POWERMANAGEMENT_SHUTDOWNTIME) != 0)
    CheckShutdown();
  // While the GUI is not drawn the timer is held near zero, so the screensaver does not come up as
  // soon as drawing resumes.
  if (!IsRenderingGui())
    Start(m_screenSaverTimer);
}
