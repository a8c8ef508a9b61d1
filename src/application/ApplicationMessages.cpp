// The application messages: work other threads ask the main thread to do.

#include "application/Application.h"

#include "platform/win32/Win32Util.h"

#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationServices.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/Builtins.h"
#include "commands/CallerRule.h"
#include "core/CriticalSection.h"
#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "platform/win32/PowerManager.h"
#include "platform/win32/Win32Util.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "settings/Settings.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Carries out messages on the main thread: stopping and power changes, display, audio, pictures,
// profiles, scripts and outside programs. OnApplicationMessage first holds back stop requests
// while windows are nested, then dispatches on the message number, reading its arguments from
// param1, param2, strParam or params. Work owned by other subsystems goes through slots of the
// ApplicationServices table. A shutdown request is turned by the user's setting into another
// posted message, which comes back through the same dispatch.
extern char** environ;

using namespace MIVO::MESSAGING;

namespace
{

// A message whose subsystem is not built yet says so once it arrives.
template<class Slot>
const Slot& Owner(const Slot& slot, const char* owner, uint32_t message)
{
  // An empty slot is only logged. The slot is returned either way, and the callers below invoke it
  // at once.
  if (!slot.IsFilled())
    CLog::Log(LOGDEBUG, "CApplication::OnApplicationMessage: message 0x%08X waits for the %s",
              message, owner);
  return slot;
}

} // namespace

void CApplication::HandleShutdownMessage()
{
  // The chosen action is posted, not run here, so a quit or power-off passes the nested-window
  // check in OnApplicationMessage, which AppMsgShutdown itself does not. A setting outside the
  // listed values, 4 for instance, logs an error and posts nothing.
  switch (CSettings::Get().GetInt(CSettings::SETTING_POWERMANAGEMENT_SHUTDOWNSTATE))
  {
    case 0:
      CAppMessenger::Get().PostMsg(AppMsgQuit);
      break;
    case 1:
      CAppMessenger::Get().PostMsg(AppMsgPowerOff);
      break;
    case 2:
      CAppMessenger::Get().PostMsg(AppMsgHibernate);
      break;
    case 3:
      CAppMessenger::Get().PostMsg(AppMsgSuspend);
      break;
    case 5:
      CAppMessenger::Get().PostMsg(AppMsgMinimize);
      break;
    default:
      CLog::Log(LOGERROR, "%s: No valid shutdownstate matched",
                "CApplication::HandleShutdownMessage");
      break;
  }
}

std::vector<std::string> CApplication::SplitCommandLine(const std::string& commandLine)
{
  return CWIN32Util::SplitParameters(commandLine);
}

bool CApplication::RunExternalProgram(const std::string& commandLine, bool wait)
{
  // No shell: the message's text is a program and its arguments, nothing
  // in it is interpreted.
  std::vector<std::string> words = SplitCommandLine(commandLine);
  // argv[0] is read below, so at least one word is needed.
  if (words.empty())
    return false;
  // The pointers lead into the strings of words, which must stay unchanged until the spawn has
  // returned. Two words give three entries, as the list has to end with a null.
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The program is looked up in PATH when its name has no slash, and it inherits this process's
  // environment. The error number is the return value; errno is not the place to look.
  const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (error != 0)
  {
    CLog::Log(LOGERROR, "CApplication::RunExternalProgram: cannot start %s (%d)", argv[0], error);
    return false;
  }
  if (wait)
  {
    int status = 0;
    // A signal can interrupt the wait, so EINTR tries again; any other failure ends the loop.
    // Waiting blocks the calling thread until the program ends.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {}
  }
  else
  {
    // Reaped in the background so that it leaves no zombie.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
      {}
    }).detach();
  }
  // True means that the program was started; its exit status is not looked at in either branch.
  return true;
}

