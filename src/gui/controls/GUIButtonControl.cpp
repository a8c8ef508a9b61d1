/*
 * Runs a clickable control with two textures and two labels. Each frame Process first settles the
 * texts, because their width can decide the button's width, then sizes the textures, shows the one
 * that matches the focus and marks the region dirty if anything changed; Render only draws the
 * result. Select actions and left clicks both end in OnClick, which tells the window and then runs
 * the skin's actions. Label setters and selection changes go through SetInvalid, which makes the
 * next Process resize the textures.
 */
#include "gui/controls/GUIButtonControl.h"

#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "rendering/gui/GUIFontManager.h"

#include <algorithm>

// The constructor's width is also kept as m_maxWidth, the limit for a button that grows with its
// text. Only the first label can wrap.
CGUIButtonControl::CGUIButtonControl(int parentID, int controlID, float posX, float posY,
                                     float width, float height, const CTextureInfo& textureFocus,
                                     const CTextureInfo& textureNoFocus,
                                     const CTextStyle& labelInfo, bool wrapMultiline)
    : CGUIControl(parentID, controlID, posX, posY, width, height),
      m_imgFocus(posX, posY, width, height, textureFocus),
      m_imgNoFocus(posX, posY, width, height, textureNoFocus), m_maxWidth(width),
      m_label(posX, posY, width, height, labelInfo,
              wrapMultiline ? CGUILabel::OVER_FLOW_WRAP : CGUILabel::OVER_FLOW_TRUNCATE),
      m_label2(posX, posY, width, height, labelInfo)
{
  ControlType = GuiControlButton;
}

void CGUIButtonControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // Has to precede the test of m_bInvalidated: a changed text width calls SetInvalid from in
  // there, and the textures then follow in the same frame.
  ProcessText(currentTime);
  if (m_bInvalidated)
  {
    for (CGUITextureBase* texture : {&m_imgFocus, &m_imgNoFocus})
    {
      const CTextureInfo& info = texture->GetInfo();
      // A texture is never made smaller than its two borders together: a button 10 wide with
      // borders of 8 and 8 gets a texture 16 wide.
      texture->SetWidth(std::max(GetWidth(), info.border.x1 + info.border.x2));
      texture->SetHeight(std::max(m_height, info.border.y1 + info.border.y2));
    }
  }

  if (HasFocus())
  {
    unsigned char alpha = m_alpha;
    if (m_pulseOnSelect)
    {
      const unsigned int counter = m_focusCounter + 2;
      // A triangle wave over 128 processed frames. With m_alpha 255, a counter of 2 gives channel
      // 61 and alpha 253; it falls to 192 at counters 63 and 64 and is back at 255 at 127. A lower
      // m_alpha scales the whole wave.
      const unsigned int channel = (counter % 128) >= 64 ? counter % 64 : 63 - (counter % 64);
      alpha = static_cast<unsigned char>(m_alpha * (192 + channel) / 255.0);
    }
    if (m_imgFocus.SetAlpha(alpha))
      MarkDirtyRegion();
    m_imgFocus.SetVisible(true);
    m_imgNoFocus.SetVisible(false);
    // Advances only while focused, so the pulse resumes where it stopped when the focus comes
    // back.
    ++m_focusCounter;
  }
  else
  {
    m_imgFocus.SetVisible(false);
    m_imgNoFocus.SetVisible(true);
  }

  if (m_imgFocus.Process(currentTime))
    MarkDirtyRegion();
  if (m_imgNoFocus.Process(currentTime))
    MarkDirtyRegion();
  CGUIControl::Process(currentTime, dirtyregions);
}

void CGUIButtonControl::ProcessText(unsigned int)
{
  // The rectangles before this frame's changes, kept to tell a real move from a layout that merely
  // was recomputed.
  const CRect labelRect = m_label.GetRenderRect();
  const CRect label2Rect = m_label2.GetRenderRect();
  const float width = GetWidth();

  bool changed = m_label.SetMaxRect(m_posX, m_posY, width, m_height);
  changed |= m_label.SetText(m_info.GetLabel(GetParentID()));
  changed |= m_label.SetScrolling(HasFocus());
  changed |= m_label2.SetMaxRect(m_posX, m_posY, width, m_height);
  const std::string label2 = m_info2.GetLabel(GetParentID());
  changed |= m_label2.SetText(label2);

  // A new text width resizes the textures.
  if (m_minWidth && !(m_label.GetRenderRect() == labelRect))
    SetInvalid();
  // The drawn width differs from m_width here, so the area that takes the pointer is set to match
  // it.
  if (m_minWidth && m_width != width)
    SetHitRect(CRect(m_posX, m_posY, m_posX + width, m_posY + m_height), m_hitColor);

  if (!label2.empty())
  {
    // The second label takes only the vertical centring from the first; it is otherwise right
    // aligned and truncated.
    const std::uint32_t align = (m_label.GetStyle().align & FONT_ALIGN_CENTER_Y) |
                                FONT_ALIGN_RIGHT | FONT_TRUNCATED;
    if (m_label2.GetStyle().align != align)
    {
      m_label2.GetStyle().align = align;
      changed = true;
    }
    m_label2.UpdateRenderRect();
    changed |= m_label2.SetScrolling(HasFocus());
    // Labels that are too long overlap in every frame. Comparing with the rectangles from the
    // start keeps such a button from being marked dirty each time although nothing moved.
    if (CGUILabel::ResolveOverlap(m_label, m_label2))
      changed |= !(m_label.GetRenderRect() == labelRect) ||
                 !(m_label2.GetRenderRect() == label2Rect);
    changed |= m_label2.SetColor(GetLabelState());
    changed |= m_label2.UpdateScroll();
  }
  changed |= m_label.SetColor(GetLabelState());
  changed |= m_label.UpdateScroll();
  if (changed)
    MarkDirtyRegion();
}

