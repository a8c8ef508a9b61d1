// A script window's controls, focus, properties and coordinate resolution.
// The control tree itself changes only on the GUI thread: controls come and
// go as GUI messages.

#include "application/lib/ApplicationMessenger.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/GraphicContext.h"
#include "gui/SkinActionList.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUICheckMarkControl.h"
#include "gui/controls/GUIEditControl.h"
#include "gui/controls/GUILabel.h"
#include "gui/engine/GUIControl.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "rendering/gui/GUIFont.h"
#include "scripting/lib/Control.h"
#include "scripting/lib/ControlButtons.h"
#include "scripting/lib/ControlList.h"
#include "scripting/lib/Controls.h"
#include "scripting/lib/GuiLockGuard.h"
#include "scripting/lib/Window.h"

#include <mutex>

using MIVO::MESSAGING::CAppMessenger;

namespace VRINAddon::vringui
{
namespace
{
// The four moves for which AttachControl gives a new control its starting navigation.
constexpr int Directions[] = {ActionMoveUp, ActionMoveDown, ActionMoveLeft, ActionMoveRight};

// Without lock the result owns no mutex and unlocks nothing when it goes, so callers can keep one
// guard variable for both cases. With lock the ownership moves to the caller with the returned
// object.
std::unique_lock<CCriticalSection> MaybeGuiLock(bool lock)
{
  std::unique_lock<CCriticalSection> held(CGraphicContext::GetInstance(), std::defer_lock);
  if (lock)
    held.lock();
  return held;
}

// Properties are stored and read through this, so "Title" and "title" name the same one. A null
// key becomes the empty key instead of reaching std::string, where it would be undefined
// behaviour.
std::string Key(const char* key)
{
  std::string lower = key ? key : "";
  TextUtils::ToLower(lower);
  return lower;
}

int Navigation(const CGUIControl* control, int action)
{
  return control->GetNavigateAction(action).GetNavigation();
}

// A button's or radio button's label style, as the wrapper keeps it.
template<class T>
T* CopyLabelStyle(T* wrapper, const CGUIControl* control)
{
  // If the cast fails, the wrapper keeps the style its constructor gave it.
  if (const auto* gui = dynamic_cast<const CGUIButtonControl*>(control))
  {
    const CTextStyle& style = gui->GetLabelComponent().GetStyle();
    wrapper->textColor = style.textColor;
    wrapper->disabledColor = style.disabledColor;
    wrapper->shadowColor = style.shadowColor;
    wrapper->focusedColor = style.focusedColor;
    // A style may have no font; the wrapper then keeps its own font name.
    if (style.font)
      wrapper->strFont = style.font->GetFontName();
    wrapper->align = style.align;
  }
  return wrapper;
}

// The wrapper of a GUI control by its type, with what the type takes from
// the GUI control besides the common fields; null for a type scripts get
// no wrapper of here.
Control* WrapperFor(CGUIControl* control)
{
  // The object returned has no reference taken on it here; LookUpControl takes the window's once
  // the fields are filled in.
  switch (control->GetControlType())
  {
    case GuiControlFadeLabel:
      return new ControlFadeLabel();
    case GuiControlImage:
      return new ControlImage();
    case GuiControlLabel:
      return new ControlLabel();
    case GuiControlProgress:
      return new ControlProgress();
    case GuiControlSlider:
      return new ControlSlider();
    case GuiControlTextBox:
      return new ControlTextBox();
    case GuiControlGroup:
      return new ControlGroup();
    case GuiControlEdit:
    {
      auto* edit = new ControlEdit();
      if (const auto* gui = dynamic_cast<CGUIEditControl*>(control))
      {
        const CTextStyle& style = gui->GetLabelComponent().GetStyle();
        edit->textColor = style.textColor;
        edit->disabledColor = style.disabledColor;
        if (style.font)
          edit->strFont = style.font->GetFontName();
        edit->align = style.align;
      }
      return edit;
    }
    case GuiControlButton:
      return CopyLabelStyle(new ControlButton(), control);
    case GuiControlRadio:
      return CopyLabelStyle(new ControlRadioButton(), control);
    case GuiControlCheckMark:
    {
      auto* mark = new ControlCheckMark();
      if (const auto* gui = dynamic_cast<CGUICheckMarkControl*>(control))
      {
        const CTextStyle& style = gui->GetLabelComponent().GetStyle();
        mark->textColor = style.textColor;
        mark->disabledColor = style.disabledColor;
        if (style.font)
          mark->strFont = style.font->GetFontName();
        mark->align = style.align;
      }
      return mark;
    }
    case GuiControlSpin:
      return new ControlSpin();
    // All four container types share one wrapper, and each list wrapper gets a new spin object of
    // its own.
    case GuiContainerList:
    case GuiContainerWrapList:
    case GuiContainerFixedList:
    case GuiContainerPanel:
    {
      auto* list = new ControlList();
      auto* spin = new ControlSpin();
      list->SetSpin(spin);
      return list;
    }
    // LookUpControl turns this null into a WindowException.
    default:
      return nullptr;
  }
}
} // namespace

// Gives the control an id, builds its GUI control and records it, all under the GUI lock, and only
// then sends the GUI control to the window. With lock false the caller must already hold the GUI
// lock. With wait the call returns after the GUI thread has handled the message.
void Window::AttachControl(Control* control, bool lock, bool wait)
{
  if (!control)
    throw WindowException("NULL Control passed to WindowBase::addControl");
  // Id 0 marks a control that belongs to no window. DetachControl sets it back to 0, which is what
  // lets a removed control join again.
  if (control->iControlId != 0)
    throw WindowException("Control is already used");

  CGUIControl* gui = nullptr;
  {
    auto held = MaybeGuiLock(lock);
    CGUIWindow* window = GuiWindowOrThrow();
    control->iParentId = m_windowId;
    // The counter starts at 3000 and only rises, so the first id tried is 3001. If the window
    // already has a control 3001, the loop goes on to 3002. Because the counter never goes back, a
    // control whose add message is still under way cannot have its id given out twice.
    do
    {
      ++m_lastControlId;
      control->iControlId = m_lastControlId;
    } while (window->GetControl(m_lastControlId));

    // The id and parent are set before the build, so a failed build must take them back or the
    // check above would refuse the control from then on. The id it was given is skipped, not
    // reused.
    try
    {
      gui = control->BuildGuiControl();
    }
    catch (...)
    {
      // Not added: it may be offered again.
      control->iControlId = 0;
      control->iParentId = 0;
      throw;
    }
    // A new control leads nowhere until the script sets its navigation.
    const int id = control->iControlId;
    control->iControlUp = control->iControlDown = control->iControlLeft = control->iControlRight =
        id;
    // The wrapper's four fields and the GUI control's four actions must agree: for control 3001,
    // each move leads to 3001.
    for (int action : Directions)
    {
      CSkinActionList actions;
      actions.SetNavigation(id);
      gui->SetNavigateAction(action, actions);
    }
    {
      // The object lock is taken inside the GUI lock. The reference taken here is the window's
      // own, and DetachControl gives it back.
      CScopedLock objectLock(m_objectLock);
      control->Acquire();
      m_controls.push_back(control);
    }
    gui->AllocResources();
  }
  // The guard above has ended, so a GUI lock taken by this function is not held while it waits for
  // the GUI thread.
  CGUIMessage message(GuiMsgAddControl, 0, 0, 0, 0, gui);
  CAppMessenger::Get().SendGUIMessage(message, m_windowId, wait);
}

// Undoes AttachControl: forgets the control and resets it under the GUI lock, then has the GUI
// thread take the GUI control out of the window. The wrapper is free for a new window as soon as
// its id is 0 again.
void Window::DetachControl(Control* control, bool lock, bool wait)
{
  if (!control)
    throw WindowException("Object should be of type Control");
  const int id = control->iControlId;
  CGUIControl* gui = nullptr;
  {
    auto held = MaybeGuiLock(lock);
    CGUIWindow* window = GuiWindowOrThrow();
    if (id == 0 || !window->GetControl(id))
      throw WindowException("Control does not exist in window");
    // Kept in a local because the wrapper's pointer is cleared below, while the message still
    // needs it.
    gui = control->pGUIControl;
    std::vector<Control*> removed;
    {
      CScopedLock objectLock(m_objectLock);
      // Matches by id, not by pointer, so a different wrapper held for the same GUI control goes
      // too. Releasing waits until the object lock is gone.
      for (auto it = m_controls.begin(); it != m_controls.end();)
      {
        if ((*it)->iControlId == id)
        {
          removed.push_back(*it);
          it = m_controls.erase(it);
        }
        else
          ++it;
      }
    }
    control->pGUIControl = nullptr;
    control->iControlId = 0;
    control->iParentId = 0;
    // Other wrappers of the same id must lose their pointer as well, since the GUI control is
    // about to leave the window.
    for (Control* each : removed)
      if (each != control)
      {
        each->pGUIControl = nullptr;
        each->iControlId = 0;
        each->iParentId = 0;
      }
    // The caller's object may be among them: it goes only after its last use.
    for (Control* each : removed)
      each->Release();
  }
  CGUIMessage message(GuiMsgRemoveControl, 0, 0, 0, 0, gui);
  CAppMessenger::Get().SendGUIMessage(message, m_windowId, wait);
}

// Looks first among the objects the window already holds, so asking twice for an id gives the same
// object. Otherwise it wraps the GUI control, copies its present state and keeps the wrapper.
// Throws if the window has no such control or its type has no wrapper.
Control* Window::LookUpControl(int controlId, bool lock)
{
  {
    // This lock ends before the GUI lock is taken. AttachControl and DetachControl take the GUI
    // lock first, and holding both the other way round could deadlock with them.
    CScopedLock objectLock(m_objectLock);
    for (Control* control : m_controls)
      if (control->iControlId == controlId)
        return control;
  }
  auto held = MaybeGuiLock(lock);
  CGUIControl* gui = GuiWindowOrThrow()->GetControl(controlId);
  if (!gui)
    throw WindowException("Non-Existent Control %d", controlId);
  Control* control = WrapperFor(gui);
  if (!control)
    throw WindowException("Unknown control type for python");
  control->SetHook(Hook());
  control->MarkFoundInWindow();
  control->pGUIControl = gui;
  control->iControlId = gui->GetID();
  control->iParentId = m_windowId;
  // The casts cut off fractions: a width of 99.7 is kept as 99.
  control->dwHeight = static_cast<int>(gui->GetHeight());
  control->dwWidth = static_cast<int>(gui->GetWidth());
  control->dwPosX = static_cast<int>(gui->GetXPosition());
  control->dwPosY = static_cast<int>(gui->GetYPosition());
  control->iControlUp = Navigation(gui, ActionMoveUp);
  control->iControlDown = Navigation(gui, ActionMoveDown);
  control->iControlLeft = Navigation(gui, ActionMoveLeft);
  control->iControlRight = Navigation(gui, ActionMoveRight);
  CScopedLock objectLock(m_objectLock);
  // This reference belongs to m_controls; none is added for the caller.
  control->Acquire();
  m_controls.push_back(control);
  return control;
}

void Window::addControl(Control* control)
{
  CBlockingCallGuard guard(Hook());
  AttachControl(control, true, true);
}

// One GUI lock covers the whole batch, hence lock false below. With three controls only the last,
// i = 2, is sent with wait. If one throws, those before it stay added; an empty list does nothing.
void Window::addControls(const std::vector<Control*>& controls)
{
  CGuiLockWithBlockingCall lock(Hook());
  for (size_t i = 0; i < controls.size(); ++i)
    AttachControl(controls[i], false, i + 1 == controls.size());
}

void Window::removeControl(Control* control)
{
  CBlockingCallGuard guard(Hook());
  DetachControl(control, true, true);
}

// Unlike addControls, this lets each removal take the GUI lock for itself. An exception leaves the
// earlier controls removed.
void Window::removeControls(const std::vector<Control*>& controls)
{
  CBlockingCallGuard guard(Hook());
  for (size_t i = 0; i < controls.size(); ++i)
    DetachControl(controls[i], true, i + 1 == controls.size());
}

Control* Window::getControl(int controlId)
{
  CBlockingCallGuard guard(Hook());
  return LookUpControl(controlId, true);
}

// Goes by the window id the control carries, not by m_windowId.
void Window::setFocus(Control* control)
{
  if (!control)
    throw WindowException("Object should be of type Control");
  CGUIMessage message(GuiMsgSetfocus, control->iParentId, control->iControlId);
  CGUIWindowManager::GetInstance().SendThreadMessage(message, control->iParentId);
}

void Window::setFocusId(int controlId)
{
  CGUIMessage message(GuiMsgSetfocus, m_windowId, controlId);
  CGUIWindowManager::GetInstance().SendThreadMessage(message, m_windowId);
}

int Window::getFocusId()
{
  CGuiLockWithBlockingCall lock(Hook());
  const int id = GuiWindowOrThrow()->GetFocusedControlID();
  if (id == 0)
    throw WindowException("No control in this window has focus");
  return id;
}

Control* Window::getFocus()
{
  CGuiLockWithBlockingCall lock(Hook());
  const int id = GuiWindowOrThrow()->GetFocusedControlID();
  if (id == 0)
    throw WindowException("No control in this window has focus");
  // The GUI lock is already held here, so the lookup must not ask for it.
  return LookUpControl(id, false);
}

void Window::setProperty(const char* key, const std::string& value)
{
  CGuiLockWithBlockingCall lock(Hook());
  GuiWindowOrThrow()->SetProperty(Key(key), CVariant(value));
}

std::string Window::getProperty(const char* key)
{
  CGuiLockWithBlockingCall lock(Hook());
  return GuiWindowOrThrow()->GetProperty(Key(key)).asString("");
}

void Window::clearProperty(const char* key)
{
  // Returns before the GUI window is asked for, so a null or empty key does not throw even when
  // that window is gone.
  if (!key || !*key)
    return;
  CGuiLockWithBlockingCall lock(Hook());
  // Clears by writing an empty string under the key.
  GuiWindowOrThrow()->SetProperty(Key(key), CVariant(std::string()));
}

void Window::clearProperties()
{
  CGuiLockWithBlockingCall lock(Hook());
  GuiWindowOrThrow()->ClearProperties();
}

void Window::setCoordinateResolution(long resolution)
{
  // The number indexes the resolution table.
  if (resolution < 0 || resolution > 14)
    throw WindowException("Invalid resolution.");
  // The range check comes first, so the cast below only sees 0 to 14; -1 and 15 throw.
  CGuiLockWithBlockingCall lock(Hook());
  GuiWindowOrThrow()->SetCoordsRes(
      CGraphicContext::GetInstance().GetResInfo(static_cast<ResolutionIndex>(resolution)));
}

// The graphic context's width, not this window's own, so it needs no GUI window. The height and
// resolution are read the same way.
long Window::getWidth()
{
  return CGraphicContext::GetInstance().GetWidth();
}

long Window::getHeight()
{
  return CGraphicContext::GetInstance().GetHeight();
}

long Window::getResolution()
{
  return CGraphicContext::GetInstance().GetVideoResolution();
}

} // namespace VRINAddon::vringui
