// Demuxed packets from the player thread to a stream player: through the
// player's message queue against a bare deque, mutex and condition variable
// mailbox, in the same run. Both carry the same packets and are held to the
// same number in flight, as the player holds its queues to a fill level.

#include "player/core/DVDMessageQueue.h"
#include "player/core/DVDMsg.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <semaphore>
#include <thread>

#include <benchmark/benchmark.h>

namespace
{

// Times a million packet hand-overs from one thread to another, once per transport, and reports
// nanoseconds per message and their ratio. In both runs the calling thread takes a semaphore slot,
// makes a packet and puts it, while the consumer gets it, reads its size, lets go of it and gives
// the slot back. The clock stops only after the consumer is joined, so thread start-up and
// draining the last packets count on both sides.
constexpr int Messages = 1000000;
constexpr int PayloadBytes = 188;
constexpr std::ptrdiff_t InFlight = 1024;

using Clock = std::chrono::steady_clock;

DemuxPacket* MakePacket(int n)
{
  DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(PayloadBytes);
  packet->iSize = PayloadBytes;
  packet->dts = n * 40000.0;
  packet->pts = packet->dts;
  return packet;
}

Clock::duration ThroughQueue()
{
  CDVDMessageQueue queue("audio");
  queue.Init();
  // The semaphore lets 1024 packets of 188 bytes be in flight, 192,512 bytes of payload, a figure
  // far below this limit.
  queue.SetDataLimit(1 << 30);
  std::counting_semaphore<InFlight> slots(InFlight);
  const Clock::time_point start = Clock::now();
  std::thread consumer([&] {
    for (int n = 0; n < Messages; ++n)
    {
      CDVDMsg* msg = nullptr;
      if (queue.Get(&msg, 10000) != MSGQ_SUCCESS)
        return;
      // The cast relies on the producer loop putting nothing but CDVDMsgDemuxerPacket messages.
      benchmark::DoNotOptimize(static_cast<CDVDMsgDemuxerPacket*>(msg)->GetPacketSize());
      msg->Release();
      slots.release();
    }
  });
  for (int n = 0; n < Messages; ++n)
  {
    // Taking the slot before the packet is allocated makes 1024 the cap on live packets too, not
    // just on queued ones.
    slots.acquire();
    queue.Put(new CDVDMsgDemuxerPacket(MakePacket(n)));
  }
  consumer.join();
  return Clock::now() - start;
}

// The plain form of the same hand-over.
class CMailbox
{
public:
  void Put(DemuxPacket* packet)
  {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_packets.push_back(packet);
    }
    // Notifying after the lock is dropped spares the woken consumer a wait for the mutex.
    m_ready.notify_one();
  }
  DemuxPacket* Get()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers spurious wake-ups and a packet put before the wait began. The lock is
    // held again on return, so front and pop act on the same packet.
    m_ready.wait(lock, [this] { return !m_packets.empty(); });
    DemuxPacket* packet = m_packets.front();
    m_packets.pop_front();
    return packet;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<DemuxPacket*> m_packets;
};

Clock::duration ThroughMailbox()
{
  CMailbox mailbox;
  std::counting_semaphore<InFlight> slots(InFlight);
  const Clock::time_point start = Clock::now();
  std::thread consumer([&] {
    for (int n = 0; n < Messages; ++n)
    {
      DemuxPacket* packet = mailbox.Get();
      benchmark::DoNotOptimize(packet->iSize);
      CDVDDemuxUtils::FreeDemuxPacket(packet);
      slots.release();
    }
  });
  for (int n = 0; n < Messages; ++n)
  {
    slots.acquire();
    mailbox.Put(MakePacket(n));
  }
  consumer.join();
  return Clock::now() - start;
}

void BM_DemuxerDataQueueAgainstMailbox(benchmark::State& state)
{
  Clock::duration queueTime{};
  Clock::duration mailboxTime{};
  for (auto _ : state)
  {
    queueTime += ThroughQueue();
    mailboxTime += ThroughMailbox();
  }
  // With one iteration this is 1,000,000, so a run of 150 ms comes out as 150 ns per message.
  const double messages = static_cast<double>(state.iterations()) * Messages;
  const double queueNs = std::chrono::duration<double, std::nano>(queueTime).count() / messages;
  const double mailboxNs = std::chrono::duration<double, std::nano>(mailboxTime).count() / messages;
  state.counters["queue_ns_per_msg"] = queueNs;
  state.counters["mailbox_ns_per_msg"] = mailboxNs;
  // Goal: at most 1.5.
  state.counters["queue_over_mailbox"] = queueNs / mailboxNs;
}
BENCHMARK(BM_DemuxerDataQueueAgainstMailbox)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
