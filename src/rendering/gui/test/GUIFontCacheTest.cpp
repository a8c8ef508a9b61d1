/*
 * Checks the caches that keep the vertices of drawn text, driving them with made-up times in
 * milliseconds instead of a clock. A look-up reports through its rebuild flag whether the caller
 * must build the run anew, and the tests read hits and misses from that flag. The absolute cache
 * is asked at fixed places, the relative one at moved places, where it also hands back an offset
 * through the position argument.
 */
#include "rendering/gui/GUIFontCache.h"

#include "rendering/gui/test/GUIFontTestSupport.h"

#include <gtest/gtest.h>

using namespace fonttest;

namespace
{

class TextVertexCacheTest : public ::testing::Test
{
protected:
  void SetUp() override { SetScreen(1280, 720); }
  void TearDown() override { SetScreen(1280, 720); }

  // Absolute look-up of a label; returns whether it missed.
  bool Miss(const std::wstring& label, float x, std::uint32_t now)
  {
    CTextCacheAbsolutePosition position{x, 10.0f};
    bool rebuild = false;
    m_absolute.Lookup(position, m_colors, Styled(label), 0, 0.0f, false, now, rebuild);
    return rebuild;
  }

  // Declared before the caches, which are given its address, so it is destroyed after them.
  CMemoryFontFile m_font;
  CTextAbsoluteCache m_absolute{&m_font};
  CTextRelativeCache m_relative{&m_font};
  ColorTable m_colors{0xFFFFFFFF};
};

TEST_F(TextVertexCacheTest, RunsAreRecycledOnlyByLaterMissesAfterASecond)
{
  EXPECT_TRUE(Miss(L"Label", 0, 0));
  EXPECT_FALSE(Miss(L"Label", 0, 10));
  EXPECT_FALSE(Miss(L"Label", 0, 1510)); // unused for 1.5 s, still there
  EXPECT_EQ(1u, m_absolute.Size());

  // Two labels drawn every frame both stay.
  for (std::uint32_t now = 2000; now < 2100; now += 16)
  {
    // At 2000 Label was last used 490 ms ago, too recently to be recycled, so Other gets an entry
    // of its own.
    EXPECT_EQ(now == 2000, Miss(L"Other", 0, now));
    EXPECT_FALSE(Miss(L"Label", 0, now));
  }
  EXPECT_EQ(2u, m_absolute.Size());
  // A new label within the second grows the cache ...
  EXPECT_TRUE(Miss(L"Third", 0, 2500));
  EXPECT_EQ(3u, m_absolute.Size());
  // ... and after it takes the place of the least recently used one.
  EXPECT_TRUE(Miss(L"Fourth", 0, 4000));
  // Both older labels were last used at 2096, but Other was looked up first in each round, so
  // Fourth takes its entry and the size stays 3.
  EXPECT_EQ(3u, m_absolute.Size());
  EXPECT_TRUE(Miss(L"Other", 0, 4001));
  EXPECT_FALSE(Miss(L"Fourth", 0, 4002));
}

TEST_F(TextVertexCacheTest, KeysTellApartWhatTheHashCannot)
{
  // Same first three characters and colour: one bucket, two entries.
  EXPECT_TRUE(Miss(L"abcX", 0, 0));
  EXPECT_TRUE(Miss(L"abcY", 0, 0));
  EXPECT_FALSE(Miss(L"abcX", 0, 1));
  EXPECT_FALSE(Miss(L"abcY", 0, 1));
  EXPECT_TRUE(Miss(L"abcX", 1, 2)); // another place
  EXPECT_EQ(3u, m_absolute.Size());

  // A new GUI scale alone makes every run a miss.
  SetScreen(1920, 1080);
  // Both runs were hits at time 1, so age cannot explain these misses.
  EXPECT_TRUE(Miss(L"abcX", 0, 3));
  EXPECT_TRUE(Miss(L"abcY", 0, 3));
}

TEST_F(TextVertexCacheTest, RelativeRunsMatchByWholePixels)
{
  struct Case
  {
    float dx;
    float dy;
    bool scrolling;
    bool hit;
    float offsetX;
    float offsetY;
  } cases[] = {
      {0.0f, 3.004f, false, true, 0.0f, 3.0f}, {0.0f, 3.5f, false, false, 0, 0},
      {0.3f, 0.0f, true, true, 0.3f, 0.0f},    {0.3f, 0.0f, false, false, 0, 0},
      {-2.0f, 5.0f, false, true, -2.0f, 5.0f},
  };
  const StyledText text = Styled(L"Moving");
  for (const Case& c : cases)
  {
    // A fresh cache for each case, so a run built by an earlier case cannot give a hit.
    CTextRelativeCache cache(&m_font);
    bool rebuild = false;
    CTextCacheRelativePosition built{100.0f, 200.0f, 0.0f};
    // The count of 7 marks this entry, so a later hit can be recognised as the same buffer.
    cache.Lookup(built, m_colors, text, 0, 0.0f, c.scrolling, 0, rebuild).glyphCount = 7;
    ASSERT_TRUE(rebuild);

    CTextCacheRelativePosition moved{100.0f + c.dx, 200.0f + c.dy, 0.0f};
    // The flag is still true from the first look-up, so a hit must clear it. The position is
    // overwritten with the offset from the built run: 100.3 against 100 leaves 0.3 when scrolling,
    // while a vertical move of 3.004 is snapped to 3.
    const CFontVertexBuffer& value = cache.Lookup(moved, m_colors, text, 0, 0.0f, c.scrolling, 1,
                                                  rebuild);
    EXPECT_EQ(c.hit, !rebuild) << c.dx << "," << c.dy;
    if (!c.hit)
      continue;
    EXPECT_EQ(7, value.glyphCount);
    EXPECT_NEAR(c.offsetX, moved.x, 1e-4) << c.dx;
    EXPECT_EQ(c.offsetY, moved.y);
  }
}

TEST_F(TextVertexCacheTest, RecycledAndFlushedBuffersGoBackToTheFont)
{
  int handle = 0;
  bool rebuild = false;
  CTextCacheRelativePosition position{0, 0, 0};
  m_relative.Lookup(position, m_colors, Styled(L"one"), 0, 0, false, 0, rebuild).bufferHandle =
      &handle;
  // Set again because the look-up takes the position by reference and may have changed it.
  position = {0, 0, 0};
  CFontVertexBuffer& recycled = m_relative.Lookup(position, m_colors, Styled(L"two"), 0, 0, false,
                                                  5000, rebuild);
  EXPECT_TRUE(rebuild);
  EXPECT_EQ(1, m_font.freedBuffers);
  EXPECT_EQ(nullptr, recycled.bufferHandle);
  EXPECT_EQ(1u, m_relative.Size());

  // The recycled entry came back without a handle, so it needs one again for Flush to have
  // something to free.
  recycled.bufferHandle = &handle;
  m_relative.Flush();
  EXPECT_EQ(2, m_font.freedBuffers);
  EXPECT_EQ(0u, m_relative.Size());
}

} // namespace
