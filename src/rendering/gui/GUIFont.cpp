/*
 * Turns draw and measure calls in GUI pixels into calls on a shared font file, which works in its
 * own unscaled pixels. Drawing settles the colours first, then queues the shadow run and the text
 * run over it, inside a clip region that has to be restored on every way out once it is pushed.
 * For scrolling text, UpdateScrollPosition advances the state and DrawScrollingText repeats text
 * and suffix from that position. Without a font file, drawing does nothing and measures are 0.
 */
#include "rendering/gui/GUIFont.h"

#include "core/CriticalSection.h"
#include "core/FrameClock.h"
#include "gui/GraphicContext.h"
#include "rendering/gui/GUIFontTTF.h"

#include <algorithm>
#include <cmath>

namespace
{

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where a plain cast would
// cut toward zero.
int RoundHalfUp(float value)
{
  return static_cast<int>(std::floor(value + 0.5f));
}

// The colour with its alpha scaled by the final transform's alpha.
std::uint32_t MergeAlpha(std::uint32_t color)
{
  const float alpha = CGraphicContext::GetInstance().GetGUIMatrix().alpha;
  // An alpha of 0x80 under a transform alpha of 0.5 becomes 64, or 0x40. Results of zero or below
  // are caught before the cast, since a negative float has no defined unsigned value, and the
  // upper clamp keeps the result within eight bits.
  const float scaled = static_cast<float>(color >> 24) * alpha;
  const std::uint32_t merged = scaled <= 0.0f ? 0u
                                              : std::min(255u, static_cast<std::uint32_t>(scaled));
  return (color & 0x00FFFFFF) | (merged << 24);
}

} // namespace

// ---------------------------------------------------------------- CTextScrollState

CTextScrollState::CTextScrollState(float scrollSpeed, unsigned int startWait, float startPosition)
    : position(startPosition), speed(scrollSpeed), wait(startWait), initialWait(startWait),
      initialPosition(startPosition), suffix{L' ', L'|', L' '}
{}

void CTextScrollState::Reset()
{
  position = initialPosition;
  wait = initialWait;
  textWidth = 0.0f;
  totalWidth = 0.0f;
  widthsValid = false;
  // Zero marks "no earlier frame", so the pause between two texts is not taken for a frame time.
  // The smoothed average is kept.
  m_lastFrameTime = 0;
}

float CTextScrollState::PixelsThisFrame()
{
  return PixelsThisFrame(CFrameClock::GetFrameTime());
}

float CTextScrollState::PixelsThisFrame(unsigned int now)
{
  if (speed == 0.0f)
    return 0.0f;
  // The first call has no earlier frame and uses the average. Unsigned subtraction stays right
  // when the clock wraps.
  std::uint32_t delta = m_lastFrameTime ? now - m_lastFrameTime
                                        : static_cast<std::uint32_t>(m_averageFrameTime);
  // A stall of two seconds counts as 100 ms, so the text does not leap ahead afterwards.
  delta = std::min<std::uint32_t>(delta, 100);
  m_lastFrameTime = now;
  // Each frame moves the average by a twentieth of the difference: from 16.67 a delta of 100 gives
  // about 20.83. A second call with the same time leaves the average alone but still returns a
  // full step.
  if (delta != 0)
    m_averageFrameTime += (static_cast<float>(delta) - m_averageFrameTime) * 0.05f;
  return speed * m_averageFrameTime;
}

// ---------------------------------------------------------------- CGUIFont

CGUIFont::CGUIFont(const std::string& name, std::uint32_t style, std::uint32_t textColor,
                   std::uint32_t shadowColor, float lineSpacing, float requestedHeight,
                   CGUIFontTTFBase* fontFile)
    : m_name(name), m_style(style & FONT_STYLE_MASK), m_shadowColor(shadowColor),
      m_textColor(textColor), m_lineSpacing(lineSpacing), m_requestedHeight(requestedHeight),
      m_font(fontFile)
{
  // Each CGUIFont holds one reference on its font file, given back in the destructor or when
  // SetFontFile replaces the file.
  if (m_font)
    m_font->AddRef();
}

CGUIFont::~CGUIFont()
{
  if (m_font)
    m_font->Release();
}

void CGUIFont::SetFontFile(CGUIFontTTFBase* fontFile)
{
  if (fontFile == m_font)
    return;
  // The new file first: releasing the old one may delete it.
  if (fontFile)
    fontFile->AddRef();
  CGUIFontTTFBase* old = m_font;
  m_font = fontFile;
  if (old)
    old->Release();
}

