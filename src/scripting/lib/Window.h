#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/Exception.h"
#include "scripting/lib/AddonCallback.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CAction;
class CGUIMessage;
class CGUIWindow;

namespace VRINAddon::vringui
{

class Action;
class Control;
class InterceptorBase;
class ProxyExistingWindowInterceptor;
class WindowDialogMixin;

// The error of the window objects; scripts see it as a RuntimeError.
class WindowException : public VrinCommons::Exception
{
public:
  explicit WindowException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// A script's own window, or a script's handle on a window of the program.
// Its GUI side is an interceptor, a GUI window whose event operations come
// here: the GUI thread lets the GUI base do its work and queues the
// script's callback; the script's thread shows, waits in doModal and runs
// the callbacks. The interceptor holds a counted reference on this object,
// this object only a plain pointer back, so the script window outlives its
// GUI window.
class Window : public AddonCallback
{
public:
  // -1: a new window with the first free id of the script range; any other
  // id: the program's window under it, which is only read and activated.
  explicit Window(int existingWindowId = -1);
  ~Window() override;

  // ---- GUI thread, through the interceptor ----
  virtual bool OnMessage(CGUIMessage& message);
  virtual bool OnAction(const CAction& action);
  // The GUI base's back navigation: the script decides (its onAction).
  virtual bool OnBackAction() { return true; }
  virtual void OnDeinitWindow(int nextWindowId);
  virtual bool IsDialogRunning() const { return false; }
  virtual bool IsDialog() const { return false; }
  virtual bool IsModalDialog() const { return false; }
  virtual bool IsMediaWindow() const { return false; }

  // ---- the script's callbacks: what runs when a script overrides none ----
  // Closes the window on "previousmenu" (10) and "back" (92).
  virtual void onAction(Action* action);
  virtual void onControl(Control* /*control*/) {}
  virtual void onClick(int /*controlId*/) {}
  virtual void onDoubleClick(int /*controlId*/) {}
  virtual void onFocus(int /*controlId*/) {}
  virtual void onInit() {}

  // ---- script thread ----
  virtual void show();
  virtual void close();
  // Shows the window and returns once it is closed, the program stops or
  // the script is asked to end; runs the script's queued calls meanwhile.
  virtual void doModal();

  // ---- script thread: the window's controls, focus and properties ----
  // A control joins with the next free id of the window and its GUI control
  // is handed to the GUI thread; removed, it may join a window again.
  virtual void addControl(Control* control);
  virtual void addControls(const std::vector<Control*>& controls);
  virtual void removeControl(Control* control);
  virtual void removeControls(const std::vector<Control*>& controls);
  // The object the window holds for the id, made on the first asking for a
  // control of the window's own.
  virtual Control* getControl(int controlId);
  virtual void setFocus(Control* control);
  virtual void setFocusId(int controlId);
  virtual Control* getFocus();
  virtual int getFocusId();
  // Keys are lower-cased; skins read the values as Window(id).Property(key).
  virtual void setProperty(const char* key, const std::string& value);
  virtual std::string getProperty(const char* key);
  virtual void clearProperty(const char* key);
  virtual void clearProperties();
  // The resolution, by the graphic context's number, the window's control
  // positions are given in.
  virtual void setCoordinateResolution(long resolution);
  virtual long getWidth();
  virtual long getHeight();
  virtual long getResolution();

  // Cuts the object loose from the GUI: leaves and deletes its GUI window.
  // Once; the script's release and the destructor both ask.
  void TearDown();

  // The interceptor's end: no GUI window from now on.
  void DetachInterceptor();

  int WindowId() const { return m_windowId; }

protected:
  struct SubclassTag
  {};
  // For the window kinds that make their own interceptor and attach it.
  explicit Window(SubclassTag);

  void AttachInterceptor(InterceptorBase* interceptor);
  // The first id of the script range the window manager has no window
  // under. The caller holds the GUI lock until the window is registered.
  static int NextFreeWindowId();
  void RememberPreviousWindow();
  void SignalActionEvent();
  bool AwaitActionEvent(unsigned milliseconds);
  // The GUI window, which must still be there (GUI lock held); a proxy's
  // window must still be the one the window manager has under the id.
  CGUIWindow* GuiWindowOrThrow() const;
  // Whether the modal loop is to end although nobody closed the window.
  bool ShouldStopWaiting() const;
  void DeliverAction(Action* action);
  // lock: take the GUI lock here (the caller does not hold it).
  void AttachControl(Control* control, bool lock, bool wait);
  void DetachControl(Control* control, bool lock, bool wait);
  Control* LookUpControl(int controlId, bool lock);

  mutable CCriticalSection m_objectLock;
  bool m_tornDown = false;
  InterceptorBase* m_interceptor = nullptr;
  int m_windowId = -1;
  std::vector<Control*> m_controls;
  int m_previousWindowId = 0;
  int m_lastControlId = 3000;
  std::atomic<bool> m_modal{false};
  CEvent m_actionEvent{true};
  bool m_pulseEnabled = true;
  bool m_proxiesExistingWindow = false;
  bool m_deleteAfterClose = false;

private:
  friend class WindowDialogMixin;
  std::unique_ptr<ProxyExistingWindowInterceptor> m_proxy;
};

// The script binding layer's end of a window object it deallocates.
void ReleaseWindowFromScript(AddonClass* window);

} // namespace VRINAddon::vringui
