/*
 * Runs a tree of child controls as one control: drawing, mouse events, messages, focus and
 * visibility pass from the group down to its children, and focus notices climb back through
 * m_parentControl. The group owns the children given to AddControl and deletes them in ClearAll.
 * m_children holds the drawing order, while m_lookup maps ids to controls at any depth below, so a
 * change in one group has to be repeated in its ancestors' lookups. m_focusedControl remembers the
 * id that focus last reached, which may lie several groups down, and steers where focus goes when
 * the group receives it again.
 */
#include "gui/engine/GUIControlGroup.h"

#include "gui/GraphicContext.h"
#include "gui/lib/GUIMessage.h"

CGUIControlGroup::CGUIControlGroup()
{
  ControlType = GuiControlGroup;
}

CGUIControlGroup::CGUIControlGroup(int parentID, int controlID, float posX, float posY, float width,
                                   float height)
    : CGUIControl(parentID, controlID, posX, posY, width, height)
{
  ControlType = GuiControlGroup;
}

// Children are cloned one by one and appended in the same order, which also builds the copy's own
// lookup. The remembered focus is not taken over from the original.
CGUIControlGroup::CGUIControlGroup(const CGUIControlGroup& other)
    : CGUIControl(other), m_defaultControl(other.m_defaultControl),
      m_defaultAlways(other.m_defaultAlways), m_renderFocusedLast(other.m_renderFocusedLast)
{
  // The copy still points at the original's parent; its cloned children must
  // not reach that parent's lookup, which would then hold pointers the copy
  // frees.
  CGUIControlGroup* parent = m_parentControl;
  m_parentControl = nullptr;
  for (const CGUIControl* child : other.m_children)
    AddControl(child->Clone());
  m_parentControl = parent;
}

CGUIControlGroup::~CGUIControlGroup()
{
  CGUIControlGroup::ClearAll();
}

// Children are processed with the group's render position as origin. The group's render region
// becomes the union of theirs, built anew on each call, so it is empty when no child counts.
void CGUIControlGroup::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  const CPoint position = GetRenderPosition();
  context.SetOrigin(position.x, position.y);

  CRect rect;
  for (CGUIControl* child : m_children)
  {
    child->UpdateVisibility(nullptr);
    // A child that has just become hidden may still report an area to redraw. If the list grows
    // from 3 to 4 entries during its DoProcess, its region counts although it is not visible.
    const size_t before = dirtyregions.size();
    child->DoProcess(currentTime, dirtyregions);
    if (child->IsVisible() || dirtyregions.size() > before)
      rect.Union(child->GetRenderRegion());
  }

  context.RestoreOrigin();
  CGUIControl::Process(currentTime, dirtyregions);
  // Assigned after the base call, so the union stands whatever region the base leaves behind.
  m_renderRegion = rect;
}

void CGUIControlGroup::Render()
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  const CPoint position = GetRenderPosition();
  context.SetOrigin(position.x, position.y);

  CGUIControl* focused = nullptr;
  for (CGUIControl* child : m_children)
  {
    // Only the first focused child is held back, and only with m_renderFocusedLast set; drawn
    // after the loop, it lies over its siblings. A further child reporting focus is drawn in its
    // normal place.
    if (m_renderFocusedLast && focused == nullptr && child->HasFocus())
      focused = child;
    else
      child->DoRender();
  }
  if (focused != nullptr)
    focused->DoRender();

  context.RestoreOrigin();
}

void CGUIControlGroup::RenderEx()
{
  for (CGUIControl* child : m_children)
    child->RenderEx();
}

bool CGUIControlGroup::IsReachable() const
{
  return (IsVisible() || m_allowHiddenFocus) && !IsDisabled();
}

