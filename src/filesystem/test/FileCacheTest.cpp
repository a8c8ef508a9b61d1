#include "filesystem/FileCache.h"

#include "core/Event.h"
#include "filesystem/CacheStrategy.h"
#include "filesystem/CircularCache.h"
#include "filesystem/File.h"
#include "filesystem/FileFactory.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/test/VfsTestSupport.h"
#include "jobs/CancelScope.h"
#include "paths/URL.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileCacheWiring.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using XFILE::CacheStatus;
using XFILE::CFile;
using XFILE::CFileCache;

namespace
{

constexpr int64_t MiB = 1024 * 1024;
using Clock = std::chrono::steady_clock;

// Within a 4096-byte block the values repeat every 251 bytes, and each new block shifts them by 7
// more, so data put a whole block or a ring's length off is noticed. Positions 0, 1 and 2 give 0,
// 131 and 11 (262 % 251); position 4096 gives 196, where the first term alone would give 189.
char PatternByte(int64_t position)
{
  return static_cast<char>((position * 131 + (position >> 12) * 7) % 251);
}

// The expected bytes for [from, from + count), worked out afresh. It knows no file length, so the
// caller keeps the range inside the source.
std::string PatternRange(int64_t from, size_t count)
{
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i)
    bytes[i] = PatternByte(from + static_cast<int64_t>(i));
  return bytes;
}

long long MillisSince(Clock::time_point start)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// What the slow source of the cache tests serves and what it saw.
struct SourceScript
{
  int64_t length = 0;
  // Bytes per second; 0 serves as fast as asked.
  int64_t rate = 0;
  int seekPossible = 1;
  // A seek there fails (-1 keeps the position).
  int64_t failSeekTo = -1;
  // Reads from there on fail.
  int64_t failReadFrom = -1;
  // Each read first takes this long.
  int readDelayMs = 0;
  // Reads from there on send nothing until the source's read is cut
  // (IoCancelRead), as a server that went quiet.
  int64_t quietFrom = -1;

  // Guards cut, seeks and served, which the source changes during the cache's calls while the
  // test's thread may look at them.
  std::mutex lock;
  std::condition_variable cutChanged;
  // Stays set until IoAllowRead, so a cut that comes before the source starts to wait still ends
  // that wait.
  bool cut = false;
  // Targets in the order asked, the failing ones included. An empty list proves that the cache
  // answered every seek itself.
  std::vector<int64_t> seeks;
  // How often each byte was read from the source.
  std::vector<uint8_t> served;
  // Atomic so that a test can poll it without the lock while the cache goes on filling.
  std::atomic<int64_t> bytesRead{0};
  // The largest read asked of the source.
  std::atomic<size_t> largestRead{0};
};

// The registered creator takes no arguments and captures nothing, so the sources it makes find
// their script here. Set it before a source is opened and keep it until the last one is gone.
SourceScript* g_script = nullptr;

