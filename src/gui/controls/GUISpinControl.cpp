/*
 * Steps through integers, floats, labels or the pages of a list with two arrows, and shows the
 * value as text beside them. The select key, clicks, the wheel and messages meet in MoveUp and
 * MoveDown, where up leads towards the start and down towards the end unless m_bReverse exchanges
 * them. A new value is announced by SendClick, a new page by ChangePage. Process builds the text
 * from the value in each frame; Render draws it and records its rectangle for hit tests. Labels
 * and their values are parallel lists, with m_iValue as the index into them.
 */
#include "gui/controls/GUISpinControl.h"

#include "core/TextUtils.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

bool Inside(const CGUITextureBase& texture, const CPoint& point)
{
  // The edges count as inside, so arrows that touch share a line, and there the caller's order of
  // tests decides.
  return point.x >= texture.GetXPosition() &&
         point.x <= texture.GetXPosition() + texture.GetWidth() &&
         point.y >= texture.GetYPosition() &&
         point.y <= texture.GetYPosition() + texture.GetHeight();
}

// The float value one interval away. A value on the grid of intervals from
// the start steps to the next grid point, counted from the start, so that
// repeated float additions neither miss the end nor wrap one step early.
float FloatStep(float value, float start, float interval, int direction)
{
  // The interval has to be above zero, which CanMoveUp and CanMoveDown check before calling this;
  // MoveUp and MoveDown check it through them. With start 0 and interval 0.1, a value near 0.7
  // gives 7 steps, and the next value is 8 * 0.1. A value of 0.75 gives 7.5, is off the grid and
  // moves to 0.85.
  const float steps = (value - start) / interval;
  const float whole = std::round(steps);
  if (std::fabs(steps - whole) < 1e-3f)
    return start + (whole + static_cast<float>(direction)) * interval;
  return value + static_cast<float>(direction) * interval;
}
} // namespace

CGUISpinControl::CGUISpinControl(int parentID, int controlID, float posX, float posY, float width,
                                 float height, const CTextureInfo& textureUp,
                                 const CTextureInfo& textureDown,
                                 const CTextureInfo& textureUpFocus,
                                 const CTextureInfo& textureDownFocus,
                                 const CTextureInfo& textureUpDisabled,
                                 const CTextureInfo& textureDownDisabled,
                                 const CTextStyle& labelInfo, int type)
    : CGUIControl(parentID, controlID, posX, posY, width, height), m_iType(type),
      m_imgspinUp(posX, posY, width, height, textureUp),
      m_imgspinDown(posX, posY, width, height, textureDown),
      m_imgspinUpFocus(posX, posY, width, height, textureUpFocus),
      m_imgspinDownFocus(posX, posY, width, height, textureDownFocus),
      m_imgspinUpDisabled(posX, posY, width, height, textureUpDisabled),
      m_imgspinDownDisabled(posX, posY, width, height, textureDownDisabled),
      m_label(posX, posY, width, height, labelInfo)
{
  ControlType = GuiControlSpin;
}

// ---- value moves ----

bool CGUISpinControl::CanMoveUp(bool testReverse) const
{
  // Passing false applies the reversal once; with true, the two methods would call each other
  // without end.
  if (testReverse && m_bReverse)
    return CanMoveDown(false);
  switch (m_iType)
  {
    case SPIN_CONTROL_TYPE_INT:
      return m_iValue - 1 >= m_iStart;
    case SPIN_CONTROL_TYPE_FLOAT:
      // The limit is loosened by a thousandth of an interval, so that a rounding error can't hide
      // the last step: a result a hair below the start still counts as the start.
      return m_fInterval > 0 &&
             FloatStep(m_fValue, m_fStart, m_fInterval, -1) >= m_fStart - m_fInterval * 1e-3f;
    case SPIN_CONTROL_TYPE_TEXT:
      return m_iValue - 1 >= 0;
    case SPIN_CONTROL_TYPE_PAGE:
      return m_currentItem > 0;
    default:
      return false;
  }
}

