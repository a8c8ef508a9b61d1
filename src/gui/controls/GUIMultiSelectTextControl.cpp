/*
 * Turns marked-up text into a row of pieces, some of them clickable, and draws, scrolls and
 * activates them. UpdateInfo builds the text along with a parallel mark string that tells skin
 * bytes from info values; UpdateText parses the two into m_items, and UpdateButtons lays a button
 * behind each clickable piece. The n-th button therefore belongs to the n-th selectable item, and
 * m_selectedItem, GetItemFromPoint and ScrollToItem count in that numbering, not in positions of
 * m_items. Input sets m_selectedItem and the target m_offset; Process then moves m_scrollOffset
 * towards it frame by frame, and Render draws at that position.
 */
#include "gui/controls/GUIMultiSelectTextControl.h"

#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "gui/SkinActionServices.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"

#include <algorithm>

namespace
{

// The closing "]" is left out because the action text stands between this word and the bracket.
const std::string kOpen = "[ONCLICK";
const std::string kClose = "[/ONCLICK]";

// The first match of word at or after from made only of skin bytes.
std::size_t FindMarkup(const std::string& text, const std::string& mark, const std::string& word,
                       std::size_t from)
{
  for (std::size_t at = text.find(word, from); at != std::string::npos;
       at = text.find(word, at + 1))
  {
    // The next 0 byte must lie past the whole word, so a word put together from skin text and an
    // info value is passed over. When no 0 follows, find gives npos, the largest value, and the
    // test holds too.
    if (mark.find('\0', at) >= at + word.size())
      return at;
  }
  return std::string::npos;
}

std::string TrimAction(const std::string& action)
{
  // Dropping the leading blanks and "=" lets "[ONCLICK foo]" and "[ONCLICK=foo]" yield the same
  // action, "foo".
  const std::size_t first = action.find_first_not_of(" =");
  if (first == std::string::npos)
    return "";
  const std::size_t last = action.find_last_not_of(" \t\r\n");
  return action.substr(first, last - first + 1);
}

} // namespace

CGUIMultiSelectTextControl::CSelectableString::CSelectableString(CGUIFont* font,
                                                                 const std::string& text,
                                                                 bool selectable,
                                                                 const std::string& clickAction)
    : m_text(font, false), m_selectable(selectable), m_clickAction(TrimAction(clickAction))
{
  m_text.Update(text);
  // Measured once here; layout, hit testing and drawing all add up this width, so they agree on
  // where each piece starts.
  m_length = m_text.GetTextWidth();
}

CGUIMultiSelectTextControl::CGUIMultiSelectTextControl(int parentID, int controlID, float posX,
                                                       float posY, float width, float height,
                                                       const CTextureInfo& textureFocus,
                                                       const CTextureInfo& textureNoFocus,
                                                       const CTextStyle& labelInfo,
                                                       const CInfoLabelText& content)
    : CGUIControl(parentID, controlID, posX, posY, width, height), m_label(labelInfo),
      m_info(content), m_button(parentID, controlID, posX, posY, width, height, textureFocus,
                                textureNoFocus, labelInfo)
{
  ControlType = GuiControlMultiSelect;
  // Render gives each piece its left edge and steps on by its width, so right or centred alignment
  // would shift the pieces away from their buttons.
  m_label.align &= ~(FONT_ALIGN_RIGHT | FONT_ALIGN_CENTER_X);
}

void CGUIMultiSelectTextControl::UpdateInfo(const CGUIListItem* item)
{
  // Without portions the control keeps whatever text UpdateText was last given.
  if (m_info.GetPortions().empty())
    return;
  const std::string& resolved = item ? m_info.GetItemLabel(item) : m_info.GetLabel(GetParentID());
  // Values of infos (titles, file and network names) are data, never
  // mark-up: only the skin's own text may carry "[ONCLICK".
  std::string text;
  std::string mark;
  for (const CInfoLabelText::CInfoPortion& portion : m_info.GetPortions())
  {
    const std::string piece = portion.GetText();
    text += piece;
    // One mark byte per text byte, so that an offset found in text is valid in mark as well. A
    // portion with m_info 0 is literal skin text.
    mark.append(piece.size(), portion.m_info == 0 ? '\1' : '\0');
  }
  if (text.empty())
  {
    text = resolved;
    mark.assign(text.size(), '\1');
  }
  UpdateText(text, mark);
}

void CGUIMultiSelectTextControl::UpdateText(const std::string& text)
{
  UpdateText(text, std::string(text.size(), '\1'));
}

