/*
 * Checks the message queue between the player's threads: order by priority, fill level, flushing,
 * blocking reads and shutdown. Put hands the caller's reference to the queue, Get hands it on to
 * the reader, and the reader must release it. A queue works only between Init and End, while Abort
 * wakes its waiters without ending it. The threaded tests use time bounds far from the expected
 * times, so that a slow machine does not fail them.
 */
#include "player/core/DVDMessageQueue.h"
#include "core/Log.h"
#include "player/PlayerTime.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Adds one to the given counter when destroyed, which shows whether the queue dropped its
// reference. The counter must outlive the message.
class CCountedMsg : public CDVDMsg
{
public:
  CCountedMsg(Message id, std::atomic<int>& deleted) : CDVDMsg(id), m_deleted(deleted) {}
  ~CCountedMsg() override { ++m_deleted; }

private:
  std::atomic<int>& m_deleted;
};

// Builds a demuxer data message of the given size; a time left out stays NOPTS_VALUE. The caller
// owns the one reference, which Put takes over.
CDVDMsg* Data(int size, double dts = NOPTS_VALUE, double pts = NOPTS_VALUE)
{
  DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(size);
  packet->iSize = size;
  packet->dts = dts;
  packet->pts = pts;
  return new CDVDMsgDemuxerPacket(packet);
}

class DVDMessageQueueTest : public ::testing::Test
{
protected:
  void SetUp() override { m_queue.Init(); }

  // The id of the next message, or 0 when none was taken.
  int Take(int priority = 0, unsigned int timeout = 0)
  {
    CDVDMsg* msg = nullptr;
    if (m_queue.Get(&msg, timeout, priority) != MSGQ_SUCCESS)
      return 0;
    // Read before the release, which may delete the message.
    const int id = msg->GetMessageType();
    msg->Release();
    return id;
  }

  CDVDMessageQueue m_queue{"audio"};
};

// The priority-1 messages were put last but come out first, and within one priority the order of
// putting holds.
TEST_F(DVDMessageQueueTest, HigherPriorityFirstThenInOrder)
{
  m_queue.Put(new CDVDMsg(CDVDMsg::GENERAL_RESYNC), 0);
  m_queue.Put(new CDVDMsg(CDVDMsg::GENERAL_EOF), 0);
  m_queue.Put(new CDVDMsg(CDVDMsg::GENERAL_PURGE), 1);
  m_queue.Put(new CDVDMsg(CDVDMsg::PLAYER_SETSPEED), 1);

  EXPECT_EQ(Take(), CDVDMsg::GENERAL_PURGE);
  EXPECT_EQ(Take(), CDVDMsg::PLAYER_SETSPEED);
  EXPECT_EQ(Take(), CDVDMsg::GENERAL_RESYNC);
  EXPECT_EQ(Take(), CDVDMsg::GENERAL_EOF);
  EXPECT_EQ(Take(), 0);
}

// The priority passed to Get is a minimum: a lower message counts as nothing to read, so the call
// expires and the message stays.
TEST_F(DVDMessageQueueTest, ReaderOfHigherPriorityLeavesLowerQueued)
{
  m_queue.Put(new CDVDMsg(CDVDMsg::GENERAL_RESYNC), 0);
  CDVDMsg* msg = nullptr;
  int priority = 1;
  EXPECT_EQ(m_queue.Get(&msg, 0, priority), MSGQ_EXPIRED);
  EXPECT_EQ(msg, nullptr);
  EXPECT_EQ(m_queue.CountOfType(CDVDMsg::GENERAL_RESYNC), 1);
}

// The level is a percentage, taken from the time span when there is one and otherwise from bytes
// against the limit. In the first case 300 bytes of 1 << 20 would round to 0, so the 50 can come
// only from 2 s out of 4. Two untimed packets of 100 and 150 bytes against 1000 give 25. A single
// timed packet has no span and falls back to bytes.
TEST_F(DVDMessageQueueTest, FillLevel)
{
  struct Put
  {
    int size;
    double dts;
    double pts;
    int priority;
  };
  const double s = TIME_BASE;
  const struct
  {
    const char* name;
    int dataLimit;
    std::vector<Put> puts;
    int dataSize;
    // Never above 100, neither with 101 bytes of 100 nor with a 9 s span; a limit of 0 counts as
    // full once a byte is queued.
    int level;
  } cases[] = {
      {"2 s of 4", 1 << 20, {{100, 0, 0, 0}, {100, 1 * s, 0, 0}, {100, 2 * s, 0, 0}}, 300, 50},
      {"pts without dts",
       1 << 20,
       {{100, NOPTS_VALUE, 0, 0}, {100, NOPTS_VALUE, 1 * s, 0}},
       200,
       25},
      {"no times: bytes",
       1000,
       {{100, NOPTS_VALUE, NOPTS_VALUE, 0}, {150, NOPTS_VALUE, NOPTS_VALUE, 0}},
       250,
       25},
      {"one time only: bytes", 1000, {{500, 0, 0, 0}}, 500, 50},
      {"default limit 0", 0, {{1, 0, 0, 0}}, 1, 100},
      {"over the limit", 100, {{101, 0, 0, 0}}, 101, 100},
      {"priority 1 not counted", 1000, {{100, 0, 0, 1}}, 0, 0},
      {"span capped", 1 << 20, {{100, 0, 0, 0}, {100, 9 * s, 0, 0}}, 200, 100},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    CDVDMessageQueue queue("video");
    queue.Init();
    queue.SetDataLimit(c.dataLimit);
    for (const Put& put : c.puts)
      queue.Put(Data(put.size, put.dts, put.pts), put.priority);
    EXPECT_EQ(queue.GetDataSize(), c.dataSize);
    EXPECT_EQ(queue.FillLevel(), c.level);
  }
}