// With a local point of (130, 50) and a render position of (100, 40), children receive (30, 10),
// while the group's own HitTest still uses (130, 50). The group handles the event itself only
// after its children have declined it.
EventResult CGUIControlGroup::SendMouseEvent(const CPoint& point, const CPointerEventRecord& event)
{
  const CPoint local = ToLocal(point);
  if (IsReachable())
  {
    const CPoint childPoint = local - GetRenderPosition();
    // Topmost first: the last child is drawn over the others.
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
    {
      const EventResult result = (*child)->SendMouseEvent(childPoint, event);
      if (result != EventResultUnhandled)
        return result;
    }
    if (HitTest(local))
    {
      const EventResult result = OnMouseEvent(local, event);
      if (result != EventResultUnhandled)
        return result;
    }
  }
  // Reached when the event went unhandled or the group is not reachable. Forgetting the id means
  // the next GuiMsgSetfocus starts from the default control or the first focusable child.
  m_focusedControl = 0;
  return EventResultUnhandled;
}

void CGUIControlGroup::UnfocusFromPoint(const CPoint& point)
{
  const CPoint childPoint = ToLocal(point) - GetRenderPosition();
  for (CGUIControl* child : m_children)
    child->UnfocusFromPoint(childPoint);
  CGUIControl::UnfocusFromPoint(point);
}

// Messages the switch does not finish are routed by control id: the group's own id goes to the
// base class, another id to SendControlMessage, and 0 to all children and then the base.
bool CGUIControlGroup::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgSetfocus:
    {
      // A target that is the group itself (a default control naming the
      // group) would only bring the message back here.
      const auto pick = [this](int id) {
        CGUIControl* control = GetFirstFocusableControl(id);
        return control == this ? nullptr : control;
      };
      CGUIControl* target = nullptr;
      // The order is remembered control, default control, first focusable one. With 5 remembered
      // and 9 as default, 5 wins while it can take focus, otherwise 9. With m_defaultAlways set, 5
      // is not tried at this step.
      if (!m_defaultAlways && m_focusedControl != 0)
        target = pick(m_focusedControl);
      if (target == nullptr && m_defaultControl != 0)
        target = pick(m_defaultControl);
      if (target == nullptr)
        target = pick(0);
      if (target == nullptr)
        return false;
      CGUIMessage focus(GuiMsgSetfocus, GetParentID(), target->GetID());
      return target->OnMessage(focus);
    }
    case GuiMsgLostfocus:
      // Children drop focus even when it only moves within the group; just the group's own flag
      // and the notice to the parent depend on the destination.
      for (CGUIControl* child : m_children)
        child->SetFocus(false);
      // Focus moving to a control inside the group keeps the group focused.
      if (!HasID(message.GetParam1()))
      {
        SetFocus(false);
        if (m_parentControl != nullptr)
          m_parentControl->OnMessage(message);
      }
      return true;
    case GuiMsgFocused:
      // The same message is handed on to the parent, so each ancestor group stores the id of the
      // control that took focus, not the id of the group in between.
      m_focusedControl = message.GetControlId();
      SetFocus(true);
      if (m_parentControl != nullptr)
        m_parentControl->OnMessage(message);
      return true;
    case GuiMsgItemSelected:
      if (message.GetControlId() == GetID())
      {
        // The answer travels back in the message itself: the sender reads the remembered id from
        // param1.
        message.SetParam1(m_focusedControl);
        return true;
      }
      break;
    case GuiMsgItemSelect:
      if (message.GetControlId() == GetID())
      {
        // Changes only the remembered id; no control gains or loses focus here.
        m_focusedControl = message.GetParam1();
        return true;
      }
      break;
    case GuiMsgRefreshThumbs:
    case GuiMsgPageChange:
    case GuiMsgRefreshList:
    case GuiMsgInvalidate:
      for (CGUIControl* child : m_children)
      {
        // Each child gets its own message carrying its own id, so it can accept it as addressed to
        // itself. A nested group repeats this for its children.
        CGUIMessage copy(message.GetMessage(), message.GetSenderId(), child->GetID(),
                         message.GetParam1());
        child->OnMessage(copy);
      }
      return true;
    default:
      break;
  }

  if (message.GetControlId() != 0)
  {
    if (message.GetControlId() == GetID())
      return CGUIControl::OnMessage(message);
    return SendControlMessage(message);
  }

  bool handled = false;
  // The compound assignment does not short-circuit, so later children still get the message after
  // an earlier one has handled it.
  for (CGUIControl* child : m_children)
    handled |= child->OnMessage(message);
  handled |= CGUIControl::OnMessage(message);
  return handled;
}

