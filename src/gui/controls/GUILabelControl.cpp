#include "gui/controls/GUILabelControl.h"

#include "core/CharsetConverter.h"
#include "gui/lib/GUIMessage.h"

#include <algorithm>

CGUILabelControl::CGUILabelControl(int parentID, int controlID, float posX, float posY, float width,
                                   float height, const CTextStyle& labelInfo, bool wrapMultiLine,
                                   bool hasPath)
    : CGUIControl(parentID, controlID, posX, posY, width, height),
      m_label(posX, posY, width, height, labelInfo,
              wrapMultiLine ? CGUILabel::OVER_FLOW_WRAP : CGUILabel::OVER_FLOW_TRUNCATE),
      m_bHasPath(hasPath)
{
  ControlType = GuiControlLabel;
}

void CGUILabelControl::SetLabel(const std::string& label)
{
  if (m_infoLabel.GetLabel(GetParentID()) == label)
    return;
  m_infoLabel.SetFallback("");
  m_infoLabel.Parse(label, GetParentID());
  std::wstring wide;
  CCharsetConverter::Utf8ToWide(m_infoLabel.GetLabel(GetParentID()), wide, false);
  m_iCursorPos = std::min(m_iCursorPos, static_cast<int>(wide.size()));
  SetInvalid();
}

void CGUILabelControl::SetWidthControl(float minWidth, bool bScroll)
{
  if (m_label.SetScrolling(bScroll) || minWidth != m_minWidth)
    MarkDirtyRegion();
  m_minWidth = minWidth;
}

void CGUILabelControl::SetHighlight(unsigned int start, unsigned int end)
{
  m_startHighlight = start;
  m_endHighlight = end;
}

void CGUILabelControl::SetSelection(unsigned int start, unsigned int end)
{
  m_startSelection = start;
  m_endSelection = end;
}

float CGUILabelControl::TextWidthOrControlWidth() const
{
  return m_width ? m_width : m_label.GetTextWidth();
}

void CGUILabelControl::UpdateInfo(const CGUIListItem*)
{
  std::string label = m_infoLabel.GetLabel(GetParentID());

  const bool highlighted = m_startHighlight < m_endHighlight;
  const bool selected = m_startSelection < m_endSelection;
  if (highlighted || selected || m_bShowCursor)
  {
    std::wstring text;
    CCharsetConverter::Utf8ToWide(label, text, true, false, false);
    const CTextStyle& style = m_label.GetStyle();
    const ColorTable colors = {
        style.textColor, style.disabledColor,
        style.selectedColor ? std::uint32_t(style.selectedColor) : 0xFFFF0000u, 0xFF000000u};
    StyledText styled;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
      std::uint32_t index = 0;
      if (selected && m_startSelection <= i && i < m_endSelection)
        index = 2;
      else if (highlighted && (i < m_startHighlight || i >= m_endHighlight))
        index = 1;
      CGUITextLayout::AppendStyled(std::wstring(1, text[i]), index << 16, styled);
    }
    if (m_bShowCursor && m_iCursorPos >= 0 && static_cast<std::size_t>(m_iCursorPos) <= text.size())
    {
      ++m_dwCounter;
      // 26 frames black, 24 in the text colour.
      const std::uint32_t index = (m_dwCounter % 50) <= 25 ? 3 : 0;
      // The cursor goes in front of the units of character m_iCursorPos.
      StyledText before;
      CGUITextLayout::AppendStyled(text.substr(0, m_iCursorPos), 0, before);
      styled.insert(styled.begin() + static_cast<std::ptrdiff_t>(before.size()),
                    static_cast<StyledChar>(L'|') | (index << 16));
    }
    m_label.SetMaxRect(m_posX, m_posY, TextWidthOrControlWidth(), m_height);
    m_label.SetStyledText(styled, colors);
    MarkDirtyRegion();
    return;
  }

  if (m_bHasPath)
    label = ShortenPath(label);
  bool changed = m_label.SetMaxRect(m_posX, m_posY, TextWidthOrControlWidth(), m_height);
  changed |= m_label.SetText(label);
  if (changed)
    MarkDirtyRegion();
}

std::string CGUILabelControl::ShortenPath(const std::string& path)
{
  if (m_width == 0 || path.empty())
    return path;

  char separator = '\\';
  std::size_t p = path.rfind('\\');
  if (p == std::string::npos)
  {
    separator = '/';
    p = path.rfind('/');
  }
  if (p == std::string::npos)
    return path;

  std::string text = path;
  const auto endsWith = [&text](const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (text.size() > 3 && !endsWith("://") && !endsWith(":\\") && p == text.size() - 1)
  {
    text.erase(text.size() - 1);
    p = text.rfind(separator);
  }

  if (m_label.SetText(text))
    MarkDirtyRegion();

  // Each pass moves one folder outward, so it ends at the first separator;
  // a folder no longer than "..." is passed over rather than lengthened.
  while (p != std::string::npos && m_label.GetTextWidth() > m_width)
  {
    const std::size_t q = text.rfind(separator, p);
    if (q == std::string::npos || q == 0)
      break;
    p = text.rfind(separator, q - 1);
    if (p == std::string::npos)
      break;
    if (q - p - 1 <= 3)
      continue;
    text.replace(p + 1, q - p - 1, "...");
    if (m_label.SetText(text))
      MarkDirtyRegion();
  }
  return text;
}

void CGUILabelControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  if (m_label.SetColor(IsDisabled() ? CGUILabel::COLOR_DISABLED : CGUILabel::COLOR_TEXT))
    MarkDirtyRegion();
  if (m_label.SetMaxRect(m_posX, m_posY, TextWidthOrControlWidth(), m_height))
    MarkDirtyRegion();
  if (m_label.UpdateScroll())
    MarkDirtyRegion();
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUILabelControl::Render()
{
  m_label.Render();
  CGUIControl::Render();
}

bool CGUILabelControl::OnMessage(CGUIMessage& message)
{
  if (message.GetControlId() == GetID() && message.GetMessage() == GuiMsgLabelSet)
  {
    SetLabel(message.GetLabel());
    return true;
  }
  return CGUIControl::OnMessage(message);
}

float CGUILabelControl::GetWidth() const
{
  if (m_minWidth == 0 || m_minWidth == m_width)
    return m_width;
  const float textWidth = m_label.GetTextWidth();
  if (m_width && textWidth > m_width)
    return m_width;
  return std::max(textWidth, m_minWidth);
}

CRect CGUILabelControl::CalcRenderRegion() const
{
  return m_label.GetRenderRect();
}

void CGUILabelControl::SetWidth(float width)
{
  CGUIControl::SetWidth(width);
  m_label.SetMaxRect(m_posX, m_posY, width, m_height);
}

std::string CGUILabelControl::GetDescription() const
{
  return m_infoLabel.GetLabel(GetParentID());
}

bool CGUILabelControl::UpdateColors()
{
  bool changed = CGUIControl::UpdateColors();
  changed |= m_label.UpdateColors();
  return changed;
}