// Disabled wins over focused, so a disabled button that still holds the focus shows the disabled
// colour.
CGUILabel::LabelColorState CGUIButtonControl::GetLabelState()
{
  if (IsDisabled())
    return CGUILabel::COLOR_DISABLED;
  if (HasFocus())
    return CGUILabel::COLOR_FOCUSED;
  return CGUILabel::COLOR_TEXT;
}

void CGUIButtonControl::Render()
{
  m_imgFocus.Render();
  m_imgNoFocus.Render();
  RenderText();
  CGUIControl::Render();
}

void CGUIButtonControl::RenderText()
{
  m_label.Render();
  m_label2.Render();
}

bool CGUIButtonControl::OnAction(const CAction& action)
{
  if (action.GetID() == ActionSelectItem)
  {
    // The button may be gone when this returns, so no member is touched afterwards.
    OnClick();
    return true;
  }
  return CGUIControl::OnAction(action);
}

EventResult CGUIButtonControl::OnMouseEvent(const CPoint&, const CPointerEventRecord& event)
{
  if (event.m_id == ActionMouseLeftClick)
  {
    // Goes through the virtual OnAction, so a derived control that overrides select sees clicks as
    // well.
    OnAction(CAction(ActionSelectItem, 1.0f, 0.0f, ""));
    return EventResultHandled;
  }
  return EventResultUnhandled;
}

void CGUIButtonControl::OnClick()
{
  // The window may close or rebuild the button while it handles the
  // message: everything the actions need is taken first.
  const int controlID = GetID();
  const int parentID = GetParentID();
  const CSkinActionList actions = m_clickActions;

  // The window hears of the click before the skin's actions run, and they run whether or not it
  // handled the message.
  CGUIMessage message(GuiMsgClicked, controlID, parentID, 0, 0);
  SendWindowMessage(message);
  actions.ExecuteActions(controlID, parentID);
}

void CGUIButtonControl::OnFocus()
{
  m_focusActions.ExecuteActions(GetID(), GetParentID());
}

void CGUIButtonControl::OnUnFocus()
{
  m_unfocusActions.ExecuteActions(GetID(), GetParentID());
}

bool CGUIButtonControl::OnMessage(CGUIMessage& message)
{
  if (message.GetControlId() == GetID())
  {
    switch (message.GetMessage())
    {
      case GuiMsgSetSelected:
        // Repeating the present state is still answered as handled but invalidates nothing.
        if (!m_bSelected)
          SetInvalid();
        m_bSelected = true;
        return true;
      case GuiMsgSetDeselected:
        if (m_bSelected)
          SetInvalid();
        m_bSelected = false;
        return true;
      case GuiMsgLabelSet:
        SetLabel(message.GetLabel());
        return true;
      case GuiMsgLabel2Set:
        SetLabel2(message.GetLabel());
        return true;
      case GuiMsgIsSelected:
        message.SetParam1(m_bSelected ? 1 : 0);
        return true;
      default:
        break;
    }
  }
  return CGUIControl::OnMessage(message);
}

void CGUIButtonControl::AllocResources()
{
  CGUIControl::AllocResources();
  // Restarts the pulse near full brightness.
  m_focusCounter = 0;
  m_imgFocus.AllocResources();
  m_imgNoFocus.AllocResources();
  // A zero size means the focus texture's own size, which is asked for only after that texture was
  // allocated. m_maxWidth is left at zero, which GetWidth takes as no limit.
  if (!m_width)
    m_width = m_imgFocus.GetWidth();
  if (!m_height)
    m_height = m_imgFocus.GetHeight();
}

void CGUIButtonControl::FreeResources(bool immediately)
{
  CGUIControl::FreeResources(immediately);
  m_imgFocus.FreeResources(immediately);
  m_imgNoFocus.FreeResources(immediately);
}

