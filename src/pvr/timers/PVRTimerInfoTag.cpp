/*
 * Holds one recording timer of a PVR back-end and moves it between three forms: the PVR_TIMER_INFO
 * record the back-end exchanges, the fields the program reads and edits, and the texts and variant
 * shown to users. A timer starts empty, from a guide broadcast, or from a back-end record;
 * ToRecord turns it back into a record for the add, update, rename and delete calls. CopyFrom
 * merges a newer copy into an existing timer and reports whether anything changed. Times are kept
 * in UTC and turned local for display. Methods call each other with m_critSection held, so that
 * lock has to be recursive, while calls to the back-end and to the linked broadcast's ForgetTimer
 * are made after it is released.
 */
#include "pvr/timers/PVRTimerInfoTag.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/LocalizeStrings.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <ctime>
#include <tuple>

namespace PVR
{

namespace
{

std::string Localized(int id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

// Null when there is no manager yet or any more, so callers test the result. The shared pointer
// keeps the clients alive for as long as the caller uses them.
std::shared_ptr<CPVRClients> Clients()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->ClientsRef() : nullptr;
}

std::shared_ptr<CPVRChannelGroupsContainer> Groups()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
}

// Without a manager no client supports timers, so a timer built then gets no type and the
// constructors log no error for it.
bool SupportsTimers(int clientId)
{
  const auto clients = Clients();
  return clients != nullptr && clients->SupportsTimers(clientId);
}

// Picks a type of one client by its attribute bits: all of mustHave set, none of mustNotHave. For
// a one-shot manual timer that is IS_MANUAL against IS_REPEATING and FORBIDS_NEW_INSTANCES. The
// list stays empty when there are no clients, and callers handle a null result.
CPVRTimerTypePtr TypeFromAttributes(unsigned int mustHave, unsigned int mustNotHave, int clientId)
{
  const auto clients = Clients();
  std::vector<CPVRTimerTypePtr> types;
  if (clients != nullptr)
    clients->GetTimerTypes(types, clientId);
  return CPVRTimerType::CreateFromAttributes(types, mustHave, mustNotHave, clientId);
}

// Turns the genre numbers into text and splits it at the configured separator, so one genre pair
// can give several entries.
std::vector<std::string> Genres(int type, int subType)
{
  return TextUtils::Split(EPG::CEpg::GenreToText(type, subType),
                          CAdvancedSettings::GetInstance().videoItemSeparator);
}

std::string DBDateTimeOrEmpty(const CDateTime& time)
{
  return time.IsValid() ? time.GetAsDBDateTime() : "";
}

} // namespace

CDateTime NowUtc()
{
  return CDateTime::GetCurrentUTCDateTime();
}

CDateTime UtcFromUnix(int64_t seconds)
{
  return CDateTime(static_cast<time_t>(seconds));
}

// timegm reads the broken-down time as UTC. mktime would apply the local zone and shift each time
// sent to a back-end by the zone's offset.
int64_t UnixFromUtc(const CDateTime& utc)
{
  tm fields{};
  utc.GetAsTm(fields);
  return static_cast<int64_t>(timegm(&fields));
}

// The conversion follows the zone of the machine, so the local date can differ from the UTC date
// near midnight.
CDateTime LocalFromUtc(const CDateTime& utc)
{
  CDateTime local;
  local.SetFromUTCDateTime(utc);
  return local;
}

// Builds a new timer for the first created client, starting now with no length. m_end copies
// m_start, which relies on m_start being declared before m_end in the class, since members are
// initialised in declaration order.
CPVRTimerInfoTag::CPVRTimerInfoTag(bool radio)
    : m_strTitle(Localized(19056)), m_bIsRadio(radio), m_start(NowUtc()), m_end(m_start)
{
  const auto clients = Clients();
  m_iClientId = clients != nullptr ? clients->FirstCreatedClientId() : -1;
  CSettings& settings = CSettings::Get();
  // Before the settings are loaded the members keep the defaults of their declarations.
  if (settings.IsInitialized())
  {
    m_iPriority = settings.GetInt(CSettings::SETTING_PVRRECORD_DEFAULTPRIORITY);
    m_iLifetime = settings.GetInt(CSettings::SETTING_PVRRECORD_DEFAULTLIFETIME);
    m_iPreventDupEpisodes = settings.GetInt(CSettings::SETTING_PVRRECORD_PREVENTDUPLICATEEPISODES);
    m_iMarginStart = settings.GetInt(CSettings::SETTING_PVRRECORD_MARGINSTART);
    m_iMarginEnd = settings.GetInt(CSettings::SETTING_PVRRECORD_MARGINEND);
  }
  if (SupportsTimers(m_iClientId))
  {
    // The preferred type is a one-shot manual one that allows new timers. Where the client has
    // none, the first type of any client is taken, so the type can belong to a client other than
    // m_iClientId.
    CPVRTimerTypePtr type = TypeFromAttributes(
        PVR_TIMER_KIND_IS_MANUAL,
        PVR_TIMER_KIND_IS_REPEATING | PVR_TIMER_KIND_FORBIDS_NEW_INSTANCES, m_iClientId);
    if (type == nullptr && clients != nullptr)
    {
      std::vector<CPVRTimerTypePtr> all;
      clients->GetTimerTypes(all);
      if (!all.empty())
        type = all.front();
    }
    if (type == nullptr)
      CLog::Log(LOGERROR, "%s: no timer type, although timers are supported by client %d!",
                "PVR::CPVRTimerInfoTag::CPVRTimerInfoTag", m_iClientId);
    else
      AssignType(type);
  }
  // Runs after the type is assigned because Repeating reads it. A repeating type starts with every
  // weekday set, a one-shot type with none.
  m_iWeekdays = Repeating() ? AllWeekdays : 0u;
}

