// Actions: the order in which the application, the windows, the listeners
// and the player see a user command, and the commands no window handles.

#include "application/Application.h"

#include "application/ApplicationPlayer.h"
#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationServices.h"
#include "application/IActionListener.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/Builtins.h"
#include "core/CriticalSection.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "gui/InfoLabelText.h"
#include "gui/engine/ControlProfiler.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/StereoscopicsManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "input/manager/InertialPanHandler.h"
#include "input/manager/InputManager.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "rendering/gui/ScreenshotTool.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace MIVO::MESSAGING;

namespace
{

constexpr float VolumeStep = 1.0f / 90.0f;
constexpr int MaxSpeed = 32;

void Missing(const char* subsystem, const CAction& action)
{
  CLog::Log(LOGDEBUG, "CApplication::OnAction: action %d waits for the %s", action.GetID(),
            subsystem);
}

bool IsSkip(int id)
{
  return id == ActionNextItem || id == ActionPrevItem || id == ActionChannelUp ||
         id == ActionChannelDown;
}

} // namespace

int CApplication::NextPlaySpeed(int speed, bool forward)
{
  int next = speed;
  if (forward)
    next = speed < 1 ? speed / 2 : speed * 2;
  else if (speed == 1)
    next = -2;
  else
    next = speed > 1 ? speed / 2 : speed * 2;
  if ((forward && next == -1) || next > MaxSpeed || next < -MaxSpeed)
    next = 1;
  return next;
}

int CApplication::AnalogPlaySpeed(float amount, bool rewind)
{
  const int exponent = std::abs(static_cast<int>(amount * 5.0f + 0.5f));
  const int speed = 1 << std::min(exponent, 30);
  return rewind && speed != 1 ? -speed : speed;
}

void CApplication::RegisterActionListener(IActionListener* listener)
{
  CScopedLock lock(*m_actionListenersLock);
  if (std::find(m_actionListeners.begin(), m_actionListeners.end(), listener) ==
      m_actionListeners.end())
    m_actionListeners.push_back(listener);
}

void CApplication::UnregisterActionListener(IActionListener* listener)
{
  CScopedLock lock(*m_actionListenersLock);
  std::erase(m_actionListeners, listener);
}

bool CApplication::NotifyActionListeners(const CAction& action) const
{
  CScopedLock lock(*m_actionListenersLock);
  for (IActionListener* listener : m_actionListeners)
    if (listener->OnAction(action))
      return true;
  return false;
}

bool CApplication::IsPowerDownBlocked(const std::string& command) const
{
  return CBuiltins::GetInstance().IsPowerDownCommand(command) &&
         !GetServices<ApplicationServices>()->canPowerDown();
}

bool CApplication::OnAppCommand(const CAction& action)
{
  CApplicationPowerHandling::GetInstance().ResetScreenSaver();
  const int command = action.GetID();
  const CAction mapped = CButtonTranslator::GetInstance().GetAction(
      CGUIWindowManager::GetInstance().GetActiveWindow(),
      CKey(KeyAppCommand | static_cast<uint32_t>(command & 0xFFF), 0));
  if (mapped.GetID() != 0)
  {
    CLog::Log(LOGDEBUG, "CApplication::OnAppCommand: appcommand %d, trying action %s", command,
              mapped.GetName().c_str());
    OnAction(mapped);
    return true;
  }
  CLog::Log(LOGDEBUG, "CApplication::OnAppCommand: unknown appcommand %d", command);
  return false;
}

bool CApplication::ExecuteVRINAction(const std::string& actionText,
                                     const std::shared_ptr<CFileItem>& item)
{
  const std::string text = item != nullptr
                               ? CInfoLabelText::GetItemLabelFromString(actionText, item.get())
                               : CInfoLabelText::GetLabelFromString(
                                     actionText,
                                     CGUIWindowManager::GetInstance().GetActiveWindow());
  CBuiltins& builtins = CBuiltins::GetInstance();
  if (builtins.HasCommand(text))
  {
    if (!IsPowerDownBlocked(text))
      builtins.Execute(text);
    return true;
  }
  int actionId = 0;
  if (CButtonTranslator::TranslateActionString(text, actionId) && actionId != 0)
  {
    OnAction(CAction(actionId, 1.0f, 0.0f, ""));
    return true;
  }

  const auto services = GetServices<ApplicationServices>();
  CFileItem file(text, false);
  if (PathUtils::HasExtension(text, ".py"))
  {
    services->executeScriptAsync(text);
    return true;
  }
  if (file.IsAudio() || file.IsVideo())
  {
    if (!services->playFile.IsFilled())
      CLog::Log(LOGDEBUG, "CApplication::ExecuteVRINAction: playing %s waits for the player",
                actionText.c_str());
    services->playFile(file);
    return true;
  }
  CLog::Log(LOGDEBUG,
            "CApplication::ExecuteVRINAction: Tried translating, but failed to understand %s",
            actionText.c_str());
  return false;
}

