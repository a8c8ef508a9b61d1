// The actions on one listed item and the timer operations of the live-TV
// windows.

#include "application/lib/ApplicationMessenger.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogNumeric.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/StackDirectory.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "pvr/PVRManager.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/recordings/PVRRecordings.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "pvr/timers/PVRTimerType.h"
#include "pvr/timers/PVRTimers.h"
#include "pvr/windows/GUIDialogPVRGuideInfo.h"
#include "pvr/windows/GUIDialogPVRRecordingInfo.h"
#include "pvr/windows/GUIDialogPVRTimerSettings.h"
#include "pvr/windows/GUIWindowPVRBase.h"
#include "pvr/windows/PVRWindowsServices.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"

#include <cstdlib>

namespace PVR
{

namespace
{
// Ids of the two answers in AskResumeRecording. They need only differ from each other and from
// what the menu returns when it is closed without a choice.
constexpr int ButtonPlayFromStart = 40;
constexpr int ButtonResume = 44;
// Attributes asked of a timer's type: the first keeps CancelTimer from deleting, the second
// chooses the question in AskDeleteTimer.
constexpr unsigned int ReadOnlyType = 4;
constexpr unsigned int RuleType = 2;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// The application plays a heap copy of the item, which it then owns.
void PostPlay(const CFileItem& item)
{
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgMediaPlay, 0, 0,
                                                new CFileItem(item));
}

// Gives null for a missing channel, a missing guide or nothing on now, so callers need a single
// test.
EPG::BroadcastRef BroadcastNow(const std::shared_ptr<CPVRChannel>& channel)
{
  const auto guide = channel != nullptr ? channel->GetEPG() : nullptr;
  return guide != nullptr ? guide->BroadcastNow() : nullptr;
}

// Null when there is no manager, which TimerForBroadcast treats as no timer found.
std::shared_ptr<CPVRTimers> Timers()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->TimersRef() : nullptr;
}

// A missing channel or manager counts as locked. Callers for which a channel is optional therefore
// test for null themselves first; after a pass, both the channel and the manager are known to
// exist.
bool ParentalLockPasses(const std::shared_ptr<CPVRChannel>& channel)
{
  CPVRManager* manager = CPVRManager::Existing();
  return channel != nullptr && manager != nullptr && manager->CheckParentalLock(channel);
}

// The timer item of a broadcast: the timer linked to it, or one of the same
// channel that starts and ends with it.
std::shared_ptr<CFileItem> TimerForBroadcast(const EPG::BroadcastRef& broadcast)
{
  const auto timers = Timers();
  if (broadcast == nullptr || timers == nullptr)
    return nullptr;
  // The broadcast's own link is the cheap answer; the search through all timers runs only without
  // one.
  if (const TimerRef linked = broadcast->Timer())
    return CPVRTimers::ItemOf(linked);
  const auto channel = broadcast->ChannelTag();
  for (const TimerRef& timer : timers->All())
  {
    // A repeating timer stands for a series, so it is not taken for the timer of one broadcast.
    if (timer->IsRepeating())
      continue;
    const bool linked = timer->LinkedBroadcast() == broadcast;
    // The channel is matched by client id and channel uid together, and both times must agree
    // exactly. For a broadcast from 20:00 to 21:00, a timer ending at 21:05 on the same channel
    // does not match, unless it is linked to the broadcast.
    const bool same = channel != nullptr && timer->ClientId() == channel->ClientID() &&
                      timer->ClientChannelUid() == channel->UniqueID() &&
                      UnixFromUtc(timer->StartUtc()) == broadcast->StartTime() &&
                      UnixFromUtc(timer->EndUtc()) == broadcast->EndTime();
    if (linked || same)
      return CPVRTimers::ItemOf(timer);
  }
  return nullptr;
}

// The order of the tests sets the precedence: an item's own timer wins over its broadcast, and the
// broadcast over its channel. For a channel item the timer meant is that of the broadcast running
// now.
std::shared_ptr<CFileItem> TimerItemFor(const CFileItem& item)
{
  if (item.HasPVRTimerInfoTag())
    return std::make_shared<CFileItem>(item);
  if (item.HasEPGInfoTag())
    return TimerForBroadcast(item.GetEPGInfoTag());
  if (item.HasPVRChannelInfoTag())
    return TimerForBroadcast(BroadcastNow(item.GetPVRChannelInfoTag()));
  return nullptr;
}

