/*
 * Runs the full-screen music screen, its on-screen controls and its preset chooser, which work
 * together through messages sent by the window manager. The window passes visualisation messages
 * and preset actions on to control 2, and uses two stopwatches, checked in FrameMove, to end the
 * timed display of the song information and the preset name. Button clicks in the OSD become
 * messages that the window handles. The preset list borrows a raw visualisation pointer, which it
 * asks for when it opens and must give up when the unloading message arrives.
 */
#include "music/windows/GUIWindowVisualisation.h"

#include "addons/AddonType.h"
#include "addons/windows/GUIWindowAddonBrowser.h"
#include "core/FrameClock.h"
#include "core/LocalizedStringServices.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "gui/controls/IVisualisation.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "input/lib/PointerEventRecord.h"
#include "input/manager/InputManager.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "playlists/PlaylistPlayerServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "video/windows/VideoWindowsServices.h"

namespace
{

constexpr int ControlVis = 2;
constexpr int ButtonChooseVis = 500;
constexpr int ButtonLockPreset = 501;
constexpr int ControlHeading = 1;
constexpr int ControlList = 3;
constexpr int ControlNone = 4;
constexpr int ButtonOk = 5;
constexpr int ButtonCancel = 6;
// The window shows again by going back from a later one.
constexpr int ParamGoingBack = 9999;
constexpr unsigned int OsdAutoCloseMs = 3000;
constexpr float PresetShowSeconds = 2.0f;

// Windows opened from the OSD: it stays up while they are (10121 is the
// visualisation settings dialog).
constexpr int OsdSubDialogs[] = {10121, WindowDialogVisPresetList, WindowDialogAudioDspOsdSettings,
                                 WindowDialogPvrRadioRdsInfo};

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

bool PlayingAudio()
{
  const auto playback = GetServices<PlaylistPlayerServices>();
  return playback->isPlaying() && playback->hasAudio();
}

// Does nothing if the OSD window is not registered. With autoClose the delay is set before the
// dialog opens; otherwise no delay is set here.
void OpenOsd(bool autoClose)
{
  auto* osd = CGUIWindowManager::GetInstance().GetWindow<CGUIDialog>(WindowMusicOsd);
  if (osd == nullptr)
    return;
  if (autoClose)
    osd->SetAutoClose(OsdAutoCloseMs);
  osd->Open();
}

} // namespace

void CFrameStopWatch::StartZero()
{
  // Calling this on a running watch moves its start, so the full time counts again.
  m_start = CFrameClock::GetFrameTime();
  m_running = true;
}

float CFrameStopWatch::GetElapsedSeconds() const
{
  // A stopped watch reads 0 and so cannot pass a test such as "more than 2 seconds". Frame times
  // count milliseconds: a start of 1000 and a frame time of 3500 give 2.5.
  return m_running ? static_cast<float>(CFrameClock::GetFrameTime() - m_start) / 1000.0f : 0.0f;
}

CGUIWindowVisualisation::CGUIWindowVisualisation()
    : CGUIWindow(WindowVisualisation, "MusicVisualisation.xml")
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

bool CGUIWindowVisualisation::OnAction(const CAction& action)
{
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  const auto video = GetServices<VideoWindowsServices>();
  // While a channel preview waits for confirmation, select means "switch to it" and must not reach
  // the handling below. The second test also accepts a key that this window maps to something else
  // but whose global mapping is select.
  if (CSettings::Get().GetBool(CSettings::SETTING_PVRPLAYBACK_CONFIRMCHANNELSWITCH) &&
      video->isChannelPreviewActive() &&
      (action.GetID() == ActionSelectItem ||
       CButtonTranslator::GetInstance().GetGlobalAction(CKey(action.GetButtonCode(), 0)).GetID() ==
           ActionSelectItem))
  {
    video->switchToPreviewChannel();
    return true;
  }

  switch (action.GetID())
  {
    case ActionShowInfo:
      // A manual toggle replaces the timed display. The new state is stored as the setting that
      // GuiMsgWindowInit and FrameMove consult, so information switched on here also stays up for
      // later songs.
      m_initTimer.Stop();
      info.ToggleShowInfo();
      CSettings::Get().SetBool(CSettings::SETTING_ZEZOVOD_SONGTHUMBINVIS, info.GetShowInfo());
      return true;
    case ActionFullScreen:
      CSettings::Get().Save();
      CGUIWindowManager::GetInstance().PreviousWindow();
      return true;
    case ActionShowOsd:
      OpenOsd(false);
      return true;
    case ActionShowPreset:
      // If the lock action is briefly showing the name while m_showPreset is false, the flag stays
      // false and the next statement hides the name at once; flipping it would make the brief
      // display permanent. In the other cases the flag flips.
      if (!m_lockedTimer.IsRunning() || m_showPreset)
        m_showPreset = !m_showPreset;
      info.SetShowCodec(m_showPreset);
      return true;
    case ActionLockPreset:
      if (!m_showPreset)
      {
        // The name is not permanently shown, so it appears for PresetShowSeconds and FrameMove
        // takes it away again. The lock itself is done by the control, which is why this case
        // falls through to the forwarding.
        m_lockedTimer.StartZero();
        info.SetShowCodec(true);
      }
      [[fallthrough]];
    case ActionNextPreset:
    case ActionPreviousPreset:
    case ActionRandomPreset:
    case ActionIncreaseVisRating:
    case ActionDecreaseVisRating:
      // The control's own result is returned, even when it is false. The base class sees these
      // actions only if the skin has no control 2.
      if (CGUIControl* vis = GetControl(ControlVis))
        return vis->OnAction(action);
      return CGUIWindow::OnAction(action);
    case ActionIncreaseRating:
    case ActionDecreaseRating:
      // A rating change brings the information up for another full period; the action itself is
      // left to the base class.
      m_initTimer.StartZero();
      info.SetShowInfo(true);
      return CGUIWindow::OnAction(action);
    default:
      break;
  }
  return CGUIWindow::OnAction(action);
}

