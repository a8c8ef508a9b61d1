/*
 * Checks the GUI font that sits on top of a font file: colours and shadows, clipping to a width,
 * scrolling, and measurements in GUI pixels. The fixture gives a CGUIFont an in-memory font file,
 * and Drawn runs drawing calls between Begin and End and returns the flushed vertices. Expected
 * values come from the file's own metrics or from short sums. Transforms and the screen size live
 * outside the fixture, so they are put back after use.
 */
#include "rendering/gui/GUIFont.h"

#include "rendering/gui/test/GUIFontTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace fonttest;

namespace
{

class GUIFontTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterProtocolsOnce();
    SetScreen(1280, 720);
    m_file = new CMemoryFontFile();
    ASSERT_TRUE(m_file->Load(kSans, 24.0f, 1.0f, false));
    m_font = std::make_unique<CGUIFont>("font13", 0, kGreen, 0, 1.0f, 24.0f, m_file);
  }
  // One test switches to 1920 x 1080, which would otherwise carry over to tests that run later.
  void TearDown() override { SetScreen(1280, 720); }

  // Everything drawn between Begin and End, as one batch.
  std::vector<SVertex> Drawn(const std::function<void()>& draw)
  {
    // Just the last flush is returned, so a batch has to come out in one piece. Tests with longer
    // text measure it first, which caches its glyphs before Begin.
    m_file->flushes.clear();
    m_font->Begin();
    draw();
    m_font->End();
    return m_file->flushes.empty() ? std::vector<SVertex>() : m_file->flushes.back().vertices;
  }

  // Packs the float channels back into the 0xAARRGGBB form used by the colour tables; rounding
  // undoes the division by 255 exactly.
  static std::uint32_t Color(const SVertex& v)
  {
    const auto byte = [](float f) { return static_cast<std::uint32_t>(std::lround(f * 255.0f)); };
    return byte(v.a) << 24 | byte(v.r) << 16 | byte(v.g) << 8 | byte(v.b);
  }

  static constexpr std::uint32_t kGreen = 0xFF00FF00;
  CMemoryFontFile* m_file = nullptr; // owned through its reference by the font
  std::unique_ptr<CGUIFont> m_font;
};

TEST_F(GUIFontTest, ColoursShadowsAndTheFinalAlpha)
{
  StyledText text = Styled(L"abc");
  text[1] |= 1u << 16;
  text[2] |= 2u << 16;
  m_font->GetTextWidth(text); // glyphs cached before the batch opens
  // Entry 0 is 0, which stands for the font's own colour, so "a" is expected in kGreen. Entry 1
  // has no opacity and entry 2 is opaque red.
  const ColorTable table{0, 0x00FFFFFF, 0xFFFF0000};

  const auto quads = Drawn([&] { m_font->DrawText(10, 10, table, 0xFF000000, text, 0, 0); });
  ASSERT_EQ(6u * 4, quads.size());
  // The shadow first, one pixel down and right; none under a transparent colour.
  const std::uint32_t expected[] = {0xFF000000, 0, 0xFF000000, kGreen, 0x00FFFFFF, 0xFFFF0000};
  for (std::size_t q = 0; q < 6; ++q)
    EXPECT_EQ(expected[q], Color(quads[q * 4])) << q;
  // Vertex 12 opens quad 3, the "a" of the text, and vertex 0 is the shadow of that same letter.
  EXPECT_EQ(quads[12].x + 1, quads[0].x);
  EXPECT_EQ(quads[12].y + 1, quads[0].y);

  TransformMatrix fader;
  fader.SetFader(0.5f);
  CGraphicContext::GetInstance().AddTransform(fader);
  const auto faded = Drawn([&] { m_font->DrawText(10, 10, 0xFFFF0000, 0, Styled(L"a"), 0, 0); });
  CGraphicContext::GetInstance().RemoveTransform();
  ASSERT_EQ(4u, faded.size());
  // Half of the alpha 0xFF is 127.5, which is cut to 0x7F, not rounded up; red stays at full
  // strength.
  EXPECT_EQ(0x7FFF0000u, Color(faded[0]));

  // Faded out, or in colours of no opacity, the text and its shadow queue nothing.
  fader.SetFader(0.0f);
  CGraphicContext::GetInstance().AddTransform(fader);
  EXPECT_TRUE(Drawn([&] { m_font->DrawText(10, 10, table, 0xFF000000, text, 0, 0); }).empty());
  CGraphicContext::GetInstance().RemoveTransform();
  const ColorTable clear{0x00FF0000, 0x00FFFFFF};
  EXPECT_TRUE(Drawn([&] { m_font->DrawText(10, 10, clear, 0xFF000000, text, 0, 0); }).empty());
}

