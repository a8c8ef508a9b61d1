/*
 * Shows a label beside one of two mark textures and flips between them on select. Process advances
 * the textures and the label's scrolling, while Render does the layout: it measures the text,
 * derives the control's size from text and mark, and places both before drawing. Left clicks are
 * turned into the select action, which changes the state and then tells the window.
 */
#include "gui/controls/GUICheckMarkControl.h"

#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "rendering/gui/GUIFontManager.h"

namespace
{

// Takes the style by value, so the caller's stays as it was; the other alignment flags are kept.
CTextStyle CentredVertically(CTextStyle style)
{
  style.align |= FONT_ALIGN_CENTER_Y;
  return style;
}
} // namespace

CGUICheckMarkControl::CGUICheckMarkControl(int parentID, int controlID, float posX, float posY,
                                           float width, float height,
                                           const CTextureInfo& textureCheckMark,
                                           const CTextureInfo& textureCheckMarkNF, float checkWidth,
                                           float checkHeight, const CTextStyle& labelInfo)
    : CGUIControl(parentID, controlID, posX, posY, width, height),
      m_imgCheckMark(posX, posY, checkWidth, checkHeight, textureCheckMark),
      m_imgCheckMarkNoFocus(posX, posY, checkWidth, checkHeight, textureCheckMarkNF),
      m_label(posX, posY, width, height, CentredVertically(labelInfo))
{
  ControlType = GuiControlCheckMark;
}

void CGUICheckMarkControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  bool changed = m_imgCheckMark.Process(currentTime);
  changed |= m_imgCheckMarkNoFocus.Process(currentTime);
  changed |= m_label.UpdateScroll();
  if (changed)
    MarkDirtyRegion();
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUICheckMarkControl::Render()
{
  // Has to come before the measuring, since the layout below depends on this text's width.
  m_label.SetText(m_strLabel);
  const float textWidth = m_label.GetTextWidth();
  const float markWidth = m_imgCheckMark.GetWidth();
  const float markHeight = m_imgCheckMark.GetHeight();
  // The control's size follows its content, replacing the one from the constructor: a mark of 30
  // and a text of 100 make it 135 wide. The mark's size is read from m_imgCheckMark even when the
  // other texture is drawn.
  m_height = markHeight;
  m_width = markWidth + textWidth + 5;

  float textX = m_posX;
  float markX = m_posX + textWidth + 5;
  // The text comes first by default. At x 50, with those sizes, the text starts at 50 and the mark
  // at 155; with right or centre alignment the mark is at 50 and the text at 85.
  if (m_label.GetStyle().align & (FONT_ALIGN_RIGHT | FONT_ALIGN_CENTER_X))
  {
    textX = m_posX + markWidth + 5;
    markX = m_posX;
  }
  m_label.SetMaxRect(textX, m_posY, textWidth, markHeight);
  // Disabled is tested first and so wins over focused.
  m_label.SetColor(IsDisabled() ? CGUILabel::COLOR_DISABLED
                   : HasFocus() ? CGUILabel::COLOR_FOCUSED
                                : CGUILabel::COLOR_TEXT);
  m_label.Render();

  // The choice depends on the selection, not on the focus: m_imgCheckMarkNoFocus is the unselected
  // mark.
  CGUITextureBase& mark = m_bSelected ? static_cast<CGUITextureBase&>(m_imgCheckMark)
                                      : static_cast<CGUITextureBase&>(m_imgCheckMarkNoFocus);
  // Just the mark about to be drawn is moved; the other gets its place when its turn comes.
  mark.SetPosition(markX, m_posY);
  mark.Render();
  CGUIControl::Render();
}

bool CGUICheckMarkControl::OnAction(const CAction& action)
{
  if (action.GetID() == ActionSelectItem)
  {
    // Flipped before the message goes out, so a window that asks for the state while handling it
    // gets the new one.
    m_bSelected = !m_bSelected;
    CGUIMessage message(GuiMsgClicked, GetID(), GetParentID(), action.GetID(), 0);
    SendWindowMessage(message);
    return true;
  }
  return CGUIControl::OnAction(action);
}

EventResult CGUICheckMarkControl::OnMouseEvent(const CPoint&, const CPointerEventRecord& event)
{
  if (event.m_id != ActionMouseLeftClick)
    return EventResultUnhandled;
  // The point is not looked at: a click on the text toggles just as one on the mark does.
  OnAction(CAction(ActionSelectItem, 1.0f, 0.0f, ""));
  return EventResultHandled;
}

bool CGUICheckMarkControl::OnMessage(CGUIMessage& message)
{
  // Setting the label is the one message handled here; others, and those for other controls, go to
  // the base.
  if (message.GetControlId() == GetID() && message.GetMessage() == GuiMsgLabelSet)
  {
    m_strLabel = message.GetLabel();
    return true;
  }
  return CGUIControl::OnMessage(message);
}

void CGUICheckMarkControl::AllocResources()
{
  CGUIControl::AllocResources();
  m_imgCheckMark.AllocResources();
  m_imgCheckMarkNoFocus.AllocResources();
}

void CGUICheckMarkControl::FreeResources(bool immediately)
{
  CGUIControl::FreeResources(immediately);
  m_imgCheckMark.FreeResources(immediately);
  m_imgCheckMarkNoFocus.FreeResources(immediately);
}

void CGUICheckMarkControl::DynamicResourceAlloc(bool allocateDynamically)
{
  CGUIControl::DynamicResourceAlloc(allocateDynamically);
  m_imgCheckMark.SetAllocateDynamically(allocateDynamically);
  m_imgCheckMarkNoFocus.SetAllocateDynamically(allocateDynamically);
}

void CGUICheckMarkControl::SetInvalid()
{
  CGUIControl::SetInvalid();
  m_label.SetInvalid();
  m_imgCheckMark.SetInvalid();
  m_imgCheckMarkNoFocus.SetInvalid();
}

bool CGUICheckMarkControl::UpdateColors()
{
  bool changed = CGUIControl::UpdateColors();
  // The |= makes sure that the label and both marks take the new colours even if the base already
  // reported a change.
  changed |= m_label.UpdateColors();
  changed |= m_imgCheckMark.SetDiffuseColor(m_diffuseColor);
  changed |= m_imgCheckMarkNoFocus.SetDiffuseColor(m_diffuseColor);
  return changed;
}

void CGUICheckMarkControl::SetLabel(const std::string& label)
{
  // An unchanged text leaves the layout valid.
  if (m_strLabel == label)
    return;
  m_strLabel = label;
  SetInvalid();
}

void CGUICheckMarkControl::SetDisabledColor(uint32_t color)
{
  m_label.GetStyle().disabledColor = CInfoColor(color);
  SetInvalid();
}

void CGUICheckMarkControl::SetLabelAndStyle(const std::string& fontName, const std::string& label,
                                            uint32_t color)
{
  m_label.GetStyle().font = GUIFontManager::GetInstance().GetFont(fontName);
  m_label.GetStyle().textColor = CInfoColor(color);
  // Text and focused colour are set alike, so the label looks the same with and without focus; the
  // disabled colour is kept.
  m_label.GetStyle().focusedColor = CInfoColor(color);
  m_strLabel = label;
  // Not tied to a changed text, because the font or colour may be new while the label is the same.
  SetInvalid();
}
