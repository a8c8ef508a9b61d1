/*
 * Edits one timer through a settings form. SetTimer copies the tag's values into members, the
 * settings are built from those members, edits go back into them, and only Save writes them to the
 * tag, so SetTimer has to run first. The type and channel settings hold keys into two maps that
 * SetTimer builds, not the objects themselves. Conditions and fillers are static callbacks that
 * get the dialog back from a data pointer; they decide which rows show, which can be edited and
 * which options are offered, mostly from the attributes of the chosen type.
 */
#include "pvr/windows/GUIDialogPVRTimerSettings.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogNumeric.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingDependency.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingSection.h"
#include "settings/lib/SettingsManager.h"
#include "settings/windows/GUIControlSettings.h"

#include <ctime>

namespace PVR
{

namespace
{
// These ids tie the parts together: InitializeSettings creates a setting under an id, and the
// conditions, some fillers and OnSettingChanged choose their branch by comparing it. A setting
// with a support condition also needs a branch in TypeSupportsCondition, or it stays hidden.
constexpr const char* SettingType = "timer.type";
constexpr const char* SettingActive = "timer.active";
constexpr const char* SettingName = "timer.name";
constexpr const char* SettingEpgSearch = "timer.epgsearch";
constexpr const char* SettingFullText = "timer.fulltext";
constexpr const char* SettingChannel = "timer.channel";
constexpr const char* SettingWeekdays = "timer.weekdays";
constexpr const char* SettingStartAnyTime = "timer.startanytime";
constexpr const char* SettingStartDay = "timer.startday";
constexpr const char* SettingBegin = "timer.begin";
constexpr const char* SettingEndAnyTime = "timer.endanytime";
constexpr const char* SettingEndDay = "timer.endday";
constexpr const char* SettingEnd = "timer.end";
constexpr const char* SettingFirstDay = "timer.firstday";
constexpr const char* SettingNewEpisodes = "timer.newepisodes";
constexpr const char* SettingStartMargin = "timer.startmargin";
constexpr const char* SettingEndMargin = "timer.endmargin";
constexpr const char* SettingPriority = "timer.priority";
constexpr const char* SettingLifetime = "timer.lifetime";
constexpr const char* SettingMaxRecordings = "timer.maxrecordings";
constexpr const char* SettingDirectory = "timer.directory";
constexpr const char* SettingRecordingGroup = "timer.recgroup";

// A condition's name is a setting id with one of these behind it, so one callback can serve many
// settings and still tell which it is asked about: timer.name becomes timer.nameenable.typedep.
constexpr const char* SuffixEditable = "enable.typedep";
constexpr const char* SuffixSupported = "visibi.typedep";
constexpr const char* SuffixStartAnytime = "visibi.startanytimedep";
constexpr const char* SuffixEndAnytime = "visibi.endanytimedep";

// Real channels get keys from 0 upwards, so -1 cannot collide with one.
constexpr int AnyChannelKey = -1;
constexpr int SecondsPerDay = 86400;
// Minutes in ascending order; MarginTimeFiller relies on the order to put an unlisted value in its
// place.
constexpr int MarginValues[] = {0, 1, 3, 5, 10, 15, 20, 30, 60, 90, 120, 180};

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

std::string TimeText(const CDateTime& time)
{
  return time.GetAsLocalizedTime("", false);
}

// Drops the time of day by going to the day index and back, so two moments on one date give the
// same result.
CDateTime DayOf(const CDateTime& time)
{
  return CDateTime(static_cast<time_t>(CGUIDialogPVRTimerSettings::DateToIndex(time)));
}

// The setting id a condition was registered for: its name less the suffix.
std::string SettingIdOf(const std::string& condition, const char* suffix)
{
  const std::string tail(suffix);
  // The length is tested first, because the subtraction would wrap round for a name shorter than
  // the suffix.
  if (condition.size() >= tail.size() &&
      condition.compare(condition.size() - tail.size(), tail.size(), tail) == 0)
    return condition.substr(0, condition.size() - tail.size());
  return condition;
}

bool ExpectsTrue(const std::string& value)
{
  return TextUtils::EqualsNoCase(value, "true");
}

// One sign is enough. The pointer is not tested here, so the caller must have ruled out null.
bool HasSeriesData(const std::shared_ptr<EPG::CEpgInfoTag>& broadcast)
{
  return (broadcast->Flags() & 1) != 0 || broadcast->SeriesNumber() > 0 ||
         broadcast->EpisodeNumber() > 0 || broadcast->EpisodePart() > 0;
}

// Gives null without a manager, which Save treats like a channel that was not found.
std::shared_ptr<CPVRChannelGroupsContainer> Groups()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
}
} // namespace

CGUIDialogPVRTimerSettings::CGUIDialogPVRTimerSettings()
    : CGUIDialogSettingsManualBase(WindowDialogPvrTimerSetting, "DialogPVRTimerSettings.xml")
{}

CGUIDialogPVRTimerSettings::~CGUIDialogPVRTimerSettings() = default;

// ---- loading ----

void CGUIDialogPVRTimerSettings::SetTimer(const CFileItem& item)
{
  // Without a manager both lists stay empty; the tag is still loaded, with the any-channel entry
  // as the only channel.
  std::vector<CPVRTimerTypePtr> types;
  PVR_CHANNEL_GROUP_SORTED_MEMBERS channels;
  CPVRManager* manager = CPVRManager::Existing();
  if (manager != nullptr)
  {
    if (const auto clients = manager->ClientsRef())
      clients->GetTimerTypes(types);
    const bool radio = item.HasPVRTimerInfoTag() && item.GetPVRTimerInfoTag()->IsRadio();
    if (const auto groups = manager->ChannelGroupsRef())
      if (const auto all = groups->AllChannelsGroup(radio))
        channels = all->SortedMembers();
  }
  SetTimer(item, types, channels);
}

