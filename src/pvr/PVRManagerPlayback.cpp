// The manager's playback side: the live stream the pvr:// file opens,
// switching channels one at a time, the last watched channel and group, and
// the parental lock with its PIN.
#include "application/lib/ApplicationMessenger.h"
#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogNumeric.h"
#include "dialogs/GUIDialogOK.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/Job.h"
#include "pvr/PVRGUIServices.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"

#include <ctime>

namespace PVR
{

namespace
{

std::string Localized(int id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

std::unique_ptr<CFileItem> ItemOf(const std::shared_ptr<CPVRChannel>& channel)
{
  auto item = std::make_unique<CFileItem>(channel->Path(), false);
  item->SetLabel(channel->ChannelName());
  item->SetPVRChannelInfoTag(channel);
  return item;
}

// Announces a finished switch on the manager thread.
class CPVRChannelSwitchJob : public CJob
{
public:
  CPVRChannelSwitchJob(std::unique_ptr<CFileItem> previous, const CFileItem* next)
      : m_previous(std::move(previous)),
        m_next(next != nullptr ? std::make_unique<CFileItem>(*next) : nullptr)
  {}
  const char* GetType() const override { return "pvr-channel-switch"; }
  bool DoWork() override
  {
    ANNOUNCEMENT::CAnnouncementManager& announcements =
        ANNOUNCEMENT::CAnnouncementManager::GetInstance();
    if (m_previous != nullptr)
    {
      CVariant data(CVariant::VariantTypeObject);
      data["end"] = true;
      data["item"]["title"] = m_previous->GetLabel();
      announcements.Announce(ANNOUNCEMENT::Player, "vrin", "OnStop", data);
    }
    if (m_next != nullptr)
    {
      CVariant data(CVariant::VariantTypeObject);
      data["player"]["speed"] = 1;
      data["player"]["playerid"] = 1;
      data["item"]["title"] = m_next->GetLabel();
      announcements.Announce(ANNOUNCEMENT::Player, "vrin", "OnPlay", data);
    }
    return true;
  }

private:
  std::unique_ptr<CFileItem> m_previous;
  std::unique_ptr<CFileItem> m_next;
};

void NotifySwitchFailed(const std::string& name)
{
  // The text's "%s" is the channel's name.
  std::string text = Localized(19035);
  const size_t at = text.find("%s");
  if (at != std::string::npos)
    text.replace(at, 2, name);
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, Localized(19166), text, 5000,
                                        true, 1000);
}

} // namespace

void CPVRManager::ResetPlayback()
{
  CScopedLock lock(m_critSection);
  m_currentFile.reset();
  m_bIsSwitchingChannels = false;
  m_parentalTimerRunning = false;
}

std::shared_ptr<CFileItem> CPVRManager::CurrentFile() const
{
  CScopedLock lock(m_critSection);
  return m_currentFile != nullptr ? std::make_shared<CFileItem>(*m_currentFile) : nullptr;
}

bool CPVRManager::OpenLiveStream(const CFileItem& item)
{
  const std::shared_ptr<CPVRChannel>& channel = item.GetPVRChannelInfoTag();
  if (channel == nullptr)
    return false;
  CLog::Log(LOGDEBUG, "PVRManager - %s - opening live stream on channel '%s'",
            "PVR::CPVRManager::OpenLiveStream", channel->ChannelName().c_str());
  if (HasParentalLock(channel))
    return false;
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  if (clients == nullptr || !clients->OpenStream(channel))
    return false;

  const std::shared_ptr<CPVRChannel> playing = clients->GetPlayingChannel();
  {
    CScopedLock lock(m_critSection);
    m_currentFile = std::make_unique<CFileItem>(item);
  }
  if (playing != nullptr)
  {
    SelectPlayingGroup(playing);
    TouchLastWatched(playing);
    GetServices<PVRGUIServices>()->setSelectedItemPath(playing->IsRadio(), playing->Path());
  }
  return true;
}

void CPVRManager::CloseStream()
{
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  if (clients != nullptr && clients->IsPlaying())
    CLog::Log(LOGDEBUG, "PVRManager - %s - closing the live stream",
              "PVR::CPVRManager::CloseStream");
  if (clients != nullptr)
  {
    if (const std::shared_ptr<CPVRChannel> playing = clients->GetPlayingChannel())
      TouchLastWatched(playing);
    clients->CloseStream();
  }
  CScopedLock lock(m_critSection);
  m_currentFile.reset();
}

std::shared_ptr<CPVRChannel> CPVRManager::GetCurrentChannel() const
{
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  return clients != nullptr ? clients->GetPlayingChannel() : nullptr;
}

bool CPVRManager::IsPlayingChannel(const std::shared_ptr<CPVRChannel>& channel) const
{
  if (channel == nullptr || !IsStarted())
    return false;
  const std::shared_ptr<CPVRChannel> playing = GetCurrentChannel();
  return playing != nullptr && *playing == *channel;
}

bool CPVRManager::IsPlaying() const
{
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  return IsStarted() && clients != nullptr && clients->IsPlaying();
}

bool CPVRManager::IsPlayingTV() const
{
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  return IsStarted() && clients != nullptr && clients->IsPlayingTV();
}

bool CPVRManager::IsPlayingRadio() const
{
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  return IsStarted() && clients != nullptr && clients->IsPlayingRadio();
}

bool CPVRManager::PerformChannelSwitch(const std::shared_ptr<CPVRChannel>& channel, bool preview)
{
  const char* function = "PVR::CPVRManager::PerformChannelSwitch";
  if (channel == nullptr || HasParentalLock(channel) || channel->ClientID() < 0)
    return false;

  std::unique_ptr<CFileItem> previous;
  {
    CScopedLock lock(m_critSection);
    if (m_bIsSwitchingChannels)
    {
      CLog::Log(LOGDEBUG,
                "PVRManager - %s - can't switch to channel '%s'. waiting for the previous switch "
                "to complete",
                function, channel->ChannelName().c_str());
      return false;
    }
    if (preview)
    {
      m_currentFile = ItemOf(channel);
      return true;
    }
    m_bIsSwitchingChannels = true;
    previous = std::move(m_currentFile);
  }
  CLog::Log(LOGDEBUG, "PVRManager - %s - switching to channel '%s'", function,
            channel->ChannelName().c_str());

  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  const bool switched = clients != nullptr && clients->SwitchChannel(channel);
  std::unique_ptr<CFileItem> announced;
  if (switched)
  {
    TouchLastWatched(channel);
    GetServices<PVRGUIServices>()->setSelectedItemPath(channel->IsRadio(), channel->Path());
    CScopedLock lock(m_critSection);
    m_currentFile = ItemOf(channel);
    announced = std::make_unique<CFileItem>(*m_currentFile);
    m_bIsSwitchingChannels = false;
    CLog::Log(LOGNOTICE, "PVRManager - %s - switched to channel '%s'", function,
              channel->ChannelName().c_str());
  }
  else
  {
    {
      CScopedLock lock(m_critSection);
      m_bIsSwitchingChannels = false;
    }
    CLog::Log(LOGERROR, "PVRManager - %s - failed to switch to channel '%s'", function,
              channel->ChannelName().c_str());
    NotifySwitchFailed(channel->ChannelName());
  }
  // Every switch is announced: appended, not folded into a waiting one.
  {
    CScopedLock jobs(m_critSectionJobs);
    m_pendingUpdates.push_back(new CPVRChannelSwitchJob(std::move(previous), announced.get()));
  }
  m_triggerEvent.Set();
  return switched;
}

bool CPVRManager::ChannelSwitchById(unsigned int channelId)
{
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = ChannelGroupsRef();
  const std::shared_ptr<CPVRChannel> channel =
      groups != nullptr ? groups->GetChannelById(static_cast<int>(channelId)) : nullptr;
  if (channel == nullptr)
  {
    CLog::Log(LOGERROR, "PVRManager - %s - cannot find channel with id %d",
              "PVR::CPVRManager::ChannelSwitchById", static_cast<int>(channelId));
    return false;
  }
  SelectPlayingGroup(channel);
  return PerformChannelSwitch(channel, false);
}

bool CPVRManager::StepChannel(unsigned int& number, bool preview, bool up)
{
  if (!IsPlayingTV() && !IsPlayingRadio())
    return false;
  // A preview steps on from the previewed channel.
  std::shared_ptr<CPVRChannel> current;
  {
    CScopedLock lock(m_critSection);
    if (m_currentFile != nullptr)
      current = m_currentFile->GetPVRChannelInfoTag();
  }
  if (current == nullptr)
    current = GetCurrentChannel();
  if (current == nullptr)
    return false;
  const std::shared_ptr<CPVRChannelGroup> group = GetPlayingGroup(current->IsRadio());
  if (group == nullptr)
    return false;
  // The group's own object of the channel, which its navigation knows.
  std::shared_ptr<CPVRChannel> member = group->ChannelOf(CPVRChannelGroup::KeyOf(*current));
  if (member == nullptr)
    return false;
  const std::shared_ptr<CFileItem> next = up ? group->ChannelAfter(member)
                                             : group->ChannelBefore(member);
  if (next == nullptr || !next->HasPVRChannelInfoTag() ||
      !PerformChannelSwitch(next->GetPVRChannelInfoTag(), preview))
    return false;
  number = group->GetChannelNumber(*next->GetPVRChannelInfoTag());
  return true;
}

bool CPVRManager::StartPlayback(const std::shared_ptr<CPVRChannel>& channel, bool minimised)
{
  CMediaSettings::Get().SetMediaStartWindowed(minimised);
  auto* list = new CFileItemList;
  list->Add(std::shared_ptr<CFileItem>(ItemOf(channel)));
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgMediaPlay, -1, -1, list);
  CLog::Log(LOGNOTICE, "PVRManager - %s - started playback on channel '%s'",
            "PVR::CPVRManager::StartPlayback", channel->ChannelName().c_str());
  return true;
}

