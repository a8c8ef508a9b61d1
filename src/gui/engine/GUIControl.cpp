/*
 * Gives interface controls their shared behaviour: per-frame processing and drawing, focus,
 * navigation, pointer input, visibility and animation. Each frame DoProcess advances the
 * animations, lays the control out under its transform and reports the screen area to repaint;
 * DoRender later draws with the transform cached there, so processing must come first. Input turns
 * into messages, sent to the parent window for moves and to the parent control for focus changes.
 * Whether a control shows depends on m_forceHidden, set by code, and m_visible, which conditions
 * and animations drive together.
 */
#include "gui/engine/GUIControl.h"

#include "core/Log.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/engine/ControlProfiler.h"
#include "gui/engine/GUIControlGroup.h"
#include "gui/engine/GUIControlServices.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "rendering/D3DResource.h"
#include "rendering/GUIShaderDX.h"

#include <algorithm>

CGUIControl::CGUIControl() : m_controlIsDirty(true) {}

CGUIControl::CGUIControl(int parentID, int controlID, float posX, float posY, float width,
                         float height)
    : m_posX(posX), m_posY(posY), m_height(height), m_width(width),
      m_hitRect(posX, posY, posX + width, posY + height), m_controlID(controlID),
      m_parentID(parentID)
{}

CGUIControl::CGUIControl(const CGUIControl& other) = default;

CGUIControl::~CGUIControl() = default;

void CGUIControl::DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // Keeps the region of the previous frame, so that a move repaints both the old place and the
  // new. If x1..x2 goes from 0..100 to 20..120, the union reported is 0..120.
  CRect dirtyRegion = m_renderRegion;

  // Visibility is tested before Animate, which may change it. An invalidated control that an
  // animation hides in this very frame is therefore still reported.
  bool changed = m_bInvalidated && IsVisible();
  changed |= Animate(currentTime);

  if (IsVisible())
  {
    CGraphicContext& context = CGraphicContext::GetInstance();
    // The combined transform is kept for DoRender and stays pushed while Process runs, so the
    // region is computed in the right place. Camera and transform are popped below in the reverse
    // order.
    m_cachedTransform = context.AddTransform(m_transform);
    if (m_hasCamera)
      context.SetCameraPosition(m_camera);

    Process(currentTime, dirtyregions);
    m_bInvalidated = false;

    if (dirtyRegion != m_renderRegion)
    {
      dirtyRegion.Union(m_renderRegion);
      changed = true;
    }

    if (m_hasCamera)
      context.RestoreCameraPosition();
    context.RemoveTransform();
  }

  // This stands outside the visible branch so that a control that has just been hidden can still
  // have its last region repainted, which uncovers what lies behind it.
  if (changed || m_controlIsDirty)
  {
    dirtyregions.push_back(CDirtyRegion(dirtyRegion));
    m_controlIsDirty = false;
  }
}

// Stores the control's bounds as a box in screen space, after the transforms in force.
// m_hasProcessed tells Animate and CheckAnimation that the control has been laid out at least once
// since its resources were allocated.
void CGUIControl::Process(unsigned int, CDirtyRegionList&)
{
  m_renderRegion = CGraphicContext::GetInstance().GenerateAABB(CalcRenderRegion());
  m_hasProcessed = true;
}