// A wildcard names files of the recording's own folder only.
bool SafeWildcard(const std::string& pattern)
{
  // "*.ts" passes, while "*..ts" is refused because two dots in a row are enough. The backslash
  // needs its own test: PlayRecording splits the url at the last slash if it has one, so the rest
  // may still contain a backslash.
  return pattern.find("..") == std::string::npos && pattern.find('/') == std::string::npos &&
         pattern.find('\\') == std::string::npos;
}
} // namespace

bool CGUIWindowPVRBase::PlayChannelItem(const CFileItem& item)
{
  return PlayItem(item, CSettings::Get().GetBool(CSettings::SETTING_PVRPLAYBACK_PLAYMINIMIZED),
                  true);
}

// Tries the cases in a fixed order: a file already playing is brought to fullscreen, a recording
// goes to PlayRecording, and a channel is switched to or posted for playing. What remains,
// including a channel that does not pass the parental lock, ends in an error notification and
// false.
bool CGUIWindowPVRBase::PlayItem(const CFileItem& item, bool minimized, bool checkResume)
{
  if (item.m_bIsFolder)
    return false;
  const std::shared_ptr<CPVRChannel> channel = item.HasPVRChannelInfoTag()
                                                   ? item.GetPVRChannelInfoTag()
                                                   : nullptr;
  const auto windows = GetServices<PVRWindowsServices>();
  const std::string playing = windows->playingFilePath();
  if (!playing.empty() && item.GetPath() == playing)
  {
    CGUIMessage fullscreen(GuiMsgFullscreen, 0, GetID());
    CGUIWindowManager::GetInstance().SendMessage(fullscreen);
    return true;
  }
  // Set before either way of playing starts. PlayRecording leaves its own minimized parameter
  // unnamed, so this line is what makes the choice count for recordings.
  CMediaSettings::Get().SetMediaStartWindowed(minimized);
  if (item.HasPVRRecordingInfoTag())
    return PlayRecording(item, minimized, checkResume);

  if (channel != nullptr && ParentalLockPasses(channel))
  {
    // The manager needs no null test here, because ParentalLockPasses has just succeeded.
    CPVRManager* manager = CPVRManager::Existing();
    const bool playingTv = manager->IsPlayingTV();
    const bool playingRadio = manager->IsPlayingRadio();
    // The running player can change channel only within one kind: with television playing,
    // playingRadio is false, so a television channel matches and a radio channel does not. A
    // channel with a stream url of its own is not switched to either. When switching is not
    // possible or fails, the item is posted as a new playback.
    if ((playingTv || playingRadio) && channel->IsRadio() == playingRadio &&
        channel->StreamURL().empty() && windows->switchChannel(channel))
      return true;
    PostPlay(item);
    return true;
  }
  const std::string text = channel != nullptr ? TextUtils::Format(Localized(19035).c_str(),
                                                                  channel->ChannelName().c_str())
                                              : Localized(19029);
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, Localized(19166), text, 5000,
                                        true, 1000);
  return false;
}

bool CGUIWindowPVRBase::PlayRecording(const CFileItem& item, bool, bool checkResume)
{
  if (!item.HasPVRRecordingInfoTag())
    return false;
  // A recording carries its channel's lock.
  const std::shared_ptr<CPVRChannel> channel = item.GetPVRRecordingInfoTag()->GetChannel();
  // A recording without a channel has no lock to check, hence the null test; ParentalLockPasses
  // alone would refuse it.
  if (channel != nullptr && !ParentalLockPasses(channel))
    return false;
  // Works on a copy, because the path and the start offset may change below and the listed item
  // must keep its own.
  CFileItem play(item);
  const std::string url = item.GetPVRRecordingInfoTag()->StreamURL();
  // Without a stream url the item's own path is played.
  if (url.empty())
  {
    if (checkResume)
      AskResumeRecording(play);
    PostPlay(play);
    return true;
  }
  // The last slash splits folder from name; a backslash is looked for only when there is no slash
  // at all. A url with neither cannot be opened and is reported to the user.
  size_t separator = url.rfind('/');
  if (separator == std::string::npos)
    separator = url.rfind('\\');
  if (separator == std::string::npos)
  {
    CLog::Log(LOGERROR, "CGUIWindowPVRCommon - %s - can't open recording: no valid filename",
              "PVR::CGUIWindowPVRBase::PlayRecording");
    CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{19036});
    return false;
  }
  if (url.compare(separator + 1, 1, "*") == 0)
  {
    const std::string extension = PathUtils::GetExtension(url);
    const std::string folder = url.substr(0, separator);
    const std::string pattern = url.substr(separator + 1);
    CFileItemList files;
    if (SafeWildcard(pattern) && !extension.empty() &&
        XFILE::CDirectory::GetDirectory(folder, files))
    {
      // Sorting comes before collecting, since parts holds positions in the sorted list and the
      // stack plays the files in that order. The files are picked by the url's extension, ignoring
      // case. If none are found, or the folder cannot be listed, the copy keeps the item's own
      // path.
      files.Sort(SortByFile, SortOrderAscending);
      std::vector<int> parts;
      for (int i = 0; i < files.Size(); ++i)
      {
        const auto& file = files.Get(i);
        if (!file->m_bIsFolder && TextUtils::EndsWithNoCase(file->GetPath(), extension))
          parts.push_back(i);
      }
      if (!parts.empty())
        play.SetPath(XFILE::CStackDirectory::ConstructStackPath(files, parts));
    }
  }
  else
    play.SetPath(url);
  if (checkResume)
    AskResumeRecording(play);
  PostPlay(play);
  return true;
}

