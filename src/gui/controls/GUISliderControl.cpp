/*
 * Turns input into a value, the value into a share of its range, and that share into the place of
 * a nib. Keys and the wheel go through Move, while clicks, drags and pans go through
 * SetFromPosition; both end in SendClick, which tells the window and may run the slider's command.
 * In each frame Process first takes in the followed info, then sizes and places the nibs that
 * Render draws. The type chooses which of three value stores is in use, and the integer and float
 * setters pass calls on to it. m_dragging links input to the frame, because it can hold back both
 * command and info.
 */
#include "gui/controls/GUISliderControl.h"

#include "core/TextUtils.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/controls/PointerCapture.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The window system's bit for one-finger horizontal panning.
constexpr int GesturePanHorizontal = 16;
constexpr int PlayerProgress = 22;
constexpr int PlayerVolume = 32;

// SetAction keeps a pointer into this table, so the rows have to outlive the sliders, which static
// storage ensures. The last field is false for seeking: a drag then moves the nib and the command
// runs on release, while the volume changes all along the drag.
const SliderAction Actions[] = {
    {"seek", "PlayerControl(SeekPercentage(%2f))", PlayerProgress, false},
    {"volume", "SetVolume(%2f)", PlayerVolume, true},
};

// The nearest integer, halves upward.
int Round(float value)
{
  // Taking the floor after adding a half sends halves upward below zero too: 2.5 gives 3 and -2.5
  // gives -2.
  return static_cast<int>(std::floor(value + 0.5f));
}

// A value on the grid of intervals from the start moves to another grid
// point counted from the start, so that repeated float additions reach the
// end exactly.
float FloatStep(float value, float start, float interval, int steps)
{
  // An interval of zero skips the division and adds nothing at the end, so the value stays.
  if (interval != 0.0f)
  {
    // With start 0, interval 0.1 and a value of 0.3, the position is about 3, so one step gives 4
    // * 0.1 instead of 0.3 + 0.1. A value of 0.25 has position 2.5, lies on no grid point and
    // simply moves to 0.35.
    const float position = (value - start) / interval;
    const float whole = std::round(position);
    if (std::fabs(position - whole) < 1e-3f)
      return start + (whole + static_cast<float>(steps)) * interval;
  }
  return value + static_cast<float>(steps) * interval;
}

// This also holds for a range that runs downward: from 10 to 0, the value 4 gives (4 - 10) / (0 -
// 10) = 0.6.
float Proportion(float value, float start, float end)
{
  // An empty range has nowhere to go: the nib stays at the start.
  return end != start ? (value - start) / (end - start) : 0.0f;
}
} // namespace

CGUISliderControl::CGUISliderControl(int parentID, int controlID, float posX, float posY,
                                     float width, float height,
                                     const CTextureInfo& backGroundTexture,
                                     const CTextureInfo& nibTexture,
                                     const CTextureInfo& nibTextureFocus, int type)
    : CGUIControl(parentID, controlID, posX, posY, width, height),
      m_guiBackground(posX, posY, width, height, backGroundTexture),
      m_guiSelectorLower(posX, posY, width, height, nibTexture),
      m_guiSelectorUpper(posX, posY, width, height, nibTexture),
      m_guiSelectorLowerFocus(posX, posY, width, height, nibTextureFocus),
      m_guiSelectorUpperFocus(posX, posY, width, height, nibTextureFocus), m_iType(type)
{
  ControlType = GuiControlSlider;
}

// ---- values ----

void CGUISliderControl::SetAction(const std::string& action)
{
  // Cleared first, so that a name found in no row leaves the slider without a command.
  m_action = nullptr;
  for (const SliderAction& row : Actions)
    if (TextUtils::EqualsNoCase(action, row.name))
      m_action = &row;
}