EventResult CGUIWindowVisualisation::OnMouseEvent(const CPoint&, const CPointerEventRecord& event)
{
  if (event.m_id == ActionMouseRightClick)
  {
    // Goes through OnAction so that leaving by mouse also saves the settings.
    OnAction(CAction(ActionFullScreen));
    return EventResultHandled;
  }
  // A move event with both offsets zero is no real movement and must not bring up the OSD. Events
  // that get past this test, clicks included, open it with the auto-close delay.
  if (event.m_id == ActionGestureNotify ||
      (event.m_id == ActionMouseMove && event.m_offsetX == 0 && event.m_offsetY == 0))
    return EventResultUnhandled;
  OpenOsd(true);
  return EventResultHandled;
}

bool CGUIWindowVisualisation::OnMessage(CGUIMessage& message)
{
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      // Audio may have ended while a later window was on top. Going back then skips this window,
      // before the base class has initialised it.
      if (message.GetParam1() == ParamGoingBack && !PlayingAudio())
      {
        CGUIWindowManager::GetInstance().PreviousWindow();
        return true;
      }
      info.SetShowCodec(m_showPreset);
      info.SetShowInfo(true);
      CGUIWindow::OnMessage(message);
      const CFileItem& current = info.GetCurrentItem();
      // Remembers the song already playing. Without this copy the first FrameMove would take it
      // for a new song and start the timer even when the setting keeps the information up.
      if (current.HasMusicInfoTag())
        m_tag = *current.GetMusicInfoTag();
      if (CSettings::Get().GetBool(CSettings::SETTING_ZEZOVOD_SONGTHUMBINVIS))
        m_initTimer.Stop();
      else
        m_initTimer.StartZero();
      return true;
    }
    case GuiMsgWindowDeinit:
      if (IsWindowActive())
        CSettings::Get().Save();
      CGUIWindowManager::GetInstance().CloseInternalDialogs();
      return CGUIWindow::OnMessage(message);
    case GuiMsgPlaybackStarted:
    case GuiMsgGetVisualisation:
    case GuiMsgVisualisationChanged:
      // Also answers GuiMsgGetVisualisation: the preset list sends that query and then reads the
      // pointer from the same message object.
      if (CGUIControl* vis = GetControl(ControlVis))
        return vis->OnMessage(message);
      break;
    case GuiMsgVisualisationAction:
    {
      // Turns a message back into an action. The OSD's lock button arrives here with
      // ActionLockPreset in the first parameter and takes the same route as a key press.
      CAction action(message.GetParam1(), 1.0f);
      return OnAction(action);
    }
    default:
      break;
  }
  return CGUIWindow::OnMessage(message);
}

