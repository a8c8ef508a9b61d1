/*
 * Pins down what callers may rely on in a packet fresh from AllocateDemuxPacket(), and the exact
 * value that stands for a missing time.
 */
#include "player/streams/demuxers/DVDDemuxUtils.h"

#include <cstdint>

#include <gtest/gtest.h>

TEST(DVDDemuxUtilsTest, FreshPacketHasNoStreamNoTimesAndZeroPadding)
{
  // The sizes sit on both sides of the 16-byte alignment; 0 is the case without a payload buffer.
  for (int size : {0, 1, 5, 15, 16, 17, 4096})
  {
    SCOPED_TRACE(size);
    DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(size);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->iSize, 0);
    EXPECT_EQ(packet->iStreamId, -1);
    EXPECT_EQ(packet->iGroupId, 0);
    EXPECT_EQ(packet->pts, NOPTS_VALUE);
    EXPECT_EQ(packet->dts, NOPTS_VALUE);
    EXPECT_EQ(packet->duration, 0.0);
    if (size == 0)
      EXPECT_EQ(packet->pData, nullptr);
    else
    {
      ASSERT_NE(packet->pData, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(packet->pData) % 16, 0u);
      // FFmpeg's decoders may read past the end of their input, so the bytes there must be zero.
      for (int i = size; i < size + DEMUX_PACKET_PADDING; ++i)
        ASSERT_EQ(packet->pData[i], 0) << i;
      packet->pData[size - 1] = 0xff; // the whole payload is writable
    }
    CDVDDemuxUtils::FreeDemuxPacket(packet);
  }
}

TEST(DVDDemuxUtilsTest, NoTimeIsMinusTwoToThe52)
{
  std::uint64_t bits;
  static_assert(sizeof(bits) == sizeof(NOPTS_VALUE));
  // Sign bit set, exponent 0x433 (1075 - 1023 = 52) and an empty fraction: exactly -2^52.
  __builtin_memcpy(&bits, &NOPTS_VALUE, sizeof(bits));
  EXPECT_EQ(bits, 0xC330000000000000ull);
}

TEST(DVDDemuxUtilsTest, NegativeSizeAndNullAreRefusedQuietly)
{
  EXPECT_EQ(CDVDDemuxUtils::AllocateDemuxPacket(-1), nullptr);
  CDVDDemuxUtils::FreeDemuxPacket(nullptr);
}
