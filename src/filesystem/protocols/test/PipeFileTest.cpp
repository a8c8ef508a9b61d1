/*
 * Tests in-process pipes by writing through one file object and reading through another, in
 * several tests from two threads. The objects find each other by name in a process-wide manager,
 * and each test takes a fresh name from it. The writer opens first because a reader can only join
 * a pipe that already exists. After SetEndOfData a reader drains what is left and then gets 0
 * instead of waiting.
 */
#include "filesystem/protocols/PipeFile.h"

#include "filesystem/DirectoryCache.h"
#include "filesystem/File.h"
#include "filesystem/protocols/PipesManager.h"
#include "paths/URL.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using XFILE::CFile;
using XFILE::CPipeFile;
using XFILE::Pipe;
using XFILE::PipesManager;

namespace
{

using Clock = std::chrono::steady_clock;

long long MillisSince(Clock::time_point start)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Gives the expected byte for any position, so the reader needs no copy of the data. The first
// term repeats every 253 bytes; the shifted term changes every 65536, so a misplaced block shows
// up. Position 10 gives 37, position 65546 gives 46.
char StreamByte(int64_t position)
{
  return static_cast<char>((position * 29 + (position >> 16)) % 253);
}

class PipeFileTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    // The listing cache outlives each test, so it is emptied before and after.
    XFILE::CDirectoryCache::GetInstance().Clear();
    m_name = PipesManager::GetInstance().MakeUniqueName();
  }
  void TearDown() override { XFILE::CDirectoryCache::GetInstance().Clear(); }

  std::string m_name;
};

} // namespace

TEST_F(PipeFileTest, NamesCountFromOneAndAreUniqueForWriting)
{
  // A manager of its own counts from 1, whatever names other tests drew from the shared one.
  PipesManager manager;
  EXPECT_EQ(manager.MakeUniqueName(), "pipe://1/");
  EXPECT_EQ(manager.MakeUniqueName(), "pipe://2/");
  Pipe* unnamed = manager.CreatePipe("");
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->GetName(), "pipe://3/");
  EXPECT_EQ(manager.CreatePipe("pipe://3/"), nullptr) << "a name in use";
  manager.ClosePipe(unnamed);
  EXPECT_FALSE(manager.Exists("pipe://3/")) << "the last reference unlists it";
  Pipe* again = manager.CreatePipe("pipe://3/");
  ASSERT_NE(again, nullptr);
  manager.ClosePipe(again);

  // Through the front object: a second writer of one name is refused.
  CFile writer;
  ASSERT_TRUE(writer.OpenForWrite(m_name));
  EXPECT_TRUE(CFile::Exists(m_name, false));
  EXPECT_FALSE(CFile().OpenForWrite(m_name));
  EXPECT_FALSE(CFile().Open("pipe://999999/")) << "nobody created it";
  writer.Close();
  EXPECT_FALSE(CFile::Exists(m_name, false));
}

TEST_F(PipeFileTest, HundredMebibytesReachAReaderIntact)
{
  constexpr int64_t Total = 100 * 1024 * 1024;
  CPipeFile writer;
  ASSERT_TRUE(writer.OpenForWrite(CURL(m_name)));
  CFile reader;
  ASSERT_TRUE(reader.Open(m_name));

  std::thread producer([&] {
    // 65539 bytes against reads of up to 100000 keeps the block borders from lining up. The 100
    // MiB take 1600 writes, the last one of 60739 bytes.
    std::vector<char> block(65536 + 3);
    for (int64_t at = 0; at < Total;)
    {
      const size_t n = static_cast<size_t>(std::min<int64_t>(block.size(), Total - at));
      for (size_t i = 0; i < n; ++i)
        block[i] = StreamByte(at + static_cast<int64_t>(i));
      if (writer.Write(block.data(), n) != static_cast<ssize_t>(n))
        return;
      at += static_cast<int64_t>(n);
    }
    // Ends the reader's loop: once the pipe is drained, Read returns 0 rather than waiting for
    // more.
    writer.SetEndOfData();
  });

  std::vector<char> buffer(100000);
  int64_t position = 0;
  bool intact = true;
  while (true)
  {
    const ssize_t n = reader.Read(buffer.data(), buffer.size());
    ASSERT_GE(n, 0);
    if (n == 0)
      break;
    // Stops at the first wrong byte, so one mismatch settles the result.
    for (ssize_t i = 0; i < n && intact; ++i)
      intact = buffer[static_cast<size_t>(i)] == StreamByte(position + i);
    ASSERT_TRUE(intact) << "near " << position;
    position += n;
  }
  producer.join();
  EXPECT_EQ(position, Total);
  EXPECT_EQ(reader.GetPosition(), 0) << "nothing moves a pipe's position";

  const auto start = Clock::now();
  EXPECT_EQ(reader.Read(buffer.data(), buffer.size()), 0);
  EXPECT_LT(MillisSince(start), 100) << "the end of data answers at once";
}

