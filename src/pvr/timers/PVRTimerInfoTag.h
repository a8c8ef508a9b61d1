#pragma once

#include "core/CriticalSection.h"
#include "core/DateTime.h"
#include "core/ISerializable.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/timers/PVRTimerType.h"

#include <memory>
#include <string>
#include <vector>

namespace EPG
{
class CEpgInfoTag;
}

namespace PVR
{

class CPVRChannel;
class CPVRTimerInfoTag;
using TimerRef = std::shared_ptr<CPVRTimerInfoTag>;

// Every day of the week: bit 0 Monday ... bit 6 Sunday.
constexpr unsigned int AllWeekdays = 0x7F;

enum class TimerState : int
{
  New = 0,
  Scheduled = 1,
  Recording = 2,
  Completed = 3,
  Aborted = 4,
  Cancelled = 5,
  ConflictOk = 6,
  ConflictNotOk = 7,
  Error = 8,
  Disabled = 9,
};

// One recording timer as the program mirrors it: a one-shot span on a
// channel, or a repeating rule the back-end expands into timers of its own.
// The back-end's copy is the true one; the program sends changes to it and
// reads them back with the next update. Shared between the timers
// collection, items and dialogs; its own recursive lock guards the fields,
// and the back-end is called without it.
class CPVRTimerInfoTag : public ISerializable
{
public:
  explicit CPVRTimerInfoTag(bool radio = false);
  CPVRTimerInfoTag(const PVR_TIMER_INFO& timer, const std::shared_ptr<CPVRChannel>& channel,
                   int clientId);
  ~CPVRTimerInfoTag() override;

  // Empty for a past broadcast, one without channel, or no guide type.
  static TimerRef CreateFromEpg(const std::shared_ptr<EPG::CEpgInfoTag>& broadcast,
                                bool repeating = false);

  void Serialize(CVariant& value) const override;

  // ---- texts ----
  void RebuildSummary();
  std::string StatusText() const;
  std::string TypeDescription() const;
  std::string WeekdaysText() const;
  static std::string FormatWeekdays(unsigned int weekdays, bool epgBased, bool showEmptyDays);
  void StateNotificationText(std::string& text) const;
  std::string DeletedNotificationText() const;
  std::string LinkedChannelName() const;

  // ---- times ----
  CDateTime StartUtc() const;
  CDateTime EndUtc() const;
  CDateTime FirstDayUtc() const;
  CDateTime StartLocal() const;
  CDateTime EndLocal() const;
  void SetStartUtc(const CDateTime& start);
  void SetEndUtc(const CDateTime& end);

  // ---- links ----
  std::shared_ptr<CPVRChannel> LinkedChannel() const;
  std::shared_ptr<EPG::CEpgInfoTag> LinkedBroadcast() const;
  void SetBroadcast(const std::shared_ptr<EPG::CEpgInfoTag>& broadcast);
  // Empties the link and clears the broadcast's link back to this timer.
  void UnlinkBroadcast();
  // Empties the link only when it is this broadcast.
  void ForgetBroadcast(const EPG::CEpgInfoTag* broadcast);
  void ResolveChannel();
  CPVRTimerTypePtr Type() const;
  void AssignType(const CPVRTimerTypePtr& type);
  // True when anything of the other differed from this.
  bool CopyFrom(const CPVRTimerInfoTag& other);

  // ---- the back-end: each shows its own error dialog ----
  bool SubmitToClient();
  bool RemoveFromClient(bool force);
  bool RenameAtClient(const std::string& title);
  bool UpdateAtClient();
  static void ShowClientError(int error);

  // The back-end's record of this timer, in program time.
  PVR_TIMER_INFO ToRecord() const;