bool CApplication::ExecuteRemoteAction(const std::string& text)
{
  CBuiltins& builtins = CBuiltins::GetInstance();
  if (builtins.IsKnownCommand(text))
  {
    if (!builtins.IsRemoteAllowed(text))
    {
      CLog::Log(LOGWARNING, "CApplication::ExecuteRemoteAction: %s is not allowed remotely",
                text.c_str());
      return false;
    }
    if (!IsPowerDownBlocked(text))
      builtins.Execute(text);
    return true;
  }
  int actionId = 0;
  if (CButtonTranslator::TranslateActionString(text, actionId) && actionId != 0 &&
      actionId != ActionBuiltinFunction)
  {
    OnAction(CAction(actionId, 1.0f, 0.0f, ""));
    return true;
  }
  CLog::Log(LOGWARNING, "CApplication::ExecuteRemoteAction: refused %s", text.c_str());
  return false;
}

bool CApplication::OnPlayerAction(const CAction& action)
{
  const int id = action.GetID();
  const bool muted = m_appVolume.IsMuted();
  if (id == ActionChannelUp || id == ActionChannelDown)
  {
    m_pPlayer->OnAction(action);
    return true;
  }
  if (id == ActionPause)
  {
    m_pPlayer->Pause();
    if (!m_pPlayer->IsPausedPlayback() && m_pPlayer->m_playSpeed != 1)
      m_pPlayer->SetPlaySpeed(1, muted);
    return true;
  }
  if (id == ActionPlay)
  {
    if (m_pPlayer->IsPausedPlayback())
      return OnAction(CAction(ActionPause, 1.0f, 0.0f, ""));
    if (m_pPlayer->m_playSpeed != 1)
      m_pPlayer->SetPlaySpeed(1, muted);
    return true;
  }
  if (!m_pPlayer->IsPausedPlayback())
  {
    if (id == ActionFastForward || id == ActionRewind)
    {
      m_pPlayer->SetPlaySpeed(NextPlaySpeed(m_pPlayer->m_playSpeed, id == ActionFastForward),
                              muted);
      return true;
    }
    if ((id == ActionAnalogForward || id == ActionAnalogRewind) &&
        !(action.GetAmount() == 0.0f && m_pPlayer->m_playSpeed == 1))
    {
      const int speed = AnalogPlaySpeed(action.GetAmount(), id == ActionAnalogRewind);
      m_pPlayer->SetPlaySpeed(speed, muted);
      if (speed == 1)
        CLog::Log(LOGDEBUG, "Resetting playspeed");
      return true;
    }
  }
  if (id == ActionRecord && m_pPlayer->CanRecord())
    m_pPlayer->Record(!m_pPlayer->IsRecording());
  return false;
}