// Answers from the script instead of from stored data. Position and pacing belong to the object,
// while all that a test sets or checks lives in the shared script and outlasts the source.
class CSlowSource : public XFILE::IFile
{
public:
  bool Open(const CURL&) override
  {
    m_position = 0;
    // Pacing counts from here, so the start time and m_served have to be reset together; an old
    // start would let a reopened source run ahead of its rate.
    m_opened = Clock::now();
    m_served = 0;
    return true;
  }
  bool Exists(const CURL&) override { return true; }
  int Stat(const CURL&, struct stat* buffer) override
  {
    *buffer = {};
    buffer->st_size = g_script->length;
    return 0;
  }
  ssize_t Read(void* buffer, size_t size) override
  {
    SourceScript& s = *g_script;
    if (size > s.largestRead)
      s.largestRead = size;
    if (s.readDelayMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(s.readDelayMs));
    // Waits on the condition instead of sleeping, so only a cut ends the read, and then as an
    // error. The predicate also covers a cut made before the wait began.
    if (s.quietFrom >= 0 && m_position >= s.quietFrom)
    {
      std::unique_lock<std::mutex> guard(s.lock);
      s.cutChanged.wait(guard, [&] { return s.cut; });
      return -1;
    }
    if (s.failReadFrom >= 0 && m_position >= s.failReadFrom)
      return -1;
    // The end of the data gives n = 0, the usual end of file. The two limits that follow cut a
    // read off exactly at a scripted point: with failReadFrom at 3 MiB + 5, a read of 64 KiB at 3
    // MiB delivers 5 bytes, and only the next one fails.
    size_t n = static_cast<size_t>(
        std::clamp<int64_t>(s.length - m_position, 0, static_cast<int64_t>(size)));
    if (s.failReadFrom >= 0)
      n = std::min<size_t>(n, static_cast<size_t>(s.failReadFrom - m_position));
    if (s.quietFrom >= 0)
      n = std::min<size_t>(n, static_cast<size_t>(s.quietFrom - m_position));
    for (size_t i = 0; i < n; ++i)
      static_cast<char*>(buffer)[i] = PatternByte(m_position + static_cast<int64_t>(i));
    {
      std::lock_guard<std::mutex> guard(s.lock);
      // Counting is on only when a test has sized the vector to the source's length before
      // opening; an empty one costs nothing.
      if (!s.served.empty())
        for (size_t i = 0; i < n; ++i)
          ++s.served[static_cast<size_t>(m_position) + i];
    }
    m_position += static_cast<int64_t>(n);
    s.bytesRead += static_cast<int64_t>(n);
    if (s.rate > 0)
    {
      // Paced from the open on, so that the average is the rate.
      m_served += static_cast<int64_t>(n);
      // Sleeps until the time at which all bytes so far are due, not for a time per read, so
      // delays elsewhere don't add up. At 512 MiB per second, 64 MiB are due 125 ms after the
      // open.
      std::this_thread::sleep_until(m_opened +
                                    std::chrono::microseconds(m_served * 1000000 / s.rate));
    }
    return static_cast<ssize_t>(n);
  }
  int64_t Seek(int64_t position, int whence) override
  {
    SourceScript& s = *g_script;
    const int64_t target = whence == SEEK_SET   ? position
                           : whence == SEEK_CUR ? m_position + position
                                                : s.length + position;
    std::lock_guard<std::mutex> guard(s.lock);
    // Noted before the checks below, so that a refused seek still shows that the source was asked.
    // A refusal leaves m_position as it was.
    s.seeks.push_back(target);
    if (target == s.failSeekTo || target < 0)
      return -1;
    m_position = target;
    return target;
  }
  void Close() override {}
  int64_t GetPosition() override { return m_position; }
  int64_t GetLength() override { return g_script->length; }
  int IoControl(int request, void*) override
  {
    SourceScript& s = *g_script;
    if (request == XFILE::IoCancelRead || request == XFILE::IoAllowRead)
    {
      {
        // The flag changes under the lock the waiting read holds while testing it; otherwise the
        // change could fall between its test and its sleep, and the wake-up would be lost.
        std::lock_guard<std::mutex> guard(s.lock);
        s.cut = request == XFILE::IoCancelRead;
      }
      s.cutChanged.notify_all();
      return 0;
    }
    return request == XFILE::IoSeekPossible ? s.seekPossible : -1;
  }

private:
  int64_t m_position = 0;
  int64_t m_served = 0;
  Clock::time_point m_opened;
};

// "pipe://source" is the slow source while a test runs.
class FileCacheTest : public vfstest::CVfsTest
{
protected:
  void SetUp() override
  {
    CVfsTest::SetUp();
    // The script must be in place before the creator is registered, as each source follows the
    // pointer without checking it.
    g_script = &m_script;
    m_previous = XFILE::CFileFactory::Register(XFILE::FileImplementation::Pipe,
                                               []() -> XFILE::IFile* { return new CSlowSource(); });
    ASSERT_TRUE(m_temp.IsValid());
    CSpecialPaths::SetTempPath(m_temp.Folder());
  }
  void TearDown() override
  {
    // Puts back the creator that SetUp replaced, since the registration outlives the fixture, and
    // only then drops the script.
    XFILE::CFileFactory::Register(XFILE::FileImplementation::Pipe, m_previous);
    g_script = nullptr;
    CVfsTest::TearDown();
  }