void CGUIControl::DoRender()
{
  if (!IsVisible())
    return;

  CGraphicContext& context = CGraphicContext::GetInstance();
  const RenderStereoMode mode = context.GetStereoMode();
  // Decided once and kept, so the stereo factor is restored below exactly when it was set, even if
  // Render changes something in between.
  const bool hasStereo = m_stereo != 0.0f && mode != RenderStereoModeOff &&
                         mode != RenderStereoModeMonoscopic;

  context.SetTransform(m_cachedTransform);
  if (m_hasCamera)
    context.SetCameraPosition(m_camera);
  if (hasStereo)
    context.SetStereoFactor(m_stereo);

  const bool profiling = CControlProfiler::IsRunning();
  if (profiling)
    CControlProfiler::Get().RenderStarted(this);

  // White at full opacity means the hit area is not drawn. Otherwise it is painted before Render,
  // so the control's own content lies on top.
  if (m_hitColor != 0xFFFFFFFF)
  {
    const float alpha = static_cast<float>(m_hitColor >> 24) *
                        context.GetFinalTransform().matrix.alpha;
    // A negative alpha is raised to 0 before the cast, since converting a negative float to
    // unsigned is undefined, and the cap at 255 keeps the value within the top byte. For
    // 0x80FF0000 under an alpha of 0.5, 128 becomes 64 and the colour 0x40FF0000.
    const uint32_t a = std::min(static_cast<uint32_t>(std::max(alpha, 0.0f)), 255u);
    const uint32_t color = (a << 24) | (m_hitColor & 0x00FFFFFF);
    CD3DHelper::DrawQuad(context.GenerateAABB(m_hitRect), color, 0, nullptr, nullptr,
                         GuiShaderMethod::Default);
  }

  Render();

  if (profiling)
    CControlProfiler::Get().RenderEnded(this);

  if (hasStereo)
    context.RestoreStereoFactor();
  if (m_hasCamera)
    context.RestoreCameraPosition();
  context.RemoveTransform();
}

bool CGUIControl::OnAction(const CAction& action)
{
  if (!HasFocus())
    return false;

  // Moves count as handled whatever the handler returns, while info and back pass the handler's
  // answer on, so the caller can treat them as unhandled when nothing took them.
  switch (action.GetID())
  {
    case ActionMoveLeft:
      OnLeft();
      return true;
    case ActionMoveRight:
      OnRight();
      return true;
    case ActionMoveUp:
      OnUp();
      return true;
    case ActionMoveDown:
      OnDown();
      return true;
    case ActionNextControl:
      OnNextControl();
      return true;
    case ActionPrevControl:
      OnPrevControl();
      return true;
    case ActionShowInfo:
      return OnInfo();
    case ActionNavBack:
      return OnBack();
    default:
      return false;
  }
}

bool CGUIControl::OnUp()
{
  return Navigate(ActionMoveUp);
}

bool CGUIControl::OnDown()
{
  return Navigate(ActionMoveDown);
}

bool CGUIControl::OnLeft()
{
  return Navigate(ActionMoveLeft);
}

bool CGUIControl::OnRight()
{
  return Navigate(ActionMoveRight);
}

bool CGUIControl::OnBack()
{
  return Navigate(ActionNavBack);
}

bool CGUIControl::OnNextControl()
{
  return Navigate(ActionNextControl);
}

bool CGUIControl::OnPrevControl()
{
  return Navigate(ActionPrevControl);
}

// Unlike the moves, info runs the control's own stored actions directly and sends no message.
// Without any actions it returns false.
bool CGUIControl::OnInfo()
{
  const auto found = m_actions.find(ActionShowInfo);
  if (found == m_actions.end() || !found->second.HasActions())
    return false;
  return found->second.ExecuteActions(GetID(), GetParentID());
}

// The direction travels as the message's parameter and the receiver chooses the target; actions
// stored in m_actions are not looked up here. The focus test repeats the one in OnAction for calls
// that don't come through it.
bool CGUIControl::Navigate(int direction) const
{
  if (!HasFocus())
    return false;
  CGUIMessage message(GuiMsgMove, GetParentID(), GetID(), direction);
  return SendWindowMessage(message);
}

bool CGUIControl::SendWindowMessage(CGUIMessage& message) const
{
  // The parent window when it is registered, else the manager's routing.
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (CGUIWindow* window = windows.GetWindow(GetParentID()))
    return window->OnMessage(message);
  return windows.SendMessage(message);
}