CPVRTimerInfoTag::CPVRTimerInfoTag(const PVR_TIMER_INFO& timer,
                                   const std::shared_ptr<CPVRChannel>& channel, int clientId)
    : m_strTitle(RecordText(timer.strTitle)),
      m_strEpgSearchString(RecordText(timer.strEpgSearchString)),
      m_bFullTextEpgSearch(timer.bFullTextEpgSearch),
      m_strDirectory(RecordText(timer.strDirectory)), m_state(static_cast<TimerState>(timer.state)),
      m_iClientId(clientId), m_iClientIndex(timer.iClientIndex),
      m_iParentClientIndex(timer.iParentClientIndex), m_bStartAnyTime(timer.bStartAnyTime),
      m_bEndAnyTime(timer.bEndAnyTime), m_iPriority(timer.iPriority), m_iLifetime(timer.iLifetime),
      m_iMaxRecordings(timer.iMaxRecordings), m_iWeekdays(timer.iWeekdays),
      m_iPreventDupEpisodes(timer.iPreventDuplicateEpisodes),
      m_iRecordingGroup(timer.iRecordingGroup),
      m_strFileNameAndPath(
          TextUtils::Format("pvr://client%i/timers/%i", clientId, timer.iClientIndex)),
      m_channel(channel), m_iMarginStart(timer.iMarginStart), m_iMarginEnd(timer.iMarginEnd),
      m_genre(Genres(timer.iGenreType, timer.iGenreSubType)), m_iGenreType(timer.iGenreType),
      m_iGenreSubType(timer.iGenreSubType),
      // The clients hand records over in program time already.
      m_start(UtcFromUnix(timer.startTime)), m_end(UtcFromUnix(timer.endTime)),
      m_firstDay(UtcFromUnix(timer.firstDay))
{
  const char* function = "PVR::CPVRTimerInfoTag::CPVRTimerInfoTag";
  // Index 0 marks a timer the back-end does not know yet, so a record carrying it is logged. The
  // timer is still built, and AssignType then treats it as new and puts the type's defaults over
  // the record's values.
  if (m_iClientIndex == 0)
    CLog::Log(LOGERROR, "%s: invalid client index supplied by client %d (must be > 0)!", function,
              clientId);
  // With a channel at hand its own uid and radio flag win over the record's. Without one the
  // record's uid is kept if it is at least 1; anything lower becomes -1, meaning no channel.
  if (channel != nullptr)
  {
    m_iClientChannelUid = channel->UniqueID();
    m_bIsRadio = channel->IsRadio();
    // The number comes from the group of all channels of the same kind, TV or radio, and is 0 when
    // that group is not available.
    const auto groups = Groups();
    const auto all = groups != nullptr ? groups->AllChannelsGroup(m_bIsRadio) : nullptr;
    m_iChannelNumber = all != nullptr ? static_cast<int>(all->GetChannelNumber(*channel)) : 0;
  }
  else
    m_iClientChannelUid = timer.iClientChannelUid >= 1 ? timer.iClientChannelUid : -1;

  if (SupportsTimers(clientId))
  {
    CPVRTimerTypePtr type;
    // The type is chosen in order: the id the record names, else a one-shot guide type if it names
    // a broadcast, else a manual type, one-shot or repeating by its weekdays. A record with type
    // 0, broadcast 0 and weekdays 21 thus asks for a repeating manual type.
    if (timer.iTimerType != 0u)
    {
      const auto clients = Clients();
      std::vector<CPVRTimerTypePtr> types;
      if (clients != nullptr)
        clients->GetTimerTypes(types, clientId);
      type = CPVRTimerType::CreateFromIds(types, timer.iTimerType, clientId);
    }
    else if (timer.iEpgUid != 0)
      type = TypeFromAttributes(0,
                                PVR_TIMER_KIND_IS_MANUAL | PVR_TIMER_KIND_IS_REPEATING |
                                    PVR_TIMER_KIND_FORBIDS_NEW_INSTANCES,
                                clientId);
    else if (timer.iWeekdays == 0)
      type = TypeFromAttributes(PVR_TIMER_KIND_IS_MANUAL,
                                PVR_TIMER_KIND_IS_REPEATING | PVR_TIMER_KIND_FORBIDS_NEW_INSTANCES,
                                clientId);
    else
      type = TypeFromAttributes(PVR_TIMER_KIND_IS_MANUAL | PVR_TIMER_KIND_IS_REPEATING,
                                PVR_TIMER_KIND_FORBIDS_NEW_INSTANCES, clientId);
    if (type == nullptr)
      CLog::Log(LOGERROR, "%s: no timer type, although timers are supported by client %d!",
                function, clientId);
    else
      AssignType(type);
  }
  // Comes last because the summary reads the weekdays, which AssignType clears for a type that
  // does not repeat.
  RebuildSummary();
}

// The broadcast is told about this timer by raw pointer, so it has to forget it before the memory
// goes.
CPVRTimerInfoTag::~CPVRTimerInfoTag()
{
  UnlinkBroadcast();
}