void CGUIMultiSelectTextControl::UpdateText(const std::string& text, const std::string& mark)
{
  // The marks are compared too: the same characters can parse differently when another part of
  // them comes from an info.
  if (text == m_oldText && mark == m_oldMark)
    return;

  m_items.clear();
  std::size_t open = FindMarkup(text, mark, kOpen, 0);
  if (open == std::string::npos)
    AddString(text, false);
  else
  {
    AddString(text.substr(0, open), false);
    std::size_t rest = 0;
    while (true)
    {
      // For "A[ONCLICK x]B[/ONCLICK]C", open is 1, end 11 and close 13. The clickable text is "B",
      // its action " x" before trimming, and rest becomes 23, where "C" starts.
      const std::size_t end = FindMarkup(text, mark, "]", open + kOpen.size());
      const std::size_t close = FindMarkup(text, mark, kClose, open + kOpen.size());
      // A missing "]" shows up as close < end, because the search then finds the bracket of the
      // closing word: in "[ONCLICK foo[/ONCLICK]" close is 12 and end is 21.
      if (end == std::string::npos || close == std::string::npos || close < end)
      {
        CLog::Log(LOGERROR, "Invalid multiselect string %s", text.c_str());
        // Remembering the bad text keeps it from being parsed and logged again on each update. The
        // pieces before the fault stay and still need their buttons.
        m_oldText = text;
        m_oldMark = mark;
        UpdateButtons();
        return;
      }
      AddString(text.substr(end + 1, close - end - 1), true,
                text.substr(open + kOpen.size(), end - open - kOpen.size()));
      rest = close + kClose.size();
      open = FindMarkup(text, mark, kOpen, rest);
      if (open == std::string::npos)
        break;
      AddString(text.substr(rest, open - rest), false);
    }
    AddString(text.substr(rest), false);
  }
  m_oldText = text;
  m_oldMark = mark;
  UpdateButtons();
}

void CGUIMultiSelectTextControl::AddString(const std::string& text, bool selectable,
                                           const std::string& clickAction)
{
  // An empty piece gets no item, so an empty clickable stretch takes no number among the
  // selectable ones.
  if (!text.empty())
    m_items.emplace_back(m_label.font, text, selectable, clickAction);
}

void CGUIMultiSelectTextControl::UpdateButtons()
{
  m_buttons.clear();
  // A button reaches offsetX beyond its text on both sides, so room is kept before a clickable
  // first piece and, below, after a clickable last one. With offsetX 10 and a single clickable
  // text 50 wide, the button starts at m_posX, is 70 wide, and the total is 70.
  m_totalWidth = !m_items.empty() && m_items.front().m_selectable ? m_label.offsetX : 0.0f;
  for (const CSelectableString& item : m_items)
  {
    if (item.m_selectable)
    {
      CGUIButtonControl button(m_button);
      button.SetPosition(m_posX + m_totalWidth - m_label.offsetX, m_posY);
      button.SetWidth(item.m_length + 2 * m_label.offsetX);
      m_buttons.push_back(button);
    }
    m_totalWidth += item.m_length;
  }
  if (!m_items.empty() && m_items.back().m_selectable)
    m_totalWidth += m_label.offsetX;
}

unsigned int CGUIMultiSelectTextControl::GetNumSelectable() const
{
  return static_cast<unsigned int>(std::count_if(
      m_items.begin(), m_items.end(), [](const auto& item) { return item.m_selectable; }));
}

int CGUIMultiSelectTextControl::GetItemFromPoint(const CPoint& point) const
{
  if (!m_label.font)
    return -1;
  float x = m_posX;
  int selectable = 0;
  for (const CSelectableString& item : m_items)
  {
    if (item.m_selectable)
    {
      if (x <= point.x && point.x <= x + item.m_length && m_posY <= point.y &&
          point.y <= m_posY + m_height)
        return selectable;
      // Plain text advances x but not this count, so the result can go straight to ScrollToItem.
      ++selectable;
    }
    x += item.m_length;
  }
  return -1;
}

