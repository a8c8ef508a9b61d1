/*
 * Implements the messages that need more than a stored value, above all the synchronize, where
 * holders meet. Wait records who has arrived and sleeps until the arrivals match the reference
 * count; Release lowers that count and wakes the sleepers to compare again. Both work under the
 * lock in SyncState.
 */
#include "player/core/DVDMsg.h"

#include "core/Condition.h"
#include "core/CriticalSection.h"
#include "core/Deadline.h"
#include "core/Log.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"

#include <algorithm>
#include <bit>
#include <cstring>

struct CDVDMsgGeneralSynchronize::SyncState
{
  SyncState(unsigned int timeout, uint32_t sourceMask)
      : sources(sourceMask != 0 ? sourceMask : SYNC_BY_ALL), globalTimeout(timeout)
  {}

  uint32_t sources;
  uint32_t reached = 0;
  CCriticalSection section;
  CConditionVariable condition;
  CDeadline globalTimeout;
};

CDVDMsgGeneralSynchronize::CDVDMsgGeneralSynchronize(unsigned int timeout, uint32_t sources)
    : CDVDMsg(GENERAL_SYNCHRONIZE), m_state(std::make_unique<SyncState>(timeout, sources))
{}

CDVDMsgGeneralSynchronize::~CDVDMsgGeneralSynchronize() = default;

bool CDVDMsgGeneralSynchronize::Wait(unsigned int milliseconds, uint32_t source)
{
  return Wait(milliseconds, source, true);
}

bool CDVDMsgGeneralSynchronize::Wait(unsigned int milliseconds, uint32_t source, bool logTimeout)
{
  if (source == 0)
    source = SYNC_BY_OWNER;
  SyncState& state = *m_state;
  // A party the message was not built for neither counts nor waits.
  if ((source & state.sources) == 0)
    return true;

  CScopedLock lock(state.section);
  const CDeadline localTimeout(milliseconds);
  // Arrivals are bits and stay set, so a party that calls again after a time-out is not counted
  // twice.
  state.reached |= source & state.sources;

  // With two holders, audio alone gives 0x1, one bit against two references, and waits; with video
  // it is 0x3 and done. A holder's release brings the count down to one instead.
  while (std::popcount(state.reached) < m_refs.load())
  {
    const unsigned int left = std::min(state.globalTimeout.MillisLeft(), localTimeout.MillisLeft());
    if (state.condition.Wait(state.section, left))
      continue;
    // Tested before the local limit, so when both have passed the caller is told it is done and
    // does not come back.
    if (state.globalTimeout.IsTimePast())
    {
      CLog::Log(LOGDEBUG, "CDVDMsgGeneralSynchronize - global timeout");
      return true;
    }
    if (localTimeout.IsTimePast())
    {
      if (logTimeout)
        CLog::Log(LOGERROR, "CDVDMsgGeneralSynchronize - timeout");
      return false;
    }
  }
  return true;
}

// Without a flag the global time-out still ends the loop, as Wait then returns true.
void CDVDMsgGeneralSynchronize::WaitWithAbort(const std::atomic<bool>* abort, uint32_t source)
{
  // A queue played out to its end, the last pictures shown at their time,
  // keeps the owner longer than one look.
  while (!Wait(100, source, false))
  {
    if (abort != nullptr && abort->load())
      return;
  }
}

int CDVDMsgGeneralSynchronize::Release()
{
  int count = 0;
  {
    // Under the state's lock, so that a waiter between its test and its wait
    // cannot miss the decrement.
    CScopedLock lock(m_state->section);
    count = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    m_state->condition.NotifyAll();
  }
  // Only after the lock is left, since the lock is part of the state deleted here.
  if (count == 0)
    delete this;
  return count;
}

CDVDMsgDemuxerPacket::CDVDMsgDemuxerPacket(DemuxPacket* packet, bool drop)
    : CDVDMsg(DEMUXER_DATA), m_packet(packet), m_drop(drop)
{}

CDVDMsgDemuxerPacket::~CDVDMsgDemuxerPacket()
{
  if (m_packet != nullptr)
    CDVDDemuxUtils::FreeDemuxPacket(m_packet);
}

int CDVDMsgDemuxerPacket::GetPacketSize() const
{
  return m_packet != nullptr ? m_packet->iSize : 0;
}

CDVDMsgSubtitleClutChange::CDVDMsgSubtitleClutChange(const uint8_t* data)
    : CDVDMsg(SUBTITLE_PALETTE)
{
  // Reads 16 * 4 = 64 bytes, which the caller must provide.
  std::memcpy(m_data, data, sizeof(m_data));
}