// An empty label means there is nothing to resume, and AskResumeRecording then skips its question.
// That is so for an item without a recording, a deleted recording and a position of zero or less.
// A position of 3725 shows as 1 hour, 2 minutes and 5 seconds.
std::string CGUIWindowPVRBase::ResumeLabel(const CFileItem& item)
{
  if (!item.HasPVRRecordingInfoTag() || item.GetPVRRecordingInfoTag()->IsDeleted())
    return std::string();
  const int position = item.GetPVRRecordingInfoTag()->GetLastPlayedPosition();
  if (position <= 0)
    return std::string();
  return TextUtils::Format(Localized(12022).c_str(),
                           TextUtils::SecondsToTimeString(position, TimeFormat::Hours |
                                                                        TimeFormat::Minutes |
                                                                        TimeFormat::Seconds)
                               .c_str());
}

void CGUIWindowPVRBase::AskResumeRecording(CFileItem& item)
{
  const std::string label = ResumeLabel(item);
  if (label.empty())
    return;
  CContextMenuButtons choices;
  choices.Add(ButtonResume, label);
  choices.Add(ButtonPlayFromStart, 12021);
  const int choice = CGUIDialogContextMenu::ShowAndGetChoice(choices);
  // Resuming is marked by -1, playing from the start by 0. If the menu is closed without a choice
  // the offset stays as it was, and PlayRecording goes on to play.
  if (choice == ButtonResume)
    item.m_startOffset = -1;
  else if (choice == ButtonPlayFromStart)
    item.m_startOffset = 0;
}

void CGUIWindowPVRBase::OpenRecordingInfo(const CFileItem& item)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogPVRRecordingInfo>(
      WindowDialogPvrRecordingInfo);
  if (!item.HasPVRRecordingInfoTag() || dialog == nullptr)
    return;
  dialog->SetRecording(item);
  dialog->Open();
}

void CGUIWindowPVRBase::OpenBroadcastInfo(const CFileItem& item)
{
  ShowBroadcastInfo(item);
}

// Turns a broadcast, timer or channel item into one that carries a broadcast, which the dialog
// then shows. A timer without a linked broadcast ends quietly, whereas a channel with nothing on
// now gets a message.
void CGUIWindowPVRBase::ShowBroadcastInfo(const CFileItem& item)
{
  auto show = std::make_shared<CFileItem>();
  std::shared_ptr<CPVRChannel> channel;
  if (item.HasEPGInfoTag())
  {
    *show = item;
    channel = item.GetEPGInfoTag()->ChannelTag();
  }
  else if (item.HasPVRTimerInfoTag())
  {
    const auto broadcast = item.GetPVRTimerInfoTag()->LinkedBroadcast();
    if (broadcast == nullptr)
      return;
    channel = broadcast->ChannelTag();
    show->SetPath(broadcast->Path());
    show->SetEPGInfoTag(broadcast);
  }
  else if (item.HasPVRChannelInfoTag())
  {
    channel = item.GetPVRChannelInfoTag();
    const auto broadcast = BroadcastNow(channel);
    if (broadcast == nullptr)
    {
      CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{19055});
      return;
    }
    show->SetPath(broadcast->Path());
    show->SetEPGInfoTag(broadcast);
  }
  else
    return;
  // Comes after the branches so that one check covers all three kinds of item, and before the
  // dialog receives any details.
  if (channel != nullptr && !ParentalLockPasses(channel))
    return;
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogPVRGuideInfo>(
      WindowDialogPvrGuideInfo);
  if (dialog == nullptr)
    return;
  dialog->SetProgInfo(*show);
  dialog->Open();
}

