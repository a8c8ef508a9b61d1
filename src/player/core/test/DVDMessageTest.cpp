#include "core/Log.h"
#include "core/LogLevels.h"
#include "player/core/DVDMessageQueue.h"
#include "player/core/DVDMsg.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

// Counts its destructions, so a test sees a message freed exactly once.
class CCountedMsg : public CDVDMsg
{
public:
  CCountedMsg(Message id, std::atomic<int>& deleted) : CDVDMsg(id), m_deleted(deleted) {}
  ~CCountedMsg() override { ++m_deleted; }

private:
  std::atomic<int>& m_deleted;
};

DemuxPacket* Packet(int size, double dts, double pts)
{
  DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(size);
  packet->iSize = size;
  packet->dts = dts;
  packet->pts = pts;
  return packet;
}

TEST(DVDMsgTest, IdsKeepTheirValues)
{
  const struct
  {
    CDVDMsg::Message id;
    int value;
  } cases[] = {
      {CDVDMsg::GENERAL_ANY, 1000},         {CDVDMsg::GENERAL_RESYNC, 1001},
      {CDVDMsg::GENERAL_SYNCHRONIZE, 1005}, {CDVDMsg::GENERAL_EOF, 1008},
      {CDVDMsg::PLAYER_AUDIO_STREAM, 1009}, {CDVDMsg::PLAYER_SEEK_TIME, 1014},
      {CDVDMsg::PLAYER_SETSPEED, 1016},     {CDVDMsg::PLAYER_CHANNEL_SWITCH, 1022},
      {CDVDMsg::PLAYER_STATE_STAMP, 1024},  {CDVDMsg::DEMUXER_DATA, 1025},
      {CDVDMsg::DEMUXER_RESTART, 1026},     {CDVDMsg::VIDEO_SET_ASPECT, 1028},
      {CDVDMsg::SUBTITLE_PALETTE, 1030},    {CDVDMsg::SUBTITLE_OPEN_FILE, 1031},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<int>(c.id), c.value);
}

TEST(DVDMsgTest, MessageInTwoQueuesIsFreedOnce)
{
  std::atomic<int> deleted{0};
  CDVDMessageQueue audio("audio");
  CDVDMessageQueue video("video");
  audio.Init();
  video.Init();

  auto* msg = new CCountedMsg(CDVDMsg::GENERAL_RESET_DECODER, deleted);
  ASSERT_EQ(audio.Put(msg->AddRef()), MSGQ_SUCCESS);
  ASSERT_EQ(video.Put(msg), MSGQ_SUCCESS);

  std::thread reader([&] {
    CDVDMsg* taken = nullptr;
    if (video.Get(&taken, 5000) == MSGQ_SUCCESS)
      taken->Release();
  });
  audio.Flush(CDVDMsg::GENERAL_ANY);
  reader.join();
  EXPECT_EQ(deleted.load(), 1);
}

TEST(DVDMsgTest, LastReleaseOfDemuxerDataFreesItsPacket)
{
  // A leak or a double free shows under AddressSanitizer.
  auto* msg = new CDVDMsgDemuxerPacket(Packet(188, 0, 0));
  EXPECT_EQ(msg->GetPacketSize(), 188);
  msg->AddRef();
  EXPECT_EQ(msg->Release(), 1);
  EXPECT_EQ(msg->Release(), 0);

  auto* empty = new CDVDMsgDemuxerPacket(nullptr);
  EXPECT_EQ(empty->GetPacketSize(), 0);
  EXPECT_EQ(empty->Release(), 0);
}

// What a stand-in stream player does with a synchronize it takes.
enum class Answer
{
  Wait, // marks its bit and waits for the others
  Drop, // releases it without waiting
};

// A stream player's loop: takes messages until its queue is aborted and
// answers each synchronize as told.
class CStreamPlayerLoop
{
public:
  CStreamPlayerLoop(const char* name, uint32_t source, Answer answer)
      : m_queue(name), m_source(source), m_answer(answer)
  {
    m_queue.Init();
    m_thread = std::thread([this] { Run(); });
  }
  ~CStreamPlayerLoop()
  {
    m_queue.Abort();
    m_thread.join();
    m_queue.End();
  }

  CDVDMessageQueue& Queue() { return m_queue; }

private:
  void Run()
  {
    CDVDMsg* msg = nullptr;
    while (!MSGQ_IS_ERROR(m_queue.Get(&msg, 1000)))
    {
      if (msg == nullptr)
        continue;
      if (msg->IsType(CDVDMsg::GENERAL_SYNCHRONIZE) && m_answer == Answer::Wait)
      {
        auto* sync = static_cast<CDVDMsgGeneralSynchronize*>(msg);
        while (!sync->Wait(100, m_source))
        {}
      }
      msg->Release();
    }
  }

  CDVDMessageQueue m_queue;
  uint32_t m_source;
  Answer m_answer;
  std::thread m_thread;
};

