/*
 * Holds reference-counted messages in a deque sorted by priority, guarded by m_section. Put
 * inserts and wakes sleeping readers; Get takes from the back, or sleeps on m_wake until a message
 * of sufficient priority, an abort or its deadline. Both adjust the byte count and the two end
 * times for priority-0 packets, and FillLevel and GetTimeSpan work from those. Init has to come
 * before Put and Get; End drops what is left and closes the queue again.
 */
#include "player/core/DVDMessageQueue.h"

#include "core/Deadline.h"
#include "core/Log.h"
#include "player/PlayerTime.h"
#include "player/streams/demuxers/DemuxPacket.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace
{

int Nearest(double value)
{
  return static_cast<int>(2 * value + 0.5) >> 1;
}

// The packet time the accounting follows: dts, else pts.
double PacketTime(const DemuxPacket& packet)
{
  return packet.dts != NOPTS_VALUE ? packet.dts : packet.pts;
}

// Put and Get both ask here, so the bytes added for a packet are the same ones subtracted later.
// The type test must precede the cast. Null means the message does not count.
DemuxPacket* AccountedPacket(CDVDMsg* msg, int priority)
{
  if (priority != 0 || !msg->IsType(CDVDMsg::DEMUXER_DATA))
    return nullptr;
  return static_cast<CDVDMsgDemuxerPacket*>(msg)->GetPacket();
}

} // namespace

CDVDMessageQueue::CDVDMessageQueue(const std::string& owner)
    : m_TimeFront(NOPTS_VALUE), m_TimeBack(NOPTS_VALUE), m_owner(owner)
{}

CDVDMessageQueue::~CDVDMessageQueue()
{
  CScopedLock lock(m_section);
  FlushLocked(CDVDMsg::GENERAL_ANY);
}

void CDVDMessageQueue::Init()
{
  CScopedLock lock(m_section);
  m_iDataSize = 0;
  m_bAbortRequest = false;
  m_bInitialized = true;
  m_bEmptied = true;
  m_TimeFront = NOPTS_VALUE;
  m_TimeBack = NOPTS_VALUE;
}

void CDVDMessageQueue::Abort()
{
  CScopedLock lock(m_section);
  // Set under the section, so a reader between its test of the flag and its sleep cannot miss the
  // wake.
  m_bAbortRequest = true;
  m_wake.NotifyAll();
}

void CDVDMessageQueue::End()
{
  CScopedLock lock(m_section);
  FlushLocked(CDVDMsg::GENERAL_ANY);
  m_bAbortRequest = false;
  m_bInitialized = false;
  m_iDataSize = 0;
}

int CDVDMessageQueue::Flush(CDVDMsg::Message type)
{
  CScopedLock lock(m_section);
  return FlushLocked(type);
}

// The caller holds m_section. Each message dropped gives up the list's reference, which may delete
// it.
int CDVDMessageQueue::FlushLocked(CDVDMsg::Message type)
{
  int flushed = 0;
  for (auto it = m_list.begin(); it != m_list.end();)
  {
    if (type != CDVDMsg::GENERAL_ANY && !it->message->IsType(type))
    {
      ++it;
      continue;
    }
    it->message->Release();
    it = m_list.erase(it);
    ++flushed;
  }
  // No accounted packet can be left after these two types, so the totals restart from nothing.
  // m_bEmptied keeps the next Get from warning about a queue that was emptied on purpose.
  if (type == CDVDMsg::DEMUXER_DATA || type == CDVDMsg::GENERAL_ANY)
  {
    m_iDataSize = 0;
    m_TimeFront = NOPTS_VALUE;
    m_TimeBack = NOPTS_VALUE;
    m_bEmptied = true;
  }
  return flushed;
}

int CDVDMessageQueue::Put(CDVDMsg* msg, int priority)
{
  CScopedLock lock(m_section);
  if (!m_bInitialized)
  {
    CLog::Log(LOGWARNING, "CDVDMessageQueue(%s)::Put MSGQ_NOT_INITIALIZED", m_owner.c_str());
    if (msg != nullptr)
      msg->Release();
    return MSGQ_NOT_INITIALIZED;
  }
  if (msg == nullptr)
  {
    CLog::Log(LOGFATAL, "CDVDMessageQueue(%s)::Put MSGQ_INVALID_MSG", m_owner.c_str());
    return MSGQ_INVALID_MSG;
  }

  // Past the lower priorities only: queued data is passed at once by control
  // messages, and a data packet goes in at the front.
  auto it = std::find_if(m_list.begin(), m_list.end(), [priority](const DVDMessageListItem& item) {
    return item.priority >= priority;
  });
  // With priorities 0, 0, 1 in the list, a new 1 goes in before the old 1, which is still taken
  // first; a new 0 goes to the very front.
  m_list.insert(it, DVDMessageListItem{msg, priority});

  if (const DemuxPacket* packet = AccountedPacket(msg, priority))
  {
    m_iDataSize += packet->iSize;
    const double time = PacketTime(*packet);
    if (time != NOPTS_VALUE)
      m_TimeFront = time;
    // The first timed packet after a flush is both ends of the span, which so starts at 0.
    if (m_TimeBack == NOPTS_VALUE)
      m_TimeBack = m_TimeFront;
  }

  // Woken after the section is given up, so the reader does not wake only
  // to wait for it. It tested the list under the section before it slept,
  // so it cannot miss this message.
  const bool wake = m_waiters > 0;
  lock.Leave();
  if (wake)
    m_wake.NotifyAll();
  return MSGQ_SUCCESS;
}

