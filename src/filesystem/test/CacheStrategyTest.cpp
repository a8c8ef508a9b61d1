/*
 * Exercises the cache stores that sit between a writer filling ahead and a reader, checking byte
 * counts, held positions and how long calls wait. Bytes go in at the written end through
 * WriteToCache, or for the ring also through a ReserveWrite and CommitWrite pair, and come out of
 * ReadFromCache at a reader position that Seek moves. Positions are file offsets that keep
 * counting up when the ring wraps. A store has to be opened before use, and where Seek reports
 * Error for a distant place, Rebase is the step that restarts the store there. The fixture
 * redirects the temporary path first, so the file-backed store works inside a scratch folder.
 */
#include "filesystem/CacheStrategy.h"
#include "filesystem/CircularCache.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using XFILE::CacheResult;
using XFILE::CCacheStrategy;
using XFILE::CCircularCache;
using XFILE::CDoubleCache;
using XFILE::CSimpleFileCache;

namespace
{

// Products with this constant are computed in 32 bits even when the result goes into an int64_t,
// so they must stay below 4096 MiB. The largest here, 64 * MiB, is 67,108,864.
constexpr uint32_t MiB = 1024 * 1024;

using Clock = std::chrono::steady_clock;

long long MillisSince(Clock::time_point start)
{
  // The cast drops the fraction, so 99.9 ms counts as 99. The steady clock does not jump when the
  // system time is set, which the wait limits in the tests rely on.
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Writes count bytes in the strategy's own pieces; false when it stops taking them.
bool Fill(CCacheStrategy& cache, uint32_t count, char value = 'x')
{
  const std::vector<char> block(64 * 1024, value);
  while (count > 0)
  {
    const uint32_t step = std::min<uint32_t>(count, static_cast<uint32_t>(block.size()));
    const int n = cache.WriteToCache(block.data(), step);
    // A full ring takes nothing, so without this exit the loop would never end.
    if (n <= 0)
      return false;
    // Only what was accepted is counted, because a store may take less than offered, as the ring
    // does at its physical end. A count of 0 skips the loop and succeeds.
    count -= static_cast<uint32_t>(n);
  }
  return true;
}

// Moves the reader forward by count bytes and throws them away. It does not wait for a writer, so
// asking for more than is held gives false after the held part has been consumed.
bool Drain(CCacheStrategy& cache, uint32_t count)
{
  std::vector<char> block(64 * 1024);
  while (count > 0)
  {
    const int n = cache.ReadFromCache(
        block.data(), std::min<uint32_t>(count, static_cast<uint32_t>(block.size())));
    if (n <= 0)
      return false;
    count -= static_cast<uint32_t>(n);
  }
  return true;
}

// special://temp/ in a scratch folder, for the temporary-file strategy.
class StrategyTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
    // unusable folder as its temporary path.
    ASSERT_TRUE(m_temp.IsValid());
    CSpecialPaths::SetTempPath(m_temp.Folder());
  }

  // Lives as long as the fixture, so it outlasts the caches that the test bodies declare as
  // locals.
  testsupport::CTempFolder m_temp{"pemtar-cachestrategy"};
};

} // namespace

TEST_F(StrategyTest, RingRoomFollowsTheReaderAndKeepsTheBackArea)
{
  CCircularCache ring(3 * MiB, 1 * MiB);
  ASSERT_EQ(ring.Open(), CacheResult::Ok);

  // One step writes, then reads, then checks the room. The steps build on each other: after the
  // fourth, 5 MiB are written and 2 MiB read, so 3 MiB unread plus 1 MiB of back data fill the
  // ring and the room is 0.
  struct Step
  {
    uint32_t write;
    uint32_t read;
    uint32_t room;
  };
  // The 4 MiB ring: full after 4 MiB unread; 2 MiB read frees 1 MiB, the
  // other MiB stays as back data.
  const Step steps[] = {{0, 0, 4 * MiB},
                        {4 * MiB, 0, 0},
                        {0, 2 * MiB, 1 * MiB},
                        {1 * MiB, 0, 0},
                        {0, 3 * MiB, 3 * MiB}};
  for (const Step& step : steps)
  {
    ASSERT_TRUE(Fill(ring, step.write));
    ASSERT_TRUE(Drain(ring, step.read));
    EXPECT_EQ(ring.WriteRoom(8 * MiB), step.room)
        << "after writing " << step.write << " and reading " << step.read;
  }
  EXPECT_EQ(ring.WriteRoom(1000), 1000u) << "the room is capped by the request";
}