  // The source's bytes as a local file.
  std::string LocalSource(int64_t length)
  {
    const std::string path = m_tree.Path("source.bin");
    std::ofstream out(path, std::ios::binary);
    const size_t block = static_cast<size_t>(MiB);
    // Written a MiB at a time to keep memory small; the last block is whatever is left.
    for (int64_t at = 0; at < length; at += static_cast<int64_t>(block))
      out << PatternRange(at, static_cast<size_t>(std::min<int64_t>(block, length - at)));
    return path;
  }

  // Reads to the end; every byte must be the source's at its position.
  static void ExpectWholeStream(CFile& file, int64_t length)
  {
    // The size is no multiple of 64 KiB, so reads begin and end in the middle of the cache's
    // chunks. A failed ASSERT here leaves only this helper, not the calling test.
    std::vector<char> buffer(300000);
    int64_t position = 0;
    while (true)
    {
      const ssize_t n = file.Read(buffer.data(), buffer.size());
      ASSERT_GE(n, 0) << "at " << position;
      if (n == 0)
        break;
      ASSERT_EQ(std::string(buffer.data(), static_cast<size_t>(n)),
                PatternRange(position, static_cast<size_t>(n)))
          << "at " << position;
      position += n;
    }
    EXPECT_EQ(position, length);
  }

  SourceScript m_script;
  testsupport::CTempFolder m_temp{"pemtar-filecache"};
  XFILE::FileCreator m_previous = nullptr;
};

// Reads on after short reads until count bytes are there, and returns fewer at the end or on an
// error. A failed seek returns a text of 11 characters, which no caller can take for its data, as
// none asks for 11 bytes.
std::string ReadAt(XFILE::IFile& file, int64_t position, size_t count)
{
  if (file.Seek(position, SEEK_SET) != position)
    return "seek failed";
  std::string bytes(count, '\0');
  size_t done = 0;
  while (done < count)
  {
    const ssize_t n = file.Read(bytes.data() + done, count - done);
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

} // namespace

TEST_F(FileCacheTest, StreamsComeThroughEveryStrategyByteForByte)
{
  // More than three times the 20 MiB given to the rings, so the data can't simply lie in memory
  // and the buffers have to be used over and over.
  constexpr int64_t Length = 64 * MiB;
  const std::string local = LocalSource(Length);
  m_script.length = Length;
  m_script.rate = 512 * MiB;

  struct Case
  {
    const char* name;
    uint32_t memory;
    uint32_t flags;
  };
  const Case cases[] = {
      {"ring", 20 * 1024 * 1024, XFILE::FILE_OPEN_CACHED},
      {"temporary file", 0, XFILE::FILE_OPEN_CACHED},
      {"double ring", 20 * 1024 * 1024, XFILE::FILE_OPEN_CACHED | XFILE::FILE_OPEN_MULTI_STREAM},
  };
  for (const Case& c : cases)
  {
    // Declared ahead of the files opened in the loop below, so that each file is closed before its
    // settings go.
    testsupport::CScopedFileCache cache(c.memory);
    for (const std::string& path : {local, std::string("pipe://source")})
    {
      SCOPED_TRACE(std::string(c.name) + " from " + path);
      CFile file;
      ASSERT_TRUE(file.Open(path, c.flags));
      EXPECT_EQ(file.GetLength(), Length);
      ExpectWholeStream(file, Length);
    }
  }

  // filereader:// reads its target through the same cache.
  testsupport::CScopedFileCache cache;
  CFile reader;
  ASSERT_TRUE(reader.Open("filereader://" + local));
  ExpectWholeStream(reader, Length);
}

TEST_F(FileCacheTest, SeeksInsideTheCacheNeverReachTheSource)
{
  constexpr int64_t Length = 8 * MiB;
  m_script.length = Length;
  testsupport::CScopedFileCache settings;

  CFileCache cache(0);
  ASSERT_TRUE(cache.Open(CURL("pipe://source")));
  const auto* ring = dynamic_cast<const XFILE::CCircularCache*>(cache.GetStrategy());
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->GetSize(), static_cast<uint32_t>(Length)) << "a ring of the file's own size";
  EXPECT_EQ(ring->GetBackSize(), static_cast<uint32_t>(Length / 4));

  uint32_t unthrottled = 0;
  ASSERT_EQ(cache.IoControl(XFILE::IoSetCacheRate, &unthrottled), 0);
  ASSERT_EQ(ReadAt(cache, 0, 100), PatternRange(0, 100));
  // Wait until the whole source is in the ring. A seek to a place not fetched yet could otherwise
  // reach the source and break the final check.
  ASSERT_TRUE(testsupport::Eventually([&] { return m_script.bytesRead == Length; }));

  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i)
  {
    // The upper bound leaves room for a whole read: the last possible start is 8388608 - 4096 =
    // 8384512. The fixed seed repeats the same positions on each run.
    const int64_t at = std::uniform_int_distribution<int64_t>(0, Length - 4096)(random);
    ASSERT_EQ(ReadAt(cache, at, 4096), PatternRange(at, 4096)) << "at " << at;
  }
  EXPECT_EQ(cache.Seek(0, 3), -1) << "an unknown whence";
  // The position just behind the last byte is a valid target, and it too is answered without the
  // source.
  EXPECT_EQ(cache.Seek(0, SEEK_END), Length);
  std::lock_guard<std::mutex> guard(m_script.lock);
  EXPECT_TRUE(m_script.seeks.empty());
}

