/*
 * Turns text with markup into styled lines and draws them through a font. Update and UpdateWide
 * lead to ParseMarkup, which packs a UTF-16 unit into the low 16 bits of a character, a colour
 * index from bit 16 and the style from bit 24. SetStyledText then splits or wraps the result, puts
 * each line into visual order and measures it. The render methods use those stored lines without
 * laying them out again. Entry 0 of m_colors is the colour passed at draw time, so a new text
 * colour needs no update.
 */
#include "rendering/gui/GUITextLayout.h"

#include "core/CharsetConverter.h"
#include "core/LiteralMarks.h"
#include "core/TextUtils.h"
#include "gui/GUIColorManager.h"
#include "gui/GraphicContext.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string_view>
#include <vector>

namespace
{

// pos may equal the text's length, where the comparison simply fails, but must not exceed it or
// compare throws.
bool StartsAt(const std::wstring& text, std::size_t pos, const wchar_t* name)
{
  return text.compare(pos, std::wcslen(name), name) == 0;
}

// The order decides when several bits are set: lower case runs after upper case and so wins over
// it.
void ApplyCase(std::wstring& text, std::uint32_t style)
{
  if (style & STYLE_UPPERCASE)
    TextUtils::ToUpper(text);
  if (style & STYLE_LOWERCASE)
    TextUtils::ToLower(text);
  if (style & STYLE_CAPITALIZE)
    TextUtils::CapitalizeWords(text);
}

// Style and colour are masked off before the test. Besides blanks, the CJK ideographs in this
// range allow a break, since such text is written without spaces.
bool IsWrapPoint(StyledChar ch)
{
  const std::uint32_t unit = ch & 0xFFFF;
  return unit == L' ' || (unit >= 0x4E00 && unit <= 0x9FFF);
}

// A path has no blanks: it breaks after a separator, which ends the line,
// unless the separator begins a word ("/" alone) or another follows it.
bool FollowsSeparator(const StyledText& text, std::size_t pos)
{
  // In "/home/user" the break is allowed before "user" but not before "home", as pos is 1 there.
  // In "a//b" it comes after the second slash, and in "a /b" there is none after the slash because
  // a blank precedes it.
  return pos >= 2 && (text[pos - 1] & 0xFFFF) == L'/' && (text[pos] & 0xFFFF) != L'/' &&
         !IsWrapPoint(text[pos - 2]);
}

// UTF-16 units back to whole characters; a lone surrogate stays as it is.
std::wstring UnitsToWide(StyledText::const_iterator begin, StyledText::const_iterator end)
{
  std::wstring text;
  for (auto it = begin; it != end; ++it)
  {
    const std::uint32_t unit = *it & 0xFFFF;
    if (unit >= 0xD800 && unit <= 0xDBFF && it + 1 != end)
    {
      const std::uint32_t low = *(it + 1) & 0xFFFF;
      if (low >= 0xDC00 && low <= 0xDFFF)
      {
        // The pair 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. AppendStyled does the
        // reverse.
        text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        ++it;
        continue;
      }
    }
    text.push_back(static_cast<wchar_t>(unit));
  }
  return text;
}

bool IsMarked(const std::wstring& text, std::size_t pos)
{
  return pos > 0 && text[pos - 1] == CGUITextLayout::LiteralMark;
}

// A tag at or after from that is not marked as text.
bool HasTagFrom(const std::wstring& text, const wchar_t* tag, std::size_t from)
{
  for (std::size_t at = text.find(tag, from); at != std::wstring::npos; at = text.find(tag, at + 1))
  {
    if (!IsMarked(text, at))
      return true;
  }
  return false;
}

// Compacts the text in place. A mark is removed only where a bracket follows it; elsewhere it is
// ordinary text and stays.
void DropMarks(std::wstring& text)
{
  std::size_t out = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    if (text[i] == CGUITextLayout::LiteralMark && i + 1 < text.size() && text[i + 1] == L'[')
      continue;
    text[out++] = text[i];
  }
  text.resize(out);
}

// The name lacks its opening bracket because ParseMarkup has already stepped over "[" or "[/" when
// it compares, so one entry serves both forms. The closing form is what an opening tag looks for
// further on.
struct StyleTag
{
  const wchar_t* name;
  const wchar_t* closing;
  std::uint32_t bit;
};

