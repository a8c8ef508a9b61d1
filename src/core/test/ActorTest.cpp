#include "core/Actor.h"
#include "core/Event.h"
#include "testsupport/Sanitizers.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
std::atomic<long> liveAllocations{0};

// Allocations made and not yet freed. Under AddressSanitizer its own leak
// check sees every lost message and payload, and the count stays 0; without
// it, the count shows the same losses while the test runs.
long LiveAllocations()
{
  return liveAllocations.load();
}
} // namespace

#ifndef PEMTAR_ASAN
// The plain operators counted; the array, nothrow and sized forms come here.
void* operator new(std::size_t size)
{
  void* memory = std::malloc(size ? size : 1);
  if (!memory)
    throw std::bad_alloc();
  ++liveAllocations;
  return memory;
}

void operator delete(void* memory) noexcept
{
  if (!memory)
    return;
  --liveAllocations;
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
  operator delete(memory);
}
#endif

namespace
{
// The pool is the only place messages live when nobody holds one, so its size
// is the number of messages the port has allocated.
class TestProtocol : public Actor::Protocol
{
public:
  TestProtocol() : Protocol("test", &inEvent, &outEvent) {}

  size_t PoolSize()
  {
    CScopedLock lock(criticalSection);
    return freeMessageQueue.size();
  }

  CCriticalSection& PortLock() { return criticalSection; }

  CEvent inEvent;
  CEvent outEvent;
};

std::vector<uint8_t> Pattern(int size, uint8_t seed)
{
  std::vector<uint8_t> bytes(size);
  for (int i = 0; i < size; ++i)
    bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

bool PayloadInsideMessage(const Actor::Message* msg)
{
  const auto* begin = reinterpret_cast<const uint8_t*>(msg);
  return msg->data >= begin && msg->data < begin + sizeof(Actor::Message);
}

std::vector<int> DrainOut(Actor::Protocol& port)
{
  std::vector<int> signals;
  Actor::Message* msg;
  while (port.ReceiveOutMessage(&msg))
  {
    signals.push_back(msg->signal);
    msg->Release();
  }
  return signals;
}

// Answers every out message with `signal + 100` and a copy of its first int;
// `delay` keeps the answer back for a while.
void ServeUntil(TestProtocol& port, const std::atomic<bool>& stop,
                std::chrono::microseconds (*delay)(int))
{
  int served = 0;
  while (!stop)
  {
    port.outEvent.WaitMSec(20);
    Actor::Message* msg;
    while (port.ReceiveOutMessage(&msg))
    {
      std::this_thread::sleep_for(delay(served++));
      int value = 0;
      if (msg->data)
        std::memcpy(&value, msg->data, sizeof(value));
      msg->Reply(msg->signal + 100, &value, sizeof(value));
      msg->Release();
    }
  }
}
} // namespace

TEST(ActorProtocol, PayloadOfUpTo32BytesLivesInTheMessage)
{
  struct Case
  {
    int size;
    bool inside;
  };
  const Case cases[] = {{0, true}, {1, true}, {32, true}, {33, false}, {500, false}};
  TestProtocol port;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.size);
    const std::vector<uint8_t> payload = Pattern(c.size, static_cast<uint8_t>(c.size));
    const uint8_t dummy = 0;
    // From the second case on the message comes from the pool.
    const long before = LiveAllocations();
    ASSERT_TRUE(port.SendOutMessage(4, c.size ? payload.data() : &dummy, c.size));
    Actor::Message* msg = nullptr;
    ASSERT_TRUE(port.ReceiveOutMessage(&msg));
    ASSERT_NE(nullptr, msg->data);
    EXPECT_EQ(c.inside, PayloadInsideMessage(msg));
    EXPECT_EQ(payload, std::vector<uint8_t>(msg->data, msg->data + c.size));
    EXPECT_EQ(0, msg->payloadSize);
    msg->Release();
    if (c.size > 0)
    {
      EXPECT_EQ(before, LiveAllocations()) << "the payload outlived its message's release";
    }
  }

  ASSERT_TRUE(port.SendOutMessage(5));
  Actor::Message* msg = nullptr;
  ASSERT_TRUE(port.ReceiveOutMessage(&msg));
  EXPECT_EQ(nullptr, msg->data);
  msg->Release();
  EXPECT_EQ(1u, port.PoolSize()); // every message above reused the same one
}