// Builds an unsaved timer for a broadcast, and answers null when there is no channel, the
// broadcast has ended or no guide type fits. When repeating is asked but the client offers no such
// type, it falls back to a one-shot type, so callers should look at the type they got.
TimerRef CPVRTimerInfoTag::CreateFromEpg(const std::shared_ptr<EPG::CEpgInfoTag>& broadcast,
                                         bool repeating)
{
  const char* function = "PVR::CPVRTimerInfoTag::CreateFromEpg";
  auto timer = std::make_shared<CPVRTimerInfoTag>();
  // A null broadcast gives a null channel, so the one check below covers both and the later uses
  // of broadcast are reached only when it is set.
  const std::shared_ptr<CPVRChannel> channel = broadcast != nullptr ? broadcast->ChannelTag()
                                                                    : nullptr;
  if (channel == nullptr)
  {
    CLog::Log(LOGERROR, "%s - no channel set", function);
    return nullptr;
  }
  // Both sides are local time; comparing with NowUtc here would be off by the zone's offset. A
  // programme that is running now still passes.
  if (broadcast->EndAsLocalTime() < CDateTime::GetCurrentDateTime())
  {
    CLog::Log(LOGERROR, "%s - end time is in the past", function);
    return nullptr;
  }
  {
    CScopedLock lock(timer->m_critSection);
    timer->m_start = broadcast->StartAsUTC();
    timer->m_end = broadcast->EndAsUTC();
    // Has to be 0 before AssignType runs, as that is what makes the priority, lifetime and other
    // defaults of the new type apply.
    timer->m_iClientIndex = 0;
    timer->m_iParentClientIndex = 0;
    timer->m_strTitle = broadcast->Title();
    if (timer->m_strTitle.empty())
      timer->m_strTitle = channel->ChannelName();
    timer->m_iChannelNumber = static_cast<int>(channel->ChannelNumber());
    timer->m_iClientChannelUid = channel->UniqueID();
    // The client the default constructor chose gives way to the channel's own, since that is the
    // one that will be asked to record.
    timer->m_iClientId = channel->ClientID();
    timer->m_bIsRadio = channel->IsRadio();
    timer->m_iGenreType = broadcast->GenreType();
    timer->m_iGenreSubType = broadcast->GenreSubType();
    timer->m_channel = channel;
  }
  CPVRTimerTypePtr type;
  if (repeating)
    type = TypeFromAttributes(PVR_TIMER_KIND_IS_REPEATING,
                              PVR_TIMER_KIND_IS_MANUAL | PVR_TIMER_KIND_FORBIDS_NEW_INSTANCES,
                              channel->ClientID());
  // Reached both for a one-shot request and for a repeating one that found nothing.
  if (type == nullptr)
    type = TypeFromAttributes(0,
                              PVR_TIMER_KIND_IS_MANUAL | PVR_TIMER_KIND_IS_REPEATING |
                                  PVR_TIMER_KIND_FORBIDS_NEW_INSTANCES,
                              channel->ClientID());
  if (type == nullptr)
  {
    CLog::Log(LOGERROR, "%s - unable to create any epg-based timer type", function);
    return nullptr;
  }
  timer->AssignType(type);
  timer->RebuildSummary();
  // Links the tag held by the guide container rather than the one passed in. If the guide is not
  // found the timer stays unlinked, but it keeps the genre numbers copied above.
  const EPG::GuideRef guide = EPG::CEpgContainer::GetInstance().GetById(broadcast->GuideId());
  if (guide != nullptr)
    timer->SetBroadcast(guide->GetTag(broadcast->StartTime()));
  timer->SetPath("pvr://timers/new/");
  return timer;
}

bool CPVRTimerInfoTag::Repeating() const
{
  CScopedLock lock(m_critSection);
  return m_type != nullptr && m_type->IsRepeating();
}

bool CPVRTimerInfoTag::IsRepeating() const
{
  return Repeating();
}

bool CPVRTimerInfoTag::IsManual() const
{
  CScopedLock lock(m_critSection);
  return m_type != nullptr && m_type->IsManual();
}

// Not the plain opposite of IsManual: a timer without a type answers false to both.
bool CPVRTimerInfoTag::IsEpgBased() const
{
  CScopedLock lock(m_critSection);
  return m_type != nullptr && !m_type->IsManual();
}

// Conflicts and errors count as active. Completed, aborted, cancelled and disabled timers do not.
bool CPVRTimerInfoTag::IsActive() const
{
  switch (State())
  {
    case TimerState::Scheduled:
    case TimerState::Recording:
    case TimerState::ConflictOk:
    case TimerState::ConflictNotOk:
    case TimerState::Error:
      return true;
    default:
      return false;
  }
}

// Narrower than IsActive: ConflictOk, a conflict that has been resolved, is not broken.
bool CPVRTimerInfoTag::IsBroken() const
{
  const TimerState state = State();
  return state == TimerState::ConflictNotOk || state == TimerState::Error;
}

// Sets the type and brings the fields that depend on it into line. Values set earlier on a new
// timer are lost here, so assign the type first and set priority, lifetime and the like
// afterwards. A null type clears the type and leaves the other fields alone.
void CPVRTimerInfoTag::AssignType(const CPVRTimerTypePtr& type)
{
  CScopedLock lock(m_critSection);
  m_type = type;
  if (type == nullptr)
    return;
  // Only a timer the back-end does not know takes the type's defaults; one with an index keeps
  // what its back-end reported.
  if (m_iClientIndex == 0)
  {
    m_iPriority = type->GetPriorityDefault();
    m_iLifetime = type->GetLifetimeDefault();
    m_iMaxRecordings = type->GetMaxRecordingsDefault();
    m_iPreventDupEpisodes = type->GetPreventDuplicateEpisodesDefault();
    m_iRecordingGroup = type->GetRecordingGroupDefault();
  }
  // Keeps the rule that a one-shot timer has no weekdays, which RebuildSummary uses to choose
  // between a date and a list of days.
  if (!type->IsRepeating())
    m_iWeekdays = 0u;
}

