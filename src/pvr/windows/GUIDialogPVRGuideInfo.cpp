/*
 * Shows one programme and acts on it through its buttons. SetProgInfo has to fill m_item before
 * the dialog opens, because OnInitWindow decides from it which buttons appear and what the record
 * button says. A click goes from OnMessage to its handler, which looks up the timer or recording
 * anew rather than relying on what the buttons showed. The record button works both ways: it
 * cancels an existing timer and otherwise schedules one.
 */
#include "pvr/windows/GUIDialogPVRGuideInfo.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "playlists/PlaylistPlayerServices.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/recordings/PVRRecordings.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "pvr/timers/PVRTimerType.h"
#include "pvr/windows/GUIWindowPVRBase.h"
#include "pvr/windows/GUIWindowPVRSearch.h"
#include "pvr/windows/PVRGuideLinks.h"

namespace PVR
{
namespace
{
constexpr int ButtonFind = 4;
constexpr int ButtonSwitch = 5;
constexpr int ButtonRecord = 6;
constexpr int ButtonOk = 7;
constexpr int ButtonPlayRecording = 8;
constexpr int ButtonFindSimilar = 88;
constexpr unsigned int ReadOnlyType = 4;
// "The programme is no longer in the guide."
constexpr int TextStaleProgramme = 19341;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}
} // namespace

CGUIDialogPVRGuideInfo::CGUIDialogPVRGuideInfo()
    : CGUIDialog(WindowDialogPvrGuideInfo, "DialogPVRInfo.xml"),
      m_item(std::make_shared<CFileItem>())
{}

CGUIDialogPVRGuideInfo::~CGUIDialogPVRGuideInfo() = default;

std::shared_ptr<CFileItem> CGUIDialogPVRGuideInfo::GetCurrentListItem(int)
{
  return m_item;
}

// The content is copied into the existing item, so a pointer handed out earlier by
// GetCurrentListItem shows the new programme too.
void CGUIDialogPVRGuideInfo::SetProgInfo(const CFileItem& item)
{
  *m_item = item;
  SetInfoProperties(*m_item);
}

void CGUIDialogPVRGuideInfo::OnInitWindow()
{
  CGUIDialog::OnInitWindow();
  if (!m_item->HasEPGInfoTag())
    return;
  const auto& tag = m_item->GetEPGInfoTag();
  // The layout stays loaded between openings: what one programme hid the
  // next may show.
  SendMessage(RecordingOfBroadcast(tag) != nullptr ? GuiMsgVisible : GuiMsgHidden,
              ButtonPlayRecording);
  const auto timerItem = CGUIWindowPVRBase::TimerItemOf(*m_item);
  const auto timer = timerItem != nullptr ? timerItem->GetPVRTimerInfoTag() : nullptr;
  // 0 means there is nothing to do and hides the button. It remains for a timer that isn't
  // recording and has a read-only type or none, and for a programme without a timer that has
  // ended. The comparison is strict: a programme ending at 20:00 loses the button at 20:00
  // exactly.
  int label = 0;
  if (timer != nullptr)
  {
    const auto type = timer->Type();
    if (timer->IsRecording())
      label = 19059;
    else if (type != nullptr && !type->HasAttribute(ReadOnlyType))
      label = 19060;
  }
  else if (tag->EndAsLocalTime() > CDateTime::GetCurrentDateTime())
    label = 264;
  if (label == 0)
  {
    SendMessage(GuiMsgHidden, ButtonRecord);
    return;
  }
  SendMessage(GuiMsgVisible, ButtonRecord);
  CGUIMessage text(GuiMsgLabelSet, GetID(), ButtonRecord);
  text.SetLabel(label);
  OnMessage(text);
}

bool CGUIDialogPVRGuideInfo::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgClicked)
  {
    switch (message.GetSenderId())
    {
      case ButtonOk:
        Close(false, 0, true, true);
        return true;
      case ButtonRecord:
        return OnRecordClicked();
      case ButtonSwitch:
      case ButtonPlayRecording:
        return OnSwitchClicked(message.GetSenderId());
      case ButtonFind:
        return OnFindClicked();
    }
  }
  return CGUIDialog::OnMessage(message);
}