void CGUIDialogPVRTimerSettings::SetTimer(const CFileItem& item,
                                          const std::vector<CPVRTimerTypePtr>& allTypes,
                                          const PVR_CHANNEL_GROUP_SORTED_MEMBERS& channels)
{
  const char* function = "CGUIDialogPVRTimerSettings::SetTimer";
  if (!item.HasPVRTimerInfoTag())
  {
    CLog::Log(LOGERROR, "%s - No timer info tag", function);
    return;
  }
  m_tag = item.GetPVRTimerInfoTag();
  const CPVRTimerInfoTag& tag = *m_tag;

  m_type = tag.Type();
  m_radio = tag.IsRadio();
  // A client index of 0 counts as a new timer. The flag picks the defaults below, filters the
  // types and decides which rows TypeReadOnlyCondition locks.
  m_new = tag.ClientIndex() == 0;
  // A new timer starts active and with both any-time flags on, whatever its tag says; an existing
  // one keeps its own values.
  m_active = m_new || tag.IsActive();
  m_startAnyTime = m_new || tag.StartAnyTime();
  m_endAnyTime = m_new || tag.EndAnyTime();

  m_title = tag.Title();
  m_startLocal = tag.StartLocal();
  m_endLocal = tag.EndLocal();
  m_startText = TimeText(m_startLocal);
  m_endText = TimeText(m_endLocal);
  m_firstDayLocal = LocalFromUtc(tag.FirstDayUtc());
  m_searchText = tag.EpgSearchString();
  // A new timer without a search text takes its title instead, unless the title is string 19056.
  // That string is also the heading for a new timer, and Save treats it like an empty title.
  if (m_new && m_searchText.empty() && m_title != Localized(19056))
    m_searchText = m_title;
  m_fullText = tag.FullTextEpgSearch();

  m_weekdays = tag.Weekdays();
  // No weekday at all becomes every day for a new timer, while an existing one keeps its 0.
  if (m_new && m_weekdays == 0u)
    m_weekdays = AllWeekdays;
  m_dupEpisodes = static_cast<int>(tag.PreventDupEpisodes());
  m_marginStart = tag.MarginStart();
  m_marginEnd = tag.MarginEnd();
  m_priority = tag.Priority();
  m_lifetime = tag.Lifetime();
  m_maxRecordings = tag.MaxRecordings();
  m_directory = tag.Directory();
  m_recordingGroup = tag.RecordingGroup();

  // The order from here on matters: CollectTypes reads m_new and m_tag, the fallback type comes
  // from the list it builds, and MapChannel asks m_type whether the any-channel entry applies.
  CollectChannels(channels);
  CollectTypes(allTypes);

  // A tag without a type would leave the conditions, the channel list and
  // Save nothing to read: the first type offered stands in for it.
  if (m_type == nullptr)
  {
    CLog::Log(LOGERROR, "%s - No timer type!", function);
    if (!m_types.empty())
      m_type = m_types.begin()->second;
  }
  MapChannel();
}

// Finds the entry that stands for the tag's channel. A uid other than -1 must match together with
// the client id. With -1, a repeating guide rule gets the any-channel entry and any other new
// timer the first real channel in the map. If nothing fits, an error is logged and m_channelEntry
// keeps its default values.
void CGUIDialogPVRTimerSettings::MapChannel()
{
  const char* function = "CGUIDialogPVRTimerSettings::SetTimer";
  m_channelEntry = ChannelEntry{};
  const int uid = m_tag->ClientChannelUid();
  if (uid != -1)
  {
    for (const auto& [key, entry] : m_channels)
    {
      if (entry.channelUid == uid && entry.clientId == m_tag->ClientId())
      {
        m_channelEntry = entry;
        return;
      }
    }
    CLog::Log(LOGERROR, "%s - Unable to map channel uid to channel entry!", function);
    return;
  }
  bool mapped = false;
  if (IsRepeatingGuideRule())
  {
    const auto any = m_channels.find(AnyChannelKey);
    if (any != m_channels.end())
    {
      m_channelEntry = any->second;
      mapped = true;
    }
  }
  else if (m_new)
  {
    for (const auto& [key, entry] : m_channels)
    {
      if (entry.channelUid != -1)
      {
        m_channelEntry = entry;
        mapped = true;
        break;
      }
    }
  }
  if (!mapped)
    CLog::Log(LOGERROR, "%s - Unable to map PVR_INVALID_CHANNEL_UID to channel entry!", function);
}

void CGUIDialogPVRTimerSettings::CollectChannels(const PVR_CHANNEL_GROUP_SORTED_MEMBERS& channels)
{
  m_channels.clear();
  int key = 0;
  for (const auto& member : channels)
  {
    // A member without a channel uses up no key, so the keys run 0, 1, 2 without gaps.
    if (member.channel == nullptr)
      continue;
    m_channels[key++] = ChannelEntry{member.channel->UniqueID(), member.channel->ClientID(),
                                     TextUtils::Format("%i %s",
                                                       static_cast<int>(member.iChannelNumber),
                                                       member.channel->ChannelName().c_str())};
  }
  m_channels[AnyChannelKey] = ChannelEntry{-1, 0, Localized(809)};
}

// For a new timer a type is left out if it forbids new instances, is read-only, or has guide needs
// that do not fit the tag's linked broadcast. An existing timer is offered all types that are not
// null, so its own can be found even if it is read-only.
void CGUIDialogPVRTimerSettings::CollectTypes(const std::vector<CPVRTimerTypePtr>& allTypes)
{
  m_types.clear();
  const auto broadcast = m_tag->LinkedBroadcast();
  int key = 0;
  for (const auto& type : allTypes)
  {
    if (type == nullptr)
      continue;
    if (m_new)
    {
      if (type->HasAttribute(PVR_TIMER_KIND_FORBIDS_NEW_INSTANCES) ||
          type->HasAttribute(PVR_TIMER_KIND_IS_READONLY))
        continue;
      const bool needsGuide = type->HasAttribute(PVR_TIMER_KIND_REQUIRES_EPG_TAG) ||
                              type->HasAttribute(PVR_TIMER_KIND_REQUIRES_EPG_SERIES);
      // This test must stay ahead of the next one, which hands the broadcast to HasSeriesData,
      // where it is dereferenced.
      if (needsGuide && broadcast == nullptr)
        continue;
      if (type->HasAttribute(PVR_TIMER_KIND_REQUIRES_EPG_SERIES) && !HasSeriesData(broadcast))
        continue;
      if (type->HasAttribute(PVR_TIMER_KIND_FORBIDS_EPG_TAG) && broadcast != nullptr)
        continue;
    }
    m_types[key++] = type;
  }
}

// ---- settings ----

void CGUIDialogPVRTimerSettings::PrepareView()
{
  // The base class goes first, because RefreshTimeButtons passes over rows that have no control
  // yet.
  CGUIDialogSettingsManualBase::PrepareView();
  SetHeadingText(CVariant{m_new ? 19056 : 19348});
  RefreshTimeButtons();
}