ColorTable CGUIFont::RenderColors(const ColorTable& colors) const
{
  ColorTable result;
  result.reserve(colors.size());
  // A colour of 0 means the font's own text colour, not transparent black. The table keeps its
  // size and order, because the characters refer to it by index.
  for (const std::uint32_t color : colors)
    result.push_back(MergeAlpha(color ? color : m_textColor));
  return result;
}

std::uint32_t CGUIFont::ShadowColorFor(std::uint32_t shadowColor) const
{
  // Zero asks for the font's own shadow colour; if that is zero as well, the callers draw no
  // shadow.
  return shadowColor ? shadowColor : m_shadowColor;
}

ColorTable CGUIFont::ShadowTable(const ColorTable& renderColors, std::uint32_t shadowColor)
{
  ColorTable shadows;
  shadows.reserve(renderColors.size());
  // Entries with no opacity get no shadow either, but keep their slot so that the colour indexes
  // still fit.
  for (const std::uint32_t color : renderColors)
    shadows.push_back((color & 0xFF000000) ? shadowColor : 0);
  return shadows;
}

// Needs a font file, so callers check m_font first. When this returns false, the caller owes one
// RestoreClipRegion.
bool CGUIFont::IsClippedAway(float x, float y, float width, std::uint32_t alignment) const
{
  // x is the anchor of the alignment, so the box's left edge is worked out from it: a
  // right-aligned run at 500 with width 200 starts at 300.
  if (alignment & TEXT_ALIGN_CENTER_X)
    x -= width * 0.5f;
  else if (alignment & TEXT_ALIGN_RIGHT)
    x -= width;
  if (alignment & TEXT_ALIGN_CENTER_Y)
    y -= m_font->GetLineHeight(m_lineSpacing);

  CGraphicContext& context = CGraphicContext::GetInstance();
  const float height = context.GetGUIScaleY() *
                       (m_font->GetCellHeight() + m_font->GetLineHeight(1.0f));
  return !context.SetClipRegion(x, y, width, height);
}

void CGUIFont::DrawText(float x, float y, std::uint32_t color, std::uint32_t shadowColor,
                        const StyledText& text, std::uint32_t alignment, float maxPixelWidth)
{
  const ColorTable colors{color};
  DrawText(x, y, colors, shadowColor, text, alignment, maxPixelWidth);
}

void CGUIFont::DrawText(float x, float y, const ColorTable& colors, std::uint32_t shadowColor,
                        const StyledText& text, std::uint32_t alignment, float maxPixelWidth)
{
  if (!m_font)
    return;

  CGraphicContext& context = CGraphicContext::GetInstance();
  // A width of zero or less means no limit: nothing is clipped, and the font file is given 0.
  const bool clipped = maxPixelWidth > 0.0f;
  if (clipped && IsClippedAway(x, y, maxPixelWidth, alignment))
    return;

  // Converts GUI pixels to the font's own: 300 at a scale of 1.5 becomes 200.
  const float fontWidth = static_cast<float>(RoundHalfUp(maxPixelWidth / context.GetGUIScaleX()));
  const float maxWidth = fontWidth > 0.0f ? fontWidth : 0.0f;

  const ColorTable renderColors = RenderColors(colors);
  // Text of no opacity (its shadow follows it) changes no pixel: its glyphs
  // are not rendered nor queued.
  if (std::none_of(renderColors.begin(), renderColors.end(),
                   [](std::uint32_t color) { return (color >> 24) != 0; }))
  {
    if (clipped)
      context.RestoreClipRegion();
    return;
  }
  const std::uint32_t shadow = ShadowColorFor(shadowColor);
  if (shadow)
  {
    // The shadow is queued first so that the text lies over it. Its colour takes the transform's
    // alpha here, as the text colours did in RenderColors.
    const ColorTable shadows = ShadowTable(renderColors, MergeAlpha(shadow));
    m_font->QueueText(x + 1, y + 1, shadows, text, alignment, maxWidth, false);
  }
  m_font->QueueText(x, y, renderColors, text, alignment, maxWidth, false);

  if (clipped)
    context.RestoreClipRegion();
}

bool CGUIFont::UpdateScrollPosition(const StyledText& text, CTextScrollState& scrollState)
{
  // The wait counts calls, not time, and the frame clock is not read until it has run out.
  if (scrollState.wait > 0)
  {
    --scrollState.wait;
    return false;
  }
  if (text.empty())
    return false;

  // The position only grows, whatever the sign of the speed; DrawScrollingText applies the
  // direction.
  const float amount = std::fabs(scrollState.PixelsThisFrame() *
                                 CGraphicContext::GetInstance().GetGUIScaleX());
  if (!scrollState.widthsValid)
  {
    scrollState.textWidth = GetTextWidth(text);
    scrollState.totalWidth = scrollState.textWidth + GetTextWidth(scrollState.suffix);
    scrollState.widthsValid = true;
  }
  // Nothing to loop over: the text stays where it is.
  if (scrollState.totalWidth <= 0.0f)
    return false;

  const float before = scrollState.position;
  scrollState.position += amount;
  // Wraps around the loop: with a total of 120, 118 plus a step of 5 ends at 3. It repeats because
  // one step may be longer than a short loop.
  while (scrollState.position >= scrollState.totalWidth)
    scrollState.position -= scrollState.totalWidth;
  return scrollState.position != before;
}

