#pragma once

// A modal dialog, so the window that receives input, that keeps the
// look-up-completed messages the coding tables queue for it.

#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"

#include <string>
#include <vector>

namespace keyboardtest
{

struct LookupMessage
{
  int param1;
  int param2;
  size_t stringParams;
  std::string code;
  bool operator==(const LookupMessage&) const = default;
};

class CLookupWindow : public CGUIDialog
{
public:
  static constexpr int Id = 10190;
  CLookupWindow() : CGUIDialog(Id, "", DialogModalityType::BLOCKING_MODAL) {}
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() != GuiMsgCodingtableLookupCompleted)
      return CGUIDialog::OnMessage(message);
    messages.push_back({message.GetParam1(), message.GetParam2(), message.GetNumStringParams(),
                        message.GetNumStringParams() ? message.GetStringParam() : ""});
    return true;
  }
  std::vector<LookupMessage> messages;
};

// Registers the window for a scope and delivers the queued messages.
class CScopedLookupWindow
{
public:
  CScopedLookupWindow()
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_window);
    manager.RegisterDialog(m_window);
  }
  ~CScopedLookupWindow()
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DispatchThreadMessages();
    manager.RemoveDialog(CLookupWindow::Id);
    manager.Remove(CLookupWindow::Id);
    delete m_window;
  }
  CScopedLookupWindow(const CScopedLookupWindow&) = delete;
  CScopedLookupWindow& operator=(const CScopedLookupWindow&) = delete;

  // What the window has received once the queue is delivered.
  const std::vector<LookupMessage>& Delivered()
  {
    CGUIWindowManager::GetInstance().DispatchThreadMessages();
    return m_window->messages;
  }
  const std::vector<LookupMessage>& Received() const { return m_window->messages; }
  void Clear() { m_window->messages.clear(); }

private:
  CLookupWindow* m_window = new CLookupWindow;
};

} // namespace keyboardtest