CPoint CGUIControl::Inverse(const TransformMatrix& matrix, const CPoint& point)
{
  float x = point.x;
  float y = point.y;
  matrix.InverseTransformPosition(x, y);
  return CPoint(x, y);
}

// Undoes only this control's own animation transform, so the point must already be in the parent's
// space. With the control slid 50 to the right, a pointer at x 150 is tested as 100 against the
// unmoved hit rectangle.
CPoint CGUIControl::ToLocal(const CPoint& point) const
{
  return Inverse(m_transform, point);
}

EventResult CGUIControl::SendMouseEvent(const CPoint& point, const CPointerEventRecord& event)
{
  const CPoint local = ToLocal(point);
  if (!CanFocusFromPoint(local))
    return EventResultUnhandled;

  const bool over = OnMouseOver(local);
  const EventResult result = OnMouseEvent(local, event);
  if (result != EventResultUnhandled)
    return result;
  // A move over a focusable control is taken even when it does nothing more.
  if (over && event.m_id == ActionMouseMove)
    return EventResultHandled;
  return EventResultUnhandled;
}

EventResult CGUIControl::OnMouseEvent(const CPoint&, const CPointerEventRecord&)
{
  return EventResultUnhandled;
}

void CGUIControl::UnfocusFromPoint(const CPoint& point)
{
  if (!HasFocus())
    return;
  if (HitTest(ToLocal(point)))
    return;
  // Focus is dropped before the parent is told, so a parent that asks during the message already
  // sees the new state.
  SetFocus(false);
  if (m_parentControl != nullptr)
  {
    CGUIMessage message(GuiMsgLostfocus, GetID(), GetID());
    m_parentControl->OnMessage(message);
  }
}

// All four edges count as inside, so two controls that touch both accept a point on the shared
// edge. The point must be in local coordinates, as ToLocal returns them.
bool CGUIControl::HitTest(const CPoint& point) const
{
  return m_hitRect.x1 <= point.x && point.x <= m_hitRect.x2 && m_hitRect.y1 <= point.y &&
         point.y <= m_hitRect.y2;
}

bool CGUIControl::OnMouseOver(const CPoint&)
{
  GetServices<GUIControlServices>()->pointerOverControl();
  if (!CanFocus())
    return false;
  if (!HasFocus())
  {
    // Focus is requested through OnMessage and not by calling SetFocus, because the message path
    // also informs the parent control.
    CGUIMessage message(GuiMsgSetfocus, GetParentID(), GetID());
    OnMessage(message);
  }
  return true;
}

bool CGUIControl::CanFocusFromPoint(const CPoint& point) const
{
  return CanFocus() && HitTest(point);
}

bool CGUIControl::OnMessage(CGUIMessage& message)
{
  if (message.GetControlId() != GetID())
    return false;

  switch (message.GetMessage())
  {
    case GuiMsgSetfocus:
      if (!CanFocus())
      {
        CLog::Log(LOGERROR, "Control %u in window %u has been asked to focus, but it can't",
                  static_cast<unsigned int>(GetID()), static_cast<unsigned int>(GetParentID()));
        return false;
      }
      // Own state first, then the parent: the parent control gets a separate GuiMsgFocused
      // carrying this control's id, whereas a lost focus below forwards the original message
      // unchanged.
      SetFocus(true);
      if (m_parentControl != nullptr)
      {
        CGUIMessage focused(GuiMsgFocused, GetParentID(), GetID());
        m_parentControl->OnMessage(focused);
      }
      return true;
    case GuiMsgLostfocus:
      SetFocus(false);
      if (m_parentControl != nullptr)
        m_parentControl->OnMessage(message);
      return true;
    case GuiMsgVisible:
      // Showing re-evaluates the visible condition, so a control whose condition is false stays
      // hidden even after this message. Hiding only sets m_forceHidden and leaves the condition's
      // state alone.
      SetVisible(true, true);
      return true;
    case GuiMsgHidden:
      SetVisible(false, false);
      return true;
    case GuiMsgEnabled:
      SetEnabled(true);
      return true;
    case GuiMsgDisabled:
      SetEnabled(false);
      return true;
    case GuiMsgInvalidate:
      SetInvalid();
      return true;
    default:
      return false;
  }
}