// Writes the summary from the times, the any-time flags and the weekdays. The setters do not call
// it, so after changing one of these the summary stays as it was until this runs.
void CPVRTimerInfoTag::RebuildSummary()
{
  CScopedLock lock(m_critSection);
  const CDateTime startLocal = LocalFromUtc(m_start);
  const CDateTime endLocal = LocalFromUtc(m_end);
  const std::string startDate = startLocal.GetAsLocalizedDate();
  const std::string endDate = endLocal.GetAsLocalizedDate();
  const std::string startTime = m_bStartAnyTime ? Localized(19161)
                                                : startLocal.GetAsLocalizedTime("", false);
  const std::string endTime = m_bEndAnyTime ? Localized(19161)
                                            : endLocal.GetAsLocalizedTime("", false);
  const std::string days = m_iWeekdays != 0u ? WeekdaysText() : startDate;
  // An open end gives the short form with no end time. A one-shot timer crossing local midnight
  // shows both dates: from 23:00 on the 1st to 01:00 on the 2nd takes this six-part form. The same
  // times with weekdays set take the last form, as the days are named instead of dates.
  if (m_bEndAnyTime)
    m_strSummary = TextUtils::Format("%s %s %s", days.c_str(), Localized(19107).c_str(),
                                     startTime.c_str());
  else if (m_iWeekdays == 0u && startDate != endDate)
    m_strSummary = TextUtils::Format("%s %s %s %s %s %s", startDate.c_str(),
                                     Localized(19159).c_str(), startTime.c_str(),
                                     Localized(19160).c_str(), endDate.c_str(), endTime.c_str());
  else
    m_strSummary = TextUtils::Format("%s %s %s %s %s", days.c_str(), Localized(19159).c_str(),
                                     startTime.c_str(), Localized(19160).c_str(), endTime.c_str());
}

// Turns a weekday mask into text, with Monday at bit 0 and Sunday at bit 6. A mask of 4 is one
// day, so it gives string 831 + 2 = 833. A mask of 21 has bits 0, 2 and 4 and joins strings 19149,
// 19151 and 19153 with "-"; with showEmptyDays the four unset days appear as "__".
std::string CPVRTimerInfoTag::FormatWeekdays(unsigned int weekdays, bool epgBased,
                                             bool showEmptyDays)
{
  if (weekdays == 0u)
    return "";
  for (int day = 0; day < 7; ++day)
    if (weekdays == (1u << day))
      return Localized(831 + day);
  // All days together have a text of their own, which differs for guide-based and manual timers.
  if (weekdays == AllWeekdays)
    return Localized(epgBased ? 807 : 808);
  std::string text;
  for (int day = 0; day < 7; ++day)
  {
    const bool set = (weekdays & (1u << day)) != 0;
    if (!set && !showEmptyDays)
      continue;
    if (!text.empty())
      text += "-";
    text += set ? Localized(19149 + day) : "__";
  }
  return text;
}

std::string CPVRTimerInfoTag::WeekdaysText() const
{
  CScopedLock lock(m_critSection);
  return FormatWeekdays(m_iWeekdays, m_type != nullptr && !m_type->IsManual(), false);
}

// The path is tested before the state because the entry for adding a timer is a menu item, whose
// state says nothing to the user. States without a case of their own, Scheduled and Completed
// among them, share string 305.
std::string CPVRTimerInfoTag::StatusText() const
{
  CScopedLock lock(m_critSection);
  if (m_strFileNameAndPath == "pvr://timers/addtimer/")
    return Localized(19026);
  switch (m_state)
  {
    case TimerState::Recording:
      return Localized(19162);
    case TimerState::Aborted:
    case TimerState::Cancelled:
    case TimerState::Disabled:
      return Localized(13106);
    case TimerState::ConflictOk:
      return Localized(19275);
    case TimerState::ConflictNotOk:
      return Localized(19276);
    case TimerState::Error:
      return Localized(257);
    default:
      return Localized(305);
  }
}

std::string CPVRTimerInfoTag::TypeDescription() const
{
  CScopedLock lock(m_critSection);
  return m_type != nullptr ? m_type->GetDescription() : "";
}

// Fills text with the message for the current state. A state without a message returns early and
// leaves the caller's text untouched, so the caller should pass in what it wants to see then.
void CPVRTimerInfoTag::StateNotificationText(std::string& text) const
{
  CScopedLock lock(m_critSection);
  int id = 0;
  switch (m_state)
  {
    case TimerState::Scheduled:
      id = Repeating() ? 19058 : 19225;
      break;
    case TimerState::Recording:
      id = 19226;
      break;
    case TimerState::Completed:
      id = 19227;
      break;
    case TimerState::Aborted:
    case TimerState::Cancelled:
      id = 19224;
      break;
    case TimerState::ConflictOk:
    case TimerState::ConflictNotOk:
      id = 19277;
      break;
    case TimerState::Error:
      id = 19278;
      break;
    case TimerState::Disabled:
      id = 19057;
      break;
    default:
      return;
  }
  text = TextUtils::Format("%s: '%s'", Localized(id).c_str(), m_strTitle.c_str());
}

// Deleting a timer that is recording ends the recording, so it uses the same string as Completed
// does above. Otherwise the text depends on whether the timer repeats.
std::string CPVRTimerInfoTag::DeletedNotificationText() const
{
  CScopedLock lock(m_critSection);
  const int id = m_state == TimerState::Recording ? 19227 : Repeating() ? 828 : 19228;
  return TextUtils::Format("%s: '%s'", Localized(id).c_str(), m_strTitle.c_str());
}

// A repeating guide-based timer may be bound to no channel, so it gets string 809 in brackets;
// other timers without a linked channel give an empty name.
std::string CPVRTimerInfoTag::LinkedChannelName() const
{
  CScopedLock lock(m_critSection);
  if (m_channel != nullptr)
    return m_channel->ChannelName();
  if (m_type != nullptr && !m_type->IsManual() && m_type->IsRepeating())
    return TextUtils::Format("(%s)", Localized(809).c_str());
  return "";
}

CDateTime CPVRTimerInfoTag::StartUtc() const
{
  CScopedLock lock(m_critSection);
  return m_start;
}

CDateTime CPVRTimerInfoTag::EndUtc() const
{
  CScopedLock lock(m_critSection);
  return m_end;
}

CDateTime CPVRTimerInfoTag::FirstDayUtc() const
{
  CScopedLock lock(m_critSection);
  return m_firstDay;
}