TEST(ActorProtocol, RepliesTravelInTheOppositeDirection)
{
  TestProtocol port;
  const int value = 42;
  ASSERT_TRUE(port.SendOutMessage(1, &value, sizeof(value)));
  EXPECT_TRUE(port.outEvent.WaitMSec(0));
  EXPECT_FALSE(port.inEvent.WaitMSec(0));

  Actor::Message* out = nullptr;
  ASSERT_TRUE(port.ReceiveOutMessage(&out));
  EXPECT_TRUE(out->isOut);
  Actor::Message* none = nullptr;
  EXPECT_FALSE(port.ReceiveOutMessage(&none));
  ASSERT_TRUE(out->Reply(2, &value, sizeof(value)));
  out->Release();
  EXPECT_TRUE(port.inEvent.WaitMSec(0));

  Actor::Message* in = nullptr;
  ASSERT_TRUE(port.ReceiveInMessage(&in));
  EXPECT_EQ(2, in->signal);
  EXPECT_FALSE(in->isOut);
  EXPECT_EQ(0, std::memcmp(&value, in->data, sizeof(value)));

  // The driving side answering an in message sends it out again.
  ASSERT_TRUE(in->Reply(3));
  in->Release();
  EXPECT_EQ(std::vector<int>{3}, DrainOut(port));
  EXPECT_FALSE(port.ReceiveInMessage(&in));
}

TEST(ActorProtocol, SyncSendWithoutAnswerTimesOutAndALateReplyMakesNothing)
{
  TestProtocol port;
  Actor::Message* reply = reinterpret_cast<Actor::Message*>(&port); // must be overwritten
  const int value = 7;
  EXPECT_FALSE(port.SendOutMessageSync(9, &reply, 10, &value, sizeof(value)));
  EXPECT_EQ(nullptr, reply);
  EXPECT_EQ(0u, port.PoolSize()); // the sender's release alone does not free it

  Actor::Message* msg = nullptr;
  ASSERT_TRUE(port.ReceiveOutMessage(&msg));
  EXPECT_EQ(9, msg->signal);
  EXPECT_TRUE(msg->isSync);
  ASSERT_TRUE(msg->Reply(10, &value, sizeof(value)));
  EXPECT_EQ(nullptr, msg->replyMessage);
  EXPECT_EQ(0u, port.PoolSize()); // no reply message was taken from the pool

  msg->Release();
  EXPECT_EQ(1u, port.PoolSize());
  Actor::Message* in = nullptr;
  EXPECT_FALSE(port.ReceiveInMessage(&in));
}

TEST(ActorProtocol, SyncSendGetsAReplyMadeBeforeTheTimeOut)
{
  TestProtocol port;
  std::atomic<bool> stop{false};
  std::thread actor(ServeUntil, std::ref(port), std::cref(stop),
                    [](int) { return std::chrono::microseconds(0); });

  const int value = 1234;
  Actor::Message* reply = nullptr;
  const bool ok = port.SendOutMessageSync(5, &reply, 10000, &value, sizeof(value));
  stop = true;
  actor.join();

  ASSERT_TRUE(ok);
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ(105, reply->signal);
  EXPECT_FALSE(reply->isOut);
  int echoed = 0;
  std::memcpy(&echoed, reply->data, sizeof(echoed));
  EXPECT_EQ(value, echoed);
  reply->Release();
  EXPECT_EQ(2u, port.PoolSize());
}

TEST(ActorProtocol, RepliesRacingTheTimeOutAreNeitherLostNorLeaked)
{
  const long before = LiveAllocations();
  {
    TestProtocol port;
    std::atomic<bool> stop{false};
    // Answers land just before, around and after the short time-outs.
    std::thread actor(ServeUntil, std::ref(port), std::cref(stop),
                      [](int n) { return std::chrono::microseconds((n % 5) * 400); });

    for (int i = 0; i < 150; ++i)
    {
      // Every fourth send waits long enough to be sure of its answer.
      const bool patient = i % 4 == 3;
      Actor::Message* reply = nullptr;
      const bool ok = port.SendOutMessageSync(1, &reply, patient ? 10000 : 1, &i, sizeof(i));
      EXPECT_EQ(ok, reply != nullptr);
      if (patient)
      {
        EXPECT_TRUE(ok) << i;
      }
      if (!ok)
        continue;
      int echoed = -1;
      std::memcpy(&echoed, reply->data, sizeof(echoed));
      EXPECT_EQ(i, echoed); // never the answer to an earlier message
      reply->Release();
    }
    stop = true;
    actor.join();

    Actor::Message* in = nullptr;
    EXPECT_FALSE(port.ReceiveInMessage(&in));
  }
  // A reply made after a time-out and dropped, or a message nobody returns
  // to the pool, outlives the port.
  EXPECT_EQ(before, LiveAllocations());
}