bool CGUIDialogPVRGuideInfo::OnRecordClicked()
{
  const auto tag = m_item->HasEPGInfoTag() ? m_item->GetEPGInfoTag() : nullptr;
  if (tag == nullptr || tag->ChannelTag() == nullptr)
  {
    CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{19067});
    Close();
    return true;
  }
  // A guide update replaced or dropped the programme while the dialog was
  // open: a timer made from the copy would name a broadcast that is gone.
  if (!BroadcastIsCurrent(tag))
  {
    CLog::Log(LOGERROR, "CGUIDialogPVRGuideInfo::OnRecordClicked - the programme '%s' is gone",
              tag->Title().c_str());
    CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{TextStaleProgramme});
    return true;
  }
  // Looked up at the click, since a timer may have come or gone while the dialog was open.
  const auto timer = CGUIWindowPVRBase::TimerItemOf(*m_item);
  if (timer != nullptr && timer->HasPVRTimerInfoTag())
  {
    // The dialog closes only if the timer was really cancelled; on false it stays open, as it does
    // when adding one fails.
    if (DeleteTimerOfProgramme(*timer))
      Close();
  }
  else if (AddTimerForProgramme())
    Close();
  return true;
}

bool CGUIDialogPVRGuideInfo::DeleteTimerOfProgramme(const CFileItem& timer)
{
  // The tag is used unchecked, so the caller must have made sure that the item carries a timer.
  return CGUIWindowPVRBase::CancelTimer(timer, timer.GetPVRTimerInfoTag()->IsRecording());
}

bool CGUIDialogPVRGuideInfo::AddTimerForProgramme()
{
  // A fresh item with nothing but the guide tag, so the shown item's other properties don't reach
  // the scheduling.
  CFileItem programme;
  programme.SetEPGInfoTag(m_item->GetEPGInfoTag());
  return CGUIWindowPVRBase::ScheduleRecording(programme, false);
}

// The play button prefers the recording and falls back to the channel if there is none any more;
// the switch button goes straight to the channel. A play result of 1 is success. 0 brings up the
// message box, as does an item without a guide tag, and other results return false without a
// message.
bool CGUIDialogPVRGuideInfo::OnSwitchClicked(int control)
{
  // Closed first, so a failure is told over the window below.
  Close();
  int result = 0;
  if (m_item->HasEPGInfoTag())
  {
    const auto& tag = m_item->GetEPGInfoTag();
    const auto recording = control == ButtonPlayRecording ? RecordingOfBroadcast(tag)
                                                          : std::shared_ptr<CFileItem>();
    const auto playFile = GetServices<PlaylistPlayerServices>();
    if (recording != nullptr)
      result = playFile->playFile(*recording, false);
    else if (const auto channel = tag->ChannelTag())
      result = playFile->playFile(*CPVRChannelGroup::ChannelItem(channel), false);
    else
      return false;
    if (result != 0)
      return result == 1;
  }
  CGUIDialogOK::ShowAndGetInput(
      CVariant{19033},
      CVariant{TextUtils::Format(Localized(19035).c_str(), Localized(19029).c_str())});
  return false;
}

bool CGUIDialogPVRGuideInfo::OnFindClicked()
{
  const auto tag = m_item->HasEPGInfoTag() ? m_item->GetEPGInfoTag() : nullptr;
  const auto channel = tag != nullptr ? tag->ChannelTag() : nullptr;
  if (channel == nullptr)
    return false;
  const int id = channel->IsRadio() ? WindowRadioSearch : WindowTvSearch;
  auto* search = CGUIWindowManager::GetInstance().GetWindow<CGUIWindowPVRSearch>(id);
  // Tested before closing, so the dialog stays open if there is no search window to go to.
  if (search == nullptr)
    return false;
  // The search window is activated before it is handed the programme, so the request reaches a
  // window already on its way to the screen.
  Close();
  CGUIWindowManager::GetInstance().ActivateWindow(id);
  return search->OnItemContextButton(m_item, ButtonFindSimilar);
}

} // namespace PVR