// StartUtc hands out a copy under the lock, and the conversion then needs no lock.
CDateTime CPVRTimerInfoTag::StartLocal() const
{
  return LocalFromUtc(StartUtc());
}

CDateTime CPVRTimerInfoTag::EndLocal() const
{
  return LocalFromUtc(EndUtc());
}

void CPVRTimerInfoTag::SetStartUtc(const CDateTime& start)
{
  CScopedLock lock(m_critSection);
  m_start = start;
}

void CPVRTimerInfoTag::SetEndUtc(const CDateTime& end)
{
  CScopedLock lock(m_critSection);
  m_end = end;
}

std::shared_ptr<CPVRChannel> CPVRTimerInfoTag::LinkedChannel() const
{
  CScopedLock lock(m_critSection);
  return m_channel;
}

std::shared_ptr<EPG::CEpgInfoTag> CPVRTimerInfoTag::LinkedBroadcast() const
{
  CScopedLock lock(m_critSection);
  return m_broadcast;
}

// Takes the genre from the broadcast along with the link; a null broadcast clears the link but
// keeps the last genre. It does not tell the previous broadcast, which is the work of
// UnlinkBroadcast.
void CPVRTimerInfoTag::SetBroadcast(const std::shared_ptr<EPG::CEpgInfoTag>& broadcast)
{
  CScopedLock lock(m_critSection);
  m_broadcast = broadcast;
  if (broadcast != nullptr)
  {
    m_genre = broadcast->Genre();
    m_iGenreType = broadcast->GenreType();
    m_iGenreSubType = broadcast->GenreSubType();
  }
}

// Drops the link from both sides. The swap empties the member under the lock, so a second call
// finds nothing to do, and the local pointer keeps the broadcast alive until ForgetTimer returns.
void CPVRTimerInfoTag::UnlinkBroadcast()
{
  std::shared_ptr<EPG::CEpgInfoTag> broadcast;
  {
    CScopedLock lock(m_critSection);
    broadcast.swap(m_broadcast);
  }
  // Outside the timer's lock: the broadcast takes its own.
  if (broadcast != nullptr)
    broadcast->ForgetTimer(this);
}

// The broadcast's side of unlinking. The pointers are compared so that a late call from a former
// broadcast does not drop a newer link.
void CPVRTimerInfoTag::ForgetBroadcast(const EPG::CEpgInfoTag* broadcast)
{
  CScopedLock lock(m_critSection);
  if (m_broadcast.get() == broadcast)
    m_broadcast.reset();
}

// Looks the channel up again by client id and channel uid together, as a uid counts only within
// its client. The radio flag picks the group searched, so it must be right beforehand. When
// nothing is found the old link is cleared.
void CPVRTimerInfoTag::ResolveChannel()
{
  const auto groups = Groups();
  CScopedLock lock(m_critSection);
  const auto all = groups != nullptr ? groups->AllChannelsGroup(m_bIsRadio) : nullptr;
  m_channel = all != nullptr ? all->ChannelOf({m_iClientId, m_iClientChannelUid}) : nullptr;
}

CPVRTimerTypePtr CPVRTimerInfoTag::Type() const
{
  CScopedLock lock(m_critSection);
  return m_type;
}

// Takes over the other timer's data and answers true if it differed. m_iTimerId and the path are
// neither compared nor copied, so this timer keeps its identity in the program. A new data field
// has to be added both to the tie below and to the assignments.
bool CPVRTimerInfoTag::CopyFrom(const CPVRTimerInfoTag& other)
{
  // A broadcast this timer leaves must not keep pointing at it.
  if (LinkedBroadcast() != other.LinkedBroadcast())
    UnlinkBroadcast();
  CScopedLock lock(m_critSection);
  CScopedLock theirs(other.m_critSection);
  // std::tie builds tuples of references, so all the fields are compared in one expression without
  // being copied.
  const auto fields = [](const CPVRTimerInfoTag& tag) {
    return std::tie(tag.m_iClientId, tag.m_iClientIndex, tag.m_iParentClientIndex, tag.m_strTitle,
                    tag.m_strEpgSearchString, tag.m_bFullTextEpgSearch, tag.m_strDirectory,
                    tag.m_iClientChannelUid, tag.m_start, tag.m_end, tag.m_bStartAnyTime,
                    tag.m_bEndAnyTime, tag.m_firstDay, tag.m_iPriority, tag.m_iLifetime,
                    tag.m_iMaxRecordings, tag.m_state, tag.m_iPreventDupEpisodes,
                    tag.m_iRecordingGroup, tag.m_iWeekdays, tag.m_iChannelNumber, tag.m_bIsRadio,
                    tag.m_iMarginStart, tag.m_iMarginEnd, tag.m_genre, tag.m_iGenreType,
                    tag.m_iGenreSubType);
  };
  // Types are compared by id, so two objects that describe the same type count as equal; 0 stands
  // for no type.
  const auto typeId = [](const CPVRTimerTypePtr& type) {
    return type != nullptr ? type->GetTypeId() : 0u;
  };
  // An empty summary is rebuilt from the fields compared above. The
  // broadcast link is not compared: the collection links afresh after a copy.
  const bool same = fields(*this) == fields(other) && typeId(m_type) == typeId(other.m_type) &&
                    (other.m_strSummary.empty() || other.m_strSummary == m_strSummary);
  m_iClientId = other.m_iClientId;
  m_iClientIndex = other.m_iClientIndex;
  m_iParentClientIndex = other.m_iParentClientIndex;
  m_strTitle = other.m_strTitle;
  m_strEpgSearchString = other.m_strEpgSearchString;
  m_bFullTextEpgSearch = other.m_bFullTextEpgSearch;
  m_strDirectory = other.m_strDirectory;
  m_iClientChannelUid = other.m_iClientChannelUid;
  m_start = other.m_start;
  m_end = other.m_end;
  m_bStartAnyTime = other.m_bStartAnyTime;
  m_bEndAnyTime = other.m_bEndAnyTime;
  m_firstDay = other.m_firstDay;
  m_iPriority = other.m_iPriority;
  m_iLifetime = other.m_iLifetime;
  m_iMaxRecordings = other.m_iMaxRecordings;
  m_state = other.m_state;
  m_iPreventDupEpisodes = other.m_iPreventDupEpisodes;
  m_iRecordingGroup = other.m_iRecordingGroup;
  m_iWeekdays = other.m_iWeekdays;
  m_iChannelNumber = other.m_iChannelNumber;
  m_bIsRadio = other.m_bIsRadio;
  m_iMarginStart = other.m_iMarginStart;
  m_iMarginEnd = other.m_iMarginEnd;
  m_broadcast = other.m_broadcast;
  m_genre = other.m_genre;
  m_iGenreType = other.m_iGenreType;
  m_iGenreSubType = other.m_iGenreSubType;
  m_strSummary = other.m_strSummary;
  // Needs the index and the weekdays copied first: the index decides whether the type's defaults
  // apply, and the weekdays are cleared for a one-shot type. The summary is then built from the
  // result.
  AssignType(other.m_type);
  if (m_strSummary.empty())
    RebuildSummary();
  return !same;
}