void CGUIDialogPVRTimerSettings::InitializeSettings()
{
  CGUIDialogSettingsManualBase::InitializeSettings();
  CSettingCategory* category = AddCategory("pvrtimersettings");
  if (category == nullptr)
  {
    CLog::Log(LOGERROR,
              "CGUIDialogPVRTimerSettings::InitializeSettings - Unable to add settings category");
    return;
  }
  CSettingGroup* group = AddGroup(category);
  if (group == nullptr)
  {
    CLog::Log(LOGERROR,
              "CGUIDialogPVRTimerSettings::InitializeSettings - Unable to add settings group");
    return;
  }

  // Attaches the conditions a fresh setting needs: supported ties its visibility to the type's
  // attributes, editable ties its enabled state to type and timer, and extra adds the any-time
  // rule. A null setting is passed over, so one failed row does not stop the rest.
  const auto withConditions = [this](CSetting* setting, bool supported, bool editable,
                                     void (CGUIDialogPVRTimerSettings::*extra)(CSetting*)) {
    if (setting == nullptr)
      return;
    if (supported)
      RequireTypeSupport(setting);
    if (editable)
      RequireTypeEditable(setting);
    if (extra != nullptr)
      (this->*extra)(setting);
  };

  // Type and channel are created with 0, and their fillers then report the key of the current
  // choice. The type row has no support condition, since the visibility of other rows hangs on its
  // value.
  withConditions(AddFillerList(group, SettingType, 803, 0, TypesFiller, 803), false, true, nullptr);
  withConditions(AddToggle(group, SettingActive, 305, m_active), true, true, nullptr);
  withConditions(AddStringEdit(group, SettingName, 19075, m_title, true, false, 19097), false, true,
                 nullptr);
  withConditions(AddStringEdit(group, SettingEpgSearch, 804, m_searchText, true, false, 805), true,
                 true, nullptr);
  withConditions(AddToggle(group, SettingFullText, 806, m_fullText), true, true, nullptr);
  withConditions(AddFillerList(group, SettingChannel, 19078, 0, ChannelsFiller, 19078), true, true,
                 nullptr);

  // The list setting holds one value for each day instead of the mask: m_weekdays 5, binary 101,
  // gives the values 1 and 4, which GetWeekdaysFromSetting adds up to 5 again.
  std::vector<int> days;
  for (int bit = 0; bit < 7; ++bit)
    if ((m_weekdays & (1u << bit)) != 0)
      days.push_back(1 << bit);
  withConditions(AddIntegerMultiList(group, SettingWeekdays, days, WeekdaysFiller, 19079, 1, -1,
                                     true, -1, WeekdaysLabel),
                 true, true, nullptr);

  withConditions(AddToggle(group, SettingStartAnyTime, 810, m_startAnyTime), true, true, nullptr);
  withConditions(
      AddFillerSpinner(group, SettingStartDay, 19128, DateToIndex(m_startLocal), DaysFiller), true,
      true, &CGUIDialogPVRTimerSettings::HideWhenStartAnytime);
  // Begin and end are buttons without a value of their own: OnSettingAction asks for the time and
  // RefreshTimeButtons writes it on the button.
  withConditions(AddActionButton(group, SettingBegin, 19126), true, true,
                 &CGUIDialogPVRTimerSettings::HideWhenStartAnytime);
  withConditions(AddToggle(group, SettingEndAnyTime, 817, m_endAnyTime), true, true, nullptr);
  withConditions(AddFillerSpinner(group, SettingEndDay, 19129, DateToIndex(m_endLocal), DaysFiller),
                 true, true, &CGUIDialogPVRTimerSettings::HideWhenEndAnytime);
  withConditions(AddActionButton(group, SettingEnd, 19127), true, true,
                 &CGUIDialogPVRTimerSettings::HideWhenEndAnytime);
  withConditions(
      AddFillerSpinner(group, SettingFirstDay, 19084, DateToIndex(m_firstDayLocal), DaysFiller),
      true, true, nullptr);
  withConditions(
      AddFillerList(group, SettingNewEpisodes, 812, m_dupEpisodes, DupEpisodesFiller, 812), true,
      true, nullptr);
  withConditions(AddFillerList(group, SettingStartMargin, 813, static_cast<int>(m_marginStart),
                               MarginTimeFiller, 813),
                 true, true, nullptr);
  withConditions(AddFillerList(group, SettingEndMargin, 814, static_cast<int>(m_marginEnd),
                               MarginTimeFiller, 814),
                 true, true, nullptr);
  withConditions(AddFillerList(group, SettingPriority, 19082, m_priority, PrioritiesFiller, 19082),
                 true, true, nullptr);
  withConditions(AddFillerList(group, SettingLifetime, 19083, m_lifetime, LifetimesFiller, 19083),
                 true, true, nullptr);
  withConditions(
      AddFillerList(group, SettingMaxRecordings, 818, m_maxRecordings, MaxRecordingsFiller, 818),
      true, true, nullptr);
  withConditions(AddStringEdit(group, SettingDirectory, 19076, m_directory, true, false, 19104),
                 true, true, nullptr);
  withConditions(AddFillerList(group, SettingRecordingGroup, 811,
                               static_cast<int>(m_recordingGroup), RecordingGroupFiller, 811),
                 true, true, nullptr);
}

// Registers the callback under the given name and makes the setting depend on it. The callback is
// handed the referenced setting, not the one being shown or enabled; which one that is can be told
// only from the condition's name.
void CGUIDialogPVRTimerSettings::AttachCondition(
    CSetting* setting, const std::string& name,
    bool (*condition)(const std::string&, const std::string&, const CSetting*, void*),
    int dependencyKind, const std::string& referencedSetting)
{
  m_settingsManager->AddCondition(name, condition, this);
  CSettingDependency dependency(static_cast<SettingDependencyType>(dependencyKind),
                                m_settingsManager);
  dependency.And()->Add(std::make_shared<CSettingDependencyCondition>(
      name, "true", referencedSetting, false, m_settingsManager));
  // The new dependency joins those already there. The begin row, for example, ends up with three,
  // for support, editing and the any-time toggle, and setting a list with just the new one would
  // drop the others.
  SettingDependencies dependencies = setting->GetDependencies();
  dependencies.push_back(dependency);
  setting->SetDependencies(dependencies);
}

void CGUIDialogPVRTimerSettings::RequireTypeEditable(CSetting* setting)
{
  AttachCondition(setting, setting->GetId() + SuffixEditable, TypeReadOnlyCondition,
                  SettingDependencyTypeEnable, SettingType);
}

void CGUIDialogPVRTimerSettings::RequireTypeSupport(CSetting* setting)
{
  AttachCondition(setting, setting->GetId() + SuffixSupported, TypeSupportsCondition,
                  SettingDependencyTypeVisible, SettingType);
}

void CGUIDialogPVRTimerSettings::HideWhenStartAnytime(CSetting* setting)
{
  AttachCondition(setting, setting->GetId() + SuffixStartAnytime, AnytimeSetCondition,
                  SettingDependencyTypeVisible, SettingStartAnyTime);
}

