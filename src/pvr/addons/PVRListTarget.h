#pragma once

#include "pvr/addons/lib/PVRClientInterface.h"

#include <cstring>
#include <string>

namespace PVR
{

// A text field of a back-end's record: at most its size, with or without a
// terminator.
template<size_t N>
std::string RecordText(const char (&field)[N])
{
  return std::string(field, strnlen(field, N));
}

// Writes a program text into a record's field, cut to leave room for the
// terminator and never inside a UTF-8 character.
template<size_t N>
void SetRecordText(char (&field)[N], const std::string& text)
{
  size_t length = text.size() < N - 1 ? text.size() : N - 1;
  if (length < text.size())
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
      --length;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// A list that one of a back-end's list calls fills: the all-channels group,
// a group set, one group, the guide of one channel, the recordings, the
// timers. Each entry arrives while the call runs, on the calling thread, with
// times already in program time. A list takes the kinds it holds; false
// means the call named the wrong list for that entry.
class IPVRListTarget
{
public:
  virtual ~IPVRListTarget() = default;

  virtual bool TakeChannel(int /*clientId*/, const PVR_CHANNEL_INFO& /*channel*/) { return false; }
  // The group name is terminated and not empty.
  virtual bool TakeGroup(const PVR_GROUP_INFO& /*group*/) { return false; }
  virtual bool TakeGroupMember(int /*clientId*/, const PVR_GROUP_MEMBER_INFO& /*member*/)
  {
    return false;
  }
  // store: the entry is also for the guide database.
  virtual bool TakeEpgEntry(const PVR_BROADCAST_INFO& /*entry*/, bool /*store*/) { return false; }
  virtual bool TakeRecording(int /*clientId*/, const PVR_RECORDING_INFO& /*recording*/)
  {
    return false;
  }
  virtual bool TakeTimer(int /*clientId*/, const PVR_TIMER_INFO& /*timer*/) { return false; }
};

} // namespace PVR