// Takes a snapshot under one lock, so the record cannot mix old and new values. Missing parts
// become 0: an invalid time, no type, no broadcast. The record constructor reads type 0 and
// broadcast 0 in the same way.
PVR_TIMER_INFO CPVRTimerInfoTag::ToRecord() const
{
  CScopedLock lock(m_critSection);
  PVR_TIMER_INFO record{};
  record.iClientIndex = m_iClientIndex;
  record.iParentClientIndex = m_iParentClientIndex;
  record.iClientChannelUid = m_iClientChannelUid;
  record.startTime = static_cast<int32_t>(m_start.IsValid() ? UnixFromUtc(m_start) : 0);
  record.endTime = static_cast<int32_t>(m_end.IsValid() ? UnixFromUtc(m_end) : 0);
  record.bStartAnyTime = m_bStartAnyTime;
  record.bEndAnyTime = m_bEndAnyTime;
  record.state = static_cast<int32_t>(m_state);
  record.iTimerType = m_type != nullptr ? m_type->GetTypeId() : 0u;
  SetRecordText(record.strTitle, m_strTitle);
  SetRecordText(record.strEpgSearchString, m_strEpgSearchString);
  record.bFullTextEpgSearch = m_bFullTextEpgSearch;
  SetRecordText(record.strDirectory, m_strDirectory);
  SetRecordText(record.strSummary, m_strSummary);
  record.iPriority = m_iPriority;
  record.iLifetime = m_iLifetime;
  record.iMaxRecordings = m_iMaxRecordings;
  record.iRecordingGroup = m_iRecordingGroup;
  record.firstDay = static_cast<int32_t>(m_firstDay.IsValid() ? UnixFromUtc(m_firstDay) : 0);
  record.iWeekdays = m_iWeekdays;
  record.iPreventDuplicateEpisodes = m_iPreventDupEpisodes;
  record.iEpgUid = m_broadcast != nullptr ? m_broadcast->UniqueBroadcastID() : 0;
  record.iMarginStart = m_iMarginStart;
  record.iMarginEnd = m_iMarginEnd;
  record.iGenreType = m_iGenreType;
  record.iGenreSubType = m_iGenreSubType;
  return record;
}

// Sends the timer as a new one and shows a dialog on failure, also when there are no clients. The
// record is a copy, so the timer's lock is not held during the back-end call.
bool CPVRTimerInfoTag::SubmitToClient()
{
  const auto clients = Clients();
  const int error = clients != nullptr ? clients->AddTimer(ClientId(), ToRecord())
                                       : PVR_RESULT_UNKNOWN;
  if (error == PVR_RESULT_OK)
    return true;
  ShowClientError(error);
  return false;
}

bool CPVRTimerInfoTag::UpdateAtClient()
{
  const auto clients = Clients();
  const int error = clients != nullptr ? clients->UpdateTimer(ClientId(), ToRecord())
                                       : PVR_RESULT_UNKNOWN;
  if (error == PVR_RESULT_OK)
    return true;
  ShowClientError(error);
  return false;
}

// The title is set first because ToRecord reads it, and it stays set if the call fails. A back-end
// that cannot rename gets a full update instead; UpdateAtClient shows its own error, so the user
// sees one dialog at most.
bool CPVRTimerInfoTag::RenameAtClient(const std::string& title)
{
  SetTitle(title);
  const auto clients = Clients();
  const int error = clients != nullptr ? clients->RenameTimer(ClientId(), ToRecord())
                                       : PVR_RESULT_UNKNOWN;
  if (error == PVR_RESULT_NOT_IMPLEMENTED)
    return UpdateAtClient();
  if (error == PVR_RESULT_OK)
    return true;
  ShowClientError(error);
  return false;
}

// Asks the back-end to delete the timer. If it answers that a recording is running, the user is
// asked and the same record is sent again with force. Declining returns false with no error
// dialog, as nothing failed.
bool CPVRTimerInfoTag::RemoveFromClient(bool force)
{
  const auto clients = Clients();
  const PVR_TIMER_INFO record = ToRecord();
  int error = clients != nullptr ? clients->DeleteTimer(ClientId(), record, force)
                                 : PVR_RESULT_UNKNOWN;
  if (error == PVR_RESULT_RECORDING_RUNNING)
  {
    if (!CGUIDialogYesNo::ShowAndGetInput(CVariant{122}, CVariant{19122}))
      return false;
    // clients is set here: without clients the error is PVR_RESULT_UNKNOWN and this branch is not
    // entered.
    error = clients->DeleteTimer(ClientId(), record, true);
  }
  if (error == PVR_RESULT_OK)
    return true;
  ShowClientError(error);
  return false;
}