TEST_F(FileCacheTest, SeeksOutsideTheCacheRestartTheSource)
{
  constexpr int64_t Length = 10000000;
  m_script.length = Length;
  testsupport::CScopedFileCache settings(1024 * 1024);

  CFileCache cache(0);
  ASSERT_TRUE(cache.Open(CURL("pipe://source")));
  ASSERT_EQ(ReadAt(cache, 0, 1000), PatternRange(0, 1000));

  // The end of a 10 MB file: the thread restarts one 64 KiB chunk before it.
  EXPECT_EQ(cache.Seek(0, SEEK_END), Length);
  EXPECT_EQ(cache.GetPosition(), Length);
  {
    // The block ends the lock before the cache is used again. The source takes the same lock in
    // Seek and Read, so holding it here would block the cache's thread and the reads below.
    std::lock_guard<std::mutex> guard(m_script.lock);
    ASSERT_FALSE(m_script.seeks.empty());
    // 10000000 - 65536 = 9934464, although the cache itself reports the position that was asked
    // for.
    EXPECT_EQ(m_script.seeks.back(), Length - 65536);
  }
  char byte = 0;
  EXPECT_EQ(cache.Read(&byte, 1), 0);

  EXPECT_EQ(ReadAt(cache, 5000000, 5000), PatternRange(5000000, 5000));
  // The read before ended at 5005000, so the step back starts from what the reader has consumed,
  // not from how far the thread has read ahead.
  EXPECT_EQ(cache.Seek(-10, SEEK_CUR), 5005000 - 10);
  EXPECT_EQ(ReadAt(cache, 100, 10), PatternRange(100, 10));

  // A source seek that fails keeps the old position and its bytes.
  m_script.failSeekTo = 7000000;
  EXPECT_EQ(cache.Seek(7000000, SEEK_SET), -1);
  EXPECT_EQ(cache.GetPosition(), 110);
  std::string next(10, '\0');
  ASSERT_EQ(cache.Read(next.data(), next.size()), 10);
  EXPECT_EQ(next, PatternRange(110, 10));
}