TEST_F(PipeFileTest, DataStaysReadableAfterTheWriterCloses)
{
  CPipeFile reader;
  {
    // The inner scope destroys the writer while its 11 bytes are still unread.
    CPipeFile writer;
    ASSERT_TRUE(writer.OpenForWrite(CURL(m_name)));
    writer.SetLength(11);
    ASSERT_TRUE(reader.Open(CURL(m_name)));
    struct stat st = {};
    ASSERT_EQ(reader.Stat(&st), 0);
    EXPECT_EQ(st.st_size, -1) << "the reader's own length is unknown";
    ASSERT_EQ(writer.Stat(&st), 0);
    EXPECT_EQ(st.st_size, 11);
    EXPECT_EQ(writer.Write("hello world", 11), 11);
    writer.SetEndOfData();
  }
  EXPECT_TRUE(PipesManager::GetInstance().Exists(m_name)) << "the reader still holds it";
  EXPECT_EQ(reader.AvailableToRead(), 11);
  char text[32] = {};
  EXPECT_EQ(reader.Read(text, sizeof(text)), 11);
  EXPECT_STREQ(text, "hello world");
  EXPECT_EQ(reader.Read(text, sizeof(text)), 0);
  reader.Close();
  EXPECT_FALSE(PipesManager::GetInstance().Exists(m_name));
  EXPECT_EQ(reader.Read(text, sizeof(text)), -1) << "closed";
  EXPECT_EQ(reader.Seek(0, SEEK_SET), -1);
}

TEST_F(PipeFileTest, WritesThatCannotFitDoNotHangTheWriter)
{
  CPipeFile writer;
  ASSERT_TRUE(writer.OpenForWrite(CURL(m_name)));
  const std::vector<char> full(Pipe::BufferSize, 'x');

  // Larger than the ring: it could never go in.
  auto start = Clock::now();
  std::vector<char> huge(Pipe::BufferSize + 1, 'y');
  EXPECT_EQ(writer.Write(huge.data(), huge.size()), -1);
  EXPECT_LT(MillisSince(start), 100);

  // Exactly the free space goes in at once.
  start = Clock::now();
  ASSERT_EQ(writer.Write(full.data(), full.size()), static_cast<ssize_t>(full.size()));
  EXPECT_LT(MillisSince(start), 100);

  // A writer waiting on a full pipe is released when its only reader closes.
  auto reader = std::make_unique<CPipeFile>();
  ASSERT_TRUE(reader->Open(CURL(m_name)));
  char byte = 0;
  // Takes one byte out of the full pipe, leaving room for 1, so the 1000 bytes written next have
  // to wait.
  ASSERT_EQ(reader->Read(&byte, 1), 1);
  std::atomic<ssize_t> result{0};
  std::atomic<bool> done{false};
  std::thread producer([&] {
    result = writer.Write(full.data(), 1000);
    done = true;
  });
  // Gives the producer time to get into its wait; otherwise the reader might close before the
  // write began.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(done) << "the writer waits for room while a reader is there";
  start = Clock::now();
  // Destroying the last reader means that no room can ever appear, so the waiting write must give
  // up with -1.
  reader.reset();
  producer.join();
  EXPECT_EQ(result, -1);
  EXPECT_LT(MillisSince(start), 1000);
}

TEST_F(PipeFileTest, AReaderMakesRoomForAWaitingWriter)
{
  CPipeFile writer;
  ASSERT_TRUE(writer.OpenForWrite(CURL(m_name)));
  CPipeFile reader;
  ASSERT_TRUE(reader.Open(CURL(m_name)));
  const std::vector<char> full(Pipe::BufferSize, 'x');
  ASSERT_EQ(writer.Write(full.data(), full.size()), static_cast<ssize_t>(full.size()));

  std::thread producer([&] { EXPECT_EQ(writer.Write("abc", 3), 3); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<char> buffer(1024 * 1024);
  // Frees 1 MiB, far more than the three bytes the producer is waiting to write.
  ASSERT_EQ(reader.Read(buffer.data(), buffer.size()), static_cast<ssize_t>(buffer.size()));
  // Joined first so that "abc" is in the pipe before the count: the ring size less 1 MiB plus 3.
  producer.join();
  EXPECT_EQ(reader.AvailableToRead(), Pipe::BufferSize - 1024 * 1024 + 3);
  reader.Flush();
  EXPECT_EQ(reader.AvailableToRead(), 0) << "a flush discards";
}