std::shared_ptr<CFileItem> CGUIWindowPVRBase::TimerItemOf(const CFileItem& item)
{
  return TimerItemFor(item);
}

// The digit pressed is the dialog's starting text, to which the user can add: pressing 1 and then
// 2 looks for channel 12. The first listed item of that channel is selected, so where a channel
// has several broadcasts it is the earliest in the list. Returns false when the dialog is
// cancelled or the number is not listed.
bool CGUIWindowPVRBase::JumpToChannelNumber(int firstDigit)
{
  std::string text = TextUtils::Format("%i", firstDigit);
  if (!CGUIDialogNumeric::ShowAndGetNumber(text, Localized(19103)))
    return false;
  const int number = std::atoi(text.c_str());
  if (number < 0)
    return false;
  CFileItemList items;
  items.Assign(*m_vecItems);
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto& item = items.Get(i);
    std::shared_ptr<CPVRChannel> channel;
    if (item->HasPVRChannelInfoTag())
      channel = item->GetPVRChannelInfoTag();
    else if (item->HasEPGInfoTag())
      channel = item->GetEPGInfoTag()->ChannelTag();
    if (channel != nullptr && static_cast<int>(channel->ChannelNumber()) == number)
    {
      m_viewControl.SetSelectedItem(i);
      return true;
    }
  }
  return false;
}

bool CGUIWindowPVRBase::ToggleTimerForItem(const CFileItem& item)
{
  if (!item.HasEPGInfoTag())
    return false;
  // The timer's own item is passed on, so CancelTimer works on this very timer without searching.
  // Whether it is recording decides between the question about stopping and the one about
  // deleting.
  if (const TimerRef timer = item.GetEPGInfoTag()->Timer())
    return CancelTimer(*CPVRTimers::ItemOf(timer), timer->IsRecording());
  return ScheduleRecording(item, false);
}

bool CGUIWindowPVRBase::PlayBroadcast(const CFileItem& item, bool playRecording)
{
  if (!item.HasEPGInfoTag())
    return false;
  const auto& broadcast = item.GetEPGInfoTag();
  const auto channel = broadcast->ChannelTag();
  // This also refuses a broadcast without a channel, which is why the channel's name can be read
  // below without a test.
  if (!ParentalLockPasses(channel))
    return false;
  // A broadcast without a recording gives null here and falls back to its live channel, even if
  // the recording was asked for.
  const RecordingRef recording = playRecording ? broadcast->Recording() : nullptr;
  const auto play = recording != nullptr ? CPVRRecordings::ItemOf(recording)
                                         : CPVRChannelGroup::ChannelItem(channel);
  if (!PlayItem(*play, false, true))
  {
    CGUIDialogOK::ShowAndGetInput(
        CVariant{19033},
        CVariant{TextUtils::Format(Localized(19035).c_str(), channel->ChannelName().c_str())});
    return false;
  }
  return true;
}

bool CGUIWindowPVRBase::HideChannelItem(const CFileItem& item)
{
  if (!item.HasPVRChannelInfoTag() || item.GetPVRChannelInfoTag()->ChannelNumber() < 1)
    return false;
  const auto channel = item.GetPVRChannelInfoTag();
  // Fetched only to make sure the dialog exists; the question itself goes through the static call.
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogYesNo>(WindowDialogYesNo);
  if (dialog == nullptr)
    return false;
  bool cancelled = false;
  if (!CGUIDialogYesNo::ShowAndGetInput(CVariant{19039}, CVariant{""},
                                        CVariant{channel->ChannelName()}, CVariant{""}, cancelled))
    return false;
  CPVRManager* manager = CPVRManager::Existing();
  const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
  if (groups == nullptr)
    return false;
  // Hiding means leaving the group of all channels of the channel's kind, television or radio. The
  // refresh follows so that the list is read without it.
  groups->AllChannelsGroup(channel->IsRadio())->RemoveMember(*channel);
  Refresh(true);
  return true;
}

bool CGUIWindowPVRBase::RefreshChannelEpg(const CFileItem& item)
{
  const auto guide = item.HasPVRChannelInfoTag() ? item.GetPVRChannelInfoTag()->GetEPG() : nullptr;
  if (guide == nullptr)
    return false;
  guide->ForceUpdate();
  // True says that the update was requested, not that new broadcasts arrived.
  return true;
}