bool CGUISpinControl::CanMoveDown(bool testReverse) const
{
  if (testReverse && m_bReverse)
    return CanMoveUp(false);
  switch (m_iType)
  {
    case SPIN_CONTROL_TYPE_INT:
      return m_iEnd >= m_iValue + 1;
    case SPIN_CONTROL_TYPE_FLOAT:
      return m_fInterval > 0 &&
             FloatStep(m_fValue, m_fStart, m_fInterval, 1) <= m_fEnd + m_fInterval * 1e-3f;
    case SPIN_CONTROL_TYPE_TEXT:
      // Labels are counted from 0, so with 3 labels index 2 is the last.
      return m_iValue + 1 < static_cast<int>(m_vecLabels.size());
    case SPIN_CONTROL_TYPE_PAGE:
      return m_currentItem < m_numItems;
    default:
      return false;
  }
}

// Goes one step towards the start, or from the start round to the end: in a range of 1 to 5, 3
// becomes 2 and 1 becomes 5. An integer below the start, which SetValue doesn't prevent, stays as
// it is, though the click is still sent.
void CGUISpinControl::MoveUp(bool testReverse)
{
  if (testReverse && m_bReverse)
  {
    MoveDown(false);
    return;
  }
  switch (m_iType)
  {
    case SPIN_CONTROL_TYPE_INT:
      if (m_iValue - 1 >= m_iStart)
        --m_iValue;
      else if (m_iValue == m_iStart)
        m_iValue = m_iEnd;
      break;
    case SPIN_CONTROL_TYPE_FLOAT:
      // CanMoveUp tolerates a step that lands slightly below the start, so max pulls the result
      // back. If no step is possible, which includes an interval of zero, the value jumps to the
      // end.
      if (CanMoveUp(false))
        m_fValue = std::max(FloatStep(m_fValue, m_fStart, m_fInterval, -1), m_fStart);
      else
        m_fValue = m_fEnd;
      break;
    case SPIN_CONTROL_TYPE_TEXT:
      if (m_iValue - 1 >= 0)
        --m_iValue;
      else if (m_iValue == 0)
        m_iValue = static_cast<int>(m_vecLabels.size()) - 1;
      break;
    case SPIN_CONTROL_TYPE_PAGE:
      // ChangePage sends its own message, so the click at the end is skipped.
      ChangePage(-1);
      return;
    default:
      return;
  }
  SendClick();
}

void CGUISpinControl::MoveDown(bool testReverse)
{
  if (testReverse && m_bReverse)
  {
    MoveUp(false);
    return;
  }
  switch (m_iType)
  {
    case SPIN_CONTROL_TYPE_INT:
      // The mirror of MoveUp: in a range of 1 to 5, 3 becomes 4 and 5 goes round to 1.
      if (m_iValue + 1 <= m_iEnd)
        ++m_iValue;
      else if (m_iValue == m_iEnd)
        m_iValue = m_iStart;
      break;
    case SPIN_CONTROL_TYPE_FLOAT:
      // Here min holds the value at the end if the tolerated step lands slightly past it.
      if (CanMoveDown(false))
        m_fValue = std::min(FloatStep(m_fValue, m_fStart, m_fInterval, 1), m_fEnd);
      else
        m_fValue = m_fStart;
      break;
    case SPIN_CONTROL_TYPE_TEXT:
      if (m_iValue + 1 < static_cast<int>(m_vecLabels.size()))
        ++m_iValue;
      else if (m_iValue == static_cast<int>(m_vecLabels.size()) - 1)
        m_iValue = 0;
      break;
    case SPIN_CONTROL_TYPE_PAGE:
      ChangePage(1);
      return;
    default:
      return;
  }
  SendClick();
}