constexpr StyleTag kStyleTags[] = {
    {L"B]", L"[/B]", STYLE_BOLD},
    {L"I]", L"[/I]", STYLE_ITALICS},
    {L"UPPERCASE]", L"[/UPPERCASE]", STYLE_UPPERCASE},
    {L"LOWERCASE]", L"[/LOWERCASE]", STYLE_LOWERCASE},
    {L"CAPITALIZE]", L"[/CAPITALIZE]", STYLE_CAPITALIZE},
    {L"LIGHT]", L"[/LIGHT]", STYLE_LIGHT},
};

} // namespace

CGUITextLayout::CGUITextLayout(CGUIFont* font, bool wrap, float maxHeight, CGUIFont* borderFont)
    : m_font(font), m_borderFont(borderFont), m_wrap(wrap), m_maxHeight(maxHeight)
{}

// Returns whether the text was laid out again. A change of maxWidth or reading order alone is not
// noticed, so the caller must set forceUpdate for it. m_lastUpdateW tells which of the two stored
// strings is current, and text set through the other method does not count as the same.
bool CGUITextLayout::Update(const std::string& text, float maxWidth, bool forceUpdate,
                            bool forceLTRReadingOrder)
{
  if (text == m_lastUtf8Text && !forceUpdate && !m_lastUpdateW)
    return false;

  m_lastUtf8Text = text;
  m_lastUpdateW = false;
  std::wstring wide;
  CCharsetConverter::Utf8ToWide(text, wide, false);
  UpdateCommon(wide, maxWidth, forceLTRReadingOrder);
  return true;
}

bool CGUITextLayout::UpdateWide(const std::wstring& text, float maxWidth, bool forceUpdate)
{
  if (text == m_lastText && !forceUpdate && m_lastUpdateW)
    return false;

  m_lastText = text;
  m_lastUpdateW = true;
  UpdateCommon(text, maxWidth, false);
  return true;
}

// Colour 0 is filled with m_textColor here but replaced when the text is drawn. Without a font the
// text starts with no style.
void CGUITextLayout::UpdateCommon(const std::wstring& text, float maxWidth,
                                  bool forceLTRReadingOrder)
{
  ColorTable colors;
  StyledText parsed;
  ParseMarkup(text, m_font ? m_font->GetStyle() : 0, m_textColor, colors, parsed);
  SetStyledText(parsed, colors, maxWidth, forceLTRReadingOrder);
}

// Gives back the text as it was passed in, markup included, not the lines as shown.
std::string CGUITextLayout::GetText() const
{
  if (!m_lastUpdateW)
    return m_lastUtf8Text;
  std::string utf8;
  CCharsetConverter::WideToUtf8(m_lastText, utf8);
  return utf8;
}

// Forgetting the stored text makes a later update with the same non-empty text lay it out again.
void CGUITextLayout::Reset()
{
  m_lines.clear();
  m_lastText.clear();
  m_lastUtf8Text.clear();
  m_textWidth = 0.0f;
  m_textHeight = 0.0f;
}

// styleAndColor must have its low 16 bits clear, since it is combined with the character by OR.
void CGUITextLayout::AppendStyled(const std::wstring& text, std::uint32_t styleAndColor,
                                  StyledText& out)
{
  out.reserve(out.size() + text.size());
  for (const wchar_t ch : text)
  {
    const std::uint32_t codePoint = static_cast<std::uint32_t>(ch);
    if (codePoint > 0xFFFF && codePoint <= 0x10FFFF)
    {
      // Characters above 0xFFFF take two units, both with the same style: 0x1F600 gives value
      // 0xF600 and the pair 0xD83D, 0xDE00.
      const std::uint32_t value = codePoint - 0x10000;
      out.push_back((0xD800 + (value >> 10)) | styleAndColor);
      out.push_back((0xDC00 + (value & 0x3FF)) | styleAndColor);
      continue;
    }
    out.push_back((codePoint & 0xFFFF) | styleAndColor);
  }
}

void CGUITextLayout::AppendStyled(const std::string& text, std::uint32_t styleAndColor,
                                  StyledText& out)
{
  std::wstring wide;
  CCharsetConverter::Utf8ToWide(text, wide, false);
  AppendStyled(wide, styleAndColor, out);
}

std::string CGUITextLayout::EscapeMarkup(const std::string& text)
{
  return LiteralMarks::Mark(text);
}