bool CGUIWindowPVRBase::EditTimerSettings(CFileItem& item)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogPVRTimerSettings>(
      WindowDialogPvrTimerSetting);
  if (dialog == nullptr || !item.HasPVRTimerInfoTag())
    return false;
  dialog->SetTimer(item);
  dialog->Open();
  // Read straight after Open, so this counts on Open returning only once the dialog has closed.
  return dialog->WasConfirmed();
}

// Accepts a broadcast item, or a channel item for what is on now. The timer is handed over for
// adding only in the last step, so declining the settings dialog leaves nothing behind to undo.
bool CGUIWindowPVRBase::ScheduleRecording(const CFileItem& item, bool withSettings)
{
  EPG::BroadcastRef broadcast;
  if (item.HasEPGInfoTag())
  {
    broadcast = item.GetEPGInfoTag();
    if (broadcast->ChannelTag() == nullptr)
      return false;
  }
  else if (item.HasPVRChannelInfoTag())
    broadcast = BroadcastNow(item.GetPVRChannelInfoTag());
  if (broadcast == nullptr)
    return false;
  if (!ParentalLockPasses(broadcast->ChannelTag()))
    return false;
  // Looks for a timer by link as well as by channel and times, so a broadcast is not scheduled
  // twice even when its timer is not linked to it.
  if (TimerForBroadcast(broadcast) != nullptr)
  {
    CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{19034});
    return false;
  }
  const TimerRef timer = CPVRTimerInfoTag::CreateFromEpg(broadcast, withSettings);
  if (timer == nullptr)
    return false;
  if (withSettings)
  {
    auto timerItem = CPVRTimers::ItemOf(timer);
    if (!EditTimerSettings(*timerItem))
      return false;
  }
  return CPVRTimers::AddTimer(timer);
}

bool CGUIWindowPVRBase::CancelTimer(const CFileItem& item, bool stopRecording)
{
  const auto timerItem = TimerItemFor(item);
  if (timerItem == nullptr || !timerItem->HasPVRTimerInfoTag())
    return false;
  const auto& timer = timerItem->GetPVRTimerInfoTag();
  // Stopping a recording has its own question and skips the read-only test below, which applies to
  // deleting only. A timer without a type may be deleted.
  if (stopRecording)
  {
    if (!AskStopRecording(*timerItem))
      return false;
    return CPVRTimers::DeleteTimer(*timerItem, true, false);
  }
  const auto type = timer->Type();
  if (type != nullptr && type->HasAttribute(ReadOnlyType))
    return false;
  bool deleteRule = false;
  if (!AskDeleteTimer(*timerItem, deleteRule))
    return false;
  return CPVRTimers::DeleteTimer(*timerItem, false, deleteRule);
}

bool CGUIWindowPVRBase::AskDeleteTimer(const CFileItem& item, bool& deleteRule)
{
  const auto& timer = item.GetPVRTimerInfoTag();
  if (timer == nullptr)
    return false;
  // A timer with a parent offers three outcomes, so the answer and the cancelling are kept apart.
  // Yes sets deleteRule and returns true; no clears it and still returns true, so CancelTimer
  // deletes without the rule; cancelling returns false and nothing is deleted.
  if (timer->ParentClientIndex() != 0)
  {
    bool cancelled = false;
    deleteRule = CGUIDialogYesNo::ShowAndGetInput(CVariant{122}, CVariant{840}, CVariant{""},
                                                  CVariant{timer->Title()}, cancelled,
                                                  CVariant{841}, CVariant{593}, 0);
    return !cancelled;
  }
  deleteRule = false;
  const auto type = timer->Type();
  // The question differs for a timer that is itself a rule. Here no and cancel mean the same, so
  // the cancelled flag is not looked at.
  const int line = type != nullptr && type->HasAttribute(RuleType) ? 845 : 846;
  bool cancelled = false;
  return CGUIDialogYesNo::ShowAndGetInput(CVariant{122}, CVariant{line}, CVariant{""},
                                          CVariant{timer->Title()}, cancelled);
}

bool CGUIWindowPVRBase::AskStopRecording(const CFileItem& item)
{
  const auto& timer = item.GetPVRTimerInfoTag();
  bool cancelled = false;
  // The null test must stay first, since the question reads the timer's title.
  return timer != nullptr &&
         CGUIDialogYesNo::ShowAndGetInput(CVariant{847}, CVariant{848}, CVariant{""},
                                          CVariant{timer->Title()}, cancelled);
}

} // namespace PVR