// Jumps ten places and stops at the start instead of wrapping: in a range of 0 to 25, 7 becomes 0.
// In page mode the ten are whole pages. Float controls don't react and send no click.
void CGUISpinControl::PageUp()
{
  switch (m_iType)
  {
    case SPIN_CONTROL_TYPE_INT:
      m_iValue = std::max(m_iStart, m_iValue - 10);
      break;
    case SPIN_CONTROL_TYPE_TEXT:
      m_iValue = std::max(0, m_iValue - 10);
      break;
    case SPIN_CONTROL_TYPE_PAGE:
      ChangePage(-10);
      return;
    default:
      return;
  }
  SendClick();
}

void CGUISpinControl::PageDown()
{
  switch (m_iType)
  {
    case SPIN_CONTROL_TYPE_INT:
      // Stops at the end in the same way: in a range of 0 to 25, 20 becomes 25.
      m_iValue = std::min(m_iEnd, m_iValue + 10);
      break;
    case SPIN_CONTROL_TYPE_TEXT:
      if (m_iValue + 10 < static_cast<int>(m_vecLabels.size()))
        m_iValue += 10;
      break;
    case SPIN_CONTROL_TYPE_PAGE:
      ChangePage(10);
      return;
    default:
      return;
  }
  SendClick();
}

void CGUISpinControl::ChangePage(int amount)
{
  // m_currentItem is the first item of the page, not a page number. With 45 items, 10 to a page
  // and 30 current, one page on gives 40, which is cut to 35 so that the last page is full.
  m_currentItem += amount * m_itemsPerPage;
  if (m_currentItem > m_numItems - m_itemsPerPage)
    m_currentItem = m_numItems - m_itemsPerPage;
  // Has to follow the upper limit, which is negative for a list shorter than a page: 5 items at 10
  // to a page give -5, raised to 0 here.
  if (m_currentItem < 0)
    m_currentItem = 0;
  // The parent's id comes first here, the other way round from SendClick. The new first item
  // travels as the last argument.
  CGUIMessage message(GuiMsgNotifyAll, GetParentID(), GetID(), GuiMsgPageChange, m_currentItem);
  SendWindowMessage(message);
}

// The message carries no value; a listener can ask for it with GuiMsgItemSelected, which OnMessage
// answers. The new value therefore has to be stored before this call.
void CGUISpinControl::SendClick()
{
  SetInvalid();
  CGUIMessage message(GuiMsgClicked, GetID(), GetParentID(), 0, 0);
  SendWindowMessage(message);
}

// ---- frame ----

float CGUISpinControl::TextWidth() const
{
  // The offset is counted on both sides, so the rectangle Render makes from this width has room
  // for it.
  return m_label.GetTextWidth() + 2 * m_label.GetStyle().offsetX;
}

int CGUISpinControl::PageCount() const
{
  // A list that reports no rows per page has one page.
  if (m_itemsPerPage <= 0)
    return 1;
  // Adding one less than a page rounds the division up: 45 items at 10 to a page give 54 / 10 = 5.
  // An empty list gives 0, which is raised to 1.
  return std::max(1, (m_numItems + m_itemsPerPage - 1) / m_itemsPerPage);
}

void CGUISpinControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // Typed digits don't outlast the focus, so a later entry starts afresh.
  if (!HasFocus())
    m_typed.clear();

  std::string text;
  switch (m_iType)
  {
    case SPIN_CONTROL_TYPE_INT:
      text = m_bShowRange ? TextUtils::Format("%i/%i", m_iValue, m_iEnd)
                          : TextUtils::Format("%i", m_iValue);
      break;
    case SPIN_CONTROL_TYPE_PAGE:
    {
      const int pages = PageCount();
      // The last page is assumed first, because its first item needn't be a multiple of the page
      // size. With 45 items at 10 to a page it starts at 35, where the division would give page 4
      // of 5. An item of 20 gives 20 / 10 + 1 = 3.
      int page = pages;
      if (m_itemsPerPage <= 0)
        page = 1;
      else if (m_currentItem < m_numItems - m_itemsPerPage)
        page = m_currentItem / m_itemsPerPage + 1;
      text = TextUtils::Format("%i/%i", page, pages);
      break;
    }
    case SPIN_CONTROL_TYPE_FLOAT:
      text = m_bShowRange ? TextUtils::Format("%02.2f/%02.2f", static_cast<double>(m_fValue),
                                              static_cast<double>(m_fEnd))
                          : TextUtils::Format("%02.2f", static_cast<double>(m_fValue));
      break;
    default:
      // An index without a label is shown between question marks. With the range shown, positions
      // count from 1, so index 0 of 3 labels starts with (1/3).
      if (ValidIndex())
        text = m_bShowRange ? TextUtils::Format("(%i/%i) %s", m_iValue + 1,
                                                static_cast<int>(m_vecLabels.size()),
                                                m_vecLabels[m_iValue].c_str())
                            : m_vecLabels[m_iValue];
      else
        text = TextUtils::Format("?%i?", m_iValue);
      break;
  }
  bool changed = m_label.SetText(text);

  // A left-aligned value stands right of the arrows, which stay at the
  // control's position: the arrows never move with the text.
  changed |= m_imgspinDownFocus.Process(currentTime);
  // The arrow textures are processed for each state, whichever pair is drawn, so the others are
  // ready when the focus or the enabled state changes.
  changed |= m_imgspinDown.Process(currentTime);
  changed |= m_imgspinUp.Process(currentTime);
  changed |= m_imgspinUpFocus.Process(currentTime);
  changed |= m_imgspinUpDisabled.Process(currentTime);
  changed |= m_imgspinDownDisabled.Process(currentTime);
  changed |= m_label.UpdateScroll();
  if (changed)
    MarkDirtyRegion();
  CGUIControl::Process(currentTime, dirtyregions);
}

std::pair<const CGUITextureBase*, const CGUITextureBase*> CGUISpinControl::GetDrawnArrows() const
{
  // The up arrow comes first in the pair, as Render expects. With the focus, only the arrow chosen
  // by m_iSelect gets its focused texture.
  if (HasFocus())
    return {m_iSelect == SPIN_BUTTON_UP ? &m_imgspinUpFocus : &m_imgspinUp,
            m_iSelect == SPIN_BUTTON_DOWN ? &m_imgspinDownFocus : &m_imgspinDown};
  if (IsDisabled())
    return {&m_imgspinUpDisabled, &m_imgspinDownDisabled};
  return {&m_imgspinUp, &m_imgspinDown};
}

void CGUISpinControl::Render()
{
  const auto [up, down] = GetDrawnArrows();
  // The pointers lead to this object's own textures, which became const only through
  // GetDrawnArrows, so the cast is valid in this non-const method.
  const_cast<CGUITextureBase*>(up)->Render();
  const_cast<CGUITextureBase*>(down)->Render();

  if (m_label.GetStyle().font != nullptr)
  {
    const float textWidth = TextWidth();
    const bool beforeArrows = m_label.GetStyle().align & (FONT_ALIGN_RIGHT | FONT_ALIGN_CENTER_X);
    // Text aligned right or centred ends 5 short of the arrows: at position 200, text 60 wide
    // starts at 135. Other text starts 5 past the two arrows.
    const float x = beforeArrows ? m_posX - 5 - textWidth
                                 : m_posX + m_imgspinDown.GetWidth() + m_imgspinUp.GetWidth() + 5;
    RenderText(x, m_posY, textWidth, m_height);
    // This rectangle covers the text without the arrows, which is why HitTest tests those itself.
    m_hitRect = m_label.GetRenderRect();
  }
  CGUIControl::Render();
}

void CGUISpinControl::RenderText(float posX, float posY, float width, float height)
{
  m_label.SetMaxRect(posX, posY, width, height);
  m_label.SetColor(IsDisabled() ? CGUILabel::COLOR_DISABLED
                   : HasFocus() ? CGUILabel::COLOR_FOCUSED
                                : CGUILabel::COLOR_TEXT);
  m_label.Render();
}