std::string CGUITextLayout::UnescapeMarkup(const std::string& text)
{
  return LiteralMarks::Unmark(text);
}

// Text is emitted in segments, one whenever a tag takes effect. In "[B]Hi[/B] x" the tag at 0
// emits an empty segment and turns bold on, the one at 5 emits "Hi" in bold, and the end emits "
// x" plain. Colours nest through colorStack, whose first entry is the default; styles are single
// bits, so one closing tag ends a style however often it was opened.
void CGUITextLayout::ParseMarkup(const std::wstring& text, std::uint32_t defaultStyle,
                                 std::uint32_t defaultColor, ColorTable& colors,
                                 StyledText& parsedText)
{
  colors.assign(1, defaultColor);
  parsedText.clear();
  std::vector<std::uint32_t> colorStack{0};
  std::uint32_t currentStyle = defaultStyle;
  std::uint32_t currentColor = 0;
  std::size_t startPos = 0;

  const auto appendSegment = [&](std::size_t end) {
    std::wstring segment = text.substr(startPos, end - startPos);
    DropMarks(segment);
    // Case changes are made to the characters themselves, while the remaining style bits travel
    // with them to the font.
    ApplyCase(segment, currentStyle);
    AppendStyled(segment, ((currentStyle & FONT_STYLE_MASK) << 24) | (currentColor << 16),
                 parsedText);
  };

  std::size_t pos = text.find(L'[');
  while (pos != std::wstring::npos && pos + 1 < text.size())
  {
    if (IsMarked(text, pos))
    {
      pos = text.find(L'[', pos + 1);
      continue;
    }
    const std::size_t tagStart = pos;
    std::uint32_t newStyle = 0;
    std::uint32_t newColor = currentColor;
    bool colorChange = false;
    bool newLine = false;

    ++pos;
    bool on = true;
    if (text[pos] == L'/')
    {
      on = false;
      ++pos;
    }

    const StyleTag* styleTag = nullptr;
    for (const StyleTag& tag : kStyleTags)
    {
      if (StartsAt(text, pos, tag.name))
      {
        styleTag = &tag;
        break;
      }
    }

    if (styleTag)
    {
      pos += std::wcslen(styleTag->name);
      // An opening tag needs its closing tag further on, and a closing tag needs its style to be
      // on, which the default style can also provide. Otherwise newStyle stays 0 and the tag is
      // shown as text.
      if ((on && HasTagFrom(text, styleTag->closing, pos)) ||
          (!on && (currentStyle & styleTag->bit)))
        newStyle = styleTag->bit;
    }
    else if (on && StartsAt(text, pos, L"CR]"))
    {
      newLine = true;
      pos += 3;
    }
    else if (StartsAt(text, pos, L"COLOR"))
    {
      const std::size_t finish = text.find(L']', pos + 5);
      if (on && finish != std::wstring::npos && HasTagFrom(text, L"[/COLOR]", finish))
      {
        std::string value;
        // The value is everything between "COLOR" and the bracket, so "[COLOR red]" passes " red"
        // with its blank.
        CCharsetConverter::WideToUtf8(text.substr(pos + 5, finish - pos - 5), value);
        const std::uint32_t color = CGUIColorManager::GetInstance().GetColor(value);
        const auto known = std::find(colors.begin(), colors.end(), color);
        if (known != colors.end())
          newColor = static_cast<std::uint32_t>(known - colors.begin());
        else if (colors.size() <= 0xFF)
        {
          newColor = static_cast<std::uint32_t>(colors.size());
          colors.push_back(color);
        }
        else
          newColor = 0;
        colorStack.push_back(newColor);
        colorChange = true;
      }
      else if (!on && finish == pos + 5 && colorStack.size() > 1)
      {
        // The size test above keeps the default colour at the bottom of the stack, so back() is
        // valid after the pop.
        colorStack.pop_back();
        newColor = colorStack.back();
        colorChange = true;
      }
      if (finish != std::wstring::npos)
        pos = finish + 1;
    }

    if (newStyle || colorChange || newLine)
    {
      // The segment before the tag must be emitted before the style and colour change, because
      // appendSegment uses the current ones. A tag that had no effect does not move startPos and
      // so remains part of the text.
      appendSegment(tagStart);
      if (newLine)
        parsedText.push_back(L'\n');
      startPos = pos;
      currentColor = newColor;
      if (on)
        currentStyle |= newStyle;
      else
        currentStyle &= ~newStyle;
    }
    pos = text.find(L'[', pos);
  }
  appendSegment(text.size());
}