void CGUIControl::AllocResources()
{
  m_hasProcessed = false;
  m_bInvalidated = true;
  m_bAllocated = true;
}

void CGUIControl::FreeResources(bool)
{
  if (m_bAllocated)
  {
    for (CAnimation& animation : m_animations)
    {
      // Conditional animations keep their state because they follow a condition, not an event such
      // as focus or opening. The allocated flag makes a second call skip the resets.
      if (animation.GetType() != AnimTypeConditional)
        animation.ResetAnimation();
    }
    m_bAllocated = false;
  }
  m_hasProcessed = false;
}

bool CGUIControl::CanFocus() const
{
  return (IsVisible() || m_allowHiddenFocus) && !IsDisabled();
}

// Delayed counts as not visible, so a control waiting for its animation to begin is neither
// processed nor drawn.
bool CGUIControl::IsVisible() const
{
  return !m_forceHidden && m_visible == Visible;
}

void CGUIControl::SetPosition(float posX, float posY)
{
  if (m_posX == posX && m_posY == posY)
    return;
  MarkDirtyRegion();
  // The hit rectangle is shifted, not rebuilt, so one set through SetHitRect keeps its size and
  // offset. Moving posX from 100 to 130 turns a hit range of 90..210 into 120..240.
  const float dx = posX - m_posX;
  const float dy = posY - m_posY;
  m_hitRect.x1 += dx;
  m_hitRect.x2 += dx;
  m_hitRect.y1 += dy;
  m_hitRect.y2 += dy;
  m_posX = posX;
  m_posY = posY;
  SetInvalid();
}

void CGUIControl::SetHitRect(const CRect& rect, uint32_t color)
{
  m_hitRect = rect;
  m_hitColor = color;
}

void CGUIControl::SetCamera(const CPoint& camera)
{
  m_camera = camera;
  m_hasCamera = true;
}

void CGUIControl::SetStereoFactor(float factor)
{
  m_stereo = factor;
}

CRect CGUIControl::CalcRenderRegion() const
{
  return CRect(GetXPosition(), GetYPosition(), GetXPosition() + GetWidth(),
               GetYPosition() + GetHeight());
}

void CGUIControl::SetFocus(bool focus)
{
  // Animations are queued only on a real change. If there is none to run, QueueAnimation calls
  // OnFocus or OnUnFocus at once, while m_bHasFocus still holds the old value.
  if (m_bHasFocus && !focus)
    QueueAnimation(AnimTypeUnfocus);
  else if (!m_bHasFocus && focus)
    QueueAnimation(AnimTypeFocus);
  m_bHasFocus = focus;
}

void CGUIControl::SetWidth(float width)
{
  if (m_width == width)
    return;
  MarkDirtyRegion();
  m_width = width;
  // The left edge stays and the right one follows the new width, so a hit rectangle set earlier
  // keeps its offset but loses its own width.
  m_hitRect.x2 = m_hitRect.x1 + width;
  SetInvalid();
}

void CGUIControl::SetHeight(float height)
{
  if (m_height == height)
    return;
  MarkDirtyRegion();
  m_height = height;
  m_hitRect.y2 = m_hitRect.y1 + height;
  SetInvalid();
}

