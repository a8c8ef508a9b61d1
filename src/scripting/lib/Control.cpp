#include "scripting/lib/Control.h"

#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "gui/Animation.h"
#include "gui/GraphicContext.h"
#include "gui/SkinActionList.h"
#include "gui/engine/GUIControl.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/engine/GUIControlGroup.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "scripting/lib/GuiLockGuard.h"
#include "scripting/lib/LanguageHook.h"
#include "scripting/lib/Window.h"

#include <cctype>
#include <cstdio>

namespace VRINAddon::vringui
{
namespace
{
bool Holds(const CGUIControlGroup& group, const CGUIControl* control)
{
  for (const CGUIControl* child : group.GetChildren())
  {
    if (child == control)
      return true;
    if (child->IsGroup() && Holds(static_cast<const CGUIControlGroup&>(*child), control))
      return true;
  }
  return false;
}
} // namespace

void ParseColor(const char* text, uint32_t& color)
{
  if (text == nullptr)
    return;
  unsigned int value = 0;
  if (std::sscanf(text, "%x", &value) == 1)
    color = value;
}

Control::Control() : m_hook(ThreadHook()) {}

Control::~Control() = default;

CGUIControl* Control::LiveGuiControl() const
{
  if (!pGUIControl || !m_foundInWindow)
    return pGUIControl;
  const CGUIWindow* window = CGUIWindowManager::GetInstance().GetWindow(iParentId);
  return window && Holds(*window, pGUIControl) ? pGUIControl : nullptr;
}

CGUIControl* Control::BuildGuiControl()
{
  throw WindowException("Object is a Control, but can't be added to a window");
}

bool Control::canAcceptMessages(int /*actionId*/)
{
  return false;
}

int Control::getId()
{
  return iControlId;
}

std::vector<int> Control::getPosition()
{
  return {dwPosX, dwPosY};
}

int Control::getX()
{
  return dwPosX;
}

int Control::getY()
{
  return dwPosY;
}

int Control::getHeight()
{
  return dwHeight;
}

int Control::getWidth()
{
  return dwWidth;
}

void Control::setEnabled(bool enabled)
{
  CGuiLockWithBlockingCall lock(m_hook);
  if (LiveGuiControl())
    LiveGuiControl()->SetEnabled(enabled);
}

void Control::setVisible(bool visible)
{
  CGuiLockWithBlockingCall lock(m_hook);
  if (LiveGuiControl())
    LiveGuiControl()->SetVisible(visible, false);
}

void Control::setVisibleCondition(const char* visible, bool allowHiddenFocus)
{
  CGuiLockWithBlockingCall lock(m_hook);
  if (LiveGuiControl())
    LiveGuiControl()->SetVisibleCondition(visible ? visible : "",
                                          allowHiddenFocus ? "true" : "false");
}

void Control::setEnableCondition(const char* enable)
{
  CGuiLockWithBlockingCall lock(m_hook);
  if (LiveGuiControl())
    LiveGuiControl()->SetEnableCondition(enable ? enable : "");
}

void Control::setAnimations(const std::vector<Tuple>& eventAttr)
{
  CVRINTinyXML document;
  TiXmlElement root("control");
  TiXmlNode* control = document.InsertEndChild(root);
  if (!control)
    throw WindowException("TiXmlNode creation error");
  for (const Tuple& entry : eventAttr)
  {
    if (entry.count != 2)
      throw WindowException("Error unpacking tuple found in list");
    TiXmlElement animation("animation");
    for (const std::string& piece : TextUtils::Split(entry.second, " "))
    {
      const std::vector<std::string> parts = TextUtils::Split(piece, "=");
      if (parts.size() == 2)
        animation.SetAttribute(parts[0], parts[1]);
    }
    TiXmlText text(entry.first);
    animation.InsertEndChild(text);
    control->InsertEndChild(animation);
  }
  const CRect rect(static_cast<float>(dwPosX), static_cast<float>(dwPosY),
                   static_cast<float>(dwPosX + dwWidth), static_cast<float>(dwPosY + dwHeight));
  CGuiLockWithBlockingCall lock(m_hook);
  if (!LiveGuiControl())
    return;
  std::vector<CAnimation> animations;
  CGUIControlFactory::ReadAnimations(control, rect, iParentId, animations);
  LiveGuiControl()->SetAnimations(animations);
  LiveGuiControl()->MarkDirtyRegion();
}

void Control::setPosition(long x, long y)
{
  dwPosX = static_cast<int>(x);
  dwPosY = static_cast<int>(y);
  CGuiLockWithBlockingCall lock(m_hook);
  if (LiveGuiControl())
    LiveGuiControl()->SetPosition(static_cast<float>(dwPosX), static_cast<float>(dwPosY));
}

void Control::setWidth(long width)
{
  dwWidth = static_cast<int>(width);
  CGuiLockWithBlockingCall lock(m_hook);
  if (LiveGuiControl())
    LiveGuiControl()->SetWidth(static_cast<float>(dwWidth));
}

void Control::setHeight(long height)
{
  dwHeight = static_cast<int>(height);
  CGuiLockWithBlockingCall lock(m_hook);
  if (LiveGuiControl())
    LiveGuiControl()->SetHeight(static_cast<float>(dwHeight));
}

void Control::setNavigation(const Control* up, const Control* down, const Control* left,
                            const Control* right)
{
  if (iControlId == 0)
    throw WindowException("Control has to be added to a window first");
  // A None target would leave nothing to read an id from.
  if (!up || !down || !left || !right)
    throw WrongTypeException("setNavigation needs a control for each direction, not None");
  CGuiLockWithBlockingCall lock(m_hook);
  if (!LiveGuiControl())
    return;
  const std::pair<int, const Control*> targets[] = {
      {ActionMoveUp, up}, {ActionMoveDown, down}, {ActionMoveLeft, left}, {ActionMoveRight, right}};
  for (const auto& [action, target] : targets)
  {
    CSkinActionList actions;
    actions.SetNavigation(target->iControlId);
    LiveGuiControl()->SetNavigateAction(action, actions);
  }
}

void Control::Navigate(int actionId, const Control* target, const char* method)
{
  if (iControlId == 0)
    throw WindowException("Control has to be added to a window first");
  if (!target)
    throw WrongTypeException("%s needs a control, not None", method);
  CGuiLockWithBlockingCall lock(m_hook);
  if (!LiveGuiControl())
    return;
  CSkinActionList actions;
  actions.SetNavigation(target->iControlId);
  LiveGuiControl()->SetNavigateAction(actionId, actions);
}

void Control::controlUp(const Control* up)
{
  Navigate(ActionMoveUp, up, "controlUp");
}

void Control::controlDown(const Control* control)
{
  Navigate(ActionMoveDown, control, "controlDown");
}

void Control::controlLeft(const Control* control)
{
  Navigate(ActionMoveLeft, control, "controlLeft");
}

void Control::controlRight(const Control* control)
{
  Navigate(ActionMoveRight, control, "controlRight");
}

void Control::PostMessage(int messageId, const std::string& label) const
{
  if (iControlId == 0)
    return;
  CGUIMessage message(messageId, iParentId, iControlId);
  message.SetLabel(label);
  CGUIWindowManager::GetInstance().SendThreadMessage(message, iParentId);
}

} // namespace VRINAddon::vringui