// 0 means no limit. A line that fits in part still counts: a height of 50 with lines of 20 gives
// 3.
std::size_t CGUITextLayout::MaxLines() const
{
  if (m_maxHeight <= 0.0f || !m_font)
    return 0;
  const float lineHeight = m_font->GetLineHeight();
  if (lineHeight <= 0.0f)
    return 0;
  return static_cast<std::size_t>(std::ceil(m_maxHeight / lineHeight));
}

// Empty lines between breaks are kept: "a\n\nb" gives three lines. A break at the very end adds no
// line after it. The lines are flagged as ending in a break, which later exempts them from
// justification.
void CGUITextLayout::SplitLines(const StyledText& text, std::vector<CTextLine>& lines) const
{
  const std::size_t maxLines = MaxLines();
  const auto room = [&] { return maxLines == 0 || lines.size() < maxLines; };

  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size() && room(); ++i)
  {
    if ((text[i] & 0xFFFF) != L'\n')
      continue;
    lines.emplace_back(StyledText(text.begin() + lineStart, text.begin() + i), true);
    lineStart = i + 1;
  }
  if (lineStart < text.size() && room())
    lines.emplace_back(StyledText(text.begin() + lineStart, text.end()), true);
}

// Width is tested at break points and at the end of a line, not at each character. With room for
// 10 equal characters, "hello big world" passes the test at the second blank and fails at the end;
// it is cut at that blank, and "world" is laid out as a new line. Without a font no lines are
// made.
void CGUITextLayout::WrapLines(const StyledText& text, float maxWidth)
{
  if (!m_font)
    return;

  const std::size_t maxLines = MaxLines();
  const auto full = [&] { return maxLines > 0 && m_lines.size() >= maxLines; };

  std::vector<CTextLine> lines;
  SplitLines(text, lines);
  m_lines.clear();

  for (const CTextLine& line : lines)
  {
    const StyledText& lineText = line.m_text;
    StyledText current;
    std::size_t lastWrap = std::wstring::npos;
    std::size_t wrapIndex = 0;
    std::size_t pos = 0;
    bool filled = false;
    // Too wide: the line ends at the last break, and what follows it is
    // laid out again from there.
    const auto wrapped = [&] {
      // A single word wider than maxWidth has no earlier break and stays whole. The test on
      // wrapIndex prevents an endless loop: a break before the first character would give an empty
      // line and return to the same position.
      if (m_font->GetTextWidth(current) <= maxWidth || lastWrap == std::wstring::npos ||
          wrapIndex == 0)
        return false;
      m_lines.emplace_back(StyledText(current.begin(), current.begin() + wrapIndex), false);
      filled = full();
      pos = lastWrap;
      // Blanks at the break are dropped so that the next line does not start indented.
      while (pos < lineText.size() && (lineText[pos] & 0xFFFF) == L' ')
        ++pos;
      current.clear();
      wrapIndex = 0;
      lastWrap = std::wstring::npos;
      return true;
    };
    while (true)
    {
      if (pos >= lineText.size())
      {
        if (!wrapped())
          break;
        if (filled)
          return;
        continue;
      }
      const StyledChar letter = lineText[pos];
      if (IsWrapPoint(letter) || FollowsSeparator(lineText, pos))
      {
        if (wrapped())
        {
          if (filled)
            return;
          continue;
        }
        lastWrap = pos;
        wrapIndex = current.size();
      }
      current.push_back(letter);
      ++pos;
    }
    // The last piece of a source line carries the break flag; the pieces cut off by wrapping do
    // not, so those can be justified.
    m_lines.emplace_back(current, true);
    if (full())
      return;
  }
}