TEST_F(DVDMessageQueueTest, TakingDataMovesTheBackOfTheSpan)
{
  m_queue.SetDataLimit(1 << 20);
  m_queue.Put(Data(100, 0));
  m_queue.Put(Data(100, 1 * TIME_BASE));
  m_queue.Put(Data(100, 3 * TIME_BASE));
  EXPECT_DOUBLE_EQ(m_queue.GetTimeSpan(), 3 * TIME_BASE);
  EXPECT_EQ(Take(), CDVDMsg::DEMUXER_DATA);
  EXPECT_EQ(Take(), CDVDMsg::DEMUXER_DATA);
  // The span starts at the last packet taken, not at the first one still queued: 3 s - 1 s = 2 s,
  // although a single packet is left.
  EXPECT_DOUBLE_EQ(m_queue.GetTimeSpan(), 2 * TIME_BASE);
  EXPECT_EQ(m_queue.GetDataSize(), 100);
}

// Flush removes one type at all priorities and returns how many went. Removing the control message
// must leave size and span alone; removing the data must bring both to zero.
TEST_F(DVDMessageQueueTest, FlushById)
{
  m_queue.SetDataLimit(1000);
  m_queue.Put(Data(100, 0));
  m_queue.Put(Data(100, TIME_BASE));
  m_queue.Put(new CDVDMsg(CDVDMsg::GENERAL_PURGE), 1);

  EXPECT_EQ(m_queue.Flush(CDVDMsg::GENERAL_PURGE), 1);
  EXPECT_EQ(m_queue.CountOfType(CDVDMsg::GENERAL_PURGE), 0);
  EXPECT_EQ(m_queue.GetDataSize(), 200);
  EXPECT_DOUBLE_EQ(m_queue.GetTimeSpan(), TIME_BASE);

  EXPECT_EQ(m_queue.Flush(CDVDMsg::DEMUXER_DATA), 2);
  EXPECT_EQ(m_queue.CountOfType(CDVDMsg::DEMUXER_DATA), 0);
  EXPECT_EQ(m_queue.GetDataSize(), 0);
  EXPECT_DOUBLE_EQ(m_queue.GetTimeSpan(), 0.0);
  EXPECT_TRUE(m_queue.IsEmpty());
}

TEST_F(DVDMessageQueueTest, AbortWakesABlockedReaderAtOnce)
{
  std::atomic<int> result{MSGQ_SUCCESS};
  std::thread reader([&] {
    CDVDMsg* msg = nullptr;
    result = m_queue.Get(&msg, 20000);
  });
  // Gives the reader time to block. Its own time-out is 20 s, so returning within 2 s can only be
  // the abort's doing.
  std::this_thread::sleep_for(100ms);
  const auto start = Clock::now();
  m_queue.Abort();
  reader.join();
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_EQ(result.load(), MSGQ_ABORT);

  // Writers still succeed while aborted.
  EXPECT_EQ(m_queue.Put(new CDVDMsg(CDVDMsg::GENERAL_EOF)), MSGQ_SUCCESS);
}

// Put takes the reference even when it fails, so a caller must not release or use the message
// afterwards. The counter goes to 1 through End and to 2 through the refused Put.
TEST_F(DVDMessageQueueTest, PutAfterEndReleasesTheMessage)
{
  std::atomic<int> deleted{0};
  m_queue.Put(new CCountedMsg(CDVDMsg::GENERAL_EOF, deleted));
  m_queue.End();
  EXPECT_EQ(deleted.load(), 1);
  EXPECT_FALSE(m_queue.IsInited());
  EXPECT_EQ(m_queue.CountOfType(CDVDMsg::GENERAL_EOF), 0);

  EXPECT_EQ(m_queue.Put(new CCountedMsg(CDVDMsg::GENERAL_EOF, deleted)), MSGQ_NOT_INITIALIZED);
  EXPECT_EQ(deleted.load(), 2);
  // The check for an ended queue comes before the one for a null message, which on a running queue
  // gives MSGQ_INVALID_MSG.
  EXPECT_EQ(m_queue.Put(nullptr), MSGQ_NOT_INITIALIZED);
  CDVDMsg* msg = nullptr;
  EXPECT_EQ(m_queue.Get(&msg, 0), MSGQ_NOT_INITIALIZED);
}