TEST(ActorProtocol, ReplyMadeWhileTheSenderGivesUpGoesToTheSender)
{
  // The actor holds the port lock across the sender's time-out and replies
  // only then, so the sender finds the reply on its time-out path.
  for (int attempt = 0; attempt < 20; ++attempt)
  {
    TestProtocol port;
    Actor::Message* reply = nullptr;
    auto sender = std::async(std::launch::async,
                             [&] { return port.SendOutMessageSync(3, &reply, 30); });
    ASSERT_TRUE(port.outEvent.WaitMSec(10000));
    Actor::Message* msg = nullptr;
    ASSERT_TRUE(port.ReceiveOutMessage(&msg));
    {
      CScopedLock lock(port.PortLock());
      if (msg->isSyncTimeout)
      {
        // Too slow to get here: the sender gave up first; try again.
        lock.Leave();
        msg->Release();
        EXPECT_FALSE(sender.get());
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      msg->Reply(4);
    }
    msg->Release();
    ASSERT_TRUE(sender.get());
    ASSERT_NE(nullptr, reply);
    EXPECT_EQ(4, reply->signal);
    reply->Release();
    EXPECT_EQ(2u, port.PoolSize());
    return;
  }
  GTEST_SKIP() << "the sender always gave up before the actor took the lock";
}

TEST(ActorProtocol, DeferredDirectionsKeepTheirMessagesInOrder)
{
  TestProtocol port;
  for (int signal : {1, 2, 3})
    port.SendOutMessage(signal);
  port.SendInMessage(4);

  port.DeferOut(true);
  port.DeferIn(true);
  Actor::Message* msg = nullptr;
  EXPECT_FALSE(port.ReceiveOutMessage(&msg));
  EXPECT_FALSE(port.ReceiveInMessage(&msg));
  port.Purge(); // deferred messages stay
  port.DeferIn(false);
  port.Purge(); // the in message goes
  EXPECT_FALSE(port.ReceiveInMessage(&msg));
  EXPECT_EQ(std::vector<int>{}, DrainOut(port));

  port.DeferOut(false);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), DrainOut(port));
}

TEST(ActorProtocol, PurgeOutRemovesOnlyItsSignalEvenWhenDeferred)
{
  TestProtocol port;
  const std::vector<uint8_t> big = Pattern(64, 1);
  for (int signal : {1, 2, 1, 3, 1, 2})
    port.SendOutMessage(signal, big.data(), static_cast<int>(big.size()));
  port.DeferOut(true);
  port.PurgeOut(1);
  EXPECT_EQ(3u, port.PoolSize());
  port.DeferOut(false);
  EXPECT_EQ((std::vector<int>{2, 3, 2}), DrainOut(port));
  EXPECT_EQ(6u, port.PoolSize());
}

TEST(ActorProtocol, SteadyTrafficReusesThePool)
{
  TestProtocol port;
  const std::vector<uint8_t> big = Pattern(40, 3);
  size_t afterFirst = 0;
  for (int i = 0; i < 1000; ++i)
  {
    port.SendOutMessage(1, big.data(), static_cast<int>(big.size()));
    Actor::Message* out = nullptr;
    ASSERT_TRUE(port.ReceiveOutMessage(&out));
    out->Reply(2, big.data(), static_cast<int>(big.size()));
    out->Release();
    Actor::Message* in = nullptr;
    ASSERT_TRUE(port.ReceiveInMessage(&in));
    in->Release();
    if (i == 0)
      afterFirst = port.PoolSize();
  }
  EXPECT_EQ(2u, afterFirst);
  EXPECT_EQ(afterFirst, port.PoolSize());

  // The same with synchronous exchanges against an actor thread.
  std::atomic<bool> stop{false};
  std::thread actor(ServeUntil, std::ref(port), std::cref(stop),
                    [](int) { return std::chrono::microseconds(0); });
  int replied = 0;
  for (int i = 0; i < 300; ++i)
  {
    Actor::Message* reply = nullptr;
    if (!port.SendOutMessageSync(1, &reply, 10000, &i, sizeof(i)))
      continue;
    ++replied;
    reply->Release();
  }
  stop = true;
  actor.join();
  EXPECT_EQ(300, replied);
  EXPECT_LE(port.PoolSize(), 3u);
}

TEST(ActorProtocol, DestroyingAPortFreesDeferredMessages)
{
  const std::vector<uint8_t> big = Pattern(100, 9);
  const long before = LiveAllocations();
  auto port = std::make_unique<TestProtocol>();
  port->SendOutMessage(1, big.data(), static_cast<int>(big.size()));
  port->SendInMessage(2, big.data(), static_cast<int>(big.size()));
  port->DeferOut(true);
  port->DeferIn(true);
  port.reset();
  EXPECT_EQ(before, LiveAllocations()); // messages and payloads alike
}