// Reordering loses track of which character had which style, so the line is converted in runs of
// equal style and colour, and each run gets its upper 16 bits back afterwards. The runs themselves
// keep their order.
void CGUITextLayout::BidiTransform(std::vector<CTextLine>& lines, bool forceLTRReadingOrder)
{
  for (CTextLine& line : lines)
  {
    const StyledText& text = line.m_text;
    StyledText reordered;
    reordered.reserve(text.size());
    std::size_t runStart = 0;
    while (runStart < text.size())
    {
      const std::uint32_t word = text[runStart] & 0xFFFF0000;
      std::size_t runEnd = runStart + 1;
      while (runEnd < text.size() && (text[runEnd] & 0xFFFF0000) == word)
        ++runEnd;

      std::string utf8;
      // Surrogate pairs are joined first, since UTF-8 encodes the whole character rather than its
      // halves.
      CCharsetConverter::WideToUtf8(UnitsToWide(text.begin() + runStart, text.begin() + runEnd),
                                    utf8);
      std::wstring visual;
      CCharsetConverter::Utf8ToWide(utf8, visual, true, forceLTRReadingOrder, false);
      AppendStyled(visual, word, reordered);
      runStart = runEnd;
    }
    line.m_text.swap(reordered);
  }
}

void CGUITextLayout::CalcTextExtent()
{
  m_textWidth = 0.0f;
  m_textHeight = 0.0f;
  if (!m_font)
    return;
  for (const CTextLine& line : m_lines)
    m_textWidth = std::max(m_textWidth, m_font->GetTextWidth(line.m_text));
  // No lines have no height (the font's formula would give it a fraction of a line).
  if (!m_lines.empty())
    m_textHeight = m_font->GetTextHeight(static_cast<int>(m_lines.size()));
}

// A maxWidth of 0 or less turns wrapping off even when m_wrap is set; the text is then split at
// its line breaks alone.
void CGUITextLayout::SetStyledText(const StyledText& text, const ColorTable& colors, float maxWidth,
                                   bool forceLTRReadingOrder)
{
  m_lines.clear();
  m_colors = colors;
  if (m_wrap && maxWidth > 0.0f)
    WrapLines(text, maxWidth);
  else
    SplitLines(text, m_lines);

  // Trailing empty lines would add to the measured height and push centred text up, so "a\n\n"
  // ends as one line.
  while (!m_lines.empty() && m_lines.back().m_text.empty())
    m_lines.pop_back();

  // Wrapping has to come first, because breaks are found in reading order and visual order makes
  // sense only within a finished line.
  BidiTransform(m_lines, forceLTRReadingOrder);
  CalcTextExtent();
}

namespace
{
// Draws each line below the last from (x, y), turned by angle degrees about
// that point and centred on y when the alignment asks; drawLine gets the
// line, its top and the alignment left for the font.
template<class DrawLine>
void RenderLines(CGUIFont& font, const std::vector<CTextLine>& lines, float x, float y, float angle,
                 std::uint32_t alignment, DrawLine drawLine)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  if (angle != 0.0f)
  {
    TransformMatrix rotation;
    // The factor is pi / 180, so 90 degrees become about 1.5708 radians. The transform stays in
    // place until after font.End(), so that text batched up to then is drawn under it.
    rotation.SetZRotation(angle * 0.017453292f, x, y, context.GetScalingPixelRatio());
    context.AddTransform(rotation);
  }
  if (alignment & TEXT_ALIGN_CENTER_Y)
  {
    // The block is centred as a whole: for a text height of 60 the first line starts 30 higher.
    // The flag is then cleared, or the font would centre each line once more.
    y -= font.GetTextHeight(static_cast<int>(lines.size())) * 0.5f;
    alignment &= ~TEXT_ALIGN_CENTER_Y;
  }

  font.Begin();
  for (const CTextLine& line : lines)
  {
    drawLine(line, y, alignment);
    y += font.GetLineHeight();
  }
  font.End();

  if (angle != 0.0f)
    context.RemoveTransform();
}
} // namespace

void CGUITextLayout::Render(float x, float y, float angle, std::uint32_t color,
                            std::uint32_t shadowColor, std::uint32_t alignment, float maxWidth,
                            bool solid)
{
  if (!m_font)
    return;
  // Text outside colour tags has index 0 and so takes the colour of this call. The table is empty
  // until a text has been set.
  if (!m_colors.empty())
    m_colors[0] = color;

  RenderLines(
      *m_font, m_lines, x, y, angle, alignment,
      [&](const CTextLine& line, float top, std::uint32_t align) {
        std::uint32_t lineAlignment = align;
        // The last line of a paragraph is not stretched to the full width.
        if (line.m_lineBreak)
          lineAlignment &= ~TEXT_ALIGN_JUSTIFIED;
        // Solid drawing passes one colour for the whole line, so colours set by tags are ignored.
        if (solid)
          m_font->DrawText(x, top, color, shadowColor, line.m_text, lineAlignment, maxWidth);
        else
          m_font->DrawText(x, top, m_colors, shadowColor, line.m_text, lineAlignment, maxWidth);
      });
}