// ---- input ----

bool CGUISpinControl::OnAction(const CAction& action)
{
  const int id = action.GetID();
  switch (id)
  {
    case ActionPageUp:
      if (m_bReverse)
        PageUp();
      else
        PageDown();
      return true;
    case ActionPageDown:
      if (m_bReverse)
        PageDown();
      else
        PageUp();
      return true;
    case ActionSelectItem:
      // OnLeft, OnRight and OnMouseOver choose the arrow that the select key presses.
      if (m_iSelect == SPIN_BUTTON_UP)
        MoveUp();
      else
        MoveDown();
      return true;
    default:
      break;
  }
  if (id < ActionNumber0 || id > ActionNumber9)
    return CGUIControl::OnAction(action);

  // Direct entry of up to three digits.
  if (m_typed.size() > 2)
    m_typed.clear();
  // Relies on the ten digit actions having consecutive codes.
  const char digit = static_cast<char>('0' + id - ActionNumber0);
  m_typed += digit;
  int number = std::atoi(m_typed.c_str());
  int low = 0;
  int high = 0;
  if (m_iType == SPIN_CONTROL_TYPE_INT)
  {
    low = m_iStart;
    high = m_iEnd;
  }
  else if (m_iType == SPIN_CONTROL_TYPE_TEXT)
    high = static_cast<int>(m_vecLabels.size()) - 1;
  else
    return true;
  // A number outside the limits starts again from the digit just typed. In a range of 1 to 50,
  // typing 4, 2 and 7 gives 4, then 42, then 427, which is too large, so the value becomes 7. If
  // the digit alone doesn't fit either, the entry is dropped and the value stays.
  if (number < low || number > high)
  {
    m_typed = digit;
    number = std::atoi(m_typed.c_str());
    if (number < low || number > high)
    {
      m_typed.clear();
      return true;
    }
  }
  // Stored directly and not through SetValue: for labels the number is an index, and SetValue
  // would look it up among the label values.
  m_iValue = number;
  SendClick();
  return true;
}

// The down arrow stands on the left, so with the up arrow chosen a press first goes over to it,
// and only from there does left leave the control.
bool CGUISpinControl::OnLeft()
{
  if (m_iSelect == SPIN_BUTTON_UP)
  {
    m_iSelect = SPIN_BUTTON_DOWN;
    MarkDirtyRegion();
    return true;
  }
  return Navigate(ActionMoveLeft);
}

// The mirror of OnLeft: right leaves the control only from the up arrow.
bool CGUISpinControl::OnRight()
{
  if (m_iSelect == SPIN_BUTTON_DOWN)
  {
    m_iSelect = SPIN_BUTTON_UP;
    MarkDirtyRegion();
    return true;
  }
  return Navigate(ActionMoveRight);
}

EventResult CGUISpinControl::OnMouseEvent(const CPoint& point, const CPointerEventRecord& event)
{
  // The focused textures serve for the test in each state, since PlaceArrows positions them along
  // with the others.
  const bool onUp = Inside(m_imgspinUpFocus, point);
  const bool onDown = Inside(m_imgspinDownFocus, point);
  switch (event.m_id)
  {
    case ActionMouseLeftClick:
      if (onUp)
        MoveUp();
      else if (onDown)
        MoveDown();
      // A click on the text is used up as well, without changing the value.
      return EventResultHandled;
    case ActionMouseWheelUp:
      // The wheel works over either arrow, and its direction alone decides which way the value
      // goes.
      if (!onUp && !onDown)
        return EventResultUnhandled;
      MoveUp();
      return EventResultHandled;
    case ActionMouseWheelDown:
      if (!onUp && !onDown)
        return EventResultUnhandled;
      MoveDown();
      return EventResultHandled;
    default:
      return EventResultUnhandled;
  }
}

