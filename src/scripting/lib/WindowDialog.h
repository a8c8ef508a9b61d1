#pragma once

#include "scripting/lib/Window.h"

namespace VRINAddon::vringui
{

// What makes a script window a modal dialog: it opens over the window on
// top through the window manager's running dialogs, leaves the window
// history alone, and is opened and closed on the GUI thread, which the
// script thread asks and waits for.
class WindowDialogMixin
{
public:
  explicit WindowDialogMixin(Window* window) : m_window(window) {}
  virtual ~WindowDialogMixin() = default;

  virtual void show();
  virtual void close();
  virtual bool IsDialogRunning() const;
  // GUI thread: the open and close requests; any other action is not ours.
  virtual bool OnAction(const CAction& action);

private:
  Window* m_window;
};

// The action ids that carry the dialog requests to the GUI thread.
constexpr int ScriptDialogOpening = -4;
constexpr int ScriptDialogClosing = -3;

class WindowDialog : public Window, public WindowDialogMixin
{
public:
  WindowDialog();
  ~WindowDialog() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  void OnDeinitWindow(int nextWindowId) override;
  bool IsDialogRunning() const override { return WindowDialogMixin::IsDialogRunning(); }
  bool IsDialog() const override { return true; }
  bool IsModalDialog() const override { return true; }
  bool IsMediaWindow() const override { return false; }
  void show() override { WindowDialogMixin::show(); }
  void close() override { WindowDialogMixin::close(); }
};

} // namespace VRINAddon::vringui
