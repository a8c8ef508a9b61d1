/*
 * Checks a fixed-size byte queue whose contents may run past the end of the storage and go on at
 * its start. Create must come before any data is written. Reads, writes and skips are all or
 * nothing: one that doesn't fit the fill or the free space returns false and leaves the contents
 * as they were. The last case runs one writing and one reading thread with no lock around the
 * calls.
 */
#include "core/RingBuffer.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
std::string Read(CRingBuffer& ring, unsigned int count)
{
  std::string out(count, '\0');
  // The marker keeps a refused read apart from a successful read of 0 bytes, which gives an empty
  // string.
  if (!ring.ReadData(out.data(), count))
    return "<fail>";
  return out;
}
} // namespace

TEST(RingBuffer, NewBufferHasNoStorageAndRefusesData)
{
  CRingBuffer ring;
  EXPECT_EQ(0u, ring.GetSize());
  EXPECT_EQ(0u, ring.GetMaxWriteSize());
  EXPECT_FALSE(ring.WriteData("x", 1));
  EXPECT_TRUE(ring.WriteData("", 0));
  EXPECT_EQ("", Read(ring, 0));
}

TEST(RingBuffer, WrapsAroundTheEndOfTheStorage)
{
  CRingBuffer ring;
  ASSERT_TRUE(ring.Create(8));
  ASSERT_TRUE(ring.WriteData("abcdef", 6));
  EXPECT_EQ("abcd", Read(ring, 4));
  ASSERT_TRUE(ring.WriteData("12345", 5)); // 2 bytes to the end, 3 from the start
  EXPECT_EQ(7u, ring.GetMaxReadSize());
  EXPECT_EQ("ef12345", Read(ring, 7));
  EXPECT_EQ(0u, ring.GetMaxReadSize());
  EXPECT_EQ(8u, ring.GetMaxWriteSize());

  // Both positions are now at 3: a full-size write and read crosses the end
  // once more and must come back unchanged.
  ASSERT_TRUE(ring.WriteData("ABCDEFGH", 8));
  EXPECT_EQ("ABCDEFGH", Read(ring, 8));
}

TEST(RingBuffer, WriteOfExactlyTheFreeSpaceFillsItAndNoMoreFits)
{
  CRingBuffer ring;
  ASSERT_TRUE(ring.Create(8));
  ASSERT_TRUE(ring.WriteData("abc", 3));
  ASSERT_TRUE(ring.WriteData("defgh", ring.GetMaxWriteSize()));
  EXPECT_EQ(0u, ring.GetMaxWriteSize());
  EXPECT_EQ(8u, ring.GetMaxReadSize());
  EXPECT_FALSE(ring.WriteData("x", 1));
  EXPECT_EQ("<fail>", Read(ring, 9));
  EXPECT_EQ("abcdefgh", Read(ring, 8)); // the failed calls changed nothing
}

TEST(RingBuffer, SkipBytes)
{
  struct Case
  {
    int skip;
    bool ok;
    const char* rest; // what a read of the remaining fill gives afterwards
  };
  // After the set-up the fill is "efgh" at the end of the storage and "12" at its start. Skipping
  // 4 lands exactly on the wrap, 6 empties the buffer, and 7 or a negative count is refused.
  const Case cases[] = {
      {-1, false, "efgh12"}, {7, false, "efgh12"}, {0, true, "efgh12"},
      {3, true, "h12"},      {4, true, "12"},      {6, true, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.skip);
    CRingBuffer ring;
    ASSERT_TRUE(ring.Create(8));
    ASSERT_TRUE(ring.WriteData("abcdefgh", 8));
    ASSERT_EQ("abcd", Read(ring, 4));
    ASSERT_TRUE(ring.WriteData("12", 2)); // fill 6, stored across the end
    EXPECT_EQ(c.ok, ring.SkipBytes(c.skip));
    const std::string rest(c.rest);
    EXPECT_EQ(rest.size(), ring.GetMaxReadSize());
    EXPECT_EQ(rest, Read(ring, ring.GetMaxReadSize()));
  }
}

TEST(RingBuffer, ClearKeepsTheStorageDestroyFreesIt)
{
  CRingBuffer ring;
  ASSERT_TRUE(ring.Create(8));
  ASSERT_TRUE(ring.WriteData("abcde", 5));
  ASSERT_EQ("abc", Read(ring, 3));
  ring.Clear();
  EXPECT_EQ(0u, ring.GetMaxReadSize());
  // The positions stood at 3 and 5 before Clear, yet the whole size of 8 can be written again.
  EXPECT_TRUE(ring.WriteData("12345678", ring.GetSize()));
  EXPECT_EQ("12345678", Read(ring, 8));

  ring.Destroy();
  EXPECT_EQ(0u, ring.GetSize());
  EXPECT_EQ(0u, ring.GetMaxReadSize());
  EXPECT_FALSE(ring.WriteData("x", 1));
}

TEST(RingBuffer, CreateAgainReplacesTheStorageAndStartsEmpty)
{
  CRingBuffer ring;
  ASSERT_TRUE(ring.Create(16));
  ASSERT_TRUE(ring.WriteData("0123456789ABC", 13));
  ASSERT_EQ("0123456789", Read(ring, 10)); // positions 10 and 13
  // The old positions lie outside the new 4 bytes, so Create has to reset them along with the
  // storage.
  ASSERT_TRUE(ring.Create(4));
  EXPECT_EQ(4u, ring.GetSize());
  EXPECT_EQ(0u, ring.GetMaxReadSize());
  EXPECT_TRUE(ring.WriteData("wxyz", 4));
  EXPECT_EQ("wxyz", Read(ring, 4));
}

TEST(RingBuffer, ProducerAndConsumerThreadsKeepTheByteOrder)
{
  constexpr unsigned int total = 200000;
  CRingBuffer ring;
  // The size 61 is no multiple of the chunk sizes 13 and 7, so chunks cross the end of the storage
  // at changing places. Nor does the byte pattern's period of 251 fit it, so a byte left from the
  // previous lap has a different value.
  ASSERT_TRUE(ring.Create(61));

  std::thread producer([&] {
    unsigned int sent = 0;
    while (sent < total)
    {
      char chunk[13];
      const unsigned int n = std::min(13u, total - sent);
      for (unsigned int i = 0; i < n; ++i)
        chunk[i] = static_cast<char>((sent + i) % 251);
      // The count advances only after a successful write, so a refused chunk is built again with
      // the same bytes and nothing is lost or doubled.
      if (ring.WriteData(chunk, n))
        sent += n;
      else
        std::this_thread::yield();
    }
  });

  unsigned int received = 0;
  unsigned int mismatches = 0;
  while (received < total)
  {
    char chunk[7];
    const unsigned int n = std::min(7u, total - received);
    if (!ring.ReadData(chunk, n))
    {
      std::this_thread::yield();
      continue;
    }
    for (unsigned int i = 0; i < n; ++i)
      mismatches += chunk[i] != static_cast<char>((received + i) % 251);
    received += n;
  }
  // The loop ends only once all bytes have arrived, so the producer has no more to write and join
  // can't wait on a full buffer.
  producer.join();
  EXPECT_EQ(0u, mismatches);
  EXPECT_EQ(0u, ring.GetMaxReadSize());
}