// Passes the call to the setter of the slider's type, because GetProportion, and with it the nib,
// reads only that type's store. The value is limited to the range, and in range mode the pair is
// kept in order.
void CGUISliderControl::SetIntValue(int value, int selector, bool updateSelector)
{
  if (m_iType == SLIDER_CONTROL_TYPE_FLOAT)
  {
    SetFloatValue(static_cast<float>(value), selector, updateSelector);
    return;
  }
  if (m_iType != SLIDER_CONTROL_TYPE_INT)
  {
    SetPercentage(static_cast<float>(value), selector, updateSelector);
    return;
  }
  // std::clamp needs the lower bound first and the range may run downward, hence the min and max.
  m_intValues[selector] = std::clamp(value, std::min(m_iStart, m_iEnd), std::max(m_iStart, m_iEnd));
  if (m_rangeSelection && m_intValues[0] > m_intValues[1])
  {
    // Setting selector 0 to 80 in the pair 20 and 60 gives 80 and 60, which become 60 and 80. The
    // value just set now belongs to selector 1, so the selector changes with it.
    std::swap(m_intValues[0], m_intValues[1]);
    selector = 1 - selector;
  }
  if (updateSelector)
    m_currentSelector = selector;
}

void CGUISliderControl::SetFloatValue(float value, int selector, bool updateSelector)
{
  if (m_iType == SLIDER_CONTROL_TYPE_INT)
  {
    // The cast drops the fraction, so 3.9 is stored as 3.
    SetIntValue(static_cast<int>(value), selector, updateSelector);
    return;
  }
  if (m_iType != SLIDER_CONTROL_TYPE_FLOAT)
  {
    SetPercentage(value, selector, updateSelector);
    return;
  }
  m_floatValues[selector] = std::clamp(value, std::min(m_fStart, m_fEnd),
                                       std::max(m_fStart, m_fEnd));
  if (m_rangeSelection && m_floatValues[0] > m_floatValues[1])
  {
    std::swap(m_floatValues[0], m_floatValues[1]);
    selector = 1 - selector;
  }
  if (updateSelector)
    m_currentSelector = selector;
}

// Writes the percentage store whatever the type is. On an integer or float slider this doesn't
// move the nib, because GetProportion reads another store there.
void CGUISliderControl::SetPercentage(float percent, int selector, bool updateSelector)
{
  m_percentValues[selector] = std::clamp(percent, 0.0f, 100.0f);
  if (m_rangeSelection && m_percentValues[0] > m_percentValues[1])
  {
    std::swap(m_percentValues[0], m_percentValues[1]);
    selector = 1 - selector;
  }
  if (updateSelector)
    m_currentSelector = selector;
}

// Float values lose their fraction here while percentages are rounded: 2.7 gives 2 in the one case
// and 3 in the other.
int CGUISliderControl::GetIntValue(int selector) const
{
  switch (m_iType)
  {
    case SLIDER_CONTROL_TYPE_INT:
      return m_intValues[selector];
    case SLIDER_CONTROL_TYPE_FLOAT:
      return static_cast<int>(m_floatValues[selector]);
    default:
      return Round(m_percentValues[selector]);
  }
}

float CGUISliderControl::GetFloatValue(int selector) const
{
  switch (m_iType)
  {
    case SLIDER_CONTROL_TYPE_INT:
      return static_cast<float>(m_intValues[selector]);
    case SLIDER_CONTROL_TYPE_FLOAT:
      return m_floatValues[selector];
    default:
      return m_percentValues[selector];
  }
}

// Gives the place of a value in its range, 0 at the start and 1 at the end; the nib position and
// the reported percentage are both built on it. An integer slider from 10 to 50 standing at 30
// gives 20 / 40 = 0.5.
float CGUISliderControl::GetProportion(int selector) const
{
  switch (m_iType)
  {
    case SLIDER_CONTROL_TYPE_FLOAT:
      return Proportion(m_floatValues[selector], m_fStart, m_fEnd);
    case SLIDER_CONTROL_TYPE_INT:
      return Proportion(static_cast<float>(GetIntValue(selector)), static_cast<float>(m_iStart),
                        static_cast<float>(m_iEnd));
    default:
      return m_percentValues[selector] * 0.01f;
  }
}

// Puts the lower value at the start and the upper one at the end, so a value set before the range
// is lost: set the range first. A percentage slider keeps its scale of 0 to 100, as only the
// integer fields change.
void CGUISliderControl::SetRange(int start, int end)
{
  if (m_iType == SLIDER_CONTROL_TYPE_FLOAT)
  {
    SetFloatRange(static_cast<float>(start), static_cast<float>(end));
    return;
  }
  m_intValues[0] = m_iStart = start;
  m_intValues[1] = m_iEnd = end;
}