int CDVDMessageQueue::Get(CDVDMsg** msg, unsigned int timeout, int& priority)
{
  CScopedLock lock(m_section);
  *msg = nullptr;

  if (!m_bInitialized)
  {
    CLog::Log(LOGFATAL, "CDVDMessageQueue(%s)::Get MSGQ_NOT_INITIALIZED", m_owner.c_str());
    return MSGQ_NOT_INITIALIZED;
  }

  // Warns once per dry spell: m_bEmptied is set here and cleared only when a message is taken
  // while packet bytes remain.
  if (m_list.empty() && !m_bEmptied && priority == 0 && m_owner != "teletext" && m_owner != "rds")
  {
    CLog::Log(LOGWARNING,
              "CDVDMessageQueue(%s)::Get - asked for new data packet, with nothing available",
              m_owner.c_str());
    m_bEmptied = true;
  }

  // One deadline for the whole call: a wake for a message of a lower
  // priority than asked for must not start the time-out over, or a reader
  // waiting for control messages never returns while data keeps arriving.
  std::optional<CDeadline> deadline;
  while (!m_bAbortRequest)
  {
    // The back has the highest priority, so if it is too low, nothing else in the list will do.
    if (!m_list.empty() && m_list.back().priority >= priority)
    {
      const DVDMessageListItem item = m_list.back();
      m_list.pop_back();
      priority = item.priority;
      if (const DemuxPacket* packet = AccountedPacket(item.message, item.priority))
      {
        m_iDataSize -= packet->iSize;
        const double time = PacketTime(*packet);
        // The span runs from the packet last taken, not from the oldest one still queued. With
        // packets at 0, 40000 and 80000 it is 80000 after the first is taken and 40000 after the
        // second.
        if (time != NOPTS_VALUE)
          m_TimeBack = time;
      }
      if (m_bEmptied && m_iDataSize > 0)
        m_bEmptied = false;
      // The list's reference goes to the caller.
      *msg = item.message;
      return MSGQ_SUCCESS;
    }

    if (!deadline)
      deadline.emplace(timeout);
    const unsigned int left = deadline->MillisLeft();
    if (left == 0)
      return MSGQ_EXPIRED;
    // Counted under the section, so Put sees every reader that is asleep.
    ++m_waiters;
    const bool woken = m_wake.Wait(m_section, left);
    --m_waiters;
    // A message arriving just as the wait runs out stays queued for the next call.
    if (!woken)
      return MSGQ_EXPIRED;
  }
  return MSGQ_ABORT;
}

int CDVDMessageQueue::CountOfType(CDVDMsg::Message type) const
{
  CScopedLock lock(m_section);
  if (!m_bInitialized)
    return 0;
  return static_cast<int>(
      std::count_if(m_list.begin(), m_list.end(),
                    [type](const DVDMessageListItem& item) { return item.message->IsType(type); }));
}

int CDVDMessageQueue::FillLevel() const
{
  CScopedLock lock(m_section);
  // The order of these two tests also covers a data limit of 0: any bytes give 100 and none give
  // 0, so the division below is not reached.
  if (m_iDataSize > m_iDataLimit)
    return 100;
  if (m_iDataSize == 0)
    return 0;

  int level = 0;
  // Equal or backward-running times say nothing about the fill, so bytes decide then. With the
  // default m_TimeSize of 1/4, a span of 2 * TIME_BASE gives 50.
  if (m_TimeBack != NOPTS_VALUE && m_TimeFront != NOPTS_VALUE && m_TimeBack < m_TimeFront)
    level = Nearest((m_TimeFront - m_TimeBack) * (m_TimeSize * 100) / TIME_BASE);
  else
    level = m_iDataSize * 100 / m_iDataLimit;
  return std::min(level, 100);
}

void CDVDMessageQueue::WaitUntilEmpty()
{
  CLog::Log(LOGNOTICE, "CDVDMessageQueue(%s)::WaitUntilEmpty", m_owner.c_str());
  auto* msg = new CDVDMsgGeneralSynchronize(40000, 0);
  // One reference goes to the queue and one stays here for the wait. If Put refuses the message it
  // releases its own, leaving one holder, and the wait below is over as soon as it starts.
  Put(msg->AddRef());
  msg->WaitWithAbort(&m_bAbortRequest, SYNC_BY_OWNER);
  msg->Release();
}

void CDVDMessageQueue::SetDataLimit(int bytes)
{
  CScopedLock lock(m_section);
  m_iDataLimit = bytes;
}

void CDVDMessageQueue::SetTimeLimit(double seconds)
{
  CScopedLock lock(m_section);
  // Kept as a reciprocal for FillLevel to multiply by: 8 s becomes 0.125, or 12.5 percent per
  // second held.
  m_TimeSize = 1.0 / seconds;
}

int CDVDMessageQueue::GetDataSize() const
{
  CScopedLock lock(m_section);
  return m_iDataSize;
}

double CDVDMessageQueue::GetTimeSpan() const
{
  CScopedLock lock(m_section);
  if (m_TimeFront == NOPTS_VALUE || m_TimeBack == NOPTS_VALUE)
    return 0.0;
  // Negative when the newest time lies before that of the packet last taken; FillLevel tests for
  // that itself.
  return m_TimeFront - m_TimeBack;
}

bool CDVDMessageQueue::IsInited() const
{
  CScopedLock lock(m_section);
  return m_bInitialized;
}

bool CDVDMessageQueue::IsEmpty() const
{
  CScopedLock lock(m_section);
  return m_list.empty();
}

bool CDVDMessageQueue::ReceivedAbortRequest() const
{
  return m_bAbortRequest;
}