TEST_F(StrategyTest, RingWritesAndReadsStopAtItsPhysicalEnd)
{
  CCircularCache ring(768, 256);
  ASSERT_EQ(ring.Open(), CacheResult::Ok);
  std::vector<char> data(1200);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 7);

  // With 900 of 1024 bytes written and read, the room is 1024 less 256 of back area, 768. The
  // short write that follows is therefore due to the ring's end, not to a lack of room.
  ASSERT_EQ(ring.WriteToCache(data.data(), 900), 900);
  char out[1024];
  ASSERT_EQ(ring.ReadFromCache(out, 900), 900);
  // 124 bytes to the ring's end, then the rest from its start.
  EXPECT_EQ(ring.WriteToCache(data.data() + 900, 124 + 100), 124);
  EXPECT_EQ(ring.WriteToCache(data.data() + 1024, 100), 100);
  EXPECT_EQ(ring.ReadFromCache(out, 224), 124);
  EXPECT_EQ(ring.ReadFromCache(out + 124, 100), 100);
  EXPECT_EQ(std::string(out, 224), std::string(data.data() + 900, 224));
  // The end is 900 + 124 + 100 = 1124. The ring holds the last 1024 bytes, so 1124 - 1024 = 100 is
  // the oldest position left.
  EXPECT_EQ(ring.CachedEnd(), 1124);
  EXPECT_FALSE(ring.HoldsPosition(99)) << "the oldest bytes were overwritten";
  EXPECT_TRUE(ring.HoldsPosition(100));
}

TEST_F(StrategyTest, RingSeeksJustBeyondTheEndWaitForTheWriter)
{
  CCircularCache ring(3 * MiB, 1 * MiB);
  ASSERT_EQ(ring.Open(), CacheResult::Ok);
  ASSERT_TRUE(Fill(ring, 1000));

  // The writer delivers the missing bytes a little later.
  const auto start = Clock::now();
  // The clock is already running when the thread starts, so its whole sleep falls within the
  // measured time.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Fill(ring, 100000);
  });
  // The target lies 99,999 bytes past the written end of 1000, just inside the distance for which
  // Seek waits.
  EXPECT_EQ(ring.Seek(1000 + 99999), 1000 + 99999);
  EXPECT_GE(MillisSince(start), 90) << "it waited for the data";
  // Joining first makes the end final at 1000 + 100000 = 101,000; the checks below compute their
  // distances from it.
  writer.join();

  // From 100,000 beyond the written end nothing is waited for.
  const int64_t end = ring.CachedEnd();
  const int64_t current = 1000 + 99999;
  const auto quick = Clock::now();
  EXPECT_EQ(ring.Seek(end + 100000), CacheResult::Error);
  EXPECT_LT(MillisSince(quick), 1000);
  EXPECT_EQ(ring.Seek(-1), CacheResult::Error) << "below the first byte held";
  // Asking for 0 bytes with no wait returns the unread count, here 101,000 - 100,999 = 1. A seek
  // that had moved the reader would change it.
  EXPECT_EQ(ring.AwaitData(0, 0), end - current) << "failed seeks left the reader in place";
}