void CGUIDialogPVRTimerSettings::HideWhenEndAnytime(CSetting* setting)
{
  AttachCondition(setting, setting->GetId() + SuffixEndAnytime, AnytimeSetCondition,
                  SettingDependencyTypeVisible, SettingEndAnyTime);
}

// ---- conditions ----

CGUIDialogPVRTimerSettings* CGUIDialogPVRTimerSettings::FromData(void* data, const char* caller)
{
  // Null data, or an object that is not this dialog, gives null and a log entry naming the caller,
  // so callbacks only need to test the result.
  auto* dialog = data != nullptr ? dynamic_cast<CGUIDialogPVRTimerSettings*>(
                                       static_cast<CGUIDialogSettingsManualBase*>(data))
                                 : nullptr;
  if (dialog == nullptr)
    CLog::Log(LOGERROR, "CGUIDialogPVRTimerSettings::%s - No dialog", caller);
  return dialog;
}

CGUIDialogPVRTimerSettings* CGUIDialogPVRTimerSettings::ConditionDialog(const std::string& value,
                                                                        const CSetting* setting,
                                                                        void* data,
                                                                        const char* caller)
{
  // Gives the dialog only if the condition can be judged. A null setting, a missing dialog or an
  // expected value other than true gives null, and the conditions then answer false.
  if (setting == nullptr)
    return nullptr;
  CGUIDialogPVRTimerSettings* dialog = FromData(data, caller);
  return dialog != nullptr && ExpectsTrue(value) ? dialog : nullptr;
}

// Reads the type from the setting's current value and not from m_type, so the answer does not
// depend on whether OnSettingChanged has stored the choice yet. The result is null if the setting
// is no integer or its key is not in m_types.
CPVRTimerTypePtr CGUIDialogPVRTimerSettings::ListedType(const CSetting* typeSetting) const
{
  const auto* value = dynamic_cast<const CSettingInt*>(typeSetting);
  if (value == nullptr)
    return nullptr;
  const auto entry = m_types.find(value->GetValue());
  return entry != m_types.end() ? entry->second : nullptr;
}

// A missing type counts as having no attribute, so a negated test such as the one for
// PVR_TIMER_KIND_IS_MANUAL comes out true without a type.
bool CGUIDialogPVRTimerSettings::Has(unsigned int bit) const
{
  return m_type != nullptr && m_type->HasAttribute(bit);
}

// Tells whether the rule may do without a particular channel. MapChannel, ChannelsFiller and Save
// rely on the same answer, so the any-channel entry is chosen, offered and saved under one rule.
bool CGUIDialogPVRTimerSettings::IsRepeatingGuideRule() const
{
  return Has(PVR_TIMER_KIND_IS_REPEATING) && !Has(PVR_TIMER_KIND_IS_MANUAL);
}

// True means that the row can be edited, the reverse of what the name suggests, because the result
// feeds an enable dependency.
bool CGUIDialogPVRTimerSettings::TypeReadOnlyCondition(const std::string& condition,
                                                       const std::string& value,
                                                       const CSetting* setting, void* data)
{
  CGUIDialogPVRTimerSettings* dialog = ConditionDialog(value, setting, data,
                                                       "TypeReadOnlyCondition");
  if (dialog == nullptr)
    return false;
  const std::string id = SettingIdOf(condition, SuffixEditable);

  // The type of an existing timer is fixed, and a list of one type leaves nothing to choose.
  if (id == SettingType && (!dialog->m_new || dialog->m_types.size() == 1))
    return false;
  // Locks name, channel, days and times of an existing timer whose type is neither repeating nor
  // manual. A new timer of the same type passes this test, and so do rows such as margins and
  // priority.
  if (!dialog->m_new && !dialog->Has(PVR_TIMER_KIND_IS_REPEATING) &&
      !dialog->Has(PVR_TIMER_KIND_IS_MANUAL) &&
      (id == SettingName || id == SettingChannel || id == SettingStartDay || id == SettingEndDay ||
       id == SettingBegin || id == SettingEnd))
    return false;
  // Answered ahead of the read-only test, so a timer of a read-only type can still be switched on
  // or off if the type supports that.
  if (id == SettingActive)
    return dialog->Has(PVR_TIMER_KIND_SUPPORTS_ENABLE_DISABLE);

  const auto type = dialog->ListedType(setting);
  if (type == nullptr)
  {
    CLog::Log(LOGERROR, "CGUIDialogPVRTimerSettings::TypeReadOnlyCondition - No type entry");
    return false;
  }
  return !type->HasAttribute(PVR_TIMER_KIND_IS_READONLY);
}