TEST_F(FileCacheTest, SourcesThatCannotSeekKeepThePosition)
{
  // With 1 MiB of cache, position 9000000 can't be in memory. The cache has to refuse it by
  // itself: the list of seeks stays empty to the end, and reading goes on at 1000 as if nothing
  // had been asked.
  m_script.length = 10000000;
  m_script.seekPossible = 0;
  testsupport::CScopedFileCache settings(1024 * 1024);

  CFileCache cache(0);
  ASSERT_TRUE(cache.Open(CURL("pipe://source")));
  EXPECT_EQ(cache.IoControl(XFILE::IoSeekPossible, nullptr), 0);
  ASSERT_EQ(ReadAt(cache, 0, 1000), PatternRange(0, 1000));
  EXPECT_EQ(cache.Seek(9000000, SEEK_SET), -1);
  EXPECT_EQ(cache.GetPosition(), 1000);
  std::string next(10, '\0');
  ASSERT_EQ(cache.Read(next.data(), next.size()), 10);
  EXPECT_EQ(next, PatternRange(1000, 10));
  std::lock_guard<std::mutex> guard(m_script.lock);
  EXPECT_TRUE(m_script.seeks.empty());
}

TEST_F(FileCacheTest, ASourceErrorIsNotTheEndOfTheFile)
{
  m_script.length = 4 * MiB;
  // Five bytes past a block border, so the last good read from the source is a short one. A cache
  // that drops a short tail would stop at 3 MiB.
  m_script.failReadFrom = 3 * MiB + 5;
  testsupport::CScopedFileCache settings;
  vfstest::CapturedLog log;

  CFile file;
  ASSERT_TRUE(file.Open("pipe://source", XFILE::FILE_OPEN_CACHED));
  std::vector<char> buffer(64 * 1024);
  int64_t position = 0;
  ssize_t n = 0;
  // The value that ends the loop stays in n and is checked below: 0 would mean the end of the
  // file, -1 a failure.
  while ((n = file.Read(buffer.data(), buffer.size())) > 0)
  {
    ASSERT_EQ(std::string(buffer.data(), static_cast<size_t>(n)),
              PatternRange(position, static_cast<size_t>(n)));
    position += n;
  }
  EXPECT_EQ(position, 3 * MiB + 5) << "everything cached before the failure is read";
  EXPECT_EQ(n, -1);
  EXPECT_TRUE(log.Has("XFILE::CFileCache::Read - the source failed at"));
}

// A reader waiting on a source that went quiet gives up at once when the
// read is cancelled from another thread (IoCancelRead, as a player's abort
// does) or its own thread is (a cancel scope, told of the wait while it
// lasts), not after the cache's 10 s; a cancelled read fails at once, and
// IoAllowRead lets reads go on.
TEST_F(FileCacheTest, ACancelEndsAReaderWaitingOnAQuietSource)
{
  for (const bool scope : {false, true})
  {
    SCOPED_TRACE(scope ? "the reader's cancel scope" : "IoCancelRead");
    m_script.length = 4 * MiB;
    // The source gives exactly 1 MiB and then nothing. The read below takes all of it, so the
    // reader's next byte has to wait.
    m_script.quietFrom = MiB;
    {
      std::lock_guard<std::mutex> guard(m_script.lock);
      // A cut left over from the round before would make the quiet read fail at once instead of
      // waiting.
      m_script.cut = false;
    }
    testsupport::CScopedFileCache settings;
    CFileCache cache(0);
    ASSERT_TRUE(cache.Open(CURL("pipe://source")));
    ASSERT_EQ(ReadAt(cache, 0, static_cast<size_t>(MiB)),
              PatternRange(0, static_cast<size_t>(MiB)));

    std::atomic<bool> cancelled{false};
    std::atomic<int> waits{0};
    std::atomic<ssize_t> result{0};
    CEvent reading;
    std::thread reader([&] {
      // The scope's owner cancels once it has heard of the wait twice.
      const CCancelScope cancel(cancelled, [&] {
        // Without the scope round the first operand is false and nothing is counted. In it, the
        // second notice sets the flag, and the read must end before a third, hence the exact 2
        // checked below.
        if (scope && ++waits == 2)
          cancelled = true;
      });
      char byte = 0;
      // Set just before the read, so the cancel may come before the wait has begun. That is fine:
      // a cancel holds until IoAllowRead, and the read fails either way.
      reading.Set();
      result = cache.Read(&byte, 1);
    });
    ASSERT_TRUE(reading.WaitMSec(10000));
    const auto start = Clock::now();
    if (!scope)
    {
      EXPECT_EQ(cache.IoControl(XFILE::IoCancelRead, nullptr), 0);
    }
    reader.join();
    EXPECT_EQ(result.load(), -1);
    EXPECT_LT(MillisSince(start), 2000);
    if (scope)
    {
      EXPECT_EQ(waits.load(), 2);
    }
    else
    {
      char byte = 0;
      const auto again = Clock::now();
      EXPECT_EQ(cache.Read(&byte, 1), -1);
      // Seeks are refused as well while the cancel stands, even to the start of the file.
      EXPECT_EQ(cache.Seek(0, SEEK_SET), -1);
      EXPECT_LT(MillisSince(again), 500);
      EXPECT_EQ(cache.IoControl(XFILE::IoAllowRead, nullptr), 0);
      // Position 10 lies before the point where the source goes quiet, so it can be served from
      // memory or by a new source read alike.
      EXPECT_EQ(ReadAt(cache, 10, 10), PatternRange(10, 10));
    }
    // The source may still sit in its quiet read, which returns only once cut is set, so closing
    // has to end that read as well.
    const auto closing = Clock::now();
    cache.Close();
    EXPECT_LT(MillisSince(closing), 2000);
  }
}