bool CPVRManager::ContinueLastChannel()
{
  const int startLast = CSettings::Get().GetInt(CSettings::SETTING_PVRPLAYBACK_STARTLAST);
  if (startLast == 0)
    return false;
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = ChannelGroupsRef();
  const std::shared_ptr<CFileItem> item = groups != nullptr ? groups->LastPlayedChannel() : nullptr;
  if (item == nullptr || !item->HasPVRChannelInfoTag())
  {
    CLog::Log(LOGDEBUG, "PVRManager - %s - no last played channel to continue playback found",
              "PVR::CPVRManager::ContinueLastChannel");
    return false;
  }
  const std::shared_ptr<CPVRChannel>& channel = item->GetPVRChannelInfoTag();
  CLog::Log(LOGNOTICE, "PVRManager - %s - continue playback on channel '%s'",
            "PVR::CPVRManager::ContinueLastChannel", channel->ChannelName().c_str());
  if (const auto group = groups->LastPlayedGroup(channel->ChannelID()))
    groups->Get(group->IsRadio())->SelectGroup(group);
  return StartPlayback(channel, startLast == 1);
}

std::shared_ptr<CPVRChannelGroup> CPVRManager::GetPlayingGroup(bool radio) const
{
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = ChannelGroupsRef();
  return groups != nullptr ? groups->SelectedGroup(radio) : nullptr;
}

