// Actions: the order in which the application, the windows, the listeners
// and the player see a user command, and the commands no window handles.

#include "application/Application.h"

#include "application/ApplicationPlayer.h"
#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationServices.h"
#include "application/IActionListener.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/Builtins.h"
#include "commands/CallerRule.h"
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

// One plain key press at amount 1 moves the level by this much, about 0.011. WantedVolume also
// reads the amount of "setvolume" in this unit.
constexpr float VolumeStep = 1.0f / 90.0f;
// The limit holds in both directions. A step past it does not stay at the limit but returns to
// normal speed, see NextPlaySpeed.
constexpr int MaxSpeed = 32;

// Only logs. The steps that call it go on to call the hook they tested, so this is a trace for the
// log and not a guard.
void Missing(const char* subsystem, const CAction& action)
{
  CLog::Log(LOGDEBUG, "CApplication::OnAction: action %d waits for the %s", action.GetID(),
            subsystem);
}

// The actions that PlayerFirst offers to the player early while the video OSD is active.
bool IsSkip(int id)
{
  return id == ActionNextItem || id == ActionPrevItem || id == ActionChannelUp ||
         id == ActionChannelDown;
}

// Up and down step by the square of the amount, faster while a key repeats;
// "setvolume" sets the level outright.
float WantedVolume(const CAction& action, float level)
{
  // Without a repeat the step is 1/90; a repeat of 0.2 makes it 50 * 0.2 / 90, about 0.11. An
  // amount of 0.5 then counts only a quarter of the step, because it is squared below. The result
  // is not limited to a range here; SetVolume receives it as computed.
  const float step = action.GetRepeat() != 0.0f ? 50.0f * action.GetRepeat() * VolumeStep
                                                : VolumeStep;
  const float amount = action.GetAmount();
  if (action.GetID() == ActionVolumeUp)
    return level + amount * amount * step;
  if (action.GetID() == ActionVolumeDown)
    return level - amount * amount * step;
  // With no repeat, an amount of 45 gives 45 / 90 = 0.5, whatever the level was.
  return amount * step;
}

} // namespace

// Doubles or halves the speed towards the wanted direction. Forward from 1 runs 2, 4, 8, 16, 32
// and then 1 again; forward from -8 runs -4, -2, 1. Rewind from 1 runs -2 down to -32 and then 1;
// rewind from 8 runs 4, 2, 1. A speed of 0 stays 0.
int CApplication::NextPlaySpeed(int speed, bool forward)
{
  int next = speed;
  if (forward)
    next = speed < 1 ? speed / 2 : speed * 2;
  else if (speed == 1)
    next = -2;
  else
    next = speed > 1 ? speed / 2 : speed * 2;
  // Halving -2 gives -1, which is turned into 1 so that slowing a rewind ends in normal play. The
  // other two tests catch 64 and -64.
  if ((forward && next == -1) || next > MaxSpeed || next < -MaxSpeed)
    next = 1;
  return next;
}

// The deflection picks a power of two: amount 1.0 gives exponent 5 and speed 32, 0.5 gives
// exponent 3 and speed 8, and 0.05 gives exponent 0 and speed 1.
int CApplication::AnalogPlaySpeed(float amount, bool rewind)
{
  const int exponent = std::abs(static_cast<int>(amount * 5.0f + 0.5f));
  // The cap keeps the shift within a signed int for an oversized amount.
  const int speed = 1 << std::min(exponent, 30);
  // Speed 1 keeps its sign even for a rewind, so a nearly released control means normal play and
  // never -1.
  return rewind && speed != 1 ? -speed : speed;
}

// Keeps the bare pointer and does not own the listener, which therefore has to unregister before
// it is destroyed. Registering the same listener twice leaves one entry, so it is not called twice
// for an action.
void CApplication::RegisterActionListener(IActionListener* listener)
{
  CScopedLock lock(*m_actionListenersLock);
  if (std::find(m_actionListeners.begin(), m_actionListeners.end(), listener) ==
      m_actionListeners.end())
    m_actionListeners.push_back(listener);
}

// A listener that is not in the list is ignored.
void CApplication::UnregisterActionListener(IActionListener* listener)
{
  CScopedLock lock(*m_actionListenersLock);
  std::erase(m_actionListeners, listener);
}