// Several controls may share an id, so visible matches are asked first and the first to handle the
// message ends the search. Only if none does is it offered to all matches, hidden ones included,
// without stopping at the first success.
bool CGUIControlGroup::SendControlMessage(CGUIMessage& message)
{
  const int id = message.GetControlId();
  for (CGUIControl* child : m_children)
  {
    if (child->HasVisibleID(id) && child->OnMessage(message))
      return true;
  }
  bool handled = false;
  for (CGUIControl* child : m_children)
  {
    if (child->HasID(id) && child->OnMessage(message))
      handled = true;
  }
  return handled;
}

bool CGUIControlGroup::HasID(int id) const
{
  if (CGUIControl::HasID(id))
    return true;
  for (const CGUIControl* child : m_children)
  {
    if (child->HasID(id))
      return true;
  }
  return false;
}

bool CGUIControlGroup::HasVisibleID(int id) const
{
  if (CGUIControl::HasVisibleID(id))
    return true;
  if (!IsVisible())
    return false;
  for (const CGUIControl* child : m_children)
  {
    if (child->HasVisibleID(id))
      return true;
  }
  return false;
}

// Derived from the children alone; the state set on the group through SetFocus is not consulted.
bool CGUIControlGroup::HasFocus() const
{
  for (const CGUIControl* child : m_children)
  {
    if (child->HasFocus())
      return true;
  }
  return false;
}

void CGUIControlGroup::AllocResources()
{
  CGUIControl::AllocResources();
  for (CGUIControl* child : m_children)
  {
    // Dynamically allocated children are left out here, whereas FreeResources below releases all
    // children alike.
    if (!child->IsDynamicallyAllocated())
      child->AllocResources();
  }
}

void CGUIControlGroup::FreeResources(bool immediately)
{
  CGUIControl::FreeResources(immediately);
  for (CGUIControl* child : m_children)
    child->FreeResources(immediately);
}

void CGUIControlGroup::DynamicResourceAlloc(bool on)
{
  for (CGUIControl* child : m_children)
    child->DynamicResourceAlloc(on);
}

// A group takes focus only through a child, so an empty group cannot be focused, nor can one that
// is disabled.
bool CGUIControlGroup::CanFocus() const
{
  if (!IsReachable())
    return false;
  for (const CGUIControl* child : m_children)
  {
    if (child->CanFocus())
      return true;
  }
  return false;
}

void CGUIControlGroup::SetInitialVisibility()
{
  CGUIControl::SetInitialVisibility();
  for (CGUIControl* child : m_children)
    child->SetInitialVisibility();
}

void CGUIControlGroup::QueueAnimation(AnimationType type)
{
  CGUIControl::QueueAnimation(type);
  // Only window open and close animations reach the children; other types stay with the group
  // itself. ResetAnimation follows the same rule.
  if (type != AnimTypeWindowOpen && type != AnimTypeWindowClose)
    return;
  for (CGUIControl* child : m_children)
    child->QueueAnimation(type);
}

void CGUIControlGroup::ResetAnimation(AnimationType type)
{
  CGUIControl::ResetAnimation(type);
  if (type != AnimTypeWindowOpen && type != AnimTypeWindowClose)
    return;
  for (CGUIControl* child : m_children)
    child->ResetAnimation(type);
}