bool CApplication::OnAction(const CAction& action)
{
  const auto services = GetServices<ApplicationServices>();
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  const int id = action.GetID();

  if (id == ActionFullScreen)
  {
    if (!services->switchToFullScreen.IsFilled())
      Missing("playback start", action);
    if (services->switchToFullScreen())
    {
      m_navigationTimer.Start();
      return true;
    }
  }
  if (id == ActionToggleFullScreen)
  {
    CGraphicContext::GetInstance().ToggleFullScreen();
    return true;
  }
  if (id >= ActionMouseStart && id <= ActionMouseEnd)
    CInputManager::GetInstance().SetMouseActive();
  if (id == ActionCreateEpisodeBookmark || id == ActionCreateBookmark)
  {
    if (!services->createBookmark.IsFilled())
      Missing("bookmark dialog", action);
    services->createBookmark(id == ActionCreateEpisodeBookmark);
  }
  if (id == ActionPlayPause)
  {
    const bool normalSpeed = m_pPlayer->IsPlaying() && !m_pPlayer->IsPausedPlayback() &&
                             m_pPlayer->m_playSpeed == 1;
    return OnAction(CAction(normalSpeed ? ActionPause : ActionPlay, 1.0f, 0.0f, ""));
  }

  if (!m_inertialPan->ConsumeAction(action))
  {
    if (windows.OnAction(action))
    {
      m_navigationTimer.Start();
      return true;
    }
  }

  if (NotifyActionListeners(action))
    return true;

  if (id == ActionScreenshot)
  {
    CScreenshotTool::TakeScreenshot();
    return true;
  }
  if (id == ActionBuiltinFunction)
  {
    if (!IsPowerDownBlocked(action.GetName()))
    {
      CBuiltins::GetInstance().Execute(action.GetName());
      m_navigationTimer.Start();
    }
    return true;
  }
  if (id == ActionReloadKeymaps)
  {
    CButtonTranslator& translator = CButtonTranslator::GetInstance();
    translator.Clear();
    translator.Load();
  }
  if (id == ActionShowInfo || id == ActionShowCodec)
  {
    CGUIInfoManager& info = CGUIInfoManager::GetInstance();
    if (id == ActionShowInfo)
      info.ToggleShowInfo();
    else
      info.ToggleShowCodec();
    return true;
  }
  if (id == ActionIncreaseRating || id == ActionDecreaseRating)
  {
    if (!services->changeRating.IsFilled())
      Missing("music and video databases", action);
    services->changeRating(id == ActionIncreaseRating ? 1 : -1);
    return true;
  }

  const bool seekable = m_pPlayer->IsPlaying() && m_pPlayer->CanSeek();
  if (!(id == ActionPrevItem && seekable && m_pPlayer->GetTime() > 3000))
  {
    if (!services->playlistPlayerAction.IsFilled() &&
        (id == ActionNextItem || id == ActionPrevItem))
      Missing("playlist player", action);
    if (services->playlistPlayerAction(action))
      return true;
  }

  const int active = windows.GetActiveWindow();
  const bool playerFirst = active == WindowFullScreenVideo ||
                           (IsSkip(id) && (windows.IsWindowActive(WindowVideoOsd))) ||
                           id == ActionStop;
  if (playerFirst)
  {
    if (m_pPlayer->OnAction(action))
      return true;
    if (id == ActionMouseLeftClick ||
        (id == ActionMouseMove && (action.GetAmount(2) != 0.0f || action.GetAmount(3) != 0.0f)))
    {
      auto* deferred = new CAction(ActionPointerNoop, 1.0f, 0.0f, "");
      CAppMessenger::Get().PostMsg(AppMsgGuiAction, 9999, -1, deferred);
    }
  }

  if (id == ActionStop)
  {
    if (!services->stopPlaying.IsFilled())
      Missing("playback start", action);
    services->stopPlaying();
    return true;
  }
  if (id == ActionPrevItem && seekable)
  {
    m_pPlayer->SeekTime(0);
    m_pPlayer->SetPlaySpeed(1, m_appVolume.IsMuted());
    return true;
  }
  if (CStereoscopicsManager::GetInstance().OnAction(action))
    return true;
  if (m_pPlayer->IsPlaying() && OnPlayerAction(action))
    return true;

  if (id == ActionSwitchPlayer)
  {
    if (!services->switchPlayer.IsFilled())
      Missing("player selection", action);
    services->switchPlayer();
  }
  if (!services->peripheralsAction.IsFilled() && id == ActionMute)
    Missing("peripherals manager", action);
  if (services->peripheralsAction(action))
    return true;

  if (id == ActionMute)
  {
    m_appVolume.ToggleMute();
    services->showVolumeBar(action);
    return true;
  }
  if (id == ActionToggleDigitalAnalog)
  {
    CSettings& settings = CSettings::Get();
    settings.SetBool(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH,
                     !settings.GetBool(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH));
    if (active == WindowSettingsSystem)
    {
      CGUIMessage message(GuiMsgWindowInit, 0, 0, 9999, WindowSettingsSystem);
      windows.SendMessage(message, WindowSettingsSystem);
    }
    return true;
  }
  if (((id == ActionVolumeUp || id == ActionVolumeDown) && action.GetAmount() != 0.0f) ||
      id == ActionVolumeSet)
  {
    if (!m_pPlayer->IsPassthrough())
    {
      if (m_appVolume.IsMuted())
        m_appVolume.UnMute();
      const float level = m_appVolume.GetVolumeRatio();
      const float step = action.GetRepeat() != 0.0f ? 50.0f * action.GetRepeat() * VolumeStep
                                                    : VolumeStep;
      const float amount = action.GetAmount();
      float wanted = level;
      if (id == ActionVolumeUp)
        wanted = level + amount * amount * step;
      else if (id == ActionVolumeDown)
        wanted = level - amount * amount * step;
      else
        wanted = amount * step;
      if (wanted != level)
        m_appVolume.SetVolume(wanted, false);
    }
    if (!services->showVolumeBar.IsFilled())
      Missing("volume bar", action);
    services->showVolumeBar(action);
    return true;
  }
  if (id == ActionGuiProfile)
  {
    CControlProfiler::Get().Begin(CSpecialPaths::TranslatePath("special://home/guiprofiler.xml"));
    return true;
  }
  if (id == ActionShowPlaylist)
  {
    const int playlist = services->currentPlaylist();
    if (playlist == 1 && active != WindowVideoPlaylist)
      windows.ActivateWindow(WindowVideoPlaylist);
    else if (playlist == 0 && active != WindowMusicPlaylist)
      windows.ActivateWindow(WindowMusicPlaylist);
    return true;
  }
  return false;
}