TEST_F(FileCacheTest, MultiStreamReadersKeepBothPlaces)
{
  constexpr int64_t Length = 16 * MiB;
  m_script.length = Length;
  // Sized before the open, because the source counts each byte by its position from the first read
  // on.
  m_script.served.assign(static_cast<size_t>(Length), 0);
  testsupport::CScopedFileCache settings(2 * 1024 * 1024);

  CFileCache cache(XFILE::FILE_OPEN_MULTI_STREAM);
  ASSERT_TRUE(cache.Open(CURL("pipe://source")));
  ASSERT_NE(dynamic_cast<XFILE::CDoubleCache*>(cache.GetStrategy()), nullptr);

  // Two interleaved streams, 8 MiB apart, read in turns.
  int64_t a = 0;
  // Farther apart than the 2 MiB of cache, so no single ring could hold both places.
  int64_t b = 8 * MiB;
  for (int turn = 0; turn < 20; ++turn)
  {
    ASSERT_EQ(ReadAt(cache, a, 16384), PatternRange(a, 16384)) << "turn " << turn;
    ASSERT_EQ(ReadAt(cache, b, 16384), PatternRange(b, 16384)) << "turn " << turn;
    a += 16384;
    b += 16384;
  }
  // Closed before counting, so that no read of the source adds to the counts during the sum.
  cache.Close();
  // Only the rest of a chunk that a jump cut short may come again; a
  // refetched place would be a megabyte a turn.
  std::lock_guard<std::mutex> guard(m_script.lock);
  // Counts the extra reads only: a byte read three times adds 2. The limit allows one 64 KiB chunk
  // for each of the 40 jumps, two in each of 20 turns, which makes 2621440 bytes.
  int64_t refetched = 0;
  for (const uint8_t times : m_script.served)
    refetched += times > 1 ? times - 1 : 0;
  EXPECT_LE(refetched, 40 * 65536);
}