// Server error, rejection and an existing timer have their own texts; any other code,
// PVR_RESULT_UNKNOWN included, shows string 19110.
void CPVRTimerInfoTag::ShowClientError(int error)
{
  int text = 19110;
  if (error == PVR_RESULT_SERVER_ERROR)
    text = 19111;
  else if (error == PVR_RESULT_REJECTED)
    text = 19109;
  else if (error == PVR_RESULT_ALREADY_PRESENT)
    text = 19067;
  CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{text});
}

// Writes the timer into value under the key names that readers of the variant look up. A timer
// without a type gets no "type" key, and one without a channel gets channel id -1.
void CPVRTimerInfoTag::Serialize(CVariant& value) const
{
  const std::shared_ptr<CPVRChannel> channel = LinkedChannel();
  CScopedLock lock(m_critSection);
  value["channelid"] = channel != nullptr ? channel->ChannelID() : -1;
  value["summary"] = m_strSummary;
  value["isradio"] = m_bIsRadio;
  value["preventduplicateepisodes"] = m_iPreventDupEpisodes;
  value["starttime"] = DBDateTimeOrEmpty(m_start);
  value["endtime"] = DBDateTimeOrEmpty(m_end);
  value["startanytime"] = m_bStartAnyTime;
  value["endanytime"] = m_bEndAnyTime;
  // Length in seconds: a timer from 7000 to 8000 gives 1000. It is 0 when either end is invalid.
  value["runtime"] = m_start.IsValid() && m_end.IsValid()
                         ? static_cast<int>(UnixFromUtc(m_end) - UnixFromUtc(m_start))
                         : 0;
  value["firstday"] = m_firstDay.IsValid() ? m_firstDay.GetAsDBDate() : "";
  static const char* const days[] = {"monday", "tuesday",  "wednesday", "thursday",
                                     "friday", "saturday", "sunday"};
  CVariant weekdays(CVariant::VariantTypeArray);
  // The table order matches the mask bits, so mask 21 gives monday, wednesday and friday. With no
  // weekdays the key holds an empty array.
  for (int day = 0; day < 7; ++day)
    if (m_iWeekdays & (1u << day))
      weekdays.push_back(days[day]);
  value["weekdays"] = weekdays;
  value["priority"] = m_iPriority;
  value["lifetime"] = m_iLifetime;
  value["title"] = m_strTitle;
  value["directory"] = m_strDirectory;
  value["startmargin"] = m_iMarginStart;
  value["endmargin"] = m_iMarginEnd;
  value["timerid"] = m_iTimerId;
  static const char* const states[] = {"new",     "scheduled", "recording",   "completed",
                                       "aborted", "cancelled", "conflict_ok", "conflict_notok",
                                       "error",   "disabled"};
  const int state = static_cast<int>(m_state);
  // The table follows the numeric order of TimerState, so both have to change together. A back-end
  // can send any number as a state; 12, for one, comes out as "unknown".
  value["state"] = state >= 0 && state <= 9 ? states[state] : "unknown";
  if (m_type != nullptr)
    value["type"] = m_type->IsManual()
                        ? (m_type->IsRepeating() ? "manual_repeating" : "manual_once")
                        : (m_type->IsRepeating() ? "epg_repeating" : "epg_once");
  value["epgsearchstring"] = m_strEpgSearchString;
  value["fulltextepgsearch"] = m_bFullTextEpgSearch;
  value["recordinggroup"] = m_iRecordingGroup;
  value["maxrecordings"] = m_iMaxRecordings;
}

TimerState CPVRTimerInfoTag::State() const
{
  CScopedLock lock(m_critSection);
  return m_state;
}

void CPVRTimerInfoTag::SetState(TimerState state)
{
  CScopedLock lock(m_critSection);
  m_state = state;
}

// Returns a copy, as do the other text getters; a reference would be read after the lock is
// released.
std::string CPVRTimerInfoTag::Title() const
{
  CScopedLock lock(m_critSection);
  return m_strTitle;
}

std::string CPVRTimerInfoTag::Summary() const
{
  CScopedLock lock(m_critSection);
  return m_strSummary;
}

std::string CPVRTimerInfoTag::Path() const
{
  CScopedLock lock(m_critSection);
  return m_strFileNameAndPath;
}

void CPVRTimerInfoTag::SetPath(const std::string& path)
{
  CScopedLock lock(m_critSection);
  m_strFileNameAndPath = path;
}

int CPVRTimerInfoTag::ClientId() const
{
  CScopedLock lock(m_critSection);
  return m_iClientId;
}

unsigned int CPVRTimerInfoTag::ClientIndex() const
{
  CScopedLock lock(m_critSection);
  return m_iClientIndex;
}

unsigned int CPVRTimerInfoTag::ParentClientIndex() const
{
  CScopedLock lock(m_critSection);
  return m_iParentClientIndex;
}

int CPVRTimerInfoTag::ClientChannelUid() const
{
  CScopedLock lock(m_critSection);
  return m_iClientChannelUid;
}

bool CPVRTimerInfoTag::IsRadio() const
{
  CScopedLock lock(m_critSection);
  return m_bIsRadio;
}

bool CPVRTimerInfoTag::StartAnyTime() const
{
  CScopedLock lock(m_critSection);
  return m_bStartAnyTime;
}

unsigned int CPVRTimerInfoTag::Weekdays() const
{
  CScopedLock lock(m_critSection);
  return m_iWeekdays;
}

unsigned int CPVRTimerInfoTag::MarginStart() const
{
  CScopedLock lock(m_critSection);
  return m_iMarginStart;
}

unsigned int CPVRTimerInfoTag::TimerId() const
{
  CScopedLock lock(m_critSection);
  return m_iTimerId;
}

