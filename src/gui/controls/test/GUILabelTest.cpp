/*
 * Checks how a label turns its box, style and text into a drawn rectangle, a scroll position and a
 * colour. The tests build labels from Style(), which borrows the fixture's font, and read the
 * result back through getters. Expected positions are worked out from the measured text width, so
 * they hold whatever sizes the font gives. The setters' return values are checked as well: true
 * means that something changed.
 */
#include "gui/controls/GUILabel.h"

#include "gui/controls/test/LabelTestFont.h"

#include <gtest/gtest.h>

namespace
{

class GUILabelTest : public LabelFontTest
{
protected:
  // The style holds a raw pointer to the fixture's font, so a label made from it must not outlive
  // the test.
  CTextStyle Style(std::uint32_t align = 0, float offsetX = 0, float offsetY = 0, float width = 0)
  {
    CTextStyle style;
    style.font = m_font.get();
    style.align = align;
    style.offsetX = offsetX;
    style.offsetY = offsetY;
    style.width = width;
    return style;
  }
};

TEST_F(GUILabelTest, TheRenderRectangleFollowsAlignmentAndOffsets)
{
  const float w = Width(L"Hello");
  // The box runs from x 100 to 300. An offset of 10 moves left text to 110, but pulls right text
  // in from the far edge, so that it ends at 290.
  const struct
  {
    std::uint32_t align;
    float offsetX, offsetY, width;
    float x1, y1, x2;
  } cases[] = {
      {0, 10, 5, 0, 110, 55, 110 + w},
      {FONT_ALIGN_RIGHT, 10, 5, 0, 290 - w, 55, 290},
      // Centred ignores both offsets.
      {FONT_ALIGN_CENTER_X, 10, 5, 0, 100 + (200 - w) / 2, 55, 100 + (200 - w) / 2 + w},
      // A fixed width narrower than the text clamps it.
      {0, 0, 0, 20, 100, 50, 120},
  };
  for (const auto& c : cases)
  {
    CGUILabel label(100, 50, 200, 40, Style(c.align, c.offsetX, c.offsetY, c.width));
    EXPECT_TRUE(label.SetText("Hello"));
    EXPECT_FLOAT_EQ(c.x1, label.GetRenderRect().x1) << c.align;
    EXPECT_FLOAT_EQ(c.y1, label.GetRenderRect().y1) << c.align;
    EXPECT_FLOAT_EQ(c.x2, label.GetRenderRect().x2) << c.align;
  }

  // The Y offset of 30 plays no part once the text is centred vertically.
  CGUILabel centredY(0, 0, 200, 100, Style(FONT_ALIGN_CENTER_Y, 0, 30));
  centredY.SetText("Hello");
  EXPECT_FLOAT_EQ((100 - m_font->GetTextHeight(1)) / 2, centredY.GetRenderRect().y1);

  CGUILabel offsets(0, 0, 200, 40, Style(0, 10));
  // The X offset is taken off both sides: 200 - 2 * 10 = 180.
  EXPECT_FLOAT_EQ(180, offsets.GetMaxWidth());
  EXPECT_FALSE(offsets.SetMaxRect(0, 0, 200, 40));
  EXPECT_TRUE(offsets.SetMaxRect(0, 0, 201, 40));
}

TEST_F(GUILabelTest, TextUpdatesOnlyWhenItChangesOrIsInvalid)
{
  CGUILabel label(0, 0, 200, 40, Style());
  EXPECT_TRUE(label.SetText("one"));
  EXPECT_FALSE(label.SetText("one"));
  // SetInvalid makes the next SetText count as a change even with equal text, but just once: the
  // call after that returns false again.
  label.SetInvalid();
  EXPECT_TRUE(label.SetText("one"));
  EXPECT_FALSE(label.SetText("one"));
  EXPECT_TRUE(label.SetTextW(L"two"));
}

TEST_F(GUILabelTest, TheMarqueeWaitsThenMovesAtTheStyleSpeed)
{
  const std::string text = "A text far too wide for a label of forty pixels";
  CTextStyle style = Style();
  // A speed of 0 does not stop the marquee; the label still moves, at the speed checked below.
  style.scrollSpeed = 0;
  CGUILabel label(0, 0, 40, 30, style, CGUILabel::OVER_FLOW_SCROLL);
  label.SetText(text);
  // The wait is counted in UpdateScroll calls: 50 of them return false and the 51st moves the
  // text.
  for (int i = 0; i < 50; ++i)
    ASSERT_FALSE(label.UpdateScroll()) << i;
  EXPECT_TRUE(label.UpdateScroll());
  // 60 pixels a second at the assumed 60 frames a second.
  EXPECT_NEAR(1.0f, label.GetScrollState().position, 0.01f);

  // Switching on again does not restart; switching off does.
  EXPECT_FALSE(label.SetScrolling(true));
  EXPECT_TRUE(label.UpdateScroll());
  EXPECT_TRUE(label.SetScrolling(false));
  EXPECT_FALSE(label.UpdateScroll());
  EXPECT_TRUE(label.SetScrolling(true));
  EXPECT_EQ(50u, label.GetScrollState().wait);

  // Disabled text stands still.
  CGUILabel disabled(0, 0, 40, 30, Style(), CGUILabel::OVER_FLOW_SCROLL);
  disabled.SetText(text);
  disabled.SetColor(CGUILabel::COLOR_DISABLED);
  // 60 calls would outlast the wait of 50 if it ran down, yet it still stands at 50 afterwards.
  for (int i = 0; i < 60; ++i)
    ASSERT_FALSE(disabled.UpdateScroll());
  EXPECT_EQ(50u, disabled.GetScrollState().wait);
}

TEST_F(GUILabelTest, TextWithinHalfAPixelCountsAsFitting)
{
  const float w = Width(L"Hello");
  for (const auto& [narrower, scrolls] : {std::pair{0.4f, false}, {0.6f, true}})
  {
    CGUILabel label(0, 0, 200, 30, Style(0, 0, 0, w - narrower), CGUILabel::OVER_FLOW_SCROLL);
    label.SetText("Hello");
    // Uses up the wait first, since during it even text that is too wide reports false.
    for (int i = 0; i < 50; ++i)
      label.UpdateScroll();
    EXPECT_EQ(scrolls, label.UpdateScroll()) << narrower;
  }
}

TEST_F(GUILabelTest, TheColourFollowsTheState)
{
  CTextStyle style = Style();
  style.textColor = CInfoColor(0xFF111111);
  // A colour of 0 is handled differently by state: for selected it is returned as it is, for
  // focused the text colour takes its place.
  style.selectedColor = CInfoColor(0);
  style.disabledColor = CInfoColor(0xFF333333);
  style.focusedColor = CInfoColor(0);
  style.invalidColor = CInfoColor(0xFF555555);
  const struct
  {
    CGUILabel::LabelColorState state;
    std::uint32_t colour;
  } cases[] = {{CGUILabel::COLOR_TEXT, 0xFF111111},
               {CGUILabel::COLOR_SELECTED, 0},
               {CGUILabel::COLOR_FOCUSED, 0xFF111111},
               {CGUILabel::COLOR_DISABLED, 0xFF333333},
               {CGUILabel::COLOR_INVALID, 0xFF555555}};
  CGUILabel label(0, 0, 100, 30, style);
  for (const auto& c : cases)
  {
    label.SetColor(c.state);
    EXPECT_EQ(c.colour, label.GetColor()) << c.state;
  }
  // The loop ended on COLOR_INVALID, so setting it again is no change.
  EXPECT_FALSE(label.SetColor(CGUILabel::COLOR_INVALID));
  EXPECT_TRUE(label.SetColor(CGUILabel::COLOR_TEXT));
}

TEST_F(GUILabelTest, OverlappingLeftAndRightLabelsArePulledApart)
{
  const std::string wide = "A long left text that runs on";
  CGUILabel left(0, 0, 300, 30, Style());
  CGUILabel right(0, 0, 300, 30, Style(FONT_ALIGN_RIGHT));
  left.SetText(wide);
  right.SetText(wide);
  ASSERT_GT(left.GetRenderRect().x2, right.GetRenderRect().x1);
  // The right label is passed first here and second further down: the order of the arguments does
  // not matter.
  EXPECT_TRUE(CGUILabel::ResolveOverlap(right, left));
  EXPECT_FLOAT_EQ(left.GetRenderRect().x2 + 20, right.GetRenderRect().x1);
  // The width of 300 is split at 150 with a gap of 20 around the middle, so left text ends at 140
  // and right text starts at 160.
  EXPECT_FLOAT_EQ(140, left.GetRenderRect().x2);

  // A short name beside a long value: the value starts half way, clear of
  // the name, never right after it.
  CGUILabel name(0, 0, 300, 30, Style());
  CGUILabel value(0, 0, 300, 30, Style(FONT_ALIGN_RIGHT));
  name.SetText("ab");
  value.SetText(wide);
  ASSERT_GT(name.GetRenderRect().x2, value.GetRenderRect().x1);
  EXPECT_TRUE(CGUILabel::ResolveOverlap(name, value));
  EXPECT_FLOAT_EQ(160, value.GetRenderRect().x1);

  // Touching only: nothing moves.
  CGUILabel a(0, 0, 100, 30, Style());
  CGUILabel b(0, 0, 200, 30, Style(FONT_ALIGN_RIGHT));
  a.SetText("ab");
  b.SetText("ab");
  // Puts the right edge of the second box at the first text's end plus the second text's width.
  // With both texts 30 wide, x would be 30 + 30 - 200 = -140, the right edge 60 and the second
  // text would start at 30.
  b.SetMaxRect(a.GetRenderRect().x2 + b.GetRenderRect().Width() - 200, 0, 200, 30);
  EXPECT_FLOAT_EQ(a.GetRenderRect().x2, b.GetRenderRect().x1);
  EXPECT_FALSE(CGUILabel::ResolveOverlap(a, b));

  // Two left labels are not a pair.
  CGUILabel c(0, 0, 300, 30, Style());
  CGUILabel d(0, 0, 300, 30, Style());
  c.SetText(wide);
  d.SetText(wide);
  // The two texts cover each other completely, yet nothing is resolved, because neither label is
  // right-aligned.
  EXPECT_FALSE(CGUILabel::ResolveOverlap(c, d));
}

} // namespace