void CGUIMultiSelectTextControl::ScrollToItem(unsigned int item)
{
  if (item >= m_buttons.size())
    return;
  const float left = m_buttons[item].GetXPosition();
  const float width = m_buttons[item].GetWidth();
  // A scroll still under way is cut short: the new one starts from the old target.
  m_scrollOffset = m_offset;
  // Moves the view just far enough to show the whole button. With m_posX 0, m_width 100 and a
  // button at 120 that is 40 wide, the offset becomes 60; a button already in view leaves it
  // unchanged.
  if (left < m_posX + m_offset)
    m_offset = left - m_posX;
  else if (left + width > m_posX + m_offset + m_width)
    m_offset = left + width - m_width - m_posX;
  m_selectedItem = item;
  // Covers the distance in 200 units of frame time, whatever its length; a distance of 60 gives a
  // speed of 0.3.
  m_scrollSpeed = (m_offset - m_scrollOffset) / 200.0f;
}

bool CGUIMultiSelectTextControl::MoveLeft()
{
  if (m_selectedItem > 0)
  {
    ScrollToItem(m_selectedItem - 1);
    return true;
  }
  // Wraps to the last item when the skin's left navigation points back at this control; otherwise
  // OnLeft passes the move to the base class.
  if (GetNumSelectable() && GetNavigateAction(ActionMoveLeft).GetNavigation() == GetID())
  {
    ScrollToItem(GetNumSelectable() - 1);
    return true;
  }
  return false;
}

bool CGUIMultiSelectTextControl::MoveRight()
{
  // Adding 1 on the left, rather than subtracting from the count, avoids unsigned wrap-around when
  // nothing is selectable.
  if (GetNumSelectable() && m_selectedItem + 1 < GetNumSelectable())
  {
    ScrollToItem(m_selectedItem + 1);
    return true;
  }
  if (GetNumSelectable() && GetNavigateAction(ActionMoveRight).GetNavigation() == GetID())
  {
    ScrollToItem(0);
    return true;
  }
  return false;
}

bool CGUIMultiSelectTextControl::OnLeft()
{
  return MoveLeft() || CGUIControl::OnLeft();
}

bool CGUIMultiSelectTextControl::OnRight()
{
  return MoveRight() || CGUIControl::OnRight();
}

bool CGUIMultiSelectTextControl::OnAction(const CAction& action)
{
  if (action.GetID() != ActionSelectItem)
    return CGUIControl::OnAction(action);

  std::string clickAction;
  unsigned int selectable = 0;
  for (const CSelectableString& item : m_items)
  {
    if (!item.m_selectable)
      continue;
    // The count goes up for each selectable item passed, so the match is the m_selectedItem-th
    // clickable piece.
    if (selectable++ == m_selectedItem)
    {
      clickAction = item.m_clickAction;
      break;
    }
  }
  if (!clickAction.empty())
  {
    CGUIMessage message(GuiMsgExecute, GetID(), GetParentID());
    message.SetStringParam(clickAction);
    GetServices<SkinActionServices>()->sendMessage(message, 0);
  }
  else
  {
    // A piece without an action of its own reports its number to the window instead.
    CGUIMessage message(GuiMsgClicked, GetID(), GetParentID(), static_cast<int>(m_selectedItem));
    SendWindowMessage(message);
  }
  return true;
}

EventResult CGUIMultiSelectTextControl::OnMouseEvent(const CPoint& point,
                                                     const CPointerEventRecord& event)
{
  if (event.m_id != ActionMouseLeftClick)
    return EventResultUnhandled;
  // The selection has to move first, because OnAction activates whatever m_selectedItem names.
  const int item = GetItemFromPoint(point);
  if (item >= 0)
    ScrollToItem(static_cast<unsigned int>(item));
  OnAction(CAction(ActionSelectItem));
  return EventResultHandled;
}

bool CGUIMultiSelectTextControl::HitTest(const CPoint& point) const
{
  return GetItemFromPoint(point) >= 0;
}

bool CGUIMultiSelectTextControl::OnMouseOver(const CPoint& point)
{
  const int item = GetItemFromPoint(point);
  if (item >= 0)
    ScrollToItem(static_cast<unsigned int>(item));
  return CGUIControl::OnMouseOver(point);
}

bool CGUIMultiSelectTextControl::CanFocus() const
{
  return GetNumSelectable() > 0 && CGUIControl::CanFocus();
}

void CGUIMultiSelectTextControl::SetFocus(bool focus)
{
  // Gives every button the same state for now; Process narrows focus down to the selected one.
  for (CGUIButtonControl& button : m_buttons)
    button.SetFocus(focus);
  CGUIControl::SetFocus(focus);
}