void CGUIFont::DrawScrollingText(float x, float y, const ColorTable& colors,
                                 std::uint32_t shadowColor, const StyledText& text,
                                 std::uint32_t alignment, float maxPixelWidth,
                                 CTextScrollState& scrollState)
{
  if (!m_font)
    return;
  const std::uint32_t shadow = ShadowColorFor(shadowColor);
  if (text.empty() || IsClippedAway(x, y, maxPixelWidth, alignment))
    return;

  CGraphicContext& context = CGraphicContext::GetInstance();
  // Drawing may come before the first advance, for instance during the wait, so the widths are
  // measured here too.
  if (!scrollState.widthsValid)
  {
    scrollState.textWidth = GetTextWidth(text);
    scrollState.totalWidth = scrollState.textWidth + GetTextWidth(scrollState.suffix);
    scrollState.widthsValid = true;
  }
  // Text and suffix without width would repeat without end.
  if (scrollState.totalWidth <= 0.0f)
  {
    context.RestoreClipRegion();
    return;
  }

  const float scaleX = context.GetGUIScaleX();
  const float textPixelWidth = static_cast<float>(RoundHalfUp(scrollState.textWidth / scaleX));
  const float suffixPixelWidth = static_cast<float>(
      RoundHalfUp((scrollState.totalWidth - scrollState.textWidth) / scaleX));

  // With a total of 120 and a position of 30, the first copy starts at -30 for a positive speed
  // and at -90 for a negative one. As the position grows, the text moves left in the first case
  // and right in the second.
  const float offset = scrollState.speed >= 0.0f ? scrollState.position
                                                 : scrollState.totalWidth - scrollState.position;
  const ColorTable renderColors = RenderColors(colors);
  const bool scrolling = scrollState.wait == 0 && scrollState.speed != 0.0f;

  const auto queueLoop = [&](const ColorTable& table, float shift) {
    // Copies are laid end to end until the box is full: offset 30, total 120 and width 200 give
    // copies at -30 and 90. The loop ends only because the total is above zero.
    for (float dx = -offset; dx < maxPixelWidth; dx += scrollState.totalWidth)
    {
      m_font->QueueText(x + dx + shift, y + shift, table, text, alignment, textPixelWidth,
                        scrolling);
      m_font->QueueText(x + dx + scrollState.textWidth + shift, y + shift, table,
                        scrollState.suffix, alignment, suffixPixelWidth, scrolling);
    }
  };
  // All shadow copies go before any text copy, so no shadow falls on a neighbouring copy's glyphs.
  if (shadow)
    queueLoop(ShadowTable(renderColors, MergeAlpha(shadow)), 1.0f);
  queueLoop(renderColors, 0.0f);

  context.RestoreClipRegion();
}

float CGUIFont::GetTextWidth(const StyledText& text)
{
  if (!m_font)
    return 0.0f;
  CGraphicContext& context = CGraphicContext::GetInstance();
  // The graphic context is the lock: it is held while the font file measures and while the scale
  // is read.
  CScopedLock lock(context);
  return m_font->MeasureText(text) * context.GetGUIScaleX();
}

float CGUIFont::GetCharWidth(StyledChar ch)
{
  if (!m_font)
    return 0.0f;
  CGraphicContext& context = CGraphicContext::GetInstance();
  CScopedLock lock(context);
  return m_font->GetCharWidth(ch) * context.GetGUIScaleX();
}

float CGUIFont::GetTextHeight(int numLines) const
{
  if (!m_font)
    return 0.0f;
  return m_font->GetTextHeight(m_lineSpacing, numLines) *
         CGraphicContext::GetInstance().GetGUIScaleY();
}

float CGUIFont::GetTextBaseLine() const
{
  if (!m_font)
    return 0.0f;
  return m_font->GetTextBaseLine() * CGraphicContext::GetInstance().GetGUIScaleY();
}

float CGUIFont::GetLineHeight() const
{
  if (!m_font)
    return 0.0f;
  return m_font->GetLineHeight(m_lineSpacing) * CGraphicContext::GetInstance().GetGUIScaleY();
}

void CGUIFont::Begin()
{
  if (m_font)
    m_font->Begin();
}

void CGUIFont::End()
{
  if (m_font)
    m_font->End();
}