void CGUIWindowVisualisation::FrameMove()
{
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  const CFileItem& current = info.GetCurrentItem();
  // Tags are compared by value, so a change to the current song's tag counts as a new song too and
  // shows the information again.
  if (current.HasMusicInfoTag() && *current.GetMusicInfoTag() != m_tag)
  {
    m_tag = *current.GetMusicInfoTag();
    m_initTimer.StartZero();
    info.SetShowInfo(true);
  }
  if (m_initTimer.IsRunning() &&
      m_initTimer.GetElapsedSeconds() >
          static_cast<float>(CAdvancedSettings::GetInstance().songInfoDuration))
  {
    // The timer stops in either case, but the information is hidden only if the setting does not
    // keep it up.
    m_initTimer.Stop();
    if (!CSettings::Get().GetBool(CSettings::SETTING_ZEZOVOD_SONGTHUMBINVIS))
      info.SetShowInfo(false);
  }
  if (m_lockedTimer.IsRunning() && m_lockedTimer.GetElapsedSeconds() > PresetShowSeconds)
  {
    m_lockedTimer.Stop();
    // The preset display may have been made permanent during the brief one, so the flag is checked
    // again before hiding.
    if (!m_showPreset)
      info.SetShowCodec(false);
  }
  CGUIWindow::FrameMove();
}

CGUIDialogMusicOSD::CGUIDialogMusicOSD()
    : CGUIDialog(WindowMusicOsd, "MusicOSD.xml", DialogModalityType::BLOCKING_MODAL)
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

bool CGUIDialogMusicOSD::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgClicked:
    {
      const int control = message.GetSenderId();
      if (control == ButtonChooseVis)
      {
        std::string addonId = CSettings::Get().GetString(
            CSettings::SETTING_MUSICPLAYER_VISUALISATION);
        // Only a result of 1 stores the add-on id; with any other result the setting stays as it
        // was and no change is announced.
        if (CGUIWindowAddonBrowser::ChooseAddons(ADDON::ADDON_VISUALIZATION, addonId, false, true,
                                                 true, false, true) == 1)
        {
          CSettings::Get().SetString(CSettings::SETTING_MUSICPLAYER_VISUALISATION, addonId);
          CSettings::Get().Save();
          // Sent after the setting is stored, so a receiver that reads the setting already finds
          // the new id. The visualisation window hands this message to its control.
          CGUIWindowManager::GetInstance().SendMessage(GuiMsgVisualisationChanged, 0, 0);
        }
      }
      else if (control == ButtonLockPreset)
      {
        CGUIMessage lock(GuiMsgVisualisationAction, 0, 0, ActionLockPreset);
        CGUIWindowManager::GetInstance().SendMessage(lock);
      }
      return true;
    }
    case GuiMsgWindowInit:
      CGUIDialog::OnMessage(message);
      m_autoCloseStart = 0;
      return true;
    case GuiMsgWindowDeinit:
      CGUIDialog::OnMessage(message);
      return true;
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

bool CGUIDialogMusicOSD::OnAction(const CAction& action)
{
  // The action that opens the OSD from the visualisation window also closes it here.
  if (action.GetID() == ActionShowOsd)
  {
    Close();
    return true;
  }
  // Input outside the mouse range restarts the countdown with the same delay. Mouse use is covered
  // by FrameMove, and an OSD opened without a countdown does not gain one.
  if (action.GetID() < ActionMouseStart || action.GetID() > ActionMouseEnd)
  {
    if (m_autoCloseArmed)
      SetAutoClose(m_autoCloseDelay);
  }
  return CGUIDialog::OnAction(action);
}

void CGUIDialogMusicOSD::FrameMove()
{
  if (m_autoCloseArmed)
  {
    // While the mouse is active or a listed dialog is open, the countdown restarts on each frame,
    // so the full delay runs only after the last of them ends.
    bool busy = CInputManager::GetInstance().IsMouseActive();
    const CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    for (int id : OsdSubDialogs)
      busy = busy || windows.IsWindowActive(id);
    if (busy)
      SetAutoClose(m_autoCloseDelay);
  }
  CGUIDialog::FrameMove();
}

CGUIDialogVisualisationPresetList::CGUIDialogVisualisationPresetList()
    : CGUIDialog(WindowDialogVisPresetList, "DialogSelect.xml"),
      m_presets(std::make_unique<CFileItemList>())
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogVisualisationPresetList::~CGUIDialogVisualisationPresetList() = default;

// A null pointer is stored without refreshing the list, which is why the unloading handler calls
// Update itself.
void CGUIDialogVisualisationPresetList::SetVisualisation(IVisualisation* viz)
{
  m_viz = viz;
  if (m_viz != nullptr)
    Update();
}