void CGUIButtonControl::DynamicResourceAlloc(bool allocateDynamically)
{
  CGUIControl::DynamicResourceAlloc(allocateDynamically);
  m_imgFocus.SetAllocateDynamically(allocateDynamically);
  m_imgNoFocus.SetAllocateDynamically(allocateDynamically);
}

void CGUIButtonControl::SetInvalid()
{
  CGUIControl::SetInvalid();
  m_label.SetInvalid();
  m_label2.SetInvalid();
  m_imgFocus.SetInvalid();
  m_imgNoFocus.SetInvalid();
}

void CGUIButtonControl::SetLabel(const std::string& label)
{
  // Compares with the text the label resolves to now, so setting the same text again costs no new
  // layout.
  if (m_info.GetLabel(GetParentID()) == label)
    return;
  // Drops the fallback of the previous label, which could otherwise show up under the new one.
  m_info.SetFallback("");
  m_info.Parse(label, GetParentID());
  SetInvalid();
}

void CGUIButtonControl::SetLabel2(const std::string& label2)
{
  if (m_info2.GetLabel(GetParentID()) == label2)
    return;
  m_info2.SetFallback("");
  m_info2.Parse(label2, GetParentID());
  SetInvalid();
}

void CGUIButtonControl::ApplyLabelStyle(const std::string& fontName, const std::string& label,
                                        uint32_t textColor, uint32_t shadowColor,
                                        uint32_t focusedColor)
{
  CTextStyle& style = m_label.GetStyle();
  style.font = GUIFontManager::GetInstance().GetFont(fontName, true);
  style.textColor = CInfoColor(textColor);
  style.shadowColor = CInfoColor(shadowColor);
  style.focusedColor = CInfoColor(focusedColor);
  m_label.SetInvalid();
  SetLabel(label);
  // SetLabel returns early when the text is unchanged, yet font and colours may be new, so the
  // control is invalidated regardless. The second label's style is left alone.
  SetInvalid();
}

void CGUIButtonControl::SetDisabledColor(uint32_t color)
{
  m_label.GetStyle().disabledColor = CInfoColor(color);
  m_label.SetInvalid();
}

std::string CGUIButtonControl::GetLabel() const
{
  return m_info.GetLabel(GetParentID());
}

std::string CGUIButtonControl::GetLabel2() const
{
  return m_info2.GetLabel(GetParentID());
}

void CGUIButtonControl::SetMinWidth(float minWidth)
{
  if (m_minWidth != minWidth)
    MarkDirtyRegion();
  m_minWidth = minWidth;
}

void CGUIButtonControl::SetSelected(bool selected)
{
  if (m_bSelected != selected)
  {
    m_bSelected = selected;
    SetInvalid();
  }
}

void CGUIButtonControl::SetPosition(float posX, float posY)
{
  // The labels need no move here: ProcessText places them from m_posX and m_posY in each frame.
  CGUIControl::SetPosition(posX, posY);
  m_imgFocus.SetPosition(posX, posY);
  m_imgNoFocus.SetPosition(posX, posY);
}

// A minimum width that is set and differs from m_width makes the button follow its text. With
// minimum 100, limit 300 and offsetX 10, a text of 60 gives 100, one of 150 gives 170 and one of
// 400 gives 300. A second label 80 wide adds 80 + 20 + 10, so 150 becomes 280.
float CGUIButtonControl::GetWidth() const
{
  if (m_minWidth && m_minWidth != m_width)
  {
    float textWidth = m_label.GetTextWidth() + 2 * m_label.GetStyle().offsetX;
    if (m_label2.GetTextWidth())
      textWidth += m_label2.GetTextWidth() + 2 * m_label2.GetStyle().offsetX + 10;
    // Without a limit the text's own width stands in, so the test below cannot cut it.
    const float limit = m_maxWidth ? m_maxWidth : textWidth;
    if (textWidth > limit)
      return limit;
    return std::max(m_minWidth, textWidth);
  }
  return m_width;
}

CRect CGUIButtonControl::CalcRenderRegion() const
{
  CRect region(m_posX, m_posY, m_posX + GetWidth(), m_posY + m_height);
  // The first label may reach beyond the button's box, so its rectangle is included.
  return region.Union(m_label.GetRenderRect());
}

bool CGUIButtonControl::UpdateColors()
{
  bool changed = CGUIControl::UpdateColors();
  // With |= each part updates its colours; a short-circuiting || would skip those after the first
  // change.
  changed |= m_label.UpdateColors();
  changed |= m_label2.UpdateColors();
  changed |= m_imgFocus.SetDiffuseColor(m_diffuseColor);
  changed |= m_imgNoFocus.SetDiffuseColor(m_diffuseColor);
  return changed;
}
