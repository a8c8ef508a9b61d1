#pragma once

#include "scripting/lib/AddonClass.h"
#include "scripting/lib/ListItem.h"

#include <cstdint>
#include <string>
#include <vector>

class CGUIControl;

namespace VRINAddon
{
class CLanguageHook;
}

// The base of the controls scripts place in their windows and of the
// handles they get on a window's own controls. The window gives the object
// its id and has it build the GUI control; from then on the object's
// setters act on that control until the window takes it away again.
namespace VRINAddon::vringui
{

// A colour text as scripts give it: one hexadecimal number, "0x" allowed;
// text that starts with no hexadecimal digit leaves the value as it was.
void ParseColor(const char* text, uint32_t& color);

class Control : public AddonClass
{
public:
  // Takes the language hook of the calling thread: the object's methods run
  // without one.
  Control();
  ~Control() override;

  // Makes the GUI control from the object's fields, keeps it and returns
  // it; the window owns it. Only the concrete controls can.
  virtual CGUIControl* BuildGuiControl();
  // Whether a click with that action id is the script's (its window then
  // delivers onControl); the controls that take clicks say so.
  virtual bool canAcceptMessages(int actionId);

  virtual int getId();
  virtual std::vector<int> getPosition();
  virtual int getX();
  virtual int getY();
  virtual int getHeight();
  virtual int getWidth();
  virtual void setEnabled(bool enabled);
  virtual void setVisible(bool visible);
  virtual void setVisibleCondition(const char* visible, bool allowHiddenFocus = false);
  virtual void setEnableCondition(const char* enable);
  // Each entry: (event, attributes), with the number of values the script gave.
  virtual void setAnimations(const std::vector<Tuple>& eventAttr);
  virtual void setPosition(long x, long y);
  virtual void setWidth(long width);
  virtual void setHeight(long height);
  virtual void setNavigation(const Control* up, const Control* down, const Control* left,
                             const Control* right);
  virtual void controlUp(const Control* up);
  virtual void controlDown(const Control* control);
  virtual void controlLeft(const Control* control);
  virtual void controlRight(const Control* control);

  CLanguageHook* Hook() const { return m_hook; }
  // A handle the window makes works on the window's hook.
  void SetHook(CLanguageHook* hook) { m_hook = hook; }
  // The GUI control is one the window had already, not one built here.
  void MarkFoundInWindow() { m_foundInWindow = true; }

  // ---- written by the window that holds the control ----
  int iControlId = 0;
  int iParentId = 0;
  int dwPosX = 0;
  int dwPosY = 0;
  int dwWidth = 0;
  int dwHeight = 0;
  int iControlUp = 0;
  int iControlDown = 0;
  int iControlLeft = 0;
  int iControlRight = 0;
  // Not owned; cut by the window when it takes the control away or goes.
  CGUIControl* pGUIControl = nullptr;

protected:
  // The GUI control while it is still there (GUI lock held). A control of a
  // program window goes when that window unloads, with nobody to tell the
  // object; one the object built goes only with its window, which cuts it.
  CGUIControl* LiveGuiControl() const;
  // Posts the GUI message for this control to its window's queue; the GUI
  // thread delivers it later. Nothing while the control is in no window:
  // the window manager would hand an id of 0 to every unnamed control of
  // the window on top.
  void PostMessage(int messageId, const std::string& label) const;

private:
  void Navigate(int actionId, const Control* target, const char* method);

  CLanguageHook* m_hook;
  bool m_foundInWindow = false;
};

} // namespace VRINAddon::vringui
