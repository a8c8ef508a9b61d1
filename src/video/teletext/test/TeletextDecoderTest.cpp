// The teletext decoder over pages the teletext stream player caches from
// broadcast packets, read back from its cells and its page image.
#include "player/subtitles/DVDOverlayRenderer.h"
#include "video/teletext/TeletextWiring.h"
#include "video/teletext/test/TeletextPackets.h"

namespace
{

using namespace teletexttest;

class TeletextDecoderTest : public TeletextPageTest
{};

} // namespace

TEST_F(TeletextDecoderTest, InitFailsWithoutCacheOrFont)
{
  CTeletextDecoder noCache(Source(false));
  EXPECT_FALSE(noCache.InitDecoder());
  EXPECT_TRUE(log.Has("CTeletextDecoder::InitDecoder: called without teletext cache"));
  EXPECT_FALSE(noCache.HandleAction(CAction(ActionNumber1)));

  CTeletextDecoder noFont(Source(true, "/nonexistent/teletext.ttf"));
  EXPECT_FALSE(noFont.InitDecoder());
  EXPECT_TRUE(log.Has("Opening of Teletext font /nonexistent/teletext.ttf failed"));
  EXPECT_TRUE(log.Has("CTeletextDecoder::InitDecoder: <FTC_Manager_Lookup_Face failed"));

  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  EXPECT_EQ(decoder.GetWidth(), Width);
  EXPECT_EQ(decoder.GetHeight(), Height);
  EXPECT_GE(decoder.GetTextureBufferSize(),
            int64_t{Width} * (decoder.GetVerticalOffset() + Height));
}

