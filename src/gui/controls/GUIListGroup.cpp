#include "gui/controls/GUIListGroup.h"

#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIListLabel.h"
#include "gui/controls/GUIMultiSelectTextControl.h"

namespace
{

bool IsLayoutControlType(int type)
{
  switch (type)
  {
    case GuiControlImage:
    case GuiControlBorderedImage:
    case GuiControlListGroup:
    case GuiControlProgress:
    case GuiControlTextBox:
    case GuiControlMultiImage:
    case GuiControlListLabel:
    case GuiControlMultiSelect:
      return true;
    default:
      return false;
  }
}

bool IsVisibleListLabel(const CGUIControl* control)
{
  return control->GetControlType() == GuiControlListLabel && control->IsVisible();
}

} // namespace

CGUIListGroup::CGUIListGroup(int parentID, int controlID, float posX, float posY, float width,
                             float height)
    : CGUIControlGroup(parentID, controlID, posX, posY, width, height)
{
  ControlType = GuiControlListGroup;
}

CGUIListGroup::CGUIListGroup(const CGUIListGroup& other) : CGUIControlGroup(other)
{
  ControlType = GuiControlListGroup;
}

CGUIListGroup::~CGUIListGroup()
{
  FreeResources(false);
}

void CGUIListGroup::AddControl(CGUIControl* control, int position)
{
  if (control != nullptr && !IsLayoutControlType(control->GetControlType()))
    CLog::Log(LOGWARNING, "Trying to add unsupported control type %d", control->GetControlType());
  CGUIControlGroup::AddControl(control, position);
}

void CGUIListGroup::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetOrigin(m_posX, m_posY);

  CRect rect;
  for (CGUIControl* child : m_children)
  {
    child->UpdateVisibility(m_item);
    const size_t before = dirtyregions.size();
    child->DoProcess(currentTime, dirtyregions);
    if (child->IsVisible() || dirtyregions.size() > before)
      rect.Union(child->GetRenderRegion());
  }

  context.RestoreOrigin();
  CGUIControl::Process(currentTime, dirtyregions);
  m_renderRegion = rect;
  m_item = nullptr;
}

void CGUIListGroup::UpdateVisibility(const CGUIListItem* item)
{
  CGUIControlGroup::UpdateVisibility(item);
  m_item = item;
}

void CGUIListGroup::SetInvalid()
{
  if (m_bInvalidated)
    return;
  for (CGUIControl* child : m_children)
    child->SetInvalid();
  CGUIControlGroup::SetInvalid();
}

void CGUIListGroup::ResetAnimation(AnimationType type)
{
  CGUIControl::ResetAnimation(type);
  for (CGUIControl* child : m_children)
    child->ResetAnimation(type);
}

void CGUIListGroup::UpdateInfo(const CGUIListItem* item)
{
  for (CGUIControl* child : m_children)
  {
    child->UpdateInfo(item);
    child->UpdateVisibility(item);
  }
  // A left label and a right-aligned second one on a row must not overlap.
  for (size_t i = 0; i < m_children.size(); ++i)
  {
    if (!IsVisibleListLabel(m_children[i]))
      continue;
    for (size_t j = i + 1; j < m_children.size(); ++j)
    {
      if (IsVisibleListLabel(m_children[j]))
        CGUILabel::ResolveOverlap(static_cast<CGUIListLabel*>(m_children[i])->GetLabel(),
                                  static_cast<CGUIListLabel*>(m_children[j])->GetLabel());
    }
  }
}

void CGUIListGroup::GrowChildWidths(float difference)
{
  for (CGUIControl* child : m_children)
  {
    const int id = child->GetID();
    if (id < 1 || id > 14)
      continue;
    child->SetWidth(child->GetWidth() + difference);
    if (id == 1)
      child->SetVisible(child->GetWidth() > 10.0f);
  }
  SetInvalid();
}

void CGUIListGroup::SetState(bool selected, bool focused)
{
  for (CGUIControl* child : m_children)
  {
    if (child->GetControlType() == GuiControlListLabel)
    {
      auto* label = static_cast<CGUIListLabel*>(child);
      label->SetSelected(selected);
      label->SetScrolling(focused);
    }
    else if (child->GetControlType() == GuiControlListGroup)
      static_cast<CGUIListGroup*>(child)->SetState(selected, focused);
  }
}

void CGUIListGroup::SetFocusedSubItem(int subItem)
{
  for (CGUIControl* child : m_children)
  {
    if (child->GetControlType() == GuiControlMultiSelect)
    {
      auto* text = static_cast<CGUIMultiSelectTextControl*>(child);
      text->SetFocus(subItem != 0);
      if (subItem != 0)
        text->ScrollToItem(static_cast<unsigned int>(subItem - 1));
    }
    else if (child->GetControlType() == GuiControlListGroup)
      static_cast<CGUIListGroup*>(child)->SetFocusedSubItem(subItem);
    else
      child->SetFocus(subItem != 0);
  }
  SetFocus(subItem != 0);
}

int CGUIListGroup::GetFocusedSubItem() const
{
  for (const CGUIControl* child : m_children)
  {
    if (child->GetControlType() == GuiControlMultiSelect)
    {
      const auto* text = static_cast<const CGUIMultiSelectTextControl*>(child);
      if (text->GetNumSelectable() > 0)
        return static_cast<int>(text->GetSelectedItem()) + 1;
    }
    else if (child->GetControlType() == GuiControlListGroup)
    {
      const int subItem = static_cast<const CGUIListGroup*>(child)->GetFocusedSubItem();
      if (subItem != 0)
        return subItem;
    }
  }
  return 0;
}

bool CGUIListGroup::MoveLeft()
{
  for (CGUIControl* child : m_children)
  {
    if (child->GetControlType() == GuiControlMultiSelect &&
        static_cast<CGUIMultiSelectTextControl*>(child)->MoveLeft())
      return true;
    if (child->GetControlType() == GuiControlListGroup &&
        static_cast<CGUIListGroup*>(child)->MoveLeft())
      return true;
  }
  return false;
}

bool CGUIListGroup::MoveRight()
{
  for (CGUIControl* child : m_children)
  {
    if (child->GetControlType() == GuiControlMultiSelect &&
        static_cast<CGUIMultiSelectTextControl*>(child)->MoveRight())
      return true;
    if (child->GetControlType() == GuiControlListGroup &&
        static_cast<CGUIListGroup*>(child)->MoveRight())
      return true;
  }
  return false;
}

void CGUIListGroup::SelectSubItemFromPoint(const CPoint& point)
{
  for (CGUIControl* child : m_children)
  {
    if (child->GetControlType() == GuiControlMultiSelect)
    {
      auto* text = static_cast<CGUIMultiSelectTextControl*>(child);
      const int item = text->GetItemFromPoint(point);
      if (item >= 0)
        text->ScrollToItem(static_cast<unsigned int>(item));
      text->SetFocus(item >= 0);
    }
    else if (child->GetControlType() == GuiControlListGroup)
      static_cast<CGUIListGroup*>(child)->SelectSubItemFromPoint(point);
  }
}
