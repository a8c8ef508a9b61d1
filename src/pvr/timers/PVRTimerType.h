#pragma once

#include "pvr/addons/lib/PVRClientInterface.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PVR
{

class CPVRTimerType;
using CPVRTimerTypePtr = std::shared_ptr<CPVRTimerType>;

// One kind of timer a back-end offers: manual or guide-driven, once or
// repeating, which fields the user may set, and the value choices with
// their defaults. Built once from the back-end's record and never changed,
// so it is shared between threads without a lock.
class CPVRTimerType
{
public:
  using Values = std::vector<std::pair<std::string, int>>;

  // The record's lists are read within their fixed array sizes whatever
  // counts the back-end wrote; its texts within their fields.
  CPVRTimerType(const PVR_TIMER_KIND_INFO& type, int clientId);
  virtual ~CPVRTimerType() = default;

  // The first type of the list whose attributes hold every bit of mustHave
  // and none of mustNotHave; empty, with a log line, when none does.
  static CPVRTimerTypePtr CreateFromAttributes(const std::vector<CPVRTimerTypePtr>& types,
                                               unsigned int mustHave, unsigned int mustNotHave,
                                               int clientId);
  // The first type of the list with that id; empty, with a log line, when none.
  static CPVRTimerTypePtr CreateFromIds(const std::vector<CPVRTimerTypePtr>& types,
                                        unsigned int typeId, int clientId);

  bool operator==(const CPVRTimerType& other) const;
  bool operator!=(const CPVRTimerType& other) const { return !(*this == other); }

  int GetClientId() const { return m_clientId; }
  unsigned int GetTypeId() const { return m_typeId; }
  unsigned int GetAttributes() const { return m_attributes; }
  const std::string& GetDescription() const { return m_description; }
  bool HasAttribute(unsigned int bit) const { return (m_attributes & bit) != 0; }
  bool IsManual() const { return HasAttribute(PVR_TIMER_KIND_IS_MANUAL); }
  bool IsRepeating() const { return HasAttribute(PVR_TIMER_KIND_IS_REPEATING); }
  bool IsReadOnly() const { return HasAttribute(PVR_TIMER_KIND_IS_READONLY); }

  // Each appends its list, in order, to values.
  void GetPriorityValues(Values& values) const { Append(m_priorities, values); }
  void GetLifetimeValues(Values& values) const { Append(m_lifetimes, values); }
  void GetMaxRecordingsValues(Values& values) const { Append(m_maxRecordings, values); }
  void GetPreventDuplicateEpisodesValues(Values& values) const { Append(m_duplicates, values); }
  void GetRecordingGroupValues(Values& values) const { Append(m_recordingGroups, values); }

  int GetPriorityDefault() const { return m_priorityDefault; }
  int GetLifetimeDefault() const { return m_lifetimeDefault; }
  int GetMaxRecordingsDefault() const { return m_maxRecordingsDefault; }
  int GetPreventDuplicateEpisodesDefault() const { return m_duplicatesDefault; }
  int GetRecordingGroupDefault() const { return m_recordingGroupDefault; }

private:
  static void Append(const Values& from, Values& to)
  {
    to.insert(to.end(), from.begin(), from.end());
  }
  void FillValueLists(const PVR_TIMER_KIND_INFO& type);

  int m_clientId = -1;
  unsigned int m_typeId = 0;
  unsigned int m_attributes = 0;
  std::string m_description;
  Values m_priorities;
  int m_priorityDefault = 0;
  Values m_lifetimes;
  int m_lifetimeDefault = 0;
  Values m_maxRecordings;
  int m_maxRecordingsDefault = 0;
  Values m_duplicates;
  int m_duplicatesDefault = 0;
  Values m_recordingGroups;
  int m_recordingGroupDefault = 0;
};

} // namespace PVR