// The lines share one scroll state, so they move together.
void CGUITextLayout::RenderScrolling(float x, float y, float angle, std::uint32_t color,
                                     std::uint32_t shadowColor, std::uint32_t alignment,
                                     float maxWidth, CTextScrollState& scrollState)
{
  if (!m_font)
    return;
  if (!m_colors.empty())
    m_colors[0] = color;

  RenderLines(*m_font, m_lines, x, y, angle, alignment,
              [&](const CTextLine& line, float top, std::uint32_t align) {
                m_font->DrawScrollingText(x, top, m_colors, shadowColor, line.m_text, align,
                                          maxWidth, scrollState);
              });
}

// The first line alone determines the scroll position. Returns false when there is nothing to
// scroll.
bool CGUITextLayout::UpdateScrollinfo(CTextScrollState& scrollState)
{
  if (!m_font || m_lines.empty())
    return false;
  return m_font->UpdateScrollPosition(m_lines.front().m_text, scrollState);
}

// Draws the text twice, first in black with the border font if there is one, then in its own
// colours on top.
void CGUITextLayout::RenderOutline(float x, float y, std::uint32_t color, std::uint32_t alignment)
{
  if (!m_font)
    return;

  ColorTable outlineColors;
  if (!m_colors.empty())
    outlineColors.push_back(0xFF000000);

  if (alignment & TEXT_ALIGN_CENTER_Y)
  {
    y -= m_font->GetTextHeight(static_cast<int>(m_lines.size())) * 0.5f;
    alignment &= ~TEXT_ALIGN_CENTER_Y;
  }

  if (m_borderFont)
  {
    // The baselines of both fonts coincide.
    float by = y + m_font->GetTextBaseLine() - m_borderFont->GetTextBaseLine();
    m_borderFont->Begin();
    for (const CTextLine& line : m_lines)
    {
      std::uint32_t lineAlignment = alignment;
      if (line.m_lineBreak)
        lineAlignment &= ~TEXT_ALIGN_JUSTIFIED;
      // The left edge is worked out here and the centre flag removed. With a main width of 100
      // both texts start at x - 50, while centring the border font on its own width would shift
      // the outline.
      float bx = x;
      if (lineAlignment & TEXT_ALIGN_CENTER_X)
      {
        // The bordered font is wider: centre on the main font's width.
        bx -= m_font->GetTextWidth(line.m_text) * 0.5f;
        lineAlignment &= ~TEXT_ALIGN_CENTER_X;
      }
      m_borderFont->DrawText(bx, by, outlineColors, 0, line.m_text, lineAlignment, 0.0f);
      by += m_borderFont->GetLineHeight();
    }
    m_borderFont->End();
  }

  if (!m_colors.empty())
    m_colors[0] = color;

  m_font->Begin();
  for (const CTextLine& line : m_lines)
  {
    std::uint32_t lineAlignment = alignment;
    if (line.m_lineBreak)
      lineAlignment &= ~TEXT_ALIGN_JUSTIFIED;
    m_font->DrawText(x, y, m_colors, 0, line.m_text, lineAlignment, 0.0f);
    y += m_font->GetLineHeight();
  }
  m_font->End();
}

// Measures the text as one line in the font's own style. Markup is not parsed, so tags count as
// characters, and the stored lines stay untouched.
float CGUITextLayout::MeasureWideText(const std::wstring& text) const
{
  if (!m_font)
    return 0.0f;
  StyledText styled;
  AppendStyled(text, (m_font->GetStyle() & FONT_STYLE_MASK) << 24, styled);
  return m_font->GetTextWidth(styled);
}

// Draws white text centred on (x, y) without a layout object. Tags are not parsed and show as
// written.
void CGUITextLayout::DrawPlainText(CGUIFont* font, float x, float y, const std::string& text)
{
  if (!font)
    return;
  StyledText styled;
  AppendStyled(text, 0, styled);
  font->DrawText(x, y, 0xFFFFFFFF, 0, styled, TEXT_ALIGN_CENTER_X | TEXT_ALIGN_CENTER_Y, 0.0f);
}