TEST(DVDMsgTest, SynchronizeWithTwoStreamPlayers)
{
  const struct
  {
    const char* name;
    uint32_t sources;
    Answer audio;
    Answer video;
  } cases[] = {
      {"both wait", SYNC_BY_AUDIO | SYNC_BY_VIDEO, Answer::Wait, Answer::Wait},
      {"default sources, both wait", 0, Answer::Wait, Answer::Wait},
      {"audio drops it", 0, Answer::Drop, Answer::Wait},
      {"both drop it", 0, Answer::Drop, Answer::Drop},
      {"audio alone asked", SYNC_BY_AUDIO, Answer::Wait, Answer::Drop},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    CStreamPlayerLoop audio("audio", SYNC_BY_AUDIO, c.audio);
    CStreamPlayerLoop video("video", SYNC_BY_VIDEO, c.video);

    // The global time-out is far beyond what any case may take.
    auto* sync = new CDVDMsgGeneralSynchronize(30000, c.sources);
    const auto start = Clock::now();
    audio.Queue().Put(sync->AddRef(), 1);
    video.Queue().Put(sync->AddRef(), 1);
    sync->WaitWithAbort(nullptr, SYNC_BY_OWNER);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    sync->Release();
  }
}

TEST(DVDMsgTest, SynchronizeAnsweredAtOnce)
{
  // Sources without the owner: nothing to wait for.
  auto* audioOnly = new CDVDMsgGeneralSynchronize(30000, SYNC_BY_AUDIO);
  audioOnly->AddRef();
  EXPECT_TRUE(audioOnly->Wait(0, SYNC_BY_OWNER));
  audioOnly->Release();
  audioOnly->Release();

  // Owner and audio hold it and audio has arrived: two bits, two references.
  auto* sync = new CDVDMsgGeneralSynchronize(30000, 0);
  sync->AddRef();
  EXPECT_FALSE(sync->Wait(0, SYNC_BY_AUDIO));
  const auto start = Clock::now();
  EXPECT_TRUE(sync->Wait(5000, SYNC_BY_OWNER));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  sync->Release();
  sync->Release();
}

TEST(DVDMsgTest, UnansweredSynchronizeEndsAtItsGlobalTimeout)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);

  // A queue holds it that nobody reads.
  CDVDMessageQueue audio("audio");
  audio.Init();
  auto* sync = new CDVDMsgGeneralSynchronize(350, 0);
  audio.Put(sync->AddRef());

  int falses = 0;
  while (!sync->Wait(100, SYNC_BY_OWNER))
    ++falses;
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);
  EXPECT_GE(falses, 2);
  // The log folds repeats of a line into one count.
  const std::string text = log.Text();
  EXPECT_EQ(testsupport::CountOf(text, "CDVDMsgGeneralSynchronize - timeout"), 1u);
  if (falses > 1)
  {
    EXPECT_NE(text.find("Previous line repeats " + std::to_string(falses - 1) + " times."),
              std::string::npos)
        << text;
  }
  EXPECT_EQ(testsupport::CountOf(text, "CDVDMsgGeneralSynchronize - global timeout"), 1u);
  sync->Release();
}

// The owner waits for a stream player that takes its time to reach the
// message, as one showing its last pictures at a film's end does: the
// looks of 100 ms that run out meanwhile are no time-out.
TEST(DVDMsgTest, AWaitLongerThanItsLooksIsNoTimeout)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  CDVDMessageQueue audio("audio");
  audio.Init();
  auto* sync = new CDVDMsgGeneralSynchronize(30000, 0);
  audio.Put(sync->AddRef());
  std::thread player([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    CDVDMsg* msg = nullptr;
    ASSERT_EQ(audio.Get(&msg, 1000), MSGQ_SUCCESS);
    static_cast<CDVDMsgGeneralSynchronize*>(msg)->Wait(100, SYNC_BY_AUDIO);
    msg->Release();
  });
  sync->WaitWithAbort(nullptr, SYNC_BY_OWNER);
  player.join();
  sync->Release();
  EXPECT_EQ(log.Text().find("CDVDMsgGeneralSynchronize - timeout"), std::string::npos)
      << log.Text();
}

// A stream player whose look runs out before the other player arrives puts
// the message back and looks again, as at every channel switch: no time-out.
TEST(DVDMsgTest, AStreamPlayersLooksThatRunOutAreNoTimeout)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  auto* sync = new CDVDMsgGeneralSynchronize(30000, SYNC_BY_AUDIO | SYNC_BY_VIDEO);
  sync->AddRef();
  std::thread video([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    while (!sync->Look(100, SYNC_BY_VIDEO))
    {}
  });
  int looks = 1;
  while (!sync->Look(100, SYNC_BY_AUDIO))
    ++looks;
  video.join();
  EXPECT_GE(looks, 2);
  sync->Release();
  sync->Release();
  EXPECT_EQ(log.Text().find("CDVDMsgGeneralSynchronize - timeout"), std::string::npos)
      << log.Text();
}

TEST(DVDMsgTest, WaitWithAbortStopsOnTheFlag)
{
  std::atomic<bool> abort{false};
  CDVDMessageQueue audio("audio");
  audio.Init();
  auto* sync = new CDVDMsgGeneralSynchronize(30000, 0);
  audio.Put(sync->AddRef());

  std::thread aborter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    abort = true;
  });
  const auto start = Clock::now();
  sync->WaitWithAbort(&abort, SYNC_BY_OWNER);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  aborter.join();
  sync->Release();
}

} // namespace