// Asks the listeners in the order they registered and stops at the first that consumes the action.
// The lock is held during the calls, so another thread's unregister waits until the round is over
// and no listener is removed in the middle of it.
bool CApplication::NotifyActionListeners(const CAction& action) const
{
  CScopedLock lock(*m_actionListenersLock);
  for (IActionListener* listener : m_actionListeners)
    if (listener->OnAction(action))
      return true;
  return false;
}

// True only for a quit or power-down command that canPowerDown refuses; for other commands the
// service is not asked at all. Callers treat a blocked command as consumed, so it is not tried
// again as something else.
bool CApplication::IsPowerDownBlocked(const std::string& command) const
{
  // Quitting ends the recordings of a back-end inside the program just as
  // powering down does, so it asks the same.
  const CBuiltins& builtins = CBuiltins::GetInstance();
  const bool quitting = builtins.IsQuitCommand(command);
  return (builtins.IsPowerDownCommand(command) || quitting) &&
         !GetServices<ApplicationServices>()->canPowerDown(quitting);
}

// Even a command without a mapping resets the screensaver, as that comes before the lookup.
bool CApplication::OnAppCommand(const CAction& action)
{
  CApplicationPowerHandling::GetInstance().ResetScreenSaver();
  const int command = action.GetID();
  // The low 12 bits of the command number are combined with the app command flag to form a key
  // code, which is then looked up in the key map for the active window.
  const CAction mapped = CButtonTranslator::GetInstance().GetAction(
      CGUIWindowManager::GetInstance().GetActiveWindow(),
      CKey(KeyAppCommand | static_cast<uint32_t>(command & 0xFFF), 0));
  if (mapped.GetID() != 0)
  {
    CLog::Log(LOGDEBUG, "CApplication::OnAppCommand: appcommand %d, trying action %s", command,
              mapped.GetName().c_str());
    // The answer of OnAction is dropped: a mapped command counts as handled even if no step
    // consumed its action.
    OnAction(mapped);
    return true;
  }
  CLog::Log(LOGDEBUG, "CApplication::OnAppCommand: unknown appcommand %d", command);
  return false;
}

