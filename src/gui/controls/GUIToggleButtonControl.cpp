#include "gui/controls/GUIToggleButtonControl.h"

#include "gui/GUIInfoManagerServices.h"
#include "input/lib/Action.h"

CGUIToggleButtonControl::CGUIToggleButtonControl(int parentID, int controlID, float posX,
                                                 float posY, float width, float height,
                                                 const CTextureInfo& textureFocus,
                                                 const CTextureInfo& textureNoFocus,
                                                 const CTextureInfo& altTextureFocus,
                                                 const CTextureInfo& altTextureNoFocus,
                                                 const CTextStyle& labelInfo, bool wrapMultiline)
    : CGUIButtonControl(parentID, controlID, posX, posY, width, height, textureFocus,
                        textureNoFocus, labelInfo, wrapMultiline),
      m_selectButton(parentID, controlID, posX, posY, width, height, altTextureFocus,
                     altTextureNoFocus, labelInfo, wrapMultiline)
{
  ControlType = GuiControlToggleButton;
}

void CGUIToggleButtonControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  if (m_toggleSelect)
    m_bSelected = m_toggleSelect->Get();

  if (!m_bSelected)
  {
    CGUIButtonControl::Process(currentTime, dirtyregions);
    return;
  }

  m_selectButton.SetFocus(HasFocus());
  m_selectButton.SetVisible(IsVisible());
  m_selectButton.SetEnabled(!IsDisabled());
  m_selectButton.SetPulseOnSelect(m_pulseOnSelect);

  // The toggle's own label stands for the alternate one while selected.
  bool changed = m_label.SetMaxRect(m_posX, m_posY, GetWidth(), m_height);
  changed |= m_label.SetText(GetDescription());
  changed |= m_label.SetColor(GetLabelState());
  changed |= m_label.SetScrolling(HasFocus());
  changed |= m_label.UpdateScroll();
  if (changed)
    MarkDirtyRegion();

  m_selectButton.DoProcess(currentTime, dirtyregions);
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUIToggleButtonControl::Render()
{
  if (m_bSelected)
  {
    m_selectButton.Render();
    CGUIControl::Render();
    return;
  }
  CGUIButtonControl::Render();
}

bool CGUIToggleButtonControl::OnAction(const CAction& action)
{
  if (action.GetID() == ActionSelectItem)
  {
    m_bSelected = !m_bSelected;
    SetInvalid();
    OnClick();
    return true;
  }
  return CGUIButtonControl::OnAction(action);
}

void CGUIToggleButtonControl::OnClick()
{
  if (!m_bSelected && m_selectButton.GetClickActions().HasActionsMeetingCondition())
  {
    m_selectButton.OnClick();
    return;
  }
  CGUIButtonControl::OnClick();
}

void CGUIToggleButtonControl::AllocResources()
{
  CGUIButtonControl::AllocResources();
  m_selectButton.AllocResources();
}

void CGUIToggleButtonControl::FreeResources(bool immediately)
{
  CGUIButtonControl::FreeResources(immediately);
  m_selectButton.FreeResources(immediately);
}

void CGUIToggleButtonControl::DynamicResourceAlloc(bool allocateDynamically)
{
  CGUIButtonControl::DynamicResourceAlloc(allocateDynamically);
  m_selectButton.DynamicResourceAlloc(allocateDynamically);
}

void CGUIToggleButtonControl::SetPosition(float posX, float posY)
{
  CGUIButtonControl::SetPosition(posX, posY);
  m_selectButton.SetPosition(posX, posY);
}

void CGUIToggleButtonControl::SetWidth(float width)
{
  CGUIButtonControl::SetWidth(width);
  m_selectButton.SetWidth(width);
}

void CGUIToggleButtonControl::SetHeight(float height)
{
  CGUIButtonControl::SetHeight(height);
  m_selectButton.SetHeight(height);
}

void CGUIToggleButtonControl::SetInvalid()
{
  CGUIButtonControl::SetInvalid();
  m_selectButton.SetInvalid();
}

std::string CGUIToggleButtonControl::GetDescription() const
{
  if (m_bSelected)
    return m_selectButton.GetDescription();
  return CGUIButtonControl::GetDescription();
}

bool CGUIToggleButtonControl::UpdateColors()
{
  bool changed = CGUIButtonControl::UpdateColors();
  const bool colorDiffers = static_cast<uint32_t>(m_selectButton.GetColorDiffuse()) !=
                            static_cast<uint32_t>(m_diffuseColor);
  m_selectButton.SetColorDiffuse(m_diffuseColor);
  changed |= m_selectButton.UpdateColors();
  return changed || colorDiffers;
}

void CGUIToggleButtonControl::SetLabel(const std::string& label)
{
  CGUIButtonControl::SetLabel(label);
  m_selectButton.SetLabel(label);
}

void CGUIToggleButtonControl::SetAltLabel(const std::string& label)
{
  if (!label.empty())
    m_selectButton.SetLabel(label);
}

void CGUIToggleButtonControl::SetMinWidth(float minWidth)
{
  CGUIButtonControl::SetMinWidth(minWidth);
  m_selectButton.SetMinWidth(minWidth);
}

void CGUIToggleButtonControl::SetToggleSelect(const std::string& toggleSelect)
{
  m_toggleSelect = GetServices<GUIInfoManagerServices>()->registerCondition(toggleSelect,
                                                                            GetParentID());
}