void CGUIControl::SetVisible(bool visible, bool setVisState)
{
  if (visible && setVisState)
  {
    // Brings m_visible in line with the condition directly, without queuing an animation. No
    // condition counts as true.
    const GUIVISIBLE state = (!m_visibleCondition || m_visibleCondition->Get()) ? Visible : Hidden;
    if (state != m_visible)
    {
      m_visible = state;
      SetInvalid();
    }
  }

  // The two flags have opposite senses, so equal values mean that the request differs from the
  // current state. Repeated calls with the same value do nothing here.
  if (m_forceHidden == visible)
  {
    m_forceHidden = !visible;
    SetInvalid();
    if (m_forceHidden)
      MarkDirtyRegion();
  }

  if (m_forceHidden && IsAnimating(AnimTypeVisible))
  {
    if (CAnimation* animation = FindAnimation(AnimTypeVisible, true))
      animation->ResetAnimation();
  }
}

void CGUIControl::UpdateVisibility(const CGUIListItem* item)
{
  if (m_visibleCondition)
  {
    // Compares the condition with its own last result, not with m_visible, which animations change
    // later. When the condition turns false, the hide animation is queued once; on the following
    // frames the control is still drawn, but false against false queues nothing more.
    const bool wasVisible = m_visibleFromSkinCondition;
    m_visibleFromSkinCondition = m_visibleCondition->Get(item);
    if (!wasVisible && m_visibleFromSkinCondition)
      QueueAnimation(AnimTypeVisible);
    else if (wasVisible && !m_visibleFromSkinCondition)
      QueueAnimation(AnimTypeHidden);
  }

  for (CAnimation& animation : m_animations)
  {
    if (animation.GetType() == AnimTypeConditional)
      animation.UpdateCondition(item);
  }

  if (m_enableCondition)
  {
    const bool enabled = m_enableCondition->Get(item);
    if (enabled != m_enabled)
      MarkDirtyRegion();
    m_enabled = enabled;
  }

  m_allowHiddenFocus.Update(item);
  if (UpdateColors())
    MarkDirtyRegion();

  if (!m_pushedUpdates)
    UpdateInfo(item);
}

// Takes the conditions' present results as the starting point without queuing show or hide
// animations. Recording m_visibleFromSkinCondition here also keeps the next UpdateVisibility from
// seeing a change that never happened.
void CGUIControl::SetInitialVisibility()
{
  if (m_visibleCondition)
  {
    m_visibleFromSkinCondition = m_visibleCondition->Get();
    m_visible = m_visibleFromSkinCondition ? Visible : Hidden;
  }
  else if (m_visible == Delayed)
    m_visible = Visible;

  for (CAnimation& animation : m_animations)
  {
    if (animation.GetType() == AnimTypeConditional)
      animation.SetInitialCondition();
  }

  if (m_enableCondition)
    m_enabled = m_enableCondition->Get();
  m_allowHiddenFocus.Update();
  UpdateColors();

  MarkDirtyRegion();
}

void CGUIControl::SetEnabled(bool enabled)
{
  if (enabled == m_enabled)
    return;
  m_enabled = enabled;
  SetInvalid();
}

void CGUIControl::SetVisibleCondition(const std::string& expression,
                                      const std::string& allowHiddenFocus)
{
  // The literals "true" and "false" fix the state at once and register no condition to evaluate
  // each time. The comparison is exact, so any other spelling is registered as an expression.
  if (expression == "true")
    m_visible = Visible;
  else if (expression == "false")
    m_visible = Hidden;
  else
    m_visibleCondition = GetServices<GUIInfoManagerServices>()->registerCondition(expression,
                                                                                  GetParentID());
  m_allowHiddenFocus.Parse(allowHiddenFocus, GetParentID());
}

void CGUIControl::SetEnableCondition(const std::string& expression)
{
  if (expression == "true")
    m_enabled = true;
  else if (expression == "false")
    m_enabled = false;
  else
    m_enableCondition = GetServices<GUIInfoManagerServices>()->registerCondition(expression,
                                                                                 GetParentID());
}