// Answers for a row's visibility: the type comes from the setting handed in, the row from the
// condition's name.
bool CGUIDialogPVRTimerSettings::TypeSupportsCondition(const std::string& condition,
                                                       const std::string& value,
                                                       const CSetting* setting, void* data)
{
  CGUIDialogPVRTimerSettings* dialog = ConditionDialog(value, setting, data,
                                                       "TypeSupportsCondition");
  if (dialog == nullptr)
    return false;
  const auto type = dialog->ListedType(setting);
  if (type == nullptr)
  {
    CLog::Log(LOGERROR, "CGUIDialogPVRTimerSettings::TypeSupportsCondition - No type entry");
    return false;
  }
  const std::string id = SettingIdOf(condition, SuffixSupported);
  const auto has = [&type](unsigned int bit) { return type->HasAttribute(bit); };
  // The search text serves both kinds of guide match, so either attribute shows it; the full-text
  // toggle needs the second one.
  if (id == SettingEpgSearch)
    return has(PVR_TIMER_KIND_SUPPORTS_TITLE_EPG_MATCH) ||
           has(PVR_TIMER_KIND_SUPPORTS_FULLTEXT_EPG_MATCH);
  if (id == SettingFullText)
    return has(PVR_TIMER_KIND_SUPPORTS_FULLTEXT_EPG_MATCH);
  if (id == SettingActive)
    return has(PVR_TIMER_KIND_SUPPORTS_ENABLE_DISABLE);
  if (id == SettingChannel)
    return has(PVR_TIMER_KIND_SUPPORTS_CHANNELS);
  // A manual type does not show the any-time toggles even if it has the attribute.
  // AnytimeSetCondition and Save repeat this pair of tests, and the three have to agree.
  if (id == SettingStartAnyTime)
    return has(PVR_TIMER_KIND_SUPPORTS_START_ANYTIME) && !has(PVR_TIMER_KIND_IS_MANUAL);
  if (id == SettingEndAnyTime)
    return has(PVR_TIMER_KIND_SUPPORTS_END_ANYTIME) && !has(PVR_TIMER_KIND_IS_MANUAL);
  // A repeating type shows no start or end day but keeps its begin and end times, which the next
  // two tests allow without looking at the repeating attribute.
  if (id == SettingStartDay)
    return has(PVR_TIMER_KIND_SUPPORTS_START_TIME) && !has(PVR_TIMER_KIND_IS_REPEATING);
  if (id == SettingEndDay)
    return has(PVR_TIMER_KIND_SUPPORTS_END_TIME) && !has(PVR_TIMER_KIND_IS_REPEATING);
  if (id == SettingBegin)
    return has(PVR_TIMER_KIND_SUPPORTS_START_TIME);
  if (id == SettingEnd)
    return has(PVR_TIMER_KIND_SUPPORTS_END_TIME);
  if (id == SettingWeekdays)
    return has(PVR_TIMER_KIND_SUPPORTS_WEEKDAYS);
  if (id == SettingFirstDay)
    return has(PVR_TIMER_KIND_SUPPORTS_FIRST_DAY);
  if (id == SettingNewEpisodes)
    return has(PVR_TIMER_KIND_SUPPORTS_NEW_EPISODES_ONLY);
  if (id == SettingStartMargin || id == SettingEndMargin)
    return has(PVR_TIMER_KIND_SUPPORTS_MARGINS);
  if (id == SettingPriority)
    return has(PVR_TIMER_KIND_SUPPORTS_PRIORITY);
  if (id == SettingLifetime)
    return has(PVR_TIMER_KIND_SUPPORTS_LIFETIME);
  if (id == SettingMaxRecordings)
    return has(PVR_TIMER_KIND_SUPPORTS_MAX_RECORDINGS);
  if (id == SettingDirectory)
    return has(PVR_TIMER_KIND_SUPPORTS_FOLDERS);
  if (id == SettingRecordingGroup)
    return has(PVR_TIMER_KIND_SUPPORTS_RECORDING_GROUP);
  // Reached by an id that has no branch above; the row then stays hidden.
  CLog::Log(LOGERROR, "CGUIDialogPVRTimerSettings::TypeSupportsCondition - Unknown condition");
  return false;
}

// True keeps a day or time row visible. The setting handed in is the start or the end toggle, and
// its id decides which attribute, suffix and pair of rows are meant.
bool CGUIDialogPVRTimerSettings::AnytimeSetCondition(const std::string& condition,
                                                     const std::string& value,
                                                     const CSetting* setting, void* data)
{
  CGUIDialogPVRTimerSettings* dialog = ConditionDialog(value, setting, data, "AnytimeSetCondition");
  if (dialog == nullptr)
    return false;
  const bool start = setting->GetId() == SettingStartAnyTime;
  const unsigned int anytimeBit = start ? PVR_TIMER_KIND_SUPPORTS_START_ANYTIME
                                        : PVR_TIMER_KIND_SUPPORTS_END_ANYTIME;
  // In these cases the toggle itself is not on show, so its value must not hide anything and the
  // rows stay visible.
  if (dialog->Has(PVR_TIMER_KIND_IS_MANUAL) || !dialog->Has(anytimeBit))
    return true;
  const std::string id = SettingIdOf(condition, start ? SuffixStartAnytime : SuffixEndAnytime);
  const bool ours = start ? (id == SettingStartDay || id == SettingBegin)
                          : (id == SettingEndDay || id == SettingEnd);
  if (!ours)
    return false;
  // Toggle on hides the rows, toggle off shows them.
  const auto* toggle = dynamic_cast<const CSettingBool*>(setting);
  return toggle != nullptr && !toggle->GetValue();
}

// ---- fillers ----

void CGUIDialogPVRTimerSettings::TypesFiller(const CSetting*, IntegerSettingOptions& list,
                                             int& current, void* data)
{
  CGUIDialogPVRTimerSettings* dialog = FromData(data, "TypesFiller");
  if (dialog == nullptr)
    return;
  list.clear();
  current = 0;
  bool found = false;
  for (const auto& [key, type] : dialog->m_types)
  {
    list.emplace_back(type->GetDescription(), key);
    // Types are compared by value, so an equal type held in another object still counts. The first
    // match wins, and without one current stays at 0, the first key.
    if (!found && dialog->m_type != nullptr && *type == *dialog->m_type)
    {
      current = key;
      found = true;
    }
  }
}

void CGUIDialogPVRTimerSettings::ChannelsFiller(const CSetting*, IntegerSettingOptions& list,
                                                int& current, void* data)
{
  CGUIDialogPVRTimerSettings* dialog = FromData(data, "ChannelsFiller");
  if (dialog == nullptr)
    return;
  list.clear();
  current = 0;
  bool found = false;
  // Only channels of the type's own client are offered, so another type can bring another channel
  // list.
  const int clientId = dialog->m_type != nullptr ? dialog->m_type->GetClientId() : -1;
  const ChannelEntry& chosen = dialog->m_channelEntry;
  for (const auto& [key, entry] : dialog->m_channels)
  {
    // The any-channel entry belongs to no real client, so it is judged by its key and must not
    // reach the client test.
    if (key == AnyChannelKey)
    {
      if (!dialog->IsRepeatingGuideRule())
        continue;
    }
    else if (entry.clientId != clientId)
      continue;
    list.emplace_back(entry.label, key);
    // m_channelEntry is a copy that does not know its key, so the key is found again by comparing
    // all three fields.
    if (!found && entry.channelUid == chosen.channelUid && entry.clientId == chosen.clientId &&
        entry.label == chosen.label)
    {
      current = key;
      found = true;
    }
  }
}

// Lists a year of days as label and day index. Called on 10 March 2025, it runs from that day to 9
// March 2026, which is 365 entries. Called on 29 February 2024, the same date next year is not
// valid, 1 March 2025 takes its place and the last day is 28 February 2025.
IntegerSettingOptions CGUIDialogPVRTimerSettings::DayOptions(const CDateTime& today,
                                                             const CDateTime& ownDay)
{
  IntegerSettingOptions days;
  const CDateTime first = DayOf(today);
  SystemTime date;
  first.GetAsSystemTime(date);
  // The day before the same date next year; 29 February falls back to 1 March.
  CDateTime sameNextYear(date.wYear + 1, date.wMonth, date.wDay, 0, 0, 0);
  if (!sameNextYear.IsValid())
    sameNextYear = CDateTime(date.wYear + 1, date.wMonth + 1, 1, 0, 0, 0);
  const int firstIndex = DateToIndex(first);
  const int lastIndex = DateToIndex(sameNextYear) - SecondsPerDay;
  if (ownDay.IsValid())
  {
    // A day outside the year, such as one already past, goes to the front of the list so that it
    // can still be shown. Inside the year the loop adds it anyway, and it must not appear twice.
    const int own = DateToIndex(ownDay);
    if (own < firstIndex || own > lastIndex)
      days.emplace_back(DayOf(ownDay).GetAsLocalizedDate(true), own);
  }
  for (int index = firstIndex; index <= lastIndex; index += SecondsPerDay)
    days.emplace_back(CDateTime(static_cast<time_t>(index)).GetAsLocalizedDate(true), index);
  return days;
}