// SetRange and SetFloatRange hand over to each other by type. Each tests for the type the other
// one serves, so a call is passed on at most once.
void CGUISliderControl::SetFloatRange(float start, float end)
{
  if (m_iType == SLIDER_CONTROL_TYPE_INT)
  {
    SetRange(static_cast<int>(start), static_cast<int>(end));
    return;
  }
  m_floatValues[0] = m_fStart = start;
  m_floatValues[1] = m_fEnd = end;
}

// Percentage sliders share the integer interval, which Move reads for both types.
void CGUISliderControl::SetInterval(float interval)
{
  if (m_iType == SLIDER_CONTROL_TYPE_FLOAT)
    m_fInterval = interval;
  else
    m_iInterval = static_cast<int>(interval);
}

void CGUISliderControl::SwitchRangeSelector()
{
  m_currentSelector = 1 - m_currentSelector;
  // The focused look passes to the other nib, so both need drawing again.
  SetInvalid();
}

// Moves the current selector by whole intervals, stops at the ends of the range and reports a
// click even if the value stayed put. A nib that passes the other changes places with it: with 40
// and 50, moving the lower by 20 gives 60 and 50, stored as 50 and 60, and the upper selector
// becomes current. Further steps then go on moving the same value.
void CGUISliderControl::Move(int steps)
{
  const int selector = m_currentSelector;
  bool swapped = false;
  switch (m_iType)
  {
    case SLIDER_CONTROL_TYPE_INT:
      m_intValues[selector] = std::clamp(m_intValues[selector] + steps * m_iInterval,
                                         std::min(m_iStart, m_iEnd), std::max(m_iStart, m_iEnd));
      if (m_intValues[0] > m_intValues[1])
      {
        std::swap(m_intValues[0], m_intValues[1]);
        swapped = true;
      }
      break;
    case SLIDER_CONTROL_TYPE_FLOAT:
      m_floatValues[selector] = std::clamp(
          FloatStep(m_floatValues[selector], m_fStart, m_fInterval, steps),
          std::min(m_fStart, m_fEnd), std::max(m_fStart, m_fEnd));
      if (m_floatValues[0] > m_floatValues[1])
      {
        std::swap(m_floatValues[0], m_floatValues[1]);
        swapped = true;
      }
      break;
    default:
      m_percentValues[selector] = std::clamp(
          m_percentValues[selector] + static_cast<float>(steps * m_iInterval), 0.0f, 100.0f);
      if (m_percentValues[0] > m_percentValues[1])
      {
        std::swap(m_percentValues[0], m_percentValues[1]);
        swapped = true;
      }
      break;
  }
  if (swapped)
  {
    m_currentSelector = 1 - m_currentSelector;
    SetInvalid();
  }
  SendClick();
}

// Decides both whether SendClick runs the command and whether Process follows the command's info.
// The two belong together: if a seek drag still took in the playing position, the nib would jump
// away from the pointer in the next frame.
bool CGUISliderControl::ActionFollowed() const
{
  return m_action != nullptr && (!m_dragging || m_action->fireOnDrag);
}

void CGUISliderControl::SendClick()
{
  // The lower value is the one reported, in range mode too; a listener reads the upper one through
  // the getters.
  const float percent = GetProportion(RangeSelectorLower) * 100;
  CGUIMessage message(GuiMsgClicked, GetID(), GetParentID(), Round(percent));
  SendWindowMessage(message);
  if (!ActionFollowed())
    return;
  CGUIMessage command(GuiMsgExecute, GetID(), GetParentID());
  // The window gets the rounded percentage and the command the unrounded one: an integer slider
  // from 0 to 8 standing at 1 reports 13 but runs its command with 12.5.
  command.SetStringParam(TextUtils::Format(m_action->formatString, static_cast<double>(percent)));
  CGUIWindowManager::GetInstance().SendMessage(command);
}

// ---- frame ----