void CGUIControl::SetNavigateAction(int actionID, const CSkinActionList& action, bool replace)
{
  const auto found = m_actions.find(actionID);
  // With replace false this only fills a gap: an existing list that holds actions is kept, an
  // empty one is overwritten.
  if (found != m_actions.end() && found->second.HasActions() && !replace)
    return;
  m_actions[actionID] = action;
}

CSkinActionList CGUIControl::GetNavigateAction(int actionID) const
{
  const auto found = m_actions.find(actionID);
  return found == m_actions.end() ? CSkinActionList() : found->second;
}

void CGUIControl::SetAnimations(const std::vector<CAnimation>& animations)
{
  m_animations = animations;
  MarkDirtyRegion();
}

CPoint CGUIControl::GetScreenPosition() const
{
  const CPoint position = GetRenderPosition();
  const auto& m = m_transform.m;
  // Applies the first two rows of the animation transform, the last column being the shift, then
  // adds the parents' positions recursively. With a shift of 10, a position of 100 gives 110;
  // under a parent at 200 the result is 310.
  CPoint screen(m[0][0] * position.x + m[0][1] * position.y + m[0][3],
                m[1][0] * position.x + m[1][1] * position.y + m[1][3]);
  if (m_parentControl != nullptr)
    screen += m_parentControl->GetScreenPosition();
  return screen;
}

void CGUIControl::QueueAnimation(AnimationType type)
{
  MarkDirtyRegion();
  if (!CheckAnimation(type))
    return;

  // Opposite animation types are negatives of each other. The opposite is looked up without its
  // condition, because it may still be running after that condition turned false; the one to start
  // must have its condition met.
  CAnimation* reverse = FindAnimation(static_cast<AnimationType>(-type), false);
  CAnimation* forward = FindAnimation(type, true);
  if (reverse != nullptr && reverse->IsReversible() &&
      (reverse->GetState() == AnimStateInProcess || reverse->GetState() == AnimStateDelayed))
  {
    // An opposite animation under way is run backwards from where it stands, so a control hidden
    // halfway through its fade-in fades back out instead of jumping to full opacity first.
    reverse->QueueAnimation(AnimProcessReverse);
    if (forward != nullptr)
      forward->ResetAnimation();
    return;
  }
  if (forward != nullptr)
  {
    forward->QueueAnimation(AnimProcessNormal);
    if (reverse != nullptr)
      reverse->ResetAnimation();
    return;
  }
  // Nothing to run: the end state holds at once.
  if (reverse != nullptr)
    reverse->ResetAnimation();
  // Showing takes its result from m_visibleFromSkinCondition, so that flag must be updated before
  // the animation is queued, as UpdateVisibility does.
  ApplyAnimationState(type, AnimProcessNormal, AnimStateApplied);
}

bool CGUIControl::CheckAnimation(AnimationType type)
{
  if ((!IsVisible() || !HasProcessed()) && type == AnimTypeWindowClose)
  {
    // Never drawn, so there is nothing to close.
    ResetAnimation(AnimTypeWindowOpen);
    return false;
  }
  if (IsVisible())
    return true;
  if (type == AnimTypeHidden)
  {
    // The control isn't visible, yet a show animation may be pending in its delay. That one must
    // go on to QueueAnimation to be reversed; without it, the control is marked hidden right here.
    if (!IsAnimating(AnimTypeVisible))
    {
      m_visible = Hidden;
      return false;
    }
    return true;
  }
  // A hidden control refuses the window-open animation. Other types pass, above all the show
  // animation, which is queued precisely while the control is hidden.
  return type != AnimTypeWindowOpen;
}

bool CGUIControl::IsAnimating(AnimationType type)
{
  for (const CAnimation& animation : m_animations)
  {
    // Playing a type forwards and playing its opposite in reverse count as the same thing, and a
    // queued process counts as well as a running one.
    if (animation.GetType() == type && (animation.GetQueuedProcess() == AnimProcessNormal ||
                                        animation.GetProcess() == AnimProcessNormal))
      return true;
    if (animation.GetType() == -type && (animation.GetQueuedProcess() == AnimProcessReverse ||
                                         animation.GetProcess() == AnimProcessReverse))
      return true;
  }
  return false;
}