void CGUIDialogPVRTimerSettings::DaysFiller(const CSetting* setting, IntegerSettingOptions& list,
                                            int& current, void* data)
{
  // A null setting is passed on as null data, so both cases end in the same log entry and return.
  CGUIDialogPVRTimerSettings* dialog = FromData(setting != nullptr ? data : nullptr, "DaysFiller");
  if (dialog == nullptr)
    return;
  list.clear();
  const std::string& id = setting->GetId();
  const auto& tag = dialog->m_tag;
  CDateTime own;
  // The end day is the case left over when neither id below matches, so its date is the default.
  const CDateTime* edited = &dialog->m_endLocal;
  if (id == SettingFirstDay)
  {
    own = tag != nullptr ? LocalFromUtc(tag->FirstDayUtc()) : CDateTime();
    edited = &dialog->m_firstDayLocal;
  }
  else if (id == SettingStartDay)
  {
    own = tag != nullptr ? tag->StartLocal() : CDateTime();
    edited = &dialog->m_startLocal;
  }
  else if (tag != nullptr)
    own = tag->EndLocal();
  // The tag's own day goes into the list while the edited day is the one selected. The original
  // day therefore stays on offer after the user has moved to another, since the tag does not
  // change before Save.
  list = DayOptions(CDateTime::GetCurrentDateTime(), own);
  current = DateToIndex(*edited);
}

void CGUIDialogPVRTimerSettings::WeekdaysFiller(const CSetting*, IntegerSettingOptions& list, int&,
                                                void* data)
{
  if (FromData(data, "WeekdaysFiller") == nullptr)
    return;
  list.clear();
  // The values are single bits, from 1 for string 831 to 64 for string 837, the same split that
  // InitializeSettings makes.
  for (int day = 0; day < 7; ++day)
    list.emplace_back(Localized(831 + day), 1 << day);
}

std::string CGUIDialogPVRTimerSettings::WeekdaysLabel(const CSetting* setting)
{
  return CPVRTimerInfoTag::FormatWeekdays(GetWeekdaysFromSetting(setting), true, true);
}

// Adding gives the mask as long as no day occurs twice: 1, 4 and 64 make 69. A setting or element
// of the wrong type gives 0, not a mask of the days read so far.
unsigned int CGUIDialogPVRTimerSettings::GetWeekdaysFromSetting(const CSetting* setting)
{
  const auto* list = dynamic_cast<const CSettingList*>(setting);
  if (list == nullptr || list->GetElementType() != SettingTypeInteger)
  {
    CLog::Log(LOGERROR, "CGUIDialogPVRTimerSettings::GetWeekdaysFromSetting - wrong weekdays "
                        "element type");
    return 0;
  }
  unsigned int weekdays = 0;
  for (const auto& value : list->GetValue())
  {
    const auto* day = dynamic_cast<const CSettingInt*>(value.get());
    if (day == nullptr)
    {
      CLog::Log(LOGERROR, "CGUIDialogPVRTimerSettings::GetWeekdaysFromSetting - wrong weekdays "
                          "value type");
      return 0;
    }
    weekdays += static_cast<unsigned int>(day->GetValue());
  }
  return weekdays;
}

// Offers the type's values and selects the current one. With appendMissing, a value the type does
// not list gets an entry of its own: 42 with the format %d adds the label 42. Without it, current
// may match no entry. The format has to take exactly one int.
void CGUIDialogPVRTimerSettings::ValueFiller(const CPVRTimerType::Values& values, int value,
                                             bool appendMissing, const std::string& missingFormat,
                                             IntegerSettingOptions& list, int& current)
{
  list.assign(values.begin(), values.end());
  current = value;
  if (!appendMissing)
    return;
  for (const auto& entry : values)
    if (entry.second == value)
      return;
  list.emplace_back(TextUtils::Format(missingFormat.c_str(), value), value);
}