void CGUIControlGroup::ResetAnimations()
{
  CGUIControl::ResetAnimations();
  for (CGUIControl* child : m_children)
    child->ResetAnimations();
}

bool CGUIControlGroup::IsAnimating(AnimationType type)
{
  if (CGUIControl::IsAnimating(type))
    return true;
  // The group's own animation counts even while it is hidden, but those of its children do not.
  if (!IsVisible())
    return false;
  for (CGUIControl* child : m_children)
  {
    if (child->IsAnimating(type))
      return true;
  }
  return false;
}

bool CGUIControlGroup::HasAnimation(AnimationType type)
{
  if (CGUIControl::HasAnimation(type))
    return true;
  if (!IsVisible())
    return false;
  for (CGUIControl* child : m_children)
  {
    if (child->HasAnimation(type))
      return true;
  }
  return false;
}

// Writes the group before its children, so an outer group's state precedes those of the groups
// inside it.
void CGUIControlGroup::SaveStates(std::vector<CControlState>& states)
{
  states.emplace_back(GetID(), m_focusedControl);
  for (CGUIControl* child : m_children)
    child->SaveStates(states);
}

// Searches depth first in child order. An id of 0 accepts any focusable control and yields a
// control inside a nested group, not that group; a non-zero id may return the group itself.
CGUIControl* CGUIControlGroup::GetFirstFocusableControl(int id)
{
  if (!CanFocus())
    return nullptr;
  if (id != 0 && id == GetID())
    return this;
  for (CGUIControl* child : m_children)
  {
    if (child->IsGroup())
    {
      if (CGUIControl* found = static_cast<CGUIControlGroup*>(child)->GetFirstFocusableControl(id))
        return found;
    }
    if ((id == 0 || child->GetID() == id) && child->CanFocus())
      return child;
  }
  return nullptr;
}

void CGUIControlGroup::AddControl(CGUIControl* control, int position)
{
  if (control == nullptr)
    return;
  // Any position outside the list means append: with 3 children, both -1 and 7 become 3, while 1
  // inserts between the first and second.
  if (position < 0 || position > static_cast<int>(m_children.size()))
    position = static_cast<int>(m_children.size());
  m_children.insert(m_children.begin() + position, control);
  control->SetParentControl(this);
  control->SetPushUpdates(m_pushedUpdates);
  AddToLookup(control);
  SetInvalid();
}

// The control joins whichever group directly holds insertPoint, at any depth. On false nothing was
// inserted and the control still belongs to the caller.
bool CGUIControlGroup::InsertControlBefore(CGUIControl* control, const CGUIControl* insertPoint)
{
  for (size_t i = 0; i < m_children.size(); ++i)
  {
    CGUIControl* child = m_children[i];
    if (child->IsGroup() &&
        static_cast<CGUIControlGroup*>(child)->InsertControlBefore(control, insertPoint))
      return true;
    if (child == insertPoint)
    {
      AddControl(control, static_cast<int>(i));
      return true;
    }
  }
  return false;
}

// Detaches the control without deleting it, so ownership passes to the caller when this returns
// true.
bool CGUIControlGroup::RemoveControl(const CGUIControl* control)
{
  for (auto it = m_children.begin(); it != m_children.end(); ++it)
  {
    CGUIControl* child = *it;
    if (child->IsGroup() && static_cast<CGUIControlGroup*>(child)->RemoveControl(control))
      return true;
    if (child == control)
    {
      m_children.erase(it);
      RemoveFromLookup(child);
      SetInvalid();
      return true;
    }
  }
  return false;
}

void CGUIControlGroup::ClearAll()
{
  // Ancestors must drop their entries while the children are alive, because RemoveFromLookup reads
  // each child's id and, for a group, its lookup.
  if (m_parentControl != nullptr)
  {
    for (CGUIControl* child : m_children)
      m_parentControl->RemoveFromLookup(child);
  }
  for (CGUIControl* child : m_children)
    delete child;
  m_focusedControl = 0;
  m_children.clear();
  // Cleared after the deletes, since a nested group's destructor runs ClearAll too and still
  // removes its entries from this lookup.
  m_lookup.clear();
  SetInvalid();
}

