#include "scripting/lib/Buffer.h"

#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

namespace
{
using VrinCommons::Buffer;
using VrinCommons::BufferException;

// A request whose end lies past the region, even where position + n wraps
// around, is refused and leaves the buffer as it was; storage that cannot
// be had is refused too, never handed out smaller.
TEST(BufferTest, RequestsPastTheRegionAreRefusedWithoutWrapping)
{
  struct Case
  {
    const char* what;
    std::function<void(Buffer&)> request;
    bool refused;
  };
  const Case cases[] = {
      {"put to the end", [](Buffer& b) { b.put("abcdef", 6); }, false},
      {"put one past the end", [](Buffer& b) { b.put("abcdefg", 7); }, true},
      {"get whose end wraps", [](Buffer& b) { (void)b.getText(SIZE_MAX - 1); }, true},
      {"advance whose end wraps", [](Buffer& b) { b.advance(SIZE_MAX); }, true},
      {"advance to the end", [](Buffer& b) { b.advance(6); }, false},
      {"storage no object can have", [](Buffer& b) { b.allocate(SIZE_MAX); }, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Buffer buffer(10);
    buffer.advance(4);
    if (c.refused)
    {
      EXPECT_THROW(c.request(buffer), BufferException);
      EXPECT_EQ(4u, buffer.position());
      EXPECT_EQ(10u, buffer.limit());
    }
    else
    {
      EXPECT_NO_THROW(c.request(buffer));
      EXPECT_EQ(10u, buffer.position());
    }
  }
}

// Growing keeps what was read; flip leaves the read part to hand out.
TEST(BufferTest, GrowingKeepsTheBytesRead)
{
  Buffer buffer(3);
  buffer.put("abc", 3);
  buffer.grow(8);
  buffer.put("de", 2);
  buffer.flip();
  EXPECT_EQ(5u, buffer.remaining());
  EXPECT_EQ("abcde", buffer.getText(5));
  EXPECT_EQ("", buffer.getText(0));
}

} // namespace