void CGUISliderControl::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  bool changed = m_guiBackground.SetPosition(m_posX, m_posY);

  // While the action isn't followed, the code from SetInfo is used in its place, and 0 means that
  // nothing is polled. The value read replaces the lower one before the nibs are placed, so it
  // shows in the same frame.
  const int info = ActionFollowed() ? m_action->infoCode : m_iInfoCode;
  int value = 0;
  if (info != 0 && GetServices<GUIInfoManagerServices>()->getInt(value, info, 0, nullptr))
  {
    if (m_iType == SLIDER_CONTROL_TYPE_FLOAT)
      SetFloatValue(static_cast<float>(value));
    else if (m_iType == SLIDER_CONTROL_TYPE_INT)
      SetIntValue(value);
    else
      SetPercentage(static_cast<float>(value));
  }

  const float imageHeight = m_guiBackground.GetTextureHeight();
  // The nibs grow by the same factor as the bar's image: an image 20 high in a control 40 high
  // gives 2, so a nib image 16 high becomes 32 high. If either height is zero, 1 is used, which
  // avoids a division by zero and nibs of no size.
  const float scale = m_height != 0.0f && imageHeight != 0.0f ? m_height / imageHeight : 1.0f;
  changed |= m_guiBackground.SetWidth(m_width);
  changed |= m_guiBackground.SetHeight(m_height);
  changed |= m_guiBackground.Process(currentTime);

  const bool focusLook = HasFocus() && !IsDisabled();
  // Of the focused and the plain texture, only the one chosen here is sized and placed in this
  // frame, so Render has to make the same choice.
  changed |= ProcessSelector(focusLook && m_currentSelector == RangeSelectorLower
                                 ? m_guiSelectorLowerFocus
                                 : m_guiSelectorLower,
                             scale, currentTime, RangeSelectorLower);
  if (m_rangeSelection)
    changed |= ProcessSelector(focusLook && m_currentSelector == RangeSelectorUpper
                                   ? m_guiSelectorUpperFocus
                                   : m_guiSelectorUpper,
                               scale, currentTime, RangeSelectorUpper);
  if (changed)
    MarkDirtyRegion();
  CGUIControl::Process(currentTime, dirtyregions);
}

bool CGUISliderControl::ProcessSelector(CGUITextureBase& nib, float scale, unsigned int currentTime,
                                        int selector)
{
  bool changed = nib.SetHeight(nib.GetTextureHeight() * scale);
  // The box is twice as wide as it is high, and the image is fitted to its left side without
  // distortion. The drawn width can therefore be smaller than the box, and it is read from the
  // render rectangle after Process.
  changed |= nib.SetWidth(nib.GetHeight() * 2);
  CTextureAspect keep;
  keep.ratio = CTextureAspect::AspectKeep;
  keep.align = CTextureAspect::AlignLeft;
  changed |= nib.SetAspectRatio(keep);
  changed |= nib.Process(currentTime);

  const float drawn = nib.GetRenderRect().Width();
  // The nib is centred on its value but kept inside the bar: with a bar 200 wide and a nib 20
  // wide, a share of 0.25 gives 50 - 10 = 40, while 0 gives 0 instead of -10 and 1 gives 180
  // instead of 190. The inner max keeps the upper bound from falling below zero for a nib wider
  // than the bar, which std::clamp doesn't allow.
  const float offset = std::clamp(GetProportion(selector) * m_width - drawn / 2, 0.0f,
                                  std::max(m_width - drawn, 0.0f));
  if (nib.SetPosition(m_posX + offset, m_posY))
  {
    changed = true;
    // The first pass ran at the old place, so the nib is processed again for the new one.
    nib.Process(currentTime);
  }
  return changed;
}

void CGUISliderControl::Render()
{
  m_guiBackground.Render();
  const bool focusLook = HasFocus() && !IsDisabled();
  if (focusLook && m_currentSelector == RangeSelectorLower)
    m_guiSelectorLowerFocus.Render();
  else
    m_guiSelectorLower.Render();
  if (m_rangeSelection)
  {
    if (focusLook && m_currentSelector == RangeSelectorUpper)
      m_guiSelectorUpperFocus.Render();
    else
      m_guiSelectorUpper.Render();
  }
  CGUIControl::Render();
}