void CApplication::OnApplicationMessage(AppMessage* pMsg)
{
  if (pMsg == nullptr)
    return;
  const auto services = GetServices<ApplicationServices>();
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  switch (pMsg->dwMessage)
  {
    case AppMsgQuit:
    case AppMsgPowerOff:
    case AppMsgReboot:
    case AppMsgSystemReset:
    case AppMsgRestartApplication:
      // The stop destroys the windows a modal dialog's frames stand on; its
      // loop ends as soon as the program is stopping.
      if (windows.IsNested())
      {
        // The message number is enough to keep, as none of these five reads its parameters below.
        // A second stop request arriving while still nested replaces the first.
        m_deferredStop = pMsg->dwMessage;
        return;
      }
      break;
    default:
      break;
  }
  switch (pMsg->dwMessage)
  {
    case AppMsgShutdown:
      HandleShutdownMessage();
      break;
    case AppMsgQuit:
      Stop(0);
      break;
    case AppMsgPowerOff:
      // Stop has returned before the machine is told to power down; the reboot below keeps the
      // same order.
      Stop(64);
      CPowerManager::GetInstance().Powerdown();
      break;
    case AppMsgHibernate:
      // When the system cannot hibernate the message is dropped silently, and suspend does
      // likewise.
      if (CPowerManager::GetInstance().CanHibernate())
        CPowerManager::GetInstance().Hibernate();
      break;
    case AppMsgSuspend:
      if (CPowerManager::GetInstance().CanSuspend())
        CPowerManager::GetInstance().Suspend();
      break;
    case AppMsgReboot:
    case AppMsgSystemReset:
      Stop(66);
      CPowerManager::GetInstance().Reboot();
      break;
    case AppMsgRestartApplication:
      Stop(65);
      break;
    case AppMsgStartScreensaver:
      CApplicationPowerHandling::GetInstance().ActivateScreenSaver(false);
      break;
    case AppMsgNetworkServices:
      // The first frame does not wait for the services: a start asked before
      // the loop has drawn is held until it has (Process). A stop meanwhile
      // drops the held start.
      if (pMsg->param1 == 0 && m_renderGUI && !m_loopRendered)
      {
        m_networkStartHeld = true;
        break;
      }
      if (pMsg->param1 == 1)
        m_networkStartHeld = false;
      // Zero starts and one stops, the reverse of a boolean, hence the comparison: param1 0 hands
      // true to the slot. Other values do nothing.
      if (pMsg->param1 == 0 || pMsg->param1 == 1)
        Owner(services->controlNetworkServices, "network services",
              pMsg->dwMessage)(pMsg->param1 == 0);
      break;
    case AppMsgPvrService:
      if (pMsg->param1 != 0)
        StartPVRManager();
      else
        StopPVRManager();
      break;
    case AppMsgShowVolumeBar:
      Owner(services->showVolumeBar, "volume bar",
            pMsg->dwMessage)(CAction(pMsg->param1, 1.0f, 0.0f, ""));
      break;
    case AppMsgSetDisplayMode:
      CGraphicContext::GetInstance().SetVideoResolution(pMsg->param1, pMsg->param2 == 1);
      break;
    case AppMsgGoFullscreen:
      if (windows.GetActiveWindow() != WindowFullScreenVideo)
        Owner(services->switchToFullScreen, "playback start", pMsg->dwMessage)();
      break;
    case AppMsgMinimize:
      CWinSystemWin32DX::GetInstance().Minimize();
      break;
    case AppMsgToggleWindowed:
    {
      // The braces limit the lock's scope, so the graphics context stays locked until the toggle
      // has finished.
      CScopedLock lock(CGraphicContext::GetInstance());
      CGraphicContext::GetInstance().ToggleFullScreen();
      break;
    }
    case AppMsgChangeLanguage:
      // The setting is written only when the language differs, so asking for the current one does
      // not set it again.
      if (CSettings::Get().GetString(CSettings::SETTING_LOCALE_LANGUAGE) != pMsg->strParam)
        CSettings::Get().SetString(CSettings::SETTING_LOCALE_LANGUAGE, pMsg->strParam);
      break;
    case AppMsgFlushVideoRenderer:
      Owner(services->flushVideoRenderer, "video renderer", pMsg->dwMessage)();
      break;
    case AppMsgIdleShutdownInhibit:
      m_bInhibitIdleShutdown = pMsg->param1 != 0;
      break;
    case AppMsgNoOperation:
      break;
    case AppMsgRunScript:
      Owner(services->executeScriptAsync, "script runner", pMsg->dwMessage)(pMsg->strParam);
      break;
    case AppMsgExecuteBuiltIn:
      // A command sent on for another thread keeps the caller it ran for.
      pMsg->SetResult(
          CBuiltins::GetInstance().Execute(pMsg->strParam, CCaller::FromWords(pMsg->params)));
      break;
    case AppMsgRunExternalProgram:
    {
      // The audio engine is resumed only if this suspend succeeded, and the program is run even if
      // it did not. Unless param1 is 1 the run does not wait, so the resume follows as soon as the
      // program has been started.
      const bool suspended = services->suspendAudioEngine();
      if (!suspended)
        CLog::Log(LOGNOTICE, "%s: Failed to suspend AudioEngine before launching external program",
                  "CApplication::OnApplicationMessage");
      RunExternalProgram(pMsg->strParam, pMsg->param1 == 1);
      if (suspended && !services->resumeAudioEngine())
        CLog::Log(LOGFATAL, "%s: Failed to restart AudioEngine after return from external player",
                  "CApplication::OnApplicationMessage");
      break;
    }
    case AppMsgShowPicture:
      Owner(services->showPicture, "slide show", pMsg->dwMessage)(pMsg->strParam);
      break;
    case AppMsgFolderSlideshow:
      Owner(services->folderSlideshow, "slide show", pMsg->dwMessage)(pMsg->strParam,
                                                                      pMsg->param1 != 0);
      break;
    case AppMsgSwitchProfile:
      Owner(services->switchProfile, "profiles", pMsg->dwMessage)(pMsg->param1);
      break;
    case AppMsgWindowResized:
    {
      // The resize is wrapped in an event so that OnEvent handles it; the windows are marked dirty
      // only afterwards.
      WinEvent event{};
      event.type = WinEventResize;
      event.resize.w = pMsg->param1;
      event.resize.h = pMsg->param2;
      OnEvent(event);
      windows.MarkDirty();
      break;
    }
    case AppMsgSetAudioDspState:
      // Values other than 0 and 1 are ignored. The login sends 0 and -1 before loading a profile,
      // which gives false, false, and 1 and 0 at its end, which gives true, false.
      if (pMsg->param1 == 1 || pMsg->param1 == 0)
        Owner(services->setAudioDspState, "audio DSP", pMsg->dwMessage)(pMsg->param1 == 1,
                                                                        pMsg->param2 == 1);
      break;
    default:
      CLog::Log(LOGERROR, "%s: Unhandled threadmessage sent, %u",
                "CApplication::OnApplicationMessage", pMsg->dwMessage);
      break;
  }
}