// Tries the text as a built-in command, then an action name, then a script, then a media file; the
// first match wins. True means that the text was recognised, not that the command or action
// succeeded.
bool CApplication::ExecuteVRINAction(const std::string& actionText,
                                     const std::shared_ptr<CFileItem>& item)
{
  // Info labels in the text are resolved before anything is matched, against the item when there
  // is one and against the active window otherwise. The checks below see the resolved text, while
  // the log lines show the text as given.
  const std::string text = item != nullptr
                               ? CInfoLabelText::GetItemLabelFromString(actionText, item.get())
                               : CInfoLabelText::GetLabelFromString(
                                     actionText,
                                     CGUIWindowManager::GetInstance().GetActiveWindow());
  CBuiltins& builtins = CBuiltins::GetInstance();
  if (builtins.HasCommand(text))
  {
    // A blocked command still returns true, which keeps its text from being tried as an action or
    // a file.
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

// Unlike ExecuteVRINAction, it takes the text as it stands, without resolving info labels, and has
// no branch for scripts or media.
bool CApplication::ExecuteRemoteAction(const std::string& text)
{
  CBuiltins& builtins = CBuiltins::GetInstance();
  if (builtins.IsKnownCommand(text))
  {
    // A remote's command is held to the caller rule whoever hands it on.
    const CCaller& current = CCallerRule::Current();
    // A current client caller is kept. Otherwise a remote caller is put in its place, so that the
    // command is judged as a remote one even when nothing marks the current call as a client's.
    const CCaller caller = current.IsClient()
                               ? current
                               : CCaller{CallerDoor::EventServer, false, "a remote caller"};
    // A refused command ends here and is not tried as an action name.
    if (!builtins.MayRun(text, caller))
      return false;
    if (!IsPowerDownBlocked(text))
      builtins.Execute(text, caller);
    return true;
  }
  int actionId = 0;
  // The built-in function action is left out because its step runs commands with a default
  // CCaller, as the program's own, and so outside the caller check above.
  if (CButtonTranslator::TranslateActionString(text, actionId) && actionId != 0 &&
      actionId != ActionBuiltinFunction)
  {
    OnAction(CAction(actionId, 1.0f, 0.0f, ""));
    return true;
  }
  CLog::Log(LOGWARNING, "CApplication::ExecuteRemoteAction: refused %s", text.c_str());
  return false;
}

// Reached from the Player step, only while something plays. The mute state is read once and passed
// along with each speed change.
bool CApplication::OnPlayerAction(const CAction& action)
{
  const int id = action.GetID();
  const bool muted = m_appVolume.IsMuted();
  // Consumed whatever the player answers, so a channel key does not reach the later steps.
  if (id == ActionChannelUp || id == ActionChannelDown)
  {
    m_pPlayer->OnAction(action);
    return true;
  }
  if (id == ActionPause)
  {
    m_pPlayer->Pause();
    // Tests the state after the call: if playback has just resumed, a leftover fast-forward or
    // rewind speed is set back to 1.
    if (!m_pPlayer->IsPausedPlayback() && m_pPlayer->m_playSpeed != 1)
      m_pPlayer->SetPlaySpeed(1, muted);
    return true;
  }
  if (id == ActionPlay)
  {
    // Resuming goes through OnAction as a pause action, so windows and listeners see it too. It
    // comes back to the pause branch above unless an earlier step consumes it.
    if (m_pPlayer->IsPausedPlayback())
      return OnAction(CAction(ActionPause, 1.0f, 0.0f, ""));
    if (m_pPlayer->m_playSpeed != 1)
      m_pPlayer->SetPlaySpeed(1, muted);
    return true;
  }
  // While paused, the speed actions change nothing here and pass on unconsumed.
  if (!m_pPlayer->IsPausedPlayback())
  {
    if (id == ActionFastForward || id == ActionRewind)
    {
      m_pPlayer->SetPlaySpeed(NextPlaySpeed(m_pPlayer->m_playSpeed, id == ActionFastForward),
                              muted);
      return true;
    }
    // Amount 0 at normal speed has nothing to change and is left to later steps. At another speed
    // it is let in, gives speed 1 and so ends the seek.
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
  // Toggles the recording but still returns false, so the steps after Player see the action as
  // well.
  if (id == ActionRecord && m_pPlayer->CanRecord())
    m_pPlayer->Record(!m_pPlayer->IsRecording());
  return false;
}

// OnAction's steps, in the order an action meets them. Each answers true when
// it consumed the action; a step that only notes something answers false.
struct CApplication::ActionSteps
{
  // What a step notes for the later ones.
  struct Context
  {
    // A reference, valid only while the OnAction call that made the context runs. A step that
    // needs the action later has to copy it.
    const CAction& action;
    int id;
    // Whether the player could seek before the playlist player saw the
    // action (noted by PlaylistPlayer).
    bool seekable = false;
    // The active window before the player saw the action (noted by
    // PlayerFirst).
    int active = 0;
  };
  using Step = bool (*)(CApplication& app, Context& context);

  static bool FullScreen(CApplication& app, Context& c);
  static bool ToggleFullScreen(CApplication& app, Context& c);
  static bool MouseActive(CApplication& app, Context& c);
  static bool CreateBookmark(CApplication& app, Context& c);
  static bool PlayPause(CApplication& app, Context& c);
  static bool Windows(CApplication& app, Context& c);
  static bool Listeners(CApplication& app, Context& c);
  static bool Screenshot(CApplication& app, Context& c);
  static bool BuiltinFunction(CApplication& app, Context& c);
  static bool ReloadKeymaps(CApplication& app, Context& c);
  static bool ShowInfo(CApplication& app, Context& c);
  static bool ChangeRating(CApplication& app, Context& c);
  static bool PlaylistPlayer(CApplication& app, Context& c);
  static bool PlayerFirst(CApplication& app, Context& c);
  static bool Stop(CApplication& app, Context& c);
  static bool PrevItemRestarts(CApplication& app, Context& c);
  static bool Stereoscopics(CApplication& app, Context& c);
  static bool Player(CApplication& app, Context& c);
  static bool SwitchPlayer(CApplication& app, Context& c);
  static bool Peripherals(CApplication& app, Context& c);
  static bool Mute(CApplication& app, Context& c);
  static bool ToggleDigitalAnalog(CApplication& app, Context& c);
  static bool Volume(CApplication& app, Context& c);
  static bool GuiProfile(CApplication& app, Context& c);
  static bool ShowPlaylist(CApplication& app, Context& c);

  // The order is part of the behaviour. PlaylistPlayer must come before PrevItemRestarts, which
  // reads seekable, and PlayerFirst before ToggleDigitalAnalog and ShowPlaylist, which read
  // active. A step that is declared but not listed here does not run.
  static constexpr Step Steps[] = {
      FullScreen,          ToggleFullScreen, MouseActive,
      CreateBookmark,      PlayPause,        Windows,
      Listeners,           Screenshot,       BuiltinFunction,
      ReloadKeymaps,       ShowInfo,         ChangeRating,
      PlaylistPlayer,      PlayerFirst,      Stop,
      PrevItemRestarts,    Stereoscopics,    Player,
      SwitchPlayer,        Peripherals,      Mute,
      ToggleDigitalAnalog, Volume,           GuiProfile,
      ShowPlaylist,
  };
};

bool CApplication::ActionSteps::FullScreen(CApplication& app, Context& c)
{
  if (c.id != ActionFullScreen)
    return false;
  const auto services = GetServices<ApplicationServices>();
  if (!services->switchToFullScreen.IsFilled())
    Missing("playback start", c.action);
  // When the switch fails the action is not consumed, so the windows and the later steps get their
  // turn.
  if (!services->switchToFullScreen())
    return false;
  app.m_navigationTimer.Start();
  return true;
}

bool CApplication::ActionSteps::ToggleFullScreen(CApplication&, Context& c)
{
  if (c.id != ActionToggleFullScreen)
    return false;
  CGraphicContext::GetInstance().ToggleFullScreen();
  return true;
}

// Stands before Windows so that the mouse is marked active even when a window then consumes the
// action.
bool CApplication::ActionSteps::MouseActive(CApplication&, Context& c)
{
  if (c.id >= ActionMouseStart && c.id <= ActionMouseEnd)
    CInputManager::GetInstance().SetMouseActive();
  return false;
}

// The bookmark dialog does not consume the action.
bool CApplication::ActionSteps::CreateBookmark(CApplication&, Context& c)
{
  if (c.id != ActionCreateEpisodeBookmark && c.id != ActionCreateBookmark)
    return false;
  const auto services = GetServices<ApplicationServices>();
  if (!services->createBookmark.IsFilled())
    Missing("bookmark dialog", c.action);
  services->createBookmark(c.id == ActionCreateEpisodeBookmark);
  return false;
}

// Replaces itself with a pause or play action that goes through all the steps from the top. At
// speed 4 it sends play, which returns the speed to 1; when paused it also sends play, which
// resumes. If the nested call consumes nothing, the original action continues with the next steps.
bool CApplication::ActionSteps::PlayPause(CApplication& app, Context& c)
{
  if (c.id != ActionPlayPause)
    return false;
  const CApplicationPlayer& player = *app.m_pPlayer;
  const bool normalSpeed = player.IsPlaying() && !player.IsPausedPlayback() &&
                           player.m_playSpeed == 1;
  return app.OnAction(CAction(normalSpeed ? ActionPause : ActionPlay, 1.0f, 0.0f, ""));
}

bool CApplication::ActionSteps::Windows(CApplication& app, Context& c)
{
  // An action taken by the inertial pan is kept from the windows, but the step still answers
  // false, so listeners and later steps receive it.
  if (app.m_inertialPan->ConsumeAction(c.action) ||
      !CGUIWindowManager::GetInstance().OnAction(c.action))
    return false;
  app.m_navigationTimer.Start();
  return true;
}

bool CApplication::ActionSteps::Listeners(CApplication& app, Context& c)
{
  return app.NotifyActionListeners(c.action);
}

bool CApplication::ActionSteps::Screenshot(CApplication&, Context& c)
{
  if (c.id != ActionScreenshot)
    return false;
  CScreenshotTool::TakeScreenshot();
  return true;
}

bool CApplication::ActionSteps::BuiltinFunction(CApplication& app, Context& c)
{
  if (c.id != ActionBuiltinFunction)
    return false;
  // The action's name carries the command text. A blocked command is consumed without running and
  // without restarting the navigation timer.
  if (!app.IsPowerDownBlocked(c.action.GetName()))
  {
    // A key map's command is the program's own, even pressed in a dialog
    // a remote's command opened and waits on.
    CBuiltins::GetInstance().Execute(c.action.GetName(), CCaller());
    app.m_navigationTimer.Start();
  }
  return true;
}

// Later steps still see the action.
bool CApplication::ActionSteps::ReloadKeymaps(CApplication&, Context& c)
{
  if (c.id != ActionReloadKeymaps)
    return false;
  CButtonTranslator& translator = CButtonTranslator::GetInstance();
  translator.Clear();
  translator.Load();
  return false;
}

bool CApplication::ActionSteps::ShowInfo(CApplication&, Context& c)
{
  if (c.id != ActionShowInfo && c.id != ActionShowCodec)
    return false;
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  if (c.id == ActionShowInfo)
    info.ToggleShowInfo();
  else
    info.ToggleShowCodec();
  return true;
}

// Rates the current file up or down by one. The action is consumed even when nothing plays.
bool CApplication::ActionSteps::ChangeRating(CApplication& app, Context& c)
{
  if (c.id != ActionIncreaseRating && c.id != ActionDecreaseRating)
    return false;
  const int step = c.id == ActionIncreaseRating ? 1 : -1;
  const auto services = GetServices<ApplicationServices>();
  if (app.m_pPlayer->IsPlayingAudio())
  {
    if (!services->changeSongRating.IsFilled())
      Missing("music database", c.action);
    services->changeSongRating(*app.m_itemCurrentFile, step);
  }
  else if (app.m_pPlayer->IsPlayingVideo())
  {
    services->changeVideoRating(*app.m_itemCurrentFile, step);
  }
  return true;
}

// "previous" past the first 3 s restarts the item instead (PrevItemRestarts).
bool CApplication::ActionSteps::PlaylistPlayer(CApplication& app, Context& c)
{
  // Noted before the playlist player acts, since that may change what is playing. PrevItemRestarts
  // relies on this value later in the same pass.
  c.seekable = app.m_pPlayer->IsPlaying() && app.m_pPlayer->CanSeek();
  // The time is in milliseconds. At 5000 a seekable item skips the playlist and is restarted
  // later; at 2000 the playlist player is asked first, and the restart follows only if neither it
  // nor the player consumes the action.
  if (c.id == ActionPrevItem && c.seekable && app.m_pPlayer->GetTime() > 3000)
    return false;
  const auto services = GetServices<ApplicationServices>();
  // The hook is called for every action that gets this far, so the log line is limited to the two
  // skips that clearly need it.
  if (!services->playlistPlayerAction.IsFilled() &&
      (c.id == ActionNextItem || c.id == ActionPrevItem))
    Missing("playlist player", c.action);
  return services->playlistPlayerAction(c.action);
}

// In full-screen video, skips over the video OSD and "stop" go to the player
// before the application's own handling.
bool CApplication::ActionSteps::PlayerFirst(CApplication& app, Context& c)
{
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  // Noted for every action that gets here, before the test below, because later steps read it even
  // when the player is not asked first.
  c.active = windows.GetActiveWindow();
  const bool playerFirst = c.active == WindowFullScreenVideo ||
                           (IsSkip(c.id) && windows.IsWindowActive(WindowVideoOsd)) ||
                           c.id == ActionStop;
  if (!playerFirst)
    return false;
  if (app.m_pPlayer->OnAction(c.action))
    return true;
  const CAction& a = c.action;
  // A mouse click, or a move whose amounts 2 and 3 are not both zero, that the player left alone
  // in full-screen video brings up the OSD.
  if (c.id == ActionMouseLeftClick ||
      (c.id == ActionMouseMove && (a.GetAmount(2) != 0.0f || a.GetAmount(3) != 0.0f)))
  {
    // Created on the heap because it is handed over with a posted message. The mouse action itself
    // stays unconsumed and continues through the later steps.
    auto* deferred = new CAction(ActionTriggerOsd, 1.0f, 0.0f, "");
    CAppMessenger::Get().PostMsg(AppMsgGuiAction, 9999, -1, deferred);
  }
  return false;
}

// Ends playback and is unrelated to CApplication::Stop, the program's own stop. It is reached only
// when the windows, the listeners and the player have all left the action alone.
bool CApplication::ActionSteps::Stop(CApplication&, Context& c)
{
  if (c.id != ActionStop)
    return false;
  const auto services = GetServices<ApplicationServices>();
  if (!services->stopPlaying.IsFilled())
    Missing("playback start", c.action);
  services->stopPlaying();
  return true;
}

bool CApplication::ActionSteps::PrevItemRestarts(CApplication& app, Context& c)
{
  // Applies when the item could seek before the playlist player was asked, and covers both a late
  // "previous" and an early one that the playlist player did not take.
  if (c.id != ActionPrevItem || !c.seekable)
    return false;
  app.m_pPlayer->SeekTime(0);
  // Without this, an item restarted during fast-forward or rewind would keep that speed.
  app.m_pPlayer->SetPlaySpeed(1, app.m_appVolume.IsMuted());
  return true;
}

bool CApplication::ActionSteps::Stereoscopics(CApplication&, Context& c)
{
  return CStereoscopicsManager::GetInstance().OnAction(c.action);
}

bool CApplication::ActionSteps::Player(CApplication& app, Context& c)
{
  return app.m_pPlayer->IsPlaying() && app.OnPlayerAction(c.action);
}

// Player selection does not consume the action.
bool CApplication::ActionSteps::SwitchPlayer(CApplication&, Context& c)
{
  if (c.id != ActionSwitchPlayer)
    return false;
  const auto services = GetServices<ApplicationServices>();
  if (!services->switchPlayer.IsFilled())
    Missing("player selection", c.action);
  services->switchPlayer();
  return false;
}

// Hands on whatever the steps so far left unconsumed, without filtering by action.
bool CApplication::ActionSteps::Peripherals(CApplication&, Context& c)
{
  return GetServices<ApplicationServices>()->peripheralsAction(c.action);
}

bool CApplication::ActionSteps::Mute(CApplication& app, Context& c)
{
  if (c.id != ActionMute)
    return false;
  // The mute indicator shows the state; the volume bar is for volume steps.
  app.m_appVolume.ToggleMute();
  return true;
}

bool CApplication::ActionSteps::ToggleDigitalAnalog(CApplication&, Context& c)
{
  if (c.id != ActionToggleDigitalAnalog)
    return false;
  CSettings& settings = CSettings::Get();
  settings.SetBool(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH,
                   !settings.GetBool(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH));
  // An open system settings window is initialised again, as the setting was changed from outside
  // it. The window is the one PlayerFirst noted.
  if (c.active == WindowSettingsSystem)
  {
    CGUIMessage message(GuiMsgWindowInit, 0, 0, 9999, WindowSettingsSystem);
    CGUIWindowManager::GetInstance().SendMessage(message, WindowSettingsSystem);
  }
  return true;
}

bool CApplication::ActionSteps::Volume(CApplication& app, Context& c)
{
  // An up or down action with amount 0 is not a volume step and passes on unconsumed. "setvolume"
  // is accepted with amount 0, which asks for level 0.
  const bool step = (c.id == ActionVolumeUp || c.id == ActionVolumeDown) &&
                    c.action.GetAmount() != 0.0f;
  if (!step && c.id != ActionVolumeSet)
    return false;
  // With passthrough, level and mute stay untouched, yet the volume bar is shown and the action is
  // consumed.
  if (!app.m_pPlayer->IsPassthrough())
  {
    // A volume action ends mute first, and the level is read only afterwards, so the new level
    // builds on the unmuted state.
    if (app.m_appVolume.IsMuted())
      app.m_appVolume.UnMute();
    const float level = app.m_appVolume.GetVolumeRatio();
    const float wanted = WantedVolume(c.action, level);
    if (wanted != level)
      app.m_appVolume.SetVolume(wanted, false);
  }
  const auto services = GetServices<ApplicationServices>();
  if (!services->showVolumeBar.IsFilled())
    Missing("volume bar", c.action);
  services->showVolumeBar(c.action);
  return true;
}

bool CApplication::ActionSteps::GuiProfile(CApplication&, Context& c)
{
  if (c.id != ActionGuiProfile)
    return false;
  CControlProfiler::Get().Begin(CSpecialPaths::TranslatePath("special://home/guiprofiler.xml"));
  return true;
}

bool CApplication::ActionSteps::ShowPlaylist(CApplication&, Context& c)
{
  if (c.id != ActionShowPlaylist)
    return false;
  const auto services = GetServices<ApplicationServices>();
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  // Playlist 1 opens the video playlist window and 0 the music one. For other values, or when that
  // window was already active, nothing opens, but the action is still consumed.
  const int playlist = services->currentPlaylist();
  if (playlist == 1 && c.active != WindowVideoPlaylist)
    windows.ActivateWindow(WindowVideoPlaylist);
  else if (playlist == 0 && c.active != WindowMusicPlaylist)
    windows.ActivateWindow(WindowMusicPlaylist);
  return true;
}

// Steps may call this again with another action, as PlayPause does. Each call has its own context,
// so the notes of a nested action do not disturb those of the outer one. False means that no step
// consumed the action, though some may have acted on it.
bool CApplication::OnAction(const CAction& action)
{
  ActionSteps::Context context{action, action.GetID()};
  for (const ActionSteps::Step step : ActionSteps::Steps)
    if (step(*this, context))
      return true;
  return false;
}