TEST_F(StrategyTest, WaitsForDataTellATimeOutFromTheEnd)
{
  CCircularCache ring(3 * MiB, 1 * MiB);
  ASSERT_EQ(ring.Open(), CacheResult::Ok);
  CSimpleFileCache file;
  ASSERT_EQ(file.Open(), CacheResult::Ok);

  // The casts give both list entries one type; with two different pointer types the loop could not
  // deduce its list.
  for (CCacheStrategy* cache :
       {static_cast<CCacheStrategy*>(&ring), static_cast<CCacheStrategy*>(&file)})
  {
    char byte = 0;
    EXPECT_EQ(cache->ReadFromCache(&byte, 1), CacheResult::WouldBlock);

    const auto start = Clock::now();
    // With no time to wait the call returns the unread count, which is 0 here. TimedOut is kept
    // for a wait that really ran out, so callers can tell the two apart.
    EXPECT_EQ(cache->AwaitData(1, 0), 0);
    EXPECT_LT(MillisSince(start), 50) << "0 ms never waits";
    EXPECT_EQ(cache->AwaitData(1, 60), CacheResult::TimedOut)
        << "a stalled source is not the end of the file";
    EXPECT_GE(MillisSince(start), 50);

    ASSERT_TRUE(Fill(*cache, 10));
    // Returns everything that is unread, 10, not just the 5 asked for.
    EXPECT_EQ(cache->AwaitData(5, 60), 10);
    EXPECT_TRUE(cache->HoldsPosition(10)) << "the end position itself is held";
    EXPECT_FALSE(cache->HoldsPosition(11));
    ASSERT_TRUE(Drain(*cache, 10));

    // The store was drained first: with nothing unread, the mark turns the read's answer from
    // WouldBlock into 0, the end of the file.
    cache->MarkEndOfInput();
    EXPECT_EQ(cache->ReadFromCache(&byte, 1), 0);
    EXPECT_EQ(cache->AwaitData(1, 10000), 0) << "after the end nothing is waited for";
    cache->ClearInputEnded();
  }
}

TEST_F(StrategyTest, RebaseKeepsHeldDataAndEmptiesOtherwise)
{
  std::vector<std::unique_ptr<CCacheStrategy>> caches;
  caches.push_back(std::make_unique<CCircularCache>(3 * MiB, 1 * MiB));
  caches.push_back(std::make_unique<CSimpleFileCache>());
  for (const auto& cache : caches)
  {
    ASSERT_EQ(cache->Open(), CacheResult::Ok);
    ASSERT_TRUE(Fill(*cache, 1000));
    // Position 500 is held, so a source would go on from the held end, 1000. For 5000, which is
    // not held, the answer below is 5000 itself.
    EXPECT_EQ(cache->CachedEndAfterSeek(500), 1000);
    EXPECT_FALSE(cache->Rebase(1000, false)) << "a restart at the held end keeps the data";
    EXPECT_TRUE(cache->HoldsPosition(0));
    EXPECT_EQ(cache->CachedEndAfterSeek(5000), 5000);
    EXPECT_TRUE(cache->Rebase(5000, false));
    EXPECT_FALSE(cache->HoldsPosition(0));
    EXPECT_EQ(cache->CachedEnd(), 5000);
    // Position 5000 is now the end and so counts as held. Without the clear flag this call would
    // keep the store and return false.
    EXPECT_TRUE(cache->Rebase(5000, true)) << "clear always empties";
    cache->Close();
  }
}

TEST_F(StrategyTest, TemporaryFileIsPrivateAndGoneAfterClose)
{
  CSimpleFileCache first;
  CSimpleFileCache second;
  ASSERT_EQ(first.Open(), CacheResult::Ok);
  ASSERT_EQ(second.Open(), CacheResult::Ok);
  EXPECT_EQ(first.GetFileName(), m_temp.Path("filecache000.cache"));
  EXPECT_EQ(second.GetFileName(), m_temp.Path("filecache001.cache"));

  struct stat st = {};
  ASSERT_EQ(stat(first.GetFileName().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "it holds what is streamed";

  // Copied before Close, which empties the name the cache reports.
  const std::string name = first.GetFileName();
  first.Close();
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_TRUE(first.GetFileName().empty());
  second.Close();
  EXPECT_TRUE(std::filesystem::is_empty(m_temp.Root()));
}

TEST_F(StrategyTest, TemporaryFileSeeksWaitOnlyForNearData)
{
  CSimpleFileCache cache;
  ASSERT_EQ(cache.Open(), CacheResult::Ok);
  ASSERT_TRUE(Fill(cache, 1000));

  auto start = Clock::now();
  EXPECT_EQ(cache.Seek(1000), 1000) << "exactly the written end";
  EXPECT_LT(MillisSince(start), 1000);
  start = Clock::now();
  // Position 501,001 is 500,001 past the end, too far to wait for. The failed seek must return
  // without using up a wait.
  EXPECT_EQ(cache.Seek(1000 + 500001), CacheResult::Error) << "far beyond fails at once";
  EXPECT_LT(MillisSince(start), 1000);
  EXPECT_EQ(cache.Seek(-1), CacheResult::Error);

  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Fill(cache, 10, 'y');
  });
  start = Clock::now();
  EXPECT_EQ(cache.Seek(1001), 1001) << "one byte further waits for it";
  EXPECT_GE(MillisSince(start), 90);
  writer.join();
  char out[16] = {};
  // The writer's ten bytes take positions 1000 to 1009. Reading from 1001 leaves nine of them,
  // fewer than the 16 asked for.
  EXPECT_EQ(cache.ReadFromCache(out, sizeof(out)), 9);
  EXPECT_EQ(std::string(out, 9), std::string(9, 'y'));
}