bool CGUISpinControl::HitTest(const CPoint& point) const
{
  return Inside(m_imgspinUpFocus, point) || Inside(m_imgspinDownFocus, point) ||
         CGUIControl::HitTest(point);
}

bool CGUISpinControl::OnMouseOver(const CPoint& point)
{
  // Only a pointer on an arrow chooses it: one that merely rests on the
  // label leaves the direction of the keys as it was.
  const bool onDown = Inside(m_imgspinDownFocus, point);
  const bool onUp = Inside(m_imgspinUpFocus, point);
  const int select = onDown ? SPIN_BUTTON_DOWN : onUp ? SPIN_BUTTON_UP : m_iSelect;
  if (select != m_iSelect)
  {
    m_iSelect = select;
    MarkDirtyRegion();
  }
  return CGUIControl::OnMouseOver(point);
}

bool CGUISpinControl::OnMessage(CGUIMessage& message)
{
  // The base class goes first; a message it handles doesn't reach the cases below.
  if (CGUIControl::OnMessage(message))
    return true;
  if (message.GetControlId() != GetID())
    return false;
  switch (message.GetMessage())
  {
    case GuiMsgLabelAdd:
      AddLabel(message.GetLabel(), message.GetParam1());
      return true;
    case GuiMsgLabelReset:
      if (m_iType == SPIN_CONTROL_TYPE_PAGE)
      {
        // For a page control the reset carries the shape of the list: first the items per page,
        // then their total number.
        m_itemsPerPage = message.GetParam1();
        m_numItems = message.GetParam2();
      }
      else
        Clear();
      return true;
    case GuiMsgItemSelected:
      // This is a query: the answer is written into the message itself for the sender to read.
      message.SetParam1(GetValue());
      message.SetParam2(m_iSelect);
      if (m_iType == SPIN_CONTROL_TYPE_TEXT && ValidIndex())
        message.SetLabel(m_vecLabels[m_iValue]);
      return true;
    case GuiMsgItemSelect:
      // For a page control the new first item is stored without sending GuiMsgPageChange, so the
      // sender gets no echo of its own message.
      if (m_iType == SPIN_CONTROL_TYPE_PAGE)
        m_currentItem = message.GetParam1();
      else
      {
        SetValue(message.GetParam1());
        if (message.GetParam2() == SPIN_BUTTON_DOWN || message.GetParam2() == SPIN_BUTTON_UP)
          m_iSelect = message.GetParam2();
      }
      return true;
    case GuiMsgShowrange:
      m_bShowRange = message.GetParam1() != 0;
      return false;
    case GuiMsgPageUp:
      // Unlike a press on an arrow, this message doesn't wrap, because MoveUp is called only while
      // a step is left.
      if (CanMoveUp())
        MoveUp();
      return true;
    case GuiMsgPageDown:
      if (CanMoveDown())
        MoveDown();
      return true;
    case GuiMsgMoveOffset:
    {
      const int offset = message.GetParam1();
      // A negative offset moves up and a positive one down, so at most one loop runs: -3 gives
      // three calls of MoveUp. Each step reports on its own and may wrap.
      for (int i = 0; i < -offset; ++i)
        MoveUp();
      for (int i = 0; i < offset; ++i)
        MoveDown();
      return true;
    }
    case GuiMsgSetLabels:
      // The sender has to point at a SpinLabels object, as the cast can't check that; null leaves
      // the labels alone. SetValue comes last because it searches the values that have just been
      // added.
      if (const auto* labels = static_cast<const SpinLabels*>(message.GetPointer()))
      {
        Clear();
        for (const auto& [label, value] : *labels)
          AddLabel(label, value);
        SetValue(message.GetParam1());
      }
      return false;
    default:
      return false;
  }
}

// ---- resources and layout ----