  // ---- plain state ----
  bool IsRepeating() const;
  bool IsManual() const;
  bool IsEpgBased() const;
  bool IsActive() const;
  bool IsRecording() const { return State() == TimerState::Recording; }
  bool IsBroken() const;
  TimerState State() const;
  void SetState(TimerState state);
  std::string Title() const;
  std::string Summary() const;
  std::string Path() const;
  void SetPath(const std::string& path);
  int ClientId() const;
  unsigned int ClientIndex() const;
  unsigned int ParentClientIndex() const;
  int ClientChannelUid() const;
  bool IsRadio() const;
  bool StartAnyTime() const;
  unsigned int Weekdays() const;
  unsigned int MarginStart() const;
  unsigned int TimerId() const;
  void SetTimerId(unsigned int id);

  // Filled by the callers that build a timer in the program.
  // The channel's numbers and ids; link also makes it the timer's channel.
  void SetChannelFields(const std::shared_ptr<CPVRChannel>& channel, bool link);
  void SetTitle(const std::string& title);
  void SetWeekdays(unsigned int weekdays);
  void SetAnyTime(bool start, bool end);
  void SetMarginStart(unsigned int minutes);
  void SetClientIndex(unsigned int index);
  void SetSummary(const std::string& summary);

  // The fields the timer settings dialog edits.
  bool EndAnyTime() const;
  std::string EpgSearchString() const;
  bool FullTextEpgSearch() const;
  std::string Directory() const;
  unsigned int MarginEnd() const;
  int Priority() const;
  int Lifetime() const;
  int MaxRecordings() const;
  unsigned int PreventDupEpisodes() const;
  unsigned int RecordingGroup() const;
  void SetEpgSearch(const std::string& text, bool fullText);
  void SetDirectory(const std::string& directory);
  void SetMarginEnd(unsigned int minutes);
  void SetPriority(int priority);
  void SetLifetime(int lifetime);
  void SetMaxRecordings(int count);
  void SetPreventDupEpisodes(unsigned int rule);
  void SetRecordingGroup(unsigned int group);
  void SetFirstDayUtc(const CDateTime& day);
  // A channel that is not (or no longer) known: only its ids, unlinked.
  void SetChannelUid(int channelUid, int clientId);

private:
  bool Repeating() const;

  mutable CCriticalSection m_critSection;
  std::string m_strTitle;
  std::string m_strEpgSearchString;
  bool m_bFullTextEpgSearch = false;
  std::string m_strDirectory;
  std::string m_strSummary;
  TimerState m_state = TimerState::Scheduled;
  int m_iClientId = -1;
  unsigned int m_iClientIndex = 0;
  unsigned int m_iParentClientIndex = 0;
  int m_iClientChannelUid = -1;
  bool m_bStartAnyTime = false;
  bool m_bEndAnyTime = false;
  int m_iPriority = 0;
  int m_iLifetime = 0;
  int m_iMaxRecordings = 0;
  unsigned int m_iWeekdays = 0;
  unsigned int m_iPreventDupEpisodes = 0;
  unsigned int m_iRecordingGroup = 0;
  std::string m_strFileNameAndPath;
  int m_iChannelNumber = 0;
  bool m_bIsRadio = false;
  unsigned int m_iTimerId = 0;
  std::shared_ptr<CPVRChannel> m_channel;
  unsigned int m_iMarginStart = 0;
  unsigned int m_iMarginEnd = 0;
  std::vector<std::string> m_genre;
  int m_iGenreType = 0;
  int m_iGenreSubType = 0;
  std::shared_ptr<EPG::CEpgInfoTag> m_broadcast;
  CDateTime m_start;
  CDateTime m_end;
  CDateTime m_firstDay;
  CPVRTimerTypePtr m_type;
};

// The current UTC time as the guide and timers count it.
CDateTime NowUtc();
// A UTC CDateTime from seconds since 1970 and back.
CDateTime UtcFromUnix(int64_t seconds);
int64_t UnixFromUtc(const CDateTime& utc);
// The UTC value shown in local time.
CDateTime LocalFromUtc(const CDateTime& utc);

} // namespace PVR