// Among controls sharing an id the first visible one is preferred, then simply the first. Equal
// ids keep the order in which they entered the lookup, which can differ from the drawing order.
CGUIControl* CGUIControlGroup::GetControl(int id) const
{
  const auto [first, last] = m_lookup.equal_range(id);
  for (auto it = first; it != last; ++it)
  {
    if (it->second->IsVisible())
      return it->second;
  }
  return first != last ? first->second : nullptr;
}

CGUIControl* CGUIControlGroup::GetFocusedControl() const
{
  // The remembered id is only a shortcut and must still belong to a control with focus; otherwise
  // the tree is searched.
  if (m_focusedControl != 0)
  {
    const auto [first, last] = m_lookup.equal_range(m_focusedControl);
    for (auto it = first; it != last; ++it)
    {
      if (it->second->HasFocus())
        return it->second;
    }
  }
  for (CGUIControl* child : m_children)
  {
    if (child->IsGroup())
    {
      if (CGUIControl* focused = static_cast<const CGUIControlGroup*>(child)->GetFocusedControl())
        return focused;
    }
    else if (child->HasFocus())
      return child;
  }
  return nullptr;
}

int CGUIControlGroup::GetFocusedControlID() const
{
  // Returned without checking that the control still has focus, unlike GetFocusedControl.
  if (m_focusedControl != 0)
    return m_focusedControl;
  const CGUIControl* focused = GetFocusedControl();
  return focused != nullptr ? focused->GetID() : 0;
}

void CGUIControlGroup::CollectContainers(std::vector<CGUIControl*>& containers) const
{
  for (CGUIControl* child : m_children)
  {
    // Tested before IsGroup, so a container that is also a group is listed itself and not searched
    // for further containers.
    if (child->IsContainer())
      containers.push_back(child);
    else if (child->IsGroup())
      static_cast<const CGUIControlGroup*>(child)->CollectContainers(containers);
  }
}

void CGUIControlGroup::AddToLookup(CGUIControl* control)
{
  // Adding group 10 with buttons 11 and 12 puts all three ids into this lookup and into that of
  // each ancestor. The nested lookup already covers deeper levels, so no recursion is needed.
  // Controls with id 0 are not entered.
  for (CGUIControlGroup* group = this; group != nullptr; group = group->GetParentControl())
  {
    if (control->IsGroup())
    {
      // multimap insertion goes after the entries with the same id.
      for (const auto& entry : static_cast<CGUIControlGroup*>(control)->m_lookup)
        group->m_lookup.insert(entry);
    }
    if (control->GetID() != 0)
      group->m_lookup.insert({control->GetID(), control});
  }
}

// Mirrors AddToLookup, so the control's id and a group's own lookup must be the same as when it
// was added.
void CGUIControlGroup::RemoveFromLookup(CGUIControl* control)
{
  const auto eraseFirst = [](LookupMap& lookup, int id, const CGUIControl* target) {
    const auto [first, last] = lookup.equal_range(id);
    for (auto it = first; it != last; ++it)
    {
      // The id alone is not enough because other controls may share it; the pointer picks the
      // right entry. Returning at once avoids stepping an iterator that erase has invalidated.
      if (it->second == target)
      {
        lookup.erase(it);
        return;
      }
    }
  };
  for (CGUIControlGroup* group = this; group != nullptr; group = group->GetParentControl())
  {
    if (control->IsGroup())
    {
      for (const auto& [id, below] : static_cast<CGUIControlGroup*>(control)->m_lookup)
        eraseFirst(group->m_lookup, id, below);
    }
    if (control->GetID() != 0)
      eraseFirst(group->m_lookup, control->GetID(), control);
  }
}
