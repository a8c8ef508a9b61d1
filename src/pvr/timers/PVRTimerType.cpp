#include "pvr/timers/PVRTimerType.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "gui/LocalizeStrings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstring>

namespace PVR
{

namespace
{

// A char[N] field written by the back-end, without trusting its terminator.
std::string FieldText(const char* field, size_t size)
{
  return std::string(field, strnlen(field, size));
}

std::string Localized(uint32_t id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

int SettingInt(const char* id)
{
  return CSettings::Get().IsInitialized() ? CSettings::Get().GetInt(id) : 0;
}

// The record's list, within the array whatever count it claims; an entry
// without text gets one from its value.
template<class Text>
void ReadList(uint32_t count, const PVR_VALUE_ENTRY* entries, size_t capacity,
              CPVRTimerType::Values& values, Text&& text)
{
  const size_t n = std::min<size_t>(count, capacity);
  for (size_t i = 0; i < n; ++i)
  {
    std::string description = FieldText(entries[i].strDescription,
                                        sizeof(entries[i].strDescription));
    if (description.empty())
      description = text(entries[i].iValue);
    values.emplace_back(description, entries[i].iValue);
  }
}

std::string Decimal(int value)
{
  return std::to_string(value);
}

} // namespace

CPVRTimerType::CPVRTimerType(const PVR_TIMER_KIND_INFO& type, int clientId)
    : m_clientId(clientId), m_typeId(type.iId), m_attributes(type.iAttributes),
      m_description(FieldText(type.strDescription, sizeof(type.strDescription)))
{
  FillValueLists(type);
}

void CPVRTimerType::FillValueLists(const PVR_TIMER_KIND_INFO& type)
{
  constexpr size_t big = PVR_ADDON_TIMERTYPE_VALUES_ARRAY_SIZE;

  if (type.iPrioritiesSize > 0)
  {
    ReadList(type.iPrioritiesSize, type.priorities, big, m_priorities, Decimal);
    m_priorityDefault = type.iPrioritiesDefault;
  }
  else
  {
    if (HasAttribute(PVR_TIMER_KIND_SUPPORTS_PRIORITY))
      for (int i = 1; i <= 100; ++i)
        m_priorities.emplace_back(std::to_string(i), i);
    m_priorityDefault = SettingInt(CSettings::SETTING_PVRRECORD_DEFAULTPRIORITY);
  }

  if (type.iLifetimesSize > 0)
  {
    ReadList(type.iLifetimesSize, type.lifetimes, big, m_lifetimes, Decimal);
    m_lifetimeDefault = type.iLifetimesDefault;
  }
  else
  {
    if (HasAttribute(PVR_TIMER_KIND_SUPPORTS_LIFETIME))
    {
      const std::string format = Localized(17999);
      for (int i = 1; i <= 365; ++i)
        m_lifetimes.emplace_back(TextUtils::Format(format.c_str(), i), i);
    }
    m_lifetimeDefault = SettingInt(CSettings::SETTING_PVRRECORD_DEFAULTLIFETIME);
  }

  if (type.iMaxRecordingsSize > 0)
  {
    ReadList(type.iMaxRecordingsSize, type.maxRecordings,
             PVR_ADDON_TIMERTYPE_VALUES_ARRAY_SIZE_SMALL, m_maxRecordings, Decimal);
    m_maxRecordingsDefault = type.iMaxRecordingsDefault;
  }

  if (type.iPreventDuplicateEpisodesSize > 0)
  {
    ReadList(type.iPreventDuplicateEpisodesSize, type.preventDuplicateEpisodes, big, m_duplicates,
             Decimal);
    m_duplicatesDefault = type.iPreventDuplicateEpisodesDefault;
  }
  else
  {
    if (HasAttribute(PVR_TIMER_KIND_SUPPORTS_NEW_EPISODES_ONLY))
    {
      m_duplicates.emplace_back(Localized(815), 0);
      m_duplicates.emplace_back(Localized(816), 1);
    }
    m_duplicatesDefault = SettingInt(CSettings::SETTING_PVRRECORD_PREVENTDUPLICATEEPISODES);
  }

  if (type.iRecordingGroupSize > 0)
  {
    const std::string group = Localized(811);
    ReadList(type.iRecordingGroupSize, type.recordingGroup, big, m_recordingGroups,
             [&](int value) { return TextUtils::Format("%s %d", group.c_str(), value); });
    m_recordingGroupDefault = type.iRecordingGroupDefault;
  }
}

CPVRTimerTypePtr CPVRTimerType::CreateFromAttributes(const std::vector<CPVRTimerTypePtr>& types,
                                                     unsigned int mustHave,
                                                     unsigned int mustNotHave, int clientId)
{
  for (const CPVRTimerTypePtr& type : types)
  {
    if (type && (type->GetAttributes() & mustHave) == mustHave &&
        (type->GetAttributes() & mustNotHave) == 0)
      return type;
  }
  CLog::Log(LOGERROR,
            "CPVRTimerType::CreateFromAttributes unable to resolve timer type (0x%x, 0x%x, %d)",
            mustHave, mustNotHave, clientId);
  return nullptr;
}

CPVRTimerTypePtr CPVRTimerType::CreateFromIds(const std::vector<CPVRTimerTypePtr>& types,
                                              unsigned int typeId, int clientId)
{
  for (const CPVRTimerTypePtr& type : types)
  {
    if (type && type->GetTypeId() == typeId)
      return type;
  }
  CLog::Log(LOGERROR, "CPVRTimerType::CreateFromIds unable to resolve numeric timer type (%d, %d)",
            static_cast<int>(typeId), clientId);
  return nullptr;
}

bool CPVRTimerType::operator==(const CPVRTimerType& other) const
{
  return m_clientId == other.m_clientId && m_typeId == other.m_typeId &&
         m_attributes == other.m_attributes && m_description == other.m_description &&
         m_priorities == other.m_priorities && m_priorityDefault == other.m_priorityDefault &&
         m_lifetimes == other.m_lifetimes && m_lifetimeDefault == other.m_lifetimeDefault &&
         m_maxRecordings == other.m_maxRecordings &&
         m_maxRecordingsDefault == other.m_maxRecordingsDefault &&
         m_duplicates == other.m_duplicates && m_duplicatesDefault == other.m_duplicatesDefault &&
         m_recordingGroups == other.m_recordingGroups &&
         m_recordingGroupDefault == other.m_recordingGroupDefault;
}

} // namespace PVR