void CGUISpinControl::PlaceArrows(float posX, float posY)
{
  // Each up arrow stands right beside the down arrow of the same state, so the result depends on
  // the texture widths. AllocResources therefore calls this after allocating the textures.
  m_imgspinDown.SetPosition(posX, posY);
  m_imgspinDownFocus.SetPosition(posX, posY);
  m_imgspinDownDisabled.SetPosition(posX, posY);
  m_imgspinUp.SetPosition(posX + m_imgspinDown.GetWidth(), posY);
  m_imgspinUpFocus.SetPosition(posX + m_imgspinDownFocus.GetWidth(), posY);
  m_imgspinUpDisabled.SetPosition(posX + m_imgspinDownDisabled.GetWidth(), posY);
}

void CGUISpinControl::AllocResources()
{
  CGUIControl::AllocResources();
  ForEachTexture([](CGUITextureBase& texture) { texture.AllocResources(); });
  PlaceArrows(m_posX, m_posY);
}

void CGUISpinControl::FreeResources(bool immediately)
{
  CGUIControl::FreeResources(immediately);
  ForEachTexture([immediately](CGUITextureBase& texture) { texture.FreeResources(immediately); });
  m_typed.clear();
}

void CGUISpinControl::DynamicResourceAlloc(bool allocateDynamically)
{
  CGUIControl::DynamicResourceAlloc(allocateDynamically);
  ForEachTexture([allocateDynamically](CGUITextureBase& texture) {
    texture.SetAllocateDynamically(allocateDynamically);
  });
}

bool CGUISpinControl::IsVisible() const
{
  // A page control hides itself when the list fits on one page, unless m_showOnePage is set.
  if (m_iType == SPIN_CONTROL_TYPE_PAGE && m_itemsPerPage >= m_numItems && !m_showOnePage)
    return false;
  return CGUIControl::IsVisible();
}

void CGUISpinControl::SetPosition(float posX, float posY)
{
  if (posX != m_posX || posY != m_posY)
    CGUIControl::SetPosition(posX, posY);
  // Done even for an unchanged position, so that the arrows also follow a change in their widths.
  PlaceArrows(posX, posY);
}

float CGUISpinControl::GetWidth() const
{
  // Counts two arrows of the down arrow's width; neither the text nor m_width is included.
  return m_imgspinDown.GetWidth() * 2;
}

void CGUISpinControl::SetInvalid()
{
  CGUIControl::SetInvalid();
  m_label.SetInvalid();
  ForEachTexture([](CGUITextureBase& texture) { texture.SetInvalid(); });
}

std::string CGUISpinControl::GetDescription() const
{
  int current = m_iValue;
  if (m_iType == SPIN_CONTROL_TYPE_TEXT && m_iValue >= 0 &&
      m_iValue < static_cast<int>(m_vecValues.size()))
    current = m_vecValues[m_iValue];
  return TextUtils::Format("%i/%i", current + 1, GetMaximum());
}

bool CGUISpinControl::UpdateColors()
{
  bool changed = CGUIControl::UpdateColors();
  changed |= m_label.UpdateColors();
  ForEachTexture(
      [&](CGUITextureBase& texture) { changed |= texture.SetDiffuseColor(m_diffuseColor); });
  return changed;
}

// ---- values ----

void CGUISpinControl::SetRange(int start, int end)
{
  // The current value is left alone, even if it lies outside the new limits.
  m_iStart = start;
  m_iEnd = end;
}

void CGUISpinControl::SetFloatRange(float start, float end)
{
  m_fStart = start;
  m_fEnd = end;
}

void CGUISpinControl::SetValue(int value)
{
  // For labels the argument is the value given with a label, not its index. With values 10, 20 and
  // 20, a call with 20 picks index 2, as the last match wins, and an unknown value picks index 0.
  // Other types store the number unchecked. No click is sent, so a value set by the program isn't
  // reported back.
  if (m_iType == SPIN_CONTROL_TYPE_TEXT)
  {
    m_iValue = 0;
    for (std::size_t i = 0; i < m_vecValues.size(); ++i)
      if (m_vecValues[i] == value)
        m_iValue = static_cast<int>(i);
  }
  else
    m_iValue = value;
  SetInvalid();
}