void CGUIMultiSelectTextControl::SetAnimations(const std::vector<CAnimation>& animations)
{
  std::vector<CAnimation> own;
  std::vector<CAnimation> focus;
  // Focus animations go to the template, so buttons that UpdateButtons copies afterwards react
  // singly, while the others move the control as a whole.
  for (const CAnimation& animation : animations)
    (animation.GetType() == AnimTypeFocus ? focus : own).push_back(animation);
  m_button.SetAnimations(focus);
  m_button.MarkDirtyRegion();
  CGUIControl::SetAnimations(own);
}

std::string CGUIMultiSelectTextControl::GetDescription() const
{
  return m_info.GetLabel(GetParentID());
}

bool CGUIMultiSelectTextControl::UpdateColors()
{
  bool changed = CGUIControl::UpdateColors();
  // With |= each Update runs even after an earlier one reported a change; a chain of || would skip
  // the rest.
  changed |= m_label.textColor.Update();
  changed |= m_label.shadowColor.Update();
  changed |= m_label.selectedColor.Update();
  changed |= m_label.disabledColor.Update();
  changed |= m_label.focusedColor.Update();
  changed |= m_label.invalidColor.Update();
  return changed;
}

void CGUIMultiSelectTextControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  m_renderTime = currentTime;
  const unsigned int selectable = GetNumSelectable();
  // New text may have fewer clickable pieces than before, or none, so focus and selection are
  // corrected before they are used below.
  if (!selectable)
    SetFocus(false);
  else if (m_selectedItem >= selectable)
    m_selectedItem = selectable - 1;

  // Keeps the view from running past the end of the line. With a total of 300 and a width of 200,
  // an offset of 150 becomes 100; a total of 150 gives -50, which the next step raises to 0.
  if (m_totalWidth < m_width + m_offset)
    m_offset = m_totalWidth - m_width;
  m_offset = std::max(m_offset, 0.0f);

  m_scrollOffset += static_cast<float>(m_renderTime - m_scrollLastTime) * m_scrollSpeed;
  // The sign of the speed tells which side of the target counts as overshoot; on passing it, the
  // position snaps to the target and the scroll ends.
  if ((m_scrollSpeed < 0 && m_scrollOffset < m_offset) ||
      (m_scrollSpeed > 0 && m_scrollOffset > m_offset))
  {
    m_scrollOffset = m_offset;
    m_scrollSpeed = 0;
  }
  m_scrollLastTime = m_renderTime;

  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetOrigin(-m_scrollOffset, 0);
  for (std::size_t i = 0; i < m_buttons.size(); ++i)
  {
    m_buttons[i].SetFocus(HasFocus() && i == m_selectedItem);
    m_buttons[i].DoProcess(currentTime, dirtyregions);
  }
  context.RestoreOrigin();

  m_renderRegion = context.GenerateAABB(CalcRenderRegion());
  m_hasProcessed = true;
}

void CGUIMultiSelectTextControl::Render()
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  const bool clip = m_totalWidth > m_width;
  // Set before the origin is shifted, so the clip area stays on the control while its content
  // scrolls. Returning here leaves neither setting to undo.
  if (clip && !context.SetClipRegion(m_posX, m_posY, m_width, m_height))
    return;

  context.SetOrigin(-m_scrollOffset, 0);
  for (CGUIButtonControl& button : m_buttons)
    button.DoRender();

  float posY = m_posY + m_label.offsetY;
  if (m_label.align & FONT_ALIGN_CENTER_Y)
    posY = m_posY + m_height * 0.5f;
  float posX = m_posX;
  // The same leading room as in UpdateButtons, so that texts line up with their buttons.
  if (!m_items.empty() && m_items.front().m_selectable)
    posX += m_label.offsetX;

  unsigned int selectable = 0;
  for (CSelectableString& item : m_items)
  {
    if (IsDisabled())
      item.m_text.Render(posX, posY, 0, m_label.disabledColor, m_label.shadowColor, m_label.align,
                         0, true);
    else
    {
      const bool selected = item.m_selectable && HasFocus() && selectable == m_selectedItem;
      const std::uint32_t color = selected ? m_label.focusedColor : m_label.textColor;
      item.m_text.Render(posX, posY, 0, color, m_label.shadowColor, m_label.align, 0);
    }
    // Counted after the piece is drawn, since the comparison above needs this piece's own number.
    if (item.m_selectable)
      ++selectable;
    posX += item.m_length;
  }
  context.RestoreOrigin();
  if (clip)
    context.RestoreClipRegion();
  CGUIControl::Render();
}
