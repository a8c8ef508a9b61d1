#include "gui/controls/GUIListLabel.h"

#include "gui/engine/GUIControlFactoryServices.h"
#include "gui/engine/GUIControlTypes.h"

CGUIListLabel::CGUIListLabel(int parentID, int controlID, float posX, float posY, float width,
                             float height, const CTextStyle& labelInfo, const CInfoLabelText& info,
                             int scrollMode)
    : CGUIControl(parentID, controlID, posX, posY, width, height),
      m_label(posX, posY, width, height, labelInfo,
              scrollMode == SCROLL_ALWAYS ? CGUILabel::OVER_FLOW_SCROLL
                                          : CGUILabel::OVER_FLOW_TRUNCATE),
      m_info(info), m_scrollMode(scrollMode),
      m_xIsAnchor(GetServices<GUIControlFactoryServices>()->isSkinGuiApiBelow("5.1.0"))
{
  ControlType = GuiControlListLabel;
  PlaceLabel();
  if (m_info.IsPlainText())
    SetLabel(m_info.GetLabel(m_parentID, true));
}

CGUIListLabel::~CGUIListLabel() = default;

void CGUIListLabel::PlaceLabel()
{
  float x = m_posX;
  if (m_xIsAnchor)
  {
    const uint32_t align = m_label.GetStyle().align;
    if ((align & FONT_ALIGN_RIGHT) != 0)
      x -= m_width;
    else if ((align & FONT_ALIGN_CENTER_X) != 0)
      x -= m_width * 0.5f;
  }
  if (m_label.SetMaxRect(x, m_posY, m_width, m_height))
    MarkDirtyRegion();
}

void CGUIListLabel::SetSelected(bool selected)
{
  if (m_label.SetColor(selected ? CGUILabel::COLOR_SELECTED : CGUILabel::COLOR_TEXT))
    SetInvalid();
}

void CGUIListLabel::SetScrolling(bool focused)
{
  const bool scrolling = m_scrollMode != SCROLL_WHEN_FOCUSED ? m_scrollMode == SCROLL_ALWAYS
                                                             : focused;
  if (m_label.SetScrolling(scrolling))
    MarkDirtyRegion();
}

void CGUIListLabel::SetFocus(bool focus)
{
  CGUIControl::SetFocus(focus);
  // A label that scrolls only with its row starts again from the beginning.
  if (!focus)
    m_label.SetScrolling(m_scrollMode == SCROLL_ALWAYS);
}

void CGUIListLabel::SetWidth(float width)
{
  CGUIControl::SetWidth(width);
  PlaceLabel();
}

void CGUIListLabel::SetInvalid()
{
  m_label.SetInvalid();
  CGUIControl::SetInvalid();
}

void CGUIListLabel::SetLabel(const std::string& label)
{
  if (m_label.SetText(label))
    MarkDirtyRegion();
}

void CGUIListLabel::UpdateInfo(const CGUIListItem* item)
{
  if (m_info.IsPlainText() && !m_bInvalidated)
    return;
  if (item != nullptr)
    SetLabel(m_info.GetItemLabel(item, false));
  else
    SetLabel(m_info.GetLabel(m_parentID, true));
}

void CGUIListLabel::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  if (m_label.UpdateScroll())
    MarkDirtyRegion();
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUIListLabel::Render()
{
  m_label.Render();
  CGUIControl::Render();
}

CRect CGUIListLabel::CalcRenderRegion() const
{
  return m_label.GetRenderRect();
}

bool CGUIListLabel::UpdateColors()
{
  bool changed = CGUIControl::UpdateColors();
  changed |= m_label.UpdateColors();
  return changed;
}