int CGUISpinControl::GetValue() const
{
  // Falls back to the index if there is no integer value for it, as with labels that were added
  // together with strings.
  if (m_iType == SPIN_CONTROL_TYPE_TEXT && m_iValue >= 0 &&
      m_iValue < static_cast<int>(m_vecValues.size()))
    return m_vecValues[m_iValue];
  return m_iValue;
}

void CGUISpinControl::SetFloatValue(float value)
{
  m_fValue = value;
  SetInvalid();
}

void CGUISpinControl::AddLabel(const std::string& label, int value)
{
  // Both overloads fill m_vecLabels, but each fills its own list of values. Use one overload for a
  // whole list, or the indexes of labels and values drift apart.
  m_vecLabels.push_back(label);
  m_vecValues.push_back(value);
}

void CGUISpinControl::AddLabel(const std::string& label, const std::string& value)
{
  m_vecLabels.push_back(label);
  m_vecStrValues.push_back(value);
}

void CGUISpinControl::Clear()
{
  m_vecLabels.clear();
  m_vecValues.clear();
  m_vecStrValues.clear();
  // Runs once the lists are empty, so a label control ends at index 0.
  SetValue(0);
}

std::string CGUISpinControl::GetLabel() const
{
  return ValidIndex() ? m_vecLabels[m_iValue] : std::string();
}

std::string CGUISpinControl::GetStringValue() const
{
  if (m_iType != SPIN_CONTROL_TYPE_TEXT || !ValidIndex())
    return "";
  // Without a string value for the index, the label itself is the answer.
  if (m_iValue < static_cast<int>(m_vecStrValues.size()))
    return m_vecStrValues[m_iValue];
  return m_vecLabels[m_iValue];
}

void CGUISpinControl::SetValueFromLabel(const std::string& label)
{
  if (m_iType != SPIN_CONTROL_TYPE_TEXT)
  {
    // atoi gives 0 for text that doesn't begin with a number.
    m_iValue = std::atoi(label.c_str());
    return;
  }
  // An unknown label selects the first entry, and of equal labels the last one wins, as in
  // SetValue.
  m_iValue = 0;
  for (std::size_t i = 0; i < m_vecLabels.size(); ++i)
    if (m_vecLabels[i] == label)
      m_iValue = static_cast<int>(i);
}

void CGUISpinControl::SetStringValue(const std::string& value)
{
  // Searches only the strings added with labels; the other types keep their value.
  if (m_iType == SPIN_CONTROL_TYPE_TEXT)
  {
    m_iValue = 0;
    for (std::size_t i = 0; i < m_vecStrValues.size(); ++i)
      if (m_vecStrValues[i] == value)
        m_iValue = static_cast<int>(i);
  }
  SetInvalid();
}

int CGUISpinControl::GetMinimum() const
{
  switch (m_iType)
  {
    case SPIN_CONTROL_TYPE_INT:
      return m_iStart;
    case SPIN_CONTROL_TYPE_FLOAT:
      // Float limits are given in whole tenths, so 0.5 becomes 5 and further decimals are lost.
      return static_cast<int>(m_fStart * 10.0f);
    case SPIN_CONTROL_TYPE_TEXT:
      return 1;
    default:
      return 0;
  }
}

int CGUISpinControl::GetMaximum() const
{
  switch (m_iType)
  {
    case SPIN_CONTROL_TYPE_INT:
      return m_iEnd;
    case SPIN_CONTROL_TYPE_FLOAT:
      return static_cast<int>(m_fEnd * 10.0f);
    case SPIN_CONTROL_TYPE_TEXT:
      // Together with the minimum of 1, this counts labels by position: 3 labels run from 1 to 3.
      return static_cast<int>(m_vecLabels.size());
    case SPIN_CONTROL_TYPE_PAGE:
      return m_numItems;
    default:
      return 100;
  }
}