TEST_F(DVDMessageQueueTest, NullMessageIsRefused)
{
  EXPECT_EQ(m_queue.Put(nullptr), MSGQ_INVALID_MSG);
}

TEST(DVDMessageQueueDryTest, WarnsOncePerDryRun)
{
  const char* warning = "asked for new data packet, with nothing available";
  const struct
  {
    const char* owner;
    // Total over both halves of the test, one warning from each for audio and video.
    size_t warnings;
  } cases[] = {{"audio", 2}, {"video", 2}, {"teletext", 0}, {"rds", 0}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.owner);
    testsupport::CLogCapture log;
    ASSERT_TRUE(log.IsOpen());
    CDVDMessageQueue queue(c.owner);
    queue.Init();
    CDVDMsg* msg = nullptr;

    // Fresh: already counted as told.
    queue.Get(&msg, 0);
    queue.Put(Data(10));
    queue.Put(Data(10));
    // Taken while more is queued: the next dry read warns, once.
    ASSERT_EQ(queue.Get(&msg, 0), MSGQ_SUCCESS);
    msg->Release();
    ASSERT_EQ(queue.Get(&msg, 0), MSGQ_SUCCESS);
    msg->Release();
    // The first of these two reads finds the queue dry and warns; the second belongs to the same
    // dry run and stays silent.
    queue.Get(&msg, 0);
    queue.Get(&msg, 0);
    size_t warnings = log.Count(warning);
    // The log folds a repeated line: start a fresh file.
    log.TakeText();
    // A priority-1 reader is never told.
    int priority = 1;
    queue.Put(Data(10));
    queue.Put(Data(10));
    ASSERT_EQ(queue.Get(&msg, 0), MSGQ_SUCCESS);
    msg->Release();
    ASSERT_EQ(queue.Get(&msg, 0), MSGQ_SUCCESS);
    msg->Release();
    queue.Get(&msg, 0, priority);
    queue.Get(&msg, 0);
    warnings += log.Count(warning);
    EXPECT_EQ(warnings, c.warnings);
  }
}

// The time-out must run from the start of the call. Each put of a priority-0 message, 20 ms apart,
// may wake the reader, and a wait begun afresh every time would never reach 300 ms.
TEST_F(DVDMessageQueueTest, ControlReaderTimesOutWhileDataKeepsArriving)
{
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop)
    {
      m_queue.Put(new CDVDMsg(CDVDMsg::GENERAL_RESYNC), 0);
      std::this_thread::sleep_for(20ms);
    }
  });
  CDVDMsg* msg = nullptr;
  int priority = 1;
  const auto start = Clock::now();
  const int result = m_queue.Get(&msg, 300, priority);
  // Taken before the join, so that the writer's last sleep is not measured.
  const auto took = Clock::now() - start;
  stop = true;
  writer.join();
  EXPECT_EQ(result, MSGQ_EXPIRED);
  EXPECT_GE(took, 290ms);
  EXPECT_LT(took, 3s);
}

// WaitUntilEmpty queues a synchronize message behind the data and returns once the reader has
// answered it. The reader therefore has to take part; here it records how much data it had taken
// when the message came.
TEST_F(DVDMessageQueueTest, WaitUntilEmptyReturnsOnceEarlierDataIsTaken)
{
  for (int i = 0; i < 3; ++i)
    m_queue.Put(Data(10, i * TIME_BASE));
  std::atomic<int> taken{0};
  std::atomic<int> takenAtSync{-1};
  std::thread owner([&] {
    CDVDMsg* msg = nullptr;
    while (!MSGQ_IS_ERROR(m_queue.Get(&msg, 1000)))
    {
      // A read that times out is no error and brings no message, so the loop tries again.
      if (msg == nullptr)
        continue;
      if (msg->IsType(CDVDMsg::GENERAL_SYNCHRONIZE))
      {
        takenAtSync = taken.load();
        while (!static_cast<CDVDMsgGeneralSynchronize*>(msg)->Wait(100, SYNC_BY_AUDIO))
        {}
      }
      else
      {
        // Makes the three packets last about 90 ms, so that a return too early would find fewer
        // than 3 taken.
        std::this_thread::sleep_for(30ms);
        ++taken;
      }
      msg->Release();
    }
  });
  m_queue.WaitUntilEmpty();
  EXPECT_EQ(taken.load(), 3);
  EXPECT_EQ(takenAtSync.load(), 3);
  // Makes the reader's Get return an error, which ends its loop; the join would otherwise hang.
  m_queue.Abort();
  owner.join();
}

// Nobody reads this queue, so the synchronize message is never answered and only the abort can end
// the wait.
TEST_F(DVDMessageQueueTest, WaitUntilEmptyEndsOnAbort)
{
  m_queue.Put(Data(10));
  std::thread aborter([&] {
    std::this_thread::sleep_for(200ms);
    m_queue.Abort();
  });
  const auto start = Clock::now();
  m_queue.WaitUntilEmpty();
  EXPECT_LT(Clock::now() - start, 5s);
  aborter.join();
}

} // namespace