// Makes one filler for each value list: Getter names the type's method that supplies the options
// and Member the dialog's field that holds the current value. The name of the filler is turned
// into text for the log. Without a type the list starts empty, and only Append can put the current
// value in it.
#define PVR_TIMER_VALUE_FILLER(Filler, Getter, Member, Append, Format)                             \
  void CGUIDialogPVRTimerSettings::Filler(const CSetting*, IntegerSettingOptions& list,            \
                                          int& current, void* data)                                \
  {                                                                                                \
    CGUIDialogPVRTimerSettings* dialog = FromData(data, #Filler);                                  \
    if (dialog == nullptr)                                                                         \
      return;                                                                                      \
    CPVRTimerType::Values values;                                                                  \
    if (dialog->m_type != nullptr)                                                                 \
      dialog->m_type->Getter(values);                                                              \
    ValueFiller(values, static_cast<int>(dialog->Member), Append, Format, list, current);          \
  }

// The first two fillers offer nothing but the type's own values; priority, maximum recordings and
// lifetime also keep a number that the type does not list.
PVR_TIMER_VALUE_FILLER(DupEpisodesFiller, GetPreventDuplicateEpisodesValues, m_dupEpisodes, false,
                       "")
PVR_TIMER_VALUE_FILLER(RecordingGroupFiller, GetRecordingGroupValues, m_recordingGroup, false, "")
PVR_TIMER_VALUE_FILLER(PrioritiesFiller, GetPriorityValues, m_priority, true, "%d")
PVR_TIMER_VALUE_FILLER(MaxRecordingsFiller, GetMaxRecordingsValues, m_maxRecordings, true, "%d")
PVR_TIMER_VALUE_FILLER(LifetimesFiller, GetLifetimeValues, m_lifetime, true, Localized(17999))

#undef PVR_TIMER_VALUE_FILLER

void CGUIDialogPVRTimerSettings::MarginTimeFiller(const CSetting* setting,
                                                  IntegerSettingOptions& list, int& current,
                                                  void* data)
{
  CGUIDialogPVRTimerSettings* dialog = FromData(data, "MarginTimeFiller");
  if (dialog == nullptr)
    return;
  list.clear();
  const std::string format = Localized(14044);
  // Only the start margin is recognised by its id; another setting, or null, gets the end margin.
  const bool start = setting != nullptr && setting->GetId() == SettingStartMargin;
  current = static_cast<int>(start ? dialog->m_marginStart : dialog->m_marginEnd);
  bool listed = false;
  for (int minutes : MarginValues)
  {
    // An unlisted margin is slotted in by size: 7 goes in ahead of 10, giving 0, 1, 3, 5, 7, 10. A
    // listed one such as 5 is marked on its own turn and not added again, and 200 is larger than
    // all of them and is added after the loop.
    if (!listed && current < minutes)
    {
      list.emplace_back(TextUtils::Format(format.c_str(), current), current);
      listed = true;
    }
    listed = listed || minutes == current;
    list.emplace_back(TextUtils::Format(format.c_str(), minutes), minutes);
  }
  if (!listed)
    list.emplace_back(TextUtils::Format(format.c_str(), current), current);
}

// ---- dates ----

int CGUIDialogPVRTimerSettings::DateToIndex(const CDateTime& dateTime)
{
  SystemTime date;
  if (!dateTime.GetAsSystemTime(date))
    return 0;
  // The date is taken as midnight UTC although it is a local one, so neighbouring days are exactly
  // 86400 apart and clock changes play no part: 2 January 1970 gives 86400. The time of day is
  // ignored.
  tm fields{};
  fields.tm_year = date.wYear - 1900;
  fields.tm_mon = date.wMonth - 1;
  fields.tm_mday = date.wDay;
  return static_cast<int>(timegm(&fields));
}

// Replaces the date and keeps the time: index 86400 applied to 5 March 2025, 20:15, gives 2
// January 1970, 20:15. The index must be read back with gmtime_r, the inverse of timegm in
// DateToIndex; a conversion to local time could land on the day before.
void CGUIDialogPVRTimerSettings::ApplyDateIndex(CDateTime& dateTime, int index)
{
  const time_t seconds = index;
  tm day{};
  gmtime_r(&seconds, &day);
  SystemTime time;
  dateTime.GetAsSystemTime(time);
  dateTime.SetDateTime(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, time.wHour, time.wMinute,
                       time.wSecond);
}

// The counterpart of ApplyDateIndex: the date stays and the time is replaced, so the day spinner
// and the time button can edit one value without undoing each other.
void CGUIDialogPVRTimerSettings::ApplyTimeOfDay(CDateTime& dateTime, const SystemTime& time)
{
  SystemTime date;
  dateTime.GetAsSystemTime(date);
  dateTime.SetDateTime(date.wYear, date.wMonth, date.wDay, time.wHour, time.wMinute, time.wSecond);
}

// ---- changes ----

void CGUIDialogPVRTimerSettings::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
  {
    CLog::Log(LOGERROR, "CGUIDialogPVRTimerSettings::OnSettingChanged - No setting");
    return;
  }
  CGUIDialogSettingsManualBase::OnSettingChanged(setting);

  const std::string& id = setting->GetId();
  // These casts are not checked, so an id must be read with the helper that fits the type its
  // setting was created with.
  const auto integer = [setting] { return static_cast<const CSettingInt*>(setting)->GetValue(); };
  const auto boolean = [setting] { return static_cast<const CSettingBool*>(setting)->GetValue(); };
  const auto text = [setting] { return static_cast<const CSettingString*>(setting)->GetValue(); };

  if (id == SettingType)
  {
    // The setting holds a key into m_types. An unknown key is logged and the former type stays, as
    // it does for the channel below.
    const auto type = m_types.find(integer());
    if (type == m_types.end())
    {
      CLog::Log(LOGERROR, "CGUIDialogPVRTimerSettings::OnSettingChanged - Unable to get 'type' "
                          "value");
      return;
    }
    m_type = type->second;
    if (m_type->IsRepeating() && m_weekdays == AllWeekdays)
      RefreshTimeButtons();
  }
  else if (id == SettingActive)
    m_active = boolean();
  else if (id == SettingName)
    m_title = text();
  else if (id == SettingEpgSearch)
    m_searchText = text();
  else if (id == SettingFullText)
    m_fullText = boolean();
  else if (id == SettingChannel)
  {
    const auto entry = m_channels.find(integer());
    if (entry == m_channels.end())
      CLog::Log(LOGERROR,
                "CGUIDialogPVRTimerSettings::OnSettingChanged - No channel entry for key %d",
                integer());
    else
      m_channelEntry = entry->second;
  }
  else if (id == SettingWeekdays)
    m_weekdays = GetWeekdaysFromSetting(setting);
  else if (id == SettingStartAnyTime)
    m_startAnyTime = boolean();
  else if (id == SettingEndAnyTime)
    m_endAnyTime = boolean();
  else if (id == SettingStartDay)
    ApplyDateIndex(m_startLocal, integer());
  else if (id == SettingEndDay)
    ApplyDateIndex(m_endLocal, integer());
  else if (id == SettingFirstDay)
    ApplyDateIndex(m_firstDayLocal, integer());
  else if (id == SettingNewEpisodes)
    m_dupEpisodes = integer();
  else if (id == SettingStartMargin)
    m_marginStart = static_cast<unsigned int>(integer());
  else if (id == SettingEndMargin)
    m_marginEnd = static_cast<unsigned int>(integer());
  else if (id == SettingPriority)
    m_priority = integer();
  else if (id == SettingLifetime)
    m_lifetime = integer();
  else if (id == SettingMaxRecordings)
    m_maxRecordings = integer();
  else if (id == SettingDirectory)
    m_directory = text();
  else if (id == SettingRecordingGroup)
    m_recordingGroup = static_cast<unsigned int>(integer());
}

void CGUIDialogPVRTimerSettings::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr)
  {
    CLog::Log(LOGERROR, "CGUIDialogPVRTimerSettings::OnSettingAction - No setting");
    return;
  }
  CGUIDialogSettingsManualBase::OnSettingAction(setting);
  const std::string& id = setting->GetId();
  const bool begin = id == SettingBegin;
  if (!begin && id != SettingEnd)
    return;
  CDateTime& time = begin ? m_startLocal : m_endLocal;
  SystemTime entered;
  // The picker opens on the present time, and if it reports no entry the method returns before
  // anything has changed.
  time.GetAsSystemTime(entered);
  if (!CGUIDialogNumeric::ShowAndGetTime(entered, Localized(14066)))
    return;
  // Time and text have to change together, because RefreshTimeButtons shows the stored text and
  // does not format the time again.
  ApplyTimeOfDay(time, entered);
  (begin ? m_startText : m_endText) = TimeText(time);
  RefreshTimeButtons();
}

