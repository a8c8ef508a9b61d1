#pragma once

#include "pvr/addons/PVRListTarget.h"

#include <mutex>
#include <string>
#include <vector>

namespace pvrtest
{

// Stands for the lists the model keeps: keeps what a back-end hands over.
class CListCollector : public PVR::IPVRListTarget
{
public:
  bool TakeChannel(int clientId, const PVR_CHANNEL_INFO& channel) override
  {
    std::lock_guard<std::mutex> lock(m_lock);
    channels.push_back(channel);
    clients.push_back(clientId);
    return true;
  }
  bool TakeGroup(const PVR_GROUP_INFO& group) override
  {
    std::lock_guard<std::mutex> lock(m_lock);
    groups.push_back(group);
    return true;
  }
  bool TakeGroupMember(int clientId, const PVR_GROUP_MEMBER_INFO& member) override
  {
    std::lock_guard<std::mutex> lock(m_lock);
    members.push_back(member);
    clients.push_back(clientId);
    return true;
  }
  bool TakeEpgEntry(const PVR_BROADCAST_INFO& entry, bool store) override
  {
    std::lock_guard<std::mutex> lock(m_lock);
    broadcasts.push_back(Broadcast{entry.iUniqueBroadcastId,
                                   entry.strTitle != nullptr ? entry.strTitle : "", entry.startTime,
                                   entry.endTime, store});
    return true;
  }
  bool TakeRecording(int clientId, const PVR_RECORDING_INFO& recording) override
  {
    std::lock_guard<std::mutex> lock(m_lock);
    recordings.push_back(PVR::RecordText(recording.strRecordingId) + "@" +
                         std::to_string(recording.recordingTime));
    clients.push_back(clientId);
    return true;
  }
  bool TakeTimer(int clientId, const PVR_TIMER_INFO& timer) override
  {
    std::lock_guard<std::mutex> lock(m_lock);
    timers.push_back(timer);
    clients.push_back(clientId);
    return true;
  }

  size_t Count() const
  {
    return channels.size() + groups.size() + members.size() + broadcasts.size() +
           recordings.size() + timers.size();
  }

  struct Broadcast
  {
    uint32_t uid;
    std::string title;
    int32_t start, end;
    bool store;
  };
  std::vector<PVR_CHANNEL_INFO> channels;
  std::vector<PVR_GROUP_INFO> groups;
  std::vector<PVR_GROUP_MEMBER_INFO> members;
  std::vector<Broadcast> broadcasts;
  std::vector<std::string> recordings;
  std::vector<PVR_TIMER_INFO> timers;
  std::vector<int> clients;

private:
  std::mutex m_lock;
};

} // namespace pvrtest
