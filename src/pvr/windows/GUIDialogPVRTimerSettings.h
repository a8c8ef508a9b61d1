#pragma once

#include "core/DateTime.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/timers/PVRTimerType.h"
#include "settings/windows/GUIDialogSettingsManualBase.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CFileItem;
class CSetting;
class CSettingList;

namespace PVR
{

class CPVRTimerInfoTag;

// Creates or edits one timer: a one-shot recording, a repeating time rule or
// a rule that matches guide entries. It edits a copy of the tag's values and
// writes them back into the shared tag only on confirm; sending the timer to
// the back-end is the caller's job. Which rows show and which are editable
// follows the chosen timer type, through conditions named after the rows.
// GUI thread only.
class CGUIDialogPVRTimerSettings : public CGUIDialogSettingsManualBase
{
public:
  struct ChannelEntry
  {
    int channelUid = -1;
    int clientId = -1;
    std::string label;
  };

  CGUIDialogPVRTimerSettings();
  ~CGUIDialogPVRTimerSettings() override;

  // Loads the edit copy from the item's timer, with the types of every
  // client and the all-channels group of the timer's kind.
  void SetTimer(const CFileItem& item);
  // The same over the given types (in client order) and channel members.
  void SetTimer(const CFileItem& item, const std::vector<CPVRTimerTypePtr>& allTypes,
                const PVR_CHANNEL_GROUP_SORTED_MEMBERS& channels);

  // The day a date-time falls on as seconds from 1970-01-01 to its 00:00,
  // the date read as UTC: consecutive days differ by 86400.
  static int DateToIndex(const CDateTime& dateTime);
  static void ApplyDateIndex(CDateTime& dateTime, int index);
  static void ApplyTimeOfDay(CDateTime& dateTime, const SystemTime& time);
  // The days a day list offers when today is today: the own day first when
  // it lies outside, then today up to the day before the same date next year.
  static IntegerSettingOptions DayOptions(const CDateTime& today, const CDateTime& ownDay);

  // Fillers and conditions the settings call with the dialog as data.
  static void TypesFiller(const CSetting* setting, IntegerSettingOptions& list, int& current,
                          void* data);
  static void ChannelsFiller(const CSetting* setting, IntegerSettingOptions& list, int& current,
                             void* data);
  static void DaysFiller(const CSetting* setting, IntegerSettingOptions& list, int& current,
                         void* data);
  static void WeekdaysFiller(const CSetting* setting, IntegerSettingOptions& list, int& current,
                             void* data);
  static void DupEpisodesFiller(const CSetting* setting, IntegerSettingOptions& list, int& current,
                                void* data);
  static void PrioritiesFiller(const CSetting* setting, IntegerSettingOptions& list, int& current,
                               void* data);
  static void LifetimesFiller(const CSetting* setting, IntegerSettingOptions& list, int& current,
                              void* data);
  static void MaxRecordingsFiller(const CSetting* setting, IntegerSettingOptions& list,
                                  int& current, void* data);
  static void RecordingGroupFiller(const CSetting* setting, IntegerSettingOptions& list,
                                   int& current, void* data);
  static void MarginTimeFiller(const CSetting* setting, IntegerSettingOptions& list, int& current,
                               void* data);
  static std::string WeekdaysLabel(const CSetting* setting);
  static unsigned int GetWeekdaysFromSetting(const CSetting* setting);

  static bool TypeReadOnlyCondition(const std::string& condition, const std::string& value,
                                    const CSetting* setting, void* data);
  static bool TypeSupportsCondition(const std::string& condition, const std::string& value,
                                    const CSetting* setting, void* data);
  static bool AnytimeSetCondition(const std::string& condition, const std::string& value,
                                  const CSetting* setting, void* data);

  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingAction(const CSetting* setting) override;

protected:
  void Save() override;
  void PrepareView() override;
  void InitializeSettings() override;

  void RefreshTimeButtons();

private:
  enum class Anytime
  {
    Start,
    End
  };

  void CollectTypes(const std::vector<CPVRTimerTypePtr>& allTypes);
  void CollectChannels(const PVR_CHANNEL_GROUP_SORTED_MEMBERS& channels);
  void MapChannel();

  void AttachCondition(CSetting* setting, const std::string& name,
                       bool (*condition)(const std::string&, const std::string&, const CSetting*,
                                         void*),
                       int dependencyKind, const std::string& referencedSetting);
  void RequireTypeEditable(CSetting* setting);
  void RequireTypeSupport(CSetting* setting);
  void HideWhenStartAnytime(CSetting* setting);
  void HideWhenEndAnytime(CSetting* setting);

  // The dialog behind a callback's data, or null (logged under the caller's name).
  static CGUIDialogPVRTimerSettings* FromData(void* data, const char* caller);
  // The dialog for a condition expecting "true" on a real setting, or null.
  static CGUIDialogPVRTimerSettings* ConditionDialog(const std::string& value,
                                                     const CSetting* setting, void* data,
                                                     const char* caller);
  // The type under the current value of the "timer.type" setting, or null.
  CPVRTimerTypePtr ListedType(const CSetting* typeSetting) const;
  bool IsRepeatingGuideRule() const;
  bool Has(unsigned int bit) const;
  static void ValueFiller(const CPVRTimerType::Values& values, int value, bool appendMissing,
                          const std::string& missingFormat, IntegerSettingOptions& list,
                          int& current);

  std::shared_ptr<CPVRTimerInfoTag> m_tag;
  CPVRTimerTypePtr m_type;
  std::map<int, CPVRTimerTypePtr> m_types;
  std::map<int, ChannelEntry> m_channels;
  bool m_radio = false;
  bool m_new = true;
  bool m_active = false;
  std::string m_title;
  std::string m_searchText;
  bool m_fullText = true;
  ChannelEntry m_channelEntry;
  CDateTime m_startLocal;
  CDateTime m_endLocal;
  bool m_startAnyTime = false;
  bool m_endAnyTime = false;
  unsigned int m_weekdays = 0;
  CDateTime m_firstDayLocal;
  int m_dupEpisodes = 0;
  unsigned int m_marginStart = 0;
  unsigned int m_marginEnd = 0;
  int m_priority = 0;
  int m_lifetime = 0;
  int m_maxRecordings = 0;
  std::string m_directory;
  unsigned int m_recordingGroup = 0;
  std::string m_startText;
  std::string m_endText;
};

} // namespace PVR
