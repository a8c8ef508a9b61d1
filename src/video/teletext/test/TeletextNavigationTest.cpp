// Navigation cases the decoder's main tests leave out: the digits the
// header shows while a number is typed, subpage wrapping, what page catching
// passes over, and the bound on boxed pages waiting for their delay.
#include "video/teletext/test/TeletextPackets.h"

#include <cstdio>

namespace
{

using namespace teletexttest;

class TeletextNavigationTest : public TeletextPageTest
{
protected:
  // The pixels of a header cell of the shown image.
  std::vector<uint32_t> HeaderCell(const CTeletextDecoder& decoder, int column)
  {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 10; ++y)
      for (int x = decoder.ColumnX(column); x < decoder.ColumnX(column + 1); ++x)
        pixels.push_back(decoder.ShownPixel(x, y));
    return pixels;
  }
};

} // namespace

TEST_F(TeletextNavigationTest, HeaderShowsTypedDigits)
{
  Feed({{0x100, 0, {{1, "ONE"}}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);
  const std::vector<uint32_t> blank = HeaderCell(decoder, 0);

  // "1--": the two dashes alike, the digit and the dashes drawn.
  Press(decoder, ActionNumber1);
  EXPECT_EQ(HeaderCell(decoder, 2), HeaderCell(decoder, 3));
  EXPECT_NE(HeaderCell(decoder, 2), blank);
  EXPECT_NE(HeaderCell(decoder, 1), HeaderCell(decoder, 2));
  const std::vector<uint32_t> one = HeaderCell(decoder, 1);
  // "12-".
  Press(decoder, ActionNumber2);
  EXPECT_NE(HeaderCell(decoder, 2), HeaderCell(decoder, 3));
  EXPECT_EQ(HeaderCell(decoder, 1), one);
  EXPECT_EQ(Page(), 0x100);
  Press(decoder, ActionNumber3);
  EXPECT_EQ(Page(), 0x123);
}

TEST_F(TeletextNavigationTest, SubpagesWrapBetween79AndZero)
{
  Feed(
      {{0x100, 0x00, {{1, "FIRST"}}}, {0x100, 0x05, {{1, "FIFTH"}}}, {0x100, 0x79, {{1, "LAST"}}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);
  TeletextCache* cache = teletext.GetTeletextCache();
  cache->subPage = 0;
  struct Step
  {
    int action;
    int subPage;
  };
  for (const Step& step : {Step{ActionMoveLeft, 0x79}, Step{ActionMoveRight, 0x00},
                           Step{ActionMoveRight, 0x05}, Step{ActionMoveLeft, 0x00}})
  {
    Press(decoder, step.action);
    EXPECT_EQ(cache->subPage, step.subPage);
    EXPECT_TRUE(cache->subPageLocked);
  }
  decoder.RenderPage();
  EXPECT_EQ(decoder.RowText(1).substr(0, 5), "FIRST");
}

TEST_F(TeletextNavigationTest, CatchingPassesOverHiddenAndMosaicNumbers)
{
  struct Case
  {
    const char* text;
    int caught; // 0: catching ends at once
  };
  // Mosaic cells, and cells whose foreground is their background.
  for (const Case& c : {Case{"NO NUMBERS HERE", 0},
                        Case{"\x12"
                             "123\x07 456",
                             0x456},
                        Case{"\x04\x1D"
                             "234\x07 345",
                             0x345}})
  {
    Feed({{0x100, 0, {{1, c.text}}}});
    CTeletextDecoder decoder(Source());
    ASSERT_TRUE(decoder.InitDecoder());
    Show(decoder, 0x100);
    Press(decoder, ActionSelectItem);
    EXPECT_EQ(decoder.Catching(), c.caught != 0) << c.text;
    EXPECT_EQ(decoder.CaughtPage(), c.caught) << c.text;
  }
}

TEST_F(TeletextNavigationTest, AtMostFiftyBoxedPagesWait)
{
  const auto boxed = [](int n) {
    char text[8];
    std::snprintf(text, sizeof(text), "P%02d", n);
    return TestPage{0x888, 0, {{20, std::string("\x0B\x0B") + text + "\x0A\x0A"}}, 0x04};
  };
  Feed({boxed(0)});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x888);
  for (int i = 0; i < 3; ++i)
    Press(decoder, ActionMoveRight);
  ASSERT_EQ(decoder.DisplayDelay(), 3);

  // 55 pages arrive at once: the first 50 wait, the rest are dropped.
  nowMs = 50'000;
  for (int n = 1; n <= 55; ++n)
  {
    Feed({boxed(n)});
    decoder.RenderPage();
  }
  EXPECT_EQ(decoder.RowText(20).substr(2, 3), "P00");
  nowMs = 53'000;
  for (int n = 1; n <= 50; ++n)
  {
    decoder.RenderPage();
    EXPECT_EQ(decoder.RowText(20).substr(2, 3), boxed(n).rows[0].second.substr(2, 3));
  }
  decoder.RenderPage();
  EXPECT_EQ(decoder.RowText(20).substr(2, 3), "P50");
}