void CPVRManager::SelectPlayingGroup(const std::shared_ptr<CPVRChannel>& channel)
{
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = ChannelGroupsRef();
  if (channel == nullptr || groups == nullptr)
    return;
  const std::shared_ptr<CPVRChannelGroup> selected = groups->SelectedGroup(channel->IsRadio());
  if (selected != nullptr && selected->HasMember(*channel))
    return;
  CPVRChannelGroups* set = groups->Get(channel->IsRadio());
  const auto containing = set->GroupsOfChannel(*channel, true);
  if (!containing.empty())
    set->SelectGroup(containing.front());
}

void CPVRManager::TouchLastWatched(const std::shared_ptr<CPVRChannel>& channel)
{
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = ChannelGroupsRef();
  if (channel == nullptr)
    return;
  // The local date-time counted as seconds since 1970.
  const time_t utc = std::time(nullptr);
  tm local{};
  localtime_r(&utc, &local);
  const int now = static_cast<int>(timegm(&local));
  channel->SetLastWatched(now);
  if (groups == nullptr)
    return;
  if (const auto group = groups->SelectedGroup(channel->IsRadio()))
  {
    group->SetLastWatched(now);
    groups->RememberPlayedGroup(group);
  }
}

bool CPVRManager::HasParentalLock(const std::shared_ptr<CPVRChannel>& channel) const
{
  return channel != nullptr && HasParentalLock(*channel);
}