TEST_F(GUIFontTest, AMaximumWidthClipsTheRunToItsBox)
{
  const StyledText text = Styled(L"A rather long line of text");
  m_font->GetTextWidth(text);
  const CRect before = CGraphicContext::GetInstance().GetClipRegion();

  const auto unlimited = Drawn([&] { m_font->DrawText(0, 0, 0xFFFFFFFF, 0, text, 0, 0); });
  const auto clipped = Drawn([&] { m_font->DrawText(0, 0, 0xFFFFFFFF, 0, text, 0, 50); });
  ASSERT_FALSE(unlimited.empty());
  float right = 0.0f;
  for (const SVertex& v : unlimited)
    right = std::max(right, v.x);
  // The run reaches far beyond 50 when unlimited, so the limit has something to cut.
  EXPECT_GT(right, 200.0f);
  for (const SVertex& v : clipped)
    EXPECT_LE(v.x, 50.0f);
  // The clip set for the limited text must be taken off again, or later drawing would be cut too.
  EXPECT_EQ(before, CGraphicContext::GetInstance().GetClipRegion());
}

TEST_F(GUIFontTest, ScrollingWaitsMovesWrapsAndRepeats)
{
  const StyledText text = Styled(L"ab");
  CTextScrollState state(0.06f, 3); // one pixel a frame at the default frame time
  // Three waiting frames leave the position at 0 and report no movement; the fourth call is the
  // first to move it.
  for (int frame = 0; frame < 3; ++frame)
    EXPECT_FALSE(m_font->UpdateScrollPosition(text, state));
  EXPECT_EQ(0.0f, state.position);
  EXPECT_TRUE(m_font->UpdateScrollPosition(text, state));
  EXPECT_NEAR(1.0f, state.position, 0.01f);
  // The update fills in the widths, and the total covers the text and the suffix, which is the
  // distance after which the picture repeats.
  ASSERT_TRUE(state.widthsValid);
  EXPECT_FLOAT_EQ(m_font->GetTextWidth(text) + m_font->GetTextWidth(state.suffix),
                  state.totalWidth);

  // One pixel more than total - 0.25 is total + 0.75, which wraps to 0.75 and not to 0, so no part
  // of a step is lost.
  state.position = state.totalWidth - 0.25f;
  EXPECT_TRUE(m_font->UpdateScrollPosition(text, state));
  EXPECT_NEAR(0.75f, state.position, 0.01f);

  // The box is filled with repetitions of text and suffix ("|" is the
  // suffix's one glyph).
  const float box = 4 * state.totalWidth;
  const auto repeated = Drawn(
      [&] { m_font->DrawScrollingText(0, 0, {0xFFFFFFFF}, 0, text, 0, box, state); });
  // The box holds four totals and the text starts 0.75 to the left, so a fifth copy is needed:
  // ceil(4 + 0.75 / total) = 5, or 5 * 3 glyphs * 4 vertices = 60.
  const std::size_t repeats = static_cast<std::size_t>(
      std::ceil((box + state.position) / state.totalWidth));
  EXPECT_EQ(repeats * 3 * 4, repeated.size());

  // A negative speed shows the mirrored position.
  CTextScrollState forward(0.06f);
  CTextScrollState backward(-0.06f);
  // Position 5 at a negative speed is shown as total - 5, so both states must draw the same
  // picture.
  forward.position = state.totalWidth - 5.0f;
  backward.position = 5.0f;
  const auto a = Drawn(
      [&] { m_font->DrawScrollingText(0, 0, {0xFFFFFFFF}, 0, text, 0, box, forward); });
  const auto b = Drawn(
      [&] { m_font->DrawScrollingText(0, 0, {0xFFFFFFFF}, 0, text, 0, box, backward); });
  ASSERT_EQ(a.size(), b.size());
  EXPECT_FLOAT_EQ(a[0].x, b[0].x);
}

TEST_F(GUIFontTest, MeasurementsAreInGuiPixels)
{
  const StyledText text = Styled(L"Measure");
  // Taken from the file in font pixels; the font must return these multiplied by 1280 / 1920, that
  // is 2/3, once the screen is larger than the skin.
  const float fontWidth = m_file->MeasureText(text);
  const float lineHeight = m_file->GetLineHeight(1.0f);
  SetScreen(1920, 1080);
  const float scaleX = 1280.0f / 1920.0f;
  const float scaleY = 720.0f / 1080.0f;
  EXPECT_FLOAT_EQ(fontWidth * scaleX, m_font->GetTextWidth(text));
  EXPECT_FLOAT_EQ(m_file->GetCharWidth(L'M') * scaleX, m_font->GetCharWidth(L'M'));
  // Two lines measure one line height plus one cell, since the last line needs just its cell.
  EXPECT_FLOAT_EQ(scaleY * (lineHeight + m_file->GetCellHeight()), m_font->GetTextHeight(2));
  EXPECT_FLOAT_EQ(scaleY * lineHeight, m_font->GetLineHeight());
  EXPECT_FLOAT_EQ(scaleY * m_file->GetTextBaseLine(), m_font->GetTextBaseLine());

  // A font without a file measures 0 and does not fail.
  CGUIFont empty("none", 0, 0, 0, 1.0f, 20.0f, nullptr);
  EXPECT_EQ(0.0f, empty.GetTextWidth(text));
  EXPECT_EQ(0.0f, empty.GetLineHeight());
}

} // namespace