// ---- input ----

bool CGUISliderControl::OnAction(const CAction& action)
{
  switch (action.GetID())
  {
    // Left and right are used up here even at the ends of the range, so they don't move the focus
    // off the slider. Select is used up outside range mode as well.
    case ActionMoveLeft:
      Move(-1);
      return true;
    case ActionMoveRight:
      Move(1);
      return true;
    case ActionSelectItem:
      if (m_rangeSelection)
        SwitchRangeSelector();
      return true;
    default:
      return CGUIControl::OnAction(action);
  }
}

void CGUISliderControl::SetFromPosition(const CPoint& point, bool guessSelector)
{
  const float width = m_guiBackground.GetWidth();
  // A point beyond either end counts as that end, so a drag may leave the bar. A bar without width
  // gives 0 and avoids the division.
  const float fraction = width > 0 ? std::clamp((point.x - m_guiBackground.GetXPosition()) / width,
                                                0.0f, 1.0f)
                                   : 0.0f;
  const float percent = fraction * 100;
  // The nearer nib is taken, the lower one on a tie: with nibs at 20 and 80, a press at 40 percent
  // is 20 away from one and 40 from the other. Callers ask for this on a click or at the start of
  // a drag; choosing again during the drag would let the other nib take over.
  if (m_rangeSelection && guessSelector)
    m_currentSelector = std::fabs(GetProportion(RangeSelectorLower) * 100 - percent) <=
                                std::fabs(GetProportion(RangeSelectorUpper) * 100 - percent)
                            ? RangeSelectorLower
                            : RangeSelectorUpper;
  switch (m_iType)
  {
    case SLIDER_CONTROL_TYPE_INT:
      // Adding 0.49 before the cast rounds to the nearest integer: from 0 to 10, a fraction of
      // 0.47 gives 4.7 + 0.49, cast to 5, while 0.42 gives 4.2 + 0.49, cast to 4.
      SetIntValue(static_cast<int>((m_iEnd - m_iStart) * fraction + m_iStart + 0.49f),
                  m_currentSelector, true);
      break;
    case SLIDER_CONTROL_TYPE_FLOAT:
      SetFloatValue((m_fEnd - m_fStart) * fraction + m_fStart, m_currentSelector, true);
      break;
    default:
      SetPercentage(percent, m_currentSelector, true);
      break;
  }
  SendClick();
}

bool CGUISliderControl::InsideBackground(const CPoint& point) const
{
  const float x = m_guiBackground.GetXPosition();
  const float y = m_guiBackground.GetYPosition();
  return point.x >= x && point.x <= x + m_guiBackground.GetWidth() && point.y >= y &&
         point.y <= y + m_guiBackground.GetHeight();
}

bool CGUISliderControl::HitTest(const CPoint& point) const
{
  const auto inside = [&point](const CGUITextureBase& texture) {
    return point.x >= texture.GetXPosition() &&
           point.x <= texture.GetXPosition() + texture.GetWidth() &&
           point.y >= texture.GetYPosition() &&
           point.y <= texture.GetYPosition() + texture.GetHeight();
  };
  // A nib can be taller than the bar, so it is tested as well. Clicks and the wheel ask for the
  // bar alone.
  return InsideBackground(point) || inside(m_guiSelectorLower) ||
         (m_rangeSelection && inside(m_guiSelectorUpper));
}