void CGUIDialogPVRTimerSettings::RefreshTimeButtons()
{
  for (const auto& [id, label] :
       {std::pair<const char*, const std::string*>{SettingBegin, &m_startText},
        std::pair<const char*, const std::string*>{SettingEnd, &m_endText}})
  {
    // A row that has no control is passed over, so a call before the controls exist does nothing.
    const auto row = GetSettingControl(id);
    if (row == nullptr || row->GetGUIControl() == nullptr)
      continue;
    CGUIMessage message(GuiMsgLabel2Set, GetID(), row->GetID());
    message.SetLabel(*label);
    OnMessage(message);
  }
}

// ---- saving ----

void CGUIDialogPVRTimerSettings::Save()
{
  const char* function = "CGUIDialogPVRTimerSettings::Save";
  if (m_tag == nullptr)
    return;
  CPVRTimerInfoTag& tag = *m_tag;

  tag.AssignType(m_type);
  tag.SetState(m_active ? TimerState::Scheduled : TimerState::Disabled);
  tag.SetTitle(m_title);
  tag.SetEpgSearch(m_searchText, m_fullText);

  // The chosen entry holds only ids and a label, so the channel object is looked up again, first
  // among the TV channels and then among the radio ones, up to the first hit.
  ChannelRef channel;
  if (const auto groups = Groups())
  {
    for (bool radio : {false, true})
    {
      const auto all = groups->AllChannelsGroup(radio);
      channel = all != nullptr
                    ? all->ChannelOf({m_channelEntry.clientId, m_channelEntry.channelUid})
                    : nullptr;
      if (channel != nullptr)
        break;
    }
  }
  if (channel != nullptr)
  {
    tag.SetChannelFields(channel, false);
    tag.ResolveChannel();
  }
  else
  {
    // A repeating guide rule may do without a channel, so only other types log it. The any-channel
    // entry carries client id 0, which is why the client id is taken from the type here.
    if (!IsRepeatingGuideRule())
      CLog::Log(LOGERROR, "%s - No channel", function);
    tag.SetChannelUid(m_channelEntry.channelUid, m_type != nullptr ? m_type->GetClientId() : -1);
  }

  // The tag's own flags are the starting point, so a type without the toggle hands them back
  // unchanged. The member is cleared in that case, which makes the code below write the matching
  // time.
  bool startAnyTime = tag.StartAnyTime();
  bool endAnyTime = tag.EndAnyTime();
  if (!Has(PVR_TIMER_KIND_SUPPORTS_START_ANYTIME) || Has(PVR_TIMER_KIND_IS_MANUAL))
    m_startAnyTime = false;
  else
    startAnyTime = m_startAnyTime;
  if (!Has(PVR_TIMER_KIND_SUPPORTS_END_ANYTIME) || Has(PVR_TIMER_KIND_IS_MANUAL))
    m_endAnyTime = false;
  else
    endAnyTime = m_endAnyTime;
  tag.SetAnyTime(startAnyTime, endAnyTime);

  // A time left open by its any-time flag is not written, so the tag keeps its former value. With
  // both flags on, neither time is written.
  if (m_startAnyTime && !m_endAnyTime)
    tag.SetEndUtc(m_endLocal.GetAsUTCDateTime());
  else if (!m_startAnyTime && m_endAnyTime)
    tag.SetStartUtc(m_startLocal.GetAsUTCDateTime());
  else if (!m_startAnyTime && !m_endAnyTime)
  {
    CDateTimeSpan oneDay;
    oneDay.SetDateTimeSpan(1, 0, 0, 0);
    if (Has(PVR_TIMER_KIND_SUPPORTS_START_TIME) && Has(PVR_TIMER_KIND_SUPPORTS_END_TIME) &&
        Has(PVR_TIMER_KIND_IS_REPEATING))
    {
      // Days are not on show for a repeating type, so an end before the start is read as past
      // midnight: from 10 March 23:00 to 10 March 01:00 becomes an end on 11 March 01:00. If one
      // day is not enough, the end is set to the start.
      if (m_endLocal < m_startLocal)
      {
        CLog::Log(LOGDEBUG, "%s - End before start, adding a day.", function);
        m_endLocal = m_endLocal + oneDay;
        if (m_endLocal < m_startLocal)
        {
          CLog::Log(LOGWARNING, "%s - End before start. Setting end time to start time.", function);
          m_endLocal = m_startLocal;
        }
      }
      else if (m_endLocal > m_startLocal + oneDay)
      {
        // The reverse case: start 10 March 23:00 and end 12 March 01:00 becomes an end on 11 March
        // 01:00. An end exactly one day after the start is left alone, and one still too late
        // after this step is set to the start.
        CLog::Log(LOGDEBUG, "%s - End > 1 day after start, removing a day.", function);
        m_endLocal = m_endLocal - oneDay;
        if (m_endLocal > m_startLocal + oneDay)
        {
          CLog::Log(LOGWARNING, "%s - End > 1 day after start. Setting end time to start time.",
                    function);
          m_endLocal = m_startLocal;
        }
      }
    }
    else if (m_endLocal < m_startLocal)
    {
      // A back-end handed an end before the start records nothing useful.
      CLog::Log(LOGWARNING,
                "%s - Specified recording end time < start time: setting end time to start time.",
                function);
      m_endLocal = m_startLocal;
    }
    // Both times are written after the corrections above; the members are local times and the tag
    // takes UTC.
    tag.SetStartUtc(m_startLocal.GetAsUTCDateTime());
    tag.SetEndUtc(m_endLocal.GetAsUTCDateTime());
  }

  // m_weekdays can hold all days by default, so a type that does not repeat has to be given 0 here
  // or it would carry a weekday mask.
  tag.SetWeekdays(Has(PVR_TIMER_KIND_IS_REPEATING) ? m_weekdays : 0u);
  tag.SetFirstDayUtc(m_firstDayLocal.GetAsUTCDateTime());
  tag.SetPreventDupEpisodes(static_cast<unsigned int>(m_dupEpisodes));
  tag.SetMarginStart(m_marginStart);
  tag.SetMarginEnd(m_marginEnd);
  tag.SetPriority(m_priority);
  tag.SetLifetime(m_lifetime);
  tag.SetMaxRecordings(m_maxRecordings);
  tag.SetDirectory(m_directory);
  tag.SetRecordingGroup(m_recordingGroup);

  // An empty title, or string 19056, gives way to the channel's name. This changes the tag and not
  // m_title, and without a channel the title stays as it was entered.
  if (channel != nullptr && (m_title.empty() || m_title == Localized(19056)))
    tag.SetTitle(channel->ChannelName());
  // The summary is rebuilt last, when the title and all other fields have their final values.
  tag.RebuildSummary();
}

} // namespace PVR