TEST_F(TeletextDecoderTest, DecodesHeaderTextAndNationalSubsets)
{
  Feed({{0x100, 0, {{1, "HELLO WORLD"}, {2, "A#B$C@D[E\\F]G^H_I`J{K|L}M~"}}},
        {0x150, 1, {{1, "FIRST"}}},
        {0x150, 2, {{1, "SECOND"}}},
        {0x200, 0, {{1, "\x5B\x5C\x5D\x7B\x7C\x7D\x7E"}}, 0, 0x08}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());

  Show(decoder, 0x100);
  EXPECT_EQ(decoder.RowText(0), " 100    PEMTAR TEXT 100 Mon 28  12:34:56");
  EXPECT_EQ(decoder.RowText(1), "HELLO WORLD" + std::string(29, ' '));
  // The English option is the default.
  const std::string english = "A£B$C@D←E½F→G↑H#I―J¼K‖L¾M÷";
  EXPECT_EQ(decoder.RowText(2).substr(0, english.size()), english);

  Show(decoder, 0x150);
  EXPECT_EQ(decoder.RowText(0).substr(0, 8), " 150/02 ");
  EXPECT_EQ(decoder.RowText(1).substr(0, 6), "SECOND");
  Press(decoder, ActionMoveLeft);
  decoder.RenderPage();
  EXPECT_EQ(decoder.RowText(0).substr(0, 8), " 150/01 ");
  EXPECT_EQ(decoder.RowText(1).substr(0, 5), "FIRST");

  Show(decoder, 0x200);
  const std::string german = "ÄÖÜäöüß";
  EXPECT_EQ(decoder.RowText(1).substr(0, german.size()), german);
}

TEST_F(TeletextDecoderTest, LevelOneAttributes)
{
  const std::string dh = "\x0D"
                         "BIG";
  Feed({{0x100,
         0,
         {{1, "\x01RED\x07WHITE"},
          {2, "\x0DTALL\x0C"},
          {3, "HIDDEN ROW"},
          {4, "\x11\x7F\x1E\x08\x1F\x0Cx"},
          {5, "\x18SECRET\x02SEEN"},
          {6, "\x01\x1DNEWBG"},
          {7, "\x0EWIDE"},
          {23, "\x0DNOT"}}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);

  // Colours change from the cell after the code.
  EXPECT_EQ(decoder.PageAttr(1, 0).foreground, 7);
  EXPECT_EQ(decoder.PageAttr(1, 1).foreground, 1);
  EXPECT_EQ(decoder.PageAttr(1, 5).foreground, 7);
  EXPECT_EQ(decoder.PageAttr(1, 6).foreground, 7);

  // Double height hides the row below: cells under tall characters are not
  // drawn, the rest are spaces.
  EXPECT_TRUE(decoder.PageAttr(2, 1).doubleHeight);
  EXPECT_EQ(decoder.PageChar(3, 1), 255);
  EXPECT_EQ(decoder.PageChar(3, 0), ' ');
  EXPECT_EQ(decoder.RowText(3), std::string(40, ' '));

  // Held mosaics repeat across control codes; release acts after its cell.
  EXPECT_EQ(decoder.PageAttr(4, 1).charset, TeletextG1Contiguous);
  EXPECT_EQ(decoder.PageChar(4, 2), 0x7F);
  EXPECT_EQ(decoder.PageChar(4, 3), 0x7F);
  EXPECT_EQ(decoder.PageChar(4, 4), 0x7F);
  EXPECT_EQ(decoder.PageChar(4, 5), ' ');

  // Conceal hides up to the next colour code.
  EXPECT_EQ(decoder.PageAttr(5, 1).foreground, decoder.PageAttr(5, 1).background);
  EXPECT_NE(decoder.PageAttr(5, 8).foreground, decoder.PageAttr(5, 8).background);

  // New background takes the current foreground at once.
  EXPECT_EQ(decoder.PageAttr(6, 0).background, 0);
  EXPECT_EQ(decoder.PageAttr(6, 1).background, 1);

  EXPECT_TRUE(decoder.PageAttr(7, 1).doubleWidth);
  // Double height in row 23 is ignored.
  EXPECT_FALSE(decoder.PageAttr(23, 1).doubleHeight);

  // Reveal shows concealed text.
  Press(decoder, ActionShowInfo);
  decoder.RenderPage();
  EXPECT_NE(decoder.PageAttr(5, 1).foreground, decoder.PageAttr(5, 1).background);
}

TEST_F(TeletextDecoderTest, BoxedPageIsTransparentOutsideItsBoxes)
{
  Feed({{0x888,
         0,
         {{20, "\x0B\x0B"
               "SUBTITLE\x0A\x0A"},
          {21, "OUTSIDE"}},
         0x04}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x888);
  EXPECT_EQ(decoder.RowText(0), std::string(40, ' '));
  EXPECT_EQ(decoder.PageAttr(21, 0).background, CTeletextDecoder::Transparent);
  EXPECT_EQ(decoder.PageAttr(21, 0).foreground, CTeletextDecoder::Transparent);
  EXPECT_EQ(decoder.PageAttr(20, 4).foreground, 7);
  EXPECT_EQ(decoder.PageAttr(20, 4).background, 0);
  EXPECT_EQ(decoder.ShownPixel(5, 21 * 10 + 5), 0u);
}

TEST_F(TeletextDecoderTest, DrawsGlyphsAndMosaics)
{
  // Full mosaic blocks, separated blocks, a left-column mosaic doubled in
  // width, and a letter.
  Feed({{0x100, 0, {{1, "\x12\x7F\x1A\x7F\x19\x0E\x35  \x0C\x07H"}}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);
  const uint32_t green = decoder.GetColorRGB(2);
  const uint32_t black = decoder.GetColorRGB(0);
  const int y = 10;
  const auto cell = [&](int column, int dx, int dy) {
    return decoder.ShownPixel(decoder.ColumnX(column) + dx, y + dy);
  };
  // Contiguous: every pixel set.
  EXPECT_EQ(cell(1, 0, 0), green);
  EXPECT_EQ(cell(1, 11, 9), green);
  // Separated: the block's border is background, its inside foreground.
  EXPECT_EQ(cell(3, 0, 0), black);
  EXPECT_EQ(cell(3, 2, 1), green);
  EXPECT_EQ(cell(3, 2, 5), green);
  EXPECT_EQ(cell(3, 2, 3), black);
  // 0x35 = blocks 0, 2 and 4 (the left column) over a doubled cell.
  const int wide = decoder.ColumnX(8) - decoder.ColumnX(6);
  EXPECT_EQ(cell(6, 0, 5), green);
  EXPECT_EQ(cell(6, wide / 2 - 1, 5), green);
  EXPECT_EQ(cell(6, wide / 2 + 1, 5), black);
  // The letter sets some pixels of its cell, and not all of them.
  int set = 0;
  for (int dy = 0; dy < 10; ++dy)
    for (int dx = 0; dx < 12; ++dx)
      set += cell(11, dx, dy) == decoder.GetColorRGB(7);
  EXPECT_GT(set, 5);
  EXPECT_LT(set, 100);
}

TEST_F(TeletextDecoderTest, TransparencyAndZoom)
{
  Feed({{0x100, 0, {{1, "\x14\x1D\x07TOP"}, {13, "\x14\x1D\x07LOW"}}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);
  const uint32_t blue = decoder.GetColorRGB(4);
  EXPECT_EQ(decoder.ShownPixel(decoder.ColumnX(2) + 1, 10 + 1), blue);

  Press(decoder, ActionPageDown);
  decoder.RenderPage();
  EXPECT_TRUE(decoder.TransparentMode());
  EXPECT_EQ(decoder.ShownPixel(decoder.ColumnX(2) + 1, 10 + 1), 0u);
  // The link row keeps its colours.
  EXPECT_NE(decoder.ShownPixel(1, 24 * 10 + 1), 0u);
  Press(decoder, ActionPageDown);
  decoder.RenderPage();

  // Zoom 2: row 13 lands at twice its offset from row 12.
  Press(decoder, ActionPageUp);
  Press(decoder, ActionPageUp);
  decoder.RenderPage();
  EXPECT_EQ(decoder.ZoomMode(), 2);
  EXPECT_EQ(decoder.ShownPixel(decoder.ColumnX(2) + 1, 2 * 10 + 1), blue);
  EXPECT_EQ(decoder.ShownPixel(decoder.ColumnX(2) + 1, 2 * 10 + 19), blue);
}

TEST_F(TeletextDecoderTest, FlashingRateZeroHidesInSecondHalf)
{
  Feed({{0x100, 0, {{1, "\x08\x14\x1D\x07XXXX"}}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  const auto lit = [&] {
    int set = 0;
    for (int dy = 0; dy < 10; ++dy)
      for (int dx = 0; dx < 12; ++dx)
        set += decoder.ShownPixel(decoder.ColumnX(5) + dx, 10 + dy) == decoder.GetColorRGB(7);
    return set;
  };
  nowMs = 10'200;
  Show(decoder, 0x100);
  EXPECT_GT(lit(), 0);
  nowMs = 10'700;
  decoder.RenderPage();
  EXPECT_EQ(lit(), 0);
  EXPECT_TRUE(decoder.NeedRendering());
  nowMs = 11'100;
  decoder.RenderPage();
  EXPECT_GT(lit(), 0);
}

TEST_F(TeletextDecoderTest, Navigation)
{
  Feed({{0x100, 0, {{1, "ONE"}}},
        {0x123, 0, {{1, "SEE 150 OR 1234 OR 099"}}},
        {0x150, 0, {{1, "FIFTY"}}},
        {0x899, 0, {{1, "LAST"}}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);

  // Typing 1-2-3: the header shows the digits as they come.
  Press(decoder, ActionNumber1);
  EXPECT_EQ(Page(), 0x100);
  Press(decoder, ActionNumber2);
  Press(decoder, ActionNumber3);
  EXPECT_EQ(Page(), 0x123);
  decoder.RenderPage();
  EXPECT_EQ(decoder.RowText(1).substr(0, 7), "SEE 150");

  // 9 first is ignored; 0 first goes back.
  Press(decoder, ActionNumber9);
  EXPECT_EQ(Page(), 0x123);
  Press(decoder, ActionNumber0);
  EXPECT_EQ(Page(), 0x100);

  // Page steps skip pages not received and wrap 899 <-> 100.
  struct Step
  {
    int action;
    int expected;
  };
  for (const Step& step : {Step{ActionMoveDown, 0x899}, Step{ActionMoveUp, 0x100},
                           Step{ActionMoveUp, 0x123}, Step{ActionMoveUp, 0x150}})
  {
    Press(decoder, step.action);
    EXPECT_EQ(Page(), step.expected);
  }

  // A single subpage: stepping changes nothing.
  Press(decoder, ActionMoveRight);
  EXPECT_EQ(teletext.GetTeletextCache()->subPage, 0);

  // pageup on a page that is not received is taken and does nothing.
  Press(decoder, ActionNumber4);
  Press(decoder, ActionNumber4);
  Press(decoder, ActionNumber4);
  EXPECT_EQ(Page(), 0x444);
  Press(decoder, ActionPageUp);
  EXPECT_EQ(decoder.ZoomMode(), 0);

  // info four times returns to the start.
  const bool reveal = decoder.RevealMode();
  const bool enhancements = decoder.EnhancementsOn();
  for (int i = 0; i < 4; ++i)
    Press(decoder, ActionShowInfo);
  EXPECT_EQ(decoder.RevealMode(), reveal);
  EXPECT_EQ(decoder.EnhancementsOn(), enhancements);
}

TEST_F(TeletextDecoderTest, CatchingAndColourKeys)
{
  Feed({{0x123, 0, {{1, "SEE 1234 OR 099 OR 150"}}}, {0x150, 0, {{1, "FIFTY"}}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x123);

  // 1234 has a digit after it and 099 starts with 0: only 150 is caught.
  Press(decoder, ActionSelectItem);
  EXPECT_TRUE(decoder.Catching());
  EXPECT_EQ(decoder.CaughtPage(), 0x150);
  Press(decoder, ActionSelectItem);
  EXPECT_FALSE(decoder.Catching());
  EXPECT_EQ(Page(), 0x150);
  decoder.RenderPage();

  // Without links or TOP data the keys go to the round numbers around.
  EXPECT_EQ(decoder.LinkPage(0), 0x100);
  EXPECT_EQ(decoder.LinkPage(1), 0x160);
  EXPECT_EQ(decoder.LinkPage(2), 0x170);
  EXPECT_EQ(decoder.LinkPage(3), 0x200);
  Press(decoder, ActionGreen);
  EXPECT_EQ(Page(), 0x160);

  // A broadcast link below page 100 neither hangs the keys nor the steps.
  teletext.GetTeletextCache()->flofLinks[0x160][0] = 0x050;
  teletext.GetTeletextCache()->flofLinks[0x160][1] = 0x050;
  teletext.GetTeletextCache()->pageUpdate = true;
  decoder.RenderPage();
  Press(decoder, ActionRed);
  EXPECT_EQ(Page(), 0x050);
  decoder.RenderPage();
  Press(decoder, ActionMoveUp);
  EXPECT_EQ(Page(), 0x123);
}

TEST_F(TeletextDecoderTest, BoxedPageDelay)
{
  Feed({{0x888,
         0,
         {{20, "\x0B\x0B"
               "FIRST\x0A\x0A"}},
         0x04}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x888);
  for (int i = 0; i < 3; ++i)
    Press(decoder, ActionMoveRight);
  EXPECT_EQ(decoder.DisplayDelay(), 3);
  for (int i = 0; i < 120; ++i)
    Press(decoder, ActionMoveRight);
  EXPECT_EQ(decoder.DisplayDelay(), 99);
  for (int i = 0; i < 96; ++i)
    Press(decoder, ActionMoveLeft);
  EXPECT_EQ(decoder.DisplayDelay(), 3);

  Feed({{0x888,
         0,
         {{20, "\x0B\x0B"
               "LATER\x0A\x0A"}},
         0x04}});
  nowMs = 100'000;
  decoder.RenderPage();
  EXPECT_EQ(decoder.RowText(20).substr(2, 5), "FIRST");
  nowMs = 102'000;
  decoder.RenderPage();
  EXPECT_EQ(decoder.RowText(20).substr(2, 5), "FIRST");
  nowMs = 103'000;
  decoder.RenderPage();
  EXPECT_EQ(decoder.RowText(20).substr(2, 5), "LATER");
}

TEST_F(TeletextDecoderTest, PageEnhancementTriplets)
{
  const std::vector<int> triplets = {
      Triplet(41, 0x04, 0), // active position row 1
      Triplet(5, 0x09, 'Z'), // G0 character at column 5
      Triplet(10, 0x00, 17), // foreground 17 from column 10 while the colour lasts
      Triplet(42, 0x01, 4), // full row colour of row 2
      Triplet(42, 0x04, 0), // row 2
      Triplet(0, 0x03, 8), // background colour 8: the row colour
      Triplet(3, 0x12, 'e'), // e with diacritic 2
      Triplet(63, 0x1F, 0), // termination
      Triplet(6, 0x09, 'Q'), // after the end: not placed
  };
  Feed({{0x100,
         0,
         {{1, "ABCDEFGHIJKLMNOP\x01RED"}, {2, "ROW TWO"}},
         0,
         0,
         {Packet26(1, 0, triplets)}}});
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);

  EXPECT_EQ(decoder.PageChar(1, 5), 'Z');
  EXPECT_TRUE(decoder.PageAttr(1, 5).byTriplet);
  EXPECT_EQ(decoder.PageChar(2, 4), 'T');
  for (int column : {10, 15})
    EXPECT_EQ(decoder.PageAttr(1, column).foreground, 17) << column;
  EXPECT_EQ(decoder.PageAttr(1, 9).foreground, 7);
  EXPECT_EQ(decoder.PageAttr(1, 17).foreground, 1);
  EXPECT_EQ(decoder.FullRowColour(2), 4);
  EXPECT_EQ(decoder.PageAttr(2, 0).background, 4);
  EXPECT_EQ(decoder.PageAttr(2, 3).diacritic, 2);
  EXPECT_EQ(decoder.PageChar(2, 3), 'e');

  // With enhancements off (info twice) the page is plain level 1.
  Press(decoder, ActionShowInfo);
  Press(decoder, ActionShowInfo);
  EXPECT_FALSE(decoder.EnhancementsOn());
  decoder.RenderPage();
  EXPECT_EQ(decoder.PageChar(1, 5), 'F');
  EXPECT_EQ(decoder.PageAttr(1, 10).foreground, 7);
}

TEST_F(TeletextDecoderTest, OutOfRangeTripletsAndColourTables)
{
  // Row origin and column addresses that point past the grid are dropped.
  const std::vector<int> triplets = {
      Triplet(63, 0x04, 39), Triplet(63, 0x10, 39), Triplet(39, 0x09, 'X'),
      Triplet(40, 0x01, 0x68), // row 24 and below: colour 8
  };
  Feed({{0x100, 0, {{1, "TEXT"}}, 0, 0, {Packet26(1, 0, triplets)}}});
  TeletextCache* cache = teletext.GetTeletextCache();
  TeletextCachedPage* entry = cache->Entry(0x100, 0);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->extension, nullptr);
  entry->extension->valid = true;
  entry->extension->colours[0] = 0x00F; // red
  entry->extension->defaultRowColour = 3;
  entry->extension->defaultScreenColour = 16;
  CTeletextDecoder decoder(Source());
  ASSERT_TRUE(decoder.InitDecoder());
  Show(decoder, 0x100);
  EXPECT_EQ(decoder.PageChar(23, 39), ' ');
  EXPECT_EQ(decoder.FullRowColour(1), 3);
  EXPECT_EQ(decoder.FullRowColour(24), 8);
  EXPECT_EQ(decoder.FullScreenColour(), 16);
  EXPECT_EQ(decoder.GetColorRGB(16), 0xFFF00000u);
  // The table goes with its page.
  entry->extension->valid = false;
  entry->extension->packet26[0].reset();
  cache->pageUpdate = true;
  decoder.RenderPage();
  EXPECT_EQ(decoder.GetColorRGB(16), 0xFFF00050u);
}

// The software overlay renderer's teletext colours are the palette of the
// decoder that shows a page, and transparent when none does.
TEST_F(TeletextDecoderTest, OverlayColoursReadTheShownDecodersPalette)
{
  WireTeletext();
  constexpr int entry = 20;
  CTeletextDecoder decoder(Source());
  EXPECT_EQ(CDVDOverlayRenderer::TeletextColour(entry), 0u);
  ASSERT_TRUE(decoder.InitDecoder());
  EXPECT_NE(decoder.GetColorRGB(entry), 0u);
  EXPECT_EQ(CDVDOverlayRenderer::TeletextColour(entry), decoder.GetColorRGB(entry));
  decoder.EndDecoder();
  EXPECT_EQ(CDVDOverlayRenderer::TeletextColour(entry), 0u);
}