bool CGUIControl::HasAnimation(AnimationType type)
{
  return FindAnimation(type, true) != nullptr;
}

void CGUIControl::ResetAnimation(AnimationType type)
{
  MarkDirtyRegion();
  for (CAnimation& animation : m_animations)
  {
    if (animation.GetType() == type)
      animation.ResetAnimation();
  }
}

void CGUIControl::ResetAnimations()
{
  MarkDirtyRegion();
  for (CAnimation& animation : m_animations)
    animation.ResetAnimation();
}

// The first match in list order wins. With checkConditions, several animations of one type act as
// alternatives, and the first whose condition holds is chosen. The pointer refers into
// m_animations and does not survive a change of that vector.
CAnimation* CGUIControl::FindAnimation(AnimationType type, bool checkConditions)
{
  for (CAnimation& animation : m_animations)
  {
    if (animation.GetType() != type)
      continue;
    if (checkConditions && !animation.GetCondition().empty() &&
        !GetServices<GUIInfoManagerServices>()->evaluateBool(animation.GetCondition(),
                                                             GetParentID(), nullptr))
      continue;
    return &animation;
  }
  return nullptr;
}

bool CGUIControl::UpdateColors()
{
  return m_diffuseColor.Update();
}

bool CGUIControl::Animate(unsigned int currentTime)
{
  // Taken before the loop because ApplyAnimationState can change m_visible midway, and all
  // animations of this frame should see the same starting state.
  const GUIVISIBLE visible = m_visible;
  m_transform.Reset();
  const CPoint center(GetXPosition() + GetWidth() * 0.5f, GetYPosition() + GetHeight() * 0.5f);

  bool changed = false;
  // By index: a focus handler run from here may not keep references alive.
  for (size_t i = 0; i < m_animations.size(); ++i)
  {
    CAnimation& animation = m_animations[i];
    // A delayed control is not visible, so DoProcess never calls Process for it and HasProcessed
    // can't become true by that route. Testing for Delayed as well lets its animation get past the
    // wait.
    animation.Animate(currentTime, HasProcessed() || visible == Delayed);
    ApplyAnimationState(animation.GetType(), animation.GetProcess(), animation.GetState());
    changed |= m_animations[i].GetProcess() != AnimProcessNone;
    m_animations[i].RenderAnimation(m_transform, center);
  }
  return changed;
}

void CGUIControl::ApplyAnimationState(AnimationType type, AnimationProcess process,
                                      AnimationState state)
{
  // The end state of a show or open animation comes from the condition as it is now, so if it
  // turned false in the meantime the control doesn't stay visible.
  const GUIVISIBLE fromCondition = m_visibleFromSkinCondition ? Visible : Hidden;
  switch (type)
  {
    case AnimTypeWindowOpen:
      if (process == AnimProcessNormal)
        m_visible = state == AnimStateDelayed ? Delayed : fromCondition;
      break;
    case AnimTypeVisible:
      if (process == AnimProcessNormal)
        m_visible = state == AnimStateDelayed ? Delayed : fromCondition;
      else if (process == AnimProcessReverse && state == AnimStateApplied)
        m_visible = Hidden;
      break;
    case AnimTypeHidden:
      if (process == AnimProcessNormal)
        m_visible = state == AnimStateApplied ? Hidden : Visible;
      else if (process == AnimProcessReverse)
        m_visible = fromCondition;
      break;
    case AnimTypeFocus:
      if (process == AnimProcessNormal && state == AnimStateApplied)
        OnFocus();
      break;
    case AnimTypeUnfocus:
      if (process == AnimProcessNormal && state == AnimStateApplied)
        OnUnFocus();
      break;
    default:
      break;
  }
}
