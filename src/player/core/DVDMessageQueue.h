#pragma once

#include "core/Condition.h"
#include "core/CriticalSection.h"
#include "player/core/DVDMsg.h"

#include <atomic>
#include <deque>
#include <string>

constexpr int MSGQ_SUCCESS = 1;
constexpr int MSGQ_EXPIRED = 0; // time-out, nothing taken
constexpr int MSGQ_ABORT = -1;
constexpr int MSGQ_NOT_INITIALIZED = -2;
constexpr int MSGQ_INVALID_MSG = -3;

constexpr bool MSGQ_IS_ERROR(int result)
{
  return result < 0;
}

// The mailbox of the player thread and of each stream player: any thread
// puts, the owner takes. Higher priorities overtake lower ones; equal
// priorities keep their order. It also accounts for the demuxed data it
// holds (priority-0 packets), in bytes and as a time span, so that the player
// can tell how full a stream player's input is.
class CDVDMessageQueue
{
public:
  explicit CDVDMessageQueue(const std::string& owner);
  virtual ~CDVDMessageQueue();
  CDVDMessageQueue(const CDVDMessageQueue&) = delete;
  CDVDMessageQueue& operator=(const CDVDMessageQueue&) = delete;

  void Init();
  // Readers return MSGQ_ABORT until End; writers still succeed.
  void Abort();
  void End();

  // Takes over the caller's reference whatever the result.
  int Put(CDVDMsg* msg, int priority = 0);
  // `priority` in: the lowest the caller accepts; out: that of the message
  // taken. On MSGQ_SUCCESS the caller owns one reference of *msg; otherwise
  // *msg is null. The whole call waits at most `timeout` ms.
  int Get(CDVDMsg** msg, unsigned int timeout, int& priority);
  int Get(CDVDMsg** msg, unsigned int timeout)
  {
    int priority = 0;
    return Get(msg, timeout, priority);
  }

  // Every message with the id; GENERAL_ANY: all. Returns how many went, so
  // that a caller can count and drop in one step.
  int Flush(CDVDMsg::Message type = CDVDMsg::DEMUXER_DATA);
  // Returns once the owner has worked through everything queued before the
  // call, the queue was aborted, or 40 s passed.
  void WaitUntilEmpty();

  // 0 when the queue is not initialised.
  int CountOfType(CDVDMsg::Message type) const;
  // 0..100: the time span against the time limit while both ends of it are
  // known, else the bytes against the data limit.
  int FillLevel() const;

  void SetDataLimit(int bytes);
  // Seconds that count as a full queue.
  void SetTimeLimit(double seconds);

  int GetDataSize() const;
  // µs between the oldest and newest packet held; 0 when either is unknown.
  double GetTimeSpan() const;
  bool IsInited() const;
  bool IsEmpty() const;
  bool ReceivedAbortRequest() const;
  const std::string& Owner() const { return m_owner; }

private:
  struct DVDMessageListItem
  {
    CDVDMsg* message;
    int priority;
  };

  int FlushLocked(CDVDMsg::Message type);

  mutable CCriticalSection m_section;
  // Bound to m_section: a reader tests and sleeps under it, so a Put in
  // between cannot be missed.
  CConditionVariable m_wake;

  // Read without the section by WaitUntilEmpty's synchronize.
  std::atomic<bool> m_bAbortRequest{false};
  bool m_bInitialized = false;
  bool m_bEmptied = true;
  int m_iDataSize = 0;
  double m_TimeFront;
  double m_TimeBack;
  double m_TimeSize = 1.0 / 4.0;
  int m_iDataLimit = 0;
  std::string m_owner;
  // Ascending priority from front to back; the reader takes from the back.
  // Data goes in at the front and control messages near the back, so a
  // deque inserts both in constant time.
  std::deque<DVDMessageListItem> m_list;
  // Readers asleep on m_wake: only then does a Put need to wake it.
  int m_waiters = 0;
};