bool CGUIDialogVisualisationPresetList::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgClicked:
      if (message.GetSenderId() == ControlList &&
          (message.GetParam1() == ActionSelectItem || message.GetParam1() == ActionMouseLeftClick))
      {
        // The list's reply comes back in the first parameter of the same message. The row number
        // can serve as the preset index because Update adds the rows in the order of
        // GetPresetList.
        CGUIMessage selected(GuiMsgItemSelected, GetID(), ControlList);
        if (CGUIDialog::OnMessage(selected) && m_viz != nullptr)
          m_viz->LoadPreset(selected.GetParam1());
        return true;
      }
      break;
    case GuiMsgVisualisationUnloading:
      // Cleared before Update, which would otherwise call into a visualisation that is going away.
      m_viz = nullptr;
      Update();
      break;
    case GuiMsgVisualisationStarted:
      m_viz = nullptr;
      if (message.GetPointer() != nullptr)
        SetVisualisation(static_cast<IVisualisation*>(message.GetPointer()));
      break;
    case GuiMsgWindowInit:
      CGUIDialog::OnMessage(message);
      m_autoCloseStart = 0;
      return true;
    case GuiMsgWindowDeinit:
      CGUIDialog::OnMessage(message);
      return true;
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogVisualisationPresetList::OnInitWindow()
{
  CGUIMessage query(GuiMsgGetVisualisation, 0, 0);
  CGUIWindowManager::GetInstance().SendMessage(query);
  SetVisualisation(static_cast<IVisualisation*>(query.GetPointer()));
  CGUIDialog::OnInitWindow();
}

void CGUIDialogVisualisationPresetList::OnDeinitWindow(int nextWindowID)
{
  CGUIDialog::OnDeinitWindow(nextWindowID);
  CGUIMessage reset(GuiMsgLabelReset, GetID(), ControlList);
  OnMessage(reset);
  CGUIMessage heading(GuiMsgLabelSet, GetID(), ControlHeading);
  OnMessage(heading);
  m_presets->Clear();
  // The next opening asks the control again.
  m_viz = nullptr;
}

void CGUIDialogVisualisationPresetList::Update()
{
  m_presets->Clear();
  std::string heading;
  if (m_viz != nullptr)
  {
    heading = TextUtils::Format(Localized(13407).c_str(), m_viz->GetName().c_str());
    CGUIMessage reset(GuiMsgLabelReset, GetID(), ControlList);
    OnMessage(reset);
    const std::vector<std::string> names = m_viz->GetPresetList();
    if (!names.empty())
    {
      m_currentPreset = m_viz->GetActivePreset();
      for (size_t i = 0; i < names.size(); ++i)
      {
        auto item = std::make_shared<CFileItem>(names[i]);
        // Matched by position, not by name, so presets with equal names still give one selected
        // row. With three presets and index 1 active, only the second row is selected.
        if (static_cast<int>(i) == m_currentPreset)
          item->Select(true);
        item->RemoveExtension();
        item->SetLabel2(" ");
        m_presets->Add(item);
      }
      CGUIMessage bind(GuiMsgLabelBind, GetID(), ControlList, m_currentPreset, 0, m_presets.get());
      OnMessage(bind);
    }
  }
  const auto send = [this](int message, int control, int param1 = 0) {
    CGUIMessage msg(message, GetID(), control, param1);
    OnMessage(msg);
  };
  // From here on the code also runs without a visualisation: the heading is then empty and the
  // "none" text replaces the rows.
  CGUIMessage label(GuiMsgLabelSet, GetID(), ControlHeading);
  label.SetLabel(heading);
  OnMessage(label);
  send(GuiMsgVisible, ControlList);
  send(GuiMsgHidden, ButtonOk);
  send(GuiMsgHidden, ButtonCancel);
  if (m_presets->Size() > 0)
  {
    send(GuiMsgHidden, ControlNone);
    send(GuiMsgItemSelect, ControlList, m_currentPreset);
  }
  else
  {
    send(GuiMsgVisible, ControlNone);
    CGUIMessage none(GuiMsgLabelSet, GetID(), ControlNone);
    none.SetLabel(Localized(13389));
    OnMessage(none);
  }
}

void CGUIDialogVisualisationPresetList::FrameMove()
{
  if (m_viz != nullptr)
  {
    const int preset = m_viz->GetActivePreset();
    // Follows preset changes made elsewhere, such as by the next-preset action. An index outside
    // the list is ignored, so with an empty list nothing is touched.
    if (preset != m_currentPreset && preset >= 0 && preset < m_presets->Size())
    {
      // The old index comes straight from the visualisation in Update and may lie outside the
      // list, for example -1, so it is checked before use.
      if (m_currentPreset >= 0 && m_currentPreset < m_presets->Size())
        m_presets->Get(m_currentPreset)->Select(false);
      m_currentPreset = preset;
      m_presets->Get(m_currentPreset)->Select(true);
    }
  }
  CGUIDialog::FrameMove();
}