EventResult CGUISliderControl::OnMouseEvent(const CPoint& point, const CPointerEventRecord& event)
{
  // Cleared on each event, so that only a drag in progress leaves it set.
  m_dragging = false;
  switch (event.m_id)
  {
    case ActionMouseDrag:
      m_dragging = true;
      if (event.m_state == CPointerEventRecord::DragStart)
      {
        CapturePointer(*this);
      }
      else if (event.m_state == CPointerEventRecord::DragEnd)
      {
        // Cleared before the last SetFromPosition, so that SendClick sees no drag and a seek
        // slider runs its command for the final position.
        m_dragging = false;
        ReleasePointer(*this);
      }
      SetFromPosition(point, event.m_state == CPointerEventRecord::DragStart);
      return EventResultHandled;
    case ActionMouseLeftClick:
      if (!InsideBackground(point))
        return EventResultUnhandled;
      SetFromPosition(point, true);
      return EventResultHandled;
    case ActionMouseWheelUp:
      if (!InsideBackground(point))
        return EventResultUnhandled;
      // One event moves ten intervals; with the initial float interval of 0.1 that is the whole
      // initial range from 0 to 1.
      Move(10);
      return EventResultHandled;
    case ActionMouseWheelDown:
      if (!InsideBackground(point))
        return EventResultUnhandled;
      Move(-10);
      return EventResultHandled;
    case ActionGestureNotify:
      // The answer to this event is the gesture bit itself, not a handled flag.
      return static_cast<EventResult>(GesturePanHorizontal);
    case ActionGestureBegin:
      CapturePointer(*this);
      return EventResultHandled;
    case ActionGestureEnd:
      ReleasePointer(*this);
      return EventResultHandled;
    case ActionGesturePan:
      SetFromPosition(point);
      return EventResultHandled;
    default:
      return EventResultUnhandled;
  }
}

bool CGUISliderControl::OnMessage(CGUIMessage& message)
{
  if (message.GetControlId() == GetID())
  {
    switch (message.GetMessage())
    {
      case GuiMsgLabelReset:
        // Both messages act on the percentage store only, and neither sends a click.
        m_percentValues[0] = 0.0f;
        m_percentValues[1] = 100.0f;
        return true;
      case GuiMsgItemSelect:
        m_percentValues[0] = std::clamp(static_cast<float>(message.GetParam1()), 0.0f, 100.0f);
        return true;
      default:
        break;
    }
  }
  return CGUIControl::OnMessage(message);
}

// ---- resources ----

void CGUISliderControl::AllocResources()
{
  CGUIControl::AllocResources();
  // The upper nib's textures are included even outside range mode, so the mode can be turned on
  // later without another allocation.
  ForEachTexture([](CGUITextureBase& texture) { texture.AllocResources(); });
}

void CGUISliderControl::FreeResources(bool immediately)
{
  CGUIControl::FreeResources(immediately);
  ForEachTexture([immediately](CGUITextureBase& texture) { texture.FreeResources(immediately); });
}

void CGUISliderControl::DynamicResourceAlloc(bool allocateDynamically)
{
  CGUIControl::DynamicResourceAlloc(allocateDynamically);
  ForEachTexture([allocateDynamically](CGUITextureBase& texture) {
    texture.SetAllocateDynamically(allocateDynamically);
  });
}

void CGUISliderControl::SetInvalid()
{
  CGUIControl::SetInvalid();
  ForEachTexture([](CGUITextureBase& texture) { texture.SetInvalid(); });
}

std::string CGUISliderControl::GetDescription() const
{
  // A text from SetTextValue takes the place of the formatted value until it is set to an empty
  // one.
  if (!m_textValue.empty())
    return m_textValue;
  switch (m_iType)
  {
    case SLIDER_CONTROL_TYPE_FLOAT:
      if (m_rangeSelection)
        return TextUtils::Format("[%2.2f, %2.2f]", static_cast<double>(m_floatValues[0]),
                                 static_cast<double>(m_floatValues[1]));
      return TextUtils::Format("%2.2f", static_cast<double>(m_floatValues[0]));
    case SLIDER_CONTROL_TYPE_INT:
      if (m_rangeSelection)
        return TextUtils::Format("[%i, %i]", m_intValues[0], m_intValues[1]);
      return TextUtils::Format("%i", m_intValues[0]);
    default:
      if (m_rangeSelection)
        return TextUtils::Format("[%i%%, %i%%]", Round(m_percentValues[0]),
                                 Round(m_percentValues[1]));
      return TextUtils::Format("%i%%", Round(m_percentValues[0]));
  }
}

bool CGUISliderControl::UpdateColors()
{
  bool changed = CGUIControl::UpdateColors();
  // The |= calls SetDiffuseColor for each texture even after one has reported a change; a
  // short-circuiting || would leave the rest in the old colour.
  ForEachTexture(
      [&](CGUITextureBase& texture) { changed |= texture.SetDiffuseColor(m_diffuseColor); });
  return changed;
}