bool CPVRManager::HasParentalLock(const CPVRChannel& channel) const
{
  if (!IsStarted() || !channel.IsLocked())
    return false;
  if (!CSettings::Get().GetBool(CSettings::SETTING_PVRPARENTAL_ENABLED))
    return false;
  const std::shared_ptr<CPVRChannel> playing = GetCurrentChannel();
  if (playing != nullptr && (playing.get() == &channel || *playing == channel))
    return false;
  CScopedLock lock(m_critSection);
  if (!m_parentalTimerRunning)
    return true;
  const int64_t now = m_parentalClock ? m_parentalClock() : VrinThreads::SystemClockMillis();
  const int64_t duration =
      static_cast<int64_t>(CSettings::Get().GetInt(CSettings::SETTING_PVRPARENTAL_DURATION)) * 1000;
  return now - m_parentalStart > duration;
}

bool CPVRManager::VerifyParentalPin(const std::string& heading)
{
  // The stored digest, never logged.
  std::string pin = CSettings::Get().GetString(CSettings::SETTING_PVRPARENTAL_PIN);
  if (!CSettings::Get().GetBool(CSettings::SETTING_PVRPARENTAL_ENABLED) || pin.empty())
    return true;
  const std::string stored = pin;
  if (CGUIDialogNumeric::ShowAndVerifyInput(pin, heading.empty() ? Localized(19263) : heading,
                                            true))
  {
    // A PIN kept in an older form is stored again in the current one.
    if (pin != stored && !pin.empty())
      CSettings::Get().SetString(CSettings::SETTING_PVRPARENTAL_PIN, pin);
    RestartParentalTimer();
    return true;
  }
  CGUIDialogOK::ShowAndGetInput(CVariant{19264}, CVariant{19265});
  return false;
}

void CPVRManager::RestartParentalTimer()
{
  CScopedLock lock(m_critSection);
  m_parentalTimerRunning = true;
  m_parentalStart = m_parentalClock ? m_parentalClock() : VrinThreads::SystemClockMillis();
}

void CPVRManager::AskForNewParentalPin()
{
  std::string pin;
  if (CGUIDialogNumeric::ShowAndVerifyNewPassword(pin) && !pin.empty())
    CSettings::Get().SetString(CSettings::SETTING_PVRPARENTAL_PIN, pin);
  else
    CSettings::Get().SetBool(CSettings::SETTING_PVRPARENTAL_ENABLED, false);
}

bool CPVRManager::CheckParentalLock(const std::shared_ptr<CPVRChannel>& channel)
{
  if (!HasParentalLock(channel))
    return true;
  if (VerifyParentalPin())
    return true;
  CLog::Log(LOGERROR,
            "PVRManager - %s - parental lock verification failed for channel '%s': wrong PIN "
            "entered.",
            "PVR::CPVRManager::CheckParentalLock", channel->ChannelName().c_str());
  return false;
}

} // namespace PVR
