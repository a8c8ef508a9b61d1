#include "gui/controls/GUILabel.h"

#include "core/CharsetConverter.h"

#include <algorithm>

namespace
{

std::wstring Wide(const std::string& utf8)
{
  std::wstring wide;
  CCharsetConverter::Utf8ToWide(utf8, wide, false);
  return wide;
}

// Speed 0 in a style still scrolls, at the usual 60 pixels a second.
float ScrollSpeed(int pixelsPerSecond)
{
  return (pixelsPerSecond ? static_cast<float>(pixelsPerSecond) : 60.0f) * 0.001f;
}

} // namespace

CGUILabel::CGUILabel(float posX, float posY, float width, float height, const CTextStyle& labelInfo,
                     LabelOverflow overflow)
    : m_label(labelInfo), m_textLayout(labelInfo.font, overflow == OVER_FLOW_WRAP, height),
      m_scrolling(overflow == OVER_FLOW_SCROLL), m_overflowType(overflow),
      m_scrollInfo(ScrollSpeed(labelInfo.scrollSpeed), 50, 0.0f),
      m_maxRect(posX, posY, posX + width, posY + height)
{
  m_scrollInfo.suffix.clear();
  CGUITextLayout::AppendStyled(Wide(labelInfo.scrollSuffix), 0, m_scrollInfo.suffix);
}

bool CGUILabel::SetText(const std::string& label)
{
  if (!m_textLayout.Update(label, m_maxRect.Width(), m_invalid))
    return false;
  m_scrollInfo.Reset();
  UpdateRenderRect();
  m_invalid = false;
  return true;
}

bool CGUILabel::SetTextW(const std::wstring& label)
{
  if (!m_textLayout.UpdateWide(label, m_maxRect.Width(), m_invalid))
    return false;
  m_scrollInfo.Reset();
  UpdateRenderRect();
  m_invalid = false;
  return true;
}

void CGUILabel::SetStyledText(const StyledText& text, const ColorTable& colors)
{
  m_textLayout.SetStyledText(text, colors, m_maxRect.Width());
  m_invalid = false;
}

bool CGUILabel::SetMaxRect(float x, float y, float w, float h)
{
  const CRect oldRect = m_maxRect;
  m_maxRect = CRect(x, y, x + w, y + h);
  UpdateRenderRect();
  return !(oldRect == m_maxRect);
}

bool CGUILabel::SetScrolling(bool scrolling)
{
  const bool changed = m_scrolling != scrolling;
  m_scrolling = scrolling;
  if (!m_scrolling)
    m_scrollInfo.Reset();
  return changed;
}

bool CGUILabel::SetColor(LabelColorState color)
{
  const bool changed = m_colorState != color;
  m_colorState = color;
  return changed;
}

bool CGUILabel::Overflows() const
{
  // Half a pixel absorbs the rounding of the measured width.
  return m_textLayout.GetTextWidth() > m_renderRect.Width() + 0.5f;
}

bool CGUILabel::UpdateScroll()
{
  if (!Overflows() || !m_scrolling || m_colorState == COLOR_DISABLED || !m_label.font ||
      m_textLayout.GetLineCount() == 0)
    return false;
  return m_textLayout.UpdateScrollinfo(m_scrollInfo);
}

std::uint32_t CGUILabel::GetColor() const
{
  switch (m_colorState)
  {
    case COLOR_SELECTED:
      return m_label.selectedColor;
    case COLOR_FOCUSED:
      return m_label.focusedColor ? m_label.focusedColor : m_label.textColor;
    case COLOR_DISABLED:
      return m_label.disabledColor;
    case COLOR_INVALID:
      return m_label.invalidColor ? m_label.invalidColor : m_label.textColor;
    default:
      return m_label.textColor;
  }
}

void CGUILabel::Render()
{
  const std::uint32_t color = GetColor();
  const bool solid = m_colorState == COLOR_DISABLED;
  const bool overflow = Overflows();
  if (overflow && m_scrolling && !solid)
  {
    m_textLayout.RenderScrolling(m_renderRect.x1, m_renderRect.y1, m_label.angle, color,
                                 m_label.shadowColor, 0, m_renderRect.Width(), m_scrollInfo);
    return;
  }

  float posX = m_renderRect.x1;
  float posY = m_renderRect.y1;
  std::uint32_t align = 0;
  if (overflow)
    align = FONT_TRUNCATED;
  else
  {
    align = m_label.align;
    if (align & FONT_ALIGN_RIGHT)
      posX = m_renderRect.x2;
    else if (align & FONT_ALIGN_CENTER_X)
      posX = (m_renderRect.x1 + m_renderRect.x2) * 0.5f;
    if (align & FONT_ALIGN_CENTER_Y)
      posY = (m_renderRect.y1 + m_renderRect.y2) * 0.5f;
  }
  const float maxWidth = m_overflowType == OVER_FLOW_CLIP ? m_textLayout.GetTextWidth()
                                                          : m_renderRect.Width();
  m_textLayout.Render(posX, posY, m_label.angle, color, m_label.shadowColor, align, maxWidth,
                      solid);
}

bool CGUILabel::UpdateColors()
{
  bool changed = m_label.textColor.Update();
  changed |= m_label.shadowColor.Update();
  changed |= m_label.selectedColor.Update();
  changed |= m_label.disabledColor.Update();
  changed |= m_label.focusedColor.Update();
  changed |= m_label.invalidColor.Update();
  return changed;
}

float CGUILabel::GetMaxWidth() const
{
  if (m_label.width)
    return m_label.width;
  return m_maxRect.Width() - 2 * m_label.offsetX;
}

void CGUILabel::UpdateRenderRect()
{
  const float available = GetMaxWidth();
  const float width = std::min(m_textLayout.GetTextWidth(), available);
  const float height = m_textLayout.GetTextHeight();

  float y = m_maxRect.y1 + m_label.offsetY;
  if (m_label.align & FONT_ALIGN_CENTER_Y)
    y = m_maxRect.y1 + (m_maxRect.Height() - height) * 0.5f;

  float x = m_maxRect.x1 + m_label.offsetX;
  if (m_label.align & FONT_ALIGN_RIGHT)
    x = m_maxRect.x2 - width - m_label.offsetX;
  else if (m_label.align & FONT_ALIGN_CENTER_X)
    x = m_maxRect.x1 + (m_maxRect.Width() - width) * 0.5f;

  m_renderRect = CRect(x, y, x + width, y + height);
}

bool CGUILabel::CheckAndCorrectOverlap(CGUILabel& label1, CGUILabel& label2)
{
  CRect overlap = label1.m_renderRect;
  overlap.Intersect(label2.m_renderRect);
  if (overlap.Area() == 0.0f)
    return false;

  const bool firstLeft = label2.m_renderRect.x1 >= label1.m_renderRect.x1;
  CGUILabel& left = firstLeft ? label1 : label2;
  CGUILabel& right = firstLeft ? label2 : label1;
  if ((left.m_label.align & (FONT_ALIGN_RIGHT | FONT_ALIGN_CENTER_X)) ||
      !(right.m_label.align & FONT_ALIGN_RIGHT))
    return false;

  float chop = (left.m_maxRect.x1 + left.GetMaxWidth() + right.m_maxRect.x2 - right.GetMaxWidth()) *
               0.5f;
  // A short left text lends its room to the right one, a long right text
  // gets none of the left half: it would read on from the name.
  if (right.m_renderRect.x1 > chop)
    chop = right.m_renderRect.x1 - 10;
  left.m_renderRect.x2 = chop - 10;
  right.m_renderRect.x1 = chop + 10;
  return true;
}