// The first store holds 0 to 1999 filled with 'a', the second 500,000 to 501,999 filled with 'b',
// so a single byte read shows which store is in use.
TEST_F(StrategyTest, DoubleCacheSwapsTwoStoresWithoutAThird)
{
  CDoubleCache cache(new CCircularCache(3000, 1000));
  ASSERT_EQ(cache.Open(), CacheResult::Ok);
  ASSERT_TRUE(Fill(cache, 2000, 'a'));

  // Another place: the thread's restart makes a second store, the first stays.
  EXPECT_EQ(cache.Seek(500000), CacheResult::Error);
  EXPECT_TRUE(cache.Rebase(500000, false));
  ASSERT_TRUE(Fill(cache, 2000, 'b'));
  // HoldsPosition answers for both stores, while Seek tries only the current one. That is why a
  // held position can still make Seek fail below, and why Rebase then returns false: it swaps and
  // empties nothing.
  EXPECT_TRUE(cache.HoldsPosition(500));
  EXPECT_TRUE(cache.HoldsPosition(501000));
  EXPECT_EQ(cache.CachedEndAfterSeek(500), 2000) << "the old store's end";

  // Back to what only the old store holds: -1, then the restart swaps.
  EXPECT_EQ(cache.Seek(500), CacheResult::Error);
  EXPECT_FALSE(cache.Rebase(500, false));
  char byte = 0;
  ASSERT_EQ(cache.ReadFromCache(&byte, 1), 1);
  EXPECT_EQ(byte, 'a');

  // And back again: a swap, no third store, nothing lost.
  EXPECT_EQ(cache.Seek(501000), CacheResult::Error);
  EXPECT_FALSE(cache.Rebase(501000, false));
  ASSERT_EQ(cache.ReadFromCache(&byte, 1), 1);
  EXPECT_EQ(byte, 'b');
  EXPECT_TRUE(cache.HoldsPosition(500));
  // The 'b' store was in use last, so it stays and the 'a' store is emptied for 900,000.
  EXPECT_TRUE(cache.Rebase(900000, false)) << "a third place reuses the older store";
  EXPECT_TRUE(cache.HoldsPosition(501000));
  EXPECT_FALSE(cache.HoldsPosition(500));
}