TEST_F(FileCacheTest, StatusAndRateControlTheReadAhead)
{
  m_script.length = 64 * MiB;
  testsupport::CScopedFileCache settings(4 * 1024 * 1024, 1.0f);

  CFileCache cache(0);
  ASSERT_TRUE(cache.Open(CURL("pipe://source")));
  ASSERT_EQ(ReadAt(cache, 0, 10), PatternRange(0, 10));

  // Throttled to 64 KiB per second and a factor of 1: about 64 KiB ahead.
  uint32_t rate = 65536;
  ASSERT_EQ(cache.IoControl(XFILE::IoSetCacheRate, &rate), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CacheStatus status;
  ASSERT_EQ(cache.IoControl(XFILE::IoCacheStatus, &status), 0);
  EXPECT_EQ(status.maxrate, 65536u);
  EXPECT_FALSE(status.full);
  // Half the ring and far above the expected 64 KiB, so a slow machine doesn't fail the test, yet
  // a thread that ignores the rate and fills the ring does.
  EXPECT_LT(status.forward, 2 * MiB);

  // 0 switches throttling off: the thread fills the ring's front area.
  rate = 0;
  ASSERT_EQ(cache.IoControl(XFILE::IoSetCacheRate, &rate), 0);
  // The lambda fills the outer status, so the checks below see the values of the poll that found
  // the ring full.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return cache.IoControl(XFILE::IoCacheStatus, &status) == 0 && status.full; }));
  // 4194304 - 10 = 4194294: the 10 bytes already read still take up room in the ring.
  EXPECT_EQ(status.forward, 4 * MiB - 10) << "the back area is only what was read";
  EXPECT_EQ(status.maxrate, 0u);
  EXPECT_GT(status.currate, 0u);
  EXPECT_EQ(cache.IoControl(1234, nullptr), -1);
}

TEST_F(FileCacheTest, CloseReturnsWhileTheThreadWaits)
{
  struct Case
  {
    const char* name;
    int readDelayMs;
  };
  // Waiting for room in a full ring, and waiting for a slow source.
  const Case cases[] = {{"room", 0}, {"source", 300}};
  for (const Case& c : cases)
  {
    m_script.length = 64 * MiB;
    // The 300 ms are longer than the sleep before Close, so the source is still busy when it is
    // called. The delay is a plain sleep that a cut doesn't shorten, and the 2 s limit leaves room
    // for it.
    m_script.readDelayMs = c.readDelayMs;
    testsupport::CScopedFileCache settings(1024 * 1024);
    CFileCache cache(0);
    ASSERT_TRUE(cache.Open(CURL("pipe://source"))) << c.name;
    uint32_t rate = 0;
    cache.IoControl(XFILE::IoSetCacheRate, &rate);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    cache.Close();
    EXPECT_LT(MillisSince(start), 2000) << c.name;
  }
}

TEST_F(FileCacheTest, LargeBlocksMakeLargerSourceReadsWithinTheThrottle)
{
  m_script.length = 64 * MiB;
  testsupport::CScopedFileCache settings(20 * 1024 * 1024, 1.0f);

  CFileCache cache(0);
  ASSERT_TRUE(cache.Open(CURL("pipe://source")));
  uint32_t rate = 65536;
  ASSERT_EQ(cache.IoControl(XFILE::IoSetCacheRate, &rate), 0);
  ASSERT_EQ(ReadAt(cache, 0, static_cast<size_t>(MiB)), PatternRange(0, static_cast<size_t>(MiB)));

  // A consumer of 1 MiB blocks does not carry the thread beyond the
  // throttle: reads stay one chunk, and the thread keeps near the reader (a
  // few chunks ahead when a slow machine lowers the measured rate), far from
  // the ring's 20 MiB.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CacheStatus status;
  ASSERT_EQ(cache.IoControl(XFILE::IoCacheStatus, &status), 0);
  EXPECT_LT(status.forward, MiB);
  // Must be checked before the throttle is lifted: the script keeps the largest read ever seen and
  // never resets it.
  EXPECT_LE(m_script.largestRead, 65536u);

  rate = 0;
  ASSERT_EQ(cache.IoControl(XFILE::IoSetCacheRate, &rate), 0);
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return cache.IoControl(XFILE::IoCacheStatus, &status) == 0 && status.full; }));
  EXPECT_GE(m_script.largestRead, static_cast<size_t>(MiB)) << "whole blocks from the source";
  // 3158073 is aligned to neither chunk nor block, so the read crosses the border at 4 MiB and has
  // to join data from separate source reads.
  const int64_t at = 3 * MiB + 12345;
  EXPECT_EQ(ReadAt(cache, at, static_cast<size_t>(MiB)),
            PatternRange(at, static_cast<size_t>(MiB)));
}