// CopyFrom leaves this id alone, so it survives an update from the back-end.
void CPVRTimerInfoTag::SetTimerId(unsigned int id)
{
  CScopedLock lock(m_critSection);
  m_iTimerId = id;
}

// Takes number, uid, client and radio flag from the channel, which must not be null. With link
// false the pointer is dropped and the ids stay, enough for ResolveChannel to find the channel
// later.
void CPVRTimerInfoTag::SetChannelFields(const std::shared_ptr<CPVRChannel>& channel, bool link)
{
  CScopedLock lock(m_critSection);
  m_iChannelNumber = static_cast<int>(channel->ChannelNumber());
  m_iClientChannelUid = channel->UniqueID();
  m_iClientId = channel->ClientID();
  m_bIsRadio = channel->IsRadio();
  m_channel = link ? channel : nullptr;
}

void CPVRTimerInfoTag::SetTitle(const std::string& title)
{
  CScopedLock lock(m_critSection);
  m_strTitle = title;
}

// A later AssignType with a type that does not repeat sets the mask back to 0.
void CPVRTimerInfoTag::SetWeekdays(unsigned int weekdays)
{
  CScopedLock lock(m_critSection);
  m_iWeekdays = weekdays;
}

void CPVRTimerInfoTag::SetAnyTime(bool start, bool end)
{
  CScopedLock lock(m_critSection);
  m_bStartAnyTime = start;
  m_bEndAnyTime = end;
}

void CPVRTimerInfoTag::SetMarginStart(unsigned int minutes)
{
  CScopedLock lock(m_critSection);
  m_iMarginStart = minutes;
}

// Giving a timer a non-zero index makes AssignType keep its values from then on instead of loading
// the type's defaults.
void CPVRTimerInfoTag::SetClientIndex(unsigned int index)
{
  CScopedLock lock(m_critSection);
  m_iClientIndex = index;
}

// An empty summary is allowed: CopyFrom does not count it as a change and rebuilds the text in the
// timer it copies into.
void CPVRTimerInfoTag::SetSummary(const std::string& summary)
{
  CScopedLock lock(m_critSection);
  m_strSummary = summary;
}

bool CPVRTimerInfoTag::EndAnyTime() const
{
  CScopedLock lock(m_critSection);
  return m_bEndAnyTime;
}

std::string CPVRTimerInfoTag::EpgSearchString() const
{
  CScopedLock lock(m_critSection);
  return m_strEpgSearchString;
}

bool CPVRTimerInfoTag::FullTextEpgSearch() const
{
  CScopedLock lock(m_critSection);
  return m_bFullTextEpgSearch;
}

std::string CPVRTimerInfoTag::Directory() const
{
  CScopedLock lock(m_critSection);
  return m_strDirectory;
}

unsigned int CPVRTimerInfoTag::MarginEnd() const
{
  CScopedLock lock(m_critSection);
  return m_iMarginEnd;
}

int CPVRTimerInfoTag::Priority() const
{
  CScopedLock lock(m_critSection);
  return m_iPriority;
}

int CPVRTimerInfoTag::Lifetime() const
{
  CScopedLock lock(m_critSection);
  return m_iLifetime;
}

int CPVRTimerInfoTag::MaxRecordings() const
{
  CScopedLock lock(m_critSection);
  return m_iMaxRecordings;
}

unsigned int CPVRTimerInfoTag::PreventDupEpisodes() const
{
  CScopedLock lock(m_critSection);
  return m_iPreventDupEpisodes;
}

unsigned int CPVRTimerInfoTag::RecordingGroup() const
{
  CScopedLock lock(m_critSection);
  return m_iRecordingGroup;
}

// Text and mode change under one lock, so ToRecord and CopyFrom see a matching pair.
void CPVRTimerInfoTag::SetEpgSearch(const std::string& text, bool fullText)
{
  CScopedLock lock(m_critSection);
  m_strEpgSearchString = text;
  m_bFullTextEpgSearch = fullText;
}

void CPVRTimerInfoTag::SetDirectory(const std::string& directory)
{
  CScopedLock lock(m_critSection);
  m_strDirectory = directory;
}

void CPVRTimerInfoTag::SetMarginEnd(unsigned int minutes)
{
  CScopedLock lock(m_critSection);
  m_iMarginEnd = minutes;
}

// On a timer with index 0 this has to follow AssignType, which would otherwise replace the value;
// the same holds for lifetime, recording limit, duplicate rule and recording group.
void CPVRTimerInfoTag::SetPriority(int priority)
{
  CScopedLock lock(m_critSection);
  m_iPriority = priority;
}

void CPVRTimerInfoTag::SetLifetime(int lifetime)
{
  CScopedLock lock(m_critSection);
  m_iLifetime = lifetime;
}

void CPVRTimerInfoTag::SetMaxRecordings(int count)
{
  CScopedLock lock(m_critSection);
  m_iMaxRecordings = count;
}

void CPVRTimerInfoTag::SetPreventDupEpisodes(unsigned int rule)
{
  CScopedLock lock(m_critSection);
  m_iPreventDupEpisodes = rule;
}

void CPVRTimerInfoTag::SetRecordingGroup(unsigned int group)
{
  CScopedLock lock(m_critSection);
  m_iRecordingGroup = group;
}

// An invalid date means no first day: it goes to the back-end as 0 and into the variant as an
// empty text.
void CPVRTimerInfoTag::SetFirstDayUtc(const CDateTime& day)
{
  CScopedLock lock(m_critSection);
  m_firstDay = day;
}

// The old channel pointer is dropped because it may no longer match the ids; ResolveChannel finds
// the new one. The radio flag and the channel number are left as they were.
void CPVRTimerInfoTag::SetChannelUid(int channelUid, int clientId)
{
  CScopedLock lock(m_critSection);
  m_iClientChannelUid = channelUid;
  m_iClientId = clientId;
  m_channel.reset();
}

} // namespace PVR