TEST_F(StrategyTest, RingReservationsHideOnlyTheHistoryTheyOverwrite)
{
  CCircularCache ring(768, 256);
  ASSERT_EQ(ring.Open(), CacheResult::Ok);
  std::vector<char> data(1024);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 7);
  // Nothing has been read, so there is no back data to protect and all 1024 bytes fit, not just
  // the 768 of the front.
  ASSERT_EQ(ring.WriteToCache(data.data(), 1024), 1024);
  char out[1024];
  ASSERT_EQ(ring.ReadFromCache(out, 900), 900);

  // Room for the 900 read less the 256 of back area: ring bytes 0-643, which
  // hold file positions 0-643 until the writer is done with them.
  uint32_t length = 0;
  char* const target = ring.ReserveWrite(4096, length);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(length, 644u);
  EXPECT_FALSE(ring.HoldsPosition(643)) << "being overwritten";
  EXPECT_EQ(ring.Seek(100), CacheResult::Error);
  EXPECT_EQ(ring.Seek(644), 644) << "the back area stays";
  // Puts the reader back at 900, where the reads further down expect it.
  EXPECT_EQ(ring.Seek(900), 900);

  // Nothing written: the history is held again.
  EXPECT_EQ(ring.CommitWrite(0), 0);
  EXPECT_TRUE(ring.HoldsPosition(0));
  EXPECT_EQ(ring.CachedEnd(), 1024);

  // The empty commit did not move the write place, so the next reservation starts at the same
  // address.
  ASSERT_EQ(ring.ReserveWrite(100, length), target);
  ASSERT_EQ(length, 100u);
  std::memset(target, 'n', length);
  EXPECT_EQ(ring.CommitWrite(length), 100);
  EXPECT_EQ(ring.CachedEnd(), 1124);
  // The read stops at the ring's physical end, 1024 - 900 = 124 bytes, and the next one takes the
  // 100 new bytes from its start.
  EXPECT_EQ(ring.ReadFromCache(out, 1024), 124);
  EXPECT_EQ(std::string(out, 124), std::string(data.data() + 900, 124));
  EXPECT_EQ(ring.ReadFromCache(out, 1024), 100);
  EXPECT_EQ(std::string(out, 100), std::string(100, 'n'));
  EXPECT_FALSE(ring.HoldsPosition(99));
}

TEST_F(StrategyTest, RingCopiesOutsideItsLockNeverTearBytes)
{
  // Bytes that tell their own position; the reader jumps back into the back
  // area while the writer fills the ring from another thread.
  const auto byteAt = [](int64_t position) { return static_cast<char>(position % 251); };
  // Far more than the 320 KiB ring, so its bytes are overwritten about 200 times. One lap is
  // 327,680 positions, which leaves 125 when divided by 251, so a stale byte from the lap before
  // differs from the expected one.
  constexpr int64_t Length = 64 * MiB;
  CCircularCache ring(256 * 1024, 64 * 1024);
  ASSERT_EQ(ring.Open(), CacheResult::Ok);

  std::thread writer([&] {
    int64_t at = 0;
    while (at < Length)
    {
      uint32_t length = 0;
      char* const target = ring.ReserveWrite(
          static_cast<uint32_t>(std::min<int64_t>(Length - at, 48 * 1024)), length);
      if (!target)
        return;
      // The bytes are filled in between reserving and committing, while the reader may be copying
      // from other parts of the ring.
      for (uint32_t i = 0; i < length; ++i)
        target[i] = byteAt(at + i);
      ring.CommitWrite(length);
      at += length;
      // A length of 0 means the reader has not freed any room yet, so the thread gives up its turn
      // and tries again.
      if (length == 0)
        std::this_thread::yield();
    }
    ring.MarkEndOfInput();
  });

  std::vector<char> block(40000);
  int64_t position = 0;
  int64_t mismatches = 0;
  for (int turn = 0; position < Length; ++turn)
  {
    // The jump of 50,000 stays within the 65,536 bytes of back area. The position is moved only if
    // the seek succeeded; otherwise the reader is still where it was and the check goes on from
    // there.
    if (turn % 7 == 0 && position > 50000 && ring.Seek(position - 50000) == position - 50000)
      position -= 50000;
    const int n = ring.ReadFromCache(block.data(), static_cast<uint32_t>(block.size()));
    if (n == CacheResult::WouldBlock)
    {
      // The result is not needed, since the next read shows whether bytes have come.
      ring.AwaitData(1, 1000);
      continue;
    }
    ASSERT_GT(n, 0) << "at " << position;
    // Mismatches are counted and checked once after the loop, instead of with one assertion for
    // each of over 64 million bytes.
    for (int i = 0; i < n; ++i)
      mismatches += block[static_cast<size_t>(i)] != byteAt(position + i);
    position += n;
  }
  writer.join();
  EXPECT_EQ(position, Length);
  EXPECT_EQ(mismatches, 0);
}
